/*
 * Turns a running day counter into a year, month and day of the month. GREGORIAN_DATE first takes
 * whole years off the counter, then walks the month table. LEAP_YEAR must already match
 * CALENDAR_YEAR on entry, because it is worked out anew only when a year rolls over.
 */
#include "inputs/calendar.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace zv {

namespace {

struct MonthRow {
    std::string_view name;      // right-justified in 9 characters
    std::int32_t common_days;   // length in a common year
};

constexpr std::array<MonthRow, 12> kMonths{{
    {"  January", 31},
    {" February", 28},
    {"    March", 31},
    {"    April", 30},
    {"      May", 31},
    {"     June", 30},
    {"     July", 31},
    {"   August", 31},
    {"September", 30},
    {"  October", 31},
    {" November", 30},
    {" December", 31},
}};

constexpr bool all_names_fill_the_field() {
    for (const MonthRow& row : kMonths)
        if (row.name.size() != 9) return false;
    return true;
}
static_assert(all_names_fill_the_field());

constexpr std::int32_t kFebruary = 2;

}  // namespace

void GREGORIAN_DATE(CalendarState& cal) {
    // Year rollover; December 31 of a leap year is day 366 and stays.
    while (cal.DAY_COUNT >= 366) {
        if (cal.LEAP_YEAR && cal.DAY_COUNT == 366) break;
        // Uses the length of the year being left, so the flag is renewed only afterwards. Day 366
        // of a common year becomes day 1 of the next.
        cal.DAY_COUNT -= cal.LEAP_YEAR ? 366 : 365;
        cal.CALENDAR_YEAR += 1;
        cal.LEAP_YEAR = is_leap_year(cal.CALENDAR_YEAR);
    }

    // First month whose range of days holds the counter.
    std::int32_t first_day = 1;
    for (std::int32_t month = 1; month <= 12; ++month) {
        const MonthRow& row = kMonths[static_cast<std::size_t>(month - 1)];
        const std::int32_t days = row.common_days + (month == kFebruary && cal.LEAP_YEAR ? 1 : 0);
        // For day 60, February starts at 32: a leap year gives February 29, a common year March 1.
        if (cal.DAY_COUNT >= first_day && cal.DAY_COUNT < first_day + days) {
            cal.MONTH_NAME.assign(row.name);
            cal.GDAY = cal.DAY_COUNT - first_day + 1;
            cal.MONTH_NUMBER = month;
            cal.DAYS_IN_MONTH = days;
            return;
        }
        first_day += days;
    }
}

}  // namespace zv
