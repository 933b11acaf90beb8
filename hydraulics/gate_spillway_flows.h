// Flows of the spillways and gates between an upstream and a downstream
// segment, from the water levels at both ends: positive from the upstream to
// the downstream end, negative when the downstream end stands higher.
//
// The laws are free of the model: they take the levels of the two ends and
// the element's coefficients. SPILLWAY_FLOWS and GATE_FLOWS read the element
// tables and the levels from the model and call them.
#pragma once

namespace zv {

struct Model;

// Water levels at the two ends of an element, m.
struct EndLevels {
    double up = 0.0;    // HU
    double down = 0.0;  // HD; a fixed level below any crest without a downstream segment
};

// Surface at the centre of a segment: the top of its surface layer less the
// depression z times the slope factor of the waterbody's first branch.
double centre_surface(double surface_layer_top, double z, double slope_factor);

// A centre surface moved half a segment of the given length along a branch of
// the given drop per metre: down to the downstream face, up to the upstream
// face.
double downstream_face_surface(double centre, double slope_drop, double length);
double upstream_face_surface(double centre, double slope_drop, double length);

// coef x head^exponent with the sign of the head: -(coef x (-head)^exponent)
// for a negative head.
double signed_power_law(double coef, double head, double exponent);

// Whether the downstream depth over the higher of the two bottom-layer tops
// `bottom` exceeds 0.67 of the upstream energy head over it, the velocity
// head of the upstream surface velocity included:
//   (HD - Eb) / (V^2 / 2g + HU - Eb) > 0.67, with HD - Eb > 0.
// An element without a downstream segment or without a submerged law is
// never submerged; the callers leave the test out for it.
bool runs_submerged(const EndLevels& h, double bottom, double up_velocity);

struct SpillwayLaw {
    double crest = 0.0;
    double free_coef = 0.0, free_exp = 0.0;  // a1, b1
    double sub_coef = 0.0, sub_exp = 0.0;    // a2, b2; a2 = 0: never submerged
};

// Whether the water stands at or above the crest at either end.
bool spillway_passes_water(const SpillwayLaw& law, const EndLevels& h);

// Spillway flow, m^3/s: 0 with both levels below the crest; submerged
// a2 (HU - HD)^b2; free a1 h^b1 with h = HU - max(crest, HD); signed laws.
double spillway_flow(const SpillwayLaw& law, const EndLevels& h, bool submerged);

struct GateLaw {
    double sill = 0.0;
    double free_coef = 0.0, free_head_exp = 0.0, free_open_exp = 0.0;  // a1, b1, g1
    double sub_coef = 0.0, sub_head_exp = 0.0, sub_open_exp = 0.0;     // a2, b2, g2
    double weir_coef = 0.0, weir_exp = 0.0;                            // c1, d1; c1 = 0: no weir law
    double weir_sub_coef = 0.0, weir_sub_exp = 0.0;                    // c2, d2
};

// Whether the gate is open and the water stands above the sill at either end
// (the gate compares strictly).
bool gate_passes_water(const GateLaw& law, double opening, const EndLevels& h);

// Gate flow, m^3/s, for the opening B: 0 when closed or with both levels at
// or below the sill. Weir law when c1 != 0 and 0.8 (HU - sill) <= B:
// submerged c2 (HU - HD)^d2, free c1 h^d1. Gate law otherwise: submerged
// a2 (HU - HD)^b2 B^g2, free a1 h^b1 B^g1. The free head h is HU - sill, or
// HU - HD with the tail water above the sill; without a submerged law
// (a2 = 0) a non-zero g2 is instead a fixed tail-water level of the free gate
// law, h = HU - g2.
double gate_flow(const GateLaw& law, double opening, const EndLevels& h, bool submerged);

// SPILLWAY_FLOW(1..NFAMS) from the free and submerged spillway laws.
void SPILLWAY_FLOWS(Model& m);

// GATE_FLOW(1..NFAMG) from the gate or weir laws and the gate opening
// GATE_SERIES of the pass.
void GATE_FLOWS(Model& m);

}  // namespace zv
