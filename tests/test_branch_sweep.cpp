// The branch sweep visits the branches in waterbody order and sets the
// current indices of each one the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "driver/state/branch_sweep.h"
#include "model_fixture.h"

namespace {

using zv::Model;

// The current indices as a visit sees them.
struct Indices {
    std::int32_t CUR_WB, KT, CUR_BR, SEG_UP, SEG_DOWN, I_FIRST, I_LAST;
    bool operator==(const Indices&) const = default;
};

Indices current(const Model& m) {
    const zv::RunControl& r = m.run;
    return {r.CUR_WB, r.KT, r.CUR_BR, r.SEG_UP, r.SEG_DOWN, r.I_FIRST, r.I_LAST};
}

std::ostream& operator<<(std::ostream& os, const Indices& x) {
    return os << "{CUR_WB " << x.CUR_WB << ", KT " << x.KT << ", CUR_BR " << x.CUR_BR << ", SEG_UP "
              << x.SEG_UP << ", SEG_DOWN " << x.SEG_DOWN << ", I_FIRST " << x.I_FIRST << ", I_LAST "
              << x.I_LAST << "}";
}

// Two waterbodies on 17 segments:
//   waterbody 1 (surface layer 2): branch 1 on segments 2..5, the first
//     one dry (CUS 3), no head boundary; branch 2 on segments 8..10 with a
//     head boundary at both ends;
//   waterbody 2 (surface layer 3): branch 3 on segments 13..16, CUS 14,
//     a head boundary at its downstream end only.
std::unique_ptr<Model> two_waterbodies() {
    auto m = zv::test::allocated_model({.NWBODY = 2, .NBRANCH = 3, .NSEGMENT = 17, .NLAYER = 6, .NDATEMAX = 1});
    zv::Grid& g = m->grid;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.WB_FIRST_BRANCH(2) = 3;
    g.WB_LAST_BRANCH(2) = 3;
    g.KTWB(1) = 2;
    g.KTWB(2) = 3;
    const std::int32_t first[] = {2, 8, 13}, cus[] = {3, 8, 14}, last[] = {5, 10, 16};
    for (std::int32_t jb = 1; jb <= 3; ++jb) {
        g.BR_FIRST_SEG(jb) = first[jb - 1];
        g.CUS(jb) = cus[jb - 1];
        g.BR_LAST_SEG(jb) = last[jb - 1];
    }
    g.UP_HEAD_BOUNDARY(2) = g.DOWN_HEAD_BOUNDARY(2) = true;
    g.DOWN_HEAD_BOUNDARY(3) = true;
    return m;
}

// What each branch's visit must find, worked out from the grid above.
const Indices kBranch1{1, 2, 1, 3, 5, 3, 5};
const Indices kBranch2{1, 2, 2, 8, 10, 7, 11};
const Indices kBranch3{2, 3, 3, 14, 16, 14, 17};

TEST(BranchSweep, SetsTheIndicesOfEveryBranchInWaterbodyOrder) {
    auto mp = two_waterbodies();
    Model& m = *mp;
    std::vector<std::pair<std::int32_t, std::int32_t>> visits;
    std::vector<Indices> seen;
    const bool whole = zv::for_each_branch(m, [&](std::int32_t jw, std::int32_t jb) {
        visits.emplace_back(jw, jb);
        seen.push_back(current(m));
    });
    EXPECT_TRUE(whole);
    const std::vector<std::pair<std::int32_t, std::int32_t>> order{{1, 1}, {1, 2}, {2, 3}};
    EXPECT_EQ(visits, order);
    EXPECT_EQ(seen, (std::vector<Indices>{kBranch1, kBranch2, kBranch3}));
    // The indices of the last branch stay set after the sweep.
    EXPECT_EQ(current(m), kBranch3);
}

TEST(BranchSweep, AVisitThatReturnsFalseStopsTheSweepAtItsBranch) {
    auto mp = two_waterbodies();
    Model& m = *mp;
    std::vector<std::int32_t> branches;
    const bool whole = zv::for_each_branch(m, [&](std::int32_t, std::int32_t jb) {
        branches.push_back(jb);
        return jb != 2;
    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(branches, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(current(m), kBranch2);
}

TEST(BranchSweep, SettingOneBranchSetsTheSameIndicesAsTheSweep) {
    auto mp = two_waterbodies();
    Model& m = *mp;
    zv::set_current_branch(m, 1, 2);
    EXPECT_EQ(current(m), kBranch2);
    zv::set_current_branch(m, 2, 3);
    EXPECT_EQ(current(m), kBranch3);
}

// A waterbody without branches is visited by the waterbody sweep but not by
// the branch sweep; the waterbody sweep leaves the branch indices alone.
TEST(BranchSweep, WaterbodySweepSetsOnlyTheWaterbodyAndItsSurfaceLayer) {
    auto mp = zv::test::allocated_model({.NWBODY = 3, .NBRANCH = 3, .NSEGMENT = 17, .NLAYER = 6, .NDATEMAX = 1});
    Model& m = *mp;
    zv::Grid& g = m.grid;
    g.KTWB(1) = 2;
    g.KTWB(2) = 4;
    g.KTWB(3) = 3;
    g.WB_FIRST_BRANCH(1) = g.WB_LAST_BRANCH(1) = 1;
    g.WB_FIRST_BRANCH(2) = 2;  // no branches: first after last
    g.WB_LAST_BRANCH(2) = 1;
    g.WB_FIRST_BRANCH(3) = 2;
    g.WB_LAST_BRANCH(3) = 3;
    m.run.CUR_BR = 7;
    m.run.SEG_UP = 8;
    m.run.SEG_DOWN = 9;
    m.run.I_FIRST = 10;
    m.run.I_LAST = 11;

    std::vector<Indices> seen;
    zv::for_each_waterbody(m, [&](std::int32_t jw) {
        EXPECT_EQ(m.run.CUR_WB, jw);
        seen.push_back(current(m));
    });
    EXPECT_EQ(seen, (std::vector<Indices>{{1, 2, 7, 8, 9, 10, 11}, {2, 4, 7, 8, 9, 10, 11}, {3, 3, 7, 8, 9, 10, 11}}));

    std::vector<std::int32_t> waterbodies;
    zv::for_each_branch(m, [&](std::int32_t jw, std::int32_t) { waterbodies.push_back(jw); });
    EXPECT_EQ(waterbodies, (std::vector<std::int32_t>{1, 3, 3}));
}

}  // namespace
