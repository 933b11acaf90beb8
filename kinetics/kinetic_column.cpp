#include "kinetics/kinetic_column.h"

#include "driver/state/model.h"

namespace zv {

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
    for (std::int32_t k = col.kt + 1; k <= col.kb; ++k) rate(k) = w * (c(k - 1) - c(k)) / col.thickness(k);
}

double settling_to_bed(const KineticColumn& col, const View<const double, 1>& c, double w) {
    double sum = 0.0;
    for (std::int32_t k = col.kt; k <= col.kb; ++k) sum += w * c(k) * col.exposed_bed(k) * col.length;
    return sum;
}

}  // namespace zv
