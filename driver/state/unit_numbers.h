// Unit numbers of the files of the run. The fixed units (control file,
// restart files, warning and error files, culvert warnings, daily
// temperature files) are never handed out by the counter of the numbered
// files: the counter steps over them, so no two files share a unit however
// many waterbodies, stations, segments or input files a run has.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// 10, 11, 31, 32, 33, 391, 990, 991, 992.
bool is_fixed_unit(std::int32_t unit);

// The unit at `next`, or the first one above it that is not fixed; `next`
// moves past the unit returned. The time-varying input files take their
// units through it too, starting from NEXT_UNIT.
std::int32_t next_free_unit(std::int32_t& next);

// From 40 on: for each waterbody its bathymetry, vertical-profile and
// longitudinal-profile units, then the unit of "graph.npt".
void assign_input_units(Model& m);

// After the bathymetry: allocates TIMESERIES_UNITS and SEG_OUTPUT_UNITS and
// numbers, column by column and within a column waterbody by waterbody, the
// seven output columns, then the time-series stations, then the four files of
// each withdrawal-output segment. Numbers are given whether or not the
// output is switched on.
void assign_output_units(Model& m);

}  // namespace zv
