/*
 * Carries temperature and constituents through one time step of a branch, by two paths over the
 * same numerics. The single-field path, transport_branch, fills the horizontal and vertical
 * fluxes, makes the explicit update of the new field from them and then solves a tridiagonal
 * system down each column for the implicit vertical exchange. The many-field path,
 * transport_fields, sweeps the columns once and applies the face terms of a column to all carried
 * fields. Both read the elimination that implicit_vertical_coefficients leaves in the model, so it
 * must be built for the current step before either solve. The functions in capitals take their
 * views from the model and hand them to the plain ones.
 */
#include "heat_transport/transport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "driver/state/model.h"
#include "heat_transport/advection_weights.h"

namespace zv {

namespace {

// In the vertical the higher index is the deeper layer, so direction 1 there is downward flow and
// direction 2 upward flow.
constexpr int kTowardHigher = 1;  // direction 1: flow toward the higher index
constexpr int kTowardLower = 2;   // direction 2: flow toward the lower index
constexpr double kSixth = 0.16666666666666666;
constexpr double kLimiterKeep = 0.6;  // |CURV| up to this share of |DEL| keeps the QUICKEST value

// The weights of one face that depend on its geometry alone.
struct FaceWeights {
    // In the formula below up_sq is Uz^2, lin_up is D/S and lin_down is Uz/S. The last two are the
    // linear interpolation between the cells on either side of the face.
    double up_sq, lin_up, lin_down;
    // Divisors P of the three weights; none may be zero.
    double den_far, den_up, den_down;
    // The factors N, which multiply |C| / 2 in the three weights.
    double num_far, num_up, num_down;
};

// QUICKEST face value from the geometric weights at Courant number c and
// diffusion number a:
//   T = 2 Uz^2 (C^2/6 + A - 1/6),
//   w_F = (T - |C| N_F / 2) / P_F,
//   w_U = (T - |C| N_U / 2) / P_U + D/S,
//   w_D = (T - |C| N_D / 2) / P_D + Uz/S.
// The weights sum to one on any grid, so a uniform field keeps its value.
struct QuickestWeights {
    double far, up, down;
};

// The sign of c drops out here: the direction of flow has already chosen which set of geometric
// weights f holds. At c = 0 and a = 1/6 the term t vanishes and the value is the plain linear
// interpolation lin_up x up + lin_down x down.
inline QuickestWeights quickest_weights(const FaceWeights& f, double c, double a) {
    const double t = 2.0 * f.up_sq * (c * c / 6.0 + a - kSixth);
    const double ac = std::fabs(c);
    return {(t - ac * f.num_far / 2.0) / f.den_far, (t - ac * f.num_up / 2.0) / f.den_up + f.lin_up,
            (t - ac * f.num_down / 2.0) / f.den_down + f.lin_down};
}

inline double quickest_face_value(const FaceStencil& v, const FaceWeights& f, double c, double a) {
    const QuickestWeights w = quickest_weights(f, c, a);
    return w.far * v.far + w.up * v.up + w.down * v.down;
}

// The stored weights of a row of faces in one direction (one segment's
// faces, or the interfaces of one waterbody), each a view by layer.
template <class V>
struct WeightColumn {
    // The views are already cut to one direction (and segment, in the horizontal), so the layer is
    // the one index left.
    V up_sq, lin_up, lin_down, den_far, den_up, den_down, num_far, num_up, num_down;

    // The list is matched to the members of FaceWeights by position. All are doubles, so two
    // entries in the wrong order would compile and silently change the scheme.
    FaceWeights at(std::int32_t k) const {
        return {up_sq(k),    lin_up(k),  lin_down(k), den_far(k), den_up(k),
                den_down(k), num_far(k), num_up(k),   num_down(k)};
    }
};

// Gradient weights of the faces of one segment in one direction.
template <class V>
struct GradientColumn {
    // These weights carry no sign for the direction of flow; horizontal_face_terms puts it on the
    // diffusion term instead.
    V far, up, down;

    double of(const FaceStencil& v, std::int32_t k) const { return far(k) * v.far + up(k) * v.up + down(k) * v.down; }
};

// Lets the view type be deduced from the arguments, so that callers need not spell out the type of
// a double slice. The nine arguments share one type and are told apart by order alone.
template <class V>
WeightColumn<V> weight_column(const V& up_sq, const V& lin_up, const V& lin_down, const V& den_far, const V& den_up,
                              const V& den_down, const V& num_far, const V& num_up, const V& num_down) {
    return {up_sq, lin_up, lin_down, den_far, den_up, den_down, num_far, num_up, num_down};
}

// The tables are indexed by layer, segment and direction; slicing the direction and then the
// segment leaves a column by layer.
auto horizontal_column(const HorizontalWeights& w, std::int32_t i, int dir) {
    return weight_column(w.QH_UP_SQ.slice(dir).slice(i), w.QH_LIN_UP.slice(dir).slice(i),
                         w.QH_LIN_DOWN.slice(dir).slice(i), w.QH_DEN_FAR.slice(dir).slice(i),
                         w.QH_DEN_UP.slice(dir).slice(i), w.QH_DEN_DOWN.slice(dir).slice(i),
                         w.QH_NUM_FAR.slice(dir).slice(i), w.QH_NUM_UP.slice(dir).slice(i),
                         w.QH_NUM_DOWN.slice(dir).slice(i));
}

auto gradient_column(const HorizontalWeights& w, std::int32_t i, int dir) {
    using V = decltype(w.QH_GRAD_FAR.slice(dir).slice(i));
    return GradientColumn<V>{w.QH_GRAD_FAR.slice(dir).slice(i), w.QH_GRAD_UP.slice(dir).slice(i),
                             w.QH_GRAD_DOWN.slice(dir).slice(i)};
}

// There is no segment index: the weights hold for a whole waterbody. The surface layer has its own
// thickness in each column, so vertical_interface_terms works out the weights near the surface
// itself.
auto vertical_column(const VerticalWeights& w, int dir) {
    return weight_column(w.QV_UP_SQ.slice(dir), w.QV_LIN_UP.slice(dir), w.QV_LIN_DOWN.slice(dir),
                         w.QV_DEN_FAR.slice(dir), w.QV_DEN_UP.slice(dir), w.QV_DEN_DOWN.slice(dir),
                         w.QV_NUM_FAR.slice(dir), w.QV_NUM_UP.slice(dir), w.QV_NUM_DOWN.slice(dir));
}

// The limiter's terms of a face at Courant number c with the curvature of
// its upstream cell.
inline LimiterTerms limiter_terms(double c, const CellCurvature& curv, bool toward_higher) {
    // Forming 1/r - r here keeps a division out of the field loops. It is 0 for equal spacings and
    // -1.5 for r = 2; r must not be zero.
    const double r = curv.ratio;
    return {toward_higher ? 1.0 : -1.0, r, 1.0 / r - r, curv.next, curv.self, curv.prev, std::fabs(c)};
}

// The ULTIMATE limiter (ultimate_face_value) of the QUICKEST value qf of a
// face with stencil values far, up, down, hi and lo the values at the higher
// and the lower index next to the upstream cell.
inline double limited_face_value(double far, double up, double down, double hi, double lo, double qf,
                                 const LimiterTerms& l) {
    // Equal spacings (r = 1, the usual grid) make r hi and lo / r hi and lo
    // exactly: the division is skipped there, with the same bits.
    const double del = l.ratio == 1.0 ? l.sign * (hi + l.centre * up - lo)
                                      : l.sign * (l.ratio * hi + l.centre * up - lo / l.ratio);
    // The curvature of the field at the upstream cell, to be weighed against the difference del
    // across it. For r = 1 and curvature weights 1, -2, 1, the values lo, up, hi = 0, 1, 4 give
    // del 4 and bend 2, which keeps qf. With 0, 5, 4 they are 4 and -6: the profile turns at the
    // cell and the upstream value is taken. With 0, 1, 8 they are 8 and 6, and the bounds below
    // decide.
    const double bend = l.next * hi + l.self * up + l.prev * lo;
    const double abs_del = std::fabs(del);
    const double abs_bend = std::fabs(bend);
    // The two common outcomes, keep qf and take the upstream value, share one
    // branch, whose outcome varies far less from face to face than theirs.
    const bool keep = abs_bend <= kLimiterKeep * abs_del;
    const bool flat = abs_bend >= abs_del;
    // The single bar evaluates both flags without a second branch. Where del and bend are both
    // zero, as in a uniform field, both flags hold and qf wins.
    if (keep | flat) return keep ? qf : up;
    const double ac = l.abs_courant;
    // Without flow the face value is multiplied by zero in the flux, so 0 serves as well as
    // another value and the division by ac is avoided.
    if (ac <= 0.0) return 0.0;
    // The largest change the upstream cell allows in one step: the closer ac comes to zero, the
    // farther ref moves from far, and at ac = 1 it is the upstream value itself.
    const double ref = far + (up - far) / ac;
    // For equal spacings del is down - far in either direction of flow, so a positive del is a
    // profile that rises along the flow.
    if (del > 0.0) {
        // With far, up, down = 1, 2, 7 and ac = 0.5, ref is 3 and the bound is min(7, 3) = 3. A qf
        // of 2.5 lies in [2, 3] and is kept; a qf of 3.4 does not and gives the midpoint 2.5.
        const double bound = up > ref ? down : std::fmin(down, ref);
        if (up <= qf && qf <= bound) return qf;
        return (up + bound) / 2.0;
    }
    // The mirror image for a profile that falls along the flow: the bound is now the lower end of
    // the range and up its upper end.
    const double bound = up < ref ? down : std::fmax(down, ref);
    if (bound <= qf && qf <= up) return qf;
    // Reached only when qf lies outside the range, so a small value inside it is not replaced by
    // zero.
    if (qf <= 0.0) return 0.0;
    return (up + bound) / 2.0;
}

// Used where the weights are worked out on the spot instead of being read from the tables. The
// centre distance of the geometry is not carried over; the caller reads it from g.
inline FaceWeights face_weights_of(const FaceGeometry& g) {
    return {g.up_sq,    g.lin_up,  g.lin_down, g.den_far, g.den_up,
            g.den_down, g.num_far, g.num_up,   g.num_down};
}

// The index is that of the upstream cell, not of the face, so a face has a different curvature
// when its flow turns round.
inline CellCurvature segment_curvature(const HorizontalWeights& w, std::int32_t i) {
    return {w.QH_CURV_RATIO(i), w.QH_CURV_NEXT(i), w.QH_CURV_SELF(i), w.QH_CURV_PREV(i)};
}

inline CellCurvature layer_curvature(const VerticalWeights& w, std::int32_t k) {
    return {w.QV_CURV_RATIO(k), w.QV_CURV_NEXT(k), w.QV_CURV_SELF(k), w.QV_CURV_PREV(k)};
}



// The cells below the surface of the provisional new field of a column
// (explicit_transport_update), rows first .. last above the bottom cell, one
// row's arithmetic at a time; vb(K) is the vertical flux times the width of
// the interface below cell K. (Written over plain rows so that the rows,
// which do not depend on each other, can go side by side.)
template <bool AddRate>
inline void explicit_inner_rows(const double* after, const double* before, const double* face_after,
                                const double* face_before, const double* source, const double* phi,
                                const double* area, const double* vert_flux, const double* width, const double* rate,
                                double len, double explicit_share, double dlt, std::int32_t first, std::int32_t last,
                                double* phi_new) {
    // j counts from zero, so row j is layer j + 1 and vert_flux[j - 1] belongs to the interface
    // above it. The first row must therefore lie below the top layer. A column of two layers has
    // first greater than last and the loop does not run.
    for (std::int32_t j = first - 1; j <= last - 1; ++j) {
        const double above = vert_flux[j - 1] * width[j - 1];
        const double below = vert_flux[j] * width[j];
        // The fluxes are stored as diffusion x gradient less flow x value, opposite in sign to the
        // transport toward the higher index. Adding after and subtracting before thus takes out
        // what leaves the far side and puts in what enters the near side. The old content enters
        // as phi x area / dlt.
        const double x = (after[j] * face_after[j] - before[j] * face_before[j] + source[j]) / len +
                         phi[j] * area[j] / dlt + explicit_share * (below - above);
        double v = x * dlt / area[j];
        // The choice is made at compile time, so the loop without a rate has no test in it and
        // does not read the rate row.
        if constexpr (AddRate) v += dlt * rate[j];
        phi_new[j] = v;
    }
}

// The provisional new field of column i (explicit_transport_update), with
// the horizontal fluxes of the faces before (I-1) and after (I) the column
// and the vertical fluxes of its interfaces.
inline void explicit_column_update(const TransportGrid& g, const View<const double, 1>& phi,
                                   const View<const double, 1>& before, const View<const double, 1>& after,
                                   const View<const double, 1>& vert_flux, const View<const double, 1>& source,
                                   const View<const double, 1>& rate, bool add_rate, double explicit_share,
                                   double dlt, std::int32_t kt, std::int32_t i, View<double, 1> phi_new) {
    const std::int32_t kb = g.BOTTOM_LAYER(i);
    const double len = g.SEG_LENGTH(i);
    const auto width = g.INTERFACE_WIDTH.slice(i);
    // Vertical flux times width of the interface below the cell; the
    // interface below the bottom cell is the bed and carries nothing.
    const double below = kb > kt ? vert_flux(kt) * width(kt) : 0.0;
    // The surface cell uses BHRKT1 in place of BHR for its side faces, and it alone changes its
    // area in the step: the old area goes with the old value, the new area divides the sum. A
    // value of 10 in an old area of 100 becomes 8 in a new area of 125 when nothing flows, which
    // keeps the content.
    const double xs = (after(kt) * g.BHRKT1(i) - before(kt) * g.BHRKT1(i - 1) + source(kt)) / len +
                      explicit_share * below + phi(kt) * g.SURFACE_AREA(i) / dlt;
    phi_new(kt) = xs * dlt / g.SURFACE_AREA_NEW(i);
    if (add_rate) phi_new(kt) += dlt * rate(kt);
    // In a one-layer column the surface cell is also the bottom cell; going on would treat it a
    // second time and read an interface above it.
    if (kb <= kt) return;
    const auto area = g.CELL_AREA.slice(i);
    const auto face_after = g.BHR.slice(i);
    const auto face_before = g.BHR.slice(i - 1);
    // The flag is tested once per column and not once per row.
    if (add_rate)
        explicit_inner_rows<true>(after.data(), before.data(), face_after.data(), face_before.data(), source.data(),
                                  phi.data(), area.data(), vert_flux.data(), width.data(), rate.data(), len,
                                  explicit_share, dlt, kt + 1, kb - 1, phi_new.data());
    else
        explicit_inner_rows<false>(after.data(), before.data(), face_after.data(), face_before.data(), source.data(),
                                   phi.data(), area.data(), vert_flux.data(), width.data(), rate.data(), len,
                                   explicit_share, dlt, kt + 1, kb - 1, phi_new.data());
    // The bottom cell: nothing through the bed.
    const double above = vert_flux(kb - 1) * width(kb - 1);
    const double x = (after(kb) * face_after(kb) - before(kb) * face_before(kb) + source(kb)) / len +
                     phi(kb) * area(kb) / dlt + explicit_share * (0.0 - above);
    // The area of a cell below the surface is the same before and after the step, so one area
    // serves for both the old content and the new value.
    phi_new(kb) = x * dlt / area(kb);
    if (add_rate) phi_new(kb) += dlt * rate(kb);
}

// ---- Face terms and the fluxes of each field ------------------------------------
//
// The terms of a face or an interface are the arithmetic of its flux that
// does not read the field (stencil cells, QUICKEST and gradient weights,
// limiter terms); the field loops below then do the rest of it, for one
// field or for several in one sweep.

// The terms of face i (toward I+1), layers kt .. BOTTOM_LAYER(i).
template <AdvectionScheme S>
void horizontal_face_terms(const TransportGrid& g, const HorizontalWeights& w, const View<const double, 2>& u,
                           const View<const double, 2>& diffusivity, double dlt, std::int32_t kt, std::int32_t i,
                           std::int32_t seg_down, std::int32_t nl, View<FaceTerms, 1>& terms) {
    // Offset of cell (k, j) in a layer x segment plane of nl layers.
    auto cell = [nl](std::int32_t k, std::int32_t j) { return (k - 1) + (j - 1) * nl; };
    const std::int32_t kb = g.BOTTOM_LAYER(i);
    const auto u_here = u.slice(i);
    const auto dif_here = diffusivity.slice(i);
    const auto dist = w.QH_CENTRE_DIST.slice(i);
    // Upwind diffuses along the plain difference of segment i + 1 less segment i, so the diffusion
    // takes no sign from the direction of flow and can be divided by the distance here.
    if constexpr (S == AdvectionScheme::upwind) {
        for (std::int32_t k = kt; k <= kb; ++k) {
            FaceTerms& t = terms(k);
            t.flow = u_here(k);
            t.diffusion = dif_here(k) / dist(k);
            // A velocity of exactly zero counts as flow toward i + 1. The choice has no effect on
            // the flux, which is then zero.
            t.up = cell(k, t.flow >= 0.0 ? i : i + 1);
        }
    } else {
        const auto weights_higher = horizontal_column(w, i, kTowardHigher);
        const auto weights_lower = horizontal_column(w, i, kTowardLower);
        const auto gradient_higher = gradient_column(w, i, kTowardHigher);
        const auto gradient_lower = gradient_column(w, i, kTowardLower);
        // With flow toward the lower index the last face would need segment seg_down + 1 as its
        // far cell, beyond the branch. The first face has no such rule: it reads segment seg_up -
        // 1 when flow comes in through the face before it.
        const bool last_face = i == seg_down - 1;
        const auto u_prev = u.slice(i - 1);
        const auto u_next = u.slice(i + 1);
        const auto weir_prev = g.INTERNAL_WEIR_CELL.slice(i - 1);
        const auto weir_here = g.INTERNAL_WEIR_CELL.slice(i);
        const auto weir_next = g.INTERNAL_WEIR_CELL.slice(i + 1);
        const std::int32_t kb_prev = g.BOTTOM_LAYER(i - 1);
        // The bottom layer of segment i + 2 is not looked up for the last face; 0 makes the depth
        // test below fail for every layer.
        const std::int32_t kb_after = last_face ? 0 : g.BOTTOM_LAYER(i + 2);
        const double spacing = g.SEG_LENGTH_AVG(i);
        for (std::int32_t k = kt; k <= kb; ++k) {
            FaceTerms& t = terms(k);
            const double uf = u_here(k);
            const double dif = dif_here(k);
            const double d = dist(k);
            // The Courant number uses the averaged segment length and the diffusion number the
            // centre distance of the layer. For dlt = 100 s, u = 0.5 m/s and a spacing of 500 m, c
            // is 0.1; a diffusivity of 10 m2/s over 500 m gives a = 0.004.
            const double c = dlt * uf / spacing;
            const double a = dlt * dif / (d * d);
            const bool toward_higher = uf >= 0.0;
            if (toward_higher) {
                t.up = i;
                t.down = i + 1;
                // The far cell is dropped when a weir closes the face before, when segment i - 1
                // does not reach down to this layer, or when no water comes through that face from
                // it. The upstream cell then stands in for it, so the stencil does not reach
                // across a wall, into the bed or against the flow.
                const bool no_far = weir_prev(k) || k > kb_prev || u_prev(k) <= 0.0;
                t.far = no_far ? i : i - 1;
                // Across a weir the downstream value is replaced by that of segment i, so the
                // field beyond the weir does not enter the face.
                if (weir_here(k)) t.down = i;
            } else {
                t.down = i;
                t.up = i + 1;
                // The same test seen from the other side: the far cell is i + 2 and the face it
                // feeds through is i + 1, whose flow must be toward the lower index.
                const bool no_far = weir_next(k) || last_face || k > kb_after || u_next(k) >= 0.0;
                t.far = no_far ? i + 1 : i + 2;
                // With down already at i, all three stencil cells are now cell i. The weights add
                // to one, so the face value is the value of that cell.
                if (weir_here(k)) t.up = t.far = i;
            }
            // Up to here the three members held segment numbers; now they become offsets into the
            // whole plane. Layer 3 of segment 2 with nl = 50 is offset 2 + 50 = 52. The segment
            // choices must all be made before this.
            t.far = cell(k, t.far);
            t.up = cell(k, t.up);
            t.down = cell(k, t.down);
            const double s = toward_higher ? 1.0 : -1.0;
            t.toward_higher = toward_higher;
            t.flow = uf;
            // The gradient weights are those of the flow direction, so the sign turns the
            // diffusive flux back to the direction of rising index that the flux is stored in.
            t.diffusion = s * dif;
            const auto& gradient = toward_higher ? gradient_higher : gradient_lower;
            t.grad_far = gradient.far(k);
            t.grad_up = gradient.up(k);
            t.grad_down = gradient.down(k);
            const QuickestWeights q =
                quickest_weights(toward_higher ? weights_higher.at(k) : weights_lower.at(k), c, a);
            t.w_far = q.far;
            t.w_up = q.up;
            t.w_down = q.down;
            // The limiter looks at the upstream cell, which is i for flow toward the higher index
            // and i + 1 otherwise.
            if constexpr (S == AdvectionScheme::ultimate)
                t.limiter = limiter_terms(c, segment_curvature(w, toward_higher ? i : i + 1), toward_higher);
        }
    }
}

// The terms of the interfaces kt .. BOTTOM_LAYER(i)-1 of column i (more than
// one layer).
template <AdvectionScheme S>
void vertical_interface_terms(const TransportGrid& g, const VerticalWeights& w, const View<const double, 2>& wv,
                              const View<const double, 2>& diffusivity, double dlt, std::int32_t kt, std::int32_t i,
                              View<FaceTerms, 1>& terms) {
    auto h = [&](std::int32_t k) { return g.LAYER_THICKNESS(k); };
    const std::int32_t kb = g.BOTTOM_LAYER(i);
    const auto w_here = wv.slice(i);
    if constexpr (S == AdvectionScheme::upwind) {
        for (std::int32_t k = kt; k <= kb - 1; ++k) {
            FaceTerms& t = terms(k);
            const double wf = w_here(k);
            // The minus sign gives the vertical flux the sign convention of the horizontal one. No
            // diffusive part is set in this function: vertical diffusion enters the balance
            // through the implicit step.
            t.flow = -wf;
            // Offsets count from zero within the column, not within the plane as for the
            // horizontal faces, because the field loop is given the start of the column.
            t.up = (wf >= 0.0 ? k : k + 1) - 1;
        }
    } else {
        const auto weights_down = vertical_column(w, kTowardHigher);
        const auto weights_up = vertical_column(w, kTowardLower);
        const auto dif_here = diffusivity.slice(i);
        // The thickness of the surface layer differs between columns, so a stencil that contains
        // cell kt cannot use the stored weights.
        const double hs = g.SURFACE_THICKNESS(i);
        CellCurvature below_surface;
        if constexpr (S == AdvectionScheme::ultimate) {
            // Cell kt + 1 has the surface cell as its upper neighbour, which makes its curvature
            // weights a matter of this column too. They are worked out once and serve the two
            // interfaces that can have this cell upstream: kt for upward flow and kt + 1 for
            // downward flow.
            const CurvatureWeights cw =
                curvature_weights(g.SURFACE_CENTRE_DIST(i), g.LAYER_CENTRE_DIST(kt + 1), h(kt + 1));
            below_surface = {cw.ratio, cw.next, cw.self, cw.prev};
        }
        for (std::int32_t k = kt; k <= kb - 1; ++k) {
            FaceTerms& t = terms(k);
            const double wf = w_here(k);
            const bool toward_higher = wf >= 0.0;
            FaceWeights f;
            double d;
            CellCurvature curv;
            if (toward_higher) {
                // Nothing lies above the surface cell, so it is its own far cell at the first
                // interface.
                t.far = k == kt ? kt : k - 1;
                t.up = k;
                t.down = k + 1;
                // For downward flow the stencil is k - 1, k, k + 1, which is clear of the surface
                // layer from k = kt + 2 on. With kt = 2 the interfaces 2 and 3 are worked out here
                // and the stored weights begin at 4.
                if (k >= kt + 2) {
                    f = weights_down.at(k);
                    d = w.QV_CENTRE_DIST(k);
                } else {
                    // At the first interface the missing far layer is given the thickness hs of
                    // the surface layer; at the second the far layer is the surface layer itself.
                    const FaceGeometry fg =
                        k == kt ? face_geometry(hs, hs, h(kt + 1)) : face_geometry(hs, h(kt + 1), h(kt + 2));
                    f = face_weights_of(fg);
                    d = fg.centre_dist;
                }
                if constexpr (S == AdvectionScheme::ultimate) {
                    if (k >= kt + 2) curv = layer_curvature(w, k);
                    else if (k == kt + 1) curv = below_surface;
                }
            } else {
                t.down = k;
                t.up = k + 1;
                // Above the bottom cell there is no second cell below for upward flow, so the
                // upstream cell is used twice.
                t.far = k == kb - 1 ? k + 1 : k + 2;
                // For upward flow the stencil is k + 2, k + 1, k, so the surface layer is in it at
                // the first interface alone.
                if (k >= kt + 1) {
                    f = weights_up.at(k);
                    d = w.QV_CENTRE_DIST(k);
                } else {
                    // The arguments run far, upstream, downstream, which for upward flow is from
                    // the deeper layer to the surface.
                    const FaceGeometry fg = face_geometry(h(kt + 2), h(kt + 1), hs);
                    f = face_weights_of(fg);
                    d = fg.centre_dist;
                }
                if constexpr (S == AdvectionScheme::ultimate)
                    curv = k >= kt + 1 ? layer_curvature(w, k + 1) : below_surface;
            }
            t.far -= 1;
            t.up -= 1;
            t.down -= 1;
            const double c = dlt * wf / d;
            // The diffusivity serves only the diffusion number of the QUICKEST weights here, and
            // no diffusive flux is formed from it.
            const double a = dlt * dif_here(k) / (d * d);
            const QuickestWeights q = quickest_weights(f, c, a);
            t.toward_higher = toward_higher;
            t.flow = -wf;
            t.w_far = q.far;
            t.w_up = q.up;
            t.w_down = q.down;
            if constexpr (S == AdvectionScheme::ultimate) t.limiter = limiter_terms(c, curv, toward_higher);
        }
    }
}

// The face value of one field from the terms of its face.
template <AdvectionScheme S>
inline double face_value(const FaceTerms& t, double far, double up, double down) {
    // Under ULTIMATE this is the candidate that the limiter then keeps or replaces.
    const double face = t.w_far * far + t.w_up * up + t.w_down * down;
    // The limiter wants the neighbours by index while the stencil is stored by flow direction, so
    // down and far change places when the flow is toward the lower index.
    if constexpr (S == AdvectionScheme::ultimate)
        return limited_face_value(far, up, down, t.toward_higher ? down : far, t.toward_higher ? far : down, face,
                                  t.limiter);
    return face;
}

// The fluxes of face i of one field (the plane phi of nl layers), layers
// kt .. kb.
template <AdvectionScheme S>
inline void horizontal_field_fluxes(const FaceTerms* terms, const double* phi, std::int32_t nl, std::int32_t kt,
                                    std::int32_t kb, std::int32_t i, double* out) {
    if constexpr (S == AdvectionScheme::upwind) {
        // A plane is stored with the layer running fastest, so segment i starts at (i - 1) x nl.
        // The wider type keeps the product from overflowing 32 bits.
        const double* phi_here = phi + static_cast<std::ptrdiff_t>(i - 1) * nl;
        const double* phi_next = phi_here + nl;
        for (std::int32_t k = kt; k <= kb; ++k) {
            const FaceTerms& t = terms[k - 1];
            // Diffusion uses the cells on either side of the face whatever the flow, advection the
            // upstream cell alone. With a flow of 0.5, an upstream value of 10 and equal values on
            // both sides the flux is -5.
            out[k - 1] = t.diffusion * (phi_next[k - 1] - phi_here[k - 1]) - t.flow * phi[t.up];
        }
    } else {
        for (std::int32_t k = kt; k <= kb; ++k) {
            const FaceTerms& t = terms[k - 1];
            const double far = phi[t.far];
            const double up = phi[t.up];
            const double down = phi[t.down];
            const double gradient = t.grad_far * far + t.grad_up * up + t.grad_down * down;
            out[k - 1] = t.diffusion * gradient - t.flow * face_value<S>(t, far, up, down);
        }
    }
}

// The vertical fluxes of the interfaces kt .. kb-1 of one field's column p.
template <AdvectionScheme S>
inline void vertical_field_fluxes(const FaceTerms* terms, const double* p, std::int32_t kt, std::int32_t kb,
                                  double* out) {
    // The entry of the bed interface kb is not written. The column update does not read it and
    // takes zero for it.
    for (std::int32_t k = kt; k <= kb - 1; ++k) {
        const FaceTerms& t = terms[k - 1];
        if constexpr (S == AdvectionScheme::upwind)
            out[k - 1] = t.flow * p[t.up];
        else
            out[k - 1] = t.flow * face_value<S>(t, p[t.far], p[t.up], p[t.down]);
    }
}

// One field's faces, segment by segment: the terms of each face, then its
// fluxes.
template <AdvectionScheme S>
void horizontal_faces(const TransportGrid& g, const HorizontalWeights& w, const View<const double, 2>& phi,
                      const View<const double, 2>& u, const View<const double, 2>& diffusivity, double dlt,
                      std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down, View<FaceTerms, 1>& terms,
                      View<double, 2>& flux) {
    const std::int32_t nl = static_cast<std::int32_t>(phi.extent(1));
    // The faces seg_up - 1 and seg_down are the ends of the branch and are not filled here, though
    // the column update reads them; they must already hold their fluxes. The same goes for rows
    // below the bottom of segment i when its neighbour is deeper.
    for (std::int32_t i = seg_up; i <= seg_down - 1; ++i) {
        // The terms are scratch for one face and are overwritten by the next, so the fluxes must
        // be formed before moving on.
        horizontal_face_terms<S>(g, w, u, diffusivity, dlt, kt, i, seg_down, nl, terms);
        horizontal_field_fluxes<S>(terms.data(), phi.data(), nl, kt, g.BOTTOM_LAYER(i), i, flux.slice(i).data());
    }
}

template <AdvectionScheme S>
void vertical_faces(const TransportGrid& g, const VerticalWeights& w, const View<const double, 2>& phi,
                    const View<const double, 2>& wv, const View<const double, 2>& diffusivity, double dlt,
                    std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down, View<FaceTerms, 1>& terms,
                    View<double, 2>& vert_flux) {
    // Interfaces belong to columns and not to the faces between them, so this loop includes
    // seg_down.
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        // A single layer has no interface inside the column.
        if (kb <= kt) continue;
        vertical_interface_terms<S>(g, w, wv, diffusivity, dlt, kt, i, terms);
        vertical_field_fluxes<S>(terms.data(), phi.slice(i).data(), kt, kb, vert_flux.slice(i).data());
    }
}

// The implicit step of column i (tridiagonal_solve) for every carried field,
// the fields of a layer side by side in the work so that their eliminations
// run together.
void solve_fields_of_column(const TransportGrid& g, std::int32_t kt, std::int32_t i, const TridiagonalSystem& s,
                            TransportFields& fields, TransportWork& work) {
    // The steps are those of tridiagonal_solve, with one sweep for all fields. The caller must
    // have filled COLUMN_FACTOR for this column, and s must hold the elimination of the current
    // step.
    const std::int32_t kb = g.BOTTOM_LAYER(i);
    const std::int32_t nf = fields.CARRIED.extent(1);
    const auto exchange = s.TRI_EXCHANGE.slice(i);
    const auto carry = s.TRI_CARRY.slice(i);
    const auto factor = s.TRI_FACTOR.slice(i);
    const auto pivot = s.TRI_PIVOT.slice(i);
    const auto upper = s.TRI_UPPER.slice(i);
    const auto f = work.COLUMN_FACTOR;
    double* const change = work.FIELD_CHANGE.data();
    double* const sweep = work.FIELD_SWEEP.data();
    const std::size_t stride = static_cast<std::size_t>(work.FIELD_CHANGE.extent(1));
    // The fields of one layer lie next to each other: with a stride of 8, field 2 of layer 3 is
    // entry 16 + 1 = 17. The stride must be at least the number of carried fields.
    auto at = [stride](std::int32_t k) { return static_cast<std::size_t>(k - 1) * stride; };
    for (std::int32_t n = 1; n <= nf; ++n) {
        const auto x = fields.Q_NEW.slice(fields.CARRIED(n)).slice(i);
        double above = 0.0;
        for (std::int32_t k = kt; k <= kb; ++k) {
            // What crosses an interface leaves one cell and enters the next as the same number, so
            // only the division by the areas differs between them.
            const double below =
                k < kb ? exchange(k) * (x(k) - x(k + 1)) + carry(k) * (x(k) + x(k + 1)) : 0.0;
            change[at(k) + (n - 1)] = -(below - above) * f(k);
            above = below;
        }
    }
    // The forward sweep writes to its own array, since the right-hand side in change is about to
    // be replaced by the solution.
    for (std::int32_t n = 0; n < nf; ++n) sweep[at(kt) + n] = change[at(kt) + n];
    for (std::int32_t k = kt + 1; k <= kb; ++k) {
        const double fk = factor(k);
        const double* c = change + at(k);
        const double* prev = sweep + at(k - 1);
        double* here = sweep + at(k);
        for (std::int32_t n = 0; n < nf; ++n) here[n] = c[n] - fk * prev[n];
    }
    {
        // The last row has no cell below it, so its change follows directly and starts the upward
        // substitution.
        const double pk = pivot(kb);
        const double* gk = sweep + at(kb);
        double* c = change + at(kb);
        for (std::int32_t n = 0; n < nf; ++n) c[n] = gk[n] / pk;
    }
    // Must run upward: the change of row k needs that of row k + 1, which has just replaced its
    // right-hand side.
    for (std::int32_t k = kb - 1; k >= kt; --k) {
        const double uk = upper(k);
        const double pk = pivot(k);
        const double* gk = sweep + at(k);
        const double* next = change + at(k + 1);
        double* c = change + at(k);
        for (std::int32_t n = 0; n < nf; ++n) c[n] = (gk[n] - uk * next[n]) / pk;
    }
    for (std::int32_t n = 1; n <= nf; ++n) {
        // The changes are added to the explicit result. A field listed twice in CARRIED would have
        // its change added twice, so the numbers must be distinct.
        auto x = fields.Q_NEW.slice(fields.CARRIED(n)).slice(i);
        for (std::int32_t k = kt; k <= kb; ++k) x(k) += change[at(k) + (n - 1)];
    }
}

template <AdvectionScheme S>
void transport_fields_with(const TransportGrid& g, const HorizontalWeights& hw, const VerticalWeights& vw,
                           const View<const double, 2>& u, const View<const double, 2>& wv,
                           const View<const double, 2>& horiz_diffusivity,
                           const View<const double, 2>& vert_diffusivity, bool add_rate, double theta, double dlt,
                           std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down, const TridiagonalSystem& s,
                           TransportFields& fields, TransportWork& work, View<double, 2>& flux,
                           View<double, 2>& vert_flux) {
    const std::int32_t nf = fields.CARRIED.extent(1);
    // With nothing to carry, the flux arrays of the model stay as they were.
    if (nf == 0) return;
    const std::int32_t nl = fields.Q.extent(1);
    const double explicit_share = 1.0 - theta;
    // These hold the fluxes of all fields on the two faces of the current column, by layer and
    // field. After a column its far face becomes the near face of the next one, so a face flux is
    // formed once and used on both sides.
    View<double, 2> before = work.FIELD_FLUX_BEFORE;
    View<double, 2> after = work.FIELD_FLUX_AFTER;
    View<FaceTerms, 1> face_terms = work.FACE_TERMS_H;
    View<FaceTerms, 1> interface_terms = work.FACE_TERMS_V;
    // The face before the first column is an end face of the branch.
    for (std::int32_t n = 1; n <= nf; ++n)
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(seg_up); ++k) before(k, n) = flux(k, seg_up - 1);
    // The sweep can finish a column before it starts the next because the fluxes read the old
    // field Q and the results go to Q_NEW. The two must not share storage, or later faces would
    // see updated values.
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        const bool inner_face = i <= seg_down - 1;
        // Rows of face i that column i and the next one read.
        const std::int32_t kb_read = inner_face ? std::max(kb, g.BOTTOM_LAYER(i + 1)) : kb;
        // Layers kt to kb_face are computed, those from kb_face + 1 to kb_read are taken from the
        // stored flux. If segment i ends at layer 10 and the next at 12, rows 11 and 12 come from
        // the store. At the last column kb_face is kt - 1, so the whole end face does.
        const std::int32_t kb_face = inner_face ? kb : kt - 1;
        // The terms do not depend on the field, so they are formed once and read by all fields of
        // the loop below.
        if (inner_face) horizontal_face_terms<S>(g, hw, u, horiz_diffusivity, dlt, kt, i, seg_down, nl, face_terms);
        if (kb > kt) vertical_interface_terms<S>(g, vw, wv, vert_diffusivity, dlt, kt, i, interface_terms);
        if (!g.ONE_LAYER(i))
            for (std::int32_t k = kt; k <= kb; ++k)
                work.COLUMN_FACTOR(k) = k == kt ? dlt / g.SURFACE_AREA_NEW(i) : dlt / g.CELL_AREA(k, i);
        const auto flux_here = flux.slice(i);
        for (std::int32_t n = 1; n <= nf; ++n) {
            const std::int32_t c = fields.CARRIED(n);
            const auto phi = fields.Q.slice(c);
            auto out = after.slice(n);
            if (inner_face) horizontal_field_fluxes<S>(face_terms.data(), phi.data(), nl, kt, kb, i, out.data());
            // The next column reads these rows as part of before, so leaving them out would give
            // it the values of an earlier face.
            for (std::int32_t k = kb_face + 1; k <= kb_read; ++k) out(k) = flux_here(k);
            // All fields share this one array of vertical fluxes, so the update of field n must
            // come before the next field overwrites it.
            if (kb > kt)
                vertical_field_fluxes<S>(interface_terms.data(), phi.slice(i).data(), kt, kb,
                                         vert_flux.slice(i).data());
            explicit_column_update(g, phi.slice(i), before.slice(n), out, vert_flux.slice(i),
                                   fields.SOURCE.slice(c).slice(i), fields.RATE.slice(c).slice(i), add_rate,
                                   explicit_share, dlt, kt, i, fields.Q_NEW.slice(c).slice(i));
        }
        // The implicit step couples the layers of one column and not its neighbours, so it can
        // follow the explicit update of this column at once.
        if (!g.ONE_LAYER(i)) solve_fields_of_column(g, kt, i, s, fields, work);
        // The stored flux ends up as that of the last carried field, as it would if the fields
        // were carried one after another. Rows below kb keep what they held.
        if (inner_face)
            for (std::int32_t k = kt; k <= kb; ++k) flux(k, i) = after(k, nf);
        // Exchanges the local views alone, which spares copying the fluxes of all fields.
        std::swap(before, after);
    }
}
}  // namespace

// The two layer tables are cut to waterbody jw; the other arrays are indexed by the segment number
// of the whole model and are passed on uncut.
TransportGrid transport_grid(Model& m, std::int32_t jw) {
    Grid& g = m.grid;
    TransportGrid t;
    t.BOTTOM_LAYER = g.BOTTOM_LAYER;
    t.ONE_LAYER = g.ONE_LAYER;
    t.INTERNAL_WEIR_CELL = g.INTERNAL_WEIR_CELL;
    t.SEG_LENGTH = g.SEG_LENGTH;
    t.SEG_LENGTH_AVG = g.SEG_LENGTH_AVG;
    t.LAYER_THICKNESS = g.LAYER_THICKNESS.slice(jw);
    t.LAYER_CENTRE_DIST = g.LAYER_CENTRE_DIST.slice(jw);
    t.SURFACE_THICKNESS = g.SURFACE_THICKNESS;
    t.SURFACE_CENTRE_DIST = g.SURFACE_CENTRE_DIST;
    t.SURFACE_AREA = g.SURFACE_AREA;
    t.SURFACE_AREA_NEW = g.SURFACE_AREA_NEW;
    t.BHRKT1 = g.BHRKT1;
    t.BHR = g.BHR;
    t.CELL_AREA = g.CELL_AREA;
    t.INTERFACE_WIDTH = g.INTERFACE_WIDTH;
    return t;
}

// No waterbody is needed, since the horizontal tables are indexed by segment.
HorizontalWeights horizontal_weights(Model& m) {
    TransportStorage& s = m.transport;
    HorizontalWeights w;
    w.QH_UP_SQ = s.QH_UP_SQ;
    w.QH_LIN_UP = s.QH_LIN_UP;
    w.QH_LIN_DOWN = s.QH_LIN_DOWN;
    w.QH_DEN_FAR = s.QH_DEN_FAR;
    w.QH_DEN_UP = s.QH_DEN_UP;
    w.QH_DEN_DOWN = s.QH_DEN_DOWN;
    w.QH_NUM_FAR = s.QH_NUM_FAR;
    w.QH_NUM_UP = s.QH_NUM_UP;
    w.QH_NUM_DOWN = s.QH_NUM_DOWN;
    w.QH_GRAD_FAR = s.QH_GRAD_FAR;
    w.QH_GRAD_UP = s.QH_GRAD_UP;
    w.QH_GRAD_DOWN = s.QH_GRAD_DOWN;
    w.QH_CENTRE_DIST = s.QH_CENTRE_DIST;
    w.QH_CURV_RATIO = s.QH_CURV_RATIO;
    w.QH_CURV_NEXT = s.QH_CURV_NEXT;
    w.QH_CURV_SELF = s.QH_CURV_SELF;
    w.QH_CURV_PREV = s.QH_CURV_PREV;
    return w;
}

// The vertical tables are kept per waterbody, so jw must be the one that holds the branch to be
// carried.
VerticalWeights vertical_weights(Model& m, std::int32_t jw) {
    TransportStorage& s = m.transport;
    VerticalWeights w;
    w.QV_UP_SQ = s.QV_UP_SQ.slice(jw);
    w.QV_LIN_UP = s.QV_LIN_UP.slice(jw);
    w.QV_LIN_DOWN = s.QV_LIN_DOWN.slice(jw);
    w.QV_DEN_FAR = s.QV_DEN_FAR.slice(jw);
    w.QV_DEN_UP = s.QV_DEN_UP.slice(jw);
    w.QV_DEN_DOWN = s.QV_DEN_DOWN.slice(jw);
    w.QV_NUM_FAR = s.QV_NUM_FAR.slice(jw);
    w.QV_NUM_UP = s.QV_NUM_UP.slice(jw);
    w.QV_NUM_DOWN = s.QV_NUM_DOWN.slice(jw);
    w.QV_CENTRE_DIST = s.QV_CENTRE_DIST.slice(jw);
    w.QV_CURV_RATIO = s.QV_CURV_RATIO.slice(jw);
    w.QV_CURV_NEXT = s.QV_CURV_NEXT.slice(jw);
    w.QV_CURV_SELF = s.QV_CURV_SELF.slice(jw);
    w.QV_CURV_PREV = s.QV_CURV_PREV.slice(jw);
    return w;
}

TridiagonalSystem tridiagonal_system(Model& m) {
    TransportStorage& s = m.transport;
    // Matched to the members of TridiagonalSystem by position, so a change of order there must be
    // repeated here. TRI_GAMMA is used as one column of scratch and is overwritten by each column
    // solved.
    return {s.TRI_LOWER, s.TRI_DIAG,     s.TRI_UPPER, s.TRI_RHS,
            s.TRI_PIVOT, s.TRI_GAMMA,    s.TRI_EXCHANGE, s.TRI_CARRY,
            s.TRI_FACTOR};
}

// Gives the limiter to callers with a stencil and a Courant number of their own. It runs the same
// code as the field loops, so the results agree.
double ultimate_face_value(const FaceStencil& v, double qf, double c, const CellCurvature& curv,
                           bool toward_higher) {
    const double hi = toward_higher ? v.down : v.far;
    const double lo = toward_higher ? v.far : v.down;
    return limited_face_value(v.far, v.up, v.down, hi, lo, qf, limiter_terms(c, curv, toward_higher));
}

// Fills faces seg_up to seg_down - 1. terms is workspace and holds the last face afterwards.
void horizontal_face_fluxes(const TransportGrid& g, const HorizontalWeights& w, const View<const double, 2>& phi,
                            const View<const double, 2>& u, const View<const double, 2>& diffusivity, double dlt,
                            AdvectionScheme scheme, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                            View<FaceTerms, 1> terms, View<double, 2> flux) {
    // The scheme is chosen once here and compiled into the loops, which therefore do not test it
    // at each face.
    switch (scheme) {
        case AdvectionScheme::upwind:
            horizontal_faces<AdvectionScheme::upwind>(g, w, phi, u, diffusivity, dlt, kt, seg_up, seg_down, terms, flux);
            break;
        case AdvectionScheme::quickest:
            horizontal_faces<AdvectionScheme::quickest>(g, w, phi, u, diffusivity, dlt, kt, seg_up, seg_down, terms, flux);
            break;
        case AdvectionScheme::ultimate:
            horizontal_faces<AdvectionScheme::ultimate>(g, w, phi, u, diffusivity, dlt, kt, seg_up, seg_down, terms, flux);
            break;
    }
}

// Fills the interfaces between the layers of columns seg_up to seg_down; one-layer columns are
// passed over and their entries stay as they were.
void vertical_face_fluxes(const TransportGrid& g, const VerticalWeights& w, const View<const double, 2>& phi,
                          const View<const double, 2>& wv, const View<const double, 2>& diffusivity, double dlt,
                          AdvectionScheme scheme, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                          View<FaceTerms, 1> terms, View<double, 2> vert_flux) {
    switch (scheme) {
        case AdvectionScheme::upwind:
            vertical_faces<AdvectionScheme::upwind>(g, w, phi, wv, diffusivity, dlt, kt, seg_up, seg_down, terms, vert_flux);
            break;
        case AdvectionScheme::quickest:
            vertical_faces<AdvectionScheme::quickest>(g, w, phi, wv, diffusivity, dlt, kt, seg_up, seg_down, terms,
                                                      vert_flux);
            break;
        case AdvectionScheme::ultimate:
            vertical_faces<AdvectionScheme::ultimate>(g, w, phi, wv, diffusivity, dlt, kt, seg_up, seg_down, terms,
                                                      vert_flux);
            break;
    }
}

// Needs the fluxes of faces seg_up - 1 to seg_down and of the interfaces inside the columns. The
// result is provisional until tridiagonal_solve has added the implicit vertical part.
void explicit_transport_update(const TransportGrid& g, const View<const double, 2>& phi,
                               const View<const double, 2>& flux, const View<const double, 2>& vert_flux,
                               const View<const double, 2>& source, const View<const double, 2>& rate, bool add_rate,
                               double theta, double dlt, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                               View<double, 2> phi_new) {
    // theta is the implicit share of the vertical advection: at 0.55 the explicit fluxes count for
    // 0.45 and the system takes the rest. At 1 the explicit vertical fluxes have no effect.
    const double explicit_share = 1.0 - theta;
    for (std::int32_t i = seg_up; i <= seg_down; ++i)
        explicit_column_update(g, phi.slice(i), flux.slice(i - 1), flux.slice(i), vert_flux.slice(i),
                               source.slice(i), rate.slice(i), add_rate, explicit_share, dlt, kt, i,
                               phi_new.slice(i));
}

void implicit_vertical_coefficients(const TransportGrid& g, const View<const double, 2>& wv,
                                    const View<const double, 2>& diffusivity, double theta, double dlt, std::int32_t kt,
                                    std::int32_t seg_up, std::int32_t seg_down, TridiagonalSystem& s) {
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        // The interface above the row at hand: exchange E, advection a, width b.
        double e = diffusivity(kt, i) / g.SURFACE_CENTRE_DIST(i);
        // The half comes from taking the mean of the two cells as the value at the interface.
        // theta scales the advection only, so diffusion is wholly implicit whatever its value.
        double a = theta * wv(kt, i) * 0.5;
        double b = g.INTERFACE_WIDTH(kt, i);
        double f = dlt / g.SURFACE_AREA_NEW(i);
        s.TRI_LOWER(kt, i) = 0.0;
        s.TRI_UPPER(kt, i) = (a - e) * b * f;
        // In water at rest a is zero and the row adds to one: for e b f = 0.2 it is 1.2 and -0.2.
        // This is what leaves a uniform field unchanged.
        s.TRI_DIAG(kt, i) = (e + a) * b * f + 1.0;
        // A single layer has nothing to exchange with. No elimination is stored for it, and the
        // solves skip it by the same flag.
        if (g.ONE_LAYER(i)) continue;
        // Kept without the factor f, because the solves apply the same interface flux to the cells
        // above and below, which have different areas.
        s.TRI_EXCHANGE(kt, i) = e * b;
        s.TRI_CARRY(kt, i) = a * b;
        for (std::int32_t k = kt + 1; k <= kb; ++k) {
            f = dlt / g.CELL_AREA(k, i);
            // e, a and b still belong to the interface above row k here. They must not be moved on
            // until both the lower and the diagonal entry are written.
            s.TRI_LOWER(k, i) = -(e + a) * b * f;
            if (k < kb) {
                const double e_k = diffusivity(k, i) / g.LAYER_CENTRE_DIST(k);
                const double a_k = theta * wv(k, i) * 0.5;
                const double b_k = g.INTERFACE_WIDTH(k, i);
                s.TRI_UPPER(k, i) = (a_k - e_k) * b_k * f;
                s.TRI_DIAG(k, i) = ((e_k + a_k) * b_k + (e - a) * b) * f + 1.0;
                s.TRI_EXCHANGE(k, i) = e_k * b_k;
                s.TRI_CARRY(k, i) = a_k * b_k;
                // The interface below this row is the one above the next.
                e = e_k;
                a = a_k;
                b = b_k;
            } else {
                // The bed carries nothing, so the last row keeps only the terms of the interface
                // above it.
                s.TRI_UPPER(k, i) = 0.0;
                s.TRI_DIAG(k, i) = (e - a) * b * f + 1.0;
            }
        }
        // The elimination depends on the coefficients alone: done once, it
        // serves the temperature and every constituent of the step.
        eliminate_column(s.TRI_LOWER.slice(i), s.TRI_DIAG.slice(i), s.TRI_UPPER.slice(i), kt, kb,
                         s.TRI_FACTOR.slice(i), s.TRI_PIVOT.slice(i));
    }
}

// Gaussian elimination without exchange of rows, so no pivot may come out zero. lower(first),
// upper(last) and factor(first) are not touched. For diagonals of 1.2 and off-diagonals of -0.2 in
// two rows, factor(2) is -0.1667 and pivot(2) is 1.2 - 0.0333 = 1.1667.
void eliminate_column(const View<const double, 1>& lower, const View<const double, 1>& diag,
                      const View<const double, 1>& upper, std::int32_t first, std::int32_t last,
                      View<double, 1> factor, View<double, 1> pivot) {
    pivot(first) = diag(first);
    for (std::int32_t k = first + 1; k <= last; ++k) {
        factor(k) = lower(k) / pivot(k - 1);
        pivot(k) = diag(k) - factor(k) * upper(k - 1);
    }
}

// On entry x is the right-hand side, on return the solution; gamma is workspace of the same range.
// With the two rows above and x = (-0.2, 0.2), gamma(2) is 0.1667 and the solution is (-0.1429,
// 0.1429), so what one cell loses the other gains.
void solve_eliminated_column(const View<const double, 1>& factor, const View<const double, 1>& pivot,
                             const View<const double, 1>& upper, std::int32_t first, std::int32_t last,
                             View<double, 1> gamma, View<double, 1> x) {
    gamma(first) = x(first);
    for (std::int32_t k = first + 1; k <= last; ++k) gamma(k) = x(k) - factor(k) * gamma(k - 1);
    x(last) = gamma(last) / pivot(last);
    for (std::int32_t k = last - 1; k >= first; --k) x(k) = (gamma(k) - upper(k) * x(k + 1)) / pivot(k);
}

// For a system that is solved once. factor, pivot and gamma are workspace, while lower, diag and
// upper are only read.
void solve_column_in_place(const View<const double, 1>& lower, const View<const double, 1>& diag,
                           const View<const double, 1>& upper, std::int32_t first, std::int32_t last,
                           View<double, 1> factor, View<double, 1> pivot, View<double, 1> gamma,
                           View<double, 1> x) {
    eliminate_column(lower, diag, upper, first, last, factor, pivot);
    solve_eliminated_column(factor, pivot, upper, first, last, gamma, x);
}

// The system A phi = x is solved for the change d = phi - x of the step:
// A d = x - A x, whose right-hand side is the net exchange of the explicit
// field, -f(K) (G(K) - G(K-1)) with G(K) = E b (x(K) - x(K+1)) + a b (x(K) +
// x(K+1)) the flux through the interface below cell K (none through the
// surface and the bed). Each G is formed once and taken out of one cell as
// it is put into the other, so the column keeps its content to rounding of
// the change, not of the whole field: with the exchange of a convective
// column (Kz = 1000 m2/s, coefficients near 1e5) the solve for phi itself
// loses some 1e5 roundings of the field a step. A uniform field in water at
// rest has no flux, and stays exactly as it is.
void tridiagonal_solve(const TransportGrid& g, double dlt, std::int32_t kt, std::int32_t seg_up,
                       std::int32_t seg_down, TridiagonalSystem& s, View<double, 2> phi_new) {
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        if (g.ONE_LAYER(i)) continue;
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        View<double, 1> x = phi_new.slice(i);
        // Holds first the right-hand side and, after the solve, the change of the field.
        View<double, 1> change = s.TRI_RHS.slice(i);
        const auto exchange = s.TRI_EXCHANGE.slice(i);
        const auto carry = s.TRI_CARRY.slice(i);
        double above = 0.0;  // G of the interface above the row
        for (std::int32_t k = kt; k <= kb; ++k) {
            const double below =
                k < kb ? exchange(k) * (x(k) - x(k + 1)) + carry(k) * (x(k) + x(k + 1)) : 0.0;
            // Must be the same factor as in implicit_vertical_coefficients, or the right-hand side
            // would not match the matrix.
            const double f = k == kt ? dlt / g.SURFACE_AREA_NEW(i) : dlt / g.CELL_AREA(k, i);
            change(k) = -(below - above) * f;
            above = below;
        }
        solve_eliminated_column(s.TRI_FACTOR.slice(i), s.TRI_PIVOT.slice(i), s.TRI_UPPER.slice(i), kt, kb,
                                s.TRI_GAMMA, change);
        for (std::int32_t k = kt; k <= kb; ++k) x(k) += change(k);
    }
}

TransportWork transport_work(Model& m) {
    TransportStorage& s = m.transport;
    // Matched to the members of TransportWork by position.
    return {s.FACE_TERMS_H,      s.FACE_TERMS_V,     s.COLUMN_FACTOR, s.FIELD_FLUX_BEFORE,
            s.FIELD_FLUX_AFTER, s.FIELD_CHANGE, s.FIELD_SWEEP};
}

// Gives the same step as the single-field functions for the fields listed in fields. s is only
// read, so the coefficients must have been built and eliminated for this branch, dlt and theta
// beforehand.
void transport_fields(const TransportGrid& g, const HorizontalWeights& hw, const VerticalWeights& vw,
                      const View<const double, 2>& u, const View<const double, 2>& wv,
                      const View<const double, 2>& horiz_diffusivity, const View<const double, 2>& vert_diffusivity,
                      AdvectionScheme scheme, bool add_rate, double theta, double dlt, std::int32_t kt,
                      std::int32_t seg_up, std::int32_t seg_down, const TridiagonalSystem& s,
                      TransportFields& fields, TransportWork& work, View<double, 2> flux,
                      View<double, 2> vert_flux) {
    switch (scheme) {
        case AdvectionScheme::upwind:
            transport_fields_with<AdvectionScheme::upwind>(g, hw, vw, u, wv, horiz_diffusivity, vert_diffusivity,
                                                           add_rate, theta, dlt, kt, seg_up, seg_down, s, fields,
                                                           work, flux, vert_flux);
            break;
        case AdvectionScheme::quickest:
            transport_fields_with<AdvectionScheme::quickest>(g, hw, vw, u, wv, horiz_diffusivity, vert_diffusivity,
                                                             add_rate, theta, dlt, kt, seg_up, seg_down, s, fields,
                                                             work, flux, vert_flux);
            break;
        case AdvectionScheme::ultimate:
            transport_fields_with<AdvectionScheme::ultimate>(g, hw, vw, u, wv, horiz_diffusivity, vert_diffusivity,
                                                             add_rate, theta, dlt, kt, seg_up, seg_down, s, fields,
                                                             work, flux, vert_flux);
            break;
    }
}

AdvectionScheme advection_scheme(const Model& m, std::int32_t jw) {
    // Upwind takes precedence: with both options on, the limiter is not used.
    if (m.opt.UPWIND_ON(jw)) return AdvectionScheme::upwind;
    return m.opt.ULTIMATE_ON(jw) ? AdvectionScheme::ultimate : AdvectionScheme::quickest;
}

// Works on the field that TRANS_Q points to at the moment, so the pointers in m.trans must be set
// first.
void HORIZONTAL_FACE_VALUES(Model& m) {
    const RunControl& r = m.run;
    horizontal_face_fluxes(transport_grid(m, r.CUR_WB), horizontal_weights(m), m.trans.TRANS_Q, m.hyd.U,
                           m.hyd.HORIZ_DIFFUSIVITY_FACE, r.DLT, advection_scheme(m, r.CUR_WB), r.KT, r.SEG_UP,
                           r.SEG_DOWN, m.transport.FACE_TERMS_H, m.hyd.HORIZ_FLUX);
}

// The capped diffusivity is passed here, while the implicit coefficients use VERT_DIFFUSIVITY.
void VERTICAL_FACE_VALUES(Model& m) {
    const RunControl& r = m.run;
    vertical_face_fluxes(transport_grid(m, r.CUR_WB), vertical_weights(m, r.CUR_WB), m.trans.TRANS_Q, m.hyd.W,
                         m.hyd.VERT_DIFFUSIVITY_CAPPED, r.DLT, advection_scheme(m, r.CUR_WB), r.KT, r.SEG_UP,
                         r.SEG_DOWN, m.transport.FACE_TERMS_V, m.transport.VERT_FLUX);
}

void EXPLICIT_TRANSPORT_UPDATE(Model& m) {
    const RunControl& r = m.run;
    TransportPointers& p = m.trans;
    // The rate is added only when CONSTITUENTS_ON is set; otherwise TRANS_RATE is passed along
    // without its values being read.
    explicit_transport_update(transport_grid(m, r.CUR_WB), p.TRANS_Q, m.hyd.HORIZ_FLUX, m.transport.VERT_FLUX,
                              p.TRANS_SOURCE, p.TRANS_RATE, m.opt.CONSTITUENTS_ON, m.opt.TRANSPORT_THETA(r.CUR_WB),
                              r.DLT, r.KT, r.SEG_UP, r.SEG_DOWN, p.TRANS_Q_NEW);
}

// Depends on the flow, the mixing and the geometry but not on a field, so one call serves all
// fields of the step.
void IMPLICIT_VERTICAL_COEFFICIENTS(Model& m) {
    const RunControl& r = m.run;
    TridiagonalSystem s = tridiagonal_system(m);
    implicit_vertical_coefficients(transport_grid(m, r.CUR_WB), m.hyd.W, m.hyd.VERT_DIFFUSIVITY,
                                   m.opt.TRANSPORT_THETA(r.CUR_WB), r.DLT, r.KT, r.SEG_UP, r.SEG_DOWN, s);
}

void TRIDIAGONAL_SOLVE(Model& m) {
    const RunControl& r = m.run;
    TridiagonalSystem s = tridiagonal_system(m);
    // Takes the explicit result in TRANS_Q_NEW and adds the implicit change to it, so it must run
    // once per update.
    tridiagonal_solve(transport_grid(m, r.CUR_WB), r.DLT, r.KT, r.SEG_UP, r.SEG_DOWN, s, m.trans.TRANS_Q_NEW);
}

void transport_branch(Model& m, VerticalSystem system) {
    HORIZONTAL_FACE_VALUES(m);
    VERTICAL_FACE_VALUES(m);
    EXPLICIT_TRANSPORT_UPDATE(m);
    // Without build the elimination already stored is used again. That holds only while the
    // velocities, diffusivities, areas, theta and time step are those it was built with.
    if (system == VerticalSystem::build) IMPLICIT_VERTICAL_COEFFICIENTS(m);
    TRIDIAGONAL_SOLVE(m);
}

// Does not build the vertical system: a transport_branch call with build must have gone before it
// for this branch in the same step.
void transport_constituents_of_branch(Model& m) {
    const RunControl& r = m.run;
    Constituents& q = m.con;
    // The old concentrations are CONC_B and the new ones CONC_A, and CARRIED is the list of the
    // N_ACTIVE active constituents.
    TransportFields fields{q.CONC_B, q.CONC_A, q.CONC_SOURCE, q.CONC_SOURCE_B, q.ACTIVE_INDEX.section(1, q.N_ACTIVE)};
    TransportWork work = transport_work(m);
    transport_fields(transport_grid(m, r.CUR_WB), horizontal_weights(m), vertical_weights(m, r.CUR_WB), m.hyd.U,
                     m.hyd.W, m.hyd.HORIZ_DIFFUSIVITY_FACE, m.hyd.VERT_DIFFUSIVITY_CAPPED,
                     advection_scheme(m, r.CUR_WB), m.opt.CONSTITUENTS_ON, m.opt.TRANSPORT_THETA(r.CUR_WB), r.DLT,
                     r.KT, r.SEG_UP, r.SEG_DOWN, tridiagonal_system(m), fields, work, m.hyd.HORIZ_FLUX,
                     m.transport.VERT_FLUX);
}

}  // namespace zv
