// The kernels of the heat pass against hand evaluations: the long-wave of
// the sky, short-wave absorbed layer by layer, sediment exchange, the ice
// formulas and the heat carried by inflows, withdrawals, the branch outflow
// and the head faces (with the head rows below the face closed).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/core/array.h"
#include "driver/step/heat_pass.h"

namespace zv {
namespace {

constexpr double kRhoCp = 4186000.0;

// A source grid of nl layers x ns segments, cleared, with DLT 10 s.
struct Sources {
    Array<double, 2> cells;
    HeatAdder heat;
    double account = 0.0;
    Sources(int nl, int ns) {
        cells.allocate(nl, ns);
        cells.fill(0.0);
        heat = HeatAdder{cells.view(), 10.0};
    }
    double column_sum(int i, int k0, int k1) const {
        double s = 0.0;
        for (int k = k0; k <= k1; ++k) s += cells(k, i);
        return s;
    }
};

Array<double, 1> column(const std::vector<double>& v) {
    Array<double, 1> a;
    a.allocate(static_cast<int>(v.size()));
    for (std::size_t n = 0; n < v.size(); ++n) a(static_cast<int>(n) + 1) = v[n];
    return a;
}

TEST(HeatPassKernels, LongWaveOfTheSkyByHand) {
    // 5.1507e-13 x 283.15^6 x (1 + 0.0017 x 25) = 5.1507e-13 x 5.15335e14 x 1.0425
    EXPECT_NEAR(long_wave_radiation(10.0, 5.0), 276.7207, 1e-4);
    // 273.15^6 = 4.15344e14: 213.93 W/m^2 under a clear sky at 0 C.
    EXPECT_NEAR(long_wave_radiation(0.0, 0.0), 213.9309, 1e-4);
    EXPECT_DOUBLE_EQ(net_surface_flux(300.0, 250.0, 320.0, 100.0, 20.0), 110.0);
}

// A rectangular column (every layer 10 m wide, the layer below the bottom
// 0 wide), layers 2..4 of 1 m below a 0.5 m surface cell, extinction 0.5/m,
// nothing returned by the bed: 100 units enter; exp(-0.25) of it leaves the
// surface cell, each layer keeps 1 - exp(-0.5) of what reaches it, and what
// leaves the bottom of layer 4 falls on the bed and is lost.
TEST(HeatPassKernels, ShortWaveAbsorbedLayerByLayerInARectangularColumn) {
    Sources s(5, 1);
    const auto gamma = column({0.0, 0.5, 0.5, 0.5, 0.5});
    const auto width = column({0.0, 10.0, 10.0, 10.0, 0.0});
    const auto h = column({1.0, 1.0, 1.0, 1.0, 1.0});
    short_wave_penetration(s.heat, s.account, gamma.view(), width.view(), h.view(), 0.5, 100.0, 0.0, 1, 2, 4, 2,
                           false);
    const double e2 = 100.0 * 0.7788007830714049;  // exp(-0.25)
    const double f = 0.6065306597126334;           // exp(-0.5)
    EXPECT_NEAR(s.cells(2, 1), -e2, 1e-12);
    EXPECT_NEAR(s.cells(3, 1), e2 * (1.0 - f), 1e-12);
    EXPECT_NEAR(s.cells(4, 1), e2 * f * (1.0 - f), 1e-12);
    // The surface cell keeps what the surface exchange gave it less what
    // goes on; the column below keeps that less what reaches the bed.
    const double bottom = e2 * f * f;
    EXPECT_NEAR(s.column_sum(1, 3, 4), e2 - bottom, 1e-12);
    EXPECT_NEAR(s.column_sum(1, 2, 4), -bottom, 1e-12);
    EXPECT_NEAR(s.account, -bottom * 10.0, 1e-10);
}

// A column narrowing with depth (20, 10, 5 m) with half the light on the
// bed returned: the surface cell gets back half of what falls on its bed.
TEST(HeatPassKernels, ShortWaveOnSlopingBedsIsPartlyReturned) {
    Sources s(5, 1);
    const auto gamma = column({0.0, 1.0, 1.0, 1.0, 1.0});
    const auto width = column({0.0, 20.0, 10.0, 5.0, 0.0});
    const auto h = column({1.0, 1.0, 1.0, 1.0, 1.0});
    short_wave_penetration(s.heat, s.account, gamma.view(), width.view(), h.view(), 1.0, 10.0, 0.5, 1, 2, 4, 2,
                           false);
    const double x = 0.36787944117144233;  // exp(-1)
    const double sx = 10.0 * x;            // leaves the surface layer
    // Surface: -S + (1 - 10/20) S 0.5; layer 3 gets E = S/2.
    EXPECT_NEAR(s.cells(2, 1), -sx + 0.25 * sx, 1e-12);
    const double e3 = 0.5 * sx, l3 = e3 * x;
    EXPECT_NEAR(s.cells(3, 1), (e3 - l3) + 0.5 * l3 * 0.5, 1e-12);
    const double e4 = 0.5 * l3, l4 = e4 * x;
    EXPECT_NEAR(s.cells(4, 1), (e4 - l4) + 1.0 * l4 * 0.5, 1e-12);
    // Lost to the beds: half of what fell on each.
    const double lost = 0.5 * (0.5 * sx + 0.5 * l3 + l4);
    EXPECT_NEAR(s.column_sum(1, 2, 4), -lost, 1e-12);
}

// The grid gives the layers below the bottom of a column on a level branch
// the width of its bottom layer. The light that leaves the bottom cell
// still falls on the bed under it: with every bit of light on a bed
// returned the column keeps all that entered it (none goes on into the
// layer below the bottom), and with half returned the bottom cell keeps
// half of what reaches its bed.
TEST(HeatPassKernels, ShortWaveLeavingTheBottomCellFallsOnTheBedUnderIt) {
    const auto gamma = column({0.0, 0.5, 0.5, 0.5, 0.5});
    const auto width = column({0.0, 10.0, 10.0, 10.0, 10.0});
    const auto h = column({1.0, 1.0, 1.0, 1.0, 1.0});
    const double e2 = 100.0 * 0.7788007830714049;  // exp(-0.25), leaves the surface cell
    const double f = 0.6065306597126334;           // exp(-0.5)
    const double bottom = e2 * f * f;              // reaches the bed under layer 4

    Sources all(5, 1);
    short_wave_penetration(all.heat, all.account, gamma.view(), width.view(), h.view(), 0.5, 100.0, 1.0, 1, 2, 4, 2,
                           false);
    EXPECT_NEAR(all.column_sum(1, 2, 4), 0.0, 1e-12);
    EXPECT_NEAR(all.cells(4, 1), e2 * f * (1.0 - f) + bottom, 1e-12);
    EXPECT_EQ(all.cells(5, 1), 0.0);

    Sources half(5, 1);
    short_wave_penetration(half.heat, half.account, gamma.view(), width.view(), h.view(), 0.5, 100.0, 0.5, 1, 2, 4,
                           2, false);
    EXPECT_NEAR(half.cells(4, 1), e2 * f * (1.0 - f) + 0.5 * bottom, 1e-12);
    EXPECT_NEAR(half.column_sum(1, 2, 4), -0.5 * bottom, 1e-12);
    EXPECT_NEAR(half.account, -0.5 * bottom * 10.0, 1e-10);
}

// A zero-width cell below the surface cell takes no light and makes no
// NaN: a ratio over no width is 0.
TEST(HeatPassKernels, ShortWaveStopsAtACellOfNoWidth) {
    Sources s(5, 1);
    const auto gamma = column({0.0, 1.0, 1.0, 1.0, 1.0});
    const auto width = column({0.0, 20.0, 0.0, 0.0, 0.0});
    const auto h = column({1.0, 1.0, 1.0, 1.0, 1.0});
    short_wave_penetration(s.heat, s.account, gamma.view(), width.view(), h.view(), 1.0, 10.0, 1.0, 1, 2, 4, 2,
                           false);
    EXPECT_NEAR(s.cells(2, 1), 0.0, 1e-15);  // -S + S x 1: all returned
    EXPECT_EQ(s.cells(3, 1), 0.0);
    EXPECT_EQ(s.cells(4, 1), 0.0);
}

TEST(HeatPassKernels, SedimentExchangeOverTheBedOfEachCell) {
    Sources s(5, 1);
    const auto t = column({0.0, 20.0, 15.0, 10.0, 0.0});
    const auto width = column({0.0, 20.0, 10.0, 5.0, 0.0});
    // c = 0.3 / RHO_CP; L = 100 m; sediment at 10 C.
    const double c = 0.3 / kRhoCp;
    sediment_heat(s.heat, s.account, t.view(), width.view(), 100.0, c, 10.0, 1, 2, 4, 2, false);
    EXPECT_NEAR(s.cells(2, 1), (20.0 - 10.0) * -10.0 * c * 100.0, 1e-18);  // bed 10 m wide, 10 C warmer
    EXPECT_NEAR(s.cells(3, 1), -5.0 * c * 5.0 * 100.0, 1e-18);
    EXPECT_EQ(s.cells(4, 1), 0.0);  // at the sediment temperature
    Sources one(3, 1);
    sediment_heat(one.heat, one.account, t.view(), width.view(), 100.0, c, 10.0, 1, 2, 2, 2, true);
    EXPECT_NEAR(one.cells(2, 1), c * -10.0 * 20.0 * 100.0, 1e-18);
}

TEST(HeatPassKernels, IceFormulasByHand) {
    // -(-0.5) x 1000 x 1.0 x 1.3702468001071006e-05 = 0.006851 m: kept.
    EXPECT_NEAR(ice_formation_thickness(-0.5, 1000.0, 1.0), 0.0068512340005355, 1e-15);
    // -0.3 gives 0.00411 m: below 0.005 m, no ice.
    EXPECT_EQ(ice_formation_thickness(-0.3, 1000.0, 1.0), 0.0);
    EXPECT_EQ(ice_formation_thickness(0.0, 1000.0, 1.0), 0.0);
    // The heat that brings 1 m x 10 m x 100 m at -0.5 C back to 0 in 60 s:
    // 0.5 x 1000 x 1 x 10 x 4186 / (4186000 x 60) x 100 = 8.3333 degrees m^3/s,
    // that is 1000 m^3 x 0.5 degrees over 60 s.
    EXPECT_NEAR(ice_formation_heat(-0.5, 1000.0, 1.0, 10.0, 100.0, 60.0), 1000.0 * 0.5 / 60.0, 1e-12);
    // Top melt by 100 W/m^2 into the surface at 0 C over 3600 s: 360000 J/m^2
    // melts 360000 / 3.0549e8 J/m^3 (the latent heat of a cubic metre of
    // ice) = 1.1784 mm; half the time melts half of it, whatever the
    // thickness.
    EXPECT_NEAR(ice_top_melt(100.0, 3600.0), -360000.0 * 3.273403726963929e-09, 1e-18);
    EXPECT_NEAR(ice_top_melt(100.0, 3600.0), -1.1784e-3, 1e-7);
    EXPECT_DOUBLE_EQ(ice_top_melt(100.0, 1800.0), 0.5 * ice_top_melt(100.0, 3600.0));
    EXPECT_EQ(ice_top_melt(-20.0, 3600.0), 0.0);
    // Growth at -5 C through 0.2 m in 3600 s: 2.12 x 25 x 3600 x 3.2734e-9 = 6.2455e-4 m.
    EXPECT_NEAR(ice_conduction_growth(-5.0, 0.2, 3600.0), 53.0 * 3600.0 * 3.273403726963929e-09, 1e-18);
    EXPECT_NEAR(ice_conduction_growth(-5.0, 0.2, 3600.0), 6.2456e-4, 1e-8);
    EXPECT_EQ(ice_conduction_growth(0.0, 0.2, 3600.0), 0.0);
    // Melt from below by water at 1 C, 10 W/m^2/C, 3600 s.
    EXPECT_NEAR(ice_bottom_melt(1.0, 10.0, 3600.0), -36000.0 * 3.273403726963929e-09, 1e-18);
    EXPECT_EQ(ice_bottom_melt(-0.1, 10.0, 3600.0), 0.0);
    EXPECT_DOUBLE_EQ(ice_thickness_after(0.1, -0.01, 0.002, -0.001, 0.0), 0.091);
    EXPECT_EQ(ice_thickness_after(0.006, -0.002, 0.0, 0.0, 0.0), 0.0);  // 0.004 m is no ice
}

TEST(HeatPassKernels, SimpleIceModelByHand) {
    // RI = 5.65e-8 / (1e-5 x 0.2367) = 0.023870;
    // 0.1 + (5 / (0.023870 + 0.1/2.12) - 0) x 3600 x 3.2734e-9.
    const double ri = 5.65e-08 / (1e-5 * 0.2367);
    const double expected = 0.1 + (5.0 / (ri + 0.1 / 2.12)) * 3600.0 * 3.273403726963929e-09;
    EXPECT_NEAR(simple_ice_thickness(0.1, -5.0, 1e-5, 0.0, 3600.0), expected, 1e-16);
    EXPECT_NEAR(expected, 0.1 + 70.3832 * 3600.0 * 3.2734037e-9, 1e-9);
    // Warm equilibrium and warm water melt it; never below 0.
    EXPECT_EQ(simple_ice_thickness(0.001, 20.0, 1e-5, 5.0, 86400.0), 0.0);
}

// The ice surface iteration balances a linear net flux: net(ti) = 100 - 10 ti
// against the conduction 2.12 ti / 0.2 = 10.6 ti, so ti -> 100 / 20.6.
TEST(HeatPassKernels, IceSurfaceTemperatureSettlesWithinTheResidual) {
    int calls = 0;
    const double ti = ice_surface_temperature(-10.0, 0.2, [&](double x) {
        ++calls;
        return 100.0 - 10.0 * x;
    });
    EXPECT_LE(std::abs(100.0 - 10.0 * ti - 10.6 * ti), 1.0 / (1.0 - 0.002 * 20.6) + 1e-9);
    EXPECT_NEAR(ti, 100.0 / 20.6, 0.06);
    EXPECT_LT(calls, 499);
    // A flux that never balances stops after 499 passes.
    calls = 0;
    ice_surface_temperature(0.0, 0.2, [&](double x) {
        ++calls;
        return 1e6 + 10.6 * x + 10.0;
    });
    EXPECT_EQ(calls, 499);
}

// Heat carried by an inflow point, a withdrawal and the branch outflow.
TEST(HeatPassKernels, InflowWithdrawalAndOutflowHeatByHand) {
    Array<double, 2> t;
    t.allocate(4, 5);
    for (int i = 1; i <= 5; ++i)
        for (int k = 1; k <= 4; ++k) t(k, i) = 10.0 * i + k;  // distinct in every cell
    const auto fraction = column({0.0, 0.25, 0.75, 0.0});
    const View<const double, 2> tv = t.view();

    Sources in(4, 5);
    inflow_point_heat(in.heat, in.account, tv, fraction.view(), 2.0, 5.0, 3, 2, 3);
    EXPECT_DOUBLE_EQ(in.cells(2, 3), 5.0 * 2.0 * 0.25);
    EXPECT_DOUBLE_EQ(in.cells(3, 3), 5.0 * 2.0 * 0.75);
    EXPECT_DOUBLE_EQ(in.account, 10.0 * 10.0);  // 2 m^3/s at 5 C for 10 s
    Sources out(4, 5);  // a negative flow leaves at the cell's own temperature
    inflow_point_heat(out.heat, out.account, tv, fraction.view(), -2.0, 5.0, 3, 2, 3);
    EXPECT_DOUBLE_EQ(out.cells(2, 3), 32.0 * -2.0 * 0.25);
    EXPECT_DOUBLE_EQ(out.cells(3, 3), 33.0 * -2.0 * 0.75);

    Sources wd(4, 5);
    const auto qsw = column({0.0, 0.5, 1.5, 9.0});
    withdrawal_heat(wd.heat, wd.account, tv, qsw.view(), 4, 2, 3);
    EXPECT_DOUBLE_EQ(wd.cells(2, 4), -42.0 * 0.5);
    EXPECT_DOUBLE_EQ(wd.cells(3, 4), -43.0 * 1.5);
    EXPECT_EQ(wd.cells(4, 4), 0.0);  // below the zone

    Sources ob(4, 5);
    const auto qout = column({0.0, 1.0, 2.0, 3.0});
    branch_outflow_heat(ob.heat, ob.account, tv, qout.view(), 4, 2, 4);  // sd = 4, boundary cell 5
    EXPECT_DOUBLE_EQ(ob.cells(2, 4), -52.0);
    EXPECT_DOUBLE_EQ(ob.cells(3, 4), -2.0 * 53.0);
    EXPECT_DOUBLE_EQ(ob.cells(4, 4), -3.0 * 54.0);
    EXPECT_DOUBLE_EQ(ob.account, -(52.0 + 106.0 + 162.0) * 10.0);
}

// The head faces carry the temperature of the cell the water leaves. The
// upstream face has flows only down to the bottom layer of su - 1 (layer 3
// here) while the rows run to the bottom of su (layer 4): the row below the
// face reads a flow of 0 even when the flow array holds an old value there.
TEST(HeatPassKernels, HeadFacesCarryTheUpwindTemperatureAndTheRowBelowTheFaceIsClosed) {
    Array<double, 2> t;
    t.allocate(5, 4);
    for (int i = 1; i <= 4; ++i)
        for (int k = 1; k <= 5; ++k) t(k, i) = 10.0 * i + k;
    const View<const double, 2> tv = t.view();
    const auto flow = column({0.0, 2.0, -1.0, 7.0, 0.0});  // 7.0 in layer 4: a stale row
    Array<double, 1> face;
    face.allocate(5);
    face.fill(-99.0);

    Sources up(5, 4);
    const double q = upstream_head_heat(up.heat, up.account, face.view(), tv, flow.view(), 2, 2, 4, 3);
    EXPECT_DOUBLE_EQ(face(2), 2.0 * 12.0);   // from su - 1 = 1
    EXPECT_DOUBLE_EQ(face(3), -1.0 * 23.0);  // from su = 2
    EXPECT_EQ(face(4), 0.0);                 // closed below the face
    EXPECT_DOUBLE_EQ(up.cells(2, 2), 24.0);
    EXPECT_DOUBLE_EQ(up.cells(3, 2), -23.0);
    EXPECT_EQ(up.cells(4, 2), 0.0);
    EXPECT_DOUBLE_EQ(q, 1.0);
    EXPECT_DOUBLE_EQ(up.account, 10.0);

    Sources down(5, 4);
    face.fill(-99.0);
    const double qd = downstream_head_heat(down.heat, down.account, face.view(), tv, flow.view(), 3, 2, 4);
    EXPECT_DOUBLE_EQ(face(2), 2.0 * 32.0);   // from sd = 3
    EXPECT_DOUBLE_EQ(face(3), -1.0 * 43.0);  // from sd + 1 = 4
    EXPECT_DOUBLE_EQ(face(4), 7.0 * 34.0);
    EXPECT_DOUBLE_EQ(down.cells(2, 3), -64.0);
    EXPECT_DOUBLE_EQ(down.cells(3, 3), 43.0);
    EXPECT_DOUBLE_EQ(qd, 8.0);
}

}  // namespace
}  // namespace zv
