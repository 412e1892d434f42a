#pragma once
// Record indexes that callers pass in are checked before any record is read.
#include "XmlDocument.h"

// An element record handed out since the last parse and not released.
inline bool XmlIsLiveElement(const CXmlDocument& doc, int index) {
    return index > 0 && index < doc.m_nextFreeIndex && doc.Record(index).flags != XML_REC_RELEASED;
}
