// Branch sources and sinks: the exchanges of a pass that do not pass through
// a branch end, as volume sources of the cells (CELL_SOURCE_FLOW, m^3/s,
// positive into the cell): evaporation and precipitation at the surface, the
// inflow points (tributaries of the control file and the receiving ends of
// hydraulic elements) spread over layers, the distributed tributary spread
// over the branch surface, the lateral withdrawals of the control file, and
// the volumes that crossed an internal head in the last accepted step. Then,
// once for all branches, the lateral inflow of each cell for the shear of
// lateral inflows (JUNCTION_SIDE_FLOW).
//
// The kernels are pure functions over views, index ranges and coefficients;
// sources_and_sinks_of_branch and lateral_inflow_of_cells are the adapters
// that read the current indices.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// For the current branch CUR_BR of waterbody CUR_WB (KT, SEG_UP, SEG_DOWN as
// the branch sweep sets them), in this order: EV, PR, the inflow points of
// the branch (TRIB_FRACTION, TRIB_LAYER_TOP, TRIB_LAYER_LOW), DIST_TRIB_FLOW,
// the lateral withdrawals of the branch (QSW, WD_ZONE_TOP, WD_ZONE_BOTTOM,
// with I set to each withdrawal's column) and the internal-head volumes, all
// added into CELL_SOURCE_FLOW.
void sources_and_sinks_of_branch(Model& m);

// After every branch: JUNCTION_SIDE_FLOW(k, i) += |QTR| x TRIB_FRACTION(k)
// for every inflow point, over the layers KTWB .. BOTTOM_LAYER_MIN(i) of its
// column. The current indices are left as they are.
void lateral_inflow_of_cells(Model& m);

// ---- Evaporation ----------------------------------------------------------

// Saturation vapour pressure (mm Hg) of the evaporation at t deg C:
// exp(2.3026 x 7.5 x t / (t + 237.3) + 1.52178834) at or above 0 and
// exp(2.3026 x 9.5 x t / (t + 265.5) + 1.52178834) below.
double evaporation_vapour_pressure(double t);

// Wind function of the evaporation: the built-in one, or a + b W^c.
struct EvaporationWind {
    bool built_in = false;
    double a = 0.0, b = 0.0, c = 0.0;
};

// The wind function FW for a surface at ts under air at tair with dew point
// tdew and the wind w2 at 2 m. Built in: 4.26 w2 + 3.59 dtv^0.3333333 with
// dtv the virtual-temperature difference of the surface over the air,
// (ts + 273) / (1 - 0.000497368 es) - (tair + 273) / (1 - 0.000497368 ea),
// raised to 0.0084 w2^3 when smaller; otherwise a + b w2^c.
double evaporation_wind_function(double ts, double tdew, double tair, double w2, const EvaporationWind& f);

// Evaporation volume rate (m^3/s) of a surface at ts with dew point tdew,
// the wind function fw and the surface `area` (width x length):
//   (ts - tdew) B fw area 4.0816326530612246e-10,
//   B = 0.35 + 0.015 tm + 0.0012 tm^2, tm = (ts + tdew) / 2,
// never negative: 0 when the surface is colder than the dew point.
double evaporation_volume_rate(double ts, double tdew, double fw, double width, double length);

// The weather of a waterbody in the evaporation.
struct EvaporationWeather {
    double tair = 0.0, tdew = 0.0;
    double wind_speed = 0.0;   // measured at wind_height
    double wind_height = 2.0;  // m, above 0.003
};

// ev(i) for i = su .. sd from the surface temperature t(kt, i), the surface
// width width(kt, i), length(i) and the wind sheltered by shelter(i) brought
// to 2 m; 0 under ice (ice(i)). source(kt, i) -= ev(i): the water leaves the
// surface cell, and only it.
void evaporation(View<double, 1> ev, View<double, 2> source, const View<const double, 2>& t,
                 const View<const double, 2>& width, const View<const double, 1>& length, const View<const double, 1>& shelter,
                 const View<const bool, 1>& ice, const EvaporationWeather& w, const EvaporationWind& f, std::int32_t kt,
                 std::int32_t su, std::int32_t sd);

// ---- Precipitation and the distributed tributary --------------------------

// pr(i) = rate x width(surface_layer(i), i) x length(i) and source(kt, i) +=
// pr(i), i = su .. sd: the rate (m/s) falls on the plan area of each
// segment's own surface layer and enters the surface cell.
void precipitation(View<double, 1> pr, View<double, 2> source, double rate, const View<const double, 2>& width,
                   const View<const std::int32_t, 1>& surface_layer, const View<const double, 1>& length, std::int32_t kt,
                   std::int32_t su, std::int32_t sd);

// With s(i) = width(surface_layer(i), i) x length(i) and A the sum of s over
// su .. sd: flow(i) = q s(i) / A and source(kt, i) += flow(i). The flows add
// up to q (to rounding): nothing is lost or made. A must not be 0.
void distributed_tributary(View<double, 1> flow, View<double, 2> source, double q, const View<const double, 2>& width,
                           const View<const std::int32_t, 1>& surface_layer, const View<const double, 1>& length,
                           std::int32_t kt, std::int32_t su, std::int32_t sd);

// ---- Inflow points ----------------------------------------------------------

// The first and last layer that receive a share of an inflow point.
struct TributaryLayers {
    std::int32_t top = 0, low = 0;
};

// Shares of an inflow of density `inflow_density` into a column kt .. kb
// (share, rho and cell_volume are the layer columns; the surface cell holds
// surface_volume). share(kt .. kb) is cleared first.
//
// The start layer k0 is the first from the surface whose density is at
// least the inflow's, or kb (rho(kb) itself is never tested). The step
// volume v of the inflow is spread from k0 upward, each layer taking at most
// half its volume c(k) as the share c(k) / v; once the surface layer has
// taken its part the walk turns and goes on below the lowest layer reached,
// and whatever is left past kb goes into the surface layer. A layer that can
// hold the rest takes all of it. The shares sum to 1 and lie in the layers
// top .. low returned; a zero (or negative) volume puts all of it into k0.
TributaryLayers inflow_shares_by_density(View<double, 1> share, double inflow_density, double volume,
                                      const View<const double, 1>& rho, const View<const double, 1>& cell_volume,
                                      double surface_volume, std::int32_t kt, std::int32_t kb);

// Shares over a range of layers in proportion to the cells' cross-section
// areas (the surface cell's being surface_area), share(kt .. kb) cleared
// first. Without `specify` the range is kt .. kb. With it, top is the layer
// that holds top_elevation (the first from layer 2 whose next layer's top,
// layer_top(top + 1), is not above it) and low the layer whose top is at or
// above bottom_elevation (the first from NLAYER - 1 upward); the range is
// then held to the column: top in kt .. kb, low in top .. kb. A range above
// the surface layer collapses to the surface layer, one below the bottom
// layer to the bottom layer, so that every share goes to an active cell.
TributaryLayers inflow_shares_by_range(View<double, 1> share, const View<const double, 1>& layer_top,
                                    const View<const double, 1>& cell_area, double surface_area, bool specify,
                                    double top_elevation, double bottom_elevation, std::int32_t kt,
                                    std::int32_t kb);

// source(k, i) += q x share(k), k = layers.top .. layers.low.
void add_inflow_point(View<double, 2> source, std::int32_t i, double q, const View<const double, 1>& share,
                      const TributaryLayers& layers);

// side_flow(k, i) += |q| x share(k), k = kt .. k_last.
void add_lateral_inflow(View<double, 2> side_flow, std::int32_t i, double q, const View<const double, 1>& share,
                        std::int32_t kt, std::int32_t k_last);

// ---- Withdrawals and internal heads ---------------------------------------

// source(k, i) -= flow(k), k = k_first .. k_last.
void subtract_withdrawal(View<double, 2> source, std::int32_t i, const View<const double, 1>& flow, std::int32_t k_first,
                         std::int32_t k_last);

// Volumes v(k) that crossed a head in the last accepted step, as flows of
// the pass: source(k, i) += sign x v(k) / dlt, k = kt .. k_last (sign -1 for
// the water the upstream head took from segment i, +1 for the water the
// downstream head gave it).
void add_head_volumes(View<double, 2> source, std::int32_t i, const View<const double, 1>& volume, double sign,
                      double dlt, std::int32_t kt, std::int32_t k_last);

// Two branches joined at both ends, each end naming the other's end segment:
// the upstream head of branch `b` is the last segment of `a` and the
// downstream head of `a` is the first segment of `b`. Their heads exchange
// no volume here.
bool joined_both_ways(std::int32_t b_up_head_seg, std::int32_t a_last_seg, std::int32_t a_down_head_seg,
                      std::int32_t b_first_seg);

}  // namespace zv
