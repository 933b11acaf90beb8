// Stand-in for the transport of the current branch until the advection and
// diffusion scheme is in place: first-order upwind advection through the
// faces inside the branch and the interfaces between layers, and the
// explicit sources; no diffusion. The flows through the branch's ends are
// in the sources already (inflow, outflow and head terms of the heat and
// constituent passes), except the downstream face of a branch that
// continues into another branch of its waterbody, which is advected here.
// Each cell's content changes by what the faces carry and its source,
//   q_new V_new = q V_old + DLT (sum of face fluxes + source),
// V_old and V_new its volume at the start and at the end of the step (they
// differ in the surface cell only): the content of the branch changes by
// exactly the sources and the end fluxes, and a uniform field with sources
// at its own value stays uniform as far as the flows keep the volumes.
#include "heat_transport/transport_call.h"

#include "driver/state/model.h"

namespace zv {

void transport_current_branch(Model& m) {
    const RunControl& r = m.run;
    const Grid& g = m.grid;
    const Hydrodynamics& h = m.hyd;
    const View<const double, 2> q = m.trans.TRANS_Q;
    const View<const double, 2> source = m.trans.TRANS_SOURCE;
    View<double, 2> q_new = m.trans.TRANS_Q_NEW;
    const std::int32_t kt = r.KT, su = r.SEG_UP, sd = r.SEG_DOWN, jb = r.CUR_BR;
    const double dlt = r.DLT;
    const bool down_face = g.DOWN_HEAD_INTERNAL(jb) && !g.DOWN_HEAD_BOUNDARY(jb);

    // Content at the start of the step plus the sources.
    for (std::int32_t i = su; i <= sd; ++i) {
        const double length = g.SEG_LENGTH(i);
        q_new(kt, i) = q(kt, i) * g.SURFACE_AREA(i) * length + source(kt, i) * dlt;
        for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k)
            q_new(k, i) = q(k, i) * g.CELL_AREA(k, i) * length + source(k, i) * dlt;
    }
    // Horizontal faces: the face between i and i + 1 at i.
    const std::int32_t last_face = down_face ? sd : sd - 1;
    for (std::int32_t i = su; i <= last_face; ++i) {
        const std::int32_t kb = i < sd ? g.BOTTOM_LAYER_MIN(i) : g.BOTTOM_LAYER(i);
        for (std::int32_t k = kt; k <= kb; ++k) {
            const double flow = h.U(k, i) * (k == kt ? g.BHRKT1(i) : g.BHR(k, i));
            const double carried = flow * (flow >= 0.0 ? q(k, i) : q(k, i + 1)) * dlt;
            q_new(k, i) -= carried;
            if (i < sd) q_new(k, i + 1) += carried;
        }
    }
    // Vertical interfaces: below cell k at k, W positive downward.
    for (std::int32_t i = su; i <= sd; ++i) {
        const double length = g.SEG_LENGTH(i);
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i) - 1; ++k) {
            const double flow = h.W(k, i) * g.INTERFACE_WIDTH(k, i) * length;
            const double carried = flow * (flow >= 0.0 ? q(k, i) : q(k + 1, i)) * dlt;
            q_new(k, i) -= carried;
            q_new(k + 1, i) += carried;
        }
    }
    // Content back to the field.
    for (std::int32_t i = su; i <= sd; ++i) {
        const double length = g.SEG_LENGTH(i);
        q_new(kt, i) /= g.SURFACE_AREA_NEW(i) * length;
        for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k) q_new(k, i) /= g.CELL_AREA(k, i) * length;
    }
}

}  // namespace zv
