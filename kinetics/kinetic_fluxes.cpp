/*
 * Integrates the selected fluxes of one waterbody over time by adding rate times volume times step
 * to running totals, which are not cleared here, so it belongs once in each step after the rates
 * are set.
 */
#include "kinetics/kinetic_fluxes.h"

#include <cstdint>

#include "driver/state/model.h"

namespace zv {

void ACCUMULATE_KINETIC_FLUXES(Model& m) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    Constituents& q = m.con;
    const std::int32_t jw = r.CUR_WB;
    r.KT = g.KTWB(jw);
    const std::int32_t kt = r.KT;
    const std::int32_t first = g.CUS(g.WB_FIRST_BRANCH(jw));
    const std::int32_t last = g.BR_LAST_SEG(g.WB_LAST_BRANCH(jw));
    const double dlt = r.DLT;
    for (std::int32_t n = 1; n <= q.FLUX_SELECTED_COUNT(jw); ++n) {
        const std::int32_t f = q.FLUX_SELECTED(n, jw);
        for (r.I = first; r.I <= last; ++r.I) {
            const std::int32_t i = r.I;
            // The surface line below is outside the layer loop, so without this test it would add
            // to a segment that has no cells.
            if (g.BOTTOM_LAYER(i) < kt) continue;
            // A rate of 1e-6 in 5000 m^3 over 100 s adds 0.5.
            q.KFLUX(kt, i, f) += q.KFLUX_RATE(kt, i, f) * g.SURFACE_VOLUME(i) * dlt;
            for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k)
                q.KFLUX(k, i, f) += q.KFLUX_RATE(k, i, f) * g.CELL_VOLUME(k, i) * dlt;
        }
    }
}

}  // namespace zv
