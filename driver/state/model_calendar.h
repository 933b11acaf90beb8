// The calendar group of the model state: the calendar date of the model's
// day counter. The calendar functions that keep it are in inputs/calendar.h.
#pragma once

#include <cstdint>

#include "driver/core/text.h"

namespace zv {

// The driver sets DAY_COUNT (the integer part of the start day, or the
// restart value), CALENDAR_YEAR (control or restart file) and LEAP_YEAR
// (is_leap_year(CALENDAR_YEAR)) before the first GREGORIAN_DATE, and advances
// DAY_COUNT by one at each new whole model day; GREGORIAN_DATE keeps the rest.
struct CalendarState {
    std::int32_t DAY_COUNT = 0;      // day of the current year, 1 = January 1
    std::int32_t CALENDAR_YEAR = 0;  // current year
    bool LEAP_YEAR = false;          // the current year has 366 days [also CAL_S_1]
    Text<9> MONTH_NAME;              // English month name, right-justified
    std::int32_t GDAY = 0;           // day of the month
    std::int32_t MONTH_NUMBER = 0;   // month, 1 = January
    std::int32_t DAYS_IN_MONTH = 0;  // length of that month in days
};

}  // namespace zv
