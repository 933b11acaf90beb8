// The internal head between two waterbodies: a branch whose head segment
// lies in a branch of another waterbody joins two water columns with
// different layer grids. Values pass between them by elevation overlap:
// every layer of one column (the outer column) takes from the layers of the
// other (the inner column) the share that lies in its own elevation band.
//
// Every operation is the same overlap walk (overlap_walk) with its own
// contributions and end rules; the kernels below are pure functions of the
// views and indices they are given. The adapters that read the model's
// current indices are in driver/step/hydrodynamics/head_interface_calls.h.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

// ---- Columns and the walk ---------------------------------------------------

// Half the elevation drop of segment i of a branch: minus it moves a centre
// elevation to the downstream face, plus it to the upstream face.
inline double half_segment_shift(double slope_drop, double seg_length) { return slope_drop * seg_length * 0.5; }

// The layer tops of segment i moved by shift, entries first .. last_entry
// (entry k + 1 is the bottom of layer k).
void fill_layer_tops(View<double, 1> column, const View<const double, 2>& layer_elevation, std::int32_t i,
                     std::int32_t first, std::int32_t last_entry, double shift);

// Two columns of layer tops walked together from the top. The outer layers
// outer_first .. outer_last receive (entries up to outer_last + 1 filled);
// the inner layers supply from inner_first down, their entries filled up to
// inner_last (the bottom of the inner column). The full pieces of a
// spanning case run while the inner index has not passed inner_limit (at
// most inner_last). `surface` is where the part still to be shared begins
// (the running top R).
struct OverlapWalk {
    View<const double, 1> outer;
    View<const double, 1> inner;
    std::int32_t outer_first = 0, outer_last = 0;
    std::int32_t inner_first = 0, inner_limit = 0, inner_last = 0;
    double surface = 0.0;
};

// The walk. For outer layer n with bottom B and the inner index j (entry j
// is the bottom of inner layer j - 1):
//   spanning, B < inner(j): the full pieces of inner layers j - 1, j, ...
//     down to the entries at or above B (visitor.piece), then the piece of
//     the layer that straddles B (visitor.span_end, told whether the inner
//     column ran out: j passed inner_limit, so that there is no straddling
//     layer);
//   contained, otherwise: the piece of inner layer j - 1 from R down to B
//     (visitor.contained); j moves on when B is exactly entry j.
// span_end and contained return false to end the operation. The walk never
// reads an inner entry past inner_last: once the inner column is used up at
// the head of an outer layer, the walk tells the visitor (visitor.beyond)
// and ends.
template <class Visitor>
void overlap_walk(const OverlapWalk& w, Visitor& v) {
    double r = w.surface;
    std::int32_t j = w.inner_first + 1;
    for (std::int32_t n = w.outer_first; n <= w.outer_last; ++n) {
        if (j > w.inner_last) {
            v.beyond(n);
            return;
        }
        const double b = w.outer(n + 1);
        if (b < w.inner(j)) {
            v.span_begin(n);
            while (j <= w.inner_limit && w.inner(j) >= b) {
                v.piece(n, j - 1, r, w.inner(j));
                r = w.inner(j);
                ++j;
            }
            if (!v.span_end(n, j - 1, r, b, j > w.inner_limit)) return;
        } else {
            if (!v.contained(n, j - 1, r, b)) return;
            if (b == w.inner(j)) ++j;
        }
        r = b;
    }
}

// The walk with the outer column's last entry (in outer, the writable
// column the walk's outer view shows) lowered to the inner column's entry
// inner_limit when the inner column reaches deeper: the outer bottom layer
// then takes every inner piece below it, so that nothing of the inner
// column is left out.
OverlapWalk taking_everything(OverlapWalk walk, View<double, 1>& outer);

// ---- Columns of a boundary segment ------------------------------------------

// The cells the columns operations read (linked segment d) and write
// (boundary segment bu): temperature and the active constituents.
struct HeadColumnCells {
    View<double, 2> T2;
    View<double, 2> T_HEAT;
    View<double, 3> CONC_B;
    View<double, 3> CONC_A;
    View<double, 3> CONC;
    View<double, 1> HEAD_CONC_SUM;
    View<const std::int32_t, 1> ACTIVE_INDEX;
    std::int32_t N_ACTIVE = 0;
};

// Geometry of the linked segment d.
struct LinkedCellGeometry {
    View<const double, 2> CELL_WIDTH;
    double surface_area = 0.0;  // SURFACE_AREA(d)
};

// UPSTREAM_HEAD_COLUMNS / DOWNSTREAM_HEAD_COLUMNS: boundary segment bu takes,
// layer by layer of the outer column (the current branch at its head face,
// top layer kt), the values of the linked segment d (the inner column, top
// layer kl). A piece weighs by its area: SURFACE_AREA(d) for the first
// piece of the surface layer kt when it is the linked surface layer kl,
// otherwise thickness x CELL_WIDTH(layer, d); a layer inside one linked
// layer takes that layer's values unchanged. Sums of area zero take the
// straddling layer's values (upstream) or end the operation (downstream),
// so nothing is divided by zero.
// When the linked column runs out inside a layer, that layer takes the
// average of what it collected (its straddling piece cut at the linked
// bottom), and every deeper layer of bu down to the outer bottom takes the
// values of the linked bottom layer: those boundary cells carry the face's
// flows (a return flow below the linked bottom takes its water from them),
// and nothing else ever sets them.
// Writes T2, T_HEAT and, for every active constituent, CONC_B, CONC_A and
// CONC of cells (k, bu).
void head_columns(const OverlapWalk& walk, bool downstream, std::int32_t kt, std::int32_t kl, std::int32_t d,
                  std::int32_t bu, const LinkedCellGeometry& linked, HeadColumnCells cells);

// ---- Velocities of an upstream face -----------------------------------------

struct HeadVelocityGeometry {
    View<const double, 2> BHR;
    View<const double, 1> layer_thickness_linked;  // LAYER_THICKNESS(., w)
    double face_area_linked = 0.0;                 // SURFACE_AREA_FACE(d)
    double bhrkt1_linked = 0.0;                    // BHRKT1(d)
    double surface_thickness_linked = 0.0;         // SURFACE_THICKNESS_OLD(d)
    double face_area_current = 0.0;                // SURFACE_AREA_FACE(SEG_UP - 1)
    std::int32_t nlayer = 0;
};

// UPSTREAM_HEAD_VELOCITIES: U(k, face) of the layers kt .. bottom of the
// current branch (the outer column) such that each layer carries the flow
// the linked segment d carries in the same elevation band:
//   U(k, face) = sum over pieces of U(m, d) x A(m, d) x (piece thickness /
//   thickness of m) / A(k, face),
// with the whole linked surface flow into the current surface layer. The
// share of the last linked layer below the current bottom of a column that
// ran out is passed on to the next layer, or kept in the bottom layer.
// The thickness fraction of a straddling piece is capped at 1, so that no
// layer takes more than the whole flow of a linked layer.
void upstream_head_velocities(const OverlapWalk& walk, std::int32_t kt, std::int32_t kl, std::int32_t d,
                              std::int32_t face, std::int32_t bottom_current, std::int32_t bottom_linked,
                              const HeadVelocityGeometry& g, View<double, 2> u);

// ---- Layer flows of the linked segment --------------------------------------

// UPSTREAM_HEAD_LAYER_FLOWS / DOWNSTREAM_HEAD_LAYER_FLOWS: the flows
// q(n) = volume(n) / dlt of the current layers through the head face in the
// last accepted step (the inner column, top layer kt; thickness(n) is
// layer_thickness(n), surface_thickness for the surface layer) shared out
// over the linked layers m (the outer column) by the thickness fraction of
// each piece:
//   flow(m, d) = sum over pieces of q(n) x (piece thickness / thickness(n)),
// and CELL_SOURCE_FLOW(m, d) -= flow (upstream: the water leaves the linked
// cell) or += flow (downstream). Every piece of every current layer goes to
// exactly one linked layer, so the flows sum to the head's flow: current
// layers below the linked bottom go to the linked bottom layer (the last
// outer entry is lowered to the inner bottom), and a layer of no thickness
// gives nothing, nor does a layer below face_bottom, the head face's bottom
// layer (its volume entry is not one of the face's). Linked layers
// kl .. outer_last are set to 0 first.
void head_layer_flows(OverlapWalk walk, View<double, 1> outer_scratch, double sign, std::int32_t kt,
                      std::int32_t face_bottom, std::int32_t d, const View<const double, 1>& volume, double dlt,
                      const View<const double, 1>& layer_thickness, double surface_thickness, View<double, 2> flow,
                      View<double, 2> cell_source_flow);

// ---- Junction momentum ------------------------------------------------------

struct JunctionColumn {
    View<const double, 1> u;                // U(., face of the joining end)
    View<const double, 1> bhr;              // BHR(., face of the joining end)
    View<const double, 1> volume;           // head volumes of the joining end, m^3 of the last step
    View<const double, 1> layer_thickness;  // LAYER_THICKNESS(., w)
    std::int32_t kl = 0;                    // surface layer of the joining waterbody
    double surface_thickness = 0.0;         // SURFACE_THICKNESS_OLD of the joining end segment
    double surface_face_area = 0.0;         // SURFACE_AREA_FACE of the joining end
};

struct JunctionTarget {
    View<const double, 1> bhr;       // BHR(., I)
    double surface_face_area = 0.0;  // SURFACE_AREA_FACE(I)
    std::int32_t kt = 0;             // surface layer of the current waterbody
    double seg_length = 0.0;         // SEG_LENGTH(I)
    double angle = 0.0;              // JUNCTION_ANGLE
    double dlt = 0.0;
};

// UPSTREAM_JUNCTION_MOMENTUM / DOWNSTREAM_JUNCTION_MOMENTUM: for every layer
// k of segment I (the outer column) the flow Q and momentum M of the
// joining layers in its band (each piece by its thickness fraction), and
//   JUNCTION_MOMENTUM(k, I) += |cos(angle) x (M / A(k)) x Q| / SEG_LENGTH(I),
//   JUNCTION_SIDE_FLOW(k, I) += |Q x sin(angle)|,
// in either flow direction. Sums start afresh for every layer, and the
// straddling piece counts in M as in Q; a joining layer of no thickness
// brings nothing. Joining layers below the bottom of I go with its bottom
// layer (taking_everything, outer_scratch the writable outer column), so
// that the whole joining flow arrives.
void junction_momentum(OverlapWalk walk, View<double, 1> outer_scratch, std::int32_t i, const JunctionColumn& join,
                       const JunctionTarget& target, View<double, 2> momentum, View<double, 2> side_flow);

}  // namespace zv
