#include "hydraulics/gate_spillway_flows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/state/model.h"

namespace zv {

namespace {

// 1 / (2 g): turns the upstream surface velocity into a velocity head.
constexpr double kVelocityHeadFactor = 0.0509683995922528;
// Downstream levels of an element that has no downstream segment.
constexpr double kNoDownstreamSpillway = -1.0;
constexpr double kNoDownstreamGate = -100.0;
// Ratio of the downstream depth to the upstream energy head above which an
// element runs submerged.
constexpr double kSubmergedRatio = 0.67;

// One element's ends as the start-up has linked them.
struct Ends {
    std::int32_t up_seg, down_seg;
    std::int32_t up_wb, up_br, down_wb, down_br;
    bool lateral;
};

struct Levels {
    double up = 0.0;
    double down = 0.0;
};

// Surface at the centre of segment i of waterbody jw.
double centre_level(const Model& m, std::int32_t jw, std::int32_t i) {
    const Grid& g = m.grid;
    return g.LAYER_ELEVATION(g.KTWB(jw), i) - m.hyd.Z(i) * g.BR_SLOPE_FACTOR(g.WB_FIRST_BRANCH(jw));
}

Levels levels(const Model& m, const Ends& e, double no_downstream) {
    const Grid& g = m.grid;
    Levels h;
    h.up = centre_level(m, e.up_wb, e.up_seg);
    if (!e.lateral) h.up -= g.BR_SLOPE_DROP(e.up_br) * g.SEG_LENGTH(e.up_seg) * 0.5;
    if (e.down_seg == 0) {
        h.down = no_downstream;
    } else {
        h.down = centre_level(m, e.down_wb, e.down_seg);
        if (e.down_seg == g.BR_FIRST_SEG(e.down_br))
            h.down += g.BR_SLOPE_DROP(e.down_br) * g.SEG_LENGTH(e.down_seg) * 0.5;
    }
    return h;
}

// The downstream depth over the higher of the two bottom-layer tops against
// the upstream energy head over it.
bool submerged(const Model& m, const Ends& e, const Levels& h, double sub_coef) {
    if (e.down_seg == 0 || sub_coef == 0.0) return false;
    const Grid& g = m.grid;
    const double eb = std::max(g.LAYER_ELEVATION(g.BOTTOM_LAYER(e.up_seg), e.up_seg),
                               g.LAYER_ELEVATION(g.BOTTOM_LAYER(e.down_seg), e.down_seg));
    const double depth = h.down - eb;
    if (depth <= 0.0) return false;
    const double v = m.hyd.U(g.KTWB(e.up_wb), e.up_seg);
    return depth / (v * v * kVelocityHeadFactor + h.up - eb) > kSubmergedRatio;
}

// coef x head^exp with the sign of the head.
double signed_law(double coef, double head, double exp) {
    return head >= 0.0 ? std::pow(head, exp) * coef : -(std::pow(-head, exp) * coef);
}

}  // namespace

void SPILLWAY_FLOWS(Model& m) {
    HydraulicElements& el = m.elem;
    for (std::int32_t n = 1; n <= m.dim.NFAMS; ++n) {
        const Ends e{el.SPILLWAY_UP_SEG(n),    el.SPILLWAY_DOWN_SEG(n), el.SPILLWAY_UP_WB(n),
                     el.SPILLWAY_UP_BRANCH(n), el.SPILLWAY_DOWN_WB(n),  el.SPILLWAY_DOWN_BRANCH(n),
                     el.SPILLWAY_LATERAL(n)};
        const Levels h = levels(m, e, kNoDownstreamSpillway);
        const double crest = el.SPILLWAY_CREST(n);
        if (!(h.down >= crest) && !(h.up >= crest)) {
            el.SPILLWAY_FLOW(n) = 0.0;
        } else if (submerged(m, e, h, el.SPILLWAY_SUB_COEF(n))) {
            el.SPILLWAY_FLOW(n) = signed_law(el.SPILLWAY_SUB_COEF(n), h.up - h.down, el.SPILLWAY_SUB_EXP(n));
        } else {
            const double head = h.up - std::max(crest, h.down);
            el.SPILLWAY_FLOW(n) = signed_law(el.SPILLWAY_FREE_COEF(n), head, el.SPILLWAY_FREE_EXP(n));
        }
    }
}

void GATE_FLOWS(Model& m) {
    HydraulicElements& el = m.elem;
    for (std::int32_t n = 1; n <= m.dim.NFAMG; ++n) {
        const double opening = el.GATE_SERIES(n);
        if (opening == 0.0) {
            el.GATE_FLOW(n) = 0.0;
            continue;
        }
        const Ends e{el.GATE_UP_SEG(n),    el.GATE_DOWN_SEG(n), el.GATE_UP_WB(n),
                     el.GATE_UP_BRANCH(n), el.GATE_DOWN_WB(n),  el.GATE_DOWN_BRANCH(n),
                     el.GATE_LATERAL(n)};
        const Levels h = levels(m, e, kNoDownstreamGate);
        const double sill = el.GATE_SILL(n);
        if (!(h.down > sill) && !(h.up > sill)) {
            el.GATE_FLOW(n) = 0.0;
            continue;
        }
        const bool sub = submerged(m, e, h, el.GATE_SUB_COEF(n));
        // Free head over the sill, or over the tail water when it covers the sill.
        const double free_head = h.down > sill ? h.up - h.down : h.up - sill;
        const bool weir = el.GATE_WEIR_COEF(n) != 0.0 && 0.8 * (h.up - sill) <= opening;
        if (weir) {
            el.GATE_FLOW(n) = sub ? signed_law(el.GATE_WEIR_SUB_COEF(n), h.up - h.down, el.GATE_WEIR_SUB_EXP(n))
                                  : signed_law(el.GATE_WEIR_COEF(n), free_head, el.GATE_WEIR_EXP(n));
        } else if (sub) {
            el.GATE_FLOW(n) = signed_law(el.GATE_SUB_COEF(n), h.up - h.down, el.GATE_SUB_HEAD_EXP(n)) *
                              std::pow(opening, el.GATE_SUB_OPEN_EXP(n));
        } else {
            // Without a submerged law a non-zero opening exponent of that law is a
            // fixed tail-water elevation of the free law.
            const double head = (el.GATE_SUB_COEF(n) == 0.0 && el.GATE_SUB_OPEN_EXP(n) != 0.0)
                                    ? h.up - el.GATE_SUB_OPEN_EXP(n)
                                    : free_head;
            el.GATE_FLOW(n) = signed_law(el.GATE_FREE_COEF(n), head, el.GATE_FREE_HEAD_EXP(n)) *
                              std::pow(opening, el.GATE_FREE_OPEN_EXP(n));
        }
    }
}

}  // namespace zv
