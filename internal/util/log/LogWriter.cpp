#include "log/LogHelper.h"
#include "log/LogState.h"

#include "string/WstringHelper.h"

#include <share.h>

#include <cstdarg>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

const wchar_t kErrorFilePath[] = L"C:\\TalError.txt";
const wchar_t kFallbackFilePath[] = L"C:\\TalLog.txt";
const size_t kErrorMessageRoom = 2046;
const size_t kFileNameRoom = 1024; // 1,023 characters and the terminator

std::wstring FromAnsi(const char* text)
{
    if (!text || !*text) return std::wstring();
    const int n = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n) - 1);
    return wide;
}

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n, nullptr,
                        nullptr);
    return bytes;
}

// ..\..\util\Sample becomes Sample; a lone leading backslash stays.
std::wstring ShortSourceName(const std::wstring& file)
{
    const size_t slash = file.rfind(L'\\');
    if (slash == std::wstring::npos || slash == 0) return file;
    return file.substr(slash + 1);
}

bool SeekToEnd(FILE* file) { return fseek(file, 0, SEEK_END) == 0; }

// Opens the chosen file for one line; hands a full file to the rotation.
FilePtr OpenForLine(const wchar_t* path, const LogSettings& s)
{
    FilePtr file(_wfsopen(path, s.createFile ? L"ab" : L"r+b", _SH_DENYNO));
    if (!file || !SeekToEnd(file.get())) return file;
    const long long size = _ftelli64(file.get());
    if (size > 0 && static_cast<unsigned long long>(size) / 1048576 >= s.maxFileSizeMb) {
        file.reset();
        file.reset(Log_RotateFile(path));
    }
    return file;
}

void WriteUnlocated(const std::wstring& text, int errorFile)
{
    Log_WriteEntry(LOG_LEVEL_INFO, "", "", 0, text.c_str(), errorFile);
}

} // namespace

CLog::~CLog() {}

std::wstring Log_FormatCut(size_t room, const wchar_t* format, va_list args)
{
    std::wstring text = Wstring_FormatV(format, args);
    if (text.size() > room) text.resize(room);
    return text;
}

void Log_Message(int level, const char* file, const char* function, int line, const wchar_t* format, ...)
{
    if (Log_Settings().outputMode == LOG_MODE_OFF) return;
    if (level > Log_Settings().level) return;
    try {
        va_list args;
        va_start(args, format);
        const std::wstring text = Wstring_FormatV(format, args);
        va_end(args);
        Log_WriteEntry(level, file, function, line, text.c_str(), 0);
    } catch (...) {
        // A line that cannot be formatted is dropped; the caller never sees it.
    }
}

void Log_MessageNoLocation(const wchar_t* format, ...)
{
    try {
        va_list args;
        va_start(args, format);
        const std::wstring text = Wstring_FormatV(format, args);
        va_end(args);
        WriteUnlocated(text, 0);
    } catch (...) {
    }
}

void Log_ErrorMessage(const wchar_t* format, ...)
{
    try {
        va_list args;
        va_start(args, format);
        const std::wstring text = Log_FormatCut(kErrorMessageRoom, format, args);
        va_end(args);
        WriteUnlocated(text, 1);
    } catch (...) {
    }
}

void Log_WriteEntry(int level, const char* file, const char* function, int line, const wchar_t* text,
                    int errorFile)
{
    (void)level;
    if (!text) text = L"";
    const LONG mode = Log_Settings().outputMode;
    if (mode == LOG_MODE_OFF) return;
    if (mode == LOG_MODE_DEBUGGER) {
        Log_Hooks().debugOutput(text);
        return;
    }
    if (mode == LOG_MODE_DEBUGGER_FILE) {
        Log_Hooks().debugOutput(text);
    } else if (mode == LOG_MODE_CONSOLE_FILE) {
        fputws(text, stdout);
        fputwc(L'\n', stdout);
    }

    LogLockGuard guard;
    try {
        LogSettings& s = Log_Settings();
        Log_ResearchIfDue();
        if (!errorFile && !s.filePresent && !s.createFile) return;
        wchar_t path[kFileNameRoom] = {};
        Log_GetFileName(path, static_cast<int>(kFileNameRoom), errorFile);
        FilePtr stream = OpenForLine(path, s);
        if (!stream) {
            s.filePresent = 0;
            return;
        }
        if (!SeekToEnd(stream.get())) return;
        Log_FormatLine(stream.get(), text, file, function, line);
        fflush(stream.get());
    } catch (...) {
        // The line is lost; the guard releases the lock.
    }
}

void Log_GetFileName(wchar_t* out, int size, int errorFile)
{
    if (!out || size <= 0) return;
    LogLockGuard guard;
    const std::wstring& logPath = Log_Settings().logPath;
    const wchar_t* chosen = errorFile ? kErrorFilePath : logPath.empty() ? kFallbackFilePath : logPath.c_str();
    lstrcpynW(out, chosen, size);
}

void Log_FormatLine(FILE* stream, const wchar_t* text, const char* file, const char* function, int line)
{
    if (!stream) return;
    LogLockGuard guard;
    const LogSettings& s = Log_Settings();
    SYSTEMTIME now = {};
    Log_Hooks().localTime(&now);
    const unsigned long long tick = Log_Hooks().tickCount();
    const int pid = static_cast<int>(GetCurrentProcessId());
    const int tid = static_cast<int>(GetCurrentThreadId());
    if (!text) text = L"";
    std::wstring formatted;
    if (line > 0) {
        const std::wstring source = ShortSourceName(FromAnsi(file));
        const std::wstring where = FromAnsi(function);
        formatted = Wstring_Format(L"%04d-%02d-%02d %02d:%02d:%02d,%s(%04d-%04d)<%I64d>[%04d %s %s],%s\r\n",
                                   now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                                   s.moduleName.c_str(), pid, tid, tick, line, source.c_str(), where.c_str(),
                                   text);
    } else {
        formatted = Wstring_Format(L"%04d-%02d-%02d %02d:%02d:%02d,%s(%04d-%04d)<%I64d>,%s\r\n", now.wYear,
                                   now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                                   s.moduleName.c_str(), pid, tid, tick, text);
    }
    if (_ftelli64(stream) == 0) fwrite("\xEF\xBB\xBF", 1, 3, stream);
    const std::string bytes = ToUtf8(formatted);
    fwrite(bytes.data(), 1, bytes.size(), stream);
}

void Log_HexDump(const unsigned char* bytes, unsigned length, int errorFile)
{
    try {
        if (!bytes) length = 0;
        std::wstring line;
        for (unsigned i = 0; i < length; ++i) {
            if (i > 0 && i % 32 == 0) {
                WriteUnlocated(line, errorFile);
                line.clear();
            }
            line += Wstring_Format(L"%02X ", bytes[i]);
        }
        WriteUnlocated(line, errorFile);
    } catch (...) {
    }
}

int Log_CreateDirectory(const wchar_t* path)
{
    try {
        if (!path) return 0;
        return CreateDirectoryW(path, nullptr) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
