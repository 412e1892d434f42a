/*
 * Reads decimal attributes and fills an array indexed by id, leaving the document inside the
 * element it entered.
 */
#include "ParamReader.h"

#include <cstdlib>

long ParamNumber(const CXmlDocument& doc, const wchar_t* name) { return _wtol(doc.GetAttribute(name).c_str()); }

bool ParamReadValuesById(CXmlDocument& doc, const wchar_t* name, unsigned maxId, std::wstring* slots)
{
    doc.EnterElement();
    while (doc.FindNextElement(name)) {
        const unsigned id = static_cast<unsigned>(ParamNumber(doc, L"id"));
        // Negative ids fail here too, since -1 converts to 4294967295.
        if (id > maxId) return false;
        slots[id] = doc.GetAttribute(L"value");
    }
    return true;
}
