// A skin file replaced between two boxes shows in the second one. The box
// reads its skin from the host's folder, so the case copies this program, the
// DLL and the box's skin into a folder of its own under C: and runs the case
// again from there, where it may rewrite the skin.
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kStagedFlag[] = L"LV_RESKIN_STAGED";
const int kButton0 = 1058;
const int kTile = 16; // the centre part is tiled from 16 x 16 squares

std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path);
    return full.substr(0, full.rfind(L'\\') + 1);
}

std::wstring OwnExeName()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path);
    return full.substr(full.rfind(L'\\') + 1);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// A 24-bit bottom-up .bmp of one colour.
std::string SolidBitmap(COLORREF colour)
{
    const int rowBytes = kTile * 3; // a multiple of 4 already
    const int pixelBytes = rowBytes * kTile;
    std::string file(54 + pixelBytes, '\0');
    auto put32 = [&](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<unsigned>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kTile);
    put32(22, kTile);
    file[26] = 1;  // planes
    file[28] = 24; // bits per pixel
    put32(34, static_cast<unsigned>(pixelBytes));
    for (int i = 0; i < kTile * kTile; ++i) {
        file[54 + 3 * i] = static_cast<char>(GetBValue(colour));
        file[54 + 3 * i + 1] = static_cast<char>(GetGValue(colour));
        file[54 + 3 * i + 2] = static_cast<char>(GetRValue(colour));
    }
    return file;
}

// Rewrites the file in place with the given last-write time, so that only
// the time tells the two versions apart (both are the same size).
bool WriteSkinFile(const std::wstring& path, const std::string& bytes, const FILETIME& written)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                    done == bytes.size() && SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    return ok;
}

FILETIME HoursAgo(int hours, int plusMinutes)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(hours) * 3600 * 10000000ull;
    t.QuadPart += static_cast<ULONGLONG>(plusMinutes) * 60 * 10000000ull;
    return FILETIME{t.LowPart, t.HighPart};
}

// Pixels of exactly this colour in the band of the centre between the text
// and the buttons.
int CentrePixels(HWND box, COLORREF colour)
{
    int count = 0;
    HDC dc = GetDC(box);
    for (int y = 100; y < 116; ++y)
        for (int x = 20; x < 380; x += 2)
            if (GetPixel(dc, x, y) == colour) ++count;
    ReleaseDC(box, dc);
    return count;
}

const int kBandPixels = 16 * 180;

// Shows a box, waits until its centre shows `colour`, then answers it.
void BoxShowsCentre(COLORREF colour, COLORREF absent)
{
    ExportCall call(UI_PARAM_STYLE_BOX,
                    L"<msgbox type=\"2\" param=\"64\" title=\"Skin\" id=\"1\"><infos count=\"1\"><info id=\"0\" "
                    L"value=\"Line\"/></infos><btns count=\"1\" default=\"0\"><btn id=\"0\" value=\"OK\"/></btns></msgbox>");
    HWND box = call.WaitForWindow(kButton0, 10000);
    ASSERT_NE(nullptr, box);
    int shown = 0;
    PumpUntil([&] { return (shown = CentrePixels(box, colour)) > kBandPixels * 9 / 10; }, 5000);
    EXPECT_GT(shown, kBandPixels * 9 / 10);
    EXPECT_EQ(0, CentrePixels(box, absent));
    PostMessageW(GetDlgItem(box, kButton0), BM_CLICK, 0, 0);
    EXPECT_TRUE(call.Finished(10000));
}

void RunStaged()
{
    const COLORREF first = RGB(20, 180, 40), second = RGB(30, 60, 210);
    const std::wstring centre = OwnFolder() + L"ui\\msgbox\\msg-cm.bmp";
    // Written long enough ago that no coarse-time rule reads it again anyway.
    ASSERT_TRUE(WriteSkinFile(centre, SolidBitmap(first), HoursAgo(2, 0)));
    ASSERT_NE(nullptr, LoadNotifyExport());
    {
        SCOPED_TRACE("first box");
        BoxShowsCentre(first, second);
    }
    ASSERT_TRUE(WriteSkinFile(centre, SolidBitmap(second), HoursAgo(2, 1)));
    {
        SCOPED_TRACE("second box, after the file was replaced");
        BoxShowsCentre(second, first);
    }
}

void RemoveStaged(const std::wstring& folder)
{
    for (const std::wstring& sub : {folder + L"ui\\msgbox\\", folder + L"ui\\", folder}) {
        for (const std::wstring& name : FilesIn(sub)) DeleteFileW((sub + name).c_str());
        RemoveDirectoryW(sub.c_str());
    }
}

TEST(MsgBoxSkinFile, ReplacedFileShowsInTheNextBox)
{
    if (GetEnvironmentVariableW(kStagedFlag, nullptr, 0) > 0) {
        RunStaged();
        return;
    }
    const std::wstring from = OwnFolder();
    const std::wstring staged = L"C:\\lvreskin_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    RemoveStaged(staged);
    ASSERT_TRUE(CreateDirectoryW(staged.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((staged + L"ui").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((staged + L"ui\\msgbox").c_str(), nullptr));
    for (const std::wstring& name : {OwnExeName(), std::wstring(L"LumivexNotify.dll")})
        ASSERT_TRUE(CopyFileW((from + name).c_str(), (staged + name).c_str(), FALSE)) << name.c_str();
    const std::vector<std::wstring> skin = FilesIn(from + L"ui\\msgbox\\");
    ASSERT_FALSE(skin.empty());
    for (const std::wstring& name : skin)
        ASSERT_TRUE(CopyFileW((from + L"ui\\msgbox\\" + name).c_str(), (staged + L"ui\\msgbox\\" + name).c_str(), FALSE));

    SetEnvironmentVariableW(kStagedFlag, L"1");
    std::wstring command = L"\"" + staged + OwnExeName() + L"\" --gtest_filter=MsgBoxSkinFile.*";
    STARTUPINFOW start = {sizeof(start)};
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, staged.c_str(),
                                        &start, &process);
    SetEnvironmentVariableW(kStagedFlag, nullptr);
    ASSERT_TRUE(started);
    const DWORD waited = WaitForSingleObject(process.hProcess, 90000);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    RemoveStaged(staged);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), waited);
    EXPECT_EQ(0u, exitCode) << "the staged run's failures are printed above";
}

} // namespace
