// Path queries, element paths and named saved positions.
#include <cwchar>

#include "XmlDocument.h"
#include "XmlFileStream.h"
#include "XmlParser.h"
#include "XmlPathQuery.h"
#include "XmlRecordIndex.h"

namespace {
// Reads path queries, builds the path that leads to an element, and keeps named positions. The
// XmlPathQuery constructor walks the whole path once to classify it and refuse malformed ones,
// then resets its read position so that a search can step through it; the helpers it calls all
// advance that shared position. BuildElementPath climbs from an element to the top, numbering
// same-named siblings with FindSiblingElement, or follows tag stack entries in the file modes.
// Bookmarks store one record index in a hashed slot array, and going to one rebuilds the position
// from the record's parents.
bool EndsName(wchar_t c) {
    return c == 0 || c == L' ' || c == L'/' || c == L'=' || c == L'[' || c == L']';
}
}  // namespace

XmlPathQuery::XmlPathQuery(XmlTextArg path, bool noChildPredicateFlag)
    : noChildPredicate(noChildPredicateFlag), pathText(path.text) {
    if (path.IsEmpty()) {
        queryKind = XML_QUERY_EMPTY;
        return;
    }
    if (pathText[0] == L'/' && pathText[1] == L'/') {
        queryKind = XML_QUERY_ANYWHERE;
        pos = 2;
    } else if (pathText[0] == L'/') {
        queryKind = XML_QUERY_ABSOLUTE;
        pos = 1;
    } else {
        queryKind = XML_QUERY_RELATIVE;
    }
    SavePos();
    for (;;) {
        // Ending where a step should begin is an error, as in "/" or "a/".
        if (Char() == 0) {
            queryKind = XML_QUERY_INVALID;
            break;
        }
        int nameStart = pos;
        SkipName();
        if (pos == nameStart) {
            queryKind = XML_QUERY_INVALID;  // a step needs a name
            break;
        }
        if (Char() == L'[' && !ReadPredicate()) {
            queryKind = XML_QUERY_INVALID;
            break;
        }
        if (Char() != L'/')
            break;
        // A "//" query takes a single step: "//a[2]" passes, "//a/b" does not.
        if (queryKind == XML_QUERY_ANYWHERE) {
            queryKind = XML_QUERY_INVALID;
            break;
        }
        Step();
        // An attribute step must come last. In "/a/@id" attrStepStart becomes 4, the offset of
        // "id".
        if (Char() == L'@') {
            Step();
            attrStepStart = pos;
            SkipName();
            if (pos == attrStepStart)
                queryKind = XML_QUERY_INVALID;
            break;
        }
    }
    // Whatever is left unread makes the path invalid, such as the "/b" in "a/@id/b" or anything
    // after a space in a name.
    if (queryKind != XML_QUERY_INVALID && Char() != 0)
        queryKind = XML_QUERY_INVALID;
    RestorePos();
}

void XmlPathQuery::SkipName() {
    while (!EndsName(Char()))
        Step();
}

int XmlPathQuery::ReadNumber() {
    // Positions count from 1, so "0" and numbers with a leading zero give -1.
    if (Char() < L'1' || Char() > L'9')
        return -1;
    int n = 0;
    while (Char() >= L'0' && Char() <= L'9') {
        n = n * 10 + (Char() - L'0');
        Step();
    }
    return n;
}

// Returns a pointer into the path text itself, not null-terminated; its length is in valueLength.
// Quotes let a value hold "]": 'a]b' gives 3 units, while unquoted it would stop after "a". An
// unclosed quote runs to the end of the path, where ReadPredicate then misses its "]".
const wchar_t* XmlPathQuery::ReadValue() {
    const wchar_t quote = Char();
    if (quote == L'"' || quote == L'\'') {
        Step();
        const wchar_t* value = pathText + pos;
        while (Char() != 0 && Char() != quote)
            Step();
        valueLength = int(pathText + pos - value);
        if (Char() == quote)
            Step();
        return value;
    }
    const wchar_t* value = pathText + pos;
    while (Char() != 0 && Char() != L']')
        Step();
    valueLength = int(pathText + pos - value);
    return value;
}

// With pos on "[": reads one predicate through its "]".
bool XmlPathQuery::ReadPredicate() {
    Step();
    // "0" is let in here so that ReadNumber refuses "[0]"; otherwise it would pass as a child
    // name.
    if (Char() >= L'0' && Char() <= L'9') {
        if (ReadNumber() < 0)
            return false;
    } else if (Char() == L'@') {
        Step();
        int nameStart = pos;
        SkipName();
        if (pos == nameStart)
            return false;
        if (Char() == L'=') {
            Step();
            ReadValue();
        }
    } else {
        if (noChildPredicate)
            return false;
        int nameStart = pos;
        SkipName();
        if (pos == nameStart)
            return false;
    }
    if (Char() != L']')
        return false;
    Step();
    return true;
}

namespace {
std::wstring UnescapeTextOf(const XmlTokenCursor& cursor) {
    return CXmlDocument::UnescapeText(cursor.TokenPointer(), cursor.TokenLength(), cursor.docFlags);
}
}  // namespace

// Tests "[@name]" or "[@name=value]" against the tag at the cursor. The query position and the
// cursor's nextIndex are both put back, so the same predicate can be tried on the next element;
// the cursor's token is not restored.
bool XmlPathQuery::AttributePredicateMatches(XmlTokenCursor& cursor) {
    if (Char() != L'[' || pathText[pos + 1] != L'@')
        return false;
    const int before = pos;
    pos += 2;
    const wchar_t* name = pathText + pos;
    SkipName();
    const int nameLength = int(pathText + pos - name);
    std::wstring wanted(name, nameLength);
    bool hasValue = false;
    std::wstring value;
    if (Char() == L'=') {
        Step();
        const wchar_t* v = ReadValue();
        // Both sides are compared unescaped, so a value may be escaped in the path, in the
        // document or in both.
        value = CXmlDocument::UnescapeText(v, valueLength, cursor.docFlags);
        hasValue = true;
    }
    pos = before;
    const int tagNext = cursor.nextIndex;
    bool matches = cursor.FindAttribute(wanted, 0, nullptr);
    // An attribute written without a value reads as its own name.
    if (matches && hasValue)
        matches = UnescapeTextOf(cursor) == value;
    cursor.nextIndex = tagNext;
    return matches;
}

namespace {
// In write-file mode the elements written have no records: the path is that
// of a tag stack entry, each step counted by the stack.
std::wstring StackEntryPath(const XmlTagStack& tags, int entry) {
    std::wstring path;
    // A parent chain cannot be longer than the stack's entries; the step limit ends a chain that
    // loops, with an empty path.
    for (int steps = 0; entry != 0; ++steps) {
        if (entry < 0 || entry > tags.used || steps > tags.used)
            return std::wstring();
        const XmlTagStackEntry& e = tags.entries[entry];
        std::wstring step = L"/" + e.name;
        if (e.count != 1) {
            wchar_t number[16];
            XmlFormat(number, L"[%d]", int(e.count));
            step += number;
        }
        // The chain runs from the element up to the top, so each step goes in front.
        path.insert(0, step);
        entry = int(e.parentEntry);
    }
    return path;
}
}  // namespace

std::wstring CXmlDocument::BuildElementPath(int index) const {
    std::wstring path;
    // Write-file mode names tag-stack entries; read-file mode finds the entry
    // of a record it holds.
    if (m_docFlags & XML_DOC_WRITE_FILE)
        return m_fileStream ? StackEntryPath(m_fileStream->tagStack, index) : path;
    if (m_docFlags & XML_DOC_READ_FILE)
        return m_fileStream ? StackEntryPath(m_fileStream->tagStack, ReadFileTagEntry(index)) : path;
    if (index != 0 && !XmlIsLiveElement(*this, index))
        return path;
    while (index != 0) {
        const std::wstring name = GetElementName(index);
        const int parent = ParentOf(index);
        XmlPathQuery query(name, false);
        int k = 0;
        // Counts the matching siblings from the first up to this one. With children b, c, b, the
        // second b gets k = 2 and the step "/b[2]"; the first gets plain "/b".
        for (int e = 0;;) {
            e = FindSiblingElement(parent, e, query);
            if (e == 0)
                break;  // not reached: the name held no comparable step
            ++k;
            if (e == index)
                break;
        }
        if (k <= 1) {
            path.insert(0, L"/" + name);
        } else {
            wchar_t number[16];
            XmlFormat(number, L"[%d]", k);
            path.insert(0, L"/" + name + number);
        }
        index = parent;
    }
    return path;
}

namespace {
enum { kDefaultBookmarkBuckets = 7 };

// Adds up the character codes: "ab" is 97 + 98 = 195, bucket 6 of 7. "ba" lands there too, so the
// slots must still compare names.
int BookmarkBucket(const wchar_t* name, int bucketCount) {
    unsigned sum = 0;
    for (const wchar_t* p = name; *p; ++p)
        sum += *p;
    return int(sum % unsigned(bucketCount));
}
}  // namespace

bool CXmlDocument::SetBookmark(XmlTextArg name, int map) {
    if (InFileMode() || name.IsNull() || map < 0)
        return false;
    XmlBookmarkMap* target = m_bookmarks->GetMap(map, kDefaultBookmarkBuckets);
    XmlBookmarkEntry entry;
    entry.bookmarkName = name.text;
    // The deepest selected level is stored. Neither flag set means the parent alone, possibly 0
    // for the top of the document.
    if (m_childIndex != 0) {
        entry.targetIndex = m_childIndex;
        entry.entryFlags = XML_BOOKMARK_CHILD;
    } else if (m_elementIndex != 0) {
        entry.targetIndex = m_elementIndex;
        entry.entryFlags = XML_BOOKMARK_ELEMENT;
    } else {
        entry.targetIndex = m_parentIndex;
    }
    entry.entryFlags |= XML_BOOKMARK_IN_USE;

    // A reference, so a grown array assigned to it below replaces the bucket's own pointer. The
    // map's own bucket count is used, as PrepareBookmarkMap may have chosen another than the
    // default.
    XmlBookmarkEntry*& slots = target->buckets[BookmarkBucket(name.text, target->bucketCount)];
    if (!slots) {
        slots = new XmlBookmarkEntry[2];
        // No array length is kept; this flag on the final slot is what stops the searches.
        slots[1].entryFlags = XML_BOOKMARK_LAST_SLOT;
        slots[0] = entry;
        return true;
    }
    for (int s = 0;; ++s) {
        XmlBookmarkEntry& slot = slots[s];
        // Assigning the entry overwrites the slot's flags, so the end mark is saved first and put
        // back.
        const uint32_t last = slot.entryFlags & XML_BOOKMARK_LAST_SLOT;
        if (!(slot.entryFlags & XML_BOOKMARK_IN_USE) || slot.bookmarkName == entry.bookmarkName) {
            slot = entry;
            slot.entryFlags |= last;
            return true;
        }
        if (last) {
            // With s = 1 the new array has 14 slots: 0 and 1 are copied, the new entry goes to 2
            // and the end mark moves to 13.
            const int grownCount = 2 * s + 12;
            XmlBookmarkEntry* grown = new XmlBookmarkEntry[grownCount];
            for (int i = 0; i <= s; ++i)
                grown[i] = slots[i];
            grown[s].entryFlags &= ~uint32_t(XML_BOOKMARK_LAST_SLOT);
            grown[s + 1] = entry;
            grown[grownCount - 1].entryFlags |= XML_BOOKMARK_LAST_SLOT;
            delete[] slots;
            slots = grown;
            return true;
        }
    }
}

bool CXmlDocument::GotoBookmark(XmlTextArg name, int map) {
    if (InFileMode() || name.IsNull() || map < 0)
        return false;
    XmlBookmarkMap* target = m_bookmarks->GetMap(map, kDefaultBookmarkBuckets);
    const XmlBookmarkEntry* slots = target->buckets[BookmarkBucket(name.text, target->bucketCount)];
    if (!slots)
        return false;
    for (int s = 0;; ++s) {
        const XmlBookmarkEntry& slot = slots[s];
        // SetBookmark fills the first unused slot, so no entry it added stands behind one.
        if (!(slot.entryFlags & XML_BOOKMARK_IN_USE))
            return false;
        if (slot.bookmarkName == name.text) {
            const int index = slot.targetIndex;
            if (slot.entryFlags & XML_BOOKMARK_CHILD) {
                const int element = ParentOf(index);
                MoveTo(ParentOf(element), element, index);
            } else if (slot.entryFlags & XML_BOOKMARK_ELEMENT) {
                MoveTo(ParentOf(index), index, 0);
            } else {
                MoveTo(index, 0, 0);
            }
            return true;
        }
        if (slot.entryFlags & XML_BOOKMARK_LAST_SLOT)
            return false;
    }
}

// Returns true just when the call created the map, so it has to come before the first SetBookmark
// or GotoBookmark on that map number, which ask for the default 7 buckets.
bool CXmlDocument::PrepareBookmarkMap(int bucketCount, int map) {
    // A map without buckets would divide by zero when a name is hashed.
    if (InFileMode() || bucketCount < 1 || map < 0)
        return false;
    bool created = false;
    m_bookmarks->GetMap(map, bucketCount, &created);
    return created;
}
