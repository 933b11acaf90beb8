/*
 * Ends a run in one of two ways. On the normal path normal_termination has the statistics written
 * while the snapshot units are still open, closes the output units, disposes of the message files
 * and returns 0. On the fatal path a report takes the current branch, waterbody and day from the
 * model's run state, writes them to ERROR_UNIT and leaves through abnormal_stop, whose exception
 * carries status 1. Nothing after a report call runs, so each report has to be complete before
 * that throw.
 */
#include "driver/outputs/run_end.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "driver/core/console.h"
#include "driver/core/fatal.h"
#include "driver/core/message_text.h"
#include "driver/core/record_layout.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/step_stages.h"

namespace zv {

namespace {

void close_if_on(FileUnits& units, bool on, std::int32_t unit) {
    if (on) units.close(unit);
}

// The elevation of the top of layer k at segment i, or NaN (printed as such)
// for a layer outside the grid.
double layer_elevation_or_nan(const Model& m, std::int32_t k, std::int32_t i) {
    // The layer numbers come straight from the model state, so they are tested before the lookup.
    // The segment i is not, and must be valid on entry.
    if (k < 1 || k > m.dim.NLAYER) return std::numeric_limits<double>::quiet_NaN();
    return m.grid.LAYER_ELEVATION(k, i);
}

}  // namespace

int normal_termination(Model& m) {
    const Options& o = m.opt;
    const Outputs& out = m.out;
    for_each_waterbody(m, [&](std::int32_t jw) {
        if (o.SNAPSHOT_ON(jw)) {
            // Statistics go first because they belong at the end of the snapshot file, which the
            // next line closes.
            run_statistics(m);
            m.units.close(out.SNAPSHOT_UNIT(jw));
        }
        close_if_on(m.units, o.VECTOR_ON(jw), out.VECTOR_UNIT(jw));
        close_if_on(m.units, o.PROFILE_ON(jw), out.PROFILE_UNIT(jw));
        close_if_on(m.units, o.SPREADSHEET_ON(jw), out.SPREADSHEET_UNIT(jw));
        close_if_on(m.units, o.CONTOUR_ON(jw), out.CONTOUR_UNIT(jw));
    });
    if (o.TIME_SERIES_ON) {
        // The smaller count wins, so a unit table shorter than NTIMESERIES is not read past its
        // end: 5 stations with 3 units close 3.
        const std::int32_t stations =
            std::min(m.dim.NTIMESERIES, static_cast<std::int32_t>(out.TIMESERIES_UNITS.size()));
        for (std::int32_t j = 1; j <= stations; ++j) m.units.close(out.TIMESERIES_UNITS(j));
    }
    m.units.close(WARNING_UNIT, !m.run.WARNINGS_WRITTEN);
    m.units.close(ERROR_UNIT, true);
    write_console(io::format("(/A)", {io::val(kNormalTermination)}));
    return 0;
}

void unstable_water_surface(FileUnits& units, const Model& m, const NonFiniteValue* cause) {
    const RunControl& r = m.run;
    const Grid& g = m.grid;
    // Wording for a null cause. Both versions end in "at iteration " because NIT is printed
    // straight after.
    std::string what = ", negative surface layer thickness using minimum timestep at iteration ";
    if (cause) {
        what = cat(", ", cause->quantity, " ", io::format("(F0.3)", {io::val(cause->value)}),
                   " (not finite)");
        what += cause->layer > 0 ? cat(" in layer ", cause->layer, " of segment ", cause->segment)
                                 : cat(" in segment ", cause->segment);
        what += cat(" using timestep ",
                    io::format("(F0.3)", {io::val(r.DLT)}), " s at iteration ");
    }
    io::write(units, ERROR_UNIT, "(A,F0.3/A,I0)",
              {io::val("Unstable water surface elevation on day "), io::val(r.JDAY), io::val(what),
               io::val(r.NIT)});
    io::write(units, ERROR_UNIT, "(A)",
              {io::val("Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m")});
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = g.KTWB(r.CUR_WB);
    for (std::int32_t i = g.CUS(jb) - 1; i <= g.BR_LAST_SEG(jb) + 1; ++i) {
        // A positive Z puts the surface below the top of layer kt: top 100.0, Z 0.5 and slope
        // factor 1 give 99.5. A NaN from either lookup carries into the difference, and the row is
        // still written.
        const double surface = layer_elevation_or_nan(m, kt, i) - m.hyd.Z(i) * g.BR_SLOPE_FACTOR(jb);
        const double bottom = layer_elevation_or_nan(m, g.BOTTOM_LAYER(i), i);
        io::write(units, ERROR_UNIT, "(T6,I3,T21,F8.3,T47,F8.3,T69,F8.3)",
                  {io::val(i), io::val(surface), io::val(bottom), io::val(surface - bottom)});
    }
    abnormal_stop();
}

void insufficient_segments(FileUnits& units, const Model& m) {
    const RunControl& r = m.run;
    const Grid& g = m.grid;
    io::write(units, ERROR_UNIT, "(A,I0/A,F0.2,A,I0)",
              {io::val("Fatal error - insufficient segments in branch "), io::val(r.CUR_BR),
               io::val("Julian day = "), io::val(r.JDAY), io::val(" water surface layer = "),
               io::val(r.KT)});
    const std::int32_t lowest = g.LOWEST_SURFACE_SEGMENT(r.CUR_WB);
    // Outside 1 to NSEGMENT the lowest segment cannot index BOTTOM_LAYER, and the report shows
    // layer 0.
    const std::int32_t bottom = lowest >= 1 && lowest <= m.dim.NSEGMENT ? g.BOTTOM_LAYER(lowest) : 0;
    io::write(units, ERROR_UNIT, "(2(A,I0))",
              {io::val("Minimum water surface located at segment "), io::val(lowest),
               io::val(" with a bottom layer at "), io::val(bottom)});
    abnormal_stop();
}

void abnormal_stop() { throw FatalError(std::string(kAbnormalTermination), 1); }

}  // namespace zv
