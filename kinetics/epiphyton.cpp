/*
 * Computes the limitation, the rates and the explicit update of the attached plant groups.
 * epiphyton_pass goes down each column from the surface, carrying the light at the bottom of one
 * cell to the top of the next, gives each cell to the kernel epiphyton_cell and stores the factors
 * and rates it returns. The whole step does this and the update in one pass; the split form stores
 * the rates first and updates later through the same epiphyton_next and bed_factor. Using both
 * forms in one step would advance the biomass twice.
 */
#include "kinetics/epiphyton.h"

#include <algorithm>
#include <cmath>

#include "driver/state/model.h"
#include "kinetics/kinetic_column.h"
#include "kinetics/rate_terms.h"

namespace zv {

namespace {

// Keeps the supply caps finite where biomass or nutrient fraction is 0. The cap is then too large
// to limit anything: a nutrient of 0.1 gives 0.1 / 1e-20 = 1e19.
constexpr double kSupplyGuard = 1e-20;

}  // namespace

// Falls from 1 on bare walls to one half where area equals half: an area of 5 with a half of 15
// gives 1 - 5 / 20 = 0.75.
double epiphyton_crowding(double area, double half) {
    const double sum = area + half;
    return sum > 0.0 ? 1.0 - area / sum : 0.0;
}

EpiphytonCell epiphyton_cell(const EpiphytonGroup& e, double light, double p, double n, double si, double po4,
                             double c, double section, double perimeter, double rise, double fall, double tmult,
                             double present, double bed_factor, double dlt) {
    EpiphytonCell x;
    x.light = light;
    x.p = half_saturation(p, e.p_half);
    x.n = half_saturation(n, e.n_half);
    x.si = half_saturation(si, e.si_half);
    // The cell length cancels between volume and wetted area, so cross-section over perimeter is
    // enough: 2 g/m^3 in 100 m^2 with 50 m wetted gives 4 g/m^2. The perimeter must not be 0.
    x.area = c * section / perimeter;
    // The scarcest resource alone governs growth; the factors are not multiplied together. Light
    // 0.8, silica 1, nitrogen 0.5 and phosphorus 0.6 give 0.5.
    const double g1 =
        e.max_growth * tmult * std::min({x.light, x.si, x.n, x.p}) * epiphyton_crowding(x.area, e.area_half);
    // The growth rate that would use up the cell's nitrogen in one step: 0.1 g/m^3 over 100 s at a
    // fraction of 0.08 and a biomass of 5 gives 0.1 / 40 = 0.0025 per second. The phosphorus cap
    // takes the whole phosphate, while the limitation factor above takes the available part.
    const double gn = n / (dlt * e.n_fraction * c + kSupplyGuard);
    const double gp = po4 / (dlt * e.p_fraction * c + kSupplyGuard);
    x.growth = std::min(g1, std::min(gn, gp));
    x.respiration = e.max_resp * tmult * present;
    x.mortality = e.max_mort * (rise - fall + 1.0);
    // Excretion rises as light becomes limiting and vanishes at a light factor of 1. It is held to
    // the final growth, so it has to be computed after the supply caps.
    x.excretion = std::min(e.max_excr * (1.0 - x.light) * tmult, x.growth);
    x.next = epiphyton_next(c, x.growth, x.respiration, x.mortality, x.excretion, e.burial, bed_factor, dlt);
    return x;
}

double epiphyton_next(double c, double growth, double respiration, double mortality, double excretion,
                      double burial, double bed_factor, double dlt) {
    // The rates act on the biomass at the start of the step: c = 2, dlt = 100 s and a net rate of
    // 2e-5 per second give 2 + 100 x 2 x 2e-5 = 2.004.
    return c + dlt * c * (growth - respiration - mortality - excretion - burial * bed_factor);
}

namespace {

// The bed of a cell per unit volume: B(top) / A(surface) at the surface,
// 1 / H(k) below.
double bed_factor(const KineticColumn& col, std::int32_t k) {
    // Both forms are bed width over cross-section; below the surface the section is width times
    // thickness, so the width cancels.
    return k == col.kt ? col.top_width / col.surface_area : 1.0 / col.thickness(k);
}

// The limitation and rates of group e in the branch's cells, and with
// `advance` the biomass at the end of the step.
void epiphyton_pass(Model& m, std::int32_t e, bool advance) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const KineticsStorage& s = m.kinetics;
    const Dimensions& dim = m.dim;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    const EpiphytonGroup g{c.EPI_MAX_GROWTH(e), c.EPI_MAX_RESP(e), c.EPI_MAX_EXCR(e), c.EPI_MAX_MORT(e),
                           c.EPI_BURIAL(e),     c.EPI_P_HALF_SAT(e), c.EPI_N_HALF_SAT(e), c.EPI_SI_HALF_SAT(e),
                           c.EPI_AREA_HALF_SAT(e), c.EPI_P_FRACTION(e), c.EPI_N_FRACTION(e)};

    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        // A segment whose bottom layer lies above KT has no cells.
        if (col.kb < kt) continue;
        // Light entering the column relative to the group's saturating light, after surface
        // absorption and shading. Its exponential is kept beside it so that each cell can reuse
        // the one found at the bottom of the cell above.
        double top = (1.0 - c.SURFACE_ABSORPTION(jw)) * m.bnd.SRON(jw) * m.heat.SHADE(i) / c.EPI_LIGHT_SAT(e);
        double exp_top = std::exp(-top);
        // In either case the surface cell counts its whole top width as bed, so the width of the
        // next layer is not subtracted from its perimeter.
        const bool one_layer = col.one_layer || col.kb == kt;
        for (std::int32_t k = kt; k <= col.kb; ++k) {
            double ss = 0.0;
            for (std::int32_t j = 1; j <= dim.NSOLIDS; ++j) ss += q.SS(k, i, j);
            // Each algal group has its own extinction coefficient, whereas the solids are summed
            // first and share one. The epiphyton do not add to the extinction.
            double alg = 0.0;
            for (std::int32_t j = 1; j <= dim.NALGAE; ++j) alg += c.EXT_ALG(j) * q.ALG(k, i, j);
            const double ext = c.EXT_WATER(jw) + c.EXT_SS(jw) * ss + c.EXT_POM(jw) * (q.LPOM(k, i) + q.RPOM(k, i)) + alg;
            const bool surface = k == kt;
            const CellLight light = surface
                                        ? cell_light(top, exp_top, ext, col.surface_depth, col.surface_thickness_old)
                                        : cell_light(top, exp_top, ext, col.thickness(k), col.thickness(k));
            // The next cell starts from this light, so the layers must be taken in order from the
            // surface down.
            top = light.bottom;
            exp_top = light.exp_bottom;

            double section = 0.0, perimeter = 0.0, bed = 0.0;
            if (surface) {
                section = col.surface_area;
                perimeter = (one_layer ? col.top_width : col.top_width - col.width(kt + 1)) +
                            2.0 * col.surface_thickness_old;
            } else {
                section = col.cell_area(k);
                // The wetted perimeter is the ledge by which the section narrows plus the two side
                // walls: widths of 50 and 40 m with a thickness of 2 m give 10 + 4 = 14 m.
                perimeter = col.width(k) - col.width(k + 1) + 2.0 * col.thickness(k);
            }
            bed = bed_factor(col, k);
            // The sorbed amounts are fractions of PO4 and are withheld from the limitation: 0.2 on
            // solids and 0.1 on iron leave 0.7 of it.
            const double available = (1.0 - (q.PO4_SORBED_SS(k, i) + q.PO4_SORBED_FE(k, i))) * q.PO4(k, i);
            const EpiphytonCell x = epiphyton_cell(
                g, light.factor, available, q.NH4(k, i) + q.NO3(k, i), q.DSI(k, i), q.PO4(k, i), q.EPIPHYTON(k, i, e),
                section, perimeter, s.EPI_TMULT_RISE(k, i, e), s.EPI_TMULT_FALL(k, i, e), s.EPI_TMULT(k, i, e),
                q.OXYGEN_PRESENT(k, i), bed, r.DLT);
            q.EPI_LIGHT_LIMIT(k, i, e) = x.light;
            q.EPI_P_LIMIT(k, i, e) = x.p;
            q.EPI_N_LIMIT(k, i, e) = x.n;
            q.EPI_SI_LIMIT(k, i, e) = x.si;
            q.EPI_AREA(k, i, e) = x.area;
            q.EPI_GROWTH(k, i, e) = x.growth;
            q.EPI_RESPIRATION(k, i, e) = x.respiration;
            q.EPI_EXCRETION(k, i, e) = x.excretion;
            q.EPI_MORTALITY(k, i, e) = x.mortality;
            // Stored with the other rates so that advance_epiphyton needs no coefficients of the
            // group.
            q.EPI_LOSS(k, i, e) = g.burial;
            // Without advance the new value is dropped, and the nutrient kinetics still see the
            // biomass from which these rates were computed.
            if (advance) q.EPIPHYTON(k, i, e) = x.next;
        }
    }
}

}  // namespace

void EPIPHYTON_KINETICS(Model& m, std::int32_t e) { epiphyton_pass(m, e, true); }

void epiphyton_rates(Model& m, std::int32_t e) { epiphyton_pass(m, e, false); }

// Relies on epiphyton_rates having run for this group over the same segments in this step.
// Biomass, column geometry and DLT must be unchanged since then, or the result departs from that
// of the single pass.
void advance_epiphyton(Model& m, std::int32_t e) {
    RunControl& r = m.run;
    Constituents& q = m.con;
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, r.CUR_WB, r.KT, i);
        for (std::int32_t k = r.KT; k <= col.kb; ++k)
            q.EPIPHYTON(k, i, e) = epiphyton_next(q.EPIPHYTON(k, i, e), q.EPI_GROWTH(k, i, e),
                                                  q.EPI_RESPIRATION(k, i, e), q.EPI_MORTALITY(k, i, e),
                                                  q.EPI_EXCRETION(k, i, e), q.EPI_LOSS(k, i, e),
                                                  bed_factor(col, k), r.DLT);
    }
}

}  // namespace zv
