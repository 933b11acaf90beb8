// A small basin for the transport tests: one waterbody of one branch over
// the segments 2 .. NSEGMENT-1 (segments 1 and NSEGMENT are its boundary
// segments), or of the branches the test lists, surface layer 2; the
// geometry the transport reads set directly from the lengths, thicknesses
// and widths the test gives, and the interpolation weights of the start-up
// computed from it. The surface cell starts and ends the step at the
// nominal thickness of layer 2 until the test says otherwise; the current
// indices are those of the first branch and the transport pointers point at
// temperature.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/state/views.h"
#include "heat_transport/advection_weights.h"
#include "heat_transport/transport.h"
#include "model_fixture.h"

namespace zv::test {

inline constexpr std::int32_t kSurfaceLayer = 2;

struct TransportBasin {
    std::vector<double> lengths;       // per segment, 1 .. NSEGMENT
    std::vector<double> thicknesses;   // per layer, 1 .. NLAYER
    std::vector<std::int32_t> bottom;  // bottom layer per segment, 1 .. NSEGMENT
    // Width of cell (k, i), for the layers down to the bottom layer.
    std::function<double(std::int32_t, std::int32_t)> width = [](std::int32_t, std::int32_t) { return 10.0; };
    AdvectionScheme scheme = AdvectionScheme::quickest;
    double theta = 0.55;
    double dlt = 100.0;
    // First and last segment of each branch; none: one branch over 2 .. NSEGMENT-1.
    std::vector<std::array<std::int32_t, 2>> branches;
};

// The surface cell of segment i: thickness hs_old at the start of the step
// and hs_new at its end (cross-sections, centre distance and the surface
// areas of the faces that follow from them).
inline void set_surface_cell(Model& m, std::int32_t i, double hs_old, double hs_new) {
    Grid& g = m.grid;
    const std::int32_t kt = kSurfaceLayer;
    g.SURFACE_AREA(i) = g.CELL_WIDTH(kt, i) * hs_old;
    g.SURFACE_AREA_NEW(i) = g.CELL_WIDTH(kt, i) * hs_new;
    g.SURFACE_THICKNESS(i) = hs_new;
    g.SURFACE_CENTRE_DIST(i) = 0.5 * (hs_new + g.LAYER_THICKNESS(kt + 1, 1));
    const std::int32_t ns = m.dim.NSEGMENT;
    if (i > 1) g.BHRKT1(i - 1) = 0.5 * (g.SURFACE_AREA_NEW(i - 1) + g.SURFACE_AREA_NEW(i));
    if (i < ns) g.BHRKT1(i) = 0.5 * (g.SURFACE_AREA_NEW(i) + g.SURFACE_AREA_NEW(i + 1));
}

inline std::unique_ptr<Model> transport_model(const TransportBasin& b) {
    const auto ns = static_cast<std::int32_t>(b.lengths.size());
    const auto nl = static_cast<std::int32_t>(b.thicknesses.size());
    std::vector<std::array<std::int32_t, 2>> branches = b.branches;
    if (branches.empty()) branches.push_back({2, ns - 1});
    const auto nb = static_cast<std::int32_t>(branches.size());
    auto m = allocated_model({.NWBODY = 1, .NBRANCH = nb, .NSEGMENT = ns, .NLAYER = nl, .NDATEMAX = 1});
    Grid& g = m->grid;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = nb;
    g.KTWB(1) = kSurfaceLayer;
    for (std::int32_t jb = 1; jb <= nb; ++jb) {
        g.BR_FIRST_SEG(jb) = branches[jb - 1][0];
        g.BR_LAST_SEG(jb) = branches[jb - 1][1];
        g.CUS(jb) = branches[jb - 1][0];
        g.UP_FLOW_BOUNDARY(jb) = true;
        g.DOWN_FLOW_BOUNDARY(jb) = true;
    }
    for (std::int32_t k = 1; k <= nl; ++k) g.LAYER_THICKNESS(k, 1) = b.thicknesses[k - 1];
    for (std::int32_t k = 1; k <= nl - 1; ++k)
        g.LAYER_CENTRE_DIST(k, 1) = 0.5 * (b.thicknesses[k - 1] + b.thicknesses[k]);
    for (std::int32_t i = 1; i <= ns; ++i) {
        g.SEG_LENGTH(i) = b.lengths[i - 1];
        g.BOTTOM_LAYER(i) = b.bottom[i - 1];
        g.ONE_LAYER(i) = b.bottom[i - 1] == kSurfaceLayer;
        for (std::int32_t k = 1; k <= b.bottom[i - 1]; ++k) g.CELL_WIDTH(k, i) = b.width(k, i);
    }
    for (std::int32_t i = 1; i <= ns - 1; ++i) g.SEG_LENGTH_AVG(i) = 0.5 * (g.SEG_LENGTH(i) + g.SEG_LENGTH(i + 1));
    for (std::int32_t i = 1; i <= ns; ++i)
        for (std::int32_t k = 1; k <= nl - 1; ++k) {
            g.CELL_AREA(k, i) = g.CELL_WIDTH(k, i) * g.LAYER_THICKNESS(k, 1);
            g.INTERFACE_WIDTH(k, i) = 0.5 * (g.CELL_WIDTH(k, i) + g.CELL_WIDTH(k + 1, i));
        }
    for (std::int32_t i = 1; i <= ns - 1; ++i)
        for (std::int32_t k = 1; k <= nl; ++k) g.BHR(k, i) = 0.5 * (g.CELL_AREA(k, i) + g.CELL_AREA(k, i + 1));
    for (std::int32_t i = 1; i <= ns; ++i) {
        const double h = g.LAYER_THICKNESS(kSurfaceLayer, 1);
        set_surface_cell(*m, i, h, h);
    }

    m->opt.UPWIND_ON(1) = b.scheme == AdvectionScheme::upwind;
    m->opt.ULTIMATE_ON(1) = b.scheme == AdvectionScheme::ultimate;
    m->opt.TRANSPORT_THETA(1) = b.theta;
    m->run.DLT = b.dlt;
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    set_current_branch(*m, 1, 1);
    point_transport_at_heat(*m);
    return m;
}

// Content phi x volume of the cells of branch 1: the surface cells with
// the cross-section at the start of the step (new_surface false) or at its
// end.
inline double branch_content(const Model& m, const View<const double, 2>& phi, bool new_surface) {
    const Grid& g = m.grid;
    double sum = 0.0;
    for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
        const double surface = new_surface ? g.SURFACE_AREA_NEW(i) : g.SURFACE_AREA(i);
        sum += phi(kSurfaceLayer, i) * surface * g.SEG_LENGTH(i);
        for (std::int32_t k = kSurfaceLayer + 1; k <= g.BOTTOM_LAYER(i); ++k)
            sum += phi(k, i) * g.CELL_AREA(k, i) * g.SEG_LENGTH(i);
    }
    return sum;
}

// The end of the step for the transported temperature: T2 becomes the
// temperature of the next step.
inline void next_step(Model& m) {
    for (std::int32_t i = 1; i <= m.dim.NSEGMENT; ++i)
        for (std::int32_t k = 1; k <= m.dim.NLAYER; ++k) m.hyd.T_HEAT(k, i) = m.heat.T2(k, i);
}

}  // namespace zv::test
