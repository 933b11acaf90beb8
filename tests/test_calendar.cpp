/*
 * Checks GREGORIAN_DATE and is_leap_year against the calendar of std::chrono. A state holding a
 * year, its leap flag and a day counter goes through GREGORIAN_DATE, which works on it in place,
 * and the result is compared with the date that chrono reaches by plain day arithmetic. The inputs
 * run from single days and daily walks to counters many years ahead or below 1, and one table
 * gives its dates as literals.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "inputs/calendar.h"

namespace {

namespace chr = std::chrono;
using zv::CalendarState;
using zv::GREGORIAN_DATE;

// Month name as printed: right-justified in 9 columns.
std::string printed_month_name(unsigned month) {
    constexpr std::string_view names[] = {"January", "February", "March",     "April",
                                          "May",     "June",     "July",      "August",
                                          "September", "October", "November", "December"};
    // The month must be 1 to 12, since nothing checks the index.
    const std::string_view name = names[month - 1];
    // The longest name, September, fills all 9 columns, so the subtraction cannot wrap below zero;
    // May gets 6 blanks.
    return std::string(9 - name.size(), ' ') + std::string(name);
}

// Day 1 is January 1, hence the minus 1. The sum is made in serial days, so a day past the year's
// end runs on into later years: day 800 of 2001 is 799 days after January 1, 2001, which is March
// 11, 2003.
chr::year_month_day date_of(std::int32_t year, std::int32_t day_of_year) {
    return chr::year_month_day{chr::sys_days{chr::year{year} / chr::January / 1} +
                               chr::days{day_of_year - 1}};
}

// Sets only the year, its leap flag and the counter, which may lie outside the year; the month
// items keep their defaults until GREGORIAN_DATE runs.
CalendarState start_of(std::int32_t year, std::int32_t day_count) {
    CalendarState cal;
    cal.CALENDAR_YEAR = year;
    cal.LEAP_YEAR = chr::year{year}.is_leap();
    cal.DAY_COUNT = day_count;
    return cal;
}

// Every calendar item against the real calendar date.
void expect_date(const CalendarState& cal, const chr::year_month_day& ymd) {
    const chr::year y = ymd.year();
    const unsigned month = static_cast<unsigned>(ymd.month());
    // The difference is 0 on January 1, so 1 is added to match a counter that starts at 1.
    const auto day_of_year =
        (chr::sys_days{ymd} - chr::sys_days{y / chr::January / 1}).count() + 1;
    // The last day of the month is also its length, 29 for February 2024.
    const auto month_length = chr::year_month_day_last{y, chr::month_day_last{ymd.month()}}.day();

    EXPECT_EQ(cal.CALENDAR_YEAR, static_cast<int>(y));
    EXPECT_EQ(cal.LEAP_YEAR, y.is_leap());
    EXPECT_EQ(cal.DAY_COUNT, day_of_year);
    EXPECT_EQ(cal.MONTH_NUMBER, static_cast<std::int32_t>(month));
    // A chrono day converts explicitly to unsigned only, so a second cast gives the signed type of
    // the field.
    EXPECT_EQ(cal.GDAY, static_cast<std::int32_t>(static_cast<unsigned>(ymd.day())));
    EXPECT_EQ(cal.DAYS_IN_MONTH, static_cast<std::int32_t>(static_cast<unsigned>(month_length)));
    EXPECT_EQ(cal.MONTH_NAME.view(), printed_month_name(month));
}

TEST(Calendar, LeapYearRuleIsGregorian) {
    // The range takes in year 0 and negative years, where the remainders of a division by 4, 100
    // or 400 can be negative.
    for (std::int32_t year = -800; year <= 2800; ++year)
        EXPECT_EQ(zv::is_leap_year(year), chr::year{year}.is_leap()) << year;
}

TEST(Calendar, EveryDayOfTheYear) {
    // Common, leap, common century and leap century years.
    for (const std::int32_t year : {2023, 2024, 1900, 2000}) {
        const std::int32_t length = chr::year{year}.is_leap() ? 366 : 365;
        for (std::int32_t day = 1; day <= length; ++day) {
            SCOPED_TRACE(testing::Message() << "year " << year << ", day " << day);
            // A fresh state for each day keeps an error on one day from reaching the next.
            CalendarState cal = start_of(year, day);
            GREGORIAN_DATE(cal);
            expect_date(cal, date_of(year, day));
        }
    }
}

TEST(Calendar, DailyWalkAcrossCenturyYears) {
    // The driver's pattern: one more day on the counter, then the date.
    struct Walk {
        std::int32_t first_year;
        std::int32_t days;
    };
    // Each walk lasts a little over ten years and passes a century year: 1900 and 2100 are common,
    // 2000 is leap.
    for (const Walk& walk : {Walk{1896, 3700}, Walk{1996, 3700}, Walk{2096, 3700}}) {
        CalendarState cal = start_of(walk.first_year, 1);
        GREGORIAN_DATE(cal);
        const chr::sys_days first{chr::year{walk.first_year} / chr::January / 1};
        for (std::int32_t n = 0; n < walk.days; ++n) {
            // Day 0 was already converted before the loop. From then on the same state is carried
            // along, so the counter and leap flag left by one call feed the next, also over New
            // Year.
            if (n > 0) {
                cal.DAY_COUNT += 1;
                GREGORIAN_DATE(cal);
            }
            SCOPED_TRACE(testing::Message() << "walk from " << walk.first_year << ", day " << n);
            expect_date(cal, chr::year_month_day{first + chr::days{n}});
            // Later days build on this state, so one wrong day would repeat its failure up to
            // thousands of times.
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST(Calendar, CounterFarAheadRollsOverInOneCall) {
    struct Start {
        std::int32_t year;
        std::int32_t day_count;
    };
    // The last start crosses more than a century: 1801 to 1909 hold 39811 days, 26 of those years
    // being leap, so day 40000 is day 189 of 1910.
    for (const Start& s : {Start{2001, 800}, Start{1899, 800}, Start{2099, 425}, Start{1999, 425},
                           Start{2000, 3 * 366}, Start{1801, 40000}}) {
        SCOPED_TRACE(testing::Message() << "year " << s.year << ", day " << s.day_count);
        CalendarState cal = start_of(s.year, s.day_count);
        GREGORIAN_DATE(cal);
        expect_date(cal, date_of(s.year, s.day_count));
    }
}

TEST(Calendar, YearEndsAndFebruary) {
    // The first two fields are the input; the rest is the state expected after the call, with the
    // year and counter moved on when the day lies past the year's end.
    struct Case {
        std::int32_t year;
        std::int32_t day_count;
        std::string_view month_name;
        std::int32_t gday;
        std::int32_t year_after;
        std::int32_t day_count_after;
    };
    const Case table[] = {
        {2023, 365, " December", 31, 2023, 365},
        {2023, 366, "  January", 1, 2024, 1},
        {2024, 366, " December", 31, 2024, 366},
        {2024, 367, "  January", 1, 2025, 1},
        {2023, 59, " February", 28, 2023, 59},
        {2024, 59, " February", 28, 2024, 59},
        {2023, 60, "    March", 1, 2023, 60},
        {2024, 60, " February", 29, 2024, 60},
        {2024, 61, "    March", 1, 2024, 61},
        {2001, 800, "    March", 11, 2003, 70},
        {2099, 365 + 60, "    March", 1, 2100, 60},     // 2100 is a common year
        {1999, 365 + 60, " February", 29, 2000, 60},    // 2000 is a leap year
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message() << "year " << c.year << ", day " << c.day_count);
        CalendarState cal = start_of(c.year, c.day_count);
        GREGORIAN_DATE(cal);
        EXPECT_EQ(cal.MONTH_NAME.view(), c.month_name);
        EXPECT_EQ(cal.GDAY, c.gday);
        EXPECT_EQ(cal.CALENDAR_YEAR, c.year_after);
        EXPECT_EQ(cal.DAY_COUNT, c.day_count_after);
    }
}

// With a counter below 1 the call must neither step back a year nor correct the counter; the date
// items stay those of the last valid day.
TEST(Calendar, CounterBeforeTheYearLeavesTheDateAsItWas) {
    for (const std::int32_t day_count : {0, -1, -400}) {
        SCOPED_TRACE(day_count);
        CalendarState cal = start_of(2024, 100);
        GREGORIAN_DATE(cal);  // April 9
        // Copied before the counter is overwritten, so the copy holds the items of day 100: 31 +
        // 29 + 31 = 91 days precede April.
        const CalendarState before = cal;
        cal.DAY_COUNT = day_count;
        GREGORIAN_DATE(cal);
        EXPECT_EQ(cal.DAY_COUNT, day_count);
        EXPECT_EQ(cal.CALENDAR_YEAR, before.CALENDAR_YEAR);
        EXPECT_EQ(cal.LEAP_YEAR, before.LEAP_YEAR);
        EXPECT_EQ(cal.MONTH_NAME, before.MONTH_NAME);
        EXPECT_EQ(cal.GDAY, before.GDAY);
        EXPECT_EQ(cal.MONTH_NUMBER, before.MONTH_NUMBER);
        EXPECT_EQ(cal.DAYS_IN_MONTH, before.DAYS_IN_MONTH);
    }
}

}  // namespace
