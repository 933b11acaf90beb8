#include "driver/step/hydrodynamics/momentum.h"

#include <cmath>

#include "driver/state/model.h"

namespace zv {

double manning_friction_factor(double n, double radius, double exponent) {
    return GRAVITY * n * n / std::pow(radius, exponent);
}

double chezy_friction_factor(double c) {
    if (c == 0.0) return 0.0;
    return GRAVITY / (c * c);
}

// Shear and friction of a face, per unit length of the face:
//   SHEAR(KT)   = tau B_s
//   SHEAR(K)    = tau D(K-1) B(K) + 0.5 (B(K-1) + B(K)) Az(K-1) (U(K-1) - U(K)) / dz(K-1)
//   FRICTION(K) = F(R) P(K) U(K) |U(K)| + SHEAR(K+1)        (K < BL)
//   FRICTION(BL) = F(R) P(BL) U(BL) |U(BL)| + 0.5 tau D(BL) (B(BL-1) + B(BL))
// with tau the kinematic wind stress along the segment, D the wave decay,
// P the wetted perimeter of the cell (two side walls and the uncovered
// floor) and F the Manning or Chezy factor. Every cell carries the shear on
// its top as SHEAR and the shear on its bottom inside FRICTION, so over a
// column the internal shears cancel and only the wind, the wave stress at
// the bed and the wall friction are left: the depth sum of the surface
// solution sees no spurious internal force. The viscous part is left out
// when the vertical viscosity is implicit; the wind part stays.
// The surface Manning radius subtracts B(KT+1) from the surface width also
// at a one-layer face, where the perimeter does not: kept so.
void shear_and_friction(View<double, 2> shear, View<double, 2> friction, const View<const double, 2>& u,
                        const View<const double, 2>& eddy_viscosity, const View<const double, 2>& wave_decay,
                        const View<const double, 1>& wind_stress_along, const View<const double, 1>& seg_friction,
                        const MomentumGeometry& g, const FrictionLaw& law, std::int32_t kt,
                        std::int32_t first_face, std::int32_t last_face) {
    const std::int32_t nlayer = friction.extent(1);
    for (std::int32_t i = first_face; i <= last_face; ++i) {
        for (std::int32_t k = 1; k <= nlayer; ++k) friction(k, i) = 0.0;
    }
    const View<const double, 2>& b = g.FACE_WIDTH;
    const View<const double, 1>& h = g.LAYER_THICKNESS;
    for (std::int32_t i = first_face; i <= last_face; ++i) {
        const double tau = wind_stress_along(i);
        const double bs = b(g.SEG_SURFACE_LAYER(i), i);
        const std::int32_t bl = g.BOTTOM_LAYER_MIN(i);
        const bool one_layer = g.ONE_LAYER(i);

        shear(kt, i) = tau * bs;
        if (!one_layer) {
            shear(kt + 1, i) = tau * wave_decay(kt, i) * b(kt + 1, i);
            if (!law.vertical_implicit) {
                shear(kt + 1, i) += 0.5 * (b(kt, i) + b(kt + 1, i)) * eddy_viscosity(kt, i) *
                                    (u(kt, i) - u(kt + 1, i)) /
                                    (0.5 * (g.SURFACE_CENTRE_DIST(i) + g.SURFACE_CENTRE_DIST(i + 1)));
            }
            for (std::int32_t k = kt + 2; k <= bl; ++k) {
                shear(k, i) = tau * wave_decay(k - 1, i) * b(k, i);
                if (!law.vertical_implicit) {
                    shear(k, i) += 0.5 * (b(k - 1, i) + b(k, i)) * eddy_viscosity(k - 1, i) *
                                   (u(k - 1, i) - u(k, i)) / g.LAYER_CENTRE_DIST(k - 1);
                }
            }
        }

        const double n_or_c = seg_friction(i);
        const double chezy = law.manning ? 0.0 : chezy_friction_factor(n_or_c);
        auto factor = [&](double radius, double exponent) {
            return law.manning ? manning_friction_factor(n_or_c, radius, exponent) : chezy;
        };

        // Surface layer.
        const double sft = g.SURFACE_FACE_THICKNESS(i);
        const double perimeter_s = one_layer ? 2.0 * sft + bs : 2.0 * sft + (bs - b(kt + 1, i));
        const double radius_s = g.SURFACE_AREA_FACE(i) / (2.0 * sft + (bs - b(kt + 1, i)));
        friction(kt, i) = factor(radius_s, MANNING_SURFACE_EXPONENT) * perimeter_s * u(kt, i) * std::abs(u(kt, i));

        // Layers between the surface and the bottom layer of the face.
        for (std::int32_t k = kt + 1; k <= bl - 1; ++k) {
            const double perimeter = 2.0 * h(k) + (b(k, i) - b(k + 1, i));
            const double radius = g.BHR(k, i) / perimeter;
            friction(k, i) = factor(radius, MANNING_LOWER_EXPONENT) * perimeter * u(k, i) * std::abs(u(k, i));
        }

        // Bottom layer of the face: the whole floor where the segment ends
        // there, else the part the narrower layer below leaves uncovered.
        if (!one_layer && bl != kt) {
            const double radius = g.BHR(bl, i) / (2.0 * h(bl) + b(bl, i));
            const double perimeter =
                bl == g.BOTTOM_LAYER(i) ? 2.0 * h(bl) + b(bl, i) : 2.0 * h(bl) + (b(bl, i) - b(bl + 1, i));
            friction(bl, i) = factor(radius, MANNING_LOWER_EXPONENT) * perimeter * u(bl, i) * std::abs(u(bl, i));
        }

        // The shear acting on the bottom of each cell.
        if (!one_layer) {
            friction(kt, i) += shear(kt + 1, i);
            for (std::int32_t k = kt + 1; k <= bl - 1; ++k) friction(k, i) += shear(k + 1, i);
        }
        // The wave-decayed wind stress reaching the bed.
        friction(bl, i) += 0.5 * tau * wave_decay(bl, i) * (b(bl - 1, i) + b(bl, i));
    }
}

// Upwind advection of momentum through the two ends of the control volume
// of face I (centred on face I, from the centre of segment I to that of I+1):
//   ADV(K, I) = (UR - UL) / SLA(I)
//   UR = 0.5 (U(I) + U(I+1)) A(K, I+1) U_up,   UL = 0.5 (U(I-1) + U(I)) A(K, I) U_up
// the transported velocity U_up taken from the side the mean velocity comes
// from (a zero mean takes the upstream one). The flux leaving one volume is
// the flux entering the next, so momentum is only moved along the branch.
void horizontal_advection(View<double, 2> advection, const View<const double, 2>& u, const MomentumGeometry& g,
                          std::int32_t kt, std::int32_t first_face, std::int32_t last_face) {
    for (std::int32_t i = first_face; i <= last_face; ++i) {
        const std::int32_t bl = g.BOTTOM_LAYER_MIN(i);
        for (std::int32_t k = kt; k <= bl; ++k) {
            const double area_here = k == kt ? g.SURFACE_AREA(i) : g.CELL_AREA(k, i);
            const double area_next = k == kt ? g.SURFACE_AREA(i + 1) : g.CELL_AREA(k, i + 1);
            const double up = u(k, i - 1), here = u(k, i), next = u(k, i + 1);
            const double right = 0.5 * (here + next) * area_next * (here + next >= 0.0 ? here : next);
            const double left = 0.5 * (up + here) * area_here * (up + here >= 0.0 ? up : here);
            advection(k, i) = (right - left) / g.SEG_LENGTH_AVG(i);
        }
    }
}

// Horizontal diffusion of momentum, the difference of the two gradient
// fluxes at the centres of segments I and I+1:
//   DIFF(K, I) = Ax ((U(I+1) - U(I)) A(K, I+1) / L(I+1) - (U(I) - U(I-1)) A(K, I) / L(I)) / SLA(I)
// The gradient flux through a segment centre is shared by the two faces
// beside it, so the diffusion too only moves momentum.
void horizontal_diffusion(View<double, 2> diffusion, const View<const double, 2>& u, const MomentumGeometry& g,
                          double horizontal_viscosity, std::int32_t kt, std::int32_t first_face,
                          std::int32_t last_face) {
    for (std::int32_t i = first_face; i <= last_face; ++i) {
        const std::int32_t bl = g.BOTTOM_LAYER_MIN(i);
        for (std::int32_t k = kt; k <= bl; ++k) {
            const double area_here = k == kt ? g.SURFACE_AREA(i) : g.CELL_AREA(k, i);
            const double area_next = k == kt ? g.SURFACE_AREA(i + 1) : g.CELL_AREA(k, i + 1);
            diffusion(k, i) = horizontal_viscosity *
                              ((u(k, i + 1) - u(k, i)) * area_next / g.SEG_LENGTH(i + 1) -
                               (u(k, i) - u(k, i - 1)) * area_here / g.SEG_LENGTH(i)) /
                              g.SEG_LENGTH_AVG(i);
        }
    }
}

// Vertical advection of momentum through the interface below cell (K, I)
// at face I:
//   VADV(K, I) = 0.25 (B(K, I) + B(K+1, I)) (W(K, I) + W(K, I+1)) U_up
// with U_up = U(K, I) for a rising mean (W >= 0), else U(K+1, I). The
// velocity update takes VADV(K-1) - VADV(K) for cell K: what leaves one cell
// enters the next.
void vertical_advection(View<double, 2> advection, const View<const double, 2>& u, const View<const double, 2>& w,
                        const MomentumGeometry& g, std::int32_t kt, std::int32_t first_face,
                        std::int32_t last_face) {
    const View<const double, 2>& b = g.FACE_WIDTH;
    for (std::int32_t i = first_face; i <= last_face; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        for (std::int32_t k = kt; k <= kb - 1; ++k) {
            const double wm = w(k, i) + w(k, i + 1);
            advection(k, i) = 0.25 * (b(k, i) + b(k + 1, i)) * wm * (wm >= 0.0 ? u(k, i) : u(k + 1, i));
        }
    }
}

// Gravity along the bed of a sloped channel: g x face area x sine of the
// branch angle, in every cell of the segment (0 on a level branch).
void channel_slope(View<double, 2> slope, const MomentumGeometry& g, double slope_drop, std::int32_t kt,
                   std::int32_t first_seg, std::int32_t last_seg) {
    for (std::int32_t i = first_seg; i <= last_seg; ++i) {
        slope(kt, i) = GRAVITY * g.SURFACE_AREA_FACE(i) * slope_drop;
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        for (std::int32_t k = kt + 1; k <= kb; ++k) slope(k, i) = GRAVITY * g.BHR(k, i) * slope_drop;
    }
}

void momentum_terms(Model& m) {
    const RunControl& r = m.run;
    Grid& gr = m.grid;
    Hydrodynamics& h = m.hyd;
    const std::int32_t jw = r.CUR_WB;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = r.KT;

    const MomentumGeometry g{
        .FACE_WIDTH = gr.FACE_WIDTH,
        .BHR = gr.BHR,
        .CELL_AREA = gr.CELL_AREA,
        .SURFACE_AREA_FACE = gr.SURFACE_AREA_FACE,
        .SURFACE_AREA = gr.SURFACE_AREA,
        .SURFACE_FACE_THICKNESS = gr.SURFACE_FACE_THICKNESS,
        .SURFACE_CENTRE_DIST = gr.SURFACE_CENTRE_DIST,
        .LAYER_THICKNESS = gr.LAYER_THICKNESS.slice(jw),
        .LAYER_CENTRE_DIST = gr.LAYER_CENTRE_DIST.slice(jw),
        .SEG_LENGTH = gr.SEG_LENGTH,
        .SEG_LENGTH_AVG = gr.SEG_LENGTH_AVG,
        .SEG_SURFACE_LAYER = gr.SEG_SURFACE_LAYER,
        .BOTTOM_LAYER = gr.BOTTOM_LAYER,
        .BOTTOM_LAYER_MIN = gr.BOTTOM_LAYER_MIN,
        .ONE_LAYER = gr.ONE_LAYER,
    };
    const FrictionLaw law{.manning = m.opt.MANNING_FRICTION(jw), .vertical_implicit = m.opt.VERTICAL_IMPLICIT(jw)};

    shear_and_friction(h.SHEAR_TERM, h.FRICTION_TERM, h.U, h.EDDY_VISCOSITY, h.WAVE_DECAY, h.WIND_STRESS_ALONG,
                       gr.SEG_FRICTION, g, law, kt, r.I_FIRST, r.I_LAST - 1);
    horizontal_advection(h.HORIZ_ADVECTION_TERM, h.U, g, kt, r.SEG_UP, r.SEG_DOWN - 1);
    horizontal_diffusion(h.HORIZ_DIFFUSION_TERM, h.U, g, m.opt.HORIZ_EDDY_VISCOSITY(jw), kt, r.SEG_UP,
                         r.SEG_DOWN - 1);
    vertical_advection(h.VERT_ADVECTION_TERM, h.U, h.W, g, kt, r.SEG_UP, r.SEG_DOWN - 1);
    channel_slope(h.SLOPE_TERM, g, gr.BR_SLOPE_DROP(jb), kt, r.SEG_UP - 1, r.SEG_DOWN + 1);
}

}  // namespace zv
