/*
 * Holds the formulas for sun position, shading, wind and surface heat flux as functions of their
 * arguments, with no state kept between calls. sun_position returns its altitude in degrees but
 * hour angle and declination in radians, so the altitude passes through altitude_in_radians before
 * the azimuth and shadow formulas use it. The heat budget has two routes: surface_flux_terms works
 * in metric units, while equilibrium_exchange converts to Fahrenheit and English units, iterates,
 * and converts back. Both expect the wind already reduced to 2 m.
 */
#include "heat_transport/surface_heat_terms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/state/model_constants.h"

namespace zv {

namespace {

constexpr double TWO_PI = 2.0 * PI;

// English units of the equilibrium iteration.
constexpr double WM2_TO_BTU_FT2_DAY = 7.60796;  // W/m^2 -> BTU/ft^2/day
constexpr double MS_TO_MPH = 2.23714;           // wind at 2 m, m/s -> mph
constexpr double MPH_PER_MS = 2.23694;          // general conversion of the b-term
constexpr double BTU_F_TO_W_C = 0.23659;        // BTU/ft^2/day/F -> W/m^2/C

double square(double x) { return x * x; }
double fourth(double x) { return square(square(x)); }

}  // namespace

SunPosition sun_position(double day, double latitude, double longitude) {
    SunPosition s;
    // Whole years of 365 days, cut toward zero.
    const auto years = static_cast<std::int64_t>(day * 0.0027397260273972603);
    // The integer division adds one day for every four full years. Day 1500.5 has 4 years, so the
    // result is 1 + trunc(1500.5 - 1460) = 41.
    const double day_of_year =
        static_cast<double>(years / 4) + std::trunc(day - 365.0 * static_cast<double>(years));
    const double hour = 24.0 * (day - std::trunc(day));

    s.equation_of_time = 0.17 * std::sin(PI * (day_of_year - 80.0) * 0.010723860589812333) -
                         0.129 * std::sin(PI * (day_of_year - 8.0) * 0.005633802816901409);

    const double meridian_offset = longitude - 15.0 * std::trunc(longitude * 0.06666666666666667);
    s.hour_angle = (hour + meridian_offset * 0.0666667 + s.equation_of_time) * 0.261799 - 3.141588;

    // Spencer's Fourier series of the declination.
    const double g = PI * (day_of_year - 1.0) * 0.005479452054794521;
    s.declination = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) -
                    0.006758 * std::cos(2.0 * g) + 0.000907 * std::sin(2.0 * g) -
                    0.002697 * std::cos(3.0 * g) + 0.00148 * std::sin(3.0 * g);

    const double phi = latitude * 0.0174533;
    // Rounding can carry the sine just past 1 with the sun at the zenith.
    const double sin_alt = std::clamp(std::sin(phi) * std::sin(s.declination) +
                                          std::cos(phi) * std::cos(s.declination) * std::cos(s.hour_angle),
                                      -1.0, 1.0);
    s.altitude = std::asin(sin_alt) * 57.2957795;
    return s;
}

double short_wave_radiation(double altitude, double cloud) {
    const double a = altitude;
    // Returning here keeps the polynomial, which is fitted in degrees of altitude, from being used
    // for a sun below the horizon.
    if (a <= 0.0) return 0.0;
    const double clear_sky = 2.044 * a + 0.1296 * a * a - 0.001941 * a * a * a + 7.591e-6 * fourth(a);
    // Cloud acts by its square: a cover of 10 leaves 24 - 15.6 = 8.4 of 24, or 35 percent of the
    // clear-sky value.
    return clear_sky * (24.0 - 0.156 * cloud * cloud) * 0.12351599999999999;
}

double altitude_in_radians(double altitude) { return altitude * 0.0174532925239284; }

double sun_azimuth(double latitude, double declination, double hour_angle, double altitude) {
    const double phi = latitude * 0.017453;
    const double cos_alt = std::cos(altitude);
    const double num = std::cos(phi) * std::sin(declination) -
                       std::sin(phi) * std::cos(declination) * std::cos(hour_angle);
    // At the zenith the azimuth is undefined; north is as good as any.
    const double zc = cos_alt > 0.0 ? std::clamp(num / cos_alt, -1.0, 1.0) : 1.0;
    const double az0 = std::acos(zc);
    // acos covers only half a circle, so the hour angle picks the side: negative, before noon,
    // stays in the eastern half, and the rest is mirrored to between PI and TWO_PI.
    return hour_angle < 0.0 ? az0 : TWO_PI - az0;
}

double topo_direction(std::int32_t j) { return PI * j * 0.11111111111111112; }

double horizon_angle(const View<const double, 2>& topo_angle, std::int32_t i, const View<const double, 1>& direction,
                     double az, double previous) {
    // One sector is 20 degrees, the same step as in topo_direction. The two factors and
    // NTOPO_ANGLES have to agree, or the interpolation would run past its end points.
    const double sector = TWO_PI * 0.05555555555555555;
    const auto interpolate = [&](std::int32_t k, std::int32_t next) {
        return topo_angle(i, k) + (topo_angle(i, next) - topo_angle(i, k)) / sector * (az - direction(k));
    };
    // Each sector excludes its lower end and includes its upper one. An azimuth of 0.5 lies
    // between directions 2 (0.349) and 3 (0.698), so angles of 0.1 and 0.2 there give about 0.143.
    for (std::int32_t k = 1; k < NTOPO_ANGLES; ++k)
        if (direction(k) < az && az <= direction(k + 1)) return interpolate(k, k + 1);
    // The last sector closes the circle by interpolating toward the first direction. An azimuth of
    // exactly 0 matches no sector and returns the previous angle.
    if (direction(NTOPO_ANGLES) < az && az <= TWO_PI) return interpolate(NTOPO_ANGLES, 1);
    return previous;
}

bool sun_along_axis(double orientation, double az) {
    return az == orientation - PI || az == orientation || az == orientation + PI;
}

// The circle is split at the axis, and the two cases differ in which half wraps through north.
// With an orientation of PI/2, an azimuth of PI gives 'L' and one of 0.5 gives 'R'. An orientation
// outside (0, TWO_PI] returns the previous bank.
char facing_bank(char previous, double orientation, double az) {
    const double o = orientation;
    if (0.0 < o && o <= PI) {
        if (o < az && az <= o + PI) return 'L';
        if ((0.0 < az && az <= o) || (o + PI < az && az < TWO_PI)) return 'R';
    } else if (PI < o && o <= TWO_PI) {
        if ((o <= az && az < TWO_PI) || (0.0 <= az && az < o - PI)) return 'L';
        if (o - PI <= az && az < o) return 'R';
    }
    return previous;
}

// The start day is outside and the end day inside: a window from 100 to 200 excludes 100 and
// includes 200. A start later than the end selects no day.
bool in_dated_window(double start, double end, double day) { return start < day && day <= end; }

double water_surface_elevation(double surface_layer_top, double slope_angle, double z) {
    // z counts downward from the top of the surface layer: a top of 100 m and z of 0.5 m on a
    // level branch give 99.5 m.
    return surface_layer_top - std::cos(slope_angle) * z;
}

double vegetation_shadow(const BankVegetation& bank, double surface, double width, double orientation,
                         double az, double altitude) {
    if (bank.top < surface) return 0.0;
    const double height = bank.top - surface;
    // Distance is measured from the centre line, so half the width is taken off; trees standing
    // inside the water edge count as standing at the edge.
    const double to_edge = std::max(0.0, bank.distance - width / 2.0);
    const double across = std::abs(std::sin(orientation - az));
    // No height, no surface to shade, or a sun running along the axis: no
    // shadow on the water.
    if (height <= 0.0 || width <= 0.0 || across == 0.0) return 0.0;
    const double tan_a = std::tan(altitude);
    // A sun on the horizontal line casts an unbounded shadow over the width.
    if (tan_a <= 0.0) return bank.density;
    const double length = height / tan_a;
    // Compares lengths along the sun's rays: a shadow that ends before the water edge shades
    // nothing.
    if (to_edge / across >= length) return 0.0;
    // Trees 10 m above the water with the sun at 45 degrees, square to the axis, cast 10 m. At 25
    // m from the centre of a 40 m width the bank takes 5 m, leaving 5 m shaded, so a density of
    // 0.8 gives 0.8 * 5 / 40 = 0.1.
    const double shaded = across * length - to_edge;
    return bank.density * std::min(width, shaded) / width;
}

double shade_factor(double reduction) { return std::max(0.0, 1.0 - reduction); }

// The factor is 1 / 0.003, the inverse of the roughness height, so the result is positive only
// above 0.003 m.
double wind_profile_log(double height) { return std::log(height * 333.3333333333333); }

double wind_at_2m(double speed, double shelter, double profile_log) {
    // The constant is ln(2 / 0.003), the same log taken at 2 m. A wind measured at 10 m has a
    // profile log of 8.112 and is scaled by about 0.80 before sheltering.
    return speed * shelter * 6.502290170873972 / profile_log;
}

double vapour_pressure(double t) {
    // The coefficients change at 0 deg C, where both sets give exp(1.52178834), about 4.58, so the
    // curve has no jump.
    const double a = t > 0.0 ? 7.5 : 9.5;
    const double b = t > 0.0 ? 237.3 : 265.5;
    return std::exp(2.3026 * (a * t / (t + b)) + 1.52178834);
}

SurfaceFluxes surface_flux_terms(double ts, double tair, double tdew, double u2, const WindFunction& wind) {
    const double ea = vapour_pressure(tdew);
    const double es = vapour_pressure(ts);

    double f = 0.0;
    if (wind.built_in) {
        double dv = (ts + 273.0) / (1.0 - 0.0004973684210526315 * es) -
                    (tair + 273.0) / (1.0 - 0.0004973684210526315 * ea);
        // The floor keeps the base of the power from going negative when the air is virtually
        // warmer than the water. At 3 m/s it is 0.0084 * 27 = 0.2268.
        dv = std::max(dv, 0.0084 * u2 * u2 * u2);
        f = 3.59 * std::pow(dv, 0.3333) + 4.26 * u2;
    } else {
        f = wind.a + wind.b * std::pow(u2, wind.c);
    }
    SurfaceFluxes out;
    // A water surface below the dew point makes this negative, which is condensation and heat
    // gained by the water.
    out.evaporation = (es - ea) * f;
    out.conduction = 0.47 * (ts - tair) * f;
    out.back_radiation = 5.51e-08 * fourth(ts + 273.15);
    return out;
}

double english_wind_factor(double c) {
    // The fixed values for exponents 1 and 2 agree with the general formula to rounding: 7.60796 /
    // 2.23694 is about 3.40106.
    if (c == 1.0) return 3.401062;
    if (c == 2.0) return 1.520411;
    return WM2_TO_BTU_FT2_DAY * std::pow(MPH_PER_MS, -c);
}

EquilibriumExchange equilibrium_exchange(double tair, double tdew, double sron, double shade, double u2,
                                         const WindFunction& wind, double factor) {
    const double td = 1.8 * tdew + 32.0;
    const double ta = 1.8 * tair + 32.0;
    const double rs = sron * shade * WM2_TO_BTU_FT2_DAY;

    const double wind_mph = u2 * MS_TO_MPH;
    const double fw = WM2_TO_BTU_FT2_DAY * wind.a + factor * wind.b * std::pow(wind_mph, wind.c);

    const double rn = rs + 3.1872e-08 * fourth(ta + 459.67) - 1801.0;

    double k = 0.0;
    const auto next_estimate = [&](double e) {
        const double tm = (td + e) / 2.0;
        // This quadratic has no real root and stays positive, so beta + 0.26 cannot become a zero
        // divisor below.
        const double beta = 0.000204 * tm * tm - 0.0085 * tm + 0.255;
        // Also sets the outer k, so after each call k belongs to the e just passed in.
        k = 15.7 + (beta + 0.26) * fw;
        return rn / k + (k - 15.7) * (0.26 * ta + beta * td) / ((beta + 0.26) * k);
    };

    constexpr int max_updates = 10;
    double e = td;
    double n = next_estimate(e);
    // Starts from the dew point and stops once two estimates lie within 0.05 deg F, or after 10
    // updates, so it ends even without convergence.
    for (int updates = 0; std::abs(n - e) > 0.05 && updates < max_updates; ++updates) {
        e = n;
        n = next_estimate(e);
    }
    EquilibriumExchange out;
    // Returns e rather than the newer n, because k was computed from e and the two must match. An
    // e of 68 deg F gives 37.78 - 17.78 = 20 deg C.
    out.temperature = e * 0.5555555555555556 - 17.77777777777778;
    out.coefficient = k * BTU_F_TO_W_C / RHO_CP;
    return out;
}

}  // namespace zv
