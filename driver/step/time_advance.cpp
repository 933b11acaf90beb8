#include "driver/step/time_advance.h"

#include <cmath>
#include <string>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/saved_state.h"
#include "inputs/calendar.h"

namespace zv {

namespace {

constexpr double kDaysPerSecond = 1.0 / SECONDS_PER_DAY;
constexpr double kStepGrowth = 1.1;      // the next step grows by at most 10 %
constexpr std::int32_t kSeasonOn = 300;  // the season flag is set above this day
constexpr std::int32_t kSeasonOff = 40;  // and cleared below this one

// The surface elevations, surface-cell distances and face thicknesses of one
// branch, one segment beyond each end, and the exchange at its internal
// heads and its concentrations moved to the next step. The current indices
// of the branch are set by the sweep.
void update_branch(Model& m, std::int32_t jw, std::int32_t jb) {
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    Constituents& c = m.con;
    const double dlt = m.run.DLT;
    const std::int32_t kt = g.KTWB(jw);
    const std::int32_t seg_up = g.CUS(jb);
    const std::int32_t seg_down = g.BR_LAST_SEG(jb);
    const double below_surface = kt < m.dim.NLAYER ? g.LAYER_THICKNESS(kt + 1, jw) : 0.0;
    const double slope_factor = g.BR_SLOPE_FACTOR(jb);

    for (std::int32_t i = seg_up - 1; i <= seg_down + 1; ++i) {
        h.ELWS(i) = g.LAYER_ELEVATION(kt, i) - h.Z(i) * slope_factor;
        g.SURFACE_CENTRE_DIST(i) = 0.5 * (g.SURFACE_THICKNESS(i) + below_surface);
        g.SURFACE_FACE_THICKNESS(i) = i <= seg_down
                                          ? 0.5 * (g.SURFACE_THICKNESS(i) + g.SURFACE_THICKNESS(i + 1))
                                          : g.SURFACE_THICKNESS(i);
    }

    const bool up_internal = g.UP_HEAD_INTERNAL(jb);
    const bool down_internal = g.DOWN_HEAD_INTERNAL(jb);
    if (up_internal) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(seg_up - 1); ++k) {
            h.UP_HEAD_VOLUME(k, jb) = h.UP_HEAD_FLOW(k, jb) * dlt;
            h.HEAD_LBR_6(k, jb) = h.HEAD_LBR_5(k, jb) * dlt;
        }
    }
    if (down_internal) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(seg_down + 1); ++k) {
            h.DOWN_HEAD_VOLUME(k, jb) = h.DOWN_HEAD_FLOW(k, jb) * dlt;
            h.HEAD_LBR_8(k, jb) = h.HEAD_LBR_7(k, jb) * dlt;
        }
    }

    // Constituent by constituent, so that each column is walked in storage order.
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        for (std::int32_t i = seg_up - 1; i <= seg_down + 1; ++i) {
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
                const double a = c.CONC_A(k, i, jc);
                c.CONC_B(k, i, jc) = a;
                c.CONC(k, i, jc) = a < 0.0 ? 0.0 : a;  // a negative new value is kept as 0
                c.CONC_SOURCE_B(k, i, jc) = 0.0;
            }
        }
    }

    if (up_internal) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(seg_up - 1); ++k)
            for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                h.HEAD_LCBR_2(k, jc, jb) = h.HEAD_LCBR_1(k, jc, jb) * dlt;
            }
    }
    if (down_internal) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(seg_down + 1); ++k)
            for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                h.HEAD_LCBR_4(k, jc, jb) = h.HEAD_LCBR_3(k, jc, jb) * dlt;
            }
    }
}

}  // namespace

void end_of_step_update(Model& m) {
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;

    h.CELL_SOURCE_FLOW.fill(0.0);
    m.heat.HEAT_SOURCE.fill(0.0);
    save_step_state(m, SavedPart::FlowField);
    save_step_state(m, SavedPart::SurfaceLayer);
    // The new temperatures; T_HEAT is on no saved list, so it may follow the saves.
    copy_whole_array(h.T_HEAT, m.heat.T2.view());
    copy_whole_array(g.SURFACE_THICKNESS_OLD.view(), g.SURFACE_THICKNESS.view());
    copy_whole_array(g.SURFACE_AREA.view(), g.SURFACE_AREA_NEW.view());
    copy_whole_array(g.SURFACE_AREA_FACE.view(), g.BHRKT1.view());

    for_each_branch(m, [&](std::int32_t jw, std::int32_t jb) {
        update_branch(m, jw, jb);
        // After the waterbody's last branch; one without branches keeps its ELKT.
        if (jb != g.WB_LAST_BRANCH(jw)) return;
        const std::int32_t last_seg = g.BR_LAST_SEG(jb);
        g.ELKT(jw) =
            g.LAYER_ELEVATION(g.KTWB(jw), last_seg) - h.Z(last_seg) * g.BR_SLOPE_FACTOR(g.WB_FIRST_BRANCH(jw));
    });
    // Taken once after every branch: the copies then hold what a copy after
    // each branch would leave after the last one.
    save_step_state(m, SavedPart::SurfaceFaces);
}

void time_advance(Model& m, double fraction) {
    RunControl& r = m.run;

    r.NIT += 1;
    r.ELAPSED_SEC += r.DLT;
    for (double& s : r.WB_ELAPSED_SEC) s += r.DLT;

    r.JDAY = r.ELAPSED_SEC * kDaysPerSecond;
    r.ELTMJD = r.JDAY - r.START_DAY;
    r.RUN_FINISHED = r.JDAY >= r.END_DAY;

    const double next = std::min(std::max(r.STEP_LIMIT * fraction, r.STEP_MIN), kStepGrowth * r.STEP_USED);
    r.DLTAV = (r.ELAPSED_SEC - r.START_DAY * SECONDS_PER_DAY) / r.NIT;

    // The smallest step of the run is the smallest next step chosen here:
    // the stable step with its safety fraction, as the cell KMIN, IMIN of the
    // step check is found by.
    if (next < r.MINDLT) {
        r.MINDLT = next;
        r.JDMIN = r.JDAY;
    }

    // At most one interval per step, and never past the listed intervals.
    const std::int32_t listed = std::min(r.STEP_DATE_COUNT, static_cast<std::int32_t>(r.STEP_DATE.size()));
    if (r.DLT_DATE_INDEX < listed && r.JDAY >= r.STEP_DATE(r.DLT_DATE_INDEX + 1)) r.DLT_DATE_INDEX += 1;

    const double step_max = r.STEP_MAX(r.DLT_DATE_INDEX);
    r.DLT = std::min(next, step_max);
    r.STEP_LIMIT = step_max / r.STEP_FRACTION(r.DLT_DATE_INDEX);

    if (std::trunc(r.JDAY) == static_cast<double>(r.NEXT_WHOLE_DAY)) {
        m.cal.DAY_COUNT += 1;
        r.NEXT_WHOLE_DAY += 1;
    }
    if (m.cal.DAY_COUNT > kSeasonOn) r.SEASON_FLAG = true;
    if (m.cal.DAY_COUNT < kSeasonOff) r.SEASON_FLAG = false;

    GREGORIAN_DATE(m.cal);
    io::write_internal(r.GDAY_TEXT, "(I3)", {io::val(m.cal.GDAY)});

    if (m.opt.CONSTITUENTS_ON) {
        if (r.KINETICS_INTERVAL < 1)
            fatal("control file zv_con.npt, record R116: the kinetics interval KINETICS_INTERVAL is " +
                  std::to_string(r.KINETICS_INTERVAL) + "; it must be at least 1");
        r.KINETICS_DUE = r.NIT % r.KINETICS_INTERVAL == 0;
    }
}

}  // namespace zv
