// The vector-plot file: free-form records. The header holds the titles and
// the grid tables; every due day adds the date and surface layer, the
// surface deviations, and the layer elevations and the horizontal and
// vertical velocities of every layer from KT down, segment by segment, over
// the whole waterbody.
#include <algorithm>

#include "driver/core/print_values.h"
#include "driver/outputs/profile_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

using io::cref;
using io::val;
using output_files::ItemBuffer;

// Layers KT to NLAYER of every segment i1..i2 of `field`, in one statement.
void write_layers(Model& m, std::int32_t unit, const View<const double, 2>& field, std::int32_t kt,
                  std::int32_t i1, std::int32_t i2) {
    ItemBuffer items(m);
    for (std::int32_t i = i1; i <= i2; ++i)
        items.add(output_files::column(field, kt, m.dim.NLAYER, i));
    io::write_free(m.units, unit, items.items());
}

}  // namespace

void write_vector_header(FileUnits& units, const Model& m) {
    const std::int32_t unit = m.out.VECTOR_UNIT(m.run.CUR_WB);
    const Grid& g = m.grid;
    io::write_free(units, unit, {cref(m.run.TITLE_LINES.view())});
    io::write_free(
        units, unit,
        {cref(g.LAYER_THICKNESS.view()), cref(g.BOTTOM_LAYER.view()), cref(g.BR_FIRST_SEG.view()),
         cref(g.BR_LAST_SEG.view()), cref(g.SEG_LENGTH.view())});
}

void write_dated_vector_plot(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    const std::int32_t unit = m.out.VECTOR_UNIT(w);
    const Grid& g = m.grid;
    const Hydrodynamics& h = m.hyd;
    const std::int32_t kt = g.KTWB(w);
    const std::int32_t first_br = g.WB_FIRST_BRANCH(w), last_br = g.WB_LAST_BRANCH(w);
    const std::int32_t i1 = g.BR_FIRST_SEG(first_br), i2 = g.BR_LAST_SEG(last_br);

    // 1: the day, the date text, the year, KT and the first segment of each branch.
    Text<13> date;
    std::copy_n(m.cal.MONTH_NAME.data(), 9, date.data());
    std::copy_n(m.run.GDAY_TEXT.data(), 3, date.data() + 9);
    date[12] = ',';
    io::write_free(m.units, unit,
                   {val(m.run.JDAY), val(date), val(m.cal.CALENDAR_YEAR), val(kt),
                    print::run_of(g.BR_FIRST_SEG.view(), last_br - first_br + 1, 1, first_br)});

    // 2: the surface deviations, all with the first branch's slope factor.
    View<double, 1> z = m.out.FILE_VALUES;
    const double factor = g.BR_SLOPE_FACTOR(first_br);
    std::int32_t n = 0;
    for (std::int32_t i = i1; i <= i2; ++i) z(++n) = h.Z(i) * factor;
    io::write_free(m.units, unit, {print::run_of(z, n, 1, 1)});

    // 3 to 5: layer elevations, U, W.
    write_layers(m, unit, g.LAYER_ELEVATION, kt, i1, i2);
    write_layers(m, unit, h.U, kt, i1, i2);
    write_layers(m, unit, h.W, kt, i1, i2);
}

}  // namespace zv
