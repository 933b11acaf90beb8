// Output files, unit numbers, schedules, print selections and the text grids of the listings.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/record_layout.h"
#include "driver/core/text.h"

namespace zv {

struct Outputs {
    // Output file names (R202 to R208)
    Array<Text<72>, 1> SNAPSHOT_FILE;  // NWBODY: snapshot (R202)
    Array<Text<72>, 1> PROFILE_FILE;  // NWBODY: profile (R203)
    Array<Text<72>, 1> VECTOR_FILE;  // NWBODY: vector plot (R204)
    Array<Text<72>, 1> CONTOUR_FILE;  // NWBODY: contour (R205)
    Array<Text<72>, 1> SPREADSHEET_FILE;  // NWBODY: spreadsheet (R206)
    Array<Text<72>, 1> FLUX_FILE;  // NWBODY: kinetic fluxes (R207)
    Text<72> TIME_SERIES_BASE_NAME;  // base of the time-series file names (R208)

    // Unit numbers
    std::int32_t NEXT_UNIT = 0;  // next free unit of the numbered files
    std::int32_t GRAPH_UNIT = 0;  // unit of "graph.npt"
    Array<std::int32_t, 1> WB_INPUT_UNITS;  // NWBODY: unit of the bathymetry file
    Array<std::int32_t, 1> VERTICAL_PROFILE_UNITS;  // NWBODY: unit of the vertical-profile file
    // NWBODY: unit of the longitudinal-profile file
    Array<std::int32_t, 1> LONGITUDINAL_PROFILE_UNITS;
    // NWBODY x 7: output units by column: snapshot, profile, vector, contour, spreadsheet, flux,
    // spare
    Array<std::int32_t, 2> WB_OUTPUT_UNITS;
    View<std::int32_t, 1> SNAPSHOT_UNIT;  // WB_OUTPUT_UNITS column 1
    View<std::int32_t, 1> PROFILE_UNIT;  // column 2
    View<std::int32_t, 1> VECTOR_UNIT;  // column 3
    View<std::int32_t, 1> CONTOUR_UNIT;  // column 4
    View<std::int32_t, 1> SPREADSHEET_UNIT;  // column 5
    View<std::int32_t, 1> FLUX_UNIT;  // column 6
    // NTIMESERIES: unit of each time-series station (allocated apart from the model arrays)
    Array<std::int32_t, 1> TIMESERIES_UNITS;
    // NWITHDRAWAL_OUT x 4: units of each withdrawal-output segment: qwo, two, cwo, dwo (allocated
    // apart from the model arrays)
    Array<std::int32_t, 2> SEG_OUTPUT_UNITS;

    // Per-waterbody schedules (R063 to R103)
    Array<std::int32_t, 1> SNAPSHOT_DATE_COUNT;  // NWBODY: listed snapshot dates
    Array<double, 2> SNAPSHOT_DATES;  // NDATEMAX x NWBODY: snapshot dates
    Array<double, 2> SNAPSHOT_FREQ;  // NDATEMAX x NWBODY: snapshot frequencies
    Array<double, 1> SNAPSHOT_NEXT;  // NWBODY: next snapshot day
    Array<std::int32_t, 1> SNAPSHOT_INDEX;  // NWBODY: snapshot date index
    Array<std::int32_t, 1> SCREEN_DATE_COUNT;  // NWBODY: listed console-line dates
    Array<double, 2> SCREEN_DATES;  // NDATEMAX x NWBODY: console-line dates
    Array<double, 2> SCREEN_FREQ;  // NDATEMAX x NWBODY: console-line frequencies
    Array<double, 1> SCREEN_NEXT;  // NWBODY: next console-line day
    Array<std::int32_t, 1> SCREEN_INDEX;  // NWBODY: console-line date index
    Array<std::int32_t, 1> PROFILE_DATE_COUNT;  // NWBODY: listed profile dates
    Array<double, 2> PROFILE_DATES;  // NDATEMAX x NWBODY: profile dates
    Array<double, 2> PROFILE_FREQ;  // NDATEMAX x NWBODY: profile frequencies
    Array<double, 1> PROFILE_NEXT;  // NWBODY: next profile day
    Array<std::int32_t, 1> PROFILE_INDEX;  // NWBODY: profile date index
    Array<std::int32_t, 1> SPREADSHEET_DATE_COUNT;  // NWBODY: listed spreadsheet dates
    Array<double, 2> SPREADSHEET_DATES;  // NDATEMAX x NWBODY: spreadsheet dates
    Array<double, 2> SPREADSHEET_FREQ;  // NDATEMAX x NWBODY: spreadsheet frequencies
    Array<double, 1> SPREADSHEET_NEXT;  // NWBODY: next spreadsheet day
    Array<std::int32_t, 1> SPREADSHEET_INDEX;  // NWBODY: spreadsheet date index
    Array<std::int32_t, 1> VECTOR_DATE_COUNT;  // NWBODY: listed vector-plot dates
    Array<double, 2> VECTOR_DATES;  // NDATEMAX x NWBODY: vector-plot dates
    Array<double, 2> VECTOR_FREQ;  // NDATEMAX x NWBODY: vector-plot frequencies
    Array<double, 1> VECTOR_NEXT;  // NWBODY: next vector-plot day
    Array<std::int32_t, 1> VECTOR_INDEX;  // NWBODY: vector-plot date index
    Array<std::int32_t, 1> CONTOUR_DATE_COUNT;  // NWBODY: listed contour dates
    Array<double, 2> CONTOUR_DATES;  // NDATEMAX x NWBODY: contour dates
    Array<double, 2> CONTOUR_FREQ;  // NDATEMAX x NWBODY: contour frequencies
    Array<double, 1> CONTOUR_NEXT;  // NWBODY: next contour day
    Array<std::int32_t, 1> CONTOUR_INDEX;  // NWBODY: contour date index
    Array<std::int32_t, 1> FLUX_DATE_COUNT;  // NWBODY: listed flux dates
    Array<double, 2> FLUX_DATES;  // NDATEMAX x NWBODY: flux dates
    Array<double, 2> FLUX_FREQ;  // NDATEMAX x NWBODY: flux frequencies
    Array<double, 1> FLUX_NEXT;  // NWBODY: next flux day
    Array<std::int32_t, 1> FLUX_INDEX;  // NWBODY: flux date index

    // Run-wide schedules (R104 to R115)
    std::int32_t TS_DATE_COUNT = 0;  // listed time-series dates
    Array<double, 1> TS_DATES;  // NDATEMAX: time-series dates
    Array<double, 1> TS_FREQ;  // NDATEMAX: time-series frequencies
    double TIME_SERIES_NEXT = 0.0;  // next time-series day
    std::int32_t TIME_SERIES_INDEX = 0;  // time-series date index
    Array<std::int32_t, 1> TS_SEGS;  // NSEGMENT*NLAYER: segment of each time-series station
    Array<double, 1> TS_DEPTHS;  // NSEGMENT*NLAYER: depth of each station
    std::int32_t WITHDRAWAL_OUT_DATE_COUNT = 0;  // listed withdrawal-output dates
    Array<double, 1> WITHDRAWAL_OUT_DATES;  // NDATEMAX: withdrawal-output dates
    Array<double, 1> WITHDRAWAL_OUT_FREQ;  // NDATEMAX: withdrawal-output frequencies
    double WITHDRAWAL_OUT_NEXT = 0.0;  // next withdrawal-output day
    std::int32_t WITHDRAWAL_OUT_INDEX = 0;  // withdrawal-output date index
    // NSEGMENT*NLAYER: segments whose withdrawals are written
    Array<std::int32_t, 1> WITHDRAWAL_OUT_SEGS;
    std::int32_t RESTART_DATE_COUNT = 0;  // listed restart dates
    Array<double, 1> RESTART_DATES;  // NDATEMAX: restart dates
    Array<double, 1> RESTART_FREQ;  // NDATEMAX: restart frequencies
    double RESTART_OUT_NEXT = 0.0;  // next restart day
    std::int32_t RESTART_OUT_INDEX = 0;  // restart date index

    // Segment lists of the per-waterbody outputs
    Array<std::int32_t, 1> SNAPSHOT_SEG_COUNT;  // NWBODY: listed snapshot segments
    // NSEGMENT x NWBODY: snapshot segments [also SNAPSHOT_SEGMENTS]
    Array<std::int32_t, 2> SNAPSHOT_SEGS;
    // NWBODY: first printed position [also SNAPSHOT_FIRST]
    Array<std::int32_t, 1> SNAPSHOT_FIRST_POS;
    // NSEGMENT x NWBODY: positions upstream of the current upstream segment [also
    // SNAPSHOT_SKIP_LIST]
    Array<std::int32_t, 2> SNAPSHOT_INACTIVE_POS;
    // NWBODY: their number [also SNAPSHOT_SKIP_COUNT]
    Array<std::int32_t, 1> SNAPSHOT_INACTIVE_COUNT;
    // NWBODY: deepest bottom layer of the snapshot segments
    Array<std::int32_t, 1> SNAPSHOT_MAX_BOTTOM;
    Array<std::int32_t, 1> PROFILE_SEG_COUNT;  // NWBODY: listed profile segments
    Array<std::int32_t, 2> PROFILE_SEGS;  // NSEGMENT x NWBODY: profile segments
    Array<std::int32_t, 1> SPREADSHEET_SEG_COUNT;  // NWBODY: listed spreadsheet segments
    Array<std::int32_t, 2> SPREADSHEET_SEGS;  // NSEGMENT x NWBODY: spreadsheet segments

    // Print selections
    // NCONSTITUENT x NWBODY: "      ON": constituent printed (R125)
    Array<Text<8>, 2> CONST_OUTPUT_WORD;
    // NCONSTITUENT x NWBODY: constituent printed for the waterbody [also PRINT_CWB_1]
    Array<bool, 2> CONST_PRINT;
    // NDERIVED x NWBODY: derived constituent printed [also PRINT_D23WB_1]
    Array<bool, 2> DERIVED_PRINT;
    Array<std::int32_t, 1> DERIVED_COUNT;  // NWBODY: derived constituents selected
    Array<std::int32_t, 2> DERIVED_LIST;  // NDERIVED x NWBODY: the selected derived constituents
    // NHYDROOUT x NWBODY: "      ON": hydrodynamic quantity printed (R062)
    Array<Text<8>, 2> HYDRO_OUTPUT_WORD;
    // NHYDROOUT x NWBODY: hydrodynamic quantity printed [also PRINT_H15WB_1]
    Array<bool, 2> HYDRO_PRINT;
    Array<Text<43>, 1> HYDRO_NAME;  // NHYDROOUT: name from "graph.npt"
    Array<Text<9>, 1> HYDRO_CODE;  // NHYDROOUT: print layout from "graph.npt", left-justified
    Array<double, 1> HYDRO_GRAPH_VALUE_1;  // NHYDROOUT: first real of the "graph.npt" line, unused
    Array<double, 1> HYDRO_GRAPH_VALUE_2;  // NHYDROOUT: second real of the "graph.npt" line, unused
    Array<Text<8>, 1> HYDRO_GRAPH_WORD;  // NHYDROOUT: word of the "graph.npt" line, unused
    Array<bool, 2> EPI_PRINT;  // NWBODY x NEPDIM: epiphyton group printed [also PRINT_WBEPI_1]
    // NALGAE: limiting factors of the algal group printed [also PRINT_ALG_1]
    Array<bool, 1> ALG_LIMIT_PRINT;
    Array<bool, 1> SEDIMENT_PRINT;  // NWBODY: sediment page of the snapshot [also PRINT_WB_2]

    // Listings and plot files
    // NLAYER x NSEGMENT: cell texts of the snapshot pages and the flux grid [also PRINT_LSEG_1]
    Array<Text<10>, 2> CELL_TEXT;
    // NLAYER x NSEGMENT: cell texts of the limiting-factor pages [also PRINT_LSEG_2]
    Array<Text<10>, 2> LIMIT_TEXT;
    // max(NLAYER, 2 NINFLOWPOINTS, 3 NCONSTITUENT + 1, 2 NBRANCH): work list of the snapshot
    // records whose items alternate between arrays or are computed (pairs, name-value-unit
    // triples, layer numbers); filled per record, so the time loop allocates nothing
    Array<io::Item, 1> SNAPSHOT_ITEMS;
    // 2 NSEGMENT + 3: work list of the profile, spreadsheet, vector-plot and contour records
    // (driver/outputs/profile_files.h), filled per record
    Array<io::Item, 1> FILE_ITEMS;
    // max(NLAYER, NSEGMENT): the computed values of one such record (products with the output
    // multipliers, elevations)
    Array<double, 1> FILE_VALUES;
    Array<Text<10>, 2> SPREADSHEET_CELLS;  // NLAYER x NSEGMENT: value texts of the spreadsheet
    Array<Text<8>, 1> SPREADSHEET_LABELS;  // NSEGMENT: "Seg_" and the segment number
    std::int32_t PAGE_LINES = 0;  // lines of the current snapshot page
    bool FLUX_PAGE_NEW = false;  // the next text flux grid starts with the title
    std::int32_t FLUX_LINE_COUNT = 0;  // lines of the current flux page
    Array<std::int32_t, 1> PROFILE_COUNT;  // NWBODY: dated profiles written
    std::int32_t PROFILE_TIME_COUNT = 0;  // profile times of the file being opened
    Text<2> TEMP_UNIT;  // degree sign and "C"
    Text<1> ESC_CHAR;  // escape character of the printer strings
    std::int32_t DAY_STAMP = 0;  // day of the daily temperature records
    Array<double, 1> DAILY_MAX_SURFACE_T;  // NSEGMENT: daily maximum surface temperature
    Array<double, 1> DAILY_MAX_VOLUME_T;  // NSEGMENT: daily maximum volume-weighted temperature
    Array<double, 1> DAILY_MAX_FLOW_T;  // NSEGMENT: daily maximum flow-weighted temperature

    // Work storage of the time-series and withdrawal records, filled per
    // record so that the time loop allocates nothing
    // NCONSTITUENT + NEPDIM + NDERIVED: value texts of one time-series record
    Array<Text<10>, 1> TS_VALUE_TEXT;
    // max(NCONSTITUENT, NDERIVED): value texts of one withdrawal record
    Array<Text<8>, 1> WO_VALUE_TEXT;
    Array<double, 1> WO_CONC_SUM;  // NCONSTITUENT: flow-weighted concentration sums of a segment
    Array<double, 1> WO_POINT_CONC;  // NCONSTITUENT: the same sums of one outflow point
    Array<double, 1> WO_DERIVED_SUM;  // NDERIVED: flow-weighted derived sums of a segment
    Array<double, 1> WO_POINT_DERIVED;  // NDERIVED: the same sums of one outflow point
};

}  // namespace zv
