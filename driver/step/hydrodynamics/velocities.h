// Pressure, velocities and layer depths: the end of the hydrodynamics of a
// step. For one branch, once the water surface of the step is known: the
// hydrostatic pressure with the new surface thickness and its horizontal
// gradient, the velocities of the boundary faces, of the head faces and of
// the interior faces, the optional implicit vertical viscosity, the
// continuity correction that gives the flow QC through every face, the flows
// through the head faces and the vertical velocities W. After an accepted
// step, the depths of the layers below the new surface.
//
// The kernels are plain functions over views of the model arrays, index
// ranges and coefficients; the two adapters at the end are the only code
// here that reads the current indices of the model.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// Face geometry and surface-cell state read by the kernels: views of the
// model's arrays (named as the arrays are), the per-waterbody columns taken
// for the waterbody at hand. Faces are stored at their upstream segment.
struct VelocityGrid {
    View<const std::int32_t, 1> BOTTOM_LAYER;
    View<const std::int32_t, 1> BOTTOM_LAYER_MIN;
    View<const bool, 1> ONE_LAYER;
    View<const bool, 2> INTERNAL_WEIR_CELL;
    View<const double, 1> LAYER_THICKNESS;    // of the waterbody
    View<const double, 1> LAYER_CENTRE_DIST;  // of the waterbody
    View<const double, 1> SEG_LENGTH;
    View<const double, 1> PRESSURE_GRADIENT_FACTOR;
    View<const double, 2> CELL_AREA;
    View<const double, 2> CELL_VOLUME;
    View<const double, 2> BHR;              // face area of the cells below the surface
    View<const double, 2> FACE_WIDTH;       // face width of every layer
    View<const double, 2> INTERFACE_WIDTH;  // width of the interface below the cell
    View<const double, 1> SURFACE_THICKNESS;      // surface cell at the new level
    View<const double, 1> SURFACE_THICKNESS_OLD;  // surface cell at the start of the step
    View<const double, 1> SURFACE_WIDTH;
    View<const double, 1> SURFACE_AREA;      // start of the step
    View<const double, 1> SURFACE_AREA_NEW;  // new level
    View<const double, 1> SURFACE_VOLUME;
    View<const double, 1> BHRKT1;             // surface face area, new level
    View<const double, 1> SURFACE_AREA_FACE;  // surface face area, start of the step
    View<const double, 1> SURFACE_FACE_THICKNESS;
    View<const double, 1> SURFACE_CENTRE_DIST;
};

// The explicit momentum terms of the faces (per layer and face) and the
// momentum brought in by side branches (per cell).
struct MomentumTerms {
    View<const double, 2> SHEAR_TERM;
    View<const double, 2> FRICTION_TERM;
    View<const double, 2> HORIZ_ADVECTION_TERM;
    View<const double, 2> HORIZ_DIFFUSION_TERM;
    View<const double, 2> VERT_ADVECTION_TERM;
    View<const double, 2> PRESSURE_GRADIENT_NEW;
    View<const double, 2> SLOPE_TERM;
    View<const double, 2> JUNCTION_MOMENTUM;
};

// Work storage of the implicit vertical viscosity: the coefficients and
// reduced diagonal of every face (layer x segment) and the diagonal and the
// right-hand sides of the face at hand (per layer).
struct ViscositySystem {
    View<double, 2> VISC_LOWER;
    View<double, 2> VISC_UPPER;
    View<double, 2> VISC_PIVOT;
    View<double, 1> VISC_DIAGONAL;
    View<double, 1> VISC_RHS;
    View<double, 1> VISC_RHS_REDUCED;
};

// Per-segment results and work of the continuity correction.
struct ContinuityWork {
    View<double, 1> QC;                  // flow through the downstream face
    View<double, 1> COLUMN_FLOW;         // face flow before the correction
    View<double, 1> COLUMN_SOURCE_FLOW;  // net lateral source of the column
};

// First and last layer taken by a branch inflow.
struct InflowLayers {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

// The views of the model for the waterbody jw.
VelocityGrid velocity_grid(Model& m, std::int32_t jw);
MomentumTerms velocity_terms(Model& m);
ViscositySystem viscosity_system(Model& m);
ContinuityWork continuity_work(Model& m);

// Hydrostatic pressure at the bottom of every cell of the columns
// i_first..i_last, summed down from the new water surface:
//   P(KT) = g rho(KT) h_s SF,   P(K) = P(K-1) + g rho(K) H(K) SF,
// h_s the new surface thickness, SF the cosine of the branch slope.
void pressure_with_new_surface(const VelocityGrid& g, const View<const double, 2>& rho, double slope_factor,
                               std::int32_t kt, std::int32_t i_first, std::int32_t i_last,
                               View<double, 2> pressure);

// Horizontal pressure-gradient force of the faces i_first..i_last-1 from
// that pressure: at the surface the depth integral of the surface cells'
// pressure, below it the mean of the differences at the top and the bottom
// of the cell times its face area.
void pressure_gradient_with_new_surface(const VelocityGrid& g, const View<const double, 2>& pressure, std::int32_t kt,
                                        std::int32_t i_first, std::int32_t i_last, View<double, 2> gradient);

// Shares of a branch inflow over the layers of the first active segment
// seg_up (fractions: one value per layer, all layers written). By density:
// the inflow (volume inflow_volume in the step) enters at the first layer at
// least as dense as it and fills half of each cell's volume, upward to the
// surface and then downward; a rest left below the bottom goes to the
// surface layer.
InflowLayers inflow_fractions_by_density(const VelocityGrid& g, const View<const double, 2>& rho, double inflow_density,
                                         double inflow_volume, std::int32_t kt, std::int32_t seg_up,
                                         View<double, 1> fractions);
// A transferred flow between the transfer's top and bottom layers, by cell
// area. Layers of the transfer below the bottom of seg_up take no share: the
// shares sum to one over the layers that have a face to enter by; a transfer
// that lies wholly below the bottom enters the bottom layer.
InflowLayers inflow_fractions_of_transfer(const VelocityGrid& g, std::int32_t transfer_top, std::int32_t transfer_bottom,
                                          std::int32_t kt, std::int32_t seg_up, View<double, 1> fractions);
// Uniform velocity: every layer by its cell area.
InflowLayers inflow_fractions_uniform(const VelocityGrid& g, std::int32_t kt, std::int32_t seg_up,
                                      View<double, 1> fractions);

// Velocities of the upstream face seg_up-1 that carry the inflow with those
// shares, layers KT..BOTTOM_LAYER(seg_up).
void inflow_face_velocities(const VelocityGrid& g, const View<const double, 1>& fractions, double inflow, std::int32_t kt,
                            std::int32_t seg_up, View<double, 2> u);

// The upstream face of a branch that continues a branch of the same
// waterbody carries the flow of the linked segment's downstream face, layer
// by layer (layers KT..BOTTOM_LAYER(seg_up)).
void chain_link_face_velocities(const VelocityGrid& g, std::int32_t linked_seg, std::int32_t kt,
                                std::int32_t seg_up, View<double, 2> u);

// The downstream face of a branch that ends in outlet structures carries
// their layer outflows (outflow: per layer).
void outflow_face_velocities(const VelocityGrid& g, const View<const double, 1>& outflow, std::int32_t kt,
                             std::int32_t seg_down, View<double, 2> u);

// A head face (layers KT..last_layer): the face flow advances by shear,
// friction, pressure gradient and slope only,
//   U_new A_new = U A_old + (SHEAR - FRICTION - PRESSURE_GRADIENT + SLOPE) DLT,
// with the old and new surface face areas at the surface and BHR below.
void head_face_velocities(const VelocityGrid& g, const MomentumTerms& t, double dlt, std::int32_t kt,
                          std::int32_t face, std::int32_t last_layer, View<double, 2> u);

// The interior faces seg_up..seg_down-1: every explicit term of the face,
// side-branch momentum included; a cell closed by an internal weir gets 0.
void interior_velocities(const VelocityGrid& g, const MomentumTerms& t, double dlt, std::int32_t kt,
                         std::int32_t seg_up, std::int32_t seg_down, View<double, 2> u);

// Implicit vertical viscosity of one face i: the tridiagonal system
//   U_new(K) - a(K) (U_new(K-1) - U_new(K)) - c(K) (U_new(K+1) - U_new(K)) = U(K)
// over the layers KT..BOTTOM_LAYER_MIN(i), a and c from the eddy viscosity
// of the interfaces above and below. A face of one layer has no system.
void implicit_viscosity_face(const VelocityGrid& g, const View<const double, 2>& eddy_viscosity, double dlt,
                             std::int32_t kt, std::int32_t i, ViscositySystem& s, View<double, 2> u);
// The same for every face i_first..i_last-1 that is not of a one-layer
// segment.
void implicit_vertical_viscosity(const VelocityGrid& g, const View<const double, 2>& eddy_viscosity, double dlt,
                                 std::int32_t kt, std::int32_t i_first, std::int32_t i_last,
                                 ViscositySystem& s, View<double, 2> u);

// Continuity correction of the branch: the face flows QC that make every
// segment's change of volume equal to its net inflow, and the velocities of
// each corrected face shifted by one common amount so that the face carries
// QC. Forward (from the upstream face seg_up-1, known) to seg_down, or to
// seg_down-1 at a downstream flow boundary; backward (from the downstream
// face seg_down, known) to seg_up-1 when the upstream end is a head.
void continuity_sweep(const VelocityGrid& g, const View<const double, 2>& cell_source_flow, double dlt, std::int32_t kt,
                      std::int32_t seg_up, std::int32_t seg_down, bool backward, bool down_flow_boundary,
                      ContinuityWork& c, View<double, 2> u);

// Flow through a head face per layer, KT..last_layer (flow: per layer).
void head_face_flows(const VelocityGrid& g, const View<const double, 2>& u, std::int32_t kt, std::int32_t face,
                     std::int32_t last_layer, View<double, 1> flow);

// Vertical velocity of every interface above the bottom of the segments
// seg_up..seg_down, from the bottom up, so that every cell below the surface
// keeps its volume.
void vertical_velocities(const VelocityGrid& g, const View<const double, 2>& u, const View<const double, 2>& cell_source_flow,
                         std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down, View<double, 2> w);

// Depths below the water surface of the bottom and of the middle of the
// layers KT..NLAYER of one column (layer_thickness, bottom_depth and
// mid_depth: per layer) whose surface cell is surface_thickness thick.
void column_layer_depths(double surface_thickness, const View<const double, 1>& layer_thickness, std::int32_t kt,
                         View<double, 1> bottom_depth, View<double, 1> mid_depth);

// Pressure and velocities of the current branch (CUR_WB, KT, CUR_BR, SEG_UP,
// SEG_DOWN, I_FIRST, I_LAST set by the branch sweep), right after its water
// surface of the step: pressure, boundary, head and interior velocities, the
// implicit vertical viscosity when the waterbody has it, the continuity
// correction, the head-face flows and W. Leaves the current segment I at the
// last segment of the branch.
void pressure_and_velocities(Model& m);

// Layer depths of every waterbody and branch after an accepted step.
void layer_depths(Model& m);

}  // namespace zv
