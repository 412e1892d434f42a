#pragma once
// Shared checks for the XML document tests.
#include "XmlDocument.h"

#include <string>

// Checks that the element records agree with each other and with the text:
// every element lies inside its parent, siblings are in text order, the
// chains link both ways and every record is reached exactly once. Returns an
// empty string when they do, else what is wrong.
std::string CheckRecordsConsistent(const CXmlDocument& doc);

// True when the last parse left an element unended: the elements it moved out
// keep the depth they were parsed at, which a fresh parse of an edited text
// need not give them.
bool HasUnendedElement(const CXmlDocument& doc);

// Compares the records element by element in document order with those of a
// fresh parse of the same text; "" when they agree.
std::string CompareWithFreshParse(const CXmlDocument& edited, bool compareDepths);
