// What lies beyond each end of a branch, turned once at start-up into the
// per-branch switches that the rest of the model tests instead of the raw
// upstream and downstream fields of the branch record (R007); the cells that
// internal weirs block; and the slope terms of each branch.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// Step of the option switches, when WEIRS_ON: marks INTERNAL_WEIR_CELL for
// the layers WEIR_TOP_LAYER - 1 .. WEIR_BOTTOM_LAYER of each weir's segment.
// Layers 1 and NLAYER and segments 1, NSEGMENT - 1 and NSEGMENT are never
// marked; a weir outside that range blocks nothing. Does nothing when
// WEIRS_ON is false.
void internal_weir_cells(Model& m);

// The end kinds of every branch (flow boundary, head boundary, internal and
// external head, chain link, structure-fed), BRANCH_LINK, the downstream
// connection in use BR_DOWN_HEAD_SEG_CUR, a structure-fed branch's
// BR_UP_HEAD_SEG made positive, and the waterbody switches WB_EXTERNAL_HEAD
// and WB_FLAT. Runs right after the option switches, on fresh and continued
// runs alike.
void branch_connections(Model& m);

// BR_SLOPE_ANGLE = arctan(BR_SLOPE), BR_SLOPE_DROP = its sine and
// BR_SLOPE_FACTOR = its cosine, for every branch.
void branch_slope_terms(Model& m);

// The first branch, counting from 1, whose segment range BR_FIRST_SEG ..
// BR_LAST_SEG holds segment s; 0 when there is none.
std::int32_t branch_of_segment(const Model& m, std::int32_t s);

// The first waterbody, counting from 1, whose branch range WB_FIRST_BRANCH ..
// WB_LAST_BRANCH holds branch jb; 0 when there is none.
std::int32_t waterbody_of_branch(const Model& m, std::int32_t jb);

// Ends the run when a waterbody's branch range (R008) or a branch's segment
// range (R007) lies outside the grid, so that loops over them stay inside
// the arrays.
void check_waterbody_ranges(const Model& m);

}  // namespace zv
