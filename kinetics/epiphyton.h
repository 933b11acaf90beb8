// Epiphyton: the plant groups attached to the wetted walls and bed of each
// cell. They are not transported; EPIPHYTON_KINETICS computes the light and
// nutrient limitation of one group, its biomass per wetted area, its rates,
// and advances its concentration explicitly over the step:
//   E' = E + dlt E (growth - respiration - mortality - excretion - burial F),
// F the bed of the cell per unit volume (B(top) / A(surface) at the
// surface, 1 / H(k) below). The update is explicit and unbounded: a step
// whose losses exceed 1 / dlt turns the biomass negative, as the rates say.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

struct EpiphytonGroup {
    double max_growth = 0.0, max_resp = 0.0, max_excr = 0.0, max_mort = 0.0;  // 1/s
    double burial = 0.0;                                                      // m/s
    double p_half = 0.0, n_half = 0.0, si_half = 0.0;                         // g/m^3, 0: off
    double area_half = 0.0;                                                   // g/m^2
    double p_fraction = 0.0, n_fraction = 0.0;
};

// Crowding: 1 - area / (area + half). With a half-saturation of 0 an empty
// cell takes the limit of its neighbours, no growth, instead of 0/0.
double epiphyton_crowding(double area, double half);

struct EpiphytonCell {
    double light = 0.0, p = 0.0, n = 0.0, si = 0.0;  // limitation factors
    double area = 0.0;                               // biomass per wetted area, g/m^2
    double growth = 0.0, respiration = 0.0, excretion = 0.0, mortality = 0.0;
    double next = 0.0;                               // concentration at the end of the step
};

// One cell: light factor, available phosphate p, inorganic nitrogen n,
// silica si, whole phosphate po4, the biomass c (g/m^3) with its cell
// section and wetted perimeter (area = c section / perimeter), the
// temperature multipliers, the oxygen-present switch, the bed factor F and
// the step:
//   growth = min(max_growth tmult min(light, si, n, p) crowding,
//                n / (dlt nf c + 1e-20), po4 / (dlt pf c + 1e-20)),
//   respiration = max_resp tmult present, mortality = max_mort (rise - fall + 1),
//   excretion = min(max_excr (1 - light) tmult, growth).
EpiphytonCell epiphyton_cell(const EpiphytonGroup& e, double light, double p, double n, double si, double po4,
                             double c, double section, double perimeter, double rise, double fall, double tmult,
                             double present, double bed_factor, double dlt);

// The biomass at the end of a step of the explicit update above.
double epiphyton_next(double c, double growth, double respiration, double mortality, double excretion,
                      double burial, double bed_factor, double dlt);

// Group e of the cells KT .. BOTTOM_LAYER(I), I = SEG_UP .. SEG_DOWN, of the
// current branch of waterbody CUR_WB; I is left at SEG_DOWN + 1.
void EPIPHYTON_KINETICS(Model& m, std::int32_t e);

// The two halves of EPIPHYTON_KINETICS for a step whose constituent
// kinetics run: the limitation and rates of the group from the state at the
// start of the step, before the constituent operations, so that the
// nutrients, the organic matter and the sediment exchange with the
// epiphyton at the rates of this step; then, after them, the update of the
// biomass with those stored rates. What the epiphyton gain is then what the
// water gives them, and what they lose is what it receives. Together the
// two give the values of EPIPHYTON_KINETICS.
void epiphyton_rates(Model& m, std::int32_t e);
void advance_epiphyton(Model& m, std::int32_t e);

}  // namespace zv
