#pragma once
// Reading the parameter documents of the message box and the pop-up: every
// parameter is an attribute, numbers are decimal.
#include <string>

#include "XmlDocument.h"

// The attribute as a number; absent or non-numeric reads as 0.
long ParamNumber(const CXmlDocument& doc, const wchar_t* name);

// Enters the current element and stores the "value" of each child `name` in
// the slot its "id" names. An id above maxId stops the reading with false;
// the values stored before it stay.
bool ParamReadValuesById(CXmlDocument& doc, const wchar_t* name, unsigned maxId, std::wstring* slots);
