// Calendar date of the model's day counter.
#pragma once

#include <cstdint>

#include "driver/core/text.h"

namespace zv {

// The calendar group of the model state. The driver sets DAY_COUNT (the
// integer part of the start day, or the restart value), CALENDAR_YEAR (control
// or restart file) and LEAP_YEAR (is_leap_year(CALENDAR_YEAR)) before the first
// GREGORIAN_DATE, and advances DAY_COUNT by one at each new whole model day;
// GREGORIAN_DATE keeps the rest.
// LEAP_YEAR is the item that the option-switch set-up calls CAL_S_1.
struct CalendarState {
    std::int32_t DAY_COUNT = 0;      // day of the current year, 1 = January 1
    std::int32_t CALENDAR_YEAR = 0;  // current year
    bool LEAP_YEAR = false;          // the current year has 366 days
    Text<9> MONTH_NAME;              // English month name, right-justified
    std::int32_t GDAY = 0;           // day of the month
    std::int32_t MONTH_NUMBER = 0;   // month, 1 = January
    std::int32_t DAYS_IN_MONTH = 0;  // length of that month in days
};

// Gregorian rule: every fourth year, except the centuries not divisible by 400.
constexpr bool is_leap_year(std::int32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Rolls the year over while DAY_COUNT runs past the end of the current year
// (in one call, however far ahead the counter is), then sets MONTH_NAME,
// GDAY, MONTH_NUMBER and DAYS_IN_MONTH for DAY_COUNT. A counter of 0 or less
// matches no month and leaves the month fields as they were.
void GREGORIAN_DATE(CalendarState& cal);

}  // namespace zv
