// One node at a time: a state machine over single characters that finds
// where a node ends and what kind it is, and marks syntax faults.
#include "XmlParser.h"

namespace {
// Scan state bits.
enum : unsigned {
    kLessThan = 0x01,     // "<" seen, next character decides
    kBang = 0x02,         // "<!"
    kBangDash = 0x04,     // "<!-"
    kBangBracket = 0x08,  // "<!["
    kLeadingSpace = 0x10,
    kDoctype = 0x20,
    kInApos = 0x40,
    kInQuote = 0x80,
    kAfterEquals = 0x100,
    kInBareValue = 0x200,
};

inline bool IsSpace(wchar_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// The first unit at or after i inside a construct (its end delimiter known)
// that can change the scan state; units passed over change nothing but the
// last two units seen in a start tag, which this updates.
int SkipInertUnits(const wchar_t* text, int i, int type, unsigned state, wchar_t& prev, wchar_t& beforePrev) {
    const int from = i;
    switch (type) {
    case XML_TYPE_TEXT:
        while (text[i] != 0 && text[i] != L'<' && text[i] != L'>') ++i;
        return i;
    case XML_TYPE_END_TAG:
        if (state & (kInApos | kInQuote))
            return i;
        // fall through: only ">" ends an end tag
    case XML_TYPE_COMMENT:
    case XML_TYPE_CDATA:
    case XML_TYPE_PI:
        while (text[i] != 0 && text[i] != L'>') ++i;
        return i;
    case XML_TYPE_ELEMENT: {
        const unsigned value = state & (kInApos | kInQuote | kInBareValue);
        if (value == kInQuote) {
            while (text[i] != 0 && text[i] != L'"') ++i;
        } else if (value == kInApos) {
            while (text[i] != 0 && text[i] != L'\'') ++i;
        } else if (value == 0 && !(state & kAfterEquals)) {
            while (text[i] != 0 && text[i] != L'=' && text[i] != L'>') ++i;
        }
        if (i - from >= 2) {
            beforePrev = text[i - 2];
            prev = text[i - 1];
        } else if (i - from == 1) {
            beforePrev = prev;
            prev = text[i - 1];
        }
        return i;
    }
    default:
        return i;
    }
}

// After a tag's name, attributes written plainly as name="value" (or with
// apostrophes) and separated by whitespace change the scan state only in
// ways that end where they began: where the tag's ">" or "/>" begins, with
// empty set for "/>", or -1 when the tag is written otherwise.
int PlainAttributesEnd(const wchar_t* text, int i, bool& empty) {
    for (;;) {
        while (IsSpace(text[i])) ++i;
        const wchar_t c = text[i];
        if (c == L'>')
            return i;
        if (c == L'/' && text[i + 1] == L'>') {
            empty = true;
            return i;
        }
        const int name = i;
        while (text[i] && text[i] != L'=' && text[i] != L'>' && text[i] != L'/' && text[i] != L'"' &&
               text[i] != L'\'' && text[i] != L'<' && !IsSpace(text[i]))
            ++i;
        if (i == name || text[i] != L'=')
            return -1;
        const wchar_t quote = text[i + 1];
        if (quote != L'"' && quote != L'\'')
            return -1;
        i += 2;
        while (text[i] && text[i] != quote) ++i;
        if (text[i] == 0)
            return -1;
        ++i;
        if (!(IsSpace(text[i]) || text[i] == L'>' || (text[i] == L'/' && text[i + 1] == L'>')))
            return -1;
    }
}

const wchar_t* TypeName(int type, bool inDoctype) {
    if (inDoctype || type == XML_TYPE_DOCTYPE) return L"document_type";
    switch (type) {
        case XML_TYPE_ELEMENT: return L"start_tag";
        case XML_TYPE_END_TAG: return L"end_tag";
        case XML_TYPE_CDATA: return L"cdata_section";
        case XML_TYPE_PI: return L"processing_instruction";
        case XML_TYPE_COMMENT: return L"comment";
        default: return L"tag";
    }
}
}  // namespace

int XmlTokenCursor::ScanNode(XmlNodeSpan& span) {
    unsigned state = 0;
    int type = XML_TYPE_ERROR;
    const wchar_t* delim = nullptr;  // end delimiter of the construct
    int delimLength = 0;
    int pendingName = 0;             // offset where a pending name began, 0 = none
    wchar_t prev = 0, beforePrev = 0;

    span.start = nextIndex;
    span.nodeFlags = 0;

    auto syntaxError = [&](const wchar_t* event) {
        if (formatEvents)
            AddReportEvent(span.eventText, event, XmlTextArg(), 0, span.start, -1);
        delim = L">";
        delimLength = 1;
        type = XML_TYPE_ERROR;
    };

    int i = nextIndex;
    // Most nodes are tags, line breaks between them or plain text: take how
    // they begin at once rather than unit by unit through the states below.
    const wchar_t first = text[i];
    if (first == L'<') {
        const wchar_t next = text[i + 1];
        if (XmlStartsTagName(next) || next == L'/') {
            // A tag of a name alone, «<name>», «<name/>» or «</name>», or
            // of a name and plain attributes, is whole once they are read.
            const bool endTag = next == L'/';
            int end = i + 2;
            while (!XmlEndsTagName(text[end])) ++end;
            bool empty = !endTag && text[end] == L'/' && text[end + 1] == L'>';
            int close = end;  // where the tag's ">" or "/>" begins
            if (!endTag && IsSpace(text[end]))
                close = PlainAttributesEnd(text, end, empty);
            if (close >= 0 && (text[close] == L'>' || empty)) {
                tokenStart = endTag ? i + 2 : i + 1;
                tokenEnd = end - 1;
                if (empty)
                    span.nodeFlags |= XML_SPAN_EMPTY_TAG;
                nextIndex = close + (empty ? 2 : 1);
                type = endTag ? XML_TYPE_END_TAG : XML_TYPE_ELEMENT;
                goto complete;
            }
            delim = L">"; delimLength = 1; type = endTag ? XML_TYPE_END_TAG : XML_TYPE_ELEMENT;
            pendingName = endTag ? i + 2 : i + 1;
            i = end;
        }
    } else if (IsSpace(first)) {
        type = XML_TYPE_WHITESPACE;
        state = kLeadingSpace;
        do ++i; while (IsSpace(text[i]));
        if (text[i] == L'<') {  // a line break between tags
            nextIndex = i;
            goto complete;
        }
    } else if (first != 0) {
        delim = L"<"; delimLength = 1; type = XML_TYPE_TEXT;
        do ++i; while (text[i] != 0 && text[i] != L'<' && text[i] != L'>');
        if (text[i] == L'<') {  // text up to the next tag
            nextIndex = i;
            goto complete;
        }
    }
    for (;; ++i) {
        if (pendingName) {
            while (!XmlEndsTagName(text[i])) ++i;
        } else if (delim) {
            i = SkipInertUnits(text, i, type, state, prev, beforePrev);
        }
        const wchar_t c = text[i];
        if (c == 0) {
            // In read-file mode the stream appends the next block here; the
            // offsets held so far move back by what it dropped from the front.
            if (fileStream != nullptr && XmlRefillText(fileStream, text)) {
                const int dropped = XmlDroppedUnits(fileStream);
                i -= dropped;
                span.start -= dropped;
                if (pendingName) pendingName -= dropped;
                tokenStart -= dropped;
                tokenEnd -= dropped;
                nextIndex -= dropped;
                --i;  // look at the unit that now stands at i again
                continue;
            }
            nextIndex = i;
            if (nextIndex == span.start) {
                span.length = 0;
                span.kind = 0;
                return XML_TYPE_END;
            }
            if (type == XML_TYPE_TEXT || type == XML_TYPE_WHITESPACE)
                break;
            if (formatEvents)
                AddReportEvent(span.eventText, L"unterminated_tag_syntax",
                               TypeName(type, (state & kDoctype) != 0), XML_EVENT_TYPE, span.start, -1);
            span.nodeFlags |= XML_SPAN_UNTERMINATED;
            span.length = nextIndex - span.start;
            span.kind = XML_TYPE_ERROR;
            return XML_TYPE_ERROR;
        }

        if (pendingName) {
            if (!(IsSpace(c) || c == L'/' || c == L'>'))
                continue;
            tokenStart = pendingName;
            tokenEnd = i - 1;
            pendingName = 0;
            prev = beforePrev = 0;
        }

        if (delim) {
            if (c == L'>' && !(state & (kInApos | kInQuote))) {
                nextIndex = i + 1;
                bool ended = false;
                if (delimLength == 1) {
                    ended = true;
                    if (type == XML_TYPE_ELEMENT && prev == L'/') {
                        const bool slashInValue = (state & kInBareValue) &&
                            !(IsSpace(beforePrev) || beforePrev == L'"' || beforePrev == L'\'');
                        if (!slashInValue)
                            span.nodeFlags |= XML_SPAN_EMPTY_TAG;
                    }
                } else if (i - span.start > delimLength) {
                    ended = true;
                    for (int k = 0; k < delimLength - 1; ++k)
                        if (text[i - (delimLength - 1) + k] != delim[k]) { ended = false; break; }
                }
                state &= ~unsigned(kInBareValue);
                if (ended) {
                    delim = nullptr;
                    delimLength = 0;
                    if (!(state & kDoctype))
                        break;
                }
            } else if (c == L'<' && (type == XML_TYPE_TEXT || type == XML_TYPE_ERROR)) {
                nextIndex = i;
                break;
            } else if (type == XML_TYPE_ELEMENT || type == XML_TYPE_ERROR) {
                if (state & (kInApos | kInQuote | kInBareValue)) {
                    if (c == L'"') state &= ~unsigned(kInQuote);
                    else if (c == L'\'') state &= ~unsigned(kInApos);
                    else if (IsSpace(c)) state &= ~unsigned(kInBareValue);
                } else if (state & kAfterEquals) {
                    if (c == L'"') state = (state & ~unsigned(kAfterEquals)) | kInQuote;
                    else if (c == L'\'') state = (state & ~unsigned(kAfterEquals)) | kInApos;
                    else if (!IsSpace(c)) state = (state & ~unsigned(kAfterEquals)) | kInBareValue;
                } else if (c == L'=' && prev != L'=') {
                    state |= kAfterEquals;
                }
                beforePrev = prev;
                prev = c;
            } else if (type == XML_TYPE_DOCTYPE) {
                if (c == L'"' && !(state & kInApos)) state ^= kInQuote;
                else if (c == L'\'' && !(state & kInQuote)) state ^= kInApos;
            }
            continue;
        }

        if (state & kLeadingSpace) {
            if (c == L'<') {
                type = XML_TYPE_WHITESPACE;
                nextIndex = i;
                break;
            }
            if (!IsSpace(c)) {
                state &= ~unsigned(kLeadingSpace);
                delim = L"<";
                delimLength = 1;
                type = XML_TYPE_TEXT;
            }
        } else if (state & kLessThan) {
            state &= ~unsigned(kLessThan);
            if (XmlStartsTagName(c)) {
                delim = L">"; delimLength = 1; type = XML_TYPE_ELEMENT; pendingName = i;
            } else if (c == L'/') {
                delim = L">"; delimLength = 1; type = XML_TYPE_END_TAG; pendingName = i + 1;
            } else if (c == L'!') {
                state |= kBang;
            } else if (c == L'?') {
                delim = L"?>"; delimLength = 2; type = XML_TYPE_PI; pendingName = i + 1;
            } else {
                syntaxError(L"first_tag_syntax");
            }
        } else if (state & kBang) {
            state &= ~unsigned(kBang);
            if (c == L'-') {
                state |= kBangDash;
            } else if (state & kDoctype) {
                if (c == L'A' || c == L'E' || c == L'N') {
                    delim = L">"; delimLength = 1; type = XML_TYPE_DOCTYPE;
                } else {
                    syntaxError(L"doctype_tag_syntax");
                }
            } else if (c == L'[') {
                state |= kBangBracket;
            } else if (c == L'D') {
                state |= kDoctype;
            } else {
                syntaxError(L"exclamation_tag_syntax");
            }
        } else if (state & kBangDash) {
            state &= ~unsigned(kBangDash);
            if (c == L'-') {
                delim = L"-->"; delimLength = 3; type = XML_TYPE_COMMENT;
            } else {
                syntaxError(L"comment_tag_syntax");
            }
        } else if (state & kBangBracket) {
            state &= ~unsigned(kBangBracket);
            if (c == L'C') {
                delim = L"]]>"; delimLength = 3; type = XML_TYPE_CDATA;
            } else {
                syntaxError(L"cdata_section_syntax");
            }
        } else if (state & kDoctype) {
            if (c == L'<') {
                state |= kLessThan;
            } else if (c == L'>') {
                type = XML_TYPE_DOCTYPE;
                nextIndex = i + 1;
                break;
            }
        } else if (state == 0) {
            if (c == L'<') {
                state |= kLessThan;
            } else {
                type = XML_TYPE_WHITESPACE;
                if (IsSpace(c)) {
                    state |= kLeadingSpace;
                } else {
                    delim = L"<"; delimLength = 1; type = XML_TYPE_TEXT;
                }
            }
        }
    }

complete:
    span.length = nextIndex - span.start;
    // A start tag longer than its record field can hold cannot be indexed:
    // treat it as a syntax fault rather than let the length spill over.
    if (type == XML_TYPE_ELEMENT && span.length > XML_MAX_START_TAG_LENGTH) {
        if (formatEvents)
            AddReportEvent(span.eventText, L"unterminated_tag_syntax", L"start_tag", XML_EVENT_TYPE,
                           span.start, -1);
        type = XML_TYPE_ERROR;
        span.nodeFlags = 0;
    }
    span.kind = type;
    return type;
}
