// The application object, the module's process-wide objects and its only
// way in, Lumivex_Notify.
#define LUMIVEX_MODULE_BUILD
#include "lvCommonMsgBox.h"

#include "LumivexNotify.h"
#include "CommonMsgBox.h"
#include "ProgressRoad.h"
#include "buffer/ByteBuffer.h"
#include "file/FileHelper.h"
#include "log/LogHelper.h"
#include "string/WstringHelper.h"

#include <exception>

// Constructed at load in this order.
CLvCommonMsgBox theApp;
std::deque<CXmlDocument> g_dequeProgressXml;
CMutex g_mutexProgress;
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
    return CWinApp::ExitInstance();
}

void CLvCommonMsgBox::LoadScrollSkin()
{
    const CString path = g_strModuleDir + L"ui\\scrollbar\\scroll.bmp";
    HANDLE bitmap = ::LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (bitmap) g_bmpScrollBar.Attach(static_cast<HBITMAP>(bitmap));
}

void CLvCommonMsgBox::DestroyProgressWindow() { ProgressRoad_DestroyWindow(); }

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
            ProgressRoad_Queue(params);
        } else if (style == UI_PARAM_STYLE_NOTIFY) {
            // The pop-up notification is not part of this build yet.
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

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_THREAD_DETACH) ProgressRoad_ThreadDetach();
    return AfxDllMain(module, reason);
}
