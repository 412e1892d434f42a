#include "log/LogHelper.h"
#include "log/LogMutex.h"
#include "log/LogState.h"

#include "file/ScopedFileHandle.h"
#include "string/WstringHelper.h"

#include <cstdarg>
#include <fcntl.h>
#include <io.h>
#include <optional>

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const wchar_t kErrorFilePath[] = L"C:\\TalError.txt";
const wchar_t kFallbackFilePath[] = L"C:\\TalLog.txt";
const size_t kErrorMessageRoom = 2046;
const size_t kFileNameRoom = 1024; // 1,023 characters and the terminator
// How long a line waits while other writers hold the file and take their
// turns, and while a holder lets it stand still: our writers' turns are a
// fraction of a millisecond, each growing the file.
const DWORD kTurnWaitMs = 500;
const DWORD kStallMs = 100;
const DWORD kSharedHolderRecheckMs = 1000;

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

// One pass: a UTF-16 unit never takes more than three UTF-8 bytes.
std::string ToUtf8(const wchar_t* text, size_t length)
{
    if (length == 0) return std::string();
    std::string bytes(length * 3, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &bytes[0],
                                      static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// Every line is formatted twice over (message, then line): one pass into
// the stack while the text fits, the measuring two of Wstring_FormatV beyond.
const int kFormatRoom = 512;

int FormatIntoRoom(wchar_t (&room)[kFormatRoom], const wchar_t* format, va_list args)
{
    if (!format) return -1;
    va_list pass;
    va_copy(pass, args);
    const int n = _vsnwprintf(room, kFormatRoom, format, pass);
    va_end(pass);
    // Up to a %c of 0, as Wstring_FormatV.
    return n >= 0 && n < kFormatRoom ? static_cast<int>(wcslen(room)) : -1;
}

std::wstring FormatV(const wchar_t* format, va_list args)
{
    wchar_t room[kFormatRoom];
    const int n = FormatIntoRoom(room, format, args);
    return n >= 0 ? std::wstring(room, static_cast<size_t>(n)) : Wstring_FormatV(format, args);
}

std::string FormatUtf8(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    wchar_t room[kFormatRoom];
    const int n = FormatIntoRoom(room, format, args);
    const std::wstring longer = n >= 0 ? std::wstring() : Wstring_FormatV(format, args);
    va_end(args);
    return n >= 0 ? ToUtf8(room, static_cast<size_t>(n)) : ToUtf8(longer.data(), longer.size());
}

// ..\..\util\Sample becomes Sample; a lone leading backslash stays.
std::wstring ShortSourceName(std::wstring file)
{
    const size_t slash = file.rfind(L'\\');
    if (slash != std::wstring::npos && slash != 0) file.erase(0, slash + 1);
    return file;
}

bool SizeOf(HANDLE file, unsigned long long& size)
{
    LARGE_INTEGER got;
    if (!GetFileSizeEx(file, &got)) return false;
    size = static_cast<unsigned long long>(got.QuadPart);
    return true;
}

bool Full(unsigned long long size, const LogSettings& s)
{
    return size > 0 && size / 1048576 >= s.maxFileSizeMb;
}

BOOL SystemWrite(HANDLE file, const void* bytes, DWORD size, DWORD* written)
{
    return WriteFile(file, bytes, size, written, nullptr);
}

// The line as it goes to disk: UTF-8, ending in CR LF.
std::string LineBytes(const wchar_t* text, const char* file, const char* function, int line)
{
    const LogSettings& s = Log_Settings();
    SYSTEMTIME now = {};
    Log_Hooks().localTime(&now);
    const unsigned long long tick = Log_Hooks().tickCount();
    const int pid = static_cast<int>(GetCurrentProcessId());
    const int tid = static_cast<int>(GetCurrentThreadId());
    if (!text) text = L"";
    if (line > 0) {
        const std::wstring source = ShortSourceName(FromAnsi(file));
        const std::wstring where = FromAnsi(function);
        return FormatUtf8(L"%04d-%02d-%02d %02d:%02d:%02d,%s(%04d-%04d)<%I64d>[%04d %s %s],%s\r\n", now.wYear,
                          now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, s.moduleName.c_str(), pid,
                          tid, tick, line, source.c_str(), where.c_str(), text);
    }
    return FormatUtf8(L"%04d-%02d-%02d %02d:%02d:%02d,%s(%04d-%04d)<%I64d>,%s\r\n", now.wYear, now.wMonth,
                      now.wDay, now.wHour, now.wMinute, now.wSecond, s.moduleName.c_str(), pid, tid, tick, text);
}

// The line that goes ahead of the first one written after lines were dropped.
std::string DroppedLineBytes(const LogSettings& s)
{
    const SYSTEMTIME& t = s.heldSince;
    const wchar_t* why = !s.writeFailed ? L"the log was held open by another program"
                         : s.heldOpen   ? L"the log was held open by another program or could not be written"
                                        : L"the log could not be written";
    const std::wstring text = Wstring_Format(L"dropped %u line(s) since %04d-%02d-%02d %02d:%02d:%02d: %s",
                                             s.heldDropped, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                                             t.wSecond, why);
    return LineBytes(text.c_str(), "", "", 0);
}

// A line of the log itself while another program holds the file: one try,
// no wait, unless the file grew since it was seen held (our writers take
// their turns again: this line waits for its own).
HANDLE OpenWhileHeld(const wchar_t* path, LogSettings& s, bool shared)
{
    HANDLE (*open)(const wchar_t*, bool, bool) = shared ? Log_OpenForAppendShared : Log_OpenForAppend;
    HANDLE file = open(path, s.createFile != 0, false);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) return file;
    const unsigned long long size = Log_SizeOnDisk(path);
    if (size == s.heldSize) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return file;
    }
    return open(path, s.createFile != 0, true);
}

// The writers' turn mutex of the path, kept from line to line.
HANDLE TurnMutexFor(const wchar_t* path, LogSettings& s)
{
    if (s.turnPath != path) {
        if (s.turnMutex) CloseHandle(s.turnMutex);
        s.turnMutex = Log_CreateMutex(LOG_MUTEX_TURN, path);
        s.turnPath = path;
    }
    return s.turnMutex;
}

// Opens the file for one line. Alone, the open is the writer's turn: shared
// with readers, moves and deletes but with no other writer, which costs no
// more than the open. While something holds the file for writing (another
// program, or one of our writers in its turn by the mutex) the line takes its
// turn by the path's mutex, held until the file is closed, and opens the file
// shared with every writer: a program that holds the log open sharing writes
// neither stops nor delays it. After a holder sharing writes was met, lines go
// to the mutex at once for a second before they try alone again.
HANDLE OpenForLine(const wchar_t* path, LogSettings& s, bool held, std::optional<LogMutexOwner>& turn,
                   bool& shared)
{
    shared = false;
    const bool create = s.createFile != 0;
    if (held) {
        // Still held by a program that shares no writing: one failed open, no more.
        HANDLE probe = Log_OpenForAppendShared(path, create, false);
        if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION &&
            Log_SizeOnDisk(path) == s.heldSize) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return probe;
        }
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    }
    const DWORD now = GetTickCount();
    const bool sharedLately = s.sharedHolderSeen && now - s.sharedHolderSeenAt <= kSharedHolderRecheckMs;
    if (!sharedLately) {
        HANDLE file = Log_OpenForAppend(path, create, false);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) {
            s.sharedHolderSeen = false;
            return file;
        }
    }
    HANDLE mutex = TurnMutexFor(path, s);
    if (mutex) turn.emplace(mutex, kTurnWaitMs);
    if (!mutex || !turn->Owned()) {
        // Without the turn, an open that shares writing could splice lines.
        return held ? OpenWhileHeld(path, s, false) : Log_OpenForAppend(path, create);
    }
    HANDLE file = held ? OpenWhileHeld(path, s, true) : Log_OpenForAppendShared(path, create);
    shared = true;
    if (file != INVALID_HANDLE_VALUE && !sharedLately) {
        s.sharedHolderSeen = true;
        s.sharedHolderSeenAt = now;
    }
    return file;
}

void CountDrop(LogSettings& s)
{
    if (s.heldDropped++ == 0) Log_Hooks().localTime(&s.heldSince);
}

// A line of the log dropped because its turn did not come.
void CountHeldDrop(const wchar_t* path, LogSettings& s)
{
    CountDrop(s);
    s.held = true;
    s.heldOpen = true;
    s.heldSize = Log_SizeOnDisk(path);
}

// Writes the line whole in one call: alone, at the size read, which is the
// end; shared with other writers, appended wherever the end is then.
bool WriteLine(HANDLE file, const std::string& bytes, bool shared, unsigned long long size, DWORD& written)
{
    written = 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!shared && !SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
    const LogSystemHooks& hooks = Log_Hooks();
    BOOL (*write)(HANDLE, const void*, DWORD, DWORD*) = hooks.writeFile ? hooks.writeFile : SystemWrite;
    const DWORD length = static_cast<DWORD>(bytes.size());
    return write(file, bytes.data(), length, &written) && written == length;
}

bool CutAt(HANDLE file, unsigned long long size)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Takes back what a failed or short write left of the line, so that the next
// line starts a line of its own. Alone, the file is the writer's; shared, the
// cut is made only while the file ends where this line's part does.
bool CutBack(HANDLE file, bool shared, const wchar_t* path, unsigned long long size, DWORD written)
{
    if (!shared) return CutAt(file, size);
    ScopedFileHandle cut(CreateFileW(path, FILE_WRITE_DATA | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    unsigned long long now = 0;
    return cut.IsOpen() && SizeOf(cut.Get(), now) && now == size + written && CutAt(cut.Get(), size);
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
        const std::wstring text = FormatV(format, args);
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
        // Formatted first: the file is held by one writer at a time, as briefly as can be.
        std::string bytes = LineBytes(text, file, function, line);
        // Made with the log's first line, not at its first contention, so
        // the process's handles do not change once the log is written.
        if (!errorFile) TurnMutexFor(path, s);
        // The turn ends after the file is closed.
        std::optional<LogMutexOwner> turn;
        bool shared = false;
        ScopedFileHandle stream(OpenForLine(path, s, !errorFile && s.held, turn, shared));
        if (!stream.IsOpen() && !s.createFile && GetLastError() == ERROR_FILE_NOT_FOUND) {
            stream.Reset(Log_OpenAfterRotation(path));
            shared = false;
        }
        if (!stream.IsOpen()) {
            // Only the log's own file says whether the log is present; one
            // held by other writers is present all the same.
            if (errorFile) return;
            if (GetLastError() == ERROR_SHARING_VIOLATION)
                CountHeldDrop(path, s);
            else
                s.filePresent = 0;
            return;
        }
        // Our turn came: the drops are told ahead of this line.
        const bool tellDrops = !errorFile && s.heldDropped != 0;
        if (tellDrops) bytes = DroppedLineBytes(s) + bytes;
        if (!errorFile) s.held = false;
        unsigned long long size = 0;
        if (!SizeOf(stream.Get(), size)) return;
        if (Full(size, s)) {
            stream.Close(); // closed before the rotation moves it
            stream.Reset(Log_RotateFile(path));
            shared = false;
            if (!stream.IsOpen() || !SizeOf(stream.Get(), size)) return;
        }
        // Held alone, an empty file gets its byte-order mark exactly once.
        if (size == 0)
            bytes = kByteOrderMark + bytes;
        else if (!errorFile && s.tornTail)
            bytes = "\r\n" + bytes; // a part of a line that could not be taken back ends here
        DWORD written = 0;
        if (WriteLine(stream.Get(), bytes, shared, size, written)) {
            if (errorFile) return;
            s.tornTail = false;
            if (tellDrops) {
                s.heldDropped = 0;
                s.heldOpen = s.writeFailed = false;
            }
            return;
        }
        // A full disk, or a failing one: the line counts as dropped, the drops told stay to be told.
        const bool cut = written == 0 || CutBack(stream.Get(), shared, path, size, written);
        if (errorFile) return;
        CountDrop(s);
        s.writeFailed = true;
        if (!cut) s.tornTail = true;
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
    const std::string bytes = LineBytes(text, file, function, line);
    // The file's own length, not the stream's position: a stream opened for
    // appending stands at 0 before its first write, whatever the file holds.
    // What the stream still buffers belongs to the file.
    fflush(stream);
    const int fd = _fileno(stream);
    // The line carries its own CR LF: a stream in text mode would make it CR CR LF.
    const int mode = _setmode(fd, _O_BINARY);
    if (_filelengthi64(fd) == 0) fwrite(kByteOrderMark, 1, 3, stream);
    fwrite(bytes.data(), 1, bytes.size(), stream);
    if (mode != -1 && mode != _O_BINARY) {
        fflush(stream);
        _setmode(fd, mode);
    }
}

unsigned long long Log_SizeOnDisk(const wchar_t* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return ~0ull;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

namespace {

HANDLE OpenAppending(const wchar_t* path, bool create, bool waitForTurn, DWORD access, DWORD share)
{
    const DWORD start = GetTickCount();
    DWORD moved = start;
    unsigned long long lastSize = 0;
    for (unsigned tries = 0;; ++tries) {
        HANDLE file = CreateFileW(path, access, share, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || !waitForTurn) return file;
        const DWORD now = GetTickCount();
        const unsigned long long size = Log_SizeOnDisk(path);
        if (tries == 0 || size != lastSize) {
            lastSize = size;
            moved = now;
        }
        if (now - start > kTurnWaitMs || now - moved > kStallMs) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return file;
        }
        Sleep(tries < 4 ? 0 : 1);
    }
}

} // namespace

HANDLE Log_OpenForAppend(const wchar_t* path, bool create, bool waitForTurn)
{
    // Without writing shared the open is each writer's turn, in every process:
    // the size it reads and the line it writes there meet no one else's line,
    // and a part of a line it could not write whole can be taken back.
    // Readers, moves and deletions stay free.
    return OpenAppending(path, create, waitForTurn, FILE_APPEND_DATA | FILE_WRITE_DATA,
                         FILE_SHARE_READ | FILE_SHARE_DELETE);
}

HANDLE Log_OpenForAppendShared(const wchar_t* path, bool create, bool waitForTurn)
{
    // Append-only: the end may move under another writer's line.
    return OpenAppending(path, create, waitForTurn, FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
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
