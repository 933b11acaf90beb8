// Temperature, surface heat exchange, shading, sun and ice.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct HeatExchange {
    Array<double, 2> T2;  // NLAYER x NSEGMENT: temperature at the end of the step
    Array<double, 2> HEAT_SOURCE;  // NLAYER x NSEGMENT: per-cell heat source of the step
    // NLAYER x NSEGMENT: per-volume rate of the heat pass, zero throughout and never written:
    // temperature has no kinetic rate
    Array<double, 2> HEAT_RATE;

    // Surface exchange
    Array<double, 1> ET;  // NSEGMENT: equilibrium temperature
    Array<double, 1> CSHE;  // NSEGMENT: coefficient of surface heat exchange / RHO_CP
    Array<double, 1> CONDUCTION_FLUX;  // NSEGMENT: conduction [also HEAT_SEG_2]
    Array<double, 1> EVAPORATION_FLUX;  // NSEGMENT: evaporation [also HEAT_SEG_3]
    Array<double, 1> BACK_RADIATION;  // NSEGMENT: back radiation [also HEAT_SEG_4]
    Array<double, 1> LONG_WAVE;  // NWBODY: long-wave radiation [also LONG_WAVE_RADIATION]
    // NWBODY: evaporation wind function, first coefficient [also CR013_6]
    Array<double, 1> WIND_FN_A;
    Array<double, 1> WIND_FN_B;  // NWBODY: second coefficient [also CR013_7]
    Array<double, 1> WIND_FN_C;  // NWBODY: exponent [also CR013_8]
    Array<double, 1> WIND_HEIGHT;  // NWBODY: height of the wind measurement [also CR013_9]
    Array<double, 1> BOTTOM_HEAT_COEFF;  // NWBODY: bottom heat exchange coefficient (R016)
    Array<double, 1> SEDIMENT_TEMPERATURE;  // NWBODY: bottom temperature (R016)
    Array<double, 1> BOTTOM_ABSORPTION;  // NWBODY: short-wave returned by the sloping bottom (R016)

    // Sun and shading
    Array<double, 1> SUN_HOUR_ANGLE;  // NWBODY: hour angle, radians
    Array<double, 1> SUN_DECLINATION;  // NWBODY: declination, radians
    Array<double, 1> SUN_ALTITUDE;  // NWBODY: altitude, degrees
    double EQUATION_OF_TIME = 0.0;  // hours
    Array<double, 1> TOPO_DIRECTION;  // 18: azimuths of the 18 horizon angles
    Array<double, 1> SHADE;  // NSEGMENT: shade factor
    // NSEGMENT: shade computed from topography and vegetation [also INPUT_SEG_1]
    Array<bool, 1> SHADE_COMPUTED;
    Array<double, 1> SHADE_GIVEN;  // NSEGMENT: shade factor of the shading table
    Array<double, 1> TREE_TOP_LEFT;  // NSEGMENT: left-bank vegetation top [also INPUT_HEAT_SEG_1]
    Array<double, 1> TREE_TOP_RIGHT;  // NSEGMENT: right-bank vegetation top [also INPUT_HEAT_SEG_2]
    // NSEGMENT: left-bank vegetation distance [also INPUT_HEAT_SEG_3]
    Array<double, 1> TREE_DISTANCE_LEFT;
    // NSEGMENT: right-bank vegetation distance [also INPUT_HEAT_SEG_4]
    Array<double, 1> TREE_DISTANCE_RIGHT;
    // NSEGMENT: left shading density inside the window [also INPUT_HEAT_SEG_5]
    Array<double, 1> DENSITY_LEFT_WINDOW;
    Array<double, 1> DENSITY_LEFT_OTHER;  // NSEGMENT: outside the window [also INPUT_HEAT_SEG_6]
    // NSEGMENT: right shading density inside the window [also INPUT_HEAT_SEG_7]
    Array<double, 1> DENSITY_RIGHT_WINDOW;
    Array<double, 1> DENSITY_RIGHT_OTHER;  // NSEGMENT: outside the window [also INPUT_HEAT_SEG_8]
    // NSEGMENT: day after which the window applies [also INPUT_HEAT_SEG_9]
    Array<double, 1> WINDOW_START_DAY;
    Array<double, 1> WINDOW_END_DAY;  // NSEGMENT: last day of the window [also INPUT_HEAT_SEG_10]
    Array<double, 2> TOPO_ANGLE;  // NSEGMENT x 18: horizon angles of the segment

    // Ice (R014)
    Array<double, 1> ICE_PARAM_1;  // NWBODY: ice albedo
    Array<double, 1> ICE_PARAM_2;  // NWBODY: water-to-ice heat transfer coefficient
    Array<double, 1> ICE_PARAM_3;  // NWBODY: short-wave fraction absorbed at the ice surface
    Array<double, 1> ICE_PARAM_4;  // NWBODY: ice extinction coefficient
    Array<double, 1> ICE_PARAM_5;  // NWBODY: branch ice-thickness threshold
    Array<double, 1> ICE_PARAM_6;  // NWBODY: column temperature threshold
    Array<double, 1> ICETH;  // NSEGMENT: ice thickness
    Array<bool, 1> ICE_COVER;  // NSEGMENT: the segment is ice-covered [also KIN_SEG_1]
    Array<double, 1> OPEN_WATER;  // NSEGMENT: 1 for open water, 0 under ice
    Array<bool, 1> ICE_COLUMN_COLD;  // NSEGMENT: all cells of the column at or below ICE_PARAM_6
    Array<bool, 1> ICE_BRANCH_THICK;  // NBRANCH: every segment's ice at least ICE_PARAM_5
    bool ICE_IN_ANY_WB = false;

    // Work of the heat pass
    Array<double, 1> LIGHT_EXTINCTION;  // NLAYER: extinction coefficient of the column at hand, 1/m
    // NSEGMENT: the equilibrium temperature was computed for the segment in this pass
    Array<bool, 1> EQUILIBRIUM_DONE;  // the ice computation is on in some waterbody
};

}  // namespace zv
