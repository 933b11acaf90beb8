#include "heat_transport/surface_heat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "driver/core/fatal.h"
#include "driver/state/model.h"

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

// Sun position of waterbody wb for model day j: the equation of time, the
// hour angle, the declination and the altitude.
void sun_position(Model& m, std::int32_t wb, double j) {
    HeatExchange& h = m.heat;
    const auto years = static_cast<std::int64_t>(j * 0.0027397260273972603);
    const double day = static_cast<double>(years / 4) + std::trunc(j - 365.0 * static_cast<double>(years));
    const double hour = 24.0 * (j - std::trunc(j));

    h.EQUATION_OF_TIME = 0.17 * std::sin(PI * (day - 80.0) * 0.010723860589812333) -
                         0.129 * std::sin(PI * (day - 8.0) * 0.005633802816901409);

    const double lon = m.grid.LONGITUDE(wb);
    const double meridian_offset = lon - 15.0 * std::trunc(lon * 0.06666666666666667);
    const double hour_angle =
        (hour + meridian_offset * 0.0666667 + h.EQUATION_OF_TIME) * 0.261799 - 3.141588;
    h.SUN_HOUR_ANGLE(wb) = hour_angle;

    // Spencer's Fourier series of the declination.
    const double g = PI * (day - 1.0) * 0.005479452054794521;
    const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) -
                        0.006758 * std::cos(2.0 * g) + 0.000907 * std::sin(2.0 * g) -
                        0.002697 * std::cos(3.0 * g) + 0.00148 * std::sin(3.0 * g);
    h.SUN_DECLINATION(wb) = decl;

    const double phi = m.grid.LATITUDE(wb) * 0.0174533;
    // Rounding can carry the sine just past 1 with the sun at the zenith.
    const double sin_alt = std::clamp(std::sin(phi) * std::sin(decl) +
                                          std::cos(phi) * std::cos(decl) * std::cos(hour_angle),
                                      -1.0, 1.0);
    h.SUN_ALTITUDE(wb) = std::asin(sin_alt) * 57.2957795;
}

// Azimuth of the sun, radians clockwise from north, 0 to 2 PI.
double sun_azimuth(const Model& m, std::int32_t wb, double altitude) {
    const HeatExchange& h = m.heat;
    const double phi = m.grid.LATITUDE(wb) * 0.017453;
    const double decl = h.SUN_DECLINATION(wb);
    const double hour_angle = h.SUN_HOUR_ANGLE(wb);
    const double cos_alt = std::cos(altitude);
    const double num =
        std::cos(phi) * std::sin(decl) - std::sin(phi) * std::cos(decl) * std::cos(hour_angle);
    // At the zenith the azimuth is undefined; north is as good as any.
    const double zc = cos_alt > 0.0 ? std::clamp(num / cos_alt, -1.0, 1.0) : 1.0;
    const double az0 = std::acos(zc);
    return hour_angle < 0.0 ? az0 : TWO_PI - az0;
}

// Interpolates the horizon angle of segment i at azimuth az into the kept
// HORIZON_ANGLE; an azimuth in no sector leaves it unchanged.
void update_horizon(Model& m, std::int32_t i, double az) {
    HeatExchange& h = m.heat;
    for (std::int32_t j = 0; j < NTOPO_ANGLES; ++j)
        h.TOPO_DIRECTION(j + 1) = PI * j * 0.11111111111111112;
    const double sector = TWO_PI * 0.05555555555555555;
    auto interpolate = [&](std::int32_t k, std::int32_t next) {
        m.heat_exchange.HORIZON_ANGLE =
            h.TOPO_ANGLE(i, k) +
            (h.TOPO_ANGLE(i, next) - h.TOPO_ANGLE(i, k)) / sector * (az - h.TOPO_DIRECTION(k));
    };
    for (std::int32_t k = 1; k < NTOPO_ANGLES; ++k) {
        if (h.TOPO_DIRECTION(k) < az && az <= h.TOPO_DIRECTION(k + 1)) {
            interpolate(k, k + 1);
            return;
        }
    }
    if (h.TOPO_DIRECTION(NTOPO_ANGLES) < az && az <= TWO_PI) interpolate(NTOPO_ANGLES, 1);
}

// Selects the bank facing the sun for a segment axis of direction orient;
// an orientation or azimuth outside every range keeps the previous bank.
void select_bank(char& bank, double orient, double az) {
    if (0.0 < orient && orient <= PI) {
        if (orient < az && az <= orient + PI)
            bank = 'L';
        else if ((0.0 < az && az <= orient) || (orient + PI < az && az < TWO_PI))
            bank = 'R';
    } else if (PI < orient && orient <= TWO_PI) {
        if ((orient <= az && az < TWO_PI) || (0.0 <= az && az < orient - PI))
            bank = 'L';
        else if (orient - PI <= az && az < orient)
            bank = 'R';
    }
}

// Fraction of the radiation taken by the vegetation of the bank facing the
// sun, for the sun at altitude a (radians) and azimuth az.
double vegetation_reduction(Model& m, double a, double az) {
    const std::int32_t i = m.run.I;
    const HeatExchange& h = m.heat;
    const double orient = m.grid.SEG_ORIENTATION(i);
    if (az == orient - PI || az == orient || az == orient + PI) return 0.0;

    char& bank = m.heat_exchange.SHADE_BANK;
    select_bank(bank, orient, az);
    const bool left = bank == 'L';

    const double surface =
        m.grid.LAYER_ELEVATION(m.run.KT, i) - std::cos(m.grid.BR_SLOPE_ANGLE(m.run.CUR_BR)) * m.hyd.Z(i);
    const double top = left ? h.TREE_TOP_LEFT(i) : h.TREE_TOP_RIGHT(i);
    const double distance = left ? h.TREE_DISTANCE_LEFT(i) : h.TREE_DISTANCE_RIGHT(i);
    const double day = m.cal.DAY_COUNT;
    const bool in_window = h.WINDOW_START_DAY(i) < day && day <= h.WINDOW_END_DAY(i);
    const double density = left ? (in_window ? h.DENSITY_LEFT_WINDOW(i) : h.DENSITY_LEFT_OTHER(i))
                                : (in_window ? h.DENSITY_RIGHT_WINDOW(i) : h.DENSITY_RIGHT_OTHER(i));
    if (top < surface) return 0.0;

    const double height = top - surface;
    const double width = m.grid.CELL_WIDTH(m.grid.SEG_SURFACE_LAYER(i), i);
    const double to_edge = std::max(0.0, distance - width / 2.0);
    const double across = std::abs(std::sin(orient - az));
    // No height, no surface to shade, or a sun running along the axis: no
    // shadow on the water.
    if (height <= 0.0 || width <= 0.0 || across == 0.0) return 0.0;
    const double tan_a = std::tan(a);
    // A sun on the horizontal line casts an unbounded shadow over the width.
    if (tan_a <= 0.0) return density;
    const double length = height / tan_a;
    if (to_edge / across >= length) return 0.0;
    const double shaded = across * length - to_edge;
    return density * std::min(width, shaded) / width;
}

// Wind at 2 m above the water (m/s): the sheltered wind moved from the
// measurement height with a logarithmic profile of roughness 0.003 m.
double wind_at_2m(const Model& m, std::int32_t wb, std::int32_t i) {
    const double log_height = std::log(m.heat.WIND_HEIGHT(wb) * 333.3333333333333);
    if (!(log_height > 0.0))
        fatal("wind height of waterbody " + std::to_string(wb) +
              " must exceed the roughness height of 0.003 m");
    return m.bnd.WIND_SPEED(wb) * m.bnd.WIND_SHELTER(i) * 6.502290170873972 / log_height;
}

// Saturation vapour pressure (mm Hg) at t deg C, over ice at or below 0.
double vapour_pressure(double t) {
    const double a = t > 0.0 ? 7.5 : 9.5;
    const double b = t > 0.0 ? 237.3 : 265.5;
    return std::exp(2.3026 * (a * t / (t + b)) + 1.52178834);
}

}  // namespace

void SURFACE_HEAT_EXCHANGE(Model&) {}

void SHORT_WAVE_RADIATION(Model& m, double& day) {
    const std::int32_t wb = m.run.CUR_WB;
    sun_position(m, wb, day);
    const double a = m.heat.SUN_ALTITUDE(wb);
    if (a <= 0.0) {
        m.bnd.SRON(wb) = 0.0;
        return;
    }
    const double c = m.bnd.CLOUD(wb);
    const double clear_sky =
        2.044 * a + 0.1296 * a * a - 0.001941 * a * a * a + 7.591e-6 * fourth(a);
    m.bnd.SRON(wb) = clear_sky * (24.0 - 0.156 * c * c) * 0.12351599999999999;
}

void SEGMENT_SHADING(Model& m) {
    const std::int32_t wb = m.run.CUR_WB;
    const std::int32_t i = m.run.I;
    if (m.opt.SRO_GIVEN(wb)) sun_position(m, wb, m.run.JDAY);

    const double altitude = m.heat.SUN_ALTITUDE(wb);
    if (altitude < 0.0) {
        m.heat.SHADE(i) = 0.0;
        return;
    }
    const double a = altitude * 0.0174532925239284;
    const double az = sun_azimuth(m, wb, a);
    update_horizon(m, i, az);

    const double reduction =
        a <= m.heat_exchange.HORIZON_ANGLE ? 0.9 : vegetation_reduction(m, a, az);
    m.heat.SHADE(i) = std::max(0.0, 1.0 - reduction);
}

void SURFACE_FLUX_TERMS(Model& m, double& surface_t) {
    const std::int32_t wb = m.run.CUR_WB;
    const std::int32_t i = m.run.I;
    const double ts = surface_t;
    const double tair = m.bnd.TAIR(wb);
    const double u2 = wind_at_2m(m, wb, i);
    const double ea = vapour_pressure(m.bnd.TDEW(wb));
    const double es = vapour_pressure(ts);

    double f = 0.0;
    if (m.opt.WIND_FUNCTION_ON(wb)) {
        double dv = (ts + 273.0) / (1.0 - 0.0004973684210526315 * es) -
                    (tair + 273.0) / (1.0 - 0.0004973684210526315 * ea);
        dv = std::max(dv, 0.0084 * u2 * u2 * u2);
        f = 3.59 * std::pow(dv, 0.3333) + 4.26 * u2;
    } else {
        f = m.heat.WIND_FN_A(wb) + m.heat.WIND_FN_B(wb) * std::pow(u2, m.heat.WIND_FN_C(wb));
    }
    m.heat.EVAPORATION_FLUX(i) = (es - ea) * f;
    m.heat.CONDUCTION_FLUX(i) = 0.47 * (ts - tair) * f;
    m.heat.BACK_RADIATION(i) = 5.51e-08 * fourth(ts + 273.15);
}

void EQUILIBRIUM_TEMPERATURE(Model& m) {
    const std::int32_t wb = m.run.CUR_WB;
    const std::int32_t i = m.run.I;
    const double td = 1.8 * m.bnd.TDEW(wb) + 32.0;
    const double ta = 1.8 * m.bnd.TAIR(wb) + 32.0;
    const double rs = m.bnd.SRON(wb) * m.heat.SHADE(i) * WM2_TO_BTU_FT2_DAY;

    const double wind_mph = wind_at_2m(m, wb, i) * MS_TO_MPH;
    const double c = m.heat.WIND_FN_C(wb);
    double& factor = m.heat_exchange.WIND_FN_FACTOR;
    if (c == 1.0)
        factor = 3.401062;
    else if (c == 2.0)
        factor = 1.520411;
    else
        factor = WM2_TO_BTU_FT2_DAY * std::pow(MPH_PER_MS, -c);
    const double fw =
        WM2_TO_BTU_FT2_DAY * m.heat.WIND_FN_A(wb) + factor * m.heat.WIND_FN_B(wb) * std::pow(wind_mph, c);

    const double rn = rs + 3.1872e-08 * fourth(ta + 459.67) - 1801.0;

    double k = 0.0;
    auto next_estimate = [&](double e) {
        const double tm = (td + e) / 2.0;
        const double beta = 0.000204 * tm * tm - 0.0085 * tm + 0.255;
        k = 15.7 + (beta + 0.26) * fw;
        return rn / k + (k - 15.7) * (0.26 * ta + beta * td) / ((beta + 0.26) * k);
    };

    constexpr int max_updates = 10;
    double e = td;
    double n = next_estimate(e);
    for (int updates = 0; std::abs(n - e) > 0.05 && updates < max_updates; ++updates) {
        e = n;
        n = next_estimate(e);
    }
    m.heat.ET(i) = e * 0.5555555555555556 - 17.77777777777778;
    m.heat.CSHE(i) = k * BTU_F_TO_W_C / RHO_CP;
}

}  // namespace zv
