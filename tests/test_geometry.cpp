// Grid geometry on small grids whose surface and bottom layers, widths,
// areas, face values, volumes and depths are worked out by hand, and the
// volume of the cells against the water below the surface taken straight
// from the bathymetry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/startup/geometry.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "fatal_message.h"

namespace {

using zv::Model;

constexpr double kTol = 1e-9;

struct BranchDef {
    std::int32_t first, last;
    std::int32_t up_head = 0, down_head = 0;  // as in the branch record
    std::int32_t min_layers = 1;
    double slope = 0.0;
};

struct WaterbodyDef {
    std::int32_t first_branch, last_branch;
    double bottom;
    std::vector<double> thickness;  // NLAYER values
};

// Per segment: length, initial water surface and NLAYER widths.
struct SegmentDef {
    double length, elws;
    std::vector<double> width;
};

// A model with its storage allocated, the control and bathymetry values
// set, the branch end switches and slope terms derived as the connection
// set-up derives them for these simple heads (a positive field an internal
// head, -1 an external head), and the start values of the zeroing.
std::unique_ptr<Model> build(const std::vector<WaterbodyDef>& wbs,
                             const std::vector<BranchDef>& branches,
                             const std::vector<SegmentDef>& segments) {
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = static_cast<std::int32_t>(wbs.size());
    d.NBRANCH = static_cast<std::int32_t>(branches.size());
    d.NSEGMENT = static_cast<std::int32_t>(segments.size());
    d.NLAYER = static_cast<std::int32_t>(wbs.front().thickness.size());
    d.NTRIBUTARY = 1;
    d.NWITHDRAWAL = 1;
    d.NDATEMAX = 1;
    zv::prepare_storage(*m);

    zv::Grid& g = m->grid;
    for (std::int32_t jw = 1; jw <= d.NWBODY; ++jw) {
        const WaterbodyDef& w = wbs[jw - 1];
        g.WB_FIRST_BRANCH(jw) = w.first_branch;
        g.WB_LAST_BRANCH(jw) = w.last_branch;
        g.WB_REFERENCE_BRANCH(jw) = w.last_branch;
        g.WB_BOTTOM_ELEVATION(jw) = w.bottom;
        for (std::int32_t k = 1; k <= d.NLAYER; ++k) g.LAYER_THICKNESS(k, jw) = w.thickness[k - 1];
        g.KTWB(jw) = 2;
        g.LOWEST_SURFACE(jw) = -1000.0;
        g.WB_FLAT(jw) = true;
        for (std::int32_t jb = w.first_branch; jb <= w.last_branch; ++jb)
            if (branches[jb - 1].slope != 0.0) g.WB_FLAT(jw) = false;
    }
    for (std::int32_t jb = 1; jb <= d.NBRANCH; ++jb) {
        const BranchDef& b = branches[jb - 1];
        g.BR_FIRST_SEG(jb) = b.first;
        g.BR_LAST_SEG(jb) = b.last;
        g.BR_UP_HEAD_SEG(jb) = b.up_head;
        g.BR_DOWN_HEAD_SEG(jb) = b.down_head;
        g.BR_DOWN_HEAD_SEG_CUR(jb) = b.down_head;
        g.MIN_LAYERS(jb) = b.min_layers;
        g.BR_SLOPE(jb) = b.slope;
        g.BR_SLOPE_DROP(jb) = std::sin(std::atan(b.slope));
        g.BR_SLOPE_FACTOR(jb) = std::cos(std::atan(b.slope));
        g.UP_HEAD_BOUNDARY(jb) = b.up_head != 0;
        g.UP_HEAD_INTERNAL(jb) = b.up_head > 0;
        g.UP_HEAD_EXTERNAL(jb) = b.up_head == -1;
        g.DOWN_HEAD_BOUNDARY(jb) = b.down_head != 0;
        g.DOWN_HEAD_INTERNAL(jb) = b.down_head > 0;
        g.DOWN_HEAD_EXTERNAL(jb) = b.down_head == -1;
    }
    for (std::int32_t i = 1; i <= d.NSEGMENT; ++i) {
        const SegmentDef& s = segments[i - 1];
        g.SEG_LENGTH(i) = s.length;
        m->hyd.ELWS(i) = s.elws;
        for (std::int32_t k = 1; k <= d.NLAYER; ++k) g.CELL_WIDTH(k, i) = s.width[k - 1];
    }
    g.MIN_LAYER_HEIGHT = 1.0e10;
    g.MIN_SEG_LENGTH = 1.0e10;
    return m;
}

std::string fatal_message(Model& m) {
    return zv::test::fatal_message([&] { zv::grid_geometry(m); });
}

// Water held by the active segments: the surface cell and the cells below it.
double cell_volume_sum(const Model& m) {
    const zv::Grid& g = m.grid;
    double v = 0.0;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
            for (std::int32_t i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
                v += g.SURFACE_VOLUME(i);
                for (std::int32_t k = g.KTWB(jw) + 1; k <= g.BOTTOM_LAYER(i); ++k)
                    v += g.CELL_VOLUME(k, i);
            }
    return v;
}

// The same water from the bathymetry alone: in every active segment, every
// layer of the run of widths from layer 2 holds its width times the part of
// its thickness below the water surface (slant thicknesses on a sloped
// branch), times the segment length.
double bathymetry_volume(const Model& m, const std::vector<WaterbodyDef>& wbs,
                         const std::vector<BranchDef>& branches,
                         const std::vector<SegmentDef>& segments) {
    const zv::Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    double v = 0.0;
    for (std::size_t w = 0; w < wbs.size(); ++w)
        for (std::int32_t jb = wbs[w].first_branch; jb <= wbs[w].last_branch; ++jb) {
            const BranchDef& b = branches[jb - 1];
            const double s = std::sin(std::atan(b.slope)), c = std::cos(std::atan(b.slope));
            // Bottoms from the datum beyond the downstream end, up the branch.
            std::vector<double> bottom(segments.size() + 2, wbs[w].bottom);
            for (std::int32_t i = b.last - 1; i >= b.first; --i)
                bottom[i] = bottom[i + 1] + 0.5 * (segments[i - 1].length + segments[i].length) * s;
            for (std::int32_t i = g.CUS(jb); i <= b.last; ++i) {
                const SegmentDef& seg = segments[i - 1];
                double area = 0.0, below = bottom[i];  // bottom of layer K
                std::vector<double> top(nl + 1);
                for (std::int32_t k = nl - 1; k >= 1; --k) {
                    top[k] = below + wbs[w].thickness[k - 1] * c;
                    below = top[k];
                }
                for (std::int32_t k = 2; k <= nl - 1 && seg.width[k - 1] > 0.0; ++k) {
                    const double layer_bottom = k + 1 <= nl - 1 ? top[k + 1] : bottom[i];
                    const double wet =
                        std::clamp(seg.elws - layer_bottom, 0.0, top[k] - layer_bottom);
                    area += seg.width[k - 1] * wet / c;
                }
                v += area * seg.length;
            }
        }
    return v;
}

// ---------------------------------------------------------------------------
// Two branches of one level waterbody; branch 2 flows into segment 3 of
// branch 1.
//
//   segment   1 | 2   3 | 4 | 5 | 6   7 | 8
//   branch      |   1   |   |   |   2   |
//
// Layers (thickness): 1 (1), 2 (2), 3 (2), 4 (3), 5 (2), 6 (1); bottom 100,
// so the layer tops are 110, 109, 107, 105, 102, 100 everywhere.
// The water stands at 106 on branch 1 (105.8 at segments 3 and 4) and at
// 106.5 on branch 2: the first layer top below it is that of layer 4, so the
// surface layer is 4 and Z = 105 - ELWS.
class TwoBranchGrid : public testing::Test {
protected:
    void SetUp() override {
        wbs = {{1, 2, 100.0, {1, 2, 2, 3, 2, 1}}};
        branches = {{2, 3, 0, 0, 1}, {6, 7, 0, 3, 1}};
        segments = {
            {100, 106.0, {0, 0, 0, 0, 0, 0}},
            {100, 106.0, {10, 10, 8, 6, 4, 0}},
            {200, 105.8, {12, 12, 10, 8, 0, 0}},
            {200, 105.8, {0, 0, 0, 0, 0, 0}},
            {50, 106.5, {0, 0, 0, 0, 0, 0}},
            {50, 106.5, {6, 6, 5, 0, 3, 0}},   // the zero in layer 4 ends its column at 3
            {150, 106.5, {8, 8, 6, 5, 4, 2}},  // a width in every layer: bottom layer 5
            {150, 106.5, {0, 0, 0, 0, 0, 0}},
        };
        rebuild([](Model&) {});
    }

    // The grid, changed by `change` before the geometry is computed.
    void rebuild(const std::function<void(Model&)>& change) {
        m = build(wbs, branches, segments);
        m->opt.TRIBUTARIES_ON = true;
        m->bnd.ITR(1) = 7;
        m->opt.WITHDRAWALS_ON = true;
        m->bnd.IWD(1) = 2;
        m->bnd.TRANSFER_RECEIVING_BRANCH = 2;
        m->bnd.TRANSFER_BOTTOM_LAYER = 9;
        m->out.SNAPSHOT_SEG_COUNT(1) = 2;
        m->out.SNAPSHOT_SEGS(1, 1) = 3;
        m->out.SNAPSHOT_SEGS(2, 1) = 7;
        change(*m);
        zv::grid_geometry(*m);
    }

    std::vector<WaterbodyDef> wbs;
    std::vector<BranchDef> branches;
    std::vector<SegmentDef> segments;
    std::unique_ptr<Model> m;
};

TEST_F(TwoBranchGrid, SurfaceLayerAndDeviation) {
    const zv::Grid& g = m->grid;
    EXPECT_EQ(g.KTWB(1), 4);
    const double z[] = {-1, -1, -0.8, -0.8, -1.5, -1.5, -1.5, -1.5};
    for (std::int32_t i = 1; i <= 8; ++i) {
        EXPECT_NEAR(m->hyd.Z(i), z[i - 1], kTol) << "I " << i;
        EXPECT_EQ(g.SEG_SURFACE_LAYER(i), 3) << "I " << i;
    }
    EXPECT_NEAR(g.LOWEST_SURFACE(1), -0.8, kTol);
    EXPECT_EQ(g.LOWEST_SURFACE_SEGMENT(1), 3);
    EXPECT_NEAR(g.ELKT(1), 106.5, kTol);  // at segment 7, the last of the last branch
    EXPECT_DOUBLE_EQ(g.MIN_LAYER_HEIGHT, 1.0);
    EXPECT_DOUBLE_EQ(g.MAX_LAYER_HEIGHT, 3.0);
    EXPECT_DOUBLE_EQ(g.MAX_LAYER_HEIGHT_SQ, 9.0);
}

// The column search stops at the first zero width and never runs into layer
// NLAYER; boundary segments take the bottom layer of their end segment, and
// the downstream boundary of branch 2 the smaller of its end segment's and
// that of the joined segment 3.
TEST_F(TwoBranchGrid, BottomLayersAndActiveSegments) {
    const zv::Grid& g = m->grid;
    const std::int32_t bottom[] = {5, 5, 4, 4, 3, 3, 5, 4};
    const std::int32_t bottom_init[] = {5, 5, 4, 4, 3, 3, 5, 5};
    for (std::int32_t i = 1; i <= 8; ++i) {
        EXPECT_EQ(g.BOTTOM_LAYER(i), bottom[i - 1]) << "I " << i;
        EXPECT_EQ(g.BOTTOM_LAYER_INIT(i), bottom_init[i - 1]) << "I " << i;
    }
    EXPECT_EQ(g.WB_BOTTOM_LAYER(1), 5);
    EXPECT_EQ(m->bnd.TRANSFER_BOTTOM_LAYER, 3);  // capped at the bottom of segment 6
    EXPECT_EQ(g.CUS(1), 2);
    EXPECT_EQ(g.CUS(2), 7);  // segment 6 ends above the surface layer
    EXPECT_FALSE(g.ONE_LAYER(2));
    EXPECT_TRUE(g.ONE_LAYER(3));
    EXPECT_FALSE(g.ONE_LAYER(7));
    EXPECT_EQ(m->bnd.TRIB_BRANCH(1), 2);
    EXPECT_EQ(m->bnd.WD_BRANCH(1), 1);
    EXPECT_EQ(g.DOWN_LINKED_BRANCH(2), 1);
    EXPECT_EQ(g.UP_LINKED_BRANCH(1), 0);
    EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(2), 3);  // segment 3 is active: kept
    const std::int32_t bottom_min[] = {5, 4, 4, 4, 3, 3, 4, 4};
    const double avg[] = {100, 150, 200, 200, 50, 100, 150, 150};
    for (std::int32_t i = 1; i <= 8; ++i) {
        EXPECT_EQ(g.BOTTOM_LAYER_MIN(i), bottom_min[i - 1]) << "I " << i;
        EXPECT_DOUBLE_EQ(g.SEG_LENGTH_AVG(i), avg[i - 1]) << "I " << i;
    }
    EXPECT_DOUBLE_EQ(g.MIN_SEG_LENGTH, 50.0);
    EXPECT_DOUBLE_EQ(g.MAX_SEG_LENGTH, 200.0);
    EXPECT_EQ(g.ACTIVE_CELL_COUNT, 5);  // 2 + 1 on branch 1, 2 on branch 2
    EXPECT_EQ(g.MIN_ACTIVE_CELLS, 5);
    EXPECT_EQ(g.MAX_ACTIVE_CELLS, 5);
    EXPECT_EQ(m->out.SNAPSHOT_MAX_BOTTOM(1), 5);
}

// Asking two layers of branch 1 leaves it no active segment (its last
// segment has one): the first active segment lies beyond its end, the head
// of branch 2 moves there, and only branch 2 counts active cells.
TEST_F(TwoBranchGrid, BranchWithoutActiveSegment) {
    rebuild([](Model& md) { md.grid.MIN_LAYERS(1) = 2; });
    const zv::Grid& g = m->grid;
    EXPECT_EQ(g.CUS(1), 4);
    EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(2), 4);
    EXPECT_EQ(g.ACTIVE_CELL_COUNT, 2);
    EXPECT_EQ(g.MIN_ACTIVE_CELLS, 2);
    EXPECT_EQ(g.MAX_ACTIVE_CELLS, 2);
}

// Branch 1 beginning at segment 6 of branch 2, a head inside the same
// waterbody: its upstream boundary takes the smaller bottom layer of the two
// sides and the widths of segment 6, and, being a head, holds water.
TEST_F(TwoBranchGrid, UpstreamHeadInTheSameWaterbody) {
    rebuild([](Model& md) {
        md.grid.BR_UP_HEAD_SEG(1) = 6;
        md.grid.UP_HEAD_BOUNDARY(1) = md.grid.UP_HEAD_INTERNAL(1) = true;
    });
    const zv::Grid& g = m->grid;
    EXPECT_EQ(g.UP_LINKED_BRANCH(1), 2);
    EXPECT_EQ(g.BOTTOM_LAYER(1), 3);
    EXPECT_EQ(g.BOTTOM_LAYER_MIN(1), 3);
    const double width[] = {6, 6, 5, 5, 5, 0};
    for (std::int32_t k = 1; k <= 6; ++k)
        EXPECT_DOUBLE_EQ(g.CELL_WIDTH(k, 1), width[k - 1]) << "K " << k;
    EXPECT_NEAR(g.SURFACE_VOLUME(1), (1.0 * 5 + 5 * 3) * 100.0, kTol);
    EXPECT_DOUBLE_EQ(g.PRESSURE_GRADIENT_FACTOR(1), 0.5 / 100000.0);
}

// Widths: layer 1 repeats layer 2; below the bottom layer the width of the
// bottom layer (a level branch); the boundary cells repeat the end segment,
// except the downstream boundary of branch 2, which repeats the joined
// segment 3.
TEST_F(TwoBranchGrid, CompletedWidths) {
    const zv::Grid& g = m->grid;
    const std::vector<std::vector<double>> width = {
        {10, 10, 8, 6, 4, 0}, {10, 10, 8, 6, 4, 4}, {12, 12, 10, 8, 8, 8}, {12, 12, 10, 8, 8, 0},
        {6, 6, 5, 5, 5, 0},   {6, 6, 5, 5, 5, 5},   {8, 8, 6, 5, 4, 4},    {12, 12, 10, 8, 8, 0},
    };
    for (std::int32_t i = 1; i <= 8; ++i)
        for (std::int32_t k = 1; k <= 6; ++k)
            EXPECT_DOUBLE_EQ(g.CELL_WIDTH(k, i), width[i - 1][k - 1]) << "K " << k << " I " << i;
}

TEST_F(TwoBranchGrid, AreasAndFaceValues) {
    const zv::Grid& g = m->grid;
    // Cell areas of segment 2: widths x thicknesses, layer 6 repeating layer 5.
    const double area2[] = {10, 20, 16, 18, 8, 8};
    for (std::int32_t k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(g.CELL_AREA(k, 2), area2[k - 1]);
    const double interface2[] = {10, 9, 7, 5, 4, 0};
    for (std::int32_t k = 1; k <= 6; ++k)
        EXPECT_DOUBLE_EQ(g.INTERFACE_WIDTH(k, 2), interface2[k - 1]);

    // Surface cell: the part of layer 3 under the water plus all of layer 4.
    const double thickness[] = {4, 4, 3.8, 3.8, 4.5, 4.5, 4.5, 4.5};
    const double area[] = {26, 26, 32, 32, 22.5, 22.5, 24, 39};
    for (std::int32_t i = 1; i <= 8; ++i) {
        EXPECT_NEAR(g.SURFACE_THICKNESS_OLD(i), thickness[i - 1], kTol) << "I " << i;
        EXPECT_NEAR(g.SURFACE_THICKNESS(i), thickness[i - 1], kTol) << "I " << i;
        EXPECT_NEAR(g.SURFACE_AREA(i), area[i - 1], kTol) << "I " << i;
        EXPECT_NEAR(g.SURFACE_AREA_NEW(i), area[i - 1], kTol) << "I " << i;
        EXPECT_NEAR(g.SURFACE_WIDTH(i), area[i - 1] / thickness[i - 1], kTol) << "I " << i;
        EXPECT_NEAR(g.SURFACE_CENTRE_DIST(i), (thickness[i - 1] + 2.0) * 0.5, kTol) << "I " << i;
    }

    // Faces: means of the two neighbours; the face after the last segment of
    // a branch takes the boundary segment's own values.
    EXPECT_NEAR(g.SURFACE_FACE_THICKNESS(2), 3.9, kTol);
    EXPECT_NEAR(g.SURFACE_AREA_FACE(2), 29.0, kTol);
    EXPECT_NEAR(g.BHRKT1(2), 29.0, kTol);
    EXPECT_NEAR(g.SURFACE_FACE_THICKNESS(4), 3.8, kTol);
    EXPECT_NEAR(g.SURFACE_AREA_FACE(4), 32.0, kTol);
    EXPECT_NEAR(g.SURFACE_AREA_FACE(7), (24.0 + 39.0) * 0.5, kTol);
    EXPECT_DOUBLE_EQ(g.FACE_WIDTH(3, 2), 9.0);
    EXPECT_DOUBLE_EQ(g.FACE_WIDTH(6, 2), 6.0);
    EXPECT_DOUBLE_EQ(g.BHR(4, 2), 21.0);
    EXPECT_DOUBLE_EQ(g.FACE_WIDTH(3, 4), 10.0);
    EXPECT_DOUBLE_EQ(g.BHR(4, 4), 24.0);
    EXPECT_DOUBLE_EQ(g.FACE_WIDTH(4, 6), 5.0);
    EXPECT_DOUBLE_EQ(g.BHR(4, 6), 15.0);
    const double centre[] = {1.5, 2.0, 2.5, 2.5, 1.5};
    for (std::int32_t k = 1; k <= 5; ++k)
        EXPECT_DOUBLE_EQ(g.LAYER_CENTRE_DIST(k, 1), centre[k - 1]);
}

TEST_F(TwoBranchGrid, VolumesDepthsAndFetch) {
    const zv::Grid& g = m->grid;
    EXPECT_NEAR(g.SURFACE_VOLUME(2), 2600.0, kTol);
    EXPECT_NEAR(g.SURFACE_VOLUME(3), 6400.0, kTol);
    EXPECT_NEAR(g.SURFACE_VOLUME(7), 3600.0, kTol);
    EXPECT_DOUBLE_EQ(g.CELL_VOLUME(5, 2), 800.0);
    EXPECT_DOUBLE_EQ(g.CELL_VOLUME(5, 7), 1200.0);
    // No head at either upstream end: the boundary segments hold no volume.
    EXPECT_EQ(g.SURFACE_VOLUME(1), 0.0);
    EXPECT_EQ(g.SURFACE_VOLUME(5), 0.0);
    EXPECT_EQ(g.PRESSURE_GRADIENT_FACTOR(1), 0.0);
    EXPECT_DOUBLE_EQ(g.PRESSURE_GRADIENT_FACTOR(2), 0.5 / 150000.0);
    EXPECT_DOUBLE_EQ(g.PRESSURE_GRADIENT_FACTOR(7), 0.5 / 150000.0);

    // Water 106 over the bottom 100 at segment 2: the surface cell 4 m deep.
    const double bottom_depth[] = {4, 6, 7};
    const double mid_depth[] = {2, 5, 6.5};
    for (std::int32_t k = 4; k <= 6; ++k) {
        EXPECT_NEAR(g.LAYER_BOTTOM_DEPTH(k, 2), bottom_depth[k - 4], kTol) << "K " << k;
        EXPECT_NEAR(g.LAYER_MID_DEPTH(k, 2), mid_depth[k - 4], kTol) << "K " << k;
    }
    const double above_bed[] = {9, 7, 5, 2, 0};
    for (std::int32_t k = 2; k <= 6; ++k)
        EXPECT_DOUBLE_EQ(g.HEIGHT_ABOVE_BED(k, 2), above_bed[k - 2]);
    EXPECT_DOUBLE_EQ(g.HEIGHT_ABOVE_BED(2, 6), 4.0);
    EXPECT_DOUBLE_EQ(g.HEIGHT_ABOVE_BED(3, 6), 2.0);
    EXPECT_DOUBLE_EQ(g.HEIGHT_ABOVE_BED(4, 6), 0.0);

    EXPECT_DOUBLE_EQ(g.FETCH_FROM_UP(2, 1), 100.0);
    EXPECT_DOUBLE_EQ(g.FETCH_FROM_UP(3, 1), 300.0);
    EXPECT_DOUBLE_EQ(g.FETCH_FROM_DOWN(2, 1), 300.0);
    EXPECT_DOUBLE_EQ(g.FETCH_FROM_DOWN(3, 1), 200.0);
    EXPECT_DOUBLE_EQ(g.FETCH_FROM_UP(7, 2), 200.0);
    EXPECT_DOUBLE_EQ(g.FETCH_FROM_DOWN(6, 2), 200.0);
}

TEST_F(TwoBranchGrid, CellVolumesHoldTheWaterOfTheBathymetry) {
    EXPECT_NEAR(cell_volume_sum(*m), bathymetry_volume(*m, wbs, branches, segments), 1e-6);
    EXPECT_NEAR(cell_volume_sum(*m), 3400.0 + 6400.0 + 3600.0 + 1200.0, 1e-6);
}

// ---------------------------------------------------------------------------
// One branch, segments 2..5, layers of 1, 2, 2.5, 3, 2 and 1 m over the
// bottom 100: layer tops 110.5, 109.5, 107.5, 105, 102, 100. The surface
// layer and Z for several water levels, and in each case the cells hold the
// water that the bathymetry holds below the surface.
struct SurfaceCase {
    const char* name;
    std::vector<double> elws;  // segments 1..6
    bool vertical_file;
    double slope;
    std::int32_t kt;
    double z2;  // Z of segment 2
};

double sloped_z2() {
    const double s = std::sin(std::atan(0.001)), c = std::cos(std::atan(0.001));
    return (100.0 + 525.0 * s + 5.0 * c - 106.0) / c;
}

class SurfaceLayer : public testing::TestWithParam<SurfaceCase> {};

TEST_P(SurfaceLayer, SurfaceLayerAndVolume) {
    const SurfaceCase& c = GetParam();
    const std::vector<WaterbodyDef> wbs = {{1, 1, 100.0, {1, 2, 2.5, 3, 2, 1}}};
    const std::vector<BranchDef> branches = {{2, 5, 0, 0, 1, c.slope}};
    std::vector<SegmentDef> segments = {
        {100, 0, {0, 0, 0, 0, 0, 0}},      {100, 0, {30, 30, 25, 20, 12, 0}},
        {150, 0, {28, 28, 22, 18, 10, 0}}, {200, 0, {26, 26, 20, 15, 9, 0}},
        {250, 0, {24, 24, 18, 14, 8, 0}},  {250, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (std::size_t i = 0; i < segments.size(); ++i) segments[i].elws = c.elws[i];
    auto m = build(wbs, branches, segments);
    m->init.WB_VERTICAL_FILE_NEEDED(1) = c.vertical_file;
    zv::grid_geometry(*m);

    EXPECT_EQ(m->grid.KTWB(1), c.kt);
    EXPECT_NEAR(m->hyd.Z(2), c.z2, 1e-6);
    // The surface lies where ELWS says, measured from the top of layer KT.
    for (std::int32_t i = 1; i <= 6; ++i)
        EXPECT_NEAR(m->grid.LAYER_ELEVATION(c.kt, i) - m->hyd.Z(i) * m->grid.BR_SLOPE_FACTOR(1),
                    c.elws[i - 1], 1e-9)
            << "I " << i;
    EXPECT_NEAR(cell_volume_sum(*m), bathymetry_volume(*m, wbs, branches, segments), 1e-6);
    // Below the bottom layer a level branch repeats the bottom width, a
    // sloped one gets 0.01.
    EXPECT_DOUBLE_EQ(m->grid.CELL_WIDTH(6, 3), c.slope == 0.0 ? 10.0 : 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, SurfaceLayer,
    testing::Values(
        // Between the tops of layers 4 and 3: surface layer 4, Z = -1.
        SurfaceCase{"level", std::vector<double>(6, 106.0), false, 0.0, 4, -1.0},
        // Z = -2 is exactly -0.8 x H(3): the surface layer stays.
        SurfaceCase{"at the limit", std::vector<double>(6, 107.0), false, 0.0, 4, -2.0},
        // Higher than that everywhere: the surface layer moves up to 3.
        SurfaceCase{"moved up", std::vector<double>(6, 107.25), false, 0.0, 3, 0.25},
        // ... but not when the vertical profile file gives the initial fields.
        SurfaceCase{"kept for a profile file", std::vector<double>(6, 107.25), true, 0.0, 4, -2.25},
        // Exactly at the top of layer 3.
        SurfaceCase{"on a layer top", std::vector<double>(6, 107.5), false, 0.0, 3, 0.0},
        // Surfaces in layers 2, 3 and 4 of different segments: the deepest
        // first layer below a surface, 5, is the surface layer.
        SurfaceCase{"uneven", {106, 106, 108, 104, 107.25, 107.25}, false, 0.0, 5, -4.0},
        // A slope of 0.001: the bottom of segment 2 lies 525 m x the sine
        // higher than the datum, the top of layer 4 5 m x the cosine above it.
        SurfaceCase{"sloped", std::vector<double>(6, 106.0), false, 0.001, 4, sloped_z2()}),
    [](const testing::TestParamInfo<SurfaceCase>& info) {
        std::string s = info.param.name;
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    });

// ---------------------------------------------------------------------------
// Branch 1 (waterbody 1) ends in a head at segment 6, the first segment of
// branch 2 (waterbody 2), whose upstream head is segment 3, the last of
// branch 1. Both are level; waterbody 2 lies lower and has other layers, so
// the boundary cells take their widths from the layers of the joined segment
// that they overlap.
//
//   segment  1 | 2 3 | 4 | 5 | 6 7 | 8
//   waterbody 1: thickness 1, 2, 2, 2, 1 over 100: tops 107, 106, 104, 102, 100
//   waterbody 2: thickness 1, 1, 2, 3.5, 1 over 96: tops 103.5, 102.5, 101.5, 99.5, 96
TEST(Geometry, HeadsJoiningTwoWaterbodies) {
    const std::vector<WaterbodyDef> wbs = {{1, 1, 100.0, {1, 2, 2, 2, 1}},
                                           {2, 2, 96.0, {1, 1, 2, 3.5, 1}}};
    const std::vector<BranchDef> branches = {{2, 3, 0, 6, 1}, {6, 7, 3, 0, 2}};
    const std::vector<SegmentDef> segments = {
        {1000, 103, {0, 0, 0, 0, 0}},    {1000, 103, {20, 20, 15, 8, 0}},
        {1000, 103, {20, 20, 10, 6, 0}}, {1000, 103, {0, 0, 0, 0, 0}},
        {500, 103, {0, 0, 0, 0, 0}},     {500, 103, {12, 12, 9, 7, 0}},
        {500, 103, {10, 10, 8, 6, 0}},   {500, 103, {0, 0, 0, 0, 0}},
    };
    auto m = build(wbs, branches, segments);
    zv::grid_geometry(*m);
    const zv::Grid& g = m->grid;

    EXPECT_EQ(g.KTWB(1), 4);
    EXPECT_EQ(g.KTWB(2), 2);
    EXPECT_EQ(g.UP_LINKED_BRANCH(2), 1);
    EXPECT_EQ(g.DOWN_LINKED_BRANCH(1), 2);
    EXPECT_EQ(g.CUS(2), 6);
    EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(1), 6);
    // The boundary before segment 6 reaches down to the first layer of 6 whose
    // top (101.5, layer 3) is at or below the top of the bottom layer of 3
    // (102); the one after segment 3 keeps the bottom layer of 3, whose
    // bottom layer lies above that of segment 6.
    EXPECT_EQ(g.BOTTOM_LAYER(5), 3);
    EXPECT_EQ(g.BOTTOM_LAYER(4), 4);

    // Downstream boundary of branch 1: layers 1..3 lie above interface 2 of
    // segment 6 and take its layer-2 width; layer 4 (102 .. 100) overlaps
    // 0.5 m of layer 2 (width 12) and 1.5 m of layer 3 (width 9): 19.5 / 2 m.
    const double down[] = {12, 12, 12, 9.75};
    for (std::int32_t k = 1; k <= 4; ++k)
        EXPECT_NEAR(g.CELL_WIDTH(k, 4), down[k - 1], kTol) << "K " << k;
    // Upstream boundary of branch 2: layer 1 (103.5 .. 102.5) lies in layer 3
    // of segment 3 (width 10); layer 2 (102.5 .. 101.5) overlaps 0.5 m of
    // layer 3 and 0.5 m of layer 4 (width 6): 8 / 1 m; layer 3 (101.5 ..
    // 99.5) overlaps 1.5 m of layer 4 before the grid bottom: 9 / 2 m;
    // layer 4 lies below the bottom of segment 3 and repeats layer 3.
    const double up[] = {10, 8, 4.5, 4.5};
    for (std::int32_t k = 1; k <= 4; ++k)
        EXPECT_NEAR(g.CELL_WIDTH(k, 5), up[k - 1], kTol) << "K " << k;

    // The upstream head of branch 2 makes its boundary segment a cell with
    // a volume and a pressure gradient.
    EXPECT_GT(g.SURFACE_VOLUME(5), 0.0);
    EXPECT_DOUBLE_EQ(g.PRESSURE_GRADIENT_FACTOR(5), 0.5 / (500.0 * 1000.0));
}

// A continued run keeps the surface layer, SEG_SURFACE_LAYER and Z of the
// restart file: the water levels of the bathymetry are not read, even when
// they could not give a surface.
TEST(Geometry, ContinuedRunKeepsTheSurfaceOfTheRestartFile) {
    const std::vector<WaterbodyDef> wbs = {{1, 1, 100.0, {1, 2, 2, 3, 2, 1}}};
    const std::vector<BranchDef> branches = {{2, 3, 0, 0, 1}};
    const std::vector<SegmentDef> segments = {
        {100, 50, {0, 0, 0, 0, 0, 0}},
        {100, 50, {10, 10, 8, 6, 4, 0}},
        {100, 50, {10, 10, 8, 6, 4, 0}},
        {100, 50, {0, 0, 0, 0, 0, 0}},
    };
    auto m = build(wbs, branches, segments);
    m->run.RESTART_IN = true;
    m->grid.KTWB(1) = 3;
    // The surface cells as the restart file gives them (an area that the
    // level would not give, as a step may leave in a segment that has left
    // the grid).
    for (std::int32_t i = 1; i <= 4; ++i) {
        m->grid.SEG_SURFACE_LAYER(i) = 3;
        m->hyd.Z(i) = 0.5;
        m->grid.SURFACE_AREA(i) = 7.25;
        m->grid.SURFACE_THICKNESS_OLD(i) = 1.25;
        m->run.RESTART_BOTTOM_LAYER(i) = 5;
        m->run.RESTART_BOTTOM_LAYER_MIN(i) = 5;
    }
    // A bottom that the layer changes lowered, and the first active
    // segment they left.
    m->run.RESTART_BOTTOM_LAYER(3) = 3;
    m->run.RESTART_BOTTOM_LAYER_MIN(2) = m->run.RESTART_BOTTOM_LAYER_MIN(3) = 3;
    m->run.RESTART_ONE_LAYER(3) = true;
    m->run.RESTART_CUS(1) = 3;
    m->run.RESTART_DOWN_HEAD_SEG(1) = 0;
    zv::grid_geometry(*m);
    EXPECT_EQ(m->grid.KTWB(1), 3);
    EXPECT_DOUBLE_EQ(m->hyd.Z(2), 0.5);
    EXPECT_DOUBLE_EQ(m->grid.LOWEST_SURFACE(1), -1000.0);
    EXPECT_EQ(m->grid.SURFACE_AREA(2), 7.25);
    EXPECT_EQ(m->grid.SURFACE_THICKNESS_OLD(3), 1.25);
    EXPECT_EQ(m->grid.BOTTOM_LAYER(2), 5);
    EXPECT_EQ(m->grid.BOTTOM_LAYER(3), 3);
    EXPECT_EQ(m->grid.BOTTOM_LAYER_MIN(2), 3);
    EXPECT_TRUE(m->grid.ONE_LAYER(3));
    EXPECT_EQ(m->grid.CUS(1), 3);
    // The fixed cells are built as on a fresh run.
    EXPECT_DOUBLE_EQ(m->grid.CELL_AREA(4, 2), m->grid.CELL_WIDTH(4, 2) * m->grid.LAYER_THICKNESS(4, 1));
}

// Input that no geometry can be built on ends the run with a message naming
// the item and what was expected.
TEST(Geometry, InputThatGivesNoGridStopsTheRun) {
    const std::vector<WaterbodyDef> wbs = {{1, 1, 100.0, {1, 2, 2, 3, 2, 1}}};
    const std::vector<BranchDef> branches = {{2, 3, 0, 0, 1}};
    const std::vector<SegmentDef> segments = {
        {100, 106, {0, 0, 0, 0, 0, 0}},
        {100, 106, {10, 10, 8, 6, 4, 0}},
        {100, 106, {10, 10, 8, 6, 4, 0}},
        {100, 106, {0, 0, 0, 0, 0, 0}},
    };
    const struct {
        const char* name;
        std::function<void(Model&)> spoil;
        const char* expect;
    } cases[] = {
        {"first segment 1: no upstream boundary segment",
         [](Model& m) { m.grid.BR_FIRST_SEG(1) = 1; }, "R007, branch 1: first segment 1"},
        {"last segment NSEGMENT: no downstream boundary segment",
         [](Model& m) { m.grid.BR_LAST_SEG(1) = 4; }, "boundary segments"},
        {"water below the grid bottom", [](Model& m) { m.hyd.ELWS(4) = 99.0; },
         "segment 4 has the initial water-surface elevation 99 below the bottom of the grid"},
        {"water in the lowest layer",
         [](Model& m) { std::fill(m.hyd.ELWS.begin(), m.hyd.ELWS.end(), 101.0); },
         "lies in the lowest layer 5"},
        {"zero segment length", [](Model& m) { m.grid.SEG_LENGTH(3) = 0.0; },
         "segment 3 of branch 1 has the length 0"},
        {"zero layer thickness", [](Model& m) { m.grid.LAYER_THICKNESS(3, 1) = 0.0; },
         "layer 3 has the thickness 0"},
        {"head segment in no branch",
         [](Model& m) {
             m.grid.BR_DOWN_HEAD_SEG(1) = 4;
             m.grid.DOWN_HEAD_BOUNDARY(1) = m.grid.DOWN_HEAD_INTERNAL(1) = true;
         },
         "downstream head segment 4 lies in no branch"},
        {"tributary in no branch",
         [](Model& m) {
             m.opt.TRIBUTARIES_ON = true;
             m.bnd.ITR(1) = 4;
         },
         "R055, tributary 1: segment 4 lies in no branch"},
        {"withdrawal in no branch",
         [](Model& m) {
             m.opt.WITHDRAWALS_ON = true;
             m.bnd.IWD(1) = 0;
         },
         "R049, withdrawal 1: segment 0 lies in no branch"},
        {"snapshot segment outside the grid",
         [](Model& m) {
             m.out.SNAPSHOT_SEG_COUNT(1) = 1;
             m.out.SNAPSHOT_SEGS(1, 1) = 9;
         },
         "snapshot segment 9"},
        {"transfer to a branch that does not exist",
         [](Model& m) { m.bnd.TRANSFER_RECEIVING_BRANCH = 2; }, "R059"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = build(wbs, branches, segments);
        c.spoil(*m);
        const std::string msg = fatal_message(*m);
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
    }

    // Two layers leave no room for a surface layer above a layer of water.
    auto m =
        build({{1, 1, 100.0, {1, 2}}}, branches,
              {{100, 101, {0, 0}}, {100, 101, {5, 5}}, {100, 101, {5, 5}}, {100, 101, {0, 0}}});
    EXPECT_NE(fatal_message(*m).find("NLAYER = 2"), std::string::npos);
}

}  // namespace
