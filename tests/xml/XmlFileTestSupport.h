#pragma once
// Files and report events for the XML file tests.
#include <string>
#include <vector>

#include "XmlDocument.h"

// A fresh folder under the temp folder, emptied first; ends in a backslash.
std::wstring XmlTestFolder(const wchar_t* name);
void WriteBytes(const std::wstring& path, const std::string& bytes);
// The file's bytes; "<missing>" when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// Every name of the charset table, in the table's order.
std::vector<std::wstring> CharsetTableNames();
// Names of the report's events, in order.
std::vector<std::wstring> EventNames(const std::wstring& report);
// An attribute of the first event of that name, or "<none>".
std::wstring EventAttribute(const std::wstring& report, const wchar_t* event, const wchar_t* attribute);
// Every element in document order, as the finds, enter, leave and reads see
// it: one line each of depth, name, attributes and data.
std::wstring ReadInDocumentOrder(CXmlDocument& doc);
// Every node in document order as node iteration, enter and leave see it:
// one line each of kind, name and data (an element's attributes instead),
// after its depth when asked for.
std::wstring ReadNodesInOrder(CXmlDocument& doc, bool depths);
