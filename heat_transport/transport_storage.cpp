/*
 * Gives the work arrays of the transport storage their extents and names, taking the sizes from
 * the model's dimension counts, and then zeroes a flux array that belongs to the hydrodynamic
 * state. Arrays of one shape are listed together as pairs of address and name and go through a
 * single allocator call, so a shape is stated once per group. The dimension counts must be set
 * before the call, since the extents are built from them first.
 */
#include "heat_transport/transport_storage.h"

#include <utility>

#include "driver/state/model.h"
#include "driver/state/storage.h"

namespace zv {

void ALLOCATE_TRANSPORT_ARRAYS(Model& m) {
    const StorageExtents n(m.dim);
    const Extent two = Extent::fixed(2);
    StorageAllocator a;
    TransportStorage& t = m.transport;
    // The leading std::pair fixes the element type of the whole list, so the braced entries after
    // it must point to arrays of that same type. Each pair holds an address, so the copy made by
    // the loop still reaches the member of t.
    for (auto [array, name] : {std::pair{&t.QH_UP_SQ, "QH_UP_SQ"}, {&t.QH_LIN_UP, "QH_LIN_UP"},
                               {&t.QH_LIN_DOWN, "QH_LIN_DOWN"}, {&t.QH_DEN_FAR, "QH_DEN_FAR"},
                               {&t.QH_DEN_UP, "QH_DEN_UP"}, {&t.QH_DEN_DOWN, "QH_DEN_DOWN"},
                               {&t.QH_NUM_FAR, "QH_NUM_FAR"}, {&t.QH_NUM_UP, "QH_NUM_UP"},
                               {&t.QH_NUM_DOWN, "QH_NUM_DOWN"}, {&t.QH_GRAD_FAR, "QH_GRAD_FAR"},
                               {&t.QH_GRAD_UP, "QH_GRAD_UP"}, {&t.QH_GRAD_DOWN, "QH_GRAD_DOWN"}})
        a(*array, name, n.NL, n.NS, two);
    for (auto [array, name] : {std::pair{&t.QH_CURV_RATIO, "QH_CURV_RATIO"},
                               {&t.QH_CURV_NEXT, "QH_CURV_NEXT"}, {&t.QH_CURV_SELF, "QH_CURV_SELF"},
                               {&t.QH_CURV_PREV, "QH_CURV_PREV"}})
        a(*array, name, n.NS);
    // Here the extent of two is the middle index, not the last as in the QH group above.
    for (auto [array, name] : {std::pair{&t.QV_UP_SQ, "QV_UP_SQ"}, {&t.QV_LIN_UP, "QV_LIN_UP"},
                               {&t.QV_LIN_DOWN, "QV_LIN_DOWN"}, {&t.QV_DEN_FAR, "QV_DEN_FAR"},
                               {&t.QV_DEN_UP, "QV_DEN_UP"}, {&t.QV_DEN_DOWN, "QV_DEN_DOWN"},
                               {&t.QV_NUM_FAR, "QV_NUM_FAR"}, {&t.QV_NUM_UP, "QV_NUM_UP"},
                               {&t.QV_NUM_DOWN, "QV_NUM_DOWN"}})
        a(*array, name, n.NL, two, n.NW);
    for (auto [array, name] : {std::pair{&t.QV_CENTRE_DIST, "QV_CENTRE_DIST"},
                               {&t.QV_CURV_RATIO, "QV_CURV_RATIO"}, {&t.QV_CURV_NEXT, "QV_CURV_NEXT"},
                               {&t.QV_CURV_SELF, "QV_CURV_SELF"}, {&t.QV_CURV_PREV, "QV_CURV_PREV"}})
        a(*array, name, n.NL, n.NW);
    // The QV_FACE_W arrays take NS as second extent, unlike the QV groups above, which use NW.
    for (auto [array, name] :
         {std::pair{&t.QH_CENTRE_DIST, "QH_CENTRE_DIST"}, {&t.QH_FACE_W_FAR, "QH_FACE_W_FAR"},
          {&t.QH_FACE_W_UP, "QH_FACE_W_UP"}, {&t.QH_FACE_W_DOWN, "QH_FACE_W_DOWN"},
          {&t.QH_DIFF_W_FAR, "QH_DIFF_W_FAR"}, {&t.QH_DIFF_W_UP, "QH_DIFF_W_UP"},
          {&t.QH_DIFF_W_DOWN, "QH_DIFF_W_DOWN"}, {&t.QV_FACE_W_FAR, "QV_FACE_W_FAR"},
          {&t.QV_FACE_W_UP, "QV_FACE_W_UP"}, {&t.QV_FACE_W_DOWN, "QV_FACE_W_DOWN"},
          {&t.VERT_FLUX, "VERT_FLUX"}, {&t.TRI_LOWER, "TRI_LOWER"}, {&t.TRI_DIAG, "TRI_DIAG"},
          {&t.TRI_UPPER, "TRI_UPPER"}, {&t.TRI_RHS, "TRI_RHS"}, {&t.TRI_PIVOT, "TRI_PIVOT"},
          {&t.TRI_EXCHANGE, "TRI_EXCHANGE"}, {&t.TRI_CARRY, "TRI_CARRY"}, {&t.TRI_FACTOR, "TRI_FACTOR"}})
        a(*array, name, n.NL, n.NS);
    a(t.TRI_GAMMA, "TRI_GAMMA", n.NL);
    a(t.FACE_TERMS_H, "FACE_TERMS_H", n.NL);
    a(t.FACE_TERMS_V, "FACE_TERMS_V", n.NL);
    a(t.COLUMN_FACTOR, "COLUMN_FACTOR", n.NL);
    a(t.FIELD_FLUX_BEFORE, "FIELD_FLUX_BEFORE", n.NL, n.NC);
    a(t.FIELD_FLUX_AFTER, "FIELD_FLUX_AFTER", n.NL, n.NC);
    // NC comes first here, so the subscripts run in the opposite order to the two FIELD_FLUX
    // arrays.
    a(t.FIELD_CHANGE, "FIELD_CHANGE", n.NC, n.NL);
    a(t.FIELD_SWEEP, "FIELD_SWEEP", n.NC, n.NL);

    // Not allocated above: fill only sets values, so this array must already have its extents.
    m.hyd.HORIZ_FLUX.fill(0.0);
}

}  // namespace zv
