// Advection-diffusion transport of one quantity (temperature, or one
// constituent) through the cells of one branch over one time step.
//
// The quantity reaches the transport through the four transport pointers of
// the model (Model::trans, pointed by driver/state/views.h): the field at the
// start of the step TRANS_Q, the field at the end TRANS_Q_NEW, the per-volume
// rates TRANS_RATE and the per-cell sources TRANS_SOURCE. One branch is
// carried in five operations, in this order:
//   HORIZONTAL_FACE_VALUES   fluxes through the faces between segments,
//   VERTICAL_FACE_VALUES     advective fluxes through the layer interfaces,
//   EXPLICIT_TRANSPORT_UPDATE  the provisional new field,
//   IMPLICIT_VERTICAL_COEFFICIENTS  the implicit vertical system (heat pass),
//   TRIDIAGONAL_SOLVE        its solution, the field at the end of the step.
// transport_branch runs them for the field pointed at; transport_fields
// runs them for several fields of a branch in one sweep of its columns.
//
// The kernels are plain functions over views of the model arrays, index
// ranges and coefficients; the adapters at the end are the only code here
// that reads the current indices of the model (CUR_WB, KT, SEG_UP, SEG_DOWN).
//
// Faces and interfaces: the face (K, I) lies between segments I and I+1 and
// carries U(K, I), positive toward I+1; the interface (K, I) lies below cell
// (K, I) and carries W(K, I), positive downward. Horizontal fluxes are per
// unit face area and positive toward the lower index (diffusivity times the
// gradient toward I+1, minus U times the face value); vertical fluxes are per
// unit interface area, minus W times the face value.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/state/service_storage_transport.h"

namespace zv {

struct Model;

// The advection scheme of a waterbody: first-order upwind ("  UPWIND"), the
// third-order QUICKEST face values followed by the ULTIMATE limiter
// ("ULTIMATE"), or QUICKEST alone (any other word).
enum class AdvectionScheme { upwind, quickest, ultimate };

// Geometry read by the kernels: views of the model's arrays (named as the
// arrays are), the per-waterbody columns taken for the waterbody at hand.
struct TransportGrid {
    View<const std::int32_t, 1> BOTTOM_LAYER;
    View<const bool, 1> ONE_LAYER;
    View<const bool, 2> INTERNAL_WEIR_CELL;
    View<const double, 1> SEG_LENGTH;
    View<const double, 1> SEG_LENGTH_AVG;
    View<const double, 1> LAYER_THICKNESS;    // of the waterbody
    View<const double, 1> LAYER_CENTRE_DIST;  // of the waterbody
    View<const double, 1> SURFACE_THICKNESS;    // surface cell at the end of the step
    View<const double, 1> SURFACE_CENTRE_DIST;  // from the surface cell to the layer below
    View<const double, 1> SURFACE_AREA;         // surface cross-section, start of the step
    View<const double, 1> SURFACE_AREA_NEW;     // the same at the end of the step
    View<const double, 1> BHRKT1;               // surface flow area of the downstream face
    View<const double, 2> BHR;                  // flow area of the face, below the surface
    View<const double, 2> CELL_AREA;            // cross-section of the cell, below the surface
    View<const double, 2> INTERFACE_WIDTH;      // width of the interface below the cell
};

// Start-up interpolation weights of the horizontal faces (layer x segment x
// direction, direction 1 toward I+1 and 2 toward I) and the limiter
// curvature of each segment.
struct HorizontalWeights {
    View<const double, 3> QH_UP_SQ;
    View<const double, 3> QH_LIN_UP;
    View<const double, 3> QH_LIN_DOWN;
    View<const double, 3> QH_DEN_FAR;
    View<const double, 3> QH_DEN_UP;
    View<const double, 3> QH_DEN_DOWN;
    View<const double, 3> QH_NUM_FAR;
    View<const double, 3> QH_NUM_UP;
    View<const double, 3> QH_NUM_DOWN;
    View<const double, 3> QH_GRAD_FAR;
    View<const double, 3> QH_GRAD_UP;
    View<const double, 3> QH_GRAD_DOWN;
    View<const double, 2> QH_CENTRE_DIST;
    View<const double, 1> QH_CURV_RATIO;
    View<const double, 1> QH_CURV_NEXT;
    View<const double, 1> QH_CURV_SELF;
    View<const double, 1> QH_CURV_PREV;
};

// Start-up interpolation weights of the layer interfaces of one waterbody
// (layer x direction, direction 1 downward and 2 upward) and the limiter
// curvature of each layer.
struct VerticalWeights {
    View<const double, 2> QV_UP_SQ;
    View<const double, 2> QV_LIN_UP;
    View<const double, 2> QV_LIN_DOWN;
    View<const double, 2> QV_DEN_FAR;
    View<const double, 2> QV_DEN_UP;
    View<const double, 2> QV_DEN_DOWN;
    View<const double, 2> QV_NUM_FAR;
    View<const double, 2> QV_NUM_UP;
    View<const double, 2> QV_NUM_DOWN;
    View<const double, 1> QV_CENTRE_DIST;
    View<const double, 1> QV_CURV_RATIO;
    View<const double, 1> QV_CURV_NEXT;
    View<const double, 1> QV_CURV_SELF;
    View<const double, 1> QV_CURV_PREV;
};

// The implicit vertical system of every column (layer x segment) and the
// work of its solution (TRI_GAMMA: per layer).
struct TridiagonalSystem {
    View<double, 2> TRI_LOWER;
    View<double, 2> TRI_DIAG;
    View<double, 2> TRI_UPPER;
    View<double, 2> TRI_RHS;
    View<double, 2> TRI_PIVOT;
    View<double, 1> TRI_GAMMA;
    View<double, 2> TRI_EXCHANGE;  // E b of the interface below the cell
    View<double, 2> TRI_CARRY;     // a b of the interface below the cell
    View<double, 2> TRI_FACTOR;    // lower(K) / pivot(K-1)
};

// The views of the model for the waterbody jw.
TransportGrid transport_grid(Model& m, std::int32_t jw);
HorizontalWeights horizontal_weights(Model& m);
VerticalWeights vertical_weights(Model& m, std::int32_t jw);
TridiagonalSystem tridiagonal_system(Model& m);

// The three values of a face's stencil, named by their role along the flow:
// far-upstream, upstream (the cell the flow comes from) and downstream.
struct FaceStencil {
    double far = 0.0;
    double up = 0.0;
    double down = 0.0;
};

// Limiter curvature of the upstream cell: ratio r of its spacings and the
// weights of its higher-index, own and lower-index values.
struct CellCurvature {
    double ratio = 1.0;
    double next = 1.0;
    double self = -2.0;
    double prev = 1.0;
};

// The ULTIMATE limiter of a QUICKEST face value qf at Courant number c.
// toward_higher: the flow runs toward the higher index (direction 1).
// With hi and lo the stencil values at the higher and the lower index next
// to the upstream cell and s = +1 toward the higher index, -1 toward the
// lower:
//   DEL  = s (r hi + (1/r - r) up - lo / r),
//   CURV = next hi + self up + prev lo.
// |CURV| <= 0.6 |DEL| keeps qf; |CURV| >= |DEL| gives the upstream value;
// otherwise, at |c| = 0 the value is 0, else qf is held between the
// upstream value and the bound B made of the downstream value and
// REF = far + (up - far) / |c|. In a decreasing profile (DEL <= 0) a qf at
// or below 0 outside its bounds gives 0.
double ultimate_face_value(const FaceStencil& v, double qf, double c, const CellCurvature& curv,
                           bool toward_higher);

// Horizontal fluxes of the faces i = seg_up .. seg_down-1, layers
// kt .. BOTTOM_LAYER(i), of the field phi (written into flux). Upwind:
//   flux = D (phi(i+1) - phi(i)) / d - U phi_up.
// QUICKEST, with the Courant number C = DLT U / SEG_LENGTH_AVG(i) and the
// diffusion number A = DLT D / d^2 (D the face diffusivity, d the distance
// between the centres):
//   phi_f = w_F phi_F + w_U phi_U + w_D phi_D,   w from the stored weights,
//   flux  = s D (G_F phi_F + G_U phi_U + G_D phi_D) - U phi_f,
// s = +1 for flow toward i+1, -1 toward i; ULTIMATE then limits phi_f with
// the curvature of the upstream segment. A far cell that is below the
// bottom, behind a weir, fed by a face that flows the other way, or (for
// flow toward i) beyond the last face of the branch takes the upstream
// value; a weir at (K, i) makes the downstream value the upstream one
// (flow toward i+1) or every value the downstream one (flow toward i).
// Faces at the branch ends are not written. `terms` is work of a layer's
// length (the face terms of one segment, TransportStorage::FACE_TERMS_H).
void horizontal_face_fluxes(const TransportGrid& g, const HorizontalWeights& w, const View<const double, 2>& phi,
                            const View<const double, 2>& u, const View<const double, 2>& diffusivity, double dlt,
                            AdvectionScheme scheme, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                            View<FaceTerms, 1> terms, View<double, 2> flux);

// Vertical advective fluxes of the interfaces kt .. BOTTOM_LAYER(i)-1 of the
// segments seg_up .. seg_down (none for a segment of one layer):
// flux = -W phi_f, phi_f the upwind value or the QUICKEST value (limited
// with ULTIMATE) with C = DLT W / d and A = DLT Kz / d^2, Kz the capped
// vertical diffusivity. The two interfaces touched by the surface cell take
// their weights from its current thickness, computed per segment; the
// surface interface with downward flow takes the surface value as its far
// value and the neutral curvature, the interface above the bottom with
// upward flow the bottom value as its far value. `terms` is work of a
// layer's length (TransportStorage::FACE_TERMS_V).
void vertical_face_fluxes(const TransportGrid& g, const VerticalWeights& w, const View<const double, 2>& phi,
                          const View<const double, 2>& wv, const View<const double, 2>& diffusivity, double dlt,
                          AdvectionScheme scheme, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                          View<FaceTerms, 1> terms, View<double, 2> vert_flux);

// Provisional new field of the cells kt .. BOTTOM_LAYER(i), i = seg_up ..
// seg_down. With Q the horizontal and V the vertical fluxes, S the per-cell
// sources, B the face areas (BHRKT1 at the surface, BHR below), b the
// interface widths, A and A' the cross-sections at the start and the end of
// the step (the surface cell's from SURFACE_AREA and SURFACE_AREA_NEW):
//   X = (Q(i) B(i) - Q(i-1) B(i-1) + S) / L + (1 - theta) (V(K) b(K) - V(K-1) b(K-1))
//       + phi A / DLT,
//   phi_new = X DLT / A' (+ DLT rate when add_rate).
// Every face flux leaves one cell and enters its neighbour, so the content
// phi A L of the branch changes by the sources and the fluxes of the two
// end faces alone. The surface has no flux, and neither has the bed: the
// interface below the bottom cell is not part of the water column, whatever
// vert_flux holds there.
void explicit_transport_update(const TransportGrid& g, const View<const double, 2>& phi,
                               const View<const double, 2>& flux, const View<const double, 2>& vert_flux,
                               const View<const double, 2>& source, const View<const double, 2>& rate, bool add_rate,
                               double theta, double dlt, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                               View<double, 2> phi_new);

// Coefficients of the implicit vertical system of the columns seg_up ..
// seg_down: row K reads
//   lower phi(K-1) + diag phi(K) + upper phi(K+1) = explicit value,
//   lower = -(E(K-1) + a(K-1)) b(K-1) f(K),  upper = (a(K) - E(K)) b(K) f(K),
//   diag  = ((E(K) + a(K)) b(K) + (E(K-1) - a(K-1)) b(K-1)) f(K) + 1,
// with E = Kz / (distance of the centres) (the surface cell's own distance
// at the surface interface), a = theta W / 2, b the interface width and
// f = DLT / (cross-section at the end of the step); the surface row has no
// interface above, the bottom row none below. Each interface moves as much
// out of one cell as into the other, so the solution keeps the column's
// content. A segment of one layer gets its surface row alone.
void implicit_vertical_coefficients(const TransportGrid& g, const View<const double, 2>& wv,
                                    const View<const double, 2>& diffusivity, double theta, double dlt, std::int32_t kt,
                                    std::int32_t seg_up, std::int32_t seg_down, TridiagonalSystem& s);

// The elimination of the tridiagonal system of rows first .. last without
// pivoting (Thomas), which depends on the coefficients alone:
//   pivot(first) = diag(first),
//   factor(K) = lower(K) / pivot(K-1), pivot(K) = diag(K) - factor(K) upper(K-1);
// and the solve of an eliminated system, x the right-hand side on entry and
// the solution on return:
//   gamma(first) = x(first), gamma(K) = x(K) - factor(K) gamma(K-1),
//   x(last) = gamma(last) / pivot(last), x(K) = (gamma(K) - upper(K) x(K+1)) / pivot(K).
void eliminate_column(const View<const double, 1>& lower, const View<const double, 1>& diag,
                      const View<const double, 1>& upper, std::int32_t first, std::int32_t last,
                      View<double, 1> factor, View<double, 1> pivot);
void solve_eliminated_column(const View<const double, 1>& factor, const View<const double, 1>& pivot,
                             const View<const double, 1>& upper, std::int32_t first, std::int32_t last,
                             View<double, 1> gamma, View<double, 1> x);

// Both at once, for one right-hand side (Thomas):
//   pivot(first) = diag(first), gamma(first) = rhs(first),
//   pivot(K) = diag(K) - lower(K) / pivot(K-1) upper(K-1),
//   gamma(K) = rhs(K) - lower(K) / pivot(K-1) gamma(K-1),
//   x(last) = gamma(last) / pivot(last), x(K) = (gamma(K) - upper(K) x(K+1)) / pivot(K).
// x holds the right-hand side on entry and the solution on return; factor
// and pivot are written; lower, diag and upper are not.
// (The surface system of the hydrodynamics has its own solve, with the
// division by the pivot in the forward sweep as its equations give it.)
void solve_column_in_place(const View<const double, 1>& lower, const View<const double, 1>& diag,
                           const View<const double, 1>& upper, std::int32_t first, std::int32_t last,
                           View<double, 1> factor, View<double, 1> pivot, View<double, 1> gamma,
                           View<double, 1> x);

// The implicit step of the columns seg_up .. seg_down that have more than
// one layer: each column's system, rows kt .. BOTTOM_LAYER(i), solved for
// the change of the step from the fluxes of the explicit field on phi_new
// (the coefficients of the same dlt). A column of one layer keeps its
// explicit value.
void tridiagonal_solve(const TransportGrid& g, double dlt, std::int32_t kt, std::int32_t seg_up,
                       std::int32_t seg_down, TridiagonalSystem& s, View<double, 2> phi_new);

// The fields carried together by transport_fields: the (layer x segment x
// field) arrays of the field at the start and at the end of the step, of the
// per-volume rates and of the per-cell sources, and the numbers of the
// fields to carry, in the order they are carried.
struct TransportFields {
    View<const double, 3> Q;
    View<double, 3> Q_NEW;
    View<const double, 3> RATE;
    View<const double, 3> SOURCE;
    View<const std::int32_t, 1> CARRIED;
};

// The work of transport_fields, allocated at start-up (TransportStorage).
struct TransportWork {
    View<FaceTerms, 1> FACE_TERMS_H;
    View<FaceTerms, 1> FACE_TERMS_V;
    View<double, 1> COLUMN_FACTOR;
    View<double, 2> FIELD_FLUX_BEFORE;
    View<double, 2> FIELD_FLUX_AFTER;
    View<double, 2> FIELD_CHANGE;
    View<double, 2> FIELD_SWEEP;
};

TransportWork transport_work(Model& m);

// One step of transport of every carried field of a branch in one sweep of
// its columns, with the implicit vertical system already built (s): for each
// field exactly what horizontal_face_fluxes, vertical_face_fluxes,
// explicit_transport_update and tridiagonal_solve give it in turn, to the
// last bit, the same arithmetic in the same order for every cell. What a
// face or an interface takes from the flow and the grid alone (its stencil
// cells, the weights of its face value and gradient from the Courant and
// diffusion numbers, the upstream curvature of the limiter) is formed once
// per column and serves every field; the implicit step eliminates the
// fields of a column side by side. The fluxes a field reads but the step
// does not compute (the two end faces of the branch, the rows of a face
// below its bottom layer) come from flux, as the one-field transport reads
// them there; on return flux and vert_flux hold the last field's fluxes, as
// after its one-field transport. Each field keeps its content exactly as
// its one-field transport does.
void transport_fields(const TransportGrid& g, const HorizontalWeights& hw, const VerticalWeights& vw,
                      const View<const double, 2>& u, const View<const double, 2>& wv,
                      const View<const double, 2>& horiz_diffusivity, const View<const double, 2>& vert_diffusivity,
                      AdvectionScheme scheme, bool add_rate, double theta, double dlt, std::int32_t kt,
                      std::int32_t seg_up, std::int32_t seg_down, const TridiagonalSystem& s,
                      TransportFields& fields, TransportWork& work, View<double, 2> flux,
                      View<double, 2> vert_flux);

// The adapters: the current branch (CUR_WB, KT, SEG_UP, SEG_DOWN set by the
// branch sweep), the scheme of waterbody CUR_WB, the field pointed at by the
// transport pointers.

// The scheme of waterbody jw from its switches UPWIND_ON and ULTIMATE_ON.
AdvectionScheme advection_scheme(const Model& m, std::int32_t jw);

// HORIZ_FLUX of the current branch from TRANS_Q, U and HORIZ_DIFFUSIVITY_FACE.
void HORIZONTAL_FACE_VALUES(Model& m);
// VERT_FLUX of the current branch from TRANS_Q, W and VERT_DIFFUSIVITY_CAPPED.
void VERTICAL_FACE_VALUES(Model& m);
// TRANS_Q_NEW of the current branch from TRANS_Q, the fluxes, TRANS_SOURCE
// and, when CONSTITUENTS_ON, TRANS_RATE; theta = TRANSPORT_THETA(CUR_WB).
void EXPLICIT_TRANSPORT_UPDATE(Model& m);
// The implicit vertical system of the current branch from W and
// VERT_DIFFUSIVITY. The constituent pass of a step reuses the system that
// the heat pass built for the same branch.
void IMPLICIT_VERTICAL_COEFFICIENTS(Model& m);
// The implicit vertical step of the current branch on TRANS_Q_NEW.
void TRIDIAGONAL_SOLVE(Model& m);

// Whether transport_branch builds the implicit vertical system or reuses the
// one left by the heat pass of the same step.
enum class VerticalSystem { build, reuse };

// One step of transport of the field pointed at, for the current branch:
// face values, explicit update, implicit vertical system (when built) and
// its solution. The heat pass calls it with VerticalSystem::build for every
// branch; the constituent pass, later in the same step with the same
// geometry and flow, reuses that system for every constituent
// (transport_constituents_of_branch).
void transport_branch(Model& m, VerticalSystem system);

// One step of transport of every active constituent (ACTIVE_INDEX) for the
// current branch, on the implicit vertical system the heat pass built for it:
// what transport_branch(m, VerticalSystem::reuse) gives each constituent in
// turn, in one sweep.
void transport_constituents_of_branch(Model& m);

}  // namespace zv
