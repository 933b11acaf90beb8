// The run statistics that close every snapshot file at the normal end of a
// run: the termination time, the grid, the active-cell extremes, the
// segment and layer extremes, the step counts and the simulated and CPU
// times.
#pragma once

#include <cstdint>

#include "driver/core/platform_clock.h"
#include "driver/core/text.h"

namespace zv {

class FileUnits;
struct Model;

// "Normal termination at hh:mm:ss on MM/DD/YY" for the given moment, each
// field two digits (the year by its last two).
Text<42> termination_text(const LocalDateTime& now);

// The statistics block of waterbody CUR_WB to its snapshot unit, with the
// local date and time and the CPU time (into CPU_END) taken now, anew for
// every waterbody. The normal end calls it for each waterbody with
// SNAPSHOT_ON, before it closes that unit.
void write_run_statistics(Model& m);

// The block itself, for the moment `now` and CPU_END as it stands.
void write_statistics_block(FileUnits& units, const Model& m, std::int32_t unit,
                            const LocalDateTime& now);

}  // namespace zv
