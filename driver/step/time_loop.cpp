#include "driver/step/time_loop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/outputs/daily_temperatures.h"
#include "driver/outputs/output_schedules.h"
#include "driver/outputs/run_end.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"
#include "driver/step/step_stages.h"
#include "driver/step/time_advance.h"
#include "inputs/input_series.h"
#include "output_pages/console_line.h"

namespace zv {

namespace {

constexpr double kWaveFactor = 0.0005;  // internal-wave term of the stable step
constexpr double kRateFloor = 1e-20;    // keeps the stable step of a still cell finite

// A value in a diagnostic: the shortest text that reads back to it.
std::string number_text(double x) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    return std::string(buf, end);
}

// The first computational warning of a surface cell that fails the check.
void surface_cell_warning(Model& m, std::int32_t i) {
    const RunControl& r = m.run;
    write_warning(m, "(A,F0.3,A,I0/A,F0.3,A,F0.3,A,F0.3,A)",
                  {io::val("Computational warning at Julian day = "), io::val(r.JDAY), io::val(" at segment "),
                   io::val(i), io::val("timestep = "), io::val(r.DLT),
                   io::val(" water surface deviation [Z] = "), io::val(m.hyd.Z(i)),
                   io::val(" m  layer thickness = "), io::val(m.grid.SURFACE_THICKNESS(i)), io::val(" m")});
}

// A negative surface-layer thickness at segment i: the step is halved, or
// at the minimum step the run ends.
void negative_surface_thickness(Model& m, std::int32_t i) {
    RunControl& r = m.run;
    r.I = i;
    surface_cell_warning(m, i);
    if (r.DLT <= r.STEP_MIN) unstable_water_surface(m.units, m);
    write_warning(m, "(A,I0/A,F0.3,A,F0.3,A,I0)",
                  {io::val("Negative surface layer thickness in segment "), io::val(i),
                   io::val("  time step reduced 90% to "), io::val(0.1 * r.DLT), io::val(" s on day "),
                   io::val(r.JDAY), io::val(" at iteration "), io::val(r.NIT)});
    m.hyd.STEP_COUNTS(r.KT, i) += 1.0;
    r.STEP_LIMIT = 0.5 * r.DLT;  // half the step, while the warning speaks of a tenth
}

// A surface thickness or a stable step that is not a number (or infinite)
// at segment i: the hydrodynamic state is lost, the run ends.
[[noreturn]] void non_finite_state(Model& m, std::int32_t i) {
    m.run.I = i;
    surface_cell_warning(m, i);
    unstable_water_surface(m.units, m);
}

// The check of the cells of branch jb of waterbody jw. Returns false when a
// negative surface thickness has ended the whole check.
bool check_branch(Model& m, std::int32_t jw, std::int32_t jb, double fraction) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const Options& o = m.opt;
    const std::int32_t kt = r.KT;
    const std::int32_t seg_up = g.CUS(jb);
    const std::int32_t seg_down = g.BR_LAST_SEG(jb);

    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const double thickness = g.SURFACE_THICKNESS(i);
        if (thickness < 0.0) {
            negative_surface_thickness(m, i);
            return false;
        }
        if (!std::isfinite(thickness)) non_finite_state(m, i);
    }

    const bool diffusion_terms = o.STEP_DIFFUSION_TERMS_ON(jw);
    const bool wave_term = o.STEP_WAVE_TERM_ON(jw);
    const bool vertical_term = diffusion_terms && !o.VERTICAL_IMPLICIT(jw);
    const double horizontal_coeff = 2.0 * std::max(o.HORIZ_EDDY_VISCOSITY(jw), o.HORIZ_DIFFUSIVITY(jw));
    const double dlt = r.DLT;
    bool any_cell = false;

    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        if (kb < kt) continue;
        any_cell = true;
        const double dx = g.SEG_LENGTH(i);
        const double horizontal = diffusion_terms ? horizontal_coeff / (dx * dx) : 0.0;
        const double wave =
            wave_term ? std::sqrt(std::abs(h.RHO(kb, i) - h.RHO(kt, i)) * GRAVITY * g.LAYER_BOTTOM_DEPTH(kb, i) *
                                  kWaveFactor)
                      : 0.0;
        for (std::int32_t k = kt; k <= kb; ++k) {
            double flux_sum = 0.0;
            double area = 0.0;
            double thickness = 0.0;
            if (k == kt) {
                flux_sum = std::abs(h.U(kt, i - 1)) * g.BHRKT1(i - 1) + std::abs(h.U(kt, i)) * g.BHRKT1(i) +
                           std::abs(h.W(kt, i)) * g.INTERFACE_WIDTH(kt, i) * dx +
                           std::abs(g.SURFACE_AREA(i) - g.SURFACE_AREA_NEW(i)) * dx / dlt +
                           std::abs(h.CELL_SOURCE_FLOW(kt, i));
                area = g.SURFACE_AREA_NEW(i);
                thickness = g.SURFACE_THICKNESS(i);
            } else {
                flux_sum = std::abs(h.U(k, i - 1)) * g.BHR(k, i - 1) + std::abs(h.U(k, i)) * g.BHR(k, i) +
                           (std::abs(h.W(k - 1, i)) * g.INTERFACE_WIDTH(k - 1, i) +
                            std::abs(h.W(k, i)) * g.INTERFACE_WIDTH(k, i)) *
                               dx +
                           std::abs(h.CELL_SOURCE_FLOW(k, i));
                area = g.CELL_AREA(k, i);
                thickness = g.LAYER_THICKNESS(k, jw);
            }
            const double vertical =
                vertical_term ? 2.0 * h.EDDY_VISCOSITY(k, i) / (thickness * thickness) : 0.0;
            const double tau =
                1.0 / ((0.5 * flux_sum / area + wave) / dx + horizontal + vertical + kRateFloor);
            if (!std::isfinite(tau)) non_finite_state(m, i);
            if (r.STEP_LIMIT > tau) {
                r.KLOC = k;
                r.ILOC = i;
                r.STEP_LIMIT = tau;
                if (r.MINDLT > tau * fraction) {
                    r.KMIN = k;
                    r.IMIN = i;
                }
            }
        }
    }

    if (o.STEP_COUNTS_ON(jw)) {
        double& count = h.STEP_COUNTS(r.KLOC, r.ILOC);
        count += 1.0;
        const double whole = std::trunc(count);
        if (any_cell && whole > r.STEP_COUNTS_MAX) {
            r.KLIM = r.KLOC;
            r.ILIM = r.ILOC;
            r.STEP_COUNTS_MAX = static_cast<std::int32_t>(whole);
        }
    }
    return true;
}

// A step that cannot move model time on (zero, negative, not a number or
// below the resolution of the clock) would repeat for ever.
void require_advancing_step(const Model& m) {
    const RunControl& r = m.run;
    if (r.ELAPSED_SEC + r.DLT > r.ELAPSED_SEC) return;
    fatal("time step DLT = " + number_text(r.DLT) + " s on day " + number_text(r.JDAY) +
          " does not advance the model time; control record R002 gives the smallest step STEP_MIN = " +
          number_text(r.STEP_MIN) + " s, which must be above 0");
}

}  // namespace

PassInterval remember_interval(const Model& m) {
    const RunControl& r = m.run;
    const std::int32_t i = r.DLT_DATE_INDEX;
    if (i < 1 || i > static_cast<std::int32_t>(r.STEP_MAX.size()))
        fatal("step interval index DLT_DATE_INDEX = " + std::to_string(i) + " lies outside the step lists (1 to " +
              std::to_string(r.STEP_MAX.size()) + ")");
    const PassInterval interval{r.STEP_FRACTION(i), r.STEP_MAX(i)};
    if (!(interval.fraction > 0.0 && interval.fraction <= 1.0))
        fatal("control record R005: the safety fraction of step interval " + std::to_string(i) + " is " +
              number_text(interval.fraction) + "; it must lie above 0 and at most 1");
    if (!(interval.step_max > 0.0 && std::isfinite(interval.step_max)))
        fatal("control record R004: the largest step of step interval " + std::to_string(i) + " is " +
              number_text(interval.step_max) + " s; it must be above 0");
    if (!(r.STEP_MIN >= 0.0 && std::isfinite(r.STEP_MIN)))
        fatal("control record R002: the smallest step is " + number_text(r.STEP_MIN) + " s; it must be 0 or more");
    return interval;
}

void cap_step_at_next_input(Model& m) {
    RunControl& r = m.run;
    const double bound = (r.NEXT_INPUT_DAY - r.JDAY) * SECONDS_PER_DAY + 1.0;
    r.DLT = std::min(r.DLT, bound);
    r.DLT_TAKEN = r.DLT;
    if (r.DLT != bound) r.STEP_USED = r.DLT;
}

void clear_pass_accumulators(Model& m) {
    m.bnd.BR_STRUCTURE_INFLOW.fill(0.0);
    m.bnd.BR_STRUCTURE_INFLOW_T.fill(0.0);
    m.bnd.BR_STRUCTURE_INFLOW_C.fill(0.0);
    m.hyd.JUNCTION_SIDE_FLOW.fill(0.0);
    m.hyd.JUNCTION_MOMENTUM.fill(0.0);
}

void stability_check(Model& m, double fraction) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        r.CUR_WB = jw;
        r.KT = g.KTWB(jw);
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
            r.CUR_BR = jb;
            if (!check_branch(m, jw, jb, fraction)) return;
        }
    }
}

bool accept_step(Model& m, double fraction) {
    RunControl& r = m.run;
    if (r.STEP_LIMIT >= r.DLT) return true;
    if (r.DLT <= r.STEP_MIN) return true;  // at the minimum step, whatever the limit says
    r.DLT = r.STEP_LIMIT * fraction;
    if (r.DLT <= r.STEP_MIN) {
        write_warning(m, "(A,F0.3/A,F0.3,A)",
                      {io::val("Computational warning at Julian day = "), io::val(r.JDAY),
                       io::val(" timestep = "), io::val(r.DLT), io::val(" sec")});
        r.DLT = r.STEP_MIN;
    }
    return false;
}

void restore_rejected_step(Model& m, const PassInterval& interval) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    HydraulicElements& e = m.elem;

    copy_whole_array(h.Z.view(), h.Z_SAVED.view());
    copy_whole_array(h.U, h.U_SAVED.view());
    copy_whole_array(h.W, h.W_SAVED.view());
    copy_whole_array(h.EDDY_VISCOSITY, h.EDDY_VISCOSITY_SAVED.view());
    h.CELL_SOURCE_FLOW.fill(0.0);
    h.FRICTION_TERM.fill(0.0);
    copy_whole_array(g.SEG_SURFACE_LAYER.view(), h.SEG_SURFACE_LAYER_SAVED.view());
    copy_whole_array(g.SURFACE_WIDTH.view(), h.SURFACE_WIDTH_SAVED.view());
    r.STEP_USED = r.DLT;
    for (std::int32_t i = 1; i <= m.dim.NSEGMENT; ++i) g.SURFACE_VOLUME(i) = g.SURFACE_AREA(i) * g.SEG_LENGTH(i);
    copy_whole_array(g.SURFACE_CENTRE_DIST.view(), h.SURFACE_CENTRE_DIST_SAVED.view());
    copy_whole_array(g.SURFACE_FACE_THICKNESS.view(), h.SURFACE_FACE_THICKNESS_SAVED.view());
    r.STEP_LIMIT = interval.step_max / interval.fraction;
    if (m.opt.PIPES_ON) {
        copy_whole_array(e.CULVERT_DEPTH.view(), e.CULVERT_DEPTH_SAVED.view());
        copy_whole_array(e.CULVERT_DEPTH_OLD.view(), e.CULVERT_DEPTH_OLD_SAVED.view());
        copy_whole_array(e.CULVERT_VELOCITY.view(), e.CULVERT_VELOCITY_SAVED.view());
        copy_whole_array(e.CULVERT_VELOCITY_OLD.view(), e.CULVERT_VELOCITY_OLD_SAVED.view());
        copy_whole_array(e.CULVERT_LAST_FLOW.view(), e.CULVERT_LAST_FLOW_SAVED.view());
        copy_whole_array(e.CULVERT_LAST_SUBSTEP.view(), e.CULVERT_LAST_SUBSTEP_SAVED.view());
    }
    r.NV += 1;
}

void dated_outputs(Model& m) {
    open_daily_files_after_first_step(m);
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        m.run.CUR_WB = jw;
        waterbody_dated_outputs(m);
        if (output_due(m, DatedOutput::Screen, jw)) {
            m.run.KT = m.grid.KTWB(jw);
            SCREEN_PROGRESS_LINE(m);
        }
    }
    run_dated_outputs(m);
}

void step_after_inputs(Model& m) {
    cap_step_at_next_input(m);
    const PassInterval interval = remember_interval(m);

    // Re-entry point of a rejected step.
    for (;;) {
        require_advancing_step(m);
        clear_pass_accumulators(m);
        hydraulic_elements_in_step(m);
        branch_sources_and_sinks(m);
        hydrodynamics(m);
        stability_check(m, interval.fraction);
        if (accept_step(m, interval.fraction)) break;
        restore_rejected_step(m, interval);
    }

    layer_depths(m);
    heat_pass(m);
    constituent_pass(m);
    layer_and_segment_addition(m);
    layer_and_segment_subtraction(m);
    balances(m);

    end_of_step_update(m);
    time_advance(m, interval.fraction);

    dated_outputs(m);
    restart_output(m);
}

void time_step(Model& m) {
    RunControl& r = m.run;
    if (r.JDAY >= r.NEXT_INPUT_DAY) ADVANCE_INPUT_SERIES(m, r.NEXT_INPUT_DAY);
    INTERPOLATE_INPUT_SERIES(m);
    step_after_inputs(m);
}

void time_loop(Model& m) {
    while (!m.run.RUN_FINISHED) time_step(m);
}

}  // namespace zv
