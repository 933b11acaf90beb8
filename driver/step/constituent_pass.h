// The constituent pass of an accepted step: every active constituent one
// step forward, in four stages.
//   1. Per waterbody and branch: on the steps the kinetics interval selects,
//      the pressure factor of the branch, the rate multipliers and rate terms
//      (when any kinetic constituent is active) and the kinetic source rate
//      of every active constituent into CONC_SOURCE; on every step the
//      sediment pool and the epiphyton; then the boundary loads of every
//      active constituent into CONC_SOURCE_B (g/s), each flow carrying the
//      concentration of the water it brings: a flow into the branch that of
//      its source, a flow out of it that of the cell it leaves (CONC_B; an
//      inflow point or distributed tributary running backwards, CONC_A).
//   2. Per waterbody that accumulates them, the kinetic fluxes as masses.
//   3. Per waterbody, branch and active constituent, the transport from
//      CONC_B to CONC_A, with the implicit vertical system that the heat
//      pass built for the same branch and step.
//   4. The derived constituents, once.
// Stage 1 finishes for every waterbody before any constituent is
// transported: a head face between waterbodies writes the CONC_SOURCE_B of
// another waterbody.
//
// constituent_pass_of_step and the per-branch functions are the adapters that
// read the current indices; the load functions are kernels over views.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// ---- Adapters ---------------------------------------------------------------

// The whole pass; nothing when constituents are off.
void constituent_pass_of_step(Model& m);

// Barometric pressure ratio at a water surface at elevation e (m):
// (1 - 2.257336343115124e-05 e)^5.25.
double pressure_factor(double e);

// Stage 1 for the current branch: kinetics, sediment and epiphyton, loads.
void constituent_kinetics_of_branch(Model& m);
void constituent_loads_of_branch(Model& m);

// The kinetic source rate of constituent CUR_CON for the current branch:
// the operation of its group, or nothing for dissolved solids, inorganic
// carbon and alkalinity.
void dispatch_constituent_kinetics(Model& m, std::int32_t c);

// ---- Loads (g/s into source(k, i)) ----------------------------------------------

// An inflow point of flow q at concentration cq into column i, layers
// top .. low by the shares fraction(k): q fraction(k) cq, or for q < 0
// q fraction(k) cell(k, i), the concentration of the cell it leaves.
void inflow_point_load(View<double, 2> source, const View<const double, 2>& cell, const View<const double, 1>& fraction,
                       double q, double cq, std::int32_t i, std::int32_t top, std::int32_t low);

// A withdrawal from column i, layers top .. low: -c(k, i) qsw(k).
void withdrawal_load(View<double, 2> source, const View<const double, 2>& c, const View<const double, 1>& qsw,
                     std::int32_t i, std::int32_t top, std::int32_t low);

// The upstream head face of a branch with first segment su, layers kt .. kb
// of su: face(k) = c(k, j) flow(k), j = su - 1 for flow(k) >= 0, else su,
// into (k, su); below kb_face (the bottom layer of su - 1) the face is
// closed and carries nothing.
void upstream_head_load(View<double, 2> source, View<double, 1> face, const View<const double, 2>& c,
                        const View<const double, 1>& flow, std::int32_t su, std::int32_t kt, std::int32_t kb,
                        std::int32_t kb_face);

// The downstream head face of a branch with last segment sd, layers
// kt .. kb of sd + 1: face(k) = c(k, j) flow(k), j = sd for flow(k) >= 0,
// else sd + 1, and -face(k) into (k, sd).
void downstream_head_load(View<double, 2> source, View<double, 1> face, const View<const double, 2>& c,
                          const View<const double, 1>& flow, std::int32_t sd, std::int32_t kt, std::int32_t kb);

}  // namespace zv
