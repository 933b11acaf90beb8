// The kinetic sources of the nutrients: phosphate, ammonium, nitrate,
// dissolved and particulate biogenic silica, and iron. Each operation
// zeroes the flux slots it accumulates into, writes every process rate of
// its constituent into its KFLUX_RATE slot (g/m^3/s) and the constituent's
// CONC_SOURCE as their signed sum, for the cells KT .. BOTTOM_LAYER(I) of the
// segments I = SEG_UP .. SEG_DOWN of the current branch, and leaves I at
// SEG_DOWN + 1.
//
// The sources are rates of an explicit step: a nutrient taken up by algae
// or epiphyton at growth x biomass x fraction is the same amount that the
// plant gains times its content, and a nutrient released by decay at
// decay x fraction is what the decaying pool loses times its content, so a
// closed water with equal fractions in the plants and the organic matter
// keeps its nitrogen and phosphorus to round-off. The decay rates and the
// nitrification, denitrification, sediment demand and sorbed-phosphate
// settling come from KINETIC_RATE_TERMS; the epiphyton rates are those of
// the same step (the constituent pass computes them before the constituent
// operations and moves the epiphyton biomass after them).
//
// The kernels below work on one cell or one column; the upper-case
// operations are the adapters that read the current indices.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "kinetics/kinetic_column.h"

namespace zv {

struct Model;

// Guard of the preference denominators: with neither form of nitrogen
// present the ammonium preference is 0.
inline constexpr double kPreferenceGuard = 1e-20;

// The share of the inorganic nitrogen a plant group takes as ammonium, from
// the cell's ammonium nh4 and nitrate no3, by the group's equation:
//   1: nh4 / (nh4 + no3 + 1e-20),
//   2: nh4 no3 / ((no3 + h)(nh4 + h)) + nh4 h / ((no3 + h)(nh4 + no3 + 1e-20)),
// h the preference half-saturation; any other equation keeps `last`, the
// value the operation stored before. With h = 0 and one of the two forms
// absent, equation 2 is 0/0; it then takes its limit as h -> 0, which is
// equation 1: nh4 / (nh4 + 1e-20) with no nitrate (the ammonium that is
// there), 0 with no ammonium (the nitrate).
double ammonium_preference(std::int32_t equation, double nh4, double no3, double half, double last);

// The share taken as nitrate: 1 - the ammonium preference for equations 1
// and 2, `last` (the nitrate share stored before) for any other.
double nitrate_preference(std::int32_t equation, double nh4, double no3, double half, double last);

// What the plants and the decay of organic matter do to one dissolved
// nutrient of one cell (phosphate or ammonium), g/m^3/s.
struct NutrientExchange {
    double algal_respiration = 0.0;  // released by algae: sum of resp x alg x fraction
    double algal_growth = 0.0;       // taken by algae
    double epi_respiration = 0.0;    // released by epiphyton
    double epi_growth = 0.0;         // taken by epiphyton
    double pom_decay = 0.0;          // LPOM + RPOM decay (organic matter, not nutrient)
    double dom_decay = 0.0;          // LDOM + RDOM decay
    double sediment_decay = 0.0;     // decay of the sediment pool
    double sod = 0.0;                // sediment oxygen demand of the cell
    double anoxic = 0.0;             // anoxic switch of the cell
};

// The nutrient's share of them, with the organic-matter fraction om and the
// release per unit of oxygen demand under anoxia `release`:
//   algal_net = algal respiration - algal growth, epi_net the same,
//   pom = pom_decay om, dom = dom_decay om, organic = pom + dom,
//   sediment = sediment_decay om, sod_release = anoxic release sod.
struct NutrientTerms {
    double algal_net = 0.0, epi_net = 0.0;
    double pom = 0.0, dom = 0.0, organic = 0.0;
    double sediment = 0.0, sod_release = 0.0;
};
NutrientTerms nutrient_terms(const NutrientExchange& x, double om, double release);

// Settling of a particulate quantity c at velocity w (m/s) that only falls
// out of the cells where the factor f is 1 (iron and biogenic silica fall
// out of oxic cells), as a per-volume rate into rate(kt .. kb):
//   surface cell   -w f(kt) c(kt) B(top) / A(surface),
//   lower cell k    w (f(k-1) c(k-1) - f(k) c(k)) / H(k).
// What leaves a cell above the bottom is what the one below receives
// across its own width; the bottom cell loses to the bed. With f = 1 the
// rates are those of settling_rates.
void switched_settling_rates(const KineticColumn& col, const View<const double, 1>& c,
                             const View<const double, 1>& f, double w, View<double, 1> rate);

// Uptake of nitrate by the bed, per unit volume, at the velocity u (m/s)
// and the denitrification multipliers tmult of the cells:
//   one layer:  B(top) u no3(kt) tmult(kt) / A(surface),
//   otherwise:  surface (B(top) - B(kt+1)) u no3 tmult / A(surface),
//               k below (B(k) - B(k+1)) u no3 tmult / CELL_AREA(k),
//               bottom  u no3(kb) tmult(kb) / H(kb)
// (the bottom row is written last: a column whose bottom is its surface
// layer without being a one-layer column takes it). Times the cell volumes
// each cell gives u no3 tmult times the bed it exposes.
void nitrate_sediment_uptake(const KineticColumn& col, double u, const View<const double, 1>& no3,
                             const View<const double, 1>& tmult, View<double, 1> rate);

// Sorbed-phosphate settling of a dissolved quantity c through a column,
// with the coefficients in (from the cell above, 0 at the surface) and out
// of KINETIC_RATE_TERMS: in(k) c(k-1) - out(k) c(k), the surface cell taking
// nothing from above.
void sorbed_settling_rates(const KineticColumn& col, const View<const double, 1>& c,
                           const View<const double, 1>& in, const View<const double, 1>& out,
                           View<double, 1> rate);

void PO4_KINETICS(Model& m);
void NH4_KINETICS(Model& m);
void NO3_KINETICS(Model& m);
void DSI_KINETICS(Model& m);
void PBSI_KINETICS(Model& m);
void FE_KINETICS(Model& m);

}  // namespace zv
