// Kinetic-flux labels and the per-second kinetic rates.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/startup/kinetic_flux_names.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "golden_files.h"

namespace {

using zv::Model;

// The labels as the flux outputs print them, in flux order, each padded to
// 45 characters: one line each in tests/data/kinetic_flux_labels.txt.
std::vector<std::string> golden_labels() {
    std::vector<std::string> labels = zv::test::lines_of(zv::test::data_file("kinetic_flux_labels.txt"));
    // The width is tested first, so a data file that lost its trailing blanks is reported as such.
    // The quotes make those blanks visible.
    for (const std::string& label : labels) EXPECT_EQ(label.size(), 45u) << '"' << label << '"';
    return labels;
}

TEST(KineticFluxNames, EveryLabelByteForByte) {
    const std::vector<std::string> labels = golden_labels();
    // ASSERT and not EXPECT: the loop below reads labels[0] to labels[72], and a shorter list
    // would be read past its end.
    ASSERT_EQ(labels.size(), 73u);
    Model m;
    m.dim.NWBODY = 1;
    // Storage is sized from m.dim, so the dimensions come first; the name array must exist before
    // it is filled.
    zv::prepare_storage(m);
    zv::kinetic_flux_names(m);
    ASSERT_EQ(m.con.KFLUX_NAME.extent(1), 73);
    for (int j = 1; j <= 73; ++j) {
        SCOPED_TRACE(j);
        // Names count from 1 and the list from 0, so flux 73 is compared with labels[72]. str()
        // keeps the padding, which trimmed() drops.
        EXPECT_EQ(m.con.KFLUX_NAME(j).str(), labels[static_cast<std::size_t>(j - 1)]);
    }
    // The inner spacing is part of the labels.
    EXPECT_EQ(m.con.KFLUX_NAME(14).trimmed(), "PO4 net settling  - source/sink, kg/day");
    // Label 71 has no blank after its comma, while label 14 has one there and two blanks before
    // its dash.
    EXPECT_EQ(m.con.KFLUX_NAME(71).trimmed(), "Sediment LPOM settling - source,kg/day");
}

TEST(KineticFluxNames, FilledWithConstituentsOff) {
    const std::vector<std::string> labels = golden_labels();
    ASSERT_EQ(labels.size(), 73u);
    Model m;
    zv::prepare_storage(m);
    // The names must be filled even with the switch off. The first and last labels stand for the
    // whole range.
    m.opt.CONSTITUENTS_ON = false;
    zv::kinetic_flux_names(m);
    EXPECT_EQ(m.con.KFLUX_NAME(1).str(), labels.front());
    EXPECT_EQ(m.con.KFLUX_NAME(73).str(), labels.back());
}

// Two algal, epiphyton, generic, solids and CBOD groups; waterbody 1 is
// branch 1 (segments 2..5), waterbody 2 branch 2 (segments 8..11); segment
// 13 belongs to no waterbody.
std::unique_ptr<Model> kinetics_model() {
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = 2;
    d.NBRANCH = 2;
    // Each branch has a boundary segment at either end: 1 and 6 for the first, 7 and 12 for the
    // second. That leaves 13 outside both waterbodies.
    d.NSEGMENT = 13;
    d.NLAYER = 4;
    // Two of each group, so a conversion that stopped after the first one would be caught.
    d.NGENERIC = d.NSOLIDS = d.NALGAE = d.NEPIPHYTON = d.NCBOD = 2;
    zv::prepare_storage(*m);
    zv::Grid& g = m->grid;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 5;
    g.BR_FIRST_SEG(2) = 8;
    g.BR_LAST_SEG(2) = 11;
    g.WB_FIRST_BRANCH(1) = g.WB_LAST_BRANCH(1) = 1;
    g.WB_FIRST_BRANCH(2) = g.WB_LAST_BRANCH(2) = 2;
    m->opt.CONSTITUENTS_ON = true;
    return m;
}

using Coefficient = zv::Array<double, 1> zv::KineticCoefficients::*;

// A pointer to member names the array without tying it to a model, so one table serves each new
// model through m.kin.*array.
struct Named {
    const char* name;
    Coefficient array;
};

// The per-day coefficients of the kinetic records.
constexpr Named kPerDay[] = {
    {"CR138_1", &zv::KineticCoefficients::ALG_MAX_GROWTH},
    {"CR138_2", &zv::KineticCoefficients::ALG_MAX_RESP},
    {"CR138_3", &zv::KineticCoefficients::ALG_MAX_EXCR},
    {"CR138_4", &zv::KineticCoefficients::ALG_MAX_MORT},
    {"CR138_5", &zv::KineticCoefficients::ALG_SETTLING_VELOCITY},
    {"CR147_1", &zv::KineticCoefficients::EPI_MAX_GROWTH},
    {"CR147_2", &zv::KineticCoefficients::EPI_MAX_RESP},
    {"CR147_3", &zv::KineticCoefficients::EPI_MAX_EXCR},
    {"CR147_4", &zv::KineticCoefficients::EPI_MAX_MORT},
    {"CR147_5", &zv::KineticCoefficients::EPI_BURIAL},
    {"CR136_2", &zv::KineticCoefficients::GEN_ZERO_DECAY},
    {"CR136_3", &zv::KineticCoefficients::GEN_DECAY},
    {"CR136_4", &zv::KineticCoefficients::GEN_SETTLING},
    {"CR137_1", &zv::KineticCoefficients::SS_SETTLING},
    {"CR163_2", &zv::KineticCoefficients::FE_SETTLING},
    {"CR162_2", &zv::KineticCoefficients::PBSI_SETTLING},
    {"CR162_3", &zv::KineticCoefficients::PBSI_DECAY},
    {"CR152_1", &zv::KineticCoefficients::LPOM_DECAY},
    {"CR152_2", &zv::KineticCoefficients::RPOM_DECAY},
    {"CR152_3", &zv::KineticCoefficients::LPOM_TO_RPOM},
    {"CR152_4", &zv::KineticCoefficients::POM_SETTLING},
    {"CR169_4", &zv::KineticCoefficients::SED_DECAY},
    {"CR158_2", &zv::KineticCoefficients::NH4_DECAY},
    {"CR160_1", &zv::KineticCoefficients::NO3_DECAY},
    {"CR160_2", &zv::KineticCoefficients::NO3_SED_UPTAKE},
    {"CR151_1", &zv::KineticCoefficients::LDOM_DECAY},
    {"CR151_2", &zv::KineticCoefficients::RDOM_DECAY},
    {"CR151_3", &zv::KineticCoefficients::LDOM_TO_RDOM},
    {"CR155_1", &zv::KineticCoefficients::CBOD_DECAY},
};

// Coefficients of the same records that are not rates per day.
constexpr Named kAsRead[] = {
    {"CR136_1", &zv::KineticCoefficients::GEN_THETA},
    {"CR138_6", &zv::KineticCoefficients::ALG_P_HALF_SAT},
    {"CR147_6", &zv::KineticCoefficients::EPI_P_HALF_SAT},
    {"CR155_2", &zv::KineticCoefficients::CBOD_THETA},
    {"CR162_1", &zv::KineticCoefficients::DSI_SED_RELEASE},
    {"CR163_1", &zv::KineticCoefficients::FE_SED_RELEASE},
    {"CR169_6", &zv::KineticCoefficients::CR169_6},
    {"CR158_1", &zv::KineticCoefficients::NH4_SED_RELEASE},
};

// Both tables get the same value, so after the conversion a coefficient treated as the wrong kind
// stands out.
void fill_all(Model& m, double v) {
    for (const Named& c : kPerDay) (m.kin.*c.array).fill(v);
    for (const Named& c : kAsRead) (m.kin.*c.array).fill(v);
}

// The comparisons are exact on purpose: a division by 86400 would pass within a tolerance but
// fails here for 0.35 and 2.5.
TEST(PerSecondRates, MultipliedByTheNearestDoubleOfOneOver86400) {
    // x * (1/86400) and x / 86400 differ in the last bit for these values;
    // the products were worked out apart from the model.
    const struct {
        double per_day, per_second;
    } cases[] = {
        {0.35, 4.050925925925925e-06},   // x / 86400 gives 4.050925925925926e-06
        {2.5, 2.8935185185185183e-05},   // x / 86400 gives 2.8935185185185186e-05
        {86400.0, 1.0},
        {0.0, 0.0},
        {-1.0, -1.1574074074074073e-05},
    };
    // The factor is tested by itself first, so a wrong constant can be told from a wrong use of
    // it.
    EXPECT_EQ(zv::PER_DAY_TO_PER_SECOND, 1.1574074074074073e-05);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.per_day);
        // The rates are converted in place, so each value needs a new model. A second call on the
        // same one would turn 86400 into 1 and then into 1.157e-05.
        auto m = kinetics_model();
        fill_all(*m, c.per_day);
        zv::per_second_rates(*m);
        for (const Named& k : kPerDay) {
            SCOPED_TRACE(k.name);
            const auto& a = m->kin.*k.array;
            // The loop below would pass without comparing anything if the array were empty, so its
            // size is tested first.
            ASSERT_GE(a.extent(1), 2);
            for (double x : a) EXPECT_EQ(x, c.per_second);
        }
        for (const Named& k : kAsRead) {
            SCOPED_TRACE(k.name);
            for (double x : m->kin.*k.array) EXPECT_EQ(x, c.per_day);
        }
    }
}

// SOD is held per segment but its factor per waterbody, so the conversion has to find the segments
// of each waterbody through its branches, from one before the first segment to one after the last.
TEST(PerSecondRates, SodTakesItsWaterbodysFactorThenThePerSecondFactor) {
    auto m = kinetics_model();
    zv::KineticCoefficients& k = m->kin;
    k.SOD.fill(2.89);
    // One segment differs from its neighbours to show that each keeps its own value: 86400 x 0.5 =
    // 43200, and times 1/86400 this is 0.5.
    k.SOD(3) = 86400.0;
    k.CR169_5(1) = 0.5;
    k.CR169_5(2) = 1.43;
    zv::per_second_rates(*m);
    // Waterbody 1: segments 1..6, its boundary segments included.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        // Halving is exact in binary, so the order of the factors cannot show in this waterbody.
        // The factor 1.43 of the second one brings it out.
        EXPECT_EQ(k.SOD(i), i == 3 ? 0.5 : 2.89 * 0.5 * zv::PER_DAY_TO_PER_SECOND);
    }
    // Waterbody 2: segments 7..12; (2.89 x 1.43) x (1/86400), worked out
    // apart (other orders of the three factors give 4.7832175925925925e-05).
    for (int i = 7; i <= 12; ++i) EXPECT_EQ(k.SOD(i), 4.783217592592592e-05) << i;
    EXPECT_EQ(k.SOD(13), 2.89);  // in no waterbody
}

TEST(PerSecondRates, NothingWithConstituentsOff) {
    auto m = kinetics_model();
    // Switched off after the model was built with it on, so storage and grid are complete and the
    // switch alone keeps the values as they are.
    m->opt.CONSTITUENTS_ON = false;
    fill_all(*m, 0.35);
    m->kin.SOD.fill(2.89);
    // A factor other than 1 makes a change of SOD visible even if the per-second factor alone were
    // left out.
    m->kin.CR169_5.fill(0.5);
    zv::per_second_rates(*m);
    for (const Named& k : kPerDay)
        for (double x : m->kin.*k.array) EXPECT_EQ(x, 0.35) << k.name;
    for (double x : m->kin.SOD) EXPECT_EQ(x, 2.89);
}

TEST(PerSecondRates, EmptyGroupsConvertNothing) {
    auto m = std::make_unique<Model>();
    m->dim.NWBODY = 1;
    m->dim.NBRANCH = 1;
    // Branch segments 2 and 3 with boundary segments 1 and 4, so the SOD range just fits the grid.
    m->dim.NSEGMENT = 4;
    zv::prepare_storage(*m);
    m->grid.BR_FIRST_SEG(1) = 2;
    m->grid.BR_LAST_SEG(1) = 3;
    m->grid.WB_FIRST_BRANCH(1) = m->grid.WB_LAST_BRANCH(1) = 1;
    m->opt.CONSTITUENTS_ON = true;
    // Shows that the case is the intended one: no group count was set, so the algal rates have no
    // element to convert.
    EXPECT_EQ(m->kin.ALG_MAX_GROWTH.extent(1), 0);
    EXPECT_NO_THROW(zv::per_second_rates(*m));
}

}  // namespace
