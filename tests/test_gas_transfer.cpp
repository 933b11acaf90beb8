// Gas transfer below spillways and gates, against values worked out by hand.
//
// Saturation at 20 deg C and a pressure factor of 1:
//   ln(20 + 45.93) = ln(65.93) = 4.188594; 1.31403 x 4.188594 = 5.503938;
//   exp(7.7117 - 5.503938) = exp(2.207762) = 9.095342 g/m^3.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/state/model.h"
#include "hydraulics/gas_transfer.h"

namespace {

using zv::GasTransferRecord;
using zv::oxygen_below_structure;

constexpr double kSat20 = 9.095341752284368;

TEST(GasTransfer, SaturationFollowsTemperatureAndPressure) {
    EXPECT_NEAR(zv::oxygen_saturation(20.0, 1.0), kSat20, 1e-12);
    // 10 deg C: ln(55.93) = 4.024101, exp(7.7117 - 5.287789) = 11.289924; x 0.95.
    EXPECT_NEAR(zv::oxygen_saturation(10.0, 0.95), 10.72542818877008, 1e-9);
    EXPECT_NEAR(zv::oxygen_saturation(10.0, 0.95), 11.289924 * 0.95, 1e-5);
}

struct TdgCase {
    const char* what;
    GasTransferRecord rec;
    double q;
    double percent;  // TDG saturation the water leaves with
};

class TotalDissolvedGas : public ::testing::TestWithParam<TdgCase> {};

// The TDG forms never look at the oxygen above the structure: 3.0 and 14.0
// going in give the same result.
TEST_P(TotalDissolvedGas, GivesSaturationOrTdgPercentOfIt) {
    const TdgCase& c = GetParam();
    const double expected = c.percent < 100.0 ? kSat20 : c.percent * kSat20 * 0.01;
    EXPECT_NEAR(oxygen_below_structure(c.rec, c.q, 20.0, 3.0, 1.0), expected, 1e-9);
    EXPECT_NEAR(oxygen_below_structure(c.rec, c.q, 20.0, 14.0, 1.0), expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TotalDissolvedGas,
    ::testing::Values(
        // Equation 1 with A = 0: TDG = B whatever the flow.
        TdgCase{"linear_constant_below_100", {1, 0.0, 90.0, 0.0}, 500.0, 90.0},
        TdgCase{"linear_constant_120", {1, 0.0, 120.0, 0.0}, 500.0, 120.0},
        // 10 x 0.035313 x 100 + 95 = 130.313 %.
        TdgCase{"linear_with_flow", {1, 10.0, 95.0, 0.0}, 100.0, 130.313},
        // 100 x 3.5313 + 100 = 453.13 %, capped at 145 %.
        TdgCase{"linear_capped", {1, 100.0, 100.0, 0.0}, 100.0, 145.0},
        // Exactly 100 %: the TDG form, which is saturation itself.
        TdgCase{"linear_at_100", {1, 0.0, 100.0, 0.0}, 10.0, 100.0},
        // Equation 2 with C = 0: TDG = B + A = 110 %.
        TdgCase{"exponential_c0", {2, 30.0, 80.0, 0.0}, 250.0, 110.0},
        // 50 x exp(0.5 x 0.035313 x 50) + 60 = 50 x exp(0.882825) + 60 = 180.886 %, capped.
        TdgCase{"exponential_capped", {2, 60.0, 50.0, 0.5}, 50.0, 145.0},
        // 20 x exp(0.2 x 0.035313 x 40) + 85 = 20 x exp(0.282504) + 85 = 111.529 %.
        TdgCase{"exponential", {2, 85.0, 20.0, 0.2}, 40.0, 20.0 * std::exp(0.2 * 0.035313 * 40.0) + 85.0},
        // No flow: the intercept alone, 95 % below saturation.
        TdgCase{"linear_no_flow", {1, 10.0, 95.0, 0.0}, 0.0, 95.0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(GasTransfer, ExponentialCaseWorkedByHand) {
    // 20 x exp(0.282504) + 85 = 20 x 1.326447 + 85 = 111.529 % (to 3 decimals).
    const double o = oxygen_below_structure({2, 85.0, 20.0, 0.2}, 40.0, 20.0, 0.0, 1.0);
    EXPECT_NEAR(o / kSat20 * 100.0, 111.529, 1e-3);
}

// Weir aeration: r = 1 + 0.38 A B H (1 - 0.11 H)(1 + 0.046 T); the deficit
// above the structure is divided by r.
TEST(GasTransfer, WeirAerationShrinksTheDeficit) {
    const GasTransferRecord fall_1m{0, 1.25, 1.0, 1.0};
    // r = 1 + 0.38 x 1.25 x 1 x 0.89 x 1.92 = 1.81168.
    // Below saturation: 9.095342 - 4.095342 / 1.81168 = 6.834820.
    EXPECT_NEAR(oxygen_below_structure(fall_1m, 50.0, 20.0, 5.0, 1.0), 6.834820163325849, 1e-9);
    // Above saturation: 9.095342 + 2.904658 / 1.81168 = 10.698637; some is lost.
    EXPECT_NEAR(oxygen_below_structure(fall_1m, 50.0, 20.0, 12.0, 1.0), 10.698637172952274, 1e-9);
    // The flow takes no part in the weir equation.
    EXPECT_EQ(oxygen_below_structure(fall_1m, 50.0, 20.0, 5.0, 1.0),
              oxygen_below_structure(fall_1m, 0.0, 20.0, 5.0, 1.0));
    // Any equation number other than 1 and 2 is the weir equation.
    EXPECT_EQ(oxygen_below_structure({7, 1.25, 1.0, 1.0}, 50.0, 20.0, 5.0, 1.0),
              oxygen_below_structure(fall_1m, 50.0, 20.0, 5.0, 1.0));
}

TEST(GasTransfer, WeirWithoutEffectPassesTheOxygen) {
    // H = 0 and A x B = 0 give r = 1.
    EXPECT_DOUBLE_EQ(oxygen_below_structure({3, 1.25, 1.0, 0.0}, 50.0, 20.0, 5.0, 1.0), 5.0);
    EXPECT_DOUBLE_EQ(oxygen_below_structure({3, 0.0, 1.0, 2.0}, 50.0, 20.0, 5.0, 1.0), 5.0);
    // H = 1/0.11: the fall term vanishes (up to rounding).
    EXPECT_NEAR(oxygen_below_structure({3, 1.25, 1.0, 1.0 / 0.11}, 50.0, 20.0, 5.0, 1.0), 5.0, 1e-12);
    // A ratio of exactly 0 (H = 10 m, A = 1 / (0.38 x 10 x 0.1) to the last bit) has no
    // result: the oxygen passes unchanged instead of becoming infinite.
    const double o = oxygen_below_structure({3, 2.6315789473684186, 1.0, 10.0}, 50.0, 0.0, 5.0, 1.0);
    EXPECT_TRUE(std::isfinite(o));
    EXPECT_EQ(o, 5.0);
}

TEST(GasTransfer, ServicePicksTheElementAndItsFlow) {
    zv::Model m;
    zv::HydraulicElements& e = m.elem;
    for (auto* a : {&e.SPILLWAY_GAS_A, &e.SPILLWAY_GAS_B, &e.SPILLWAY_GAS_C, &e.SPILLWAY_FLOW})
        a->allocate(2);
    for (auto* a : {&e.GATE_GAS_A, &e.GATE_GAS_B, &e.GATE_GAS_C, &e.GATE_FLOW}) a->allocate(1);
    e.SPILLWAY_GAS_EQ.allocate(2);
    e.GATE_GAS_EQ.allocate(1);
    // Spillway 2: linear, 10 x 0.035313 x 100 + 95 = 130.313 %.
    e.SPILLWAY_GAS_EQ(2) = 1;
    e.SPILLWAY_GAS_A(2) = 10.0;
    e.SPILLWAY_GAS_B(2) = 95.0;
    e.SPILLWAY_FLOW(2) = 100.0;
    // Gate 1: weir of 1 m, r = 1.81168 at 20 deg C.
    e.GATE_GAS_EQ(1) = 0;
    e.GATE_GAS_A(1) = 1.25;
    e.GATE_GAS_B(1) = 1.0;
    e.GATE_GAS_C(1) = 1.0;
    e.GATE_FLOW(1) = 100.0;
    m.con.PRESSURE_FACTOR = 0.9;

    double o = 3.0;
    zv::STRUCTURE_GAS_TRANSFER(m, 0, 2, 20.0, o);
    EXPECT_NEAR(o, 1.30313 * kSat20 * 0.9, 1e-9);

    o = 5.0;
    zv::STRUCTURE_GAS_TRANSFER(m, 1, 1, 20.0, o);
    const double sat = kSat20 * 0.9;
    EXPECT_NEAR(o, sat - (sat - 5.0) / 1.81168, 1e-9);

    // Any family other than 0 is a gate.
    double o2 = 5.0;
    zv::STRUCTURE_GAS_TRANSFER(m, 7, 1, 20.0, o2);
    EXPECT_EQ(o2, o);
}

}  // namespace
