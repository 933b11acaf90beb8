/*
 * Feeds the heat exchange formulas with values of the current waterbody and segment and stores
 * their results in the model. SHORT_WAVE_RADIATION leaves the sun position and SRON,
 * SEGMENT_SHADING turns the sun position into SHADE, and EQUILIBRIUM_TEMPERATURE reads SRON and
 * SHADE, so they have to run in that order. SURFACE_FLUX_TERMS needs neither and takes the surface
 * temperature from its caller. The horizon angle and shading bank are single values carried from
 * one call to the next.
 */
#include "heat_transport/surface_heat.h"

#include <cstdint>
#include <string>

#include "driver/core/fatal.h"
#include "driver/state/model.h"
#include "heat_transport/surface_heat_terms.h"

namespace zv {

namespace {

// Sun position of waterbody wb for model day `day`, kept in the model.
void store_sun_position(Model& m, std::int32_t wb, double day) {
    HeatExchange& h = m.heat;
    const SunPosition s = sun_position(day, m.grid.LATITUDE(wb), m.grid.LONGITUDE(wb));
    // One value serves the whole model because it depends on the day alone; the other three are
    // kept per waterbody.
    h.EQUATION_OF_TIME = s.equation_of_time;
    h.SUN_HOUR_ANGLE(wb) = s.hour_angle;
    h.SUN_DECLINATION(wb) = s.declination;
    h.SUN_ALTITUDE(wb) = s.altitude;
}

// Fraction of the radiation taken by the vegetation of the bank facing the
// sun, for the sun at altitude a (radians) and azimuth az; selects the bank
// kept in SHADE_BANK.
double vegetation_reduction(Model& m, double a, double az) {
    const std::int32_t i = m.run.I;
    const HeatExchange& h = m.heat;
    const double orient = m.grid.SEG_ORIENTATION(i);
    // Leaving here keeps SHADE_BANK as it was, since a sun along the axis faces neither bank.
    if (sun_along_axis(orient, az)) return 0.0;

    char& bank = m.heat_exchange.SHADE_BANK;
    // The old bank goes in as the fallback for angles that no range covers. It is shared by all
    // segments, so it may stem from another segment.
    bank = facing_bank(bank, orient, az);
    const bool left = bank == 'L';

    const double surface = water_surface_elevation(m.grid.LAYER_ELEVATION(m.run.KT, i),
                                                   m.grid.BR_SLOPE_ANGLE(m.run.CUR_BR), m.hyd.Z(i));
    // The window switches only the density; tree height and distance stay the same all year.
    const bool in_window = in_dated_window(h.WINDOW_START_DAY(i), h.WINDOW_END_DAY(i), m.cal.DAY_COUNT);
    BankVegetation v;
    v.top = left ? h.TREE_TOP_LEFT(i) : h.TREE_TOP_RIGHT(i);
    v.distance = left ? h.TREE_DISTANCE_LEFT(i) : h.TREE_DISTANCE_RIGHT(i);
    v.density = left ? (in_window ? h.DENSITY_LEFT_WINDOW(i) : h.DENSITY_LEFT_OTHER(i))
                     : (in_window ? h.DENSITY_RIGHT_WINDOW(i) : h.DENSITY_RIGHT_OTHER(i));
    // The surface width is read only under vegetation that stands above the water.
    if (v.top < surface) return 0.0;
    const double width = m.grid.CELL_WIDTH(m.grid.SEG_SURFACE_LAYER(i), i);
    return vegetation_shadow(v, surface, width, orient, az, a);
}

// Wind at 2 m above the water of segment i (m/s); a wind height at or below
// the roughness height is fatal.
double segment_wind_at_2m(const Model& m, std::int32_t wb, std::int32_t i) {
    const double profile_log = wind_profile_log(m.heat.WIND_HEIGHT(wb));
    // The log becomes the divisor in wind_at_2m and is zero exactly at the roughness height. The
    // negated test also stops on a NaN.
    if (!(profile_log > 0.0))
        fatal("wind height of waterbody " + std::to_string(wb) +
              " must exceed the roughness height of 0.003 m");
    return wind_at_2m(m.bnd.WIND_SPEED(wb), m.bnd.WIND_SHELTER(i), profile_log);
}

WindFunction wind_function(const Model& m, std::int32_t wb) {
    WindFunction f;
    // The coefficients are copied even with the built-in function on, because equilibrium_exchange
    // uses them without looking at this flag.
    f.built_in = m.opt.WIND_FUNCTION_ON(wb);
    f.a = m.heat.WIND_FN_A(wb);
    f.b = m.heat.WIND_FN_B(wb);
    f.c = m.heat.WIND_FN_C(wb);
    return f;
}

}  // namespace

void SURFACE_HEAT_EXCHANGE(Model&) {}

void SHORT_WAVE_RADIATION(Model& m, double day) {
    const std::int32_t wb = m.run.CUR_WB;
    store_sun_position(m, wb, day);
    // Reads the altitude stored on the line before, so the two steps cannot be swapped.
    m.bnd.SRON(wb) = short_wave_radiation(m.heat.SUN_ALTITUDE(wb), m.bnd.CLOUD(wb));
}

void SEGMENT_SHADING(Model& m) {
    const std::int32_t wb = m.run.CUR_WB;
    const std::int32_t i = m.run.I;
    HeatExchange& h = m.heat;
    // Without given radiation, the sun position must already be in place from a
    // SHORT_WAVE_RADIATION call for this waterbody.
    if (m.opt.SRO_GIVEN(wb)) store_sun_position(m, wb, m.run.JDAY);

    const double altitude = h.SUN_ALTITUDE(wb);
    // With the sun below the horizontal the factor is 0, which blocks all radiation, and the
    // carried horizon and bank stay untouched.
    if (altitude < 0.0) {
        h.SHADE(i) = 0.0;
        return;
    }
    const double a = altitude_in_radians(altitude);
    const double az = sun_azimuth(m.grid.LATITUDE(wb), h.SUN_DECLINATION(wb), h.SUN_HOUR_ANGLE(wb), a);
    for (std::int32_t j = 0; j < NTOPO_ANGLES; ++j) h.TOPO_DIRECTION(j + 1) = topo_direction(j);
    double& horizon = m.heat_exchange.HORIZON_ANGLE;
    // The angle of the previous call goes in and comes back unchanged when the azimuth falls in no
    // sector.
    horizon = horizon_angle(h.TOPO_ANGLE, i, h.TOPO_DIRECTION, az, horizon);

    // Terrain takes precedence: a sun at or below the horizon angle gets the fixed reduction, and
    // the bank vegetation is not evaluated.
    const double reduction = a <= horizon ? kTerrainShadeReduction : vegetation_reduction(m, a, az);
    h.SHADE(i) = shade_factor(reduction);
}

void SURFACE_FLUX_TERMS(Model& m, double surface_t) {
    const std::int32_t wb = m.run.CUR_WB;
    const std::int32_t i = m.run.I;
    const double u2 = segment_wind_at_2m(m, wb, i);
    const SurfaceFluxes f = surface_flux_terms(surface_t, m.bnd.TAIR(wb), m.bnd.TDEW(wb), u2, wind_function(m, wb));
    m.heat.EVAPORATION_FLUX(i) = f.evaporation;
    m.heat.CONDUCTION_FLUX(i) = f.conduction;
    m.heat.BACK_RADIATION(i) = f.back_radiation;
}

void EQUILIBRIUM_TEMPERATURE(Model& m) {
    const std::int32_t wb = m.run.CUR_WB;
    const std::int32_t i = m.run.I;
    const double u2 = segment_wind_at_2m(m, wb, i);
    const WindFunction f = wind_function(m, wb);
    double& factor = m.heat_exchange.WIND_FN_FACTOR;
    factor = english_wind_factor(f.c);
    // The shade factor scales SRON inside the formula, so SRON must be passed unshaded.
    const EquilibriumExchange x =
        equilibrium_exchange(m.bnd.TAIR(wb), m.bnd.TDEW(wb), m.bnd.SRON(wb), m.heat.SHADE(i), u2, f, factor);
    m.heat.ET(i) = x.temperature;
    m.heat.CSHE(i) = x.coefficient;
}

}  // namespace zv
