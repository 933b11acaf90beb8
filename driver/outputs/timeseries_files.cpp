/*
 * Writes one line of flow, temperature and constituent values per station on the scheduled dates,
 * and holds the file handling that continued runs share. open_time_series_files checks the
 * stations first, since the records later look up waterbody and layer and give no message of their
 * own, then opens or repositions the files and writes the header where one is needed. Afterwards
 * run_wide_outputs drives the output step by step: time_series_records asks the schedule, and
 * write_station_record formats its values into TS_VALUE_TEXT before sending them out as one
 * record.
 */
#include "driver/outputs/timeseries_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "driver/core/message_text.h"
#include "driver/core/record_layout.h"
#include "driver/outputs/daily_temperatures.h"
#include "driver/outputs/output_schedules.h"
#include "driver/outputs/withdrawal_outputs.h"
#include "driver/state/model.h"

namespace zv {

namespace {

constexpr std::string_view kRecordWithIce = "(F10.3,10F10.2,1000A)";
constexpr std::string_view kRecordWithoutIce = "(F10.3,9F10.2,1000A)";
constexpr std::string_view kValueText = "(F10.2)";
// Must print the day as the records do, because a continued run compares the days in the file with
// its own start day in this form.
constexpr std::string_view kDayLayout = "(F10.3)";
// Short-wave radiation is printed 6 % above the value that reaches the water.
constexpr double kSronPrintFactor = 1.06;
// The title lines and the line of column names.
constexpr std::int32_t kHeaderLines = NTITLE_LINES + 1;

constexpr std::string_view kFixedColumns[] = {"    JDAY", "     DLT", "    ELWS", "      T2",
                                              "       Q", "    SRON", "      ET", "   DEPTH",
                                              "   WIDTH", "   SHADE"};
constexpr std::string_view kIceColumn = "   ICETH";

// One waterbody with ice gives the ice column to every station's file. write_header and
// write_station_record both depend on this answer, so the column name and its value come and go
// together.
bool any_ice(const Model& m) {
    const auto& ice = m.opt.ICE_ON;
    return std::any_of(ice.begin(), ice.end(), [](bool on) { return on; });
}

std::int32_t layer_in_grid(const Model& m, std::int32_t k) { return std::clamp(k, 1, m.dim.NLAYER); }

// Every station must lie in a waterbody, and a layer named by a negative
// depth must be a layer of the grid: the records look their values up there.
void check_stations(const Model& m) {
    const Outputs& o = m.out;
    for (std::int32_t j = 1; j <= m.dim.NTIMESERIES; ++j) {
        const std::int32_t s = o.TS_SEGS(j);
        if (waterbody_of_segment(m, s) == 0)
            (control_item("R107", "time-series station", j)
             << "segment " << s << " lies in no waterbody; a station must lie between the first "
                                   "and the last segment of a waterbody")
                .stop();
        const double depth = o.TS_DEPTHS(j);
        // The limits allow for the truncation in station_layer: with NLAYER = 30, -30.9 still
        // means layer 30, while -31 and -0.5 are refused because they would truncate to 31 and 0.
        if (depth < 0.0 && !(-depth >= 1.0 && -depth < m.dim.NLAYER + 1.0))
            (control_item("R108", "time-series station", j)
             << "depth " << depth << " names no layer; a negative depth names a layer from 1 to NLAYER = "
             << m.dim.NLAYER)
                .stop();
    }
}

void write_header(FileUnits& units, const Model& m, std::int32_t j, std::int32_t unit,
                  std::vector<io::Item>& names) {
    const Constituents& c = m.con;
    const Outputs& o = m.out;
    io::write(
        units, unit, "(A)",
        {io::cref_run(m.run.TITLE_LINES(1), static_cast<std::size_t>(m.run.TITLE_LINES.size()))});
    names.clear();
    for (std::string_view col : kFixedColumns) names.push_back(io::val(col));
    if (any_ice(m)) names.push_back(io::val(kIceColumn));
    for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) names.push_back(io::val(c.CONST_SHORT(c.ACTIVE_INDEX(p))));
    const std::int32_t w = waterbody_of_segment(m, o.TS_SEGS(j));
    for (std::int32_t i = 1; i <= o.DERIVED_COUNT(w); ++i)
        names.push_back(io::val(c.DERIVED_SHORT(o.DERIVED_LIST(i, w))));
    io::write(units, unit, "(1000(2X,A))", io::Items(names.data(), names.size()));
}

void write_station_record(Model& m, std::int32_t j, bool ice) {
    const Grid& g = m.grid;
    const Constituents& c = m.con;
    Outputs& o = m.out;
    const std::int32_t i = o.TS_SEGS(j);
    // The widened lookup supplies the surface layer, the exact one the radiation and the derived
    // list. At the border of two waterbodies they can differ.
    const std::int32_t around = waterbody_of_segment(m, i, true);
    const std::int32_t v = waterbody_of_segment(m, i);
    if (around < 1 || v < 1) return;  // not after the checks of the opening
    const std::int32_t kt = g.KTWB(around);
    const std::int32_t k = layer_in_grid(m, station_layer(m, j, i, kt));
    const std::int32_t kb = layer_in_grid(m, g.BOTTOM_LAYER(i));
    const std::int32_t ks = layer_in_grid(m, g.SEG_SURFACE_LAYER(i));

    std::size_t n = 0;
    // Each call fills the next cell of TS_VALUE_TEXT and raises n, so the calls below fix the
    // column order and n ends as the number of cells to write.
    auto text = [&](double x) { io::write_internal(o.TS_VALUE_TEXT(static_cast<std::int32_t>(++n)), kValueText, {io::val(x)}); };
    for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) {
        const std::int32_t jc = c.ACTIVE_INDEX(p);
        text(c.CONC(k, i, jc) * c.CONST_MULTIPLIER(jc));
    }
    for (std::int32_t e = 1; e <= m.dim.NEPIPHYTON; ++e) text(c.EPI_AREA(k, i, e));
    for (std::int32_t q = 1; q <= o.DERIVED_COUNT(v); ++q) {
        const std::int32_t d = o.DERIVED_LIST(q, v);
        text(c.DERIVED(k, i, d) * c.DERIVED_MULTIPLIER(d));
    }

    std::array<io::Item, 12> items;
    std::size_t count = 0;
    for (const io::Item& it : {io::val(m.run.JDAY), io::val(m.run.DLT), io::val(m.hyd.ELWS(i)),
                               io::val(m.heat.T2(k, i)), io::val(m.hyd.QC(i)),
                               io::val(m.bnd.SRON(v) * kSronPrintFactor), io::val(m.heat.ET(i)),
                               io::val(g.LAYER_BOTTOM_DEPTH(kb, i)), io::val(g.CELL_WIDTH(ks, i)),
                               io::val(m.heat.SHADE(i))})
        items[count++] = it;
    if (ice) items[count++] = io::val(m.heat.ICETH(i));
    items[count++] = io::cref_run(o.TS_VALUE_TEXT(1), n);
    io::write(m.units, o.TIMESERIES_UNITS(j), ice ? kRecordWithIce : kRecordWithoutIce,
              io::Items(items.data(), count));
}

}  // namespace

std::string time_series_file_name(const Text<72>& base, std::int32_t station) {
    const std::string_view b = base.view();
    std::size_t directory_end = 0;
    for (std::size_t p = 0; p < b.size(); ++p)
        if (b[p] == '/' || b[p] == '\\') directory_end = p + 1;
    const std::size_t dot = b.find('.', directory_end);
    // Without a "." the name is cut back to the directory part, so "out/run" gives "out/_1.opt".
    std::string name(b.substr(0, dot == std::string_view::npos ? directory_end : dot));
    name += '_';
    name += io::format("(I0)", {io::val(station)});
    name += ".opt";
    return name;
}

std::int32_t waterbody_of_segment(const Model& m, std::int32_t s, bool widened) {
    const Grid& g = m.grid;
    const std::int32_t widen = widened ? 1 : 0;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        const std::int32_t first_br = g.WB_FIRST_BRANCH(jw), last_br = g.WB_LAST_BRANCH(jw);
        if (first_br < 1 || last_br > m.dim.NBRANCH || first_br > last_br) continue;
        if (g.BR_FIRST_SEG(first_br) - widen <= s && s <= g.BR_LAST_SEG(last_br) + widen) return jw;
    }
    return 0;
}

std::int32_t station_layer(const Model& m, std::int32_t j, std::int32_t i, std::int32_t kt) {
    const double depth = m.out.TS_DEPTHS(j);
    if (depth < 0.0) {
        // The magnitude is truncated, so -3.7 names layer 3. It is compared with NLAYER while
        // still a double, because converting a value too large for the integer type is undefined.
        const double layer = std::trunc(-depth);
        return layer < m.dim.NLAYER ? static_cast<std::int32_t>(layer) : m.dim.NLAYER;
    }
    const Grid& g = m.grid;
    const std::int32_t kb = g.BOTTOM_LAYER(i);
    // Steps down from the surface layer while the layer's bottom is not below the depth. With
    // bottoms at 2, 4 and 6, a depth of 4 picks the third layer, since a bottom exactly at the
    // depth is passed; kb ends the search for greater depths.
    std::int32_t k = kt;
    while (k < kb && g.LAYER_BOTTOM_DEPTH(k, i) <= depth) ++k;
    return k;
}

bool reposition_output_file(FileUnits& units, int unit, const std::string& name,
                            const Reposition& how) {
    UnitFile& f = units.open(unit, name, OpenStatus::Append);
    f.rewind();
    if (f.at_end()) return false;
    Text<72> skipped;
    for (std::int32_t n = 0; n < how.header_lines; ++n) {
        if (f.at_end()) return true;
        io::read(units, unit, "(A72)", {io::ref(skipped)});
    }
    std::string_view layout = how.first_day_layout;
    while (!f.at_end()) {
        double day = 0.0;
        io::read(units, unit, layout, {io::ref(day)});
        layout = how.day_layout;
        // With replace_from 12.5, a record of day 12.5 stays when keep_equal is set and gives way
        // when it is not.
        const bool replaced = how.keep_equal ? day > how.replace_from : day >= how.replace_from;
        if (replaced) {
            // The read has already moved past the record, so one step back makes the next write
            // land on it.
            f.backspace();
            break;
        }
    }
    return true;
}

double printed_day(double jday, std::string_view layout) {
    // Printing and reading back rounds the day as the records do: 12.3456 under F10.3 becomes
    // 12.346. Compared unrounded, a restart day of 12.3456 would lie below its own record 12.346,
    // and that record would be replaced. A field that cannot be read back as a number leaves the
    // day as it is.
    const std::string text = io::format(layout, {io::val(jday)});
    double day = 0.0;
    if (io::detail::get_real(text, 0, day) != io::detail::FieldStatus::Ok) return jday;
    return day;
}

void open_time_series_files(Model& m) {
    if (!m.opt.TIME_SERIES_ON) return;
    check_stations(m);
    const Outputs& o = m.out;
    const Reposition continued{kHeaderLines, "(F10.3)", "(F10.0)", printed_day(m.run.JDAY, kDayLayout),
                               true};
    std::vector<io::Item> names;
    for (std::int32_t j = 1; j <= m.dim.NTIMESERIES; ++j) {
        const std::string name = file_name(time_series_file_name(o.TIME_SERIES_BASE_NAME, j));
        const std::int32_t unit = o.TIMESERIES_UNITS(j);
        if (m.run.RESTART_IN) {
            // True means the file already has lines, so the header is skipped; otherwise control
            // falls through to write_header, as in a fresh run.
            if (reposition_output_file(m.units, unit, name, continued)) continue;
        } else {
            m.units.open(unit, name, OpenStatus::Unknown);
        }
        write_header(m.units, m, j, unit, names);
    }
}

void time_series_records(Model& m) {
    if (!m.opt.TIME_SERIES_ON || !output_due(m, DatedOutput::TimeSeries)) return;
    const bool ice = any_ice(m);
    for (std::int32_t j = 1; j <= m.dim.NTIMESERIES; ++j) write_station_record(m, j, ice);
}

void run_wide_outputs(Model& m) {
    if (m.opt.TIME_SERIES_ON) {
        time_series_records(m);
        // Called whether or not a time-series date is due, because the daily sums need the steps
        // in between.
        daily_temperature_records(m);
    }
    withdrawal_records(m);
}

void close_run_wide_files(FileUnits& units, const Model& m) {
    const Outputs& o = m.out;
    // The units are gone through without looking at the output switches, so close has to accept a
    // unit that was not opened.
    for (std::int32_t unit : o.TIMESERIES_UNITS) units.close(unit);
    for (std::int32_t unit : {SURFACE_TEMPERATURE_UNIT, VOLUME_TEMPERATURE_UNIT, FLOW_TEMPERATURE_UNIT})
        units.close(unit);
    for (std::int32_t unit : o.SEG_OUTPUT_UNITS) units.close(unit);
}

}  // namespace zv
