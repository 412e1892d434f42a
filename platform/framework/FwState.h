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
    ~FwThreadState();
};

FwThreadState* FwGetThreadState();
// Ends the calling thread's state; the framework's threads call it last.
void FwFreeThreadState();
// Drops the temporary wrappers; the message loops call it when idle.
void FwDeleteTempObjects();

// The module whose resources (dialog templates) are loaded, and this module.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE module);
