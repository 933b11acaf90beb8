// Writers of the time-varying input files and of the initial-profile files
// for tests.
//
// Every series file has three heading lines (any text; the readers skip
// them, and every writer takes them as an optional last argument) and then
// one record per date:
// the day and the values, each in an 8-column cell (the shortest fixed form
// that reads back to exactly the value, real_cell with CellStyle::Short).
// The layouts follow the kind of file:
//   OneValue  day and one value on a line (flows, temperatures,
//             precipitation, coefficient series, head elevations)
//   OneLine   day and all values on one line (meteorology, concentration
//             files, gate series)
//   Wrapped   day and up to nine values on the first line, then nine values
//             to a continuation line after 8 blank columns (wind sheltering,
//             withdrawals, outlet structures, head profiles)
// A head concentration file holds, after its heading lines, groups of
// records (one record per active constituent and date) in the wrapped form.
//
// A profile file has one title line and then blocks: two label lines and
// the values, nine to a line after 8 label columns.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace zv::test {

class Deck;

struct SeriesRecord {
    double day = 0.0;
    std::vector<double> values;
};

enum class SeriesLayout { OneValue, OneLine, Wrapped };

// The three heading lines of a series or shading file.
using SeriesHeading = std::array<std::string, 3>;
// The heading the test files get unless a writer is given another.
const SeriesHeading& test_series_heading();

// The lines of a series file and the file itself.
std::vector<std::string> series_lines(const std::vector<SeriesRecord>& records,
                                      SeriesLayout layout,
                                      const SeriesHeading& heading = test_series_heading());
void write_series_file(const std::string& path, const std::vector<SeriesRecord>& records,
                       SeriesLayout layout, const SeriesHeading& heading = test_series_heading());

// One record per (day, value) pair.
std::vector<SeriesRecord> one_value_records(const std::vector<std::array<double, 2>>& pairs);

// Per kind of file; the records hold the values of the kind in file order.
// Meteorology: TAIR, TDEW, WIND_SPEED, PHI, CLOUD and, with radiation given,
// the short-wave radiation.
void write_wind_shelter_file(const std::string& path, const std::vector<SeriesRecord>& records,
                             const SeriesHeading& heading = test_series_heading());
void write_meteorology_file(const std::string& path, const std::vector<SeriesRecord>& records,
                            const SeriesHeading& heading = test_series_heading());
void write_coefficient_series_file(const std::string& path,
                                   const std::vector<SeriesRecord>& records,
                                   const SeriesHeading& heading = test_series_heading());
void write_withdrawal_file(const std::string& path, const std::vector<SeriesRecord>& records,
                           const SeriesHeading& heading = test_series_heading());
// Inflow, inflow temperature, tributary, precipitation and distributed-
// tributary flows and temperatures, head elevations.
void write_one_value_file(const std::string& path, const std::vector<SeriesRecord>& records,
                          const SeriesHeading& heading = test_series_heading());
// Values in the order of the file's constituent list.
void write_concentration_file(const std::string& path, const std::vector<SeriesRecord>& records,
                              const SeriesHeading& heading = test_series_heading());
void write_structure_file(const std::string& path, const std::vector<SeriesRecord>& records,
                          const SeriesHeading& heading = test_series_heading());
// Values of layers 2 to the bottom layer of the end segment.
void write_head_profile_file(const std::string& path, const std::vector<SeriesRecord>& records,
                             const SeriesHeading& heading = test_series_heading());
// groups[d][j]: the record of date d for the j-th active constituent.
void write_head_concentration_file(const std::string& path,
                                   const std::vector<std::vector<SeriesRecord>>& groups,
                                   const SeriesHeading& heading = test_series_heading());
void write_gate_file(const std::string& path, const std::vector<SeriesRecord>& records,
                     const SeriesHeading& heading = test_series_heading());

// The shading table: one row of 29 values per segment (shade, the four
// vegetation heights and distances, the four densities, 18 horizon angles,
// the first and last day of the window).
using ShadeRow = std::array<double, 29>;
ShadeRow shade_row(double shade);  // the given shade and zeros elsewhere
void write_shade_file(const std::string& path, const std::vector<ShadeRow>& rows,
                      const SeriesHeading& heading = test_series_heading());

// Profile files: a title line, then the blocks in file order.
std::vector<std::string> profile_lines(const std::vector<std::vector<double>>& blocks);
void write_vertical_profile_file(const std::string& path,
                                 const std::vector<std::vector<double>>& blocks);
void write_longitudinal_profile_file(const std::string& path,
                                     const std::vector<std::vector<double>>& blocks);

// Every time-varying input file that a control file written by the deck
// writer names (R174 to R201, the profile files apart), whether or not its
// switches ask for it, into `dir`: three records each, on the start day, half
// way and one day past the end day, with plain values (temperatures 10 to
// 12, flows 1 to 3, concentrations 0.5, wind sheltering and shade 1). Head
// profiles hold layers 2 to `head_bottom_layer`; a head concentration group
// one record per constituent the deck switches on.
void write_series_files_for_deck(const Deck& deck, const std::filesystem::path& dir,
                                 int head_bottom_layer);

// Writes lines through the record layout component.
void write_text_lines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace zv::test
