// The open-tag stack, and its counted push that numbers same-named siblings
// for the element path of the file modes.
#include "XmlParser.h"

#include <utility>

// Keeps open tags in a growing array whose slot 0 is a sentinel, so that index 0 can mean "no
// entry" in every link. Push writes a plain name into the next slot, while CountedPush finds an
// earlier sibling's entry by name and raises its count, or sets up a new one. Hash chains serve
// that search, and a second list keeps a level's entries in order of use, ending at current.
// CloseLevel drops the innermost level's entries and steps back to its parent.
XmlTagStack::XmlTagStack() : entries(new XmlTagStackEntry[kInitialCapacity]), capacity(kInitialCapacity) {
    // Entry 0 is the sentinel; every field 0 at the start.
    entries[0].count = 0;
    entries[0].sequence = 0;
    entries[0].bucket = 0;
    for (int i = 1; i < kInitialCapacity; ++i)
        entries[i] = XmlTagStackEntry();
}

// Growing moves the entries to a new array, so a reference or pointer into the old one must not be
// used after this call; indexes stay good.
void XmlTagStack::EnsureSlot(int index) {
    if (uint32_t(index) < capacity)
        return;
    uint32_t grown = capacity * 2;
    while (grown <= uint32_t(index))
        grown *= 2;
    XmlTagStackEntry* moved = new XmlTagStackEntry[grown];
    for (uint32_t i = 0; i < capacity; ++i)
        moved[i] = std::move(entries[i]);
    delete[] entries;
    entries = moved;
    capacity = grown;
}

void XmlTagStack::Push(const wchar_t* name, int length) {
    EnsureSlot(current + 1);
    ++current;
    entries[current].name.assign(name, size_t(length > 0 ? length : 0));
}

// Folds ASCII letters only. With ignoreCase "Ab" sums to 97 + 98 = 195, as "ab" does, but so does
// "ba": callers must still compare names within a bucket.
int XmlTagStack::NameHash(const wchar_t* name, int length, bool ignoreCase) const {
    // Summed unsigned, so a long name never gives a negative bucket.
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) {
        wchar_t c = name[i];
        if (ignoreCase && c >= L'A' && c <= L'Z')
            c = wchar_t(c + 32);
        sum += c;
    }
    return int(sum % kBuckets);
}

void XmlTagStack::Unchain(int index) {
    XmlTagStackEntry& e = entries[index];
    // A negative bucket marks an entry that is in no chain.
    if (e.bucket < 0)
        return;
    if (e.chainPrev)
        entries[e.chainPrev].chainNext = e.chainNext;
    else
        buckets[e.bucket] = e.chainNext;
    if (e.chainNext)
        entries[e.chainNext].chainPrev = e.chainPrev;
    e.bucket = -1;
    e.chainNext = e.chainPrev = 0;
}

void XmlTagStack::ChainAtHead(int index, int bucket) {
    XmlTagStackEntry& e = entries[index];
    e.bucket = bucket;
    e.chainPrev = 0;
    e.chainNext = buckets[bucket];
    if (e.chainNext)
        entries[e.chainNext].chainPrev = index;
    buckets[bucket] = index;
}

void XmlTagStack::CountedPush(const XmlTokenCursor& cursor) {
    const bool ignoreCase = (cursor.docFlags & XML_DOC_IGNORE_CASE) != 0;
    const int bucket = NameHash(cursor.TokenPointer(), cursor.TokenLength(), ignoreCase);
    const bool levelHasEntry = current != levelParent;
    if (levelHasEntry) {
        XmlTagStackEntry& cur = entries[current];
        if (cursor.TokenMatches(cur.name)) {
            // A count of 0 means the slot was recycled, so its repeats stay uncounted.
            if (cur.count) ++cur.count;
            return;
        }
        // A chain holds this level's entries first (they are the newest),
        // then those of the levels that enclose it: the search ends there.
        for (int i = buckets[bucket]; i; i = entries[i].chainNext) {
            XmlTagStackEntry& e = entries[i];
            if (int(e.parentEntry) != levelParent)
                break;
            if (!cursor.TokenMatches(e.name))
                continue;
            if (e.nextRecent)
                entries[e.nextRecent].prevRecent = e.prevRecent;
            if (e.prevRecent)
                entries[e.prevRecent].nextRecent = e.nextRecent;
            // The reused entry becomes the newest and takes over the highest sequence, so only new
            // slots raise it.
            e.sequence = entries[current].sequence;
            e.prevRecent = current;
            e.nextRecent = 0;
            entries[current].nextRecent = i;
            if (e.count) ++e.count;
            current = i;
            return;
        }
    }
    int target;
    // At sequence 256 a further new name overwrites the current slot instead of taking another,
    // which bounds the entries a level can hold. It is unchained first, while its old bucket is
    // still known.
    if (levelHasEntry && entries[current].sequence == 256) {
        target = current;
        Unchain(target);
        entries[target].count = 0;
    } else {
        const int previous = levelHasEntry ? current : 0;
        EnsureSlot(used + 1);
        target = ++used;
        XmlTagStackEntry& e = entries[target];
        e = XmlTagStackEntry();
        e.parentEntry = uint32_t(levelParent);
        e.count = 1;
        e.sequence = previous ? entries[previous].sequence + 1 : 1;
        e.prevRecent = previous;
        e.nextRecent = 0;
        if (previous)
            entries[previous].nextRecent = target;
        current = target;
    }
    entries[target].name = cursor.TokenText();
    ChainAtHead(target, bucket);
}

void XmlTagStack::CloseLevel() {
    if (current != levelParent) {
        // Drop this level's entries from the top of the array.
        while (used > levelParent && int(entries[used].parentEntry) == levelParent) {
            Unchain(used);
            entries[used] = XmlTagStackEntry();
            --used;
        }
    }
    current = levelParent;
    // Read after current has moved: the parent's own entry names the level around it.
    levelParent = int(entries[current].parentEntry);
    if (levels > 0)
        --levels;
}
