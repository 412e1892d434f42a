#pragma once
// A name or path given to the element finds, read and checked once.
#include "XmlDocument.h"

struct XmlTokenCursor;

enum : int {
    XML_QUERY_INVALID = -1,
    XML_QUERY_EMPTY = 0,
    XML_QUERY_RELATIVE = 1,  // "a/b"
    XML_QUERY_ABSOLUTE = 2,  // "/a"
    XML_QUERY_ANYWHERE = 3,  // "//a"
};

struct XmlPathQuery {
    int32_t queryKind = XML_QUERY_EMPTY;
    bool noChildPredicate = false;  // a predicate that is no number or attribute test is invalid
    const wchar_t* pathText = nullptr;  // not copied
    int32_t pos = 0;                    // after construction: start of the first step
    int32_t attrStepStart = 0;          // name of a final "/@name" step, 0 when none
    int32_t savedPos = 0;
    int32_t valueLength = 0;            // length of the last predicate value read

    XmlPathQuery(XmlTextArg path, bool noChildPredicateFlag);

    bool IsValid() const { return queryKind != XML_QUERY_INVALID; }
    wchar_t Char() const { return pathText[pos]; }
    void Step() { ++pos; }
    void SkipName();
    // A decimal number whose first digit is 1 to 9; -1 when there is none.
    int ReadNumber();
    // A predicate value: quoted, in apostrophes, or bare up to "]".
    const wchar_t* ReadValue();
    void SavePos() { savedPos = pos; }
    void RestorePos() { pos = savedPos; }
    // With pos on "[": the start tag under the cursor has the attribute of
    // "[@name]", with an equal decoded value for "[@name=value]".
    bool AttributePredicateMatches(XmlTokenCursor& cursor);

private:
    bool ReadPredicate();
};
