/*
 * Supplies the constant fallback record for each content type, along with small readers and two
 * polling waits built on Core_GetContent. The fallbacks also act as markers: Core_WaitStateValue
 * recognises one by its address, not by its contents.
 */
#include "CoreContent.h"

namespace {

constexpr CoreSecureDesktopRecord MakeDefaultSecureDesktop()
{
    CoreSecureDesktopRecord record{};
    record.value256 = -1;
    record.desktopNumber = 255;
    for (CoreSecureDesktopRecord::Pair& pair : record.pairs)
        pair.first = -1;
    return record;
}

// Constant-initialised: in place when the module is loaded, before any call.
constexpr CoreSecureDesktopRecord kDefaultSecureDesktop = MakeDefaultSecureDesktop();
constexpr CorePathPairRecord kDefaultPathPair{};
constexpr CoreTextRecord kDefaultText{};
constexpr CoreItemRecord kDefaultItem{};
constexpr CoreStateRecord kDefaultState{};
constexpr CoreOpaqueRecord kDefaultOpaque{};

// Overload resolution on the pointer type picks the record; the argument is never read, so null
// will do. Content types that share a record class therefore share one default object and one
// address.
const void* DefaultOf(const CoreSecureDesktopRecord*) { return &kDefaultSecureDesktop; }
const void* DefaultOf(const CorePathPairRecord*) { return &kDefaultPathPair; }
const void* DefaultOf(const CoreTextRecord*) { return &kDefaultText; }
const void* DefaultOf(const CoreItemRecord*) { return &kDefaultItem; }
const void* DefaultOf(const CoreStateRecord*) { return &kDefaultState; }
const void* DefaultOf(const CoreOpaqueRecord*) { return &kDefaultOpaque; }

} // namespace

template <uint32_t Type>
const typename CoreContentTraits<Type>::Record* Core_GetDefaultContent()
{
    typedef typename CoreContentTraits<Type>::Record Record;
    return static_cast<const Record*>(DefaultOf(static_cast<const Record*>(nullptr)));
}

// Every type that has a reader.
#define LV_CORE_CONTENT_TYPE(type) template const CoreContentTraits<type>::Record* Core_GetDefaultContent<type>()
// The template body is visible only in this source file, so a type used elsewhere needs its
// instantiation here to link.
LV_CORE_CONTENT_TYPE(1);
LV_CORE_CONTENT_TYPE(2);
LV_CORE_CONTENT_TYPE(3);
LV_CORE_CONTENT_TYPE(4);
LV_CORE_CONTENT_TYPE(5);
LV_CORE_CONTENT_TYPE(6);
LV_CORE_CONTENT_TYPE(7);
LV_CORE_CONTENT_TYPE(8);
LV_CORE_CONTENT_TYPE(9);
LV_CORE_CONTENT_TYPE(10);
LV_CORE_CONTENT_TYPE(11);
LV_CORE_CONTENT_TYPE(12);
LV_CORE_CONTENT_TYPE(13);
LV_CORE_CONTENT_TYPE(14);
LV_CORE_CONTENT_TYPE(16);
LV_CORE_CONTENT_TYPE(17);
LV_CORE_CONTENT_TYPE(18);
LV_CORE_CONTENT_TYPE(20);
LV_CORE_CONTENT_TYPE(21);
LV_CORE_CONTENT_TYPE(23);
LV_CORE_CONTENT_TYPE(24);
LV_CORE_CONTENT_TYPE(25);
#undef LV_CORE_CONTENT_TYPE

const wchar_t* Core_GetTextContent(uint32_t index)
{
    return Core_GetContent<11>(index)->text;
}

const CoreSecureDesktopRecord* Core_GetSecureDesktopRecord(uint32_t index)
{
    return Core_GetContent<20>(index);
}

int32_t Core_WaitStateValue()
{
    for (;;) {
        const CoreStateRecord* state = Core_GetContent<6>(25);
        // The default is a constant, so polling it could never see a change; its value is returned
        // at once.
        if (state == Core_GetDefaultContent<6>())
            return state->value;
        if (state->value == 1)
            return Core_GetContent<6>(25)->value;
        Sleep(10);
    }
}

Status64 Core_WaitItemReady(uint32_t index, uint32_t timeout, uint32_t poll)
{
    if (index >= CORE_ITEM_COUNT)
        return ERR_CONTENT_UNAVAILABLE;
    // Availability is tested once, before the wait; only the ready flag is polled.
    if (!(Core_GetContent<2>(index)->flags & CORE_ITEM_AVAILABLE))
        return ERR_CONTENT_UNAVAILABLE;
    const DWORD start = GetTickCount();
    for (;;) {
        if (Core_GetContent<2>(index)->flags & CORE_ITEM_READY)
            return 0;
        // Unsigned subtraction survives the tick counter's wrap: start 0xFFFFFFF0 and now 0x10
        // give 32 ms. Readiness is tested first, so a timeout of 0 still gets one check.
        if (timeout != INFINITE && GetTickCount() - start >= timeout)
            return ERR_TIMEOUT;
        // The sleep isn't cut to the time left: timeout 100 with poll 30 gives up at about 120 ms.
        Sleep(poll);
    }
}
