#pragma once
// Typed readers of the core library's content records (Mem_GetContent).
// Every reader answers with a readable record: the library's, or, when the
// library cannot give one for any reason, a process-wide default.
#include "CoreHelper.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t CORE_TEXT_UNITS = 128;

// Content type 20: one secure desktop.
struct CoreSecureDesktopRecord {
    wchar_t desktopGuid[CORE_TEXT_UNITS]; // null-terminated GUID text
    int32_t value256;
    uint8_t byte260;
    uint8_t byte261;
    uint8_t desktopNumber; // the N of "SafeDesktopName_N"
    uint8_t bytes263[4];
    uint8_t padding267;
    struct Pair {
        int32_t first;
        int32_t second;
    } pairs[100];
};
static_assert(sizeof(CoreSecureDesktopRecord) == 1068, "secure-desktop record size");
static_assert(offsetof(CoreSecureDesktopRecord, value256) == 256, "layout");
static_assert(offsetof(CoreSecureDesktopRecord, byte260) == 260, "layout");
static_assert(offsetof(CoreSecureDesktopRecord, desktopNumber) == 262, "layout");
static_assert(offsetof(CoreSecureDesktopRecord, bytes263) == 263, "layout");
static_assert(offsetof(CoreSecureDesktopRecord, pairs) == 268, "layout");

// Content type 21: two paths and three numbers.
struct CorePathPairRecord {
    wchar_t first[260];
    wchar_t second[260];
    int32_t values[3];
};
static_assert(sizeof(CorePathPairRecord) == 1052, "path-pair record size");

// Content type 11: a null-terminated text.
struct CoreTextRecord {
    wchar_t text[CORE_TEXT_UNITS];
};

// Content type 2: the record of each item (index below 128) starts with its
// flag byte.
constexpr uint32_t CORE_ITEM_COUNT = 128;
constexpr uint8_t CORE_ITEM_AVAILABLE = 0x01;
constexpr uint8_t CORE_ITEM_READY = 0x10;
struct CoreItemRecord {
    uint8_t flags;
};

// Content type 6: a state value at the start of each record.
struct CoreStateRecord {
    int32_t value;
};

// The content types nobody in this module reads; their layout belongs to the
// library, so their defaults are blank bytes.
struct CoreOpaqueRecord {
    uint8_t bytes[1024];
};

// The record type of each content type that has a reader; the types without
// one (15, 19, 22) have none here, so a reader of them does not compile.
template <uint32_t Type> struct CoreContentTraits;
template <> struct CoreContentTraits<2> { typedef CoreItemRecord Record; };
template <> struct CoreContentTraits<6> { typedef CoreStateRecord Record; };
template <> struct CoreContentTraits<11> { typedef CoreTextRecord Record; };
template <> struct CoreContentTraits<20> { typedef CoreSecureDesktopRecord Record; };
template <> struct CoreContentTraits<21> { typedef CorePathPairRecord Record; };
#define LV_CORE_OPAQUE_CONTENT(type) \
    template <> struct CoreContentTraits<type> { typedef CoreOpaqueRecord Record; }
LV_CORE_OPAQUE_CONTENT(1);
LV_CORE_OPAQUE_CONTENT(3);
LV_CORE_OPAQUE_CONTENT(4);
LV_CORE_OPAQUE_CONTENT(5);
LV_CORE_OPAQUE_CONTENT(7);
LV_CORE_OPAQUE_CONTENT(8);
LV_CORE_OPAQUE_CONTENT(9);
LV_CORE_OPAQUE_CONTENT(10);
LV_CORE_OPAQUE_CONTENT(12);
LV_CORE_OPAQUE_CONTENT(13);
LV_CORE_OPAQUE_CONTENT(14);
LV_CORE_OPAQUE_CONTENT(16);
LV_CORE_OPAQUE_CONTENT(17);
LV_CORE_OPAQUE_CONTENT(18);
LV_CORE_OPAQUE_CONTENT(23);
LV_CORE_OPAQUE_CONTENT(24);
LV_CORE_OPAQUE_CONTENT(25);
#undef LV_CORE_OPAQUE_CONTENT

// The default record of a content type: built before any host call, never
// changed afterwards, shared by all threads.
template <uint32_t Type>
const typename CoreContentTraits<Type>::Record* Core_GetDefaultContent();

// The typed content reader of Type: the library's record for index, or the
// type's default record when the library cannot give one.
template <uint32_t Type>
const typename CoreContentTraits<Type>::Record* Core_GetContent(uint32_t index)
{
    typedef typename CoreContentTraits<Type>::Record Record;
    const Record* record = Core_GetDefaultContent<Type>();
    // A library that reports success without an address gets no trust either.
    if (Mem_GetContent(Type, index, reinterpret_cast<const void**>(&record)) != 0 || !record)
        record = Core_GetDefaultContent<Type>();
    return record;
}

// Type 11: index 4 holds the calling desktop's GUID; empty by default.
const wchar_t* Core_GetTextContent(uint32_t index);
// Type 20: indexes 0 to 9 hold the secure desktops.
const CoreSecureDesktopRecord* Core_GetSecureDesktopRecord(uint32_t index);

// Waits, polling every 10 ms, until content type 6, index 25, holds 1 and
// returns it. Gives up with the value read when the library cannot be reached,
// where the value can never change.
int32_t Core_WaitStateValue();

// Waits until item index of content type 2 is ready. timeout in ms, or
// 0xFFFFFFFF for no limit; poll is the pause between reads in ms.
// 0, ERR_CONTENT_UNAVAILABLE or ERR_TIMEOUT.
Status64 Core_WaitItemReady(uint32_t index, uint32_t timeout, uint32_t poll);
