// Calendar date of the model's day counter.
#pragma once

#include <cstdint>

#include "driver/state/model_calendar.h"

namespace zv {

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
