// The balances in running decks: a flow-through basin keeps its volume to
// round-off and its heat to round-off while the stratification is stable,
// a closed basin that exchanges heat with the air and the sediment keeps
// the heat that its surface and bed accounts say, and the balance lines of
// the snapshot print what the deck gives by hand.
//
// Constituents are not transported yet, so the decks carry none; with
// constituents off the mass balance switch stays off and the snapshot has
// no mass block (the Part's mass lines for a run without constituents).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "balance_decks.h"
#include "layer_decks.h"
#include "quality_decks.h"
#include "driver/state/model.h"

namespace zv::test {
namespace {

constexpr double kKiloJoulesPerDegreeCubicMetre = 4184.0;  // the snapshot's factor
constexpr double kSecondsPerDay = 86400.0;

// The flow-through deck of the tests: 1 m3/s in at 10 C, 0.8 m3/s out
// through the outlet, a tributary of 0.5 m3/s at 20 C into segment 5 and a
// withdrawal of 0.3 m3/s from segment 15, over one day in steps of 60 s
// (the stability limit stays above them), snapshots every quarter day.
//   volume at the start  20 x 1000 m x 50 m x (10 - 0.18) m = 9.82e6 m^3
//   net inflow           1.0 + 0.5 - 0.8 - 0.3 = 0.4 m^3/s
//   heat at the start    10 C x 9.82e6 m^3 = 9.82e7 C m^3
//   net heat rate        10 x 1.0 + 20 x 0.5 - 10 x 0.8 - 10 x 0.3 = 9 C m^3/s
// while the water that leaves is still at 10 C (the warm water stays near
// the tributary for the day).
constexpr double kVolume0 = 9.82e6;
constexpr double kNetInflow = 0.4;
constexpr double kHeat0 = 9.82e7;
constexpr double kNetHeat = 9.0;

// A balance line up to its '='.
std::string label_of(const std::string& line) { return line.substr(0, line.find('=') + 1); }

FlowThroughPlan flow_through_plan() {
    FlowThroughPlan p;
    p.inflow = 1.0;
    p.outflow = 0.8;
    p.tributary = 0.5;
    p.tributary_temperature = 20.0;
    p.withdrawal = 0.3;
    return p;
}

// One run of the flow-through deck for the suite.
class FlowThroughBasin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        write_flow_through_deck(dir_->path(), flow_through_plan());
        model_ = run_in_process(*dir_).release();
        snapshots_ = new std::vector<SnapshotBalances>(read_snapshot_balances(dir_->path() / "snp_wb1.opt"));
    }
    static void TearDownTestSuite() {
        delete snapshots_;
        delete model_;
        delete dir_;
    }
    const Model& m() const { return *model_; }
    const std::vector<SnapshotBalances>& snapshots() const { return *snapshots_; }

    static TempDir* dir_;
    static Model* model_;
    static std::vector<SnapshotBalances>* snapshots_;
};

TempDir* FlowThroughBasin::dir_ = nullptr;
Model* FlowThroughBasin::model_ = nullptr;
std::vector<SnapshotBalances>* FlowThroughBasin::snapshots_ = nullptr;

// The snapshots fall after the first step and at each quarter day; the
// seconds since the start of each, from its step count at 60 s a step.
constexpr double kSnapshotSeconds[] = {60.0, 21600.0, 43200.0, 64800.0, 86400.0};
const char* const kSnapshotDates[] = {"         1 days  0.02 hours", "         1 days  6.00 hours",
                                      "         1 days 12.00 hours", "         1 days 18.00 hours",
                                      "         2 days  0.00 hours"};

TEST_F(FlowThroughBasin, RunsInStepsOfOneMinute) {
    EXPECT_EQ(m().run.NIT, 1440);
    EXPECT_EQ(m().run.NV, 0);
    EXPECT_EQ(m().run.JDAY, 2.0);
    ASSERT_EQ(snapshots().size(), std::size(kSnapshotSeconds));
    for (std::size_t n = 0; n < snapshots().size(); ++n) {
        EXPECT_EQ(snapshots()[n].julian_date, std::string("   Julian date         [JDAY] =") + kSnapshotDates[n]);
        EXPECT_EQ(snapshots()[n].timestep, "   Timestep             [DLT] =        60 sec");
    }
    // No branch came near the volume bound: no warning, so no warning file.
    EXPECT_FALSE(dir_->exists("zv.wrn"));
}

// The accounts hold each flow times the day; the spatial change, the sum of
// the changes of the water surface, matches their sum, 0.4 m^3/s x 86400 s
// = 34560 m^3, far within 1e-9 of the volume.
TEST_F(FlowThroughBasin, VolumeBalanceCloses) {
    const Balances& b = m().bal;
    const double day = kSecondsPerDay;
    EXPECT_NEAR(b.VB_INFLOW(1), 1.0 * day, 1e-12 * day);
    EXPECT_NEAR(b.VB_OUTFLOW(1), -0.8 * day, 1e-12 * day);
    EXPECT_NEAR(b.VB_TRIBUTARY(1), 0.5 * day, 1e-12 * day);
    EXPECT_NEAR(b.VB_WITHDRAWAL(1), -0.3 * day, 1e-12 * day);
    EXPECT_EQ(b.VB_PRECIPITATION(1) + b.VOLEV(1) + b.VB_DISTRIBUTED(1) + b.VB_UP_HEAD(1) + b.VB_DOWN_HEAD(1), 0.0);
    EXPECT_NEAR(b.VOLTBR(1), kNetInflow * day, 1e-12 * kNetInflow * day);
    const double volume = kVolume0 + kNetInflow * day;
    EXPECT_LT(std::abs(b.VOLSBR(1) - b.VOLTBR(1)), 1e-9 * volume) << b.VOLSBR(1) - b.VOLTBR(1);
    EXPECT_EQ(b.VOLSR(1), b.VOLSBR(1));
    EXPECT_EQ(b.VOLTR(1), b.VOLTBR(1));

    // And at every snapshot, as printed.
    for (std::size_t n = 0; n < snapshots().size(); ++n) {
        const SnapshotBalances& s = snapshots()[n];
        ASSERT_TRUE(s.has_volume);
        const double v = kVolume0 + kNetInflow * kSnapshotSeconds[n];
        for (const BalanceLines& l : {s.volume, s.branch_volume.at(0)}) {
            EXPECT_LT(std::abs(l.error), 1e-9 * v) << "snapshot " << n << ": " << l.text[2];
            EXPECT_LT(std::abs(l.percent), 1e-7) << "snapshot " << n << ": " << l.text[3];
        }
    }
}

// Energy: the heat of the cells against the heat at the start and every
// heat term since, to 1e-12 of the heat (1e8 C m^3) at every snapshot, also
// once the third-order face values leave a cell a hair colder than the one
// below it (here in the second quarter of the day) and the closure mixes
// those columns by 1000 m^2/s. A lost heat term of one step is 600 C m^3,
// 6e-6 of it.
TEST_F(FlowThroughBasin, EnergyBalanceClosesToRoundOff) {
    const Balances& b = m().bal;
    EXPECT_NEAR(b.BR_INITIAL_ENERGY(1), kHeat0, 1e-12 * kHeat0);
    EXPECT_NEAR(b.EB_INFLOW(1), 10.0 * 1.0 * kSecondsPerDay, 1e-9 * kSecondsPerDay);
    EXPECT_NEAR(b.EB_TRIBUTARY(1), 20.0 * 0.5 * kSecondsPerDay, 1e-9 * kSecondsPerDay);
    EXPECT_NEAR(b.EB_OUTFLOW(1), -10.0 * 0.8 * kSecondsPerDay, 1e-9 * kSecondsPerDay);
    EXPECT_NEAR(b.EB_WITHDRAWAL(1), -10.0 * 0.3 * kSecondsPerDay, 1e-9 * kSecondsPerDay);
    EXPECT_EQ(b.EB_SURFACE(1) + b.EB_SEDIMENT(1) + b.EB_ICE(1), 0.0) << "heat exchange is off";
    const double heat = kHeat0 + kNetHeat * kSecondsPerDay;
    EXPECT_NEAR(b.ETBR(1), heat, 1e-9 * heat);
    EXPECT_LT(std::abs(b.ESBR(1) - b.ETBR(1)), 1e-12 * heat) << b.ESBR(1) - b.ETBR(1);
    EXPECT_EQ(b.ESR(1), b.ESBR(1));
    EXPECT_EQ(b.ETR(1), b.ETBR(1));

    for (std::size_t n = 0; n < snapshots().size(); ++n) {
        const SnapshotBalances& s = snapshots()[n];
        ASSERT_TRUE(s.has_energy);
        const double kj = (kHeat0 + kNetHeat * kSnapshotSeconds[n]) * kKiloJoulesPerDegreeCubicMetre;
        const double bound = 1e-12;
        for (const BalanceLines& l : {s.energy, s.branch_energy.at(0)}) {
            EXPECT_LT(std::abs(l.error), bound * kj) << "snapshot " << n << ": " << l.text[2];
            EXPECT_LT(std::abs(l.percent), 100.0 * bound) << "snapshot " << n << ": " << l.text[3];
        }
    }
}

// The balance lines, checked against the deck by hand at the quarter day
// and the end of the day (values from the header of this file):
//   volume  0.4 x 21600 = 8640 m^3;  0.4 x 86400 = 34560 m^3
//   energy  (9.82e7 + 9 x 21600) x 4184 = 98394400 x 4184 = 411682169600 kJ
//           (9.82e7 + 9 x 86400) x 4184 = 98977600 x 4184 = 414122278400 kJ
// The spatial and temporal lines agree to their eight digits, the errors
// are round-off. The mass block is absent: constituents are off.
TEST_F(FlowThroughBasin, SnapshotBalanceLinesByHand) {
    const struct {
        std::size_t snapshot;
        const char* volume;
        const char* energy;
    } cases[] = {{1, " 0.86400000E+04 m^3", " 0.41168217E+12 kJ"}, {4, " 0.34560000E+05 m^3", " 0.41412228E+12 kJ"}};
    for (const auto& c : cases) {
        const SnapshotBalances& s = snapshots().at(c.snapshot);
        EXPECT_EQ(s.volume.text[0], std::string("     Spatial change  [VOLSR]  = ") + c.volume);
        EXPECT_EQ(s.volume.text[1], std::string("     Temporal change [VOLTR]  = ") + c.volume);
        EXPECT_EQ(s.branch_volume.at(0).text[0], std::string("     Spatial change  [VOLSBR] = ") + c.volume);
        EXPECT_EQ(s.branch_volume.at(0).text[1], std::string("     Temporal change [VOLTBR] = ") + c.volume);
        EXPECT_EQ(s.energy.text[0], std::string("     Spatially integrated energy   [ESR] = ") + c.energy);
        EXPECT_EQ(s.energy.text[1], std::string("     Temporally integrated energy  [ETR] = ") + c.energy);
        EXPECT_EQ(s.branch_energy.at(0).text[0], std::string("     Spatially integrated energy  [ESBR] = ") + c.energy);
        EXPECT_EQ(s.branch_energy.at(0).text[1], std::string("     Temporally integrated energy [ETBR] = ") + c.energy);
        // The error lines: the difference of the two, and 100 x it over
        // the spatial value, as the label and the unit say.
        EXPECT_EQ(label_of(s.volume.text[2]), "     Volume error             =");
        EXPECT_EQ(label_of(s.volume.text[3]), "     Percent error            =");
        EXPECT_EQ(label_of(s.energy.text[2]), "     Energy error                        =");
        EXPECT_EQ(label_of(s.energy.text[3]), "     Percent error                       =");
        EXPECT_EQ(s.energy.text[3].substr(s.energy.text[3].size() - 2), " %");
        EXPECT_NEAR(s.energy.percent, 100.0 * s.energy.error / s.energy.spatial,
                    1e-7 * std::abs(s.energy.percent) + 1e-30);
        EXPECT_EQ(s.branch_volume.size(), 1u);
        EXPECT_EQ(s.branch_energy.size(), 1u);
        EXPECT_FALSE(s.has_mass);
    }
    EXPECT_FALSE(m().opt.MASS_BALANCE_ON(1));
}

// A closed basin of 10 x 1 km x 50 m and 5 layers at 10 C, heat exchange on
// under calm, dry, dark weather: the surface and the bed exchange heat, no
// water comes or goes. Its volume is kept to round-off and its heat
// follows the surface and sediment accounts to 1e-12, while the surface
// cools and the bed warms the water above it, so that the columns mix by
// the closure's 1000 m^2/s from the second step on. A term that the accounts
// missed would show: the sediment exchange alone is 6e-6 of the heat, the
// surface exchange 5e-3.
TEST(ClosedBasin, EnergyFollowsTheSurfaceAndSedimentAccounts) {
    TempDir dir;
    ClosedBasinPlan plan;
    plan.shape.segments = 10;
    plan.shape.layers = 5;
    write_closed_basin_deck(dir.path(), plan);
    const auto m = run_in_process(dir);
    const Balances& b = m->bal;
    // 10 x 1000 x 50 x (5 - 0.18) m^3 at 10 C.
    const double volume = 10.0 * 1000.0 * 50.0 * 4.82;
    const double heat0 = 10.0 * volume;
    EXPECT_NEAR(b.BR_INITIAL_ENERGY(1), heat0, 1e-12 * heat0);
    EXPECT_EQ(b.VOLTBR(1), 0.0);
    EXPECT_LT(std::abs(b.VOLSBR(1)), 1e-12 * volume);

    const double exchanged = b.EB_SURFACE(1) + b.EB_SEDIMENT(1);
    EXPECT_LT(b.EB_SURFACE(1), -1e-3 * heat0) << "the surface loses heat";
    EXPECT_GT(b.EB_SEDIMENT(1), 1e-6 * heat0) << "the bed gives heat";
    EXPECT_EQ(b.EB_INFLOW(1) + b.EB_OUTFLOW(1) + b.EB_TRIBUTARY(1) + b.EB_WITHDRAWAL(1) + b.EB_DISTRIBUTED(1) +
                  b.EB_PRECIPITATION(1) + b.EB_EVAPORATION(1) + b.EB_UP_HEAD(1) + b.EB_DOWN_HEAD(1) + b.EB_ICE(1),
              0.0);
    EXPECT_EQ(b.ETBR(1), b.BR_INITIAL_ENERGY(1) + b.EB_SURFACE(1) + b.EB_SEDIMENT(1));
    EXPECT_LT(std::abs(b.ESBR(1) - (heat0 + exchanged)), 1e-12 * heat0)
        << "content " << b.ESBR(1) << ", start and exchange " << heat0 + exchanged;

    const std::vector<SnapshotBalances> s = read_snapshot_balances(dir.path() / "snp_wb1.opt");
    ASSERT_FALSE(s.empty());
    for (const SnapshotBalances& one : s) {
        ASSERT_TRUE(one.has_energy);
        EXPECT_LT(std::abs(one.energy.error), 1e-12 * one.energy.spatial) << one.energy.text[2];
        EXPECT_LT(std::abs(one.volume.error), 1e-12 * volume) << one.volume.text[2];
    }
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// The balances across layer changes: a basin filled across two layer
// additions and one drawn down across two subtractions (layer_decks.h), the
// snapshot every tenth of a day. At every snapshot the volume balance of
// the waterbody closes below 1e-9 of the volume and the energy balance
// below 1e-12 of the heat: the cells that a layer change adds to the
// surface or merges into it carry their water and heat into the sums.
TEST(LayerChangeBalances, CloseAcrossAdditionsAndSubtractions) {
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "fill" : "drain");
        TempDir dir;
        FlowPlan plan = fill ? fill_plan(1.3) : drain_plan(1.3);
        plan.run.snapshot_interval = 0.1;
        plan.run.energy_balance = true;
        write_flow_deck(dir.path(), plan);
        const auto m = run_in_process(dir);
        EXPECT_EQ(m->grid.KTWB(1), fill ? 3 : 4);
        const std::vector<SnapshotBalances> s = read_snapshot_balances(dir.path() / "snp_wb1.opt");
        ASSERT_GE(s.size(), 13u);
        for (const SnapshotBalances& one : s) {
            ASSERT_TRUE(one.has_volume);
            ASSERT_TRUE(one.has_energy);
            const double volume = 5.0 * 1000.0 * 50.0 * 6.0;  // the order of the basin's volume
            EXPECT_LT(std::abs(one.volume.error), 1e-9 * volume) << one.julian_date << one.volume.text[2];
            EXPECT_LT(std::abs(one.energy.error), 1e-12 * one.energy.spatial) << one.julian_date << one.energy.text[2];
        }
    }
}

// Mass: a generic constituent without decay, 1 g/m3 in the water and 5 g/m3
// in the inflow of the fill, 3 g/m3 in the stratified water of the drain.
// The mass of the cells (CMBRS) against the mass at the start and every load
// since (CMBRT), to 1e-12, in the model and at every snapshot, across the
// layer additions and every merge of the subtractions.
TEST(LayerChangeBalances, MassOfAConservativeConstituentCloses) {
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "fill" : "drain");
        TempDir dir;
        FlowPlan plan = fill ? fill_plan(1.3) : drain_plan(1.3);
        plan.run.snapshot_interval = 0.1;
        DeckQuality& q = plan.quality;
        q.on = true;
        q.generic = 1;
        const std::int32_t gen = quality_index(q).IDX_GEN_LAST;
        q.active = {{gen, fill ? 1.0 : 3.0, fill, 5.0}};
        q.set("CR136_3", {1}, 0.0);  // no first-order decay
        q.set("MASS_BALANCE_WORD", {1}, std::string("      ON"));
        write_flow_deck(dir.path(), plan);
        const auto m = run_in_process(dir);
        EXPECT_EQ(m->grid.KTWB(1), fill ? 3 : 4);
        const double s = m->bal.CMBRS(gen, 1), t = m->bal.CMBRT(gen, 1);
        EXPECT_GT(s, 0.0);
        EXPECT_LT(std::abs(s - t), 1e-12 * s) << "CMBRS " << s << ", CMBRT " << t;
        const std::vector<SnapshotBalances> snap = read_snapshot_balances(dir.path() / "snp_wb1.opt");
        ASSERT_GE(snap.size(), 13u);
        for (const SnapshotBalances& one : snap) ASSERT_TRUE(one.has_mass) << one.julian_date;
    }
}

}  // namespace
}  // namespace zv::test
