// Vertical eddy viscosity and diffusivity of a branch: every closure word on
// one face against hand evaluations, the damping bounds, the face rules and
// the in-place re-centring and limits of the diffusivity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "driver/startup/branch_connections.h"
#include "driver/startup/startup.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/hydrodynamics/boundaries.h"
#include "driver/step/hydrodynamics/turbulence.h"
#include "input_file_writers.h"
#include "model_fixture.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

void expect_rel(double expected, double actual, double rel = 1e-12) {
    EXPECT_NEAR(actual, expected, rel * std::abs(expected)) << "expected " << expected;
}

// One branch of two segments (2 and 3) between its boundary segments 1 and
// 4: one face, i = 2, with the interfaces k = 2 (surface) and 3.
//   layers 2, 3, 4 of 1, 2, 2 m, tops at 10, 9, 7 m, bed at 5 m (bottom layer 4);
//   Z = 0.1 and 0.2, surface cells 0.9 and 0.8 m thick at the start of the step;
//   centre distances 1.45 and 1.4 m below the surface cells, 2 m between layers 3 and 4.
// Hand values of the geometry: D = 10 - 7 + 2 - Z = 4.9 and 4.8, H = 4.85;
// heights above the bed z = 4.9 - 0.9 = 4.0 and 4.8 - 0.8 = 4.0 at k = 2, and
// the top of layer 3 at k = 3: 9 - 7 + 2 = 4.0; y = 8 / 9.7, Y = 1 - y.
// Shear: S^2(2) = (-0.2 / 1.425)^2 = 0.019698368728839642,
//        S^2(3) = (-0.05 / 2)^2 = 0.000625.
// Density gradients: N(2) = (0.5 + 0.3) / 2.9, N(3) = (0.5 + 0.8) / 4, so
// Ri(2) = 9.81 N / (1000 S^2) = 0.13738228448275083, Ri(3) = 5.1012,
// E(2) = 0.81377332137997394, E(3) = 0.00047518802031882147.
std::unique_ptr<Model> one_face(const char* word, double slope = 0.0) {
    Dimensions d;
    d.NWBODY = 1;
    d.NBRANCH = 1;
    d.NSEGMENT = 4;
    d.NLAYER = 6;
    d.NDATEMAX = 1;
    auto m = allocated_model(d);
    Grid& g = m->grid;
    Hydrodynamics& h = m->hyd;
    g.WB_FIRST_BRANCH(1) = g.WB_LAST_BRANCH(1) = 1;
    g.KTWB(1) = 2;
    g.BR_FIRST_SEG(1) = g.CUS(1) = 2;
    g.BR_LAST_SEG(1) = 3;
    g.BR_SLOPE(1) = slope;
    branch_connections(*m);
    branch_slope_terms(*m);
    const double thickness[] = {1.0, 1.0, 2.0, 2.0, 2.0, 2.0};
    for (std::int32_t k = 1; k <= 6; ++k) g.LAYER_THICKNESS(k, 1) = thickness[k - 1];
    g.MAX_LAYER_HEIGHT = 2.0;
    g.LAYER_CENTRE_DIST(2, 1) = 1.5;
    g.LAYER_CENTRE_DIST(3, 1) = 2.0;
    const double top[] = {11.0, 10.0, 9.0, 7.0, 5.0, 3.0};
    for (std::int32_t i = 1; i <= 4; ++i) {
        for (std::int32_t k = 1; k <= 6; ++k) g.LAYER_ELEVATION(k, i) = top[k - 1];
        g.BOTTOM_LAYER(i) = 4;
        g.BOTTOM_LAYER_MIN(i) = 4;
    }
    h.Z(2) = 0.1;
    h.Z(3) = 0.2;
    g.SURFACE_THICKNESS_OLD(2) = 0.9;
    g.SURFACE_THICKNESS_OLD(3) = 0.8;
    g.SURFACE_CENTRE_DIST(2) = 1.45;
    g.SURFACE_CENTRE_DIST(3) = 1.4;
    h.U(2, 2) = 0.3;
    h.U(3, 2) = 0.1;
    h.U(4, 2) = 0.05;
    const double rho2[] = {998.0, 998.5, 999.0}, rho3[] = {998.1, 998.4, 999.2};
    for (std::int32_t k = 2; k <= 4; ++k) {
        h.RHO(k, 2) = rho2[k - 2];
        h.RHO(k, 3) = rho3[k - 2];
    }
    m->heat.T2(2, 2) = 20.0;
    m->heat.T2(3, 2) = 30.0;  // the upper limb of the viscosity fit at exactly 30
    m->heat.T2(4, 2) = 15.0;
    // The last accepted step's values, also of the row above the surface.
    h.SHEAR_SQUARED(1, 2) = 4e-4;
    h.EDDY_VISCOSITY(1, 2) = 5e-4;
    h.EDDY_VISCOSITY(2, 2) = 1e-3;
    h.EDDY_VISCOSITY(3, 2) = 2e-3;
    h.WIND_STRESS_ACROSS(2) = 0.001;
    h.WAVE_DECAY(2, 2) = 0.5;
    h.WAVE_DECAY(3, 2) = 0.2;
    h.LATERAL_SHEAR(2, 2) = 1e-5;
    m->opt.CLOSURE_WORD(1).assign(word);
    m->opt.CLOSURE_COEFFICIENT(1) = 1.0;
    set_current_branch(*m, 1, 1);
    return m;
}

// The face's viscosity and diffusivity at the two interfaces, the
// diffusivity before it is moved to the cells.
struct FaceValues {
    double ev2, ev3, vd2, vd3;
};

void expect_face(const Model& m, const FaceValues& v) {
    const Hydrodynamics& h = m.hyd;
    expect_rel(v.ev2, h.EDDY_VISCOSITY(2, 2));
    expect_rel(v.ev3, h.EDDY_VISCOSITY(3, 2));
    // Column 3 (the last) takes a copy of the face values; column 2 the
    // means of each interface and the one below, the bed interface 4 holding 0.
    expect_rel(v.vd2, h.VERT_DIFFUSIVITY(2, 3));
    expect_rel(v.vd3, h.VERT_DIFFUSIVITY(3, 3));
    expect_rel(0.5 * (v.vd2 + v.vd3), h.VERT_DIFFUSIVITY(2, 2));
    expect_rel(0.5 * v.vd3, h.VERT_DIFFUSIVITY(3, 2));
    for (std::int32_t i = 2; i <= 3; ++i)
        for (std::int32_t k = 2; k <= 3; ++k)
            EXPECT_EQ(h.VERT_DIFFUSIVITY_CAPPED(k, i), std::min(h.VERT_DIFFUSIVITY(k, i), 1e-4));
}

TEST(TurbulenceClosure, EveryClosureWordOnOneFaceByHand) {
    // NICK: l = H (0.14 - 0.08 Y^2 - 0.06 Y^4); Az0 = l^2 |S|.
    // PARAB, RNG: level branch, u* = mean over k = 2..4 of sqrt(|S(k-1)| Az(k-1) / rho(k))
    //   = (sqrt(0.02 x 5e-4 / 998) + sqrt(0.14035 x 1e-3 / 998.5) + sqrt(0.025 x 2e-3 / 999)) / 3
    //   = 0.00023291148406376155;  Az0 = 0.41 u* z (1 - y) = 6.6944e-5 (both interfaces).
    // RNG: nu(20) = 1.0227e-6, nu(30) = 7.8269e-7; X = u* z / nu;
    //   Az0 = nu (1 + 0.08477 X^3 (1 - z/H)^3 - 100)^(1/3).
    // ZVN: G = (0.001 x 0.5 + 1e-5) / 1e-3 = 0.51 and 0.001 x 0.2 / 2e-3 = 0.1 (the
    //   last step's viscosity); Az0 = 0.4 l^2 sqrt(S^2 + G^2) + 1.4e-6.
    // Other words: l^2 = 2^2 (largest layer height).
    // Az = 1.4e-6 + (Az0 - 1.4e-6) E; Dz = 0.14 (A - 1.4e-7) E + 1.96e-8 with A =
    // Az at the surface interface for NICK, PARAB and RNG, Az0 otherwise.
    const struct {
        const char* word;
        FaceValues v;
    } cases[] = {
        {"    NICK",
         {0.050783464974197855, 6.6814395269995773e-06, 0.0057856757048960197,
          7.5908535694672522e-07}},
        {"   PARAB",
         {5.4737993608192537e-05, 1.4311457440598747e-06, 6.239854683891001e-06, 1.4e-07}},
        {"     RNG",
         {5.8623685793303457e-05, 1.4334131130348954e-06, 6.682544852838309e-06, 1.4e-07}},
        {"     ZVN",
         {0.076558865809198684, 1.0111470390276464e-05, 0.010718208362901709,
          1.2392896778054892e-06}},
        {"    nick",
         {0.6887266726564808, 7.9770015992106094e-05, 0.096421701321521211, 1.099148606206164e-05}},
        {"NICK    ",
         {0.6887266726564808, 7.9770015992106094e-05, 0.096421701321521211, 1.099148606206164e-05}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        auto m = one_face(c.word);
        turbulence_closure(*m);
        expect_rel(0.019698368728839642, m->hyd.SHEAR_SQUARED(2, 2));
        expect_rel(0.000625, m->hyd.SHEAR_SQUARED(3, 2));
        expect_face(*m, c.v);
    }
}

TEST(TurbulenceClosure, ASlopedBranchTakesTheFrictionVelocityOfItsSlope) {
    // u* = sqrt(9.81 x 4.85 x 1e-4) = 0.0689771702428782 (depths over cos(atan(1e-4))).
    const FaceValues sloped{0.016133807658581505, 1.0820223903103215e-05, 0.0018381003643190357,
                            1.3385151696012342e-06};
    auto m = one_face("   PARAB", 1e-4);
    turbulence_closure(*m);
    expect_face(*m, sloped);
    // A bed rising downstream drives the same shear: no square root of a
    // negative number.
    auto n = one_face("   PARAB", -1e-4);
    turbulence_closure(*n);
    expect_face(*n, sloped);
}

TEST(TurbulenceClosure, TheLargestViscosityBoundsTheDamping) {
    // NICK with Az_max = 1e-5: Ri(2) is raised to (2/3) ln(0.0624046 / 1e-5) =
    // 5.8258728585086681, so E = Az_max / Az0 and Az = 1.4e-6 + (Az0 - 1.4e-6) Az_max / Az0.
    auto m = one_face("    NICK");
    m->opt.CLOSURE_COEFFICIENT(1) = 1e-5;
    turbulence_closure(*m);
    expect_rel(1.1399775657588637e-05, m->hyd.EDDY_VISCOSITY(2, 2));
    EXPECT_LE(m->hyd.EDDY_VISCOSITY(2, 2), 1e-5 + 1.4e-6);
    expect_rel(6.6814395269995773e-06, m->hyd.EDDY_VISCOSITY(3, 2));  // Ri(3) = 5.1 already above
    expect_rel(1.4e-7, m->hyd.VERT_DIFFUSIVITY(2, 3));
}

TEST(TurbulenceClosure, StrongStratificationLeavesTheMolecularValues) {
    // rho(4) = 1005 on both sides: N(3) = (6.5 + 6.6) / 4, Ri(3) = 51.4 > 10, E = exp(-15):
    // Az = 1.4e-6 + (0.0111158 - 1.4e-6) x 3.059e-7, Dz floored at 1.4e-7.
    auto m = one_face("    NICK");
    m->hyd.RHO(4, 2) = m->hyd.RHO(4, 3) = 1005.0;
    turbulence_closure(*m);
    expect_rel(1.403399927055853e-06, m->hyd.EDDY_VISCOSITY(3, 2));
    EXPECT_EQ(m->hyd.VERT_DIFFUSIVITY(3, 3), 1.4e-7);
}

TEST(TurbulenceClosure, MolecularViscosityFitChangesLimbAboveThirtyDegrees) {
    expect_rel(1.0226987065404845e-06, molecular_viscosity(20.0));  // exp(515.691 / -37.3877)
    expect_rel(7.82686756161816e-07, molecular_viscosity(30.0));    // exp(525.691 / -37.3877)
    expect_rel(7.81960791699639e-07, molecular_viscosity(30.000001));  // exp(812.190001 / -57.76)
    expect_rel(7.171173685648099e-07, molecular_viscosity(35.0));
}

TEST(TurbulenceClosure, ClosureWordsAreComparedInAllEightColumns) {
    EXPECT_EQ(closure_of_word("    NICK"), Closure::Nick);
    EXPECT_EQ(closure_of_word("   PARAB"), Closure::Parab);
    EXPECT_EQ(closure_of_word("     RNG"), Closure::Rng);
    EXPECT_EQ(closure_of_word("     ZVN"), Closure::Zvn);
    for (const char* w : {"    nick", "NICK    ", "    W2  ", "        ", "  PARAB "})
        EXPECT_EQ(closure_of_word(w), Closure::LayerHeight) << w;
}

TEST(TurbulenceClosure, AOneLayerSegmentKeepsItsFaceValues) {
    auto m = one_face("    NICK");
    Grid& g = m->grid;
    Hydrodynamics& h = m->hyd;
    g.BOTTOM_LAYER(2) = 2;
    g.BOTTOM_LAYER_MIN(2) = 2;
    g.ONE_LAYER(2) = true;
    h.SHEAR_SQUARED(2, 2) = 0.123;
    h.VERT_DIFFUSIVITY(2, 2) = 0.0456;
    turbulence_closure(*m);
    EXPECT_EQ(h.SHEAR_SQUARED(2, 2), 0.123);
    EXPECT_EQ(h.EDDY_VISCOSITY(2, 2), 1e-3);
    EXPECT_EQ(h.VERT_DIFFUSIVITY(2, 2), 0.0456);
    EXPECT_EQ(h.VERT_DIFFUSIVITY(2, 3), 0.0456);  // the last column still takes its copy
}

TEST(TurbulenceClosure, AOneLayerFaceBesideADeeperColumnGetsMolecularValuesAtItsBottom) {
    auto m = one_face("    NICK");
    m->grid.BOTTOM_LAYER(3) = 3;
    m->grid.BOTTOM_LAYER_MIN(2) = 3;  // only the surface interface is computed
    turbulence_closure(*m);
    EXPECT_EQ(m->hyd.EDDY_VISCOSITY(3, 2), 1.4e-6);
    // Re-centred: below the face bottom, in the first column, the molecular value.
    EXPECT_EQ(m->hyd.VERT_DIFFUSIVITY(3, 2), 1.4e-7);
    expect_rel(0.5 * (m->hyd.VERT_DIFFUSIVITY(2, 3) + 1.4e-7), m->hyd.VERT_DIFFUSIVITY(2, 2));
}

TEST(TurbulenceClosure, AnInternalWeirCellHasNoViscosity) {
    auto m = one_face("    NICK");
    m->grid.INTERNAL_WEIR_CELL(3, 2) = true;
    turbulence_closure(*m);
    EXPECT_EQ(m->hyd.EDDY_VISCOSITY(3, 2), 0.0);
    expect_rel(0.050783464974197855, m->hyd.EDDY_VISCOSITY(2, 2));
    expect_rel(7.5908535694672522e-07, m->hyd.VERT_DIFFUSIVITY(3, 3));  // diffusivity unchanged
}

// In place and in increasing k: the mean takes the interface below before
// it is re-centred, the copy from the column upstream takes that column after.
TEST(DiffusivityRecentring, InPlaceInTheirOrder) {
    const struct {
        const char* what;
        std::int32_t i_last;
        std::int32_t bl[6];  // bottom layers of columns 2..7
        // Expected columns 2..i_last, layers 2..4 (0 where not written).
        double expected[6][3];
    } cases[] = {
        {"copies from re-centred columns",
         6,
         {5, 3, 5, 5, 3, 3},
         {{22.5, 1.4e-7, 1.4e-7},    // first column below its face bottom: molecular
          {32.5, 33.0, 34.0},        // one interface
          {42.5, 43.5, 44.5},        // all means
          {52.5, 43.5, 44.5},        // below the face bottom: column 4 as re-centred
          {52.0, 63.0, 64.0},        // last column: copy of column 5 before re-centring
          {0, 0, 0}}},
        {"shallower column upstream",
         4,
         {3, 5, 3, 3, 3, 3},
         {{22.5, 23.0, 24.0}, {32.5, 1.4e-7, 1.4e-7}, {32.0, 43.0, 44.0}, {0, 0, 0}, {0, 0, 0},
          {0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Array<double, 2> vd;
        vd.allocate(6, 8);
        Array<std::int32_t, 1> bl, blm;
        bl.allocate(8);
        blm.allocate(8);
        for (std::int32_t i = 2; i <= 7; ++i) bl(i) = c.bl[i - 2];
        for (std::int32_t i = 2; i <= 6; ++i) blm(i) = std::min(bl(i), bl(i + 1));
        for (std::int32_t i = 2; i <= 7; ++i)
            for (std::int32_t k = 2; k <= 5; ++k) vd(k, i) = 10.0 * i + k;
        recentre_diffusivity(vd, bl, blm, 2, 2, c.i_last);
        for (std::int32_t i = 2; i <= c.i_last; ++i)
            for (std::int32_t k = 2; k <= bl(i) - 1; ++k)
                EXPECT_EQ(vd(k, i), c.expected[i - 2][k - 2]) << "k " << k << " i " << i;
    }
}

TEST(DiffusivityLimits, TheTransportTakesTheCapBeforeTheInstabilityOverride) {
    Array<double, 2> vd, capped, rho;
    vd.allocate(6, 3);
    capped.allocate(6, 3);
    rho.allocate(6, 3);
    Array<std::int32_t, 1> bl;
    bl.allocate(3);
    bl(2) = 5;
    const double v[] = {5e-5, 3e-4, 2e-6}, r[] = {1000.0, 999.0, 1001.0, 1002.0};
    for (std::int32_t k = 2; k <= 4; ++k) vd(k, 2) = v[k - 2];
    for (std::int32_t k = 2; k <= 5; ++k) rho(k, 2) = r[k - 2];
    vd(5, 2) = 7.0;  // the bed interface is not limited
    limit_diffusivity(vd, capped, rho, bl, 2, 2, 2);
    EXPECT_EQ(capped(2, 2), 5e-5);
    EXPECT_EQ(capped(3, 2), 1e-4);
    EXPECT_EQ(capped(4, 2), 2e-6);
    EXPECT_EQ(vd(2, 2), 1000.0);  // heavier water below lighter: mixed at once
    EXPECT_EQ(vd(3, 2), 3e-4);
    EXPECT_EQ(vd(4, 2), 2e-6);
    EXPECT_EQ(vd(5, 2), 7.0);
    EXPECT_EQ(capped(5, 2), 0.0);
}

// The bundled example at its start state, through both stages for every
// branch: every density a density of water, every viscosity between the
// molecular value and the waterbody's largest, every diffusivity positive,
// the transport's at most 0.0001, whatever the closure word.
TEST(TurbulenceClosure, TheExampleAtItsStartStaysInsideTheBounds) {
    for (const char* word : {"    NICK", "   PARAB", "     RNG", "     ZVN", "      W2"}) {
        SCOPED_TRACE(word);
        TempDir dir;
        for (const auto& e : std::filesystem::directory_iterator(ZV_EXAMPLE_DIR))
            std::filesystem::copy_file(e.path(), dir.path() / e.path().filename());
        auto m = std::make_unique<Model>();
        {
            ScopedCurrentDir here(dir.path());
            start_up(*m);
        }
        Model& md = *m;
        const Grid& g = md.grid;
        const Hydrodynamics& h = md.hyd;
        for (std::int32_t jw = 1; jw <= md.dim.NWBODY; ++jw) md.opt.CLOSURE_WORD(jw).assign(word);
        md.run.DLT = 60.0;
        std::int32_t faces = 0;
        for_each_branch(md, [&](std::int32_t jw, std::int32_t) {
            boundaries_density_wind(md);
            turbulence_closure(md);
            const RunControl& r = md.run;
            const std::int32_t kt = r.KT;
            for (std::int32_t i = r.I_FIRST; i <= r.I_LAST; ++i)
                for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
                    EXPECT_GT(h.RHO(k, i), 990.0) << k << " " << i;
                    EXPECT_LT(h.RHO(k, i), 1030.0) << k << " " << i;
                }
            for (std::int32_t i = r.I_FIRST; i <= r.I_LAST - 1; ++i) {
                if (g.ONE_LAYER(i)) continue;
                ++faces;
                for (std::int32_t k = kt; k <= g.BOTTOM_LAYER_MIN(i) - 1; ++k) {
                    const double ev = h.EDDY_VISCOSITY(k, i);
                    if (g.INTERNAL_WEIR_CELL(k, i)) continue;
                    EXPECT_GE(ev, 1.4e-6) << k << " " << i;
                    EXPECT_LE(ev, md.opt.CLOSURE_COEFFICIENT(jw) + 1.4e-6) << k << " " << i;
                }
            }
            for (std::int32_t i = r.I_FIRST; i <= r.I_LAST; ++i)
                for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i) - 1; ++k) {
                    EXPECT_TRUE(std::isfinite(h.VERT_DIFFUSIVITY(k, i))) << k << " " << i;
                    EXPECT_GT(h.VERT_DIFFUSIVITY(k, i), 0.0) << k << " " << i;
                    EXPECT_GT(h.VERT_DIFFUSIVITY_CAPPED(k, i), 0.0) << k << " " << i;
                    EXPECT_LE(h.VERT_DIFFUSIVITY_CAPPED(k, i), 1e-4) << k << " " << i;
                }
        });
        EXPECT_GT(faces, 0);
    }
}

}  // namespace
}  // namespace zv::test
