// Private storage of the internal-head interface between waterbodies
// (hydraulics/). The model holds it as Model::head_interface; the interface
// allocates it (ALLOCATE_HEAD_INTERFACE, hydraulics/head_interface_storage.h).
#pragma once

#include "driver/core/array.h"

namespace zv {

struct HeadInterfaceStorage {
    Array<double, 1> HEAD_ELEV_1;    // per layer: layer tops of one column of the operation at hand
    Array<double, 1> HEAD_ELEV_2;    // per layer: layer tops of the other column
    Array<double, 1> HEAD_CONC_SUM;  // per constituent: area-weighted concentration sums
    // Layer x segment: flow of each layer of a linked segment through an
    // upstream or downstream internal head, m^3/s. (The driver's own
    // UP_HEAD_FLOW and DOWN_HEAD_FLOW are per layer and branch.)
    Array<double, 2> UP_HEAD_LINKED_FLOW;
    Array<double, 2> DOWN_HEAD_LINKED_FLOW;
    // The face loads of the last step shared out over the linked layers
    // (layer x segment), written as the loads are carried across.
    Array<double, 2> HEAD_LINKED_LOAD;
    // Per branch: the top of the current column at the head face when the
    // layer flows of the step were shared out, so that the loads are shared
    // out over the same pieces later in the step, after the surface moved.
    Array<double, 1> UP_HEAD_WALK_SURFACE;
    Array<double, 1> DOWN_HEAD_WALK_SURFACE;
};

}  // namespace zv
