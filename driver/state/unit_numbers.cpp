/*
 * Hands out file unit numbers from one running counter, NEXT_UNIT, which skips the fixed units.
 * assign_input_units resets the counter and must run first; assign_output_units carries on from
 * wherever it then stands, so units taken in between stay unique.
 */
#include "driver/state/unit_numbers.h"

#include "driver/state/model.h"
#include "driver/state/storage.h"

namespace zv {

// A new fixed unit needs a case here, otherwise next_free_unit can give its number to a second
// file.
bool is_fixed_unit(std::int32_t unit) {
    switch (unit) {
        case CONTROL_UNIT:
        case RESTART_IN_UNIT:
        case RESTART_OUT_UNIT:
        case WARNING_UNIT:
        case ERROR_UNIT:
        case CULVERT_WARNING_UNIT:
        case SURFACE_TEMPERATURE_UNIT:
        case VOLUME_TEMPERATURE_UNIT:
        case FLOW_TEMPERATURE_UNIT:
            return true;
        default:
            return false;
    }
}

// With `next` at 990 the loop passes 990, 991 and 992, returns 993 and leaves 994.
std::int32_t next_free_unit(std::int32_t& next) {
    while (is_fixed_unit(next)) ++next;
    return next++;
}

void assign_input_units(Model& m) {
    Outputs& o = m.out;
    o.NEXT_UNIT = FIRST_NUMBERED_UNIT;
    // Two waterbodies take 40 to 45, the graph file 46, and NEXT_UNIT is left at 47.
    for (int w = 1; w <= m.dim.NWBODY; ++w) {
        o.WB_INPUT_UNITS(w) = next_free_unit(o.NEXT_UNIT);
        o.VERTICAL_PROFILE_UNITS(w) = next_free_unit(o.NEXT_UNIT);
        o.LONGITUDINAL_PROFILE_UNITS(w) = next_free_unit(o.NEXT_UNIT);
    }
    o.GRAPH_UNIT = next_free_unit(o.NEXT_UNIT);
}

void assign_output_units(Model& m) {
    const StorageExtents n(m.dim);
    Outputs& o = m.out;
    StorageAllocator a;
    a(o.TIMESERIES_UNITS, "TIMESERIES_UNITS", n.NTS);
    a(o.SEG_OUTPUT_UNITS, "SEG_OUTPUT_UNITS", n.NWO, Extent::fixed(NSEG_OUTPUT_COLUMNS));

    for (int c = 1; c <= NWB_OUTPUT_COLUMNS; ++c)
        for (int w = 1; w <= m.dim.NWBODY; ++w) o.WB_OUTPUT_UNITS(w, c) = next_free_unit(o.NEXT_UNIT);
    for (int j = 1; j <= m.dim.NTIMESERIES; ++j) o.TIMESERIES_UNITS(j) = next_free_unit(o.NEXT_UNIT);
    // The segment is the outer loop here, unlike the waterbody columns above; swapping the loops
    // would renumber the files.
    for (int j = 1; j <= m.dim.NWITHDRAWAL_OUT; ++j)
        for (int c = 1; c <= NSEG_OUTPUT_COLUMNS; ++c)
            o.SEG_OUTPUT_UNITS(j, c) = next_free_unit(o.NEXT_UNIT);
}

}  // namespace zv
