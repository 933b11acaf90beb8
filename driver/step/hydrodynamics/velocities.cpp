#include "driver/step/hydrodynamics/velocities.h"

#include <algorithm>

#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/hydrodynamics/head_interface_calls.h"
#include "hydraulics/water_density_model.h"

namespace zv {

VelocityGrid velocity_grid(Model& m, std::int32_t jw) {
    Grid& g = m.grid;
    VelocityGrid v;
    v.BOTTOM_LAYER = g.BOTTOM_LAYER;
    v.BOTTOM_LAYER_MIN = g.BOTTOM_LAYER_MIN;
    v.ONE_LAYER = g.ONE_LAYER;
    v.INTERNAL_WEIR_CELL = g.INTERNAL_WEIR_CELL;
    v.LAYER_THICKNESS = g.LAYER_THICKNESS.slice(jw);
    v.LAYER_CENTRE_DIST = g.LAYER_CENTRE_DIST.slice(jw);
    v.SEG_LENGTH = g.SEG_LENGTH;
    v.PRESSURE_GRADIENT_FACTOR = g.PRESSURE_GRADIENT_FACTOR;
    v.CELL_AREA = g.CELL_AREA;
    v.CELL_VOLUME = g.CELL_VOLUME;
    v.BHR = g.BHR;
    v.FACE_WIDTH = g.FACE_WIDTH;
    v.INTERFACE_WIDTH = g.INTERFACE_WIDTH;
    v.SURFACE_THICKNESS = g.SURFACE_THICKNESS;
    v.SURFACE_THICKNESS_OLD = g.SURFACE_THICKNESS_OLD;
    v.SURFACE_WIDTH = g.SURFACE_WIDTH;
    v.SURFACE_AREA = g.SURFACE_AREA;
    v.SURFACE_AREA_NEW = g.SURFACE_AREA_NEW;
    v.SURFACE_VOLUME = g.SURFACE_VOLUME;
    v.BHRKT1 = g.BHRKT1;
    v.SURFACE_AREA_FACE = g.SURFACE_AREA_FACE;
    v.SURFACE_FACE_THICKNESS = g.SURFACE_FACE_THICKNESS;
    v.SURFACE_CENTRE_DIST = g.SURFACE_CENTRE_DIST;
    return v;
}

MomentumTerms velocity_terms(Model& m) {
    Hydrodynamics& h = m.hyd;
    MomentumTerms t;
    t.SHEAR_TERM = h.SHEAR_TERM;
    t.FRICTION_TERM = h.FRICTION_TERM;
    t.HORIZ_ADVECTION_TERM = h.HORIZ_ADVECTION_TERM;
    t.HORIZ_DIFFUSION_TERM = h.HORIZ_DIFFUSION_TERM;
    t.VERT_ADVECTION_TERM = h.VERT_ADVECTION_TERM;
    t.PRESSURE_GRADIENT_NEW = h.PRESSURE_GRADIENT_NEW;
    t.SLOPE_TERM = h.SLOPE_TERM;
    t.JUNCTION_MOMENTUM = h.JUNCTION_MOMENTUM;
    return t;
}

ViscositySystem viscosity_system(Model& m) {
    Hydrodynamics& h = m.hyd;
    ViscositySystem s;
    s.VISC_LOWER = h.VISC_LOWER;
    s.VISC_UPPER = h.VISC_UPPER;
    s.VISC_PIVOT = h.VISC_PIVOT;
    s.VISC_DIAGONAL = h.VISC_DIAGONAL;
    s.VISC_RHS = h.VISC_RHS;
    s.VISC_RHS_REDUCED = h.VISC_RHS_REDUCED;
    return s;
}

ContinuityWork continuity_work(Model& m) {
    Hydrodynamics& h = m.hyd;
    ContinuityWork c;
    c.QC = h.QC;
    c.COLUMN_FLOW = h.COLUMN_FLOW;
    c.COLUMN_SOURCE_FLOW = h.COLUMN_SOURCE_FLOW;
    return c;
}

// P(KT,I) = g rho(KT,I) h_s(I) SF and P(K,I) = P(K-1,I) + g rho(K,I) H(K) SF
// down to the bottom layer: the weight of the water above the bottom of each
// cell, with the surface cell at its thickness of the new level.
void pressure_with_new_surface(const VelocityGrid& g, const View<const double, 2>& rho, double slope_factor,
                               std::int32_t kt, std::int32_t i_first, std::int32_t i_last,
                               View<double, 2> pressure) {
    for (std::int32_t i = i_first; i <= i_last; ++i) {
        pressure(kt, i) = GRAVITY * rho(kt, i) * g.SURFACE_THICKNESS(i) * slope_factor;
        for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k)
            pressure(k, i) = pressure(k - 1, i) + GRAVITY * rho(k, i) * g.LAYER_THICKNESS(k) * slope_factor;
    }
}

// Face I between segments I and I+1, f = 0.5 / (1000 dx) (per unit
// reference density):
//   surface: PG(KT,I) = (B(I) + B(I+1))/2 f (h_s(I+1) P(KT,I+1) - h_s(I) P(KT,I)),
//   the difference of the depth integrals 0.5 g rho h_s^2 of the two cells;
//   below:   PG(K,I) = f BHR(K,I) (dP(K-1) + dP(K)), dP(K) = P(K,I+1) - P(K,I),
//   the mean difference over the cell height times the face area,
// down to the deepest layer open at the face. Columns of one surface
// thickness and one density have the same pressures, so a level surface
// over a uniform density gives no force at all.
void pressure_gradient_with_new_surface(const VelocityGrid& g, const View<const double, 2>& pressure, std::int32_t kt,
                                        std::int32_t i_first, std::int32_t i_last, View<double, 2> gradient) {
    for (std::int32_t i = i_first; i <= i_last - 1; ++i) {
        const double f = g.PRESSURE_GRADIENT_FACTOR(i);
        gradient(kt, i) = 0.5 * (g.SURFACE_WIDTH(i) + g.SURFACE_WIDTH(i + 1)) * f *
                          (g.SURFACE_THICKNESS(i + 1) * pressure(kt, i + 1) - g.SURFACE_THICKNESS(i) * pressure(kt, i));
        for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER_MIN(i); ++k)
            gradient(k, i) = f * g.BHR(k, i) *
                             ((pressure(k - 1, i + 1) - pressure(k - 1, i)) + (pressure(k, i + 1) - pressure(k, i)));
    }
}

// The inflow enters at KQ, the first layer from the surface whose density is
// at least the inflow's (or the bottom layer), and fills half the volume of
// each cell it passes: upward to the surface, then downward from below KQ.
// Every share given is taken from the remaining fraction, and a rest left
// when the walk passes the bottom goes to the surface layer, so the shares
// always sum to one.
InflowLayers inflow_fractions_by_density(const VelocityGrid& g, const View<const double, 2>& rho, double inflow_density,
                                         double inflow_volume, std::int32_t kt, std::int32_t seg_up,
                                         View<double, 1> fractions) {
    fractions.fill(0.0);
    const std::int32_t kb = g.BOTTOM_LAYER(seg_up);
    std::int32_t kq = kt;
    while (kq < kb && !(rho(kq, seg_up) >= inflow_density)) ++kq;

    InflowLayers layers{kq, kq};
    const double vq0 = inflow_volume;
    double vr = vq0;
    double fr = 1.0;
    std::int32_t d = -1;
    std::int32_t k = kq;
    while (fr > 0.0) {
        // Past the bottom there is no cell to read: the rest goes to the surface.
        if (k > kb) {
            fractions(kt) += fr;
            fr = 0.0;
            break;
        }
        const double v = k == kt ? g.SURFACE_VOLUME(seg_up) : g.CELL_VOLUME(k, seg_up);
        if (vr > 0.5 * v) {
            const double share = 0.5 * v / vq0;
            fractions(k) = share;
            fr -= share;
            vr -= vq0 * share;
            if (k == kt) {
                k = layers.bottom;
                d = 1;
            }
        } else {
            fractions(k) = fr;
            fr = 0.0;
        }
        if (d < 0) {
            layers.top = k;
        } else {
            layers.bottom = std::min(k, kb);
        }
        k += d;
    }
    return layers;
}

// Shares by cell area (the surface cell at its new area) over the layers of
// the transfer that the first segment has. The sum runs over the same layers
// as the shares, so they sum to one and the face carries the whole transfer.
InflowLayers inflow_fractions_of_transfer(const VelocityGrid& g, std::int32_t transfer_top, std::int32_t transfer_bottom,
                                          std::int32_t kt, std::int32_t seg_up, View<double, 1> fractions) {
    fractions.fill(0.0);
    const std::int32_t kb = g.BOTTOM_LAYER(seg_up);
    InflowLayers layers{std::max(transfer_top, kt), std::min(transfer_bottom, kb)};
    if (layers.top > layers.bottom) {
        // The whole transfer lies below the bottom of the segment.
        layers.top = layers.bottom;
        fractions(layers.bottom) = 1.0;
        return layers;
    }
    auto area = [&](std::int32_t k) { return k == kt ? g.SURFACE_AREA_NEW(seg_up) : g.CELL_AREA(k, seg_up); };
    double sum = 0.0;
    for (std::int32_t k = layers.top; k <= layers.bottom; ++k) sum += area(k);
    for (std::int32_t k = layers.top; k <= layers.bottom; ++k) fractions(k) = area(k) / sum;
    return layers;
}

// Shares by cell area over the whole column: one velocity on every layer.
InflowLayers inflow_fractions_uniform(const VelocityGrid& g, std::int32_t kt, std::int32_t seg_up,
                                      View<double, 1> fractions) {
    fractions.fill(0.0);
    const std::int32_t kb = g.BOTTOM_LAYER(seg_up);
    double sum = g.SURFACE_AREA_NEW(seg_up);
    for (std::int32_t k = kt + 1; k <= kb; ++k) sum += g.CELL_AREA(k, seg_up);
    fractions(kt) = g.SURFACE_AREA_NEW(seg_up) / sum;
    for (std::int32_t k = kt + 1; k <= kb; ++k) fractions(k) = g.CELL_AREA(k, seg_up) / sum;
    return InflowLayers{kt, kb};
}

void inflow_face_velocities(const VelocityGrid& g, const View<const double, 1>& fractions, double inflow, std::int32_t kt,
                            std::int32_t seg_up, View<double, 2> u) {
    const std::int32_t f = seg_up - 1;
    u(kt, f) = fractions(kt) * inflow / g.BHRKT1(f);
    for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(seg_up); ++k) u(k, f) = fractions(k) * inflow / g.BHR(k, f);
}

void chain_link_face_velocities(const VelocityGrid& g, std::int32_t linked_seg, std::int32_t kt,
                                std::int32_t seg_up, View<double, 2> u) {
    const std::int32_t f = seg_up - 1;
    const std::int32_t j = linked_seg;
    u(kt, f) = u(kt, j) * g.BHRKT1(j) / g.BHRKT1(f);
    for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(seg_up); ++k) u(k, f) = u(k, j) * g.BHR(k, j) / g.BHR(k, f);
}

void outflow_face_velocities(const VelocityGrid& g, const View<const double, 1>& outflow, std::int32_t kt,
                             std::int32_t seg_down, View<double, 2> u) {
    u(kt, seg_down) = outflow(kt) / g.BHRKT1(seg_down);
    for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER(seg_down); ++k)
        u(k, seg_down) = outflow(k) / g.BHR(k, seg_down);
}

// U_new(K) A_new(K) = U(K) A_old(K) + M(K) DLT with M = SHEAR - FRICTION -
// PRESSURE_GRADIENT + SLOPE: no advection or diffusion through a head face.
// The surface face changes its area with the level, the faces below do not.
void head_face_velocities(const VelocityGrid& g, const MomentumTerms& t, double dlt, std::int32_t kt,
                          std::int32_t face, std::int32_t last_layer, View<double, 2> u) {
    const std::int32_t f = face;
    auto forcing = [&](std::int32_t k) {
        return t.SHEAR_TERM(k, f) - t.FRICTION_TERM(k, f) - t.PRESSURE_GRADIENT_NEW(k, f) + t.SLOPE_TERM(k, f);
    };
    u(kt, f) = (g.SURFACE_AREA_FACE(f) * u(kt, f) + forcing(kt) * dlt) / g.BHRKT1(f);
    for (std::int32_t k = kt + 1; k <= last_layer; ++k)
        u(k, f) = (g.BHR(k, f) * u(k, f) + forcing(k) * dlt) / g.BHR(k, f);
}

// Surface: U_new BHRKT1 = U A_old + (JM / h_old + SHEAR - FRICTION - VADV(KT)
// + HDIFF - HADV - PG + SLOPE) DLT, the surface face changing its area;
// below: U_new = U + DLT / BHR (SHEAR - FRICTION - VADV(K) + VADV(K-1) - HADV
// + HDIFF - PG + SLOPE + JM / H), the vertical advection entering through the
// top and leaving through the bottom of the cell. Explicit in every term but
// the surface slope, which the water-surface solution took at the new level;
// the step check bounds DLT by the advective and diffusive limits.
void interior_velocities(const VelocityGrid& g, const MomentumTerms& t, double dlt, std::int32_t kt,
                         std::int32_t seg_up, std::int32_t seg_down, View<double, 2> u) {
    for (std::int32_t i = seg_up; i <= seg_down - 1; ++i) {
        u(kt, i) = (g.SURFACE_AREA_FACE(i) * u(kt, i) +
                    (t.JUNCTION_MOMENTUM(kt, i) / g.SURFACE_THICKNESS_OLD(i) + t.SHEAR_TERM(kt, i) -
                     t.FRICTION_TERM(kt, i) - t.VERT_ADVECTION_TERM(kt, i) + t.HORIZ_DIFFUSION_TERM(kt, i) -
                     t.HORIZ_ADVECTION_TERM(kt, i) - t.PRESSURE_GRADIENT_NEW(kt, i) + t.SLOPE_TERM(kt, i)) *
                        dlt) /
                   g.BHRKT1(i);
        if (g.INTERNAL_WEIR_CELL(kt, i)) u(kt, i) = 0.0;
        for (std::int32_t k = kt + 1; k <= g.BOTTOM_LAYER_MIN(i); ++k) {
            u(k, i) = u(k, i) + dlt / g.BHR(k, i) *
                                    (t.SHEAR_TERM(k, i) - t.FRICTION_TERM(k, i) - t.VERT_ADVECTION_TERM(k, i) +
                                     t.VERT_ADVECTION_TERM(k - 1, i) - t.HORIZ_ADVECTION_TERM(k, i) +
                                     t.HORIZ_DIFFUSION_TERM(k, i) - t.PRESSURE_GRADIENT_NEW(k, i) +
                                     t.SLOPE_TERM(k, i) + t.JUNCTION_MOMENTUM(k, i) / g.LAYER_THICKNESS(k));
            if (g.INTERNAL_WEIR_CELL(k, i)) u(k, i) = 0.0;
        }
    }
}

// Backward Euler in the vertical viscous stress of face I:
//   U_new(K) + L(K) U_new(K-1) - (L(K) + C(K)) U_new(K) + C(K) U_new(K+1) = U(K),
// L(K) = -DLT / A(K) (B A_z / dz) at the interface above, C(K) the same at
// the interface below (B the sum of the face widths on both sides of the
// interface, dz twice the distance of the layer centres, the surface cell's
// own thickness and width at the top); no stress at the free surface and,
// for the rows of the bed, none there either (the bed stress is friction).
// The matrix is diagonally dominant (L, C <= 0, diagonal 1 - L - C), so the
// elimination without pivoting is stable and the solve is unconditionally
// stable in DLT. It runs over the layers open at the face; a face of one
// layer has no vertical stress.
void implicit_viscosity_face(const VelocityGrid& g, const View<const double, 2>& eddy_viscosity, double dlt,
                             std::int32_t kt, std::int32_t i, ViscositySystem& s, View<double, 2> u) {
    const View<const double, 2>& az = eddy_viscosity;
    const View<const double, 2>& b = g.FACE_WIDTH;
    const std::int32_t kb = g.BOTTOM_LAYER(i);
    if (kb <= kt) return;
    const double bs = g.BHRKT1(i) / g.SURFACE_FACE_THICKNESS(i);
    const double ds = g.SURFACE_CENTRE_DIST(i) + g.SURFACE_CENTRE_DIST(i + 1);

    s.VISC_LOWER(kt, i) = 0.0;
    s.VISC_UPPER(kt, i) = -(dlt / g.BHRKT1(i)) * (bs + b(kt + 1, i)) * az(kt, i) / ds;
    for (std::int32_t k = kt + 1; k <= kb; ++k) {
        if (k == kb) {
            // The bed row: no stress below; the interface above is the
            // surface interface when the face has two layers.
            s.VISC_UPPER(k, i) = 0.0;
            const double dz = kb - kt > 1 ? 2.0 * g.LAYER_CENTRE_DIST(kb - 1) : ds;
            s.VISC_LOWER(k, i) = -(dlt / g.BHR(kb, i)) * (b(kb - 1, i) + b(kb, i)) * az(kb - 1, i) / dz;
        } else if (k == kt + 1) {
            s.VISC_LOWER(k, i) = -(bs + b(kt + 1, i)) * (dlt / g.BHR(kt + 1, i)) * az(kt, i) / ds;
            s.VISC_UPPER(k, i) = -(b(kt + 1, i) + b(kt + 2, i)) * (dlt / g.BHR(kt + 1, i)) * az(kt + 1, i) /
                                 (2.0 * g.LAYER_CENTRE_DIST(kt + 1));
        } else {
            s.VISC_LOWER(k, i) = -(b(k - 1, i) + b(k, i)) * (dlt / g.BHR(k, i)) * az(k - 1, i) /
                                 (2.0 * g.LAYER_CENTRE_DIST(k - 1));
            s.VISC_UPPER(k, i) = -(b(k, i) + b(k + 1, i)) * (dlt / g.BHR(k, i)) * az(k, i) /
                                 (2.0 * g.LAYER_CENTRE_DIST(k));
        }
    }
    for (std::int32_t k = kt; k <= kb; ++k) {
        s.VISC_DIAGONAL(k) = 1.0 - (s.VISC_LOWER(k, i) + s.VISC_UPPER(k, i));
        s.VISC_RHS(k) = u(k, i);
    }

    const std::int32_t kbm = g.BOTTOM_LAYER_MIN(i);
    if (kbm < kt) return;
    s.VISC_PIVOT(kt, i) = s.VISC_DIAGONAL(kt);
    s.VISC_RHS_REDUCED(kt) = s.VISC_RHS(kt);
    for (std::int32_t k = kt + 1; k <= kbm; ++k) {
        s.VISC_PIVOT(k, i) =
            s.VISC_DIAGONAL(k) - s.VISC_LOWER(k, i) / s.VISC_PIVOT(k - 1, i) * s.VISC_UPPER(k - 1, i);
        s.VISC_RHS_REDUCED(k) =
            s.VISC_RHS(k) - s.VISC_LOWER(k, i) / s.VISC_PIVOT(k - 1, i) * s.VISC_RHS_REDUCED(k - 1);
    }
    u(kbm, i) = s.VISC_RHS_REDUCED(kbm) / s.VISC_PIVOT(kbm, i);
    for (std::int32_t k = kbm - 1; k >= kt; --k)
        u(k, i) = (s.VISC_RHS_REDUCED(k) - s.VISC_UPPER(k, i) * u(k + 1, i)) / s.VISC_PIVOT(k, i);
}

void implicit_vertical_viscosity(const VelocityGrid& g, const View<const double, 2>& eddy_viscosity, double dlt,
                                 std::int32_t kt, std::int32_t i_first, std::int32_t i_last,
                                 ViscositySystem& s, View<double, 2> u) {
    for (std::int32_t i = i_first; i <= i_last - 1; ++i)
        if (!g.ONE_LAYER(i)) implicit_viscosity_face(g, eddy_viscosity, dlt, kt, i, s, u);
}

// Volume of segment I over the step: (A_new - A) L / DLT = QC(I-1) - QC(I) +
// S(I), S the net lateral source of the column. Starting from the known
// flow of one end face, each step of the sweep gives the flow of the next
// face from the segment between them, so every segment of the sweep keeps
// its volume balance to round-off whatever the velocities were; each face
// then gets the one velocity correction (QC - flow) / open area over its
// open cells. Cells closed by an internal weir carry nothing.
void continuity_sweep(const VelocityGrid& g, const View<const double, 2>& cell_source_flow, double dlt, std::int32_t kt,
                      std::int32_t seg_up, std::int32_t seg_down, bool backward, bool down_flow_boundary,
                      ContinuityWork& c, View<double, 2> u) {
    auto column_source = [&](std::int32_t i) {
        double q = 0.0;
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) q += cell_source_flow(k, i);
        c.COLUMN_SOURCE_FLOW(i) = q;
    };
    auto start_face = [&](std::int32_t i, std::int32_t last_layer) {
        double q = u(kt, i) * g.BHRKT1(i);
        for (std::int32_t k = kt + 1; k <= last_layer; ++k) q += u(k, i) * g.BHR(k, i);
        c.COLUMN_FLOW(i) = q;
        c.QC(i) = q;
    };
    // The open area of face i and the flow through it.
    auto open_face = [&](std::int32_t i) {
        double area = 0.0;
        double q = 0.0;
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER_MIN(i); ++k) {
            if (g.INTERNAL_WEIR_CELL(k, i)) continue;
            const double a = k == kt ? g.BHRKT1(i) : g.BHR(k, i);
            area += a;
            q += u(k, i) * a;
        }
        c.COLUMN_FLOW(i) = q;
        return area;
    };
    auto correct_face = [&](std::int32_t i, double area) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER_MIN(i); ++k) {
            if (g.INTERNAL_WEIR_CELL(k, i)) {
                u(k, i) = 0.0;
            } else {
                u(k, i) = u(k, i) + (c.QC(i) - c.COLUMN_FLOW(i)) / area;
            }
        }
    };

    if (backward) {
        start_face(seg_down, g.BOTTOM_LAYER(seg_down));
        column_source(seg_down);
        for (std::int32_t i = seg_down - 1; i >= seg_up - 1; --i) {
            column_source(i);
            const double area = open_face(i);
            c.QC(i) = c.QC(i + 1) + (g.SURFACE_AREA_NEW(i + 1) - g.SURFACE_AREA(i + 1)) * g.SEG_LENGTH(i + 1) / dlt -
                      c.COLUMN_SOURCE_FLOW(i + 1);
            correct_face(i, area);
        }
    } else {
        start_face(seg_up - 1, g.BOTTOM_LAYER(seg_up));
        const std::int32_t last = down_flow_boundary ? seg_down - 1 : seg_down;
        for (std::int32_t i = seg_up; i <= last; ++i) {
            column_source(i);
            const double area = open_face(i);
            c.QC(i) = c.QC(i - 1) - (g.SURFACE_AREA_NEW(i) - g.SURFACE_AREA(i)) * g.SEG_LENGTH(i) / dlt +
                      c.COLUMN_SOURCE_FLOW(i);
            correct_face(i, area);
        }
    }
}

void head_face_flows(const VelocityGrid& g, const View<const double, 2>& u, std::int32_t kt, std::int32_t face,
                     std::int32_t last_layer, View<double, 1> flow) {
    flow(kt) = u(kt, face) * g.BHRKT1(face);
    for (std::int32_t k = kt + 1; k <= last_layer; ++k) flow(k) = u(k, face) * g.BHR(k, face);
}

// Cell (K+1,I) below the surface keeps its volume:
//   W(K,I) b(K,I) = W(K+1,I) b(K+1,I) + (BHR(K+1,I) U(K+1,I) - BHR(K+1,I-1) U(K+1,I-1) - S(K+1,I)) / L(I),
// b the interface widths, W positive downward, taken from the layer above
// the bottom (on W of the bed interface) up to the interface below the
// surface cell. With the face flows of the continuity correction the surface
// cell's balance closes with it as well.
void vertical_velocities(const VelocityGrid& g, const View<const double, 2>& u, const View<const double, 2>& cell_source_flow,
                         std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down, View<double, 2> w) {
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        for (std::int32_t k = g.BOTTOM_LAYER(i) - 1; k >= kt; --k) {
            w(k, i) = ((g.BHR(k + 1, i) * u(k + 1, i) - g.BHR(k + 1, i - 1) * u(k + 1, i - 1) -
                        cell_source_flow(k + 1, i)) /
                           g.SEG_LENGTH(i) +
                       w(k + 1, i) * g.INTERFACE_WIDTH(k + 1, i)) /
                      g.INTERFACE_WIDTH(k, i);
        }
    }
}

// Bottom depth: the surface cell's thickness, then each layer's thickness
// added below; middle depth: half the surface cell, then half of each pair
// of neighbouring layers. Every layer down to the last of the grid.
void column_layer_depths(double surface_thickness, const View<const double, 1>& layer_thickness, std::int32_t kt,
                         View<double, 1> bottom_depth, View<double, 1> mid_depth) {
    const View<const double, 1>& h = layer_thickness;
    const std::int32_t nl = bottom_depth.extent(1);
    bottom_depth(kt) = surface_thickness;
    mid_depth(kt) = 0.5 * surface_thickness;
    if (kt + 1 > nl) return;
    bottom_depth(kt + 1) = surface_thickness + h(kt + 1);
    mid_depth(kt + 1) = mid_depth(kt) + 0.5 * (surface_thickness + h(kt + 1));
    for (std::int32_t k = kt + 2; k <= nl; ++k) {
        bottom_depth(k) = bottom_depth(k - 1) + h(k);
        mid_depth(k) = mid_depth(k - 1) + 0.5 * (h(k - 1) + h(k));
    }
}

namespace {

// The inflow of the upstream flow boundary of the current branch: through
// the linked face of a chain link, or placed over the layers of the first
// segment and carried by the upstream face.
void upstream_flow_boundary(Model& m, const VelocityGrid& g) {
    const RunControl& r = m.run;
    const Grid& gr = m.grid;
    Boundaries& b = m.bnd;
    const std::int32_t jw = r.CUR_WB;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = r.KT;
    const std::int32_t su = r.SEG_UP;
    View<double, 2> u = m.hyd.U;

    if (gr.UP_CHAIN_LINK(jb)) {
        b.KQIN_TOP(jb) = kt;
        b.KQIN_BOTTOM(jb) = gr.BOTTOM_LAYER(su);
        const std::int32_t lb = gr.UP_LINKED_BRANCH(jb);
        if (lb >= gr.WB_FIRST_BRANCH(jw) && lb <= gr.WB_LAST_BRANCH(jw)) {
            chain_link_face_velocities(g, gr.BR_UP_HEAD_SEG(jb), kt, su, u);
        } else {
            UPSTREAM_HEAD_VELOCITIES(m);
        }
        return;
    }

    View<double, 1> fractions = b.QIN_FRACTION.slice(jb);
    InflowLayers layers;
    if (m.opt.BRANCH_INFLOW_BY_DENSITY(jw)) {
        const double tds = b.CIN.extent(1) >= 1 ? std::max(b.CIN(1, jb), 0.0) : 0.0;
        double ss = 0.0;
        for (std::int32_t j = m.idx.IDX_SS_FIRST; j <= m.idx.IDX_SS_LAST; ++j) ss += b.CIN(j, jb);
        const double inflow_density = WATER_DENSITY(m, b.TIN(jb), tds, std::max(ss, 0.0));
        layers = inflow_fractions_by_density(g, m.hyd.RHO, inflow_density, b.QIN(jb) * r.DLT, kt, su, fractions);
    } else if (b.TRANSFER_IN_REVERSE(jb) || b.TRANSFER_IN_FORWARD(jb)) {
        layers = inflow_fractions_of_transfer(g, b.TRANSFER_TOP_LAYER, b.TRANSFER_BOTTOM_LAYER, kt, su, fractions);
    } else {
        layers = inflow_fractions_uniform(g, kt, su, fractions);
    }
    b.KQIN_TOP(jb) = layers.top;
    b.KQIN_BOTTOM(jb) = layers.bottom;
    inflow_face_velocities(g, fractions, b.QIN(jb), kt, su, u);
}

}  // namespace

void pressure_and_velocities(Model& m) {
    RunControl& r = m.run;
    const Grid& gr = m.grid;
    Hydrodynamics& h = m.hyd;
    const std::int32_t jw = r.CUR_WB;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = r.KT;
    const std::int32_t su = r.SEG_UP;
    const std::int32_t sd = r.SEG_DOWN;
    const std::int32_t i_first = r.I_FIRST;
    const std::int32_t i_last = r.I_LAST;
    const double dlt = r.DLT;
    const VelocityGrid g = velocity_grid(m, jw);
    const MomentumTerms t = velocity_terms(m);
    View<double, 2> u = h.U;

    pressure_with_new_surface(g, h.RHO, gr.BR_SLOPE_FACTOR(jb), kt, i_first, i_last, h.HYDROSTATIC_PRESSURE);
    pressure_gradient_with_new_surface(g, h.HYDROSTATIC_PRESSURE, kt, i_first, i_last, h.PRESSURE_GRADIENT_NEW);
    if (i_last > i_first) r.I = i_last - 1;

    if (gr.UP_FLOW_BOUNDARY(jb)) upstream_flow_boundary(m, g);
    if (gr.DOWN_FLOW_BOUNDARY(jb)) outflow_face_velocities(g, m.bnd.QOUT.slice(jb), kt, sd, u);
    if (gr.UP_HEAD_BOUNDARY(jb)) head_face_velocities(g, t, dlt, kt, su - 1, gr.BOTTOM_LAYER(su - 1), u);
    if (gr.DOWN_HEAD_BOUNDARY(jb)) head_face_velocities(g, t, dlt, kt, sd, gr.BOTTOM_LAYER(sd + 1), u);
    interior_velocities(g, t, dlt, kt, su, sd, u);
    if (m.opt.VERTICAL_IMPLICIT(jw) && i_last > i_first) {
        ViscositySystem system = viscosity_system(m);
        implicit_vertical_viscosity(g, h.EDDY_VISCOSITY, dlt, kt, i_first, i_last, system, u);
    }

    ContinuityWork work = continuity_work(m);
    continuity_sweep(g, h.CELL_SOURCE_FLOW, dlt, kt, su, sd, gr.UP_HEAD_BOUNDARY(jb), gr.DOWN_FLOW_BOUNDARY(jb),
                     work, u);
    if (gr.UP_HEAD_BOUNDARY(jb)) head_face_flows(g, u, kt, su - 1, gr.BOTTOM_LAYER(su - 1), h.UP_HEAD_FLOW.slice(jb));
    if (gr.DOWN_HEAD_BOUNDARY(jb))
        head_face_flows(g, u, kt, sd, gr.BOTTOM_LAYER(sd + 1), h.DOWN_HEAD_FLOW.slice(jb));

    vertical_velocities(g, u, h.CELL_SOURCE_FLOW, kt, su, sd, h.W);
    if (sd >= su) r.I = sd;
}

void layer_depths(Model& m) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    for_each_branch(m, [&](std::int32_t jw, std::int32_t) {
        const View<const double, 1> h = g.LAYER_THICKNESS.slice(jw);
        for (std::int32_t i = r.I_FIRST; i <= r.SEG_DOWN; ++i) {
            r.I = i;
            column_layer_depths(g.SURFACE_THICKNESS(i), h, r.KT, g.LAYER_BOTTOM_DEPTH.slice(i),
                                g.LAYER_MID_DEPTH.slice(i));
        }
    });
}

}  // namespace zv
