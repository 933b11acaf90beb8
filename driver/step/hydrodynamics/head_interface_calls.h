// Where the step meets a branch of another waterbody across an internal
// head: the columns of a boundary cell filled from the other side, the
// momentum of a side branch that joins from there, the velocities of a
// chain-linked head face, the volumes that crossed the head, and the heat
// and mass they carried. Each call point reads the current indices the
// driver has set and hands views to the kernels of
// hydraulics/head_interface.h.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// The first branch whose active range CUS .. BR_LAST_SEG holds segment d, 0
// when there is none; the branch is also left in LINKED_BR. The active
// ranges move when segments are removed or added, so every head operation
// searches again when it runs (a segment subtraction may have moved the
// range since the last search); a head segment that has dropped out of
// every active range ends the run (linked_branch_or_stop).
std::int32_t find_linked_branch(Model& m, std::int32_t d);

// find_linked_branch, ending the run with a message naming branch jb and
// its head segment d when no active range holds d.
std::int32_t linked_branch_or_stop(Model& m, std::int32_t jb, std::int32_t d, const char* end);

// Boundary cells (K, SEG_UP - 1) of CUR_BR from its upstream head segment in another waterbody.
void UPSTREAM_HEAD_COLUMNS(Model& m);
// Boundary cells (K, SEG_DOWN + 1) of CUR_BR from its downstream head segment in another waterbody.
void DOWNSTREAM_HEAD_COLUMNS(Model& m);
// Junction terms at face I of the upstream end of LINKED_BR, a branch of
// another waterbody, at the angle JUNCTION_ANGLE; I is left as it is.
void UPSTREAM_JUNCTION_MOMENTUM(Model& m);
// Junction terms at face I of the downstream end of LINKED_BR, a branch of another waterbody.
void DOWNSTREAM_JUNCTION_MOMENTUM(Model& m);
// Velocities U(K, SEG_UP - 1) of CUR_BR, chain-linked to a segment in another waterbody.
void UPSTREAM_HEAD_VELOCITIES(Model& m);
// Last step's volumes across the upstream head of CUR_BR, out of its head segment in another waterbody.
void UPSTREAM_HEAD_LAYER_FLOWS(Model& m);
// Last step's volumes across the downstream head of CUR_BR, into its head segment in another waterbody.
void DOWNSTREAM_HEAD_LAYER_FLOWS(Model& m);

// What crossed the upstream head face of CUR_BR in the last accepted step,
// `loads` per layer of CUR_BR's face (the heat or mass of each layer, the
// quantity times m3), taken out of `source` at its head segment in another
// waterbody, each layer's load shared out over the linked layers as its
// volume is by the layer flows. So the linked segment gives up exactly what
// the face took in, as across a head within one waterbody. The heat pass
// passes HEAD_LBR_6 of the branch and HEAT_SOURCE; the constituent pass the
// slice of HEAD_LCBR_2 of the constituent and of CONC_SOURCE_B.
void UPSTREAM_HEAD_TRANSPORT(Model& m, const View<const double, 1>& loads, View<double, 2> source);
// The same across the downstream head (HEAD_LBR_8, HEAD_LCBR_4), added to
// `source` at the head segment.
void DOWNSTREAM_HEAD_TRANSPORT(Model& m, const View<const double, 1>& loads, View<double, 2> source);

// Start-up check, after the branch connections: every head that joins a
// branch of another waterbody (an internal head or a chain link) must name
// a segment inside the active range of some branch; otherwise the run ends
// with a message naming the branch and its head segment.
void check_heads_between_waterbodies(Model& m);

}  // namespace zv
