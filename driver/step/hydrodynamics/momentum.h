// Explicit terms of the horizontal momentum equation of one branch, at every
// cell face: vertical shear (wind at the surface, vertical viscosity below),
// bottom and side-wall friction, horizontal advection and diffusion of
// momentum, vertical advection of momentum and gravity along the channel
// slope. The surface solution sums them over each face; the velocity update
// applies them layer by layer.
//
// Face I lies between segments I and I+1 and its quantities are stored at I.
// Each term has its own write range; cells outside it keep what they held.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// Manning exponents of the hydraulic radius, as the friction law has them:
// eight threes for the surface layer, seven for the layers below.
inline constexpr double MANNING_SURFACE_EXPONENT = 0.33333333;
inline constexpr double MANNING_LOWER_EXPONENT = 0.3333333;

// Geometry of the branch that the momentum terms read, at the level of the
// start of the step. Layer columns (LAYER_THICKNESS, LAYER_CENTRE_DIST) are
// those of the branch's waterbody.
struct MomentumGeometry {
    View<const double, 2> FACE_WIDTH;              // B(K, I): width of layer K at face I
    View<const double, 2> BHR;                     // flow area of cell (K, I) at face I, below the surface
    View<const double, 2> CELL_AREA;               // cross-section of cell (K, I)
    View<const double, 1> SURFACE_AREA_FACE;       // flow area of the surface layer at face I
    View<const double, 1> SURFACE_AREA;            // cross-section of the surface cell
    View<const double, 1> SURFACE_FACE_THICKNESS;  // surface-layer thickness at face I
    View<const double, 1> SURFACE_CENTRE_DIST;     // surface cell centre to the centre of the layer below
    View<const double, 1> LAYER_THICKNESS;         // H(K)
    View<const double, 1> LAYER_CENTRE_DIST;       // centre of layer K to centre of layer K+1
    View<const double, 1> SEG_LENGTH;
    View<const double, 1> SEG_LENGTH_AVG;          // mean length of segments I and I+1
    View<const std::int32_t, 1> SEG_SURFACE_LAYER; // the segment's own surface layer
    View<const std::int32_t, 1> BOTTOM_LAYER;
    View<const std::int32_t, 1> BOTTOM_LAYER_MIN;  // deepest layer open at face I
    View<const bool, 1> ONE_LAYER;                 // the segment's bottom layer is the surface layer
};

// The friction law and the treatment of the vertical viscosity of the
// waterbody.
struct FrictionLaw {
    bool manning = false;            // Manning's n, else Chezy's C
    bool vertical_implicit = false;  // vertical viscosity left to the implicit velocity solve
};

// Friction factor g n^2 / R^e of Manning's law; R is the hydraulic radius.
double manning_friction_factor(double n, double radius, double exponent);
// Friction factor g / C^2 of Chezy's law, 0 for C = 0 (no friction).
double chezy_friction_factor(double c);

// Shear and friction at the faces first_face .. last_face of the branch,
// surface layer kt. Writes SHEAR_TERM for K = kt .. BOTTOM_LAYER_MIN(I) (and
// kt+1 at a face that is not one-layer), zeroes FRICTION_TERM in every layer
// of these faces and then writes it for K = kt .. BOTTOM_LAYER_MIN(I).
void shear_and_friction(View<double, 2> shear, View<double, 2> friction, const View<const double, 2>& u,
                        const View<const double, 2>& eddy_viscosity, const View<const double, 2>& wave_decay,
                        const View<const double, 1>& wind_stress_along, const View<const double, 1>& seg_friction,
                        const MomentumGeometry& g, const FrictionLaw& law, std::int32_t kt,
                        std::int32_t first_face, std::int32_t last_face);

// First-order upwind advection of momentum at the faces first_face ..
// last_face, K = kt .. BOTTOM_LAYER_MIN(I).
void horizontal_advection(View<double, 2> advection, const View<const double, 2>& u, const MomentumGeometry& g,
                          std::int32_t kt, std::int32_t first_face, std::int32_t last_face);

// Horizontal diffusion of momentum with the waterbody's horizontal eddy
// viscosity, same faces and layers as the advection.
void horizontal_diffusion(View<double, 2> diffusion, const View<const double, 2>& u, const MomentumGeometry& g,
                          double horizontal_viscosity, std::int32_t kt, std::int32_t first_face,
                          std::int32_t last_face);

// Upwind vertical advection of momentum through the bottom of cell (K, I),
// faces first_face .. last_face, K = kt .. BOTTOM_LAYER(I)-1.
void vertical_advection(View<double, 2> advection, const View<const double, 2>& u, const View<const double, 2>& w,
                        const MomentumGeometry& g, std::int32_t kt, std::int32_t first_face,
                        std::int32_t last_face);

// Gravity along the channel slope (slope_drop = sine of the branch angle) at
// the segments first_seg .. last_seg, K = kt .. BOTTOM_LAYER(I).
void channel_slope(View<double, 2> slope, const MomentumGeometry& g, double slope_drop, std::int32_t kt,
                   std::int32_t first_seg, std::int32_t last_seg);

// All momentum terms of the current branch CUR_BR of waterbody CUR_WB:
// shear and friction at the faces I_FIRST .. I_LAST-1, advection and
// diffusion at SEG_UP .. SEG_DOWN-1, slope at SEG_UP-1 .. SEG_DOWN+1.
void momentum_terms(Model& m);

}  // namespace zv
