/*
 * Turns the state at the start of a step into the decay, sorption, light, growth and settling
 * rates of one branch. The small functions work on one cell or one column and hold no state;
 * KINETIC_RATE_TERMS feeds them from the model and stores their results in the constituent arrays
 * and numbered flux slots. Its passes must keep their order: the oxygen switches set first are
 * read by the phosphate settling and the algal respiration, and the sorbed fractions set third
 * decide the phosphate the algae can use. The temperature multipliers are only read here, so they
 * must already be filled for the same cells.
 */
#include "kinetics/rate_terms.h"

#include <algorithm>
#include <cmath>

#include "driver/state/model.h"

namespace zv {

namespace {

constexpr double kTemperatureReference = 20.0;  // deg C of the decay rates given
constexpr double kSupplyGuard = 1e-20;          // keeps the nutrient caps finite without algae

}  // namespace

// The third switch does not depend on do_limit. With a limit of 0.1 and oxygen at 0.05 the result
// is 0, 1, 1: nitrification stops and denitrification runs, while organic matter still decays.
OxygenSwitches oxygen_switches(double oxygen, double do_limit) {
    return {step_switch(oxygen - do_limit), step_switch(do_limit - oxygen), step_switch(oxygen - kOxygenPresentLimit)};
}

// At 20 degrees the power is 1 and the rate is k itself. With theta = 1.047, 30 degrees gives
// 1.047^10, about 1.58 times k.
double cbod_decay_rate(double present, double k, double theta, double t) {
    return present * k * std::pow(theta, t - kTemperatureReference);
}

// The exact test for zero also avoids 0 / 0 when the concentration is zero as well.
double half_saturation(double c, double half) { return half == 0.0 ? 1.0 : c / (half + c); }

// Each cell receives the demand of the bed it exposes; the sum over the
// column is the demand of the whole bed when the multipliers are 1.
void sediment_oxygen_demand(const KineticColumn& col, double s, const View<const double, 1>& tmult,
                            View<double, 1> rate) {
    const std::int32_t kt = col.kt, kb = col.kb;
    if (kb < kt) return;
    // A single layer exposes its whole top width as bed, so no width below it is subtracted.
    if (col.one_layer) {
        rate(kt) = col.top_width * s / col.surface_area * tmult(kt);
        return;
    }
    // The width differences telescope. With a top width of 100 and widths of 80 and 50 below, the
    // three cells take 20, 30 and 50, which add up to 100.
    rate(kt) = (col.top_width - col.width(kt + 1)) * s / col.surface_area * tmult(kt);
    for (std::int32_t k = kt + 1; k <= kb - 1; ++k)
        rate(k) = (col.width(k) - col.width(k + 1)) * s / col.cell_area(k) * tmult(k);
    if (kb > kt) rate(kb) = col.width(kb) * s / col.cell_area(kb) * tmult(kb);
}

// For non-negative inputs the two sorbed fractions add up to less than 1, so some phosphate stays
// dissolved. With kp = 0.1, tiss = 20 and no iron, d = 0.1 / 3 and the solids hold 2/3.
PhosphateSorption phosphate_sorption(double kp, double tiss, double fe, double fe_settling, double ss_settling_sum) {
    PhosphateSorption p;
    const double d = kp / (1.0 + kp * (tiss + fe));
    p.on_iron = d * fe;
    p.on_solids = d * tiss;
    p.settling = d * ss_settling_sum + fe_settling * p.on_iron;
    return p;
}

// What leaves cell k - 1 per second, out(k-1) x P(k-1) x A(k-1) L, arrives
// in cell k as in(k) x P(k-1) x A(k) L: the two are equal by construction.
void sorbed_phosphate_settling(const KineticColumn& col, const View<const double, 1>& factor,
                               const View<const double, 1>& oxic, View<double, 1> in, View<double, 1> out) {
    const std::int32_t kt = col.kt;
    if (col.kb < kt) return;
    // The caller passes the same storage as factor and out, so a cell's factor is lost once its
    // out is written. This works because each step reads only the factor of its own cell.
    out(kt) = factor(kt) * col.top_width / col.surface_area * oxic(kt);
    in(kt) = 0.0;
    for (std::int32_t k = kt + 1; k <= col.kb; ++k) {
        out(k) = factor(k) / col.thickness(k) * oxic(k);
        // Needs the finished coefficient of the cell above, oxic switch included, so the loop must
        // run downwards.
        in(k) = out(k - 1) * col.area(k - 1) / col.area(k);
    }
}

CellLight cell_light(double top, double extinction, double depth, double thickness) {
    return cell_light(top, std::exp(-top), extinction, depth, thickness);
}

CellLight cell_light(double top, double exp_top, double extinction, double depth, double thickness) {
    CellLight c;
    // Example: top = 2, extinction = 0.5 and depth = thickness = 2 give bottom = 2 exp(-1) = 0.736
    // and a factor of 2.718 x (0.479 - 0.135) / 1 = 0.93.
    c.bottom = top * std::exp(-extinction * depth);
    c.exp_bottom = std::exp(-c.bottom);
    if (extinction == 0.0)
        c.factor = kSteeleE * top * exp_top * depth / thickness;
    else
        c.factor = kSteeleE * (c.exp_bottom - exp_top) / (extinction * thickness);
    return c;
}

AlgalCell algal_cell(const AlgalGroup& a, double light, double p, double n, double si, double po4, double alg,
                     double rise, double fall, double tmult, double present, double dlt) {
    AlgalCell c;
    c.light = light;
    c.p = half_saturation(p, a.p_half);
    c.n = half_saturation(n, a.n_half);
    c.si = half_saturation(si, a.si_half);
    // The scarcest resource alone sets growth; the factors are not multiplied. Light 0.6 and
    // phosphorus 0.5 give 0.5, not 0.3.
    const double limit = std::min({c.light, c.si, c.n, c.p});
    const double g1 = tmult * a.max_growth * limit;
    // Caps growth so that one step takes up no more phosphate or nitrogen than the cell holds.
    // With po4 = 0.001, dlt = 1000, a fraction of 0.005 and alg = 2, the cap is 0.001 / 10 = 1e-4
    // per second. It still applies when a half-saturation of 0 switches the limitation factor off.
    // Silica has no such cap.
    const double g2 = std::min(po4 / (dlt * a.p_fraction * alg + kSupplyGuard),
                               n / (dlt * a.n_fraction * alg + kSupplyGuard));
    c.growth = std::min(g1, g2);
    c.respiration = tmult * a.max_resp * present;
    // Mortality grows with heat: near 0 in the cold (rise 0, fall 1), max_mort where both limbs
    // are near 1, and twice that in great heat (rise 1, fall 0).
    c.mortality = (rise - fall + 1.0) * a.max_mort;
    // Bounded by growth, so it must follow it; in darkness both are zero.
    c.excretion = std::min(c.growth, (1.0 - c.light) * a.max_excr * tmult);
    return c;
}

// Falling algae: the settling of settling_rates. Rising algae: each cell
// gives its algae to the cell above through its own width and takes what
// the cell below gives; the surface cell keeps what it receives and the
// bottom cell receives nothing, so the column's content does not change.
void algal_settling(const KineticColumn& col, const View<const double, 1>& alg, double w, View<double, 1> rate) {
    const std::int32_t kt = col.kt, kb = col.kb;
    if (kb < kt) return;
    if (w >= 0.0) {
        settling_rates(col, alg, w, rate);
        return;
    }
    // Here w is negative, so -w is the upward speed and the gain is positive.
    rate(kt) = kb > kt ? -w * alg(kt + 1) * col.width(kt + 1) * col.length / col.surface_volume : 0.0;
    for (std::int32_t k = kt + 1; k <= kb; ++k) {
        const double h = col.thickness(k);
        // Dividing by h x width(k) spreads the arriving mass over this cell's volume. With alg 4
        // and width 50 below, and alg 2, width 100 and h = 2 here, gain and loss are both 1 and
        // the rate is 0.
        const double from_below = k < kb ? alg(k + 1) * col.width(k + 1) / (h * col.width(k)) : 0.0;
        rate(k) = -w * (from_below - alg(k) / h);
    }
}

void KINETIC_RATE_TERMS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const KineticsStorage& s = m.kinetics;
    const Dimensions& dim = m.dim;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    // Flux numbers count from 1, the slice array from 0.
    const auto slot = [&](int f) { return q.KFLUX_RATE_SLICE[static_cast<std::size_t>(f - 1)]; };

    // Pass 1: oxygen switches and decay rates.
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        for (std::int32_t k = kt; k <= m.grid.BOTTOM_LAYER(i); ++k) {
            const OxygenSwitches o = oxygen_switches(q.DO(k, i), c.DO_LIMIT);
            q.OXIC_SWITCH(k, i) = o.oxic;
            q.ANOXIC_SWITCH(k, i) = o.anoxic;
            q.OXYGEN_PRESENT(k, i) = o.present;
            const double om = s.ORGANIC_TMULT(k, i);
            slot(69)(k, i) = c.SED_DECAY(jw) * s.SEDIMENT_TMULT(k, i) * q.SEDIMENT(k, i) * o.present;
            slot(15)(k, i) = o.oxic * c.NH4_DECAY(jw) * s.NITRIFICATION_TMULT(k, i) * q.NH4(k, i);
            slot(27)(k, i) = o.anoxic * c.NO3_DECAY(jw) * s.DENITRIFICATION_TMULT(k, i) * q.NO3(k, i);
            slot(42)(k, i) = o.present * c.LDOM_DECAY(jw) * om * q.LDOM(k, i);
            slot(44)(k, i) = o.present * c.RDOM_DECAY(jw) * om * q.RDOM(k, i);
            slot(47)(k, i) = o.present * c.LPOM_DECAY(jw) * om * q.LPOM(k, i);
            slot(49)(k, i) = o.present * c.RPOM_DECAY(jw) * om * q.RPOM(k, i);
            slot(43)(k, i) = o.present * c.LDOM_TO_RDOM(jw) * om * q.LDOM(k, i);
            slot(48)(k, i) = o.present * c.LPOM_TO_RPOM(jw) * om * q.LPOM(k, i);
            double cbod = 0.0;
            for (std::int32_t g = 1; g <= dim.NCBOD; ++g) {
                const double rate = cbod_decay_rate(o.present, c.CBOD_DECAY(g), c.CBOD_THETA(g), m.heat.T2(k, i));
                // The stored group value is a coefficient per second; slot 54 takes the sum
                // already multiplied by the concentrations.
                q.CBOD_DECAY_RATE(k, i, g) = rate;
                cbod += rate * q.CBOD(k, i, g);
            }
            slot(54)(k, i) = cbod;
        }
    }

    // Pass 2: sediment oxygen demand.
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        // The oxygen switch is not applied to slot 73, so whoever uses this demand must apply it.
        sediment_oxygen_demand(col, c.SOD(i), s.SEDIMENT_TMULT.slice(i), slot(73).slice(i));
    }

    // Pass 3: solids and phosphate sorption. The settling factor of each
    // cell is kept in the slot of its outgoing coefficient until the column
    // is complete.
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const std::int32_t kb = m.grid.BOTTOM_LAYER(i);
        View<double, 2> out = slot(2);
        for (std::int32_t k = kt; k <= kb; ++k) {
            double tiss = 0.0, ss_settling = 0.0;
            for (std::int32_t g = 1; g <= dim.NSOLIDS; ++g) {
                tiss += q.SS(k, i, g);
                ss_settling += c.SS_SETTLING(g) * q.SS(k, i, g);
            }
            q.TISS(k, i) = tiss;
            const PhosphateSorption p =
                phosphate_sorption(c.PO4_PARTITION(jw), tiss, q.FE(k, i), c.FE_SETTLING(jw), ss_settling);
            q.PO4_SORBED_FE(k, i) = p.on_iron;
            q.PO4_SORBED_SS(k, i) = p.on_solids;
            out(k, i) = p.settling;
        }
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        sorbed_phosphate_settling(col, out.slice(i), q.OXIC_SWITCH.slice(i), slot(1).slice(i), out.slice(i));
    }

    // Pass 4: algae, group by group.
    for (std::int32_t j = 1; j <= dim.NALGAE; ++j) {
        const AlgalGroup a{c.ALG_MAX_GROWTH(j), c.ALG_MAX_RESP(j), c.ALG_MAX_EXCR(j), c.ALG_MAX_MORT(j),
                           c.ALG_P_HALF_SAT(j), c.ALG_N_HALF_SAT(j), c.ALG_SI_HALF_SAT(j), c.ALG_P_FRACTION(j),
                           c.ALG_N_FRACTION(j)};
        for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
            const std::int32_t i = r.I;
            const KineticColumn col = kinetic_column(m, jw, kt, i);
            if (col.kb < kt) continue;
            // Relative light depends on the group's saturation value, so top and its exponential
            // start afresh for each group and segment.
            double top = (1.0 - c.SURFACE_ABSORPTION(jw)) * m.bnd.SRON(jw) * m.heat.SHADE(i) / c.ALG_LIGHT_SAT(j);
            double exp_top = std::exp(-top);
            for (std::int32_t k = kt; k <= col.kb; ++k) {
                double e = c.EXT_WATER(jw) + c.EXT_POM(jw) * (q.LPOM(k, i) + q.RPOM(k, i));
                // When this option is on, algae and solids add nothing to the extinction; only the
                // water and particulate organic matter terms count.
                if (!m.opt.WB_SERIES_ON(jw)) {
                    for (std::int32_t g = 1; g <= dim.NALGAE; ++g) e += c.EXT_ALG(g) * q.ALG(k, i, g);
                    double ss = 0.0;
                    for (std::int32_t g = 1; g <= dim.NSOLIDS; ++g) ss += q.SS(k, i, g);
                    e += c.EXT_SS(jw) * ss;
                }
                const CellLight light = k == kt
                                            ? cell_light(top, exp_top, e, col.surface_depth, col.surface_thickness_old)
                                            : cell_light(top, exp_top, e, col.thickness(k), col.thickness(k));
                // Hands the light on to the next cell, so the layers must be visited from the
                // surface down.
                top = light.bottom;
                exp_top = light.exp_bottom;
                // Only unsorbed phosphate enters the limitation factor, whereas the supply cap
                // receives the whole PO4.
                const double available = (1.0 - (q.PO4_SORBED_SS(k, i) + q.PO4_SORBED_FE(k, i))) * q.PO4(k, i);
                const AlgalCell x =
                    algal_cell(a, light.factor, available, q.NH4(k, i) + q.NO3(k, i), q.DSI(k, i), q.PO4(k, i),
                               q.ALG(k, i, j), s.ALG_TMULT_RISE(k, i, j), s.ALG_TMULT_FALL(k, i, j),
                               s.ALG_TMULT(k, i, j), q.OXYGEN_PRESENT(k, i), r.DLT);
                q.ALG_LIGHT_LIMIT(k, i, j) = x.light;
                q.ALG_P_LIMIT(k, i, j) = x.p;
                q.ALG_N_LIMIT(k, i, j) = x.n;
                q.ALG_SI_LIMIT(k, i, j) = x.si;
                q.ALG_GROWTH(k, i, j) = x.growth;
                q.ALG_RESPIRATION(k, i, j) = x.respiration;
                q.ALG_MORTALITY(k, i, j) = x.mortality;
                q.ALG_EXCRETION(k, i, j) = x.excretion;
            }
            // Works on the whole column at once, since a cell's rate depends on its neighbours'
            // algae.
            algal_settling(col, q.ALG.slice(j).slice(i), c.ALG_SETTLING_VELOCITY(j),
                           q.ALG_SETTLING.slice(j).slice(i));
        }
    }
}

}  // namespace zv
