#include "hydraulics/gate_spillway_flows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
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
// Fraction of the upstream head over the sill that a gate opening must reach
// for the gate to run as a weir.
constexpr double kWeirOpeningRatio = 0.8;

// One element's ends as the start-up has linked them.
struct Ends {
    std::int32_t up_seg, down_seg;
    std::int32_t up_wb, up_br, down_wb, down_br;
    bool lateral;
};

// Surface at the centre of segment i of waterbody jw.
double centre_level(const Model& m, std::int32_t jw, std::int32_t i) {
    const Grid& g = m.grid;
    return centre_surface(g.LAYER_ELEVATION(g.KTWB(jw), i), m.hyd.Z(i), g.BR_SLOPE_FACTOR(g.WB_FIRST_BRANCH(jw)));
}

// HU at the centre of the upstream segment, or at its downstream face for an
// element placed at the downstream end; HD at the centre of the downstream
// segment, or at its upstream face when it is the first of its branch.
// Without a downstream segment HD is the fixed free-outfall level, or the
// crest (sill) where that lies lower, so that the free head is never taken
// from a level above the crest.
EndLevels levels(const Model& m, const Ends& e, double no_downstream) {
    const Grid& g = m.grid;
    EndLevels h;
    h.up = centre_level(m, e.up_wb, e.up_seg);
    if (!e.lateral) h.up = downstream_face_surface(h.up, g.BR_SLOPE_DROP(e.up_br), g.SEG_LENGTH(e.up_seg));
    if (e.down_seg == 0) {
        h.down = no_downstream;
    } else {
        h.down = centre_level(m, e.down_wb, e.down_seg);
        if (e.down_seg == g.BR_FIRST_SEG(e.down_br))
            h.down = upstream_face_surface(h.down, g.BR_SLOPE_DROP(e.down_br), g.SEG_LENGTH(e.down_seg));
    }
    return h;
}

// The submergence test for an element with a downstream segment and a
// submerged law, from the higher of the two bottom-layer tops and the
// velocity of the upstream surface layer.
bool submerged(const Model& m, const Ends& e, const EndLevels& h, double sub_coef) {
    if (e.down_seg == 0 || sub_coef == 0.0) return false;
    const Grid& g = m.grid;
    const double bottom = std::max(g.LAYER_ELEVATION(g.BOTTOM_LAYER(e.up_seg), e.up_seg),
                                   g.LAYER_ELEVATION(g.BOTTOM_LAYER(e.down_seg), e.down_seg));
    return runs_submerged(h, bottom, m.hyd.U(g.KTWB(e.up_wb), e.up_seg));
}

}  // namespace

double centre_surface(double surface_layer_top, double z, double slope_factor) {
    return surface_layer_top - z * slope_factor;
}

double downstream_face_surface(double centre, double slope_drop, double length) {
    return centre - slope_drop * length * 0.5;
}

double upstream_face_surface(double centre, double slope_drop, double length) {
    return centre + slope_drop * length * 0.5;
}

double signed_power_law(double coef, double head, double exponent) {
    return head >= 0.0 ? std::pow(head, exponent) * coef : -(std::pow(-head, exponent) * coef);
}

bool runs_submerged(const EndLevels& h, double bottom, double up_velocity) {
    const double depth = h.down - bottom;
    if (depth <= 0.0) return false;
    const double v = up_velocity;
    return depth / (v * v * kVelocityHeadFactor + h.up - bottom) > kSubmergedRatio;
}

bool spillway_passes_water(const SpillwayLaw& law, const EndLevels& h) {
    return h.down >= law.crest || h.up >= law.crest;
}

double spillway_flow(const SpillwayLaw& law, const EndLevels& h, bool submerged) {
    if (!spillway_passes_water(law, h)) return 0.0;
    if (submerged) return signed_power_law(law.sub_coef, h.up - h.down, law.sub_exp);
    const double head = h.up - std::max(law.crest, h.down);
    return signed_power_law(law.free_coef, head, law.free_exp);
}

bool gate_passes_water(const GateLaw& law, double opening, const EndLevels& h) {
    return opening != 0.0 && (h.down > law.sill || h.up > law.sill);
}

double gate_flow(const GateLaw& law, double opening, const EndLevels& h, bool submerged) {
    if (!gate_passes_water(law, opening, h)) return 0.0;
    const double sill = law.sill;
    // Free head over the sill, or over the tail water when it covers the sill.
    const double free_head = h.down > sill ? h.up - h.down : h.up - sill;
    const bool weir = law.weir_coef != 0.0 && kWeirOpeningRatio * (h.up - sill) <= opening;
    if (weir)
        return submerged ? signed_power_law(law.weir_sub_coef, h.up - h.down, law.weir_sub_exp)
                         : signed_power_law(law.weir_coef, free_head, law.weir_exp);
    if (submerged)
        return signed_power_law(law.sub_coef, h.up - h.down, law.sub_head_exp) *
               std::pow(opening, law.sub_open_exp);
    // Without a submerged law a non-zero opening exponent of that law is a
    // fixed tail-water elevation of the free law.
    const double head = (law.sub_coef == 0.0 && law.sub_open_exp != 0.0) ? h.up - law.sub_open_exp : free_head;
    return signed_power_law(law.free_coef, head, law.free_head_exp) * std::pow(opening, law.free_open_exp);
}

void SPILLWAY_FLOWS(Model& m) {
    HydraulicElements& el = m.elem;
    for (std::int32_t n = 1; n <= m.dim.NFAMS; ++n) {
        const Ends e{el.SPILLWAY_UP_SEG(n),    el.SPILLWAY_DOWN_SEG(n), el.SPILLWAY_UP_WB(n),
                     el.SPILLWAY_UP_BRANCH(n), el.SPILLWAY_DOWN_WB(n),  el.SPILLWAY_DOWN_BRANCH(n),
                     el.SPILLWAY_LATERAL(n)};
        SpillwayLaw law;
        law.crest = el.SPILLWAY_CREST(n);
        law.free_coef = el.SPILLWAY_FREE_COEF(n);
        law.free_exp = el.SPILLWAY_FREE_EXP(n);
        law.sub_coef = el.SPILLWAY_SUB_COEF(n);
        law.sub_exp = el.SPILLWAY_SUB_EXP(n);
        const EndLevels h = levels(m, e, std::min(kNoDownstreamSpillway, law.crest));
        // The bottoms and the velocity are read only for a spillway that passes water.
        const bool sub = spillway_passes_water(law, h) && submerged(m, e, h, law.sub_coef);
        el.SPILLWAY_FLOW(n) = spillway_flow(law, h, sub);
        // A free outfall never flows back.
        if (e.down_seg == 0) el.SPILLWAY_FLOW(n) = std::max(el.SPILLWAY_FLOW(n), 0.0);
    }
}

void GATE_FLOWS(Model& m) {
    HydraulicElements& el = m.elem;
    for (std::int32_t n = 1; n <= m.dim.NFAMG; ++n) {
        const double opening = el.GATE_SERIES(n);
        GateLaw law;
        law.sill = el.GATE_SILL(n);
        law.free_coef = el.GATE_FREE_COEF(n);
        law.free_head_exp = el.GATE_FREE_HEAD_EXP(n);
        law.free_open_exp = el.GATE_FREE_OPEN_EXP(n);
        law.sub_coef = el.GATE_SUB_COEF(n);
        law.sub_head_exp = el.GATE_SUB_HEAD_EXP(n);
        law.sub_open_exp = el.GATE_SUB_OPEN_EXP(n);
        law.weir_coef = el.GATE_WEIR_COEF(n);
        law.weir_exp = el.GATE_WEIR_EXP(n);
        law.weir_sub_coef = el.GATE_WEIR_SUB_COEF(n);
        law.weir_sub_exp = el.GATE_WEIR_SUB_EXP(n);
        // The ends of a closed gate are not read.
        EndLevels h;
        bool sub = false;
        if (opening != 0.0) {
            const Ends e{el.GATE_UP_SEG(n),    el.GATE_DOWN_SEG(n), el.GATE_UP_WB(n),
                         el.GATE_UP_BRANCH(n), el.GATE_DOWN_WB(n),  el.GATE_DOWN_BRANCH(n),
                         el.GATE_LATERAL(n)};
            h = levels(m, e, std::min(kNoDownstreamGate, law.sill));
            sub = gate_passes_water(law, opening, h) && submerged(m, e, h, law.sub_coef);
        }
        if (opening < 0.0)
            fatal(io::format("(A,I0,A,F0.3,A,F0.3,3A)",
                             {io::val("Gate "), io::val(n), io::val(": the gate opening on day "), io::val(m.run.JDAY),
                              io::val(" is "), io::val(opening),
                              io::val(" m; an opening must not be negative (gate file \""),
                              io::val(std::string_view(file_name(m.bnd.GATE_FILE.view()))), io::val("\")")}));
        el.GATE_FLOW(n) = gate_flow(law, opening, h, sub);
        if (el.GATE_DOWN_SEG(n) == 0) el.GATE_FLOW(n) = std::max(el.GATE_FLOW(n), 0.0);
    }
}

}  // namespace zv
