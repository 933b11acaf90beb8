/*
 * Adds the pools of each active cell up into totals, in one walk over the waterbodies, their
 * branches and their segments. For each column a first pass over the layers turns the algal rates
 * into areal production, and a second sums the groups and writes the totals, some of which are
 * read back in the same cell to form others. The rates and concentrations are taken as they stand
 * at the call. The loop indices are those of RunControl, shared with the rest of the model, and
 * DOM_SUM and POM_SUM are left in the kinetics storage as well.
 */
#include "kinetics/derived_constituents.h"

#include <cstdint>

#include "driver/state/model.h"
#include "kinetics/oxygen.h"

namespace zv {

namespace {

constexpr double kSecondsPerDay = 86400.0;

}  // namespace

void DERIVED_CONSTITUENTS(Model& m) {
    RunControl& r = m.run;
    Constituents& q = m.con;
    const KineticCoefficients& c = m.kin;
    const Grid& g = m.grid;
    const Dimensions& d = m.dim;
    KineticsStorage& s = m.kinetics;
    // Production is built with += below, so without this clearing it would carry over from one
    // call to the next.
    q.ALG_PRODUCTION.fill(0.0);
    q.ALG_TOTAL.fill(0.0);
    q.TSS.fill(0.0);
    q.CHLA.fill(0.0);

    for (r.CUR_WB = 1; r.CUR_WB <= d.NWBODY; ++r.CUR_WB) {
        const std::int32_t jw = r.CUR_WB;
        r.KT = g.KTWB(jw);
        const std::int32_t kt = r.KT;
        const bool salt = m.opt.SALT_WATER(jw);
        for (r.CUR_BR = g.WB_FIRST_BRANCH(jw); r.CUR_BR <= g.WB_LAST_BRANCH(jw); ++r.CUR_BR) {
            for (r.I = g.CUS(r.CUR_BR); r.I <= g.BR_LAST_SEG(r.CUR_BR); ++r.I) {
                const std::int32_t i = r.I;
                const std::int32_t kb = g.BOTTOM_LAYER(i);
                for (std::int32_t k = kt; k <= kb; ++k) {
                    const double h = k == kt ? g.SURFACE_THICKNESS_OLD(i) : g.LAYER_THICKNESS(k, jw);
                    double net = 0.0;
                    for (std::int32_t j = 1; j <= d.NALGAE; ++j)
                        net += (q.ALG_GROWTH(k, i, j) - q.ALG_RESPIRATION(k, i, j)) * q.ALG(k, i, j);
                    // Net growth per volume becomes a daily rate per area: 1e-5 g/m^3/s through a
                    // cell 2 m thick gives 1e-5 x 2 x 86400 = 1.728 g/m^2/day.
                    q.ALG_PRODUCTION(k, i) += net * h * kSecondsPerDay;
                }
                for (std::int32_t k = kt; k <= kb; ++k) {
                    const double dom = q.LDOM(k, i) + q.RDOM(k, i);
                    const double pom = q.LPOM(k, i) + q.RPOM(k, i);
                    s.DOM_SUM(k, i) = dom;
                    s.POM_SUM(k, i) = pom;
                    double alg = 0.0, alg_c = 0.0, alg_n = 0.0, alg_p = 0.0, chla = 0.0;
                    for (std::int32_t j = 1; j <= d.NALGAE; ++j) {
                        const double a = q.ALG(k, i, j);
                        alg += a;
                        alg_c += a * c.ALG_C_FRACTION(j);
                        alg_n += a * c.ALG_N_FRACTION(j);
                        alg_p += a * c.ALG_P_FRACTION(j);
                        // The ratio is algae per chlorophyll, so it divides and must not be 0: a
                        // biomass of 2 at a ratio of 0.1 gives 20.
                        chla += a / c.ALG_CHLA_RATIO(j);
                    }
                    double cbod = 0.0, cbod_c = 0.0, cbod_n = 0.0, cbod_p = 0.0;
                    for (std::int32_t n = 1; n <= d.NCBOD; ++n) {
                        const double b = q.CBOD(k, i, n);
                        cbod += b;
                        cbod_c += b * c.CBOD_C_RATIO(n);
                        cbod_n += b * c.CBOD_N_RATIO(n);
                        cbod_p += b * c.CBOD_P_RATIO(n);
                    }
                    q.ALG_TOTAL(k, i) = alg;
                    // CBOD counts as dissolved matter and algae as particulate, here and in the
                    // nitrogen and phosphorus sums. DOC and POC must be set before TOC reads them.
                    q.DOC(k, i) = dom * c.OM_C_FRACTION(jw) + cbod_c;
                    q.POC(k, i) = pom * c.OM_C_FRACTION(jw) + alg_c;
                    q.TOC(k, i) = q.DOC(k, i) + q.POC(k, i);
                    q.DOP(k, i) = dom * c.OM_P_FRACTION(jw) + cbod_p;
                    q.DON(k, i) = dom * c.OM_N_FRACTION(jw) + cbod_n;
                    q.POP(k, i) = pom * c.OM_P_FRACTION(jw) + alg_p;
                    q.PON(k, i) = pom * c.OM_N_FRACTION(jw) + alg_n;
                    q.TOP(k, i) = q.DOP(k, i) + q.POP(k, i);
                    q.TON(k, i) = q.DON(k, i) + q.PON(k, i);
                    q.TKN(k, i) = q.TON(k, i) + q.NH4(k, i);
                    // Organic matter and algae are converted to oxygen by the ratio; CBOD is added
                    // as it is, being an oxygen demand already.
                    q.OXYGEN_DEMAND(k, i) = c.O2_OM_RATIO(jw) * (dom + pom + alg) + cbod;
                    q.TP(k, i) = q.TOP(k, i) + q.PO4(k, i);
                    q.TN(k, i) = q.TON(k, i) + q.NH4(k, i) + q.NO3(k, i);
                    q.DO_PERCENT_SAT(k, i) =
                        q.DO(k, i) / OXYGEN_SATURATION(m.heat.T2(k, i), q.TDS(k, i), q.PRESSURE_FACTOR, salt) * 100.0;
                    q.CHLA(k, i) = chla;
                    q.TSS(k, i) = alg + q.TISS(k, i) + pom;
                }
            }
        }
    }
    // The loops leave the indices one past their last pass.
    --r.CUR_WB;
    if (d.NWBODY > 0) {
        --r.CUR_BR;
        --r.I;
    }
}

}  // namespace zv
