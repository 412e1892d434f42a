#include "registry/RegHelper.h"

#include "ScratchRegistry.h"

#include <gtest/gtest.h>

namespace {

const HKEY kRoot = HKEY_LOCAL_MACHINE; // redirected to a scratch key by the fixture
const std::wstring kKey = L"Test\\Values";

// Takes an explicit count because the data holds null units, at which the usual conversion from a
// literal would stop. The count may include the literal's own closing null: `L"hello"` with 6
// gives the five letters and the terminator.
std::wstring Units(const wchar_t* data, size_t count) { return std::wstring(data, count); }

using RegValues = ScratchRegistry;

TEST_F(RegValues, DwordGetAcceptsOnlyNonZeroDwords)
{
    PutDword(kKey, L"five", 5);
    PutDword(kKey, L"zero", 0);
    PutString(kKey, L"text", L"7");
    struct Case {
        const wchar_t* name;
        int result;
        DWORD value;
    } cases[] = {{L"five", 1, 5}, {L"zero", 0, 0}, {L"text", 0, 99}, {L"missing", 0, 99}};
    for (const Case& c : cases) {
        DWORD value = 99;
        EXPECT_EQ(c.result, Reg_DWORD_Get(kRoot, kKey.c_str(), c.name, &value)) << c.name;
        if (c.result) {
            EXPECT_EQ(c.value, value) << c.name;
        }
    }
    // A REG_DWORD shorter than 4 bytes fails as a wrong type does, and no
    // part of the out value is overwritten.
    const BYTE one[] = {0x01, 0x00};
    Put(kKey, L"two bytes", REG_DWORD, one, sizeof(one));
    Put(kKey, L"no bytes", REG_DWORD, one, 0);
    for (const wchar_t* name : {L"two bytes", L"no bytes"}) {
        DWORD value = 0xAAAAAAAA;
        EXPECT_EQ(0, Reg_DWORD_Get(kRoot, kKey.c_str(), name, &value)) << name;
        EXPECT_EQ(0xAAAAAAAAu, value) << name;
        HKEY key = Reg_OpenKeyForWrite(kRoot, kKey.c_str());
        ASSERT_NE(nullptr, key);
        EXPECT_EQ(0, RegOpt_RegQueryValueDWORD(key, name, &value)) << name;
        EXPECT_EQ(0xAAAAAAAAu, value) << name;
        RegCloseKey(key);
    }
    DWORD untouched = 99;
    EXPECT_EQ(0, Reg_DWORD_Get(kRoot, L"Test\\Nowhere", L"five", &untouched));
    EXPECT_EQ(99u, untouched);
    EXPECT_FALSE(KeyExists(kRoot, L"Test\\Nowhere")) << "a read creates nothing";
}

TEST_F(RegValues, WritesCreateMissingKeysNonVolatile)
{
    ASSERT_EQ(1, Reg_DWORD_Set(kRoot, L"Test\\New\\Deep", L"n", 42));
    DWORD value = 0;
    EXPECT_EQ(1, Reg_DWORD_Get(kRoot, L"Test\\New\\Deep", L"n", &value));
    EXPECT_EQ(42u, value);
    // Only a non-volatile key takes a non-volatile child.
    HKEY child = Reg_CreateKey(kRoot, L"Test\\New\\Deep\\Child");
    ASSERT_NE(nullptr, child);
    RegCloseKey(child);

    HKEY key = nullptr;
    // With these last two flags set the missing key is created as volatile. Windows refuses a
    // non-volatile child below a volatile key, so the failure of Reg_CreateKey further down proves
    // what kind of key this is.
    ASSERT_EQ(1, Reg_OpenKey(kRoot, L"Test\\Volatile", &key, 0, 1, 1));
    RegCloseKey(key);
    EXPECT_EQ(nullptr, Reg_CreateKey(kRoot, L"Test\\Volatile\\Child"));

    EXPECT_EQ(0, Reg_DWORD_Set(kRoot, L"Test\\Named", nullptr, 1));
    EXPECT_EQ(0, Reg_String_Set(kRoot, L"Test\\Named", L"s", nullptr));
    EXPECT_FALSE(KeyExists(kRoot, L"Test\\Named")) << "refused input creates no key";
}

TEST_F(RegValues, OpenAndCreateKeys)
{
    HKEY key = nullptr;
    // With these flags a missing key is not created and the handle stays null. Reg_OpenKeyForWrite
    // does not create it either; only Reg_CreateKey does, so these checks must come before that
    // call.
    EXPECT_EQ(0, Reg_OpenKey(kRoot, L"Test\\K", &key, 1, 0, 0));
    EXPECT_EQ(nullptr, key);
    EXPECT_EQ(nullptr, Reg_OpenKeyForWrite(kRoot, L"Test\\K"));
    EXPECT_FALSE(KeyExists(kRoot, L"Test\\K"));
    HKEY created = Reg_CreateKey(kRoot, L"Test\\K");
    ASSERT_NE(nullptr, created);
    RegCloseKey(created);
    HKEY writable = Reg_OpenKeyForWrite(kRoot, L"Test\\K");
    ASSERT_NE(nullptr, writable);
    EXPECT_EQ(1, RegOpt_RegSetValueDWORD(writable, L"d", 3));
    RegCloseKey(writable);
    // A key opened for reading refuses writes.
    ASSERT_EQ(1, Reg_OpenKey(kRoot, L"Test\\K", &key, 1, 0, 0));
    EXPECT_EQ(0, RegOpt_RegSetValueDWORD(key, L"d", 4));
    // A handle opened for reading is enough to ask for the type. Type 0 stands for a missing value
    // and for a null name.
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), RegOpt_RegQueryValueType(key, L"d"));
    EXPECT_EQ(0u, RegOpt_RegQueryValueType(key, L"none"));
    EXPECT_EQ(0u, RegOpt_RegQueryValueType(key, nullptr));
    RegCloseKey(key);
    EXPECT_EQ(nullptr, Reg_CreateKey(kRoot, nullptr));
    EXPECT_EQ(nullptr, Reg_OpenKeyForWrite(kRoot, nullptr));
}

TEST_F(RegValues, StringGetReadsTheThreeStringTypes)
{
    PutString(kKey, L"sz", L"abc");
    PutString(kKey, L"expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
    PutMulti(kKey, L"multi", Units(L"first\0second\0", 14));
    // Six bytes are the three letters without a terminator, so the reader has to find the end from
    // the stored size.
    Put(kKey, L"unterminated", REG_SZ, L"xyz", 6);
    // Twelve bytes hold `ab`, a null, `cd` and a null; the text ends at the first null, giving
    // `ab`.
    Put(kKey, L"inner", REG_SZ, L"ab\0cd", 12);
    // A value of zero bytes counts as a failure and leaves the caller's text alone.
    Put(kKey, L"empty", REG_SZ, L"", 0);
    PutDword(kKey, L"dword", 1);
    struct Case {
        const wchar_t* name;
        int result;
        const wchar_t* text;
    } cases[] = {
        {L"sz", 1, L"abc"},          {L"expand", 1, L"%SystemRoot%\\x"}, {L"multi", 1, L"first"},
        {L"unterminated", 1, L"xyz"}, {L"inner", 1, L"ab"},             {L"empty", 0, L"old"},
        {L"dword", 0, L"old"},       {L"missing", 0, L"old"},
    };
    for (const Case& c : cases) {
        std::wstring text = L"old";
        EXPECT_EQ(c.result, Reg_String_Get(kRoot, kKey.c_str(), c.name, text)) << c.name;
        EXPECT_EQ(c.text, text) << c.name;
    }
}

TEST_F(RegValues, StringQueryReportsTheSizeNeeded)
{
    PutString(kKey, L"sz", L"abcd");
    PutDword(kKey, L"dword", 1);
    HKEY key = Reg_OpenKeyForWrite(kRoot, kKey.c_str());
    ASSERT_NE(nullptr, key);
    wchar_t buffer[8] = {};
    // Sizes are in bytes: 4 bytes hold two units, while `abcd` with its terminator needs 5 units,
    // or 10 bytes. The failed call stores that 10 in `size`, and the next call passes it back and
    // succeeds.
    DWORD size = 4;
    EXPECT_EQ(0, RegOpt_RegQueryValueString(key, L"sz", buffer, &size));
    EXPECT_EQ(10u, size) << "short buffer learns the size";
    EXPECT_EQ(1, RegOpt_RegQueryValueString(key, L"sz", buffer, &size));
    EXPECT_STREQ(L"abcd", buffer);
    // Set back to 4 so that the next check can show that a value of another type does not
    // overwrite it.
    size = 4;
    EXPECT_EQ(0, RegOpt_RegQueryValueString(key, L"dword", buffer, &size));
    EXPECT_EQ(4u, size) << "another type leaves the size";
    EXPECT_EQ(0, RegOpt_RegQueryValueString(key, L"sz", buffer, nullptr));
    RegCloseKey(key);

    wchar_t out[8] = {};
    size = sizeof(out);
    EXPECT_EQ(1, Reg_String_GetToBuffer(kRoot, kKey.c_str(), L"sz", out, &size));
    EXPECT_STREQ(L"abcd", out);
    EXPECT_EQ(10u, size);
    EXPECT_EQ(0, Reg_String_GetToBuffer(kRoot, kKey.c_str(), nullptr, out, &size));
    EXPECT_EQ(0, Reg_String_GetToBuffer(kRoot, L"Test\\Nowhere", L"sz", out, &size));
    EXPECT_FALSE(KeyExists(kRoot, L"Test\\Nowhere"));
}

TEST_F(RegValues, SettersStoreTypeAndSize)
{
    ASSERT_EQ(1, Reg_String_Set(kRoot, kKey.c_str(), L"sz", L"hello"));
    // The count is in units and includes the terminator: `%TEMP%\a` has 8 characters, so 9. The
    // list below has 6 units, the last being the null that closes the literal, whereas the binary
    // setter takes bytes.
    ASSERT_EQ(1, Reg_ExpandString_Set(kRoot, kKey.c_str(), L"ex", L"%TEMP%\\a", 9));
    ASSERT_EQ(1, Reg_Multi_String_Set(kRoot, kKey.c_str(), L"ms", L"a\0bc\0", 6));
    const unsigned char blob[] = {1, 2, 0, 255};
    ASSERT_EQ(1, Reg_Binary_Set(kRoot, kKey.c_str(), L"bin", blob, sizeof(blob)));

    Raw sz = Get(kKey, L"sz");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), sz.type);
    EXPECT_EQ(Units(L"hello", 6), sz.Units());
    Raw ex = Get(kKey, L"ex");
    EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), ex.type);
    EXPECT_EQ(Units(L"%TEMP%\\a", 9), ex.Units());
    Raw ms = Get(kKey, L"ms");
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), ms.type);
    EXPECT_EQ(Units(L"a\0bc\0", 6), ms.Units());
    Raw bin = Get(kKey, L"bin");
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), bin.type);
    EXPECT_EQ(std::vector<BYTE>(blob, blob + sizeof(blob)), bin.bytes);

    EXPECT_EQ(0, Reg_ExpandString_Set(kRoot, kKey.c_str(), L"n1", nullptr, 3));
    EXPECT_EQ(0, Reg_Multi_String_Set(kRoot, kKey.c_str(), L"n2", nullptr, 3));
    EXPECT_EQ(0, Reg_Binary_Set(kRoot, kKey.c_str(), L"n3", nullptr, 3));
    // The three refused writes added nothing; the count covers sz, ex, ms and bin.
    EXPECT_EQ(4u, ValueCount(kKey));

    EXPECT_EQ(1, Reg_DeleteValue(kRoot, kKey.c_str(), L"sz"));
    EXPECT_EQ(0u, Get(kKey, L"sz").type);
    EXPECT_EQ(0, Reg_DeleteValue(kRoot, kKey.c_str(), L"sz"));
    EXPECT_EQ(0, Reg_DeleteValue(kRoot, L"Test\\Nowhere", L"sz"));
    EXPECT_FALSE(KeyExists(kRoot, L"Test\\Nowhere"));
}

TEST_F(RegValues, BinaryGetNeedsRoomAndType)
{
    const unsigned char blob[] = {9, 8, 7, 6, 5};
    Put(kKey, L"bin", REG_BINARY, blob, sizeof(blob));
    PutString(kKey, L"sz", L"abc");
    unsigned char out[8] = {};
    DWORD size = sizeof(out);
    ASSERT_EQ(1, Reg_Binary_Get(kRoot, kKey.c_str(), L"bin", out, &size));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(0, memcmp(blob, out, sizeof(blob)));
    // Unlike the string query, a binary read into too small a buffer does not report the size
    // needed: the 5 stored bytes do not fit in 4, and `size` remains 4.
    size = 4;
    EXPECT_EQ(0, Reg_Binary_Get(kRoot, kKey.c_str(), L"bin", out, &size));
    EXPECT_EQ(4u, size) << "size is not updated";
    size = sizeof(out);
    EXPECT_EQ(0, Reg_Binary_Get(kRoot, kKey.c_str(), L"sz", out, &size));
    EXPECT_EQ(0, Reg_Binary_Get(kRoot, kKey.c_str(), L"bin", nullptr, &size));
}

using RegMultiString = ScratchRegistry;

TEST_F(RegMultiString, GetJoinsWithSemicolons)
{
    // An empty string ends the list for this getter, so `gap` yields only `a` and a count of 1. A
    // last string without its terminator still counts, and an empty list is a success with count
    // 0.
    struct Case {
        const wchar_t* name;
        std::wstring stored;
        DWORD type;
        const wchar_t* joined;
        int count;
    } cases[] = {
        {L"two", Units(L"a\0b\0\0", 5), REG_MULTI_SZ, L"a;b", 2},
        {L"sz", Units(L"abc\0", 4), REG_SZ, L"abc", 1},
        {L"empty", Units(L"\0", 1), REG_MULTI_SZ, L"", 0},
        {L"open", Units(L"a\0bc", 4), REG_MULTI_SZ, L"a;bc", 2},
        {L"gap", Units(L"a\0\0b\0\0", 6), REG_MULTI_SZ, L"a", 1},
    };
    for (const Case& c : cases) {
        Put(kKey, c.name, c.type, c.stored.data(), static_cast<DWORD>(c.stored.size() * sizeof(wchar_t)));
        std::wstring text = L"old";
        int count = -1;
        EXPECT_EQ(1, Reg_Multi_String_Get(kRoot, kKey.c_str(), c.name, text, &count)) << c.name;
        EXPECT_EQ(c.joined, text) << c.name;
        EXPECT_EQ(c.count, count) << c.name;
    }
    std::wstring text = L"old";
    int count = -1;
    EXPECT_EQ(0, Reg_Multi_String_Get(kRoot, kKey.c_str(), L"missing", text, &count));
    EXPECT_EQ(L"old", text);
    // A failed read resets the count to 0 but keeps the caller's text, so the two outputs behave
    // differently.
    EXPECT_EQ(0, count);
}

// A stored list longer than the 2048 bytes (1024 units) the editors read and write.
std::wstring LongList()
{
    std::wstring list;
    for (int i = 0; i < 110; ++i) list += L"entry_" + std::to_wstring(100 + i) + L'\0';
    return list + L'\0';
}

TEST_F(RegMultiString, AddAppendsOnce)
{
    const std::wstring ab = Units(L"a\0b\0\0", 5);
    const std::wstring gap = Units(L"a\0\0b\0\0", 6); // an empty string inside the data
    struct Case {
        const wchar_t* label;
        bool present;
        std::wstring stored;
        DWORD type;
        std::wstring entry;
        int result;
        std::wstring after; // expected REG_MULTI_SZ data; empty means "as stored"
    } cases[] = {
        {L"present ignoring case", true, ab, REG_MULTI_SZ, L"B", 1, L""},
        {L"appended", true, ab, REG_MULTI_SZ, L"c", 1, Units(L"a\0b\0c\0\0", 7)},
        {L"missing value", false, L"", REG_MULTI_SZ, L"c", 1, Units(L"c\0\0", 3)},
        {L"no closing null", true, Units(L"a\0b\0", 4), REG_MULTI_SZ, L"c", 1, Units(L"a\0b\0c\0\0", 7)},
        {L"no terminator", true, Units(L"a\0b", 3), REG_MULTI_SZ, L"c", 1, Units(L"a\0b\0c\0\0", 7)},
        {L"emptied list", true, Units(L"\0", 1), REG_MULTI_SZ, L"c", 1, Units(L"c\0\0", 3)},
        {L"only closing nulls", true, Units(L"\0\0", 2), REG_MULTI_SZ, L"c", 1, Units(L"c\0\0", 3)},
        {L"trailing empty strings", true, Units(L"a\0\0\0\0", 5), REG_MULTI_SZ, L"c", 1, Units(L"a\0c\0\0", 5)},
        {L"present after an empty string", true, gap, REG_MULTI_SZ, L"B", 1, L""},
        {L"appended after an empty string", true, gap, REG_MULTI_SZ, L"c", 1, Units(L"a\0\0b\0c\0\0", 8)},
        {L"other type", true, Units(L"x\0", 2), REG_SZ, L"c", 1, Units(L"c\0\0", 3)},
        {L"too long to read", true, LongList(), REG_MULTI_SZ, L"c", 0, L""},
        {L"no room", true, ab, REG_MULTI_SZ, std::wstring(1020, L'q'), 0, L""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring name = L"v" + std::to_wstring(++n);
        if (c.present)
            Put(kKey, name.c_str(), c.type, c.stored.data(), static_cast<DWORD>(c.stored.size() * sizeof(wchar_t)));
        else
            Put(kKey, L"other", REG_DWORD, &n, sizeof(n));
        EXPECT_EQ(c.result, Reg_Multi_String_Add(kRoot, kKey.c_str(), name.c_str(), c.entry.c_str())) << c.label;
        const Raw raw = Get(kKey, name.c_str());
        if (c.after.empty()) {
            EXPECT_EQ(c.type, raw.type) << c.label;
            EXPECT_EQ(c.stored, raw.Units()) << c.label;
        } else {
            EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), raw.type) << c.label;
            EXPECT_EQ(c.after, raw.Units()) << c.label;
        }
    }
    // A stray odd byte is no whole unit and must not glue itself into the list.
    const BYTE odd[] = {0x61, 0x00, 0x41};
    Put(kKey, L"odd", REG_MULTI_SZ, odd, sizeof(odd));
    EXPECT_EQ(1, Reg_Multi_String_Add(kRoot, kKey.c_str(), L"odd", L"c"));
    EXPECT_EQ(Units(L"a\0c\0\0", 5), Get(kKey, L"odd").Units());

    EXPECT_EQ(0, Reg_Multi_String_Add(kRoot, L"Test\\Nowhere", L"v", L"c"));
    EXPECT_FALSE(KeyExists(kRoot, L"Test\\Nowhere")) << "the key must exist already";
}

// Entries of 30 characters: 33 of them with their nulls fill the 1024 units
// an edit may write, to the last unit.
std::wstring GrownEntry(int i)
{
    std::wstring entry = L"entry_" + std::to_wstring(10 + i);
    entry.resize(30, L'x');
    return entry;
}

TEST_F(RegMultiString, EveryListAnEditGrewCanBeEditedAgain)
{
    const int kFit = 33;
    const wchar_t* name = L"grown";
    PutDword(kKey, L"other", 1); // the key must exist
    std::wstring expected;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(i < kFit ? 1 : 0, Reg_Multi_String_Add(kRoot, kKey.c_str(), name, GrownEntry(i).c_str())) << i;
        if (i < kFit) expected += GrownEntry(i) + L'\0';
        ASSERT_EQ(expected + L'\0', Get(kKey, name).Units()) << i;
    }
    EXPECT_EQ(2048u, Get(kKey, name).bytes.size());

    // Each entry checked, removed and added again (at the end, so the order comes round again).
    for (int i = 0; i < 40; ++i) {
        const std::wstring entry = GrownEntry(i);
        const int present = i < kFit ? 1 : 0;
        ASSERT_EQ(present, Reg_Multi_String_Remove(kRoot, kKey.c_str(), name, entry.c_str(), 1)) << i;
        ASSERT_EQ(present, Reg_Multi_String_Remove(kRoot, kKey.c_str(), name, entry.c_str(), 0)) << i;
        ASSERT_EQ(0, Reg_Multi_String_Remove(kRoot, kKey.c_str(), name, entry.c_str(), 1)) << i;
        ASSERT_EQ(present, Reg_Multi_String_Add(kRoot, kKey.c_str(), name, entry.c_str())) << i;
    }
    EXPECT_EQ(expected + L'\0', Get(kKey, name).Units());
    std::wstring joined;
    int count = 0;
    EXPECT_EQ(1, Reg_Multi_String_Get(kRoot, kKey.c_str(), name, joined, &count));
    EXPECT_EQ(kFit, count);
    EXPECT_EQ(GrownEntry(0) + L';' + GrownEntry(1), joined.substr(0, 61));
}

TEST_F(RegMultiString, RemoveTakesOutTheMatch)
{
    const std::wstring abc = Units(L"a\0b\0c\0\0", 7);
    // With `checkOnly` set, a match is reported and nothing is written. Removing the only string
    // leaves a single null unit, not a deleted value. A list too long to read is refused even
    // though entry_100 stands first in it, since writing back a partial read would lose the rest.
    struct Case {
        const wchar_t* label;
        std::wstring stored;
        const wchar_t* entry;
        int checkOnly;
        int result;
        std::wstring after;
    } cases[] = {
        {L"first, ignoring case", abc, L"A", 0, 1, Units(L"b\0c\0\0", 5)},
        {L"middle", abc, L"b", 0, 1, Units(L"a\0c\0\0", 5)},
        {L"last", abc, L"C", 0, 1, Units(L"a\0b\0\0", 5)},
        {L"check only", abc, L"a", 1, 1, abc},
        {L"absent", abc, L"x", 0, 0, abc},
        {L"only string", Units(L"a\0\0", 3), L"a", 0, 1, Units(L"\0", 1)},
        {L"no terminator", Units(L"a\0b", 3), L"b", 0, 1, Units(L"a\0\0", 3)},
        {L"after an empty string", Units(L"a\0\0b\0\0", 6), L"b", 0, 1, Units(L"a\0\0\0", 4)},
        {L"too long to read", LongList(), L"entry_100", 0, 0, LongList()},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring name = L"v" + std::to_wstring(++n);
        PutMulti(kKey, name.c_str(), c.stored);
        EXPECT_EQ(c.result, Reg_Multi_String_Remove(kRoot, kKey.c_str(), name.c_str(), c.entry, c.checkOnly))
            << c.label;
        EXPECT_EQ(c.after, Get(kKey, name.c_str()).Units()) << c.label;
    }
    EXPECT_EQ(0, Reg_Multi_String_Remove(kRoot, kKey.c_str(), L"missing", L"a", 0));
    EXPECT_EQ(0u, Get(kKey, L"missing").type);
}

using RegKeyTree = ScratchRegistry;

TEST_F(RegKeyTree, DeletesEveryLevel)
{
    // `Topaz` begins with the letters of `Top`, so a deletion matching by text prefix instead of
    // by whole key name would take it too.
    for (const wchar_t* path : {L"Tree\\Top\\A\\A1\\A11", L"Tree\\Top\\A\\A2", L"Tree\\Top\\B\\B1", L"Tree\\Topaz"}) {
        HKEY key = Reg_CreateKey(kRoot, path);
        ASSERT_NE(nullptr, key) << path;
        RegCloseKey(key);
    }
    PutDword(L"Tree\\Top\\A\\A1\\A11", L"v", 1);
    EXPECT_EQ(1, Reg_DeleteKeyTree(kRoot, L"Tree\\Top"));
    EXPECT_FALSE(KeyExists(kRoot, L"Tree\\Top"));
    EXPECT_TRUE(KeyExists(kRoot, L"Tree\\Topaz")) << "a sibling stays";
    EXPECT_EQ(1, Reg_DeleteKeyTree(kRoot, L"Tree\\Top")) << "a missing key counts as deleted";
    EXPECT_EQ(1, Reg_DeleteKeyTree(kRoot, L"Tree\\Topaz\\"));
    EXPECT_FALSE(KeyExists(kRoot, L"Tree\\Topaz"));
    EXPECT_TRUE(KeyExists(kRoot, L"Tree"));
    // An empty path would name the root itself, so it has to be refused like a null one; `Tree`
    // still being there shows that nothing was deleted.
    EXPECT_EQ(0, Reg_DeleteKeyTree(kRoot, L""));
    EXPECT_EQ(0, Reg_DeleteKeyTree(kRoot, nullptr));
    EXPECT_TRUE(KeyExists(kRoot, L"Tree"));
}

TEST_F(RegKeyTree, RefusesPathsItCannotHold)
{
    // The path buffer holds 519 units and a terminator.
    const std::wstring parent = L"Tree\\" + std::wstring(250, L'p') + L"\\" + std::wstring(250, L'q');
    // `parent` has 5 + 250 + 1 + 250 = 506 units, so 11 letters behind a backslash reach 518 and
    // 13 reach 520, one more than the buffer holds. The names are split because a single key name
    // is limited to 255 characters.
    const std::wstring nearKey = parent + L"\\" + std::wstring(518 - parent.size() - 1, L'r');
    const std::wstring overKey = parent + L"\\" + std::wstring(520 - parent.size() - 1, L's');
    ASSERT_EQ(518u, nearKey.size());
    for (const std::wstring& path : {nearKey, overKey}) {
        HKEY key = Reg_CreateKey(kRoot, path.c_str());
        ASSERT_NE(nullptr, key);
        RegCloseKey(key);
    }

    // Cut to 519 units, this path would name `nearKey` followed by a backslash.
    EXPECT_EQ(0, Reg_DeleteKeyTree(kRoot, (nearKey + L"\\child").c_str()));
    // The path has 518 + 6 = 524 units. Since a trailing backslash is accepted, as the previous
    // test shows, a silent cut would have deleted this key instead of the child.
    EXPECT_TRUE(KeyExists(kRoot, nearKey));

    // `overKey` does not fit after its parent: the parent's deletion stops there,
    // after removing the subkeys that fit.
    EXPECT_EQ(0, Reg_DeleteKeyTree(kRoot, parent.c_str()));
    // A result of 0 does not mean that nothing changed: the tree can be left partly deleted.
    EXPECT_FALSE(KeyExists(kRoot, nearKey));
    EXPECT_TRUE(KeyExists(kRoot, overKey));
    EXPECT_TRUE(KeyExists(kRoot, parent));
}

using RegMachine = ScratchRegistry;

const std::wstring kAccount = L"SECURITY\\SAM\\Domains\\Account";
const std::wstring kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

TEST_F(RegMachine, ComputerSidFromAccountDataIsCached)
{
    // Only the last 16 of the 40 bytes hold the SID's numbers; the 0xEE filler would show up in
    // the text if another part were read.
    std::vector<BYTE> v(40, 0xEE);
    // The last number exceeds the signed 32-bit range, so signed formatting would print
    // -1294967296 instead.
    const DWORD tail[4] = {21, 1, 2, 3000000000u};
    memcpy(v.data() + v.size() - sizeof(tail), tail, sizeof(tail));
    Put(kAccount, L"V", REG_BINARY, v.data(), static_cast<DWORD>(v.size()));

    std::wstring sid = L"old";
    EXPECT_EQ(0u, Reg_GetComputerSID(sid));
    EXPECT_EQ(L"S-1-5-21-1-2-3000000000", sid);
    // A successful look-up also stores the text: 23 characters and the terminator.
    EXPECT_EQ(Units(L"S-1-5-21-1-2-3000000000", 24), Get(kCurrentVersion, L"ComputerSID").Units());

    // Without the account database the cached text answers.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SECURITY");
    sid = L"old";
    EXPECT_EQ(0u, Reg_GetComputerSID(sid));
    EXPECT_EQ(L"S-1-5-21-1-2-3000000000", sid);

    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE");
    sid = L"old";
    // With neither the account data nor the cached text there is an error, and the caller's string
    // is kept. Unusable account data, by contrast, empties the string, as the next test shows.
    EXPECT_EQ(static_cast<Status64>(ERR_SID_CACHE_UNREADABLE), Reg_GetComputerSID(sid));
    EXPECT_EQ(L"old", sid);
}

TEST_F(RegMachine, ComputerSidRejectsUnusableAccountData)
{
    // Sixteen bytes are just the four numbers, and that alone is still refused as too short. A
    // wrong type and a 6000-byte value share the other status, so it does not tell the two apart.
    const std::vector<BYTE> sixteen(16, 1);
    const std::vector<BYTE> huge(6000, 1);
    struct Case {
        DWORD type;
        std::vector<BYTE> data;
        Status64 status;
    } cases[] = {
        {REG_BINARY, sixteen, ERR_SID_DATA_TOO_SHORT},
        {REG_SZ, std::vector<BYTE>(40, 'a'), ERR_SID_DATA_UNREADABLE},
        {REG_BINARY, huge, ERR_SID_DATA_UNREADABLE},
    };
    for (const Case& c : cases) {
        Put(kAccount, L"V", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        std::wstring sid = L"old";
        EXPECT_EQ(c.status, Reg_GetComputerSID(sid));
        EXPECT_EQ(L"", sid);
    }
    EXPECT_EQ(0u, Get(kCurrentVersion, L"ComputerSID").type) << "nothing cached";
}

TEST_F(RegMachine, ProtectFlagIsANonZeroDword)
{
    // A missing value, a stored 0 and the text `1` all read as off, the same rule that
    // Reg_DWORD_Get follows. Each step overwrites the previous value, so their order matters.
    const std::wstring key = L"SYSTEM\\CurrentControlSet\\services\\GLENTRAX\\Parameters";
    EXPECT_EQ(0, Reg_IsProtectEnabled());
    PutDword(key, L"Protect", 1);
    EXPECT_EQ(1, Reg_IsProtectEnabled());
    PutDword(key, L"Protect", 0);
    EXPECT_EQ(0, Reg_IsProtectEnabled());
    PutString(key, L"Protect", L"1");
    EXPECT_EQ(0, Reg_IsProtectEnabled());
}

} // namespace
