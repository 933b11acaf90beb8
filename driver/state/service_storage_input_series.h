// Private storage of the time-varying inputs (inputs/): for every series
// family the unit of its file, the day of the record in force (..._OLD_DAY),
// the day of the record read ahead (..._NEXT_DAY), the values of the record
// in force (..._OLD, kept for the interpolation) and the values read ahead
// (..._NEXT). The model holds it as Model::inputs. Allocated once by
// OPEN_INPUT_SERIES (inputs/input_series.h, through
// allocate_input_series_storage, inputs/input_series_storage.h) with extents
// max(0, count) and kept for the whole run; ADVANCE_INPUT_SERIES and
// INTERPOLATE_INPUT_SERIES work on it. A family whose file is not opened
// keeps what OPEN_INPUT_SERIES left in it.
#pragma once

#include <cstdint>
#include <string>

#include "driver/core/array.h"

namespace zv {

struct InputSeriesStorage {
    bool allocated = false;  // set by OPEN_INPUT_SERIES

    // Wind sheltering (per segment; no day in force, no old values)
    std::int32_t WIND_SHELTER_UNIT = 0;
    double WIND_SHELTER_NEXT_DAY = 0.0;
    Array<double, 1> WIND_SHELTER_NEXT;  // NSEGMENT

    // Meteorology (per waterbody)
    Array<std::int32_t, 1> MET_UNIT;  // NWBODY
    Array<double, 1> MET_OLD_DAY, MET_NEXT_DAY;
    Array<double, 1> TAIR_OLD, TDEW_OLD, WIND_SPEED_OLD, PHI_OLD, CLOUD_OLD, SRON_OLD;
    Array<double, 1> TAIR_NEXT, TDEW_NEXT, WIND_SPEED_NEXT, PHI_NEXT, CLOUD_NEXT, SRON_NEXT;

    // Coefficient series of the waterbody (light extinction of the water)
    Array<std::int32_t, 1> WB_SERIES_UNIT;  // NWBODY
    Array<double, 1> WB_SERIES_OLD_DAY, WB_SERIES_NEXT_DAY;
    Array<double, 1> WB_SERIES_OLD, WB_SERIES_NEXT;

    // Withdrawals (one file for all withdrawals)
    std::int32_t QWD_UNIT = 0;
    double QWD_OLD_DAY = 0.0;
    double QWD_NEXT_DAY = 0.0;
    Array<double, 1> QWD_OLD, QWD_NEXT;  // NWITHDRAWAL

    // Tributaries (per tributary; concentrations NCONSTITUENT x NTRIBUTARY)
    Array<std::int32_t, 1> QTR_UNIT, TTR_UNIT, CTR_UNIT;
    Array<double, 1> QTR_OLD_DAY, TTR_OLD_DAY, CTR_OLD_DAY;
    Array<double, 1> QTR_NEXT_DAY, TTR_NEXT_DAY, CTR_NEXT_DAY;
    Array<double, 1> QTR_OLD, TTR_OLD, QTR_NEXT, TTR_NEXT;
    Array<double, 2> CTR_OLD, CTR_NEXT;
    Array<bool, 1> CTR_FILE_ON;  // NTRIBUTARY

    // Branch inflow (per branch; concentrations NCONSTITUENT x NBRANCH)
    Array<std::int32_t, 1> QIN_UNIT, TIN_UNIT, CIN_UNIT;
    Array<double, 1> QIN_OLD_DAY, TIN_OLD_DAY, CIN_OLD_DAY;
    Array<double, 1> QIN_NEXT_DAY, TIN_NEXT_DAY, CIN_NEXT_DAY;
    Array<double, 1> QIN_OLD, TIN_OLD, QIN_NEXT, TIN_NEXT;
    Array<double, 2> CIN_OLD, CIN_NEXT;
    Array<bool, 1> CIN_FILE_ON;  // NBRANCH

    // Outlet structures (NSTRUCTURE x NBRANCH, the enlarged structure count)
    Array<std::int32_t, 1> QSTR_UNIT;  // NBRANCH
    Array<double, 1> QSTR_OLD_DAY, QSTR_NEXT_DAY;
    Array<double, 2> QSTR_OLD, QSTR_NEXT;

    // Precipitation (per branch; a day in force but no old values)
    Array<std::int32_t, 1> QPR_UNIT, TPR_UNIT, CPR_UNIT;
    Array<double, 1> QPR_OLD_DAY, TPR_OLD_DAY, CPR_OLD_DAY;
    Array<double, 1> QPR_NEXT_DAY, TPR_NEXT_DAY, CPR_NEXT_DAY;
    Array<double, 1> QPR_NEXT, TPR_NEXT;
    Array<double, 2> CPR_NEXT;
    Array<bool, 1> CPR_FILE_ON;  // NBRANCH

    // Distributed tributaries (per branch)
    Array<std::int32_t, 1> QDTR_UNIT, TDTR_UNIT, CDT_UNIT;
    Array<double, 1> QDTR_OLD_DAY, TDTR_OLD_DAY, CDT_OLD_DAY;
    Array<double, 1> QDTR_NEXT_DAY, TDTR_NEXT_DAY, CDT_NEXT_DAY;
    Array<double, 1> QDTR_OLD, TDTR_OLD, QDTR_NEXT, TDTR_NEXT;
    Array<double, 2> CDT_OLD, CDT_NEXT;
    Array<bool, 1> CDT_FILE_ON;  // NBRANCH

    // External upstream head (elevation per branch, temperature NLAYER x
    // NBRANCH, concentrations NLAYER x NCONSTITUENT x NBRANCH)
    Array<std::int32_t, 1> ELUH_UNIT, TUH_UNIT, CUH_UNIT;
    Array<double, 1> ELUH_OLD_DAY, TUH_OLD_DAY, CUH_OLD_DAY;
    Array<double, 1> ELUH_NEXT_DAY, TUH_NEXT_DAY, CUH_NEXT_DAY;
    Array<double, 1> ELUH_OLD, ELUH_NEXT;
    Array<double, 2> TUH_OLD, TUH_NEXT;
    Array<double, 3> CUH_OLD, CUH_NEXT;

    // External downstream head (as the upstream head)
    Array<std::int32_t, 1> ELDH_UNIT, TDH_UNIT, CDH_UNIT;
    Array<double, 1> ELDH_OLD_DAY, TDH_OLD_DAY, CDH_OLD_DAY;
    Array<double, 1> ELDH_NEXT_DAY, TDH_NEXT_DAY, CDH_NEXT_DAY;
    Array<double, 1> ELDH_OLD, ELDH_NEXT;
    Array<double, 2> TDH_OLD, TDH_NEXT;
    Array<double, 3> CDH_OLD, CDH_NEXT;

    // Gate series (one file; no day in force, no old values)
    std::int32_t GATE_UNIT = 0;
    double GATE_NEXT_DAY = 0.0;
    Array<double, 1> GATE_NEXT;  // NFAMG

    // Constituents that take no value from the constituent input series
    // (short name "AGE"); NCONSTITUENT.
    Array<bool, 1> AGE_CONSTITUENT;

    // Ratio of the concentration series, carried from its computation to
    // its use by the interpolation.
    double CONC_RATIO = 0.0;

    // Values of one concentration record in file order, before they are
    // put at their constituents (NCONSTITUENT), and the line buffer of the
    // end-of-records check; both reused so that the time loop allocates
    // nothing.
    Array<double, 1> RECORD_VALUES;
    std::string line;
};

}  // namespace zv
