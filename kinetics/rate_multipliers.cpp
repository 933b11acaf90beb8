#include "kinetics/rate_multipliers.h"

#include <algorithm>
#include <array>
#include <bit>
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

    Limb() = default;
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

namespace {

// The limbs of a waterbody, each evaluated once per cell: a limb that is
// the same curve as an earlier one (same direction, reference temperature,
// reference fraction and slope, bit for bit) shares its value, which is
// exactly what evaluating it again would give. Beyond kMaxCurves distinct
// curves a limb is evaluated on its own.
class CurveTable {
public:
    static constexpr int kMaxCurves = 32;

    // The index of the curve, or -1 when the table is full.
    int add(const Limb& limb, double origin, bool rise) {
        const Curve c{limb, origin, rise};
        for (int n = 0; n < count_; ++n)
            if (same(curves_[static_cast<std::size_t>(n)], c)) return n;
        if (count_ == kMaxCurves) return -1;
        curves_[static_cast<std::size_t>(count_)] = c;
        return count_++;
    }

    void evaluate(double t, std::array<double, kMaxCurves>& value) const {
        for (int n = 0; n < count_; ++n) value[static_cast<std::size_t>(n)] = curves_[static_cast<std::size_t>(n)].at(t);
    }

    // The value of curve n at t, from the table or evaluated.
    double value_of(int n, const std::array<double, kMaxCurves>& value, const Limb& limb, double origin, bool rise,
                    double t) const {
        if (n >= 0) return value[static_cast<std::size_t>(n)];
        return Curve{limb, origin, rise}.at(t);
    }

private:
    struct Curve {
        Limb limb;
        double origin = 0.0;  // T1 of a rising limb, T4 of a falling one
        bool rise = true;
        double at(double t) const { return limb.multiplier(rise ? t - origin : origin - t); }
    };
    static bool same(const Curve& a, const Curve& b) {
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        return a.rise == b.rise && bits(a.origin) == bits(b.origin) && bits(a.limb.k_ref) == bits(b.limb.k_ref) &&
               bits(a.limb.slope) == bits(b.limb.slope);
    }
    std::array<Curve, kMaxCurves> curves_{};
    int count_ = 0;
};

}  // namespace

void KINETIC_TEMPERATURE_MULTIPLIERS(Model& m) {
    RunControl& run = m.run;
    const KineticCoefficients& c = m.kin;
    KineticsStorage& s = m.kinetics;
    const std::int32_t jw = run.CUR_WB;
    const std::int32_t nalg = m.dim.NALGAE, nepi = m.dim.NEPIPHYTON;

    CurveTable table;
    const double nh4_t1 = c.NH4_T1(jw);
    const Limb nitrification = rising(nh4_t1, c.NH4_T2(jw), c.NH4_K1(jw), c.NH4_K2(jw));
    const int nitrification_at = table.add(nitrification, nh4_t1, true);
    const double no3_t1 = c.NO3_T1(jw);
    const Limb denitrification = rising(no3_t1, c.NO3_T2(jw), c.NO3_K1(jw), c.NO3_K2(jw));
    const int denitrification_at = table.add(denitrification, no3_t1, true);
    const double om_t1 = c.OM_T1(jw);
    const Limb organic = rising(om_t1, c.OM_T2(jw), c.OM_K1(jw), c.OM_K2(jw));
    const int organic_at = table.add(organic, om_t1, true);
    const double sed_t1 = c.SED_T1(jw);
    const Limb sediment = rising(sed_t1, c.SED_T2(jw), c.SED_K1(jw), c.SED_K2(jw));
    const int sediment_at = table.add(sediment, sed_t1, true);

    // The limbs of the groups; a group past the table's reach is evaluated
    // on its own.
    struct GroupLimbs {
        Limb rise, fall;
        double t1 = 0.0, t4 = 0.0;
        int rise_at = -1, fall_at = -1;
    };
    constexpr int kMaxGroups = CurveTable::kMaxCurves;
    std::array<GroupLimbs, kMaxGroups> groups{};
    const auto group_limbs = [&](const Array<double, 1>& t1, const Array<double, 1>& t2, const Array<double, 1>& t3,
                                 const Array<double, 1>& t4, const Array<double, 1>& k1, const Array<double, 1>& k2,
                                 const Array<double, 1>& k3, const Array<double, 1>& k4, std::int32_t j) {
        GroupLimbs g;
        g.rise = rising(t1(j), t2(j), k1(j), k2(j));
        g.fall = falling(t3(j), t4(j), k3(j), k4(j));
        g.t1 = t1(j);
        g.t4 = t4(j);
        g.rise_at = table.add(g.rise, g.t1, true);
        g.fall_at = table.add(g.fall, g.t4, false);
        return g;
    };
    for (std::int32_t j = 1; j <= std::min(nalg, kMaxGroups); ++j)
        groups[static_cast<std::size_t>(j - 1)] =
            group_limbs(c.ALG_T1, c.ALG_T2, c.ALG_T3, c.ALG_T4, c.ALG_K1, c.ALG_K2, c.ALG_K3, c.ALG_K4, j);
    const std::int32_t epi_first = std::min(nalg, kMaxGroups);  // the epiphyton groups follow the algae
    for (std::int32_t j = 1; j <= std::min(nepi, kMaxGroups - epi_first); ++j)
        groups[static_cast<std::size_t>(epi_first + j - 1)] =
            group_limbs(c.EPI_T1, c.EPI_T2, c.EPI_T3, c.EPI_T4, c.EPI_K1, c.EPI_K2, c.EPI_K3, c.EPI_K4, j);

    std::array<double, CurveTable::kMaxCurves> value{};
    for (run.I = run.SEG_UP; run.I <= run.SEG_DOWN; ++run.I) {
        const std::int32_t i = run.I;
        for (std::int32_t k = run.KT; k <= m.grid.BOTTOM_LAYER(i); ++k) {
            const double t = m.heat.T2(k, i);
            table.evaluate(t, value);
            s.NITRIFICATION_TMULT(k, i) = table.value_of(nitrification_at, value, nitrification, nh4_t1, true, t);
            s.DENITRIFICATION_TMULT(k, i) =
                table.value_of(denitrification_at, value, denitrification, no3_t1, true, t);
            s.ORGANIC_TMULT(k, i) = table.value_of(organic_at, value, organic, om_t1, true, t);
            s.SEDIMENT_TMULT(k, i) = table.value_of(sediment_at, value, sediment, sed_t1, true, t);
            for (std::int32_t j = 1; j <= nalg; ++j) {
                double rise = 0.0, fall = 0.0;
                if (j <= kMaxGroups) {
                    const GroupLimbs& g = groups[static_cast<std::size_t>(j - 1)];
                    rise = table.value_of(g.rise_at, value, g.rise, g.t1, true, t);
                    fall = table.value_of(g.fall_at, value, g.fall, g.t4, false, t);
                } else {
                    rise = rising_limb(t, c.ALG_T1(j), c.ALG_T2(j), c.ALG_K1(j), c.ALG_K2(j));
                    fall = falling_limb(t, c.ALG_T3(j), c.ALG_T4(j), c.ALG_K3(j), c.ALG_K4(j));
                }
                s.ALG_TMULT_RISE(k, i, j) = rise;
                s.ALG_TMULT_FALL(k, i, j) = fall;
                s.ALG_TMULT(k, i, j) = rise * fall;
            }
            for (std::int32_t j = 1; j <= nepi; ++j) {
                double rise = 0.0, fall = 0.0;
                if (j <= kMaxGroups - epi_first) {
                    const GroupLimbs& g = groups[static_cast<std::size_t>(epi_first + j - 1)];
                    rise = table.value_of(g.rise_at, value, g.rise, g.t1, true, t);
                    fall = table.value_of(g.fall_at, value, g.fall, g.t4, false, t);
                } else {
                    rise = rising_limb(t, c.EPI_T1(j), c.EPI_T2(j), c.EPI_K1(j), c.EPI_K2(j));
                    fall = falling_limb(t, c.EPI_T3(j), c.EPI_T4(j), c.EPI_K3(j), c.EPI_K4(j));
                }
                s.EPI_TMULT_RISE(k, i, j) = rise;
                s.EPI_TMULT_FALL(k, i, j) = fall;
                s.EPI_TMULT(k, i, j) = rise * fall;
            }
        }
    }
}

}  // namespace zv
