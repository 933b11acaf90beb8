// The flow of every culvert (pipe) over one model step: the water levels at
// the two ends, whether any flow is possible, whether the lower end is held
// at critical depth (a free outfall), the barrel solution advanced over the
// step in sub-steps, and the time-mean flow of the step.
#pragma once

#include <cstdint>

#include "hydraulics/culvert_barrel.h"

namespace zv {

struct Model;

inline constexpr double kCulvertFirstStepFraction = 0.1;  // sub-step of the first step, fraction of DLT
inline constexpr double kCulvertEndTolerance = 0.0001;    // s
inline constexpr double kCulvertOverflowMargin = 0.001;   // m above the higher invert
inline constexpr double kCulvertLeastDepth = 0.02;        // m of the higher end over its invert
inline constexpr double kCulvertLeastFlow = 0.001;        // m^3/s for the first critical-depth test
inline constexpr double kCulvertFreeOutfall = -1.0;       // level of a missing downstream end, m
// More sub-steps than this in one step end the run (a speed out of all
// proportion to the barrel).
inline constexpr std::int32_t kCulvertMaxSubsteps = 1000000;

// Whether flow is possible between the levels: an open barrel, water above
// the higher invert by more than the margin at one end, and at least the
// least depth at the higher end over its own invert.
bool culvert_can_flow(const CulvertBarrel& b, double el_up, double el_down);

// Level of a free outfall: the fixed level of a missing downstream end, or
// the downstream invert where that lies lower, so that the outfall is never
// above the water it receives.
double free_outfall_level(double invert_down);

// End control of the sub-steps: with both ends at or above their crowns none;
// otherwise the lower end (downstream when el_up > el_down) is held at its
// invert plus critical depth when its depth is not above critical depth.
struct EndControl {
    bool critical = false;
    bool at_down = true;  // the controlled (lower) end is the downstream end
    double up = 0.0, down = 0.0;  // levels of the first sub-step
};
EndControl culvert_end_control(const CulvertBarrel& b, double el_up, double el_down, double flow);

// Critical depth of a flow in the barrel, held within the barrel: the search
// finds no root for a zero flow (or one the full section cannot carry
// critically) and returns a point up to many diameters above the crown, which
// as a controlled end level would put water where the barrel has none.
double controlled_critical_depth(double flow, double diameter);

// The length of the next sub-step: while nit = 0 the carried first-step
// value; otherwise the Courant step 0.8 dx / speed, shortened to the rest of
// the step when it exceeds it and to half the rest when two would exceed it.
// A zero speed takes the rest in one sub-step. A speed that is not finite
// is the caller's to report (the result is then not finite).
double culvert_substep(std::int32_t nit, double carried, double dx, double speed, double rest);

// CULVERT_FLOW(1..NFAMP) for the step DLT, with the tables, CULVERT_LAST_FLOW
// and CULVERT_DRY updated. A culvert without a downstream segment never
// returns a negative flow.
void CULVERT_FLOWS(Model& m, std::int32_t nit, double jday);

}  // namespace zv
