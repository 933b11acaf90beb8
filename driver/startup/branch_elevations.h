// Layer elevations of every segment: the first step of the grid geometry.
//
// LAYER_ELEVATION(K, I) is the elevation of the top of layer K at segment I;
// LAYER_ELEVATION(NLAYER, I) is the bottom reference of the column and each
// layer above adds its thickness (times the cosine of the branch angle on a
// sloped branch). A waterbody without slope (WB_FLAT) gets one column for
// all its segments. Any other waterbody places its bottom datum just beyond
// the downstream end of its reference branch and carries it from branch to
// branch through the head segments of the branch records.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// State of the walk through the branches of one sloped waterbody.
struct BranchWalk {
    std::int32_t branch = 0;         // the branch to be walked next
    std::int32_t BR_DONE_COUNT = 0;  // branches of the waterbody marked in BR_LEVELS_SET
    // The branch linked last is walked from its first segment up ...
    bool ENTRY_AT_UPSTREAM_END = false;
    // ... or from the segment where LINKED_BR starts inside it. With neither
    // flag set it is walked from its downstream end.
    bool ENTRY_AT_JUNCTION = false;
    std::int32_t LINKED_BR = 0;  // the placed branch of the last link
};

// Layer elevations of every waterbody. Needs the branch connections
// (UP_HEAD_BOUNDARY, DOWN_HEAD_BOUNDARY, WB_FLAT, the rewritten
// BR_UP_HEAD_SEG) and the branch slope terms. Ends the run when a
// waterbody's branch range, a branch's segment range with its two boundary
// segments, or the reference branch of a sloped waterbody lies outside the
// grid, and when a branch of a sloped waterbody cannot be reached from the
// reference branch.
void BRANCH_LAYER_ELEVATIONS(Model& m);

// Boundary columns of branch jb, whose own columns are set: the segment
// before its first and the one after its last repeat the end column, shifted
// by BR_SLOPE_DROP x the end segment's length where that end is a head
// boundary (up for the upstream end, down for the downstream end).
void BRANCH_END_LEVELS(Model& m, std::int32_t jb);

// Columns of branch jb walked from the segment BR_UP_HEAD_SEG(linked_br) at
// which the placed branch linked_br starts inside it (its bottom already
// set): down the branch to its last segment, then up to its first. The
// boundary segments are not set here.
void BRANCH_LEVELS_FROM_JOIN(Model& m, std::int32_t jb, std::int32_t linked_br);

// Link search of waterbody jw: the lowest-numbered unplaced branch that is
// joined to a placed one, through the lowest-numbered placed branch and the
// first of the four link relations that holds. On success it marks the
// branch, counts it, places its starting bottom elevation, sets the entry
// flag and LINKED_BR, makes it walk.branch and returns true; it returns
// false, changing nothing, when no unplaced branch is joined to a placed one.
bool NEXT_CONNECTED_BRANCH(Model& m, std::int32_t jw, BranchWalk& walk);

}  // namespace zv
