#include "kinetics/rate_multipliers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/state/model.h"

namespace zv {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A NaN fraction stays NaN.
double usable_fraction(double k) { return std::clamp(k, kLimbFractionFloor, 1.0 - kLimbFractionFloor); }

// One limb in a common form: the curve passes through the reference point
// (delta = 0, k_ref) and through the other point (delta = span, k_other),
// where delta is the temperature distance measured from the reference point
// in the direction of the other one. Fractions are already usable.
struct Limb {
    double k_ref = 0.0;
    double slope = 0.0;  // g1 or g2, per degree

    Limb(double k_reference, double k_other, double span) : k_ref(k_reference) {
        const double log_ratio = std::log(k_other * (1.0 - k_ref) / (k_ref * (1.0 - k_other)));
        if (log_ratio == 0.0)
            slope = 0.0;  // equal fractions: flat, whatever the span
        else if (span == 0.0)
            slope = std::copysign(kInfinity, log_ratio);  // step at the common temperature
        else
            slope = log_ratio / span;
    }

    double numerator(double delta) const {
        double exponent = slope * delta;
        // An infinite slope at the step itself, or a flat limb at an infinite
        // distance: the reference fraction.
        if (std::isnan(exponent) && !std::isnan(delta)) exponent = 0.0;
        return k_ref * std::exp(exponent);
    }

    // lambda / (1 + lambda - k_ref), arranged so that it is monotone in
    // lambda when rounded, 1 when lambda overflows and 0 when it underflows.
    double multiplier(double delta) const { return 1.0 / (1.0 + (1.0 - k_ref) / numerator(delta)); }
};

Limb rising(double t1, double t2, double k1, double k2) {
    return Limb(usable_fraction(k1), usable_fraction(k2), t2 - t1);
}

Limb falling(double t3, double t4, double k3, double k4) {
    return Limb(usable_fraction(k4), usable_fraction(k3), t4 - t3);
}

}  // namespace

double RISING_RATE_MULTIPLIER(double t, double t1, double t2, double k1, double k2) {
    return rising(t1, t2, k1, k2).numerator(t - t1);
}

double FALLING_RATE_MULTIPLIER(double t, double t3, double t4, double k3, double k4) {
    return falling(t3, t4, k3, k4).numerator(t4 - t);
}

double rising_limb(double t, double t1, double t2, double k1, double k2) {
    return rising(t1, t2, k1, k2).multiplier(t - t1);
}

double falling_limb(double t, double t3, double t4, double k3, double k4) {
    return falling(t3, t4, k3, k4).multiplier(t4 - t);
}

void KINETIC_TEMPERATURE_MULTIPLIERS(Model& m) {
    RunControl& run = m.run;
    const KineticCoefficients& c = m.kin;
    KineticsStorage& s = m.kinetics;
    const std::int32_t jw = run.CUR_WB;

    const double nh4_t1 = c.NH4_T1(jw);
    const Limb nitrification = rising(nh4_t1, c.NH4_T2(jw), c.NH4_K1(jw), c.NH4_K2(jw));
    const double no3_t1 = c.NO3_T1(jw);
    const Limb denitrification = rising(no3_t1, c.NO3_T2(jw), c.NO3_K1(jw), c.NO3_K2(jw));
    const double om_t1 = c.OM_T1(jw);
    const Limb organic = rising(om_t1, c.OM_T2(jw), c.OM_K1(jw), c.OM_K2(jw));
    const double sed_t1 = c.SED_T1(jw);
    const Limb sediment = rising(sed_t1, c.SED_T2(jw), c.SED_K1(jw), c.SED_K2(jw));

    for (run.I = run.SEG_UP; run.I <= run.SEG_DOWN; ++run.I) {
        const std::int32_t i = run.I;
        for (std::int32_t k = run.KT; k <= m.grid.BOTTOM_LAYER(i); ++k) {
            const double t = m.heat.T2(k, i);
            s.NITRIFICATION_TMULT(k, i) = nitrification.multiplier(t - nh4_t1);
            s.DENITRIFICATION_TMULT(k, i) = denitrification.multiplier(t - no3_t1);
            s.ORGANIC_TMULT(k, i) = organic.multiplier(t - om_t1);
            s.SEDIMENT_TMULT(k, i) = sediment.multiplier(t - sed_t1);
            for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j) {
                const double rise = rising_limb(t, c.ALG_T1(j), c.ALG_T2(j), c.ALG_K1(j), c.ALG_K2(j));
                const double fall = falling_limb(t, c.ALG_T3(j), c.ALG_T4(j), c.ALG_K3(j), c.ALG_K4(j));
                s.ALG_TMULT_RISE(k, i, j) = rise;
                s.ALG_TMULT_FALL(k, i, j) = fall;
                s.ALG_TMULT(k, i, j) = rise * fall;
            }
            for (std::int32_t j = 1; j <= m.dim.NEPIPHYTON; ++j) {
                const double rise = rising_limb(t, c.EPI_T1(j), c.EPI_T2(j), c.EPI_K1(j), c.EPI_K2(j));
                const double fall = falling_limb(t, c.EPI_T3(j), c.EPI_T4(j), c.EPI_K3(j), c.EPI_K4(j));
                s.EPI_TMULT_RISE(k, i, j) = rise;
                s.EPI_TMULT_FALL(k, i, j) = fall;
                s.EPI_TMULT(k, i, j) = rise * fall;
            }
        }
    }
}

}  // namespace zv
