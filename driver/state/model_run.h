// Run clock, model time, step control, current indices and run-wide flags.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct RunControl {
    // Title and run statistics
    // 11: lines 1-10 from the control file's title block, 11 the run header (allocated apart from
    // the model arrays)
    Array<Text<72>, 1> TITLE_LINES;
    double CPU_END = 0.0;  // process CPU seconds at the end of the run

    // Model time (R001)
    double START_DAY = 0.0;  // first model day (R001)
    double END_DAY = 0.0;  // last model day (R001)
    double JDAY = 0.0;  // model day at the start of the current step
    double DLT = 0.0;  // current time step, seconds
    double DLTAV = 0.0;  // average step since the start day
    double ELAPSED_SEC = 0.0;  // elapsed model seconds
    double ELTMJD = 0.0;  // JDAY - START_DAY
    // NWBODY: seconds of flux accumulation since each waterbody's last flux output
    Array<double, 1> WB_ELAPSED_SEC;
    std::int32_t NIT = 0;  // steps taken
    std::int32_t NV = 0;  // steps rejected and repeated
    std::int32_t NEXT_WHOLE_DAY = 0;  // next whole day at which DAY_COUNT moves on
    Text<3> GDAY_TEXT;  // day of the month as text for the vector-plot file
    bool SEASON_FLAG = false;  // the heat pass's season switch
    double NEXT_INPUT_DAY = 0.0;  // earliest next-record day of the time-varying inputs

    // Step control (R002 to R005)
    std::int32_t STEP_DATE_COUNT = 0;  // entries of the step lists (R002)
    double STEP_MIN = 0.0;  // smallest step allowed (R002)
    Array<double, 1> STEP_DATE;  // NDATEMAX: first day of each step interval (R003)
    Array<double, 1> STEP_MAX;  // NDATEMAX: largest step of each interval (R004)
    Array<double, 1> STEP_FRACTION;  // NDATEMAX: safety fraction of each interval (R005)
    std::int32_t DLT_DATE_INDEX = 0;  // current interval of the step lists
    double DLT_TAKEN = 0.0;  // step of the current pass after the input cap
    double STEP_USED = 0.0;  // last step not shortened by the input cap
    double STEP_LIMIT = 0.0;  // largest stable step of the current check
    double MINDLT = 0.0;  // smallest step of the run
    double JDMIN = 0.0;  // day of the smallest step
    std::int32_t KLOC = 0;  // layer of the cell that last lowered STEP_LIMIT
    std::int32_t ILOC = 0;  // segment of that cell
    std::int32_t KMIN = 0;  // layer of the cell that gave the smallest step
    std::int32_t IMIN = 0;  // segment of that cell
    std::int32_t KLIM = 0;  // layer of the cell that limited the step most often
    std::int32_t ILIM = 0;  // segment of that cell
    std::int32_t STEP_COUNTS_MAX = 0;  // largest limiting count so far
    bool RUN_FINISHED = false;  // JDAY reached END_DAY after the last accepted step
    std::int32_t KINETICS_INTERVAL = 0;  // kinetics run on steps that are multiples of it (R116)
    bool KINETICS_DUE = false;  // the kinetics run on this step

    // Current indices shared with the services
    std::int32_t CUR_WB = 0;  // current waterbody
    std::int32_t CUR_BR = 0;  // current branch
    std::int32_t CUR_CON = 0;  // current constituent
    std::int32_t I = 0;  // current segment
    std::int32_t KT = 0;  // surface layer of the current waterbody
    std::int32_t SEG_UP = 0;  // first active segment of the current branch
    std::int32_t SEG_DOWN = 0;  // last segment of the current branch
    std::int32_t I_FIRST = 0;  // SEG_UP - 1 at an upstream head boundary, else SEG_UP
    std::int32_t I_LAST = 0;  // SEG_DOWN + 1 at a downstream head boundary, else SEG_DOWN
    std::int32_t LINKED_BR = 0;  // branch joined at the current junction or head

    // Restart files
    bool RESTART_IN = false;  // the run continues from a restart file (RESTART_IN_WORD)
    Text<72> RESTART_FILE_NAME;  // restart file read on a continued run (R173)
    Text<12> RESTART_OUT_NAME;  // name of the restart file being written
    Text<8> RESTART_DAY_TEXT;  // model day text of that name
    double RESTART_SPARE = 0.0;  // reserved value of restart record 8
    // Where the time-varying inputs stood when the restart file was written
    // (record 3): NEXT_INPUT_DAY, and the read-ahead days of the series that
    // move on only when another series comes due, the wind sheltering and
    // (NWBODY) the coefficient series of each waterbody.
    double RESTART_NEXT_INPUT_DAY = 0.0;
    double RESTART_SHELTER_DAY = 0.0;
    Array<double, 1> RESTART_SERIES_DAY;
    // The grid as the layer and segment changes left it (record 9), put in
    // place at the end of the grid geometry of a continued run: NSEGMENT
    // bottom layers, their face minima and one-layer switches, NBRANCH
    // first active segments and current downstream head segments.
    Array<std::int32_t, 1> RESTART_BOTTOM_LAYER;
    Array<std::int32_t, 1> RESTART_BOTTOM_LAYER_MIN;
    Array<bool, 1> RESTART_ONE_LAYER;
    Array<std::int32_t, 1> RESTART_CUS;
    Array<std::int32_t, 1> RESTART_DOWN_HEAD_SEG;
    Text<72> R209_NAME;  // file name stored and never used (R209)

    // Warnings
    bool WARNINGS_WRITTEN = false;  // something was written to the warning file
    bool VOLUME_WARNING_PENDING = false;  // the volume-error warning may still be given
    bool LAYER2_WARNING_GIVEN = false;  // the once-per-run layer-2 warning was given
};

}  // namespace zv
