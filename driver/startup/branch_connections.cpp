/*
 * Turns the head-segment codes of the control file into flags that say how each branch end is
 * joined, and derives per-waterbody and slope values from the branch tables. The range check comes
 * first in branch_connections, because the later loops use those branch and segment numbers as
 * indices. The head codes are then resolved by looking up which branch holds a segment, and the
 * waterbody flags are gathered last from the finished branch flags. Weir cells and slope terms are
 * set by separate calls that use none of these flags.
 */
#include "driver/startup/branch_connections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "driver/core/fatal.h"
#include "driver/core/message_text.h"
#include "driver/state/model.h"

namespace zv {

// Both ends are included and the lowest-numbered match wins. The result 0 means that no branch
// holds the segment, as for a boundary segment between two branches.
std::int32_t branch_of_segment(const Model& m, std::int32_t s) {
    const Grid& g = m.grid;
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb)
        if (g.BR_FIRST_SEG(jb) <= s && s <= g.BR_LAST_SEG(jb)) return jb;
    return 0;
}

std::int32_t waterbody_of_branch(const Model& m, std::int32_t jb) {
    const Grid& g = m.grid;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        if (g.WB_FIRST_BRANCH(jw) <= jb && jb <= g.WB_LAST_BRANCH(jw)) return jw;
    return 0;
}

void check_waterbody_ranges(const Model& m) {
    const Grid& g = m.grid;
    const Dimensions& d = m.dim;
    for (std::int32_t jw = 1; jw <= d.NWBODY; ++jw) {
        const std::int32_t first = g.WB_FIRST_BRANCH(jw), last = g.WB_LAST_BRANCH(jw);
        // An empty range is accepted whatever its numbers are, since loops from first to last make
        // no pass over it.
        if (first > last) continue;
        if (first < 1 || last > d.NBRANCH) {
            fatal(cat("control file zv_con.npt, R008, waterbody ", jw, ": first branch ", first,
                      " and last branch ", last, "; expected branches between 1 and NBRANCH = ",
                      d.NBRANCH));
        }
    }
    for (std::int32_t jb = 1; jb <= d.NBRANCH; ++jb) {
        const std::int32_t first = g.BR_FIRST_SEG(jb), last = g.BR_LAST_SEG(jb);
        if (first > last) continue;
        if (first < 2 || last > d.NSEGMENT - 1) {
            fatal(cat("control file zv_con.npt, R007, branch ", jb, ": first segment ", first,
                      " and last segment ", last, "; expected segments between 2 and NSEGMENT - 1 = ",
                      d.NSEGMENT - 1, ", leaving a boundary segment at each end"));
        }
    }
}

// Only sets cells to true and never clears one, so marks already in the array stay.
void internal_weir_cells(Model& m) {
    if (!m.opt.WEIRS_ON) return;
    const Dimensions& d = m.dim;
    const HydraulicElements& e = m.elem;
    for (std::int32_t w = 1; w <= d.NINTWEIR; ++w) {
        const std::int32_t i = e.WEIR_SEG(w);
        // A weir whose segment lies outside 2 to NSEGMENT - 2 is passed over without a message.
        if (i < 2 || i > d.NSEGMENT - 2) continue;
        // Layers count from the top: the blocked column starts one layer
        // above the stated top layer.
        const std::int32_t k_first = std::max(2, e.WEIR_TOP_LAYER(w) - 1);
        // With 20 layers, a top layer of 5 and a bottom layer of 8 block layers 4 to 8. Layers 1
        // and NLAYER are never marked, and a first layer below the last one marks nothing.
        const std::int32_t k_last = std::min(d.NLAYER - 1, e.WEIR_BOTTOM_LAYER(w));
        for (std::int32_t k = k_first; k <= k_last; ++k) m.grid.INTERNAL_WEIR_CELL(k, i) = true;
    }
}

void branch_connections(Model& m) {
    Grid& g = m.grid;
    const Dimensions& d = m.dim;
    check_waterbody_ranges(m);

    // A separate pass, because the main loop sets BRANCH_LINK of other branches: clearing it there
    // would wipe a link that an earlier j had made to a later branch.
    for (std::int32_t j = 1; j <= d.NBRANCH; ++j) {
        g.BRANCH_LINK(j) = 0;
        g.BR_DOWN_HEAD_SEG_CUR(j) = g.BR_DOWN_HEAD_SEG(j);
    }

    for (std::int32_t j = 1; j <= d.NBRANCH; ++j) {
        // Codes: 0 is a flow boundary, a positive number an internal head at that segment, -1 an
        // external head, and minus a branch's last segment a structure feed.
        const std::int32_t uhs = g.BR_UP_HEAD_SEG(j);
        const std::int32_t dhs = g.BR_DOWN_HEAD_SEG(j);

        g.UP_FLOW_BOUNDARY(j) = uhs == 0;
        g.DOWN_FLOW_BOUNDARY(j) = dhs == 0;
        g.UP_HEAD_BOUNDARY(j) = uhs != 0;
        g.UP_HEAD_INTERNAL(j) = uhs > 0;
        g.UP_CHAIN_LINK(j) = false;
        g.UP_STRUCTURE_FED(j) = false;
        g.UP_INTERNAL_FLOW(j) = false;

        if (uhs != 0) {
            // |UHS|; the most negative integer names no segment.
            const std::int32_t a =
                uhs == std::numeric_limits<std::int32_t>::min() ? 0 : (uhs < 0 ? -uhs : uhs);
            // For -1 this looks up segment 1, which no branch holds after the range check, so the
            // external code never passes for a structure feed.
            const std::int32_t lb = branch_of_segment(m, a);
            if (lb != 0 && a == g.BR_LAST_SEG(lb)) {
                // The upstream end continues the downstream end of LB.
                if (g.BR_DOWN_HEAD_SEG(lb) == g.BR_FIRST_SEG(j)) {
                    // The link must be stated from both sides. If LB covers 2 to 10 with
                    // downstream head 13, and this branch starts at 13 with upstream head 10, the
                    // head flags give way to an internal flow.
                    g.UP_FLOW_BOUNDARY(j) = true;
                    g.UP_CHAIN_LINK(j) = true;
                    g.UP_INTERNAL_FLOW(j) = true;
                    g.UP_HEAD_BOUNDARY(j) = false;
                    g.UP_HEAD_INTERNAL(j) = false;
                }
                // Minus the last segment of LB: fed by LB's structure outflow.
                if (uhs < 0) {
                    g.UP_FLOW_BOUNDARY(j) = true;
                    g.UP_STRUCTURE_FED(j) = true;
                    g.UP_INTERNAL_FLOW(j) = true;
                    // The sign is dropped, so -10 is stored as 10. A second call on the same model
                    // would no longer see the structure feed.
                    g.BR_UP_HEAD_SEG(j) = a;
                    g.UP_HEAD_BOUNDARY(j) = false;
                    for (std::int32_t mb = 1; mb <= d.NBRANCH; ++mb)
                        if (g.BR_LAST_SEG(mb) == a) {
                            g.BRANCH_LINK(mb) = j;
                            break;
                        }
                }
            }
        }

        g.DOWN_HEAD_INTERNAL(j) = dhs > 0;
        g.DOWN_HEAD_BOUNDARY(j) = dhs != 0;
        g.UP_HEAD_EXTERNAL(j) = g.BR_UP_HEAD_SEG(j) == -1;
        // A negative code other than -1 counts as a head boundary but is neither internal nor
        // external.
        g.DOWN_HEAD_EXTERNAL(j) = dhs == -1;
    }

    // Own indices, not the branch sweep: the current segments CUS are not set yet.
    for (std::int32_t w = 1; w <= d.NWBODY; ++w) {
        // A waterbody without branches keeps these values: no external head, and flat.
        bool external = false, flat = true;
        for (std::int32_t j = g.WB_FIRST_BRANCH(w); j <= g.WB_LAST_BRANCH(w); ++j) {
            if (g.UP_HEAD_EXTERNAL(j) || g.DOWN_HEAD_EXTERNAL(j)) external = true;
            if (g.BR_SLOPE(j) != 0.0) flat = false;
        }
        g.WB_EXTERNAL_HEAD(w) = external;
        g.WB_FLAT(w) = flat;
    }
}

// The slope is a tangent: 0.75 gives a drop of 0.6 and a factor of 0.8. A negative slope makes the
// drop negative but leaves the factor positive.
void branch_slope_terms(Model& m) {
    Grid& g = m.grid;
    for (std::int32_t j = 1; j <= m.dim.NBRANCH; ++j) {
        g.BR_SLOPE_ANGLE(j) = std::atan(g.BR_SLOPE(j));
        g.BR_SLOPE_DROP(j) = std::sin(g.BR_SLOPE_ANGLE(j));
        g.BR_SLOPE_FACTOR(j) = std::cos(g.BR_SLOPE_ANGLE(j));
    }
}

}  // namespace zv
