#include "driver/step/hydrodynamics/head_interface_calls.h"

#include <cstdint>
#include <string_view>

#include "driver/core/message_text.h"
#include "driver/startup/branch_connections.h"
#include "driver/state/model.h"

namespace zv {

namespace {

// The faces at which a side branch can join branch cb: I_FIRST .. I_LAST - 1
// of any upstream segment cb may have during the run.
bool at_a_face_of(const Grid& g, std::int32_t cb, std::int32_t s) {
    const std::int32_t first = g.UP_HEAD_BOUNDARY(cb) ? g.BR_FIRST_SEG(cb) - 1 : g.BR_FIRST_SEG(cb);
    const std::int32_t last = g.DOWN_HEAD_BOUNDARY(cb) ? g.BR_LAST_SEG(cb) : g.BR_LAST_SEG(cb) - 1;
    return first <= s && s <= last;
}

// A branch of a waterbody other than jw that segment s belongs to or joins
// at one of its faces; 0 when there is none.
std::int32_t branch_elsewhere(const Model& m, std::int32_t jw, std::int32_t s) {
    const std::int32_t owner = branch_of_segment(m, s);
    if (owner != 0 && waterbody_of_branch(m, owner) != jw) return owner;
    for (std::int32_t cb = 1; cb <= m.dim.NBRANCH; ++cb)
        if (waterbody_of_branch(m, cb) != jw && at_a_face_of(m.grid, cb, s)) return cb;
    return 0;
}

[[noreturn]] void refuse(const Model& m, std::int32_t jb, std::int32_t jw, std::string_view end,
                         std::int32_t s, std::string_view kind, std::int32_t lb) {
    (control_item("R007", "branch", jb)
     << "the " << end << " head segment " << s << kind << " joins branch " << lb << " of waterbody "
     << waterbody_of_branch(m, lb) << ", and the branch lies in waterbody " << jw
     << "; heads between waterbodies are not supported yet")
        .stop();
}

}  // namespace

void refuse_heads_between_waterbodies(const Model& m) {
    const Grid& g = m.grid;
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) {
        const std::int32_t jw = waterbody_of_branch(m, jb);
        const std::int32_t uhs = g.BR_UP_HEAD_SEG(jb), dhs = g.BR_DOWN_HEAD_SEG(jb);
        // A plain structure-fed link names the feeding branch but exchanges
        // nothing across a head.
        if (uhs > 0 && (g.UP_HEAD_INTERNAL(jb) || g.UP_CHAIN_LINK(jb)))
            if (const std::int32_t lb = branch_elsewhere(m, jw, uhs))
                refuse(m, jb, jw, "upstream", uhs, g.UP_CHAIN_LINK(jb) ? " (a chain link)" : "",
                       lb);
        if (dhs > 0)
            if (const std::int32_t lb = branch_elsewhere(m, jw, dhs))
                refuse(m, jb, jw, "downstream", dhs, "", lb);
    }
}

}  // namespace zv
