#!/usr/bin/env bash
# The DLL is PE32 for i386, exports Lumivex_Notify undecorated and imports
# system DLLs only (the run-times are linked in).
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail=0
grep -q 'file format pei-i386' <<<"$(i686-w64-mingw32-objdump -f "$dll")" || { echo "not PE32 i386"; fail=1; }
grep -qE '^\s+\[\s*[0-9]+\] Lumivex_Notify$' <<<"$dump" || { echo "export Lumivex_Notify missing or decorated"; fail=1; }
if grep -qE '\] Lumivex_Notify@' <<<"$dump"; then echo "decorated export present"; fail=1; fi
allowed='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|comctl32|ole32|oleaut32|msvcrt|msimg32|uxtheme|version|imm32|comdlg32|winmm|ws2_32|wtsapi32|psapi|userenv|imagehlp|wintrust|crypt32|secur32|netapi32|rpcrt4|winspool\.drv|api-ms-win-[a-z0-9-]+)\.dll$'
while read -r name; do
  lower=$(tr 'A-Z' 'a-z' <<<"$name")
  if ! grep -qE "$allowed" <<<"$lower"; then echo "unexpected import: $name"; fail=1; fi
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
echo "$dump" | sed -n 's/^\s*DLL Name: /imports /p'
exit $fail
