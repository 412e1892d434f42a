// Segmented element records: full segments of 65,536 never move; only the
// last segment is reallocated while it grows.
#include "XmlDocument.h"

#include <windows.h>

#include <cstring>

namespace {
const int kSeg = XmlElementStore::kSegmentRecords;

// Full segments freed by one document are kept for the next: a fresh 2 MB
// block costs its first touch of every page, a reused one does not. Bounded,
// so at most this many stay with the process.
class SegmentPool {
public:
    enum { kMaxSegments = 8 };
    ~SegmentPool() {
        for (int i = 0; i < count_; ++i) delete[] segments_[i];
    }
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

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    XmlElementRecord* segments_[kMaxSegments] = {};
    int count_ = 0;
};
SegmentPool g_segmentPool;

XmlElementRecord* NewSegment(int records, const XmlElementRecord* copyFrom, int copyCount) {
    XmlElementRecord* segment = records == kSeg ? g_segmentPool.Take() : nullptr;
    if (segment == nullptr)
        segment = new XmlElementRecord[records];
    if (copyCount > 0)
        std::memcpy(segment, copyFrom, sizeof(XmlElementRecord) * size_t(copyCount));
    return segment;
}

void FreeSegment(XmlElementRecord* segment, int records) {
    if (segment != nullptr && !(records == kSeg && g_segmentPool.Keep(segment)))
        delete[] segment;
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
    if (oldLast < newLast && oldFill < kSeg) {
        // The old last segment stops being last: make it full (an empty
        // store has none yet, so it gets one).
        XmlElementRecord* old = oldCapacity > 0 ? segments[oldLast] : nullptr;
        segments[oldLast] = NewSegment(kSeg, old, oldCapacity > 0 ? oldFill : 0);
        FreeSegment(old, oldFill);
    }
    XmlElementRecord* last;
    if (newLast == oldLast && oldFill != 0 && oldCapacity > 0) {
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
