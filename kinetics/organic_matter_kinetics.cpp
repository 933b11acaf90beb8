/*
 * Combines the decay and conversion rates already held in the flux slots with plant losses and
 * settling into one net source per organic-matter pool. Slots 42 to 44 and 47 to 49 are only read
 * here, so they must hold the current step's rates before any of the four operations runs. No
 * operation reads a slot that another one writes, so their order among themselves is free. A
 * conversion slot is subtracted in the labile pool and added in the refractory one, which keeps
 * the transfer balanced.
 */
#include "kinetics/organic_matter_kinetics.h"

#include "driver/state/model.h"
#include "kinetics/kinetic_column.h"

namespace zv {

namespace {

// Slot numbers count from 1 and the slice array from 0, so slot 45 is element 44; n must be at
// least 1. Writes through the view land in the shared flux storage.
View<double, 2> flux_slot(Constituents& q, int n) { return q.KFLUX_RATE_SLICE[static_cast<std::size_t>(n - 1)]; }

// Needed before a slot is filled with +=, or the sums of the previous call would carry over.
void clear_slot(Model& m, int n) {
    const RunControl& r = m.run;
    clear_segments(flux_slot(m.con, n), r.SEG_UP, r.SEG_DOWN, m.dim.NLAYER);
}

}  // namespace

// With f = 0.8, mortality 0.1, excretion 0.04 and c = 5 this gives (0.02 + 0.04) x 5 = 0.3; the
// particulate input is 0.4, and together they make the full loss of 0.14 x 5 = 0.7.
double dissolved_plant_input(double pom_fraction, double mortality, double excretion, double c) {
    return ((1.0 - pom_fraction) * mortality + excretion) * c;
}

double particulate_plant_input(double pom_fraction, double mortality, double c) {
    return mortality * c * pom_fraction;
}

void LDOM_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    clear_slot(m, 45);
    clear_slot(m, 46);
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        for (std::int32_t k = r.KT; k <= m.grid.BOTTOM_LAYER(i); ++k) {
            for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j)
                slot(45)(k, i) += dissolved_plant_input(c.ALG_POM_FRACTION(j), q.ALG_MORTALITY(k, i, j),
                                                        q.ALG_EXCRETION(k, i, j), q.ALG(k, i, j));
            for (std::int32_t j = 1; j <= m.dim.NEPIPHYTON; ++j)
                slot(46)(k, i) += dissolved_plant_input(c.EPI_POM_FRACTION(j), q.EPI_MORTALITY(k, i, j),
                                                        q.EPI_EXCRETION(k, i, j), q.EPIPHYTON(k, i, j));
            // Must follow both plant loops, since it reads their finished sums.
            q.LDOM_SS(k, i) = slot(45)(k, i) + slot(46)(k, i) - slot(42)(k, i) - slot(43)(k, i);
        }
    }
}

void RDOM_KINETICS(Model& m) {
    RunControl& r = m.run;
    Constituents& q = m.con;
    const View<const double, 2> conversion = flux_slot(q, 43), decay = flux_slot(q, 44);
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        for (std::int32_t k = r.KT; k <= m.grid.BOTTOM_LAYER(i); ++k)
            q.RDOM_SS(k, i) = conversion(k, i) - decay(k, i);
    }
}

void LPOM_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    clear_slot(m, 50);
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, r.CUR_WB, r.KT, i);
        // Settling is worked out for the whole column before the layer loop, because a cell's gain
        // depends on the cell above and the source below reads slot 52.
        settling_rates(col, q.LPOM.slice(i), c.POM_SETTLING(r.CUR_WB), slot(52).slice(i));
        for (std::int32_t k = r.KT; k <= col.kb; ++k) {
            for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j)
                slot(50)(k, i) += particulate_plant_input(c.ALG_POM_FRACTION(j), q.ALG_MORTALITY(k, i, j),
                                                          q.ALG(k, i, j));
            q.LPOM_SS(k, i) = slot(52)(k, i) + slot(50)(k, i) - slot(47)(k, i) - slot(48)(k, i);
        }
    }
}

void RPOM_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, r.CUR_WB, r.KT, i);
        settling_rates(col, q.RPOM.slice(i), c.POM_SETTLING(r.CUR_WB), slot(53).slice(i));
        for (std::int32_t k = r.KT; k <= col.kb; ++k)
            q.RPOM_SS(k, i) = slot(53)(k, i) + slot(48)(k, i) - slot(49)(k, i);
    }
}

}  // namespace zv
