/*
 * Carries temperature, constituents, velocities, flows and momentum between two water columns
 * whose layers do not line up. Each operation builds a short-lived visitor around its views and
 * indices and hands it to overlap_walk, which finds the pieces while the visitor does the sums. A
 * visitor clears its sums in span_begin, gathers in piece and writes the outer layer in span_end;
 * an outer layer inside one inner layer goes straight through contained. Both elevation columns
 * must be filled before the walk, and the layer flows and junction momentum first lower the last
 * outer entry through taking_everything.
 */
#include "hydraulics/head_interface.h"

#include <algorithm>
#include <cmath>

namespace zv {

// The shift is added as given, so the caller chooses its sign. A slope drop of 0.001 over 1000 m
// gives a half-segment shift of 0.5 m; passed as -0.5 for the downstream face, it turns a top of
// 20.0 into 19.5.
void fill_layer_tops(View<double, 1> column, const View<const double, 2>& layer_elevation, std::int32_t i,
                     std::int32_t first, std::int32_t last_entry, double shift) {
    for (std::int32_t k = first; k <= last_entry; ++k) column(k) = layer_elevation(k, i) + shift;
}

// ---- Columns ----------------------------------------------------------------

namespace {

// Area-weighted sums of the linked cells over the pieces of one outer layer.
struct ColumnVisitor {
    const OverlapWalk& w;
    const LinkedCellGeometry& g;
    HeadColumnCells& c;
    bool downstream;
    std::int32_t kt, kl, d, bu;
    double area = 0.0, t2 = 0.0, t_heat = 0.0;

    // inner_last is the entry of the linked bottom, one past the last layer: with inner_last = 7
    // the deepest layer that holds values is 6.
    std::int32_t last_linked() const { return w.inner_last - 1; }
    void add(std::int32_t m, double a) {
        area += a;
        t2 += a * c.T2(m, d);
        t_heat += a * c.T_HEAT(m, d);
        for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            c.HEAD_CONC_SUM(jc) += a * c.CONC_B(m, d, jc);
        }
    }
    void take_layer(std::int32_t k, std::int32_t m) {
        c.T2(k, bu) = c.T2(m, d);
        c.T_HEAT(k, bu) = c.T_HEAT(m, d);
        for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            const double v = c.CONC_B(m, d, jc);
            // All three arrays of the boundary cell get the one value read from CONC_B, so they
            // agree after the walk whatever they held before.
            c.CONC_B(k, bu, jc) = v;
            c.CONC_A(k, bu, jc) = v;
            c.CONC(k, bu, jc) = v;
        }
    }
    // Needs area > 0, which the callers test. Pieces of area 60 at 10 degrees and 20 at 14 degrees
    // give (600 + 280) / 80 = 11.
    void take_means(std::int32_t k) {
        c.T2(k, bu) = t2 / area;
        c.T_HEAT(k, bu) = t_heat / area;
        for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            const double v = c.HEAD_CONC_SUM(jc) / area;
            c.CONC_B(k, bu, jc) = v;
            c.CONC_A(k, bu, jc) = v;
            c.CONC(k, bu, jc) = v;
        }
    }
    void fill_below(std::int32_t from) {
        for (std::int32_t k = from; k <= w.outer_last; ++k) take_layer(k, last_linked());
    }

    void span_begin(std::int32_t) {
        area = t2 = t_heat = 0.0;
        // Only the entries of active constituents are cleared, and only those are summed and read
        // here.
        for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) c.HEAD_CONC_SUM(c.ACTIVE_INDEX(n)) = 0.0;
    }
    void piece(std::int32_t k, std::int32_t m, double top, double bottom) {
        add(m, k == kt && m == kl ? g.surface_area : (top - bottom) * g.CELL_WIDTH(m, d));
    }
    bool span_end(std::int32_t k, std::int32_t m, double top, double bottom, bool ran_out) {
        if (ran_out) {
            // The straddling layer, when the loop stopped above the last
            // linked layer, down to the linked bottom at most.
            if (m <= last_linked()) add(m, (top - std::max(bottom, w.inner(w.inner_last))) * g.CELL_WIDTH(m, d));
            // When the full pieces used up the whole linked column, m is inner_last, which is no
            // layer; the minimum brings the fallback back to the deepest linked layer.
            if (area > 0.0)
                take_means(k);
            else
                take_layer(k, std::min(m, last_linked()));
            fill_below(k + 1);
            return false;
        }
        add(m, (top - bottom) * g.CELL_WIDTH(m, d));
        if (area > 0.0) {
            take_means(k);
            return true;
        }
        // Ending here leaves this layer and the deeper ones of bu with the values they had before
        // the walk.
        if (downstream) return false;
        take_layer(k, m);
        return true;
    }
    bool contained(std::int32_t k, std::int32_t m, double, double) {
        take_layer(k, m);
        return true;
    }
    void beyond(std::int32_t n) { fill_below(n); }
};

}  // namespace

void head_columns(const OverlapWalk& walk, bool downstream, std::int32_t kt, std::int32_t kl, std::int32_t d,
                  std::int32_t bu, const LinkedCellGeometry& linked, HeadColumnCells cells) {
    // The members are filled by position, and the last four share one type: reordering them in the
    // struct would still compile but mix up layers and segments.
    ColumnVisitor v{walk, linked, cells, downstream, kt, kl, d, bu};
    overlap_walk(walk, v);
}

// ---- Velocities -------------------------------------------------------------

namespace {

// Gathers flow in q and divides by the area of the current layer only at the end, so that flow
// rather than velocity is carried over between layers of unequal area.
struct VelocityVisitor {
    const OverlapWalk& w;
    const HeadVelocityGeometry& g;
    View<double, 2>& u;
    std::int32_t kt, kl, d, face, bottom_current, bottom_linked;
    double q = 0.0;

    double area(std::int32_t k) const { return k == kt ? g.face_area_current : g.BHR(k, face); }
    double layer_flow(std::int32_t m) const { return u(m, d) * g.BHR(m, d); }

    void span_begin(std::int32_t) { q = 0.0; }
    void piece(std::int32_t k, std::int32_t m, double top, double bottom) {
        // Surface meeting surface brings its whole flow with no thickness fraction. A linked
        // surface layer that reaches into a deeper current layer is shared by thickness instead,
        // with bhrkt1_linked as its area.
        if (k == kt && m == kl)
            q += u(m, d) * g.face_area_linked;
        else if (m == kl)
            q += u(kl, d) * g.bhrkt1_linked * (top - bottom) / g.surface_thickness_linked;
        else
            q += layer_flow(m) * (top - bottom) / g.layer_thickness_linked(m);
    }
    bool span_end(std::int32_t k, std::int32_t m, double top, double bottom, bool) {
        double f = 0.0;
        // At the end of the grid the layer's flow is taken whole and f stays 0, which also
        // switches off the handing down of a remainder below.
        if (m + 1 < g.nlayer) {
            f = std::min((top - bottom) / g.layer_thickness_linked(m), 1.0);
            q += layer_flow(m) * f;
        } else {
            q += layer_flow(m);
        }
        u(k, face) = q / area(k);
        // The linked column ends inside this layer: what lies of its last
        // layer below the current layer goes one layer down, or stays here
        // at the current bottom.
        if (m >= bottom_linked && f > 0.0 && f < 1.0) {
            // With a layer flow of 8 and f = 0.25, q already holds 2 and the rest is 6. The
            // current bottom layer takes both; otherwise the 6 alone sets layer k + 1, and the
            // walk has to stop, since its next step would visit that layer and could overwrite it.
            const double rest = (1.0 - f) * layer_flow(m);
            if (k == bottom_current)
                u(k, face) = (rest + q) / area(k);
            else
                u(k + 1, face) = rest / g.BHR(k + 1, face);
            return false;
        }
        return true;
    }
    bool contained(std::int32_t k, std::int32_t m, double top, double bottom) {
        double flow = 0.0, thickness = 0.0;
        if (m == kl) {
            flow = u(m, d) * g.face_area_linked;
            thickness = g.surface_thickness_linked;
            // A linked column of one layer that reaches below the current bottom is shared over
            // the current depth only, so that no flow is lost: with the surface at 10, the current
            // bottom at 7 and the linked bottom at 5, the divisor is 3 and not 5.
            if (kl == bottom_linked && w.outer(bottom_current + 1) > w.inner(bottom_linked + 1))
                thickness = w.surface - w.outer(bottom_current + 1);
        } else {
            flow = layer_flow(m);
            thickness = g.layer_thickness_linked(m);
        }
        const double from = k == kt ? w.surface : top;
        u(k, face) = thickness > 0.0 ? ((from - bottom) / thickness) * flow / area(k) : 0.0;
        return true;
    }
    // Current layers below the linked column are not written, so their face velocities stay as
    // they were before the call.
    void beyond(std::int32_t) {}
};

}  // namespace

void upstream_head_velocities(const OverlapWalk& walk, std::int32_t kt, std::int32_t kl, std::int32_t d,
                              std::int32_t face, std::int32_t bottom_current, std::int32_t bottom_linked,
                              const HeadVelocityGeometry& g, View<double, 2> u) {
    VelocityVisitor v{walk, g, u, kt, kl, d, face, bottom_current, bottom_linked};
    overlap_walk(walk, v);
}

// ---- Layer flows ------------------------------------------------------------

namespace {

struct LayerFlowVisitor {
    const View<const double, 1>& volume;
    double dlt;
    const View<const double, 1>& layer_thickness;
    double surface_thickness;
    View<double, 2>& flow;
    View<double, 2>& csf;
    double sign;
    std::int32_t kt, face_bottom, d;
    double sum = 0.0;

    // A volume of 120 over a dlt of 60 is a flow of 2; a piece of 0.5 m out of a layer 2 m thick
    // gets 0.5 of it. The test on h also keeps the division from meeting zero.
    double share(std::int32_t n, double top, double bottom) const {
        const double h = n == kt ? surface_thickness : layer_thickness(n);
        return h > 0.0 && n <= face_bottom ? volume(n) / dlt * (top - bottom) / h : 0.0;
    }
    // flow is overwritten but csf accumulates, so a second call for the same step would count the
    // source twice.
    void book(std::int32_t m, double x) {
        flow(m, d) = x;
        csf(m, d) += sign * x;
    }
    void span_begin(std::int32_t) { sum = 0.0; }
    void piece(std::int32_t, std::int32_t n, double top, double bottom) { sum += share(n, top, bottom); }
    bool span_end(std::int32_t m, std::int32_t n, double top, double bottom, bool ran_out) {
        // After running out there is no straddling layer, and the full pieces already make up the
        // sum.
        if (!ran_out) sum += share(n, top, bottom);
        book(m, sum);
        return !ran_out;
    }
    bool contained(std::int32_t m, std::int32_t n, double top, double bottom) {
        book(m, share(n, top, bottom));
        return true;
    }
    void beyond(std::int32_t) {}
};

}  // namespace

// Writes into the caller's column, which afterwards no longer shows the true bottom if it was
// lowered. An outer bottom of 12 over an inner one of 9.5 becomes 9.5, while an inner bottom of 14
// leaves 12. Both entries must be filled beforehand.
OverlapWalk taking_everything(OverlapWalk walk, View<double, 1>& outer) {
    const std::int32_t e = walk.outer_last + 1;
    outer(e) = std::min(outer(e), walk.inner(walk.inner_limit));
    walk.outer = outer;
    return walk;
}

void head_layer_flows(OverlapWalk walk, View<double, 1> outer_scratch, double sign, std::int32_t kt,
                      std::int32_t face_bottom, std::int32_t d, const View<const double, 1>& volume, double dlt,
                      const View<const double, 1>& layer_thickness, double surface_thickness, View<double, 2> flow,
                      View<double, 2> cell_source_flow) {
    // The walk can end above outer_last, and layers it never reaches would otherwise keep flows of
    // an earlier call.
    for (std::int32_t m = walk.outer_first; m <= walk.outer_last; ++m) flow(m, d) = 0.0;
    const OverlapWalk w = taking_everything(walk, outer_scratch);
    LayerFlowVisitor v{.volume = volume,
                       .dlt = dlt,
                       .layer_thickness = layer_thickness,
                       .surface_thickness = surface_thickness,
                       .flow = flow,
                       .csf = cell_source_flow,
                       .sign = sign,
                       .kt = kt,
                       .face_bottom = face_bottom,
                       .d = d};
    overlap_walk(w, v);
}

// ---- Junction momentum ------------------------------------------------------

namespace {

struct JunctionVisitor {
    const JunctionColumn& j;
    const JunctionTarget& t;
    View<double, 2>& momentum;
    View<double, 2>& side_flow;
    std::int32_t i;
    double m_sum = 0.0, q_sum = 0.0;

    double thickness(std::int32_t m) const { return m == j.kl ? j.surface_thickness : j.layer_thickness(m); }
    double face_area(std::int32_t m) const { return m == j.kl ? j.surface_face_area : j.bhr(m); }
    double flow(std::int32_t m) const { return j.volume(m) / t.dlt; }
    double area(std::int32_t k) const { return k == t.kt ? t.surface_face_area : t.bhr(k); }
    // The angle is in radians. Absolute values make both terms grow whatever the flow direction:
    // cos 0.5, v = 2, q = 10 and a length of 100 add 0.1 to the momentum. Contributions of several
    // calls add up, so clearing the arrays is left to the caller.
    void add(std::int32_t k, double v, double q) {
        momentum(k, i) += std::abs(std::cos(t.angle) * v * q) / t.seg_length;
        side_flow(k, i) += std::abs(q * std::sin(t.angle));
    }
    void take(std::int32_t m, double top, double bottom) {
        const double h = thickness(m);
        // Written as a negation so that a NaN thickness is turned away along with zero and
        // negative ones.
        if (!(h > 0.0)) return;
        const double f = (top - bottom) / h;
        m_sum += face_area(m) * j.u(m) * f;
        q_sum += flow(m) * f;
    }

    void span_begin(std::int32_t) { m_sum = q_sum = 0.0; }
    void piece(std::int32_t, std::int32_t m, double top, double bottom) { take(m, top, bottom); }
    bool span_end(std::int32_t k, std::int32_t m, double top, double bottom, bool ran_out) {
        if (!ran_out) {
            if (!(thickness(m) > 0.0)) return true;
            take(m, top, bottom);
        }
        add(k, m_sum / area(k), q_sum);
        return !ran_out;
    }
    bool contained(std::int32_t k, std::int32_t m, double top, double bottom) {
        const double h = thickness(m);
        // Returning true lets the walk go on, so an empty joining layer does not cut off the
        // layers below it.
        if (!(h > 0.0)) return true;
        add(k, j.u(m) * face_area(m) / area(k), flow(m) * (top - bottom) / h);
        return true;
    }
    void beyond(std::int32_t) {}
};

}  // namespace

void junction_momentum(OverlapWalk walk, View<double, 1> outer_scratch, std::int32_t i, const JunctionColumn& join,
                       const JunctionTarget& target, View<double, 2> momentum, View<double, 2> side_flow) {
    const OverlapWalk w = taking_everything(walk, outer_scratch);
    JunctionVisitor v{join, target, momentum, side_flow, i};
    overlap_walk(w, v);
}

}  // namespace zv
