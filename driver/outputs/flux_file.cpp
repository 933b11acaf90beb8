// The kinetic-flux file: for every due day and every flux the waterbody
// selects, the sums since its last flux output turned into amounts per
// day, written as a text grid over the snapshot segments (with the title
// lines at the head of each page, pages counted over all waterbodies) or
// as one unformatted record of the whole flux table.
#include <algorithm>
#include <span>

#include "driver/core/print_values.h"
#include "driver/outputs/profile_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

using io::cref;
using io::val;

constexpr double kSecondsPerDay = 86400.0;
constexpr std::int32_t kPageLines = 72;

// The cells of one flux grid row run on over as many lines as the segment
// line above them, so that any number of snapshot segments can be written.
constexpr char kRowLayout[] = "(1X,I2,2000A:/(3X,2000A))";

// Applies `cell` to every active cell of the waterbody's branches.
template <class F>
void each_active_cell(const Model& m, std::int32_t w, F cell) {
    const Grid& g = m.grid;
    const std::int32_t kt = g.KTWB(w);
    for (std::int32_t br = g.WB_FIRST_BRANCH(w); br <= g.WB_LAST_BRANCH(w); ++br)
        for (std::int32_t i = g.CUS(br); i <= g.BR_LAST_SEG(br); ++i)
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) cell(k, i);
}

void write_text_grid(Model& m, std::int32_t f) {
    const std::int32_t w = m.run.CUR_WB;
    const std::int32_t unit = m.out.FLUX_UNIT(w);
    Outputs& o = m.out;
    const Grid& g = m.grid;
    const View<const double, 3> kflux = m.con.KFLUX;
    const std::int32_t kt = g.KTWB(w);
    const std::int32_t npos = o.SNAPSHOT_SEG_COUNT(w);
    const std::int32_t nlayer = m.dim.NLAYER;

    for (std::int32_t p = 1; p <= npos; ++p) {
        const std::int32_t s = o.SNAPSHOT_SEGS(p, w);
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(s); ++k)
            io::write_internal(o.CELL_TEXT(k, p), "(F10.2)", {val(kflux(k, s, f) * 0.001)});
    }
    if (o.FLUX_PAGE_NEW) {
        io::write(m.units, unit, "(/(A72))", {cref(m.run.TITLE_LINES.view())});
        o.FLUX_LINE_COUNT = nlayer - kt + 14;
        o.FLUX_PAGE_NEW = false;
    }
    o.FLUX_LINE_COUNT += nlayer - kt + 6;
    o.FLUX_PAGE_NEW = o.FLUX_LINE_COUNT > kPageLines;

    Text<10> month;
    std::copy_n(m.cal.MONTH_NAME.data(), 9, month.data());
    Text<62> title(" hours           ");
    std::copy_n(m.con.KFLUX_NAME(f).data(), 45, title.data() + 17);
    const double jday = m.run.JDAY;
    io::write(
        m.units, unit, "(/3(A,I0),A,F0.2,A/)",
        {val(month), val(m.cal.GDAY), val(", "), val(m.cal.CALENDAR_YEAR), val("   Julian Date = "),
         val(print::truncated(jday)), val(" days "), val(print::hours_of(jday)), val(title)});
    io::write(m.units, unit, "(3X,2000I10)",
              {print::run_of(o.SNAPSHOT_SEGS.view(), npos, 1, 1, w)});
    for (std::int32_t k = kt; k <= o.SNAPSHOT_MAX_BOTTOM(w); ++k)
        io::write(m.units, unit, kRowLayout,
                  {val(k), print::run_of(o.CELL_TEXT.view(), npos, nlayer, k, 1)});
}

// The whole flux table, 64-bit reals in storage order (layer fastest, then
// segment, then flux), in the byte order of the machine.
void write_binary_record(FileUnits& units, const Model& m) {
    const Array<double, 3>& kflux = m.con.KFLUX;
    units.get(m.out.FLUX_UNIT(m.run.CUR_WB))
        .write_unformatted(std::span<const char>(reinterpret_cast<const char*>(kflux.data()),
                                                 kflux.size() * sizeof(double)));
}

}  // namespace

void write_dated_fluxes(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    Constituents& c = m.con;
    View<double, 3> kflux = c.KFLUX;
    const std::int32_t nflux = c.FLUX_SELECTED_COUNT(w);
    // Sums over no time at all are no amounts: they stay 0 rather than
    // becoming infinite.
    const double elapsed = m.run.WB_ELAPSED_SEC(w);
    const double per_second = elapsed > 0.0 ? 1.0 / elapsed : 0.0;
    m.out.CELL_TEXT.fill(Text<10>());
    for (std::int32_t j = 1; j <= nflux; ++j) {
        const std::int32_t f = c.FLUX_SELECTED(j, w);
        each_active_cell(m, w, [&](std::int32_t k, std::int32_t i) {
            kflux(k, i, f) = kflux(k, i, f) * per_second * kSecondsPerDay;
        });
        if (m.opt.FLUX_ASCII(w))
            write_text_grid(m, f);
        else
            write_binary_record(m.units, m);
    }
    m.run.WB_ELAPSED_SEC(w) = 0.0;
    for (std::int32_t j = 1; j <= nflux; ++j) {
        const std::int32_t f = c.FLUX_SELECTED(j, w);
        // Only the sums belong to the output: the rates are the kinetics'
        // own and are read again on the steps before the next kinetics
        // step, whether a flux output is written or not.
        each_active_cell(m, w, [&](std::int32_t k, std::int32_t i) { kflux(k, i, f) = 0.0; });
    }
}

}  // namespace zv
