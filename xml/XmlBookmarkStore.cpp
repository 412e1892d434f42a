// Storage of the saved-position maps: creation, copying and deletion.
#include "XmlDocument.h"

namespace {
// Takes apart one map that the caller has already unlinked or is about to drop. An empty bucket is
// a null pointer, and delete[] on null does nothing, so the loop needs no test.
void DeleteMap(XmlBookmarkMap* map) {
    for (int b = 0; b < map->bucketCount; ++b)
        delete[] map->buckets[b];
    delete[] map->buckets;
    delete map;
}

XmlBookmarkMap* NewMap(int bucketCount) {
    XmlBookmarkMap* map = new XmlBookmarkMap;
    map->bucketCount = bucketCount;
    // The trailing () sets the pointers to null, so each bucket starts empty. A count of zero or
    // less still gets a one-pointer array, while bucketCount keeps the value passed in and loops
    // over it do not run.
    map->buckets = new XmlBookmarkEntry*[bucketCount > 0 ? bucketCount : 1]();
    return map;
}

// Counts up to the terminating null; a null array counts as zero maps.
int MapCount(XmlBookmarkMap* const* maps) {
    int n = 0;
    while (maps && maps[n]) ++n;
    return n;
}
}  // namespace

void XmlBookmarks::DeleteAll() {
    if (!maps)
        return;
    for (int m = 0; maps[m]; ++m)
        DeleteMap(maps[m]);
    delete[] maps;
    // Makes a second call, such as the destructor's, return at once.
    maps = nullptr;
}

void XmlBookmarks::CopyFrom(const XmlBookmarks& other) {
    // Must come before DeleteAll, which would free the source of a self-copy.
    if (&other == this)
        return;
    DeleteAll();
    const int count = MapCount(other.maps);
    if (count == 0)
        return;
    // One pointer beyond count stays null and ends the array.
    maps = new XmlBookmarkMap*[count + 1]();
    for (int m = 0; m < count; ++m) {
        const XmlBookmarkMap* source = other.maps[m];
        XmlBookmarkMap* target = NewMap(source->bucketCount);
        for (int b = 0; b < source->bucketCount; ++b) {
            const XmlBookmarkEntry* slots = source->buckets[b];
            if (!slots)
                continue;
            int inUse = 0;
            // The last-slot flag is tested after counting, so a marked slot in use is included:
            // slots flagged 4, 12 and slots flagged 4, 4, 0 both give inUse 2.
            for (int s = 0;; ++s) {
                if (slots[s].entryFlags & XML_BOOKMARK_IN_USE) ++inUse;
                else break;
                if (slots[s].entryFlags & XML_BOOKMARK_LAST_SLOT) break;
            }
            if (inUse == 0)
                continue;
            XmlBookmarkEntry* copy = new XmlBookmarkEntry[inUse];
            for (int s = 0; s < inUse; ++s) {
                copy[s] = slots[s];
                // The new array is exactly inUse long, so its end marker is set afresh on the last
                // copied slot rather than taken from the source.
                copy[s].entryFlags &= ~uint32_t(XML_BOOKMARK_LAST_SLOT);
            }
            copy[inUse - 1].entryFlags |= XML_BOOKMARK_LAST_SLOT;
            target->buckets[b] = copy;
        }
        maps[m] = target;
    }
}

XmlBookmarkMap* XmlBookmarks::GetMap(int m, int bucketCount, bool* created) {
    if (created) *created = false;
    const int count = MapCount(maps);
    if (m < count)
        return maps[m];
    // Room for indexes 0 to m and the closing null. With one map present and m = 2, four pointers
    // are allocated: 0 is reused, 1 and 2 are created, 3 stays null.
    XmlBookmarkMap** grown = new XmlBookmarkMap*[m + 2]();
    for (int i = 0; i < count; ++i)
        grown[i] = maps[i];
    for (int i = count; i <= m; ++i)
        grown[i] = NewMap(bucketCount);
    // Just the pointer array is replaced. The maps stay where they are, so pointers returned
    // earlier remain valid.
    delete[] maps;
    maps = grown;
    if (created) *created = true;
    return maps[m];
}
