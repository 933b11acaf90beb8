// The one sweep over the branches: every branch of every waterbody, in
// waterbody order and within a waterbody in branch order. Before each visit
// it sets the current indices that the services read, always the same way:
//   CUR_WB, KT = KTWB(CUR_WB), CUR_BR, SEG_UP = CUS(CUR_BR),
//   SEG_DOWN = BR_LAST_SEG(CUR_BR),
//   I_FIRST = SEG_UP - 1 at an upstream head boundary, else SEG_UP,
//   I_LAST = SEG_DOWN + 1 at a downstream head boundary, else SEG_DOWN.
// After the sweep they hold the values of the last branch visited.
#pragma once

#include <cstdint>
#include <type_traits>

#include "driver/state/model.h"

namespace zv {

// Sets the current indices of waterbody jw and its branch jb.
inline void set_current_branch(Model& m, std::int32_t jw, std::int32_t jb) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    r.CUR_WB = jw;
    r.KT = g.KTWB(jw);
    r.CUR_BR = jb;
    r.SEG_UP = g.CUS(jb);
    r.SEG_DOWN = g.BR_LAST_SEG(jb);
    r.I_FIRST = g.UP_HEAD_BOUNDARY(jb) ? r.SEG_UP - 1 : r.SEG_UP;
    r.I_LAST = g.DOWN_HEAD_BOUNDARY(jb) ? r.SEG_DOWN + 1 : r.SEG_DOWN;
}

// Sets the current waterbody jw and its surface layer; the branch indices
// are left as they are.
inline void set_current_waterbody(Model& m, std::int32_t jw) {
    m.run.CUR_WB = jw;
    m.run.KT = m.grid.KTWB(jw);
}

// Calls visit(jw, jb) for every branch jb of every waterbody jw, with the
// current indices set. A visit that returns bool stops the sweep by
// returning false; the sweep then returns false too.
template <class Visit>
bool for_each_branch(Model& m, Visit&& visit) {
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb) {
            set_current_branch(m, jw, jb);
            if constexpr (std::is_same_v<std::invoke_result_t<Visit&, std::int32_t, std::int32_t>, bool>) {
                if (!visit(jw, jb)) return false;
            } else {
                visit(jw, jb);
            }
        }
    }
    return true;
}

// Calls visit(jw) for every waterbody with CUR_WB and KT set.
template <class Visit>
void for_each_waterbody(Model& m, Visit&& visit) {
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        set_current_waterbody(m, jw);
        visit(jw);
    }
}

}  // namespace zv
