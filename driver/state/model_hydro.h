// Hydrodynamic state, the water-surface solution and the internal-head exchange.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct Hydrodynamics {
    // The block of hydrodynamic quantities and its views
    // NLAYER x NSEGMENT x NHYDROOUT: the 15 per-cell hydrodynamic quantities
    Array<double, 3> HYDRO_QUANTITY;
    View<double, 2> STEP_COUNTS;  // slice 1: how often the cell limited the step
    View<double, 2> U;  // slice 2: horizontal velocity at the downstream face
    View<double, 2> W;  // slice 3: vertical velocity at the interface below
    View<double, 2> T_HEAT;  // slice 4: temperature at the start of the step
    View<double, 2> RHO;  // slice 5: density
    View<double, 2> EDDY_VISCOSITY;  // slice 6: vertical eddy viscosity
    View<double, 2> SHEAR_SQUARED;  // slice 7: squared vertical gradient of U
    View<double, 2> SHEAR_TERM;  // slice 8: vertical shear-stress term
    View<double, 2> FRICTION_TERM;  // slice 9: bottom-friction term
    View<double, 2> HORIZ_ADVECTION_TERM;  // slice 10: horizontal momentum advection
    View<double, 2> HORIZ_DIFFUSION_TERM;  // slice 11: horizontal momentum diffusion
    View<double, 2> PRESSURE_GRADIENT_TERM;  // slice 12: pressure gradient of the surface solution
    View<double, 2> VERT_ADVECTION_TERM;  // slice 13: vertical momentum advection
    View<double, 2> PRESSURE_GRADIENT_NEW;  // slice 14: pressure gradient with the new surface
    View<double, 2> SLOPE_TERM;  // slice 15: gravity along the slope

    // Water surface
    Array<double, 1> Z;  // NSEGMENT: water-surface deviation below the top of layer KT
    Array<double, 1> ELWS;  // NSEGMENT: water-surface elevation
    Array<double, 1> QC;  // NSEGMENT: flow through the downstream face
    Array<double, 1> COLUMN_FLOW;  // NSEGMENT: continuity correction work
    Array<double, 1> COLUMN_SOURCE_FLOW;  // NSEGMENT: continuity correction work
    // NSEGMENT: surface solution: sum of A/RHO at the face
    Array<double, 1> FACE_AREA_OVER_DENSITY;
    Array<double, 1> SURFACE_LOWER;  // NSEGMENT: surface solution: coefficient of Z(I-1)
    Array<double, 1> SURFACE_UPPER;  // NSEGMENT: surface solution: coefficient of Z(I+1)
    Array<double, 1> SURFACE_DIAGONAL;  // NSEGMENT: surface solution: coefficient of Z(I)
    Array<double, 1> SURFACE_RHS;  // NSEGMENT: surface solution: right-hand side
    Array<double, 1> FACE_FORCING;  // NSEGMENT: surface solution: momentum terms of the face
    Array<double, 1> SURFACE_PIVOT;  // NSEGMENT: surface solution: reduced diagonal
    Array<double, 1> SURFACE_RHS_REDUCED;  // NSEGMENT: surface solution: reduced right-hand side

    // Restore copies of the last accepted step
    Array<double, 1> Z_SAVED;  // NSEGMENT: Z
    Array<double, 2> U_SAVED;  // NLAYER x NSEGMENT: U
    Array<double, 2> W_SAVED;  // NLAYER x NSEGMENT: W
    Array<double, 2> EDDY_VISCOSITY_SAVED;  // NLAYER x NSEGMENT: EDDY_VISCOSITY
    Array<std::int32_t, 1> SEG_SURFACE_LAYER_SAVED;  // NSEGMENT: SEG_SURFACE_LAYER
    Array<double, 1> SURFACE_WIDTH_SAVED;  // NSEGMENT: SURFACE_WIDTH
    Array<double, 1> SURFACE_CENTRE_DIST_SAVED;  // NSEGMENT: SURFACE_CENTRE_DIST
    Array<double, 1> SURFACE_FACE_THICKNESS_SAVED;  // NSEGMENT: SURFACE_FACE_THICKNESS

    // Wind and waves
    Array<double, 1> WIND_10M;  // NSEGMENT: wind speed at 10 m [also KIN_SEG_2]
    Array<double, 1> WIND_DRAG;  // NSEGMENT: surface drag coefficient
    Array<double, 1> FETCH;  // NSEGMENT: fetch for the current wind direction
    Array<double, 1> WIND_STRESS_ALONG;  // NSEGMENT: kinematic wind stress along the segment
    Array<double, 1> WIND_STRESS_ACROSS;  // NSEGMENT: its magnitude across the segment
    Array<double, 2> WAVE_DECAY;  // NLAYER x NSEGMENT: depth decay of wave motion
    double WAVE_PERIOD = 0.0;  // wave period of the segment at hand
    double WAVE_NUMBER_FACTOR = 0.0;  // wave number factor of the segment at hand
    double FETCH_LOG_TERM = 0.0;  // fetch term of the segment at hand

    // Turbulence, momentum and lateral flows (layer x segment)
    Array<double, 2> HYDROSTATIC_PRESSURE;  // NLAYER x NSEGMENT: pressure at the bottom of the cell
    // NLAYER x NSEGMENT: vertical diffusivity at the interface below
    Array<double, 2> VERT_DIFFUSIVITY;
    // NLAYER x NSEGMENT: min(VERT_DIFFUSIVITY, 1e-4) before the instability override [also
    // TRANS_LSEG_2]
    Array<double, 2> VERT_DIFFUSIVITY_CAPPED;
    // NLAYER x NSEGMENT: horizontal transport flux of the face [also TRANS_LSEG_1]
    Array<double, 2> HORIZ_FLUX;
    // NLAYER x NSEGMENT: horizontal diffusivity of the face between I and I+1 [also TRANS_LSEG_3]
    Array<double, 2> HORIZ_DIFFUSIVITY_FACE;
    // NLAYER x NSEGMENT: net volume source of the cell in the pass
    Array<double, 2> CELL_SOURCE_FLOW;
    Array<double, 2> LATERAL_SHEAR;  // NLAYER x NSEGMENT: shear stress of lateral inflows
    // NLAYER x NSEGMENT: magnitude of lateral inflow [also HEAD_LSEG_1]
    Array<double, 2> JUNCTION_SIDE_FLOW;
    // NLAYER x NSEGMENT: momentum brought in by side branches [also HEAD_LSEG_2]
    Array<double, 2> JUNCTION_MOMENTUM;
    double JUNCTION_ANGLE = 0.0;  // angle between joining and receiving branch [also HEAD_S_1]
    Array<double, 2> VISC_UPPER;  // NLAYER x NSEGMENT: implicit viscosity system: upper coefficient
    Array<double, 2> VISC_LOWER;  // NLAYER x NSEGMENT: implicit viscosity system: lower coefficient
    Array<double, 2> VISC_PIVOT;  // NLAYER x NSEGMENT: implicit viscosity system: reduced diagonal
    // NLAYER: implicit viscosity system of the face at hand: diagonal
    Array<double, 1> VISC_DIAGONAL;
    Array<double, 1> VISC_RHS;  // NLAYER: right-hand side
    Array<double, 1> VISC_RHS_REDUCED;  // NLAYER: reduced right-hand side

    // Internal and external head faces (layer x branch)
    // NLAYER x NBRANCH: flow through the upstream head face, per second
    Array<double, 2> UP_HEAD_FLOW;
    // NLAYER x NBRANCH: flow through the downstream head face, per second
    Array<double, 2> DOWN_HEAD_FLOW;
    // NLAYER x NBRANCH: UP_HEAD_FLOW x DLT of the last accepted step [also HEAD_LBR_2]
    Array<double, 2> UP_HEAD_VOLUME;
    // NLAYER x NBRANCH: DOWN_HEAD_FLOW x DLT of the last accepted step [also HEAD_LBR_1]
    Array<double, 2> DOWN_HEAD_VOLUME;
    // NLAYER x NBRANCH: heat through the upstream head face, per second
    Array<double, 2> HEAD_LBR_5;
    Array<double, 2> HEAD_LBR_6;  // NLAYER x NBRANCH: HEAD_LBR_5 x DLT
    // NLAYER x NBRANCH: heat through the downstream head face, per second
    Array<double, 2> HEAD_LBR_7;
    Array<double, 2> HEAD_LBR_8;  // NLAYER x NBRANCH: HEAD_LBR_7 x DLT
    // NLAYER x NCONSTITUENT x NBRANCH: load through the upstream head face, per second
    Array<double, 3> HEAD_LCBR_1;
    Array<double, 3> HEAD_LCBR_2;  // NLAYER x NCONSTITUENT x NBRANCH: HEAD_LCBR_1 x DLT
    // NLAYER x NCONSTITUENT x NBRANCH: load through the downstream head face, per second
    Array<double, 3> HEAD_LCBR_3;
    Array<double, 3> HEAD_LCBR_4;  // NLAYER x NCONSTITUENT x NBRANCH: HEAD_LCBR_3 x DLT
};

}  // namespace zv
