// Boundary cells, density, pressure, wind, waves and side-branch terms of
// one branch, and the start-up refusal of heads between waterbodies.
// Expected values are hand evaluations of the formulas (the arithmetic is in
// the comments), not values taken from the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/startup/branch_connections.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/hydrodynamics/boundaries.h"
#include "driver/step/hydrodynamics/head_interface_calls.h"
#include "fatal_message.h"
#include "hydraulics/water_density.h"
#include "model_fixture.h"

namespace zv::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

void expect_rel(double expected, double actual, double rel = 1e-12) {
    EXPECT_NEAR(actual, expected, rel * std::abs(expected)) << "expected " << expected;
}

// ---- Formulas -------------------------------------------------------------

TEST(HydroWindFormulas, TenMetreWindFetchCorrectionAndStress) {
    // 5 x 0.8 x ln(1000) / ln(200) = 4 x 6.907755 / 5.298317 = 5.215055876113124
    expect_rel(5.215055876113124, wind_at_10m(5.0, 0.8, 2.0));
    // Measured at 10 m: ln(1000) / ln(1000) = 1, the wind itself.
    expect_rel(7.0, wind_at_10m(7.0, 1.0, 10.0));
    // Fetch 2000 m: t = 0.8 ln(1000) - 1.0718 = 5.526204 - 1.0718 = 4.454404223;
    // 6 x (5t + 4.6052) / (3t + 9.2103) = 6 x 26.877221 / 22.573513 = 7.143918142303686
    expect_rel(4.45440422318571, fetch_log_term(2000.0));
    expect_rel(7.143918142303686, fetch_corrected_wind(6.0, fetch_log_term(2000.0)));
    // 0.00125 x 0.001 x 4^2 = 2e-5
    expect_rel(2e-5, wind_stress(0.001, 4.0));
}

TEST(HydroWindFormulas, DragStepsAtOneAndFifteenMetresPerSecond) {
    const struct {
        double w, drag;
    } cases[] = {
        {0.0, 0.0},
        {0.999, 0.0},
        {1.0, 0.0005},                  // 0.0005 x sqrt(1)
        {4.0, 0.001},                   // 0.0005 x 2
        {14.999, 0.001936427122305407},  // 0.0005 x 3.872854
        {15.0, 0.0026},
        {20.0, 0.0026},
    };
    for (const auto& c : cases) EXPECT_EQ(wind_drag(c.w), c.drag) << "w = " << c.w;
}

TEST(HydroWindFormulas, FetchFollowsTheWindAlongTheSegment) {
    // Upstream-end fetch 300, downstream-end fetch 700, segment 100 long.
    EXPECT_EQ(select_fetch(1.0, 300.0, 700.0, 100.0), 300.0);
    EXPECT_EQ(select_fetch(0.0, 300.0, 700.0, 100.0), 300.0);  // across the segment
    EXPECT_EQ(select_fetch(-0.0, 300.0, 700.0, 100.0), 300.0);
    EXPECT_EQ(select_fetch(-1e-17, 300.0, 700.0, 100.0), 700.0);
    // No fetch at the end segment: the segment length.
    EXPECT_EQ(select_fetch(1.0, 0.0, 700.0, 100.0), 100.0);
    EXPECT_EQ(select_fetch(-1.0, 300.0, -5.0, 100.0), 100.0);
}

TEST(HydroWindFormulas, WavePeriodAndDepthDecay) {
    // 0.0695 x 10^0.534 x 1000^0.233 = 0.0695 x 3.419794 x 5.000345 = 1.1884606439877503
    const double t = wave_period(10.0, 1000.0);
    expect_rel(1.1884606439877503, t);
    // -(8 pi^2) / (9.81 T^2) = -78.956835 / 13.855831 = -5.698376178566432
    const double f = wave_number_factor(t);
    expect_rel(-5.698376178566432, f);
    expect_rel(0.057891304369482276, wave_decay(f, 0.5));  // exp(-2.849188)
    expect_rel(1.1231902883470476e-05, wave_decay(f, 2.0));  // exp(-11.396752)
    EXPECT_EQ(wave_decay(f, 10.0), std::exp(-30.0));       // exp(-56.98) floored
}

TEST(HydroWindFormulas, CalmWaterHasNoWavePeriodAndTheDecayFloor) {
    EXPECT_EQ(wave_period(0.0, 1000.0), 0.0);
    // -8 pi^2 / (0 + 1e-20), pi = 3.14159265359
    const double f = wave_number_factor(0.0);
    expect_rel(-7.895683520872527e+21, f);
    EXPECT_TRUE(std::isfinite(f));
    for (const double depth : {1e-3, 0.5, 40.0}) EXPECT_EQ(wave_decay(f, depth), std::exp(-30.0));
}

TEST(HydroPressure, HydrostaticColumnByHand) {
    Array<double, 2> p, rho;
    p.allocate(5, 3);
    rho.allocate(5, 3);
    Array<double, 1> h;
    h.allocate(5);
    Array<std::int32_t, 1> kb;
    kb.allocate(3);
    kb(2) = 4;
    h(2) = 1.0;
    h(3) = 2.0;
    h(4) = 0.5;
    rho(2, 2) = 1000.0;
    rho(3, 2) = 1001.0;
    rho(4, 2) = 1002.0;
    hydrostatic_pressures(p, rho, h, 1.0, kb, 2, 2, 2);
    expect_rel(9810.0, p(2, 2));    // 9.81 x 1000 x 1
    expect_rel(29449.62, p(3, 2));  // + 9.81 x 1001 x 2 = 19639.62
    expect_rel(34364.43, p(4, 2));  // + 9.81 x 1002 x 0.5 = 4914.81
    // A sloping branch scales every layer height by the cosine of its slope.
    hydrostatic_pressures(p, rho, h, 0.5, kb, 2, 2, 2);
    expect_rel(17182.215, p(4, 2));
}

TEST(HydroPressure, InternalGradientByHandAntisymmetricAndZeroForEqualColumns) {
    Array<double, 2> term, p, bhr;
    term.allocate(5, 4);
    p.allocate(5, 4);
    bhr.allocate(5, 4);
    Array<double, 1> b, h, f;
    b.allocate(4);
    h.allocate(5);
    f.allocate(4);
    Array<std::int32_t, 1> kbm;
    kbm.allocate(4);
    kbm(2) = 4;
    b(2) = 10.0;
    b(3) = 20.0;
    h(2) = 1.0;
    f(2) = 0.5 / (1000.0 * 100.0);  // 5e-6
    bhr(3, 2) = 8.0;
    bhr(4, 2) = 6.0;
    const double left[] = {100.0, 300.0, 500.0}, right[] = {110.0, 330.0, 560.0};
    for (int k = 2; k <= 4; ++k) {
        p(k, 2) = left[k - 2];
        p(k, 3) = right[k - 2];
    }
    internal_pressure_gradients(term, p, b, h, f, bhr, kbm, 2, 2, 3);
    expect_rel(7.5e-4, term(2, 2));  // 0.5 x (10 + 20) x 1 x 10 x 5e-6
    expect_rel(1.6e-3, term(3, 2));  // 5e-6 x 8 x (30 + 10)
    expect_rel(2.7e-3, term(4, 2));  // 5e-6 x 6 x (60 + 30)

    const double t2 = term(2, 2), t3 = term(3, 2), t4 = term(4, 2);
    for (int k = 2; k <= 4; ++k) {
        p(k, 2) = right[k - 2];
        p(k, 3) = left[k - 2];
    }
    internal_pressure_gradients(term, p, b, h, f, bhr, kbm, 2, 2, 3);
    EXPECT_EQ(term(2, 2), -t2);
    EXPECT_EQ(term(3, 2), -t3);
    EXPECT_EQ(term(4, 2), -t4);

    for (int k = 2; k <= 4; ++k) p(k, 3) = p(k, 2);
    internal_pressure_gradients(term, p, b, h, f, bhr, kbm, 2, 2, 3);
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(term(k, 2), 0.0);
}

TEST(HydroJunctions, EachEndTakesOnlyTheLayersFlowingIntoTheJunction) {
    Array<double, 2> mom, side;
    mom.allocate(5, 4);
    side.allocate(5, 4);
    Array<double, 1> u, v;
    u.allocate(5);
    v.allocate(5);
    // Layers 2..4: out of the side branch, away from the junction, still.
    u(2) = -0.2;
    u(3) = 0.1;
    u(4) = 0.0;
    v(2) = 60.0;
    v(3) = 75.0;
    v(4) = 90.0;
    const double angle = kPi / 3.0;  // cos 0.5, |sin| 0.8660254037844386
    add_upstream_junction(mom, side, 3, 2, 4, u, v, angle, 30.0, 100.0);
    expect_rel(0.002, mom(2, 3));                // 0.2 x 0.5 x 60 / (30 x 100)
    expect_rel(1.7320508075688772, side(2, 3));  // 0.866 x 60 / 30
    EXPECT_EQ(mom(3, 3), 0.0);
    EXPECT_EQ(side(3, 3), 0.0);
    EXPECT_EQ(mom(4, 3), 0.0);
    EXPECT_EQ(side(4, 3), 0.0);

    mom.fill(0.0);
    side.fill(0.0);
    add_downstream_junction(mom, side, 3, 2, 4, u, v, angle, 30.0, 100.0);
    EXPECT_EQ(mom(2, 3), 0.0);
    EXPECT_EQ(side(2, 3), 0.0);
    expect_rel(0.00125, mom(3, 3));              // 0.1 x 0.5 x 75 / 3000
    expect_rel(2.1650635094610964, side(3, 3));  // 0.866 x 75 / 30
    EXPECT_EQ(mom(4, 3), 0.0);                   // still water brings no momentum ...
    expect_rel(2.598076211353316, side(4, 3));   // ... but is counted as side flow: 0.866 x 90 / 30
}

TEST(HydroJunctions, LateralShearByHand) {
    Array<double, 2> shear, rho, q;
    shear.allocate(5, 4);
    rho.allocate(5, 4);
    q.allocate(5, 4);
    Array<double, 1> h;
    h.allocate(5);
    h(3) = 2.0;
    rho(2, 3) = 999.0;
    rho(3, 3) = 1000.0;
    q(2, 3) = 2.0;
    q(3, 3) = 1.5;
    lateral_shear(shear, rho, q, 3, 2, 3, 0.3, 100.0, 0.8, h);
    expect_rel(0.0234140625, shear(2, 3));  // 0.125 x 0.3 x 999 x (2 / (100 x 0.8))^2
    expect_rel(0.002109375, shear(3, 3));   // 0.125 x 0.3 x 1000 x (1.5 / (100 x 2))^2
}

// ---- The adapter on a small model -------------------------------------------

// One waterbody of two branches of four segments each: branch 1 is segments
// 2..5 (boundary segments 1 and 6), branch 2 segments 8..11 (7 and 12).
// Layers 2..5 are 1 m thick, every column reaches layer 4, constituents 1
// (dissolved solids) and 2 (a generic) are active.
struct SmallModel {
    std::unique_ptr<Model> m;
    Model& operator*() { return *m; }
    Model* operator->() { return m.get(); }
};

SmallModel small_model(std::int32_t uhs1, std::int32_t dhs1, std::int32_t uhs2, std::int32_t dhs2,
                       std::int32_t nwbody = 1) {
    Dimensions d;
    d.NWBODY = nwbody;
    d.NBRANCH = 2;
    d.NSEGMENT = 12;
    d.NLAYER = 6;
    d.NGENERIC = 1;
    d.NDATEMAX = 1;
    SmallModel s{allocated_model(d)};
    Model& m = *s.m;
    Grid& g = m.grid;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 5;
    g.BR_FIRST_SEG(2) = 8;
    g.BR_LAST_SEG(2) = 11;
    g.BR_UP_HEAD_SEG(1) = uhs1;
    g.BR_DOWN_HEAD_SEG(1) = dhs1;
    g.BR_UP_HEAD_SEG(2) = uhs2;
    g.BR_DOWN_HEAD_SEG(2) = dhs2;
    for (std::int32_t jw = 1; jw <= nwbody; ++jw) {
        g.WB_FIRST_BRANCH(jw) = nwbody == 1 ? 1 : jw;
        g.WB_LAST_BRANCH(jw) = nwbody == 1 ? 2 : jw;
        g.KTWB(jw) = 2;
        for (std::int32_t k = 1; k <= 6; ++k) g.LAYER_THICKNESS(k, jw) = 1.0;
        m.heat.WIND_HEIGHT(jw) = 10.0;
        m.opt.FRESH_WATER(jw) = true;
    }
    branch_connections(m);
    for (std::int32_t jb = 1; jb <= 2; ++jb) {
        g.CUS(jb) = g.BR_FIRST_SEG(jb);
        g.BR_SLOPE_FACTOR(jb) = 1.0;
        if (g.BR_UP_HEAD_SEG(jb) > 0)
            g.UP_LINKED_BRANCH(jb) = branch_of_segment(m, g.BR_UP_HEAD_SEG(jb));
        if (g.BR_DOWN_HEAD_SEG(jb) > 0)
            g.DOWN_LINKED_BRANCH(jb) = branch_of_segment(m, g.BR_DOWN_HEAD_SEG(jb));
    }
    for (std::int32_t i = 1; i <= 12; ++i) {
        g.BOTTOM_LAYER(i) = 4;
        g.BOTTOM_LAYER_MIN(i) = 4;
        g.SEG_LENGTH(i) = 100.0;
        g.SURFACE_WIDTH(i) = 10.0;
        g.SURFACE_THICKNESS_OLD(i) = 1.0;
        g.PRESSURE_GRADIENT_FACTOR(i) = 0.5 / (1000.0 * 100.0);
        m.bnd.WIND_SHELTER(i) = 1.0;
        m.heat.OPEN_WATER(i) = 1.0;
        for (std::int32_t k = 1; k <= 6; ++k) {
            g.BHR(k, i) = 10.0;
            g.LAYER_BOTTOM_DEPTH(k, i) = k - 1.0;
            m.hyd.T_HEAT(k, i) = m.heat.T2(k, i) = 10.0 + 0.1 * i;
        }
    }
    for (std::int32_t jb = 1; jb <= 2; ++jb)
        for (std::int32_t i = g.BR_FIRST_SEG(jb) - 1; i <= g.BR_LAST_SEG(jb) + 1; ++i) {
            g.FETCH_FROM_UP(i, jb) = 100.0 * (i - g.BR_FIRST_SEG(jb) + 1);
            g.FETCH_FROM_DOWN(i, jb) = 100.0 * (g.BR_LAST_SEG(jb) - i + 1);
        }
    m.con.N_ACTIVE = 2;
    m.con.ACTIVE_INDEX(1) = 1;
    m.con.ACTIVE_INDEX(2) = 2;
    m.run.DLT = 10.0;
    return s;
}

void run_branch(Model& m, std::int32_t jb) {
    set_current_branch(m, waterbody_of_branch(m, jb), jb);
    boundaries_density_wind(m);
}

TEST(HydroBoundaryCells, UpstreamInflowMixesTheSeriesAndTheStructureInflow) {
    SmallModel s = small_model(0, 0, 0, 0);
    Model& m = *s;
    Boundaries& b = m.bnd;
    b.QIN_INPUT(1) = 2.0;
    b.TIN_INPUT(1) = 10.0;
    b.CIN_INPUT(1, 1) = 100.0;
    b.CIN_INPUT(2, 1) = 3.0;
    b.BR_STRUCTURE_INFLOW(1) = 1.0;
    b.BR_STRUCTURE_INFLOW_T(1) = 16.0;
    b.BR_STRUCTURE_INFLOW_C(1, 1) = 40.0;
    b.BR_STRUCTURE_INFLOW_C(2, 1) = 6.0;
    run_branch(m, 1);
    EXPECT_EQ(b.QIN(1), 3.0);
    EXPECT_EQ(b.TIN(1), 12.0);      // (10 x 2 + 16 x 1) / 3
    EXPECT_EQ(b.CIN(1, 1), 80.0);   // (100 x 2 + 40 x 1) / 3
    EXPECT_EQ(b.CIN(2, 1), 4.0);    // (3 x 2 + 6 x 1) / 3
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.heat.T2(k, 1), 12.0);
        EXPECT_EQ(m.hyd.T_HEAT(k, 1), 12.0);
        EXPECT_EQ(m.con.CONC_B(k, 1, 1), 80.0);
        EXPECT_EQ(m.con.CONC_B(k, 1, 2), 4.0);
    }
}

TEST(HydroBoundaryCells, ZeroInflowSetsNoInflowAndTheInputTemperature) {
    SmallModel s = small_model(0, 0, 0, 0);
    Model& m = *s;
    Boundaries& b = m.bnd;
    b.QIN(1) = 4.0;  // of an earlier step
    b.CIN(2, 1) = 7.0;
    b.QIN_INPUT(1) = 1.5;
    b.BR_STRUCTURE_INFLOW(1) = -1.5;
    b.TIN_INPUT(1) = 8.0;
    b.CIN_INPUT(2, 1) = 2.5;
    run_branch(m, 1);
    EXPECT_EQ(b.QIN(1), 0.0);
    EXPECT_EQ(b.TIN(1), 8.0);
    EXPECT_EQ(b.CIN(2, 1), 7.0);  // kept
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.heat.T2(k, 1), 8.0);
        EXPECT_EQ(m.hyd.T_HEAT(k, 1), 8.0);
        EXPECT_EQ(m.con.CONC_B(k, 1, 2), 2.5);
    }
}

// A structure running backwards draws water out through the upstream end of
// the branch that received the transfer: its boundary cells copy the first
// segment, and the inflow of an earlier step must not go on entering.
TEST(HydroBoundaryCells, AReverseTransferTakesNoStaleInflow) {
    SmallModel s = small_model(0, 0, 0, 0);
    Model& m = *s;
    Boundaries& b = m.bnd;
    b.QIN_INPUT(1) = 3.0;
    b.TIN_INPUT(1) = 20.0;
    run_branch(m, 1);
    ASSERT_EQ(b.QIN(1), 3.0);

    b.TRANSFER_IN_REVERSE(1) = true;
    b.TIN(1) = 14.0;  // mean of the drawn layers, set with the structures
    for (std::int32_t k = 2; k <= 4; ++k) {
        m.hyd.T_HEAT(k, 2) = 11.0 + k;
        m.heat.T2(k, 2) = 21.0 + k;
        m.con.CONC_B(k, 2, 2) = 5.0 * k;
    }
    run_branch(m, 1);
    EXPECT_EQ(b.QIN(1), 0.0);
    EXPECT_EQ(b.TIN(1), 14.0);
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.hyd.T_HEAT(k, 1), 11.0 + k);
        EXPECT_EQ(m.heat.T2(k, 1), 21.0 + k);
        EXPECT_EQ(m.con.CONC_B(k, 1, 2), 5.0 * k);
    }
}

TEST(HydroBoundaryCells, AStructureFedBranchTakesTheStructureInflow) {
    SmallModel s = small_model(0, 0, -5, 0);  // branch 2 fed by branch 1's structures
    Model& m = *s;
    ASSERT_TRUE(m.grid.UP_STRUCTURE_FED(2));
    Boundaries& b = m.bnd;
    b.QIN_INPUT(2) = 9.0;  // no series is read for such a branch
    b.BR_STRUCTURE_INFLOW(2) = 2.5;
    b.BR_STRUCTURE_INFLOW_T(2) = 13.0;
    b.BR_STRUCTURE_INFLOW_C(2, 2) = 0.75;
    run_branch(m, 2);
    EXPECT_EQ(b.QIN(2), 2.5);
    EXPECT_EQ(b.TIN(2), 13.0);
    EXPECT_EQ(b.CIN(2, 2), 0.75);
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.heat.T2(k, 7), 13.0);
        EXPECT_EQ(m.con.CONC_B(k, 7, 2), 0.75);
    }
}

TEST(HydroBoundaryCells, AChainLinkInTheWaterbodyCopiesTheLinkedLastSegment) {
    SmallModel s = small_model(0, 8, 5, 0);  // branch 2 continues branch 1
    Model& m = *s;
    ASSERT_TRUE(m.grid.UP_CHAIN_LINK(2));
    for (std::int32_t k = 2; k <= 4; ++k) {
        m.heat.T2(k, 5) = 30.0 + k;
        m.hyd.T_HEAT(k, 5) = 40.0 + k;
        m.con.CONC_B(k, 5, 1) = 100.0 * k;
        m.con.CONC_B(k, 5, 2) = 1.0 * k;
    }
    run_branch(m, 2);
    EXPECT_EQ(m.bnd.TIN(2), 32.0);      // T2(KT, 5)
    EXPECT_EQ(m.bnd.CIN(2, 2), 2.0);    // CONC_B(KT, 5)
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.heat.T2(k, 7), 30.0 + k);
        EXPECT_EQ(m.hyd.T_HEAT(k, 7), 30.0 + k);  // from T2 of the linked segment
        for (std::int32_t jc = 1; jc <= 2; ++jc) {
            EXPECT_EQ(m.con.CONC_B(k, 7, jc), m.con.CONC_B(k, 5, jc));
            EXPECT_EQ(m.con.CONC_A(k, 7, jc), m.con.CONC_B(k, 5, jc));
            EXPECT_EQ(m.con.CONC(k, 7, jc), m.con.CONC_B(k, 5, jc));
        }
    }
}

TEST(HydroBoundaryCells, TheDownstreamFlowEndCopiesTheLastSegmentOrTakesReverseWater) {
    SmallModel s = small_model(0, 0, 0, 0);
    Model& m = *s;
    for (std::int32_t k = 2; k <= 4; ++k) {
        m.hyd.T_HEAT(k, 5) = 17.0 + k;
        m.con.CONC_B(k, 5, 2) = 0.5 * k;
    }
    run_branch(m, 1);
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.heat.T2(k, 6), 17.0 + k);
        EXPECT_EQ(m.hyd.T_HEAT(k, 6), 17.0 + k);
        EXPECT_EQ(m.con.CONC_B(k, 6, 2), 0.5 * k);
    }
    m.bnd.DOWN_REVERSE_INFLOW(1) = true;
    m.bnd.DOWN_REVERSE_T(1) = 6.5;
    m.bnd.DOWN_REVERSE_C(2, 1) = 0.125;
    run_branch(m, 1);
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.heat.T2(k, 6), 6.5);
        EXPECT_EQ(m.hyd.T_HEAT(k, 6), 6.5);
        EXPECT_EQ(m.con.CONC_B(k, 6, 2), 0.125);
    }
}

// The boundary cell of an external head takes the head's temperature and
// concentrations. Its density is then recomputed with the other cells of
// the branch, from the new head dissolved solids (not the previous step's).
TEST(HydroBoundaryCells, AnExternalHeadFillsTheBoundaryCellAndItsDensityUsesTheNewSolids) {
    SmallModel s = small_model(-1, 0, 0, 0);
    Model& m = *s;
    ASSERT_TRUE(m.grid.UP_HEAD_EXTERNAL(1));
    for (std::int32_t k = 2; k <= 4; ++k) {
        m.bnd.TUH(k, 1) = 4.0 + k;
        m.bnd.CUH(k, 1, 1) = 200.0 * k;  // dissolved solids of the head
        m.bnd.CUH(k, 2, 1) = 9.0;
        m.con.CONC(k, 1, 1) = 5.0;  // the boundary cell's solids of the previous step
    }
    run_branch(m, 1);
    ASSERT_EQ(m.run.I_FIRST, 1);
    const DensityTerms fresh{true, false, false};
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.heat.T2(k, 1), 4.0 + k);
        EXPECT_EQ(m.hyd.T_HEAT(k, 1), 4.0 + k);
        EXPECT_EQ(m.con.CONC(k, 1, 1), 200.0 * k);
        EXPECT_EQ(m.con.CONC_A(k, 1, 2), 9.0);
        EXPECT_EQ(m.con.CONC_B(k, 1, 2), 9.0);
        EXPECT_EQ(m.hyd.RHO(k, 1), water_density(4.0 + k, 200.0 * k, 0.0, fresh));
        EXPECT_NE(m.hyd.RHO(k, 1), water_density(4.0 + k, 5.0, 0.0, fresh));
    }
}

TEST(HydroBoundaryCells, AnInternalHeadInTheWaterbodyCopiesTheHeadSegment) {
    SmallModel s = small_model(0, 0, 0, 3);  // branch 2 ends at segment 3 of branch 1
    Model& m = *s;
    for (std::int32_t k = 2; k <= 4; ++k) {
        m.hyd.T_HEAT(k, 3) = 21.0 - k;
        m.con.CONC_B(k, 3, 1) = 50.0 * k;
        m.con.CONC(k, 3, 1) = 50.0 * k;
        m.con.CONC_B(k, 3, 2) = 0.25 * k;
    }
    run_branch(m, 1);  // density of segment 3
    run_branch(m, 2);
    ASSERT_EQ(m.run.I_LAST, 12);
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.hyd.T_HEAT(k, 12), 21.0 - k);
        EXPECT_EQ(m.heat.T2(k, 12), 21.0 - k);
        EXPECT_EQ(m.con.CONC(k, 12, 1), 50.0 * k);
        EXPECT_EQ(m.con.CONC_A(k, 12, 2), 0.25 * k);
        EXPECT_EQ(m.hyd.RHO(k, 12), m.hyd.RHO(k, 3));
        EXPECT_GT(m.hyd.RHO(k, 12), 0.0);
    }
}

TEST(HydroBranchWind, ACalmWaterbodyHasNoDragNoStressAndTheDecayFloor) {
    SmallModel s = small_model(0, 0, 0, 0);
    Model& m = *s;
    m.bnd.PHI(1) = 0.7;
    run_branch(m, 1);
    for (std::int32_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(m.hyd.WIND_10M(i), 0.0);
        EXPECT_EQ(m.hyd.WIND_DRAG(i), 0.0);
    }
    EXPECT_EQ(m.hyd.WAVE_PERIOD, 0.0);
    for (std::int32_t i = 2; i <= 4; ++i) {
        EXPECT_EQ(m.hyd.WIND_STRESS_ALONG(i), 0.0);
        EXPECT_EQ(m.hyd.WIND_STRESS_ACROSS(i), 0.0);
        for (std::int32_t k = 2; k <= 4; ++k) EXPECT_EQ(m.hyd.WAVE_DECAY(k, i), std::exp(-30.0));
    }
}

TEST(HydroBranchWind, WindAcrossTheSegmentsTakesTheUpstreamFetchAndActsAcross) {
    SmallModel s = small_model(0, 0, 0, 0);
    Model& m = *s;
    m.bnd.WIND_SPEED(1) = 4.0;  // measured at 10 m: 4 m/s, drag 0.001
    m.bnd.PHI(1) = kPi / 2.0;  // the segments point along 0: cos(PHI) = 6.1e-17
    run_branch(m, 1);
    for (std::int32_t i = 2; i <= 5; ++i)
        EXPECT_EQ(m.hyd.FETCH(i), m.grid.FETCH_FROM_UP(i, 1)) << i;
    EXPECT_EQ(m.hyd.FETCH(1), 100.0);  // no fetch at the boundary segment: its length
    for (std::int32_t i = 2; i <= 4; ++i) {
        expect_rel(2e-5, m.hyd.WIND_STRESS_ACROSS(i));  // 0.00125 x 0.001 x 16
        EXPECT_LT(std::abs(m.hyd.WIND_STRESS_ALONG(i)), 1e-20);
    }
    // Against the segments: the downstream-end fetch, the stress along them negative.
    m.bnd.PHI(1) = kPi;
    run_branch(m, 1);
    for (std::int32_t i = 2; i <= 5; ++i)
        EXPECT_EQ(m.hyd.FETCH(i), m.grid.FETCH_FROM_DOWN(i, 1)) << i;
    for (std::int32_t i = 2; i <= 4; ++i) expect_rel(-2e-5, m.hyd.WIND_STRESS_ALONG(i));
    // Ice cover takes the stress off.
    m.heat.OPEN_WATER(3) = 0.0;
    run_branch(m, 1);
    EXPECT_EQ(m.hyd.WIND_STRESS_ALONG(3), 0.0);
    EXPECT_EQ(m.hyd.WIND_STRESS_ACROSS(3), 0.0);
}

TEST(HydroSideBranches, ASideBranchEndingAtAFaceAddsItsMomentumAndSideFlow) {
    SmallModel s = small_model(0, 0, 0, 3);  // branch 2 ends at segment 3 of branch 1
    Model& m = *s;
    Hydrodynamics& h = m.hyd;
    m.grid.SEG_ORIENTATION(11) = kPi / 3.0;  // cos(-pi/3) = 0.5, |sin| = 0.866
    h.U(2, 11) = 0.4;
    h.U(3, 11) = -0.1;
    h.U(4, 11) = 0.0;
    h.DOWN_HEAD_VOLUME(2, 2) = 90.0;
    h.DOWN_HEAD_VOLUME(3, 2) = 50.0;
    h.DOWN_HEAD_VOLUME(4, 2) = 30.0;
    m.opt.LATERAL_SHEAR_FACTOR(1) = 0.3;
    run_branch(m, 1);
    expect_rel(0.018, h.JUNCTION_MOMENTUM(2, 3));  // 0.4 x 0.5 x 90 / (10 x 100)
    expect_rel(7.794228634059948, h.JUNCTION_SIDE_FLOW(2, 3));  // 0.866 x 90 / 10
    EXPECT_EQ(h.JUNCTION_MOMENTUM(3, 3), 0.0);  // flowing back into the side branch
    EXPECT_EQ(h.JUNCTION_SIDE_FLOW(3, 3), 0.0);
    EXPECT_EQ(h.JUNCTION_MOMENTUM(4, 3), 0.0);
    expect_rel(2.598076211353316, h.JUNCTION_SIDE_FLOW(4, 3));  // 0.866 x 30 / 10
    for (const std::int32_t i : {2, 4})
        for (std::int32_t k = 2; k <= 4; ++k) {
            EXPECT_EQ(h.JUNCTION_MOMENTUM(k, i), 0.0);
            EXPECT_EQ(h.JUNCTION_SIDE_FLOW(k, i), 0.0);
        }
    // 0.125 x 0.3 x rho x (7.794228634059948 / (100 x 1))^2 = 2.278125e-4 x rho
    expect_rel(2.278125e-4 * h.RHO(2, 3), h.LATERAL_SHEAR(2, 3), 1e-12);
    EXPECT_EQ(h.LATERAL_SHEAR(3, 3), 0.0);
    EXPECT_EQ(m.run.I, 5);
}

TEST(HydroSideBranches, ABranchThatContinuesAnotherGetsNoJunctionTermFromIt) {
    SmallModel s = small_model(0, 8, 5, 0);  // branch 2 continues branch 1
    Model& m = *s;
    for (std::int32_t k = 2; k <= 4; ++k) {
        m.hyd.U(k, 5) = 0.3;
        m.hyd.DOWN_HEAD_VOLUME(k, 1) = 40.0;
    }
    m.grid.SEG_ORIENTATION(5) = 1.0;
    run_branch(m, 2);
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_EQ(m.hyd.JUNCTION_MOMENTUM(k, 8), 0.0);
        EXPECT_EQ(m.hyd.JUNCTION_SIDE_FLOW(k, 8), 0.0);
    }
}

// ---- Heads between waterbodies at start-up ----------------------------------

// A head that joins a branch of another waterbody is accepted as long as its
// segment lies in the active range of a branch; once a segment subtraction
// has moved that range past it (CUS raised here by hand), the search for the
// linked branch finds nothing and the run ends naming the branch and the
// head segment, at start-up and in the step alike.
TEST(HeadsBetweenWaterbodies, AHeadSegmentOutsideEveryActiveRangeEndsTheRun) {
    const struct {
        const char* what;
        std::int32_t nwbody, uhs1, dhs1, uhs2, dhs2;
        std::int32_t cus1, cus2;  // active ranges as a subtraction left them
        const char* message;      // part of it, or "<no error>"
    } cases[] = {
        {"chain link", 2, 11, 0, 0, 2, 2, 8, "<no error>"},
        {"upstream internal head", 2, 0, 0, 3, 0, 2, 8, "<no error>"},
        {"downstream internal head", 2, 0, 10, 0, 0, 2, 8, "<no error>"},
        {"upstream head left behind by its branch", 2, 0, 0, 3, 0, 4, 8,
         "R007, branch 2: the upstream head segment 3 lies in the active segments of no branch"},
        {"head of the first waterbody left behind", 2, 9, 0, 0, 0, 2, 10,
         "R007, branch 1: the upstream head segment 9 lies in the active segments of no branch"},
        {"head in a boundary segment", 2, 0, 0, 0, 7, 2, 8,
         "R007, branch 2: the downstream head segment 7 lies in the active segments of no branch"},
        {"heads in one waterbody are the driver's own", 1, 0, 0, 3, 0, 4, 8, "<no error>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallModel s = small_model(c.uhs1, c.dhs1, c.uhs2, c.dhs2, c.nwbody);
        Model& m = *s;
        m.grid.CUS(1) = c.cus1;
        m.grid.CUS(2) = c.cus2;
        if (c.dhs2 == 7) m.grid.DOWN_LINKED_BRANCH(2) = 1;  // as the geometry takes the boundary cell's branch
        m.run.LINKED_BR = 5;
        const std::string message = fatal_message([&] { check_heads_between_waterbodies(m); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (std::string(c.message) == "<no error>") {
            EXPECT_EQ(m.run.LINKED_BR, 5);  // the check leaves the current index alone
        }
    }
}

}  // namespace
}  // namespace zv::test
