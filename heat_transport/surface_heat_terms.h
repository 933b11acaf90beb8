// The formulas of the surface heat exchange, apart from the model: the
// position of the sun, the clear-sky short-wave radiation, the horizon and
// vegetation shading of a segment, the wind at 2 m, the vapour pressure, the
// term-by-term surface fluxes and the equilibrium temperature. Each takes
// its inputs as values (or a view of the shading table) and returns its
// results; the operations of surface_heat.h read the model and call them.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

// Position of the sun for a model day, at a latitude and longitude in
// degrees.
struct SunPosition {
    double equation_of_time = 0.0;  // hours
    double hour_angle = 0.0;        // radians, negative before noon
    double declination = 0.0;       // radians
    double altitude = 0.0;          // degrees above the horizon
};

// With Y = INT(day / 365) whole years, the day of the year
// D = Y/4 + INT(day - 365 Y) (a day added every four years) and the hour
// h = 24 (day - INT(day)):
//   equation of time  0.17 sin(PI (D - 80)/93.25) - 0.129 sin(PI (D - 8)/177.5)
//   hour angle        (h + (lon - 15 INT(lon/15))/15 + equation of time) PI/12 - PI
//   declination       Spencer's Fourier series in G = PI (D - 1)/182.5
//   altitude          asin(sin phi sin decl + cos phi cos decl cos H), degrees
// The sine of the altitude is held in [-1, 1] against rounding at the zenith.
SunPosition sun_position(double day, double latitude, double longitude);

// Clear-sky short-wave radiation (W/m^2) under the cloud cover (0..10) for a
// sun `altitude` degrees up: (2.044 A + 0.1296 A^2 - 0.001941 A^3
// + 7.591e-6 A^4)(24 - 0.156 C^2) x 0.123516; 0 with the sun at or below the
// horizon.
double short_wave_radiation(double altitude, double cloud);

// Degrees to radians of the sun altitude in the shading.
double altitude_in_radians(double altitude);

// Azimuth of the sun, radians clockwise from north, 0 to 2 PI, for the sun
// `altitude` radians up: acos((cos phi sin decl - sin phi cos decl cos H) /
// cos a), mirrored to 2 PI - that after noon (H >= 0). The cosine is held in
// [-1, 1]; at the zenith (cos a = 0) the azimuth is taken as north.
double sun_azimuth(double latitude, double declination, double hour_angle, double altitude);

// Azimuth of the horizon angle j + 1 of the shading table (j = 0..17):
// j x 20 degrees, in radians.
double topo_direction(std::int32_t j);

// Horizon angle of segment i at azimuth `az`: linear between the two table
// angles TOPO_ANGLE(i, k), TOPO_ANGLE(i, k + 1) whose directions enclose it
// (direction(k) < az <= direction(k + 1)), between the 18th and the first
// angle from 340 to 360 degrees. An azimuth in no sector (exactly 0) gives
// `previous`.
double horizon_angle(const View<const double, 2>& topo_angle, std::int32_t i, const View<const double, 1>& direction,
                     double az, double previous);

// Fraction of the radiation the terrain takes from a sun behind the horizon.
inline constexpr double kTerrainShadeReduction = 0.9;

// A sun exactly along the segment axis (at the orientation, or PI either side
// of it) faces neither bank.
bool sun_along_axis(double orientation, double az);

// The bank ('L' or 'R') that faces a sun at azimuth `az` for a segment axis
// of direction `orientation` (radians in (0, 2 PI]); an orientation or
// azimuth in no range keeps `previous`.
char facing_bank(char previous, double orientation, double az);

// Day of the year `day` in the dated window (start, end]: start excluded,
// end included.
bool in_dated_window(double start, double end, double day);

// Water surface of a segment: the top of its surface layer less the
// depression z measured along a bottom of slope angle `slope_angle`.
double water_surface_elevation(double surface_layer_top, double slope_angle, double z);

// The vegetation of the bank that faces the sun.
struct BankVegetation {
    double top = 0.0;       // elevation of the vegetation top, m
    double distance = 0.0;  // from the segment centreline, m
    double density = 0.0;   // fraction of the radiation the canopy takes, 0..1
};

// Fraction of the radiation taken by the shadow of the vegetation on a
// water surface at elevation `surface`, `width` wide, for a sun `altitude`
// radians up at azimuth `az` across an axis of direction `orientation`:
// with L = (top - surface) / tan a, Ed = max(0, distance - width/2) and
// sn = |sin(orientation - az)|, 0 when Ed / sn >= L (the shadow ends before
// the water), otherwise density x min(width, sn L - Ed) / width. No shadow
// from vegetation below the surface, of no height, on no width or with the
// sun along the axis; a sun on the horizontal line shades the whole width.
double vegetation_shadow(const BankVegetation& bank, double surface, double width, double orientation,
                         double az, double altitude);

// Shade factor from the fraction taken: max(0, 1 - reduction).
double shade_factor(double reduction);

// ln(z / 0.003) of a wind measured at z metres over the roughness height of
// 0.003 m; the wind profile needs it positive (z above 0.003 m).
double wind_profile_log(double height);

// Wind at 2 m (m/s) from the wind `speed` sheltered by `shelter`, for the
// profile log ln(z / 0.003) of its height: speed x shelter x ln(2/0.003) /
// profile_log.
double wind_at_2m(double speed, double shelter, double profile_log);

// Saturation vapour pressure (mm Hg) at t deg C: exp(2.3026 a t / (t + b)
// + 1.52178834), over water (a = 7.5, b = 237.3) above 0, over ice
// (a = 9.5, b = 265.5) at or below 0.
double vapour_pressure(double t);

// Wind function of evaporation: the built-in one, or a + b W^c with W the
// wind at 2 m (W/m^2 per mm Hg).
struct WindFunction {
    bool built_in = false;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

// Heat leaving the water surface, W/m^2.
struct SurfaceFluxes {
    double evaporation = 0.0;
    double conduction = 0.0;
    double back_radiation = 0.0;
};

// The flux terms of a surface at ts deg C under air at tair with dew point
// tdew and the wind u2 at 2 m, with f the wind function, es and ea the vapour
// pressures of the surface and of the air:
//   evaporation     (es - ea) f
//   conduction      0.47 (ts - tair) f
//   back radiation  5.51e-8 (ts + 273.15)^4
// The built-in f = 3.59 dv^0.3333 + 4.26 u2, dv the virtual-temperature
// difference of the surface over the air, at least 0.0084 u2^3.
SurfaceFluxes surface_flux_terms(double ts, double tair, double tdew, double u2, const WindFunction& f);

// English-unit factor (BTU/ft^2/day per W/m^2, per mph^c) of the b-term of a
// wind function of exponent c: 3.401062 for c = 1, 1.520411 for c = 2,
// 7.60796 x 2.23694^-c otherwise.
double english_wind_factor(double c);

// Equilibrium temperature (deg C) and coefficient of surface heat exchange
// (W/m^2 per degree over RHO_CP).
struct EquilibriumExchange {
    double temperature = 0.0;
    double coefficient = 0.0;
};

// The surface temperature E (deg F) at which the linearised budget in
// English units balances, for air at tair and dew point tdew (deg C), the
// short-wave radiation sron (W/m^2) times the shade factor, the wind u2 at
// 2 m and the wind function a + b W^c of f (its built-in switch does not
// apply here) with the English b-term factor `factor`:
//   E = Rn / K + (K - 15.7)(0.26 Ta + beta Td) / ((beta + 0.26) K)
// with Rn = Rs + 3.1872e-8 (Ta + 459.67)^4 - 1801, K = 15.7 + (beta + 0.26) fw
// and beta the vapour-pressure slope at the mean of Td and E. Fixed-point
// iteration from E = Td until the next estimate lies within 0.05 deg F, at
// most 10 updates; the coefficient is the K of the estimate kept.
EquilibriumExchange equilibrium_exchange(double tair, double tdew, double sron, double shade, double u2,
                                         const WindFunction& f, double factor);

}  // namespace zv
