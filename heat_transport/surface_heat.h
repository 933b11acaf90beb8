// Surface heat exchange: the position of the sun and the clear-sky
// short-wave radiation of a waterbody, the shade factor of a segment, and
// the surface heat budget of a segment either as an equilibrium temperature
// with its exchange coefficient or as separate flux terms.
//
// Every operation works on the current indices of the model (CUR_WB, CUR_BR,
// I, KT in m.run) and keeps its few carried values in m.heat_exchange; the
// formulas themselves are in surface_heat_terms.h. None of them allocates,
// and none changes a current index.
#pragma once

namespace zv {

struct Model;

// The module's own entry: nothing to do.
void SURFACE_HEAT_EXCHANGE(Model& m);

// Sun position for model day `day` and the short-wave radiation SRON (W/m^2)
// of waterbody CUR_WB under its cloud cover; 0 with the sun at or below the
// horizon. The day is only read.
void SHORT_WAVE_RADIATION(Model& m, double day);

// Shade factor SHADE(I) of segment I (branch CUR_BR, waterbody CUR_WB,
// surface layer KT): the fraction of SRON reaching the water after the
// topographic horizon and the bank vegetation. When the meteorology gives
// the radiation, the sun position is computed here from JDAY first.
void SEGMENT_SHADING(Model& m);

// Equilibrium temperature ET(I) (deg C) and coefficient of surface heat
// exchange CSHE(I) (W/m^2 per degree divided by RHO_CP) of segment I.
void EQUILIBRIUM_TEMPERATURE(Model& m);

// Evaporation, conduction and back radiation (W/m^2, positive out of the
// water) of segment I for the surface temperature `surface_t` (deg C), which
// is only read.
void SURFACE_FLUX_TERMS(Model& m, double surface_t);

}  // namespace zv
