/*
 * Steps a water-quality model in the test's own process and sets the mass of each constituent
 * before and after the pass against the loads that crossed the boundaries. A test starts the model
 * once and then calls the step function repeatedly on the same Model, which carries all state
 * between calls. Each step runs the stages in a fixed order and takes its sums immediately around
 * the constituent pass, so the concentrations, geometry and flows belong to the same moment.
 */
#include "quality_decks.h"

#include <algorithm>

#include "driver/startup/startup.h"
#include "driver/state/constituent_index.h"
#include "driver/step/stability_check.h"
#include "driver/step/step_stages.h"
#include "driver/step/time_advance.h"
#include "driver/step/time_loop.h"
#include "input_file_writers.h"
#include "inputs/input_series.h"

namespace zv::test {

// Sets just the five group counts; the other dimensions keep their defaults.
ConstituentIndex quality_index(const DeckQuality& q) {
    Dimensions d;
    d.NGENERIC = q.generic;
    d.NSOLIDS = q.solids;
    d.NCBOD = q.cbod;
    d.NALGAE = q.algae;
    d.NEPIPHYTON = q.epiphyton;
    return constituent_index(d);
}

// The working directory is switched for this call alone, so quality_step has to be given the
// deck's directory again.
std::unique_ptr<Model> start_quality_model(const std::filesystem::path& dir) {
    ScopedCurrentDir here(dir);
    auto m = std::make_unique<Model>();
    start_up(*m);
    return m;
}

double constituent_mass(const Model& m, const View<const double, 3>& field, std::int32_t c,
                        const View<const double, 1>& surface_area) {
    const Grid& g = m.grid;
    double sum = 0.0;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        const std::int32_t kt = g.KTWB(jw);
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
            for (std::int32_t i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
                // A column whose bottom lies above the surface layer has no active cell. Without
                // this test its surface term would still be added.
                if (g.BOTTOM_LAYER(i) < kt) continue;
                // The surface cell takes its area from the caller, because that area differs
                // between the start and the end of the step. At concentration 2, area 15 and
                // length 500 it adds 15000.
                sum += field(kt, i, c) * surface_area(i) * g.SEG_LENGTH(i);
                for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k)
                    sum += field(k, i, c) * g.CELL_AREA(k, i) * g.SEG_LENGTH(i);
            }
        }
    }
    return sum;
}

PassMeasure quality_step(Model& m, const std::filesystem::path& dir, const std::vector<double>& in_concentration) {
    ScopedCurrentDir here(dir);
    RunControl& r = m.run;
    inputs_of_step(m);
    const PassInterval interval = accepted_step(m);
    layer_depths(m);
    heat_pass(m);

    const std::int32_t n = m.dim.NCONSTITUENT;
    PassMeasure p;
    p.dlt = r.DLT;
    // One extra element lets constituent c sit at [c]; element 0 stays zero.
    p.before.assign(static_cast<std::size_t>(n + 1), 0.0);
    p.after = p.in = p.out = p.before;
    const Grid& g = m.grid;
    const Boundaries& b = m.bnd;
    for (std::int32_t c = 1; c <= n; ++c)
        p.before[static_cast<std::size_t>(c)] = constituent_mass(m, m.con.CONC_B, c, g.SURFACE_AREA);
    constituent_pass(m);
    for (std::int32_t c = 1; c <= n; ++c) {
        const auto at = static_cast<std::size_t>(c);
        p.after[at] = constituent_mass(m, m.con.CONC_A, c, g.SURFACE_AREA_NEW);
        // A short vector is allowed: constituents past its end count as having no inflow
        // concentration.
        const double cin = at < in_concentration.size() ? in_concentration[at] : 0.0;
        for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
            const std::int32_t kt = g.KTWB(jw);
            for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
                if (g.UP_FLOW_BOUNDARY(jb) && !g.UP_CHAIN_LINK(jb)) p.in[at] += b.QIN(jb) * cin * r.DLT;
                const std::int32_t sd = g.BR_LAST_SEG(jb);
                if (g.DOWN_FLOW_BOUNDARY(jb)) {
                    for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(sd); ++k)
                        p.out[at] += b.QOUT(k, jb) * m.con.CONC_B(k, sd + 1, c) * r.DLT;
                }
                if (b.DIST_TRIB_ON(jb))
                    for (std::int32_t i = g.CUS(jb); i <= sd; ++i) p.in[at] += b.DIST_TRIB_FLOW(i) * cin * r.DLT;
                if (m.opt.PRECIPITATION_ON(jw))
                    for (std::int32_t i = g.CUS(jb); i <= sd; ++i) p.in[at] += b.PR(i) * cin * r.DLT;
                if (g.DOWN_HEAD_BOUNDARY(jb) && !g.DOWN_HEAD_INTERNAL(jb)) {
                    for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(sd + 1); ++k) {
                        // The sign picks the cell the water comes from: sd when it leaves, sd + 1
                        // when it enters. Inflow therefore lowers the outflow sum: a flow of -2 at
                        // concentration 3 over 100 s adds -600 to out.
                        const double q = m.hyd.DOWN_HEAD_FLOW(k, jb);
                        p.out[at] += q * m.con.CONC_B(k, q >= 0.0 ? sd : sd + 1, c) * r.DLT;
                    }
                }
            }
        }
    }
    // Tributaries bring the inflow concentration; withdrawals take that of
    // the cells of their zone.
    for (std::int32_t c = 1; c <= n; ++c) {
        const auto at = static_cast<std::size_t>(c);
        const double cin = at < in_concentration.size() ? in_concentration[at] : 0.0;
        if (m.opt.TRIBUTARIES_ON)
            for (std::int32_t j = 1; j <= b.NINFLOW_ACTIVE; ++j) p.in[at] += b.QTR(j) * cin * r.DLT;
        if (m.opt.WITHDRAWALS_ON) {
            for (std::int32_t j = 1; j <= b.NOUTFLOW_ACTIVE; ++j) {
                if (b.QWD(j) == 0.0) continue;
                // A withdrawal upstream of the first active segment is taken from that segment:
                // with IWD 2 and CUS 4 the concentrations come from segment 4.
                const std::int32_t i = std::max(b.IWD(j), g.CUS(b.WD_BRANCH(j)));
                for (std::int32_t k = b.WD_ZONE_TOP(j); k <= b.WD_ZONE_BOTTOM(j); ++k)
                    p.out[at] += b.QSW(k, j) * m.con.CONC_B(k, i, c) * r.DLT;
            }
        }
    }
    // These stages complete the step only after all sums are taken, so both masses and the loads
    // are summed over the same layers and segments. JDAY is read after finish_step for the day at
    // the end.
    layer_and_segment_changes(m);
    balances(m);
    finish_step(m, interval);
    p.jday = r.JDAY;
    return p;
}

}  // namespace zv::test
