// Flows of the spillways and gates between an upstream and a downstream
// segment, from the water levels at both ends: positive from the upstream to
// the downstream end, negative when the downstream end stands higher.
#pragma once

namespace zv {

struct Model;

// SPILLWAY_FLOW(1..NFAMS) from the free and submerged spillway laws.
void SPILLWAY_FLOWS(Model& m);

// GATE_FLOW(1..NFAMG) from the gate or weir laws and the gate opening
// GATE_SERIES of the pass.
void GATE_FLOWS(Model& m);

}  // namespace zv
