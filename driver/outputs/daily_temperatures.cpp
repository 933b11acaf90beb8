/*
 * Tracks three temperatures per active segment through each model day and writes their maxima once
 * the whole day of JDAY changes. RESTART_IN decides which of the two opening functions acts, the
 * other returning at once. The opener must come before the first call of
 * daily_temperature_records, because it sets the DAY_STAMP that the day change is tested against.
 * DAY_STAMP and the DAILY_MAX arrays in Outputs carry the state from step to step.
 */
#include "driver/outputs/daily_temperatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "driver/core/print_values.h"
#include "driver/core/record_layout.h"
#include "driver/outputs/timeseries_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

struct DailyFile {
    std::int32_t unit;
    std::string_view name;
};

constexpr DailyFile kSurface{SURFACE_TEMPERATURE_UNIT, "SurfTemp.dat"};
constexpr DailyFile kVolume{VOLUME_TEMPERATURE_UNIT, "VoltTemp.dat"};
constexpr DailyFile kFlow{FLOW_TEMPERATURE_UNIT, "FlowTemp.dat"};
constexpr DailyFile kDailyFiles[] = {kSurface, kVolume, kFlow};

constexpr std::string_view kHeading = "(5X,'Jday',2X,'Seg',4X,'Temp')";
// Day 45, segment 7 and 18.25 fill columns 1 to 9, 12 to 14 and 16 to 23. The repeat count of 6
// leaves room for more values than the one written.
constexpr std::string_view kRecord = "(I9,2X,I3,6(1X,F8.3))";

void write_heading(FileUnits& units, std::int32_t unit) {
    io::write(units, unit, kHeading, io::Items{});
}

// The day of the new maxima, which start at 0 in every segment of the grid.
void start_daily_maxima(Model& m) {
    Outputs& o = m.out;
    const Grid& g = m.grid;
    o.DAY_STAMP = print::truncated(m.run.JDAY);
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) {
        // Runs over the whole branch rather than from CUS, so that a segment which becomes active
        // later also starts from 0. The bounds are clamped to the grid's segment numbers.
        const std::int32_t first = std::max(g.BR_FIRST_SEG(jb), 1);
        const std::int32_t last = std::min(g.BR_LAST_SEG(jb), m.dim.NSEGMENT);
        for (std::int32_t i = first; i <= last; ++i) {
            o.DAILY_MAX_SURFACE_T(i) = 0.0;
            o.DAILY_MAX_VOLUME_T(i) = 0.0;
            o.DAILY_MAX_FLOW_T(i) = 0.0;
        }
    }
}

// The record carries DAY_STAMP, the finished day, not the day of the current step.
void write_day(FileUnits& units, const Model& m, std::int32_t unit, std::int32_t i, double value) {
    io::write(units, unit, kRecord, {io::val(m.out.DAY_STAMP), io::val(i), io::val(value)});
}

}  // namespace

void open_daily_files_after_first_step(Model& m) {
    if (m.run.NIT != 1 || m.run.RESTART_IN) return;
    for (const DailyFile& f : kDailyFiles) {
        m.units.open(f.unit, std::string(f.name), OpenStatus::Unknown);
        write_heading(m.units, f.unit);
    }
    start_daily_maxima(m);
}

void open_daily_files_for_continued_run(Model& m) {
    if (!m.run.RESTART_IN) return;
    // F9.0 spans the same nine columns that kRecord gives the day, so the two must change
    // together. JDAY 45.7 gives the limit 45.
    const Reposition continued{1, "(F9.0)", "(F9.0)", std::trunc(m.run.JDAY), false};
    for (const DailyFile& f : kDailyFiles)
        if (!reposition_output_file(m.units, f.unit, std::string(f.name), continued))
            write_heading(m.units, f.unit);
    // The maxima of the day so far come from the restart file.
    m.out.DAY_STAMP = print::truncated(m.run.JDAY);
}

void daily_temperature_records(Model& m) {
    const Grid& g = m.grid;
    const Hydrodynamics& h = m.hyd;
    const View<double, 2>& t = h.T_HEAT;
    Outputs& o = m.out;
    const std::int32_t today = print::truncated(m.run.JDAY);
    // Decided once, so that all segments agree. From JDAY 45.9 to 46.1 the maxima of day 45 are
    // written; a step from 45.9 to 48.2 also writes only day 45, with no records for 46 and 47.
    const bool new_day = o.DAY_STAMP != today;

    // Own indices, not the branch sweep: the records read no current index.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        const std::int32_t kt = g.KTWB(jw);
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
            for (std::int32_t i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
                const double dx = g.SEG_LENGTH(i);
                double area = g.SURFACE_AREA_NEW(i);
                // Speed is a weight, so its sign is dropped; otherwise layers flowing in opposite
                // directions would cancel.
                double speed = std::abs(h.U(kt, i));
                double heat_volume = area * t(kt, i) * dx;
                double volume = area * dx;
                double heat_flow = area * t(kt, i) * speed;
                double flow = area * speed;
                for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k) {
                    area = g.CELL_AREA(k, i);
                    speed = std::abs(h.U(k, i));
                    heat_volume += area * t(k, i) * dx;
                    volume += area * dx;
                    heat_flow += area * t(k, i) * speed;
                    flow += area * speed;
                }
                // Example with dx 100: a top layer of area 20, 22 degrees, speed 0.1 over one of
                // area 30, 12 degrees, speed -0.05 gives 80000 / 5000 = 16.0 by volume and 62 /
                // 3.5 = 17.71 by flow.
                const double by_volume = volume != 0.0 ? heat_volume / volume : t(kt, i);
                const double by_flow = flow != 0.0 ? heat_flow / flow : by_volume;
                const double surface = m.heat.T2(kt, i);

                if (new_day) {
                    // Each old maximum is written before this step's value, the first of the new
                    // day, replaces it.
                    write_day(m.units, m, kSurface.unit, i, o.DAILY_MAX_SURFACE_T(i));
                    o.DAILY_MAX_SURFACE_T(i) = surface;
                    write_day(m.units, m, kVolume.unit, i, o.DAILY_MAX_VOLUME_T(i));
                    o.DAILY_MAX_VOLUME_T(i) = by_volume;
                    write_day(m.units, m, kFlow.unit, i, o.DAILY_MAX_FLOW_T(i));
                    o.DAILY_MAX_FLOW_T(i) = by_flow;
                } else {
                    o.DAILY_MAX_SURFACE_T(i) = std::max(o.DAILY_MAX_SURFACE_T(i), surface);
                    o.DAILY_MAX_VOLUME_T(i) = std::max(o.DAILY_MAX_VOLUME_T(i), by_volume);
                    o.DAILY_MAX_FLOW_T(i) = std::max(o.DAILY_MAX_FLOW_T(i), by_flow);
                }
            }
        }
    }
    // Once the whole pass has been written, so that the day moves on even
    // when the last branch has no active segment.
    if (new_day) o.DAY_STAMP = today;
}

}  // namespace zv
