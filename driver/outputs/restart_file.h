// The restart file: the state that the next step needs, saved at chosen days
// so that a later run can go on from it.
//
// Twelve free-form records, each written by one statement and read by one
// statement with the same items in the same order:
//   1  NIT NV KMIN IMIN KLIM ILIM
//   2  DLT_DATE_INDEX and the date index of every dated output but the
//      withdrawal outputs
//   3  JDAY DAY_COUNT CALENDAR_YEAR ELAPSED_SEC WB_ELAPSED_SEC DLT DLTAV
//      STEP_USED MINDLT JDMIN STEP_LIMIT
//   4  the next due day of the same outputs (in another order than record 2)
//   5  the volume accounts per branch, CMBRT, VOLTR, VOLSR
//   6  the heat accounts per branch, ESBR, ETBR, BR_INITIAL_ENERGY
//   7  what passed the internal head faces in the last step
//   8  Z Z_SAVED ELWS SURFACE_CENTRE_DIST_SAVED RESTART_SPARE
//   9  KTWB SEG_SURFACE_LAYER SEG_SURFACE_LAYER_SAVED SURFACE_WIDTH_SAVED
//  10  ICE_COVER ICETH
//  11  U W U_SAVED W_SAVED EDDY_VISCOSITY EDDY_VISCOSITY_SAVED
//  12  T2 T_HEAT CONC_A CONC CONC_B KFLUX STEP_COUNTS
// and, at the ends of the records, what else a step carries to the next
// (so that a continued run goes on bit for bit as the run that wrote the
// file would have, to the same output files):
//   1   VOLUME_WARNING_PENDING LAYER2_WARNING_GIVEN (warnings given once a
//       run are not given again), ACTIVE_CELL_COUNT MIN_ACTIVE_CELLS
//       MAX_ACTIVE_CELLS (kept by the layer changes), KLOC ILOC (the cell
//       that last lowered the stable step)
//   2   WITHDRAWAL_OUT_INDEX
//   3   NEXT_INPUT_DAY WIND_SHELTER_NEXT_DAY WB_SERIES_NEXT_DAY (where the
//       time-varying inputs stand: RESTART_NEXT_INPUT_DAY,
//       RESTART_SHELTER_DAY and RESTART_SERIES_DAY hold them while the file
//       is written and read)
//   4   WITHDRAWAL_OUT_NEXT (with the above, the schedule of the withdrawal
//       outputs), DAILY_MAX_SURFACE_T DAILY_MAX_VOLUME_T DAILY_MAX_FLOW_T
//       (the maxima of the day so far of the daily temperature files)
//   5   PERCENT_VOLUME_ERROR (kept where a waterbody's spatial sum is 0)
//   9   SURFACE_THICKNESS SURFACE_THICKNESS_OLD SURFACE_CENTRE_DIST
//       SURFACE_WIDTH SURFACE_AREA SURFACE_AREA_NEW SURFACE_AREA_FACE BHRKT1
//       SURFACE_VOLUME SURFACE_FACE_THICKNESS (the surface cells as the
//       steps left them, in the segments that are not active now too),
//       BOTTOM_LAYER BOTTOM_LAYER_MIN ONE_LAYER CUS BR_DOWN_HEAD_SEG_CUR (as
//       the layer and segment changes left them: lowered bottoms, segments
//       gone or back; RESTART_BOTTOM_LAYER etc. hold them while the file is
//       written and read)
//   10  OPEN_WATER (no wind and no gas exchange where the last step left
//       ice), SEASON_FLAG (the ice season switch, which holds between its
//       days)
//   11  SHEAR_SQUARED (the friction velocity of a level branch takes the
//       shear of the step before), CULVERT_LAST_FLOW CULVERT_LAST_SUBSTEP
//       CULVERT_DEPTH CULVERT_DEPTH_OLD CULVERT_VELOCITY CULVERT_VELOCITY_OLD
//       CULVERT_FIRST CULVERT_DRY CULVERT_MAX_SPEED CULVERT_WARN_OPEN_DUE
//       (the barrel tables and the switches of each culvert's solver)
//   12  RHO (the density of the step), EPIPHYTON EPI_AREA SEDIMENT (the
//       pools that are not transported), DERIVED (the derived
//       constituents; the pH of each cell seeds the next step's solution),
//       KFLUX_RATE and REAERATION (the rates of the last kinetics, kept
//       where ice stops the gas exchange), LAYER_BOTTOM_DEPTH
//       LAYER_MID_DEPTH HORIZ_DIFFUSIVITY_FACE HORIZ_FLUX (as the steps and
//       the layer changes left them), CONC_SOURCE CONC_SOURCE_B (the
//       kinetic rates that steps between kinetics reuse, and the loads left
//       in cells out of the grid)
// Arrays are written whole, first index fastest. A real is written as the
// shortest text that reads back to the same double, so a continued run
// starts from exactly the state that was saved.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

inline constexpr std::int32_t RESTART_RECORD_COUNT = 12;

// The layouts that files of this and of earlier versions have: the twelve
// records alone, with the density at the end of record 12, and the current
// one. Only the current layout is read; a file of an earlier one is refused
// with a message that says so.
enum class RestartLayout { WithoutDensity, WithDensity, Current };

// Start-up, right after INITIAL_CONDITION_SWITCHES and before the error and
// warning files are opened. Nothing unless RESTART_IN: then no profile file
// is needed any more (WB_VERTICAL_FILE_NEEDED and
// WB_LONGITUDINAL_FILE_NEEDED false for every waterbody) and the twelve
// records are read from RESTART_FILE_NAME (R173) on unit 11.
//
// The file must hold exactly what a run of these dimensions writes: a file
// that ends early, a value of the wrong kind, a record that does not end
// with its line, or values after the last record end the run with a message
// naming the file, the line, the item (with its element) and what was
// expected.
void READ_RESTART_FILE(Model& m);

// End of every pass of the time loop, after every other dated output. When
// RESTART_OUT_ON and the restart schedule is due (the schedule is advanced
// first, so the file holds the advanced values), writes the twelve records
// on unit 31 to "rso" + the model day truncated to a whole number + ".opt",
// cut to 12 characters (RESTART_DAY_TEXT, RESTART_OUT_NAME); a file of the
// same name is written over.
void WRITE_RESTART_FILE(Model& m);

// The pieces, for tests and tools.
// The twelve records on an open unit: written from the model, or read into
// it with the checks of READ_RESTART_FILE (messages name the unit's file).
// (Files of an earlier layout are written only by tests.)
void write_restart_records(Model& m, int unit, RestartLayout layout = RestartLayout::Current);
void read_restart_records(Model& m, int unit);
// Sets RESTART_DAY_TEXT and RESTART_OUT_NAME for the model day JDAY.
void form_restart_out_name(Model& m);
// The number of values of record r (1 to 12) for the model's dimensions.
std::int64_t restart_record_values(Model& m, std::int32_t r, RestartLayout layout = RestartLayout::Current);

}  // namespace zv
