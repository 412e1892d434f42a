#include "log/LogState.h"

#include <share.h>

// Where the writer hands on a file that reached the size limit. Moving it to a
// numbered backup and archiving it is not built yet: the same file is reopened
// for appending and keeps growing.
FILE* Log_RotateFile(const wchar_t* path) { return _wfsopen(path, L"ab", _SH_DENYNO); }
