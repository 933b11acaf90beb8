// Outlet structures in the step: the kernels (reverse layers, the outflow
// value, the merge of structure inflows) against values worked by hand, and
// the adapter on a small model: structures placed by the sign of their flow,
// the flow transfer, the outflow of a branch and the feed of its linked
// branch, the flags that hold for one pass only, and the reset of the element
// points.
//
// Model: waterbody 1 holds branches 1 (segments 2..3) and 2 (segments 6..7),
// waterbody 2 branch 3 (segments 10..11); NLAYER 10, KT 2 in waterbody 1 and
// 3 in waterbody 2, bottom layer 9 everywhere. Layer tops at 11 - k, every
// cell and face area 20 m^2, water of one density, so that a structure with
// limits 2..9 draws from the whole column by the face areas: the same flow
// from every layer. Cell values T_HEAT(k, i) = i + 0.1 k and, of the one
// active constituent (dissolved solids), CONC(k, i) = 100 + i + k.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"
#include "driver/step/hydraulic_elements/outlet_structures.h"
#include "driver/step/step_stages.h"

namespace {

using zv::LayerRange;
using zv::Model;
using zv::OutflowShare;

constexpr double kTight = 1e-12;

// A one-dimensional view over a vector (layer 1 first).
zv::View<double, 1> view_of(std::vector<double>& v) { return {v.data(), {static_cast<int>(v.size())}}; }

// ---- Kernels ------------------------------------------------------------------

TEST(OutletReverseLayers, HeldInsideTheColumnAndEmptyWhenTopLiesBelowBottom) {
    const struct {
        std::int32_t reverse_top, reverse_bottom, kt, kb;
        std::int32_t top, bottom, count;
    } cases[] = {
        {2, 21, 2, 9, 2, 9, 8},   // the example's 2..21 over a column of 2..9
        {1, 5, 3, 9, 3, 5, 3},    // raised to the surface layer
        {4, 4, 2, 9, 4, 4, 1},
        {6, 4, 2, 9, 6, 4, 0},    // top below bottom: empty
        {2, 40, 2, 9, 2, 9, 8},   // past the last layer of the arrays
        {12, 40, 2, 9, 12, 9, 0}, // wholly below the bottom
    };
    for (const auto& c : cases) {
        const LayerRange r = zv::reverse_layers(c.reverse_top, c.reverse_bottom, c.kt, c.kb);
        EXPECT_EQ(r.top, c.top) << c.reverse_top << ".." << c.reverse_bottom;
        EXPECT_EQ(r.bottom, c.bottom) << c.reverse_top << ".." << c.reverse_bottom;
        EXPECT_EQ(r.count(), c.count) << c.reverse_top << ".." << c.reverse_bottom;
        EXPECT_EQ(r.empty(), c.count == 0);
    }
}

TEST(OutletReverseLayers, FlowSpreadEvenlyOverTheRangeOnly) {
    std::vector<double> q(10, 0.5);
    zv::spread_reverse_flow(view_of(q), -0.9, {3, 5});
    // -0.9 / 3 = -0.3 added to layers 3, 4, 5.
    const std::array<double, 10> expected = {0.5, 0.5, 0.2, 0.2, 0.2, 0.5, 0.5, 0.5, 0.5, 0.5};
    for (std::size_t k = 0; k < q.size(); ++k) EXPECT_NEAR(q[k], expected[k], kTight) << k + 1;

    std::vector<double> untouched(10, 0.5);
    zv::spread_reverse_flow(view_of(untouched), -0.9, {6, 4});
    for (double x : untouched) EXPECT_EQ(x, 0.5);
}

TEST(OutletReverseLayers, PlainMeanAndTheFallbackOfAnEmptyRange) {
    std::vector<double> t = {1.0, 10.0, 12.0, 17.0, 3.0};
    EXPECT_DOUBLE_EQ(zv::layer_mean(view_of(t), {2, 4}, 2), 13.0);  // (10 + 12 + 17) / 3
    EXPECT_EQ(zv::layer_mean(view_of(t), {5, 5}, 2), 3.0);
    // Empty: no 0/0, the value of the fallback layer.
    const double empty = zv::layer_mean(view_of(t), {4, 3}, 2);
    EXPECT_TRUE(std::isfinite(empty));
    EXPECT_EQ(empty, 10.0);
}

TEST(OutletBranchOutflow, NetFlowAndTheValueItCarries) {
    // Layers 1..6 of a column, kt = 2, kb = 5; the values x(k) of layer 1 and
    // 6 lie outside the column and must not enter.
    const std::vector<double> x = {-50.0, 10.0, 16.0, 20.0, 30.0, 90.0};
    const struct {
        const char* what;
        std::vector<double> q;
        double total, part, value;
    } cases[] = {
        {"one way", {9, 2, 1, 0, 0, 9}, 3.0, 3.0, 12.0},                  // (2 x 10 + 1 x 16) / 3
        {"backwards", {9, 0, 0, -1, -3, 9}, -4.0, -4.0, 27.5},            // (-20 - 90) / -4
        {"no flow: the column's own mean", {9, 0, 0, 0, 0, 9}, 0.0, 0.0, 19.0},  // (10 + 16 + 20 + 30) / 4
        {"opposite flows cancelling", {9, 1, 0, -1, 0, 9}, 0.0, 0.0, 19.0},
        // Net 2 out: the water that leaves is that of layers 2 and 3,
        // (2 x 10 + 1 x 16) / 3 = 12; the sum over all layers divided by
        // the net flow would give (20 + 16 - 30) / 2 = 3, below every value
        // of the column.
        {"mixed, net out", {9, 2, 1, 0, -1, 9}, 2.0, 3.0, 12.0},
        {"mixed, net in", {9, 1, 0, -2, -2, 9}, -3.0, -4.0, 25.0},        // (-40 - 60) / -4
    };
    std::vector<double> xs = x;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> q = c.q;
        const OutflowShare s = zv::outflow_share(view_of(q), 2, 5);
        EXPECT_DOUBLE_EQ(s.total, c.total);
        EXPECT_DOUBLE_EQ(s.part, c.part);
        EXPECT_NEAR(zv::outflow_value(view_of(q), view_of(xs), 2, 5, s), c.value, kTight);
    }
}

// With a net flow near 0 of mixed sign, dividing by the net flow gives a
// value far outside the column; the outflow value stays with the water that
// leaves.
TEST(OutletBranchOutflow, MixedFlowsNearlyCancellingStayBounded) {
    std::vector<double> x = {0.0, 10.0, 20.0};
    std::vector<double> q = {0.0, 1.0, -(1.0 - 1e-12)};
    const OutflowShare s = zv::outflow_share(view_of(q), 2, 3);
    EXPECT_GT(s.total, 0.0);
    EXPECT_EQ(s.part, 1.0);
    EXPECT_DOUBLE_EQ(zv::outflow_value(view_of(q), view_of(x), 2, 3, s), 10.0);
}

// Flows of one sign: the share is the plain sum and the value the plain
// ratio, bit for bit.
TEST(OutletBranchOutflow, OneWayFlowsGiveTheFlowWeightedMeanBitForBit) {
    std::vector<double> x = {0.0, 7.1, 9.3, 11.7, 4.9};
    std::vector<double> q = {0.0, 0.13, 0.0, 0.71, 0.37};
    const OutflowShare s = zv::outflow_share(view_of(q), 2, 5);
    const double total = ((0.13 + 0.0) + 0.71) + 0.37;
    const double sum = ((0.13 * 7.1 + 0.0 * 9.3) + 0.71 * 11.7) + 0.37 * 4.9;
    EXPECT_EQ(s.total, total);
    EXPECT_EQ(s.part, total);
    EXPECT_EQ(zv::outflow_sum(view_of(q), view_of(x), 2, 5, s), sum);
    EXPECT_EQ(zv::outflow_value(view_of(q), view_of(x), 2, 5, s), sum / total);
}

TEST(OutletStructureInflow, MergedValueWithoutDivisionByZero) {
    const struct {
        const char* what;
        double q_old, x_old, q, x_sum, value;
    } cases[] = {
        {"first water", 0.0, 0.0, 2.0, 30.0, 15.0},
        {"same way", 1.0, 10.0, 3.0, 42.0, 13.0},               // (10 + 42) / 4
        {"both backwards", -1.0, 10.0, -1.0, -20.0, 15.0},      // (-10 - 20) / -2
        {"cancelling", 2.0, 10.0, -2.0, -60.0, 10.0},           // net 0: the old value
        {"smaller against larger", 2.0, 10.0, -1.0, -30.0, 10.0},
        {"larger against smaller", 1.0, 10.0, -3.0, -90.0, 30.0},
        {"no flow joins", 0.0, 7.0, 0.0, 0.0, 7.0},
        {"no flow joins a flow", 2.0, 7.0, 0.0, 0.0, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double v = zv::merged_inflow_value(c.q_old, c.x_old, c.q, c.x_sum);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(v, c.value, kTight);
    }
}

// ---- Adapter --------------------------------------------------------------------

constexpr std::int32_t kNL = 10, kKB = 9;
constexpr std::int32_t kFirst[] = {0, 2, 6, 10}, kLast[] = {0, 3, 7, 11};
constexpr std::int32_t kKT1 = 2, kKT2 = 3;

double cell_t(std::int32_t k, std::int32_t i) { return i + 0.1 * k; }
double cell_c(std::int32_t k, std::int32_t i) { return 100.0 + i + k; }

// Mean of cell_t (or cell_c) over layers top..bottom of segment i, by hand:
// the values rise by 0.1 (or 1) a layer, so the mean is the middle layer's.
double mid_t(std::int32_t top, std::int32_t bottom, std::int32_t i) { return i + 0.05 * (top + bottom); }
double mid_c(std::int32_t top, std::int32_t bottom, std::int32_t i) { return 100.0 + i + 0.5 * (top + bottom); }

std::unique_ptr<Model> build() {
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = 2;
    d.NBRANCH = 3;
    d.NSEGMENT = 12;
    d.NLAYER = kNL;
    d.NTRIBUTARY = 2;
    d.NWITHDRAWAL = 1;
    d.NSTRUCTURE = 3;
    d.NFAMS = 1;
    d.NFAMG = 1;
    d.NDATEMAX = 1;
    zv::prepare_storage(*m);
    zv::allocate_structure_arrays(*m);
    zv::Grid& g = m->grid;
    g.KTWB(1) = kKT1;
    g.KTWB(2) = kKT2;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.WB_FIRST_BRANCH(2) = g.WB_LAST_BRANCH(2) = 3;
    for (std::int32_t b = 1; b <= 3; ++b) {
        g.BR_FIRST_SEG(b) = g.CUS(b) = kFirst[b];
        g.BR_LAST_SEG(b) = kLast[b];
        g.BR_SLOPE_FACTOR(b) = 1.0;
    }
    for (std::int32_t i = 1; i <= d.NSEGMENT; ++i) {
        g.SEG_LENGTH(i) = 100.0;
        g.BOTTOM_LAYER(i) = kKB;
        g.SURFACE_AREA(i) = g.SURFACE_AREA_FACE(i) = 20.0;
        for (std::int32_t k = 1; k <= kNL; ++k) {
            g.LAYER_ELEVATION(k, i) = 11.0 - k;
            g.CELL_AREA(k, i) = g.BHR(k, i) = 20.0;
            m->hyd.RHO(k, i) = 1000.0;
            m->hyd.T_HEAT(k, i) = cell_t(k, i);
            m->con.CONC(k, i, 1) = cell_c(k, i);
        }
    }
    m->con.N_ACTIVE = 1;
    m->con.ACTIVE_INDEX(1) = 1;
    zv::Boundaries& b = m->bnd;
    b.REVERSE_TOP_LAYER = 3;
    b.REVERSE_BOTTOM_LAYER = 5;
    // Structures of every branch draw from the whole column.
    zv::HydraulicElements& e = m->elem;
    for (std::int32_t jb = 1; jb <= 3; ++jb)
        for (std::int32_t js = 1; js <= d.NSTRUCTURE; ++js) {
            e.STR_ELEVATION(js, jb) = 5.5;
            e.STR_TOP_LAYER(js, jb) = 2;
            e.STR_BOTTOM_LAYER(js, jb) = kKB;
            e.SINK_IS_POINT(js, jb) = true;
        }
    return m;
}

// The structures of branch jb and their flows.
void set_flows(Model& m, std::int32_t jb, std::vector<double> q) {
    m.elem.BR_STR_COUNT(jb) = static_cast<std::int32_t>(q.size());
    for (std::size_t js = 0; js < q.size(); ++js) m.elem.QSTR(static_cast<std::int32_t>(js) + 1, jb) = q[js];
}

// A transfer from branch 2 into branch 3 (waterbody 2), over layers
// 2 (raised to KT = 3) .. 5 of branch 3.
void define_transfer(Model& m) {
    zv::Boundaries& b = m.bnd;
    b.TRANSFER_SOURCE_BRANCH = 2;
    b.TRANSFER_RECEIVING_BRANCH = 3;
    b.TRANSFER_RECEIVING_WB = 2;
    b.TRANSFER_TOP_LAYER = 2;
    b.TRANSFER_BOTTOM_LAYER = 5;
}

// Structures by the sign of their flow on branch 1 (KT 2, bottom 9, segment
// 3), without a transfer: a positive flow 1.6 draws 0.2 from each of the 8
// layers; a negative flow -0.9 enters layers 3..5 (-0.3 each); a zero flow
// does nothing.
TEST(OutletStructures, StructuresPlacedByTheSignOfTheirFlow) {
    const struct {
        const char* what;
        std::vector<double> flows;
        std::array<double, kNL> qout;  // layers 1..10
        double total, outflow_t, outflow_c;
        bool reverse;
    } cases[] = {
        {"positive", {1.6}, {0, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0}, 1.6, mid_t(2, 9, 3), mid_c(2, 9, 3), false},
        // A zero total gives the outlet cells' own values, not what an
        // earlier pass left.
        {"zero", {0.0}, {}, 0.0, mid_t(2, 9, 3), mid_c(2, 9, 3), false},
        {"negative", {-0.9}, {0, 0, -0.3, -0.3, -0.3, 0, 0, 0, 0, 0}, -0.9, mid_t(3, 5, 3), mid_c(3, 5, 3), true},
        // Net 0.7 out: the water of layers 2 and 6..9 leaves,
        // T = (3.2 + 3.6 + 3.7 + 3.8 + 3.9) / 5 = 3.64 and
        // C = (105 + 109 + 110 + 111 + 112) / 5 = 109.4.
        {"all three", {1.6, 0.0, -0.9}, {0, 0.2, -0.1, -0.1, -0.1, 0.2, 0.2, 0.2, 0.2, 0}, 0.7, 3.64, 109.4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = build();
        set_flows(*m, 1, c.flows);
        m->bnd.BR_OUTFLOW_T(1) = 99.0;  // what an earlier pass left
        m->bnd.BR_OUTFLOW_C(1, 1) = 99.0;
        m->bnd.QOUT(4, 1) = 5.0;        // cleared first
        zv::outlet_structures(*m);
        const zv::Boundaries& b = m->bnd;
        for (std::int32_t k = 1; k <= kNL; ++k) EXPECT_NEAR(b.QOUT(k, 1), c.qout[k - 1], kTight) << k;
        EXPECT_NEAR(b.QOUT_TOTAL(1), c.total, kTight);
        EXPECT_NEAR(b.BR_OUTFLOW_T(1), c.outflow_t, kTight);
        EXPECT_NEAR(b.BR_OUTFLOW_C(1, 1), c.outflow_c, 1e-10);
        EXPECT_EQ(b.DOWN_REVERSE_INFLOW(1), c.reverse);
        if (c.reverse) {
            // No transfer: the water that enters is that of the branch's own
            // outlet cells over the reverse layers 3..5.
            EXPECT_NEAR(b.DOWN_REVERSE_T(1), mid_t(3, 5, 3), kTight);
            EXPECT_NEAR(b.DOWN_REVERSE_C(1, 1), mid_c(3, 5, 3), 1e-10);
        }
        for (std::int32_t jb = 1; jb <= 3; ++jb) {
            EXPECT_FALSE(b.TRANSFER_IN_REVERSE(jb));
            EXPECT_FALSE(b.TRANSFER_IN_FORWARD(jb));
        }
        // The other branches have no structures.
        for (std::int32_t jb = 2; jb <= 3; ++jb) EXPECT_EQ(b.QOUT_TOTAL(jb), 0.0);
    }
}

// The reverse range reaching below the bottom of the last segment: the flow
// enters the layers that hold water, all of it.
TEST(OutletStructures, ReverseFlowEntersOnlyLayersThatHoldWater) {
    auto m = build();
    m->grid.BOTTOM_LAYER(kLast[1]) = 4;
    m->bnd.REVERSE_TOP_LAYER = 3;
    m->bnd.REVERSE_BOTTOM_LAYER = 21;  // beyond NLAYER
    set_flows(*m, 1, {-0.8});
    ASSERT_NO_THROW(zv::outlet_structures(*m));
    const zv::Boundaries& b = m->bnd;
    EXPECT_NEAR(b.QOUT(3, 1), -0.4, kTight);
    EXPECT_NEAR(b.QOUT(4, 1), -0.4, kTight);
    for (std::int32_t k = 5; k <= kNL; ++k) EXPECT_EQ(b.QOUT(k, 1), 0.0) << k;
    EXPECT_NEAR(b.QOUT_TOTAL(1), -0.8, kTight);
    EXPECT_NEAR(b.DOWN_REVERSE_T(1), mid_t(3, 4, 3), kTight);
}

// A negative flow without a transfer defined reads and writes no branch 0:
// it is a reverse inflow of its own branch and nothing else changes.
TEST(OutletStructures, NegativeFlowWithoutATransferStaysWithItsBranch) {
    for (const std::int32_t rb : {0, -1, 4}) {
        SCOPED_TRACE(rb);
        auto m = build();
        m->bnd.TRANSFER_RECEIVING_BRANCH = rb;
        m->bnd.TRANSFER_RECEIVING_WB = 0;
        m->bnd.TRANSFER_SOURCE_BRANCH = 2;
        set_flows(*m, 1, {-0.9});
        set_flows(*m, 2, {1.6});
        for (std::int32_t jb = 1; jb <= 3; ++jb) m->bnd.TIN(jb) = 50.0 + jb;
        ASSERT_NO_THROW(zv::outlet_structures(*m));
        const zv::Boundaries& b = m->bnd;
        EXPECT_TRUE(b.DOWN_REVERSE_INFLOW(1));
        EXPECT_NEAR(b.DOWN_REVERSE_T(1), mid_t(3, 5, 3), kTight);
        for (std::int32_t jb = 1; jb <= 3; ++jb) {
            EXPECT_EQ(b.TIN(jb), 50.0 + jb);
            EXPECT_FALSE(b.TRANSFER_IN_REVERSE(jb));
            EXPECT_FALSE(b.TRANSFER_IN_FORWARD(jb));
        }
        EXPECT_FALSE(b.DOWN_REVERSE_INFLOW(2));
    }
}

// The transfer: a negative flow of any branch draws from the receiving
// branch's layers KQIN_TOP .. KQIN_BOTTOM (the top raised to the receiving
// waterbody's surface layer); a positive flow of the source hands the
// receiving branch the source's outflow as the last pass left it. Within a
// pass the later branch of the sweep decides.
TEST(OutletStructures, FlowTransferForwardAndReverse) {
    const struct {
        const char* what;
        std::vector<double> flows_1, flows_2;
        std::int32_t transfer_top, transfer_bottom;
        bool forward, reverse, reverse_1, reverse_2;
        std::int32_t kqin_top, kqin_bottom;
        double tin, cin;  // of branch 3
    } cases[] = {
        {"source forward", {}, {1.6}, 2, 5, true, false, false, false, 0, 0, 42.0, 43.0},
        // Mean over layers 3..5 of segment 10: 10.4 and 114.
        {"another branch backwards", {-0.9}, {}, 2, 5, false, true, true, false, 3, 5, mid_t(3, 5, 10),
         mid_c(3, 5, 10)},
        {"source backwards", {}, {-0.9}, 2, 5, false, true, false, true, 3, 5, mid_t(3, 5, 10), mid_c(3, 5, 10)},
        // Branch 1 runs backwards, then the source (branch 2) forward: the
        // receiving branch is fed forward, branch 1 still takes water in.
        {"backwards then the source forward", {-0.9}, {1.6}, 2, 5, true, false, true, false, 3, 5, 42.0, 43.0},
        // Transfer layers 6..4: empty; the surface cell (layer 3) of the
        // receiving segment gives the values.
        {"empty transfer layers", {-0.9}, {}, 6, 4, false, true, true, false, 6, 4, cell_t(3, 10), cell_c(3, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = build();
        define_transfer(*m);
        m->bnd.TRANSFER_TOP_LAYER = c.transfer_top;
        m->bnd.TRANSFER_BOTTOM_LAYER = c.transfer_bottom;
        set_flows(*m, 1, c.flows_1);
        set_flows(*m, 2, c.flows_2);
        m->bnd.BR_OUTFLOW_T(2) = 42.0;
        m->bnd.BR_OUTFLOW_C(1, 2) = 43.0;
        ASSERT_NO_THROW(zv::outlet_structures(*m));
        const zv::Boundaries& b = m->bnd;
        EXPECT_EQ(b.TRANSFER_IN_FORWARD(3), c.forward);
        EXPECT_EQ(b.TRANSFER_IN_REVERSE(3), c.reverse);
        EXPECT_EQ(b.DOWN_REVERSE_INFLOW(1), c.reverse_1);
        EXPECT_EQ(b.DOWN_REVERSE_INFLOW(2), c.reverse_2);
        EXPECT_FALSE(b.DOWN_REVERSE_INFLOW(3));
        if (c.kqin_top != 0) {
            EXPECT_EQ(b.KQIN_TOP(3), c.kqin_top);
            EXPECT_EQ(b.KQIN_BOTTOM(3), c.kqin_bottom);
        }
        EXPECT_NEAR(b.TIN(3), c.tin, kTight);
        EXPECT_NEAR(b.CIN(1, 3), c.cin, 1e-10);
        if (c.reverse_1) {
            EXPECT_NEAR(b.DOWN_REVERSE_T(1), c.reverse ? c.tin : mid_t(3, 5, 10), kTight);
        }
    }
}

// The empty reverse range: no layer flow, yet the flags and the values of
// the water drawn from the receiving branch are set.
TEST(OutletStructures, ReverseFlowWithAnEmptyRangeStillSetsTheFlags) {
    auto m = build();
    define_transfer(*m);
    m->bnd.REVERSE_TOP_LAYER = 6;
    m->bnd.REVERSE_BOTTOM_LAYER = 4;
    set_flows(*m, 1, {-0.9});
    zv::outlet_structures(*m);
    const zv::Boundaries& b = m->bnd;
    for (std::int32_t k = 1; k <= kNL; ++k) EXPECT_EQ(b.QOUT(k, 1), 0.0) << k;
    EXPECT_EQ(b.QOUT_TOTAL(1), 0.0);
    EXPECT_TRUE(b.DOWN_REVERSE_INFLOW(1));
    EXPECT_TRUE(b.TRANSFER_IN_REVERSE(3));
    EXPECT_NEAR(b.DOWN_REVERSE_T(1), mid_t(3, 5, 10), kTight);
    EXPECT_NEAR(b.TIN(3), mid_t(3, 5, 10), kTight);
}

// A flag holds only in a pass whose flows set it: after a pass with a
// negative flow on branch 1 (not the transfer source) and one on the source,
// a pass with positive flows leaves no branch marked as taking water in at
// its downstream end, and a pass without flow on the source leaves the
// receiving branch unfed.
TEST(OutletStructures, ReverseAndTransferFlagsLastOnePass) {
    auto m = build();
    define_transfer(*m);
    set_flows(*m, 1, {-0.9});
    set_flows(*m, 2, {0.0});
    zv::outlet_structures(*m);
    ASSERT_TRUE(m->bnd.DOWN_REVERSE_INFLOW(1));
    ASSERT_TRUE(m->bnd.TRANSFER_IN_REVERSE(3));

    set_flows(*m, 1, {1.6});
    zv::outlet_structures(*m);
    EXPECT_FALSE(m->bnd.DOWN_REVERSE_INFLOW(1));
    EXPECT_FALSE(m->bnd.TRANSFER_IN_REVERSE(3));
    EXPECT_FALSE(m->bnd.TRANSFER_IN_FORWARD(3));

    set_flows(*m, 2, {1.6});
    zv::outlet_structures(*m);
    EXPECT_TRUE(m->bnd.TRANSFER_IN_FORWARD(3));
    set_flows(*m, 2, {0.0});
    zv::outlet_structures(*m);
    EXPECT_FALSE(m->bnd.TRANSFER_IN_FORWARD(3));
}

// Branch 1 feeds the upstream end of branch 3 (BRANCH_LINK(1) = 3), whose
// structure inflow already holds 0.4 m3/s at 20 C and 200 (from an element,
// say).
TEST(OutletStructures, LinkedBranchTakesTheOutflowByTheMergeRule) {
    const struct {
        const char* what;
        std::vector<double> flows;
        double q, t, c;
    } cases[] = {
        // (0.4 x 20 + 1.6 x 3.55) / 2.0 = 6.84; (0.4 x 200 + 1.6 x 108.5) / 2 = 126.8
        {"outflow", {1.6}, 2.0, 6.84, 126.8},
        {"no outflow: no merge", {0.0}, 0.4, 20.0, 200.0},
        // -0.4 back into branch 1 cancels the inflow: no division by zero,
        // the values stay.
        {"a reverse flow cancelling the inflow", {-0.4}, 0.0, 20.0, 200.0},
        // Net 0.7 into branch 3 with the values of the water of branch 1's
        // layers 2 and 6..9 (3.64 and 109.4) joins 0.4 at 20 and 200:
        // (8 + 2.548) / 1.1 = 9.589090... and (80 + 76.58) / 1.1 = 142.345...
        {"mixed outflow", {1.6, -0.9}, 1.1, 10.548 / 1.1, 156.58 / 1.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = build();
        m->grid.BRANCH_LINK(1) = 3;
        m->bnd.REVERSE_TOP_LAYER = 3;
        m->bnd.REVERSE_BOTTOM_LAYER = 5;
        set_flows(*m, 1, c.flows);
        m->bnd.BR_STRUCTURE_INFLOW(3) = 0.4;
        m->bnd.BR_STRUCTURE_INFLOW_T(3) = 20.0;
        m->bnd.BR_STRUCTURE_INFLOW_C(1, 3) = 200.0;
        zv::outlet_structures(*m);
        const zv::Boundaries& b = m->bnd;
        EXPECT_NEAR(b.BR_STRUCTURE_INFLOW(3), c.q, kTight);
        EXPECT_TRUE(std::isfinite(b.BR_STRUCTURE_INFLOW_T(3)));
        EXPECT_NEAR(b.BR_STRUCTURE_INFLOW_T(3), c.t, 1e-12 * 20.0);
        EXPECT_NEAR(b.BR_STRUCTURE_INFLOW_C(1, 3), c.c, 1e-12 * 200.0);
        EXPECT_EQ(b.BR_STRUCTURE_INFLOW(2), 0.0);
    }
}

TEST(OutletStructures, ResetGivesThePassTheControlFilePointsOnly) {
    auto m = build();
    zv::Boundaries& b = m->bnd;
    zv::HydraulicElements& e = m->elem;
    set_flows(*m, 1, {1.0, 2.0});
    set_flows(*m, 2, {});
    set_flows(*m, 3, {1.0});
    b.NOUTFLOW_ACTIVE = 3;
    b.NINFLOW_ACTIVE = 4;
    for (std::int32_t jb = 1; jb <= 3; ++jb) e.NSTR_ACTIVE(jb) = 3;
    b.WD_FEEDS_BRANCH.fill(true);
    b.SPILLWAY_GAS_AT_WD.fill(true);
    b.GATE_GAS_AT_WD.fill(true);
    zv::reset_element_points(*m);
    EXPECT_EQ(b.NOUTFLOW_ACTIVE, 1);
    EXPECT_EQ(b.NINFLOW_ACTIVE, 2);
    EXPECT_EQ(e.NSTR_ACTIVE(1), 2);
    EXPECT_EQ(e.NSTR_ACTIVE(2), 0);
    EXPECT_EQ(e.NSTR_ACTIVE(3), 1);
    ASSERT_GT(b.WD_FEEDS_BRANCH.size(), 0u);
    for (bool f : b.WD_FEEDS_BRANCH) EXPECT_FALSE(f);
    for (bool f : b.SPILLWAY_GAS_AT_WD) EXPECT_FALSE(f);
    for (bool f : b.GATE_GAS_AT_WD) EXPECT_FALSE(f);
}

// The stage of the pass runs the structures, then the reset.
TEST(OutletStructures, TheStageOfThePassPlacesTheStructuresAndResetsThePoints) {
    auto m = build();
    set_flows(*m, 1, {1.6});
    m->bnd.NINFLOW_ACTIVE = 4;
    zv::hydraulic_elements_in_step(*m);
    EXPECT_NEAR(m->bnd.QOUT_TOTAL(1), 1.6, kTight);
    EXPECT_EQ(m->bnd.NINFLOW_ACTIVE, 2);
    EXPECT_EQ(m->elem.NSTR_ACTIVE(1), 1);
}

}  // namespace
