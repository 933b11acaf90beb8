// The time-series files: one per station (a segment and a depth), with a
// line of values at every time-series date, for plotting the history of a
// station. Also the pieces that the three run-wide output families share:
// the waterbody of a segment, the repositioning of an output file on a
// continued run, and the step of the run-wide outputs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/file_units.h"
#include "driver/core/text.h"

namespace zv {

struct Model;

// The name of the file of station j: the base name (R208) up to its first
// ".", then "_", j and ".opt"; "run.opt" gives "run_1.opt". A base name
// without a "." gives "_1.opt". A directory part of the base name (up to
// its last "/" or "\") is kept as it stands and the "." is looked for only
// after it, so "../out.d/run.opt" gives "../out.d/run_1.opt". The name is
// never empty and is not cut to 72 characters.
std::string time_series_file_name(const Text<72>& base, std::int32_t station);

// The first waterbody whose segment range BR_FIRST_SEG(WB_FIRST_BRANCH) ..
// BR_LAST_SEG(WB_LAST_BRANCH) holds segment s, the range widened by one
// segment at each end when `widened`; 0 when there is none.
std::int32_t waterbody_of_segment(const Model& m, std::int32_t s, bool widened = false);

// The layer of time-series station j at segment i below the surface layer
// kt: a negative depth names the layer by its magnitude; otherwise the first
// layer from kt down whose bottom lies deeper than the depth, or the bottom
// layer of the segment (kt when the segment has no layer below kt).
std::int32_t station_layer(const Model& m, std::int32_t j, std::int32_t i, std::int32_t kt);

// How a continued run takes up an output file written by the run it
// continues: the file is opened positioned at its end and rewound, its
// `header_lines` lines are skipped, and the day at the head of each record
// (read with `first_day_layout` for the first record, `day_layout` for the
// others) is read until a record comes that the new run replaces; the file
// is stepped back before it, so that it and every later record give way to
// the new records. A record is replaced when its day is at least
// `replace_from`, or, with `keep_equal`, when it is above it. At the end of
// the file the new records follow the last line. Returns false when the
// file holds no line at all (it was missing or empty): the caller writes
// the header as a fresh run does.
struct Reposition {
    std::int32_t header_lines = 0;
    std::string_view first_day_layout;
    std::string_view day_layout;
    double replace_from = 0.0;
    bool keep_equal = false;
};
bool reposition_output_file(FileUnits& units, int unit, const std::string& name,
                            const Reposition& how);

// The day as a record of layout "(Fw.d)" shows it, read back; the day
// itself when it does not fit the field.
double printed_day(double jday, std::string_view layout);

// Start-up, with the other output files, when TIME_SERIES_ON: checks the
// stations (each segment must lie in a waterbody, a layer number given as a
// negative depth must be a layer of the grid) and opens the file of every
// station. A fresh run creates the file and writes the header: the 11 title
// lines and the line of column names. A continued run keeps the lines of
// the file up to the day at which it starts (as the records print it) and
// replaces the later ones; a file that is missing or empty gets the header.
void open_time_series_files(Model& m);

// The time-series records of a pass: when TIME_SERIES_ON and the schedule is
// due, one line for every station.
void time_series_records(Model& m);

// The run-wide outputs of every accepted step, after the per-waterbody
// output pass: when TIME_SERIES_ON the time-series records (when due) and
// the daily temperature sums and records, then, when WITHDRAWAL_OUT_ON, the
// withdrawal records (when due).
void run_wide_outputs(Model& m);

// Normal end of the run: closes whichever of the time-series files, the
// daily temperature files and the withdrawal files are open.
void close_run_wide_files(FileUnits& units, const Model& m);

}  // namespace zv
