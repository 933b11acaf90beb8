// Outlet structures of a pass: each branch's structure flows spread over
// the layers of its last segment, structures running backwards, the one flow
// transfer between two branches, the branch outflow with its temperature and
// concentrations, and the outflow of a branch that feeds the upstream end of
// another; then the reset of the points that hydraulic elements append for
// one pass. The kernels are pure functions over views and layer ranges;
// outlet_structures and reset_element_points are the adapters that read the
// model's current indices.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// For every branch of every waterbody (the branch sweep sets CUR_WB, KT,
// CUR_BR, SEG_UP, SEG_DOWN): QOUT and QOUT_TOTAL of the branch, its structures
// by the sign of QSTR, BR_OUTFLOW_T and BR_OUTFLOW_C, and the merge of the
// outflow into BR_STRUCTURE_INFLOW of the branch BRANCH_LINK feeds. The
// reverse-flow and transfer flags (DOWN_REVERSE_INFLOW, TRANSFER_IN_FORWARD,
// TRANSFER_IN_REVERSE) of every branch are cleared first, so that each holds
// only in a pass whose structure flows set it.
//
// A structure with QSTR > 0 is distributed by OUTLET_WITHDRAWAL_PROFILE; on the
// transfer source it marks the receiving branch RB as fed forward and hands
// it the source's outflow temperature and concentrations. QSTR < 0 lets water
// in at the downstream end, spread evenly over the reverse layers; with a
// transfer defined it is drawn from RB's first segment (layers KQIN_TOP(RB) ..
// KQIN_BOTTOM(RB)), without one it is water of the branch's own outlet cells.
void outlet_structures(Model& m);

// The points of the pass start again from the control file's: no outflow
// point feeds a branch or passes a gas transfer, NOUTFLOW_ACTIVE =
// NWITHDRAWAL, NINFLOW_ACTIVE = NTRIBUTARY, NSTR_ACTIVE = the branch's own
// structure count. A repeated step rebuilds its element points rather than
// adding them twice.
void reset_element_points(Model& m);

// ---- Layers of a structure running backwards ---------------------------------

// A layer range top .. bottom; empty when bottom < top.
struct LayerRange {
    std::int32_t top = 0, bottom = 0;
    bool empty() const { return bottom < top; }
    std::int32_t count() const { return empty() ? 0 : bottom - top + 1; }
};

// The layers of the last segment that a negative structure flow enters:
// max(reverse_top, kt) .. min(reverse_bottom, kb), the reverse range of the
// flow transfer held inside the water column kt .. kb.
LayerRange reverse_layers(std::int32_t reverse_top, std::int32_t reverse_bottom, std::int32_t kt,
                          std::int32_t kb);

// qout(k) += q / n for each of the n layers of r; nothing when r is empty.
void spread_reverse_flow(View<double, 1> qout, double q, const LayerRange& r);

// Plain mean of x over the layers of r; an empty range gives x(fallback).
double layer_mean(const View<const double, 1>& x, const LayerRange& r, std::int32_t fallback);

// ---- Branch outflow ---------------------------------------------------------

// The outflow of layers kt .. kb of a branch's last segment: `total` is the
// net flow, sum of qout(k); `part` the flow of the layers whose water the net
// flow carries: those whose flow has the sign of the total (all layers with
// flow when they share one sign, so that part == total; none when the total
// is 0, part 0).
struct OutflowShare {
    double total = 0.0;
    double part = 0.0;
};
OutflowShare outflow_share(const View<const double, 1>& qout, std::int32_t kt, std::int32_t kb);

// sum of qout(k) x(k) over the layers of the share (0 when the total is 0).
double outflow_sum(const View<const double, 1>& qout, const View<const double, 1>& x, std::int32_t kt, std::int32_t kb,
                   const OutflowShare& s);

// The value the outflow carries: outflow_sum / part, the flow-weighted mean
// over the layers of the share, so always a mean of values of the column;
// with a total of 0 the plain mean of x over kt .. kb (the outlet cells'
// own values).
double outflow_value(const View<const double, 1>& qout, const View<const double, 1>& x, std::int32_t kt, std::int32_t kb,
                     const OutflowShare& s);

// ---- Inflow delivered to a branch's upstream end -----------------------------

// The value of the structure inflow after a flow q with the value sum x_sum
// (sum of q_k x_k of its water) joins an inflow q_old of value x_old. When
// the two run the same way (or q_old is 0) it is the flow-weighted mean
//   (q_old x_old + x_sum) / (q_old + q);
// when they run against each other, a withdrawal takes water without
// changing the value of what is left: the net flow carries the value of the
// side whose direction it has (x_old, or x_sum / q), and x_old when they
// cancel. q = 0 changes nothing.
double merged_inflow_value(double q_old, double x_old, double q, double x_sum);

}  // namespace zv
