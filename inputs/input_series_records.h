// Record readers of the time-varying input files, shared by the opening and
// the advance: each reads the next record of one series into the family's
// read-ahead day and values (Model::inputs). Before a record is read the
// file is checked for one, so that a file that has run out of records ends
// the run with a message naming the file and the last day it holds rather
// than with a bare end-of-file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/array.h"

namespace zv {

struct Model;

namespace input_series {

// Record layouts of the series files (after their three heading lines).
inline constexpr std::string_view kHeadingLines = "(//)";
inline constexpr std::string_view kOneValue = "(2F8.0)";
inline constexpr std::string_view kOneLine = "(1000F8.0)";
inline constexpr std::string_view kWrapped = "(10F8.0:/(8X,9F8.0))";
inline constexpr std::string_view kMeteorologyWithRadiation = "(7F8.0)";
inline constexpr std::string_view kMeteorology = "(6F8.0)";
inline constexpr std::string_view kShadeLine = "(8X,29F8.0)";

inline constexpr double kRadiationFactor = 0.94;
// Next-record day of a series that has no further record.
inline constexpr double kNoFurtherRecord = 1.0e10;

// Which record of a file is wanted: the messages differ.
enum class RecordNeed {
    First,   // the first record after the heading lines
    Second,  // the record read ahead at start-up
    Later,   // a record read during the run
};

// Opens a series file on its unit and skips its three heading lines.
void open_series_file(Model& m, std::int32_t unit, const std::string& name);

// Ends the run unless a record follows in the file on `unit`. `last_day` is
// the day of the record the series has just passed (for the message).
// Blank lines at the end of a file are taken as its end; a blank line with
// records after it ends the run.
void expect_record(Model& m, std::int32_t unit, RecordNeed need, double last_day,
                   bool inside_group = false);

// "file \"name\" (unit n)" for messages.
std::string describe_unit(Model& m, std::int32_t unit);

// The shortest decimal text of a day.
std::string day_text(double day);

// One record of a series of one value: day and value.
void read_one_value(Model& m, std::int32_t unit, RecordNeed need, double& day, double& value);

// One record of the day and `count` values in the wrapped layout (nine to a
// continuation line), read into the `count` consecutive elements from
// `first` (nothing when count <= 0).
void read_wrapped(Model& m, std::int32_t unit, RecordNeed need, double& day, double* first,
                  std::int32_t count);

// The same for temperatures (C): a value colder than absolute zero or
// hotter than 1000 C stops the run with the file, line and columns. No
// water or air that the model describes comes near either bound: they
// catch slips such as -999 for 9.99, not unusual weather.
inline constexpr double kAbsoluteZero = -273.15, kHottest = 1000.0;
inline bool plausible_temperature(double t) { return t > kAbsoluteZero && t <= kHottest; }
inline constexpr const char* kTemperatureExpected = "expected a temperature above -273.15 and at most 1000 C";
void read_temperature(Model& m, std::int32_t unit, RecordNeed need, double& day, double& value);
void read_temperatures(Model& m, std::int32_t unit, RecordNeed need, double& day, double* first,
                       std::int32_t count);

// One concentration record: the day and count values on one line, value k
// put at constituent list(k, column) of next(., column); constituents with
// the short name "AGE" take no value.
void read_concentrations(Model& m, std::int32_t unit, RecordNeed need, double& day,
                         View<double, 2> next, const View<const std::int32_t, 2>& list,
                         std::int32_t count, std::int32_t column);

// One group of head concentration records: one record per active
// constituent (those named "AGE" apart), each with its own day (the last
// one counts) and the values of layers 2..kb, into next(2..kb, jc, branch).
// A group of no records leaves the series without a further record.
void read_head_concentrations(Model& m, std::int32_t unit, RecordNeed need, double& day,
                              View<double, 3> next, std::int32_t branch, std::int32_t kb);

// The family readers.
void read_wind_shelter_record(Model& m, RecordNeed need);
void read_meteorology_record(Model& m, std::int32_t jw, RecordNeed need);
void read_withdrawal_record(Model& m, RecordNeed need);
void read_structure_record(Model& m, std::int32_t jb, RecordNeed need);
void read_gate_record(Model& m, RecordNeed need);

// Hands the gate values read ahead to the gates: a gate whose series word
// is "     ZGT" takes the value as its sill elevation with opening and
// opening exponents 1.0; every other gate takes it as its opening.
void hand_over_gate_record(Model& m);

}  // namespace input_series
}  // namespace zv
