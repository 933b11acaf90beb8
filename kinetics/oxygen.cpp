/*
 * Computes oxygen saturation and the velocity at which oxygen crosses the water surface.
 * REAERATION_COEFFICIENT picks an equation family from the waterbody's type word, derives depth
 * and velocity for rivers and estuaries or takes the wind for lakes, and stores the result for the
 * current segment. The families return m/day or an empty value; reaeration_per_second then applies
 * the lower limit, the temperature correction and the change to m/s. Everything except
 * REAERATION_COEFFICIENT is a pure function of its arguments.
 */
#include "kinetics/oxygen.h"

#include <algorithm>
#include <cmath>

#include "driver/state/model.h"

namespace zv {

namespace {

constexpr double kKelvin = 273.15;
// This is 1/86400, which turns m/day into m/s.
constexpr double kDaysPerSecond = 1.1574074074074073e-05;
constexpr double kReaerationTheta = 1.024;

// River equation 0: the choice among equations 4, 1 and 2 by depth and
// velocity (rate per day).
double river_choice(double v, double h) {
    // Depth is in feet and velocity in feet per second. Water up to 2 ft deep takes the formula of
    // equation 4 at any velocity; at 10 ft, 1 ft/s takes that of equation 1 and 3 ft/s that of
    // equation 2.
    if (h <= 2.0) return 21.64 * std::pow(v, 0.67) / std::pow(h, 1.85);
    if (v <= 1.8) return 12.96 * std::sqrt(v) / std::pow(h, 1.5);
    if (h <= 23.375 - 11.875 * v) return 12.96 * std::sqrt(v) / std::pow(h, 1.5);
    return 11.57 * std::pow(v, 0.969) / std::pow(h, 1.673);
}

// Rate per day of the river equations.
std::optional<double> river_rate(std::int32_t equation, const FaceFlow& f,
                                 const ReaerationUserCoefficients& user) {
    const double v = f.velocity_fps;
    const double h = f.depth_ft;
    const double s = f.slope;
    const double q = std::abs(f.flow);
    // The equations mix units: v and h stay in feet for some, while vm and hm are the metric
    // values for others. The discharge q is in m^3/s and unsigned, because it is raised to
    // fractional powers.
    const double vm = v * kMetresPerFoot;
    const double hm = h * kMetresPerFoot;
    switch (equation) {
        case 0: return river_choice(v, h);
        case 1: return 12.96 * std::sqrt(v) / std::pow(h, 1.5);
        case 2: return 11.57 * std::pow(v, 0.969) / std::pow(h, 1.673);
        // The factor changes with discharge: q = 0.2 gives 7.1 and takes 1.8, while q = 0.3 gives
        // 10.65 and takes 0.88.
        case 3: return 5280.0 * v * s * (35.5 * q < 10.0 ? 1.8 : 0.88);
        case 4: return 21.64 * std::pow(v, 0.67) / std::pow(h, 1.85);
        case 5:
            return 24.88 * (1.0 + std::sqrt(0.176 * v / std::sqrt(h))) * std::pow(32.2 * h * s, 0.25);
        case 6: return 7.6 * v / std::pow(h, 1.33);
        case 7:
            // Zero discharge raised to a negative power would be infinite. The 0 returned instead
            // is later raised to the lower limit.
            if (f.flow == 0.0) return 0.0;
            if (q < 0.556) return 517.0 * std::pow(vm * s, 0.524) * std::pow(q, -0.242);
            return 596.0 * std::pow(vm * s, 0.528) * std::pow(q, -0.136);
        case 8:
            if (q < 0.556) return 88.0 * std::pow(vm * s, 0.313) * std::pow(hm, -0.353);
            return 142.0 * std::pow(vm * s, 0.333) * std::pow(hm, -0.66) * std::pow(f.width, -0.243);
        case 9:
            return user.a * std::pow(vm, user.b) * std::pow(hm, user.c) * std::pow(s, user.d);
        case 10:
            return (4.99 + 44.91 * std::pow(0.176 * v / std::sqrt(h), 0.25)) * std::pow(32.2 * h * s, 0.25);
        default: return std::nullopt;
    }
}

}  // namespace

// At 20 deg C and a pressure factor of 1, fresh water gives about 9.1 g/m^3; a salinity of 35
// lowers this to about 7.4. The logarithm requires t above -45.93.
double OXYGEN_SATURATION(double t, double s, double pressure_factor, bool salt) {
    const double c0 = std::exp(7.7117 - 1.31403 * std::log(t + 45.93)) * pressure_factor;
    if (!salt) return c0;
    const double tk = t + kKelvin;
    // exp(ln(c0) - s x f) written as a product, so that a pressure factor of
    // 0 gives 0 rather than the logarithm of 0.
    return c0 * std::exp(-s * (0.017674 - 10.754 / tk + 2140.7 / (tk * tk)));
}

// The words are right-aligned in eight characters, so the leading blanks are part of the match and
// a left-aligned word gives Unknown.
ReaerationType reaeration_type(const Text<8>& word) {
    if (word == "   RIVER") return ReaerationType::River;
    if (word == "    LAKE") return ReaerationType::Lake;
    if (word == " ESTUARY") return ReaerationType::Estuary;
    return ReaerationType::Unknown;
}

std::optional<double> river_reaeration(std::int32_t equation, const FaceFlow& f,
                                       const ReaerationUserCoefficients& user) {
    const std::optional<double> rate = river_rate(equation, f, user);
    if (!rate) return std::nullopt;
    // The river equations give a rate per day, and multiplying by the depth in metres makes it a
    // velocity. Equation 1 at 1 ft/s and 10 ft gives 0.41 per day, times 3.05 m is about 1.25
    // m/day.
    return *rate * (f.depth_ft * kMetresPerFoot);
}

std::optional<double> lake_reaeration(std::int32_t equation, double wind,
                                      const ReaerationUserCoefficients& user) {
    const double w = wind;
    switch (equation) {
        case 1: return 0.864 * w;
        case 2: return w <= 3.5 ? 0.2 * w : 0.057 * w * w;
        case 3: return 0.728 * std::sqrt(w) - 0.317 * w + 0.0372 * w * w;
        case 4: return 0.0986 * std::pow(w, 1.64);
        // The wind is capped at 11 because the denominator would reach zero near 11.1 and turn
        // negative beyond; at the cap the result is about 176 m/day.
        case 5: return 0.000176256 / (0.0002 - 6e-05 * std::sqrt(std::min(w, 11.0)));
        case 6: return 0.5 + 0.05 * w * w;
        case 7: return w <= 5.5 ? 0.362 * std::sqrt(w) : 0.0277 * w * w;
        case 8: return 0.64 + 0.128 * w * w;
        case 9: return w <= 4.1 ? 0.156 * std::pow(w, 0.63) : 0.0269 * std::pow(w, 1.9);
        case 10: return 0.0276 * w * w;
        case 11: return 0.0432 * w * w;
        case 12: return 0.319 * w;
        case 13: return w <= 1.6 ? 0.398 : 0.155 * w * w;
        case 14: return user.a + user.b * std::pow(w, user.c);
        default: return std::nullopt;
    }
}

std::optional<double> estuary_reaeration(std::int32_t equation, const FaceFlow& f, double wind) {
    if (equation == 0) return river_choice(f.velocity_fps, f.depth_ft) * (f.depth_ft * kMetresPerFoot);
    if (equation == 1) {
        const double vm = f.velocity_fps * kMetresPerFoot;
        const double hm = f.depth_ft * kMetresPerFoot;
        // Lake equation 3 has a value for every wind and reads no user coefficients, so the
        // dereference and the empty coefficient set are valid. The current adds to the wind part:
        // 0.5 m/s over 4 m contributes about 1.39 m/day.
        const double lake = *lake_reaeration(3, wind, {});
        return lake + 3.93 * std::sqrt(vm) / std::sqrt(hm);
    }
    return std::nullopt;
}

double reaeration_per_second(double m_per_day, double t) {
    // A value that is not finite (a power of a zero slope, depth or velocity
    // with a negative exponent, or a number that is not one) is raised like
    // one too small: it has no meaning as a transfer velocity.
    const double value =
        !std::isfinite(m_per_day) || m_per_day <= kMinimumReaeration ? kMinimumReaeration : m_per_day;
    // The limit is applied before the temperature factor, so the result can fall below it: 0.6
    // m/day at 10 deg C becomes about 0.47 m/day.
    return value * std::pow(kReaerationTheta, t - 20.0) * kDaysPerSecond;
}

void REAERATION_COEFFICIENT(Model& m) {
    const RunControl& r = m.run;
    const Grid& g = m.grid;
    const std::int32_t i = r.I;
    const std::int32_t wb = r.CUR_WB;
    const ReaerationType type = reaeration_type(m.kin.REAER_TYPE(wb));
    const std::int32_t equation = m.kin.REAER_EQUATION(wb);

    // Stays empty for an unknown type word, an unknown equation number or a face without area or
    // width; the last line then substitutes the lower limit.
    std::optional<double> value;
    if (type == ReaerationType::Lake) {
        const ReaerationUserCoefficients user{m.kin.REAER_COEF_A(wb), m.kin.REAER_COEF_B(wb),
                                              m.kin.REAER_COEF_C(wb), m.kin.REAER_COEF_D(wb)};
        value = lake_reaeration(equation, m.hyd.WIND_10M(i), user);
    } else if (type != ReaerationType::Unknown) {
        // The surface layer's share comes from BHRKT1, so the loop starts one layer below KT to
        // avoid counting that layer twice.
        double area = g.BHRKT1(i);
        for (std::int32_t k = r.KT + 1; k <= g.BOTTOM_LAYER_MIN(i); ++k) area += g.BHR(k, i);
        const std::int32_t ks = g.SEG_SURFACE_LAYER(i);
        const double face_width = g.FACE_WIDTH(ks, i);
        // A face without flow area or width has no depth or velocity: the
        // equations would divide by zero, and the lower limit applies.
        if (area > 0.0 && face_width > 0.0) {
            FaceFlow f;
            // An area of 60 m^2 and a width of 20 m give 3 m, or about 9.84 ft. The velocity uses
            // the magnitude of the flow, since roots of a negative velocity are not numbers; a
            // flow of -30 m^3/s gives 0.5 m/s, about 1.64 ft/s.
            f.depth_ft = area / face_width * kFeetPerMetre;
            f.velocity_fps = std::abs(m.hyd.QC(i)) / area * kFeetPerMetre;
            f.flow = m.hyd.QC(i);
            f.slope = g.BR_SLOPE(r.CUR_BR);
            f.width = g.CELL_WIDTH(ks, i);
            if (type == ReaerationType::River) {
                const ReaerationUserCoefficients user{m.kin.REAER_COEF_A(wb), m.kin.REAER_COEF_B(wb),
                                                      m.kin.REAER_COEF_C(wb), m.kin.REAER_COEF_D(wb)};
                value = river_reaeration(equation, f, user);
            } else {
                value = estuary_reaeration(equation, f, m.hyd.WIND_10M(i));
            }
        }
    }
    m.con.REAERATION(i) = reaeration_per_second(value.value_or(kMinimumReaeration), m.heat.T2(r.KT, i));
}

// Positive below saturation and negative above it, when oxygen leaves the water. A deficit of 2
// g/m^3 at 1e-5 m/s over a width of 20 m and an area of 100 m^2 gives 4e-6 g/m^3/s. The area must
// not be zero.
double surface_reaeration_rate(double saturation, double oxygen, double reaeration, double width,
                               double surface_area) {
    return (saturation - oxygen) * reaeration * width / surface_area;
}

}  // namespace zv
