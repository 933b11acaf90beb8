// The one call through which the heat and constituent passes transport a
// field over the current branch: the field named by the transport pointers
// (Model::trans, set by driver/state/views.h) is read through TRANS_Q and
// its new value written through TRANS_Q_NEW for the cells KT ..
// BOTTOM_LAYER(I), I = SEG_UP .. SEG_DOWN, of branch CUR_BR of waterbody
// CUR_WB: face values, explicit update with the per-cell sources of
// TRANS_SOURCE (and, with constituents on, the rates of TRANS_RATE times
// DLT), then the implicit vertical step.
#pragma once

namespace zv {

struct Model;

void transport_current_branch(Model& m);

}  // namespace zv
