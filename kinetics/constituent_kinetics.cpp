/*
 * Turns concentrations into rates of change for generic constituents, suspended solids, CBOD and
 * algae, cell by cell over the segments SEG_UP to SEG_DOWN. The first two build a column per
 * segment and leave settling to settling_rates, while CBOD and algae combine rate fields that have
 * to be filled beforehand. The segment loops run on the shared counter r.I, which stands one past
 * SEG_DOWN afterwards.
 */
#include "kinetics/constituent_kinetics.h"

#include <algorithm>
#include <cmath>

#include "driver/state/model.h"

namespace zv {

namespace {

constexpr double kTemperatureReference = 20.0;

}  // namespace

// A theta of 0 switches the temperature dependence off; pow would instead give 0 above the
// reference and infinity below it. With theta 1.1 and t = 22 the factor is 1.21.
double generic_temperature_factor(double theta, double t) {
    return theta == 0.0 ? 1.0 : std::pow(theta, t - kTemperatureReference);
}

// Explicitly stepped, a cell without settling goes from c to
// c (1 - D F dlt) - Z' dlt, which the cap on Z' keeps at or above 0 as long
// as D F dlt <= 1.
void generic_rates(const KineticColumn& col, const View<const double, 1>& c, const View<const double, 1>& t,
                   const GenericDecay& g, double dlt, View<double, 1> rate) {
    if (col.kb < col.kt) return;
    // Settling is put into rate first, and the loop then subtracts the decay from it.
    settling_rates(col, c, g.settling, rate);
    for (std::int32_t k = col.kt; k <= col.kb; ++k) {
        const double first = g.first_order * generic_temperature_factor(g.theta, t(k)) * c(k);
        double zero = g.zero_order;
        // With c = 1, dlt = 100 and first = 0.004, at most 0.01 - 0.004 = 0.006 is left for
        // zero-order decay, so a rate of 0.02 is cut to 0.006. A negative zero-order rate adds
        // mass and is not capped.
        if (zero > 0.0) zero = std::min(zero, std::max(0.0, c(k) / dlt - first));
        rate(k) -= zero + first;
    }
}

void GENERIC_CONSTITUENT_KINETICS(Model& m, std::int32_t b) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    const GenericDecay g{c.GEN_THETA(b), c.GEN_ZERO_DECAY(b), c.GEN_DECAY(b), c.GEN_SETTLING(b)};
    const View<const double, 2> conc = m.con.GENERIC.slice(b);
    View<double, 2> rate = m.con.GENERIC_SS.slice(b);
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const KineticColumn col = kinetic_column(m, r.CUR_WB, r.KT, r.I);
        generic_rates(col, conc.slice(r.I), m.heat.T2.slice(r.I), g, r.DLT, rate.slice(r.I));
    }
}

void SUSPENDED_SOLIDS_KINETICS(Model& m, std::int32_t j) {
    RunControl& r = m.run;
    const View<const double, 2> conc = m.con.SS.slice(j);
    View<double, 2> rate = m.con.SS_SS.slice(j);
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const KineticColumn col = kinetic_column(m, r.CUR_WB, r.KT, r.I);
        settling_rates(col, conc.slice(r.I), m.kin.SS_SETTLING(j), rate.slice(r.I));
    }
}

void CBOD_KINETICS(Model& m, std::int32_t g) {
    RunControl& r = m.run;
    Constituents& q = m.con;
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        // The rate is assigned, not added to, so whatever CBOD_SS held before is lost.
        for (std::int32_t k = r.KT; k <= m.grid.BOTTOM_LAYER(i); ++k)
            q.CBOD_SS(k, i, g) = -q.CBOD_DECAY_RATE(k, i, g) * q.CBOD(k, i, g);
    }
}

void ALGAL_KINETICS(Model& m, std::int32_t j) {
    RunControl& r = m.run;
    Constituents& q = m.con;
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        for (std::int32_t k = r.KT; k <= m.grid.BOTTOM_LAYER(i); ++k) {
            const double net =
                q.ALG_GROWTH(k, i, j) - q.ALG_RESPIRATION(k, i, j) - q.ALG_EXCRETION(k, i, j) - q.ALG_MORTALITY(k, i, j);
            // The net growth rate is multiplied by the concentration, but ALG_SETTLING is added as
            // it stands and so must already be a concentration rate with its sign.
            q.ALG_SS(k, i, j) = net * q.ALG(k, i, j) + q.ALG_SETTLING(k, i, j);
        }
    }
}

}  // namespace zv
