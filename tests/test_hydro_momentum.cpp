// Momentum terms of a branch: shear and friction (Chezy and Manning) at a
// deep face, a face above a shallower neighbour and a one-layer face,
// evaluated by hand from the friction law; upwind advection, diffusion and
// vertical advection at a few cells; the slope term; the write range of
// each term; and the adapter's use of the branch's index ranges.
//
// Grid of the kernel cases: layers 1..6 with thicknesses 1, 1, 1.5, 2, 2, 2,
// surface layer 2; segments 1..5. Face 2 is open down to layer 4 (the bottom
// of segment 2), face 3 down to layer 3 while segment 3 reaches layer 4,
// face 4 belongs to the one-layer segment 4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "driver/core/array.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/hydrodynamics/momentum.h"
#include "model_fixture.h"

namespace zv {
namespace {

constexpr std::int32_t kNL = 6, kNS = 5, kKT = 2;
constexpr double kUnset = -777.0;  // what a cell outside a write range keeps

void near(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-12 * std::abs(expected)) << what;
}

struct Grid2 {
    Array<double, 2> face_width, bhr, cell_area;
    Array<double, 1> surface_area_face, surface_area, surface_face_thickness, surface_centre_dist;
    Array<double, 1> layer_thickness, layer_centre_dist, seg_length, seg_length_avg;
    Array<std::int32_t, 1> seg_surface_layer, bottom_layer, bottom_layer_min;
    Array<bool, 1> one_layer;
    Array<double, 2> u, w, eddy_viscosity, wave_decay, shear, friction, out;
    Array<double, 1> wind_stress, seg_friction;

    Grid2() {
        for (auto* a : {&face_width, &bhr, &cell_area, &u, &w, &eddy_viscosity, &wave_decay, &shear, &friction, &out})
            a->allocate(kNL, kNS);
        for (auto* a : {&surface_area_face, &surface_area, &surface_face_thickness, &surface_centre_dist,
                        &seg_length, &seg_length_avg, &wind_stress, &seg_friction})
            a->allocate(kNS);
        layer_thickness.allocate(kNL);
        layer_centre_dist.allocate(kNL);
        seg_surface_layer.allocate(kNS);
        bottom_layer.allocate(kNS);
        bottom_layer_min.allocate(kNS);
        one_layer.allocate(kNS);
        shear.fill(kUnset);
        friction.fill(kUnset);
        out.fill(kUnset);

        const double h[kNL] = {1.0, 1.0, 1.5, 2.0, 2.0, 2.0};
        for (std::int32_t k = 1; k <= kNL; ++k) layer_thickness(k) = h[k - 1];
        for (std::int32_t k = 1; k < kNL; ++k) layer_centre_dist(k) = 0.5 * (h[k - 1] + h[k]);
        seg_surface_layer.fill(kKT);

        // Face 2: widths 10, 10, 8, 6 down to its bottom layer 4.
        const double b2[kNL] = {10.0, 10.0, 8.0, 6.0, 4.0, 4.0};
        const double b3[kNL] = {10.0, 10.0, 8.0, 5.0, 5.0, 5.0};
        const double b4[kNL] = {6.0, 6.0, 6.0, 6.0, 6.0, 6.0};
        for (std::int32_t k = 1; k <= kNL; ++k) {
            face_width(k, 2) = b2[k - 1];
            face_width(k, 3) = b3[k - 1];
            face_width(k, 4) = b4[k - 1];
        }
        bottom_layer(1) = 4;
        bottom_layer(2) = 4;
        bottom_layer(3) = 4;
        bottom_layer(4) = kKT;
        bottom_layer(5) = kKT;
        bottom_layer_min(1) = 4;
        bottom_layer_min(2) = 4;
        bottom_layer_min(3) = 3;  // segment 4 is shallower
        bottom_layer_min(4) = kKT;
        one_layer(4) = true;

        surface_face_thickness(2) = 0.9;
        surface_face_thickness(3) = 0.9;
        surface_face_thickness(4) = 0.8;
        surface_area_face(2) = 9.0;
        surface_area_face(3) = 9.0;
        surface_area_face(4) = 4.8;
        surface_centre_dist(2) = 0.95;
        surface_centre_dist(3) = 1.05;
        surface_centre_dist(4) = 1.05;
        bhr(3, 2) = 12.0;
        bhr(4, 2) = 12.0;
        bhr(3, 3) = 10.0;

        u(2, 2) = 0.5;
        u(3, 2) = 0.3;
        u(4, 2) = -0.2;
        u(2, 3) = 0.4;
        u(3, 3) = 0.2;
        u(2, 4) = -0.3;
        eddy_viscosity(2, 2) = 0.01;
        eddy_viscosity(3, 2) = 0.004;
        eddy_viscosity(2, 3) = 0.01;
        wave_decay(2, 2) = 0.5;
        wave_decay(3, 2) = 0.25;
        wave_decay(4, 2) = 0.1;
        wave_decay(2, 4) = 0.2;
        wind_stress(2) = 0.002;
        wind_stress(3) = 0.0;
        wind_stress(4) = 0.001;
    }

    MomentumGeometry geometry() const {
        return MomentumGeometry{
            .FACE_WIDTH = face_width,
            .BHR = bhr,
            .CELL_AREA = cell_area,
            .SURFACE_AREA_FACE = surface_area_face,
            .SURFACE_AREA = surface_area,
            .SURFACE_FACE_THICKNESS = surface_face_thickness,
            .SURFACE_CENTRE_DIST = surface_centre_dist,
            .LAYER_THICKNESS = layer_thickness,
            .LAYER_CENTRE_DIST = layer_centre_dist,
            .SEG_LENGTH = seg_length,
            .SEG_LENGTH_AVG = seg_length_avg,
            .SEG_SURFACE_LAYER = seg_surface_layer,
            .BOTTOM_LAYER = bottom_layer,
            .BOTTOM_LAYER_MIN = bottom_layer_min,
            .ONE_LAYER = one_layer,
        };
    }

    void run_friction(const FrictionLaw& law) {
        shear_and_friction(shear, friction, u, eddy_viscosity, wave_decay, wind_stress, seg_friction, geometry(),
                           law, kKT, 2, 4);
    }
};

// The shears of face 2, common to both friction laws:
//   SHEAR(2) = tau Bs                                  = 0.002 x 10 = 0.02
//   SHEAR(3) = tau D(2) B(3) + 0.5 (10 + 8) Az(2) (0.5 - 0.3) / (0.5 (0.95 + 1.05))
//            = 0.002 x 0.5 x 8 + 9 x 0.01 x 0.2 / 1.0   = 0.008 + 0.018 = 0.026
//   SHEAR(4) = tau D(3) B(4) + 0.5 (8 + 6) Az(3) (0.3 + 0.2) / 1.75
//            = 0.002 x 0.25 x 6 + 7 x 0.004 x 0.5 / 1.75 = 0.003 + 0.008 = 0.011
// and of face 3 (no wind): SHEAR(3) = 0.5 (10 + 8) x 0.01 x (0.4 - 0.2) / 1.05.
TEST(MomentumFriction, ChezyByHand) {
    Grid2 t;
    t.seg_friction(2) = 40.0;
    t.seg_friction(3) = 40.0;
    t.seg_friction(4) = 0.0;  // no friction at all
    t.run_friction({.manning = false, .vertical_implicit = false});

    near(t.shear(2, 2), 0.02, "surface shear");
    near(t.shear(3, 2), 0.026, "shear below the surface");
    near(t.shear(4, 2), 0.011, "shear on the bottom layer");
    // F = 9.81 / 40^2 = 0.00613125.
    // surface: perimeter 2 x 0.9 + (10 - 8) = 3.8: F x 3.8 x 0.5 x 0.5 = 0.0058246875, + SHEAR(3)
    near(t.friction(2, 2), 0.0318246875, "surface friction");
    // layer 3: perimeter 2 x 1.5 + (8 - 6) = 5: F x 5 x 0.09 = 0.0027590625, + SHEAR(4)
    near(t.friction(3, 2), 0.0137590625, "middle friction");
    // bottom layer 4 ends the segment: perimeter 2 x 2 + 6 = 10: F x 10 x (-0.04) = -0.0024525,
    // + wave stress 0.5 x 0.002 x 0.1 x (8 + 6) = 0.0014
    near(t.friction(4, 2), -0.0010525, "bottom friction");

    // Face 3 is open to layer 3 only, while segment 3 goes on to layer 4: the
    // floor left uncovered is 8 - 5: perimeter 2 x 1.5 + 3 = 6, F x 6 x 0.04.
    near(t.shear(3, 3), 0.01714285714285714, "viscous shear without wind");
    near(t.friction(2, 3), 0.00613125 * 3.8 * 0.16 + 0.01714285714285714, "surface friction of face 3");
    near(t.friction(3, 3), 0.0014715, "friction above a shallower neighbour");

    // One-layer face 4 with C = 0: surface shear and the wave stress at the
    // bed 0.5 x 0.001 x 0.2 x (6 + 6), nothing else.
    near(t.shear(2, 4), 0.006, "one-layer surface shear");
    EXPECT_EQ(t.shear(3, 4), kUnset) << "no shear below a one-layer face";
    near(t.friction(2, 4), 0.0012, "one-layer friction with C = 0");
}

// Manning with n = 0.03, F = 9.81 n^2 / R^e, e = 0.33333333 at the surface
// and 0.3333333 below (values of the power from an independent evaluation):
//   surface of face 2: R = 9 / 3.8,           F x 3.8 x 0.25 + 0.026
//   layer 3:           R = 12 / 5,            F x 5 x 0.09 + 0.011
//   bottom layer 4:    R = 12 / (2 x 2 + 6),  F x 10 x (-0.04) + 0.0014
//   bottom of face 3:  R = 10 / (2 x 1.5 + 8) (whole floor), perimeter 6
//   one-layer face 4:  R = 4.8 / (2 x 0.8 + (6 - 6)) = 3 (the width below is
//                      taken off as at a deeper face), perimeter 2 x 0.8 + 6.
TEST(MomentumFriction, ManningByHand) {
    Grid2 t;
    t.seg_friction.fill(0.03);
    t.run_friction({.manning = true, .vertical_implicit = false});

    near(t.friction(2, 2), 0.032292387878154874, "surface friction");
    near(t.friction(3, 2), 0.013967474274649188, "middle friction");
    near(t.friction(4, 2), -0.0019233628597935969, "bottom friction");
    near(t.friction(2, 3), 0.02116998538487626, "surface friction of face 3");
    near(t.friction(3, 3), 0.0021873602664981675, "friction above a shallower neighbour");
    near(t.friction(2, 4), -0.002987233712143181, "one-layer friction");
    // With the exponents swapped the surface factor would be 0.0066235663588612844
    // instead of 0.006623566187531448: a difference far above the tolerance.
    near(manning_friction_factor(0.03, 9.0 / 3.8, MANNING_SURFACE_EXPONENT), 0.006623566187531448,
         "surface factor");
}

// An implicit vertical viscosity leaves only the wave-decayed wind below the
// surface; the friction still carries it.
TEST(MomentumFriction, ImplicitViscosityKeepsOnlyTheWind) {
    Grid2 t;
    t.seg_friction.fill(40.0);
    t.run_friction({.manning = false, .vertical_implicit = true});
    near(t.shear(3, 2), 0.008, "wind part below the surface");
    near(t.shear(4, 2), 0.003, "wind part on the bottom layer");
    near(t.friction(2, 2), 0.0058246875 + 0.008, "surface friction");
    near(t.friction(3, 2), 0.0027590625 + 0.003, "middle friction");
    EXPECT_EQ(t.shear(3, 3), 0.0) << "no wind, no viscous part";
}

// Friction is cleared in every layer of the faces it covers and left alone
// elsewhere; the shear is written only down to the face's open layers.
TEST(MomentumFriction, WriteRanges) {
    Grid2 t;
    t.seg_friction.fill(40.0);
    t.run_friction({.manning = false, .vertical_implicit = false});
    for (std::int32_t k = 1; k <= kNL; ++k) {
        EXPECT_EQ(t.friction(k, 1), kUnset) << "face 1 is outside, k " << k;
        EXPECT_EQ(t.friction(k, 5), kUnset) << "face 5 is outside, k " << k;
    }
    for (std::int32_t k : {1, 5, 6}) EXPECT_EQ(t.friction(k, 2), 0.0) << "cleared, k " << k;
    for (std::int32_t k : {1, 4, 5, 6}) EXPECT_EQ(t.friction(k, 3), 0.0) << "cleared, k " << k;
    for (std::int32_t k : {1, 3, 4, 5, 6}) EXPECT_EQ(t.friction(k, 4), 0.0) << "cleared, k " << k;
    for (std::int32_t k : {1, 5, 6}) EXPECT_EQ(t.shear(k, 2), kUnset) << "shear of face 2, k " << k;
    EXPECT_EQ(t.shear(4, 3), kUnset) << "below the open layers of face 3";
    EXPECT_EQ(chezy_friction_factor(0.0), 0.0);
}

// Advection and diffusion at faces 2 and 3, surface layer and layer 3.
//   surface areas 9, 8.5, 5 (segments 2..4), cell areas of layer 3: 12, 9;
//   U(2, 1..4) = 0.2, 0.5, -0.6, 0.1; U(3, 1..3) = 0.1, 0.3, 0.2;
//   mean lengths 100 and 150, lengths 80, 120, 180; Ax = 2.
// Face 2, surface: mean -0.05 at the right end takes U(I+1) = -0.6:
//   (0.5 (-0.1) 8.5 (-0.6) - 0.5 (0.7) 9 (0.2)) / 100 = (0.255 - 0.63) / 100
// Face 3, surface: (0.5 (-0.5) 5 (0.1) - 0.5 (-0.1) 8.5 (-0.6)) / 150
// Face 2, layer 3: (0.5 (0.5) 9 (0.3) - 0.5 (0.4) 12 (0.1)) / 100 = 0.00435
TEST(MomentumTransport, AdvectionAndDiffusionByHand) {
    Grid2 t;
    t.surface_area(2) = 9.0;
    t.surface_area(3) = 8.5;
    t.surface_area(4) = 5.0;
    t.cell_area(3, 2) = 12.0;
    t.cell_area(3, 3) = 9.0;
    t.seg_length(2) = 80.0;
    t.seg_length(3) = 120.0;
    t.seg_length(4) = 180.0;
    t.seg_length_avg(2) = 100.0;
    t.seg_length_avg(3) = 150.0;
    t.u.fill(0.0);
    const double us[] = {0.2, 0.5, -0.6, 0.1};
    for (std::int32_t i = 1; i <= 4; ++i) t.u(kKT, i) = us[i - 1];
    t.u(3, 1) = 0.1;
    t.u(3, 2) = 0.3;
    t.u(3, 3) = 0.2;
    t.bottom_layer_min(2) = 3;  // two open layers at each face

    horizontal_advection(t.out, t.u, t.geometry(), kKT, 2, 3);
    near(t.out(2, 2), -0.0037500000000000007, "advection, face 2 surface");
    near(t.out(2, 3), -0.002533333333333333, "advection, face 3 surface");
    near(t.out(3, 2), 0.00435, "advection, face 2 layer 3");
    EXPECT_EQ(t.out(4, 2), kUnset) << "below the open layers";
    EXPECT_EQ(t.out(2, 1), kUnset) << "outside the faces";
    EXPECT_EQ(t.out(2, 4), kUnset) << "outside the faces";

    t.out.fill(kUnset);
    horizontal_diffusion(t.out, t.u, t.geometry(), 2.0, kKT, 2, 3);
    // 2 ((-0.6 - 0.5) 8.5 / 120 - (0.5 - 0.2) 9 / 80) / 100
    near(t.out(2, 2), -0.0022333333333333333, "diffusion, face 2");
    // 2 ((0.1 + 0.6) 5 / 180 - (-0.6 - 0.5) 8.5 / 120) / 150
    near(t.out(2, 3), 0.0012981481481481483, "diffusion, face 3");
    // 2 ((0.2 - 0.3) 9 / 120 - (0.3 - 0.1) 12 / 80) / 100
    near(t.out(3, 2), 2.0 * (-0.1 * 9.0 / 120.0 - 0.2 * 12.0 / 80.0) / 100.0, "diffusion, layer 3");
    EXPECT_EQ(t.out(2, 4), kUnset) << "outside the faces";
}

// Vertical advection takes the velocity from the side the mean W comes from:
//   face 2, K = 2: W = 0.001 and -0.003, sinking: 0.25 (10 + 8) (-0.002) U(3) = -0.0027
//   face 2, K = 3: W = 0.002 and 0, rising:       0.25 (8 + 6) (0.002) U(3) = 0.0021
// The bottom interface of segment 2 (K = 4) is not written.
TEST(MomentumTransport, VerticalAdvectionByHand) {
    Grid2 t;
    t.w(2, 2) = 0.001;
    t.w(2, 3) = -0.003;
    t.w(3, 2) = 0.002;
    t.w(3, 3) = 0.0;
    vertical_advection(t.out, t.u, t.w, t.geometry(), kKT, 2, 2);
    near(t.out(2, 2), -0.0027, "sinking");
    near(t.out(3, 2), 0.0021, "rising");
    EXPECT_EQ(t.out(4, 2), kUnset);
    EXPECT_EQ(t.out(2, 3), kUnset);
}

// Gravity along the slope in every cell of the segments given, boundary
// segments included: g x face area x 0.001.
TEST(MomentumTransport, SlopeTermOnEverySegmentOfTheRange) {
    Grid2 t;
    t.surface_area_face(1) = 7.0;
    t.surface_area_face(5) = 3.0;
    t.bhr(3, 1) = 11.0;
    t.bhr(4, 1) = 6.0;
    channel_slope(t.out, t.geometry(), 0.001, kKT, 1, 5);
    near(t.out(2, 1), 9.81 * 7.0 * 0.001, "surface, upstream boundary segment");
    near(t.out(3, 1), 0.10791, "layer 3: 9.81 x 11 x 0.001");
    near(t.out(4, 1), 0.05886, "layer 4: 9.81 x 6 x 0.001");
    near(t.out(3, 2), 0.11772, "layer 3 of segment 2: 9.81 x 12 x 0.001");
    near(t.out(2, 5), 0.02943, "surface, downstream boundary segment");
    EXPECT_EQ(t.out(5, 1), kUnset) << "below the bottom layer";
    EXPECT_EQ(t.out(3, 5), kUnset) << "below the one-layer boundary segment";
}

// The adapter works on the current branch only, with its own ranges: an
// upstream head puts face SEG_UP-1 into the shear and friction, but not into
// the advection; the slope covers both boundary segments. Branch 2 of the
// model is the current one; branch 1 must stay untouched.
TEST(MomentumAdapter, UsesTheRangesOfTheCurrentBranch) {
    Dimensions d;
    d.NWBODY = 1;
    d.NBRANCH = 2;
    d.NSEGMENT = 10;
    d.NLAYER = kNL;
    d.NDATEMAX = 1;
    auto mp = test::allocated_model(d);
    Model& m = *mp;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    g.KTWB(1) = kKT;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.BR_FIRST_SEG(1) = g.CUS(1) = 2;
    g.BR_LAST_SEG(1) = 4;
    g.BR_FIRST_SEG(2) = g.CUS(2) = 7;
    g.BR_LAST_SEG(2) = 9;
    g.UP_HEAD_BOUNDARY(2) = true;
    g.BR_SLOPE_DROP(2) = 0.002;
    for (std::int32_t k = 1; k <= kNL; ++k) g.LAYER_THICKNESS(k, 1) = 1.0;
    for (std::int32_t k = 1; k < kNL; ++k) g.LAYER_CENTRE_DIST(k, 1) = 1.0;
    for (std::int32_t i = 1; i <= 10; ++i) {
        g.BOTTOM_LAYER(i) = 4;
        g.BOTTOM_LAYER_MIN(i) = 4;
        g.SEG_SURFACE_LAYER(i) = kKT;
        g.SEG_LENGTH(i) = g.SEG_LENGTH_AVG(i) = 100.0;
        g.SURFACE_AREA(i) = g.SURFACE_AREA_FACE(i) = 10.0;
        g.SURFACE_FACE_THICKNESS(i) = 1.0;
        g.SURFACE_CENTRE_DIST(i) = 1.0;
        g.SEG_FRICTION(i) = 50.0;
        for (std::int32_t k = 1; k <= kNL; ++k) {
            g.FACE_WIDTH(k, i) = 10.0;
            g.BHR(k, i) = g.CELL_AREA(k, i) = 10.0;
        }
    }
    h.HYDRO_QUANTITY.fill(kUnset);
    for (std::int32_t i = 1; i <= 10; ++i) {
        for (std::int32_t k = 1; k <= kNL; ++k) {
            h.U(k, i) = 0.1;
            h.W(k, i) = 0.0;
            h.EDDY_VISCOSITY(k, i) = 0.0;
        }
    }
    h.WAVE_DECAY.fill(0.0);
    set_current_branch(m, 1, 2);
    momentum_terms(m);

    // Chezy 50, no wind, one velocity everywhere: a middle layer has
    // perimeter 2 x 1 + 0 and friction 9.81 / 2500 x 2 x 0.01.
    const double middle = 9.81 / 2500.0 * 2.0 * 0.01;
    near(h.FRICTION_TERM(3, 6), middle, "head face SEG_UP-1");
    near(h.FRICTION_TERM(3, 8), middle, "last face of the branch");
    EXPECT_EQ(h.FRICTION_TERM(3, 9), kUnset) << "face SEG_DOWN of a flow end";
    EXPECT_EQ(h.HORIZ_ADVECTION_TERM(2, 6), kUnset) << "no advection at a head face";
    EXPECT_EQ(h.HORIZ_ADVECTION_TERM(2, 7), 0.0) << "uniform flow advects nothing";
    EXPECT_EQ(h.HORIZ_ADVECTION_TERM(2, 9), kUnset);
    near(h.SLOPE_TERM(2, 6), 9.81 * 10.0 * 0.002, "slope at SEG_UP-1");
    near(h.SLOPE_TERM(4, 10), 9.81 * 10.0 * 0.002, "slope at SEG_DOWN+1");
    EXPECT_EQ(h.SLOPE_TERM(2, 5), kUnset) << "segment of another branch";
    for (std::int32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(h.FRICTION_TERM(2, i), kUnset) << "branch 1, segment " << i;
        EXPECT_EQ(h.SHEAR_TERM(2, i), kUnset) << "branch 1, segment " << i;
    }
}

}  // namespace
}  // namespace zv
