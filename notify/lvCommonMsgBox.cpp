// The application object, the module's process-wide objects and its only
// way in, Lumivex_Notify.
#define LUMIVEX_MODULE_BUILD
#include "lvCommonMsgBox.h"

#include "LumivexNotify.h"
#include "CommonMsgBox.h"
#include "CoreContent.h"
#include "LumivexNotifyThread.h"
#include "SectionLock.h"
#include "ProgressRoad.h"
#include "buffer/ByteBuffer.h"
#include "file/FileHelper.h"
#include "log/LogHelper.h"
#include "string/WstringHelper.h"

#include <cwchar>
#include <exception>
#include <memory>
#include <utility>

// Constructed at load in this order.
CLvCommonMsgBox theApp;
std::deque<CXmlDocument> g_dequeProgressXml;
CCriticalSection g_mutexProgress;
CString g_strModuleDir;
CBitmap g_bmpScrollBar;
CProgressDlg* g_pProgressDlg = nullptr;

static const char kSource[] = "lvCommonMsgBox";
static const wchar_t kModuleName[] = L"LUMIVEX_NOTIFY";

BEGIN_MESSAGE_MAP(CLvCommonMsgBox, CWinApp)
END_MESSAGE_MAP()

CLvCommonMsgBox::CLvCommonMsgBox() : CWinApp(nullptr) { InitializeCriticalSection(&m_lock); }

// The lock is never deleted: a late caller may still be inside it at unload.
CLvCommonMsgBox::~CLvCommonMsgBox() {}

BOOL CLvCommonMsgBox::InitInstance()
{
    CWinApp::InitInstance();
    g_strModuleDir = CString(Path_GetModuleDir(nullptr)); // the host executable's folder
    LoadScrollSkin();
    return TRUE;
}

int CLvCommonMsgBox::ExitInstance()
{
    DestroyProgressWindow();
    // Nothing waits: each thread leaves the map and deletes itself as it ends.
    for (const auto& entry : m_mapUIThread)
        if (entry.second) entry.second->PostThreadMessage(WM_QUIT, 0, 0);
    return CWinApp::ExitInstance();
}

void CLvCommonMsgBox::LoadScrollSkin()
{
    const CString path = g_strModuleDir + L"ui\\scrollbar\\scroll.bmp";
    HANDLE bitmap = ::LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (bitmap) g_bmpScrollBar.Attach(static_cast<HBITMAP>(bitmap));
}

void CLvCommonMsgBox::DestroyProgressWindow() { ProgressRoad_DestroyWindow(); }

// ---- the desktop thread registry ------------------------------------------

static const wchar_t kDefaultDesktopGuid[] = L"00000000-00000000-00000000-00000000";

std::wstring CLvCommonMsgBox::GetCurrentDesktopGuid()
{
    // Copied at once: the library's record may change under us.
    const wchar_t* text = Core_GetTextContent(4);
    std::wstring guid(text, wcsnlen(text, CORE_TEXT_UNITS));
    if (guid.empty()) guid = kDefaultDesktopGuid;
    Log_Message(LOG_LEVEL_INFO, kSource, "CLvCommonMsgBox::GetCurrentDesktopGuid", __LINE__,
                L"GetCurrentDesktopGuid = %s ", guid.c_str());
    return guid;
}

namespace {

// Resumes a thread that was entered in the map on every way out, a failed
// push included.
class ResumeOnExit {
public:
    explicit ResumeOnExit(CLumivexNotifyThread* thread) : m_thread(thread) {}
    ~ResumeOnExit()
    {
        if (m_thread) m_thread->ResumeThread();
    }
    ResumeOnExit(const ResumeOnExit&) = delete;
    ResumeOnExit& operator=(const ResumeOnExit&) = delete;

private:
    CLumivexNotifyThread* m_thread;
};

} // namespace

void CLvCommonMsgBox::PopNotifyInfo(CXmlDocument&& parsed)
{
    static const char kFunction[] = "CLvCommonMsgBox::PopNotifyInfo";
    const std::wstring guid = GetCurrentDesktopGuid();
    Log_Message(LOG_LEVEL_INFO, kSource, kFunction, __LINE__, L"CreateNotifyThread DesktopGudi = %s", guid.c_str());

    // Shared by every desktop's queue, made before the lock: the lock covers
    // the look-up and the pointers' hand-over only.
    const std::shared_ptr<const CXmlDocument> shared = std::make_shared<CXmlDocument>(std::move(parsed));

    SectionLock lock(m_lock);
    CLumivexNotifyThread* created = nullptr;
    if (m_mapUIThread.find(guid) == m_mapUIThread.end()) {
        created = CreateNotifyThread(guid, shared);
        Log_Message(LOG_LEVEL_INFO, kSource, kFunction, __LINE__, L"CreateNotifyThread CreateDefaultDesktop 1");
    }
    ResumeOnExit resume(created);
    // Every desktop served so far shows it, not only the caller's.
    for (const auto& entry : m_mapUIThread)
        if (entry.second) entry.second->PushNotify(shared);
}

HDESK CLvCommonMsgBox::OpenNotifyDesktop(const std::wstring& guid)
{
    if (guid == kDefaultDesktopGuid) return OpenDesktopW(L"Default", 0, FALSE, GENERIC_ALL);
    for (uint32_t index = 0; index < 10; ++index) {
        const CoreSecureDesktopRecord* record = Core_GetSecureDesktopRecord(index);
        // The record's text need not be terminated within its 128 units.
        if (_wcsnicmp(record->desktopGuid, guid.c_str(), CORE_TEXT_UNITS) != 0) continue;
        const std::wstring name = Wstring_Format(L"%s%d", L"SafeDesktopName_", static_cast<int>(record->desktopNumber));
        return OpenDesktopW(name.c_str(), 0, FALSE, GENERIC_ALL);
    }
    return nullptr;
}

CLumivexNotifyThread* CLvCommonMsgBox::CreateNotifyThread(const std::wstring& guid,
                                                           const std::shared_ptr<const CXmlDocument>& first)
{
    static const char kFunction[] = "CLvCommonMsgBox::CreateNotifyThread";
    // The desktop first: a desktop that cannot be opened leaves no thread behind.
    HDESK desktop = OpenNotifyDesktop(guid);
    CLumivexNotifyThread* thread = nullptr;
    if (desktop) {
        thread = static_cast<CLumivexNotifyThread*>(
            AfxBeginThread(RUNTIME_CLASS(CLumivexNotifyThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr));
        Log_Message(LOG_LEVEL_INFO, kSource, kFunction, __LINE__, L"AfxBeginThread pUIThread = 0x%p,error = %d", thread,
                    static_cast<int>(GetLastError()));
        if (!thread) CloseDesktop(desktop);
    }
    if (thread) {
        thread->SetDesktop(desktop);
        try {
            thread->SetFirstNotify(first);
            m_mapUIThread[guid] = thread;
        } catch (...) {
            // Never resumed into the registry: let it end at once and delete itself.
            thread->Abandon();
            thread->ResumeThread();
            throw;
        }
    } else {
        Log_Message(LOG_LEVEL_INFO, kSource, kFunction, __LINE__, L"OpenDesktop failed");
    }
    Log_Message(LOG_LEVEL_INFO, kSource, kFunction, __LINE__, L" m_mapUIThread.size() = %d",
                static_cast<int>(m_mapUIThread.size()));
    return thread;
}

void CLvCommonMsgBox::ForgetNotifyThread(CLumivexNotifyThread* thread)
{
    SectionLock lock(m_lock);
    for (auto it = m_mapUIThread.begin(); it != m_mapUIThread.end(); ++it) {
        if (it->second == thread) {
            m_mapUIThread.erase(it);
            return;
        }
    }
}

namespace {

// Resources (dialog templates) come from this module for the whole call.
class ModuleStateGuard {
public:
    ModuleStateGuard() : saved_(AfxGetResourceHandle()) { AfxSetResourceHandle(AfxGetInstanceHandle()); }
    ~ModuleStateGuard() { AfxSetResourceHandle(saved_); }

private:
    HINSTANCE saved_;
};

void ApplyLogSettings(const wchar_t* exePath)
{
    Log_SetProcessName(exePath);
    Log_SetPerProcessFile(0);
    Log_SetMaxFileSize(20);
    Log_SetMaxBackupCount(10);
    Log_SetModuleName(kModuleName);
    Log_SetCreateFile(0);
    wchar_t logPath[128] = {};
    wcsncpy(logPath, Wstring_Format(L"C:\\LOG_%s.txt", kModuleName).c_str(), 127);
    Log_Init(logPath);
    Log_SetLevel(LOG_LEVEL_INFO);
}

void RunMessageBox(CXmlDocument& params, ByteBuffer* out)
{
    Log_Message(LOG_LEVEL_INFO, kSource, "Lumivex_Notify", __LINE__, L"UI_PARAM_STYLE_AUTO UI_PARAM_STYLE_BOX");
    CCommonMsgBox box(&params, nullptr);
    box.DoModal();
    const std::wstring& answer = box.GetAnswerDocument().GetDocumentText();
    if (out && !answer.empty()) out->AppendText(answer.c_str());
}

} // namespace

extern "C" unsigned long long __stdcall Lumivex_Notify(int style, const wchar_t* xml, ByteBuffer* out)
{
    ModuleStateGuard guard;
    // No exception may cross into a host built by another compiler.
    try {
        CXmlDocument params(0);
        DWORD session = 0;
        if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = 0;
        wchar_t exePath[MAX_PATH + 1] = {};
        GetModuleFileNameW(nullptr, exePath, MAX_PATH);

        ApplyLogSettings(exePath);
        Log_Message(LOG_LEVEL_VERBOSE, kSource, "Lumivex_Notify", __LINE__,
                    L"MODULE:%s BUILD on %s %s SessionID:%d File:%s", kModuleName, _CRT_WIDE(__DATE__),
                    _CRT_WIDE(__TIME__), static_cast<int>(session), exePath);

        if (!xml) {
            Log_Message(LOG_LEVEL_ERROR, kSource, "Lumivex_Notify", __LINE__, L"XML Failed");
            return 0;
        }
        params.SetDocumentText(xml);

        if (style == UI_PARAM_STYLE_PROGRESS) {
            Log_Message(LOG_LEVEL_INFO, kSource, "Lumivex_Notify", __LINE__, L"UI_PARAM_STYLE_PROGRESS");
            ProgressRoad_Queue(std::move(params));
        } else if (style == UI_PARAM_STYLE_NOTIFY) {
            theApp.PopNotifyInfo(std::move(params));
        } else if (style == UI_PARAM_STYLE_AUTO || style == UI_PARAM_STYLE_BOX) {
            RunMessageBox(params, out);
        }
    } catch (const char* what) {
        Log_Message(LOG_LEVEL_ERROR, kSource, "Lumivex_Notify", __LINE__, L"exception %S", what ? what : "");
    } catch (const std::exception& e) {
        Log_Message(LOG_LEVEL_ERROR, kSource, "Lumivex_Notify", __LINE__, L"exception %S", e.what());
    } catch (...) {
        Log_Message(LOG_LEVEL_ERROR, kSource, "Lumivex_Notify", __LINE__, L"unknown exception");
    }
    return 0;
}

// Called by the entry point (DllEntry.cpp). At the process's end (reserved
// set) nothing here may call the window system, take a lock or wait. Nothing
// is thrown into the loader: a start-up that fails (no memory, no TLS slot)
// fails the load, and the host goes on.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    try {
        if (reason == DLL_PROCESS_DETACH) Log_ModuleDetaching(); // no archiving thread may start into unloading code
        if (reason == DLL_THREAD_DETACH) ProgressRoad_ThreadDetach();
        if (AfxDllMain(module, reason, reserved) || reason != DLL_PROCESS_ATTACH) return TRUE;
        OutputDebugStringW(L"LumivexNotify: not loaded, its start-up failed (no free TLS slot)\n");
    } catch (...) {
        if (reason != DLL_PROCESS_ATTACH) return TRUE;
        OutputDebugStringW(L"LumivexNotify: not loaded, its start-up failed (out of memory)\n");
    }
    return FALSE;
}
