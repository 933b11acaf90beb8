/*
 * Builds the net sources of dissolved oxygen and inorganic carbon from the same plant, decay and
 * sediment rates, with opposite signs: growth yields oxygen and takes carbon, while respiration
 * and decay do the reverse. The decay, nitrification and sediment slots are inputs and must be
 * filled beforehand. Each operation first sums the sources of every cell in a column, then adds
 * the exchange with the air to the surface cell if the segment has no ice. Both share REAERATION,
 * which DO_KINETICS recomputes for each open segment and TIC_KINETICS computes only where it is
 * zero.
 */
#include "kinetics/oxygen_carbon_kinetics.h"

#include <cstddef>

#include "driver/state/model.h"
#include "kinetics/carbonate.h"
#include "kinetics/kinetic_column.h"
#include "kinetics/oxygen.h"

namespace zv {

namespace {

// The slice of flux f (1 .. 73) of KFLUX_RATE.
View<double, 2> flux_slot(Constituents& q, int f) { return q.KFLUX_RATE_SLICE[static_cast<std::size_t>(f - 1)]; }

// Sets flux f to 0 in every layer of the segments of the current branch.
void clear_slot(Model& m, int f) {
    // Clearing runs to NLAYER rather than to the bottom layer, so cells the kinetic loops do not
    // visit also hold 0.
    clear_segments(flux_slot(m.con, f), m.run.SEG_UP, m.run.SEG_DOWN, m.dim.NLAYER);
}

}  // namespace

// The CBOD, particulate and dissolved parts are left out because om_decay already contains them;
// subtracting them as well would count them twice. Reaeration is added later, in the surface cell
// only.
double oxygen_source_rate(const OxygenFluxes& f) {
    return f.algal_production + f.epiphyton_production - f.algal_respiration - f.epiphyton_respiration -
           f.om_decay - f.nitrification - f.sod_uptake - f.sediment_uptake;
}

void DO_KINETICS(Model& m) {
    RunControl& r = m.run;
    Constituents& q = m.con;
    const KineticCoefficients& c = m.kin;
    const Grid& g = m.grid;
    const Dimensions& d = m.dim;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    // These five slots are accumulated with += and must start at 0; 59 to 62, 65 and 66 are
    // assigned outright in each cell.
    for (int f : {55, 56, 57, 58, 63}) clear_slot(m, f);
    const auto slot = [&](int f) { return flux_slot(q, f); };
    View<double, 2> f55 = slot(55), f56 = slot(56), f57 = slot(57), f58 = slot(58), f59 = slot(59),
                    f60 = slot(60), f61 = slot(61), f62 = slot(62), f63 = slot(63), f64 = slot(64),
                    f65 = slot(65), f66 = slot(66);
    const View<const double, 2> f15 = slot(15), f42 = slot(42), f44 = slot(44), f47 = slot(47), f49 = slot(49),
                                f69 = slot(69), f73 = slot(73);
    const double om = c.O2_OM_RATIO(jw), nh4 = c.O2_NH4_RATIO(jw);

    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        // If the bottom layer lies above KT the layer loop does not run, and this keeps an old
        // source from surviving in the surface cell.
        q.DO_SS(kt, i) = 0.0;
        for (std::int32_t k = kt; k <= kb; ++k) {
            OxygenFluxes x;
            for (std::int32_t n = 1; n <= d.NCBOD; ++n)
                f63(k, i) += c.CBOD_O2_RATIO(n) * q.CBOD_DECAY_RATE(k, i, n) * q.CBOD(k, i, n);
            for (std::int32_t j = 1; j <= d.NALGAE; ++j) {
                f55(k, i) += q.ALG_GROWTH(k, i, j) * q.ALG(k, i, j) * c.ALG_O2_GROWTH(j);
                f57(k, i) += q.ALG_RESPIRATION(k, i, j) * q.ALG(k, i, j) * c.ALG_O2_RESP(j);
            }
            // A group that does not grow in this waterbody has no rates here.
            for (std::int32_t e = 1; e <= d.NEPIPHYTON; ++e) {
                if (!m.opt.EPIPHYTON_ON(jw, e)) continue;
                f56(k, i) += q.EPI_GROWTH(k, i, e) * q.EPIPHYTON(k, i, e) * c.EPI_O2_GROWTH(e);
                f58(k, i) += q.EPI_RESPIRATION(k, i, e) * q.EPIPHYTON(k, i, e) * c.EPI_O2_RESP(e);
            }
            x.algal_production = f55(k, i);
            x.epiphyton_production = f56(k, i);
            x.algal_respiration = f57(k, i);
            x.epiphyton_respiration = f58(k, i);
            x.cbod_uptake = f63(k, i);
            x.pom_decay = f59(k, i) = om * (f47(k, i) + f49(k, i));
            x.dom_decay = f60(k, i) = om * (f42(k, i) + f44(k, i));
            // Uses the parts set just above, so it must come after them: 2.8e-6 from particulate
            // matter, 1.4e-6 from dissolved matter and 0.8e-6 from CBOD make 5.0e-6 g/m^3/s.
            x.om_decay = f61(k, i) = x.dom_decay + x.pom_decay + x.cbod_uptake;
            x.nitrification = f62(k, i) = nh4 * f15(k, i);
            x.sediment_uptake = f65(k, i) = om * f69(k, i);
            // The multiplier scales the sediment demand, so a cell where OXYGEN_PRESENT is 0 loses
            // no oxygen to it.
            x.sod_uptake = f66(k, i) = f73(k, i) * q.OXYGEN_PRESENT(k, i);
            q.DO_SS(k, i) = oxygen_source_rate(x);
        }
        // One value shared by all segments: each pass overwrites it, also under ice, and the last
        // segment's value remains afterwards.
        m.kinetics.DO_SAT = OXYGEN_SATURATION(m.heat.T2(kt, i), q.TDS(kt, i), q.PRESSURE_FACTOR, m.opt.SALT_WATER(jw));
        // Ice shuts off the exchange with the air, and a column with its bottom above KT has no
        // surface cell to receive it.
        if (m.heat.ICE_COVER(i) || kb < kt) continue;
        // Reads the segment from r.I and writes REAERATION(i), so it must run before the flux
        // below uses that value.
        REAERATION_COEFFICIENT(m);
        f64(kt, i) = surface_reaeration_rate(m.kinetics.DO_SAT, q.DO(kt, i), q.REAERATION(i),
                                             g.CELL_WIDTH(g.SEG_SURFACE_LAYER(i), i), g.SURFACE_AREA(i));
        // Has to follow the layer loop, which assigns DO_SS and would overwrite the surface term.
        q.DO_SS(kt, i) += f64(kt, i);
    }
}

void TIC_KINETICS(Model& m) {
    RunControl& r = m.run;
    Constituents& q = m.con;
    const KineticCoefficients& c = m.kin;
    const Grid& g = m.grid;
    const Dimensions& d = m.dim;
    KineticsStorage& s = m.kinetics;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    clear_slot(m, 67);
    clear_slot(m, 68);
    // Each visited cell is assigned below, but the clearing also zeroes the layers outside KT to
    // the bottom.
    clear_segments(s.TIC_CBOD_RELEASE, r.SEG_UP, r.SEG_DOWN, d.NLAYER);
    const auto slot = [&](int f) { return flux_slot(q, f); };
    View<double, 2> f67 = slot(67), f68 = slot(68);
    const View<const double, 2> f42 = slot(42), f44 = slot(44), f47 = slot(47), f49 = slot(49), f69 = slot(69),
                                f73 = slot(73);
    const double om = c.OM_C_FRACTION(jw), sod = c.SOD_C_RATIO(jw);

    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        for (std::int32_t k = kt; k <= kb; ++k) {
            double cbod = 0.0;
            for (std::int32_t n = 1; n <= d.NCBOD; ++n)
                cbod += q.CBOD_DECAY_RATE(k, i, n) * q.CBOD(k, i, n) * c.CBOD_C_RATIO(n);
            s.TIC_CBOD_RELEASE(k, i) = cbod;
            // Net release, negative when growth exceeds respiration: rates of 0.02 and 0.05, a
            // carbon fraction of 0.45 and a biomass of 2 give -0.027.
            for (std::int32_t j = 1; j <= d.NALGAE; ++j)
                f67(k, i) += (q.ALG_RESPIRATION(k, i, j) - q.ALG_GROWTH(k, i, j)) * c.ALG_C_FRACTION(j) * q.ALG(k, i, j);
            for (std::int32_t e = 1; e <= d.NEPIPHYTON; ++e) {
                if (!m.opt.EPIPHYTON_ON(jw, e)) continue;
                f68(k, i) += (q.EPI_RESPIRATION(k, i, e) - q.EPI_GROWTH(k, i, e)) * c.EPI_C_FRACTION(e) *
                             q.EPIPHYTON(k, i, e);
            }
            // The organic-matter carbon fraction applies to the four pool decays and the sediment
            // decay together. CBOD stays outside the bracket because each group has already been
            // multiplied by its own carbon ratio.
            q.TIC_SS(k, i) = sod * f73(k, i) * q.OXYGEN_PRESENT(k, i) + f67(k, i) + f68(k, i) +
                             om * (f47(k, i) + f49(k, i) + f42(k, i) + f44(k, i) + f69(k, i)) + cbod;
        }
        if (m.heat.ICE_COVER(i) || kb < kt) continue;
        // Any nonzero coefficient is used as it stands; only a zero one is computed here, so the
        // carbon exchange does not depend on the oxygen operation having run.
        if (q.REAERATION(i) == 0.0) REAERATION_COEFFICIENT(m);
        q.TIC_SS(kt, i) += surface_co2_exchange_rate(m.hyd.T_HEAT(kt, i), q.PRESSURE_FACTOR, q.CO2(kt, i),
                                                     q.REAERATION(i), g.CELL_WIDTH(g.SEG_SURFACE_LAYER(i), i),
                                                     g.SURFACE_AREA(i));
    }
}

}  // namespace zv
