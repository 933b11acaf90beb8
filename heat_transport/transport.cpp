#include "heat_transport/transport.h"

#include <cmath>

#include "driver/state/model.h"
#include "heat_transport/advection_weights.h"

namespace zv {

namespace {

constexpr int kTowardHigher = 1;  // direction 1: flow toward the higher index
constexpr int kTowardLower = 2;   // direction 2: flow toward the lower index
constexpr double kSixth = 0.16666666666666666;
constexpr double kLimiterKeep = 0.6;  // |CURV| up to this share of |DEL| keeps the QUICKEST value

// The weights of one face that depend on its geometry alone.
struct FaceWeights {
    double up_sq, lin_up, lin_down;
    double den_far, den_up, den_down;
    double num_far, num_up, num_down;
};

// QUICKEST face value from the geometric weights at Courant number c and
// diffusion number a:
//   T = 2 Uz^2 (C^2/6 + A - 1/6),
//   w_F = (T - |C| N_F / 2) / P_F,
//   w_U = (T - |C| N_U / 2) / P_U + D/S,
//   w_D = (T - |C| N_D / 2) / P_D + Uz/S.
// The weights sum to one on any grid, so a uniform field keeps its value.
inline double quickest_face_value(const FaceStencil& v, const FaceWeights& f, double c, double a) {
    const double t = 2.0 * f.up_sq * (c * c / 6.0 + a - kSixth);
    const double ac = std::fabs(c);
    const double w_far = (t - ac * f.num_far / 2.0) / f.den_far;
    const double w_up = (t - ac * f.num_up / 2.0) / f.den_up + f.lin_up;
    const double w_down = (t - ac * f.num_down / 2.0) / f.den_down + f.lin_down;
    return w_far * v.far + w_up * v.up + w_down * v.down;
}

// The stored weights of a row of faces in one direction (one segment's
// faces, or the interfaces of one waterbody), each a view by layer.
template <class V>
struct WeightColumn {
    V up_sq, lin_up, lin_down, den_far, den_up, den_down, num_far, num_up, num_down;

    FaceWeights at(std::int32_t k) const {
        return {up_sq(k),    lin_up(k),  lin_down(k), den_far(k), den_up(k),
                den_down(k), num_far(k), num_up(k),   num_down(k)};
    }
};

// Gradient weights of the faces of one segment in one direction.
template <class V>
struct GradientColumn {
    V far, up, down;

    double of(const FaceStencil& v, std::int32_t k) const { return far(k) * v.far + up(k) * v.up + down(k) * v.down; }
};

template <class V>
WeightColumn<V> weight_column(const V& up_sq, const V& lin_up, const V& lin_down, const V& den_far, const V& den_up,
                              const V& den_down, const V& num_far, const V& num_up, const V& num_down) {
    return {up_sq, lin_up, lin_down, den_far, den_up, den_down, num_far, num_up, num_down};
}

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

auto vertical_column(const VerticalWeights& w, int dir) {
    return weight_column(w.QV_UP_SQ.slice(dir), w.QV_LIN_UP.slice(dir), w.QV_LIN_DOWN.slice(dir),
                         w.QV_DEN_FAR.slice(dir), w.QV_DEN_UP.slice(dir), w.QV_DEN_DOWN.slice(dir),
                         w.QV_NUM_FAR.slice(dir), w.QV_NUM_UP.slice(dir), w.QV_NUM_DOWN.slice(dir));
}

inline FaceWeights face_weights_of(const FaceGeometry& g) {
    return {g.up_sq,    g.lin_up,  g.lin_down, g.den_far, g.den_up,
            g.den_down, g.num_far, g.num_up,   g.num_down};
}

inline CellCurvature segment_curvature(const HorizontalWeights& w, std::int32_t i) {
    return {w.QH_CURV_RATIO(i), w.QH_CURV_NEXT(i), w.QH_CURV_SELF(i), w.QH_CURV_PREV(i)};
}

inline CellCurvature layer_curvature(const VerticalWeights& w, std::int32_t k) {
    return {w.QV_CURV_RATIO(k), w.QV_CURV_NEXT(k), w.QV_CURV_SELF(k), w.QV_CURV_PREV(k)};
}

// The face loops take the columns of their segment once (views by layer) and
// index them by layer: a face costs its arithmetic and few index
// computations.

template <AdvectionScheme S>
void horizontal_faces(const TransportGrid& g, const HorizontalWeights& w, const View<const double, 2>& phi,
                      const View<const double, 2>& u, const View<const double, 2>& diffusivity, double dlt,
                      std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down, View<double, 2>& flux) {
    for (std::int32_t i = seg_up; i <= seg_down - 1; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        const auto phi_here = phi.slice(i);
        const auto phi_next = phi.slice(i + 1);
        const auto u_here = u.slice(i);
        const auto dif_here = diffusivity.slice(i);
        const auto dist = w.QH_CENTRE_DIST.slice(i);
        auto flux_here = flux.slice(i);
        if constexpr (S == AdvectionScheme::upwind) {
            for (std::int32_t k = kt; k <= kb; ++k) {
                const double uf = u_here(k);
                const double grad = dif_here(k) / dist(k);
                const double upwind = uf >= 0.0 ? phi_here(k) : phi_next(k);
                flux_here(k) = grad * (phi_next(k) - phi_here(k)) - uf * upwind;
            }
        } else {
            const auto weights_higher = horizontal_column(w, i, kTowardHigher);
            const auto weights_lower = horizontal_column(w, i, kTowardLower);
            const auto gradient_higher = gradient_column(w, i, kTowardHigher);
            const auto gradient_lower = gradient_column(w, i, kTowardLower);
            // Far cells: I-1 toward I+1, I+2 toward I; the last face of the
            // branch has none toward I.
            const bool last_face = i == seg_down - 1;
            const auto phi_prev = phi.slice(i - 1);
            const auto phi_after = phi.slice(last_face ? i + 1 : i + 2);
            const auto u_prev = u.slice(i - 1);
            const auto u_next = u.slice(i + 1);
            const auto weir_prev = g.INTERNAL_WEIR_CELL.slice(i - 1);
            const auto weir_here = g.INTERNAL_WEIR_CELL.slice(i);
            const auto weir_next = g.INTERNAL_WEIR_CELL.slice(i + 1);
            const std::int32_t kb_prev = g.BOTTOM_LAYER(i - 1);
            const std::int32_t kb_after = last_face ? 0 : g.BOTTOM_LAYER(i + 2);
            const double spacing = g.SEG_LENGTH_AVG(i);
            for (std::int32_t k = kt; k <= kb; ++k) {
                const double uf = u_here(k);
                const double dif = dif_here(k);
                const double d = dist(k);
                const double c = dlt * uf / spacing;
                const double a = dlt * dif / (d * d);
                const bool toward_higher = uf >= 0.0;
                FaceStencil v;
                if (toward_higher) {
                    v.up = phi_here(k);
                    v.down = phi_next(k);
                    const bool no_far = weir_prev(k) || k > kb_prev || u_prev(k) <= 0.0;
                    v.far = no_far ? v.up : phi_prev(k);
                    if (weir_here(k)) v.down = v.up;
                } else {
                    v.down = phi_here(k);
                    v.up = phi_next(k);
                    const bool no_far = weir_next(k) || last_face || k > kb_after || u_next(k) >= 0.0;
                    v.far = no_far ? v.up : phi_after(k);
                    if (weir_here(k)) v.up = v.far = v.down;
                }
                const double s = toward_higher ? 1.0 : -1.0;
                const double gradient =
                    toward_higher ? gradient_higher.of(v, k) : gradient_lower.of(v, k);
                double face =
                    quickest_face_value(v, toward_higher ? weights_higher.at(k) : weights_lower.at(k), c, a);
                if constexpr (S == AdvectionScheme::ultimate)
                    face = ultimate_face_value(v, face, c, segment_curvature(w, toward_higher ? i : i + 1),
                                               toward_higher);
                flux_here(k) = s * dif * gradient - uf * face;
            }
        }
    }
}

template <AdvectionScheme S>
void vertical_faces(const TransportGrid& g, const VerticalWeights& w, const View<const double, 2>& phi,
                    const View<const double, 2>& wv, const View<const double, 2>& diffusivity, double dlt,
                    std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down, View<double, 2>& vert_flux) {
    auto h = [&](std::int32_t k) { return g.LAYER_THICKNESS(k); };
    const auto weights_down = vertical_column(w, kTowardHigher);
    const auto weights_up = vertical_column(w, kTowardLower);
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        if (kb <= kt) continue;
        const auto p = phi.slice(i);
        const auto w_here = wv.slice(i);
        auto flux_here = vert_flux.slice(i);
        if constexpr (S == AdvectionScheme::upwind) {
            for (std::int32_t k = kt; k <= kb - 1; ++k) {
                const double wf = w_here(k);
                flux_here(k) = -wf * (wf >= 0.0 ? p(k) : p(k + 1));
            }
        } else {
            const auto dif_here = diffusivity.slice(i);
            const double hs = g.SURFACE_THICKNESS(i);
            // Curvature of the layer below the surface, whose upper spacing
            // is the surface cell's own centre distance.
            CellCurvature below_surface;
            if constexpr (S == AdvectionScheme::ultimate) {
                const CurvatureWeights cw =
                    curvature_weights(g.SURFACE_CENTRE_DIST(i), g.LAYER_CENTRE_DIST(kt + 1), h(kt + 1));
                below_surface = {cw.ratio, cw.next, cw.self, cw.prev};
            }
            for (std::int32_t k = kt; k <= kb - 1; ++k) {
                const double wf = w_here(k);
                const bool toward_higher = wf >= 0.0;
                FaceStencil v;
                FaceWeights f;
                double d;
                CellCurvature curv;
                if (toward_higher) {
                    v.far = k == kt ? p(kt) : p(k - 1);
                    v.up = p(k);
                    v.down = p(k + 1);
                    if (k >= kt + 2) {
                        f = weights_down.at(k);
                        d = w.QV_CENTRE_DIST(k);
                    } else {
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
                    v.down = p(k);
                    v.up = p(k + 1);
                    v.far = k == kb - 1 ? v.up : p(k + 2);
                    if (k >= kt + 1) {
                        f = weights_up.at(k);
                        d = w.QV_CENTRE_DIST(k);
                    } else {
                        const FaceGeometry fg = face_geometry(h(kt + 2), h(kt + 1), hs);
                        f = face_weights_of(fg);
                        d = fg.centre_dist;
                    }
                    if constexpr (S == AdvectionScheme::ultimate)
                        curv = k >= kt + 1 ? layer_curvature(w, k + 1) : below_surface;
                }
                const double c = dlt * wf / d;
                const double a = dlt * dif_here(k) / (d * d);
                double face = quickest_face_value(v, f, c, a);
                if constexpr (S == AdvectionScheme::ultimate)
                    face = ultimate_face_value(v, face, c, curv, toward_higher);
                flux_here(k) = -wf * face;
            }
        }
    }
}

}  // namespace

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
    return {s.TRI_LOWER, s.TRI_DIAG,     s.TRI_UPPER, s.TRI_RHS,
            s.TRI_PIVOT, s.TRI_GAMMA,    s.TRI_EXCHANGE, s.TRI_CARRY,
            s.TRI_FACTOR};
}

double ultimate_face_value(const FaceStencil& v, double qf, double c, const CellCurvature& curv,
                           bool toward_higher) {
    const double hi = toward_higher ? v.down : v.far;
    const double lo = toward_higher ? v.far : v.down;
    const double s = toward_higher ? 1.0 : -1.0;
    const double r = curv.ratio;
    const double del = s * (r * hi + (1.0 / r - r) * v.up - lo / r);
    const double bend = curv.next * hi + curv.self * v.up + curv.prev * lo;
    const double abs_del = std::fabs(del);
    const double abs_bend = std::fabs(bend);
    if (abs_bend <= kLimiterKeep * abs_del) return qf;
    if (abs_bend >= abs_del) return v.up;
    const double ac = std::fabs(c);
    if (ac <= 0.0) return 0.0;
    const double ref = v.far + (v.up - v.far) / ac;
    if (del > 0.0) {
        const double bound = v.up > ref ? v.down : std::fmin(v.down, ref);
        if (v.up <= qf && qf <= bound) return qf;
        return (v.up + bound) / 2.0;
    }
    const double bound = v.up < ref ? v.down : std::fmax(v.down, ref);
    if (bound <= qf && qf <= v.up) return qf;
    if (qf <= 0.0) return 0.0;
    return (v.up + bound) / 2.0;
}

void horizontal_face_fluxes(const TransportGrid& g, const HorizontalWeights& w, const View<const double, 2>& phi,
                            const View<const double, 2>& u, const View<const double, 2>& diffusivity, double dlt,
                            AdvectionScheme scheme, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                            View<double, 2> flux) {
    switch (scheme) {
        case AdvectionScheme::upwind:
            horizontal_faces<AdvectionScheme::upwind>(g, w, phi, u, diffusivity, dlt, kt, seg_up, seg_down, flux);
            break;
        case AdvectionScheme::quickest:
            horizontal_faces<AdvectionScheme::quickest>(g, w, phi, u, diffusivity, dlt, kt, seg_up, seg_down, flux);
            break;
        case AdvectionScheme::ultimate:
            horizontal_faces<AdvectionScheme::ultimate>(g, w, phi, u, diffusivity, dlt, kt, seg_up, seg_down, flux);
            break;
    }
}

void vertical_face_fluxes(const TransportGrid& g, const VerticalWeights& w, const View<const double, 2>& phi,
                          const View<const double, 2>& wv, const View<const double, 2>& diffusivity, double dlt,
                          AdvectionScheme scheme, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                          View<double, 2> vert_flux) {
    switch (scheme) {
        case AdvectionScheme::upwind:
            vertical_faces<AdvectionScheme::upwind>(g, w, phi, wv, diffusivity, dlt, kt, seg_up, seg_down, vert_flux);
            break;
        case AdvectionScheme::quickest:
            vertical_faces<AdvectionScheme::quickest>(g, w, phi, wv, diffusivity, dlt, kt, seg_up, seg_down,
                                                      vert_flux);
            break;
        case AdvectionScheme::ultimate:
            vertical_faces<AdvectionScheme::ultimate>(g, w, phi, wv, diffusivity, dlt, kt, seg_up, seg_down,
                                                      vert_flux);
            break;
    }
}

void explicit_transport_update(const TransportGrid& g, const View<const double, 2>& phi,
                               const View<const double, 2>& flux, const View<const double, 2>& vert_flux,
                               const View<const double, 2>& source, const View<const double, 2>& rate, bool add_rate,
                               double theta, double dlt, std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down,
                               View<double, 2> phi_new) {
    const double explicit_share = 1.0 - theta;
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        const double len = g.SEG_LENGTH(i);
        // Vertical flux times width of the interface below the cell; the
        // interface below the bottom cell is the bed and carries nothing.
        double below = kb > kt ? vert_flux(kt, i) * g.INTERFACE_WIDTH(kt, i) : 0.0;
        const double xs = (flux(kt, i) * g.BHRKT1(i) - flux(kt, i - 1) * g.BHRKT1(i - 1) + source(kt, i)) / len +
                          explicit_share * below + phi(kt, i) * g.SURFACE_AREA(i) / dlt;
        phi_new(kt, i) = xs * dlt / g.SURFACE_AREA_NEW(i);
        if (add_rate) phi_new(kt, i) += dlt * rate(kt, i);
        for (std::int32_t k = kt + 1; k <= kb; ++k) {
            const double above = below;
            below = k < kb ? vert_flux(k, i) * g.INTERFACE_WIDTH(k, i) : 0.0;
            const double area = g.CELL_AREA(k, i);
            const double x = (flux(k, i) * g.BHR(k, i) - flux(k, i - 1) * g.BHR(k, i - 1) + source(k, i)) / len +
                             phi(k, i) * area / dlt + explicit_share * (below - above);
            phi_new(k, i) = x * dlt / area;
            if (add_rate) phi_new(k, i) += dlt * rate(k, i);
        }
    }
}

void implicit_vertical_coefficients(const TransportGrid& g, const View<const double, 2>& wv,
                                    const View<const double, 2>& diffusivity, double theta, double dlt, std::int32_t kt,
                                    std::int32_t seg_up, std::int32_t seg_down, TridiagonalSystem& s) {
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        // The interface above the row at hand: exchange E, advection a, width b.
        double e = diffusivity(kt, i) / g.SURFACE_CENTRE_DIST(i);
        double a = theta * wv(kt, i) * 0.5;
        double b = g.INTERFACE_WIDTH(kt, i);
        double f = dlt / g.SURFACE_AREA_NEW(i);
        s.TRI_LOWER(kt, i) = 0.0;
        s.TRI_UPPER(kt, i) = (a - e) * b * f;
        s.TRI_DIAG(kt, i) = (e + a) * b * f + 1.0;
        if (g.ONE_LAYER(i)) continue;
        s.TRI_EXCHANGE(kt, i) = e * b;
        s.TRI_CARRY(kt, i) = a * b;
        for (std::int32_t k = kt + 1; k <= kb; ++k) {
            f = dlt / g.CELL_AREA(k, i);
            s.TRI_LOWER(k, i) = -(e + a) * b * f;
            if (k < kb) {
                const double e_k = diffusivity(k, i) / g.LAYER_CENTRE_DIST(k);
                const double a_k = theta * wv(k, i) * 0.5;
                const double b_k = g.INTERFACE_WIDTH(k, i);
                s.TRI_UPPER(k, i) = (a_k - e_k) * b_k * f;
                s.TRI_DIAG(k, i) = ((e_k + a_k) * b_k + (e - a) * b) * f + 1.0;
                s.TRI_EXCHANGE(k, i) = e_k * b_k;
                s.TRI_CARRY(k, i) = a_k * b_k;
                e = e_k;
                a = a_k;
                b = b_k;
            } else {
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

void eliminate_column(const View<const double, 1>& lower, const View<const double, 1>& diag,
                      const View<const double, 1>& upper, std::int32_t first, std::int32_t last,
                      View<double, 1> factor, View<double, 1> pivot) {
    pivot(first) = diag(first);
    for (std::int32_t k = first + 1; k <= last; ++k) {
        factor(k) = lower(k) / pivot(k - 1);
        pivot(k) = diag(k) - factor(k) * upper(k - 1);
    }
}

void solve_eliminated_column(const View<const double, 1>& factor, const View<const double, 1>& pivot,
                             const View<const double, 1>& upper, std::int32_t first, std::int32_t last,
                             View<double, 1> gamma, View<double, 1> x) {
    gamma(first) = x(first);
    for (std::int32_t k = first + 1; k <= last; ++k) gamma(k) = x(k) - factor(k) * gamma(k - 1);
    x(last) = gamma(last) / pivot(last);
    for (std::int32_t k = last - 1; k >= first; --k) x(k) = (gamma(k) - upper(k) * x(k + 1)) / pivot(k);
}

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
        View<double, 1> change = s.TRI_RHS.slice(i);
        const auto exchange = s.TRI_EXCHANGE.slice(i);
        const auto carry = s.TRI_CARRY.slice(i);
        double above = 0.0;  // G of the interface above the row
        for (std::int32_t k = kt; k <= kb; ++k) {
            const double below =
                k < kb ? exchange(k) * (x(k) - x(k + 1)) + carry(k) * (x(k) + x(k + 1)) : 0.0;
            const double f = k == kt ? dlt / g.SURFACE_AREA_NEW(i) : dlt / g.CELL_AREA(k, i);
            change(k) = -(below - above) * f;
            above = below;
        }
        solve_eliminated_column(s.TRI_FACTOR.slice(i), s.TRI_PIVOT.slice(i), s.TRI_UPPER.slice(i), kt, kb,
                                s.TRI_GAMMA, change);
        for (std::int32_t k = kt; k <= kb; ++k) x(k) += change(k);
    }
}

AdvectionScheme advection_scheme(const Model& m, std::int32_t jw) {
    if (m.opt.UPWIND_ON(jw)) return AdvectionScheme::upwind;
    return m.opt.ULTIMATE_ON(jw) ? AdvectionScheme::ultimate : AdvectionScheme::quickest;
}

void HORIZONTAL_FACE_VALUES(Model& m) {
    const RunControl& r = m.run;
    horizontal_face_fluxes(transport_grid(m, r.CUR_WB), horizontal_weights(m), m.trans.TRANS_Q, m.hyd.U,
                           m.hyd.HORIZ_DIFFUSIVITY_FACE, r.DLT, advection_scheme(m, r.CUR_WB), r.KT, r.SEG_UP,
                           r.SEG_DOWN, m.hyd.HORIZ_FLUX);
}

void VERTICAL_FACE_VALUES(Model& m) {
    const RunControl& r = m.run;
    vertical_face_fluxes(transport_grid(m, r.CUR_WB), vertical_weights(m, r.CUR_WB), m.trans.TRANS_Q, m.hyd.W,
                         m.hyd.VERT_DIFFUSIVITY_CAPPED, r.DLT, advection_scheme(m, r.CUR_WB), r.KT, r.SEG_UP,
                         r.SEG_DOWN, m.transport.VERT_FLUX);
}

void EXPLICIT_TRANSPORT_UPDATE(Model& m) {
    const RunControl& r = m.run;
    TransportPointers& p = m.trans;
    explicit_transport_update(transport_grid(m, r.CUR_WB), p.TRANS_Q, m.hyd.HORIZ_FLUX, m.transport.VERT_FLUX,
                              p.TRANS_SOURCE, p.TRANS_RATE, m.opt.CONSTITUENTS_ON, m.opt.TRANSPORT_THETA(r.CUR_WB),
                              r.DLT, r.KT, r.SEG_UP, r.SEG_DOWN, p.TRANS_Q_NEW);
}

void IMPLICIT_VERTICAL_COEFFICIENTS(Model& m) {
    const RunControl& r = m.run;
    TridiagonalSystem s = tridiagonal_system(m);
    implicit_vertical_coefficients(transport_grid(m, r.CUR_WB), m.hyd.W, m.hyd.VERT_DIFFUSIVITY,
                                   m.opt.TRANSPORT_THETA(r.CUR_WB), r.DLT, r.KT, r.SEG_UP, r.SEG_DOWN, s);
}

void TRIDIAGONAL_SOLVE(Model& m) {
    const RunControl& r = m.run;
    TridiagonalSystem s = tridiagonal_system(m);
    tridiagonal_solve(transport_grid(m, r.CUR_WB), r.DLT, r.KT, r.SEG_UP, r.SEG_DOWN, s, m.trans.TRANS_Q_NEW);
}

void transport_branch(Model& m, VerticalSystem system) {
    HORIZONTAL_FACE_VALUES(m);
    VERTICAL_FACE_VALUES(m);
    EXPLICIT_TRANSPORT_UPDATE(m);
    if (system == VerticalSystem::build) IMPLICIT_VERTICAL_COEFFICIENTS(m);
    TRIDIAGONAL_SOLVE(m);
}

}  // namespace zv
