/*
 * Builds the source rates of phosphate, ammonium, nitrate, DSI, PBSI and iron. The kernels at the
 * top work on one cell or column; the adapters below walk the segments of the current branch, fill
 * numbered flux slots and add these up, with their signs, into the source array of the
 * constituent. The slots are shared state: 1, 2, 15, 27, 42, 44, 47, 49, 69 and 73 are only read
 * here and must hold current rates before the adapters that use them run. Growth, respiration and
 * CBOD decay rates must be current too.
 */
#include "kinetics/nutrient_kinetics.h"

#include <initializer_list>

#include "driver/state/model.h"
#include "kinetics/kinetic_column.h"

namespace zv {

namespace {

// Slots count from 1 and the container from 0, so slot 15 is element 14. An n below 1 would wrap
// to a huge index in the cast.
View<double, 2> flux_slot(Constituents& q, int n) { return q.KFLUX_RATE_SLICE[static_cast<std::size_t>(n - 1)]; }

// Sets the slots to 0 in every layer of the current branch's segments.
void clear_slots(Model& m, std::initializer_list<int> slots) {
    const RunControl& r = m.run;
    for (const int n : slots) {
        clear_segments(flux_slot(m.con, n), r.SEG_UP, r.SEG_DOWN, m.dim.NLAYER);
    }
}

void clear_field(Model& m, Array<double, 2>& a) {
    const RunControl& r = m.run;
    clear_segments(a, r.SEG_UP, r.SEG_DOWN, m.dim.NLAYER);
}

// The release of a nutrient by the decay of every CBOD group of a cell.
double cbod_release(const Model& m, std::int32_t k, std::int32_t i, const Array<double, 1>& ratio) {
    // Each group decays at first order and releases in proportion: 1e-6 per second on 5 g/m^3 at a
    // ratio of 0.02 gives 1e-7.
    const Constituents& q = m.con;
    double sum = 0.0;
    for (std::int32_t g = 1; g <= m.dim.NCBOD; ++g) sum += q.CBOD_DECAY_RATE(k, i, g) * q.CBOD(k, i, g) * ratio(g);
    return sum;
}

}  // namespace

// The share of nitrogen uptake met by ammonium. Equation 1 takes it in proportion to the
// concentrations; equation 2 also weighs them against the half-saturation, which favours ammonium.
// With nh4 0.1, no3 0.3 and half 0.1, equation 1 gives 0.25 and equation 2 gives 0.375 + 0.0625 =
// 0.4375. Another equation number returns the value passed as last.
double ammonium_preference(std::int32_t equation, double nh4, double no3, double half, double last) {
    if (equation == 1) return nh4 / (nh4 + no3 + kPreferenceGuard);
    if (equation != 2) return last;
    // With a half of 0 equation 2 is 1 while both forms are present, but 0/0 once either is gone.
    // The proportional form then gives nearly 1 for ammonium alone and 0 for nitrate alone.
    if (half == 0.0 && (nh4 == 0.0 || no3 == 0.0)) return nh4 / (nh4 + no3 + kPreferenceGuard);
    return nh4 * no3 / ((no3 + half) * (nh4 + half)) + nh4 * half / ((no3 + half) * (nh4 + no3 + kPreferenceGuard));
}

// The complement of the ammonium share, so the two always add to 1 under equations 1 and 2. The
// 0.0 passed on is not used, because other equation numbers have already returned nitrate's own
// last value. With no nitrogen at all the ammonium share is 0 and this is 1.
double nitrate_preference(std::int32_t equation, double nh4, double no3, double half, double last) {
    if (equation != 1 && equation != 2) return last;
    return 1.0 - ammonium_preference(equation, nh4, no3, half, 0.0);
}

// Positive terms are releases to the water. The plant terms arrive in units of the nutrient and
// are only differenced: respiration 2e-7 less growth 5e-7 is a net uptake of -3e-7. The decay
// terms arrive as organic matter and are converted by om. The anoxic switch scales the release
// from the bed, which is 0 when the switch is 0.
NutrientTerms nutrient_terms(const NutrientExchange& x, double om, double release) {
    NutrientTerms t;
    t.epi_net = x.epi_respiration - x.epi_growth;
    t.algal_net = x.algal_respiration - x.algal_growth;
    t.pom = x.pom_decay * om;
    t.dom = x.dom_decay * om;
    t.organic = t.pom + t.dom;
    t.sediment = x.sediment_decay * om;
    t.sod_release = x.anoxic * release * x.sod;
    return t;
}

// Each cell above the bottom passes on exactly what it loses; the column
// loses only what the bottom cell gives the bed.
void switched_settling_rates(const KineticColumn& col, const View<const double, 1>& c,
                             const View<const double, 1>& f, double w, View<double, 1> rate) {
    if (col.kb < col.kt) return;
    // The switch is that of the cell losing the matter, not of the one receiving it. A cell whose
    // switch is 0 keeps its own matter but still gains what falls from above.
    rate(col.kt) = -w * f(col.kt) * c(col.kt) * col.top_width / col.surface_area;
    for (std::int32_t k = col.kt + 1; k <= col.kb; ++k)
        rate(k) = w * (f(k - 1) * c(k - 1) - f(k) * c(k)) / col.thickness(k);
}

// Nitrate lost to the bed that each cell exposes, at a transfer velocity u scaled by temperature.
// The rates come out positive, and NO3_KINETICS subtracts them.
void nitrate_sediment_uptake(const KineticColumn& col, double u, const View<const double, 1>& no3,
                             const View<const double, 1>& tmult, View<double, 1> rate) {
    const std::int32_t kt = col.kt, kb = col.kb;
    if (kb < kt) return;
    // With no layer below to share the bed, the whole top width takes up nitrate.
    if (col.one_layer) {
        rate(kt) = col.top_width * u * no3(kt) * tmult(kt) / col.surface_area;
        return;
    }
    rate(kt) = (col.top_width - col.width(kt + 1)) * u * no3(kt) * tmult(kt) / col.surface_area;
    // Only the ledge between this width and the next touches the bed: widths of 50 and 40 m, u =
    // 1e-6, no3 = 2, a multiplier of 0.5 and a section of 100 m^2 give 10 x 1e-6 x 2 x 0.5 / 100 =
    // 1e-7.
    for (std::int32_t k = kt + 1; k <= kb - 1; ++k)
        rate(k) = (col.width(k) - col.width(k + 1)) * u * no3(k) * tmult(k) / col.cell_area(k);
    // The bottom cell exposes its full width, which cancels against its cross-section and leaves
    // one over the thickness.
    rate(kb) = u * no3(kb) * tmult(kb) / col.thickness(kb);
}

void sorbed_settling_rates(const KineticColumn& col, const View<const double, 1>& c,
                           const View<const double, 1>& in, const View<const double, 1>& out,
                           View<double, 1> rate) {
    if (col.kb < col.kt) return;
    // The coefficients are per second and already differ by cell, so no geometry enters here.
    // Nothing falls into the surface cell, so in(kt) is not read. Mass is kept between cells only
    // if in(k) matches out(k - 1) by volume.
    rate(col.kt) = -out(col.kt) * c(col.kt);
    for (std::int32_t k = col.kt + 1; k <= col.kb; ++k) rate(k) = in(k) * c(k - 1) - out(k) * c(k);
}

// ---- Adapters ---------------------------------------------------------------------

void PO4_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    KineticsStorage& s = m.kinetics;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    // Only slots summed with += over the groups need clearing; the others are assigned afresh in
    // each cell. Without it the uptake would grow from call to call.
    clear_slots(m, {3, 4, 6, 7});
    clear_field(m, s.PO4_CBOD_RELEASE);
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        // Fills slot 14 for the whole column first, since the cell loop adds it into PO4_SS.
        sorbed_settling_rates(col, q.PO4.slice(i), slot(1).slice(i), slot(2).slice(i), slot(14).slice(i));
        for (std::int32_t k = kt; k <= col.kb; ++k) {
            s.PO4_CBOD_RELEASE(k, i) += cbod_release(m, k, i, c.CBOD_P_RATIO);
            for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j) {
                // Uptake is stored as a positive number and changes sign only in the net term:
                // growth of 1e-5 on 2 g/m^3 at a fraction of 0.005 gives 1e-7.
                slot(4)(k, i) += q.ALG_GROWTH(k, i, j) * q.ALG(k, i, j) * c.ALG_P_FRACTION(j);
                slot(3)(k, i) += q.ALG_RESPIRATION(k, i, j) * q.ALG(k, i, j) * c.ALG_P_FRACTION(j);
            }
            for (std::int32_t j = 1; j <= m.dim.NEPIPHYTON; ++j) {
                slot(7)(k, i) += q.EPI_GROWTH(k, i, j) * q.EPIPHYTON(k, i, j) * c.EPI_P_FRACTION(j);
                slot(6)(k, i) += q.EPI_RESPIRATION(k, i, j) * q.EPIPHYTON(k, i, j) * c.EPI_P_FRACTION(j);
            }
            // The braces fill the members by position, so a change in their order would exchange
            // terms such as release and uptake without an error.
            const NutrientExchange x{slot(3)(k, i),  slot(4)(k, i),
                                     slot(6)(k, i),  slot(7)(k, i),
                                     slot(47)(k, i) + slot(49)(k, i), slot(42)(k, i) + slot(44)(k, i),
                                     slot(69)(k, i), slot(73)(k, i),
                                     q.ANOXIC_SWITCH(k, i)};
            const NutrientTerms t = nutrient_terms(x, c.OM_P_FRACTION(jw), c.PO4_SED_RELEASE(jw));
            slot(8)(k, i) = t.epi_net;
            slot(5)(k, i) = t.algal_net;
            slot(9)(k, i) = t.pom;
            slot(10)(k, i) = t.dom;
            slot(11)(k, i) = t.organic;
            slot(12)(k, i) = t.sediment;
            slot(13)(k, i) = t.sod_release;
            // Uptake is already negative inside the net terms, so everything is added. The organic
            // term holds both decay terms, which must not be added again by themselves.
            q.PO4_SS(k, i) = slot(14)(k, i) + t.algal_net + t.epi_net + t.organic + t.sediment + t.sod_release +
                             s.PO4_CBOD_RELEASE(k, i);
        }
    }
}

void NH4_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    KineticsStorage& s = m.kinetics;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    clear_slots(m, {16, 17, 19, 20});
    clear_field(m, s.NH4_CBOD_RELEASE);
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        for (std::int32_t k = kt; k <= m.grid.BOTTOM_LAYER(i); ++k) {
            const double nh4 = q.NH4(k, i), no3 = q.NO3(k, i);
            s.NH4_CBOD_RELEASE(k, i) += cbod_release(m, k, i, c.CBOD_N_RATIO);
            for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j) {
                // The share is kept in the storage and not in a local, because an equation number
                // other than 1 or 2 returns the value left by the previous evaluation. For such a
                // group the order of groups and cells therefore matters.
                s.NH4_PREFERENCE =
                    ammonium_preference(c.ALG_NH4_PREF_EQ(j), nh4, no3, c.ALG_NH4_PREF_HALF_SAT(j), s.NH4_PREFERENCE);
                // A half-saturation of 0 means that nitrogen does not limit the group. Its growth
                // then takes no ammonium here and no nitrate in NO3_KINETICS, though its
                // respiration still releases ammonium.
                if (c.ALG_N_HALF_SAT(j) > 0.0)
                    slot(17)(k, i) += q.ALG_GROWTH(k, i, j) * q.ALG(k, i, j) * c.ALG_N_FRACTION(j) * s.NH4_PREFERENCE;
                slot(16)(k, i) += q.ALG_RESPIRATION(k, i, j) * q.ALG(k, i, j) * c.ALG_N_FRACTION(j);
            }
            for (std::int32_t j = 1; j <= m.dim.NEPIPHYTON; ++j) {
                s.NH4_PREFERENCE =
                    ammonium_preference(c.EPI_NH4_PREF_EQ(j), nh4, no3, c.EPI_NH4_PREF_HALF_SAT(j), s.NH4_PREFERENCE);
                slot(20)(k, i) +=
                    q.EPI_GROWTH(k, i, j) * q.EPIPHYTON(k, i, j) * c.EPI_N_FRACTION(j) * s.NH4_PREFERENCE;
                slot(19)(k, i) += q.EPI_RESPIRATION(k, i, j) * q.EPIPHYTON(k, i, j) * c.EPI_N_FRACTION(j);
            }
            const NutrientExchange x{slot(16)(k, i), slot(17)(k, i),
                                     slot(19)(k, i), slot(20)(k, i),
                                     slot(47)(k, i) + slot(49)(k, i), slot(42)(k, i) + slot(44)(k, i),
                                     slot(69)(k, i), slot(73)(k, i),
                                     q.ANOXIC_SWITCH(k, i)};
            const NutrientTerms t = nutrient_terms(x, c.OM_N_FRACTION(jw), c.NH4_SED_RELEASE(jw));
            slot(21)(k, i) = t.epi_net;
            slot(18)(k, i) = t.algal_net;
            slot(22)(k, i) = t.pom;
            slot(23)(k, i) = t.dom;
            slot(24)(k, i) = t.organic;
            slot(25)(k, i) = t.sediment;
            slot(26)(k, i) = t.sod_release;
            // Slot 15 is subtracted here and added in NO3_KINETICS, so it has to stay the same
            // between the two calls for nitrogen to pass from one pool to the other without gain
            // or loss.
            q.NH4_SS(k, i) = s.NH4_CBOD_RELEASE(k, i) + t.algal_net + t.epi_net + t.organic + t.sediment +
                             t.sod_release - slot(15)(k, i);
        }
    }
}

void NO3_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    KineticsStorage& s = m.kinetics;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    clear_slots(m, {28, 29});
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        // Slot 30 must be complete before the cell loop, which subtracts it.
        nitrate_sediment_uptake(col, c.NO3_SED_UPTAKE(jw), q.NO3.slice(i), s.DENITRIFICATION_TMULT.slice(i),
                                slot(30).slice(i));
        for (std::int32_t k = kt; k <= col.kb; ++k) {
            const double nh4 = q.NH4(k, i), no3 = q.NO3(k, i);
            for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j) {
                // Under equations 1 and 2 this uses the same concentrations and parameters as
                // NH4_KINETICS, so the two uptakes of a group share out its nitrogen demand: 0.25
                // as ammonium leaves 0.75 here. NO3_PREFERENCE has its own stored last value.
                s.NO3_PREFERENCE = nitrate_preference(c.ALG_NH4_PREF_EQ(j), nh4, no3, c.ALG_NH4_PREF_HALF_SAT(j),
                                                    s.NO3_PREFERENCE);
                if (c.ALG_N_HALF_SAT(j) > 0.0)
                    slot(28)(k, i) += q.ALG_GROWTH(k, i, j) * q.ALG(k, i, j) * s.NO3_PREFERENCE * c.ALG_N_FRACTION(j);
            }
            for (std::int32_t j = 1; j <= m.dim.NEPIPHYTON; ++j) {
                s.NO3_PREFERENCE = nitrate_preference(c.EPI_NH4_PREF_EQ(j), nh4, no3, c.EPI_NH4_PREF_HALF_SAT(j),
                                                    s.NO3_PREFERENCE);
                slot(29)(k, i) +=
                    q.EPI_GROWTH(k, i, j) * q.EPIPHYTON(k, i, j) * s.NO3_PREFERENCE * c.EPI_N_FRACTION(j);
            }
            // Slots 27 to 30 hold losses as positive numbers; slot 15 is the only gain.
            q.NO3_SS(k, i) = slot(15)(k, i) - slot(27)(k, i) - slot(28)(k, i) - slot(29)(k, i) - slot(30)(k, i);
        }
    }
}

void DSI_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    clear_slots(m, {31, 32});
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        sorbed_settling_rates(col, q.DSI.slice(i), slot(1).slice(i), slot(2).slice(i), slot(36).slice(i));
        for (std::int32_t k = kt; k <= col.kb; ++k) {
            for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j)
                slot(31)(k, i) += q.ALG_GROWTH(k, i, j) * q.ALG(k, i, j) * c.ALG_SI_FRACTION(j);
            for (std::int32_t j = 1; j <= m.dim.NEPIPHYTON; ++j)
                slot(32)(k, i) += q.EPI_GROWTH(k, i, j) * q.EPIPHYTON(k, i, j) * c.EPI_SI_FRACTION(j);
            // The same product leaves PBSI through slot 39, so what dissolves there appears here
            // as long as PBSI is unchanged between the two calls.
            slot(33)(k, i) = q.PBSI(k, i) * c.PBSI_DECAY(jw);
            slot(34)(k, i) = slot(69)(k, i) * c.OM_SI_FRACTION(jw);
            slot(35)(k, i) = q.ANOXIC_SWITCH(k, i) * c.DSI_SED_RELEASE(jw) * slot(73)(k, i);
            // The kernel has just written slot 36 afresh for this column, with the whole
            // concentration settling. Scaling it once per cell applies the partition, and the
            // factor does not build up over calls.
            slot(36)(k, i) *= c.DSI_PARTITION(jw);
            // The plant uptake in slots 31 and 32 is positive and therefore subtracted;
            // respiration returns no silica to DSI.
            q.DSI_SS(k, i) =
                slot(33)(k, i) + slot(34)(k, i) + slot(35)(k, i) + slot(36)(k, i) - slot(31)(k, i) - slot(32)(k, i);
        }
    }
}

void PBSI_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    clear_slots(m, {37});
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        // Settling is scaled by the oxic switch, so a cell whose switch is 0 loses none of its
        // PBSI this way.
        switched_settling_rates(col, q.PBSI.slice(i), q.OXIC_SWITCH.slice(i), c.PBSI_SETTLING(jw), slot(38).slice(i));
        for (std::int32_t k = kt; k <= col.kb; ++k) {
            // Dying algae hand over silica at the same fraction at which growth took it from DSI:
            // mortality of 1e-6 on 3 g/m^3 at a fraction of 0.2 gives 6e-7.
            for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j)
                slot(37)(k, i) += q.ALG_MORTALITY(k, i, j) * q.ALG(k, i, j) * c.ALG_SI_FRACTION(j);
            slot(39)(k, i) = c.PBSI_DECAY(jw) * q.PBSI(k, i);
            q.PBSI_SS(k, i) = slot(38)(k, i) + slot(37)(k, i) - slot(39)(k, i);
        }
    }
}

void FE_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    const auto slot = [&](int n) { return flux_slot(q, n); };
    // No slot is cleared beforehand because neither is summed over groups: the kernel assigns slot
    // 40 and the cell loop slot 41.
    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        switched_settling_rates(col, q.FE.slice(i), q.OXIC_SWITCH.slice(i), c.FE_SETTLING(jw), slot(40).slice(i));
        for (std::int32_t k = kt; k <= col.kb; ++k) {
            // The bed releases iron in proportion to slot 73 under the anoxic switch, while the
            // settling above follows the oxic one.
            slot(41)(k, i) = c.FE_SED_RELEASE(jw) * slot(73)(k, i) * q.ANOXIC_SWITCH(k, i);
            q.FE_SS(k, i) = slot(41)(k, i) + slot(40)(k, i);
        }
    }
}

}  // namespace zv
