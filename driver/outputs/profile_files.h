// The five dated output files a waterbody can have besides its snapshot:
//  - profile file: vertical profiles of temperature, constituents and
//    derived constituents at listed segments, after a header describing the
//    grid and the quantities;
//  - spreadsheet file: one row per layer and quantity, the elevation and the
//    value of each listed segment side by side;
//  - vector-plot file: free-form records of surface deviations, layer
//    elevations and velocities over the whole waterbody;
//  - contour file: the fields of the waterbody, branch by branch, under
//    labelled headings;
//  - kinetic-flux file: grids of the accumulated kinetic fluxes as rates per
//    day, as text pages or as unformatted records.
//
// Every value of a text record is first made a fixed-width cell or a value
// of the record's layout and written through driver/core/record_layout.h. The
// per-step writers reuse model storage (FILE_ITEMS, FILE_VALUES,
// SPREADSHEET_CELLS, CELL_TEXT) and allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/core/array.h"
#include "driver/core/record_layout.h"
#include "driver/core/text.h"

namespace zv {

struct Model;

// ---------------------------------------------------------------- start-up

// Start-up, with the other output files, after open_snapshot_files: checks
// the profile and spreadsheet segment lists, then for every waterbody opens
// the vector-plot, profile, spreadsheet, contour and flux files whose
// switches are on.
//  Fresh run: each file is created (an earlier one is written over) and the
//  profile, spreadsheet, contour and vector-plot headers are written, in
//  that order; the flux file has no header.
//  Continued run: each file is opened at its end; the spreadsheet and then
//  the profile files are repositioned so that this run's records replace
//  the old ones from the restart day on. A file that is missing or empty
//  gets its header as on a fresh run.
void open_waterbody_files(Model& m);

// The profile times from START_DAY to END_DAY by the waterbody's profile
// dates and frequencies: the count the profile header carries. A frequency
// of 0 or less met before END_DAY, or more times than the header's field
// holds, ends the run.
std::int32_t count_profile_times(const Model& m, std::int32_t w);

// Headers of waterbody CUR_WB, each on its open unit.
void write_profile_header(Model& m);
void write_spreadsheet_header(Model& m);
void write_contour_header(FileUnits& units, const Model& m);
void write_vector_header(FileUnits& units, const Model& m);

// Continued run, waterbody CUR_WB, file open: the spreadsheet file is left
// before its first data row dated later than JDAY, the profile file before
// its first dated profile later than JDAY (each day as the file prints it);
// at the end of the file when there is none. Neither stops at the end of a
// file. The profile file's header is then made to count the profile times
// of this run's whole schedule, as a straight run's header does, and the
// numbering of the dated profiles goes on from the profiles kept.
void reposition_spreadsheet_file(FileUnits& units, const Model& m);
void reposition_profile_file(Model& m);

// ---------------------------------------------------------------- time loop

// The per-waterbody output pass after the snapshot, with CUR_WB set and the
// snapshot lists formed (snapshot_output_step): the profile, spreadsheet,
// vector-plot, contour and kinetic-flux outputs, each when its switch is on
// and its due rule holds.
void waterbody_file_outputs(Model& m);

// The dated records of waterbody CUR_WB (written unconditionally).
void write_dated_profile(Model& m);
void write_dated_spreadsheet(Model& m);
void write_dated_vector_plot(Model& m);
void write_dated_contour(Model& m);
// Converts the sums of the selected fluxes to rates per day, writes each
// (text grid or unformatted record), then clears the waterbody's elapsed
// seconds and the converted sums. The flux rates are left as the kinetics
// wrote them.
void write_dated_fluxes(Model& m);

// Pieces shared by the writers of these files.
namespace output_files {

// A list of items built into FILE_ITEMS; one list is filled and written
// before the next is made.
class ItemBuffer {
public:
    explicit ItemBuffer(Model& m);
    void add(const io::Item& it);
    io::Items items() const { return {buf_.data(), n_}; }

private:
    View<io::Item, 1> buf_;
    std::size_t n_ = 0;
};

// The text with its leading blanks moved to the end.
template <std::size_t N>
Text<N> left_justified(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return Text<N>(s.substr(b));
}

// Elements k1..k2 of column i of a layer x segment field (none when
// k2 < k1).
io::Item column(const View<const double, 2>& a, std::int32_t k1, std::int32_t k2, std::int32_t i);

// Elements k1..k2 of column i of `a`, each times `factor`, put into
// FILE_VALUES; the item runs over them.
io::Item scaled_column(Model& m, const View<const double, 2>& a, double factor, std::int32_t k1,
                       std::int32_t k2, std::int32_t i);

}  // namespace output_files

}  // namespace zv
