// Pressure, velocities, continuity, vertical velocities and layer depths of
// a branch: formulas evaluated by hand at a few points, the implicit vertical
// viscosity against small systems solved by hand, the volume balance of every
// cell to round-off after the continuity correction, still water that stays
// exactly still, and a symmetric basin whose mirrored surface gives mirrored
// velocities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/startup/geometry.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/hydrodynamics/velocities.h"
#include "model_fixture.h"

namespace {

using zv::Model;
using zv::VelocityGrid;

constexpr double kRoundOff = 1e-12;  // relative
constexpr double kHand = 1e-14;      // hand values of a few operations

// ---------------------------------------------------------------------------
// A basin of one waterbody and one branch, built by the grid geometry.
//
//   segment  1 | 2   3   4   5   6   7 | 8      (1 and 8 boundary segments)
//   length   300 300 400 500 500 400 300 300
//
// Layers (thickness) 1 (1), 2 (1.5), 3 (1), 4 (2), 5 (2), 6 (1) over a bottom
// at 100: tops 107.5, 106.5, 105, 104, 102, 100. Widths (layers 1 to 5)
// symmetric about the centre: segments 2 and 7 are 20, 20, 18, 14, 0 (bottom
// layer 4), 3 and 6 are 24, 24, 22, 18, 10, 4 and 5 are 30, 30, 26, 20, 12
// (bottom layer 5). A water surface at or above 106.5 puts the surface layer
// at 2 with the surface cell in that layer.
constexpr std::int32_t kSegUp = 2;
constexpr std::int32_t kSegDown = 7;
constexpr std::int32_t kKt = 2;

struct BasinEnds {
    std::int32_t up_head = 0;    // 0 flow boundary, -1 external head
    std::int32_t down_head = 0;  // the same downstream
    bool level_bed = false;      // segments 2 and 7 reach layer 5 too (width 6)
};

std::unique_ptr<Model> basin(double elws, BasinEnds ends = {}) {
    zv::Dimensions d;
    d.NWBODY = 1;
    d.NBRANCH = 1;
    d.NSEGMENT = 8;
    d.NLAYER = 6;
    d.NDATEMAX = 1;
    auto m = zv::test::allocated_model(d);
    zv::Grid& g = m->grid;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 1;
    g.WB_REFERENCE_BRANCH(1) = 1;
    g.WB_BOTTOM_ELEVATION(1) = 100.0;
    g.WB_FLAT(1) = true;
    g.KTWB(1) = 2;
    g.LOWEST_SURFACE(1) = -1000.0;
    const double thickness[] = {1.0, 1.5, 1.0, 2.0, 2.0, 1.0};
    for (std::int32_t k = 1; k <= 6; ++k) g.LAYER_THICKNESS(k, 1) = thickness[k - 1];
    g.BR_FIRST_SEG(1) = kSegUp;
    g.BR_LAST_SEG(1) = kSegDown;
    g.BR_UP_HEAD_SEG(1) = ends.up_head;
    g.BR_DOWN_HEAD_SEG(1) = ends.down_head;
    g.BR_DOWN_HEAD_SEG_CUR(1) = ends.down_head;
    g.MIN_LAYERS(1) = 1;
    g.BR_SLOPE_FACTOR(1) = 1.0;
    g.UP_HEAD_BOUNDARY(1) = ends.up_head != 0;
    g.UP_HEAD_EXTERNAL(1) = ends.up_head == -1;
    g.UP_FLOW_BOUNDARY(1) = ends.up_head == 0;
    g.DOWN_HEAD_BOUNDARY(1) = ends.down_head != 0;
    g.DOWN_HEAD_EXTERNAL(1) = ends.down_head == -1;
    g.DOWN_FLOW_BOUNDARY(1) = ends.down_head == 0;
    const double length[] = {300, 300, 400, 500, 500, 400, 300, 300};
    const std::vector<double> narrow{20, 20, 18, 14, ends.level_bed ? 6.0 : 0.0, 0};
    const std::vector<double> middle{24, 24, 22, 18, 10, 0};
    const std::vector<double> wide{30, 30, 26, 20, 12, 0};
    const std::vector<double> none(6, 0.0);
    const std::vector<double>* widths[] = {&none, &narrow, &middle, &wide, &wide, &middle, &narrow, &none};
    for (std::int32_t i = 1; i <= 8; ++i) {
        g.SEG_LENGTH(i) = length[i - 1];
        m->hyd.ELWS(i) = elws;
        for (std::int32_t k = 1; k <= 6; ++k) g.CELL_WIDTH(k, i) = (*widths[i - 1])[k - 1];
    }
    g.MIN_LAYER_HEIGHT = 1.0e10;
    g.MIN_SEG_LENGTH = 1.0e10;
    zv::grid_geometry(*m);
    return m;
}

// Water of one density everywhere.
void uniform_density(Model& m, double rho) {
    for (std::int32_t i = 1; i <= m.dim.NSEGMENT; ++i)
        for (std::int32_t k = 1; k <= m.dim.NLAYER; ++k) m.hyd.RHO(k, i) = rho;
}

// The surface-cell fields of a new surface z (one value per segment, the
// boundary segments included) lying in layer KT, as the water-surface
// solution leaves them: thickness, area, width, volume and centre distance
// of each cell, thickness and area at each face.
void set_new_surface(Model& m, const std::vector<double>& z) {
    zv::Grid& g = m.grid;
    const std::int32_t n = m.dim.NSEGMENT;
    for (std::int32_t i = 1; i <= n; ++i) {
        const double h = g.LAYER_THICKNESS(kKt, 1) - z[i - 1];
        m.hyd.Z(i) = z[i - 1];
        g.SURFACE_THICKNESS(i) = h;
        g.SURFACE_AREA_NEW(i) = g.CELL_WIDTH(kKt, i) * h;
        g.SURFACE_WIDTH(i) = g.SURFACE_AREA_NEW(i) / h;
        g.SURFACE_VOLUME(i) = g.SURFACE_AREA_NEW(i) * g.SEG_LENGTH(i);
        g.SURFACE_CENTRE_DIST(i) = 0.5 * (h + g.LAYER_THICKNESS(kKt + 1, 1));
    }
    for (std::int32_t i = 1; i < n; ++i) {
        g.SURFACE_FACE_THICKNESS(i) = 0.5 * (g.SURFACE_THICKNESS(i) + g.SURFACE_THICKNESS(i + 1));
        g.BHRKT1(i) = 0.5 * (g.SURFACE_AREA_NEW(i) + g.SURFACE_AREA_NEW(i + 1));
    }
    g.SURFACE_FACE_THICKNESS(n) = g.SURFACE_THICKNESS(n);
    g.BHRKT1(n) = g.SURFACE_AREA_NEW(n);
}

double max_abs(const zv::View<double, 2>& a) {
    double x = 0.0;
    for (const double v : a) x = std::max(x, std::abs(v));
    return x;
}

// ---------------------------------------------------------------------------
// Pressure with the new surface thickness and its gradient, by hand.

// Two columns (segments 1 and 2, face 1), layers 2 and 3, slope factor 1:
//   P(2,1) = 9.81 x 1000 x 1.5 = 14715        P(3,1) = 14715 + 9.81 x 1001 x 2 = 34354.62
//   P(2,2) = 9.81 x 1000 x 1.25 = 12262.5     P(3,2) = 12262.5 + 9.81 x 1002 x 2 = 31921.74
// with the factor 0.5 / (1000 x 500) = 1e-6 of the face:
//   PG(2,1) = 0.5 x (10 + 14) x 1e-6 x (1.25 x 12262.5 - 1.5 x 14715) = 12e-6 x (-6744.375) = -0.0809325
//   PG(3,1) = 1e-6 x 20 x ((12262.5 - 14715) + (31921.74 - 34354.62)) = 20e-6 x (-4885.38) = -0.0977076
TEST(PressureWithNewSurface, HandEvaluatedColumnsAndFace) {
    zv::Dimensions d;
    d.NWBODY = 1;
    d.NBRANCH = 1;
    d.NSEGMENT = 3;
    d.NLAYER = 4;
    auto m = zv::test::allocated_model(d);
    zv::Grid& g = m->grid;
    g.LAYER_THICKNESS(3, 1) = 2.0;
    g.LAYER_THICKNESS(2, 1) = 99.0;  // the nominal surface thickness is not used
    for (std::int32_t i = 1; i <= 2; ++i) g.BOTTOM_LAYER(i) = 3;
    g.BOTTOM_LAYER_MIN(1) = 3;
    g.SURFACE_THICKNESS(1) = 1.5;
    g.SURFACE_THICKNESS(2) = 1.25;
    g.SURFACE_WIDTH(1) = 10.0;
    g.SURFACE_WIDTH(2) = 14.0;
    g.PRESSURE_GRADIENT_FACTOR(1) = 1e-6;
    g.BHR(3, 1) = 20.0;
    zv::Hydrodynamics& h = m->hyd;
    h.RHO(2, 1) = 1000.0;
    h.RHO(3, 1) = 1001.0;
    h.RHO(2, 2) = 1000.0;
    h.RHO(3, 2) = 1002.0;

    const VelocityGrid v = zv::velocity_grid(*m, 1);
    zv::pressure_with_new_surface(v, h.RHO, 1.0, 2, 1, 2, h.HYDROSTATIC_PRESSURE);
    zv::pressure_gradient_with_new_surface(v, h.HYDROSTATIC_PRESSURE, 2, 1, 2, h.PRESSURE_GRADIENT_NEW);

    EXPECT_NEAR(h.HYDROSTATIC_PRESSURE(2, 1), 14715.0, 14715.0 * kHand);
    EXPECT_NEAR(h.HYDROSTATIC_PRESSURE(3, 1), 34354.62, 34354.62 * kHand);
    EXPECT_NEAR(h.HYDROSTATIC_PRESSURE(2, 2), 12262.5, 12262.5 * kHand);
    EXPECT_NEAR(h.HYDROSTATIC_PRESSURE(3, 2), 31921.74, 31921.74 * kHand);
    EXPECT_NEAR(h.PRESSURE_GRADIENT_NEW(2, 1), -0.0809325, 0.0809325 * 1e-12);
    EXPECT_NEAR(h.PRESSURE_GRADIENT_NEW(3, 1), -0.0977076, 0.0977076 * 1e-12);
    // The last column has no face of its own in the range.
    EXPECT_EQ(h.PRESSURE_GRADIENT_NEW(2, 2), 0.0);
}

// ---------------------------------------------------------------------------
// Interior and head faces, by hand (DLT = 10 s, surface layer 2).

class FaceVelocities : public testing::Test {
protected:
    void SetUp() override {
        zv::Dimensions d;
        d.NWBODY = 1;
        d.NBRANCH = 1;
        d.NSEGMENT = 4;
        d.NLAYER = 4;
        m = zv::test::allocated_model(d);
        zv::Grid& g = m->grid;
        g.LAYER_THICKNESS(3, 1) = 2.0;
        for (std::int32_t i = 1; i <= 4; ++i) {
            g.BOTTOM_LAYER(i) = 3;
            g.BOTTOM_LAYER_MIN(i) = 3;
        }
    }
    std::unique_ptr<Model> m;
};

// Face 2 (between segments 2 and 3):
//   surface: (50 x 0.1 + (3 / 1.5 + 0.5 - 0.25 - 0.125 + 0.0625 - 0.375 - 0.5 + 0.25) x 10) / 40
//            = (5 + 1.5625 x 10) / 40 = 0.515625
//   layer 3: -0.2 + 10 / 25 x (1 - 0.5 - 0.25 + 0.125 - 0.5 + 0.25 + 0.75 + 0.125 + 1 / 2)
//            = -0.2 + 0.4 x 1.5 = 0.4
// the vertical advection leaving through the bottom of the cell (0.25) and
// entering through its top (0.125, that of the surface cell).
TEST_F(FaceVelocities, InteriorFaceTakesEveryTermWithItsSign) {
    zv::Grid& g = m->grid;
    zv::Hydrodynamics& h = m->hyd;
    g.SURFACE_AREA_FACE(2) = 50.0;
    g.BHRKT1(2) = 40.0;
    g.SURFACE_THICKNESS_OLD(2) = 1.5;
    g.BHR(3, 2) = 25.0;
    h.U(2, 2) = 0.1;
    h.U(3, 2) = -0.2;
    struct Terms {
        double jm, shear, friction, vadv, hdiff, hadv, pg, slope;
    };
    const Terms at[] = {{3.0, 0.5, 0.25, 0.125, 0.0625, 0.375, 0.5, 0.25},
                        {1.0, 1.0, 0.5, 0.25, 0.25, 0.5, -0.75, 0.125}};
    for (std::int32_t k = 2; k <= 3; ++k) {
        const Terms& t = at[k - 2];
        h.JUNCTION_MOMENTUM(k, 2) = t.jm;
        h.SHEAR_TERM(k, 2) = t.shear;
        h.FRICTION_TERM(k, 2) = t.friction;
        h.VERT_ADVECTION_TERM(k, 2) = t.vadv;
        h.HORIZ_DIFFUSION_TERM(k, 2) = t.hdiff;
        h.HORIZ_ADVECTION_TERM(k, 2) = t.hadv;
        h.PRESSURE_GRADIENT_NEW(k, 2) = t.pg;
        h.SLOPE_TERM(k, 2) = t.slope;
    }
    // Faces 1 and 3 are outside the interior range 2 .. 3-1.
    h.U(2, 1) = 7.0;
    h.U(2, 3) = 8.0;

    zv::interior_velocities(zv::velocity_grid(*m, 1), zv::velocity_terms(*m), 10.0, 2, 2, 3, h.U);
    EXPECT_NEAR(h.U(2, 2), 0.515625, kHand);
    EXPECT_NEAR(h.U(3, 2), 0.4, kHand);
    EXPECT_EQ(h.U(2, 1), 7.0);
    EXPECT_EQ(h.U(2, 3), 8.0);

    // A cell closed by an internal weir carries nothing.
    g.INTERNAL_WEIR_CELL(3, 2) = true;
    h.U(3, 2) = -0.2;
    zv::interior_velocities(zv::velocity_grid(*m, 1), zv::velocity_terms(*m), 10.0, 2, 2, 3, h.U);
    EXPECT_EQ(h.U(3, 2), 0.0);
}

// Head face 1: only shear, friction, pressure gradient and slope.
//   surface: (30 x 0.2 + (0.5 - 0.25 + 0.5 + 0.25) x 10) / 32 = 16 / 32 = 0.5
//   layer 3: (20 x 0.1 + (0.6 - 0.1 - 0.2 + 0.1) x 10) / 20 = 6 / 20 = 0.3
TEST_F(FaceVelocities, HeadFaceTakesNoAdvectionOrDiffusion) {
    zv::Grid& g = m->grid;
    zv::Hydrodynamics& h = m->hyd;
    g.SURFACE_AREA_FACE(1) = 30.0;
    g.BHRKT1(1) = 32.0;
    g.BHR(3, 1) = 20.0;
    g.SURFACE_THICKNESS_OLD(1) = 1.0;
    h.U(2, 1) = 0.2;
    h.U(3, 1) = 0.1;
    const double shear[] = {0.5, 0.6}, friction[] = {0.25, 0.1}, pg[] = {-0.5, 0.2}, slope[] = {0.25, 0.1};
    for (std::int32_t k = 2; k <= 3; ++k) {
        h.SHEAR_TERM(k, 1) = shear[k - 2];
        h.FRICTION_TERM(k, 1) = friction[k - 2];
        h.PRESSURE_GRADIENT_NEW(k, 1) = pg[k - 2];
        h.SLOPE_TERM(k, 1) = slope[k - 2];
        h.HORIZ_ADVECTION_TERM(k, 1) = 100.0;
        h.HORIZ_DIFFUSION_TERM(k, 1) = 100.0;
        h.VERT_ADVECTION_TERM(k, 1) = 100.0;
        h.JUNCTION_MOMENTUM(k, 1) = 100.0;
    }
    zv::head_face_velocities(zv::velocity_grid(*m, 1), zv::velocity_terms(*m), 10.0, 2, 1, 3, h.U);
    EXPECT_NEAR(h.U(2, 1), 0.5, kHand);
    EXPECT_NEAR(h.U(3, 1), 0.3, kHand);
}

// ---------------------------------------------------------------------------
// Implicit vertical viscosity of one face, against systems solved by hand.
//
// Face 1, surface layer 2, DLT = 10: surface face area 20 over a face
// thickness of 2 (surface width 10), centre distances 1.5 on both sides
// (DS = 3), face widths 10 in layers 3 and 4, face areas 10, centre distance
// of layers 3 and 4 equal to 1; viscosity 0.3 below the surface cell, 0.2
// below layer 3.
//   row 2: upper = -(10 / 20) x (10 + 10) x 0.3 / 3 = -1
//   row 3: lower = -(10 + 10) x (10 / 10) x 0.3 / 3 = -2, upper = -(10 + 10) x 1 x 0.2 / 2 = -2
//   row 4: lower = -(10 / 10) x (10 + 10) x 0.2 / 2 = -2, upper = 0
// so  2 u2 - u3 = 0.5,  -2 u2 + 5 u3 - 2 u4 = 0.2,  -2 u3 + 3 u4 = -0.1
// (determinant 16): u2 = 59/160, u3 = 19/80, u4 = 1/8.

class ImplicitViscosity : public testing::Test {
protected:
    void SetUp() override {
        zv::Dimensions d;
        d.NWBODY = 1;
        d.NBRANCH = 1;
        d.NSEGMENT = 3;
        d.NLAYER = 6;
        m = zv::test::allocated_model(d);
        zv::Grid& g = m->grid;
        g.BOTTOM_LAYER(1) = 4;
        g.BOTTOM_LAYER_MIN(1) = 4;
        g.BHRKT1(1) = 20.0;
        g.SURFACE_FACE_THICKNESS(1) = 2.0;
        g.SURFACE_CENTRE_DIST(1) = 1.5;
        g.SURFACE_CENTRE_DIST(2) = 1.5;
        for (std::int32_t k = 1; k <= 6; ++k) {
            g.FACE_WIDTH(k, 1) = 10.0;
            g.BHR(k, 1) = 10.0;
            g.LAYER_CENTRE_DIST(k, 1) = 1.0;
        }
        m->hyd.EDDY_VISCOSITY(2, 1) = 0.3;
        m->hyd.EDDY_VISCOSITY(3, 1) = 0.2;
        m->hyd.U(2, 1) = 0.5;
        m->hyd.U(3, 1) = 0.2;
        m->hyd.U(4, 1) = -0.1;
    }
    void solve() {
        zv::ViscositySystem system = zv::viscosity_system(*m);
        zv::implicit_viscosity_face(zv::velocity_grid(*m, 1), m->hyd.EDDY_VISCOSITY, 10.0, 2, 1, system,
                                    m->hyd.U);
    }
    std::unique_ptr<Model> m;
};

TEST_F(ImplicitViscosity, ThreeLayerFace) {
    solve();
    const zv::Hydrodynamics& h = m->hyd;
    EXPECT_NEAR(h.U(2, 1), 59.0 / 160.0, kHand);
    EXPECT_NEAR(h.U(3, 1), 19.0 / 80.0, kHand);
    EXPECT_NEAR(h.U(4, 1), 1.0 / 8.0, kHand);
    const double lower[] = {0.0, -2.0, -2.0}, upper[] = {-1.0, -2.0, 0.0};
    for (std::int32_t k = 2; k <= 4; ++k) {
        EXPECT_NEAR(h.VISC_LOWER(k, 1), lower[k - 2], kHand) << "K " << k;
        EXPECT_NEAR(h.VISC_UPPER(k, 1), upper[k - 2], kHand) << "K " << k;
    }
}

// A neighbour one layer shallower (BOTTOM_LAYER_MIN 3): the solve stops at
// layer 3, whose row keeps its coupling to the closed layer below in the
// diagonal; layer 4 keeps its velocity.
//   2 u2 - u3 = 0.5,  -2 u2 + 5 u3 = 0.2  (determinant 8): u2 = 2.7/8 = 0.3375, u3 = 1.4/8 = 0.175
TEST_F(ImplicitViscosity, SolveStopsAtTheDeepestOpenLayer) {
    m->grid.BOTTOM_LAYER_MIN(1) = 3;
    solve();
    EXPECT_NEAR(m->hyd.U(2, 1), 0.3375, kHand);
    EXPECT_NEAR(m->hyd.U(3, 1), 0.175, kHand);
    EXPECT_EQ(m->hyd.U(4, 1), -0.1);
}

// Two layers: the bed row takes the nominal face width of the surface layer
// (12) with the width of layer 3 (8) over DS, where the surface row takes the
// surface width (10):
//   row 2: upper = -(10 / 20) x (10 + 8) x 0.3 / 3 = -0.9
//   row 3: lower = -(10 / 10) x (12 + 8) x 0.3 / 3 = -2
// so 1.9 u2 - 0.9 u3 = 1, -2 u2 + 3 u3 = 0: u2 = 1 / 1.3 = 10/13, u3 = 20/39.
TEST_F(ImplicitViscosity, TwoLayerFaceBedRowOverTheSurfaceDistance) {
    zv::Grid& g = m->grid;
    g.BOTTOM_LAYER(1) = 3;
    g.BOTTOM_LAYER_MIN(1) = 3;
    g.FACE_WIDTH(2, 1) = 12.0;
    g.FACE_WIDTH(3, 1) = 8.0;
    m->hyd.U(2, 1) = 1.0;
    m->hyd.U(3, 1) = 0.0;
    solve();
    EXPECT_NEAR(m->hyd.U(2, 1), 10.0 / 13.0, kHand);
    EXPECT_NEAR(m->hyd.U(3, 1), 20.0 / 39.0, kHand);
    EXPECT_NEAR(m->hyd.VISC_LOWER(3, 1), -2.0, kHand);
}

// A face of one layer has no vertical system: its velocity stays.
TEST_F(ImplicitViscosity, OneLayerFaceIsLeftAlone) {
    m->grid.BOTTOM_LAYER(1) = 2;
    m->grid.BOTTOM_LAYER_MIN(1) = 2;
    solve();
    EXPECT_EQ(m->hyd.U(2, 1), 0.5);
}

// ---------------------------------------------------------------------------
// Inflow placement at the upstream face.
//
// First segment 2, surface layer 2, bottom layer 5; surface volume 100, cell
// volumes 200, 300, 400 in layers 3 to 5; densities 998, 999, 1000, 1001.

class InflowPlacement : public testing::Test {
protected:
    void SetUp() override { build(6); }
    void build(std::int32_t nlayer) {
        zv::Dimensions d;
        d.NWBODY = 1;
        d.NBRANCH = 1;
        d.NSEGMENT = 3;
        d.NLAYER = nlayer;
        m = zv::test::allocated_model(d);
        zv::Grid& g = m->grid;
        g.BOTTOM_LAYER(2) = 5;
        g.SURFACE_VOLUME(2) = 100.0;
        const double volume[] = {200.0, 300.0, 400.0}, rho[] = {998.0, 999.0, 1000.0, 1001.0};
        for (std::int32_t k = 3; k <= 5; ++k) g.CELL_VOLUME(k, 2) = volume[k - 3];
        for (std::int32_t k = 2; k <= 5; ++k) m->hyd.RHO(k, 2) = rho[k - 2];
        for (std::int32_t k = 1; k <= nlayer; ++k) m->bnd.QIN_FRACTION(k, 1) = -1.0;  // stale shares
    }
    zv::View<double, 1> fractions() { return m->bnd.QIN_FRACTION.slice(1); }
    std::unique_ptr<Model> m;
};

struct DensityCase {
    const char* what;
    double inflow_density;
    double inflow_volume;
    double fraction[4];  // layers 2 to 5
    std::int32_t top, bottom;
};

// Half of each cell's volume, upward from the placement layer, then
// downward from below it:
//  - 999.5 enters at layer 4: 150/500 = 0.3 there, 100/500 = 0.2 in layer 3,
//    50/500 = 0.1 at the surface, the rest 0.4 in layer 5 (half of it, 200,
//    is not less than the 200 left); the top stays at 3, not the surface;
//  - lighter than the surface, with no more than half its volume: all at the
//    surface;
//  - denser than every layer: from the bottom layer up, 200/2000, 150/2000,
//    100/2000, 50/2000, and the walk past the bottom puts the rest 0.75 at
//    the surface.
TEST_F(InflowPlacement, ByDensityFillsHalfOfEachCell) {
    const DensityCase cases[] = {
        {"between layers 3 and 4", 999.5, 500.0, {0.1, 0.2, 0.3, 0.4}, 3, 5},
        {"lighter than the surface", 990.0, 50.0, {1.0, 0.0, 0.0, 0.0}, 2, 2},
        {"denser than the bottom layer", 1005.0, 2000.0, {0.025 + 0.75, 0.05, 0.075, 0.1}, 3, 5},
    };
    for (const DensityCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::int32_t nlayer : {6, 5}) {  // 5: the bottom layer is the last of the grid
            build(nlayer);
            const zv::InflowLayers layers = zv::inflow_fractions_by_density(
                zv::velocity_grid(*m, 1), m->hyd.RHO, c.inflow_density, c.inflow_volume, 2, 2, fractions());
            EXPECT_EQ(layers.top, c.top);
            EXPECT_EQ(layers.bottom, c.bottom);
            EXPECT_EQ(fractions()(1), 0.0);
            double sum = 0.0;
            for (std::int32_t k = 2; k <= 5; ++k) {
                EXPECT_NEAR(fractions()(k), c.fraction[k - 2], kHand) << "K " << k;
                sum += fractions()(k);
            }
            EXPECT_NEAR(sum, 1.0, kHand);
        }
    }
}

// By area over the column (surface 30, cells 20 and 10, bottom layer 4), and
// the upstream face then carries the whole inflow.
TEST_F(InflowPlacement, UniformAndTransferSharesCarryTheWholeInflow) {
    zv::Grid& g = m->grid;
    g.BOTTOM_LAYER(2) = 4;
    g.SURFACE_AREA_NEW(2) = 30.0;
    g.CELL_AREA(3, 2) = 20.0;
    g.CELL_AREA(4, 2) = 10.0;
    g.CELL_AREA(5, 2) = 5.0;  // below the bottom: the width is carried on
    g.BHRKT1(1) = 25.0;
    g.BHR(3, 1) = 16.0;
    g.BHR(4, 1) = 8.0;
    const VelocityGrid v = zv::velocity_grid(*m, 1);
    const double qin = 6.0;
    auto face_flow = [&] {
        const zv::Hydrodynamics& h = m->hyd;
        return h.U(2, 1) * 25.0 + h.U(3, 1) * 16.0 + h.U(4, 1) * 8.0;
    };

    struct Case {
        const char* what;
        std::int32_t transfer_top, transfer_bottom;  // 0: uniform
        double fraction[4];                          // layers 2 to 5
        std::int32_t top, bottom;
    };
    // Transfer into layers 3 to 5 of a segment whose bottom layer is 4:
    // 20/30 and 10/30 (layer 5 has no face to enter by and takes nothing).
    const Case cases[] = {
        {"uniform", 0, 0, {0.5, 1.0 / 3.0, 1.0 / 6.0, 0.0}, 2, 4},
        {"transfer reaching below the bottom", 3, 5, {0.0, 2.0 / 3.0, 1.0 / 3.0, 0.0}, 3, 4},
        {"transfer from above the surface", 1, 3, {0.6, 0.4, 0.0, 0.0}, 2, 3},
        {"transfer wholly below the bottom", 5, 6, {0.0, 0.0, 1.0, 0.0}, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zv::InflowLayers layers =
            c.transfer_top == 0 ? zv::inflow_fractions_uniform(v, 2, 2, fractions())
                                : zv::inflow_fractions_of_transfer(v, c.transfer_top, c.transfer_bottom, 2, 2,
                                                                   fractions());
        EXPECT_EQ(layers.top, c.top);
        EXPECT_EQ(layers.bottom, c.bottom);
        for (std::int32_t k = 2; k <= 5; ++k) EXPECT_NEAR(fractions()(k), c.fraction[k - 2], kHand) << "K " << k;
        zv::inflow_face_velocities(v, fractions(), qin, 2, 2, m->hyd.U);
        EXPECT_NEAR(face_flow(), qin, qin * kRoundOff);
    }
}

// A chain link carries the linked face's flow layer by layer; an outflow
// face carries the outlet flows.
TEST_F(InflowPlacement, ChainLinkAndOutflowFacesCarryTheirFlows) {
    zv::Grid& g = m->grid;
    zv::Hydrodynamics& h = m->hyd;
    g.BOTTOM_LAYER(2) = 3;
    g.BOTTOM_LAYER(3) = 3;
    g.BHRKT1(1) = 25.0;  // this branch's upstream face
    g.BHR(3, 1) = 16.0;
    g.BHRKT1(3) = 40.0;  // the linked segment's downstream face
    g.BHR(3, 3) = 30.0;
    h.U(2, 3) = 0.25;
    h.U(3, 3) = -0.125;
    const VelocityGrid v = zv::velocity_grid(*m, 1);
    zv::chain_link_face_velocities(v, 3, 2, 2, h.U);
    EXPECT_NEAR(h.U(2, 1) * 25.0, 0.25 * 40.0, kHand);
    EXPECT_NEAR(h.U(3, 1) * 16.0, -0.125 * 30.0, kHand);

    m->bnd.QOUT(2, 1) = 3.0;
    m->bnd.QOUT(3, 1) = 1.5;
    zv::outflow_face_velocities(v, m->bnd.QOUT.slice(1), 2, 3, h.U);
    EXPECT_NEAR(h.U(2, 3) * 40.0, 3.0, kHand);
    EXPECT_NEAR(h.U(3, 3) * 30.0, 1.5, kHand);
}

// ---------------------------------------------------------------------------
// Continuity: after the correction and the vertical velocities, every cell
// of the segments the sweep covers keeps its volume balance to round-off:
//   cell below the surface: in - out + source + W(K-1) b(K-1) L - W(K) b(K) L = 0,
//   surface cell: in - out + source - W(KT) b(KT) L = (A_new - A) L / DLT,
// and every corrected face carries QC.

struct SweepCase {
    const char* what;
    BasinEnds ends;
};

class ContinuitySweep : public testing::TestWithParam<SweepCase> {};

TEST_P(ContinuitySweep, EveryCellKeepsItsVolumeBalance) {
    const SweepCase& c = GetParam();
    auto m = basin(106.8, c.ends);
    zv::Grid& g = m->grid;
    zv::Hydrodynamics& h = m->hyd;
    ASSERT_EQ(g.KTWB(1), kKt);
    const double dlt = 120.0;
    const bool backward = g.UP_HEAD_BOUNDARY(1);
    const bool down_flow = g.DOWN_FLOW_BOUNDARY(1);

    // A new surface that is not level, velocities and sources of no
    // particular pattern, and one cell closed by an internal weir.
    std::vector<double> z(8);
    for (std::int32_t i = 1; i <= 8; ++i) z[i - 1] = -0.3 + 0.05 * std::sin(1.7 * i);
    set_new_surface(*m, z);
    for (std::int32_t f = kSegUp - 1; f <= kSegDown; ++f) {
        const std::int32_t last = f == kSegUp - 1 ? g.BOTTOM_LAYER(kSegUp) : g.BOTTOM_LAYER_MIN(f);
        for (std::int32_t k = kKt; k <= last; ++k) h.U(k, f) = 0.2 * std::sin(0.9 * k + 1.3 * f);
    }
    for (std::int32_t i = kSegUp; i <= kSegDown; ++i)
        for (std::int32_t k = kKt; k <= g.BOTTOM_LAYER(i); ++k) h.CELL_SOURCE_FLOW(k, i) = 0.5 * std::cos(k + 2.1 * i);
    g.INTERNAL_WEIR_CELL(3, 4) = true;

    const VelocityGrid v = zv::velocity_grid(*m, 1);
    zv::ContinuityWork work = zv::continuity_work(*m);
    zv::continuity_sweep(v, h.CELL_SOURCE_FLOW, dlt, kKt, kSegUp, kSegDown, backward, down_flow, work, h.U);
    zv::vertical_velocities(v, h.U, h.CELL_SOURCE_FLOW, kKt, kSegUp, kSegDown, h.W);

    EXPECT_EQ(h.U(3, 4), 0.0);
    // Faces corrected by the sweep carry QC.
    const std::int32_t first_face = backward ? kSegUp - 1 : kSegUp;
    const std::int32_t last_face = backward || down_flow ? kSegDown - 1 : kSegDown;
    for (std::int32_t f = first_face; f <= last_face; ++f) {
        double q = 0.0;
        for (std::int32_t k = kKt; k <= g.BOTTOM_LAYER_MIN(f); ++k)
            if (!g.INTERNAL_WEIR_CELL(k, f)) q += h.U(k, f) * (k == kKt ? g.BHRKT1(f) : g.BHR(k, f));
        EXPECT_NEAR(q, h.QC(f), std::abs(h.QC(f)) * kRoundOff + 1e-15) << "face " << f;
    }
    // The segment of the outflow face is balanced by the surface solution,
    // not by the sweep.
    const std::int32_t last_seg = !backward && down_flow ? kSegDown - 1 : kSegDown;
    for (std::int32_t i = kSegUp; i <= last_seg; ++i) {
        const double l = g.SEG_LENGTH(i);
        const double change = (g.SURFACE_AREA_NEW(i) - g.SURFACE_AREA(i)) * l / dlt;
        double column = -change;
        double scale = std::abs(change);
        for (std::int32_t k = kKt; k <= g.BOTTOM_LAYER(i); ++k) {
            const bool surface = k == kKt;
            const double in = h.U(k, i - 1) * (surface ? g.BHRKT1(i - 1) : g.BHR(k, i - 1));
            const double out = h.U(k, i) * (surface ? g.BHRKT1(i) : g.BHR(k, i));
            const double down_below = h.W(k, i) * g.INTERFACE_WIDTH(k, i) * l;
            const double down_above = surface ? 0.0 : h.W(k - 1, i) * g.INTERFACE_WIDTH(k - 1, i) * l;
            const double cell = in - out + h.CELL_SOURCE_FLOW(k, i) + down_above - down_below - (surface ? change : 0.0);
            const double cell_scale = std::max({std::abs(in), std::abs(out), std::abs(h.CELL_SOURCE_FLOW(k, i)),
                                                std::abs(down_above), std::abs(down_below), std::abs(change)});
            EXPECT_NEAR(cell, 0.0, cell_scale * kRoundOff) << "cell " << k << ", " << i;
            column += h.CELL_SOURCE_FLOW(k, i);
            scale = std::max(scale, std::abs(h.CELL_SOURCE_FLOW(k, i)));
        }
        EXPECT_EQ(h.W(g.BOTTOM_LAYER(i), i), 0.0) << "segment " << i;  // nothing through the bed
        // The column: QC(I-1) - QC(I) + sources = change of volume per DLT.
        column += h.QC(i - 1) - h.QC(i);
        scale = std::max({scale, std::abs(h.QC(i - 1)), std::abs(h.QC(i))});
        EXPECT_NEAR(column, 0.0, scale * kRoundOff) << "segment " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ContinuitySweep,
                         testing::Values(SweepCase{"forward_to_an_outflow_face", {0, 0}},
                                         SweepCase{"forward_to_a_head", {0, -1}},
                                         SweepCase{"backward_from_an_outflow_face", {-1, 0}},
                                         SweepCase{"backward_from_a_head", {-1, -1}}),
                         [](const auto& info) { return std::string(info.param.what); });

// A face closed in every layer by internal weirs gets no velocity and no
// correction (no division by its zero open area).
TEST(ContinuitySweepWeir, FaceClosedInEveryLayerCarriesNothing) {
    auto m = basin(106.8);
    zv::Grid& g = m->grid;
    zv::Hydrodynamics& h = m->hyd;
    for (std::int32_t k = kKt; k <= g.BOTTOM_LAYER_MIN(4); ++k) {
        g.INTERNAL_WEIR_CELL(k, 4) = true;
        h.U(k, 4) = 0.3;
    }
    g.SURFACE_AREA_NEW(3) = g.SURFACE_AREA(3) + 1.0;  // QC(4) is not 0
    zv::ContinuityWork work = zv::continuity_work(*m);
    zv::continuity_sweep(zv::velocity_grid(*m, 1), h.CELL_SOURCE_FLOW, 60.0, kKt, kSegUp, kSegDown, false, true,
                         work, h.U);
    for (std::int32_t k = kKt; k <= g.BOTTOM_LAYER_MIN(4); ++k) EXPECT_EQ(h.U(k, 4), 0.0) << "K " << k;
    for (std::int32_t f = kSegUp; f < kSegDown; ++f)
        for (std::int32_t k = kKt; k <= g.BOTTOM_LAYER_MIN(f); ++k) EXPECT_TRUE(std::isfinite(h.U(k, f)));
}

// ---------------------------------------------------------------------------
// The whole stage of a branch on the basin.

struct StillCase {
    const char* what;
    double elws;  // 106.5: the surface lies on the top of the surface layer
    BasinEnds ends;
};

class StillWater : public testing::TestWithParam<StillCase> {};

// A level surface that has not moved, one density, no forcing and no
// sources: nothing moves, exactly, over uneven widths and bottoms, with the
// implicit viscosity on.
TEST_P(StillWater, StaysExactlyStill) {
    const StillCase& c = GetParam();
    auto m = basin(c.elws, c.ends);
    uniform_density(*m, 999.7);
    m->opt.VERTICAL_IMPLICIT(1) = true;
    m->run.DLT = 300.0;
    for (std::int32_t i = 1; i <= 8; ++i)
        for (std::int32_t k = 1; k <= 6; ++k) m->hyd.EDDY_VISCOSITY(k, i) = 1e-3;
    zv::set_current_branch(*m, 1, 1);
    zv::pressure_and_velocities(*m);

    const zv::Hydrodynamics& h = m->hyd;
    for (std::int32_t i = 1; i <= 8; ++i) {
        for (std::int32_t k = 1; k <= 6; ++k) {
            EXPECT_EQ(h.U(k, i), 0.0) << "U " << k << ", " << i;
            EXPECT_EQ(h.W(k, i), 0.0) << "W " << k << ", " << i;
            EXPECT_EQ(h.PRESSURE_GRADIENT_NEW(k, i), 0.0) << "PG " << k << ", " << i;
        }
        EXPECT_EQ(h.QC(i), 0.0) << "QC " << i;
    }
    EXPECT_EQ(m->run.I, kSegDown);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, StillWater,
                         testing::Values(StillCase{"surface_on_a_layer_top", 106.5, {0, 0}},
                                         StillCase{"surface_inside_a_layer", 106.8, {0, 0}},
                                         StillCase{"between_two_heads", 106.8, {-1, -1}}),
                         [](const auto& info) { return std::string(info.param.what); });

// The basin is symmetric about its centre. A tilted new surface and its
// mirror image give mirrored flows: U and QC change sign at the mirrored
// face, W is the same in the mirrored segment, to round-off (the correction
// runs from the upstream end in both). A face takes the bottom layer of its
// upstream segment for the rows of the implicit viscosity, so the implicit
// solve is mirror-symmetric only over a level bed: at a face whose downstream
// neighbour is shallower the deepest open layer is coupled to the closed
// layer below it, at the mirrored face it is the bed row.
struct MirrorCase {
    const char* what;
    bool level_bed;
    bool implicit;
};

class MirrorBasin : public testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorBasin, MirroredSurfaceGivesMirroredFlows) {
    const MirrorCase& c = GetParam();
    auto run = [&c](bool mirrored) {
        auto m = basin(106.8, BasinEnds{0, 0, c.level_bed});
        uniform_density(*m, 999.7);
        m->opt.VERTICAL_IMPLICIT(1) = c.implicit;
        m->run.DLT = 60.0;
        std::vector<double> z(8);
        for (std::int32_t i = 1; i <= 8; ++i) {
            const double s = (mirrored ? 9 - i : i) - 4.5;
            z[i - 1] = -0.3 + 0.02 * s + 0.001 * s * s * s;
        }
        z[0] = z[1];  // boundary segments of flow ends take the end values
        z[7] = z[6];
        set_new_surface(*m, z);
        for (std::int32_t f = 1; f <= 7; ++f) {
            const std::int32_t mf = mirrored ? 8 - f : f;
            const double sign = mirrored ? -1.0 : 1.0;
            for (std::int32_t k = 1; k <= 6; ++k) {
                m->hyd.EDDY_VISCOSITY(k, f) = 1e-3 * (1.0 + 0.1 * k + 0.05 * std::min(mf, 8 - mf));
                if (f == 1 || f == 7 || k > m->grid.BOTTOM_LAYER_MIN(f)) continue;
                m->hyd.U(k, f) = sign * 0.01 * std::sin(0.7 * mf + k);
            }
        }
        // Start-of-step surface areas, tilted the other way (the volume of
        // the basin does not change), and the start-of-step face areas.
        for (std::int32_t i = 1; i <= 8; ++i) {
            const double s = (mirrored ? 9 - i : i) - 4.5;
            m->grid.SURFACE_AREA(i) = m->grid.CELL_WIDTH(kKt, i) * (1.8 + 0.001 * s * s * s);
        }
        for (std::int32_t f = 1; f <= 7; ++f)
            m->grid.SURFACE_AREA_FACE(f) = 0.5 * (m->grid.CELL_WIDTH(kKt, f) + m->grid.CELL_WIDTH(kKt, f + 1)) * 1.8;
        zv::set_current_branch(*m, 1, 1);
        zv::pressure_and_velocities(*m);
        return m;
    };
    const auto a = run(false);
    const auto b = run(true);
    const double scale_u = max_abs(a->hyd.U);
    const double scale_w = max_abs(a->hyd.W);
    double scale_q = 0.0;
    for (const double q : a->hyd.QC) scale_q = std::max(scale_q, std::abs(q));
    ASSERT_GT(scale_u, 1e-4);
    ASSERT_GT(scale_w, 1e-9);
    for (std::int32_t f = 1; f <= 7; ++f) {
        for (std::int32_t k = kKt; k <= 5; ++k)
            EXPECT_NEAR(a->hyd.U(k, f), -b->hyd.U(k, 8 - f), scale_u * kRoundOff) << "U " << k << ", face " << f;
        if (f <= 6) {
            EXPECT_NEAR(a->hyd.QC(f), -b->hyd.QC(8 - f), scale_q * kRoundOff) << "QC face " << f;
        }
    }
    for (std::int32_t i = kSegUp; i <= kSegDown; ++i)
        for (std::int32_t k = kKt; k <= 5; ++k)
            EXPECT_NEAR(a->hyd.W(k, i), b->hyd.W(k, 9 - i), scale_w * kRoundOff) << "W " << k << ", " << i;
}

INSTANTIATE_TEST_SUITE_P(Beds, MirrorBasin,
                         testing::Values(MirrorCase{"stepped_bed_explicit", false, false},
                                         MirrorCase{"level_bed_implicit", true, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// The upstream flow boundary of the branch takes its inflow by the rule its
// switches select; the face then carries the whole inflow over the layers
// of that rule (or the linked face's flow).
struct InflowCase {
    const char* what;
    bool by_density, transfer, chain_link, other_waterbody;
    std::int32_t top, bottom;
};

class UpstreamFlowBoundary : public testing::TestWithParam<InflowCase> {};

TEST_P(UpstreamFlowBoundary, InflowEntersByTheRuleOfItsSwitches) {
    const InflowCase& c = GetParam();
    auto m = basin(106.8, BasinEnds{0, 0, true});  // segment 2 reaches layer 5
    zv::Grid& g = m->grid;
    zv::Hydrodynamics& h = m->hyd;
    zv::Boundaries& b = m->bnd;
    // Densities of segment 2 from the surface down: 998, 999, 1000.5, 1001.
    uniform_density(*m, 999.0);
    h.RHO(2, 2) = 998.0;
    h.RHO(4, 2) = 1000.5;
    h.RHO(5, 2) = 1001.0;
    m->run.DLT = 60.0;
    b.QIN(1) = 2.0;
    b.TIN(1) = 4.0;  // about 1000.0: enters at layer 4, half of whose volume is far more than 120 m^3
    m->opt.BRANCH_INFLOW_BY_DENSITY(1) = c.by_density;
    b.TRANSFER_IN_FORWARD(1) = c.transfer;
    b.TRANSFER_TOP_LAYER = 3;
    b.TRANSFER_BOTTOM_LAYER = 4;
    g.UP_CHAIN_LINK(1) = c.chain_link;
    g.UP_LINKED_BRANCH(1) = c.other_waterbody ? 2 : 1;
    g.BR_UP_HEAD_SEG(1) = 5;
    for (std::int32_t k = kKt; k <= 5; ++k) {
        h.U(k, 5) = 0.01 * k;   // the linked face
        h.U(k, 1) = 0.123;      // overwritten in every layer of the face
    }
    auto face_flow = [&](std::int32_t f) {
        double q = h.U(kKt, f) * g.BHRKT1(f);
        for (std::int32_t k = kKt + 1; k <= g.BOTTOM_LAYER(kSegUp); ++k) q += h.U(k, f) * g.BHR(k, f);
        return q;
    };
    const double linked = face_flow(5);
    zv::set_current_branch(*m, 1, 1);
    zv::pressure_and_velocities(*m);

    EXPECT_EQ(b.KQIN_TOP(1), c.top);
    EXPECT_EQ(b.KQIN_BOTTOM(1), c.bottom);
    if (c.other_waterbody) {
        // The head interface maps the linked face by elevation; on the one
        // grid of this basin every layer below the surface carries the flow
        // of the same linked layer.
        for (std::int32_t k = kKt; k <= 5; ++k) EXPECT_NE(h.U(k, 1), 0.123);
        for (std::int32_t k = kKt + 1; k <= 5; ++k)
            EXPECT_NEAR(h.U(k, 1) * g.BHR(k, 1), h.U(k, 5) * g.BHR(k, 5), 0.01 * k * g.BHR(k, 5) * kRoundOff);
    } else if (c.chain_link) {
        EXPECT_NEAR(face_flow(1), linked, std::abs(linked) * kRoundOff);
    } else {
        EXPECT_NEAR(face_flow(1), 2.0, 2.0 * kRoundOff);
        double sum = 0.0;
        for (std::int32_t k = 1; k <= 6; ++k) {
            const double share = b.QIN_FRACTION(k, 1);
            if (k < c.top || k > c.bottom) {
                EXPECT_EQ(share, 0.0) << "K " << k;
            }
            sum += share;
        }
        EXPECT_NEAR(sum, 1.0, kRoundOff);
    }
    EXPECT_EQ(h.QC(1), face_flow(1));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpstreamFlowBoundary,
                         testing::Values(InflowCase{"uniform", false, false, false, false, 2, 5},
                                         InflowCase{"by_density", true, false, false, false, 4, 4},
                                         InflowCase{"transfer", false, true, false, false, 3, 4},
                                         InflowCase{"chain_link", true, true, true, false, 2, 5},
                                         InflowCase{"chain_link_to_another_waterbody", false, false, true, true, 2,
                                                    5}),
                         [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------
// Layer depths, by hand: a surface cell 1.3 thick over layers of 2, 1.5 and
// 0.5:
//   bottoms 1.3, 1.3 + 2 = 3.3, 3.3 + 1.5 = 4.8, 4.8 + 0.5 = 5.3
//   middles 0.65, 0.65 + (1.3 + 2) / 2 = 2.3, 2.3 + (2 + 1.5) / 2 = 4.05, 4.05 + (1.5 + 0.5) / 2 = 5.05
TEST(LayerDepths, ColumnByHand) {
    zv::Array<double, 1> h, bottom, mid;
    h.allocate(5);
    bottom.allocate(5);
    mid.allocate(5);
    const double thickness[] = {9.0, 9.0, 2.0, 1.5, 0.5};
    for (std::int32_t k = 1; k <= 5; ++k) {
        h(k) = thickness[k - 1];
        bottom(k) = -1.0;
        mid(k) = -1.0;
    }
    zv::column_layer_depths(1.3, h, 2, bottom, mid);
    const double b[] = {-1.0, 1.3, 3.3, 4.8, 5.3}, c[] = {-1.0, 0.65, 2.3, 4.05, 5.05};
    for (std::int32_t k = 1; k <= 5; ++k) {
        EXPECT_NEAR(bottom(k), b[k - 1], kHand) << "K " << k;
        EXPECT_NEAR(mid(k), c[k - 1], kHand) << "K " << k;
    }
}

// The pass over the model: every branch of every waterbody with its own
// surface layer, from the upstream boundary segment of a head, else from the
// first active segment, to the last segment; nothing else is touched.
TEST(LayerDepths, EveryBranchOverItsSegments) {
    zv::Dimensions d;
    d.NWBODY = 2;
    d.NBRANCH = 2;
    d.NSEGMENT = 12;
    d.NLAYER = 5;
    auto m = zv::test::allocated_model(d);
    zv::Grid& g = m->grid;
    // Waterbody 1: segments 2 to 5, first active 3, external head upstream.
    // Waterbody 2: segments 8 to 11, flow boundary upstream.
    for (std::int32_t w = 1; w <= 2; ++w) {
        g.WB_FIRST_BRANCH(w) = w;
        g.WB_LAST_BRANCH(w) = w;
        for (std::int32_t k = 1; k <= 5; ++k) g.LAYER_THICKNESS(k, w) = w;
    }
    g.KTWB(1) = 2;
    g.KTWB(2) = 3;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 5;
    g.CUS(1) = 3;
    g.UP_HEAD_BOUNDARY(1) = true;
    g.BR_FIRST_SEG(2) = 8;
    g.BR_LAST_SEG(2) = 11;
    g.CUS(2) = 8;
    for (std::int32_t i = 1; i <= 12; ++i) {
        g.SURFACE_THICKNESS(i) = 0.5;
        for (std::int32_t k = 1; k <= 5; ++k) {
            g.LAYER_BOTTOM_DEPTH(k, i) = -1.0;
            g.LAYER_MID_DEPTH(k, i) = -1.0;
        }
    }
    zv::layer_depths(*m);

    for (std::int32_t i = 1; i <= 12; ++i) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        const bool in_1 = i >= 2 && i <= 5, in_2 = i >= 8 && i <= 11;
        if (!in_1 && !in_2) {
            for (std::int32_t k = 1; k <= 5; ++k) EXPECT_EQ(g.LAYER_BOTTOM_DEPTH(k, i), -1.0);
            continue;
        }
        // Waterbody 1: layers 1 thick below a surface layer 2; waterbody 2:
        // layers 2 thick below a surface layer 3.
        const std::int32_t kt = in_1 ? 2 : 3;
        const double h = in_1 ? 1.0 : 2.0;
        EXPECT_EQ(g.LAYER_BOTTOM_DEPTH(kt - 1, i), -1.0);
        for (std::int32_t k = kt; k <= 5; ++k) {
            EXPECT_NEAR(g.LAYER_BOTTOM_DEPTH(k, i), 0.5 + (k - kt) * h, kHand) << "K " << k;
            EXPECT_NEAR(g.LAYER_MID_DEPTH(k, i), k == kt ? 0.25 : 0.5 + (k - kt - 0.5) * h, kHand) << "K " << k;
        }
    }
    EXPECT_EQ(m->run.I, 11);
}

}  // namespace
