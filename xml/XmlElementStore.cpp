// Segmented element records: full segments of 65,536 never move; only a
// small last segment is reallocated while it grows.
#include "XmlDocument.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace {
const int kSeg = XmlElementStore::kSegmentRecords;

// A segment of this many records or more is given the memory of a full one,
// straight from the system: pages not yet touched cost nothing, growing it
// or making it full then moves no record, and freeing it gives its pages
// back at once (the heap may keep freed blocks committed).
const int kWholeRecords = 8192;  // 256 KB

bool AllocatedWhole(int records) { return records >= kWholeRecords; }

XmlElementRecord* AllocateWhole() {
    void* memory = VirtualAlloc(nullptr, sizeof(XmlElementRecord) * size_t(kSeg), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
    if (memory == nullptr)
        throw std::bad_alloc();
    return static_cast<XmlElementRecord*>(memory);
}

// Full segments freed by one document are kept for the next: a fresh 2 MB
// block costs its first touch of every page, a reused one does not. Two at
// most, so a process that once parsed a large document keeps 4 MB for it,
// and nothing once the module is unloaded.
class SegmentPool {
public:
    enum { kMaxSegments = 2 };
    ~SegmentPool() { Release(); }
    XmlElementRecord* Take() {
        AcquireSRWLockExclusive(&lock_);
        XmlElementRecord* segment = count_ > 0 ? segments_[--count_] : nullptr;
        ReleaseSRWLockExclusive(&lock_);
        return segment;
    }
    bool Keep(XmlElementRecord* segment) {
        AcquireSRWLockExclusive(&lock_);
        const bool kept = count_ < kMaxSegments;
        if (kept) segments_[count_++] = segment;
        ReleaseSRWLockExclusive(&lock_);
        return kept;
    }
    void Release() {
        AcquireSRWLockExclusive(&lock_);
        const int count = count_;
        XmlElementRecord* segments[kMaxSegments];
        for (int i = 0; i < count; ++i) segments[i] = segments_[i];
        count_ = 0;
        ReleaseSRWLockExclusive(&lock_);
        for (int i = 0; i < count; ++i) VirtualFree(segments[i], 0, MEM_RELEASE);
    }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    XmlElementRecord* segments_[kMaxSegments] = {};
    int count_ = 0;
};
SegmentPool g_segmentPool;

XmlElementRecord* NewSegment(int records, const XmlElementRecord* copyFrom, int copyCount) {
    XmlElementRecord* segment;
    if (AllocatedWhole(records)) {
        segment = g_segmentPool.Take();
        if (segment == nullptr)
            segment = AllocateWhole();
    } else {
        segment = new XmlElementRecord[records];
    }
    if (copyCount > 0)
        std::memcpy(segment, copyFrom, sizeof(XmlElementRecord) * size_t(copyCount));
    return segment;
}

void FreeSegment(XmlElementRecord* segment, int records) {
    if (segment == nullptr)
        return;
    if (!AllocatedWhole(records))
        delete[] segment;
    else if (!g_segmentPool.Keep(segment))
        VirtualFree(segment, 0, MEM_RELEASE);
}
}  // namespace

void XmlElementStore::Grow(int newCapacity) {
    const int oldCapacity = capacity;
    if (newCapacity <= oldCapacity)
        return;
    const int oldLast = oldCapacity == 0 ? 0 : (oldCapacity - 1) >> 16;
    int newLast = (newCapacity - 1) >> 16;
    if (newLast > oldLast + 1) {
        // At most one more full segment per call.
        newLast = oldLast + 1;
        newCapacity = (oldLast + 2) * kSeg;
    }
    if (segmentSlots <= newLast) {
        const int slots = 2 * newLast + 4;
        XmlElementRecord** grown = new XmlElementRecord*[slots]();
        if (segments && oldCapacity > 0)
            std::memcpy(grown, segments, sizeof(XmlElementRecord*) * size_t(SegmentCount()));
        delete[] segments;
        segments = grown;
        segmentSlots = slots;
    }
    const int oldFill = oldCapacity - oldLast * kSeg;
    const int newFill = newCapacity - newLast * kSeg;
    const bool oldWhole = oldCapacity > 0 && AllocatedWhole(oldFill);
    if (oldLast < newLast && oldFill < kSeg && !oldWhole) {
        // The old last segment stops being last: make it full (an empty
        // store has none yet, so it gets one).
        XmlElementRecord* old = oldCapacity > 0 ? segments[oldLast] : nullptr;
        segments[oldLast] = NewSegment(kSeg, old, oldCapacity > 0 ? oldFill : 0);
        FreeSegment(old, oldFill);
    }
    XmlElementRecord* last;
    if (newLast == oldLast && oldWhole) {
        last = segments[oldLast];  // it has the room already
    } else if (newLast == oldLast && oldFill != 0 && oldCapacity > 0) {
        last = NewSegment(newFill, segments[oldLast], oldFill);
        FreeSegment(segments[oldLast], oldFill);
    } else {
        last = NewSegment(newFill, nullptr, 0);
    }
    segments[newLast] = last;
    capacity = newCapacity;
}

void XmlElementStore::CopyFrom(const XmlElementStore& other, int count) {
    Release();
    capacity = count < 8 ? 8 : count;
    const int segmentCount = SegmentCount();
    segments = new XmlElementRecord*[segmentCount]();
    segmentSlots = segmentCount;
    for (int i = 0; i < segmentCount; ++i) {
        const int records = i == segmentCount - 1 ? capacity - i * kSeg : kSeg;
        // The other store may hold fewer records than asked for (a copy is
        // never smaller than 8); copy only what it has.
        int available = other.capacity - i * kSeg;
        if (available > records) available = records;
        segments[i] = NewSegment(records, available > 0 ? other.segments[i] : nullptr, available);
        if (available < records)
            std::memset(segments[i] + (available > 0 ? available : 0), 0,
                        sizeof(XmlElementRecord) * size_t(records - (available > 0 ? available : 0)));
    }
}

void XmlElementStore::ReleasePool() { g_segmentPool.Release(); }

void XmlElementStore::Release() {
    if (segments) {
        const int segmentCount = capacity > 0 ? SegmentCount() : 0;
        for (int i = 0; i < segmentCount; ++i)
            FreeSegment(segments[i], i < segmentCount - 1 ? kSeg : capacity - i * kSeg);
        delete[] segments;
    }
    segments = nullptr;
    capacity = 0;
    segmentSlots = 0;
}
