// Layer elevations of level and sloped waterbodies, against hand-computed
// columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/startup/branch_elevations.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "fatal_message.h"

namespace {

using zv::Model;

constexpr double kTol = 1e-9;

struct BranchDef {
    std::int32_t first, last;
    std::int32_t up_head = 0, down_head = 0;
    double drop = 0.0, factor = 1.0;  // sine and cosine of the slope angle
    bool up_head_boundary = false, down_head_boundary = false;
};

struct WaterbodyDef {
    std::int32_t first_branch, last_branch, reference_branch;
    double bottom;
    bool flat;
};

// A model with the storage allocated and the inputs of the layer elevations
// set: one layer thickness table for every waterbody, one length per segment.
std::unique_ptr<Model> grid(std::int32_t nsegment, const std::vector<double>& thickness,
                            const std::vector<WaterbodyDef>& wbs,
                            const std::vector<BranchDef>& branches,
                            const std::vector<double>& lengths) {
    auto m = std::make_unique<Model>();
    m->dim.NWBODY = static_cast<std::int32_t>(wbs.size());
    m->dim.NBRANCH = static_cast<std::int32_t>(branches.size());
    m->dim.NSEGMENT = nsegment;
    m->dim.NLAYER = static_cast<std::int32_t>(thickness.size());
    m->dim.NDATEMAX = 1;
    zv::prepare_storage(*m);
    zv::Grid& g = m->grid;
    for (std::int32_t jw = 1; jw <= m->dim.NWBODY; ++jw) {
        const WaterbodyDef& w = wbs[jw - 1];
        g.WB_FIRST_BRANCH(jw) = w.first_branch;
        g.WB_LAST_BRANCH(jw) = w.last_branch;
        g.WB_REFERENCE_BRANCH(jw) = w.reference_branch;
        g.WB_BOTTOM_ELEVATION(jw) = w.bottom;
        g.WB_FLAT(jw) = w.flat;
        for (std::int32_t k = 1; k <= m->dim.NLAYER; ++k)
            g.LAYER_THICKNESS(k, jw) = thickness[k - 1];
    }
    for (std::int32_t jb = 1; jb <= m->dim.NBRANCH; ++jb) {
        const BranchDef& b = branches[jb - 1];
        g.BR_FIRST_SEG(jb) = b.first;
        g.BR_LAST_SEG(jb) = b.last;
        g.BR_UP_HEAD_SEG(jb) = b.up_head;
        g.BR_DOWN_HEAD_SEG(jb) = b.down_head;
        g.BR_SLOPE_DROP(jb) = b.drop;
        g.BR_SLOPE_FACTOR(jb) = b.factor;
        g.UP_HEAD_BOUNDARY(jb) = b.up_head_boundary;
        g.DOWN_HEAD_BOUNDARY(jb) = b.down_head_boundary;
    }
    for (std::int32_t i = 1; i <= nsegment; ++i) g.SEG_LENGTH(i) = lengths[i - 1];
    return m;
}

std::string fatal_message(Model& m) {
    return zv::test::fatal_message([&] { zv::BRANCH_LAYER_ELEVATIONS(m); });
}

// Every segment of a level waterbody gets the same column, boundary
// segments and the segments between two branches included; the reference
// branch plays no part. Segments outside the waterbody are not touched.
TEST(BranchElevations, LevelWaterbodyHasOneColumnOverItsWholeRange) {
    // 1 | 2 3 | 4 | 5 | 6 7 | 8 || 9 (outside)
    auto m = grid(9, {1.0, 2.0, 3.0, 4.0}, {{1, 2, 99, 100.0, true}},
                  {{2, 3, 0, 0, 0.0, 1.0}, {6, 7, 0, 3, 0.0, 1.0}},
                  {10, 10, 10, 10, 10, 10, 10, 10, 10});
    zv::BRANCH_LAYER_ELEVATIONS(*m);
    const double column[] = {106.0, 105.0, 103.0, 100.0};
    for (std::int32_t i = 1; i <= 8; ++i)
        for (std::int32_t k = 1; k <= 4; ++k)
            EXPECT_DOUBLE_EQ(m->grid.LAYER_ELEVATION(k, i), column[k - 1])
                << "K " << k << " I " << i;
    for (std::int32_t k = 1; k <= 4; ++k) EXPECT_EQ(m->grid.LAYER_ELEVATION(k, 9), 0.0);
    EXPECT_EQ(m->grid.BR_LEVELS_SET(1), 0);
    EXPECT_EQ(m->grid.BR_LEVELS_SET(2), 0);
}

// One sloped branch (slope 3/4: sine 0.6, cosine 0.8), segments 2..4 of
// lengths 10, 20, 30, datum 50: bottoms 74, 65, 50 from upstream; each layer
// adds its thickness x 0.8. The boundary segments repeat the end columns,
// or lie 0.6 x the end length higher (upstream) or lower (downstream) where
// that end is a head boundary.
TEST(BranchElevations, SlopedSingleBranchRisesUpstream) {
    const struct {
        bool up_head, down_head;
        double upstream_shift, downstream_shift;
    } cases[] = {
        {false, false, 0.0, 0.0},
        {true, true, 6.0, -18.0},
        {false, true, 0.0, -18.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "heads " << c.up_head << c.down_head);
        auto m = grid(
            5, {1.0, 2.0, 3.0}, {{1, 1, 1, 50.0, false}},
            {{2, 4, c.up_head ? -1 : 0, c.down_head ? -1 : 0, 0.6, 0.8, c.up_head, c.down_head}},
            {10, 10, 20, 30, 30});
        zv::BRANCH_LAYER_ELEVATIONS(*m);
        const double bottom[] = {74.0 + c.upstream_shift, 74.0, 65.0, 50.0,
                                 50.0 + c.downstream_shift};
        for (std::int32_t i = 1; i <= 5; ++i) {
            EXPECT_NEAR(m->grid.LAYER_ELEVATION(3, i), bottom[i - 1], kTol) << "I " << i;
            EXPECT_NEAR(m->grid.LAYER_ELEVATION(2, i), bottom[i - 1] + 1.6, kTol) << "I " << i;
            EXPECT_NEAR(m->grid.LAYER_ELEVATION(1, i), bottom[i - 1] + 2.4, kTol) << "I " << i;
        }
        EXPECT_EQ(m->grid.BR_LEVELS_SET(1), 1);
    }
}

// Two branches of a sloped waterbody joined in each of the ways the walk
// knows. Segments: 1 | 2 3 4 5 | 6 | 7 | 8 9 10 | 11. Branch 1 (reference,
// datum 0) has lengths 100, 200, 300, 400 and slope drop 0.6 (cosine 0.8):
// bottoms 450, 360, 210, 0. Branch 2 has lengths 50, 150, 250 and slope drop
// 0.28 (cosine 0.96).
TEST(BranchElevations, EachLinkRelationCarriesTheDatumToTheSecondBranch) {
    const struct {
        const char* name;
        std::int32_t up1, up2, down2;  // head segments (branch 1 ends downstream free)
        bool up_boundary1, up_boundary2;
        double bottom[11];  // hand-computed bottoms of segments 1..11
    } cases[] = {
        // Branch 2 flows into the middle of branch 1: its datum sits 0.28 x
        // (250 + 300) / 2 above segment 4, and its downstream boundary (a head
        // boundary) 0.28 x 250 below its last segment.
        {"tributary into the middle",
         0,
         0,
         4,
         false,
         false,
         {450, 450, 360, 210, 0, 0, 371, 371, 343, 287, 217}},
        {"tributary into the last segment",
         0,
         0,
         5,
         false,
         false,
         {450, 450, 360, 210, 0, 0, 175, 175, 147, 91, 21}},
        // Branch 1 begins at the last segment of branch 2 (branch 2 has a free
        // downstream end): datum 450 + (100 x 0.6 + 250 x 0.28) / 2.
        {"branch beginning at the other's last segment",
         10,
         0,
         0,
         true,
         false,
         {510, 450, 360, 210, 0, 0, 599, 599, 571, 515, 515}},
        // Branch 1 begins inside branch 2: branch 2 is walked both ways from
        // the junction at 450 + 100 x 0.6 / 2.
        {"branch beginning in the other's middle",
         9,
         0,
         0,
         true,
         false,
         {510, 450, 360, 210, 0, 0, 508, 508, 480, 424, 424}},
        {"branch beginning at the other's first segment",
         8,
         0,
         0,
         true,
         false,
         {510, 450, 360, 210, 0, 0, 480, 480, 452, 396, 396}},
        // Branch 2 begins at segment 4 of branch 1: walked down from 210 - 50
        // x 0.28 / 2; its upstream boundary (a head) lies 0.28 x 50 higher.
        {"second branch beginning inside the first",
         0,
         4,
         0,
         false,
         true,
         {450, 450, 360, 210, 0, 0, 217, 203, 175, 119, 119}},
        // Both its ends are joined to branch 1: the downstream link wins.
        {"both ends joined",
         0,
         3,
         4,
         false,
         true,
         {450, 450, 360, 210, 0, 0, 385, 371, 343, 287, 217}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = grid(11, {1.0, 2.0, 3.0}, {{1, 2, 1, 0.0, false}},
                      {{2, 5, c.up1, 0, 0.6, 0.8, c.up_boundary1, false},
                       {8, 10, c.up2, c.down2, 0.28, 0.96, c.up_boundary2, c.down2 != 0}},
                      {100, 100, 200, 300, 400, 400, 50, 50, 150, 250, 250});
        zv::BRANCH_LAYER_ELEVATIONS(*m);
        for (std::int32_t i = 1; i <= 11; ++i) {
            const double c_slope = i <= 6 ? 0.8 : 0.96;
            EXPECT_NEAR(m->grid.LAYER_ELEVATION(3, i), c.bottom[i - 1], kTol) << "I " << i;
            EXPECT_NEAR(m->grid.LAYER_ELEVATION(1, i), c.bottom[i - 1] + 3.0 * c_slope, kTol)
                << "I " << i;
        }
        EXPECT_EQ(m->grid.BR_LEVELS_SET(1), 1);
        EXPECT_EQ(m->grid.BR_LEVELS_SET(2), 1);
    }
}

// The search takes the lowest-numbered placed branch before the
// lowest-numbered relation: branch 3 flows into branch 2 (relation 1 with
// branch 2) but also begins in branch 1 (relation 4 with branch 1), and it is
// branch 1 that places it: walked down from 360 - 100 x 0.6 / 2.
TEST(BranchElevations, SearchTriesPlacedBranchesInOrderBeforeRelations) {
    // 1 | 2..5 | 6 | 7 | 8..10 | 11 | 12 | 13 14 | 15
    auto m = grid(15, {1.0, 2.0, 3.0}, {{1, 3, 1, 0.0, false}},
                  {{2, 5, 0, 0, 0.6, 0.8},
                   {8, 10, 0, 4, 0.28, 0.96, false, true},
                   {13, 14, 3, 9, 0.6, 0.8, true, true}},
                  {100, 100, 200, 300, 400, 400, 50, 50, 150, 250, 250, 100, 100, 100, 100});
    zv::BRANCH_LAYER_ELEVATIONS(*m);
    EXPECT_NEAR(m->grid.LAYER_ELEVATION(3, 13), 330.0, kTol);
    EXPECT_NEAR(m->grid.LAYER_ELEVATION(3, 14), 270.0, kTol);
    EXPECT_NEAR(m->grid.LAYER_ELEVATION(3, 12), 390.0, kTol);  // upstream head: + 0.6 x 100
    EXPECT_NEAR(m->grid.LAYER_ELEVATION(3, 15), 210.0, kTol);  // downstream head: - 0.6 x 100
    EXPECT_NEAR(m->grid.LAYER_ELEVATION(3, 8), 371.0, kTol);
}

// Candidates are tried in ascending order: with branch 3 as the reference,
// branch 1 (flowing into branch 3) is placed first, and then branch 2, which
// flows into branch 1 and also begins in branch 3, is placed through branch
// 1, the lower-numbered placed branch: 420 + 0.28 x (250 + 300) / 2 beyond
// its end.
TEST(BranchElevations, SearchTriesCandidatesInOrder) {
    auto m = grid(15, {1.0, 2.0, 3.0}, {{1, 3, 3, 0.0, false}},
                  {{2, 5, 0, 13, 0.6, 0.8, false, true},
                   {8, 10, 14, 4, 0.28, 0.96, true, true},
                   {13, 14, 0, 0, 0.6, 0.8}},
                  {100, 100, 200, 300, 400, 400, 50, 50, 150, 250, 250, 100, 100, 100, 100});
    zv::BRANCH_LAYER_ELEVATIONS(*m);
    const struct {
        std::int32_t i;
        double bottom;
    } expected[] = {{13, 60}, {14, 0}, {5, 210}, {4, 420}, {2, 660}, {10, 497}, {8, 581}};
    for (const auto& e : expected)
        EXPECT_NEAR(m->grid.LAYER_ELEVATION(3, e.i), e.bottom, kTol) << "I " << e.i;
}

// A branch of one segment walked from its downstream end takes the datum,
// and with NLAYER = 1 only the bottom references are set.
TEST(BranchElevations, OneSegmentBranchAndOneLayer) {
    auto m =
        grid(3, {2.0}, {{1, 1, 1, 7.5, false}}, {{2, 2, -1, -1, 0.6, 0.8, true, true}}, {5, 5, 5});
    zv::BRANCH_LAYER_ELEVATIONS(*m);
    EXPECT_DOUBLE_EQ(m->grid.LAYER_ELEVATION(1, 2), 7.5);
    EXPECT_DOUBLE_EQ(m->grid.LAYER_ELEVATION(1, 1), 10.5);
    EXPECT_DOUBLE_EQ(m->grid.LAYER_ELEVATION(1, 3), 4.5);
}

// A waterbody with a branch that no head segment joins to the others stops
// the run with a message naming the waterbody and the branches left over,
// instead of searching for ever.
TEST(BranchElevations, UnreachableBranchStopsTheRun) {
    const struct {
        std::int32_t down2, down3;
        const char* left;
    } cases[] = {
        {0, 0, "branches 2, 3 are joined to none of the branches 1 reached"},
        {4, 0, "branch 3 is joined to none of the branches 1, 2 reached"},
        {0, 9, "branches 2, 3 are joined"},  // 3 joins 2, but 2 joins nothing placed
    };
    for (const auto& c : cases) {
        auto m = grid(15, {1.0, 2.0, 3.0}, {{1, 3, 1, 0.0, false}},
                      {{2, 5, 0, 0, 0.6, 0.8},
                       {8, 10, 0, c.down2, 0.28, 0.96},
                       {13, 14, 0, c.down3, 0.6, 0.8}},
                      std::vector<double>(15, 100.0));
        const std::string msg = fatal_message(*m);
        EXPECT_NE(msg.find("waterbody 1"), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.left), std::string::npos) << msg;
    }
}

TEST(BranchElevations, RangesOutsideTheGridStopTheRun) {
    const struct {
        const char* name;
        WaterbodyDef wb;
        BranchDef branch;
        const char* expect;
    } cases[] = {
        {"reference branch of another waterbody",
         {1, 1, 2, 0.0, false},
         {2, 4},
         "reference branch 2"},
        {"first segment without a boundary segment",
         {1, 1, 1, 0.0, false},
         {1, 4},
         "R007, branch 1"},
        {"last segment without a boundary segment", {1, 1, 1, 0.0, true}, {2, 5}, "R007, branch 1"},
        {"branch range beyond NBRANCH", {1, 2, 1, 0.0, true}, {2, 4}, "R008, waterbody 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = grid(5, {1.0, 1.0, 1.0}, {c.wb}, {c.branch}, std::vector<double>(5, 10.0));
        const std::string msg = fatal_message(*m);
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
    }
}

}  // namespace
