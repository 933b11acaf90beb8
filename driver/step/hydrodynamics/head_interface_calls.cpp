#include "driver/step/hydrodynamics/head_interface_calls.h"

#include <algorithm>
#include <cstdint>

#include "driver/core/message_text.h"
#include "driver/startup/branch_connections.h"
#include "driver/state/model.h"
#include "hydraulics/head_interface.h"

namespace zv {

std::int32_t find_linked_branch(Model& m, std::int32_t d) {
    const Grid& g = m.grid;
    std::int32_t found = 0;
    for (std::int32_t b = 1; b <= m.dim.NBRANCH; ++b)
        if (g.CUS(b) <= d && d <= g.BR_LAST_SEG(b)) {
            found = b;
            break;
        }
    m.run.LINKED_BR = found;
    return found;
}

std::int32_t linked_branch_or_stop(Model& m, std::int32_t jb, std::int32_t d, const char* end) {
    const std::int32_t lb = find_linked_branch(m, d);
    if (lb == 0)
        (control_item("R007", "branch", jb)
         << "the " << end << " head segment " << d << " lies in the active segments of no branch")
            .stop();
    return lb;
}

namespace {

double shift(const Grid& g, std::int32_t b, std::int32_t i) {
    return half_segment_shift(g.BR_SLOPE_DROP(b), g.SEG_LENGTH(i));
}

// The water surface of segment i of branch b in the layer grid of surface
// layer kt, moved by s.
double surface_of(const Model& m, std::int32_t b, std::int32_t kt, std::int32_t i, double s) {
    return m.grid.LAYER_ELEVATION(kt, i) - m.hyd.Z(i) * m.grid.BR_SLOPE_FACTOR(b) + s;
}

// The branch at the other end of a head of the current branch and its surface layer.
struct Linked {
    std::int32_t branch = 0, waterbody = 0, kl = 0;
};

Linked linked_at(Model& m, std::int32_t d, const char* end) {
    Linked l;
    l.branch = linked_branch_or_stop(m, m.run.CUR_BR, d, end);
    l.waterbody = waterbody_of_branch(m, l.branch);
    l.kl = m.grid.KTWB(l.waterbody);
    return l;
}

HeadColumnCells column_cells(Model& m) {
    Constituents& c = m.con;
    return HeadColumnCells{.T2 = m.heat.T2,
                           .T_HEAT = m.hyd.T_HEAT,
                           .CONC_B = c.CONC_B,
                           .CONC_A = c.CONC_A,
                           .CONC = c.CONC,
                           .HEAD_CONC_SUM = m.head_interface.HEAD_CONC_SUM,
                           .ACTIVE_INDEX = c.ACTIVE_INDEX,
                           .N_ACTIVE = c.N_ACTIVE};
}

// The walk between the current branch's head face and the linked segment d
// at its centre (the outer column), for the layer flows and the transport.
// Upstream: the face of SEG_UP, the columns in HEAD_ELEV_1 (linked) and
// HEAD_ELEV_2 (current); downstream: the face of SEG_DOWN, the other way.
OverlapWalk linked_centre_walk(Model& m, bool downstream, std::int32_t d, const Linked& l) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    HeadInterfaceStorage& hi = m.head_interface;
    const std::int32_t jb = r.CUR_BR, kt = r.KT;
    const std::int32_t end = downstream ? r.SEG_DOWN : r.SEG_UP;
    const double s = downstream ? -shift(g, jb, end) : shift(g, jb, end);
    View<double, 1> outer = downstream ? hi.HEAD_ELEV_2 : hi.HEAD_ELEV_1;
    View<double, 1> inner = downstream ? hi.HEAD_ELEV_1 : hi.HEAD_ELEV_2;
    fill_layer_tops(outer, g.LAYER_ELEVATION, d, l.kl, g.BOTTOM_LAYER(d) + 1, 0.0);
    fill_layer_tops(inner, g.LAYER_ELEVATION, end, kt, g.BOTTOM_LAYER(end) + 1, s);
    return OverlapWalk{.outer = outer,
                       .inner = inner,
                       .outer_first = l.kl,
                       .outer_last = g.BOTTOM_LAYER(d),
                       .inner_first = kt,
                       .inner_limit = g.BOTTOM_LAYER(end) + 1,
                       .inner_last = g.BOTTOM_LAYER(end) + 1,
                       .surface = surface_of(m, jb, kt, end, s)};
}

void head_layer_flows_of(Model& m, bool downstream) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    Hydrodynamics& h = m.hyd;
    HeadInterfaceStorage& hi = m.head_interface;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t d = downstream ? g.BR_DOWN_HEAD_SEG_CUR(jb) : g.BR_UP_HEAD_SEG(jb);
    const Linked l = linked_at(m, d, downstream ? "downstream" : "upstream");
    const OverlapWalk walk = linked_centre_walk(m, downstream, d, l);
    (downstream ? hi.DOWN_HEAD_WALK_SURFACE : hi.UP_HEAD_WALK_SURFACE)(jb) = walk.surface;
    const std::int32_t end = downstream ? r.SEG_DOWN : r.SEG_UP;
    // The head face's layers: down to the bottom layer of the boundary segment.
    const std::int32_t face_bottom = g.BOTTOM_LAYER(downstream ? end + 1 : end - 1);
    head_layer_flows(walk, downstream ? hi.HEAD_ELEV_2 : hi.HEAD_ELEV_1, downstream ? 1.0 : -1.0, r.KT, face_bottom, d,
                     downstream ? h.DOWN_HEAD_VOLUME.slice(jb) : h.UP_HEAD_VOLUME.slice(jb), r.DLT,
                     g.LAYER_THICKNESS.slice(r.CUR_WB), g.SURFACE_THICKNESS_OLD(end),
                     downstream ? hi.DOWN_HEAD_LINKED_FLOW : hi.UP_HEAD_LINKED_FLOW, h.CELL_SOURCE_FLOW);
}

// The face loads of the last step carried across as the layer flows carry
// its volumes: the same walk, each current layer's load shared out over
// the linked layers by the thickness fraction of each piece.
void head_transport_of(Model& m, bool downstream, const View<const double, 1>& loads, View<double, 2> source) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    HeadInterfaceStorage& hi = m.head_interface;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t d = downstream ? g.BR_DOWN_HEAD_SEG_CUR(jb) : g.BR_UP_HEAD_SEG(jb);
    const Linked l = linked_at(m, d, downstream ? "downstream" : "upstream");
    OverlapWalk walk = linked_centre_walk(m, downstream, d, l);
    walk.surface = (downstream ? hi.DOWN_HEAD_WALK_SURFACE : hi.UP_HEAD_WALK_SURFACE)(jb);
    const std::int32_t end = downstream ? r.SEG_DOWN : r.SEG_UP;
    const std::int32_t face_bottom = g.BOTTOM_LAYER(downstream ? end + 1 : end - 1);
    head_layer_flows(walk, downstream ? hi.HEAD_ELEV_2 : hi.HEAD_ELEV_1, downstream ? 1.0 : -1.0, r.KT, face_bottom, d,
                     loads, r.DLT, g.LAYER_THICKNESS.slice(r.CUR_WB), g.SURFACE_THICKNESS_OLD(end), hi.HEAD_LINKED_LOAD,
                     source);
}

// The walk of the junction of branch b's end segment e (its upstream face
// when upstream, its downstream face otherwise) onto segment i of the
// current branch at its centre.
void junction_of(Model& m, bool downstream) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    Hydrodynamics& h = m.hyd;
    HeadInterfaceStorage& hi = m.head_interface;
    const std::int32_t b = r.LINKED_BR, i = r.I, kt = r.KT;
    const std::int32_t w = waterbody_of_branch(m, b), kl = g.KTWB(w);
    const std::int32_t e = downstream ? g.BR_LAST_SEG(b) : g.CUS(b);
    const double s = downstream ? -shift(g, b, e) : shift(g, b, e);
    View<double, 1> outer = downstream ? hi.HEAD_ELEV_2 : hi.HEAD_ELEV_1;
    View<double, 1> inner = downstream ? hi.HEAD_ELEV_1 : hi.HEAD_ELEV_2;
    fill_layer_tops(outer, g.LAYER_ELEVATION, i, kt, g.BOTTOM_LAYER(i) + 1, 0.0);
    fill_layer_tops(inner, g.LAYER_ELEVATION, e, kl, g.BOTTOM_LAYER(e) + 1, s);
    // The joining layers are those of the head face: down to the bottom
    // layer of the joining branch's boundary segment beyond e, within the
    // column of e.
    const std::int32_t beyond = downstream ? e + 1 : e - 1;
    const OverlapWalk walk{.outer = outer,
                           .inner = inner,
                           .outer_first = kt,
                           .outer_last = g.BOTTOM_LAYER(i),
                           .inner_first = kl,
                           .inner_limit = std::min(g.BOTTOM_LAYER(beyond) + 1, g.BOTTOM_LAYER(e) + 1),
                           .inner_last = g.BOTTOM_LAYER(e) + 1,
                           .surface = surface_of(m, b, kl, e, s)};
    // The flow of the joining end runs through face e - 1 upstream and
    // through face e downstream, where its head flows are taken.
    const std::int32_t face = downstream ? e : e - 1;
    const JunctionColumn join{.u = h.U.slice(face),
                              .bhr = g.BHR.slice(face),
                              .volume = downstream ? h.DOWN_HEAD_VOLUME.slice(b) : h.UP_HEAD_VOLUME.slice(b),
                              .layer_thickness = g.LAYER_THICKNESS.slice(w),
                              .kl = kl,
                              .surface_thickness = g.SURFACE_THICKNESS_OLD(e),
                              .surface_face_area = g.SURFACE_AREA_FACE(face)};
    const JunctionTarget target{.bhr = g.BHR.slice(i),
                                .surface_face_area = g.SURFACE_AREA_FACE(i),
                                .kt = g.KTWB(r.CUR_WB),
                                .seg_length = g.SEG_LENGTH(i),
                                .angle = h.JUNCTION_ANGLE,
                                .dlt = r.DLT};
    junction_momentum(walk, outer, i, join, target, h.JUNCTION_MOMENTUM, h.JUNCTION_SIDE_FLOW);
}

// The walk of the upstream head face of the current branch: the face of
// SEG_UP (the outer column, in HEAD_ELEV_2) taking from the linked segment
// d shifted to its downstream face (the inner column, in HEAD_ELEV_1), the
// full pieces running while the inner index has not passed inner_limit.
OverlapWalk upstream_face_walk(Model& m, std::int32_t d, const Linked& l, std::int32_t inner_limit) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    HeadInterfaceStorage& hi = m.head_interface;
    const std::int32_t jb = r.CUR_BR, kt = r.KT, su = r.SEG_UP;
    const double sl = -shift(g, l.branch, d);
    fill_layer_tops(hi.HEAD_ELEV_1, g.LAYER_ELEVATION, d, l.kl, g.BOTTOM_LAYER(d) + 1, sl);
    fill_layer_tops(hi.HEAD_ELEV_2, g.LAYER_ELEVATION, su, kt, g.BOTTOM_LAYER(su) + 1, shift(g, jb, su));
    return OverlapWalk{.outer = hi.HEAD_ELEV_2,
                       .inner = hi.HEAD_ELEV_1,
                       .outer_first = kt,
                       .outer_last = g.BOTTOM_LAYER(su),
                       .inner_first = l.kl,
                       .inner_limit = inner_limit,
                       .inner_last = g.BOTTOM_LAYER(d) + 1,
                       .surface = surface_of(m, l.branch, l.kl, d, sl)};
}

}  // namespace

void UPSTREAM_HEAD_COLUMNS(Model& m) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    const std::int32_t kt = r.KT, su = r.SEG_UP;
    const std::int32_t d = g.BR_UP_HEAD_SEG(r.CUR_BR);
    const Linked l = linked_at(m, d, "upstream");
    const OverlapWalk walk = upstream_face_walk(m, d, l, g.BOTTOM_LAYER(d) + 1);
    head_columns(walk, false, kt, l.kl, d, su - 1, {g.CELL_WIDTH, g.SURFACE_AREA(d)}, column_cells(m));
}

void DOWNSTREAM_HEAD_COLUMNS(Model& m) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    HeadInterfaceStorage& hi = m.head_interface;
    const std::int32_t jb = r.CUR_BR, kt = r.KT, sd = r.SEG_DOWN;
    const std::int32_t d = g.BR_DOWN_HEAD_SEG_CUR(jb);
    const Linked l = linked_at(m, d, "downstream");
    const double sc = -shift(g, jb, sd);
    fill_layer_tops(hi.HEAD_ELEV_1, g.LAYER_ELEVATION, sd, kt, g.BOTTOM_LAYER(sd) + 1, sc);
    fill_layer_tops(hi.HEAD_ELEV_2, g.LAYER_ELEVATION, d, l.kl, g.BOTTOM_LAYER(d) + 1, shift(g, l.branch, d));
    const OverlapWalk walk{.outer = hi.HEAD_ELEV_1,
                           .inner = hi.HEAD_ELEV_2,
                           .outer_first = kt,
                           .outer_last = g.BOTTOM_LAYER(sd),
                           .inner_first = l.kl,
                           .inner_limit = g.BOTTOM_LAYER(d),
                           .inner_last = g.BOTTOM_LAYER(d) + 1,
                           .surface = surface_of(m, jb, kt, sd, sc)};
    head_columns(walk, true, kt, l.kl, d, sd + 1, {g.CELL_WIDTH, g.SURFACE_AREA(d)}, column_cells(m));
}

void UPSTREAM_HEAD_VELOCITIES(Model& m) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    const std::int32_t kt = r.KT, su = r.SEG_UP;
    const std::int32_t d = g.BR_UP_HEAD_SEG(r.CUR_BR);
    const Linked l = linked_at(m, d, "upstream");
    const OverlapWalk walk = upstream_face_walk(m, d, l, g.BOTTOM_LAYER(d));
    const HeadVelocityGeometry geo{.BHR = g.BHR,
                                   .layer_thickness_linked = g.LAYER_THICKNESS.slice(l.waterbody),
                                   .face_area_linked = g.SURFACE_AREA_FACE(d),
                                   .bhrkt1_linked = g.BHRKT1(d),
                                   .surface_thickness_linked = g.SURFACE_THICKNESS_OLD(d),
                                   .face_area_current = g.SURFACE_AREA_FACE(su - 1),
                                   .nlayer = m.dim.NLAYER};
    upstream_head_velocities(walk, kt, l.kl, d, su - 1, g.BOTTOM_LAYER(su), g.BOTTOM_LAYER(d), geo, m.hyd.U);
}

void UPSTREAM_HEAD_LAYER_FLOWS(Model& m) { head_layer_flows_of(m, false); }
void DOWNSTREAM_HEAD_LAYER_FLOWS(Model& m) { head_layer_flows_of(m, true); }

void UPSTREAM_JUNCTION_MOMENTUM(Model& m) { junction_of(m, false); }
void DOWNSTREAM_JUNCTION_MOMENTUM(Model& m) { junction_of(m, true); }

void UPSTREAM_HEAD_TRANSPORT(Model& m, const View<const double, 1>& loads, View<double, 2> source) {
    head_transport_of(m, false, loads, source);
}
void DOWNSTREAM_HEAD_TRANSPORT(Model& m, const View<const double, 1>& loads, View<double, 2> source) {
    head_transport_of(m, true, loads, source);
}

void check_heads_between_waterbodies(Model& m) {
    const Grid& g = m.grid;
    const std::int32_t saved = m.run.LINKED_BR;
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) {
        const std::int32_t jw = waterbody_of_branch(m, jb);
        const std::int32_t uhs = g.BR_UP_HEAD_SEG(jb), dhs = g.BR_DOWN_HEAD_SEG(jb);
        // A structure-fed link names the feeding branch but exchanges
        // nothing across a head.
        if (uhs > 0 && (g.UP_HEAD_INTERNAL(jb) || g.UP_CHAIN_LINK(jb)) && g.UP_LINKED_BRANCH(jb) > 0 &&
            waterbody_of_branch(m, g.UP_LINKED_BRANCH(jb)) != jw)
            linked_branch_or_stop(m, jb, uhs, "upstream");
        if (dhs > 0 && g.DOWN_HEAD_INTERNAL(jb) && g.DOWN_LINKED_BRANCH(jb) > 0 &&
            waterbody_of_branch(m, g.DOWN_LINKED_BRANCH(jb)) != jw)
            linked_branch_or_stop(m, jb, g.BR_DOWN_HEAD_SEG_CUR(jb), "downstream");
    }
    m.run.LINKED_BR = saved;
}

}  // namespace zv
