// The kinetic source rates of dissolved oxygen and of total inorganic
// carbon.
//
// Oxygen, per cell (g/m^3/s), every term booked in its flux slot:
//   DO_SS = f55 + f56 - f57 - f58 - f61 - f62 - f66 - f65 (+ f64 at the surface)
//   f55, f57   algal growth and respiration x their oxygen ratios,
//   f56, f58   the same of the epiphyton groups that grow in the waterbody,
//   f59, f60   O2_OM_RATIO x the decay of particulate (f47 + f49) and
//              dissolved (f42 + f44) organic matter,
//   f63        the CBOD decay x the oxygen ratio of each group,
//   f61        f59 + f60 + f63,
//   f62        O2_NH4_RATIO x the nitrification f15,
//   f65        O2_OM_RATIO x the sediment decay f69,
//   f66        the sediment oxygen demand f73 where oxygen is present,
//   f64        surface cell only, not under ice:
//              (DO_SAT - DO) x REAERATION x surface width / SURFACE_AREA.
// Every term is a rate taken from the start of the step; the transport
// applies the sum explicitly, so the reaeration relaxes the surface cell
// towards saturation without overshoot while REAERATION x B / A x dlt < 1.
//
// Inorganic carbon, per cell (g/m^3/s):
//   TIC_SS = SOD_C_RATIO x f73 x present + f67 + f68
//            + OM_C_FRACTION x (f42 + f44 + f47 + f49 + f69) + CBOD release,
//   f67, f68   (respiration - growth) x carbon fraction of the algae and
//              epiphyton (positive where respiration wins),
// and at the uncovered surface the carbon dioxide exchange
//   (0.286 exp(-0.0314 PF T) - CO2) x REAERATION x B x 0.923 / SURFACE_AREA,
// with the CO2 of the last carbonate-species computation. No flux slot
// takes the exchange.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// The oxygen source rates of one cell, as DO_KINETICS books them.
struct OxygenFluxes {
    double algal_production = 0.0;      // 55
    double epiphyton_production = 0.0;  // 56
    double algal_respiration = 0.0;     // 57
    double epiphyton_respiration = 0.0; // 58
    double pom_decay = 0.0;             // 59
    double dom_decay = 0.0;             // 60
    double om_decay = 0.0;              // 61
    double nitrification = 0.0;         // 62
    double cbod_uptake = 0.0;           // 63
    double sediment_uptake = 0.0;       // 65
    double sod_uptake = 0.0;            // 66
};

// The signed sum of the cell's oxygen rates, reaeration apart.
double oxygen_source_rate(const OxygenFluxes& f);

// DO_SS and the oxygen fluxes of the cells KT .. BOTTOM_LAYER(I) of the
// segments I = SEG_UP .. SEG_DOWN of the current branch of waterbody CUR_WB;
// I is left at SEG_DOWN + 1. A segment without an active cell takes no
// reaeration either.
void DO_KINETICS(Model& m);

// TIC_SS and the fluxes 67 and 68 of the same cells; I is left at
// SEG_DOWN + 1.
void TIC_KINETICS(Model& m);

}  // namespace zv
