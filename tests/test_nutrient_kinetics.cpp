// The nutrient and organic-matter kernels by hand: the ammonium preference
// of both equations, with the limit that replaces 0/0 when the
// half-saturation is 0 and one form of nitrogen is absent; a nutrient's
// share of the plant exchange and the decay; settling that only leaves oxic
// cells; nitrate taken up by the bed each cell exposes; and, in a small
// branch of the model, the source rates of every nutrient and pool against
// hand evaluations, with the nitrogen that the plants take and give back
// equal to what the water loses and gains.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "driver/state/model.h"
#include "kinetics/epiphyton.h"
#include "kinetics/kinetic_column.h"
#include "kinetics/nutrient_kinetics.h"
#include "kinetics/organic_matter_kinetics.h"
#include "kinetics/rate_terms.h"
#include "model_fixture.h"

namespace zv {
namespace {

constexpr double kDay = 86400.0;
constexpr double kTight = 1e-14;

// ------------------------------------------------------------- preference

struct PreferenceCase {
    const char* what;
    std::int32_t equation;
    double nh4, no3, half, last;
    double expected;
};

void PrintTo(const PreferenceCase& c, std::ostream* os) { *os << c.what; }

class AmmoniumPreference : public testing::TestWithParam<PreferenceCase> {};

TEST_P(AmmoniumPreference, ByHand) {
    const PreferenceCase& c = GetParam();
    const double p = ammonium_preference(c.equation, c.nh4, c.no3, c.half, c.last);
    ASSERT_TRUE(std::isfinite(p)) << c.what;
    EXPECT_NEAR(p, c.expected, kTight) << c.what;
    // The nitrate share is the rest for the two equations; any other keeps
    // the nitrate share stored before.
    const double n = nitrate_preference(c.equation, c.nh4, c.no3, c.half, 0.37);
    ASSERT_TRUE(std::isfinite(n)) << c.what;
    if (c.equation == 1 || c.equation == 2)
        EXPECT_NEAR(p + n, 1.0, 1e-15) << c.what;
    else
        EXPECT_EQ(n, 0.37) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Equations, AmmoniumPreference,
    testing::Values(
        // 0.3 / 0.4.
        PreferenceCase{"form 1", 1, 0.3, 0.1, 0.5, 0.0, 0.75},
        PreferenceCase{"form 1, no nitrogen", 1, 0.0, 0.0, 0.0, 0.9, 0.0},
        // 0.06 / (0.4 x 0.3) + 0.02 / (0.4 x 0.5) = 0.5 + 0.1.
        PreferenceCase{"form 2", 2, 0.2, 0.3, 0.1, 0.0, 0.6},
        // h = 0 with both present: nh4 no3 / (no3 nh4) = 1.
        PreferenceCase{"form 2, h = 0", 2, 0.2, 0.3, 0.0, 0.0, 1.0},
        // The 0/0 cases take their limit as h -> 0: the form present.
        PreferenceCase{"form 2, h = 0, no nitrate", 2, 0.2, 0.0, 0.0, 0.5, 1.0},
        PreferenceCase{"form 2, h = 0, no ammonium", 2, 0.0, 0.3, 0.0, 0.5, 0.0},
        PreferenceCase{"form 2, h = 0, no nitrogen", 2, 0.0, 0.0, 0.0, 0.5, 0.0},
        // Without nitrate, any h: nh4 h / (h (nh4 + 1e-20)).
        PreferenceCase{"form 2, no nitrate", 2, 0.2, 0.0, 0.05, 0.5, 1.0},
        PreferenceCase{"another form keeps the last value", 3, 0.2, 0.3, 0.1, 0.42, 0.42},
        PreferenceCase{"form 0 keeps the last value", 0, 0.2, 0.3, 0.1, 0.42, 0.42}));

// The values given at h = 0 are those the formula tends to as h shrinks.
TEST(AmmoniumPreferenceLimit, TheValueAtZeroHalfSaturationIsTheLimitOfSmallOnes) {
    for (const auto& [nh4, no3] : std::vector<std::pair<double, double>>{{0.2, 0.0}, {0.0, 0.3}, {0.0, 0.0}}) {
        const double at_zero = ammonium_preference(2, nh4, no3, 0.0, 0.0);
        for (const double h : {1e-6, 1e-9, 1e-12})
            EXPECT_NEAR(ammonium_preference(2, nh4, no3, h, 0.0), at_zero, 10.0 * h / 0.2 + 1e-15)
                << nh4 << " " << no3 << " h " << h;
    }
}

// ------------------------------------------------------------ cell terms

TEST(NutrientTerms, ShareOfThePlantsAndTheDecayByHand) {
    NutrientExchange x;
    x.algal_respiration = 3.0;
    x.algal_growth = 5.0;
    x.epi_respiration = 1.0;
    x.epi_growth = 2.0;
    x.pom_decay = 10.0;
    x.dom_decay = 20.0;
    x.sediment_decay = 4.0;
    x.sod = 7.0;
    x.anoxic = 1.0;
    NutrientTerms t = nutrient_terms(x, 0.01, 0.5);
    EXPECT_EQ(t.algal_net, -2.0);
    EXPECT_EQ(t.epi_net, -1.0);
    EXPECT_NEAR(t.pom, 0.1, kTight);
    EXPECT_NEAR(t.dom, 0.2, kTight);
    EXPECT_NEAR(t.organic, 0.3, kTight);
    EXPECT_NEAR(t.sediment, 0.04, kTight);
    EXPECT_EQ(t.sod_release, 3.5);
    // Oxic: nothing released by the demand of the bed.
    x.anoxic = 0.0;
    t = nutrient_terms(x, 0.01, 0.5);
    EXPECT_EQ(t.sod_release, 0.0);
}

TEST(OrganicMatterInputs, DeadAndExcretingPlantsGiveAllTheyLoseSplitByTheParticulateShare) {
    struct Case {
        double f, mort, excr, c;
    };
    for (const Case k : {Case{0.8, 0.1, 0.04, 2.0}, Case{1.0, 0.1, 0.04, 2.0}, Case{0.0, 0.1, 0.04, 2.0}}) {
        const double dissolved = dissolved_plant_input(k.f, k.mort, k.excr, k.c);
        const double particulate = particulate_plant_input(k.f, k.mort, k.c);
        EXPECT_NEAR(dissolved + particulate, (k.mort + k.excr) * k.c, kTight) << k.f;
        EXPECT_NEAR(particulate, k.f * k.mort * k.c, kTight) << k.f;
    }
    // All dead algae particulate: only the excretion is dissolved.
    EXPECT_NEAR(dissolved_plant_input(1.0, 0.1, 0.04, 2.0), 0.08, kTight);
    EXPECT_EQ(particulate_plant_input(0.0, 0.1, 2.0), 0.0);
}

// ----------------------------------------------------------------- columns

// A narrowing column: layers 2 .. 5 of widths 20, 16, 10, 6 m and
// thicknesses (surface 1.5 m) 1, 1, 2, 0.5 m, 100 m long; layer 1 above
// holds a NaN that no kernel may read.
struct Column {
    Array<double, 1> width, area, thickness;
    KineticColumn col;
    Column(std::vector<double> widths, std::vector<double> thick, double surface_h) {
        const int n = static_cast<int>(widths.size());
        width.allocate(n + 2);
        area.allocate(n + 2);
        thickness.allocate(n + 2);
        for (int j = 0; j < n; ++j) {
            width(j + 2) = widths[static_cast<std::size_t>(j)];
            thickness(j + 2) = thick[static_cast<std::size_t>(j)];
            area(j + 2) = width(j + 2) * thickness(j + 2);
        }
        col.kt = 2;
        col.kb = n + 1;
        col.one_layer = n == 1;
        col.top_width = width(2);
        col.surface_area = width(2) * surface_h;
        col.length = 100.0;
        col.surface_volume = col.surface_area * col.length;
        col.width = width;
        col.cell_area = area;
        col.thickness = thickness;
    }
    double volume(int k) const { return col.area(k) * col.length; }
};

Column narrowing() { return Column({20.0, 16.0, 10.0, 6.0}, {1.0, 1.0, 2.0, 0.5}, 1.5); }

Array<double, 1> values(std::vector<double> v) {
    Array<double, 1> a;
    a.allocate(static_cast<int>(v.size()) + 2);
    a(1) = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t j = 0; j < v.size(); ++j) a(static_cast<int>(j) + 2) = v[j];
    return a;
}

TEST(SwitchedSettling, OnlyOxicCellsLoseAndTheColumnLosesOnlyWhatReachesTheBed) {
    Column t = narrowing();
    const Array<double, 1> c = values({4.0, 3.0, 2.0, 1.0});
    const double w = 2.0 / kDay;
    Array<double, 1> all_on = values({1.0, 1.0, 1.0, 1.0}), plain, switched;
    plain.allocate(6);
    switched.allocate(6);
    // Every cell oxic: the plain settling.
    settling_rates(t.col, c, w, plain);
    switched_settling_rates(t.col, c, all_on, w, switched);
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(switched(k), plain(k)) << k;

    // Cell 3 anoxic: it keeps what it holds and passes nothing down.
    const Array<double, 1> f = values({1.0, 0.0, 1.0, 1.0});
    switched_settling_rates(t.col, c, f, w, switched);
    EXPECT_NEAR(switched(2), -w * 4.0 * 20.0 / 30.0, kTight);
    EXPECT_NEAR(switched(3), w * 4.0 / 1.0, kTight);
    EXPECT_NEAR(switched(4), -w * 2.0 / 2.0, kTight);
    EXPECT_NEAR(switched(5), w * (2.0 - 1.0) / 0.5, kTight);
    // The column loses w c f times the bed each cell exposes: 4 and 6 m
    // under cells 2 and 3, 4 m under cell 4, 6 m under the bottom cell.
    double change = 0.0;
    for (int k = 2; k <= 5; ++k) change += switched(k) * t.volume(k);
    const double bed = w * (4.0 * 4.0 + 0.0 + 2.0 * 4.0 + 1.0 * 6.0) * 100.0;
    EXPECT_NEAR(change, -bed, 1e-13 * bed);
}

TEST(NitrateUptake, EachCellGivesTheBedItExposes) {
    Column t = narrowing();
    const Array<double, 1> no3 = values({0.5, 0.4, 0.3, 0.2}), tmult = values({0.9, 0.8, 0.7, 0.6});
    Array<double, 1> rate;
    rate.allocate(6);
    const double u = 0.1 / kDay;
    nitrate_sediment_uptake(t.col, u, no3, tmult, rate);
    // Beds exposed: 4, 6, 4 and 6 m.
    const std::vector<double> bed = {4.0, 6.0, 4.0, 6.0};
    for (int k = 2; k <= 5; ++k) {
        const double by_hand = u * no3(k) * tmult(k) * bed[static_cast<std::size_t>(k - 2)] * 100.0;
        EXPECT_NEAR(rate(k) * t.volume(k), by_hand, 1e-13 * by_hand) << k;
    }
    // One layer: the whole top width over the surface section.
    Column one({12.0}, {2.0}, 1.2);
    const Array<double, 1> c1 = values({0.5}), m1 = values({0.9});
    nitrate_sediment_uptake(one.col, u, c1, m1, rate);
    EXPECT_NEAR(rate(2), 12.0 * u * 0.5 * 0.9 / (12.0 * 1.2), kTight);
}

TEST(SorbedSettling, TheSurfaceCellTakesNothingFromAbove) {
    Column t = narrowing();
    const Array<double, 1> c = values({4.0, 3.0, 2.0, 1.0});
    const Array<double, 1> in = values({0.0, 1e-6, 2e-6, 3e-6}), out = values({4e-6, 5e-6, 6e-6, 7e-6});
    Array<double, 1> rate;
    rate.allocate(6);
    sorbed_settling_rates(t.col, c, in, out, rate);
    EXPECT_EQ(rate(2), -4e-6 * 4.0);
    EXPECT_NEAR(rate(3), 1e-6 * 4.0 - 5e-6 * 3.0, 1e-20);
    EXPECT_NEAR(rate(5), 3e-6 * 2.0 - 7e-6 * 1.0, 1e-20);
}

// ----------------------------------------------------- the branch in the model

// One segment (2) of two cells, the surface cell 1 m thick and 20 m wide,
// the cell below 2 m thick and 16 m wide, 100 m long; one algal group, one
// epiphyton group and one CBOD group with rates set by hand; oxic.
std::unique_ptr<Model> nutrient_branch() {
    auto model = test::allocated_model(
        {.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 3, .NLAYER = 4, .NALGAE = 1, .NEPIPHYTON = 1, .NCBOD = 1,
         .NDATEMAX = 1});
    Model& m = *model;
    test::set_one_kinetic_column(m);
    KineticCoefficients& c = m.kin;
    c.ALG_P_FRACTION(1) = 0.005;
    c.ALG_N_FRACTION(1) = 0.08;
    c.ALG_SI_FRACTION(1) = 0.18;
    c.ALG_N_HALF_SAT(1) = 0.014;
    c.ALG_NH4_PREF_EQ(1) = 1;
    c.ALG_POM_FRACTION(1) = 0.8;
    c.EPI_P_FRACTION(1) = 0.004;
    c.EPI_N_FRACTION(1) = 0.07;
    c.EPI_NH4_PREF_EQ(1) = 2;
    c.EPI_NH4_PREF_HALF_SAT(1) = 0.0;
    c.EPI_POM_FRACTION(1) = 0.5;
    c.OM_P_FRACTION(1) = 0.006;
    c.OM_N_FRACTION(1) = 0.09;
    c.OM_SI_FRACTION(1) = 0.1;
    c.CBOD_P_RATIO(1) = 0.002;
    c.CBOD_N_RATIO(1) = 0.03;
    c.PBSI_DECAY(1) = 0.05 / kDay;
    c.PBSI_SETTLING(1) = 0.5 / kDay;
    c.FE_SETTLING(1) = 2.0 / kDay;
    c.POM_SETTLING(1) = 1.0 / kDay;
    c.PO4_SED_RELEASE(1) = 0.01;
    c.NH4_SED_RELEASE(1) = 0.02;
    c.DSI_SED_RELEASE(1) = 0.03;
    c.FE_SED_RELEASE(1) = 0.04;
    Constituents& q = m.con;
    for (int k = 2; k <= 3; ++k) {
        q.ALG(k, 2, 1) = 2.0;
        q.EPIPHYTON(k, 2, 1) = 3.0;
        q.CBOD(k, 2, 1) = 4.0;
        q.NH4(k, 2) = 0.3;
        q.NO3(k, 2) = 0.1;
        q.PBSI(k, 2) = 0.6 * k;
        q.FE(k, 2) = 0.2 * k;
        q.LPOM(k, 2) = 1.0 * k;
        q.RPOM(k, 2) = 0.5 * k;
        q.OXIC_SWITCH(k, 2) = 1.0;
        q.ALG_GROWTH(k, 2, 1) = 1.0 / kDay;
        q.ALG_RESPIRATION(k, 2, 1) = 0.1 / kDay;
        q.ALG_EXCRETION(k, 2, 1) = 0.05 / kDay;
        q.ALG_MORTALITY(k, 2, 1) = 0.2 / kDay;
        q.EPI_GROWTH(k, 2, 1) = 0.8 / kDay;
        q.EPI_RESPIRATION(k, 2, 1) = 0.06 / kDay;
        q.EPI_EXCRETION(k, 2, 1) = 0.03 / kDay;
        q.EPI_MORTALITY(k, 2, 1) = 0.1 / kDay;
        q.CBOD_DECAY_RATE(k, 2, 1) = 0.25 / kDay;
    }
    // The rates of KINETIC_RATE_TERMS, cell by cell: nitrification 15,
    // denitrification 27, decay 42 to 49, sediment decay 69, demand 73.
    const std::vector<std::pair<int, double>> rates = {{15, 1e-6}, {27, 0.0},  {42, 2e-6}, {43, 3e-6},
                                                       {44, 4e-6}, {47, 5e-6}, {48, 6e-6}, {49, 7e-6},
                                                       {69, 8e-6}, {73, 9e-6}};
    for (const auto& [slot, v] : rates)
        for (int k = 2; k <= 3; ++k) q.KFLUX_RATE(k, 2, slot) = v * k;
    return model;
}

class BranchNutrients : public testing::Test {
protected:
    void SetUp() override { m_ = nutrient_branch(); }
    double slot(int n, int k) const { return m_->con.KFLUX_RATE(k, 2, n); }
    std::unique_ptr<Model> m_;
};

TEST_F(BranchNutrients, PhosphateByHand) {
    Model& m = *m_;
    PO4_KINETICS(m);
    EXPECT_EQ(m.run.I, 3);
    for (int k = 2; k <= 3; ++k) {
        const double growth = 1.0 / kDay * 2.0 * 0.005, resp = 0.1 / kDay * 2.0 * 0.005;
        const double epi_growth = 0.8 / kDay * 3.0 * 0.004, epi_resp = 0.06 / kDay * 3.0 * 0.004;
        const double om = (5e-6 + 7e-6 + 2e-6 + 4e-6) * k * 0.006, sed = 8e-6 * k * 0.006;
        const double cbod = 0.25 / kDay * 4.0 * 0.002;
        EXPECT_NEAR(slot(4, k), growth, 1e-20);
        EXPECT_NEAR(slot(6, k), epi_resp, 1e-20);
        EXPECT_NEAR(slot(11, k), om, 1e-20);
        EXPECT_EQ(slot(13, k), 0.0);  // oxic: no release
        EXPECT_NEAR(m.con.PO4_SS(k, 2), resp - growth + epi_resp - epi_growth + om + sed + cbod, 1e-19) << k;
    }
}

// The plants take from ammonium and nitrate together what they grow times
// their nitrogen and give back as ammonium what they respire; the water's
// change is exactly that plus what the organic matter releases.
TEST_F(BranchNutrients, TheNitrogenThePlantsTakeIsWhatTheWaterLoses) {
    Model& m = *m_;
    NH4_KINETICS(m);
    NO3_KINETICS(m);
    for (int k = 2; k <= 3; ++k) {
        const double plants = (1.0 - 0.1) / kDay * 2.0 * 0.08 + (0.8 - 0.06) / kDay * 3.0 * 0.07;
        const double organic = (5e-6 + 7e-6 + 2e-6 + 4e-6 + 8e-6) * k * 0.09 + 0.25 / kDay * 4.0 * 0.03;
        const double change = m.con.NH4_SS(k, 2) + m.con.NO3_SS(k, 2);
        EXPECT_NEAR(change, organic - plants, 1e-18) << k;
        // Algae by equation 1: 0.3 / 0.4 of their uptake as ammonium.
        EXPECT_NEAR(slot(17, k), 0.75 * 1.0 / kDay * 2.0 * 0.08, 1e-19);
        EXPECT_NEAR(slot(28, k), 0.25 * 1.0 / kDay * 2.0 * 0.08, 1e-19);
    }
}

// Epiphyton by equation 2 with no half-saturation, in water without
// nitrate: no 0/0, all their nitrogen from ammonium; without ammonium, all
// from nitrate.
TEST_F(BranchNutrients, ZeroHalfSaturationTakesTheFormOfNitrogenThatIsThere) {
    Model& m = *m_;
    m.kin.ALG_N_HALF_SAT(1) = 0.0;  // algae out of the way: no uptake
    const double uptake = 0.8 / kDay * 3.0 * 0.07;
    for (const bool nitrate : {false, true}) {
        for (int k = 2; k <= 3; ++k) {
            m.con.NO3(k, 2) = nitrate ? 0.1 : 0.0;
            m.con.NH4(k, 2) = nitrate ? 0.0 : 0.3;
        }
        NH4_KINETICS(m);
        NO3_KINETICS(m);
        for (int k = 2; k <= 3; ++k) {
            ASSERT_TRUE(std::isfinite(m.con.NH4_SS(k, 2)));
            ASSERT_TRUE(std::isfinite(m.con.NO3_SS(k, 2)));
            EXPECT_NEAR(slot(20, k), nitrate ? 0.0 : uptake, 1e-19) << nitrate;
            EXPECT_NEAR(slot(29, k), nitrate ? uptake : 0.0, 1e-19) << nitrate;
            // Algae without a nitrogen half-saturation grow but take none.
            EXPECT_EQ(slot(17, k), 0.0);
            EXPECT_EQ(slot(28, k), 0.0);
        }
    }
}

// At DO_LIMIT a cell is both oxic and anoxic: nitrification and the
// releases of the bed act together.
TEST_F(BranchNutrients, AtTheOxygenLimitNitrificationAndTheReleasesBothAct) {
    Model& m = *m_;
    KineticCoefficients& c = m.kin;
    c.DO_LIMIT = 2.0;
    c.ALG_LIGHT_SAT(1) = 100.0;  // the algal pass of the rate terms divides by it
    c.NH4_DECAY(1) = 0.1 / kDay;
    c.SOD(2) = 0.5 / kDay;
    for (int k = 2; k <= 3; ++k) {
        m.con.DO(k, 2) = 2.0;
        m.kinetics.NITRIFICATION_TMULT(k, 2) = 1.0;
        m.kinetics.SEDIMENT_TMULT(k, 2) = 1.0;
    }
    KINETIC_RATE_TERMS(m);
    PO4_KINETICS(m);
    NH4_KINETICS(m);
    DSI_KINETICS(m);
    FE_KINETICS(m);
    for (int k = 2; k <= 3; ++k) {
        EXPECT_NEAR(slot(15, k), 0.1 / kDay * 0.3, 1e-19);
        ASSERT_GT(slot(73, k), 0.0);
        EXPECT_EQ(slot(13, k), 0.01 * slot(73, k));
        EXPECT_EQ(slot(26, k), 0.02 * slot(73, k));
        EXPECT_EQ(slot(35, k), 0.03 * slot(73, k));
        EXPECT_EQ(slot(41, k), 0.04 * slot(73, k));
    }
}

TEST_F(BranchNutrients, SilicaAndIronByHand) {
    Model& m = *m_;
    m.con.OXIC_SWITCH(3, 2) = 0.0;  // the lower cell anoxic: its silica and iron stay
    DSI_KINETICS(m);
    PBSI_KINETICS(m);
    FE_KINETICS(m);
    const double ws = 0.5 / kDay, wf = 2.0 / kDay;
    for (int k = 2; k <= 3; ++k) {
        const double pbsi = 0.6 * k;
        EXPECT_NEAR(m.con.DSI_SS(k, 2), pbsi * 0.05 / kDay + 8e-6 * k * 0.1 - 1.0 / kDay * 2.0 * 0.18, 1e-19);
    }
    // Surface: loses w f c B / A; the anoxic cell below receives it, loses nothing.
    EXPECT_NEAR(m.con.PBSI_SS(2, 2), -ws * 1.2 + 0.2 / kDay * 2.0 * 0.18 - 0.05 / kDay * 1.2, 1e-19);
    EXPECT_NEAR(m.con.PBSI_SS(3, 2), ws * 1.2 / 2.0 + 0.2 / kDay * 2.0 * 0.18 - 0.05 / kDay * 1.8, 1e-19);
    EXPECT_NEAR(m.con.FE_SS(2, 2), -wf * 0.4, 1e-19);
    EXPECT_NEAR(m.con.FE_SS(3, 2), wf * 0.4 / 2.0, 1e-19);
}

TEST_F(BranchNutrients, OrganicMatterByHand) {
    Model& m = *m_;
    LDOM_KINETICS(m);
    RDOM_KINETICS(m);
    LPOM_KINETICS(m);
    RPOM_KINETICS(m);
    EXPECT_EQ(m.run.I, 3);
    const double w = 1.0 / kDay;
    for (int k = 2; k <= 3; ++k) {
        const double algae_dissolved = (0.2 * 0.2 + 0.05) / kDay * 2.0;
        const double epi_dissolved = (0.5 * 0.1 + 0.03) / kDay * 3.0;
        EXPECT_NEAR(m.con.LDOM_SS(k, 2), algae_dissolved + epi_dissolved - (2e-6 + 3e-6) * k, 1e-19) << k;
        EXPECT_NEAR(m.con.RDOM_SS(k, 2), (3e-6 - 4e-6) * k, 1e-20) << k;
    }
    const double algae_particulate = 0.2 / kDay * 2.0 * 0.8;
    EXPECT_NEAR(m.con.LPOM_SS(2, 2), -w * 2.0 + algae_particulate - (5e-6 + 6e-6) * 2, 1e-19);
    EXPECT_NEAR(m.con.LPOM_SS(3, 2), w * (2.0 - 3.0) / 2.0 + algae_particulate - (5e-6 + 6e-6) * 3, 1e-19);
    EXPECT_NEAR(m.con.RPOM_SS(2, 2), -w * 1.0 + (6e-6 - 7e-6) * 2, 1e-19);
    EXPECT_NEAR(m.con.RPOM_SS(3, 2), w * (1.0 - 1.5) / 2.0 + (6e-6 - 7e-6) * 3, 1e-19);
}

// On a kinetics step the epiphyton rates come first and the biomass moves
// after the constituent operations: the two halves give what the whole
// operation gives, bit for bit.
TEST(EpiphytonHalves, RatesThenTheUpdateGiveTheWholeOperation) {
    const auto prepare = [](Model& m) {
        KineticCoefficients& c = m.kin;
        c.EPI_LIGHT_SAT(1) = 100.0;
        c.EPI_MAX_GROWTH(1) = 1.5 / kDay;
        c.EPI_MAX_RESP(1) = 0.05 / kDay;
        c.EPI_MAX_EXCR(1) = 0.04 / kDay;
        c.EPI_MAX_MORT(1) = 0.1 / kDay;
        c.EPI_BURIAL(1) = 0.1 / kDay;
        c.EPI_AREA_HALF_SAT(1) = 10.0;
        c.EXT_WATER(1) = 0.5;
        m.bnd.SRON(1) = 300.0;
        m.heat.SHADE(2) = 1.0;
        m.grid.SURFACE_THICKNESS_OLD(2) = 1.0;
        m.grid.LAYER_BOTTOM_DEPTH(2, 2) = 1.0;
        m.run.DLT = 3600.0;
        for (int k = 2; k <= 3; ++k) {
            m.con.PO4(k, 2) = 0.05;
            m.con.OXYGEN_PRESENT(k, 2) = 1.0;
            m.kinetics.EPI_TMULT(k, 2, 1) = 0.9;
            m.kinetics.EPI_TMULT_RISE(k, 2, 1) = 0.95;
            m.kinetics.EPI_TMULT_FALL(k, 2, 1) = 0.97;
        }
    };
    auto whole = nutrient_branch(), halves = nutrient_branch();
    prepare(*whole);
    prepare(*halves);
    EPIPHYTON_KINETICS(*whole, 1);
    epiphyton_rates(*halves, 1);
    for (int k = 2; k <= 3; ++k) {
        EXPECT_EQ(halves->con.EPIPHYTON(k, 2, 1), 3.0);  // the rates alone leave the biomass
        EXPECT_EQ(halves->con.EPI_GROWTH(k, 2, 1), whole->con.EPI_GROWTH(k, 2, 1));
    }
    advance_epiphyton(*halves, 1);
    EXPECT_EQ(halves->run.I, 3);
    for (int k = 2; k <= 3; ++k) {
        EXPECT_NE(whole->con.EPIPHYTON(k, 2, 1), 3.0);
        EXPECT_EQ(halves->con.EPIPHYTON(k, 2, 1), whole->con.EPIPHYTON(k, 2, 1)) << k;
    }
}

}  // namespace
}  // namespace zv
