// The module's only way in.
#define LUMIVEX_MODULE_BUILD
#include "LumivexNotify.h"

#include <windows.h>

extern "C" unsigned long long __stdcall Lumivex_Notify(int style, const wchar_t* xml, ByteBuffer* out)
{
    (void)style;
    (void)xml;
    (void)out;
    return 0;
}
