#pragma once
// Making folder chains and deleting files that may be in use. Part of FileHelper.h.
#include "Status64.h"

// Makes every missing folder of the path, parents first; with parentsOnly the
// last component is a file name and is not made; with hide every folder this
// call makes becomes hidden and system. 0 also when the path exists already
// (folder or file) or another creator made a folder meanwhile; else
// ERR_DIR_CREATE_FAILED with the system error for the first folder that failed.
// A "\\?\X:\" or "\\?\UNC\server\share\" path climbs no higher than that root.
Status64 File_CreateDirTree(const wchar_t* path, int parentsOnly, int hide);

// Deletes the file; one in use goes to "<path>.todel" (or stays) and is
// removed at the next restart: 0, ERR_FILE_DELETE_DEFERRED, or
// ERR_FILE_COPY_FAILED when the path is a folder, a step threw, or the system
// refused the restart schedule (its error in the high half). A missing file
// takes its old spare with it. The last name counts as written, as a folder
// listing gives it (one ending in a dot or a blank included); only when no
// such file exists is the path read as the system reads a plain path.
Status64 File_DeleteOrDefer(const wchar_t* path);
