/*
 * Gives the kinetics arrays their extents from the model dimensions, layer by segment for the cell
 * fields and with a third extent where a value is kept per algal or epiphyton group.
 */
#include "kinetics/kinetics_storage.h"

#include <utility>

#include "driver/state/model.h"
#include "driver/state/storage.h"

namespace zv {

void ALLOCATE_KINETIC_ARRAYS(Model& m) {
    const StorageExtents n(m.dim);
    StorageAllocator a;
    KineticsStorage& k = m.kinetics;
    // The pairs hold pointers, so the allocator works on the members themselves and not on copies.
    // The first entry spells out the pair type, which the braced entries after it follow.
    for (auto [array, name] :
         {std::pair{&k.ORGANIC_TMULT, "ORGANIC_TMULT"}, {&k.NITRIFICATION_TMULT, "NITRIFICATION_TMULT"},
          {&k.DENITRIFICATION_TMULT, "DENITRIFICATION_TMULT"}, {&k.SEDIMENT_TMULT, "SEDIMENT_TMULT"},
          {&k.PO4_CBOD_RELEASE, "PO4_CBOD_RELEASE"}, {&k.NH4_CBOD_RELEASE, "NH4_CBOD_RELEASE"},
          {&k.TIC_CBOD_RELEASE, "TIC_CBOD_RELEASE"}, {&k.DOM_SUM, "DOM_SUM"},
          {&k.POM_SUM, "POM_SUM"}})
        a(*array, name, n.NL, n.NS);
    a(k.ALG_TMULT_RISE, "ALG_TMULT_RISE", n.NL, n.NS, n.NAL);
    a(k.ALG_TMULT_FALL, "ALG_TMULT_FALL", n.NL, n.NS, n.NAL);
    a(k.ALG_TMULT, "ALG_TMULT", n.NL, n.NS, n.NAL);
    // Rise and fall are stored apart from EPI_TMULT because epiphyton mortality uses their
    // difference.
    a(k.EPI_TMULT_RISE, "EPI_TMULT_RISE", n.NL, n.NS, n.NEP);
    a(k.EPI_TMULT_FALL, "EPI_TMULT_FALL", n.NL, n.NS, n.NEP);
    a(k.EPI_TMULT, "EPI_TMULT", n.NL, n.NS, n.NEP);
}

}  // namespace zv
