// Dates, the next trigger time of every kind of task under a fixed clock,
// the date and time parsers and the weekday bit strings.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "testkit.h"
#include "vemo_sched.h"
#include "vlibc_error.h"

using namespace vemo::test;

// Checks the scheduler's date arithmetic by comparing plain texts and numbers held in tables. A
// trigger test sets the zone, then hands each row to NextTrigger, which freezes the clock at the
// row's local time, runs the scheduler on a fresh task and gives back the trigger text. The zone
// has to come first, because LocalSeconds reads the row's time in whatever zone is set. TZ belongs
// to the whole process, so each test that depends on local time sets its own. The parser and
// refusal checks reset the error code before the call, so that a code left by an earlier call
// cannot pass for the new one.
VEMO_TEST_FIXED_CLOCK();

namespace {

// setenv alone changes only the environment; tzset makes the C library read TZ again, so that
// mktime and localtime follow the new zone from here on.
void SetZone(const char *tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

// Seconds since 1970 of "YYYY-MM-DD HH:MM" in the zone set.
long long LocalSeconds(const char *text)
{
    // The format read below has no seconds, and strptime need not touch fields the format leaves
    // out. Starting from zero makes every result fall on a full minute.
    struct tm tm {};
    EXPECT_NE(strptime(text, "%Y-%m-%d %H:%M", &tm), nullptr) << text;
    // A negative value lets mktime find out whether summer time applies. Left at 0 it would mean
    // standard time: in Berlin, 23:30 on 10 July would become 22:30 UTC instead of 21:30, an hour
    // late.
    tm.tm_isdst = -1;
    return static_cast<long long>(mktime(&tm));
}

// One row: the task's fields, the local time the clock stands at, and the trigger text wanted.
// Rows are filled by position, so a new field must go in at the same place in every table.
struct TriggerCase {
    int type;
    const char *week;
    unsigned startYear, startMonth, startDay;
    unsigned runHour, runMin, repeatHour, lastWorkHour;
    const char *now;
    const char *expected;
};

// Fields are written straight into the struct, so a row can also carry a type outside 0 to 4. A
// refused task comes back as "failed: " plus the text left in it, which lets one string comparison
// check both the answer and the field.
std::string NextTrigger(const TriggerCase &c)
{
    // Zeroed memory gives every field a row does not name the value 0 and leaves the text fields
    // empty.
    VEMO_SCHED_TASK *t = static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK)));
    t->type = c.type;
    strcpy(t->szWeek, c.week);
    t->startYear = c.startYear;
    t->startMonth = c.startMonth;
    t->startDay = c.startDay;
    t->runHour = c.runHour;
    t->runMin = c.runMin;
    t->repeatHour = c.repeatHour;
    t->lastWorkHour = c.lastWorkHour;
    // A marker that is no valid answer: after a failure it shows whether the old text was left
    // alone, and after a success that it was really replaced.
    strcpy(t->szNextTriggerTime, "old");
    FreezeClock(LocalSeconds(c.now));
    const int rc = VEMOSchedTaskNextTriggerSet(t);
    std::string out = rc == 0 ? t->szNextTriggerTime : "failed: " + std::string(t->szNextTriggerTime);
    // The text was copied into a std::string above, so it outlives the task.
    VEMOSchedTaskFree(t);
    return out;
}

}  // namespace

TEST(SchedNextTrigger, EveryKindOfTaskUnderUtc)
{
    SetZone("UTC0");
    // The week text starts with Sunday: in "0000010" the sixth character is Friday. Runs at 8:15
    // repeated every 2 hours until 12 come at 8:15, 10:15 and 12:15, so the last hour is included
    // whatever the minute. With no weekday set the answer is eight days on, 10 May giving 18 May.
    // Day 31 rolls over in a short month: after 31 March comes 31 April, which is 1 May, and then
    // 31 May.
    const TriggerCase cases[] = {
        // daily, a run time equal to now counts as past
        {1, "1111111", 2012, 1, 1, 8, 0, 0, 0, "2013-05-10 07:59", "2013-05-10 08:00"},
        {1, "1111111", 2012, 1, 1, 8, 0, 0, 0, "2013-05-10 08:00", "2013-05-11 08:00"},
        // every 2 hours from 08:15 until 12
        {1, "1111111", 2012, 1, 1, 8, 15, 2, 12, "2013-05-10 10:20", "2013-05-10 12:15"},
        {1, "1111111", 2012, 1, 1, 8, 15, 2, 12, "2013-05-10 12:15", "2013-05-11 08:15"},
        {1, "1111111", 2012, 1, 1, 8, 15, 2, 12, "2013-12-31 23:00", "2014-01-01 08:15"},
        // a last work hour below the run hour: one run
        {1, "1111111", 2012, 1, 1, 8, 15, 2, 3, "2013-05-10 09:00", "2013-05-11 08:15"},
        // weekly (2013-05-10 is a Friday); the start date plays no part
        {2, "0000010", 2020, 1, 1, 8, 0, 0, 0, "2013-05-10 09:00", "2013-05-17 08:00"},
        {2, "0000010", 2020, 1, 1, 8, 0, 0, 0, "2013-05-10 07:00", "2013-05-10 08:00"},
        {2, "0100000", 2012, 1, 1, 8, 0, 0, 0, "2013-05-10 07:00", "2013-05-13 08:00"},
        {2, "0000000", 2012, 1, 1, 8, 0, 0, 0, "2013-05-10 07:00", "2013-05-18 08:00"},
        // monthly from the 31st
        {3, "1111111", 2013, 1, 31, 8, 0, 0, 0, "2013-03-31 12:00", "2013-05-01 08:00"},
        {3, "1111111", 2013, 1, 31, 8, 0, 0, 0, "2013-05-01 07:00", "2013-05-31 08:00"},
        {3, "1111111", 2013, 1, 31, 8, 0, 0, 0, "2013-05-31 07:00", "2013-05-31 08:00"},
        {3, "1111111", 2014, 2, 3, 9, 10, 0, 0, "2013-05-10 12:00", "2014-02-03 09:10"},
        // yearly from 29 February
        {4, "1111111", 2012, 2, 29, 8, 0, 0, 0, "2013-06-01 12:00", "2014-03-01 08:00"},
        {4, "1111111", 2012, 2, 29, 8, 0, 0, 0, "2013-01-15 12:00", "2013-03-01 08:00"},
        // once: the start date as it stands, then nothing
        {0, "1111111", 2013, 2, 30, 9, 30, 0, 0, "2013-02-01 12:00", "2013-02-30 09:30"},
        {0, "1111111", 2013, 5, 10, 9, 30, 0, 0, "2013-05-10 09:00", "2013-05-10 09:30"},
        {0, "1111111", 2013, 5, 10, 9, 30, 0, 0, "2013-05-10 09:30", "N/A"},
        {0, "1111111", 2013, 5, 10, 9, 30, 0, 0, "2013-06-01 08:00", "N/A"},
        // repeats beyond the 24 hours of a day are not gathered without end
        {1, "1111111", 2012, 1, 1, 0, 0, 1, 4000000000u, "2013-05-10 22:30", "2013-05-10 23:00"},
    };
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " at " + c.now);
        // The trace above names type and time, since every row fails on this same line.
        EXPECT_EQ(NextTrigger(c), c.expected);
    }
}

// The last hours a 32-bit time_t holds: the next runs lie past 2038.
TEST(SchedNextTrigger, RunsPast2038)
{
    SetZone("UTC0");
    // A signed 32-bit count of seconds ends at 03:14:07 UTC on 19 January 2038, so 03:00 still
    // fits while each expected run lies beyond it. The run at 02:00 has already passed that day
    // and moves to the 20th.
    const TriggerCase cases[] = {
        {1, "1111111", 2012, 1, 1, 8, 0, 0, 0, "2038-01-19 03:00", "2038-01-19 08:00"},
        {1, "1111111", 2012, 1, 1, 2, 0, 0, 0, "2038-01-19 03:00", "2038-01-20 02:00"},
        {2, "0000001", 2012, 1, 1, 8, 0, 0, 0, "2038-01-19 03:00", "2038-01-23 08:00"},
        {3, "1111111", 2013, 1, 31, 8, 0, 0, 0, "2038-01-19 03:00", "2038-01-31 08:00"},
        {4, "1111111", 2012, 2, 29, 8, 0, 0, 0, "2038-01-19 03:00", "2038-03-01 08:00"},
        {4, "1111111", 2012, 1, 1, 0, 5, 0, 0, "2038-01-19 03:00", "2039-01-01 00:05"},
        {0, "1111111", 2040, 1, 1, 9, 30, 0, 0, "2038-01-19 03:00", "2040-01-01 09:30"},
    };
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " at " + c.now);
        EXPECT_EQ(NextTrigger(c), c.expected);
    }
}

TEST(SchedNextTrigger, SummerTimeLateEveningGivesTheNextDay)
{
    SetZone("Europe/Berlin");
    // 23:30 in summer time is 21:30 UTC; tomorrow, not the day after.
    ASSERT_EQ(LocalSeconds("2013-07-10 23:30"), 1373491800);
    // At 23:30 in summer time, adding 24 hours to a time taken as standard time would land at
    // 00:30 two dates later. The daily row and the monthly row both have to step by calendar date.
    const TriggerCase daily{1, "1111111", 2012, 1, 1, 8, 0, 0, 0, "2013-07-10 23:30", "2013-07-11 08:00"};
    EXPECT_EQ(NextTrigger(daily), daily.expected);
    const TriggerCase monthly{3, "1111111", 2013, 1, 10, 8, 0, 0, 0, "2013-07-10 23:30", "2013-08-10 08:00"};
    EXPECT_EQ(NextTrigger(monthly), monthly.expected);
}

TEST(SchedNextTrigger, RefusesWhatItCannotSchedule)
{
    SetZone("UTC0");
    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOSchedTaskNextTriggerSet(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // The text is matched letter by letter, spelling included, so a change to the logged wording
    // breaks this check.
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != pTask)=[0]"));

    // Type 7 is none of the kinds the tables above use. The empty last field is not read: the
    // wanted text is given in the comparison below.
    TriggerCase bad{7, "1111111", 2012, 1, 1, 8, 0, 0, 0, "2013-05-10 07:59", ""};
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(NextTrigger(bad), "failed: old");
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(SchedDates, NowCompareAndNormalize)
{
    SetZone("UTC0");
    FreezeClock(1368172740);  // 2013-05-10 07:59:00 UTC, a Friday
    VEMO_SCHED_DATE now{};
    ASSERT_EQ(VEMOSchedDateNow(&now), 0);
    EXPECT_EQ(now.year, 2013);
    EXPECT_EQ(now.month, 5);
    EXPECT_EQ(now.day, 10);
    EXPECT_EQ(now.weekday, 5);
    EXPECT_EQ(now.hour, 7);
    EXPECT_EQ(now.minute, 59);

    // The input weekday is 0 throughout and the output holds the true one, so it has to be worked
    // out anew. Overflow carries upward through the units: 23:60 on 31 December becomes 0:00 on 1
    // January. Day 0 goes backward, 0 May giving 30 April.
    struct {
        VEMO_SCHED_DATE in, out;
    } norm[] = {
        {{2013, 4, 31, 0, 8, 0}, {2013, 5, 1, 3, 8, 0}},     {{2013, 13, 1, 0, 8, 0}, {2014, 1, 1, 3, 8, 0}},
        {{2014, 2, 29, 0, 12, 30}, {2014, 3, 1, 6, 12, 30}}, {{2013, 12, 31, 0, 23, 60}, {2014, 1, 1, 3, 0, 0}},
        {{2013, 5, 0, 0, 0, 0}, {2013, 4, 30, 2, 0, 0}},
    };
    for (auto &c : norm) {
        SCOPED_TRACE(std::to_string(c.in.year) + "-" + std::to_string(c.in.month) + "-" + std::to_string(c.in.day));
        ASSERT_EQ(VEMOSchedDateNormalize(&c.in), 0);
        // Comparing the raw bytes covers all fields at once, weekday included; the message prints
        // them because memcmp tells only that something differs.
        EXPECT_EQ(memcmp(&c.in, &c.out, sizeof c.in), 0) << c.in.year << "-" << c.in.month << "-" << c.in.day << " wd "
                                                         << c.in.weekday << " " << c.in.hour << ":" << c.in.minute;
    }

    const VEMO_SCHED_DATE a{2013, 5, 10, 0, 23, 59}, b{2013, 5, 10, 4, 0, 0}, c{2013, 6, 1, 0, 0, 0},
        d{2014, 1, 1, 0, 0, 0}, neg{-1, 1, 1, 0, 0, 0};
    // Only year, month and day count: these two differ in weekday, hour and minute and still
    // compare as equal.
    EXPECT_EQ(VEMOSchedDateCompare(&a, &b), 0);
    EXPECT_EQ(VEMOSchedDateCompare(&a, &c), -1);
    EXPECT_EQ(VEMOSchedDateCompare(&d, &c), 1);
    EXPECT_EQ(VEMOSchedDateCompare(&neg, &d), 1);  // compared unsigned
    // The answer for a null argument is the same -1 as for "earlier", so only the error code tells
    // the two apart.
    EXPECT_EQ(VEMOSchedDateCompare(&a, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(SchedDates, ParsersOfDateAndTime)
{
    SyslogCapture log;
    struct {
        const char *text;
        int result, year, month, day;
    } dates[] = {
        {"2013/1/5", 0, 2013, 1, 5},    {"2013/12/31", 0, 2013, 12, 31}, {"2013/12/", 0, 2013, 12, 0},
        {"2013/00/99", 0, 2013, 0, 99}, {"13/01/2013", -1, 0, 0, 0},     {"2013-1-5", -1, 0, 0, 0},
        {"2013/123/5", -1, 0, 0, 0},    {"2013/1/", -1, 0, 0, 0},        {"2013/12/311", -1, 0, 0, 0},
        {"2013/12345", -1, 0, 0, 0},    {"2013//15", -1, 0, 0, 0},
    };
    for (const auto &c : dates) {
        SCOPED_TRACE(c.text);
        // No text in the table yields -7, so a field that still holds it was not written. A date
        // leaves the hour alone and a time leaves the year alone, which lets both parsers fill the
        // same struct one after the other.
        VEMO_SCHED_DATE d{-7, -7, -7, -7, -7, -7};
        log.Clear();
        VLIBCErrorStateSetCode(0);
        ASSERT_EQ(VEMOSchedDateParse(c.text, &d), c.result);
        if (c.result == 0) {
            EXPECT_EQ(d.year, c.year);
            EXPECT_EQ(d.month, c.month);
            EXPECT_EQ(d.day, c.day);
            EXPECT_EQ(d.hour, -7);
        } else {
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA);
            EXPECT_TRUE(log.Contains(std::string("Bad date format: [") + c.text + "]")) << log.Joined();
            EXPECT_EQ(d.year, -7);
        }
    }
    struct {
        const char *text;
        int result, hour, minute;
    } times[] = {
        {"7:05", 0, 7, 5},    {"23:59", 0, 23, 59}, {"1:345", 0, 1, 345}, {"12:", 0, 12, 0}, {"123:5", -1, 0, 0},
        {"12:345", -1, 0, 0}, {":12", -1, 0, 0},    {"7.05", -1, 0, 0},   {"75", -1, 0, 0},
    };
    for (const auto &c : times) {
        SCOPED_TRACE(c.text);
        VEMO_SCHED_DATE d{-7, -7, -7, -7, -7, -7};
        log.Clear();
        VLIBCErrorStateSetCode(0);
        ASSERT_EQ(VEMOSchedTimeParse(c.text, &d), c.result);
        if (c.result == 0) {
            EXPECT_EQ(d.hour, c.hour);
            EXPECT_EQ(d.minute, c.minute);
            EXPECT_EQ(d.year, -7);
        } else {
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA);
            EXPECT_TRUE(log.Contains(std::string("Bad time format: [") + c.text + "]")) << log.Joined();
        }
    }
    VEMO_SCHED_DATE d{};
    EXPECT_EQ(VEMOSchedDateParse(nullptr, &d), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szDateOrg)=[0]"));
    EXPECT_EQ(VEMOSchedTimeParse("7:05", nullptr), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != pDate)=[0]"));
}

TEST(SchedDates, WeekdayBitStringsAndNames)
{
    const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    struct {
        const char *bits;
        unsigned count;
        const char *names;  // nullptr: refused
    } toNames[] = {
        {"1010000", 7, "Sun,Tue"}, {"0000000", 7, ""}, {"1111111", 7, "Sun,Mon,Tue,Wed,Thu,Fri,Sat"},
        {"x0000001", 7, "Sun"},  // any character but '0' is set; beyond count not looked at
        {"101", 7, nullptr},       {"", 0, ""},
    };
    for (const auto &c : toNames) {
        SCOPED_TRACE(c.bits);
        const char *got = VEMOSchedBitsToNames(c.bits, days, c.count);
        if (!c.names) EXPECT_EQ(got, nullptr);
        else EXPECT_STREQ(got, c.names);
    }
    EXPECT_EQ(VEMOSchedBitsToNames(nullptr, days, 7), nullptr);

    struct {
        const char *list;
        int count;
        const char *bits;
    } toBits[] = {
        {"mon,SUN,xyz", 7, "1100000"}, {"", 7, "0000000"},   {"Sat,,sat", 7, "0000001"},
        {"Sun", 0, nullptr},           {"Sun", -1, nullptr}, {"Sun", 4096, nullptr},
    };
    for (const auto &c : toBits) {
        SCOPED_TRACE(c.list);
        const char *got = VEMOSchedNamesToBits(c.list, days, c.count);
        if (!c.bits) EXPECT_EQ(got, nullptr);
        else EXPECT_STREQ(got, c.bits);
    }
    // Counts up to 4095 fill the buffer; the names past the list's are unset.
    std::vector<const char *> many(4095, "n");
    // The one name in the list equals all 4095 entries, and each of them gets its bit, not just
    // the first match. One more entry would leave no room for the closing zero in 4096 bytes,
    // which is why 4096 is refused above.
    const char *bits = VEMOSchedNamesToBits("N", many.data(), 4095);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(std::string(bits), std::string(4095, '1'));
    // Joined names are cut to the buffer.
    std::vector<const char *> longNames(300, "0123456789abcdef");
    // 300 names of 16 characters with 299 commas would make 5099 characters; what comes back is
    // the first 4095.
    const char *joined = VEMOSchedBitsToNames(std::string(300, '1').c_str(), longNames.data(), 300);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(strlen(joined), 4095u);

    // Checks no more than that seeding a second time goes through.
    VEMOSchedRandomSeed();
    VEMOSchedRandomSeed();
}
