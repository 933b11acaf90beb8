/*
 * Turns the oxygen above a spillway or gate into the oxygen below it. STRUCTURE_GAS_TRANSFER
 * gathers one structure's record and flow, which must already be computed, and
 * oxygen_below_structure applies the law its equation number selects.
 */
#include "hydraulics/gas_transfer.h"

#include <algorithm>
#include <cmath>

#include "driver/state/model.h"
#include "kinetics/oxygen.h"

namespace zv {

namespace {

constexpr double kThousandCfs = 0.035313;  // m^3/s to thousands of cubic feet per second
constexpr double kTdgCap = 145.0;          // largest total-dissolved-gas saturation, percent

}  // namespace

double oxygen_saturation(double t, double pressure_factor) {
    return OXYGEN_SATURATION(t, 0.0, pressure_factor, false);
}

double oxygen_below_structure(const GasTransferRecord& rec, double q, double t, double oxygen_above,
                              double pressure_factor) {
    const double sat = oxygen_saturation(t, pressure_factor);
    if (rec.equation == 1 || rec.equation == 2) {
        // Here a is the slope, in equation 2 the constant term. With a = 0.5, b = 100 and q = 1000
        // the TDG is 117.7 %, so a saturation of 10 gives 11.77.
        double tdg = rec.equation == 1 ? rec.a * kThousandCfs * q + rec.b
                                       : rec.b * std::exp(rec.c * kThousandCfs * q) + rec.a;
        tdg = std::min(tdg, kTdgCap);
        return tdg < 100.0 ? sat : tdg * sat * 0.01;
    }
    const double h = rec.c;
    // With a = b = 1, h = 2 and t = 20 the ratio is 2.14, so a deficit of 4 above becomes 1.87
    // below.
    const double ratio = 1.0 + 0.38 * rec.a * rec.b * h * (1.0 - 0.11 * h) * (1.0 + 0.046 * t);
    if (ratio == 0.0) return oxygen_above;
    return sat - (sat - oxygen_above) / ratio;
}

void STRUCTURE_GAS_TRANSFER(const Model& m, std::int32_t family, std::int32_t n, double t,
                            double& oxygen) {
    const HydraulicElements& e = m.elem;
    GasTransferRecord rec;
    double q = 0.0;
    if (family == 0) {
        rec = {e.SPILLWAY_GAS_EQ(n), e.SPILLWAY_GAS_A(n), e.SPILLWAY_GAS_B(n), e.SPILLWAY_GAS_C(n)};
        q = e.SPILLWAY_FLOW(n);
    } else {
        rec = {e.GATE_GAS_EQ(n), e.GATE_GAS_A(n), e.GATE_GAS_B(n), e.GATE_GAS_C(n)};
        q = e.GATE_FLOW(n);
    }
    oxygen = oxygen_below_structure(rec, q, t, oxygen, m.con.PRESSURE_FACTOR);
}

}  // namespace zv
