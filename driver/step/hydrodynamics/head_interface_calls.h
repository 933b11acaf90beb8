// Where the hydrodynamics meets a branch of another waterbody across an
// internal head: the columns of a boundary cell filled from the other side,
// the momentum of a side branch that joins from there, the velocities of a
// head face, and the volumes that crossed the head. That exchange is not
// built yet: start-up refuses every deck that would need it
// (refuse_heads_between_waterbodies), so the call points below are never
// reached in a run; each does nothing.
#pragma once

namespace zv {

struct Model;

// Boundary cells (K, SEG_UP - 1) of CUR_BR from its upstream head segment in another waterbody.
inline void UPSTREAM_HEAD_COLUMNS(Model&) {}
// Boundary cells (K, SEG_DOWN + 1) of CUR_BR from its downstream head segment in another waterbody.
inline void DOWNSTREAM_HEAD_COLUMNS(Model&) {}
// Junction terms at face I of the upstream end of LINKED_BR, a branch of another waterbody.
inline void UPSTREAM_JUNCTION_MOMENTUM(Model&) {}
// Junction terms at face I of the downstream end of LINKED_BR, a branch of another waterbody.
inline void DOWNSTREAM_JUNCTION_MOMENTUM(Model&) {}
// Velocities U(K, SEG_UP - 1) of CUR_BR from the head segment in another waterbody.
inline void UPSTREAM_HEAD_VELOCITIES(Model&) {}
// Velocities of the downstream head face of CUR_BR from the head segment in another waterbody.
inline void DOWNSTREAM_HEAD_VELOCITIES(Model&) {}
// Last step's volumes across the upstream head of CUR_BR, out of its head segment in another waterbody.
inline void UPSTREAM_HEAD_LAYER_FLOWS(Model&) {}
// Last step's volumes across the downstream head of CUR_BR, into its head segment in another waterbody.
inline void DOWNSTREAM_HEAD_LAYER_FLOWS(Model&) {}

// Start-up check, after the branch connections: ends the run when the
// upstream end of a branch (internal head or chain link) or its downstream
// internal head names a segment of a branch in another waterbody. A side
// branch joins another branch only through such a head field, so this also
// covers every junction between waterbodies.
void refuse_heads_between_waterbodies(const Model& m);

}  // namespace zv
