// The console progress line of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/text.h"

namespace zv {

struct Model;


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
