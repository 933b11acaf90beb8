// The balances of a step against hand evaluations: the content of the active
// cells (the surface cell at its new area, only the layers that hold water,
// only from the current upstream segment on), the sources of a step, the
// temporal sums with every account taken once, the volume bound, and the
// whole stage on a small two-branch grid: sums formed anew each step while
// VOLSBR and CMBRT accumulate, the switches, the percent error kept when
// its divisor is 0, and the one volume warning of a run.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/state/message_files.h"
#include "driver/state/model.h"
#include "driver/step/balances.h"
#include "input_file_writers.h"
#include "model_fixture.h"
#include "temp_dir.h"

namespace zv {
namespace {

constexpr double kPoison = 1.0e6;  // in every cell that must not count

// One waterbody of two branches on 8 segments and 6 layers, surface layer 2:
//   branch 1: segments 2 (L 100 m, bottom layer 3) and 3 (L 200 m, bottom 4)
//   branch 2: segments 6 (L 50 m, one layer: bottom 2) and 7 (L 400 m, bottom 5)
// Segments 1, 4, 5 and 8 are the boundary segments. Surface-cell areas (m^2)
// 15, 20, 5, 30; cell areas below: 40 in layer 3 of segments 2 and 3, 30 in
// layer 4 of segment 3, 10 in layers 3 to 5 of segment 7. Layer 2 of
// CELL_AREA and every cell outside the active ones hold kPoison.
std::unique_ptr<Model> two_branches() {
    Dimensions d;
    d.NWBODY = 1;
    d.NBRANCH = 2;
    d.NSEGMENT = 8;
    d.NLAYER = 6;
    auto mp = test::allocated_model(d);
    Model& m = *mp;
    Grid& g = m.grid;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.KTWB(1) = 2;
    g.BR_FIRST_SEG(1) = g.CUS(1) = 2;
    g.BR_LAST_SEG(1) = 3;
    g.BR_FIRST_SEG(2) = g.CUS(2) = 6;
    g.BR_LAST_SEG(2) = 7;
    g.CELL_AREA.fill(kPoison);
    g.SURFACE_AREA_NEW.fill(kPoison);
    g.SEG_LENGTH.fill(kPoison);
    const struct {
        std::int32_t i, kb;
        double length, surface;
        std::vector<double> below;  // layers 3 .. kb
    } segs[] = {{2, 3, 100.0, 15.0, {40.0}},
                {3, 4, 200.0, 20.0, {40.0, 30.0}},
                {6, 2, 50.0, 5.0, {}},
                {7, 5, 400.0, 30.0, {10.0, 10.0, 10.0}}};
    for (const auto& s : segs) {
        g.BOTTOM_LAYER(s.i) = s.kb;
        g.SEG_LENGTH(s.i) = s.length;
        g.SURFACE_AREA_NEW(s.i) = s.surface;
        for (std::size_t n = 0; n < s.below.size(); ++n) g.CELL_AREA(3 + static_cast<int>(n), s.i) = s.below[n];
    }
    return mp;
}

// A field over the grid: kPoison everywhere but the active cells, which
// hold (layer, segment: value)
//   segment 2: 10, 8          segment 3: 12, 9, 6
//   segment 6: 20             segment 7: 4, 2, 1, 3
// Contents by hand (value x area x length):
//   segment 2: 10 x 15 x 100 + 8 x 40 x 100 = 15000 + 32000 = 47000
//   segment 3: 12 x 20 x 200 + 9 x 40 x 200 + 6 x 30 x 200 = 48000 + 72000 + 36000 = 156000
//   segment 6: 20 x 5 x 50 = 5000
//   segment 7: 4 x 30 x 400 + (2 + 1 + 3) x 10 x 400 = 48000 + 24000 = 72000
// branch 1: 203000, branch 2: 77000, waterbody 280000.
constexpr double kBranch1Content = 203000.0;
constexpr double kBranch2Content = 77000.0;

void fill_field(View<double, 2> f, double scale = 1.0) {
    f.fill(kPoison);
    const struct {
        std::int32_t i;
        std::vector<double> v;  // layers 2 ..
    } cols[] = {{2, {10.0, 8.0}}, {3, {12.0, 9.0, 6.0}}, {6, {20.0}}, {7, {4.0, 2.0, 1.0, 3.0}}};
    for (const auto& c : cols)
        for (std::size_t n = 0; n < c.v.size(); ++n) f(2 + static_cast<int>(n), c.i) = scale * c.v[n];
}

ActiveCells cells_of(const Model& m, std::int32_t jb) {
    const Grid& g = m.grid;
    return ActiveCells{.surface_area = g.SURFACE_AREA_NEW,
                       .cell_area = g.CELL_AREA,
                       .length = g.SEG_LENGTH,
                       .bottom_layer = g.BOTTOM_LAYER,
                       .kt = g.KTWB(1),
                       .seg_up = g.CUS(jb),
                       .seg_down = g.BR_LAST_SEG(jb)};
}

// ---- Kernels ------------------------------------------------------------------

TEST(BalanceKernels, ContentOfTheActiveCellsByHand) {
    auto m = two_branches();
    Array<double, 2> t;
    t.allocate(6, 8);
    fill_field(t);
    EXPECT_EQ(content_of_cells(cells_of(*m, 1), t), kBranch1Content);
    EXPECT_EQ(content_of_cells(cells_of(*m, 2), t), kBranch2Content);

    // Segments upstream of the current upstream segment hold no water.
    m->grid.CUS(1) = 3;
    EXPECT_EQ(content_of_cells(cells_of(*m, 1), t), 156000.0);
    // A segment with one layer counts its surface cell only.
    ActiveCells one = cells_of(*m, 2);
    one.seg_down = 6;
    EXPECT_EQ(content_of_cells(one, t), 5000.0);
}

// Sources of a step: a rate per unit volume and an amount per cell.
// rate 1e-3 g/m^3/s in (4, 3) of volume 30 x 200 = 6000 m^3: 6 g/s;
// amount 2 g/s in the surface cell of segment 2 and 0.5 g/s in (3, 2);
// -0.25 g/s in (4, 3): 8.25 g/s over 10 s gives 82.5 g. The cells outside
// the branch hold sources too; none of them counts.
TEST(BalanceKernels, SourcesOfAStepByHand) {
    auto m = two_branches();
    Array<double, 2> rate, amount;
    rate.allocate(6, 8);
    amount.allocate(6, 8);
    rate.fill(kPoison);
    amount.fill(kPoison);
    for (std::int32_t i : {2, 3})
        for (std::int32_t k = 2; k <= m->grid.BOTTOM_LAYER(i); ++k) rate(k, i) = amount(k, i) = 0.0;
    rate(4, 3) = 1.0e-3;
    amount(2, 2) = 2.0;
    amount(3, 2) = 0.5;
    amount(4, 3) = -0.25;
    EXPECT_DOUBLE_EQ(sources_of_cells(cells_of(*m, 1), rate, amount, 10.0), 82.5);
    EXPECT_EQ(sources_of_cells(cells_of(*m, 1), rate, amount, 0.0), 0.0);
}

// Each account a distinct power of two (the outflows negative as they are
// kept): a term left out, taken twice or taken from the other branch
// changes the sum.
TEST(BalanceKernels, TemporalSumsTakeEveryAccountOnce) {
    auto m = two_branches();
    Balances& b = m->bal;
    Array<double, 1>* volumes[] = {&b.VB_PRECIPITATION, &b.VOLEV,      &b.VB_TRIBUTARY,
                                   &b.VB_DISTRIBUTED,   &b.VB_WITHDRAWAL, &b.VB_UP_HEAD,
                                   &b.VB_DOWN_HEAD,     &b.VB_INFLOW,  &b.VB_OUTFLOW};
    Array<double, 1>* heat[] = {&b.BR_INITIAL_ENERGY, &b.EB_EVAPORATION, &b.EB_PRECIPITATION,
                                &b.EB_TRIBUTARY,      &b.EB_DISTRIBUTED, &b.EB_WITHDRAWAL,
                                &b.EB_UP_HEAD,        &b.EB_DOWN_HEAD,   &b.EB_INFLOW,
                                &b.EB_OUTFLOW,        &b.EB_SURFACE,     &b.EB_SEDIMENT,
                                &b.EB_ICE};
    double p = 1.0;
    for (Array<double, 1>* a : volumes) {
        (*a)(1) = a == &b.VOLEV || a == &b.VB_WITHDRAWAL || a == &b.VB_OUTFLOW ? -p : p;
        (*a)(2) = 1.0e9;
        p *= 2.0;
    }
    // 511 less twice the three negative terms 2 + 16 + 256.
    EXPECT_EQ(temporal_volume_change(b, 1), 511.0 - 2.0 * (2.0 + 16.0 + 256.0));
    p = 1.0;
    for (Array<double, 1>* a : heat) {
        (*a)(1) = p;
        (*a)(2) = 1.0e9;
        p *= 2.0;
    }
    EXPECT_EQ(temporal_energy(b, 1), 8191.0);
}

TEST(BalanceKernels, VolumeBoundIsStrict) {
    const struct {
        double spatial, temporal;
        bool beyond;
    } cases[] = {
        {0.0, 1000.0, false},       // exactly the bound
        {1000.0, 0.0, false},
        {0.0, 1000.0000001, true},  // the least bit beyond
        {-500.25, 500.0, true},     // either sign
        {2.0e6, 2.0e6 + 999.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(volume_error_beyond_bound(c.spatial, c.temporal), c.beyond) << c.spatial << " " << c.temporal;
    EXPECT_EQ(kVolumeErrorBound, 1000.0);
}

// ---- The stage ------------------------------------------------------------------

// The stage on the two-branch grid with the three balances on.
struct BalanceStage : ::testing::Test {
    std::unique_ptr<Model> mp = two_branches();
    Model& m = *mp;
    test::TempDir dir;

    BalanceStage() {
        m.opt.VOLUME_BALANCE_ON(1) = m.opt.ENERGY_BALANCE_ON(1) = m.opt.MASS_BALANCE_ON(1) = true;
        m.run.VOLUME_WARNING_PENDING = true;
        m.run.DLT = 10.0;
        m.run.JDAY = 12.5;
        test::ScopedCurrentDir here(dir.path());
        open_error_and_warning_files(m);
    }
    std::string warnings() {
        m.units.close_all();
        return dir.get("zv.wrn");
    }
};

// Two steps: VOLSBR gathers the surface changes, VOLTBR is the accounts as
// they stand, and the waterbody sums are formed anew each step.
//   step 1: VOLSBR 100 and 50, VOLTBR 101 and 50.5; VOLSR 150, VOLTR 151.5,
//           percent 100 x 1.5 / 150 = 1
//   step 2: VOLSBR 200 and 100, VOLTBR as before; VOLSR 300, VOLTR 151.5,
//           percent 100 x (151.5 - 300) / 300 = -49.5
TEST_F(BalanceStage, VolumeSumsAccumulateTheSurfaceAndReadTheAccounts) {
    Balances& b = m.bal;
    b.BR_VOLUME_CHANGE(1) = 100.0;
    b.BR_VOLUME_CHANGE(2) = 50.0;
    b.VB_INFLOW(1) = 101.0;
    b.VB_PRECIPITATION(2) = 50.5;
    volume_energy_mass_balances(m);
    EXPECT_EQ(b.VOLSBR(1), 100.0);
    EXPECT_EQ(b.VOLTBR(1), 101.0);
    EXPECT_EQ(b.VOLSBR(2), 50.0);
    EXPECT_EQ(b.VOLTBR(2), 50.5);
    EXPECT_EQ(b.VOLSR(1), 150.0);
    EXPECT_EQ(b.VOLTR(1), 151.5);
    EXPECT_DOUBLE_EQ(b.PERCENT_VOLUME_ERROR(1), 1.0);

    volume_energy_mass_balances(m);
    EXPECT_EQ(b.VOLSBR(1), 200.0);
    EXPECT_EQ(b.VOLTBR(1), 101.0);
    EXPECT_EQ(b.VOLSR(1), 300.0);
    EXPECT_EQ(b.VOLTR(1), 151.5);
    EXPECT_DOUBLE_EQ(b.PERCENT_VOLUME_ERROR(1), -49.5);
    EXPECT_FALSE(m.run.WARNINGS_WRITTEN);
    EXPECT_EQ(warnings(), "");
}

// The percent error is formed after every branch: when the waterbody's
// spatial change is 0 after its last branch, the value after the branch
// before stands (VOLSBR 10 then -10, VOLTBR 11 then 0: 100 x 1 / 10 = 10).
// With the volume balance off the sums are cleared and nothing else moves.
TEST_F(BalanceStage, PercentErrorKeptWhenTheSpatialChangeIsZeroAndNothingMovesWhenOff) {
    Balances& b = m.bal;
    b.BR_VOLUME_CHANGE(1) = 10.0;
    b.BR_VOLUME_CHANGE(2) = -10.0;
    b.VB_INFLOW(1) = 11.0;
    b.PERCENT_VOLUME_ERROR(1) = 7.0;
    volume_energy_mass_balances(m);
    EXPECT_EQ(b.VOLSR(1), 0.0);
    EXPECT_EQ(b.VOLTR(1), 11.0);
    EXPECT_DOUBLE_EQ(b.PERCENT_VOLUME_ERROR(1), 10.0);

    m.opt.VOLUME_BALANCE_ON(1) = false;
    b.VB_INFLOW(1) = 5000.0;  // beyond the bound, but not looked at
    volume_energy_mass_balances(m);
    EXPECT_EQ(b.VOLSR(1), 0.0);
    EXPECT_EQ(b.VOLTR(1), 0.0);
    EXPECT_EQ(b.VOLSBR(1), 10.0);
    EXPECT_EQ(b.VOLTBR(1), 11.0);
    EXPECT_DOUBLE_EQ(b.PERCENT_VOLUME_ERROR(1), 10.0);
    EXPECT_TRUE(m.run.VOLUME_WARNING_PENDING);
    EXPECT_EQ(warnings(), "");
}

// An error of exactly 1000 m^3 gives nothing; the first branch beyond it
// gives the warning of the run; no later branch or step gives another.
TEST_F(BalanceStage, OneVolumeWarningPerRun) {
    Balances& b = m.bal;
    b.VB_INFLOW(1) = 1000.0;
    volume_energy_mass_balances(m);
    EXPECT_TRUE(m.run.VOLUME_WARNING_PENDING);

    b.VB_OUTFLOW(2) = -1000.5;
    volume_energy_mass_balances(m);
    EXPECT_FALSE(m.run.VOLUME_WARNING_PENDING);
    EXPECT_TRUE(m.run.WARNINGS_WRITTEN);

    m.run.JDAY = 13.0;
    b.VB_INFLOW(1) = 5000.0;
    b.VB_OUTFLOW(2) = -7000.0;
    volume_energy_mass_balances(m);
    EXPECT_EQ(warnings(),
              "Computational warning at Julian day = 12.500\n"
              "spatial change  = 0.00000000E+00 m^3\n"
              "temporal change =-0.10005000E+04 m^3\n"
              "volume error    = 0.10005000E+04 m^3\n");
}

// Energy: ESBR the heat of the active cells of T2, ETBR the start and the
// accounts (BR_INITIAL_ENERGY 200000 and 80000, EB_INFLOW 3000 in branch 1,
// EB_OUTFLOW -3002.5 and EB_SURFACE 1.5 in branch 2: 203000 and 76999).
TEST_F(BalanceStage, EnergyOfTheCellsAgainstTheStartAndTheAccounts) {
    Balances& b = m.bal;
    fill_field(m.heat.T2.view());
    b.BR_INITIAL_ENERGY(1) = 200000.0;
    b.BR_INITIAL_ENERGY(2) = 80000.0;
    b.EB_INFLOW(1) = 3000.0;
    b.EB_OUTFLOW(2) = -3002.5;
    b.EB_SURFACE(2) = 1.5;
    volume_energy_mass_balances(m);
    EXPECT_EQ(b.ESBR(1), kBranch1Content);
    EXPECT_EQ(b.ESBR(2), kBranch2Content);
    EXPECT_EQ(b.ESR(1), 280000.0);
    EXPECT_EQ(b.ETBR(1), 203000.0);
    EXPECT_EQ(b.ETBR(2), 76999.0);
    EXPECT_EQ(b.ETR(1), 279999.0);

    // Formed anew, not added to.
    volume_energy_mass_balances(m);
    EXPECT_EQ(b.ESR(1), 280000.0);
    EXPECT_EQ(b.ETR(1), 279999.0);

    // Off: nothing of the energy balance changes.
    m.opt.ENERGY_BALANCE_ON(1) = false;
    fill_field(m.heat.T2.view(), 2.0);
    b.EB_INFLOW(1) = 0.0;
    volume_energy_mass_balances(m);
    EXPECT_EQ(b.ESBR(1), kBranch1Content);
    EXPECT_EQ(b.ETBR(1), 203000.0);
    EXPECT_EQ(b.ESR(1), 280000.0);
    EXPECT_EQ(b.ETR(1), 279999.0);
}

// Mass of two active constituents (1 and 5): constituent 1 holds the field
// of the content table, constituent 5 half of it; constituent 1 has the
// sources of SourcesOfAStepByHand in branch 1 (82.5 g a step of 10 s),
// constituent 5 none, so its CMBRT stays while its CMBRS follows the
// field. Constituent 3 is not active and is not looked at.
TEST_F(BalanceStage, MassOfTheCellsAndTheSourcesOfEachStep) {
    Constituents& c = m.con;
    Balances& b = m.bal;
    c.N_ACTIVE = 2;
    c.ACTIVE_INDEX(1) = 1;
    c.ACTIVE_INDEX(2) = 5;
    fill_field(c.CONC_A.slice(1));
    fill_field(c.CONC_A.slice(5), 0.5);
    fill_field(c.CONC_A.slice(3));
    for (std::int32_t jc : {1, 3, 5}) {
        for (std::int32_t i : {2, 3, 6, 7})
            for (std::int32_t k = 2; k <= m.grid.BOTTOM_LAYER(i); ++k)
                c.CONC_SOURCE(k, i, jc) = c.CONC_SOURCE_B(k, i, jc) = 0.0;
    }
    c.CONC_SOURCE(4, 3, 1) = 1.0e-3;
    c.CONC_SOURCE_B(2, 2, 1) = 2.0;
    c.CONC_SOURCE_B(3, 2, 1) = 0.5;
    c.CONC_SOURCE_B(4, 3, 1) = -0.25;
    c.CONC_SOURCE_B(2, 6, 3) = 1.0;
    b.CMBRT(1, 1) = 1000.0;
    b.CMBRT(5, 2) = 77000.0;
    b.CMBRS(3, 1) = b.CMBRT(3, 1) = -1.0;

    volume_energy_mass_balances(m);
    EXPECT_EQ(b.CMBRS(1, 1), kBranch1Content);
    EXPECT_EQ(b.CMBRS(1, 2), kBranch2Content);
    EXPECT_EQ(b.CMBRS(5, 1), 0.5 * kBranch1Content);
    EXPECT_EQ(b.CMBRS(5, 2), 0.5 * kBranch2Content);
    EXPECT_DOUBLE_EQ(b.CMBRT(1, 1), 1082.5);
    EXPECT_EQ(b.CMBRT(1, 2), 0.0);
    EXPECT_EQ(b.CMBRT(5, 2), 77000.0);
    EXPECT_EQ(b.CMBRS(3, 1), -1.0);
    EXPECT_EQ(b.CMBRT(3, 1), -1.0);
    EXPECT_EQ(b.CMBRT(3, 2), 0.0);

    volume_energy_mass_balances(m);
    EXPECT_EQ(b.CMBRS(1, 1), kBranch1Content);
    EXPECT_DOUBLE_EQ(b.CMBRT(1, 1), 1165.0);

    m.opt.MASS_BALANCE_ON(1) = false;
    volume_energy_mass_balances(m);
    EXPECT_DOUBLE_EQ(b.CMBRT(1, 1), 1165.0);
}

}  // namespace
}  // namespace zv
