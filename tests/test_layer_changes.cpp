// The kernels of the layer and segment changes on small grids whose widths
// and thicknesses differ by layer and segment, so that a value taken from
// the wrong cell shows: the thresholds of the decision at their edges; the
// surface cells of an added layer and of a merge by hand, with heat and mass
// kept to round-off and an addition undone by a subtraction; the vertical
// velocity of a new interface by hand; the epiphyton split and merge
// keeping their mass; head-face rows, bottom moves, new and leaving
// segments with their accounts; the guards of the divisions by zero.
// Then the adapters on the still reservoir of the time-loop tests: two
// layers in one step, the first threshold strict, the low-water case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <algorithm>

#include "driver/core/array.h"
#include "driver/state/model.h"
#include "driver/step/layer_changes.h"
#include "temp_dir.h"
#include "test_time_loop_fixture.h"

namespace zv {
namespace {

constexpr double kRel = 1e-12;

double relative(double a, double b) { return std::abs(a - b) / std::max(std::abs(b), 1e-300); }

// ---------------------------------------------------------------------------
// A small grid: NL layers of thickness H(k) = 0.5 + 0.25 k, widths
// B(k, i) = 10 + k + 0.5 i, segments of length 100 + 10 i, the layer tops
// stacked from 100 m down with H(k) C (C the slope factor); two active
// constituents, 1 and 3 of three.

constexpr std::int32_t NL = 8, NS = 6, NC = 3, NE = 2;

struct SmallGrid {
    double c = 1.0;
    Array<double, 1> H, L;
    Array<double, 2> B, A, EL, BHR, IW;
    Array<double, 1> Z, ST, SAN, SV, SW, BHRKT1;
    Array<std::int32_t, 1> KS, BL, BLM, BLI, active;
    Array<double, 2> LBD, LMD, T2, U, W, SRC, DIFF;
    Array<double, 3> CA, CS, CSB, EPI, EPA;
    Array<bool, 2> WEIR;
    Array<bool, 1> ONE;
    Array<double, 1> mass;
    double energy = 0.0;

    explicit SmallGrid(double slope_factor = 1.0) : c(slope_factor) {
        for (auto* a : {&H}) a->allocate(NL);
        for (auto* a : {&L, &Z, &ST, &SAN, &SV, &SW, &BHRKT1}) a->allocate(NS);
        for (auto* a : {&B, &A, &EL, &BHR, &IW, &LBD, &LMD, &T2, &U, &W, &SRC, &DIFF}) a->allocate(NL, NS);
        for (auto* a : {&CA, &CS, &CSB}) a->allocate(NL, NS, NC);
        for (auto* a : {&EPI, &EPA}) a->allocate(NL, NS, NE);
        KS.allocate(NS);
        BL.allocate(NS);
        BLM.allocate(NS);
        BLI.allocate(NS);
        ONE.allocate(NS);
        WEIR.allocate(NL, NS);
        active.allocate(2);
        active(1) = 1;
        active(2) = 3;
        mass.allocate(NC);
        for (std::int32_t k = 1; k <= NL; ++k) H(k) = 0.5 + 0.25 * k;
        for (std::int32_t i = 1; i <= NS; ++i) {
            L(i) = 100.0 + 10.0 * i;
            EL(NL, i) = 100.0;
            for (std::int32_t k = 1; k <= NL; ++k) EL(NL, i) -= k < NL ? H(k) * c : 0.0;
            for (std::int32_t k = NL - 1; k >= 1; --k) EL(k, i) = EL(k + 1, i) + H(k) * c;
            for (std::int32_t k = 1; k <= NL; ++k) {
                B(k, i) = 10.0 + k + 0.5 * i;
                A(k, i) = B(k, i) * H(k);
                IW(k, i) = 0.5 * (B(k, i) + (k < NL ? 10.0 + (k + 1) + 0.5 * i : 0.0));
            }
            BL(i) = NL - 1;
            BLI(i) = NL - 1;
            BLM(i) = NL - 1;
        }
        for (std::int32_t i = 1; i <= NS; ++i)
            for (std::int32_t k = 1; k <= NL; ++k) BHR(k, i) = i < NS ? 0.5 * (A(k, i) + A(k, i + 1)) : A(k, i);
    }

    LayerGeometry geometry() const { return LayerGeometry{H, B, A, EL, L}; }
    SurfaceCellFields cells() { return SurfaceCellFields{Z, KS, ST, SAN, SV, SW, BHRKT1, LBD, LMD}; }
    CellContents contents() { return CellContents{T2, CA, CS, CSB, active}; }
    MergeGeometry merge_geometry() const { return MergeGeometry{A, B, BHR, H, L, ONE}; }

    // The surface of segment i at deviation z below the top of layer kt,
    // inside layer ks (at or above kt), as the surface solution leaves it.
    void place_surface(std::int32_t i, std::int32_t kt, std::int32_t ks, double z) {
        Z(i) = z;
        KS(i) = ks;
        ST(i) = H(kt) - z;
        const double e = EL(kt, i) - z * c;
        double area = ks == kt ? B(kt, i) * ST(i) : (e - EL(ks + 1, i)) * B(ks, i) / c;
        for (std::int32_t k = ks + 1; k <= kt; ++k) area += A(k, i);
        SAN(i) = area;
        SV(i) = area * L(i);
        SW(i) = area / ST(i);
    }

    // Heat of segment i: the surface cell kt and the cells below to the bottom.
    double heat(std::int32_t i, std::int32_t kt) const {
        double sum = T2(kt, i) * SAN(i) * L(i);
        for (std::int32_t k = kt + 1; k <= BL(i); ++k) sum += T2(k, i) * A(k, i) * L(i);
        return sum;
    }
    double constituent_mass(std::int32_t i, std::int32_t kt, std::int32_t jc) const {
        double sum = CA(kt, i, jc) * SAN(i) * L(i);
        for (std::int32_t k = kt + 1; k <= BL(i); ++k) sum += CA(k, i, jc) * A(k, i) * L(i);
        return sum;
    }
};

// A field with a different value in every cell.
void fill_contents(SmallGrid& g) {
    for (std::int32_t i = 1; i <= NS; ++i)
        for (std::int32_t k = 1; k <= NL; ++k) {
            g.T2(k, i) = 4.0 + 0.7 * k + 0.3 * i;
            g.U(k, i) = 0.01 * k - 0.003 * i;
            for (std::int32_t jc = 1; jc <= NC; ++jc) {
                g.CA(k, i, jc) = 1.0 + k * 0.37 + i * 0.11 + jc;
                g.CS(k, i, jc) = 1e-6 * (k + i + jc);
                g.CSB(k, i, jc) = 1e-3 * (2 * k + i - jc);
            }
            for (std::int32_t je = 1; je <= NE; ++je) g.EPI(k, i, je) = 0.5 + 0.1 * k + 0.05 * i * je;
        }
}

// ---------------------------------------------------------------------------
// Decision

TEST(LayerDecision, TheLowestSurfaceIsTheFirstOfTheLargestDeviations) {
    Array<double, 1> z;
    Array<std::int32_t, 1> bl;
    z.allocate(8);
    bl.allocate(8);
    const double zs[] = {0.1, 0.4, 0.2, 0.4, -0.3, 0.9, 0.9, 0.0};
    const std::int32_t bs[] = {5, 6, 3, 7, 4, 9, 9, 2};
    for (std::int32_t i = 1; i <= 8; ++i) {
        z(i) = zs[i - 1];
        bl(i) = bs[i - 1];
    }
    LowestSurface s;
    EXPECT_EQ(s.z, -1000.0);
    EXPECT_EQ(s.deepest_bottom, 2);
    scan_lowest_surface(s, z, bl, 1, 1, 5);
    EXPECT_EQ(s.z, 0.4);
    EXPECT_EQ(s.segment, 2) << "of equal deviations the first stays";
    EXPECT_EQ(s.branch, 1);
    EXPECT_EQ(s.deepest_bottom, 7);
    scan_lowest_surface(s, z, bl, 2, 6, 7);
    EXPECT_EQ(s.segment, 6);
    EXPECT_EQ(s.branch, 2);
    EXPECT_EQ(s.deepest_bottom, 9);
    // Segments outside the ranges take no part.
    LowestSurface t;
    scan_lowest_surface(t, z, bl, 1, 8, 8);
    EXPECT_EQ(t.z, 0.0);
    EXPECT_EQ(t.deepest_bottom, 2) << "a bottom above the start value does not lower it";
}

TEST(LayerDecision, BothThresholdsAreStrictAndLayerTwoNeverAddsALayer) {
    const double h = 1.6;
    const struct {
        std::int32_t kt;
        double z, fraction;
        bool add;
    } adds[] = {
        {4, -0.85 * h, FIRST_ADDED_LAYER_RISE, false},
        {4, std::nextafter(-0.85 * h, -2.0), FIRST_ADDED_LAYER_RISE, true},
        {4, -0.82 * h, FIRST_ADDED_LAYER_RISE, false},
        {4, -0.82 * h, FURTHER_ADDED_LAYER_RISE, true},
        {4, -0.80 * h, FURTHER_ADDED_LAYER_RISE, false},
        {3, -5.0 * h, FIRST_ADDED_LAYER_RISE, true},
        {2, -50.0 * h, FIRST_ADDED_LAYER_RISE, false},
    };
    for (const auto& c : adds)
        EXPECT_EQ(layer_to_add(c.kt, c.z, h, c.fraction), c.add) << "kt " << c.kt << " z " << c.z;
    EXPECT_EQ(FIRST_ADDED_LAYER_RISE, 0.85);
    EXPECT_EQ(FURTHER_ADDED_LAYER_RISE, 0.80);

    const struct {
        std::int32_t kt, deepest;
        double z;
        bool subtract;
    } subtracts[] = {
        {3, 7, 0.6 * h, false},
        {3, 7, std::nextafter(0.6 * h, 2.0), true},
        {6, 7, 0.99 * h, true},
        {7, 7, 0.99 * h, false},
        {3, 7, -0.2, false},
    };
    for (const auto& c : subtracts)
        EXPECT_EQ(layer_to_subtract(c.kt, c.deepest, c.z, h), c.subtract) << "kt " << c.kt << " z " << c.z;
}

TEST(LayerDecision, ASegmentWithExactlyMinLayersLayersIsActive) {
    Array<std::int32_t, 1> bl;
    bl.allocate(7);
    const std::int32_t bs[] = {3, 3, 5, 4, 6, 6, 6};  // segments 2..6 form the branch
    for (std::int32_t i = 1; i <= 7; ++i) bl(i) = bs[i - 1];
    const struct {
        std::int32_t kt, min_layers, first_active;
    } cases[] = {
        {3, 1, 2},  // every segment reaches layer 3
        {4, 1, 3},  // segment 2 ends above layer 4
        {5, 1, 5},  // segment 4 (bottom 4) is the last without layer 5
        {4, 2, 5},  // two layers from 4: bottom 5 or deeper; segment 4 has one
        {5, 2, 5},  // bottom 6 gives exactly two layers from 5
        {5, 3, 7},  // none has three: one past the last
        {6, 1, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_active_segment(bl, c.kt, c.min_layers, 2, 6), c.first_active)
            << "kt " << c.kt << " min_layers " << c.min_layers;
}

// ---------------------------------------------------------------------------
// Addition

// The surface 0.95 H(3) above the top of layer 4 (in layer 3) becomes, with
// layer 3 the surface layer, 0.05 H(3) below its top: thickness 0.95 H(3),
// area 0.95 H(3) B(3), width B(3), and the cell below is the whole cell 4.
TEST(LayerAddition, TheOldSurfaceCellSplitsIntoTheNewOneAndAWholeCellByHand) {
    SmallGrid g;
    fill_contents(g);
    const std::int32_t i = 3;
    g.place_surface(i, 4, 3, -0.95 * g.H(3));
    g.T2(4, i) = 12.5;
    const double heat_before = g.T2(4, i) * g.SAN(i) * g.L(i);
    const double mass_before = g.CA(4, i, 3) * g.SAN(i) * g.L(i);
    const double area_before = g.SAN(i);
    SurfaceCellFields cells = g.cells();
    CellContents c = g.contents();
    raise_surface_cells(cells, c, g.geometry(), 3, i, i);

    EXPECT_NEAR(g.Z(i), 0.05 * g.H(3), 1e-15);
    EXPECT_NEAR(g.ST(i), 0.95 * g.H(3), 1e-15);
    EXPECT_NEAR(g.SAN(i), 0.95 * g.H(3) * g.B(3, i), 1e-13);
    EXPECT_NEAR(g.SW(i), g.B(3, i), 1e-13);
    EXPECT_EQ(g.SV(i), g.SAN(i) * g.L(i));
    EXPECT_EQ(g.LBD(3, i), g.ST(i));
    EXPECT_EQ(g.LMD(3, i), 0.5 * g.ST(i));
    EXPECT_NEAR(g.LBD(4, i), 0.95 * g.H(3) + g.H(4), 1e-14);
    EXPECT_NEAR(g.LMD(4, i), 0.95 * g.H(3) + 0.5 * g.H(4), 1e-14);
    EXPECT_NEAR(g.LMD(NL, i), 0.95 * g.H(3) + g.H(4) + g.H(5) + g.H(6) + g.H(7) + 0.5 * g.H(NL), 1e-13);
    EXPECT_EQ(g.T2(3, i), 12.5);
    EXPECT_EQ(g.T2(4, i), 12.5);
    for (std::int32_t jc : {1, 3}) {
        EXPECT_EQ(g.CA(3, i, jc), g.CA(4, i, jc));
        EXPECT_EQ(g.CS(3, i, jc), g.CS(4, i, jc));
    }
    EXPECT_EQ(g.CA(3, i, 2), 1.0 + 3 * 0.37 + i * 0.11 + 2) << "an inactive constituent is left alone";
    // The two cells hold what the old one held.
    EXPECT_LE(relative(g.SAN(i) + g.A(4, i), area_before), kRel);
    EXPECT_LE(relative((g.T2(3, i) * g.SAN(i) + g.T2(4, i) * g.A(4, i)) * g.L(i), heat_before), kRel);
    EXPECT_LE(relative((g.CA(3, i, 3) * g.SAN(i) + g.CA(4, i, 3) * g.A(4, i)) * g.L(i), mass_before), kRel);
    // Neighbours outside the range are left alone.
    EXPECT_EQ(g.Z(2), 0.0);
    EXPECT_EQ(g.T2(3, 2), 4.0 + 0.7 * 3 + 0.3 * 2);
}

// A cell of the range with no thickness (a boundary segment level with the
// top of the new surface layer) takes the width of its surface layer.
TEST(LayerAddition, ASurfaceCellOfNoThicknessGetsTheWidthOfItsLayer) {
    SmallGrid g;
    g.place_surface(1, 4, 4, 0.0);
    SurfaceCellFields cells = g.cells();
    CellContents c = g.contents();
    raise_surface_cells(cells, c, g.geometry(), 3, 1, 1);
    EXPECT_EQ(g.ST(1), 0.0);
    EXPECT_EQ(g.SW(1), g.B(4, 1));
}

// Cell 4 of segment 3 after layer 3 is added: inflow through its upstream
// face 0.02 m/s x BHR(4, 2), outflow 0.015 m/s x BHR(4, 3), 0.6 m3/s of
// lateral inflow into the old surface cell of which it takes A(4) / (A(4)
// + AS), and 1e-4 m/s up through its bottom (W positive downward, -1e-4).
TEST(LayerAddition, TheNewInterfaceCarriesWhatCellBelowItDoesNotKeepByHand) {
    SmallGrid g;
    const std::int32_t i = 3, kt = 3;
    g.place_surface(i, kt, 3, 0.1);
    g.U(4, i - 1) = 0.02;
    g.U(4, i) = 0.015;
    g.W(4, i) = -1e-4;
    g.SRC(4, i) = 0.6;
    g.ONE(4) = true;
    g.W(kt, 4) = 7.0;
    const InterfaceGeometry ig{g.BHR, g.A, g.IW, g.L, g.SAN, g.ONE};
    new_interface_velocities(g.W, g.U, g.SRC, ig, kt, 3, 4);
    const double a1 = g.A(4, i), as = g.SAN(i);
    const double in_top = (g.BHR(4, i) * 0.015 - g.BHR(4, i - 1) * 0.02 - 0.6 * a1 / (a1 + as)) / g.L(i) +
                          -1e-4 * g.IW(4, i);
    EXPECT_NEAR(g.W(kt, i), in_top / g.IW(kt, i), 1e-18);
    // Volume of cell 4: in through the face, the bottom and the source share, out through the face and the top.
    const double net = g.BHR(4, i - 1) * 0.02 - g.BHR(4, i) * 0.015 + 0.6 * a1 / (a1 + as) +
                       g.L(i) * (-g.W(4, i) * g.IW(4, i) + g.W(kt, i) * g.IW(kt, i));
    EXPECT_NEAR(net, 0.0, 1e-15);
    EXPECT_EQ(g.W(kt, 4), 0.0) << "a segment that had one layer";

    // An interface of no width carries nothing.
    g.IW(kt, i) = 0.0;
    const InterfaceGeometry closed{g.BHR, g.A, g.IW, g.L, g.SAN, g.ONE};
    new_interface_velocities(g.W, g.U, g.SRC, closed, kt, i, i);
    EXPECT_EQ(g.W(kt, i), 0.0);
}

// The epiphyton of the old surface cell is shared by perimeter; both cells
// get M / (P0 + P1) per unit of perimeter, and their per-volume values
// times their areas add up to M.
TEST(LayerAddition, EpiphytonIsSharedByPerimeterAndKeepsItsMass) {
    for (const bool bottom : {false, true}) {
        SCOPED_TRACE(bottom ? "cell 4 the bottom cell" : "cell 4 above the bottom");
        SmallGrid g;
        fill_contents(g);
        const std::int32_t i = 2, kt = 3;
        g.BL(i) = bottom ? 4 : 6;
        g.place_surface(i, 4, 3, -0.9 * g.H(3));
        const double ao = g.SAN(i);
        SurfaceCellFields cells = g.cells();
        CellContents c = g.contents();
        raise_surface_cells(cells, c, g.geometry(), kt, i, i);
        EpiphytonFields e{g.EPI, g.EPA};
        const double before_1 = g.EPI(4, i, 1) * ao, before_2 = g.EPI(4, i, 2) * ao;
        split_epiphyton(e, g.geometry(), g.ST, g.KS, g.SAN, g.BL, kt, i, i, NE);
        const double p0 = 2.0 * g.ST(i) + g.B(3, i) - g.B(4, i);
        const double p1 = 2.0 * g.H(4) + g.B(4, i) - (bottom ? 0.0 : g.B(5, i));
        for (const auto& [je, before] : {std::pair{1, before_1}, std::pair{2, before_2}}) {
            EXPECT_LE(relative(g.EPA(3, i, je), before / (p0 + p1)), kRel);
            EXPECT_LE(relative(g.EPA(4, i, je), before / (p0 + p1)), kRel);
            EXPECT_LE(relative(g.EPI(3, i, je) * g.SAN(i) + g.EPI(4, i, je) * g.A(4, i), before), kRel);
        }
    }
    // No perimeter at all: nothing is divided by it.
    SmallGrid g;
    g.EPI(4, 2, 1) = 3.0;
    g.ST(2) = 0.0;
    g.KS(2) = 3;
    g.B(3, 2) = 0.0;
    g.B(4, 2) = 0.0;
    g.B(5, 2) = 0.0;
    g.H(4) = 0.0;
    g.SAN(2) = 0.0;
    EpiphytonFields e{g.EPI, g.EPA};
    split_epiphyton(e, g.geometry(), g.ST, g.KS, g.SAN, g.BL, 3, 2, 2, 1);
    for (std::int32_t k : {3, 4}) {
        EXPECT_TRUE(std::isfinite(g.EPI(k, 2, 1)));
        EXPECT_TRUE(std::isfinite(g.EPA(k, 2, 1)));
    }
}

TEST(LayerAddition, HeadRowsAreSharedByFaceAreaAndMergedBack) {
    Array<double, 1> row;
    row.allocate(NL);
    for (std::int32_t k = 1; k <= NL; ++k) row(k) = 10.0 * k;
    const HeadShares s = head_shares(3.0, 9.0);
    EXPECT_EQ(s.r0, 0.25);
    EXPECT_EQ(s.r1, 0.75);
    split_head_row(row, 3, s.r0, s.r1);
    EXPECT_EQ(row(3), 10.0);
    EXPECT_EQ(row(4), 30.0);
    EXPECT_EQ(row(5), 50.0);
    merge_head_row(row, 4);
    EXPECT_EQ(row(4), 40.0) << "the two rows are one again";
    EXPECT_EQ(row(3), 10.0) << "the given-up row keeps its value";
    const HeadShares none = head_shares(0.0, 0.0);
    EXPECT_EQ(none.r0, 0.0);
    EXPECT_EQ(none.r1, 1.0);
}

// Bottoms on a sloped branch: raised one layer at a time back to the
// bathymetry, lowered at once to the surface layer; the face minima at the
// ends of the range leave the faces outside it alone.
TEST(SlopedBranchBottoms, RaisedByOneToTheBathymetryAndLoweredToTheSurfaceLayer) {
    SmallGrid g;
    fill_contents(g);
    const std::int32_t bathymetry[] = {4, 3, 4, 6, 6, 6};
    for (std::int32_t i = 1; i <= NS; ++i) {
        g.BLI(i) = bathymetry[i - 1];
        g.BL(i) = bathymetry[i - 1];
    }
    for (std::int32_t i = 1; i <= NS; ++i) g.BLM(i) = -1;
    g.DIFF.fill(5.0);
    BottomLayers b{g.BL, g.BLM, g.BLI};
    CellContents c = g.contents();
    // Lowered to layer 5 over segments 2..5 (1 and 6 lie outside the range).
    std::vector<std::int32_t> lowered;
    for (std::int32_t i = 2; i <= 5; ++i)
        if (lower_bottom(b, c, g.DIFF, 2.5, 5, i, 2, 5)) lowered.push_back(i);
    EXPECT_EQ(lowered, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(g.BL(2), 5);
    EXPECT_EQ(g.BL(3), 5);
    EXPECT_EQ(g.T2(5, 2), g.T2(4, 2));
    EXPECT_EQ(g.CA(5, 3, 3), g.CA(4, 3, 3));
    EXPECT_EQ(g.CA(5, 3, 2), 1.0 + 5 * 0.37 + 3 * 0.11 + 2) << "an inactive constituent is left alone";
    EXPECT_EQ(g.DIFF(5, 2), 2.5);
    EXPECT_EQ(g.BLM(1), -1) << "the face upstream of the first segment of the range";
    EXPECT_EQ(g.BLM(2), 5);
    EXPECT_EQ(g.BLM(3), 5);
    EXPECT_EQ(g.BLM(5), -1);

    // Raised back: by one layer per call, never above the bathymetry.
    const std::int32_t raised_to[][2] = {{4, 4}, {3, 4}, {3, 4}};
    for (const auto& r : raised_to) {
        for (std::int32_t i = 2; i <= 3; ++i) raise_bottom(b, g.DIFF, i, 2, 5);
        EXPECT_EQ(g.BL(2), r[0]);
        EXPECT_EQ(g.BL(3), r[1]);
    }
    EXPECT_FALSE(raise_bottom(b, g.DIFF, 3, 2, 5)) << "segment 3 lies at its bathymetric bottom";
    EXPECT_EQ(g.DIFF(4, 2), 0.0) << "the face diffusivity of a raised-off row";
    EXPECT_EQ(g.BLM(2), 3);
}

// New segments 2 and 3 join upstream of segment 4, level with it.
TEST(LayerAddition, NewSegmentsStandLevelWithTheFirstActiveSegment) {
    for (const double c : {1.0, 0.995}) {
        SCOPED_TRACE(c);
        SmallGrid g(c);
        const std::int32_t kt = 3, su = 4;
        g.place_surface(su, kt, 2, -0.3);
        SurfaceCellFields cells = g.cells();
        new_segment_surfaces(cells, g.geometry(), g.BL, kt, 2, su, c);
        for (std::int32_t i = 1; i <= 3; ++i) {
            EXPECT_EQ(g.Z(i), -0.3);
            EXPECT_EQ(g.KS(i), 2);
            EXPECT_EQ(g.ST(i), g.H(kt) + 0.3);
            // The 0.3 m of layer 2 above the top of layer 3, and the whole cell 3.
            EXPECT_NEAR(g.SAN(i), 0.3 * g.B(2, i) + g.A(3, i), 1e-12);
            EXPECT_NEAR(g.SW(i), g.SAN(i) / g.ST(i), 1e-15);
            EXPECT_EQ(g.LBD(kt, i), g.ST(i));
        }
        EXPECT_EQ(g.BHRKT1(1), 0.5 * (g.SAN(1) + g.SAN(2)));
        EXPECT_EQ(g.BHRKT1(3), 0.5 * (g.SAN(3) + g.SAN(4)));
        EXPECT_EQ(g.SV(2), 0.0) << "left to the next surface solution";
    }
}

// A segment whose surface layer lies at or below its bottom takes the width
// of the surface layer over the whole thickness.
TEST(LayerAddition, ANewSegmentWithItsSurfaceLayerAtItsBottom) {
    SmallGrid g;
    const std::int32_t kt = 3, su = 4;
    g.place_surface(su, kt, kt, 0.2);
    g.BL(3) = 3;
    SurfaceCellFields cells = g.cells();
    new_segment_surfaces(cells, g.geometry(), g.BL, kt, 3, su, 1.0);
    EXPECT_EQ(g.SAN(3), g.B(kt, 3) * (g.H(kt) - 0.2));
    EXPECT_NEAR(g.SAN(2), g.B(kt, 2) * (g.H(kt) - 0.2), 1e-12) << "the new boundary segment, above its bottom";
}

TEST(LayerAddition, NewSegmentsTakeTheFirstActiveSegmentAndItsHeatAndMassComeIntoTheAccounts) {
    SmallGrid g;
    fill_contents(g);
    const std::int32_t kt = 3, su = 4, n = 2;
    for (std::int32_t i = 1; i <= 4; ++i) g.place_surface(i, kt, 3, 0.25);
    g.BL(2) = 5;
    g.BL(3) = 4;
    Array<double, 2> ev;
    ev.allocate(NL, NS);
    for (std::int32_t k = 1; k <= NL; ++k) ev(k, su) = 1e-3 * k;
    Array<bool, 1> ice;
    Array<double, 1> iceth;
    ice.allocate(NS);
    iceth.allocate(NS);
    ice(su) = true;
    iceth(su) = 0.12;
    g.WEIR(4, 3) = true;
    NewSegmentFields f{g.T2, g.U, g.CA, g.EPI, g.DIFF, ev, ice, iceth, g.active};
    g.energy = 100.0;
    g.mass.fill(10.0);
    BranchAccounts acc{g.energy, g.mass};
    fill_new_segments(f, acc, g.SAN, g.A, g.L, g.BL, g.WEIR, kt, n, su, 0.75, NE);

    double heat = 0.0, mass_3 = 0.0;
    for (std::int32_t i = n; i <= su - 1; ++i) {
        EXPECT_TRUE(ice(i));
        EXPECT_EQ(iceth(i), 0.12);
        for (std::int32_t k = kt; k <= g.BL(i); ++k) {
            EXPECT_EQ(g.T2(k, i), g.T2(k, su));
            EXPECT_EQ(g.U(k, i), g.U(k, su));
            EXPECT_EQ(g.CA(k, i, 3), g.CA(k, su, 3));
            EXPECT_EQ(g.EPI(k, i, 2), NEW_SEGMENT_EPIPHYTON);
            EXPECT_EQ(g.DIFF(k, i), g.WEIR(k, i) ? 0.0 : 0.75);
            const double v = (k == kt ? g.SAN(i) : g.A(k, i)) * g.L(i);
            heat += g.T2(k, su) * v;
            mass_3 += g.CA(k, su, 3) * v;
        }
        for (std::int32_t k = kt; k <= g.BL(i) - 1; ++k) EXPECT_EQ(ev(k, i), g.WEIR(k, i) ? 0.0 : ev(k, su));
    }
    EXPECT_EQ(g.T2(6, 3), 4.0 + 0.7 * 6 + 0.3 * 3) << "below the bottom of segment 3";
    EXPECT_EQ(ev(4, 3), 0.0) << "the bottom interface of segment 3 (bottom 4)";
    EXPECT_LE(relative(g.energy - 100.0, heat), kRel);
    EXPECT_LE(relative(g.mass(3) - 10.0, mass_3), kRel);
    EXPECT_EQ(g.mass(2), 10.0) << "an inactive constituent";
}

// ---------------------------------------------------------------------------
// Subtraction

// Layer 4 becomes the surface layer under a surface 0.7 H(3) below the top
// of layer 3: the surface lies 0.3 H(3) above the top of 4, the new cell
// spans it and cell 4.
TEST(LayerSubtraction, TheOldSurfaceCellAndTheCellBelowMergeKeepingHeatMassAndFlow) {
    SmallGrid g;
    fill_contents(g);
    const std::int32_t kt = 4;
    for (std::int32_t i = 2; i <= 4; ++i) g.place_surface(i, 3, 3, 0.7 * g.H(3) + 0.01 * i);
    for (std::int32_t i = 2; i <= 4; ++i) g.BHRKT1(i) = 0.5 * (g.SAN(i) + g.SAN(i + 1));
    struct Before {
        double heat, mass, flow, ao;
    } before[NS + 1];
    for (std::int32_t i = 2; i <= 4; ++i)
        before[i] = {g.heat(i, 3), g.constituent_mass(i, 3, 3), g.U(3, i) * g.BHRKT1(i) + g.U(4, i) * g.BHR(4, i),
                     g.SAN(i)};
    const double loads = g.CSB(3, 3, 1) + g.CSB(4, 3, 1);
    const double source_amount = (g.CS(3, 3, 1) * before[3].ao + g.CS(4, 3, 1) * g.A(4, 3));
    SurfaceCellFields cells = g.cells();
    CellContents c = g.contents();
    BranchAccounts acc{g.energy, g.mass};
    merge_surface_cells(cells, c, g.U, acc, g.merge_geometry(), kt, 2, 4, 2, 4);

    for (std::int32_t i = 2; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(g.Z(i), -0.3 * g.H(3) + 0.01 * i, 1e-15);
        EXPECT_NEAR(g.ST(i), g.H(4) + 0.3 * g.H(3) - 0.01 * i, 1e-15);
        EXPECT_EQ(g.SAN(i), before[i].ao + g.A(4, i));
        EXPECT_EQ(g.SV(i), g.SAN(i) * g.L(i));
        EXPECT_LE(relative(g.heat(i, kt), before[i].heat), kRel);
        EXPECT_LE(relative(g.constituent_mass(i, kt, 3), before[i].mass), kRel);
        EXPECT_LE(relative(g.U(4, i) * (g.BHRKT1(i) + g.BHR(4, i)), before[i].flow), kRel);
    }
    EXPECT_EQ(g.CSB(4, 3, 1), loads) << "loads add";
    EXPECT_EQ(g.CSB(3, 3, 1), 0.0);
    EXPECT_EQ(g.CS(3, 3, 1), 0.0);
    EXPECT_LE(relative(g.CS(4, 3, 1) * g.SAN(3), source_amount), kRel);
    EXPECT_EQ(g.energy, 0.0) << "nothing joined or left";
    EXPECT_EQ(g.mass(3), 0.0);
}

// A layer added and then given up again leaves the surface cell as it was.
TEST(LayerSubtraction, UndoesAnAddition) {
    SmallGrid g;
    fill_contents(g);
    const std::int32_t i = 3;
    g.place_surface(i, 5, 4, -0.9 * g.H(4));
    g.place_surface(i + 1, 5, 4, -0.88 * g.H(4));
    const double z = g.Z(i), area = g.SAN(i), t = g.T2(5, i), c3 = g.CA(5, i, 3), below = g.T2(6, i);
    const double heat = g.heat(i, 5);
    SurfaceCellFields cells = g.cells();
    CellContents c = g.contents();
    raise_surface_cells(cells, c, g.geometry(), 4, i, i + 1);
    for (std::int32_t j = i; j <= i + 1; ++j) g.BHRKT1(j) = 0.5 * (g.SAN(j) + g.SAN(j + 1));
    BranchAccounts acc{g.energy, g.mass};
    merge_surface_cells(cells, c, g.U, acc, g.merge_geometry(), 5, i, i, i, i);
    EXPECT_NEAR(g.Z(i), z, 1e-15);
    EXPECT_LE(relative(g.SAN(i), area), kRel);
    EXPECT_LE(relative(g.T2(5, i), t), kRel);
    EXPECT_LE(relative(g.CA(5, i, 3), c3), kRel);
    EXPECT_EQ(g.T2(6, i), below);
    EXPECT_LE(relative(g.heat(i, 5), heat), kRel);
}

// A segment whose old surface cell was its only cell: its water keeps its
// temperature and concentrations, U is kept, and the cell below its bed
// that the surface cell now spans joins the active cells: its heat and mass
// go into the accounts, and only for segments of the active range.
TEST(LayerSubtraction, ASingleLayerSegmentKeepsItsWaterAndTheCellBelowItsBedJoins) {
    SmallGrid g;
    fill_contents(g);
    const std::int32_t kt = 4;
    for (std::int32_t i : {1, 2}) {
        g.BL(i) = 3;
        g.ONE(i) = true;
        g.place_surface(i, 3, 3, 0.65 * g.H(3));
    }
    const double t1 = g.T2(3, 1), t2 = g.T2(3, 2), c2 = g.CA(3, 2, 1), u2 = g.U(4, 2);
    SurfaceCellFields cells = g.cells();
    CellContents c = g.contents();
    BranchAccounts acc{g.energy, g.mass};
    merge_surface_cells(cells, c, g.U, acc, g.merge_geometry(), kt, 1, 2, 2, 5);
    EXPECT_EQ(g.T2(kt, 1), t1);
    EXPECT_EQ(g.T2(kt, 2), t2);
    EXPECT_EQ(g.CA(kt, 2, 1), c2);
    EXPECT_EQ(g.U(kt, 2), u2);
    EXPECT_LE(relative(g.energy, t2 * g.A(kt, 2) * g.L(2)), kRel) << "segment 1 lies outside the active range";
    EXPECT_LE(relative(g.mass(1), c2 * g.A(kt, 2) * g.L(2)), kRel);
    EXPECT_EQ(g.mass(2), 0.0);
    // Leaving afterwards takes out its whole surface cell: the account then
    // holds minus the heat the segment had.
    const Array<double, 2>& volumes = g.A;  // CELL_VOLUME: areas x lengths
    Array<double, 2> cell_volume;
    cell_volume.allocate(NL, NS);
    for (std::int32_t i = 1; i <= NS; ++i)
        for (std::int32_t k = 1; k <= NL; ++k) cell_volume(k, i) = volumes(k, i) * g.L(i);
    const double had = t2 * (g.SAN(2) - g.A(kt, 2)) * g.L(2);
    take_out_leaving_segments(acc, c, g.SV, cell_volume, g.BL, kt, 2, 2, 60.0);
    EXPECT_LE(relative(-g.energy, had), 1e-11);
}

// The guards: two cells of no area keep the surface row's values, a face of
// no area keeps U, a surface cell of no thickness takes the width of its
// layer; nothing turns into a NaN.
TEST(LayerSubtraction, ACellOrFaceOfNoSizeDividesByNothing) {
    SmallGrid g;
    fill_contents(g);
    const std::int32_t i = 2, kt = 4;
    g.SAN(i) = 0.0;
    g.A(kt, i) = 0.0;
    g.BHRKT1(i) = 0.0;
    g.BHR(kt, i) = 0.0;
    g.KS(i) = 3;
    g.Z(i) = g.H(kt) + g.H(3);  // thickness 0 after the merge
    const double t = g.T2(3, i), u = g.U(kt, i), c1 = g.CA(3, i, 1), s1 = g.CS(3, i, 1);
    SurfaceCellFields cells = g.cells();
    CellContents c = g.contents();
    BranchAccounts acc{g.energy, g.mass};
    merge_surface_cells(cells, c, g.U, acc, g.merge_geometry(), kt, i, i, i, i);
    EXPECT_EQ(g.ST(i), 0.0);
    EXPECT_EQ(g.SW(i), g.B(3, i));
    EXPECT_EQ(g.T2(kt, i), t);
    EXPECT_EQ(g.U(kt, i), u);
    EXPECT_EQ(g.CA(kt, i, 1), c1);
    EXPECT_EQ(g.CS(kt, i, 1), s1);
    EpiphytonFields e{g.EPI, g.EPA};
    g.B(3, i) = 0.0;
    g.B(kt + 1, i) = 0.0;
    merge_epiphyton(e, g.merge_geometry(), g.ST, g.KS, g.SAN, g.BL, kt, i, i, NE);
    EXPECT_EQ(g.EPI(kt, i, 1), 0.0);
    EXPECT_EQ(g.EPA(kt, i, 2), 0.0);
}

TEST(LayerSubtraction, EpiphytonOfTheTwoCellsIsSpreadOverTheMergedCell) {
    for (const bool bottom : {false, true}) {
        SCOPED_TRACE(bottom ? "layer 4 the bottom" : "layer 4 above the bottom");
        SmallGrid g;
        fill_contents(g);
        const std::int32_t i = 3, kt = 4;
        g.BL(i) = bottom ? 4 : 6;
        g.place_surface(i, 3, 3, 0.8 * g.H(3));
        const double ao = g.SAN(i);
        const double mass = ao * g.EPI(3, i, 2) + g.A(4, i) * g.EPI(4, i, 2);
        SurfaceCellFields cells = g.cells();
        CellContents c = g.contents();
        BranchAccounts acc{g.energy, g.mass};
        merge_surface_cells(cells, c, g.U, acc, g.merge_geometry(), kt, i, i, i, i);
        EpiphytonFields e{g.EPI, g.EPA};
        merge_epiphyton(e, g.merge_geometry(), g.ST, g.KS, g.SAN, g.BL, kt, i, i, NE);
        const double p = 2.0 * g.ST(i) + g.B(3, i) - (bottom ? 0.0 : g.B(5, i));
        EXPECT_LE(relative(g.EPI(kt, i, 2) * g.SAN(i), mass), kRel);
        EXPECT_LE(relative(g.EPA(kt, i, 2), mass / p), kRel);
    }
}

// Two leaving segments with their cells and the sources of the step: heat
// and mass out of the accounts, the sources in.
TEST(LayerSubtraction, LeavingSegmentsTakeTheirContentOutOfTheAccounts) {
    SmallGrid g;
    fill_contents(g);
    const std::int32_t kt = 4;
    g.BL(2) = 5;
    g.BL(3) = 4;
    Array<double, 2> cv;
    cv.allocate(NL, NS);
    for (std::int32_t i = 1; i <= NS; ++i)
        for (std::int32_t k = 1; k <= NL; ++k) cv(k, i) = 2.0 * k + i;
    for (std::int32_t i = 1; i <= NS; ++i) g.SV(i) = 50.0 + i;
    g.energy = 1000.0;
    g.mass.fill(500.0);
    BranchAccounts acc{g.energy, g.mass};
    const double dlt = 30.0;
    take_out_leaving_segments(acc, g.contents(), g.SV, cv, g.BL, kt, 2, 3, dlt);
    const double heat = g.T2(4, 2) * g.SV(2) + g.T2(5, 2) * cv(5, 2) + g.T2(4, 3) * g.SV(3);
    EXPECT_LE(relative(1000.0 - g.energy, heat), kRel);
    double mass = 0.0, sources = 0.0;
    for (const auto& [k, i, v] : {std::tuple{4, 2, g.SV(2)}, std::tuple{5, 2, cv(5, 2)}, std::tuple{4, 3, g.SV(3)}}) {
        mass += g.CA(k, i, 3) * v;
        sources += (g.CS(k, i, 3) * v + g.CSB(k, i, 3)) * dlt;
    }
    EXPECT_LE(relative(500.0 - g.mass(3), mass - sources), kRel);
    EXPECT_EQ(g.mass(2), 500.0);
}

// The new boundary segment stands at the water level of segment n.
TEST(LayerSubtraction, TheNewBoundarySegmentStandsAtTheLevelOfTheFirstActiveSegment) {
    for (const double c : {1.0, 0.99}) {
        SCOPED_TRACE(c);
        SmallGrid g(c);
        // The boundary column 0.2 m lower than segment 3.
        for (std::int32_t k = 1; k <= NL; ++k) g.EL(k, 2) -= 0.2;
        const std::int32_t kt = 4, n = 3;
        g.place_surface(n, kt, 3, -0.25);
        SurfaceCellFields cells = g.cells();
        new_boundary_surface(cells, g.geometry(), g.BL, kt, n, c);
        EXPECT_NEAR(g.EL(kt, 2) - g.Z(2) * c, g.EL(kt, n) - g.Z(n) * c, 1e-13) << "one water level";
        EXPECT_EQ(g.KS(2), 3);
        EXPECT_EQ(g.ST(2), g.H(kt) - g.Z(2));
        const double part = (g.EL(kt, 2) - g.Z(2) * c - g.EL(4, 2)) * g.B(3, 2) / c;
        EXPECT_NEAR(g.SAN(2), part + g.A(4, 2), 1e-12);
        EXPECT_EQ(g.BHRKT1(2), 0.5 * (g.SAN(2) + g.SAN(3)));
        // At or below its bottom: the width of kt over the whole thickness.
        g.BL(2) = kt;
        new_boundary_surface(cells, g.geometry(), g.BL, kt, n, c);
        EXPECT_EQ(g.SAN(2), g.B(kt, 2) * g.ST(2) + g.A(4, 2));
    }
}

TEST(LayerChanges, BottomOfANewBoundarySegmentByTheKindOfItsHead) {
    Array<double, 1> el;
    el.allocate(6);
    const double tops[] = {105.0, 104.0, 103.0, 102.0, 101.0, 100.0};
    for (std::int32_t k = 1; k <= 6; ++k) el(k) = tops[k - 1];
    const struct {
        bool internal, same;
        std::int32_t bottom_n, bottom_joined;
        double joined_top;
        std::int32_t expected;
    } cases[] = {
        {false, false, 5, 2, 0.0, 5},     // external head: that of n
        {true, true, 5, 3, 0.0, 3},       // same waterbody: the smaller
        {true, true, 4, 5, 0.0, 4},
        {true, false, 5, 9, 102.5, 4},    // first top at or below 102.5 from kt = 2: layer 4 (102)
        {true, false, 5, 9, 102.0, 4},    // at: 102 itself
        {true, false, 3, 9, 101.0, 3},    // layer 5, at most that of n
        {true, false, 5, 9, 99.0, 5},     // none: NLAYER + 1, then that of n
    };
    for (const auto& c : cases)
        EXPECT_EQ(head_boundary_bottom_layer(c.internal, c.same, c.bottom_n, c.bottom_joined, el, c.joined_top, 2),
                  c.expected);
}

TEST(LayerChanges, TheBranchHoldingASegmentIsTheFirstWhoseRangeHoldsIt) {
    Array<std::int32_t, 1> first, last;
    first.allocate(3);
    last.allocate(3);
    const std::int32_t f[] = {2, 8, 14}, l[] = {6, 12, 18};
    for (std::int32_t b = 1; b <= 3; ++b) {
        first(b) = f[b - 1];
        last(b) = l[b - 1];
    }
    EXPECT_EQ(branch_holding(first, last, 2), 1);
    EXPECT_EQ(branch_holding(first, last, 12), 2);
    EXPECT_EQ(branch_holding(first, last, 15), 3);
    EXPECT_EQ(branch_holding(first, last, 7), 0);
}

// ---------------------------------------------------------------------------
// The adapters on the still reservoir of the time-loop tests (branch of
// segments 2..5, 1 m layers 10 m wide, bottom layer 5), its surface moved
// by hand.

// The surface of every segment of the reservoir rise metres above the top
// of layer kt.
void raise_reservoir(Model& m, std::int32_t kt, double rise) {
    Grid& g = m.grid;
    g.KTWB(1) = kt;
    for (std::int32_t i = 1; i <= 6; ++i) {
        m.hyd.Z(i) = -rise;
        g.SEG_SURFACE_LAYER(i) = std::max(2, kt - static_cast<std::int32_t>(std::ceil(rise)));
        g.SURFACE_THICKNESS(i) = 1.0 + rise;
        g.SURFACE_AREA_NEW(i) = 10.0 * (1.0 + rise);
        g.SURFACE_VOLUME(i) = 10000.0 * (1.0 + rise);
        g.BHRKT1(i) = 10.0 * (1.0 + rise);
        g.ONE_LAYER(i) = false;
    }
}

TEST(LayerStage, ASecondLayerFollowsInTheSameStepAtMoreThanEightTenths) {
    const struct {
        double rise;
        std::int32_t kt;
    } cases[] = {{0.85, 4}, {0.86, 3}, {1.80, 3}, {1.81, 2}, {2.9, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rise);
        auto mp = test::still_reservoir();
        Model& m = *mp;
        raise_reservoir(m, 4, c.rise);
        m.grid.ACTIVE_CELL_COUNT = 8;
        m.grid.MAX_ACTIVE_CELLS = 8;
        layer_changes_of_waterbodies(m);
        EXPECT_EQ(m.grid.KTWB(1), c.kt);
        for (std::int32_t i = 1; i <= 6; ++i) EXPECT_NEAR(m.hyd.Z(i), -c.rise + (4 - c.kt), 1e-14);
        EXPECT_EQ(m.grid.ACTIVE_CELL_COUNT, 8 + 4 * (4 - c.kt));
        EXPECT_EQ(m.grid.MAX_ACTIVE_CELLS, m.grid.ACTIVE_CELL_COUNT);
    }
}

// The low-water case: the surface layer NLAYER - 1 of a sloped branch with
// the lowest surface in a one-layer segment gives up no layer; the record
// only below 0.99 of the layer, the warning flag in either case. (A
// bathymetry gives no bottom below layer NLAYER - 1, so only a bottom set by
// hand reaches this case.)
TEST(LayerStage, LowWaterOnASlopedBranchKeepsTheSurfaceLayer) {
    for (const double z : {0.995, 0.98}) {
        SCOPED_TRACE(z);
        test::TempDir dir;
        auto mp = test::still_reservoir();
        Model& m = *mp;
        test::open_message_files(m, dir);
        Grid& g = m.grid;
        g.BR_SLOPE(1) = 0.01;
        g.KTWB(1) = 5;
        for (std::int32_t i = 1; i <= 6; ++i) {
            g.BOTTOM_LAYER(i) = i == 5 ? 6 : 5;
            g.ONE_LAYER(i) = g.BOTTOM_LAYER(i) == 5;
            m.hyd.Z(i) = i == 3 ? z : 0.7;
        }
        m.run.JDAY = 100.5;
        layer_changes_of_waterbodies(m);
        EXPECT_EQ(g.KTWB(1), 5);
        EXPECT_TRUE(m.run.WARNINGS_WRITTEN);
        EXPECT_EQ(g.LOWEST_SURFACE_SEGMENT(1), 3);
        m.units.close_all();
        const std::string record =
            z > 0.99 ? "Low water in segment 3 water surface deviation = .995 at day 100.500\n" : "";
        EXPECT_EQ(dir.get("zv.wrn"), record);
    }
}

// Re-linking, on two waterbodies of the reservoir: branch 1's downstream
// connection names segment 8, the first of branch 2 (segments 8 .. 11).
// Once segment 8 has left branch 2 the connection moves to its first active
// segment, and follows it while the connection segment is out; when that
// segment comes back the connection is not set back.
TEST(LayerStage, ADownstreamConnectionFollowsTheFirstActiveSegmentOfTheBranchItJoins) {
    auto mp = test::still_reservoir({.waterbodies = 2});
    Model& m = *mp;
    Grid& g = m.grid;
    g.BR_DOWN_HEAD_SEG(1) = 8;
    g.BR_DOWN_HEAD_SEG_CUR(1) = 8;
    relink_downstream_connections(m);
    EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(1), 8);
    g.CUS(2) = 10;
    relink_downstream_connections(m);
    EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(1), 10);
    EXPECT_EQ(m.run.LINKED_BR, 2);
    EXPECT_EQ(m.run.CUR_BR, 1);
    g.CUS(2) = 9;
    relink_downstream_connections(m);
    EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(1), 9) << "segment 8 is still out of the branch";
    g.CUS(2) = 8;
    relink_downstream_connections(m);
    EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(1), 9) << "not set back when segment 8 comes back";
    EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(2), 0) << "a branch without a downstream connection";
}

}  // namespace
}  // namespace zv
