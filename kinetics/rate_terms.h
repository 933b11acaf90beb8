// The rate terms of the kinetics: what every constituent operation of a
// branch combines. KINETIC_RATE_TERMS fills them for the cells of the
// current branch in four passes:
//   1. the oxygen switches and the temperature-dependent decay rates
//      (sediment, nitrification, denitrification, organic matter, CBOD),
//   2. the sediment oxygen demand spread over the cells by the bed each
//      exposes,
//   3. the suspended-solids total, the phosphate sorbed onto solids and
//      iron, and the settling coefficients of the sorbed phosphate,
//   4. per algal group the light, phosphorus, nitrogen and silica
//      limitation with the growth, respiration, excretion, mortality and
//      settling rates.
// The kernels below work on one cell or one column; KINETIC_RATE_TERMS is
// the adapter that reads the current indices.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "kinetics/kinetic_column.h"

namespace zv {

struct Model;

// The value of the step of 0.5 + 0.5 SIGN(1, x): 1 for x >= 0 (-0.0
// included), 0 below.
inline double step_switch(double x) { return x >= 0.0 ? 1.0 : 0.0; }

// Oxic where DO >= limit, anoxic where DO <= limit (both at the limit
// itself), oxygen present where DO >= 1e-10.
struct OxygenSwitches {
    double oxic = 0.0;
    double anoxic = 0.0;
    double present = 0.0;
};
inline constexpr double kOxygenPresentLimit = 1e-10;
OxygenSwitches oxygen_switches(double oxygen, double do_limit);

// Decay rate of a CBOD group at temperature t: present x k x theta^(t - 20).
double cbod_decay_rate(double present, double k, double theta, double t);

// A half-saturation factor c / (half + c); exactly 1 when half is 0 (the
// limitation is switched off).
double half_saturation(double c, double half);

// Sediment oxygen demand of the cells of a column, per unit volume: the
// demand s (g/m^2/s) of the bed each cell exposes, times its temperature
// multiplier tmult(k):
//   one layer:   B(top) s / A(surface) x tmult(kt),
//   surface:     (B(top) - B(kt+1)) s / A(surface) x tmult(kt),
//   k below:     (B(k) - B(k+1)) s / CELL_AREA(k) x tmult(k),
//   bottom:      B(kb) s / CELL_AREA(kb) x tmult(kb).
// At tmult = 1 the column's demand (rate x volume summed) is s times the
// whole bed B(top) L.
void sediment_oxygen_demand(const KineticColumn& col, double s, const View<const double, 1>& tmult,
                            View<double, 1> rate);

// The phosphate sorption of one cell from its solids tiss, its iron fe and
// the partition coefficient kp (m^3/g): d = kp / (1 + kp (tiss + fe)); the
// sorbed fractions d tiss (onto solids) and d fe (onto iron), and the
// settling factor F = d x sum over the solids groups of w_s ss_s (given as
// ss_settling_sum) + w_fe d fe (m/s, per unit of phosphate).
struct PhosphateSorption {
    double on_solids = 0.0;
    double on_iron = 0.0;
    double settling = 0.0;
};
PhosphateSorption phosphate_sorption(double kp, double tiss, double fe, double fe_settling, double ss_settling_sum);

// Settling coefficients of the sorbed phosphate of a column (1/s), from the
// settling factor F(k) of each cell and its oxic switch:
//   out(k)  the rate at which it leaves the cell: F B(top) / A(surface)
//           oxic at the surface, F / H(k) oxic below;
//   in(k)   the rate at which it arrives from the cell above, per unit of
//           the phosphate of that cell and of the volume of this one:
//           out(k-1) A(k-1) / A(k), so that what leaves the upper cell is
//           what the lower one receives (the sections differ below the
//           surface cell); in(kt) = 0.
void sorbed_phosphate_settling(const KineticColumn& col, const View<const double, 1>& factor,
                               const View<const double, 1>& oxic, View<double, 1> in, View<double, 1> out);

// Relative light at the top and bottom of a cell and its light factor. A
// cell of extinction e and optical path depth, lit from above with top
// (light over saturation), passes bottom = top exp(-e depth); its factor is
// Steele's depth average e (exp(-bottom) - exp(-top)) / (e thickness) (the
// surface cell attenuates over its depth below the surface but averages
// over its thickness at the start of the step). Without extinction the
// factor is its limit at e -> 0, e top exp(-top) depth / thickness.
struct CellLight {
    double factor = 0.0;
    double bottom = 0.0;
    double exp_bottom = 0.0;  // exp(-bottom), the exp(-top) of the cell below
};
inline constexpr double kSteeleE = 2.718282;
CellLight cell_light(double top, double extinction, double depth, double thickness);
// The same with exp_top = exp(-top) given: down a column each cell's top is
// the bottom of the cell above, whose exponential is already known.
CellLight cell_light(double top, double exp_top, double extinction, double depth, double thickness);

// The rates of one algal group in one cell.
struct AlgalCell {
    double light = 0.0, p = 0.0, n = 0.0, si = 0.0;  // limitation factors
    double growth = 0.0, respiration = 0.0, excretion = 0.0, mortality = 0.0;
};
struct AlgalGroup {
    double max_growth = 0.0, max_resp = 0.0, max_excr = 0.0, max_mort = 0.0;  // 1/s
    double p_half = 0.0, n_half = 0.0, si_half = 0.0;                           // g/m^3, 0: off
    double p_fraction = 0.0, n_fraction = 0.0;
};
// Limitation and rates from the cell's light factor, available phosphate p
// (the unsorbed part of po4), inorganic nitrogen n, silica si, the whole
// phosphate po4, the algae alg, the temperature multipliers (rising, falling
// and their product), the oxygen-present switch and the step dlt:
//   growth = min(tmult max_growth min(light, si, n, p factors),
//                po4 / (dlt pf alg + 1e-20), n / (dlt nf alg + 1e-20)),
//   respiration = tmult max_resp present,
//   mortality = (rise - fall + 1) max_mort,
//   excretion = min(growth, (1 - light) max_excr tmult).
AlgalCell algal_cell(const AlgalGroup& a, double light, double p, double n, double si, double po4, double alg,
                     double rise, double fall, double tmult, double present, double dlt);

// Settling of algae through a column at velocity w (m/s), as a per-volume
// rate: for w >= 0 the settling of settling_rates; for w < 0 (rising algae)
//   surface   -w alg(kt+1) B(kt+1) L / V(surface),
//   k below   -w (alg(k+1) B(k+1) / (H(k) B(k)) - alg(k) / H(k)),
// where nothing comes from below the bottom cell (in a one-layer column the
// surface cell takes nothing). Rising algae do not leave the surface cell:
// the column keeps them all.
void algal_settling(const KineticColumn& col, const View<const double, 1>& alg, double w, View<double, 1> rate);

// The rate terms of the cells KT .. BOTTOM_LAYER(I) of the segments
// I = SEG_UP .. SEG_DOWN of the current branch of waterbody CUR_WB; I is
// left at SEG_DOWN + 1.
void KINETIC_RATE_TERMS(Model& m);

}  // namespace zv
