// Branch end kinds and links, internal-weir cells and branch slope terms.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/startup/branch_connections.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"

namespace {

using zv::Model;

// Four branches of four segments, each with its two boundary segments:
// branch 1 is 2..5, branch 2 8..11, branch 3 14..17, branch 4 20..23.
// Waterbody 1 holds branches 1 and 2, waterbody 2 branches 3 and 4.
std::unique_ptr<Model> four_branches() {
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = 2;
    d.NBRANCH = 4;
    d.NSEGMENT = 25;
    d.NLAYER = 10;
    d.NDATEMAX = 1;
    zv::prepare_storage(*m);
    zv::Grid& g = m->grid;
    for (int jb = 1; jb <= 4; ++jb) {
        g.BR_FIRST_SEG(jb) = 2 + 6 * (jb - 1);
        g.BR_LAST_SEG(jb) = 5 + 6 * (jb - 1);
    }
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.WB_FIRST_BRANCH(2) = 3;
    g.WB_LAST_BRANCH(2) = 4;
    return m;
}

// The upstream and downstream switches of one branch as a word, one letter
// per switch that is set, so that a failing case shows all of them at once:
// F flow boundary, H head boundary, I internal head, E external head,
// C chain link, S structure-fed, Q internal flow (upstream); f, h, i, e
// likewise downstream.
std::string end_kinds(const Model& m, int jb) {
    const zv::Grid& g = m.grid;
    std::string s;
    if (g.UP_FLOW_BOUNDARY(jb)) s += 'F';
    if (g.UP_HEAD_BOUNDARY(jb)) s += 'H';
    if (g.UP_HEAD_INTERNAL(jb)) s += 'I';
    if (g.UP_HEAD_EXTERNAL(jb)) s += 'E';
    if (g.UP_CHAIN_LINK(jb)) s += 'C';
    if (g.UP_STRUCTURE_FED(jb)) s += 'S';
    if (g.UP_INTERNAL_FLOW(jb)) s += 'Q';
    s += '/';
    if (g.DOWN_FLOW_BOUNDARY(jb)) s += 'f';
    if (g.DOWN_HEAD_BOUNDARY(jb)) s += 'h';
    if (g.DOWN_HEAD_INTERNAL(jb)) s += 'i';
    if (g.DOWN_HEAD_EXTERNAL(jb)) s += 'e';
    return s;
}

TEST(BranchConnections, EndKindsOfBranchTwo) {
    // The upstream field of branch 2 and the downstream field of branch 1
    // (whose last segment is 5) decide branch 2's upstream end; branch 2's
    // own downstream field is given as well.
    const struct {
        const char* what;
        std::int32_t dhs1, uhs2, dhs2;
        const char* kinds2;
        std::int32_t uhs2_after;
        std::int32_t link1;  // BRANCH_LINK of branch 1
    } cases[] = {
        {"flow boundaries", 0, 0, 0, "F/f", 0, 0},
        {"external heads", 0, -1, -1, "HE/he", -1, 0},
        {"chain link", 8, 5, 0, "FCQ/f", 5, 0},
        {"internal head at the last segment, not joined back", 0, 5, 0, "HI/f", 5, 0},
        {"internal head at the last segment, joined elsewhere", 15, 5, 0, "HI/f", 5, 0},
        {"internal head inside branch 1", 8, 3, 0, "HI/f", 3, 0},
        {"internal head downstream", 0, 0, 15, "F/hi", 0, 0},
        {"structure-fed", 0, -5, 0, "FSQ/f", 5, 2},
        {"structure-fed and chain link", 8, -5, 0, "FCSQ/f", 5, 2},
        {"minus a segment inside branch 1", 0, -3, 0, "H/f", -3, 0},
        {"upstream field in no branch (a boundary segment)", 0, 13, 0, "HI/f", 13, 0},
        {"minus a segment in no branch", 0, -13, 0, "H/f", -13, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = four_branches();
        zv::Grid& g = m->grid;
        g.BR_DOWN_HEAD_SEG(1) = c.dhs1;
        g.BR_UP_HEAD_SEG(2) = c.uhs2;
        g.BR_DOWN_HEAD_SEG(2) = c.dhs2;
        zv::branch_connections(*m);
        EXPECT_EQ(end_kinds(*m, 2), c.kinds2);
        EXPECT_EQ(g.BR_UP_HEAD_SEG(2), c.uhs2_after);
        EXPECT_EQ(g.BRANCH_LINK(1), c.link1);
        EXPECT_EQ(g.BRANCH_LINK(2), 0);
        EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(1), c.dhs1);
        EXPECT_EQ(g.BR_DOWN_HEAD_SEG_CUR(2), c.dhs2);
        EXPECT_EQ(g.BR_DOWN_HEAD_SEG(2), c.dhs2);  // the downstream field is never rewritten
    }
}

TEST(BranchConnections, WaterbodySwitchesFollowTheirOwnBranches) {
    auto m = four_branches();
    zv::Grid& g = m->grid;
    g.BR_DOWN_HEAD_SEG(4) = -1;  // external head in waterbody 2 only
    g.BR_SLOPE(3) = -0.001;      // a negative slope clears WB_FLAT of waterbody 2
    zv::branch_connections(*m);
    EXPECT_FALSE(g.WB_EXTERNAL_HEAD(1));
    EXPECT_TRUE(g.WB_EXTERNAL_HEAD(2));
    EXPECT_TRUE(g.WB_FLAT(1));
    EXPECT_FALSE(g.WB_FLAT(2));

    auto up = four_branches();
    up->grid.BR_UP_HEAD_SEG(1) = -1;
    zv::branch_connections(*up);
    EXPECT_TRUE(up->grid.WB_EXTERNAL_HEAD(1));
    EXPECT_FALSE(up->grid.WB_EXTERNAL_HEAD(2));
}

TEST(BranchConnections, StructureFedLinksTheFirstBranchEndingThere) {
    // Branches 3 and 4 are chained (4 continues 3), and branch 1 takes the
    // structure outflow of branch 4 at its upstream end.
    auto m = four_branches();
    zv::Grid& g = m->grid;
    g.BR_DOWN_HEAD_SEG(3) = 20;
    g.BR_UP_HEAD_SEG(4) = 17;
    g.BR_UP_HEAD_SEG(1) = -23;
    zv::branch_connections(*m);
    EXPECT_EQ(end_kinds(*m, 4), "FCQ/f");
    EXPECT_EQ(end_kinds(*m, 1), "FSQ/f");
    EXPECT_EQ(g.BRANCH_LINK(4), 1);
    EXPECT_EQ(g.BRANCH_LINK(3), 0);
    EXPECT_EQ(g.BR_UP_HEAD_SEG(1), 23);
}

TEST(BranchConnections, ABranchRangeOutsideTheGridEndsTheRun) {
    const struct {
        const char* what;
        int jw, first, last;
        int jb, seg_first, seg_last;
        const char* names;
    } cases[] = {
        {"waterbody past the branches", 2, 3, 5, 0, 0, 0, "R008"},
        {"waterbody before branch 1", 1, 0, 2, 0, 0, 0, "R008"},
        {"branch without its upstream boundary segment", 0, 0, 0, 1, 1, 5, "R007"},
        {"branch without its downstream boundary segment", 0, 0, 0, 4, 20, 25, "R007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = four_branches();
        if (c.jw > 0) {
            m->grid.WB_FIRST_BRANCH(c.jw) = c.first;
            m->grid.WB_LAST_BRANCH(c.jw) = c.last;
        } else {
            m->grid.BR_FIRST_SEG(c.jb) = c.seg_first;
            m->grid.BR_LAST_SEG(c.jb) = c.seg_last;
        }
        try {
            zv::branch_connections(*m);
            ADD_FAILURE() << "no fatal error";
        } catch (const zv::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
        }
    }
}

TEST(BranchConnections, SearchesTakeTheLowestNumber) {
    auto m = four_branches();
    zv::Grid& g = m->grid;
    g.BR_FIRST_SEG(2) = 4;  // segments 4 and 5 now lie in branches 1 and 2
    EXPECT_EQ(zv::branch_of_segment(*m, 4), 1);
    EXPECT_EQ(zv::branch_of_segment(*m, 6), 2);
    EXPECT_EQ(zv::branch_of_segment(*m, 13), 0);
    g.WB_FIRST_BRANCH(2) = 2;  // branch 2 in both waterbodies
    EXPECT_EQ(zv::waterbody_of_branch(*m, 2), 1);
    EXPECT_EQ(zv::waterbody_of_branch(*m, 5), 0);
}

// The blocked cells as a list of (layer, segment) pairs.
std::vector<std::pair<int, int>> blocked_cells(const Model& m) {
    std::vector<std::pair<int, int>> cells;
    for (int i = 1; i <= m.dim.NSEGMENT; ++i)
        for (int k = 1; k <= m.dim.NLAYER; ++k)
            if (m.grid.INTERNAL_WEIR_CELL(k, i)) cells.emplace_back(k, i);
    return cells;
}

TEST(InternalWeirCells, BlockFromOneLayerAboveTheTopDownToTheBottom) {
    using Cells = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        int seg, top, bottom;
        Cells blocked;
    } cases[] = {
        {"top 5, bottom 8 in segment 10", 10, 5, 8, {{4, 10}, {5, 10}, {6, 10}, {7, 10}, {8, 10}}},
        {"never layer 1 nor the last layer", 3, 1, 10, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3},
                                                         {7, 3}, {8, 3}, {9, 3}}},
        {"top one below the bottom still blocks one layer", 7, 6, 5, {{5, 7}}},
        {"top two below the bottom blocks nothing", 7, 7, 5, {}},
        {"segment 2 is the first that can be blocked", 2, 3, 3, {{2, 2}, {3, 2}}},
        {"segment NSEGMENT - 2 is the last", 23, 3, 3, {{2, 23}, {3, 23}}},
        {"segment NSEGMENT - 1 is never blocked", 24, 3, 3, {}},
        {"segment 1 is never blocked", 1, 3, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = std::make_unique<Model>();
        m->dim.NWBODY = 1;
        m->dim.NBRANCH = 1;
        m->dim.NSEGMENT = 25;
        m->dim.NLAYER = 10;
        m->dim.NINTWEIR = 1;
        zv::prepare_storage(*m);
        m->opt.WEIRS_ON = true;
        m->elem.WEIR_SEG(1) = c.seg;
        m->elem.WEIR_TOP_LAYER(1) = c.top;
        m->elem.WEIR_BOTTOM_LAYER(1) = c.bottom;
        zv::internal_weir_cells(*m);
        EXPECT_EQ(blocked_cells(*m), c.blocked);
    }
}

TEST(InternalWeirCells, NothingWithWeirsOff) {
    auto m = std::make_unique<Model>();
    m->dim.NWBODY = 1;
    m->dim.NBRANCH = 1;
    m->dim.NSEGMENT = 25;
    m->dim.NLAYER = 10;
    m->dim.NINTWEIR = 1;
    zv::prepare_storage(*m);
    m->elem.WEIR_SEG(1) = 10;
    m->elem.WEIR_TOP_LAYER(1) = 3;
    m->elem.WEIR_BOTTOM_LAYER(1) = 6;
    zv::internal_weir_cells(*m);
    EXPECT_TRUE(blocked_cells(*m).empty());
}

TEST(BranchSlopeTerms, AngleSineAndCosine) {
    auto m = four_branches();
    zv::Grid& g = m->grid;
    g.BR_SLOPE(1) = 0.0;
    g.BR_SLOPE(2) = 0.75;   // a 3-4-5 triangle: sine 0.6, cosine 0.8
    g.BR_SLOPE(3) = -0.75;  // downhill the other way
    g.BR_SLOPE(4) = 1.0;    // 45 degrees
    zv::branch_slope_terms(*m);
    EXPECT_EQ(g.BR_SLOPE_ANGLE(1), 0.0);
    EXPECT_EQ(g.BR_SLOPE_DROP(1), 0.0);
    EXPECT_EQ(g.BR_SLOPE_FACTOR(1), 1.0);
    EXPECT_DOUBLE_EQ(g.BR_SLOPE_DROP(2), 0.6);
    EXPECT_DOUBLE_EQ(g.BR_SLOPE_FACTOR(2), 0.8);
    EXPECT_DOUBLE_EQ(g.BR_SLOPE_DROP(3), -0.6);
    EXPECT_DOUBLE_EQ(g.BR_SLOPE_FACTOR(3), 0.8);
    EXPECT_DOUBLE_EQ(g.BR_SLOPE_ANGLE(4), 0.78539816339744831);
    EXPECT_DOUBLE_EQ(g.BR_SLOPE_DROP(4), g.BR_SLOPE_FACTOR(4));
}

}  // namespace
