#pragma once
// Deciding about whole files: exclusion lists, emptying a folder tree,
// signatures, image checksums and flushing a volume. Part of FileHelper.h.
#include <string>
#include <vector>

#include <windows.h>

// True when the bare file name, lower-cased (A-Z), matches no pattern of the
// list ('*' any run, '?' one character or none, case-sensitive). An empty list
// allows nothing. Logs each step at LOG_LEVEL_INFO.
bool IsDelete(std::wstring name, const std::vector<std::wstring>& exclusions);

// Deletes (or defers) every file below the folder that the list, when given,
// allows, and removes the subfolders that become empty; the folder itself
// stays. Links and junctions are never followed. Entries go by their "\\?\"
// paths, so names ending in a dot or a blank go too. 1 when the folder could
// be listed, 0 otherwise (also for a null or empty folder text).
int File_DeleteFolderTree(const wchar_t* folder, const std::vector<std::wstring>* exclusions);

// TRUE when the system accepts the file's signature, through a catalog that
// lists its hash or embedded in the file.
BOOL File_VerifySignature(const wchar_t* path);

// TRUE when an exe, dll, sys or ocx file's stored image checksum equals the
// computed one; TRUE without looking for any other extension.
BOOL File_VerifyPeChecksum(const wchar_t* path);

// Flushes the buffers of the volume named by the path's first character.
void File_FlushVolume(std::wstring path);
