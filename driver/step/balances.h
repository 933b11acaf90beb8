// The volume, energy and mass balances of an accepted step: a check on how
// well the scheme conserves what it moves. Each waterbody keeps three, each
// under its own switch:
//   volume  the stored volume gained since the start (VOLSBR, the sum of the
//           per-step changes of the water surface) against the net volume
//           that entered through every boundary (VOLTBR, the sum of the nine
//           cumulative boundary volumes);
//   energy  the heat in the water (ESBR, temperature x volume over the
//           active cells) against the heat at the start plus every heat term
//           since (ETBR);
//   mass    per active constituent, the mass in the water (CMBRS) against
//           the mass at the start plus every source and sink since (CMBRT).
// They are formed once per accepted step, after the layer and segment
// changes and before the end-of-step update, from the new fields T2 and
// CONC_A and the new surface cells. A branch whose volume error passes
// 1000 m^3 gives one warning, once per run.
//
// volume_energy_mass_balances is the adapter that reads the current
// indices; the rest are pure kernels over views, index ranges and values.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;
struct Balances;

// ---- Adapter ------------------------------------------------------------------

// The balances of the step. VOLSR and VOLTR of every waterbody are cleared;
// then for each waterbody in turn (KT its KTWB) and each of its branches:
// under VOLUME_BALANCE_ON, VOLSBR += BR_VOLUME_CHANGE, VOLTBR is formed anew
// and both go into the waterbody's sums, and the first branch of the run
// whose |VOLSBR - VOLTBR| passes kVolumeErrorBound writes the volume warning
// to "zv.wrn" (VOLUME_WARNING_PENDING then false); whatever the switch,
// PERCENT_VOLUME_ERROR = 100 (VOLTR - VOLSR) / VOLSR when VOLSR is not 0
// (kept when it is). Then under ENERGY_BALANCE_ON the waterbody's ESR, ETR
// and its branches' ESBR and ETBR; then under MASS_BALANCE_ON CMBRS and
// CMBRT of every active constituent of its branches.
void volume_energy_mass_balances(Model& m);

// ---- Kernels ------------------------------------------------------------------

// A branch's volume error beyond this (m^3) gives the volume warning.
inline constexpr double kVolumeErrorBound = 1000.0;

// The cells of a branch that hold water at the end of the step: for each
// segment i = seg_up .. seg_down the surface cell (layer kt) of volume
// surface_area(i) x length(i), and the cells k = kt + 1 .. bottom_layer(i)
// of volume cell_area(k, i) x length(i).
struct ActiveCells {
    View<const double, 1> surface_area;  // cross-section of the surface cell at the new level
    View<const double, 2> cell_area;     // cross-section of each cell below it
    View<const double, 1> length;
    View<const std::int32_t, 1> bottom_layer;
    std::int32_t kt = 0;
    std::int32_t seg_up = 0, seg_down = 0;
};

// The content of a field over the active cells: the sum of field(k, i) x
// volume(k, i), formed segment by segment (surface cell first) and the
// segment sums added in segment order, as start-up forms the content at the
// start of a run; a field that has not changed gives back the same bits.
double content_of_cells(const ActiveCells& cells, const View<const double, 2>& field);

// What the sources of one step bring into the active cells: the sum of
// (rate(k, i) x volume(k, i) + amount(k, i)) x dlt, with rate a source per
// unit volume and time and amount a source per cell and time. Each cell's
// term is formed whole before it is added, in the order of
// content_of_cells.
double sources_of_cells(const ActiveCells& cells, const View<const double, 2>& rate,
                        const View<const double, 2>& amount, double dlt);

// VOLTBR of branch jb: the nine cumulative boundary volumes, in the order
// VB_PRECIPITATION, VOLEV, VB_TRIBUTARY, VB_DISTRIBUTED, VB_WITHDRAWAL,
// VB_UP_HEAD, VB_DOWN_HEAD, VB_INFLOW, VB_OUTFLOW (the outflows and
// evaporation are kept negative).
double temporal_volume_change(const Balances& bal, std::int32_t jb);

// ETBR of branch jb: BR_INITIAL_ENERGY and the twelve cumulative heat terms,
// in the order EB_EVAPORATION, EB_PRECIPITATION, EB_TRIBUTARY,
// EB_DISTRIBUTED, EB_WITHDRAWAL, EB_UP_HEAD, EB_DOWN_HEAD, EB_INFLOW,
// EB_OUTFLOW, EB_SURFACE, EB_SEDIMENT, EB_ICE.
double temporal_energy(const Balances& bal, std::int32_t jb);

// True when the volume error |spatial - temporal| is beyond the bound; an
// error of exactly the bound is not.
bool volume_error_beyond_bound(double spatial, double temporal, double bound = kVolumeErrorBound);

}  // namespace zv
