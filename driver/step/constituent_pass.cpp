/*
 * Builds the sources of each active constituent branch by branch, then transports them. Kinetics
 * fill CONC_SOURCE, a rate per unit volume, while the load functions add g/s into CONC_SOURCE_B,
 * and a slice of these arrays is one constituent over all layers and segments. Control comes in
 * through constituent_pass_of_step, and the per-branch functions take no indices: they read
 * CUR_WB, CUR_BR, KT, SEG_UP and SEG_DOWN, which the sweep must have set. The heat pass of the
 * same step has to come first, since the transport reuses its vertical system.
 */
#include "driver/step/constituent_pass.h"

#include <algorithm>
#include <cmath>

#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/state/views.h"
#include "driver/step/heat_pass.h"
#include "driver/step/hydrodynamics/head_interface_calls.h"
#include "heat_transport/transport.h"
#include "kinetics/carbonate.h"
#include "kinetics/constituent_kinetics.h"
#include "kinetics/derived_constituents.h"
#include "kinetics/epiphyton.h"
#include "kinetics/kinetic_fluxes.h"
#include "kinetics/nutrient_kinetics.h"
#include "kinetics/organic_matter_kinetics.h"
#include "kinetics/oxygen_carbon_kinetics.h"
#include "kinetics/rate_multipliers.h"
#include "kinetics/rate_terms.h"
#include "kinetics/sediment.h"

namespace zv {

namespace {

constexpr double kPressureLapse = 2.257336343115124e-05;  // per metre of elevation
constexpr double kPressureExponent = 5.25;

}  // namespace

// The ratio is 1 at e = 0; at 1000 m the base is about 0.9774 and the result about 0.887. Above
// roughly 44300 m the base is negative, and pow with this fractional exponent gives NaN.
double pressure_factor(double e) { return std::pow(1.0 - kPressureLapse * e, kPressureExponent); }

// ---- Loads ----------------------------------------------------------------------

void inflow_point_load(View<double, 2> source, const View<const double, 2>& cell, const View<const double, 1>& fraction,
                       double q, double cq, std::int32_t i, std::int32_t top, std::int32_t low) {
    // The sign of q stays in the product, so one += serves both directions. With fraction(k) =
    // 0.25, q = 2 and cq = 5 add 2.5 g/s; q = -2 and a cell at 4 add -2 g/s. Nothing is added when
    // low < top.
    for (std::int32_t k = top; k <= low; ++k) source(k, i) += (q < 0.0 ? cell(k, i) : cq) * q * fraction(k);
}

void withdrawal_load(View<double, 2> source, const View<const double, 2>& c, const View<const double, 1>& qsw,
                     std::int32_t i, std::int32_t top, std::int32_t low) {
    // A positive qsw(k) takes water out, hence the minus sign; qsw already holds the flow of each
    // layer, so no share is applied.
    for (std::int32_t k = top; k <= low; ++k) source(k, i) += -c(k, i) * qsw(k);
}

void upstream_head_load(View<double, 2> source, View<double, 1> face, const View<const double, 2>& c,
                        const View<const double, 1>& flow, std::int32_t su, std::int32_t kt, std::int32_t kb,
                        std::int32_t kb_face) {
    for (std::int32_t k = kt; k <= kb; ++k) {
        // Layers below kb_face still get a value, so face(k) is overwritten with zero and does not
        // keep an older load. With kb = 12 and kb_face = 10, flow(11) and flow(12) are not read.
        const double q = k <= kb_face ? flow(k) : 0.0;
        face(k) = c(k, q >= 0.0 ? su - 1 : su) * q;
        source(k, su) += face(k);
    }
}

void downstream_head_load(View<double, 2> source, View<double, 1> face, const View<const double, 2>& c,
                          const View<const double, 1>& flow, std::int32_t sd, std::int32_t kt, std::int32_t kb) {
    for (std::int32_t k = kt; k <= kb; ++k) {
        // Positive flow runs from sd to sd + 1, so the face load is a loss to sd. For flow(k) = -3
        // and a concentration of 2 in sd + 1, face(k) is -6 and the cell in sd gains 6 g/s.
        face(k) = c(k, flow(k) >= 0.0 ? sd : sd + 1) * flow(k);
        source(k, sd) += -face(k);
    }
}

// ---- Kinetics -------------------------------------------------------------------

void dispatch_constituent_kinetics(Model& m, std::int32_t c) {
    // The first match wins, so the single indices are tested before the group ranges. A range is
    // turned into a group number counted from 1: c = IDX_ALG_FIRST + 2 calls ALGAL_KINETICS with
    // 3. A group whose last index is below its first matches nothing, and an index that fits no
    // case leaves its source rate as it was.
    const ConstituentIndex& x = m.idx;
    if (c == x.IDX_PO4) PO4_KINETICS(m);
    else if (c == x.IDX_NH4) NH4_KINETICS(m);
    else if (c == x.IDX_NO3) NO3_KINETICS(m);
    else if (c == x.IDX_DSI) DSI_KINETICS(m);
    else if (c == x.IDX_PBSI) PBSI_KINETICS(m);
    else if (c == x.IDX_FE) FE_KINETICS(m);
    else if (c == x.IDX_LDOM) LDOM_KINETICS(m);
    else if (c == x.IDX_RDOM) RDOM_KINETICS(m);
    else if (c == x.IDX_LPOM) LPOM_KINETICS(m);
    else if (c == x.IDX_RPOM) RPOM_KINETICS(m);
    else if (c == x.IDX_DO) DO_KINETICS(m);
    else if (c >= 2 && c <= x.IDX_GEN_LAST) GENERIC_CONSTITUENT_KINETICS(m, c - 1);
    else if (c >= x.IDX_SS_FIRST && c <= x.IDX_SS_LAST) SUSPENDED_SOLIDS_KINETICS(m, c - x.IDX_SS_FIRST + 1);
    else if (c >= x.IDX_ALG_FIRST && c <= x.IDX_ALG_LAST) ALGAL_KINETICS(m, c - x.IDX_ALG_FIRST + 1);
    else if (c >= x.IDX_CBOD_FIRST && c <= x.IDX_CBOD_LAST) CBOD_KINETICS(m, c - x.IDX_CBOD_FIRST + 1);
}

void constituent_kinetics_of_branch(Model& m) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    Constituents& q = m.con;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR;
    if (r.KINETICS_DUE) {
        // One segment stands for the whole branch, by integer division: segments 2 to 9 give 5.
        // The water surface there is the layer elevation less Z times the slope factor, so a
        // larger Z means a lower surface. PRESSURE_FACTOR is a single value shared by all branches
        // and has to be set anew before the kinetics of each.
        const std::int32_t mid = (r.SEG_UP + r.SEG_DOWN) / 2;
        q.PRESSURE_FACTOR =
            pressure_factor(g.LAYER_ELEVATION(r.KT, mid) - m.hyd.Z(mid) * g.BR_SLOPE_FACTOR(jb));
        if (m.opt.RATES_DUE) {
            KINETIC_TEMPERATURE_MULTIPLIERS(m);
            KINETIC_RATE_TERMS(m);
        }
        // The epiphyton rates of this step before the operations that
        // exchange with the epiphyton; their biomass moves after them.
        for (std::int32_t e = 1; e <= m.dim.NEPIPHYTON; ++e)
            if (m.opt.EPIPHYTON_ON(jw, e)) epiphyton_rates(m, e);
        // CUR_CON is set before each call because most operations receive only the model, without
        // the constituent index.
        for (std::int32_t n = 1; n <= q.N_ACTIVE; ++n) {
            r.CUR_CON = q.ACTIVE_INDEX(n);
            dispatch_constituent_kinetics(m, r.CUR_CON);
        }
        // The dispatch has no case for inorganic carbon, so its source is formed here, once the
        // loop has run the operations of the other constituents.
        if (m.opt.PH_CARBONATE_ON(jw)) {
            TIC_KINETICS(m);
            PH_CARBONATE_SPECIES(m);
        }
    }
    if (m.opt.SEDIMENT_ON(jw)) SEDIMENT_KINETICS(m);
    for (std::int32_t e = 1; e <= m.dim.NEPIPHYTON; ++e) {
        if (!m.opt.EPIPHYTON_ON(jw, e)) continue;
        // On a kinetics step epiphyton_rates has already run above, so only the advance is left;
        // on other steps no rates were formed here and EPIPHYTON_KINETICS is called instead.
        if (r.KINETICS_DUE)
            advance_epiphyton(m, e);
        else
            EPIPHYTON_KINETICS(m, e);
    }
}

// ---- Boundary loads ---------------------------------------------------------------

namespace {

// The loads of constituent c for the current branch, in the order of the
// flows: inflow points, distributed tributary, withdrawals, precipitation,
// branch inflow and outflow, the head faces.
void loads_of_constituent(Model& m, std::int32_t c) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    const Boundaries& b = m.bnd;
    Hydrodynamics& h = m.hyd;
    Constituents& q = m.con;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR, kt = r.KT;
    const std::int32_t su = r.SEG_UP, sd = r.SEG_DOWN;
    const double dlt = r.DLT;
    // Loads are formed before this step's transport, so "after" is what CONC_A holds ahead of that
    // transport and not the result of this step.
    View<double, 2> source = q.CONC_SOURCE_B.slice(c);
    const View<const double, 2> before = q.CONC_B.slice(c);
    const View<const double, 2> after = q.CONC_A.slice(c);

    if (m.opt.TRIBUTARIES_ON) {
        for (std::int32_t j = 1; j <= b.NINFLOW_ACTIVE; ++j) {
            if (b.TRIB_BRANCH(j) != jb) continue;
            // An inflow point upstream of the first active segment enters at that segment: ITR = 3
            // with CUS = 5 loads column 5. Withdrawals below are moved the same way.
            const std::int32_t i = std::max(b.ITR(j), g.CUS(jb));
            inflow_point_load(source, after, b.TRIB_FRACTION.slice(j), b.QTR(j), b.CTR(c, j), i, b.TRIB_LAYER_TOP(j),
                              b.TRIB_LAYER_LOW(j));
        }
    }
    if (b.DIST_TRIB_ON(jb)) {
        // The direction is judged segment by segment, and the whole load goes to the surface
        // layer, as precipitation does.
        for (std::int32_t i = su; i <= sd; ++i) {
            const double flow = b.DIST_TRIB_FLOW(i);
            source(kt, i) += (flow < 0.0 ? after(kt, i) : b.CDT(c, jb)) * flow;
        }
    }
    if (m.opt.WITHDRAWALS_ON) {
        for (std::int32_t j = 1; j <= b.NOUTFLOW_ACTIVE; ++j) {
            if (b.QWD(j) == 0.0 || b.WD_BRANCH(j) != jb) continue;
            const std::int32_t i = std::max(b.IWD(j), g.CUS(jb));
            withdrawal_load(source, before, b.QSW.slice(j), i, b.WD_ZONE_TOP(j), b.WD_ZONE_BOTTOM(j));
        }
    }
    if (m.opt.PRECIPITATION_ON(jw)) {
        for (std::int32_t i = su; i <= sd; ++i) source(kt, i) += b.CPR(c, jb) * b.PR(i);
    }
    if (g.UP_FLOW_BOUNDARY(jb)) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(su); ++k) {
            double x = 0.0;
            // Reversal is tested before the chain link and so takes precedence over it. On a chain
            // link the flow is the velocity at su - 1 times BHRKT1 in the surface layer or BHR
            // below it, and its sign picks the upwind cell.
            if (b.TRANSFER_IN_REVERSE(jb)) {
                // The transfer draws the water out through this end: it
                // leaves at the concentration of the cell, as its heat does.
                x = b.QIN_FRACTION(k, jb) * b.QIN(jb) * before(k, su);
            } else if (g.UP_CHAIN_LINK(jb)) {
                const double u = h.U(k, su - 1);
                const double f = u * (k == kt ? g.BHRKT1(su - 1) : g.BHR(k, su - 1));
                x = f * (u >= 0.0 ? before(k, su - 1) : before(k, su));
            } else {
                x = b.QIN_FRACTION(k, jb) * b.QIN(jb) * b.CIN(c, jb);
            }
            source(k, su) += x;
        }
    }
    if (g.DOWN_FLOW_BOUNDARY(jb)) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(sd); ++k) source(k, sd) += -b.QOUT(k, jb) * before(k, sd + 1);
    }
    if (g.UP_HEAD_BOUNDARY(jb)) {
        upstream_head_load(source, h.HEAD_LCBR_1.slice(jb).slice(c), before, h.UP_HEAD_FLOW.slice(jb), su, kt,
                           g.BOTTOM_LAYER(su), g.BOTTOM_LAYER(su - 1));
    }
    if (g.UP_HEAD_INTERNAL(jb)) {
        const std::int32_t lb = g.UP_LINKED_BRANCH(jb);
        // True when the two branches meet end to end. If jb starts at segment 5 with head segment
        // 3, and lb ends at 3 with downstream head segment 5, no load is added here.
        const bool both_ways = g.BR_UP_HEAD_SEG(jb) == g.BR_LAST_SEG(lb) && g.BR_DOWN_HEAD_SEG(lb) == g.BR_FIRST_SEG(jb);
        if (!both_ways) {
            // Within one waterbody both branches share the surface layer kt, so the linked column
            // can be loaded directly. Dividing by dlt turns an amount per step into g/s: 120 g
            // over 60 s takes 2 g/s from that segment.
            if (g.WB_FIRST_BRANCH(jw) <= lb && lb <= g.WB_LAST_BRANCH(jw)) {
                r.I = g.BR_UP_HEAD_SEG(jb);
                for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(su - 1); ++k)
                    source(k, r.I) -= h.HEAD_LCBR_2(k, c, jb) / dlt;
            } else {
                UPSTREAM_HEAD_TRANSPORT(m, h.HEAD_LCBR_2.slice(jb).slice(c), source);
            }
        }
    }
    if (g.DOWN_HEAD_BOUNDARY(jb)) {
        downstream_head_load(source, h.HEAD_LCBR_3.slice(jb).slice(c), before, h.DOWN_HEAD_FLOW.slice(jb), sd, kt,
                             g.BOTTOM_LAYER(sd + 1));
    }
    if (g.DOWN_HEAD_INTERNAL(jb)) {
        const std::int32_t lb = g.DOWN_LINKED_BRANCH(jb);
        const bool both_ways =
            g.BR_DOWN_HEAD_SEG(jb) == g.BR_FIRST_SEG(lb) && g.BR_UP_HEAD_SEG(lb) == g.BR_LAST_SEG(jb);
        if (!both_ways) {
            if (g.WB_FIRST_BRANCH(jw) <= lb && lb <= g.WB_LAST_BRANCH(jw)) {
                // The mirror of the upstream case, but the load is added, and the column comes
                // from BR_DOWN_HEAD_SEG_CUR while the end-to-end test above uses BR_DOWN_HEAD_SEG.
                r.I = g.BR_DOWN_HEAD_SEG_CUR(jb);
                for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(sd + 1); ++k)
                    source(k, r.I) += h.HEAD_LCBR_4(k, c, jb) / dlt;
            } else {
                DOWNSTREAM_HEAD_TRANSPORT(m, h.HEAD_LCBR_4.slice(jb).slice(c), source);
            }
        }
    }
}

}  // namespace

// Loads must be added and not assigned: a linked branch handled earlier may already have put its
// share into this branch's columns.
void constituent_loads_of_branch(Model& m) {
    Constituents& q = m.con;
    for (std::int32_t n = 1; n <= q.N_ACTIVE; ++n) {
        m.run.CUR_CON = q.ACTIVE_INDEX(n);
        loads_of_constituent(m, m.run.CUR_CON);
    }
}

// ---- The pass ---------------------------------------------------------------------

void constituent_pass_of_step(Model& m) {
    if (!m.opt.CONSTITUENTS_ON) return;
    Constituents& q = m.con;

    for_each_branch(m, [&](std::int32_t, std::int32_t) {
        constituent_kinetics_of_branch(m);
        constituent_loads_of_branch(m);
    });

    for_each_waterbody(m, [&](std::int32_t jw) {
        if (m.opt.FLUX_ACCUMULATION_ON(jw)) ACCUMULATE_KINETIC_FLUXES(m);
    });

    // Every constituent of a branch in one sweep, on the implicit vertical
    // system the heat pass built for the branch; the current constituent and
    // the transport pointers are left at the last one.
    for_each_branch(m, [&](std::int32_t, std::int32_t) {
        transport_constituents_of_branch(m);
        // ACTIVE_INDEX counts from 1, so with no active constituent there is no last one to point
        // at.
        if (q.N_ACTIVE > 0) {
            m.run.CUR_CON = q.ACTIVE_INDEX(q.N_ACTIVE);
            point_transport_at_constituent(m, m.run.CUR_CON);
        }
    });

    // Placed after the sweep so that the derived values follow from the newly transported
    // concentrations of all branches.
    if (m.opt.DERIVED_ON) DERIVED_CONSTITUENTS(m);
}

}  // namespace zv
