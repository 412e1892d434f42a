#pragma once

#include <windows.h>

#include <string>

// The access a process needs to take its turn on a shared mutex.
const DWORD kSharedMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Creates, or opens when another process made it first, a named mutex that the
// processes of every user on the machine (the product's service, each user's
// session, low-integrity hosts) may wait on and release. The handle carries
// kSharedMutexAccess only, so opening one made by another user works too.
// Null on failure, with the system's error as the last error.
HANDLE Sync_CreateSharedMutex(const std::wstring& name);
