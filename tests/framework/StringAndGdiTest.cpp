/*
 * Tests the string class, the GDI wrappers and the mutex classes of the framework. String cases
 * compare results at and beyond the ends of the text. The GDI leak test runs the same drawing
 * set-up twice and compares object counts around the second run, when lasting objects already
 * exist. The mutex test tries the lock from a second thread through a small probe structure.
 */
#include <gtest/gtest.h>

#include "Framework.h"
#include "FwTestSupport.h"

TEST(CStringTest, FormatUsesWindowsConventions)
{
    CString s;
    // In a wide format string %s means a wide argument here, and %I64d takes the 64-bit value
    // whole.
    s.Format(L"%s=%I64d;%d", L"wide", 1234567890123LL, -7);
    EXPECT_STREQ(L"wide=1234567890123;-7", s);
    s.AppendFormat(L"[%s]", L"x");
    EXPECT_STREQ(L"wide=1234567890123;-7[x]", s);
    CString fromNull(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
}

// Counts and positions out of range are clamped instead of failing: a negative count gives an
// empty string, 99 gives the whole text, and a start past the end gives nothing.
TEST(CStringTest, PiecesAndSearch)
{
    const CString s(L"abcabc");
    struct Case { CString got; const wchar_t* want; } cases[] = {
        { s.Left(2), L"ab" },      { s.Left(-1), L"" },     { s.Left(99), L"abcabc" },
        { s.Right(2), L"bc" },     { s.Right(99), L"abcabc" },
        { s.Mid(4), L"bc" },       { s.Mid(1, 2), L"bc" },  { s.Mid(9), L"" },
    };
    for (const auto& c : cases) EXPECT_STREQ(c.want, c.got);
    // Starting at 1 skips the match at 0, so the second "abc" at 3 is found. A start of 7 lies
    // past the length of 6 and finds nothing.
    EXPECT_EQ(3, s.Find(L"abc", 1));
    EXPECT_EQ(-1, s.Find(L"x"));
    EXPECT_EQ(-1, s.Find(L'a', 7));
    EXPECT_EQ(5, s.ReverseFind(L'c'));
    CString r(L"aXbXc");
    // Inserted text is not searched again; otherwise replacing X by XX would never end. The result
    // is the number of replacements.
    EXPECT_EQ(2, r.Replace(L"X", L"XX"));
    EXPECT_STREQ(L"aXXbXXc", r);
}

TEST(CStringTest, BufferIsCutAtTerminator)
{
    CString s;
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"hey");
    // Without a length it takes the text up to the terminator, so the buffer must be terminated
    // before this call.
    s.ReleaseBuffer();
    EXPECT_EQ(3, s.GetLength());
    EXPECT_STREQ(L"hey", s);
}

// Expects more than "before" objects while its wrappers live; 0 makes that check trivial for the
// warm-up run. A failed ASSERT leaves only this helper, not the calling test.
void SelectIntoMemoryDC(DWORD before)
{
    {
        CDC screen;
        screen.Attach(GetDC(nullptr));
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 20, 10));
        EXPECT_EQ(20, bmp.GetSize().cx);
        EXPECT_EQ(10, bmp.GetSize().cy);
        CBitmap* old = mem.SelectObject(&bmp);
        ASSERT_NE(nullptr, old);
        EXPECT_NE(bmp.m_hObject, old->m_hObject);
        EXPECT_EQ(bmp.m_hObject, mem.GetCurrentBitmap()->m_hObject);
        CBrush brush(RGB(1, 2, 3));
        CPen pen(PS_SOLID, 1, RGB(4, 5, 6));
        CRgn rgn;
        rgn.CreateRectRgn(0, 0, 5, 5);
        EXPECT_GT(CountGdiObjects(), before);
        // Putting the old bitmap back frees bmp from the DC. Locals die in reverse order, bmp
        // before mem, and a bitmap still selected could not be deleted.
        mem.SelectObject(old);
        // A DC from GetDC is given back with ReleaseDC, so it is detached before the wrapper's
        // destructor can treat it as its own.
        ReleaseDC(nullptr, screen.Detach());
    }
    FwDeleteTempObjects();
}

TEST(GdiTest, WrappersDeleteTheirObjectsAndSelectionGivesThePreviousOne)
{
    SelectIntoMemoryDC(0); // the first screen DC makes objects that stay
    const DWORD before = CountGdiObjects();
    SelectIntoMemoryDC(before);
    EXPECT_EQ(before, CountGdiObjects());
}

TEST(GdiTest, PointFontHeightFollowsTheScreenResolution)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    struct Case { int tenths; } cases[] = { { 90 }, { 98 }, { 120 } };
    for (const auto& c : cases) {
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(c.tenths, L"Tahoma"));
        LOGFONTW lf{};
        ASSERT_TRUE(font.GetLogFont(&lf));
        // The size is in tenths of a point, 720 to the inch. At 96 dpi, 90 gives -12, 98 gives -13
        // after rounding and 120 gives -16; the minus sign asks for character height rather than
        // cell height.
        EXPECT_EQ(-MulDiv(dpi, c.tenths, 720), lf.lfHeight) << c.tenths;
        EXPECT_STREQ(L"Tahoma", lf.lfFaceName);
    }
}

struct LockProbe {
    CMutex* mutex;
    DWORD waitMs;
    BOOL got;
};

DWORD WINAPI TryLock(LPVOID p)
{
    auto* probe = static_cast<LockProbe*>(p);
    probe->got = probe->mutex->Lock(probe->waitMs);
    // A mutex belongs to the thread that took it, so it is released here and not by the caller.
    if (probe->got) probe->mutex->Unlock();
    return 0;
}

// A second thread is needed because a Windows mutex lets its owner lock it again. The probe lives
// in this stack frame, so waitMs has to stay well below the 5000 ms given to the thread to end.
BOOL LockFromAnotherThread(CMutex& mutex, DWORD waitMs)
{
    LockProbe probe = { &mutex, waitMs, FALSE };
    HANDLE t = CreateThread(nullptr, 0, TryLock, &probe, 0, nullptr);
    WaitForSingleObject(t, 5000);
    CloseHandle(t);
    return probe.got;
}

TEST(SyncTest, MutexIsExclusiveAcrossThreads)
{
    CMutex mutex;
    {
        CSingleLock lock(&mutex, TRUE);
        ASSERT_TRUE(lock.IsLocked());
        EXPECT_FALSE(LockFromAnotherThread(mutex, 50));
    } // the scope's end unlocks
    EXPECT_TRUE(LockFromAnotherThread(mutex, 1000));
}
