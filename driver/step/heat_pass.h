// The heat pass of an accepted step: temperature one step forward.
//
// First every heat source and sink of the step is gathered, for all
// waterbodies, into the per-cell HEAT_SOURCE (degrees x m^3/s: a flux in
// W/m^2 over RHO_CP times the area it acts on): surface exchange, short-wave
// absorbed layer by layer, sediment exchange, the ice cover, and the heat
// carried by every flow that enters or leaves a branch. Each term also goes,
// times DLT, into the cumulative energy account of its branch, and each
// flow, times DLT, into the volume account. Only then is temperature
// transported, branch by branch, from T_HEAT to T2: a head face between
// waterbodies writes the HEAT_SOURCE of another waterbody, so no branch may
// be transported before every source is in.
//
// heat_sources, heat_sources_of_branch and temperature_transport are the
// adapters that read the current indices; the rest are pure kernels over
// views, index ranges and coefficients.
#pragma once

#include <cmath>
#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// ---- Adapters ---------------------------------------------------------------

// The whole pass: heat_sources, then temperature_transport.
void heat_pass_of_step(Model& m);

// First loop: for every waterbody its radiation, then for each of its
// branches heat_sources_of_branch.
void heat_sources(Model& m);

// The sources of the current branch CUR_BR of waterbody CUR_WB (KT, SEG_UP,
// SEG_DOWN set by the branch sweep) into HEAT_SOURCE and the accounts; I is
// left at the last segment visited.
void heat_sources_of_branch(Model& m);

// Second loop: for every branch the transport pointed at the temperature.
void temperature_transport(Model& m);

// ---- Adding a term ----------------------------------------------------------

// Adds x to HEAT_SOURCE(k, i) and x times DLT to an energy account, with the
// same sign.
struct HeatAdder {
    View<double, 2> source;
    double dlt = 0.0;
    void add(std::int32_t k, std::int32_t i, double x, double& account) {
        source(k, i) += x;
        account += x * dlt;
    }
};

// ---- Surface exchange -------------------------------------------------------

// Long-wave radiation of the sky (W/m^2) for air at tair deg C under the
// cloud cover (0..10): 5.1507e-13 (tair + 273.15)^6 (1 + 0.0017 cloud^2).
double long_wave_radiation(double tair, double cloud);

// Net heat flux into the water surface (W/m^2): the short-wave that reaches
// it plus the long-wave of the sky less back radiation, evaporation and
// conduction (each positive out of the water).
double net_surface_flux(double short_wave, double long_wave, double back_radiation, double evaporation,
                        double conduction);

// Short-wave below the surface layer of one column, segment i, layers
// kt .. kb; ks is the segment's own surface layer, whose width is the width
// of the surface cell. `entering` is the short-wave entering the water past
// the surface absorption, as heat (degrees x m^3/s): SRON x SHADE / RHO_CP
// x (1 - surface fraction) x surface area.
//   S = exp(-gamma(kt) d) entering leaves the bottom of the surface layer
//   (d its depth); the surface cell loses S and gets back the part falling
//   on its sloping bottom, (1 - b(kt+1)/b(ks)) S beta (all of S beta in a
//   one-layer column); E = S b(kt+1)/b(ks) enters the layer below. Layer k
//   keeps E - L, L = E exp(-gamma(k) h(k)), and the part of L falling on its
//   own sloping bottom, (1 - b(k+1)/b(k)) L beta; b(k+1)/b(k) L goes on.
//   The light leaving the bottom cell kb falls on the bed under its whole
//   width: it keeps L beta, whatever width the grid gives layer kb + 1.
// beta is the share of the light on the bed that returns as heat. A width
// ratio over a cell of no width, or past the last layer of the grid, is 0:
// no light goes on from there. Every term goes into `account`.
void short_wave_penetration(HeatAdder& heat, double& account, const View<const double, 1>& gamma,
                            const View<const double, 1>& width, const View<const double, 1>& thickness,
                            double surface_depth, double entering, double bottom_absorption, std::int32_t i,
                            std::int32_t kt, std::int32_t kb, std::int32_t ks, bool one_layer);

// Sediment heat exchange of one column (segment i, layers kt .. kb, own
// surface layer ks) with the sediment at ts, c the exchange coefficient over
// RHO_CP (m/s), t the temperatures and b the widths of the column: each cell
// exchanges c (ts - t(k)) over the bed it lies on, the surface cell over
// (b(ks) - b(kt+1)) L, a cell below over (b(k) - b(k+1)) L, the bottom cell
// over b(kb) L; a one-layer column over its whole surface area.
void sediment_heat(HeatAdder& heat, double& account, const View<const double, 1>& t,
                   const View<const double, 1>& width, double length, double c, double ts, std::int32_t i,
                   std::int32_t kt, std::int32_t kb, std::int32_t ks, bool one_layer);

// ---- Ice ----------------------------------------------------------------------

inline constexpr double kIceConductivity = 2.12;       // W/m/degree
inline constexpr double kIceMinThickness = 0.005;      // m, the thinnest ice kept
inline constexpr double kIceThicknessPerJoule = 3.273403726963929e-09;  // m^3 of ice per J
inline constexpr double kWaterHeatCapacity = 4186.0;   // J/kg/degree
inline constexpr double kIceFormationFactor = 1.3702468001071006e-05;
inline constexpr double kIceHeatFactor = 2.392e-07;
inline constexpr double kIceSurfaceResidual = 1.0;     // W/m^2
inline constexpr int kIceSurfacePasses = 499;
inline constexpr double kIceSurfaceGain = 0.002;       // degree per W/m^2
inline constexpr double kIceAlbedoScale = 0.94;

// Ice formed in one step by a supercooled surface cell (t below 0) of
// density rho and thickness h: -t rho h 1.3702468001071006e-05 m, taken as 0
// below 0.005 m; 0 when t is not below 0.
double ice_formation_thickness(double t, double rho, double h);

// The heat (degrees x m^3/s) that brings that surface cell, b wide and L
// long, back to 0 degrees over the step:
// -(t rho h b 4186) / (RHO_CP dlt) x L.
double ice_formation_heat(double t, double rho, double h, double width, double length, double dlt);

// Temperature of the ice surface: from ti = tair, while the residual
// R = net(ti) - 2.12 ti / iceth exceeds 1 W/m^2 (at most 499 passes), a
// correction ti += 0.002 R when |R| > 1. The loop ends as soon as R <= 1,
// also just after a correction made for R < -1. `net(ti)` is the net flux
// into the ice surface at ti (W/m^2).
template <class NetFlux>
double ice_surface_temperature(double tair, double iceth, NetFlux&& net) {
    double ti = tair;
    double r = 2.0;
    for (int pass = 1; r > kIceSurfaceResidual && pass <= kIceSurfacePasses; ++pass) {
        r = net(ti) - kIceConductivity * ti / iceth;
        if (std::abs(r) > kIceSurfaceResidual) ti += kIceSurfaceGain * r;
    }
    return ti;
}

// Thickness changes of the detailed ice model over one step, m:
//   top melt      -net0 dlt x 3.273403726963929e-09, net0 above 0
//   growth        -2.12 ti / iceth dlt x 3.273403726963929e-09, ti below 0
//   bottom melt   -hw t dlt x 3.273403726963929e-09, water t above 0
// with hw the water-to-ice heat transfer coefficient. An ice surface whose
// balance temperature ti lies above 0 C is held at 0 C, and what melts it
// is the net flux net0 (W/m^2) into the surface at 0 C over the step: no
// heat is conducted through ice that is at 0 C on both sides, so all of it
// goes into melting. (Melting by the heat of the ice above 0 C,
// -ti iceth 958594 x 3.273403726963929e-09 once a step, would melt a
// given ice cover faster the shorter the steps, with heat that neither
// the air nor the water gives.)
double ice_top_melt(double net0, double dlt);
double ice_conduction_growth(double ti, double iceth, double dlt);
double ice_bottom_melt(double t, double hw, double dlt);

// Ice thickness after the changes: 0 below 0.005 m.
double ice_thickness_after(double iceth, double top, double growth, double bottom, double formed);

// Simple ice model: with RI = 5.65e-08 / (cshe 0.2367), the new thickness
// max(0, iceth + ((-et) / (RI + iceth / 2.12) - t) dlt x 3.273403726963929e-09).
double simple_ice_thickness(double iceth, double et, double cshe, double t, double dlt);

// ---- Flows ----------------------------------------------------------------------

// An inflow point of flow q at temperature tq into column i, layers
// top .. low by the shares `fraction`: q fraction(k) tq into each cell, or,
// for a negative q, q fraction(k) t(k, i) at the temperature of the cell it
// leaves.
void inflow_point_heat(HeatAdder& heat, double& account, const View<const double, 2>& t,
                       const View<const double, 1>& fraction, double q, double tq, std::int32_t i,
                       std::int32_t top, std::int32_t low);

// A withdrawal from column i, layers top .. low, qsw(k) from each cell:
// -t(k, i) qsw(k).
void withdrawal_heat(HeatAdder& heat, double& account, const View<const double, 2>& t,
                     const View<const double, 1>& qsw, std::int32_t i, std::int32_t top, std::int32_t low);

// The outflow qout(k) of the branch's last segment sd, layers kt .. kb, at
// the temperature of the boundary cell sd + 1: -qout(k) t(k, sd + 1) into
// (k, sd).
void branch_outflow_heat(HeatAdder& heat, double& account, const View<const double, 2>& t,
                         const View<const double, 1>& qout, std::int32_t sd, std::int32_t kt, std::int32_t kb);

// The upstream head face of a branch with first segment su: the flow(k)
// through the face between su - 1 and su carries the temperature of the
// cell it leaves, face_heat(k) = t(k, j) flow(k) with j = su - 1 for
// flow(k) >= 0, else su, and face_heat(k) goes into (k, su), k = kt .. kb
// (kb the bottom layer of su). The head flows exist only down to kb_face,
// the bottom layer of su - 1: below it the face is closed and its flow is
// 0. Returns the sum of the flows read (m^3/s).
double upstream_head_heat(HeatAdder& heat, double& account, View<double, 1> face_heat,
                          const View<const double, 2>& t, const View<const double, 1>& flow, std::int32_t su,
                          std::int32_t kt, std::int32_t kb, std::int32_t kb_face);

// The downstream head face of a branch with last segment sd, layers
// kt .. kb (kb the bottom layer of sd + 1): face_heat(k) = t(k, j) flow(k),
// j = sd for flow(k) >= 0, else sd + 1, and -face_heat(k) into (k, sd).
// Returns the sum of the flows.
double downstream_head_heat(HeatAdder& heat, double& account, View<double, 1> face_heat,
                            const View<const double, 2>& t, const View<const double, 1>& flow, std::int32_t sd,
                            std::int32_t kt, std::int32_t kb);

}  // namespace zv
