// The withdrawal output files: for every listed withdrawal-output segment
// four files "qwo_", "two_", "cwo_" and "dwo_" + segment + ".opt" with the
// flow, the temperature, the concentrations and the derived constituents of
// the water leaving the model at that segment, flow-weighted over every
// lateral outflow point and branch outlet there, at every withdrawal-output
// date. The concentration file exists only when constituents are computed,
// the derived file only when derived constituents are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/text.h"

namespace zv {

struct Model;

// "qwo_", "two_", "cwo_" or "dwo_" (the prefix), the segment and ".opt".
std::string withdrawal_file_name(std::string_view prefix, std::int32_t segment);

// Start-up, last of the output files, when WITHDRAWAL_OUT_ON: checks that
// every listed segment lies in a waterbody, then opens the files of every
// segment. A fresh run creates them and writes the heading (a title line
// naming the segment, an empty line, the line of column names). A continued
// run keeps the records up to the day at which it starts (as the records
// print it) and replaces the later ones, so that the files hold the whole
// history; a file that is missing or empty gets the heading.
void open_withdrawal_files(Model& m);

// The withdrawal records of a pass: when WITHDRAWAL_OUT_ON, with at least
// one segment, and the schedule is due, one record in each file of every
// segment. Lateral outflow points that do not feed a branch contribute
// their layer flows; dissolved oxygen that passes a spillway or gate marked
// for the point goes through the structure's gas transfer (PRESSURE_FACTOR
// is left at the value of the last point handled); branch outlets at the
// segment contribute their outflow. With no flow the values are the sums
// themselves, 0.
void withdrawal_records(Model& m);

// The value as "(G8.3)" writes it, moved to the right of its 8 characters.
void right_justified_g83(Text<8>& cell, double x);

}  // namespace zv
