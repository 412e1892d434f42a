#pragma once
// Converts a block of text between two charsets, through the system's
// conversions or the own UTF-8/16/32 coders, and finds where a byte block may
// be cut without splitting a character.
#include "XmlDocument.h"

struct XmlTextConverter {
    std::wstring targetCharset;
    std::wstring sourceCharset;
    const void* source;
    int sourceLength;     // in source units: bytes, 16-bit or 32-bit units
    int targetCount = 0;  // in: room in target units, 0 to measure; out: units converted
    bool lossFlag = false;

    XmlTextConverter(XmlTextArg charset, const void* sourceData, int length)
        : sourceCharset(charset.IsNull() ? L"" : charset.text), source(sourceData), sourceLength(length) {}

    // Converts the whole source into target (null with targetCount 0:
    // measure only); returns the target units.
    int Convert(void* target, XmlTextArg targetName);
    // Bytes at the end of the source block to keep back for the next block;
    // false when a multi-byte block has no safe place to be cut.
    bool FindIncompleteTail(int& carry);
    // Bytes of a UTF-8 character that the block's end cuts short (a lead
    // byte and fewer continuation bytes than it needs), else 0.
    static int IncompleteUtf8Tail(const char* block, int length);
    // Bytes per unit of a charset: 2 for UTF-16, 4 for UTF-32, else 1.
    static int UnitBytes(XmlTextArg charset);
};
