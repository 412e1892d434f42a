#include "log/LogArchive.h"

#include "log/LogHelper.h"
#include "log/LogState.h"

#include "CrashReport.h"
#include "string/WstringHelper.h"

#include <memory>
#include <set>
#include <vector>

namespace {

volatile LONG g_detaching = 0;

// Backup names being archived. Its own small lock: the archiving threads
// never take the log lock.
struct BusyNames {
    CRITICAL_SECTION lock;
    std::multiset<std::wstring> names;
    BusyNames() { InitializeCriticalSection(&lock); }
};

BusyNames& Busy()
{
    static BusyNames busy;
    return busy;
}

struct BusyGuard {
    BusyGuard() { EnterCriticalSection(&Busy().lock); }
    ~BusyGuard() { LeaveCriticalSection(&Busy().lock); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

void MarkBusy(const std::wstring& name)
{
    BusyGuard guard;
    Busy().names.insert(name);
}

void MarkDone(const std::wstring& name)
{
    BusyGuard guard;
    auto it = Busy().names.find(name);
    if (it != Busy().names.end()) Busy().names.erase(it);
}

// The reporter's handlers cover the thread for its whole run; results ignored.
struct CrashCover {
    CrashCover() { CrashReport_InstallToCurrentThread(0); }
    ~CrashCover() { CrashReport_UninstallFromCurrentThread(); }
};

struct FileStamp {
    bool exists = false;
    FILETIME written = {};
};

FileStamp StampOf(const std::wstring& path)
{
    FileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        stamp.exists = true;
        stamp.written = data.ftLastWriteTime;
    }
    return stamp;
}

// The archive is this run's work: it was absent before, or it changed since.
bool WroteArchive(const std::wstring& archive, const FileStamp& before)
{
    const FileStamp after = StampOf(archive);
    if (!after.exists) return false;
    return !before.exists || CompareFileTime(&after.written, &before.written) > 0;
}

struct ArchiverRun {
    bool started = false;
    bool succeeded = false; // ended by itself with exit code 0
    DWORD error = 0;
};

ArchiverRun RunArchiver(const LogArchiveJob& job, const std::wstring& command)
{
    ArchiverRun run;
    // The full path, so nothing is searched; the command line is a writable copy.
    const std::wstring program = job.x86Folder + L"Rar.exe";
    std::vector<wchar_t> commandLine(command.begin(), command.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    run.started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                 CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, nullptr, job.x86Folder.c_str(), &startup,
                                 &process) != FALSE;
    if (!run.started) {
        run.error = GetLastError();
        Log_ReportTrouble(L"create process errNo:%d;cmd:[%s]", run.error, command.c_str());
        return run;
    }
    const DWORD waited = WaitForSingleObject(process.hProcess, INFINITE);
    if (waited != WAIT_OBJECT_0) {
        run.error = GetLastError();
        Log_ReportTrouble(L"wait object ret:%d;errNo:%d;cmd:[%s]", waited, run.error, command.c_str());
    } else {
        DWORD code = 1;
        run.succeeded = GetExitCodeProcess(process.hProcess, &code) && code == 0;
        run.error = GetLastError();
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

void Archive(const LogArchiveJob& job)
{
    CrashCover cover;
    if (job.name.empty() || job.x86Folder.empty()) {
        Log_ReportTrouble(L"thread param is NULL[rar:%s;path:%s]!", job.name.c_str(), job.x86Folder.c_str());
        return;
    }
    const std::wstring& sourceFolder = job.altFolder.empty() ? job.x86Folder : job.altFolder;
    const std::wstring source = sourceFolder + job.name + L".txt";
    const std::wstring archive = job.x86Folder + job.name + L".rar";
    const std::wstring command = Wstring_Format(L"Rar.exe a -k \"%s\" \"%s\" ", archive.c_str(), source.c_str());

    const FileStamp before = StampOf(archive);
    Log_AwaitLastWriter(source);
    const ArchiverRun run = RunArchiver(job, command);
    // The backup text is the only copy until an archive of this run holds it.
    if (run.succeeded && !job.tempFolder.empty() && WroteArchive(archive, before)) {
        DeleteFileW(source.c_str());
        const std::wstring destination = job.tempFolder + job.name + L".rar";
        // Temp and x86 folders are often on different drives: copying is allowed.
        if (!MoveFileExW(archive.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
            Log_ReportTrouble(L"backpath:%s;", destination.c_str());
            Log_ReportTrouble(L"rar:%s", archive.c_str());
        }
    } else {
        Log_ReportTrouble(L"errNo:%d;CreateProcessRet:%d;cmd:[%s];rar path:%s", run.error, run.started ? 1 : 0,
               command.c_str(), job.x86Folder.c_str());
    }
}

} // namespace

// A writer of another process may have opened the log just before it became
// this backup and append its line after: archive once nobody holds the file
// for writing, which an open that shares no writing shows. A writer that keeps
// it beyond two seconds is not waited for.
void Log_AwaitLastWriter(const std::wstring& source)
{
    for (int i = 0; i < 200; ++i) {
        HANDLE file = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION) return;
        Sleep(10);
    }
}

unsigned long __stdcall Log_ArchiveThread(void* request)
{
    HMODULE module = nullptr;
    {
        std::unique_ptr<LogArchiveJob> job(static_cast<LogArchiveJob*>(request));
        if (!job) return 0;
        module = job->module;
        try {
            Archive(*job);
        } catch (...) {
            // Out of memory while building texts: the backup text stays.
        }
        MarkDone(job->name);
    }
    // The module may go with this reference: leave without returning into it.
    if (module) FreeLibraryAndExitThread(module, 0);
    return 0;
}

bool Log_StartArchiving(const LogArchiveJob& request)
{
    if (g_detaching) return false;
    std::unique_ptr<LogArchiveJob> job(new LogArchiveJob(request));
    MarkBusy(job->name);
    // The thread keeps the module loaded until it ends, whatever the host unloads.
    HANDLE thread = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Log_ArchiveThread),
                           &job->module)) {
        thread = CreateThread(nullptr, 0, &Log_ArchiveThread, job.get(), 0, nullptr);
        if (!thread) FreeLibrary(job->module);
    }
    if (!thread) {
        MarkDone(job->name);
        return false;
    }
    job.release();       // the thread owns it now
    CloseHandle(thread); // nobody waits for it
    return true;
}

void Log_ReportTrouble(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = Wstring_FormatV(format, args);
    va_end(args);
    Log_Hooks().debugOutput(text.c_str());
}

bool Log_ArchiveBusy(const std::wstring& name)
{
    BusyGuard guard;
    return Busy().names.count(name) != 0;
}

unsigned Log_ArchiveThreadsRunning()
{
    BusyGuard guard;
    return static_cast<unsigned>(Busy().names.size());
}

void Log_ModuleDetaching() { InterlockedExchange(&g_detaching, 1); }
