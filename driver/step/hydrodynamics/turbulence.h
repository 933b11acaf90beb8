// Vertical turbulence closure of one branch: the eddy viscosity at the
// interfaces of every face (momentum) and the eddy diffusivity (heat and
// constituents). A neutral viscosity AZ0 is formed from a length and a
// velocity scale chosen by the waterbody's closure word, damped by a
// Richardson-number function and bounded by the molecular values and the
// waterbody's largest viscosity. The kernel is a pure function over views,
// index ranges and coefficients; turbulence_closure is the adapter that
// reads the current indices.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/core/array.h"

namespace zv {

struct Model;

// For the current branch CUR_BR of waterbody CUR_WB (KT, I_FIRST, I_LAST as
// the branch sweep sets them): SHEAR_SQUARED, EDDY_VISCOSITY,
// VERT_DIFFUSIVITY and VERT_DIFFUSIVITY_CAPPED. EDDY_VISCOSITY must hold the
// viscosity of the last accepted step when it runs.
void turbulence_closure(Model& m);

// The closure options, by the 8-character word (compared whole):
// "    NICK", "   PARAB", "     RNG", "     ZVN"; any other word is the ZVN
// form with the largest layer height of the grid as the mixing length.
enum class Closure { Nick, Parab, Rng, Zvn, LayerHeight };
Closure closure_of_word(std::string_view word);

inline constexpr double MOLECULAR_VISCOSITY = 1.4e-6;
inline constexpr double MOLECULAR_DIFFUSIVITY = 1.4e-7;
inline constexpr double DIFFUSIVITY_CAP = 0.0001;      // of the diffusivity handed to the transport
inline constexpr double UNSTABLE_DIFFUSIVITY = 1000.0;  // where the density increases upward

// Kinematic viscosity of water at temperature t (deg C), the fit of the
// renormalisation-group option: exp((t + 495.691) / -37.3877) up to 30 deg C,
// exp((t + 782.19) / -57.76) above.
double molecular_viscosity(double t);

// What the closure reads, for the faces of one branch (layer x segment
// fields; layer_thickness and layer_centre_dist are the waterbody's columns).
struct ClosureInputs {
    View<const double, 2> U;                    // velocities of the last accepted step
    View<const double, 2> RHO;
    View<const double, 2> T2;
    View<const double, 2> LAYER_ELEVATION;      // top of each layer
    View<const double, 2> WAVE_DECAY;
    View<const double, 2> LATERAL_SHEAR;
    View<const bool, 2> INTERNAL_WEIR_CELL;
    View<const double, 1> Z;
    View<const double, 1> SURFACE_CENTRE_DIST;
    View<const double, 1> SURFACE_THICKNESS_OLD;  // surface-cell thickness at the start of the step
    View<const double, 1> WIND_STRESS_ACROSS;
    View<const double, 1> LAYER_THICKNESS;
    View<const double, 1> LAYER_CENTRE_DIST;
    View<const std::int32_t, 1> BOTTOM_LAYER;
    View<const std::int32_t, 1> BOTTOM_LAYER_MIN;
    View<const bool, 1> ONE_LAYER;
};

// The fields it writes. EDDY_VISCOSITY is also read: the ZVN forms and the
// friction velocity of a level branch take the values of the last accepted
// step before overwriting them.
struct ClosureFields {
    View<double, 2> SHEAR_SQUARED;
    View<double, 2> EDDY_VISCOSITY;
    View<double, 2> VERT_DIFFUSIVITY;
    View<double, 2> VERT_DIFFUSIVITY_CAPPED;
};

struct ClosureCoefficients {
    Closure closure = Closure::Zvn;
    double max_viscosity = 0.0;     // the waterbody's CLOSURE_COEFFICIENT
    double slope = 0.0;             // BR_SLOPE of the branch
    double slope_factor = 1.0;      // BR_SLOPE_FACTOR of the branch
    double max_layer_height = 0.0;  // MAX_LAYER_HEIGHT of the grid
};

// The closure of the faces i_first .. i_last - 1 (interfaces kt ..
// bottom_layer_min(i) - 1 of each), then the weirs, the diffusivity of the
// last column, the re-centring and the limits (recentre_diffusivity,
// limit_diffusivity).
void vertical_closure(ClosureFields& out, const ClosureInputs& in, const ClosureCoefficients& c,
                      std::int32_t kt, std::int32_t i_first, std::int32_t i_last);

// The diffusivity computed at the faces is moved to the cell columns, in
// place: column i_last takes a copy of column i_last - 1 (k = kt ..
// bottom_layer(i_last) - 1); then for i = i_first .. i_last - 1 and k = kt ..
// bottom_layer(i) - 1 in increasing k, above the face bottom (k <
// bottom_layer_min(i)) the mean of the interface and the one below it
// (the one below not yet re-centred), else the value of column i - 1 (already
// re-centred) when there is such a column at least as deep, else the
// molecular value.
void recentre_diffusivity(View<double, 2> vd, const View<const std::int32_t, 1>& bottom_layer,
                          const View<const std::int32_t, 1>& bottom_layer_min, std::int32_t kt,
                          std::int32_t i_first, std::int32_t i_last);

// capped(k, i) = min(vd(k, i), 0.0001) for the transport; then vd(k, i) =
// 1000 where rho(k, i) > rho(k+1, i); i = i_first .. i_last, k = kt ..
// bottom_layer(i) - 1.
void limit_diffusivity(View<double, 2> vd, View<double, 2> capped, const View<const double, 2>& rho,
                       const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt,
                       std::int32_t i_first, std::int32_t i_last);

}  // namespace zv
