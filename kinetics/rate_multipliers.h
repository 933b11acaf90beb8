// Temperature rate multipliers of the kinetics. Every kinetic group scales
// its maximum rates by a multiplier of the cell temperature: a rising limb
// through (T1, K1) and (T2, K2), and for algae and epiphyton also a falling
// limb through (T3, K3) and (T4, K4). Each limb is a logistic curve that
// takes the given fraction at each of its two temperatures; the rising limb
// tends to 1 at high temperature and to 0 at low, the falling limb the other
// way round.
//
// Coefficients that would make the curve undefined are treated as follows,
// so that the multipliers stay finite:
//   - a fraction at or below 0, or at or above 1, is held at the nearest
//     fraction strictly inside (0, 1) that a double can tell apart from 0
//     and 1 (kLimbFractionFloor, 1 - kLimbFractionFloor);
//   - two equal temperatures with different fractions make the limb a step
//     at that temperature (the limit of an ever steeper curve): the fraction
//     of the reference point at the temperature itself, 0 or 1 on either
//     side;
//   - equal fractions give a flat limb at that fraction;
//   - a numerator that overflows gives the limit value 1, and one that
//     underflows gives 0; the quotient is formed as 1 / (1 + (1 - K) / lambda)
//     so that it does not wobble by a rounding step where it nears 1.
#pragma once

#include <limits>

namespace zv {

struct Model;

// Smallest fraction a limb uses: 2^-53, so that 1 - kLimbFractionFloor is the
// largest double below 1.
inline constexpr double kLimbFractionFloor = std::numeric_limits<double>::epsilon() / 2.0;

// The numerators of the two limbs: lambda1 = K1 exp(g1 (T - T1)) with
// g1 = ln(K2 (1 - K1) / (K1 (1 - K2))) / (T2 - T1), and
// lambda2 = K4 exp(g2 (T4 - T)) with g2 = ln(K3 (1 - K4) / (K4 (1 - K3))) / (T4 - T3).
// They may be +infinity at extreme temperatures.
double RISING_RATE_MULTIPLIER(double t, double t1, double t2, double k1, double k2);
double FALLING_RATE_MULTIPLIER(double t, double t3, double t4, double k3, double k4);

// The multipliers themselves, in [0, 1]: lambda1 / (1 + lambda1 - K1) and
// lambda2 / (1 + lambda2 - K4).
double rising_limb(double t, double t1, double t2, double k1, double k2);
double falling_limb(double t, double t3, double t4, double k3, double k4);

// Fills the multiplier arrays of the kinetics storage for the cells
// KT .. BOTTOM_LAYER(I) of the segments I = SEG_UP .. SEG_DOWN of the current
// branch, from T2 and the coefficients of waterbody CUR_WB and of every algal
// and epiphyton group. Leaves the current segment I at SEG_DOWN + 1 (at
// SEG_UP when the range is empty).
void KINETIC_TEMPERATURE_MULTIPLIERS(Model& m);

}  // namespace zv
