// Gas transfer below spillways and gates: the dissolved oxygen of the water
// that has passed a structure, either from an empirical total-dissolved-gas
// saturation that grows with the flow, or from the weir-aeration deficit
// ratio that depends on the height of the fall.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// The gas-transfer record of one spillway or gate: equation number and the
// three coefficients (R037 for spillways, R042 for gates).
struct GasTransferRecord {
    std::int32_t equation = 0;  // 1 linear TDG, 2 exponential TDG, other: weir aeration
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;  // exponent factor of equation 2; fall height (m) of the weir equation
};

// Oxygen saturation in g/m^3 of water at t deg C, for the barometric factor
// of the water-surface elevation.
double oxygen_saturation(double t, double pressure_factor);

// Dissolved oxygen below the structure (g/m^3) for the flow q (m^3/s), the
// temperature t (deg C) and the oxygen above it (used by the weir equation
// only). The TDG forms give saturation, or TDG percent of it when the TDG
// reaches 100 % (capped at 145 %). A weir ratio of exactly 0 has no result:
// the oxygen then passes unchanged, as with a ratio of 1.
double oxygen_below_structure(const GasTransferRecord& rec, double q, double t, double oxygen_above,
                              double pressure_factor);

// The service of the model: family 0 is spillway n, any other value gate n;
// the flow is SPILLWAY_FLOW(n) or GATE_FLOW(n) of the pass, the pressure
// factor PRESSURE_FACTOR as the caller has set it. `oxygen` holds the
// concentration above the structure on entry and the one below it on return.
void STRUCTURE_GAS_TRANSFER(const Model& m, std::int32_t family, std::int32_t n, double t,
                            double& oxygen);

}  // namespace zv
