/*
 * Saves, loads and deletes folder and document records in one INI file, then checks both the
 * returned records and the file itself. The fixture fixes the file's path and removes the file
 * before and after a test, so tests start without a store; as they share that path, two of them
 * must not run at the same time. File contents are mostly read back through the Windows profile
 * functions or as raw bytes, so a mistake made alike in saving and loading still shows. Later
 * tests cover names the format cannot give back, an ANSI store turned into UTF-16, files held open
 * elsewhere, and the mutex that gives callers their turn.
 */
#include "file/FileHelper.h"
#include "file/PeculiarFileInfo.h"
#include "string/WstringHelper.h"
#include "sync/SharedMutex.h"
#include "LogCapture.h"
#include "PeculiarRecords.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

class PeculiarFileInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp here, but TearDown still runs. m_file is then still empty,
        // which is how TearDown knows to leave the disk alone.
        if (!StoreTestsMayRun()) GTEST_SKIP() << "runs from its copy under C: (ctest entry file_ini_tests)";
        // The name is appended without a separator, so the folder has to come back with its
        // trailing backslash.
        m_file = Path_GetModuleDir(nullptr) + L"ClientPeculiarFileInfo.ini";
        PeculiarFileInfo_DeleteFile();
    }
    void TearDown() override
    {
        if (!m_file.empty()) PeculiarFileInfo_DeleteFile();
    }

    // Reads a key with the Windows profile function instead of the store's own load. The default
    // text tells an absent key from an empty one: "keywords=" gives an empty string, no such key
    // gives "<missing>".
    std::wstring Value(const std::wstring& section, const wchar_t* key) const
    {
        wchar_t value[2048] = {};
        GetPrivateProfileStringW(section.c_str(), key, L"<missing>", value, 2048, m_file.c_str());
        return value;
    }
    std::vector<std::wstring> Sections() const
    {
        // Room for 65,536 units, since names of over 1,000 units occur in these tests; a list cut
        // short would make the comparisons fail for the wrong reason.
        std::vector<wchar_t> names(1 << 16, L'\0');
        const DWORD got = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), m_file.c_str());
        std::vector<std::wstring> list;
        // The names lie one after another, each with its own null, and a further null closes the
        // list. For "AB", "CD" the loop reads at 0, steps 2 + 1 to 3, then 3 to 6 and stops. The
        // step uses list.back(), so the body must have appended first.
        for (DWORD at = 0; at < got && names[at]; at += static_cast<DWORD>(list.back().size()) + 1)
            list.emplace_back(&names[at]);
        return list;
    }

    std::wstring m_file;
};

Status64 DeleteSections(const std::vector<PECULIAR_FILE_INFO>& records)
{
    FileRecordList list;
    // The list is given addresses of the caller's elements, not of temporaries; the vector
    // outlives the list, so the addresses hold for the whole call.
    for (const PECULIAR_FILE_INFO& record : records) list.Append(&record);
    return PeculiarFileInfo_DeleteSections(list);
}

TEST_F(PeculiarFileInfo, SavedSectionsAndKeys)
{
    // Types 5 and 279 build the section name from the id and kind (12 and 3 give FolderType_12_3),
    // types 288 and 290 from the name and kind. That is why the two Contracts folders, alike but
    // for their type, get separate sections. Type 17 is neither a folder nor a document type and
    // leaves no section: five records, four sections.
    Save({Folder(5, 12, 7, 1, 3, L"Contracts"), Folder(288, 12, 7, 1, 3, L"Contracts"),
          Document(279, 40, 41, 2, L"plan.doc", L"a;b"), Document(290, -7, 41, 2, L"memo", L""),
          Folder(17, 1, 1, 1, 1, L"other type")});
    EXPECT_EQ((std::vector<std::wstring>{L"FolderType_12_3", L"FolderType_Contracts_3", L"DocumentType_40_2",
                                         L"DocumentType_memo_2"}),
              Sections());
    // Section and key names are written out as literals because they are the format on disk. A
    // changed spelling, FilderId included, would leave existing stores such as kAnsiStore without
    // their values.
    const struct {
        std::wstring section;
        const wchar_t* key;
        std::wstring value;
    } cases[] = {
        {L"FolderType_12_3", L"ObjectType", L"5"},
        {L"FolderType_12_3", L"FilderId", L"12"},
        {L"FolderType_12_3", L"ParentFolderId", L"7"},
        {L"FolderType_12_3", L"RootFolderId", L"1"},
        {L"FolderType_12_3", L"FolderType", L"3"},
        {L"FolderType_12_3", L"FolderName", L"Contracts"},
        {L"FolderType_12_3", L"DocumentId", L"<missing>"},
        {L"FolderType_Contracts_3", L"ObjectType", L"288"},
        {L"DocumentType_40_2", L"ObjectType", L"279"},
        {L"DocumentType_40_2", L"DocumentId", L"40"},
        {L"DocumentType_40_2", L"LastDocumentVersionId", L"41"},
        {L"DocumentType_40_2", L"DocumentType", L"2"},
        {L"DocumentType_40_2", L"DocumentName", L"plan.doc"},
        {L"DocumentType_40_2", L"keywords", L"a;b"},
        {L"DocumentType_40_2", L"FilderId", L"<missing>"},
        {L"DocumentType_memo_2", L"DocumentId", L"-7"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, Value(c.section, c.key)) << c.section << " " << c.key;

    // Saving again overwrites; other keys of a section stay.
    WritePrivateProfileStringW(L"FolderType_12_3", L"Extra", L"x", m_file.c_str());
    // Type 5 with id 12 and kind 3 leads to FolderType_12_3 again although the name changed, so
    // the count stays at four. A folder of type 288 renamed like this would get a new section
    // instead.
    Save({Folder(5, 12, 8, 1, 3, L"Renamed")});
    EXPECT_EQ(4u, Sections().size());
    EXPECT_EQ(L"8", Value(L"FolderType_12_3", L"ParentFolderId"));
    EXPECT_EQ(L"Renamed", Value(L"FolderType_12_3", L"FolderName"));
    EXPECT_EQ(L"x", Value(L"FolderType_12_3", L"Extra"));
}

TEST_F(PeculiarFileInfo, LoadByKindInTheFilesOrder)
{
    Save({Folder(5, 12, 7, 1, 3, L"Contracts"), Document(279, -40, 41, 2, L"plan.doc", L"a;b"),
          Folder(288, 9, 0, 1, 2, L"Offers"), Document(290, 0, 5, 3, L"FolderType_x", L"k")});
    // This section has a valid folder type as its ObjectType but neither FolderType nor
    // DocumentType in its name. It must not be loaded, which shows that the section name decides
    // what counts as a record.
    WritePrivateProfileStringW(L"Settings", L"ObjectType", L"5", m_file.c_str());

    // With 0 as the second argument the kind is not compared: 99 matches none of the saved kinds,
    // yet the four records come back.
    const std::vector<PECULIAR_FILE_INFO> all = Load(99, 0);
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(5, all[0].objectType);
    EXPECT_EQ(12, all[0].folderId);
    EXPECT_EQ(7, all[0].id);
    EXPECT_EQ(1, all[0].secondId);
    EXPECT_EQ(3, all[0].kind);
    EXPECT_STREQ(L"Contracts", all[0].folderName);
    EXPECT_EQ(0, all[0].kindFilter);
    EXPECT_EQ(279, all[1].objectType);
    EXPECT_EQ(-40, all[1].id) << "a negative id comes back unchanged";
    EXPECT_EQ(41, all[1].secondId);
    EXPECT_STREQ(L"plan.doc", all[1].documentName);
    EXPECT_STREQ(L"a;b", all[1].keywords);
    EXPECT_EQ(0, all[1].folderId);
    EXPECT_STREQ(L"", all[1].folderName);
    EXPECT_STREQ(L"Offers", all[2].folderName);
    // A document whose section name holds "FolderType" is read with the folder
    // keys: its type, and no name or kind, for it has no such keys.
    EXPECT_EQ(290, all[3].objectType);
    EXPECT_EQ(0, all[3].id);
    EXPECT_STREQ(L"", all[3].documentName);
    EXPECT_EQ(0, all[3].kind);

    // With 1 the kind is compared. Kind 2 belongs to one document and one folder, and both return
    // in the order of their sections in the file.
    const std::vector<PECULIAR_FILE_INFO> kindTwo = Load(2, 1);
    ASSERT_EQ(2u, kindTwo.size());
    EXPECT_STREQ(L"plan.doc", kindTwo[0].documentName);
    EXPECT_STREQ(L"Offers", kindTwo[1].folderName);

    // Sections deleted are not found again; the others stay.
    FileRecordList gone;
    // Only what forms the section name is filled in: type, id and kind. The parent, root and text
    // fields differ from the saved ones, and the sections are still found and deleted.
    const PECULIAR_FILE_INFO first = Folder(5, 12, 0, 0, 3, L""), second = Document(279, -40, 0, 2, L"", L"");
    gone.Append(&first).Append(&second);
    EXPECT_EQ(0u, PeculiarFileInfo_DeleteSections(gone));
    EXPECT_EQ((std::vector<std::wstring>{L"FolderType_Offers_2", L"DocumentType_FolderType_x_3", L"Settings"}),
              Sections());
    // Three sections remain but two records load, as Settings is no record.
    EXPECT_EQ(2u, Load(0, 0).size());
}

TEST_F(PeculiarFileInfo, NoFileAndEmptyList)
{
    // SetUp removed the file, so this is a load from a store that does not exist: no records.
    EXPECT_TRUE(Load(0, 0).empty());
    Save({Folder(5, 1, 1, 1, 1, L"x")});
    FileRecordList empty;
    PeculiarFileInfo_Load(empty); // nothing to compare with: left alone
    EXPECT_EQ(0, empty.count);
    PeculiarFileInfo_DeleteFile();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_file.c_str()));
}

TEST_F(PeculiarFileInfo, TextsStayWithinTheirFields)
{
    // Longer than the fields in the file: cut on load.
    WritePrivateProfileStringW(L"DocumentType_long_1", L"DocumentName", std::wstring(300, L'n').c_str(), m_file.c_str());
    // Neither of these sections gets an ObjectType key, and both must still load: the section name
    // is enough.
    WritePrivateProfileStringW(L"DocumentType_long_1", L"keywords", std::wstring(900, L'k').c_str(), m_file.c_str());
    WritePrivateProfileStringW(L"FolderType_long_1", L"FolderName", std::wstring(1500, L'f').c_str(), m_file.c_str());
    const std::vector<PECULIAR_FILE_INFO> loaded = Load(0, 0);
    ASSERT_EQ(2u, loaded.size());
    EXPECT_EQ(std::wstring(126, L'n'), loaded[0].documentName);
    EXPECT_EQ(std::wstring(510, L'k'), loaded[0].keywords);
    EXPECT_EQ(std::wstring(1022, L'f'), loaded[1].folderName);

    // A caller's name that fills its field without an end is read within it.
    PeculiarFileInfo_DeleteFile();
    PECULIAR_FILE_INFO full = Document(290, 1, 1, 4, L"", L"");
    // The fill covers the last element too, so no null is left in either field and a plain string
    // read would run on into the memory behind it.
    std::fill(std::begin(full.documentName), std::end(full.documentName), L'd');
    std::fill(std::begin(full.keywords), std::end(full.keywords), L'w');
    Save({full});
    // The cut applies before the section name is built: 126 letters, not the whole array, stand
    // between the prefix and the kind.
    const std::wstring section = L"DocumentType_" + std::wstring(126, L'd') + L"_4";
    EXPECT_EQ((std::vector<std::wstring>{section}), Sections());
    EXPECT_EQ(std::wstring(126, L'd'), Value(section, L"DocumentName"));
    EXPECT_EQ(std::wstring(510, L'w'), Value(section, L"keywords"));
}

TEST_F(PeculiarFileInfo, RecordsTheFileCannotHoldAreRefused)
{
    // The position in this list is the number in the log line. Records 0 to 3 are refused; 4 has a
    // "]" as well, but type 5 takes its section name from the id, so the bracket stays in the
    // value. Written as it stands, the name of record 0 would end its line and open a section of
    // its own.
    const std::vector<PECULIAR_FILE_INFO> records = {
        Folder(288, 1, 1, 1, 1, L"a\r\n[Injected]\r\nObjectType=5"), Document(279, 2, 2, 2, L"doc", L"k\nx=1"),
        Folder(288, 3, 3, 3, 3, L"Q1 [draft]"), Document(290, 4, 4, 4, L"b]c", L""),
        Folder(5, 5, 5, 5, 5, L"tab\tand]bracket"), Folder(288, 6, 6, 6, 6, L"plain")};
    // The capture has to be in place before the save, for it holds only lines logged during its
    // life. It lives to the end of the test and so also collects the lines of the later delete.
    LogCapture log;
    EXPECT_EQ(ERR_RECORD_REFUSED, Save(records));
    EXPECT_TRUE(log.Has(L"Record 0 refused: its FolderName holds a line break"));
    EXPECT_TRUE(log.Has(L"Record 1 refused: its keywords holds a line break"));
    EXPECT_TRUE(log.Has(L"Record 2 refused: its section name FolderType_Q1 [draft]_3 holds \"]\""));
    EXPECT_TRUE(log.Has(L"Record 3 refused: its section name DocumentType_b]c_4 holds \"]\""));
    // The others are written; a "]" only matters in a section name.
    EXPECT_EQ((std::vector<std::wstring>{L"FolderType_5_5", L"FolderType_plain_6"}), Sections());
    EXPECT_EQ(L"tab\tand]bracket", Value(L"FolderType_5_5", L"FolderName"));
    EXPECT_EQ(2u, Load(0, 0).size());

    // Saving the two good records alone gives 0: the status speaks for the one call, not for
    // refusals before it.
    EXPECT_EQ(0u, Save({records[4], records[5]}));
    // Numbers count within the list passed, so records[2] is reported as record 0 here. Its
    // refusal does not stop the delete of the record after it.
    EXPECT_EQ(ERR_RECORD_REFUSED, DeleteSections({records[2], records[5]}));
    EXPECT_TRUE(log.Has(L"Record 0 refused: its section name FolderType_Q1 [draft]_3 holds \"]\""));
    EXPECT_EQ((std::vector<std::wstring>{L"FolderType_5_5"}), Sections());
    EXPECT_EQ(0u, DeleteSections({records[4], Blank(7, 0)}));
    EXPECT_TRUE(Sections().empty());
}

// A record of the type holding the name in its name field (cut to the
// field) and, for documents, in its keywords too.
PECULIAR_FILE_INFO Named(int32_t type, int32_t id, const std::wstring& name)
{
    if (type == PFI_OBJECT_FOLDER || type == PFI_OBJECT_FOLDER_BY_NAME) return Folder(type, id, 7, 1, 3, name);
    return Document(type, id, 41, 3, name, name);
}

TEST_F(PeculiarFileInfo, EveryNameSavedComesBackAsItWas)
{
    std::wstring thousand;
    // Three different letters in turn, two of them outside ASCII, make a lost or shifted unit
    // visible. The text fits a folder name (1,022 units) but is longer than a document's name
    // (126) or keywords (510), so for documents the cut text is what must come back.
    for (int i = 0; i < 1000; ++i) thousand += L"\u6587a\u00e9"[i % 3];
    // Windows drops blanks around a value and one pair of matching quotes when it reads: "  padded
    // " would return as "padded". A lone or inner quote survives, so those names are kept.
    // Whatever is refused as a value is refused in a section name as well; "a]b" is the one case
    // refused there only.
    const struct {
        std::wstring name;
        bool refused;          // a value the file would give back otherwise
        bool refusedInSection; // also a section name it cannot hold (types 288 and 290)
    } names[] = {
        {L"M\u00fcller \u6587\u4ef6\u5939", false, false},
        {L"Caf\u00e9 \u00c5ngstr\u00f6m", false, false},
        {L"in  side\tblanks", false, false},
        {L"  padded  ", true, true},
        {L" leading", true, true},
        {L"trailing\t", true, true},
        {L"\"quoted\"", true, true},
        {L"'single'", true, true},
        {L"\"half", false, false},
        {L"say \"hi\"", false, false},
        {L"a]b", false, true},
        {L"two\nlines", true, true},
        {L"", false, false},
        {thousand, false, false},
    };
    const int32_t types[] = {PFI_OBJECT_FOLDER, PFI_OBJECT_FOLDER_BY_NAME, PFI_OBJECT_DOCUMENT,
                             PFI_OBJECT_DOCUMENT_BY_NAME};
    for (int32_t type : types) {
        SCOPED_TRACE(type);
        // A fresh store for each type: the checks on the UTF-16 mark and on the number of loaded
        // records count on it.
        PeculiarFileInfo_DeleteFile();
        const bool nameInSection = type == PFI_OBJECT_FOLDER_BY_NAME || type == PFI_OBJECT_DOCUMENT_BY_NAME;
        std::vector<PECULIAR_FILE_INFO> records, kept;
        std::vector<int> refused;
        for (const auto& n : names) {
            // Ids run from 100 to 113. They must differ, because for the two types named by id
            // they are all that keeps the sections apart.
            records.push_back(Named(type, static_cast<int32_t>(records.size()) + 100, n.name));
            // The record is already appended, so size - 1 is its position in the list, the number
            // the log uses. Types named by id refuse 6 of the 14 names, types named by name refuse
            // 7.
            if (n.refused || (nameInSection && n.refusedInSection))
                refused.push_back(static_cast<int>(records.size()) - 1);
            else
                kept.push_back(records.back());
        }
        LogCapture log;
        EXPECT_EQ(ERR_RECORD_REFUSED, Save(records));
        for (int index : refused) EXPECT_EQ(1, log.CountStarting(Wstring_Format(L"Record %d refused: its ", index)));
        // Together with the loop above this leaves no room for a refusal that was not expected.
        EXPECT_EQ(refused.size(), static_cast<size_t>(log.CountStarting(L"Record ")));
        EXPECT_EQ("\xFF\xFE", ScratchFolder::Read(m_file).substr(0, 2)) << "a new store is UTF-16 with its mark";

        const std::vector<PECULIAR_FILE_INFO> loaded = Load(0, 0);
        ASSERT_EQ(kept.size(), loaded.size());
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_TRUE(SameRecord(kept[i], loaded[i])) << testing::PrintToString(std::wstring(loaded[i].folderName))
                                                        << testing::PrintToString(std::wstring(loaded[i].keywords));

        // Deleting the kept records empties the file, so the refused ones left no section behind.
        EXPECT_EQ(0u, DeleteSections(kept));
        EXPECT_TRUE(Sections().empty());
    }
}

// What the earlier store code wrote under the ANSI code page 1252 for five
// records: names in the code page, and a name with CJK letters as six
// sections of one key each.
const char kAnsiStore[] =
    "[FolderType_12_3]\r\n"
    "ObjectType=5\r\n"
    "FilderId=12\r\n"
    "ParentFolderId=7\r\n"
    "RootFolderId=1\r\n"
    "FolderType=3\r\n"
    "FolderName=M\xFCller Akten\r\n"
    "[FolderType_B\xFCro_2]\r\n"
    "ObjectType=288\r\n"
    "FilderId=9\r\n"
    "ParentFolderId=0\r\n"
    "RootFolderId=1\r\n"
    "FolderType=2\r\n"
    "FolderName=B\xFCro\r\n"
    "[DocumentType_40_2]\r\n"
    "ObjectType=279\r\n"
    "DocumentId=40\r\n"
    "LastDocumentVersionId=41\r\n"
    "DocumentType=2\r\n"
    "DocumentName=plan.doc\r\n"
    "keywords=a;b\r\n"
    "[DocumentType_Notiz \xE9t\xE9_3]\r\n"
    "ObjectType=290\r\n"
    "DocumentId=0\r\n"
    "LastDocumentVersionId=5\r\n"
    "DocumentType=3\r\n"
    "DocumentName=Notiz \xE9t\xE9\r\n"
    "keywords=k\xFC\r\n"
    "[FolderType_M\xFCller ???_6]\r\n"
    "ObjectType=288\r\n"
    "[FolderType_M\xFCller ???_6]\r\n"
    "FilderId=4\r\n"
    "[FolderType_M\xFCller ???_6]\r\n"
    "ParentFolderId=0\r\n"
    "[FolderType_M\xFCller ???_6]\r\n"
    "RootFolderId=1\r\n"
    "[FolderType_M\xFCller ???_6]\r\n"
    "FolderType=6\r\n"
    "[FolderType_M\xFCller ???_6]\r\n"
    "FolderName=M\xFCller ???\r\n";

// Puts the bytes down exactly as given, without a mark, and replaces an existing file. The
// assertion needs a void function and leaves only this one; the calling test goes on.
void WriteStore(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

TEST_F(PeculiarFileInfo, AnAnsiStoreLoadsAndTakesNewRecords)
{
    // Windows converts an unmarked file with the system's code page, so on another one the bytes
    // above 0x7F would become other letters.
    if (GetACP() != 1252) GTEST_SKIP() << "the fixture is in code page 1252, this system's is " << GetACP();
    WriteStore(m_file, kAnsiStore);
    WritePrivateProfileStringW(L"Settings", L"Owner", L"Zo\u00eb", m_file.c_str()); // an ANSI profile write
    const std::vector<PECULIAR_FILE_INFO> before = Load(0, 0);
    // Four whole sections plus the six that share one name, each counted as a record.
    ASSERT_EQ(10u, before.size()); // as the earlier code loaded it
    EXPECT_STREQ(L"M\u00fcller Akten", before[0].folderName);
    EXPECT_STREQ(L"B\u00fcro", before[1].folderName);
    EXPECT_STREQ(L"Notiz \u00e9t\u00e9", before[3].documentName);
    EXPECT_STREQ(L"k\u00fc", before[3].keywords);
    EXPECT_EQ(288, before[9].objectType); // each of the six reads the first: its one key

    // Code page 1252 has no such letters, so this save has to turn the file into UTF-16. The name
    // differs from the stored one with question marks, so a new section is added, and the ten old
    // records must survive the change.
    const PECULIAR_FILE_INFO added = Folder(288, 5, 0, 1, 6, L"M\u00fcller \u6587\u4ef6\u5939");
    EXPECT_EQ(0u, Save({added}));
    EXPECT_EQ("\xFF\xFE", ScratchFolder::Read(m_file).substr(0, 2));
    const std::vector<PECULIAR_FILE_INFO> after = Load(0, 0);
    ASSERT_EQ(11u, after.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameRecord(before[i], after[i])) << i;
    EXPECT_TRUE(SameRecord(added, after[10]));
    EXPECT_EQ(L"Zo\u00eb", Value(L"Settings", L"Owner"));

    EXPECT_EQ(0u, DeleteSections({added}));
    EXPECT_EQ(10u, Load(0, 0).size());
}

TEST_F(PeculiarFileInfo, LostWritesAreReported)
{
    // An ANSI store held by another writer cannot be made UTF-16: nothing is
    // written, and it stays as it was.
    WriteStore(m_file, "[Settings]\r\nOwner=x\r\n");
    const PECULIAR_FILE_INFO record = Folder(288, 1, 0, 1, 2, L"\u6587");
    {
        LockedFile lock(m_file);
        // The status holds the store's own code in the low half and the Win32 error in the high
        // half: ERROR_SHARING_VIOLATION is 32, so 0x2000000000 is added. The cast comes first
        // because a 32-bit value cannot be shifted by 32.
        EXPECT_EQ(ERR_FILE_OPEN_FAILED | (static_cast<Status64>(ERROR_SHARING_VIOLATION) << 32), Save({record}));
    }
    EXPECT_EQ("[Settings]\r\nOwner=x\r\n", ScratchFolder::Read(m_file));

    // A UTF-16 store that another program holds against writing.
    EXPECT_EQ(0u, Save({record}));
    // Sharing for reading only: while this handle is open, others can open the file to read but
    // not to write.
    HANDLE reader = CreateFileW(m_file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    // A refusal beside it weighs less.
    const Status64 lost = Save({Folder(288, 2, 0, 1, 2, L"b"), Folder(288, 3, 0, 1, 2, L" c")});
    // The second record is refused for its leading blank, but the status must name the lost write,
    // not the refusal.
    EXPECT_EQ(ERR_FILE_WRITE_FAILED | (static_cast<Status64>(ERROR_SHARING_VIOLATION) << 32), lost);
    CloseHandle(reader);
    EXPECT_EQ(1u, Load(0, 0).size());
}

TEST_F(PeculiarFileInfo, NoTurnInTimeTouchesNothing)
{
    const PECULIAR_FILE_INFO kept = Folder(5, 1, 1, 1, 2, L"kept");
    ASSERT_EQ(0u, Save({kept}));
    const std::string before = ScratchFolder::Read(m_file);

    // Another writer holds the turn (a mutex is owned by a thread: here one
    // of this process, which stands for another process).
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The mutex is taken, held and released on one thread, as only its owner can release it.
    std::thread holder([&] {
        HANDLE turn = Sync_CreateSharedMutex(PeculiarFileInfo_TurnMutexName());
        const bool owned = turn && WaitForSingleObject(turn, 10000) == WAIT_OBJECT_0;
        // Signalled even when the mutex was not obtained, so the test is not left waiting; the
        // statuses below then show the failure.
        SetEvent(held);
        if (!owned) return;
        WaitForSingleObject(release, 60000);
        ReleaseMutex(turn);
        CloseHandle(turn);
    });
    // 15 seconds outlast the holder's own wait of 10.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, 15000));

    // All four wait at once, so the test waits the bound once.
    Status64 saved = 0, loaded = 0, deleted = 0;
    std::vector<PECULIAR_FILE_INFO> records;
    const DWORD start = GetTickCount();
    std::vector<std::thread> callers;
    callers.emplace_back([&] { saved = Save({Folder(5, 2, 1, 1, 2, L"new")}); });
    callers.emplace_back([&] { records = Load(0, 0, &loaded); });
    callers.emplace_back([&] { deleted = DeleteSections({kept}); });
    // This call returns no status, so only the comparison of the file's bytes below shows whether
    // it kept its hands off.
    callers.emplace_back([] { PeculiarFileInfo_DeleteFile(); });
    for (std::thread& caller : callers) caller.join();
    const DWORD waited = GetTickCount() - start;
    // Must come before the join, or the holder would sit out its 60 seconds, and before the last
    // load, which needs the turn.
    SetEvent(release);
    holder.join();
    CloseHandle(held);
    CloseHandle(release);

    const Status64 busy = ERR_STORE_BUSY | (static_cast<Status64>(WAIT_TIMEOUT) << 32);
    EXPECT_EQ(busy, saved);
    EXPECT_EQ(busy, loaded);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(busy, deleted);
    EXPECT_EQ(before, ScratchFolder::Read(m_file)) << "written or deleted without the turn";
    // The lower bound shows that the callers really waited, the upper one that they gave up in
    // reasonable time. The unsigned difference stays right when the tick count wraps.
    EXPECT_GE(waited, 4500u);
    EXPECT_LT(waited, 30000u);
    // The turn free again, the store is as it was.
    EXPECT_EQ(1u, Load(0, 0).size());
}

TEST_F(PeculiarFileInfo, SectionNamesBeyondTheFirstBuffer)
{
    // Nine names of about 1,000 units do not fit 8,080 units at once.
    std::vector<PECULIAR_FILE_INFO> records;
    // Each section name takes 11 + 1,000 + 2 units and a null, 1,014 in all. Seven need 7,098
    // units, an eighth would end at 8,112, beyond 8,080. The names differ in their letter, a to i.
    for (int i = 0; i < 9; ++i) records.push_back(Folder(288, i, 0, 0, 7, std::wstring(1000, L'a' + i)));
    Save(records);
    const std::vector<PECULIAR_FILE_INFO> loaded = Load(7, 1);
    ASSERT_EQ(9u, loaded.size()) << "no record missing, no record made of a cut name";
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(i, loaded[i].folderId);
        EXPECT_EQ(std::wstring(1000, L'a' + i), loaded[i].folderName);
    }
}

TEST_F(PeculiarFileInfo, IniStrings)
{
    Ini_SetString(m_file.c_str(), L"S", L"key", L"value");
    EXPECT_EQ(L"value", Ini_GetString(m_file.c_str(), L"S", L"key", L"default"));
    EXPECT_EQ(L"default", Ini_GetString(m_file.c_str(), L"S", L"missing", L"default"));
    EXPECT_EQ(L"", Ini_GetString(m_file.c_str(), L"S", L"missing", L""));
    // Read back below as 1,023 units: the getter cuts a longer value without any sign to its
    // caller.
    Ini_SetString(m_file.c_str(), L"S", L"long", std::wstring(2000, L'v').c_str());
    EXPECT_EQ(std::wstring(1023, L'v'), Ini_GetString(m_file.c_str(), L"S", L"long", L""));
}

} // namespace
