// The spreadsheet file: a header line naming the columns, then for every
// due day one row per quantity and layer: the quantity's name, the day, the
// depth of the layer's middle, and for each listed segment the elevation of
// the layer's middle and the value cell ("     m    " where the segment has
// no such layer).
#include <algorithm>

#include "driver/core/print_values.h"
#include "driver/outputs/profile_files.h"
#include "driver/outputs/timeseries_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

using io::cref;
using io::ref;
using io::val;
using output_files::ItemBuffer;

constexpr char kRowLayout[] = "(A38,2F10.3,1000(F10.3,A))";
// The day as the rows show it.
constexpr char kDayLayout[] = "(F10.3)";

// The cells of layers KT to the bottom of each listed segment from `field`
// times `factor`; the other cells keep their text.
void fill_cells(Model& m, const View<const double, 2>& field, double factor) {
    const std::int32_t w = m.run.CUR_WB;
    const std::int32_t kt = m.grid.KTWB(w);
    Outputs& o = m.out;
    for (std::int32_t j = 1; j <= o.SPREADSHEET_SEG_COUNT(w); ++j) {
        const std::int32_t s = o.SPREADSHEET_SEGS(j, w);
        for (std::int32_t k = kt; k <= m.grid.BOTTOM_LAYER(s); ++k)
            io::write_internal(o.SPREADSHEET_CELLS(k, j), "(F10.2)", {val(field(k, s) * factor)});
    }
}

// The rows of one quantity, layers KT to the deepest layer met so far.
void write_rows(Model& m, std::string_view name) {
    const std::int32_t w = m.run.CUR_WB;
    const Grid& g = m.grid;
    Outputs& o = m.out;
    const std::int32_t kt = g.KTWB(w);
    const std::int32_t nseg = o.SPREADSHEET_SEG_COUNT(w);
    const std::int32_t depth_seg = g.BR_LAST_SEG(g.WB_FIRST_BRANCH(w));
    View<double, 1> elevation = o.FILE_VALUES;
    for (std::int32_t k = kt; k <= g.WB_BOTTOM_LAYER(w); ++k) {
        ItemBuffer items(m);
        items.add(val(name));
        items.add(val(m.run.JDAY));
        items.add(val(-g.LAYER_MID_DEPTH(k, depth_seg)));
        for (std::int32_t j = 1; j <= nseg; ++j) {
            const std::int32_t s = o.SPREADSHEET_SEGS(j, w);
            elevation(j) = m.hyd.ELWS(s) - g.LAYER_MID_DEPTH(k, s);
            items.add(cref(elevation(j)));
            items.add(cref(o.SPREADSHEET_CELLS(k, j)));
        }
        io::write(m.units, o.SPREADSHEET_UNIT(w), kRowLayout, items.items());
    }
}

}  // namespace

void write_spreadsheet_header(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    Outputs& o = m.out;
    const std::int32_t nseg = o.SPREADSHEET_SEG_COUNT(w);
    for (std::int32_t j = 1; j <= nseg; ++j) {
        Text<12> digits;
        io::write_internal(digits, "(I0)", {val(o.SPREADSHEET_SEGS(j, w))});
        Text<8>& label = o.SPREADSHEET_LABELS(j);
        label = Text<8>("Seg_");
        const std::string_view d = digits.trimmed();
        std::copy_n(d.begin(), std::min<std::size_t>(d.size(), 4), label.data() + 4);
    }
    const io::Item items[] = {val("Constituent"), val("Julian_day"), val("Depth"),
                              print::run_of(o.SPREADSHEET_LABELS.view(), nseg, 1, 1)};
    io::write(m.units, o.SPREADSHEET_UNIT(w), "(A,27X,A,5X,A,1000(1X,'Elevation',2X,A7))",
              io::Items(items));
}

void reposition_spreadsheet_file(FileUnits& units, const Model& m) {
    const std::int32_t unit = m.out.SPREADSHEET_UNIT(m.run.CUR_WB);
    UnitFile& f = units.get(unit);
    f.rewind();
    if (f.at_end()) return;
    Text<1> header;
    io::read(units, unit, "(A)", {ref(header)});
    // The day of every data row stands in columns 39 to 48. The rows of the
    // restart day itself were written by the run that wrote the restart
    // file, and this run writes its next rows later: they are kept. The day
    // is compared as the rows print it, so that a restart day just past a
    // printed day keeps that day's rows too.
    const double restart_day = printed_day(m.run.JDAY, kDayLayout);
    for (;;) {
        if (f.at_end()) return;
        double day = 0.0;
        io::read(units, unit, "(38X,F10.0)", {ref(day)});
        if (day > restart_day) {
            f.backspace();
            return;
        }
    }
}

void write_dated_spreadsheet(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    Outputs& o = m.out;
    Grid& g = m.grid;
    const Constituents& c = m.con;
    o.SPREADSHEET_CELLS.fill(Text<10>("     m    "));
    for (std::int32_t j = 1; j <= o.SPREADSHEET_SEG_COUNT(w); ++j)
        g.WB_BOTTOM_LAYER(w) =
            std::max(g.WB_BOTTOM_LAYER(w), g.BOTTOM_LAYER(o.SPREADSHEET_SEGS(j, w)));

    fill_cells(m, m.hyd.T_HEAT, 1.0);
    write_rows(m, "Temperature       ");
    for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) {
        const std::int32_t jc = c.ACTIVE_INDEX(p);
        if (!o.CONST_PRINT(jc, w)) continue;
        fill_cells(m, c.CONC.slice(jc), c.CONST_MULTIPLIER(jc));
        write_rows(m, c.CONST_NAME(jc).view());
    }
    if (!m.opt.CONSTITUENTS_ON) return;
    for (std::int32_t j = 1; j <= o.DERIVED_COUNT(w); ++j) {
        const std::int32_t d = o.DERIVED_LIST(j, w);
        if (!o.DERIVED_PRINT(d, w)) continue;
        fill_cells(m, c.DERIVED.slice(d), c.DERIVED_MULTIPLIER(d));
        write_rows(m, c.DERIVED_NAME(d).view());
    }
}

}  // namespace zv
