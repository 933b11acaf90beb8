// The surface layer follows the water. After the heat and constituent passes
// of an accepted step, each waterbody in turn looks at the new Z of its
// active segments: when every surface stands far enough above the top of
// the surface layer KT, layer KT - 1 becomes the surface layer (addition);
// when the lowest surface has fallen far enough into KT, layer KT + 1 does
// (subtraction). What lives on the surface cell moves with it, so the new
// surface cell starts with the state of the cells it is made from; heat and
// mass are kept, and what leaves or joins the active cells is taken out of
// or put into the energy and mass accounts of the branch.
//
// Raising the surface lengthens a branch upstream: a segment takes part
// only with at least MIN_LAYERS layers under the surface, and new segments
// are filled from the first active segment. Lowering it shortens the
// branch; a branch left with fewer than two active segments ends the run.
// On a sloped branch a bottom above the new surface layer is lowered to it
// instead, and raised back one layer per addition.
//
// Notation of the comments: H(K) layer thickness of the waterbody, B(K, I)
// cell width, A(K, I) cell area, EL(K, I) elevation of the top of layer K,
// C the slope factor of the branch, L(I) the segment length.
//
// layer_changes_of_waterbodies, relink_downstream_connections and the
// per-branch adapters are the only code here that reads the current
// indices; the rest are pure kernels over views, index ranges and
// coefficients.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// ---- Adapters ---------------------------------------------------------------

// For each waterbody in turn: the decision, the addition loop, then the
// subtraction loop, before the next waterbody. A branch left with fewer
// than two active segments ends the run with the insufficient-segments
// report.
void layer_changes_of_waterbodies(Model& m);

// After the last waterbody, on every accepted step: a branch whose
// downstream connection segment lies upstream of the first active segment
// of the branch it flows into is joined to that segment (BR_DOWN_HEAD_SEG_CUR;
// LINKED_BR and CUR_BR are left at the last branch joined).
void relink_downstream_connections(Model& m);

// One layer added to the current branch CUR_BR (KT already the new surface
// layer of CUR_WB; SEG_UP and SEG_DOWN of the branch).
void add_layer_to_branch(Model& m);

// One layer given up by the current branch (KT already the new surface
// layer).
void subtract_layer_from_branch(Model& m);

// ---- Thresholds -------------------------------------------------------------

// A layer is added when every active surface stands more than this part of
// H(KT - 1) above the top of KT: the first layer of a step, and each
// further one in the same step.
inline constexpr double FIRST_ADDED_LAYER_RISE = 0.85;
inline constexpr double FURTHER_ADDED_LAYER_RISE = 0.80;
// A layer is given up when the lowest surface lies more than this part of
// H(KT) below the top of KT.
inline constexpr double SUBTRACTED_LAYER_FALL = 0.6;
// The low-water record is written while the lowest surface lies more than
// this part of H(KT) below the top of KT.
inline constexpr double LOW_WATER_RECORD_FALL = 0.99;
// Eddy viscosity of the interfaces of a new surface row.
inline constexpr double NEW_ROW_EDDY_VISCOSITY = 1.4e-6;
// Epiphyton per unit of cell volume in the cells of a new segment.
inline constexpr double NEW_SEGMENT_EPIPHYTON = 0.01;

// ---- Decision -----------------------------------------------------------------

// The lowest surface of a waterbody: the largest Z over its active
// segments (the first of equal values), where it lies, and the deepest
// bottom layer of those segments.
struct LowestSurface {
    double z = -1000.0;
    std::int32_t segment = 0;
    std::int32_t branch = 0;
    std::int32_t deepest_bottom = 2;
};

// Takes the segments first .. last of branch jb into the scan.
void scan_lowest_surface(LowestSurface& s, const View<const double, 1>& z,
                         const View<const std::int32_t, 1>& bottom_layer, std::int32_t jb, std::int32_t first,
                         std::int32_t last);

// A layer is to be added above surface layer kt: kt is not 2 and the lowest
// surface stands more than fraction x H(kt - 1) above the top of kt
// (strictly).
bool layer_to_add(std::int32_t kt, double lowest_surface, double thickness_above, double fraction);

// A layer is to be given up: kt lies above the deepest bottom and the
// lowest surface lies more than SUBTRACTED_LAYER_FALL x H(kt) below the top
// of kt (strictly).
bool layer_to_subtract(std::int32_t kt, std::int32_t deepest_bottom, double lowest_surface, double thickness_kt);

// ---- Common kernels -----------------------------------------------------------

// a / b, or `otherwise` when b is 0: a merge or split over a cell, face or
// perimeter of no size has nothing to divide among.
inline double quotient_or(double a, double b, double otherwise) { return b != 0.0 ? a / b : otherwise; }

// Geometry of the cells of a waterbody, read only.
struct LayerGeometry {
    View<const double, 1> LAYER_THICKNESS;  // H(K) of the waterbody
    View<const double, 2> CELL_WIDTH;
    View<const double, 2> CELL_AREA;
    View<const double, 2> LAYER_ELEVATION;
    View<const double, 1> SEG_LENGTH;
};

// The surface-cell fields a layer change moves.
struct SurfaceCellFields {
    View<double, 1> Z;
    View<std::int32_t, 1> SEG_SURFACE_LAYER;
    View<double, 1> SURFACE_THICKNESS;
    View<double, 1> SURFACE_AREA_NEW;
    View<double, 1> SURFACE_VOLUME;
    View<double, 1> SURFACE_WIDTH;
    View<double, 1> BHRKT1;
    View<double, 2> LAYER_BOTTOM_DEPTH;
    View<double, 2> LAYER_MID_DEPTH;
};

// What the cells hold: the new temperature and, for the active
// constituents, the new concentrations, the kinetic source rates (per
// volume) and the loads of the step (amounts).
struct CellContents {
    View<double, 2> T2;
    View<double, 3> CONC_A;
    View<double, 3> CONC_SOURCE;
    View<double, 3> CONC_SOURCE_B;
    View<const std::int32_t, 1> active;  // the active constituents, in list order
};

// Epiphyton of each group, per unit of cell volume and per unit of
// colonised surface.
struct EpiphytonFields {
    View<double, 3> EPIPHYTON;  // [also KIN_LSEGEPI_1]
    View<double, 3> EPI_AREA;   // [also KIN_PRINT_LSEGEPI_1]
};

// The energy account of a branch and its mass account per constituent.
struct BranchAccounts {
    double& energy;          // BR_INITIAL_ENERGY of the branch
    View<double, 1> mass;    // CMBRT of the branch, by constituent
};

// Bottom layers of the segments of a branch, for the sloped-branch moves.
struct BottomLayers {
    View<std::int32_t, 1> BOTTOM_LAYER;
    View<std::int32_t, 1> BOTTOM_LAYER_MIN;
    View<const std::int32_t, 1> BOTTOM_LAYER_INIT;
};

// The views of the model that the adapters hand to the kernels.
LayerGeometry layer_geometry_of(const Model& m, std::int32_t jw);
SurfaceCellFields surface_cell_fields_of(Model& m);
CellContents cell_contents_of(Model& m);
View<const std::int32_t, 1> active_constituents_of(const Model& m);

// The bottom layer of the new upstream boundary segment n - 1 of branch jb
// of waterbody jw, by the kind of its upstream end (an external or an
// internal head; nothing at a flow end): see head_boundary_bottom_layer.
void set_head_boundary_bottom(Model& m, std::int32_t jw, std::int32_t jb, std::int32_t n);

// BHRKT1(I) = 0.5 (SURFACE_AREA_NEW(I) + SURFACE_AREA_NEW(I + 1)) for the
// faces first .. last.
void surface_face_areas(View<double, 1> bhrkt1, const View<const double, 1>& surface_area, std::int32_t first,
                        std::int32_t last);

// The first active segment of a branch whose segments are first .. last:
// one past the last segment with fewer than min_layers layers from kt down
// to its bottom (BOTTOM_LAYER - kt < min_layers - 1), first when there is
// none.
std::int32_t first_active_segment(const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt,
                                  std::int32_t min_layers, std::int32_t first, std::int32_t last);

// Horizontal diffusivity of the faces first .. last of row k: `value`, 0
// where an internal weir blocks the face.
void row_diffusivity(View<double, 2> diffusivity, const View<const bool, 2>& weir, std::int32_t k, std::int32_t first,
                     std::int32_t last, double value);

// The bottom layer of the boundary segment upstream of a first active
// segment n whose upstream end is a head: that of n at an external head;
// at an internal head the smaller of that of the joined segment and that
// of n when the joined branch is of the same waterbody, otherwise the first
// layer K from kt down whose top at n (column el_n) lies at or below
// `joined_bottom_top`, the top of the joined segment's bottom layer, at
// most that of n.
std::int32_t head_boundary_bottom_layer(bool internal, bool same_waterbody, std::int32_t bottom_n,
                                        std::int32_t bottom_joined, const View<const double, 1>& el_n,
                                        double joined_bottom_top, std::int32_t kt);

// ---- Addition -----------------------------------------------------------------

// The surface cells of the segments first .. last once kt (the new surface
// layer) has been added above the old surface layer kt + 1:
//   Z += H(kt), SURFACE_THICKNESS = H(kt) - Z, layer depths from kt down,
//   SURFACE_AREA_NEW -= A(kt + 1, I) (the old surface cell keeps the part
//   above the top of kt + 1, now its own cell), SURFACE_VOLUME = area x L,
//   SURFACE_WIDTH = area / thickness (the width of the segment's surface
//   layer for a cell of no thickness);
//   the new surface row takes the temperature, concentrations and source
//   rates of the old one.
// Each cell keeps the temperature and concentration of the water it holds,
// and the two cells together have the old cell's area, so heat and mass
// stay as they were.
void raise_surface_cells(SurfaceCellFields& cells, CellContents& c, const LayerGeometry& geo, std::int32_t kt,
                         std::int32_t first, std::int32_t last);

// Epiphyton of the old surface cell (row kt + 1) shared between the new
// surface cell and cell kt + 1 by their colonised perimeters: with
// HS = SURFACE_THICKNESS, KS = SEG_SURFACE_LAYER, AS = SURFACE_AREA_NEW and
// A1 = A(kt + 1) (both after the split), M = EPIPHYTON(kt + 1) (AS + A1),
// P0 = 2 HS + B(KS) - B(kt + 1), P1 = 2 H(kt + 1) + B(kt + 1) - B(kt + 2)
// (+ B(kt + 1) alone when kt + 1 is the bottom layer), F = P0 / (P0 + P1):
//   EPI_AREA(kt) = F M / P0, EPI_AREA(kt + 1) = (1 - F) M / P1,
//   EPIPHYTON(kt) = F M / AS, EPIPHYTON(kt + 1) = (1 - F) M / A1,
// for the groups 1 .. groups of the segments first .. last. A cell without
// perimeter or area gets 0 per unit of it, and F is 0 when neither has a
// perimeter.
void split_epiphyton(EpiphytonFields& e, const LayerGeometry& geo, const View<const double, 1>& surface_thickness,
                     const View<const std::int32_t, 1>& seg_surface_layer,
                     const View<const double, 1>& surface_area, const View<const std::int32_t, 1>& bottom_layer,
                     std::int32_t kt, std::int32_t first, std::int32_t last, std::int32_t groups);

// Geometry read by the vertical velocity of a new interface.
struct InterfaceGeometry {
    View<const double, 2> BHR;
    View<const double, 2> CELL_AREA;
    View<const double, 2> INTERFACE_WIDTH;
    View<const double, 1> SEG_LENGTH;
    View<const double, 1> SURFACE_AREA_NEW;  // after the split
    View<const bool, 1> ONE_LAYER;           // before the addition
};

// W at the new interface kt of the segments seg_up .. seg_down, from the
// continuity of cell kt + 1:
//   W(kt) b(kt) = (Q(kt + 1, I) - Q(kt + 1, I - 1) - S A1 / (A1 + AS)) / L
//                 + W(kt + 1) b(kt + 1),
// Q = BHR U the face flows, S = CELL_SOURCE_FLOW(kt + 1) the lateral inflow
// of the old surface cell, of which cell kt + 1 takes its share by area,
// b the interface widths. 0 in a segment that had a single layer, and where
// the interface has no width.
void new_interface_velocities(View<double, 2> w, const View<const double, 2>& u,
                              const View<const double, 2>& cell_source_flow, const InterfaceGeometry& g,
                              std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down);

// A per-layer head-face column (flows, heat or loads of a branch end) when
// kt is added above kt + 1: row kt takes r0 of row kt + 1, row kt + 1 keeps
// r1 of it.
void split_head_row(View<double, 1> row, std::int32_t kt, double r0, double r1);

// The shares of a head face's old surface row: r0 = BHRKT1 / (BHRKT1 + BHR),
// r1 = BHR / (BHRKT1 + BHR), with BHR the face area of row kt + 1; all to
// row kt + 1 when the face has no area.
struct HeadShares {
    double r0 = 0.0, r1 = 1.0;
};
HeadShares head_shares(double surface_face_area, double face_area_below);

// Raises the bottom of segment i of a sloped branch by one layer where it
// lies below the bottom of the bathymetry (an earlier subtraction lowered
// it): the face diffusivity of the lost bottom row becomes 0, and the
// BOTTOM_LAYER_MIN of the faces of i are formed again (not the face
// downstream of the last boundary segment, nor the face upstream of the
// first). Returns whether the bottom moved.
bool raise_bottom(BottomLayers& b, View<double, 2> diffusivity, std::int32_t i, std::int32_t first_boundary,
                  std::int32_t last_boundary);

// Surface cells of the segments n - 1 .. seg_up - 1 (the new segments
// n .. seg_up - 1 and the new upstream boundary segment n - 1), level with
// the first active segment seg_up: Z = Z(seg_up) and its surface layer KS,
// SURFACE_THICKNESS = H(kt) - Z,
//   SURFACE_AREA_NEW = (EL(kt) - Z C - EL(KS + 1)) B(KS) / C, or
//                      B(kt) (H(kt) - Z) when KS is at or below the bottom,
//                      plus A(K) for K = KS + 1 .. kt,
// SURFACE_WIDTH = area / thickness and the layer depths; then BHRKT1 of the
// faces n - 1 .. seg_up - 1. SURFACE_VOLUME is left to the next surface
// solution.
void new_segment_surfaces(SurfaceCellFields& cells, const LayerGeometry& geo,
                          const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt, std::int32_t n,
                          std::int32_t seg_up, double slope_factor);

// Fields filled in the new segments.
struct NewSegmentFields {
    View<double, 2> T2;
    View<double, 2> U;
    View<double, 3> CONC_A;
    View<double, 3> EPIPHYTON;
    View<double, 2> HORIZ_DIFFUSIVITY_FACE;  // [also TRANS_LSEG_3]
    View<double, 2> EDDY_VISCOSITY;
    View<bool, 1> ICE_COVER;  // [also KIN_SEG_1]
    View<double, 1> ICETH;
    View<const std::int32_t, 1> active;  // the active constituents
};

// The new segments n .. seg_up - 1 take the ice, and in rows kt .. their
// bottom the temperature, velocity and concentrations of the first active
// segment seg_up (eddy viscosity of its interfaces too), the face
// diffusivity (0 at internal weirs) and NEW_SEGMENT_EPIPHYTON in every
// group 1 .. epiphyton_groups. The heat and mass they bring are added to
// the accounts (surface cell SURFACE_AREA_NEW x L, cells below A x L), so
// that the balances stay closed.
void fill_new_segments(NewSegmentFields& f, BranchAccounts& acc, const View<const double, 1>& surface_area,
                       const View<const double, 2>& cell_area, const View<const double, 1>& seg_length,
                       const View<const std::int32_t, 1>& bottom_layer, const View<const bool, 2>& weir,
                       std::int32_t kt, std::int32_t n, std::int32_t seg_up, double diffusivity,
                       std::int32_t epiphyton_groups);

// ---- Subtraction ----------------------------------------------------------------

// Geometry read by the merge.
struct MergeGeometry {
    View<const double, 2> CELL_AREA;
    View<const double, 2> CELL_WIDTH;
    View<const double, 2> BHR;
    View<const double, 1> LAYER_THICKNESS;  // H(K) of the waterbody
    View<const double, 1> SEG_LENGTH;
    View<const bool, 1> ONE_LAYER;  // before the subtraction
};

// The old surface row kt - 1 merged into row kt, the new surface row, for
// the segments first .. last: with AO the old surface-cell area and
// AN = AO + A(kt),
//   Z -= H(kt - 1), SURFACE_THICKNESS = H(kt) - Z, SURFACE_AREA_NEW = AN,
//   SURFACE_WIDTH = AN / thickness, SURFACE_VOLUME = AN L;
//   U(kt) = (U(kt) BHR(kt) + U(kt - 1) BHRKT1) / (BHRKT1 + BHR(kt)), with
//   BHRKT1 the old surface face;
//   T2, CONC_A and CONC_SOURCE of row kt the area-weighted means of the two
//   rows, (AO x(kt - 1) + A(kt) x(kt)) / AN, so that heat and mass stay as
//   they were; the loads CONC_SOURCE_B of the two rows added; the old
//   surface row's loads and source rates cleared.
// A segment that had a single layer (its old surface cell its only cell)
// keeps U(kt); its water keeps its temperature and concentrations, which
// row kt takes over. Its surface cell now reaches down through the layer
// below its bed, so that cell joins the active ones: for the segments
// active_first .. active_last its heat and mass, A(kt) L times the values,
// go into the accounts.
// Where the two cells have no area the surface row's values are taken as
// they are, and where the face has no area U(kt) is kept.
void merge_surface_cells(SurfaceCellFields& cells, CellContents& c, View<double, 2> u, BranchAccounts& acc,
                         const MergeGeometry& geo, std::int32_t kt, std::int32_t first, std::int32_t last,
                         std::int32_t active_first, std::int32_t active_last);

// Epiphyton of the two merged cells: M = AO E(kt - 1) + A(kt) E(kt) with AO
// the old surface-cell area (AN - A(kt)), spread over the perimeter
// P = 2 HS + B(KS) - B(kt + 1) (+ B(KS) alone when kt is the bottom layer)
// and the area AN: EPI_AREA(kt) = M / P, EPIPHYTON(kt) = M / AN; 0 for a
// cell without perimeter or area. Segments first .. last, groups
// 1 .. groups; call after merge_surface_cells.
void merge_epiphyton(EpiphytonFields& e, const MergeGeometry& geo, const View<const double, 1>& surface_thickness,
                     const View<const std::int32_t, 1>& seg_surface_layer,
                     const View<const double, 1>& surface_area, const View<const std::int32_t, 1>& bottom_layer,
                     std::int32_t kt, std::int32_t first, std::int32_t last, std::int32_t groups);

// A per-layer head-face column when row kt - 1 is given up: row kt takes
// the sum of rows kt - 1 and kt; row kt - 1 keeps its value.
void merge_head_row(View<double, 1> row, std::int32_t kt);

// Lowers the bottom of segment i of a sloped branch to the new surface
// layer kt where it lies above it: row kt takes the temperature and the
// concentrations of row kt - 1 and the face diffusivity `diffusivity`, and
// the BOTTOM_LAYER_MIN of the faces of i are formed again (not the face
// downstream of the last boundary segment, nor the face upstream of the
// first). Returns whether the bottom moved.
bool lower_bottom(BottomLayers& b, CellContents& c, View<double, 2> face_diffusivity, double diffusivity,
                  std::int32_t kt, std::int32_t i, std::int32_t first_boundary, std::int32_t last_boundary);

// The heat and mass of the leaving segments first .. last (surface cell
// SURFACE_VOLUME, cells below CELL_VOLUME) taken out of the accounts; the
// sources the leaving cells received in the step (CONC_SOURCE x volume +
// CONC_SOURCE_B, times dlt) go into the mass account, since the balance
// after this stage counts only the cells still active.
void take_out_leaving_segments(BranchAccounts& acc, const CellContents& c,
                               const View<const double, 1>& surface_volume, const View<const double, 2>& cell_volume,
                               const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt, std::int32_t first,
                               std::int32_t last, double dlt);

// The upstream boundary segment b = n - 1 after the segments up to it have
// left: its surface at the elevation of that of n,
//   Z(b) = (EL(kt, b) - (EL(kt, n) - Z(n) C)) / C,
// the surface layer KS of n, SURFACE_THICKNESS = H(kt) - Z,
//   SURFACE_AREA_NEW = (EL(kt) - EL(KS + 1) - C Z) B(KS) / C, or
//                      B(kt) x thickness when kt is at or below its bottom,
//                      plus A(K) for K = KS + 1 .. kt,
// SURFACE_WIDTH = area / thickness (the width of layer KS for a cell of no
// thickness), BHRKT1(b) from the areas of b and n.
void new_boundary_surface(SurfaceCellFields& cells, const LayerGeometry& geo,
                          const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt, std::int32_t n,
                          double slope_factor);

// ---- Re-linking -----------------------------------------------------------------

// The branch that holds segment `seg`: the first whose range
// BR_FIRST_SEG .. BR_LAST_SEG does, 0 for none.
std::int32_t branch_holding(const View<const std::int32_t, 1>& first_seg, const View<const std::int32_t, 1>& last_seg,
                            std::int32_t seg);

}  // namespace zv
