/*
 * Replaces the program's imports of the system's file functions with hooks that check each call
 * before passing it on. HookCreateFile notes the handles opened without buffering. The move and
 * transfer hooks work out where such a handle would act and hand that to Admit, which records the
 * call and decides whether the system gets to see it. All hooks share one g_state, so only one
 * SectorRule may live at a time: a second would clear the first one's records, and its end would
 * take the hooks out for both. A handle opened before the rule began counts as buffered.
 */
#include "SectorRule.h"

#include "file/FileInternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

namespace {

// Each type must match its system function exactly, WINAPI included, because the hook and the kept
// original are called through the same import slot.
typedef HANDLE(WINAPI* CreateFileWFn)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
typedef BOOL(WINAPI* CloseHandleFn)(HANDLE);
typedef BOOL(WINAPI* SetFilePointerExFn)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);
typedef DWORD(WINAPI* SetFilePointerFn)(HANDLE, LONG, PLONG, DWORD);
typedef BOOL(WINAPI* ReadFileFn)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI* WriteFileFn)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI* SetEndOfFileFn)(HANDLE);
typedef BOOL(WINAPI* SetInfoFn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
typedef BOOL(WINAPI* GetInfoFn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
typedef BOOL(WINAPI* DiskFreeFn)(LPCWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);

// Global because the hooks have the system's signatures and so no argument that could carry a rule
// object.
struct State {
    // Not recursive, and never held across a call to the system: a hook lets go of it before it
    // calls a helper that takes it again.
    std::mutex lock;
    unsigned int sector = 4096;
    std::set<HANDLE> unbuffered;
    std::vector<UnbufferedCall> calls;
    std::vector<UnbufferedCall> broken; // kept when the calls are cleared
    // The system's own functions, filled in by Patch. They stay set after a rule ends, so the next
    // one finds them ready.
    CreateFileWFn createFile = nullptr;
    CloseHandleFn closeHandle = nullptr;
    SetFilePointerExFn setPointerEx = nullptr;
    SetFilePointerFn setPointer = nullptr;
    ReadFileFn readFile = nullptr;
    WriteFileFn writeFile = nullptr;
    SetEndOfFileFn setEnd = nullptr;
    SetInfoFn setInfo = nullptr;
    GetInfoFn getInfo = nullptr;
    DiskFreeFn diskFree = nullptr;
};
State g_state;

bool IsUnbuffered(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_state.lock);
    return g_state.unbuffered.count(handle) != 0;
}

// Zero is aligned, so a move to the start passes. The sector divides here and must not be 0.
bool Aligned(unsigned long long value) { return value % g_state.sector == 0; }

// Records the call; false when it breaks the rule and must be refused.
bool Admit(UnbufferedCall call)
{
    // The offset counts for every kind, length and address for transfers only. With a sector of
    // 4096, a write of 10 bytes at 0 breaks by its length, and a read of 4096 bytes at 4096 into
    // memory 512 past a sector multiple breaks by its address.
    call.broke = !Aligned(call.offset) ||
                 ((call.kind == UnbufferedCall::Read || call.kind == UnbufferedCall::Write) &&
                  (!Aligned(call.length) || !Aligned(call.address)));
    if (call.kind == UnbufferedCall::Cut) call.broke = false; // a size is no pointer move
    std::lock_guard<std::mutex> hold(g_state.lock);
    // Refused calls are listed here too, so Calls and Count include them.
    g_state.calls.push_back(call);
    if (call.broke) g_state.broken.push_back(call);
    return !call.broke;
}

// The pointer as it stands, asked of the system in a way that moves nothing.
unsigned long long Position(HANDLE handle)
{
    LARGE_INTEGER at = {};
    // Goes to the kept original, not through the hook; otherwise each look at the pointer would be
    // recorded as a move and would call itself without end.
    g_state.setPointerEx(handle, LARGE_INTEGER(), &at, FILE_CURRENT);
    return static_cast<unsigned long long>(at.QuadPart);
}

// Returns FALSE so that a hook can set the error and fail in one statement.
BOOL Refuse()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HANDLE WINAPI HookCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE model)
{
    const HANDLE handle = g_state.createFile(path, access, share, security, disposition, flags, model);
    // A failed open leaves no handle to watch, and a buffered one is left out, so its later calls
    // pass unchecked.
    if (handle != INVALID_HANDLE_VALUE && (flags & FILE_FLAG_NO_BUFFERING)) {
        std::lock_guard<std::mutex> hold(g_state.lock);
        g_state.unbuffered.insert(handle);
    }
    return handle;
}

BOOL WINAPI HookCloseHandle(HANDLE handle)
{
    {
        // Forgotten before the close: once closed, the same value may be given to a file opened on
        // another thread, and erasing afterwards would drop the mark of that new handle.
        std::lock_guard<std::mutex> hold(g_state.lock);
        g_state.unbuffered.erase(handle);
    }
    return g_state.closeHandle(handle);
}

// Where a move would leave the pointer; false when it would go before the start.
bool MoveTarget(HANDLE handle, long long distance, DWORD method, unsigned long long* to)
{
    // Stays 0 for FILE_BEGIN. From the end of a 5000-byte file, a distance of -904 gives 4096,
    // which is aligned; a distance of 0 gives 5000, which is not.
    long long base = 0;
    if (method == FILE_CURRENT) base = static_cast<long long>(Position(handle));
    if (method == FILE_END) {
        LARGE_INTEGER size = {};
        GetFileSizeEx(handle, &size);
        base = size.QuadPart;
    }
    // The hooks then skip Admit and pass the call on, so the system itself answers a move before
    // the start, and nothing is recorded.
    if (base + distance < 0) return false;
    *to = static_cast<unsigned long long>(base + distance);
    return true;
}

BOOL WINAPI HookSetPointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER moved, DWORD method)
{
    unsigned long long to = 0;
    if (IsUnbuffered(handle) && MoveTarget(handle, distance.QuadPart, method, &to) &&
        !Admit({UnbufferedCall::Move, to, 0, 0, false}))
        return Refuse();
    return g_state.setPointerEx(handle, distance, moved, method);
}

DWORD WINAPI HookSetPointer(HANDLE handle, LONG low, PLONG high, DWORD method)
{
    // The low half goes through DWORD so that its sign does not spread into the high half: high 0
    // with low -4096 means 4294963200. Without a high half, low is a signed distance and may be
    // negative.
    const long long distance =
        high ? static_cast<long long>((static_cast<unsigned long long>(*high) << 32) | static_cast<DWORD>(low)) : low;
    unsigned long long to = 0;
    if (IsUnbuffered(handle) && MoveTarget(handle, distance, method, &to) &&
        !Admit({UnbufferedCall::Move, to, 0, 0, false})) {
        Refuse();
        // This function reports failure by this value, not by FALSE; Refuse is called only for the
        // error code.
        return INVALID_SET_FILE_POINTER;
    }
    return g_state.setPointer(handle, low, high, method);
}

unsigned long long TransferOffset(HANDLE handle, const OVERLAPPED* overlapped)
{
    // A transfer with an OVERLAPPED names its own offset, and the file pointer does not matter for
    // it.
    if (!overlapped) return Position(handle);
    return (static_cast<unsigned long long>(overlapped->OffsetHigh) << 32) | overlapped->Offset;
}

// False, with nothing done, for a transfer on an unbuffered handle that breaks the rule.
bool AdmitTransfer(UnbufferedCall::Kind kind, HANDLE handle, const void* buffer, DWORD length, LPDWORD done,
                   const OVERLAPPED* overlapped)
{
    // A buffered handle is let through without a record. The arguments are worked out before Admit
    // takes the lock, which Position would otherwise run under.
    if (!IsUnbuffered(handle) ||
        Admit({kind, TransferOffset(handle, overlapped), length, reinterpret_cast<uintptr_t>(buffer), false}))
        return true;
    // A refused transfer moved nothing, and the caller's count must not keep an old value.
    if (done) *done = 0;
    return false;
}

BOOL WINAPI HookReadFile(HANDLE handle, LPVOID buffer, DWORD length, LPDWORD done, LPOVERLAPPED overlapped)
{
    if (!AdmitTransfer(UnbufferedCall::Read, handle, buffer, length, done, overlapped)) return Refuse();
    return g_state.readFile(handle, buffer, length, done, overlapped);
}

BOOL WINAPI HookWriteFile(HANDLE handle, LPCVOID buffer, DWORD length, LPDWORD done, LPOVERLAPPED overlapped)
{
    if (!AdmitTransfer(UnbufferedCall::Write, handle, buffer, length, done, overlapped)) return Refuse();
    return g_state.writeFile(handle, buffer, length, done, overlapped);
}

// The end goes where the pointer stands; the move there was checked already.
BOOL WINAPI HookSetEndOfFile(HANDLE handle)
{
    // The result is not needed, since Admit never counts a cut as a break. It is recorded before
    // the system call, so a cut that fails there is listed as well.
    if (IsUnbuffered(handle)) Admit({UnbufferedCall::Cut, Position(handle), 0, 0, false});
    return g_state.setEnd(handle);
}

BOOL WINAPI HookSetInfo(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    // The structure is read only when the caller's buffer is there and large enough; other kinds
    // of information pass straight through.
    if (IsUnbuffered(handle) && kind == FileEndOfFileInfo && info && size >= sizeof(FILE_END_OF_FILE_INFO))
        Admit({UnbufferedCall::Cut,
               static_cast<unsigned long long>(static_cast<FILE_END_OF_FILE_INFO*>(info)->EndOfFile.QuadPart), 0,
               0, false});
    return g_state.setInfo(handle, kind, info, size);
}

BOOL WINAPI HookGetInfo(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    // Answered for every handle, buffered or not, without asking the system. A buffer that is too
    // small goes on to the system for its own error.
    if (kind == kFileStorageInfoClass && info && size >= sizeof(FileStorageFacts)) {
        FileStorageFacts* storage = static_cast<FileStorageFacts*>(info);
        memset(storage, 0, sizeof *storage);
        storage->logicalBytesPerSector = g_state.sector;
        storage->physicalBytesPerSectorForAtomicity = g_state.sector;
        storage->physicalBytesPerSectorForPerformance = g_state.sector;
        storage->effectivePhysicalBytesPerSectorForAtomicity = g_state.sector;
        return TRUE;
    }
    return g_state.getInfo(handle, kind, info, size);
}

BOOL WINAPI HookDiskFree(LPCWSTR root, LPDWORD perCluster, LPDWORD bytesPerSector, LPDWORD free, LPDWORD total)
{
    const BOOL ok = g_state.diskFree(root, perCluster, bytesPerSector, free, total);
    // Only the sector size is replaced; the cluster figures stay those of the real volume.
    if (ok && bytesPerSector) *bytesPerSector = g_state.sector;
    return ok;
}

// Every slot of the module's import table that holds the named function of the system's base library.
std::vector<void**> ImportSlots(const char* name)
{
    std::vector<void**> slots;
    // The program's own module, so calls made from inside other loaded libraries keep their own
    // import tables and are not seen.
    unsigned char* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const IMAGE_NT_HEADERS* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        // The names are read from the original thunks, because the loader has overwritten the
        // other array with addresses. Without them a slot cannot be matched to a name.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0 || !d->OriginalFirstThunk)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        // Both arrays run in step: the name at one index belongs to the address at the same index.
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
                slots.push_back(reinterpret_cast<void**>(&addresses->u1.Function));
        }
    }
    return slots;
}

void Store(void** slot, void* function)
{
    DWORD was = 0;
    // Import slots may lie in read-only memory, so the page is opened for the write and then given
    // its former protection back.
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &was);
    *slot = function;
    VirtualProtect(slot, sizeof(void*), was, &was);
}

// Puts the hook in every slot of the function (or takes it out again) and
// keeps the system's own function; one that is not imported stays unpatched.
template <typename F> void Patch(const char* name, F hook, F* original, bool install)
{
    // Looked up even when the program does not import the function, since Position needs
    // SetFilePointerEx whichever pointer function is in use.
    if (install && !*original) *original = reinterpret_cast<F>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name));
    for (void** slot : ImportSlots(name)) {
        // A slot that already holds the hook must not be kept as the original, or the hook would
        // call itself forever.
        if (install && *slot != reinterpret_cast<void*>(hook)) *original = reinterpret_cast<F>(*slot);
        Store(slot, install ? reinterpret_cast<void*>(hook) : reinterpret_cast<void*>(*original));
    }
}

// A new hook needs its type, its field in State and a line here. The name must be spelled as
// exported, because ImportSlots compares it exactly.
void PatchAll(bool install)
{
    Patch("CreateFileW", HookCreateFile, &g_state.createFile, install);
    Patch("CloseHandle", HookCloseHandle, &g_state.closeHandle, install);
    Patch("SetFilePointerEx", HookSetPointerEx, &g_state.setPointerEx, install);
    Patch("SetFilePointer", HookSetPointer, &g_state.setPointer, install);
    Patch("ReadFile", HookReadFile, &g_state.readFile, install);
    Patch("WriteFile", HookWriteFile, &g_state.writeFile, install);
    Patch("SetEndOfFile", HookSetEndOfFile, &g_state.setEnd, install);
    Patch("SetFileInformationByHandle", HookSetInfo, &g_state.setInfo, install);
    Patch("GetFileInformationByHandleEx", HookGetInfo, &g_state.getInfo, install);
    Patch("GetDiskFreeSpaceW", HookDiskFree, &g_state.diskFree, install);
}

const char* KindName(UnbufferedCall::Kind kind)
{
    switch (kind) {
    case UnbufferedCall::Move: return "move to";
    case UnbufferedCall::Read: return "read at";
    case UnbufferedCall::Write: return "write at";
    // Cut ends up here; Breaks never prints it, as a cut is never a break.
    default: return "cut to";
    }
}

} // namespace

SectorRule::SectorRule(unsigned int sector)
{
    {
        // The records are reset before the hooks go in, so the first hooked call already meets the
        // new sector and empty lists.
        std::lock_guard<std::mutex> hold(g_state.lock);
        g_state.sector = sector;
        g_state.unbuffered.clear();
        g_state.calls.clear();
        g_state.broken.clear();
    }
    PatchAll(true);
}

SectorRule::~SectorRule()
{
    // The hooks come out first, so that nothing done while reporting is checked or recorded. The
    // report is an EXPECT because an ASSERT cannot be used in a destructor.
    PatchAll(false);
    const std::string breaks = Breaks();
    EXPECT_EQ("", breaks) << "calls that Windows refuses on a " << g_state.sector << "-byte sector";
}

std::vector<UnbufferedCall> SectorRule::Calls() const
{
    std::lock_guard<std::mutex> hold(g_state.lock);
    return g_state.calls;
}

size_t SectorRule::Count(UnbufferedCall::Kind kind) const
{
    size_t n = 0;
    // Works on the copy that Calls returns, so the lock is not held during the count.
    for (const UnbufferedCall& call : Calls()) n += call.kind == kind ? 1 : 0;
    return n;
}

std::string SectorRule::Breaks() const
{
    std::lock_guard<std::mutex> hold(g_state.lock);
    std::ostringstream text;
    // Reads the separate list that Clear leaves alone. A refused move to 10 gives the line "move
    // to 10"; a transfer adds its length and address.
    for (const UnbufferedCall& call : g_state.broken) {
        text << KindName(call.kind) << " " << call.offset;
        if (call.kind == UnbufferedCall::Read || call.kind == UnbufferedCall::Write)
            text << ", " << call.length << " bytes from address " << call.address;
        text << "\n";
    }
    return text.str();
}

void SectorRule::Clear()
{
    std::lock_guard<std::mutex> hold(g_state.lock);
    g_state.calls.clear();
}
