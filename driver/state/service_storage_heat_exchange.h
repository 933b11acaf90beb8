// Values the surface heat-exchange module (heat_transport/surface_heat.h)
// keeps from one call to the next: the last interpolated horizon angle and
// the bank that faces the sun (sun position and shading), and the
// English-unit factor of the b-term of the wind function (equilibrium
// temperature). Everything else the module computes is recomputed at every
// call. The model holds them as Model::heat_exchange; they start at the
// values below and need no allocation.
#pragma once

namespace zv {

struct HeatExchangeState {
    double HORIZON_ANGLE = 0.0;  // radians; the last interpolated horizon angle
    char SHADE_BANK = ' ';       // 'L' or 'R' once a bank has been selected
    double WIND_FN_FACTOR = 0.0;  // BTU/ft^2/day per (W/m^2) and per mph^c
};

}  // namespace zv
