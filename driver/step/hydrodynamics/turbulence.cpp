#include "driver/step/hydrodynamics/turbulence.h"

#include <algorithm>
#include <cmath>

#include "driver/state/model.h"
#include "driver/state/model_constants.h"

namespace zv {

namespace {

constexpr double kTiny = 1e-20;
constexpr double kReferenceDensity = 1000.0;
constexpr double kDiffusivityOffset = 1.9600000000000003e-08;  // 0.14 x 1.4e-7 as stored
constexpr double kRichardsonMax = 10.0;
constexpr double kDampingExponent = 1.5;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kCubeRootSurface = 0.333333333333333;  // the two stored literals of 1/3
constexpr double kCubeRootBelow = 0.33333333333333;

double squared(double x) { return x * x; }

// Water depth of segment j: from the top of layer kt to the bed, less the
// surface deviation.
double water_depth(const ClosureInputs& in, double slope_factor, std::int32_t kt, std::int32_t j) {
    const std::int32_t kb = in.BOTTOM_LAYER(j);
    return (in.LAYER_ELEVATION(kt, j) - in.LAYER_ELEVATION(kb, j)) / slope_factor +
           in.LAYER_THICKNESS(kb) - in.Z(j);
}

// Height above the bed of interface k of segment j (d the water depth): the
// bottom of the surface cell at k = kt, the top of layer k below it.
double height_above_bed(const ClosureInputs& in, double slope_factor, std::int32_t kt,
                        std::int32_t k, std::int32_t j, double d) {
    if (k == kt) return d - in.SURFACE_THICKNESS_OLD(j);
    const std::int32_t kb = in.BOTTOM_LAYER(j);
    return (in.LAYER_ELEVATION(k, j) - in.LAYER_ELEVATION(kb, j)) / slope_factor +
           in.LAYER_THICKNESS(kb);
}

// Friction velocity of face i for the parabolic and renormalisation-group
// options: from the bed slope, or on a level branch the mean over the layers
// kt .. bottom_layer_min(i) of sqrt(|dU/dz| Az / rho) of the interface
// above, with the viscosity of the last accepted step.
double friction_velocity(const ClosureFields& out, const ClosureInputs& in, double slope,
                         double face_depth, std::int32_t kt, std::int32_t i) {
    // A bed falling upstream (negative slope) drives the same shear as one
    // falling downstream.
    if (slope != 0.0) return std::sqrt(GRAVITY * face_depth * std::abs(slope));
    const std::int32_t kbm = in.BOTTOM_LAYER_MIN(i);
    double sum = 0.0;
    for (std::int32_t k = kt; k <= kbm; ++k)
        sum += std::sqrt(std::sqrt(out.SHEAR_SQUARED(k - 1, i)) * out.EDDY_VISCOSITY(k - 1, i) /
                         in.RHO(k, i));
    return sum / static_cast<double>(kbm - kt + 1);
}

}  // namespace

Closure closure_of_word(std::string_view word) {
    if (word == "    NICK") return Closure::Nick;
    if (word == "   PARAB") return Closure::Parab;
    if (word == "     RNG") return Closure::Rng;
    if (word == "     ZVN") return Closure::Zvn;
    return Closure::LayerHeight;
}

double molecular_viscosity(double t) {
    if (t <= 30.0) return std::exp((t + 495.691) / -37.3877);
    return std::exp((t + 782.19) / -57.76);
}

// At every interface: Az0 from the option's length and velocity scales, then
//   Ri = g N / (1000 S^2 + 1e-20), N the vertical density gradient of the face,
//   Ri >= (2/3) ln(Az0 / Az_max), E = exp(-1.5 min(Ri, 10)),
//   Az = max(1.4e-6, 1.4e-6 + (Az0 - 1.4e-6) E),
//   Dz = max(1.4e-7, 0.14 (A - 1.4e-7) E + 0.14 x 1.4e-7).
// The lower bound on Ri makes E at most Az_max / Az0, so (Az0 - 1.4e-6) E stays
// below Az_max: whatever the shear and the stratification (an unstable one
// gives Ri < 0, E > 1), Az lies between the molecular value and Az_max + 1.4e-6.
void vertical_closure(ClosureFields& out, const ClosureInputs& in, const ClosureCoefficients& c,
                      std::int32_t kt, std::int32_t i_first, std::int32_t i_last) {
    const double sf = c.slope_factor;
    const bool parab_or_rng = c.closure == Closure::Parab || c.closure == Closure::Rng;
    const bool surface_damped = c.closure == Closure::Nick || parab_or_rng;

    for (std::int32_t i = i_first; i <= i_last - 1; ++i) {
        if (in.ONE_LAYER(i)) continue;
        const std::int32_t kbm = in.BOTTOM_LAYER_MIN(i);

        out.SHEAR_SQUARED(kt, i) =
            squared((in.U(kt + 1, i) - in.U(kt, i)) /
                    (0.5 * (in.SURFACE_CENTRE_DIST(i) + in.SURFACE_CENTRE_DIST(i + 1))));
        for (std::int32_t k = kt + 1; k <= kbm - 1; ++k)
            out.SHEAR_SQUARED(k, i) =
                squared((in.U(k + 1, i) - in.U(k, i)) / in.LAYER_CENTRE_DIST(k));

        const double d_i = water_depth(in, sf, kt, i), d_n = water_depth(in, sf, kt, i + 1);
        const double depth = 0.5 * (d_i + d_n);
        const double ustar = parab_or_rng ? friction_velocity(out, in, c.slope, depth, kt, i) : 0.0;

        for (std::int32_t k = kt; k <= kbm - 1; ++k) {
            const bool surface = k == kt;
            const double z_i = height_above_bed(in, sf, kt, k, i, d_i);
            const double z_n = height_above_bed(in, sf, kt, k, i + 1, d_n);
            const double y = (z_i + z_n) / (d_i + d_n);
            const double z = 0.5 * (z_i + z_n);
            const double yy = 1.0 - y;
            const double yy2 = yy * yy;
            const double shear2 = out.SHEAR_SQUARED(k, i);

            double az0 = 0.0;
            switch (c.closure) {
                case Closure::Nick: {
                    const double l = depth * (0.14 - 0.08 * yy2 - 0.06 * (yy2 * yy2));
                    az0 = std::max(MOLECULAR_VISCOSITY, l * l * std::sqrt(shear2));
                    break;
                }
                case Closure::Parab:
                    az0 = surface ? std::max(MOLECULAR_VISCOSITY, 0.41 * ustar * z * (1.0 - y))
                                  : std::max(MOLECULAR_VISCOSITY,
                                             0.205 * ustar * (z_i + z_n) * (1.0 - y));
                    break;
                case Closure::Rng: {
                    const double nu = molecular_viscosity(surface ? in.T2(kt, i) : in.T2(k + 1, i));
                    const double x = ustar * z / nu;
                    const double w = 1.0 - z / depth;
                    const double excess = 0.08477 * (x * x * x) * (w * w * w) - 100.0;
                    az0 = std::max(MOLECULAR_VISCOSITY,
                                   nu * std::pow(1.0 + std::max(0.0, excess),
                                                 surface ? kCubeRootSurface : kCubeRootBelow));
                    break;
                }
                case Closure::Zvn:
                case Closure::LayerHeight: {
                    double l2 = c.max_layer_height * c.max_layer_height;
                    if (c.closure == Closure::Zvn) {
                        const double l = depth * (0.14 - 0.08 * yy2 - 0.06 * (yy2 * yy2));
                        l2 = l * l;
                    }
                    const double g = (in.WIND_STRESS_ACROSS(i) * in.WAVE_DECAY(k, i) +
                                      in.LATERAL_SHEAR(k, i)) /
                                     (out.EDDY_VISCOSITY(k, i) + kTiny);
                    az0 = 0.4 * l2 * std::sqrt(shear2 + g * g) + MOLECULAR_VISCOSITY;
                    break;
                }
            }

            const double dz = surface ? in.SURFACE_CENTRE_DIST(i) : in.LAYER_CENTRE_DIST(k);
            const double n =
                ((in.RHO(k + 1, i) - in.RHO(k, i)) + (in.RHO(k + 1, i + 1) - in.RHO(k, i + 1))) /
                (2.0 * dz);
            double ri = GRAVITY * n / (kReferenceDensity * shear2 + kTiny);
            ri = std::max(ri, kTwoThirds * std::log(az0 / c.max_viscosity));
            const double e = std::exp(-kDampingExponent * std::min(ri, kRichardsonMax));
            out.EDDY_VISCOSITY(k, i) = std::max(
                MOLECULAR_VISCOSITY, MOLECULAR_VISCOSITY + (az0 - MOLECULAR_VISCOSITY) * e);

            const double a = surface && surface_damped ? out.EDDY_VISCOSITY(k, i) : az0;
            out.VERT_DIFFUSIVITY(k, i) = std::max(
                MOLECULAR_DIFFUSIVITY, 0.14 * (a - MOLECULAR_DIFFUSIVITY) * e + kDiffusivityOffset);
        }

        // A face one layer deep next to a deeper column: molecular values at
        // the face bottom.
        if (kbm <= kt + 1 && in.BOTTOM_LAYER(i) > kbm) {
            out.EDDY_VISCOSITY(kbm, i) = MOLECULAR_VISCOSITY;
            out.VERT_DIFFUSIVITY(kbm, i) = MOLECULAR_DIFFUSIVITY;
        }
    }

    for (std::int32_t i = i_first; i <= i_last - 1; ++i)
        for (std::int32_t k = kt; k <= in.BOTTOM_LAYER_MIN(i); ++k)
            if (in.INTERNAL_WEIR_CELL(k, i)) out.EDDY_VISCOSITY(k, i) = 0.0;

    recentre_diffusivity(out.VERT_DIFFUSIVITY, in.BOTTOM_LAYER, in.BOTTOM_LAYER_MIN, kt, i_first,
                         i_last);
    limit_diffusivity(out.VERT_DIFFUSIVITY, out.VERT_DIFFUSIVITY_CAPPED, in.RHO, in.BOTTOM_LAYER,
                      kt, i_first, i_last);
}

void recentre_diffusivity(View<double, 2> vd, const View<const std::int32_t, 1>& bottom_layer,
                          const View<const std::int32_t, 1>& bottom_layer_min, std::int32_t kt,
                          std::int32_t i_first, std::int32_t i_last) {
    for (std::int32_t k = kt; k <= bottom_layer(i_last) - 1; ++k) vd(k, i_last) = vd(k, i_last - 1);
    for (std::int32_t i = i_first; i <= i_last - 1; ++i)
        for (std::int32_t k = kt; k <= bottom_layer(i) - 1; ++k) {
            if (k < bottom_layer_min(i))
                vd(k, i) = 0.5 * (vd(k, i) + vd(k + 1, i));
            else if (i != i_first && bottom_layer(i - 1) >= bottom_layer(i))
                vd(k, i) = vd(k, i - 1);
            else
                vd(k, i) = MOLECULAR_DIFFUSIVITY;
        }
}

void limit_diffusivity(View<double, 2> vd, View<double, 2> capped, const View<const double, 2>& rho,
                       const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt,
                       std::int32_t i_first, std::int32_t i_last) {
    for (std::int32_t i = i_first; i <= i_last; ++i)
        for (std::int32_t k = kt; k <= bottom_layer(i) - 1; ++k) {
            capped(k, i) = std::min(vd(k, i), DIFFUSIVITY_CAP);
            if (rho(k, i) > rho(k + 1, i)) vd(k, i) = UNSTABLE_DIFFUSIVITY;
        }
}

void turbulence_closure(Model& m) {
    const RunControl& r = m.run;
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR;

    ClosureFields out{h.SHEAR_SQUARED, h.EDDY_VISCOSITY, h.VERT_DIFFUSIVITY,
                            h.VERT_DIFFUSIVITY_CAPPED};
    const ClosureInputs in{h.U,
                           h.RHO,
                           m.heat.T2,
                           g.LAYER_ELEVATION,
                           h.WAVE_DECAY,
                           h.LATERAL_SHEAR,
                           g.INTERNAL_WEIR_CELL,
                           h.Z,
                           g.SURFACE_CENTRE_DIST,
                           g.SURFACE_THICKNESS_OLD,
                           h.WIND_STRESS_ACROSS,
                           g.LAYER_THICKNESS.slice(jw),
                           g.LAYER_CENTRE_DIST.slice(jw),
                           g.BOTTOM_LAYER,
                           g.BOTTOM_LAYER_MIN,
                           g.ONE_LAYER};
    ClosureCoefficients c;
    c.closure = closure_of_word(m.opt.CLOSURE_WORD(jw).view());
    c.max_viscosity = m.opt.CLOSURE_COEFFICIENT(jw);
    c.slope = g.BR_SLOPE(jb);
    c.slope_factor = g.BR_SLOPE_FACTOR(jb);
    c.max_layer_height = g.MAX_LAYER_HEIGHT;
    vertical_closure(out, in, c, r.KT, r.I_FIRST, r.I_LAST);
}

}  // namespace zv
