// Nutrients and organic matter in running decks. Nitrification turns
// ammonium into nitrate at its temperature-corrected rate only where there
// is oxygen, denitrification takes nitrate only where there is none. A
// closed, still basin with algae, epiphyton, CBOD, the four organic-matter
// pools, the nutrients and the sediment on, and every way out closed, keeps its total
// nitrogen, phosphorus and silica (every pool times its content) for weeks
// while they cycle between the pools, and the mass balance of each
// constituent closes. Each deck is stepped in this process
// (quality_decks.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "quality_decks.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// The rising limb through (t1, k1) and (t2, k2) at t, evaluated from its
// definition: K1 exp(g (t - t1)) over 1 + that - K1.
double rising_limb(double t, double t1, double t2, double k1, double k2) {
    const double g = std::log(k2 * (1.0 - k1) / (k1 * (1.0 - k2))) / (t2 - t1);
    const double lambda = k1 * std::exp(g * (t - t1));
    return lambda / (1.0 + lambda - k1);
}

// Every active cell of constituent c holds v within tol.
void expect_uniform(const Model& m, std::int32_t c, double v, double tol, double jday) {
    const Grid& g = m.grid;
    const std::int32_t kt = g.KTWB(1);
    for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i)
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k)
            ASSERT_NEAR(m.con.CONC_B(k, i, c), v, tol) << "cell " << k << " " << i << " day " << jday;
}

// ------------------------------------------------ nitrification, denitrification

// Ammonium 1 g/m3 and nitrate 0.5 g/m3 at 10 C, nitrification 0.5/day and
// denitrification 0.3/day at their maxima, with (oxic) or without (anoxic)
// oxygen; no plants, no organic matter, no bed uptake.
struct NitrogenCase {
    const char* name;
    bool oxygen;
};

class NitrogenConversion : public testing::TestWithParam<NitrogenCase> {};

TEST_P(NitrogenConversion, NitrificationWhereOxicDenitrificationWhereAnoxicByHand) {
    const bool oxic = GetParam().oxygen;
    TempDir dir;
    StillWaterPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.2, .step_max = 60.0, .vector_interval = 1.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    const ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_NH4, 1.0, false, 0.0}, {x.IDX_NO3, 0.5, false, 0.0}};
    // Without oxygen among the active constituents its field stays 0: the
    // cells are anoxic.
    if (oxic) q.active.push_back({x.IDX_DO, 8.0, false, 0.0});
    q.set("CR158_2", {1}, 0.5);  // nitrification, per day
    q.set("CR159_1", {1}, 5.0);
    q.set("CR159_2", {1}, 25.0);
    q.set("CR159_3", {1}, 0.1);
    q.set("CR159_4", {1}, 0.99);
    q.set("CR160_1", {1}, 0.3);  // denitrification, per day
    q.set("CR160_2", {1}, 0.0);  // no uptake by the bed
    q.set("CR161_1", {1}, 4.0);
    q.set("CR161_2", {1}, 30.0);
    q.set("CR161_3", {1}, 0.2);
    q.set("CR161_4", {1}, 0.9);
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    ASSERT_EQ(m->con.CONC_B(m->grid.KTWB(1), m->grid.CUS(1), x.IDX_DO), oxic ? 8.0 : 0.0);

    // At 10 C: rising limbs of (5, 0.1)-(25, 0.99) and (4, 0.2)-(30, 0.9).
    const double nit = 0.5 / kSecondsPerDay * rising_limb(10.0, 5.0, 25.0, 0.1, 0.99);
    const double den = 0.3 / kSecondsPerDay * rising_limb(10.0, 4.0, 30.0, 0.2, 0.9);
    double nh4 = 1.0, no3 = 0.5;
    int steps = 0;
    while (!m->run.RUN_FINISHED) {
        const double nitrified = oxic ? nit * nh4 : 0.0;
        const double denitrified = oxic ? 0.0 : den * no3;
        const PassMeasure p = quality_step(*m, dir.path(), {});
        nh4 -= p.dlt * nitrified;
        no3 += p.dlt * (nitrified - denitrified);
        expect_uniform(*m, x.IDX_NH4, nh4, 1e-12, p.jday);
        expect_uniform(*m, x.IDX_NO3, no3, 1e-12, p.jday);
        ++steps;
    }
    ASSERT_GT(steps, 200);
    if (oxic) {
        // The ammonium has gone somewhere measurable, all of it into nitrate.
        EXPECT_LT(nh4, 0.99);
        EXPECT_NEAR(nh4 + no3, 1.5, 1e-14);
    } else {
        EXPECT_EQ(nh4, 1.0);
        EXPECT_LT(no3, 0.5 * 0.99);
    }
}

INSTANTIATE_TEST_SUITE_P(Oxygen, NitrogenConversion,
                         testing::Values(NitrogenCase{"oxic", true}, NitrogenCase{"anoxic", false}),
                         [](const testing::TestParamInfo<NitrogenCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ closed budgets

// The contents of the pools: per unit of each pool, the nitrogen,
// phosphorus and silica it holds.
struct Contents {
    double n = 0.0, p = 0.0, si = 0.0;
};

struct Totals {
    double n = 0.0, p = 0.0, si = 0.0;
};

// A per-volume field of the active cells (the sediment pool, a group of
// epiphyton) as a mass, weighted as constituent_mass weights a constituent
// at the end of a pass.
template <class Field>
double field_mass(const Model& m, const Field& f) {
    const Grid& g = m.grid;
    const std::int32_t kt = g.KTWB(1);
    double sum = 0.0;
    for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
        if (g.BOTTOM_LAYER(i) < kt) continue;
        sum += f(kt, i) * g.SURFACE_AREA_NEW(i) * g.SEG_LENGTH(i);
        for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k) sum += f(k, i) * g.CELL_AREA(k, i) * g.SEG_LENGTH(i);
    }
    return sum;
}

double sediment_mass(const Model& m) {
    return field_mass(m, [&](std::int32_t k, std::int32_t i) { return m.con.SEDIMENT(k, i); });
}

double epiphyton_mass(const Model& m) {
    return field_mass(m, [&](std::int32_t k, std::int32_t i) { return m.con.EPIPHYTON(k, i, 1); });
}

// A closed, still basin at 10 C under 200 W/m2 of sun, two algal groups:
// a diatom (group 1, 18 % silica) that neither respires, excretes nor
// sinks, and a green alga (group 2, no silica) that does all three; a group
// of epiphyton (no silica); CBOD, the four organic-matter pools, phosphate,
// ammonium, nitrate, dissolved and biogenic silica, oxygen, and the
// sediment pool. Closed to the outside: no inflow, no sediment release, no
// denitrification, no uptake by the bed, no settling of biogenic silica or
// sorbed phosphate (the bed would take them), no burial of epiphyton. The
// plants and the organic matter hold the same nitrogen (0.08) and
// phosphorus (0.005); the particulate pools and the sediment decay at one
// rate, so that what settles is what the sediment gains. Silica: the
// organic matter holds none (none of its decay releases any, but the
// sediment's would), and a plant that holds some must not respire or
// excrete it (neither returns silica to the water).
StillWaterPlan closed_budget_plan(double days) {
    StillWaterPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = days, .step_max = 600.0, .vector_interval = 100.0, .snapshot_interval = 100.0};
    plan.weather = {10.0, 5.0, 0.0, 0.0, 0.0, 200.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    q.algae = 2;
    q.cbod = 1;
    q.epiphyton = 1;
    const ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_PO4, 0.05, false, 0.0},      {x.IDX_NH4, 0.3, false, 0.0},
                {x.IDX_NO3, 0.5, false, 0.0},       {x.IDX_DSI, 2.0, false, 0.0},
                {x.IDX_PBSI, 0.5, false, 0.0},      {x.IDX_LDOM, 1.0, false, 0.0},
                {x.IDX_RDOM, 2.0, false, 0.0},      {x.IDX_LPOM, 1.0, false, 0.0},
                {x.IDX_RPOM, 2.0, false, 0.0},      {x.IDX_CBOD_FIRST, 2.0, false, 0.0},
                {x.IDX_ALG_FIRST, 1.0, false, 0.0}, {x.IDX_ALG_FIRST + 1, 1.0, false, 0.0},
                {x.IDX_DO, 10.0, false, 0.0}};
    q.set("RADIATION_WORD", {1}, word("ON"));
    q.set("MASS_BALANCE_WORD", {1}, word("ON"));
    q.set("SEDIMENT_WORD", {1}, word("ON"));
    q.set("SED_INITIAL", {1}, 3.0);
    q.set("EPIPHYTON_WORD", {1, 1}, word("ON"));
    q.set("EPI_INITIAL", {1, 1}, 2.0);
    q.set("CR148_1", {1}, 75.0);  // saturating light
    q.set("CR148_3", {1}, 2);     // ammonium preference, equation 2
    q.set("CR147_5", {1}, 0.0);   // no burial
    // Diatoms: growth 2/day, no respiration, excretion or settling; the
    // green algae keep the deck's rates (respiration and excretion 0.04/day,
    // settling 0.1 m/day).
    q.set("CR138_2", {1}, 0.0);
    q.set("CR138_3", {1}, 0.0);
    q.set("CR138_5", {1}, 0.0);
    q.set("CR138_8", {1}, 0.02);  // silica half-saturation
    q.set("CR140_4", {2}, 0.0);   // no silica in the green algae
    q.set("CR140_7", {2}, 2);     // ammonium preference, equation 2
    q.set("CR140_8", {2}, 0.01);
    q.set("CR152_1", {1}, 0.08);  // LPOM, RPOM and sediment decay alike
    q.set("CR152_2", {1}, 0.08);
    q.set("CR169_4", {1}, 0.08);
    q.set("CR153_4", {1}, 0.0);   // no silica in the organic matter
    q.set("CR157_1", {1}, 0.0);   // no releases from the bed
    q.set("CR158_1", {1}, 0.0);
    q.set("CR160_1", {1}, 0.0);   // no denitrification
    q.set("CR160_2", {1}, 0.0);   // no nitrate uptake by the bed
    q.set("CR162_1", {1}, 0.0);
    q.set("CR162_2", {1}, 0.0);   // biogenic silica stays in the water
    q.set("CR162_3", {1}, 0.05);  // and dissolves at 0.05/day
    q.set("CR162_4", {1}, 0.0);
    return plan;
}

Totals budget(const Model& m, const std::vector<double>& mass) {
    const ConstituentIndex& x = m.idx;
    const KineticCoefficients& c = m.kin;
    const auto at = [&](std::int32_t j) { return mass[static_cast<std::size_t>(j)]; };
    const double om = at(x.IDX_LDOM) + at(x.IDX_RDOM) + at(x.IDX_LPOM) + at(x.IDX_RPOM) + sediment_mass(m);
    const double alg1 = at(x.IDX_ALG_FIRST), alg2 = at(x.IDX_ALG_FIRST + 1), cbod = at(x.IDX_CBOD_FIRST);
    const double epi = epiphyton_mass(m);
    Totals t;
    t.n = at(x.IDX_NH4) + at(x.IDX_NO3) + c.ALG_N_FRACTION(1) * alg1 + c.ALG_N_FRACTION(2) * alg2 +
          c.EPI_N_FRACTION(1) * epi + c.OM_N_FRACTION(1) * om + c.CBOD_N_RATIO(1) * cbod;
    t.p = at(x.IDX_PO4) + c.ALG_P_FRACTION(1) * alg1 + c.ALG_P_FRACTION(2) * alg2 + c.EPI_P_FRACTION(1) * epi +
          c.OM_P_FRACTION(1) * om + c.CBOD_P_RATIO(1) * cbod;
    t.si = at(x.IDX_DSI) + at(x.IDX_PBSI) + c.ALG_SI_FRACTION(1) * alg1 + c.ALG_SI_FRACTION(2) * alg2 +
           c.EPI_SI_FRACTION(1) * epi + c.OM_SI_FRACTION(1) * om;
    return t;
}

TEST(ClosedBudget, NitrogenPhosphorusAndSilicaStayWhileTheyCycleAndEveryBalanceCloses) {
    TempDir dir;
    const StillWaterPlan plan = closed_budget_plan(14.0);
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    const ConstituentIndex x = m->idx;
    const std::int32_t n = m->dim.NCONSTITUENT;
    std::vector<double> start(static_cast<std::size_t>(n + 1), 0.0);
    for (std::int32_t c = 1; c <= n; ++c)
        start[static_cast<std::size_t>(c)] = constituent_mass(*m, m->con.CONC_B, c, m->grid.SURFACE_AREA);
    const double sediment0 = sediment_mass(*m), epiphyton0 = epiphyton_mass(*m);
    const Totals t0 = budget(*m, start);
    ASSERT_GT(t0.si, 0.0);

    double worst_n = 0.0, worst_p = 0.0, worst_si = 0.0;
    std::vector<double> last = start;
    int steps = 0;
    while (!m->run.RUN_FINISHED) {
        const PassMeasure p = quality_step(*m, dir.path(), {});
        const Totals t = budget(*m, p.after);
        worst_n = std::max(worst_n, std::abs(t.n - t0.n) / t0.n);
        worst_p = std::max(worst_p, std::abs(t.p - t0.p) / t0.p);
        worst_si = std::max(worst_si, std::abs(t.si - t0.si) / t0.si);
        last = p.after;
        ++steps;
    }
    EXPECT_GT(steps, 14 * 100);
    EXPECT_LE(worst_n, 1e-10);
    EXPECT_LE(worst_p, 1e-10);
    EXPECT_LE(worst_si, 1e-10);
    const auto figure = [](double v) {
        std::ostringstream s;
        s << std::scientific << std::setprecision(2) << v;
        return s.str();
    };
    RecordProperty("worst_relative_n", figure(worst_n));
    RecordProperty("worst_relative_p", figure(worst_p));
    RecordProperty("worst_relative_si", figure(worst_si));

    // The nutrients have moved: each pool has changed by a good part of
    // itself, so the totals are not those of a still field.
    const auto moved = [&](std::int32_t c) {
        const auto j = static_cast<std::size_t>(c);
        return std::abs(last[j] - start[j]) / start[j];
    };
    for (const std::int32_t c : {x.IDX_PO4, x.IDX_NH4, x.IDX_NO3, x.IDX_DSI, x.IDX_PBSI, x.IDX_LDOM, x.IDX_RDOM,
                                 x.IDX_LPOM, x.IDX_RPOM, x.IDX_ALG_FIRST, x.IDX_ALG_FIRST + 1})
        EXPECT_GT(moved(c), 0.05) << m->con.CONST_SHORT_NAME(c).view();
    EXPECT_GT(std::abs(sediment_mass(*m) - sediment0), 0.05 * sediment0);
    EXPECT_GT(std::abs(epiphyton_mass(*m) - epiphyton0), 0.05 * epiphyton0);

    // The mass balance of each constituent: the mass of the cells against
    // the mass at the start and every kinetic source since.
    const Constituents& c = m->con;
    for (std::int32_t k = 1; k <= c.N_ACTIVE; ++k) {
        const std::int32_t jc = c.ACTIVE_INDEX(k);
        const double cells = m->bal.CMBRS(jc, 1), accounts = m->bal.CMBRT(jc, 1);
        EXPECT_LE(std::abs(cells - accounts), 1e-12 * std::max(std::abs(cells), std::abs(accounts)))
            << c.CONST_SHORT_NAME(jc).view() << ": cells " << cells << ", accounts " << accounts;
    }
}

}  // namespace
}  // namespace zv::test
