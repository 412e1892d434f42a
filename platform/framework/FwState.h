#pragma once
// Per-thread state of the framework: the message being handled (for
// Default), the window being created, the thread object, and the temporary
// wrappers handed out by FromHandle.
#include <windows.h>

#include <memory>
#include <unordered_map>

class CWnd;
class CDC;
class CGdiObject;
class CWinThread;

struct FwThreadState {
    MSG currentMsg{};
    CWnd* pendingCreate = nullptr;  // attached at the next window creation
    HHOOK createHook = nullptr;
    CWinThread* thread = nullptr;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> tempWnds;
    std::unordered_map<HDC, std::unique_ptr<CDC>> tempDCs;
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> tempGdi;
    FwThreadState* prev = nullptr; // the list of every thread's state
    FwThreadState* next = nullptr;
    ~FwThreadState();
};

// The calling thread's state, made on first use.
FwThreadState* FwGetThreadState();
// Ends the calling thread's state, if it has one; the framework's threads
// call it last, and so does a host thread's detach.
void FwFreeThreadState();
// At the module's load, and at its unload (FreeLibrary): the first takes the
// TLS slot (false when the process has none left), the second frees the state
// of every thread and the slot.
bool FwStateAttach();
void FwStateDetach();
// Drops the temporary wrappers; the message loops call it when idle.
void FwDeleteTempObjects();

// The module whose resources (dialog templates) are loaded, and this module.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE module);
