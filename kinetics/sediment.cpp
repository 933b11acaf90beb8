/*
 * Steps through the segments of the current branch and hands each column to sediment_column, which
 * asks for its inputs cell by cell through a lambda and updates the pool and its flux rates in
 * place through slices.
 */
#include "kinetics/sediment.h"

#include "driver/state/model.h"
#include "kinetics/kinetic_column.h"

namespace zv {

void SEDIMENT_KINETICS(Model& m) {
    RunControl& r = m.run;
    const KineticCoefficients& c = m.kin;
    Constituents& q = m.con;
    const Dimensions& dim = m.dim;
    const std::int32_t jw = r.CUR_WB, kt = r.KT;
    // Flux numbers start at 1 and the slices at 0, so slot(70) takes entry 69.
    const auto slot = [&](int f) { return q.KFLUX_RATE_SLICE[static_cast<std::size_t>(f - 1)]; };
    const double w = c.POM_SETTLING(jw);
    const double om_scale = w / c.SED_DECAY(jw);

    // Only flux 70 is built up with += in sediment_column; the others are assigned there.
    clear_segments(slot(70), r.SEG_UP, r.SEG_DOWN, dim.NLAYER);

    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        const KineticColumn col = kinetic_column(m, jw, kt, i);
        const auto inputs = [&](std::int32_t k) {
            SedimentInputs x;
            for (std::int32_t j = 1; j <= dim.NALGAE; ++j) x.algae += c.ALG_SETTLING_VELOCITY(j) * q.ALG(k, i, j);
            x.organic = om_scale * (c.RPOM_DECAY(jw) * q.RPOM(k, i) + c.LPOM_DECAY(jw) * q.LPOM(k, i));
            for (std::int32_t e = 1; e <= dim.NEPIPHYTON; ++e)
                x.epiphyton += q.EPI_MORTALITY(k, i, e) * q.EPIPHYTON(k, i, e) * c.EPI_POM_FRACTION(e);
            return x;
        };
        SedimentFluxes f{slot(51).slice(i), slot(70).slice(i), slot(71).slice(i), slot(72).slice(i)};
        sediment_column(col, w, r.DLT, inputs, slot(69).slice(i), q.SEDIMENT.slice(i), f);
    }
}

}  // namespace zv
