// Index lists made once at start-up from the constituent word tables of the
// control file, and the run header of the title.
#pragma once

#include "driver/core/platform_clock.h"

namespace zv {

struct Model;

// When CONSTITUENTS_ON (otherwise nothing changes): the active constituents
// ACTIVE_INDEX(1 .. N_ACTIVE) in ascending order; per branch, the
// constituents of its inflow (CIN_LIST(n, JB), CIN_COUNT), distributed-
// tributary (CDT_LIST, CDT_COUNT) and precipitation (CPR_LIST, CPR_COUNT)
// concentration files; per tributary those of its concentration file
// (CTR_LIST(n, JT), CTR_COUNT); per waterbody the selected derived
// constituents (DERIVED_LIST, DERIVED_COUNT) and kinetic fluxes
// (FLUX_SELECTED, FLUX_SELECTED_COUNT). A file's list holds every
// constituent whose word is "      ON" for that file, active or not, in
// constituent order: column n of the file is constituent LIST(n). Fluxes
// 1 and 2, settling coefficients rather than mass rates, are never
// selected; a waterbody with flux output that asks for them gets a warning
// in "zv.wrn" for each.
void ACTIVE_LISTS(Model& m);

// TEMP_UNIT (byte 248 and "C"), ESC_CHAR (byte 27) and title line 11, the
// time the run started: "Model run at hh:mm:ss on MM/DD/YY", or "Model
// restarted at ..." on a continued run, blank-filled to 72 characters.
// The first form asks the platform clock for the local date and time.
void RUN_HEADER(Model& m);
void RUN_HEADER(Model& m, const LocalDateTime& now);

}  // namespace zv
