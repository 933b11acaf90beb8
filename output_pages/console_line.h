// The console progress line of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/text.h"

namespace zv {

struct Model;

// The integer part of a step in seconds: print::truncated
// (driver/core/print_values.h), except that a value that is not a number
// gives the lowest end of the 32-bit range, not 0.
std::int32_t truncated_seconds(double seconds);

// Room for the progress line: its last field starts in column 60.
using ProgressText = Text<96>;
void progress_text(ProgressText& line, double JDAY, double DLT, double DLTAV, std::int32_t NIT,
                   std::int32_t NV);

// The progress line for the given model time: model day, current and
// average step (truncated toward zero), steps taken and steps rejected.
std::string progress_line(double JDAY, double DLT, double DLTAV, std::int32_t NIT, std::int32_t NV);

// Writes the progress line of the model's current time to the console.
void SCREEN_PROGRESS_LINE(const Model& m);

}  // namespace zv
