#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The main suite runs with TZ=UTC.
TEST(TimeText, ToTextInUtc)
{
    EXPECT_EQ(L"2000-01-01 00:00:00", Time_ToText(0));
    EXPECT_EQ(L"2018-10-15 00:00:00", Time_ToText(1539561600));
    EXPECT_EQ(L"2018-07-15 10:00:00", Time_ToText(1531648800));
    EXPECT_EQ(L"1970-01-01 00:00:01", Time_ToText(1));
    EXPECT_EQ(L"2038-01-19 03:14:08", Time_ToText(2147483648LL)); // past the 32-bit range
}

TEST(TimeText, FromTextInUtc)
{
    const struct { const wchar_t* text; long long time; } cases[] = {
        {L"2018-10-15", 1539561600},
        {L"2018-10-15 12:34:56", 1539561600 + 45296},
        {L"2018-10-15 12", 1539561600 + 43200},
        {L"2018-10-15 12:34", 1539561600 + 45240},
        {L"2018-10-15T12:34:56", 1539561600}, // no space: the day only
        {L"2018-7-5 1:2:3", 1530752523},
        {L"2018/10/15", 0},
        {L"2018-10", 0},
        {L"", 0},
        {L"2038-01-19 03:14:08", 2147483648LL},
    };
    for (const auto& c : cases) EXPECT_EQ(c.time, Time_FromText(c.text)) << c.text;
    EXPECT_EQ(0, Time_FromText(nullptr));
    for (long long t : {1LL, 951782400LL, 1531648800LL, 1700000000LL})
        EXPECT_EQ(t, Time_FromText(Time_ToText(t).c_str())) << t;
}

TEST(TimeText, TextToRecordReadsWhatTheFormatFinds)
{
    const struct { const wchar_t* text; DateTimeRecord record; } cases[] = {
        {L"2018-10-15", {2018, 10, 15, 0, 0, 0, {0, 0}}},
        {L"2018-10-15 09:08:07", {2018, 10, 15, 9, 8, 7, {0, 0}}},
        {L"2018-10-15 09", {2018, 10, 15, 9, 0, 0, {0, 0}}},
        {L"20181-10-15", {2018, 0, 0, 0, 0, 0, {0, 0}}}, // the year is four digits at most
        {L"2018/10/15", {2018, 0, 0, 0, 0, 0, {0, 0}}},
        {L"x2018", {0, 0, 0, 0, 0, 0, {0, 0}}},
        {L"", {0, 0, 0, 0, 0, 0, {0, 0}}},
    };
    for (const auto& c : cases) {
        for (auto read : {Time_TextToRecord, Time_TextToRecord2}) {
            DateTimeRecord record;
            memset(&record, 0xAB, sizeof record);
            EXPECT_EQ(0u, read(c.text, &record)) << c.text;
            EXPECT_EQ(0, memcmp(&c.record, &record, sizeof record)) << c.text;
        }
    }
    static_assert(sizeof(DateTimeRecord) == 16, "eight 16-bit fields");
    EXPECT_EQ(0u, Time_TextToRecord(nullptr, nullptr));
}

// Run by the second ctest entry, with TZ naming a European zone: the process
// then drops TZ from its own environment so that the run-time takes the
// system's zone, with its summer-time rules, as it does on a Windows machine.
class TimeInEuropeanZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("LV_EUROPEAN_ZONE")) GTEST_SKIP() << "runs in the ctest entry with a European time zone";
        _putenv("TZ=");
        _tzset();
        TIME_ZONE_INFORMATION zone = {};
        ASSERT_NE(TIME_ZONE_ID_INVALID, GetTimeZoneInformation(&zone));
        ASSERT_EQ(-60, zone.Bias);
        ASSERT_EQ(-60, zone.DaylightBias);
    }
};

TEST_F(TimeInEuropeanZone, SummerAndWinterRoundTrips)
{
    const struct { const wchar_t* text; long long time; } cases[] = {
        {L"2018-07-15 12:00:00", 1531648800},  // summer: 10:00 UTC
        {L"2018-01-15 12:00:00", 1516014000},  // winter: 11:00 UTC
        {L"2018-07-15 00:00:00", 1531605600},  // summer midnight: 22:00 UTC the day before
        {L"2018-03-25 03:30:00", 1521941400},  // just after the change to summer time
        {L"2018-10-28 03:30:00", 1540693800},  // just after the change back
        {L"2018-12-31 23:59:59", 1546297199},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time, Time_FromText(c.text)) << c.text;
        EXPECT_EQ(c.text, Time_ToText(c.time)) << c.time;
        EXPECT_EQ(c.text, Time_ToText(Time_FromText(c.text))) << c.text;
    }
    EXPECT_EQ(L"2018-10-15 02:00:00", Time_ToText(1539561600));
    EXPECT_EQ(L"1970-01-01 01:00:01", Time_ToText(1));
}

} // namespace
