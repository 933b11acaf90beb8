// The time-varying inputs: the dated series files of the boundary conditions
// (meteorology, inflows, tributaries, distributed tributaries, precipitation,
// withdrawals, outlet structures, external heads, gates, the coefficient
// series of a waterbody, wind sheltering) and the static shading table.
//
// Every series file has three heading lines and then one record per date,
// each beginning with its day on the JDAY scale, every number in an 8-column
// field. The module keeps, for every series, the record in force and the
// record read ahead (InputSeriesStorage, Model::inputs).
#pragma once

namespace zv {

struct Model;

// Start-up, once, after the calendar date and before the output files:
// allocates the module storage, opens every series file that the switches of
// the run ask for on consecutive units from NEXT_UNIT (which it leaves
// unchanged), reads the first two records of each (the first becomes the
// record in force, the second the record read ahead), reads the shading
// table and marks the segments whose shade is computed.
// A missing file, or a series file with fewer than two records, ends the
// run with a message that names the file.
void OPEN_INPUT_SERIES(Model& m);

// Head of a time step, when JDAY has reached NEXT_INPUT_DAY: moves every
// open series on until its record read ahead lies after JDAY (as many
// records as have come due, a record whose day equals JDAY included), hands
// each passed record to the model, and returns in NEXT_INPUT_DAY the
// earliest next-record day of the series that take part in the step control
// (all but wind sheltering and the coefficient series; 1.0e10 when none has
// a further record). Then applies the per-waterbody "     OFF" switches.
// A file that ends before the end day of the run ends the run with a
// message naming the file and the last day it holds.
void ADVANCE_INPUT_SERIES(Model& m, double& NEXT_INPUT_DAY);

// Head of every time step, after the advance: sets every series whose
// interpolation switch is on to its value at JDAY, linearly between the
// record in force and the record read ahead (a wind direction the short way
// round the circle); the others keep the record in force. Wind sheltering,
// precipitation and the gate series are never interpolated.
void INTERPOLATE_INPUT_SERIES(Model& m);

}  // namespace zv
