// The geometry of one water column as the kinetics see it, and the settling
// of a particulate quantity through it.
//
// A column is segment i of a branch, its cells the layers kt .. kb. The
// surface cell has the cross-section SURFACE_AREA(i) and, for the light and
// the beds, the width of the segment's own surface layer; a cell below it
// has the cross-section CELL_AREA(k, i) = CELL_WIDTH(k, i) x
// LAYER_THICKNESS(k). Every cell of a column has the same length, so
// cross-sections stand for volumes wherever masses of two cells of one
// column are compared.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// Sets layers 1 .. nlayer of the segments first .. last of a layer x segment
// view to 0: one run of memory where the view's columns are nlayer long, as
// the model's are, column by column otherwise.
void clear_segments(View<double, 2> a, std::int32_t first, std::int32_t last, std::int32_t nlayer);

struct KineticColumn {
    std::int32_t kt = 0;   // surface layer of the waterbody
    std::int32_t kb = 0;   // bottom layer of the segment
    bool one_layer = false;
    double top_width = 0.0;              // CELL_WIDTH(SEG_SURFACE_LAYER(i), i)
    double surface_area = 0.0;           // SURFACE_AREA(i)
    double surface_thickness_old = 0.0;  // SURFACE_THICKNESS_OLD(i)
    double surface_depth = 0.0;          // LAYER_BOTTOM_DEPTH(kt, i)
    double surface_volume = 0.0;         // SURFACE_VOLUME(i)
    double length = 0.0;                 // SEG_LENGTH(i)
    View<const double, 1> width;         // CELL_WIDTH(., i)
    View<const double, 1> cell_area;     // CELL_AREA(., i)
    View<const double, 1> thickness;     // LAYER_THICKNESS(., waterbody)

    // The cross-section of cell k: SURFACE_AREA at the surface.
    double area(std::int32_t k) const { return k == kt ? surface_area : cell_area(k); }
    // Width of the bed exposed by cell k: what its section narrows by below
    // it, the whole width in the bottom cell (or in a one-layer column).
    double exposed_bed(std::int32_t k) const {
        if (k == kb) return k == kt ? top_width : width(k);
        return (k == kt ? top_width : width(k)) - width(k + 1);
    }
};

// The column of segment i of waterbody jw with surface layer kt.
KineticColumn kinetic_column(const Model& m, std::int32_t jw, std::int32_t kt, std::int32_t i);

// Settling of a quantity c at velocity w (m/s) through the column, as a
// per-volume rate (units of c per second) into rate(kt .. kb):
//   surface cell   -w c(kt) B(top) / A(surface),
//   lower cell k    w (c(k-1) - c(k)) / H(k).
// The surface cell loses over its whole top width and receives nothing; a
// lower cell receives over its own width what falls from the cell above
// and loses over its own width. Times the cell volumes the column loses
// w c(k) (B(k) - B(k+1)) L in each cell (the bed that the cell exposes)
// and w c(kb) B(kb) L in the bottom cell, and nothing else: the sum over
// the column equals that loss to the bed to round-off.
void settling_rates(const KineticColumn& col, const View<const double, 1>& c, double w, View<double, 1> rate);

// The mass (units of c x m^3 per second) that the settling above carries to
// the bed of the column: w c(k) x exposed bed x L summed over the cells.
double settling_to_bed(const KineticColumn& col, const View<const double, 1>& c, double w);

}  // namespace zv
