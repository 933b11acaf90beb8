// The internal head between two waterbodies, kernel by kernel, on small
// hand-made columns. Flat branches (no half-segment shift) unless a case
// says otherwise. The current branch has 1 m layers, tops 10, 9, 8, 7, 6 for
// layers 2 .. 5 (bottom at 6) and its surface at 9.7; the linked segment's
// grid differs by case:
//   aligned   the same 1 m layers;
//   halves    0.5 m layers, tops 10, 9.5, ..., 6.5 for layers 2 .. 9;
//   lower     1 m layers a layer lower down the grid: linked surface layer 3,
//             tops 9.5, 8.5, 7.5, 6.5, 5.5 for layers 3 .. 6;
//   shallow   0.5 m layers 2 .. 4 only (bottom at 8.5).
// Linked values are T(m) = m and C(m) = 10 m, so that a mean is easy to
// evaluate by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "driver/core/array.h"
#include "hydraulics/head_interface.h"

namespace {

using namespace zv;

constexpr std::int32_t kNL = 12, kNS = 10;
constexpr std::int32_t kD = 3;     // linked segment
constexpr std::int32_t kSu = 7;    // first segment of the current branch
constexpr std::int32_t kBu = 6;    // its upstream boundary segment
constexpr std::int32_t kKt = 2;    // current surface layer
constexpr double kSurface = 9.7;   // water surface of both columns
constexpr double kWidth = 10.0;    // m, of every cell unless a case says otherwise
constexpr double kUnset = -99.0;   // a boundary value the operation must leave alone
constexpr double kRoundOff = 1e-14;

struct Grid1D {
    std::int32_t first = 0, last = 0;  // layers
    std::vector<double> tops;          // entries first .. last + 1
};

Grid1D current_grid() { return {2, 5, {10, 9, 8, 7, 6}}; }
Grid1D aligned_grid() { return current_grid(); }
Grid1D halves_grid() { return {2, 9, {10, 9.5, 9, 8.5, 8, 7.5, 7, 6.5, 6}}; }
Grid1D lower_grid() { return {3, 6, {9.5, 8.5, 7.5, 6.5, 5.5}}; }
Grid1D shallow_grid() { return {2, 4, {10, 9.5, 9, 8.5}}; }

void fill(Array<double, 1>& col, const Grid1D& g, double junk_below = 0.0) {
    col.allocate(kNL);
    for (std::int32_t k = 1; k <= kNL; ++k) col(k) = junk_below;  // what an earlier call may have left
    for (std::size_t n = 0; n < g.tops.size(); ++n) col(g.first + static_cast<std::int32_t>(n)) = g.tops[n];
}

// ---- The walk ---------------------------------------------------------------

struct Piece {
    std::int32_t outer, inner;
    double top, bottom;
    char kind;  // 'p' full piece, 's' straddling piece, 'o' ran out, 'c' contained
    bool operator==(const Piece&) const = default;
};

struct Recorder {
    std::vector<Piece> pieces;
    void span_begin(std::int32_t) {}
    void piece(std::int32_t n, std::int32_t m, double t, double b) { pieces.push_back({n, m, t, b, 'p'}); }
    bool span_end(std::int32_t n, std::int32_t m, double t, double b, bool ran_out) {
        pieces.push_back({n, m, t, b, ran_out ? 'o' : 's'});
        return true;
    }
    bool contained(std::int32_t n, std::int32_t m, double t, double b) {
        pieces.push_back({n, m, t, b, 'c'});
        return true;
    }
    void beyond(std::int32_t n) { pieces.push_back({n, 0, 0.0, 0.0, 'b'}); }
};

std::vector<Piece> walk_pieces(const Grid1D& outer, const Grid1D& inner, double junk = 0.0) {
    Array<double, 1> o, i;
    fill(o, outer);
    fill(i, inner, junk);
    const OverlapWalk w{o, i, outer.first, outer.last, inner.first, inner.last + 1, inner.last + 1, kSurface};
    Recorder r;
    overlap_walk(w, r);
    return r.pieces;
}

TEST(HeadOverlapWalk, PiecesOfEachOuterLayerByHand) {
    // Aligned grids: every outer layer lies in one inner layer and ends on
    // its bottom.
    EXPECT_EQ(walk_pieces(current_grid(), aligned_grid()),
              (std::vector<Piece>{{2, 2, 9.7, 9, 'c'}, {3, 3, 9, 8, 'c'}, {4, 4, 8, 7, 'c'}, {5, 5, 7, 6, 'c'}}));
    // The inner layers in halves: two full pieces and an empty straddling
    // piece per outer layer, the last running out of inner layers.
    EXPECT_EQ(walk_pieces(current_grid(), halves_grid()),
              (std::vector<Piece>{{2, 2, 9.7, 9.5, 'p'}, {2, 3, 9.5, 9, 'p'}, {2, 4, 9, 9, 's'},
                                  {3, 4, 9, 8.5, 'p'}, {3, 5, 8.5, 8, 'p'}, {3, 6, 8, 8, 's'},
                                  {4, 6, 8, 7.5, 'p'}, {4, 7, 7.5, 7, 'p'}, {4, 8, 7, 7, 's'},
                                  {5, 8, 7, 6.5, 'p'}, {5, 9, 6.5, 6, 'p'}, {5, 10, 6, 6, 'o'}}));
    // The other way: each outer half layer lies inside a current layer.
    EXPECT_EQ(walk_pieces(shallow_grid(), current_grid()),
              (std::vector<Piece>{{2, 2, 9.7, 9.5, 'c'}, {3, 2, 9.5, 9, 'c'}, {4, 3, 9, 8.5, 'c'}}));
    // Grids offset by half a layer: one full piece and one straddling piece each.
    EXPECT_EQ(walk_pieces(lower_grid(), current_grid()),
              (std::vector<Piece>{{3, 2, 9.7, 9, 'p'}, {3, 3, 9, 8.5, 's'}, {4, 3, 8.5, 8, 'p'},
                                  {4, 4, 8, 7.5, 's'}, {5, 4, 7.5, 7, 'p'}, {5, 5, 7, 6.5, 's'},
                                  {6, 5, 6.5, 6, 'p'}, {6, 6, 6, 5.5, 'o'}}));
}

TEST(HeadOverlapWalk, NeverReadsAnEntryBelowTheFilledInnerColumn) {
    // The inner column ends at 8 (layers 2 and 3 of the aligned grid); the
    // entries below hold what an earlier call left, here a level far above
    // the column. A walk that read them would take the outer layers 4 and 5
    // for spanning cases.
    const Grid1D inner{2, 3, {10, 9, 8}};
    for (const double junk : {1e9, 0.0, -1e9}) {
        SCOPED_TRACE(junk);
        EXPECT_EQ(walk_pieces(current_grid(), inner, junk),
                  (std::vector<Piece>{{2, 2, 9.7, 9, 'c'}, {3, 3, 9, 8, 'c'}, {4, 0, 0, 0, 'b'}}));
    }
}

// ---- Columns ----------------------------------------------------------------

struct ColumnCase {
    const char* what;
    Grid1D linked;
    bool downstream;
    std::vector<double> t;  // expected T2 of boundary layers 2 .. 5
};

TEST(HeadColumns, BoundaryLayersTakeTheAreaWeightedValuesOfTheLinkedLayersInTheirBand) {
    const double u = kUnset;
    const ColumnCase cases[] = {
        {"aligned grids copy layer by layer", aligned_grid(), false, {2, 3, 4, 5}},
        // Surface layer: SURFACE_AREA(d) = 2 for the first piece, 5 for the
        // second: (2 x 2 + 5 x 3) / 7. Below: two equal halves.
        {"half-thickness linked layers", halves_grid(), false, {19.0 / 7.0, 4.5, 6.5, 8.5}},
        // Downstream the linked loop stops above the linked bottom layer,
        // which the last layer takes as its straddling piece.
        {"half-thickness linked layers, downstream", halves_grid(), true, {19.0 / 7.0, 4.5, 6.5, 8.5}},
        // Layer 2 lies inside linked layer 3; the others take half of two.
        {"linked surface a layer lower", lower_grid(), false, {3.0, 3.5, 4.5, 5.5}},
        // The linked column ends at 8.5 inside layer 3: the average of what
        // it collected (layer 4 alone), and the deeper layers the values of
        // the linked bottom layer 4.
        {"linked column shallower", shallow_grid(), false, {19.0 / 7.0, 4.0, 4.0, 4.0}},
        // Downstream the linked loop stops above layer 4, inside layer 2.
        {"linked column shallower, downstream", shallow_grid(), true, {19.0 / 7.0, 4.0, 4.0, 4.0}},
        // The linked column ends on the bottom of layer 3: the walk stops
        // there (below lie entries of an earlier call) and the deeper
        // layers take linked layer 3.
        {"linked column ending on a layer bottom", {2, 3, {10, 9, 8}}, false, {2.0, 3.0, 3.0, 3.0}},
        {"linked column ending on a layer bottom, downstream", {2, 3, {10, 9, 8}}, true, {2.0, 3.0, 3.0, 3.0}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        Array<double, 1> outer, inner, sums;
        fill(outer, current_grid());
        fill(inner, c.linked, 1e9);
        sums.allocate(2);
        Array<double, 2> width, t2, th;
        Array<double, 3> cb, ca, cc;
        width.allocate(kNL, kNS);
        t2.allocate(kNL, kNS);
        th.allocate(kNL, kNS);
        cb.allocate(kNL, kNS, 2);
        ca.allocate(kNL, kNS, 2);
        cc.allocate(kNL, kNS, 2);
        Array<std::int32_t, 1> active;
        active.allocate(1);
        active(1) = 2;
        for (std::int32_t k = 1; k <= kNL; ++k) {
            width(k, kD) = kWidth;
            t2(k, kD) = k;
            th(k, kD) = 100.0 + k;
            cb(k, kD, 2) = 10.0 * k;
            cb(k, kD, 1) = 1e6;  // not active: never carried
            t2(k, kBu) = th(k, kBu) = cb(k, kBu, 2) = ca(k, kBu, 2) = cc(k, kBu, 2) = kUnset;
        }
        const std::int32_t kl = c.linked.first;
        const double surface_area = (kSurface - c.linked.tops[1]) * kWidth;
        const std::int32_t limit = c.downstream ? c.linked.last : c.linked.last + 1;
        const OverlapWalk w{outer, inner, kKt, 5, kl, limit, c.linked.last + 1, kSurface};
        head_columns(w, c.downstream, kKt, kl, kD, kBu, {width, surface_area},
                     {t2, th, cb, ca, cc, sums, active, 1});
        for (std::int32_t k = kKt; k <= 5; ++k) {
            const double e = c.t[static_cast<std::size_t>(k - kKt)];
            SCOPED_TRACE(k);
            EXPECT_NEAR(t2(k, kBu), e, kRoundOff * 10.0);
            EXPECT_NEAR(th(k, kBu), e == u ? u : 100.0 + e, kRoundOff * 1000.0);
            for (const Array<double, 3>* f : {&cb, &ca, &cc}) EXPECT_NEAR((*f)(k, kBu, 2), e == u ? u : 10.0 * e, 1e-12);
            EXPECT_EQ(cb(k, kBu, 1), 0.0);
        }
    }
}

// ---- Layer flows ------------------------------------------------------------

struct FlowCase {
    const char* what;
    Grid1D current, linked;
    std::vector<double> volume;  // m^3 of current layers from its surface layer down (DLT 60 s)
    std::vector<double> flow;    // expected flow of linked layers from the linked surface layer down
};

TEST(HeadLayerFlows, TheCurrentLayersShareOutOverTheLinkedLayersAndSumToTheHeadFlow) {
    const FlowCase cases[] = {
        {"aligned grids", current_grid(), aligned_grid(), {120, 180, 240, 300}, {2, 3, 4, 5}},
        // Current layers of 0.5 m (surface cell 0.2 thick), 1 m^3/s each:
        // two per linked layer.
        {"current layers in halves", halves_grid(), aligned_grid(), {60, 60, 60, 60, 60, 60, 60, 60}, {2, 2, 2, 2}},
        // Linked layers half a layer offset: 1 + 0.5, 0.5 + 0.5, ...; the
        // last piece of current layer 5 below 6 has no linked layer beside
        // it but the linked bottom layer 6 reaches 5.5.
        {"linked surface a layer lower", current_grid(), lower_grid(), {60, 60, 60, 60}, {1.5, 1, 1, 0.5}},
        // The linked column ends at 8: the current layers 4 and 5 below it
        // go with the linked bottom layer 3 (3 + 4 + 5), so nothing is lost.
        {"linked column shallower", current_grid(), {2, 3, {10, 9, 8}}, {120, 180, 240, 300}, {2, 12}},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool downstream : {false, true}) {
            SCOPED_TRACE(downstream ? "downstream" : "upstream");
            Array<double, 1> outer, inner, volume, thickness;
            fill(outer, c.linked);
            fill(inner, c.current, 1e9);
            volume.allocate(kNL);
            thickness.allocate(kNL);
            double total = 0.0;
            for (std::size_t n = 0; n < c.volume.size(); ++n) {
                volume(kKt + static_cast<std::int32_t>(n)) = c.volume[n];
                total += c.volume[n] / 60.0;
            }
            for (std::int32_t k = 1; k <= kNL; ++k) thickness(k) = c.current.tops[0] - c.current.tops[1];
            Array<double, 2> flow, csf;
            flow.allocate(kNL, kNS);
            csf.allocate(kNL, kNS);
            for (std::int32_t k = 1; k <= kNL; ++k) {
                flow(k, kD) = 1e6;  // last call's
                csf(k, kD) = 7.0;
            }
            const double surface_thickness = kSurface - c.current.tops[1];
            const std::int32_t end = c.current.last + 1;
            const OverlapWalk w{outer, inner, c.linked.first, c.linked.last, kKt, end, end, kSurface};
            head_layer_flows(w, outer, downstream ? 1.0 : -1.0, kKt, c.current.last, kD, volume, 60.0, thickness,
                             surface_thickness, flow, csf);
            double sum = 0.0;
            for (std::int32_t m = c.linked.first; m <= c.linked.last; ++m) {
                const std::size_t n = static_cast<std::size_t>(m - c.linked.first);
                const double e = n < c.flow.size() ? c.flow[n] : 0.0;
                EXPECT_NEAR(flow(m, kD), e, kRoundOff * 10.0) << "linked layer " << m;
                EXPECT_NEAR(csf(m, kD), 7.0 + (downstream ? e : -e), kRoundOff * 10.0) << "linked layer " << m;
                sum += flow(m, kD);
            }
            EXPECT_NEAR(sum, total, total * kRoundOff);
        }
    }
}

TEST(HeadLayerFlows, OnlyTheLayersOfTheHeadFaceCarryFlow) {
    // Aligned grids; the face ends with layer 4 (its boundary segment is
    // shallower), so the volume entry of layer 5, left by an earlier step,
    // is not a flow of the face.
    Array<double, 1> outer, inner, volume, thickness;
    fill(outer, aligned_grid());
    fill(inner, current_grid());
    volume.allocate(kNL);
    thickness.allocate(kNL);
    for (std::int32_t k = 1; k <= kNL; ++k) thickness(k) = 1.0;
    volume(2) = 120.0;
    volume(3) = 180.0;
    volume(4) = 240.0;
    volume(5) = 1e6;
    Array<double, 2> flow, csf;
    flow.allocate(kNL, kNS);
    csf.allocate(kNL, kNS);
    const OverlapWalk w{outer, inner, kKt, 5, kKt, 6, 6, kSurface};
    head_layer_flows(w, outer, -1.0, kKt, 4, kD, volume, 60.0, thickness, 0.7, flow, csf);
    const double expected[] = {2.0, 3.0, 4.0, 0.0};
    for (std::int32_t m = 2; m <= 5; ++m) {
        EXPECT_NEAR(flow(m, kD), expected[m - 2], kRoundOff * 10.0) << m;
        EXPECT_NEAR(csf(m, kD), -expected[m - 2], kRoundOff * 10.0) << m;
    }
    // A dry surface cell (no thickness at the start of the step) and a layer
    // of no thickness pass nothing and divide by nothing.
    thickness(3) = 0.0;
    head_layer_flows(w, outer, -1.0, kKt, 4, kD, volume, 60.0, thickness, 0.0, flow, csf);
    EXPECT_EQ(flow(2, kD), 0.0);
    EXPECT_EQ(flow(3, kD), 0.0);
    EXPECT_NEAR(flow(4, kD), 4.0, kRoundOff * 10.0);
}

// ---- Velocities -------------------------------------------------------------

TEST(HeadVelocities, EachCurrentLayerCarriesTheLinkedFlowOfItsBand) {
    Array<double, 2> u, bhr;
    u.allocate(kNL, kNS);
    bhr.allocate(kNL, kNS);
    Array<double, 1> thickness;
    thickness.allocate(kNL);
    constexpr std::int32_t face = kBu;
    // Aligned grids: U of the linked face layer by layer (the surface
    // layers by their face areas, both 7 m^2).
    {
        Array<double, 1> outer, inner;
        fill(outer, current_grid());
        fill(inner, aligned_grid(), 1e9);
        for (std::int32_t k = 1; k <= kNL; ++k) {
            u(k, kD) = 0.1 * k;
            u(k, face) = kUnset;
            bhr(k, kD) = bhr(k, face) = kWidth;
            thickness(k) = 1.0;
        }
        const HeadVelocityGeometry g{bhr, thickness, 7.0, 7.0, 0.7, 7.0, kNL};
        const OverlapWalk w{outer, inner, kKt, 5, kKt, 5, 6, kSurface};
        upstream_head_velocities(w, kKt, kKt, kD, face, 5, 5, g, u);
        for (std::int32_t k = kKt; k <= 5; ++k) EXPECT_NEAR(u(k, face), 0.1 * k, kRoundOff) << k;
    }
    // Linked layers of 1.5 m, tops 10, 8.5, 7 (bottom layer 3; surface cell
    // 1.2 thick, 12 m^2), over the current 1 m layers: layer 2 takes
    // 0.7 / 1.2 of the linked surface flow 2.4 over 7 m^2 (0.2); layer 3 the
    // rest of the linked surface layer (1.0) and a third of layer 3
    // (0.3 x 15 / 3), 2.5 over 10 m^2; the linked column ends inside
    // layer 3, so layer 4 takes the other two thirds (3.0 over 10 m^2) and
    // layer 5 keeps its value. The face carries the linked face's 6.9 m^3/s.
    {
        Array<double, 1> outer, inner;
        fill(outer, current_grid());
        fill(inner, {2, 3, {10, 8.5, 7}}, 1e9);
        for (std::int32_t k = 1; k <= kNL; ++k) {
            u(k, kD) = 0.1 * k;
            u(k, face) = kUnset;
            bhr(k, kD) = 15.0;
            bhr(k, face) = kWidth;
            thickness(k) = 1.5;
        }
        const HeadVelocityGeometry g{bhr, thickness, 12.0, 12.0, 1.2, 7.0, kNL};
        const OverlapWalk w{outer, inner, kKt, 5, kKt, 3, 4, kSurface};
        upstream_head_velocities(w, kKt, kKt, kD, face, 5, 3, g, u);
        EXPECT_NEAR(u(2, face), 0.2, kRoundOff);
        EXPECT_NEAR(u(3, face), 0.25, kRoundOff);
        EXPECT_NEAR(u(4, face), 0.3, kRoundOff);
        EXPECT_EQ(u(5, face), kUnset);
        EXPECT_NEAR(u(2, face) * 7.0 + (u(3, face) + u(4, face)) * kWidth, 0.2 * 12.0 + 0.3 * 15.0, 1e-13);
    }
}

// ---- Junction momentum ------------------------------------------------------

struct JunctionCase {
    const char* what;
    double angle;
    Grid1D joining;
    double u;          // m/s of every joining layer
    double volume;     // m^3 of every joining layer in the last step (DLT 60 s)
    std::vector<double> q;  // expected flow brought to layers 2 .. 5 of I
    std::vector<double> v;  // expected velocity of that flow
};

TEST(HeadJunctionMomentum, EachLayerOfTheSegmentTakesTheFlowAndMomentumOfItsBand) {
    constexpr std::int32_t i = 5, face = 2;
    constexpr double length = 100.0, dlt = 60.0;
    const double right = std::numbers::pi / 2.0;
    const JunctionCase cases[] = {
        // Joining layers of 1 m: flows 2, 3, 4, 5 m^3/s (volume 60 x k)
        // at 0.1 m/s, layer for layer.
        {"aligned, in line", 0.0, aligned_grid(), 0.1, 0.0, {2, 3, 4, 5}, {0.1, 0.1, 0.1, 0.1}},
        {"aligned, at right angles", right, aligned_grid(), 0.1, 0.0, {2, 3, 4, 5}, {0.1, 0.1, 0.1, 0.1}},
        // Joining layers of 0.5 m, 1 m^3/s each: two per layer of I. The sums
        // start afresh for every layer (else layer 3 would carry 4 m^3/s at
        // 0.17 m/s).
        {"halves, in line", 0.0, halves_grid(), 0.1, 60.0, {2, 2, 2, 2}, {0.1, 0.1, 0.1, 0.1}},
        {"halves, flowing back", std::numbers::pi, halves_grid(), -0.1, -60.0, {-2, -2, -2, -2}, {-0.1, -0.1, -0.1, -0.1}},
        {"halves, at right angles", right, halves_grid(), 0.1, 60.0, {2, 2, 2, 2}, {0.1, 0.1, 0.1, 0.1}},
    };
    for (const JunctionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const double h = c.joining.tops[0] - c.joining.tops[1];  // joining layer thickness
        Array<double, 1> outer, inner, ju, jbhr, jvol, jh, tbhr;
        fill(outer, current_grid());
        fill(inner, c.joining, 1e9);
        ju.allocate(kNL);
        jbhr.allocate(kNL);
        jvol.allocate(kNL);
        jh.allocate(kNL);
        tbhr.allocate(kNL);
        for (std::int32_t k = 1; k <= kNL; ++k) {
            ju(k) = c.u;
            jbhr(k) = h * kWidth;
            jvol(k) = c.volume != 0.0 ? c.volume : 60.0 * k;
            jh(k) = h;
            tbhr(k) = kWidth;
        }
        const double st = kSurface - c.joining.tops[1];
        const JunctionColumn join{ju, jbhr, jvol, jh, kKt, st, st * kWidth};
        const JunctionTarget target{tbhr, 7.0, kKt, length, c.angle, dlt};
        Array<double, 2> mom, side;
        mom.allocate(kNL, kNS);
        side.allocate(kNL, kNS);
        const OverlapWalk w{outer, inner, kKt, 5, kKt, c.joining.last + 1, c.joining.last + 1, kSurface};
        junction_momentum(w, outer, i, join, target, mom, side);
        double side_total = 0.0, flow_total = 0.0;
        for (std::int32_t k = kKt; k <= 5; ++k) {
            SCOPED_TRACE(k);
            const double q = c.q[static_cast<std::size_t>(k - kKt)], v = c.v[static_cast<std::size_t>(k - kKt)];
            const double along = std::abs(std::cos(c.angle) * v * q) / length;
            EXPECT_NEAR(mom(k, i), along, 1e-15);
            EXPECT_NEAR(side(k, i), std::abs(q * std::sin(c.angle)), 1e-14);
            if (c.angle == right) {
                EXPECT_LT(mom(k, i), 1e-17);  // cos(pi/2) is 6e-17, not 0
            }
            if (c.angle == 0.0) {
                EXPECT_EQ(side(k, i), 0.0);
            }
            side_total += side(k, i);
            flow_total += std::abs(q);
            EXPECT_EQ(mom(k, face), 0.0);
        }
        if (c.angle == right) {
            EXPECT_NEAR(side_total, flow_total, flow_total * kRoundOff);  // the whole flow as side flow
        }
    }
}

TEST(HeadJunctionMomentum, JoiningLayersBelowTheSegmentArriveInItsBottomLayer) {
    // The segment ends at 8 (layers 2 and 3); the joining column (aligned,
    // 2, 3, 4, 5 m^3/s) reaches 6: at right angles layer 3 takes 3 + 4 + 5.
    constexpr std::int32_t i = 5;
    Array<double, 1> outer, inner, ju, jbhr, jvol, jh, tbhr;
    fill(outer, {2, 3, {10, 9, 8}});
    fill(inner, aligned_grid(), 1e9);
    for (Array<double, 1>* a : {&ju, &jbhr, &jvol, &jh, &tbhr}) a->allocate(kNL);
    for (std::int32_t k = 1; k <= kNL; ++k) {
        ju(k) = 0.1;
        jbhr(k) = tbhr(k) = kWidth;
        jvol(k) = 60.0 * k;
        jh(k) = 1.0;
    }
    const JunctionColumn join{ju, jbhr, jvol, jh, kKt, 0.7, 7.0};
    const JunctionTarget target{tbhr, 7.0, kKt, 100.0, std::numbers::pi / 2.0, 60.0};
    Array<double, 2> mom, side;
    mom.allocate(kNL, kNS);
    side.allocate(kNL, kNS);
    const OverlapWalk w{outer, inner, kKt, 3, kKt, 6, 6, kSurface};
    junction_momentum(w, outer, i, join, target, mom, side);
    EXPECT_NEAR(side(2, i), 2.0, kRoundOff);
    EXPECT_NEAR(side(3, i), 12.0, 12.0 * kRoundOff);
    EXPECT_EQ(side(4, i), 0.0);
}

}  // namespace
