#pragma once
// Puts the file functions' system hooks in place while it lives; the system's
// own come back afterwards.
#include "file/FileHooks.h"

class FileHookScope {
public:
    explicit FileHookScope(const FileSystemHooks& hooks) { File_SetSystemHooks(&hooks); }
    // Only the given hooks differ from the system's own.
    static FileSystemHooks System() { return File_Hooks(); }
    FileHookScope(const FileHookScope&) = delete;
    FileHookScope& operator=(const FileHookScope&) = delete;
    ~FileHookScope() { File_SetSystemHooks(nullptr); }
};
