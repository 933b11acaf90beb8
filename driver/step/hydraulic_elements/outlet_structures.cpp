#include "driver/step/hydraulic_elements/outlet_structures.h"

#include <algorithm>

#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "hydraulics/withdrawal_zones.h"

namespace zv {

// ---- Layers of a structure running backwards ---------------------------------

LayerRange reverse_layers(std::int32_t reverse_top, std::int32_t reverse_bottom, std::int32_t kt,
                          std::int32_t kb) {
    return {std::max(reverse_top, kt), std::min(reverse_bottom, kb)};
}

// The flow enters the layers of the range in equal parts, so the layer flows
// sum to q (to round-off) and no layer outside the range is touched.
void spread_reverse_flow(View<double, 1> qout, double q, const LayerRange& r) {
    const std::int32_t n = r.count();
    if (n == 0) return;
    for (std::int32_t k = r.top; k <= r.bottom; ++k) qout(k) += q / n;
}

double layer_mean(const View<const double, 1>& x, const LayerRange& r, std::int32_t fallback) {
    if (r.empty()) return x(fallback);
    double sum = 0.0;
    for (std::int32_t k = r.top; k <= r.bottom; ++k) sum += x(k);
    return sum / r.count();
}

// ---- Branch outflow ---------------------------------------------------------

// The net flow of the outlet column is the sum of its layer flows. The water
// that leaves (or, for a net inflow, enters) is that of the layers running
// the way the net flow runs; weighting the values of those layers only by
// their flows keeps the mean inside the range of the column's values, where
// dividing the sum over all layers by a net flow of mixed sign would not.
// Layers without flow add +0.0 to the sums, so with one sign throughout
// part and the sums are the plain sums over kt .. kb.
OutflowShare outflow_share(const View<const double, 1>& qout, std::int32_t kt, std::int32_t kb) {
    OutflowShare s;
    for (std::int32_t k = kt; k <= kb; ++k) s.total += qout(k);
    for (std::int32_t k = kt; k <= kb; ++k)
        if ((s.total > 0.0 && qout(k) > 0.0) || (s.total < 0.0 && qout(k) < 0.0)) s.part += qout(k);
    return s;
}

double outflow_sum(const View<const double, 1>& qout, const View<const double, 1>& x, std::int32_t kt, std::int32_t kb,
                   const OutflowShare& s) {
    double sum = 0.0;
    for (std::int32_t k = kt; k <= kb; ++k)
        if ((s.total > 0.0 && qout(k) > 0.0) || (s.total < 0.0 && qout(k) < 0.0)) sum += qout(k) * x(k);
    return sum;
}

double outflow_value(const View<const double, 1>& qout, const View<const double, 1>& x, std::int32_t kt, std::int32_t kb,
                     const OutflowShare& s) {
    if (s.total == 0.0) return layer_mean(x, {kt, kb}, kt);
    return outflow_sum(qout, x, kt, kb, s) / s.part;
}

// ---- Inflow delivered to a branch's upstream end -----------------------------

// Flows of one direction mix: the result is their flow-weighted mean and
// lies between the two values. Against each other, the smaller flow is a
// withdrawal from (or a part of) the larger, and the value of the net flow is
// that of the larger; no division by a net flow near 0 can occur.
double merged_inflow_value(double q_old, double x_old, double q, double x_sum) {
    if (q == 0.0) return x_old;
    const double q_new = q_old + q;
    if (q_old == 0.0 || (q_old > 0.0) == (q > 0.0)) return (q_old * x_old + x_sum) / q_new;
    if (q_new == 0.0) return x_old;
    return (q_new > 0.0) == (q > 0.0) ? x_sum / q : x_old;
}

// ---- Adapters ---------------------------------------------------------------

namespace {

// The branch that receives the flow transfer, 0 when the control file
// defines none (or names no branch of the model).
std::int32_t transfer_receiver(const Model& m) {
    const std::int32_t rb = m.bnd.TRANSFER_RECEIVING_BRANCH;
    const std::int32_t wb = m.bnd.TRANSFER_RECEIVING_WB;
    return rb >= 1 && rb <= m.dim.NBRANCH && wb >= 1 && wb <= m.dim.NWBODY ? rb : 0;
}

// A positive flow of the transfer source: the receiving branch takes the
// source's outflow (as the previous pass left it) at its upstream end.
void forward_transfer(Model& m, std::int32_t jb, std::int32_t rb) {
    Boundaries& b = m.bnd;
    const Constituents& c = m.con;
    b.TRANSFER_IN_REVERSE(rb) = false;
    b.DOWN_REVERSE_INFLOW(jb) = false;
    b.TRANSFER_IN_FORWARD(rb) = true;
    b.TIN(rb) = b.BR_OUTFLOW_T(jb);
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        b.CIN(jc, rb) = b.BR_OUTFLOW_C(jc, jb);
    }
}

// A negative flow q of a structure of the current branch: water enters the
// downstream end over the reverse layers. With a transfer defined it is drawn
// from the first segment of the receiving branch, whose layers KQIN_TOP ..
// KQIN_BOTTOM give its temperature and concentrations; without one it is the
// water of the branch's own outlet cells over the reverse layers.
void reverse_structure_flow(Model& m, double q, std::int32_t rb) {
    const RunControl& r = m.run;
    const Grid& g = m.grid;
    Boundaries& b = m.bnd;
    const Constituents& c = m.con;
    const std::int32_t jb = r.CUR_BR, sd = r.SEG_DOWN;

    b.DOWN_REVERSE_INFLOW(jb) = true;
    const LayerRange entering = reverse_layers(b.REVERSE_TOP_LAYER, b.REVERSE_BOTTOM_LAYER, r.KT, g.BOTTOM_LAYER(sd));
    spread_reverse_flow(b.QOUT.slice(jb), q, entering);

    std::int32_t seg = sd, fallback = r.KT;
    LayerRange drawn = entering;
    if (rb != 0) {
        b.TRANSFER_IN_REVERSE(rb) = true;
        b.TRANSFER_IN_FORWARD(rb) = false;
        const std::int32_t kt_rb = g.KTWB(b.TRANSFER_RECEIVING_WB);
        b.KQIN_TOP(rb) = std::max(b.TRANSFER_TOP_LAYER, kt_rb);
        b.KQIN_BOTTOM(rb) = b.TRANSFER_BOTTOM_LAYER;
        seg = g.BR_FIRST_SEG(rb);
        fallback = kt_rb;
        drawn = {b.KQIN_TOP(rb), std::min(b.KQIN_BOTTOM(rb), g.BOTTOM_LAYER(seg))};
    }

    const double t = layer_mean(m.hyd.T_HEAT.slice(seg), drawn, fallback);
    b.DOWN_REVERSE_T(jb) = t;
    b.BR_OUTFLOW_T(jb) = t;
    if (rb != 0) b.TIN(rb) = t;
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        const double x = layer_mean(c.CONC.slice(jc).slice(seg), drawn, fallback);
        b.DOWN_REVERSE_C(jc, jb) = x;
        b.BR_OUTFLOW_C(jc, jb) = x;
        if (rb != 0) b.CIN(jc, rb) = x;
    }
}

// The outflow of the current branch joins the structure inflow of the branch
// it feeds, lb.
void feed_linked_branch(Model& m, std::int32_t lb, const OutflowShare& s) {
    const RunControl& r = m.run;
    Boundaries& b = m.bnd;
    const Constituents& c = m.con;
    const std::int32_t jb = r.CUR_BR, sd = r.SEG_DOWN, kt = r.KT, kb = m.grid.BOTTOM_LAYER(sd);
    const View<const double, 1> qout = b.QOUT.slice(jb);
    // The sums of the layers that carry the net flow, scaled to it (a factor
    // of exactly 1 when every layer runs one way).
    const double scale = s.total / s.part;
    const double q_old = b.BR_STRUCTURE_INFLOW(lb);
    b.BR_STRUCTURE_INFLOW_T(lb) = merged_inflow_value(
        q_old, b.BR_STRUCTURE_INFLOW_T(lb), s.total, outflow_sum(qout, m.hyd.T_HEAT.slice(sd), kt, kb, s) * scale);
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        b.BR_STRUCTURE_INFLOW_C(jc, lb) =
            merged_inflow_value(q_old, b.BR_STRUCTURE_INFLOW_C(jc, lb), s.total,
                                outflow_sum(qout, c.CONC.slice(jc).slice(sd), kt, kb, s) * scale);
    }
    b.BR_STRUCTURE_INFLOW(lb) = q_old + s.total;
}

// The structures of the current branch, its outflow and the feed of its
// linked branch.
void branch_outlets(Model& m, std::int32_t rb) {
    const RunControl& r = m.run;
    const Grid& g = m.grid;
    Boundaries& b = m.bnd;
    const HydraulicElements& e = m.elem;
    const Constituents& c = m.con;
    const std::int32_t jb = r.CUR_BR, sd = r.SEG_DOWN, kt = r.KT, kb = g.BOTTOM_LAYER(sd);
    View<double, 1> qout = b.QOUT.slice(jb);

    b.QOUT_TOTAL(jb) = 0.0;
    qout.fill(0.0);
    for (std::int32_t js = 1; js <= e.BR_STR_COUNT(jb); ++js) {
        const double q = e.QSTR(js, jb);
        if (q > 0.0) {
            OUTLET_WITHDRAWAL_PROFILE(m, js);
            if (jb == b.TRANSFER_SOURCE_BRANCH && rb != 0) forward_transfer(m, jb, rb);
        } else if (q < 0.0) {
            reverse_structure_flow(m, q, rb);
        }
    }

    const OutflowShare s = outflow_share(qout, kt, kb);
    b.QOUT_TOTAL(jb) = s.total;
    b.BR_OUTFLOW_T(jb) = outflow_value(qout, m.hyd.T_HEAT.slice(sd), kt, kb, s);
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        b.BR_OUTFLOW_C(jc, jb) = outflow_value(qout, c.CONC.slice(jc).slice(sd), kt, kb, s);
    }

    const std::int32_t lb = g.BRANCH_LINK(jb);
    if (lb != 0 && s.total != 0.0) feed_linked_branch(m, lb, s);
}

}  // namespace

void outlet_structures(Model& m) {
    Boundaries& b = m.bnd;
    b.DOWN_REVERSE_INFLOW.fill(false);
    b.TRANSFER_IN_FORWARD.fill(false);
    b.TRANSFER_IN_REVERSE.fill(false);
    const std::int32_t rb = transfer_receiver(m);
    for_each_branch(m, [&](std::int32_t, std::int32_t) { branch_outlets(m, rb); });
}

void reset_element_points(Model& m) {
    Boundaries& b = m.bnd;
    HydraulicElements& e = m.elem;
    b.WD_FEEDS_BRANCH.fill(false);
    b.SPILLWAY_GAS_AT_WD.fill(false);
    b.GATE_GAS_AT_WD.fill(false);
    b.NOUTFLOW_ACTIVE = m.dim.NWITHDRAWAL;
    b.NINFLOW_ACTIVE = m.dim.NTRIBUTARY;
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) e.NSTR_ACTIVE(jb) = e.BR_STR_COUNT(jb);
}

}  // namespace zv
