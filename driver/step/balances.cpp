#include "driver/step/balances.h"

#include <cmath>

#include "driver/core/record_layout.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"

namespace zv {

// ---- Kernels ------------------------------------------------------------------
//
// The balances add up what the step left in the cells and what the boundary
// and source accounts recorded; they change nothing that the scheme reads.
// Content is sum(c V) over the cells that hold water at the end of the step,
// the surface cell at its new level: a scheme that conserves keeps
// content - (start + accounts) at round-off, step after step.

namespace {

double cell_volume(const ActiveCells& c, std::int32_t k, std::int32_t i) {
    return k == c.kt ? c.surface_area(i) * c.length(i) : c.cell_area(k, i) * c.length(i);
}

}  // namespace

double content_of_cells(const ActiveCells& cells, const View<const double, 2>& field) {
    double total = 0.0;
    for (std::int32_t i = cells.seg_up; i <= cells.seg_down; ++i) {
        double segment = 0.0;
        for (std::int32_t k = cells.kt; k <= cells.bottom_layer(i); ++k)
            segment += field(k, i) * cell_volume(cells, k, i);
        total += segment;
    }
    return total;
}

double sources_of_cells(const ActiveCells& cells, const View<const double, 2>& rate,
                        const View<const double, 2>& amount, double dlt) {
    double total = 0.0;
    for (std::int32_t i = cells.seg_up; i <= cells.seg_down; ++i)
        for (std::int32_t k = cells.kt; k <= cells.bottom_layer(i); ++k)
            total += (rate(k, i) * cell_volume(cells, k, i) + amount(k, i)) * dlt;
    return total;
}

double temporal_volume_change(const Balances& b, std::int32_t jb) {
    return b.VB_PRECIPITATION(jb) + b.VOLEV(jb) + b.VB_TRIBUTARY(jb) + b.VB_DISTRIBUTED(jb) +
           b.VB_WITHDRAWAL(jb) + b.VB_UP_HEAD(jb) + b.VB_DOWN_HEAD(jb) + b.VB_INFLOW(jb) + b.VB_OUTFLOW(jb);
}

double temporal_energy(const Balances& b, std::int32_t jb) {
    return b.BR_INITIAL_ENERGY(jb) + b.EB_EVAPORATION(jb) + b.EB_PRECIPITATION(jb) + b.EB_TRIBUTARY(jb) +
           b.EB_DISTRIBUTED(jb) + b.EB_WITHDRAWAL(jb) + b.EB_UP_HEAD(jb) + b.EB_DOWN_HEAD(jb) +
           b.EB_INFLOW(jb) + b.EB_OUTFLOW(jb) + b.EB_SURFACE(jb) + b.EB_SEDIMENT(jb) + b.EB_ICE(jb);
}

bool volume_error_beyond_bound(double spatial, double temporal, double bound) {
    return std::abs(spatial - temporal) > bound;
}

// ---- Adapter ------------------------------------------------------------------

namespace {

// The active cells of the current branch (KT, SEG_UP, SEG_DOWN as the sweep
// set them).
ActiveCells current_cells(const Model& m) {
    const Grid& g = m.grid;
    return ActiveCells{.surface_area = g.SURFACE_AREA_NEW,
                       .cell_area = g.CELL_AREA,
                       .length = g.SEG_LENGTH,
                       .bottom_layer = g.BOTTOM_LAYER,
                       .kt = m.run.KT,
                       .seg_up = m.run.SEG_UP,
                       .seg_down = m.run.SEG_DOWN};
}

// The volume part of waterbody jw: its branches' spatial and temporal
// changes into its sums, the warning of the run, and the percent error,
// formed anew after every branch.
void volume_balance(Model& m, std::int32_t jw) {
    RunControl& r = m.run;
    Balances& bal = m.bal;
    const bool on = m.opt.VOLUME_BALANCE_ON(jw);
    for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb) {
        set_current_branch(m, jw, jb);
        if (on) {
            bal.VOLSBR(jb) += bal.BR_VOLUME_CHANGE(jb);
            bal.VOLTBR(jb) = temporal_volume_change(bal, jb);
            bal.VOLSR(jw) += bal.VOLSBR(jb);
            bal.VOLTR(jw) += bal.VOLTBR(jb);
            if (r.VOLUME_WARNING_PENDING && volume_error_beyond_bound(bal.VOLSBR(jb), bal.VOLTBR(jb))) {
                write_warning(m, "(A,F0.3,3(:/A,E15.8,A))",
                              {io::val("Computational warning at Julian day = "), io::val(r.JDAY),
                               io::val("spatial change  ="), io::val(bal.VOLSBR(jb)), io::val(" m^3"),
                               io::val("temporal change ="), io::val(bal.VOLTBR(jb)), io::val(" m^3"),
                               io::val("volume error    ="), io::val(bal.VOLSBR(jb) - bal.VOLTBR(jb)),
                               io::val(" m^3")});
                r.VOLUME_WARNING_PENDING = false;
            }
        }
        if (bal.VOLSR(jw) != 0.0)
            bal.PERCENT_VOLUME_ERROR(jw) = (bal.VOLTR(jw) - bal.VOLSR(jw)) / bal.VOLSR(jw) * 100.0;
    }
}

void energy_balance(Model& m, std::int32_t jw) {
    Balances& bal = m.bal;
    bal.ESR(jw) = 0.0;
    bal.ETR(jw) = 0.0;
    for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb) {
        set_current_branch(m, jw, jb);
        bal.ETBR(jb) = temporal_energy(bal, jb);
        bal.ESBR(jb) = content_of_cells(current_cells(m), m.heat.T2);
        bal.ETR(jw) += bal.ETBR(jb);
        bal.ESR(jw) += bal.ESBR(jb);
    }
}

void mass_balance(Model& m, std::int32_t jw) {
    Balances& bal = m.bal;
    const Constituents& c = m.con;
    const double dlt = m.run.DLT;
    for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb) {
        set_current_branch(m, jw, jb);
        const ActiveCells cells = current_cells(m);
        for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            bal.CMBRS(jc, jb) = content_of_cells(cells, c.CONC_A.slice(jc));
            bal.CMBRT(jc, jb) += sources_of_cells(cells, c.CONC_SOURCE.slice(jc), c.CONC_SOURCE_B.slice(jc), dlt);
        }
    }
}

}  // namespace

void volume_energy_mass_balances(Model& m) {
    m.bal.VOLSR.fill(0.0);
    m.bal.VOLTR.fill(0.0);
    for_each_waterbody(m, [&](std::int32_t jw) {
        volume_balance(m, jw);
        if (m.opt.ENERGY_BALANCE_ON(jw)) energy_balance(m, jw);
        if (m.opt.MASS_BALANCE_ON(jw)) mass_balance(m, jw);
    });
}

}  // namespace zv
