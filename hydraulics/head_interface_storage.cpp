/*
 * Gives the arrays of the head interface their extents from the model's dimensions, so m.dim must
 * be set before the call.
 */
#include "hydraulics/head_interface_storage.h"

#include "driver/state/model.h"
#include "driver/state/storage.h"

namespace zv {

void ALLOCATE_HEAD_INTERFACE(Model& m) {
    const StorageExtents n(m.dim);
    StorageAllocator a;
    HeadInterfaceStorage& h = m.head_interface;
    a(h.HEAD_ELEV_1, "HEAD_ELEV_1", n.NL);
    a(h.HEAD_ELEV_2, "HEAD_ELEV_2", n.NL);
    // Indexed by the numbers in ACTIVE_INDEX, not by position among the active ones, so N_ACTIVE
    // entries would not do.
    a(h.HEAD_CONC_SUM, "HEAD_CONC_SUM", n.NC);
    a(h.UP_HEAD_LINKED_FLOW, "UP_HEAD_LINKED_FLOW", n.NL, n.NS);
    a(h.DOWN_HEAD_LINKED_FLOW, "DOWN_HEAD_LINKED_FLOW", n.NL, n.NS);
    a(h.HEAD_LINKED_LOAD, "HEAD_LINKED_LOAD", n.NL, n.NS);
    a(h.UP_HEAD_WALK_SURFACE, "UP_HEAD_WALK_SURFACE", n.NB);
    a(h.DOWN_HEAD_WALK_SURFACE, "DOWN_HEAD_WALK_SURFACE", n.NB);
}

}  // namespace zv
