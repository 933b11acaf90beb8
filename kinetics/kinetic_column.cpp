/*
 * Gathers the geometry of one segment into a column and works out how matter settles through it.
 * kinetic_column copies the scalars and slices the layer arrays, and the settling functions then
 * need nothing else from the model. settling_rates and settling_to_bed describe the same loss, one
 * per cell volume and the other as mass reaching the bed, so a change to one has to be matched in
 * the other.
 */
#include "kinetics/kinetic_column.h"

#include <algorithm>
#include <cstddef>

#include "driver/state/model.h"

namespace zv {

void clear_segments(View<double, 2> a, std::int32_t first, std::int32_t last, std::int32_t nlayer) {
    if (last < first || nlayer < 1) return;
    // The layer index runs fastest, so full-length columns lie end to end: 30 layers of segments 2
    // to 5 are one run of 120 values.
    if (a.extent(1) == nlayer) {
        double* const start = &a(1, first);
        std::fill(start, start + static_cast<std::ptrdiff_t>(nlayer) * (last - first + 1), 0.0);
        return;
    }
    for (std::int32_t i = first; i <= last; ++i)
        for (std::int32_t k = 1; k <= nlayer; ++k) a(k, i) = 0.0;
}

KineticColumn kinetic_column(const Model& m, std::int32_t jw, std::int32_t kt, std::int32_t i) {
    const Grid& g = m.grid;
    KineticColumn c;
    c.kt = kt;
    c.kb = g.BOTTOM_LAYER(i);
    c.one_layer = g.ONE_LAYER(i);
    c.top_width = g.CELL_WIDTH(g.SEG_SURFACE_LAYER(i), i);
    c.surface_area = g.SURFACE_AREA(i);
    c.surface_thickness_old = g.SURFACE_THICKNESS_OLD(i);
    c.surface_depth = g.LAYER_BOTTOM_DEPTH(kt, i);
    c.surface_volume = g.SURFACE_VOLUME(i);
    c.length = g.SEG_LENGTH(i);
    c.width = g.CELL_WIDTH.slice(i);
    c.cell_area = g.CELL_AREA.slice(i);
    c.thickness = g.LAYER_THICKNESS.slice(jw);
    return c;
}

void settling_rates(const KineticColumn& col, const View<const double, 1>& c, double w, View<double, 1> rate) {
    if (col.kb < col.kt) return;
    rate(col.kt) = -w * c(col.kt) * col.top_width / col.surface_area;
    // Only the difference between neighbours matters: 5 above 3 at w = 1e-5 m/s and H = 2 m gives
    // a gain of 1e-5 x 2 / 2 = 1e-5.
    for (std::int32_t k = col.kt + 1; k <= col.kb; ++k) rate(k) = w * (c(k - 1) - c(k)) / col.thickness(k);
}

double settling_to_bed(const KineticColumn& col, const View<const double, 1>& c, double w) {
    double sum = 0.0;
    for (std::int32_t k = col.kt; k <= col.kb; ++k) sum += w * c(k) * col.exposed_bed(k) * col.length;
    return sum;
}

}  // namespace zv
