// First stage of the hydrodynamics of one branch: the two boundary cells by
// the kind of each end, the density of every active cell, the hydrostatic
// pressure and the internal pressure-gradient force, the 10-m wind, fetch,
// drag, wind stress and wave decay, and the terms of side branches and
// lateral inflows. The kernels are pure functions over views, index ranges
// and coefficients; boundaries_density_wind is the adapter that reads the
// current indices.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/state/model_constants.h"
#include "hydraulics/water_density.h"

namespace zv {

struct Model;

// For the current branch CUR_BR of waterbody CUR_WB (KT, SEG_UP, SEG_DOWN,
// I_FIRST, I_LAST as the branch sweep sets them): boundary cells, RHO,
// HYDROSTATIC_PRESSURE, PRESSURE_GRADIENT_TERM, WIND_10M, FETCH, WIND_DRAG,
// WIND_STRESS_ALONG, WIND_STRESS_ACROSS, WAVE_DECAY (and the wave scalars of
// the last face), JUNCTION_MOMENTUM, JUNCTION_SIDE_FLOW and LATERAL_SHEAR.
// Leaves I = I_LAST and LINKED_BR = NBRANCH.
void boundaries_density_wind(Model& m);

// ---- Branch inflow --------------------------------------------------------

// Flow-weighted value of the water entering the upstream end from the inflow
// series (x_input at q_input) and from structures of other branches
// (x_structure at q_structure), q = q_input + q_structure > 0:
//   (x_input q_input + x_structure q_structure) / q.
double inflow_mix(double x_input, double q_input, double x_structure, double q_structure,
                  double q);

// ---- Density and pressure -------------------------------------------------

// rho(k, i) = water_density(t(k, i), max(tds(k, i), 0), max(ss(k, i), 0)) for
// i = i_first .. i_last, k = kt .. bottom_layer(i).
void cell_densities(View<double, 2> rho, const View<const double, 2>& t, const View<const double, 2>& tds,
                    const View<const double, 2>& ss, const View<const std::int32_t, 1>& bottom_layer,
                    std::int32_t kt, std::int32_t i_first, std::int32_t i_last,
                    const DensityTerms& terms);

// Hydrostatic pressure at the bottom of each cell, from the top of layer kt
// with every layer at its nominal thickness h(k):
//   P(kt) = g rho(kt) h(kt) sf,  P(k) = P(k-1) + g rho(k) h(k) sf,
// for i = i_first .. i_last, k = kt .. bottom_layer(i).
void hydrostatic_pressures(View<double, 2> p, const View<const double, 2>& rho,
                           const View<const double, 1>& h, double slope_factor,
                           const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt,
                           std::int32_t i_first, std::int32_t i_last);

// Internal (density-driven) pressure-gradient force at the faces i =
// i_first .. i_last - 1, with dP(k) = P(k, i+1) - P(k, i):
//   term(kt, i) = 0.5 (b(i) + b(i+1)) h(kt) dP(kt) f(i)   (b the surface width)
//   term(k, i)  = f(i) bhr(k, i) (dP(k) + dP(k-1)),  k = kt+1 .. bottom_layer_min(i)
// f = 0.5 / (1000 SEG_LENGTH_AVG): the pressure difference of the two
// columns is averaged over the top and bottom of each cell and divided by
// the reference density and the distance of the centres.
void internal_pressure_gradients(View<double, 2> term, const View<const double, 2>& p,
                                 const View<const double, 1>& surface_width, const View<const double, 1>& h,
                                 const View<const double, 1>& factor, const View<const double, 2>& bhr,
                                 const View<const std::int32_t, 1>& bottom_layer_min, std::int32_t kt,
                                 std::int32_t i_first, std::int32_t i_last);

// ---- Wind and waves -------------------------------------------------------

// Wind at 10 m from the wind at the measurement height z (logarithmic
// profile, roughness 0.01 m): w shelter ln(1000) / ln(100 z).
double wind_at_10m(double wind_speed, double shelter, double height);

// Fetch of a segment: the length from the upstream end when the wind blows
// downstream along the segment or across it (cos(phi - orientation) >= 0),
// else from the downstream end; a fetch of 0 or less is the segment length.
double select_fetch(double cos_angle, double from_up, double from_down, double seg_length);

// 0.8 ln(0.5 fetch) - 1.0718, and the wind corrected for a short fetch with it:
// w (5 t + 4.6052) / (3 t + 9.2103).
double fetch_log_term(double fetch);
double fetch_corrected_wind(double w10, double log_term);

// Surface drag: 0 below 1 m/s, 0.0005 sqrt(w) from 1 up to 15 m/s, 0.0026 from 15.
double wind_drag(double w10);

// Kinematic wind stress 0.00125 drag w^2 (air over water density times drag times w^2).
double wind_stress(double drag, double w10);

// Wave period 0.0695 w^0.534 fetch^0.233 (0 in calm), the wave-number factor
// -8 pi^2 / (g T^2 + 1e-20) and the decay exp(max(factor depth, -30)) of wave
// motion at a depth.
double wave_period(double w10, double fetch);
double wave_number_factor(double period);
double wave_decay(double factor, double depth);

// ---- Side branches and lateral inflow -------------------------------------

// A side branch whose upstream end joins face i, with the velocities u_end
// (column of its first segment) and the volumes v (column of its upstream
// head) of the last accepted step, at the angle a between the two segments:
// in every layer k = kt .. k_last where u_end(k) < 0 (water leaving the side
// branch into the face's cell)
//   momentum(k, i)  += |u_end(k)| cos(a) v(k) / (dlt length)
//   side_flow(k, i) += |sin(a)| |v(k) / dlt|.
void add_upstream_junction(View<double, 2> momentum, View<double, 2> side_flow, std::int32_t i,
                           std::int32_t kt, std::int32_t k_last, const View<const double, 1>& u_end,
                           const View<const double, 1>& v, double angle, double dlt, double length);

// The same for a side branch whose downstream end joins face i (u_end the
// column of its last segment, v its downstream head volumes), in every layer
// where u_end(k) >= 0:
//   momentum(k, i)  += u_end(k) cos(a) v(k) / (dlt length)
//   side_flow(k, i) += |sin(a)| v(k) / dlt.
void add_downstream_junction(View<double, 2> momentum, View<double, 2> side_flow, std::int32_t i,
                             std::int32_t kt, std::int32_t k_last, const View<const double, 1>& u_end,
                             const View<const double, 1>& v, double angle, double dlt, double length);

// Shear of the lateral inflow into the cells of face i:
//   tau(k) = 0.125 c rho(k, i) (q(k, i) / (length h(k)))^2
// with h(kt) the surface-cell thickness at the start of the step and h(k)
// the layer thickness below, k = kt .. k_last.
void lateral_shear(View<double, 2> shear, const View<const double, 2>& rho,
                   const View<const double, 2>& side_flow, std::int32_t i, std::int32_t kt,
                   std::int32_t k_last, double factor, double length, double surface_thickness,
                   const View<const double, 1>& h);

}  // namespace zv
