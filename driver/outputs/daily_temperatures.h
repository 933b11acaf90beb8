// The daily temperature files "SurfTemp.dat", "VoltTemp.dat" and
// "FlowTemp.dat" (units 990 to 992): for every active segment, the largest
// surface temperature, the largest volume-weighted and the largest
// velocity-weighted column temperature of each model day. A day's records
// are written by the first step of the next day, so the last day of a run
// is not written.
#pragma once

namespace zv {

struct Model;

// Fresh run, at the end of the accepted step after which NIT is 1, before
// the per-waterbody output pass (whether or not TIME_SERIES_ON): creates the
// three files, writes their heading, makes DAY_STAMP the whole day of JDAY
// and sets the daily maxima of every segment to 0. Does nothing on any other
// step or on a continued run.
void open_daily_files_after_first_step(Model& m);

// Continued run, at start-up with the other output files: the step count
// restored from the restart file never comes back to 1, so the files are
// taken up here. Each file keeps its records of the days before the whole
// day of JDAY; that day's records and the later ones are replaced. A file
// that is missing or empty gets the heading. DAY_STAMP becomes the whole day
// of JDAY and the maxima start at 0, as on the first day of a fresh run.
// Does nothing on a fresh run.
void open_daily_files_for_continued_run(Model& m);

// After every accepted step when TIME_SERIES_ON, after the time-series
// records: the column temperatures of every active segment; when the whole
// day of JDAY differs from DAY_STAMP, each segment's maxima of the finished
// day are written and start again from the values of this step, otherwise
// they take the larger of themselves and this step's values. A column whose
// velocities are all 0 takes its volume-weighted temperature as its
// velocity-weighted one; a column without volume takes its surface
// temperature as both.
void daily_temperature_records(Model& m);

}  // namespace zv
