#include "driver/step/stability_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/core/record_layout.h"
#include "driver/outputs/run_end.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

constexpr double kWaveFactor = 0.0005;  // internal-wave term of the stable step
constexpr double kRateFloor = 1e-20;    // keeps the stable step of a still cell finite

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
[[noreturn]] void non_finite_state(Model& m, const NonFiniteValue& cause) {
    m.run.I = cause.segment;
    surface_cell_warning(m, cause.segment);
    unstable_water_surface(m.units, m, &cause);
}

// The check of the cells of branch jb of waterbody jw, with the current
// indices of the branch set. Returns false when a negative surface thickness
// has ended the whole check.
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
        if (!std::isfinite(thickness))
            non_finite_state(m, {"surface layer thickness", thickness, i, 0});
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
            if (!std::isfinite(tau)) non_finite_state(m, {"stable timestep", tau, i, k});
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

}  // namespace

void stability_check(Model& m, double fraction) {
    // A negative surface thickness stops the sweep at its branch, whose
    // current indices stay set.
    for_each_branch(m, [&](std::int32_t jw, std::int32_t jb) { return check_branch(m, jw, jb, fraction); });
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

}  // namespace zv
