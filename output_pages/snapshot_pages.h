// The paged segment-by-layer listings of a waterbody's snapshot file: the
// surface rows, one field page per selected hydrodynamic quantity,
// constituent, derived constituent, the sediment and each epiphyton group,
// and the limiting-factor pages of the algal and epiphyton groups.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// The printed range and the inactive positions of waterbody wb's snapshot
// segment list, from the current upstream segments CUS: sets
// SNAPSHOT_FIRST_POS(wb), SNAPSHOT_INACTIVE_POS(., wb) and
// SNAPSHOT_INACTIVE_COUNT(wb).
//
// A walk over the branches starts at the waterbody's first branch. For each
// position j but the last, a segment upstream of CUS of the walk's branch is
// inactive; while the walk is still at the first branch, the printed range
// starts after it. The walk moves on by one branch when the next listed
// segment lies past the branch's last segment, and stops at the
// waterbody's last branch, so a list that is not ascending or that names a
// segment past the waterbody never leads the walk off its branches. The
// last listed position is never inactive.
void form_snapshot_lists(Model& m, std::int32_t wb);

// Writes the listings of waterbody CUR_WB to SNAPSHOT_UNIT(CUR_WB) for the
// model day JDAY. It forms the waterbody's snapshot lists first. PAGE_LINES,
// CELL_TEXT, LIMIT_TEXT and CUR_CON are left changed.
void SNAPSHOT_PROFILES(Model& m);

// Start-up check of the cell layouts of "graph.npt": the code HYDRO_CODE(J)
// of every hydrodynamic quantity that a waterbody with a snapshot file
// prints must be a layout for one real value that gives at most 10
// characters on one line, for any value. Any other code ends the run with a
// message naming the quantity, its code and what is wrong with it.
void check_hydro_code_layouts(const Model& m);

}  // namespace zv
