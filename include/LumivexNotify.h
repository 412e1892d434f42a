/*
 * LumivexNotify.dll: the notification user interface of the product.
 *
 * Host programs load the DLL and call its single export:
 *
 *   HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
 *   LUMIVEX_NOTIFY_FN notify = (LUMIVEX_NOTIFY_FN)GetProcAddress(dll, "Lumivex_Notify");
 *   ByteBuffer answer = {0};
 *   notify(UI_PARAM_STYLE_BOX, L"<msgbox .../>", &answer);
 *   ... read answer.size bytes (UTF-16, no terminator) from answer.data ...
 *   HeapFree(GetProcessHeap(), 0, answer.data);
 */
#ifndef LUMIVEX_NOTIFY_H
#define LUMIVEX_NOTIFY_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Style numbers: the first argument of Lumivex_Notify. */
#define UI_PARAM_STYLE_AUTO     0 /* modal message box, same as UI_PARAM_STYLE_BOX */
#define UI_PARAM_STYLE_NOTIFY   1 /* pop-up notification, returns at once */
#define UI_PARAM_STYLE_BOX      2 /* modal message box, answer appended to the buffer */
#define UI_PARAM_STYLE_PROGRESS 3 /* progress window; its thread must keep pumping messages */

/*
 * The caller's growable byte buffer. The layout is fixed: five 32-bit fields.
 * The data block lives on the process heap (GetProcessHeap), so either side
 * may grow or free it. Start with all fields 0 (growBy 0 lets the module choose).
 */
#ifdef LUMIVEX_MODULE_BUILD
struct ByteBuffer; /* the module's own class, with the same layout */
typedef struct ByteBuffer ByteBuffer;
#else
typedef struct ByteBuffer {
    unsigned char *data; /* block on the process heap, or NULL */
    int32_t size;        /* bytes in use */
    int32_t capacity;    /* bytes in the block */
    int32_t growBy;      /* growth step in bytes */
    int32_t reserved;    /* always 0 */
} ByteBuffer;

#ifdef __cplusplus
#define LV_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define LV_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
#if defined(_WIN32) && !defined(_WIN64)
LV_STATIC_ASSERT(sizeof(ByteBuffer) == 20, "ByteBuffer is five 32-bit fields");
LV_STATIC_ASSERT(offsetof(ByteBuffer, data) == 0, "data at 0");
LV_STATIC_ASSERT(offsetof(ByteBuffer, size) == 4, "size at 4");
LV_STATIC_ASSERT(offsetof(ByteBuffer, capacity) == 8, "capacity at 8");
LV_STATIC_ASSERT(offsetof(ByteBuffer, growBy) == 12, "growBy at 12");
LV_STATIC_ASSERT(offsetof(ByteBuffer, reserved) == 16, "reserved at 16");
#endif
#endif

/*
 * Shows the window the style asks for. xml is the parameter document
 * (NULL shows nothing). For styles 0 and 2 the answer document is appended
 * to *out as UTF-16 code units when out is not NULL. Always returns 0.
 */
unsigned long long __stdcall Lumivex_Notify(int style, const wchar_t *xml, ByteBuffer *out);

typedef unsigned long long(__stdcall *LUMIVEX_NOTIFY_FN)(int style, const wchar_t *xml, ByteBuffer *out);

#ifdef __cplusplus
}
#endif

#endif /* LUMIVEX_NOTIFY_H */
