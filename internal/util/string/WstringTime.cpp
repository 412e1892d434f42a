/*
 * Converts between date-time text, a record of six fields and 64-bit time values taken as local
 * time. Bad input ends differently by direction: Time_ToText falls back to a fixed text,
 * Time_FromText gives 0 when two dashes are not found, and the record parser leaves zeros for what
 * it could not read.
 */
#include "WstringHelper.h"
#include "WstringText.h"

#include <cstdio>
#include <ctime>

// Serves swscanf as well as Wstring_Format: the widths limit the digits read and pad the digits
// written.
static const wchar_t kDateTimeFormat[] = L"%04d-%02d-%02d %02d:%02d:%02d";
static const wchar_t kDefaultTimeText[] = L"2000-01-01 00:00:00";

Status64 Time_TextToRecord(const wchar_t* text, DateTimeRecord* out)
{
    int fields[6] = {0, 0, 0, 0, 0, 0};
    // Scanning stops at the first mismatch, so "2024-03" fills year and month only, and the result
    // is still 0.
    swscanf(TextOrEmpty(text), kDateTimeFormat, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
            &fields[5]);
    if (out) {
        *out = DateTimeRecord{static_cast<unsigned short>(fields[0]), static_cast<unsigned short>(fields[1]),
                              static_cast<unsigned short>(fields[2]), static_cast<unsigned short>(fields[3]),
                              static_cast<unsigned short>(fields[4]), static_cast<unsigned short>(fields[5]),
                              {0, 0}};
    }
    return 0;
}

Status64 Time_TextToRecord2(const wchar_t* text, DateTimeRecord* out) { return Time_TextToRecord(text, out); }

std::wstring Time_ToText(long long time)
{
    if (time == 0) return kDefaultTimeText;
    const __time64_t value = time;
    struct tm local = {};
    if (_localtime64_s(&local, &value) != 0 || local.tm_year + 1900 <= 1900) return kDefaultTimeText;
    return Wstring_Format(kDateTimeFormat, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec);
}

long long Time_FromText(const wchar_t* text)
{
    const std::wstring all = TextOrEmpty(text);
    const auto numberAfter = [&all](size_t at) { return Wstring_ToInt(all.substr(at + 1)); };
    const size_t firstDash = all.find(L'-');
    if (firstDash == std::wstring::npos) return 0;
    const size_t secondDash = all.find(L'-', firstDash + 1);
    if (secondDash == std::wstring::npos) return 0;
    struct tm local = {};
    // "2024-03-05" gives tm_year 124, tm_mon 2 and tm_mday 5; without a time part the hours,
    // minutes and seconds stay 0, which is midnight.
    local.tm_year = Wstring_ToInt(all) - 1900;
    local.tm_mon = numberAfter(firstDash) - 1;
    local.tm_mday = numberAfter(secondDash);
    const size_t space = all.find(L' ', secondDash + 1);
    if (space != std::wstring::npos) {
        local.tm_hour = numberAfter(space);
        const size_t firstColon = all.find(L':', space + 1);
        if (firstColon != std::wstring::npos) {
            local.tm_min = numberAfter(firstColon);
            const size_t secondColon = all.find(L':', firstColon + 1);
            if (secondColon != std::wstring::npos) local.tm_sec = numberAfter(secondColon);
        }
    }
    local.tm_isdst = -1; // the run-time knows whether summer time applies on that date
    // Fields out of range are carried over, so month 13 becomes January of the next year; a time
    // that cannot be represented gives -1.
    return _mktime64(&local);
}
