// The water surface of a branch. The level of segment I is held as the
// deviation Z(I), positive downward from the top of the waterbody's surface
// layer KT. Continuity of every segment and the depth-summed momentum of
// every face make one tridiagonal system in the new Z, implicit in the
// surface slope and explicit in everything else; after the solve the surface
// cell of every segment is brought in line with the new level (its surface
// layer may move by whole layers with its volume kept) and its thickness,
// area, width, volume and face values are formed anew.
//
// Two stages: the face sums (first branch loop of the step, after the
// momentum terms) and the solution with the new geometry (second branch
// loop, before the velocities).
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// What the branch's two ends are (the boundary switches of the branch).
struct BranchEnds {
    bool up_flow = false;    // upstream flow boundary: inflow, structure feed or chain link
    bool up_head = false;    // upstream head boundary
    bool down_flow = false;  // downstream flow boundary: outflow through the structures
    bool down_head = false;  // downstream head boundary
};

// Fields read by the face sums. A(K, I) is SURFACE_AREA(I) at K = KT and
// CELL_AREA(K, I) below; AF(K, I) is SURFACE_AREA_FACE(I) at K = KT and
// BHR(K, I) below, both at the level of the start of the step.
struct FaceSumInputs {
    View<const double, 2> U;
    View<const double, 2> RHO;
    View<const double, 1> SURFACE_AREA;
    View<const double, 2> CELL_AREA;
    View<const double, 1> SURFACE_AREA_FACE;
    View<const double, 2> BHR;
    View<const double, 2> CELL_SOURCE_FLOW;   // net volume source of each cell
    View<const double, 2> JUNCTION_MOMENTUM;  // momentum brought in by side branches
    View<const double, 1> QOUT;               // outflow of each layer of the branch
    View<const double, 2> SHEAR_TERM;
    View<const double, 2> FRICTION_TERM;
    View<const double, 2> HORIZ_ADVECTION_TERM;
    View<const double, 2> HORIZ_DIFFUSION_TERM;
    View<const double, 2> PRESSURE_GRADIENT_TERM;
    View<const double, 2> SLOPE_TERM;
    View<const std::int32_t, 1> BOTTOM_LAYER;
    View<const std::int32_t, 1> BOTTOM_LAYER_MIN;
};

// Face sums of the branch seg_up .. seg_down (surface layer kt, step dlt):
//   face_area_over_density(I) = S(I), the sum of A/RHO on both sides of the
//                               open layers of face I;
//   surface_rhs(I)            = the net outflow of segment I;
//   face_forcing(I)           = F(I), the momentum terms of face I summed over
//                               the layers.
// S and F of an end face that is not a head are set to 0.
void face_sums(View<double, 1> face_area_over_density, View<double, 1> surface_rhs, View<double, 1> face_forcing,
               const FaceSumInputs& in, const BranchEnds& ends, std::int32_t kt, std::int32_t seg_up,
               std::int32_t seg_down, double dlt);

// Fields read by the system of the new surface.
struct SurfaceSystemInputs {
    View<const double, 1> FACE_AREA_OVER_DENSITY;
    View<const double, 1> FACE_FORCING;
    View<const double, 1> Z;  // start of the step, with the known boundary values at heads
    View<const double, 2> RHO;
    View<const double, 2> CELL_WIDTH;
    View<const std::int32_t, 1> SEG_SURFACE_LAYER;
    View<const double, 1> SEG_LENGTH;
    View<const double, 1> SEG_LENGTH_AVG;
};

// The rows seg_up .. seg_down of the surface system
//   lower(I) Z(I-1) + diagonal(I) Z(I) + upper(I) Z(I+1) = rhs(I)
// in the new deviations; rhs holds the net outflow of each segment on entry
// (inflows already taken off) and the right-hand side on return, with the
// known boundary deviations of head ends moved over to it.
void surface_system(View<double, 1> lower, View<double, 1> diagonal, View<double, 1> upper, View<double, 1> rhs,
                    const SurfaceSystemInputs& in, const BranchEnds& ends, std::int32_t kt, std::int32_t seg_up,
                    std::int32_t seg_down, double slope_factor, double dlt);

// Forward elimination and back substitution of the tridiagonal system of
// rows first .. last, without pivoting; writes the reduced diagonal and
// right-hand side and the solution x(first .. last).
void solve_tridiagonal(const View<const double, 1>& lower, const View<const double, 1>& diagonal, const View<const double, 1>& upper,
                       const View<const double, 1>& rhs, View<double, 1> pivot, View<double, 1> rhs_reduced,
                       View<double, 1> x, std::int32_t first, std::int32_t last);

// Surface layer of a boundary cell whose water-surface elevation is elws:
// max(2, K1 - 1), K1 the first layer from 2 down whose top (column
// layer_elevation of the segment) lies at or below elws, the last layer when
// none does.
std::int32_t surface_layer_at(const View<const double, 1>& layer_elevation, double elws);

// The surface layer of a segment and its deviation after the surface has
// moved to z: water above the top of the surface layer is spread over the
// width of the layer above (never above layer 2), water missing below its
// bottom is taken from the width of the layer below (never below the bottom
// layer), each keeping the volume. Columns of the segment.
struct SurfaceLevel {
    std::int32_t layer = 0;
    double z = 0.0;
};
SurfaceLevel move_surface_layer(std::int32_t layer, double z, const View<const double, 1>& layer_elevation,
                                const View<const double, 1>& width, std::int32_t kt, std::int32_t bottom_layer,
                                double slope_factor);

// Cross-section area of the surface cell down to the bottom of layer kt for
// a surface in layer `layer` at deviation z (columns of the segment).
double surface_cell_area(std::int32_t layer, double z, const View<const double, 1>& layer_elevation,
                         const View<const double, 1>& width, const View<const double, 1>& cell_area, double surface_thickness,
                         std::int32_t kt, std::int32_t bottom_layer, double slope_factor);

// Geometry read by the new surface cells.
struct SurfaceGeometryInputs {
    View<const double, 2> LAYER_ELEVATION;
    View<const double, 2> CELL_WIDTH;
    View<const double, 2> CELL_AREA;
    View<const double, 1> LAYER_THICKNESS;  // of the waterbody
    View<const double, 1> SEG_LENGTH;
    View<const std::int32_t, 1> BOTTOM_LAYER;
};

// The surface-cell fields written for the new level.
struct SurfaceCells {
    View<double, 1> Z;
    View<std::int32_t, 1> SEG_SURFACE_LAYER;
    View<double, 1> SURFACE_THICKNESS;
    View<double, 1> SURFACE_CENTRE_DIST;
    View<double, 1> SURFACE_AREA_NEW;
    View<double, 1> SURFACE_WIDTH;
    View<double, 1> SURFACE_VOLUME;
    View<double, 1> SURFACE_FACE_THICKNESS;
    View<double, 1> BHRKT1;
};

// Surface-layer moves and the new surface cells of the segments first_seg ..
// last_seg (a branch with its two boundary segments), then the face values of
// the faces first_seg .. last_seg-1 and of the last segment.
void new_surface_cells(SurfaceCells& cells, const SurfaceGeometryInputs& in, std::int32_t kt, std::int32_t first_seg,
                       std::int32_t last_seg, double slope_factor);

// Volume change of the segments seg_up .. seg_down: the sum of
// (area_new - area_old) x length.
double branch_volume_change(const View<const double, 1>& area_new, const View<const double, 1>& area_old,
                            const View<const double, 1>& length, std::int32_t seg_up, std::int32_t seg_down);

// Stage A for the current branch CUR_BR of waterbody CUR_WB.
void surface_face_sums(Model& m);

// Stage B for the current branch: chain-link inflow, boundary deviations,
// the solve, the surface-layer moves and new surface cells, the branch's
// volume change and the once-per-run warning of a surface above layer 2.
// Heads and chain links to a branch of another waterbody read that
// waterbody's surface layer and deviation directly; no exchange service is
// called here.
void surface_solution(Model& m);

}  // namespace zv
