#pragma once
// Shared checks for the XML document tests.
#include "XmlDocument.h"

#include <string>

// Checks that the element records agree with each other and with the text:
// every element lies inside its parent, siblings are in text order, the
// chains link both ways and every record is reached exactly once. Returns an
// empty string when they do, else what is wrong.
std::string CheckRecordsConsistent(const CXmlDocument& doc);
