/*
 * Turns the cell sizes of the grid into fixed multipliers for the transport scheme, stored in
 * m.transport. face_geometry and curvature_weights are plain formulas, while the three filling
 * passes decide which cells play the far, upstream and downstream roles for each face and flow
 * direction. A face k or i lies between that cell and the next higher index. The passes read the
 * grid and the options and write separate arrays, so none depends on the results of another.
 */
#include "heat_transport/advection_weights.h"

#include <algorithm>
#include <cstdint>

#include "driver/state/model.h"

namespace zv {

namespace {

// These values are used directly as the one-based direction subscript of the weight arrays, so
// they cannot be renumbered freely.
constexpr int kTowardHigher = 1;  // flow toward the higher index
constexpr int kTowardLower = 2;   // flow toward the lower index

void store_horizontal(TransportStorage& t, std::int32_t k, std::int32_t i, int dir,
                      const FaceGeometry& g) {
    // The centre distance has no direction subscript: swapping the upstream and downstream sizes
    // leaves it unchanged, so both directions write the same value.
    t.QH_CENTRE_DIST(k, i) = g.centre_dist;
    t.QH_UP_SQ(k, i, dir) = g.up_sq;
    t.QH_LIN_UP(k, i, dir) = g.lin_up;
    t.QH_LIN_DOWN(k, i, dir) = g.lin_down;
    t.QH_DEN_FAR(k, i, dir) = g.den_far;
    t.QH_DEN_UP(k, i, dir) = g.den_up;
    t.QH_DEN_DOWN(k, i, dir) = g.den_down;
    t.QH_NUM_FAR(k, i, dir) = g.num_far;
    t.QH_NUM_UP(k, i, dir) = g.num_up;
    t.QH_NUM_DOWN(k, i, dir) = g.num_down;
    t.QH_GRAD_FAR(k, i, dir) = g.grad_far;
    t.QH_GRAD_UP(k, i, dir) = g.grad_up;
    t.QH_GRAD_DOWN(k, i, dir) = g.grad_down;
}

// The direction subscript comes before the waterbody here, unlike the horizontal arrays, where it
// is last. The gradient weights are not stored for vertical faces; they equal num / (den * centre
// distance).
void store_vertical(TransportStorage& t, std::int32_t k, int dir, std::int32_t jw,
                    const FaceGeometry& g) {
    t.QV_CENTRE_DIST(k, jw) = g.centre_dist;
    t.QV_UP_SQ(k, dir, jw) = g.up_sq;
    t.QV_LIN_UP(k, dir, jw) = g.lin_up;
    t.QV_LIN_DOWN(k, dir, jw) = g.lin_down;
    t.QV_DEN_FAR(k, dir, jw) = g.den_far;
    t.QV_DEN_UP(k, dir, jw) = g.den_up;
    t.QV_DEN_DOWN(k, dir, jw) = g.den_down;
    t.QV_NUM_FAR(k, dir, jw) = g.num_far;
    t.QV_NUM_UP(k, dir, jw) = g.num_up;
    t.QV_NUM_DOWN(k, dir, jw) = g.num_down;
}

void horizontal_weights(Model& m) {
    const Grid& g = m.grid;
    TransportStorage& t = m.transport;
    const std::int32_t ns = m.dim.NSEGMENT;
    const std::int32_t nl = m.dim.NLAYER;
    // Toward I+1: cells I-1, I, I+1. A far cell below the bottom or behind a
    // weir of the face is taken as the size of the upstream cell.
    for (std::int32_t i = 2; i <= ns - 1; ++i)
        for (std::int32_t k = 2; k <= nl - 1; ++k) {
            const double up = g.SEG_LENGTH(i);
            const double down = g.SEG_LENGTH(i + 1);
            // A missing far cell does not reduce the order of the formula: with an upstream cell
            // of 400 m the far size also becomes 400 m, whatever length segment I-1 has.
            const bool far_missing = k > g.BOTTOM_LAYER(i - 1) || g.INTERNAL_WEIR_CELL(k, i);
            const double far = far_missing ? up : g.SEG_LENGTH(i - 1);
            store_horizontal(t, k, i, kTowardHigher, face_geometry(far, up, down));
        }
    // Toward I: cells I+2, I+1, I.
    for (std::int32_t i = 2; i <= ns - 2; ++i)
        for (std::int32_t k = 2; k <= nl - 1; ++k) {
            const double down = g.SEG_LENGTH(i);
            const double up = g.SEG_LENGTH(i + 1);
            const double far = k > g.BOTTOM_LAYER(i + 2) ? up : g.SEG_LENGTH(i + 2);
            store_horizontal(t, k, i, kTowardLower, face_geometry(far, up, down));
        }
}

void horizontal_curvature(Model& m) {
    const Grid& g = m.grid;
    TransportStorage& t = m.transport;
    // Own indices, not the branch sweep: the weights read no current index.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        // The curvature entries of a waterbody without the limiter are left as they were.
        if (!m.opt.ULTIMATE_ON(jw)) continue;
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
            for (std::int32_t i = g.BR_FIRST_SEG(jb); i <= g.BR_LAST_SEG(jb); ++i) {
                // The first segment of the grid has no upstream neighbour.
                const double h1 = i > 1 ? g.SEG_LENGTH_AVG(i - 1) : 0.0;
                // A zero h1 makes curvature_weights return its neutral values, so the first
                // segment needs no branch of its own.
                const CurvatureWeights c =
                    curvature_weights(h1, g.SEG_LENGTH_AVG(i), g.SEG_LENGTH(i));
                t.QH_CURV_RATIO(i) = c.ratio;
                t.QH_CURV_NEXT(i) = c.next;
                t.QH_CURV_SELF(i) = c.self;
                t.QH_CURV_PREV(i) = c.prev;
            }
    }
}

void vertical_weights(Model& m) {
    const Grid& g = m.grid;
    TransportStorage& t = m.transport;
    const std::int32_t nl = m.dim.NLAYER;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        auto h = [&](std::int32_t k) { return g.LAYER_THICKNESS(k, jw); };
        // No bottom-layer test is needed, since thickness depends on layer and waterbody and not
        // on the segment. Layer 1 serves as the far cell of the face at k = 2.
        for (std::int32_t k = 2; k <= nl - 1; ++k)
            store_vertical(t, k, kTowardHigher, jw, face_geometry(h(k - 1), h(k), h(k + 1)));
        // The far cell is layer k + 2, hence the earlier end at nl - 2.
        for (std::int32_t k = 2; k <= nl - 2; ++k)
            store_vertical(t, k, kTowardLower, jw, face_geometry(h(k + 2), h(k + 1), h(k)));
        if (!m.opt.ULTIMATE_ON(jw)) continue;
        for (std::int32_t k = 2; k <= nl - 1; ++k) {
            const CurvatureWeights c =
                curvature_weights(g.LAYER_CENTRE_DIST(k - 1, jw), g.LAYER_CENTRE_DIST(k, jw), h(k));
            t.QV_CURV_RATIO(k, jw) = c.ratio;
            t.QV_CURV_NEXT(k, jw) = c.next;
            t.QV_CURV_SELF(k, jw) = c.self;
            t.QV_CURV_PREV(k, jw) = c.prev;
        }
    }
}

}  // namespace

FaceGeometry face_geometry(double far, double up, double down) {
    FaceGeometry w;
    const double s = up + down;
    // The negated tests also send NaN sizes to the all-zero result. Past this point sig is the sum
    // of two positive numbers, so no divisor below can be zero for ordinary sizes.
    if (!(s > 0.0) || !(far + up > 0.0)) return w;
    const double d = s * 0.5;
    const double mn = std::min(up, down);
    const double sig = far + 2.0 * up + down;
    w.centre_dist = d;
    w.up_sq = up * up;
    // The smaller cell has its centre nearer the face and gets the larger weight: up = 100 and
    // down = 300 give 0.75 and 0.25.
    w.lin_up = down / s;
    w.lin_down = up / s;
    w.den_far = (far + up) * sig / 4.0;
    // This divisor is negative while the other two are positive, so its sign must be kept when the
    // terms are summed.
    w.den_up = -(up + down) * (up + far) / 4.0;
    w.den_down = (up + down) * sig / 4.0;
    w.num_far = (up - down) * mn / 2.0;
    w.num_up = (far + 2.0 * up - down) * mn / 2.0;
    w.num_down = (far + 3.0 * up) * mn / 2.0;
    // The three gradient weights add up to zero, so a uniform field has no gradient. Three cells
    // of 100 m give 0, -0.01 and 0.01, the plain difference over 100 m.
    w.grad_far = w.num_far / (w.den_far * d);
    w.grad_up = w.num_up / (w.den_up * d);
    w.grad_down = w.num_down / (w.den_down * d);
    return w;
}

CurvatureWeights curvature_weights(double spacing_prev, double spacing_next, double size) {
    CurvatureWeights c;
    const double h1 = spacing_prev;
    const double h2 = spacing_next;
    if (!(h1 > 0.0) || !(h2 > 0.0)) return c;
    // The weights sum to zero for all positive spacings. Spacings 100 and 300 with size 200 give q
    // = 80000 and next 0.667, self -2.667, prev 2; equal spacings matching the size give 1, -2, 1.
    const double q = 2.0 * size * size;
    c.ratio = h1 / h2;
    c.next = q / ((h1 + h2) * h2);
    c.self = -q / (h1 * h2);
    c.prev = q / ((h1 + h2) * h1);
    return c;
}

void ADVECTION_INTERPOLATION_WEIGHTS(Model& m) {
    horizontal_weights(m);
    horizontal_curvature(m);
    vertical_weights(m);
}

}  // namespace zv
