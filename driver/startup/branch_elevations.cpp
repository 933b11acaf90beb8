#include "driver/startup/branch_elevations.h"

#include <string>
#include <string_view>

#include "driver/core/fatal.h"
#include "driver/core/message_text.h"
#include "driver/startup/branch_connections.h"
#include "driver/state/model.h"

namespace zv {

namespace {


// Every loop of the walk stays inside the arrays: each waterbody holds at
// least one branch of the grid, each branch at least one segment, with a
// boundary segment before and after it that is still a segment of the grid.
void check_branch_ranges(const Model& m) {
    const Grid& g = m.grid;
    const Dimensions& d = m.dim;
    for (std::int32_t jw = 1; jw <= d.NWBODY; ++jw) {
        const std::int32_t f = g.WB_FIRST_BRANCH(jw), l = g.WB_LAST_BRANCH(jw);
        if (f < 1 || l > d.NBRANCH || f > l)
            (control_item("R008", "waterbody", jw)
             << "first branch " << f << ", last branch " << l
             << "; expected 1 <= first <= last <= NBRANCH = " << d.NBRANCH)
                .stop();
    }
    for (std::int32_t jb = 1; jb <= d.NBRANCH; ++jb) {
        const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
        if (us - 1 < 1 || ds + 1 > d.NSEGMENT || us > ds)
            (control_item("R007", "branch", jb)
             << "first segment " << us << ", last segment " << ds
             << "; expected 2 <= first <= last <= NSEGMENT - 1 = " << d.NSEGMENT - 1
             << ", so that the boundary segments first - 1 and last + 1 lie in the grid")
                .stop();
    }
}

// The first waterbody whose branch range holds branch jb (the ranges are
// checked to lie in the grid, and the walk only asks for branches of one).
std::int32_t waterbody_of(const Model& m, std::int32_t jb) {
    if (const std::int32_t jw = waterbody_of_branch(m, jb); jw != 0) return jw;
    (Message() << "branch " << jb << " belongs to no waterbody of the control file (R008)").stop();
}

// Layer rule: the layers above the bottom reference of segment i on branch jb.
void column(Model& m, std::int32_t jw, std::int32_t jb, std::int32_t i) {
    Grid& g = m.grid;
    const double c = g.BR_SLOPE_FACTOR(jb);
    for (std::int32_t k = m.dim.NLAYER - 1; k >= 1; --k)
        g.LAYER_ELEVATION(k, i) = g.LAYER_ELEVATION(k + 1, i) + g.LAYER_THICKNESS(k, jw) * c;
}

// Bottom reference of segment i from its downstream neighbour i + 1: higher
// by the slope drop over half the two lengths.
void step_upstream(Model& m, std::int32_t jb, std::int32_t i) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    g.LAYER_ELEVATION(nl, i) = g.LAYER_ELEVATION(nl, i + 1) +
                               0.5 * (g.SEG_LENGTH(i) + g.SEG_LENGTH(i + 1)) * g.BR_SLOPE_DROP(jb);
}

// Bottom reference of segment i from its upstream neighbour i - 1.
void step_downstream(Model& m, std::int32_t jb, std::int32_t i) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    g.LAYER_ELEVATION(nl, i) = g.LAYER_ELEVATION(nl, i - 1) -
                               0.5 * (g.SEG_LENGTH(i) + g.SEG_LENGTH(i - 1)) * g.BR_SLOPE_DROP(jb);
}

// A waterbody without slope: one column over its whole segment range,
// boundary segments and segments between branches included.
void level_columns(Model& m, std::int32_t jw) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    const std::int32_t first = g.BR_FIRST_SEG(g.WB_FIRST_BRANCH(jw)) - 1;
    const std::int32_t last = g.BR_LAST_SEG(g.WB_LAST_BRANCH(jw)) + 1;
    for (std::int32_t i = first; i <= last; ++i) {
        g.LAYER_ELEVATION(nl, i) = g.WB_BOTTOM_ELEVATION(jw);
        for (std::int32_t k = nl - 1; k >= 1; --k)
            g.LAYER_ELEVATION(k, i) = g.LAYER_ELEVATION(k + 1, i) + g.LAYER_THICKNESS(k, jw);
    }
}

// Branch jb from its downstream end, starting from the bottom placed on the
// boundary segment after it.
void walk_from_downstream_end(Model& m, std::int32_t jw, std::int32_t jb) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
    g.LAYER_ELEVATION(nl, ds) = g.LAYER_ELEVATION(nl, ds + 1);
    column(m, jw, jb, ds);
    for (std::int32_t i = ds - 1; i >= us; --i) {
        step_upstream(m, jb, i);
        column(m, jw, jb, i);
    }
}

// Branch jb from its upstream end, starting from the bottom placed on the
// boundary segment before it.
void walk_from_upstream_end(Model& m, std::int32_t jw, std::int32_t jb) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
    g.LAYER_ELEVATION(nl, us) = g.LAYER_ELEVATION(nl, us - 1);
    column(m, jw, jb, us);
    for (std::int32_t i = us + 1; i <= ds; ++i) {
        step_downstream(m, jb, i);
        column(m, jw, jb, i);
    }
}

std::string branch_list(const Model& m, std::int32_t jw, bool placed) {
    std::string s;
    for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb) {
        if ((m.grid.BR_LEVELS_SET(jb) == 1) != placed) continue;
        if (!s.empty()) s += ", ";
        s += std::to_string(jb);
    }
    return s;
}

[[noreturn]] void unreached_branches(const Model& m, std::int32_t jw) {
    const std::string left = branch_list(m, jw, false);
    const bool one = left.find(',') == std::string::npos;
    (control_item("R008", "waterbody", jw)
     << (one ? "branch " : "branches ") << left << (one ? " is" : " are")
     << " joined to none of the branches " << branch_list(m, jw, true)
     << " reached from the reference branch " << m.grid.WB_REFERENCE_BRANCH(jw)
     << "; every branch of a sloped waterbody must be reached through the upstream or"
        " downstream head segments of the branch records (R007)")
        .stop();
}

// The walk of a sloped waterbody: the reference branch first, then each
// branch that the link search finds, each walked as its link says.
void walk_waterbody(Model& m, std::int32_t jw) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    const std::int32_t f = g.WB_FIRST_BRANCH(jw), l = g.WB_LAST_BRANCH(jw);
    const std::int32_t n = l - f + 1;
    const std::int32_t d = g.WB_REFERENCE_BRANCH(jw);
    if (d < f || d > l)
        (control_item("R008", "waterbody", jw)
         << "reference branch " << d << "; expected one of the waterbody's branches " << f << " to "
         << l)
            .stop();

    g.LAYER_ELEVATION(nl, g.BR_LAST_SEG(d) + 1) = g.WB_BOTTOM_ELEVATION(jw);
    g.BR_LEVELS_SET(d) = 1;
    BranchWalk walk;
    walk.branch = d;
    walk.BR_DONE_COUNT = 1;

    for (;;) {
        const std::int32_t jb = walk.branch;
        if (walk.ENTRY_AT_JUNCTION) {
            BRANCH_LEVELS_FROM_JOIN(m, jb, walk.LINKED_BR);
            walk.ENTRY_AT_JUNCTION = false;
        } else if (walk.ENTRY_AT_UPSTREAM_END) {
            walk_from_upstream_end(m, jw, jb);
            walk.ENTRY_AT_UPSTREAM_END = false;
        } else {
            walk_from_downstream_end(m, jw, jb);
        }
        // A branch entered at a junction gets its boundary columns by the
        // same rule as one walked from an end, so that no boundary segment
        // of a sloped waterbody is left without elevations.
        BRANCH_END_LEVELS(m, jb);

        if (walk.BR_DONE_COUNT == n) return;
        if (!NEXT_CONNECTED_BRANCH(m, jw, walk)) unreached_branches(m, jw);
    }
}

}  // namespace

void BRANCH_END_LEVELS(Model& m, std::int32_t jb) {
    Grid& g = m.grid;
    const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
    const double s = g.BR_SLOPE_DROP(jb);
    for (std::int32_t k = m.dim.NLAYER; k >= 1; --k) {
        g.LAYER_ELEVATION(k, us - 1) = g.UP_HEAD_BOUNDARY(jb)
                                           ? g.LAYER_ELEVATION(k, us) + s * g.SEG_LENGTH(us)
                                           : g.LAYER_ELEVATION(k, us);
        g.LAYER_ELEVATION(k, ds + 1) = g.DOWN_HEAD_BOUNDARY(jb)
                                           ? g.LAYER_ELEVATION(k, ds) - s * g.SEG_LENGTH(ds)
                                           : g.LAYER_ELEVATION(k, ds);
    }
}

void BRANCH_LEVELS_FROM_JOIN(Model& m, std::int32_t jb, std::int32_t linked_br) {
    const Grid& g = m.grid;
    const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
    const std::int32_t s = g.BR_UP_HEAD_SEG(linked_br);
    const std::int32_t w = waterbody_of(m, jb);
    column(m, w, jb, s);
    for (std::int32_t i = s + 1; i <= ds; ++i) {
        step_downstream(m, jb, i);
        column(m, w, jb, i);
    }
    for (std::int32_t i = s - 1; i >= us; --i) {
        step_upstream(m, jb, i);
        column(m, w, jb, i);
    }
}

bool NEXT_CONNECTED_BRANCH(Model& m, std::int32_t jw, BranchWalk& walk) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    const std::int32_t f = g.WB_FIRST_BRANCH(jw), l = g.WB_LAST_BRANCH(jw);
    auto el = [&](std::int32_t i) -> double& { return g.LAYER_ELEVATION(nl, i); };
    auto len = [&](std::int32_t i) { return g.SEG_LENGTH(i); };

    for (std::int32_t c = f; c <= l; ++c) {
        if (g.BR_LEVELS_SET(c) == 1) continue;
        const std::int32_t first_c = g.BR_FIRST_SEG(c), last_c = g.BR_LAST_SEG(c);
        const std::int32_t uhs_c = g.BR_UP_HEAD_SEG(c), dhs_c = g.BR_DOWN_HEAD_SEG(c);
        const double s_c = g.BR_SLOPE_DROP(c);
        for (std::int32_t w = f; w <= l; ++w) {
            if (g.BR_LEVELS_SET(w) != 1) continue;
            const std::int32_t first_w = g.BR_FIRST_SEG(w), last_w = g.BR_LAST_SEG(w);
            const std::int32_t uhs_w = g.BR_UP_HEAD_SEG(w);
            const double s_w = g.BR_SLOPE_DROP(w);
            bool linked = true;
            if (first_w <= dhs_c && dhs_c <= last_w) {
                // The downstream end of c flows into a segment of w.
                el(last_c + 1) = el(dhs_c) + 0.5 * (len(last_c) + len(dhs_c)) * s_c;
            } else if (uhs_w == last_c) {
                // w begins at the last segment of c.
                el(last_c + 1) = el(first_w) + 0.5 * (len(first_w) * s_w + len(last_c) * s_c);
            } else if (first_c <= uhs_w && uhs_w < last_c) {
                // w begins at another segment of c: c is walked from there.
                el(uhs_w) = el(first_w) + 0.5 * len(first_w) * s_w;
                walk.ENTRY_AT_JUNCTION = true;
            } else if (first_w <= uhs_c && uhs_c <= last_w) {
                // c begins at a segment of w: c is walked from its first segment.
                el(first_c - 1) = el(uhs_c) - 0.5 * len(first_c) * s_c;
                walk.ENTRY_AT_UPSTREAM_END = true;
            } else {
                linked = false;
            }
            if (linked) {
                g.BR_LEVELS_SET(c) = 1;
                ++walk.BR_DONE_COUNT;
                walk.LINKED_BR = w;
                walk.branch = c;
                return true;
            }
        }
    }
    return false;
}

void BRANCH_LAYER_ELEVATIONS(Model& m) {
    check_branch_ranges(m);
    Grid& g = m.grid;
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) g.BR_LEVELS_SET(jb) = 0;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        if (g.WB_FLAT(jw))
            level_columns(m, jw);
        else
            walk_waterbody(m, jw);
    }
}

}  // namespace zv
