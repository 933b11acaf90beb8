#include "driver/startup/geometry.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "driver/core/fatal.h"
#include "driver/core/message_text.h"
#include "driver/startup/branch_connections.h"
#include "driver/startup/branch_elevations.h"
#include "driver/state/model.h"

namespace zv {

namespace {


Message bathymetry_item(const Model& m, std::int32_t jw) {
    Message msg;
    const std::string_view name = m.bnd.BATHYMETRY_FILE(jw).trimmed();
    if (name.empty())
        msg << "bathymetry of waterbody " << jw << ": ";
    else
        msg << "bathymetry file " << name << " of waterbody " << jw << ": ";
    return msg;
}

// Visits every branch of every waterbody in order: f(jw, jb). Unlike the
// branch sweep of driver/state it sets no current index: nothing in the
// geometry reads them, and the initial fields after it set them first.
template <class F>
void each_grid_branch(const Model& m, F f) {
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb)
            f(jw, jb);
}

// A surface layer with a layer below it and a bottom layer above the grid
// bottom need a layer of water between the top and the bottom layer.
void check_layer_count(const Model& m) {
    if (m.dim.NLAYER < 3)
        (Message() << "control file zv_con.npt, dimension record 1: NLAYER = " << m.dim.NLAYER
                   << "; expected at least 3 layers: a boundary layer at the top and at the"
                      " bottom of the grid and a layer of water between them")
            .stop();
}

// Lengths and thicknesses divide areas and volumes further on.
void check_lengths_and_thicknesses(const Model& m) {
    const Grid& g = m.grid;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        for (std::int32_t k = 1; k <= m.dim.NLAYER - 1; ++k)
            if (!(g.LAYER_THICKNESS(k, jw) > 0.0))
                (bathymetry_item(m, jw)
                 << "layer " << k << " has the thickness " << g.LAYER_THICKNESS(k, jw)
                 << "; expected a thickness above 0 for layers 1 to"
                    " NLAYER - 1")
                    .stop();
    each_grid_branch(m, [&](std::int32_t jw, std::int32_t jb) {
        for (std::int32_t i = g.BR_FIRST_SEG(jb); i <= g.BR_LAST_SEG(jb); ++i)
            if (!(g.SEG_LENGTH(i) > 0.0))
                (bathymetry_item(m, jw)
                 << "segment " << i << " of branch " << jb << " has the length " << g.SEG_LENGTH(i)
                 << "; expected a length above 0")
                    .stop();
    });
}

void layer_height_extremes(Model& m) {
    Grid& g = m.grid;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        for (std::int32_t k = 1; k <= m.dim.NLAYER - 1; ++k) {
            g.MIN_LAYER_HEIGHT = std::min(g.MIN_LAYER_HEIGHT, g.LAYER_THICKNESS(k, jw));
            g.MAX_LAYER_HEIGHT = std::max(g.MAX_LAYER_HEIGHT, g.LAYER_THICKNESS(k, jw));
        }
    g.MAX_LAYER_HEIGHT_SQ = g.MAX_LAYER_HEIGHT * g.MAX_LAYER_HEIGHT;
}

// KTI of segment i: the first layer from 2 down whose top is at or below the
// initial water surface. A surface below the grid bottom has none.
std::int32_t first_layer_below_surface(const Model& m, std::int32_t jw, std::int32_t i) {
    const Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    const double elws = m.hyd.ELWS(i);
    std::int32_t kti = 2;
    while (kti < nl && g.LAYER_ELEVATION(kti, i) > elws) ++kti;
    if (g.LAYER_ELEVATION(kti, i) > elws)
        (bathymetry_item(m, jw) << "segment " << i << " has the initial water-surface elevation "
                                << elws << " below the bottom of the grid at "
                                << g.LAYER_ELEVATION(nl, i)
                                << "; expected a water surface above the grid bottom")
            .stop();
    return kti;
}

// Surface layer and Z from the initial water surface (fresh run only).
void surface_from_water_levels(Model& m, std::int32_t jw) {
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
        for (std::int32_t i = g.BR_FIRST_SEG(jb) - 1; i <= g.BR_LAST_SEG(jb) + 1; ++i) {
            const std::int32_t kti = first_layer_below_surface(m, jw, i);
            h.Z(i) = (g.LAYER_ELEVATION(kti, i) - h.ELWS(i)) / g.BR_SLOPE_FACTOR(jb);
            if (h.Z(i) > g.LOWEST_SURFACE(jw)) {
                g.LOWEST_SURFACE_SEGMENT(jw) = i;
                g.LOWEST_SURFACE(jw) = h.Z(i);
            }
            g.KTWB(jw) = std::max({g.KTWB(jw), kti, 2});
            g.SEG_SURFACE_LAYER(i) = std::max(2, kti - 1);
        }
}

// Bottom layer of every segment: the end of the unbroken run of widths
// above 0 from layer 2 down. The run never reaches layer NLAYER, which lies
// below the grid bottom LAYER_ELEVATION(NLAYER, I); its width is replaced by
// the fill below the bottom. A segment without a width in layer 2 keeps its
// bottom layer.
void bottom_layers(Model& m, std::int32_t jw) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
        const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
        for (std::int32_t i = us - 1; i <= ds + 1; ++i) {
            if (g.CELL_WIDTH(2, i) > 0.0) {
                std::int32_t k = 2;
                while (k < nl - 1 && g.CELL_WIDTH(k + 1, i) > 0.0) ++k;
                g.BOTTOM_LAYER(i) = k;
            }
            g.WB_BOTTOM_LAYER(jw) = std::max(g.WB_BOTTOM_LAYER(jw), g.BOTTOM_LAYER(i));
        }
        g.BOTTOM_LAYER(us - 1) = g.BOTTOM_LAYER(us);
        g.BOTTOM_LAYER(ds + 1) = g.BOTTOM_LAYER(ds);
    }
    std::copy(g.BOTTOM_LAYER.begin(), g.BOTTOM_LAYER.end(), g.BOTTOM_LAYER_INIT.begin());
}

// Z measured from the top of the waterbody's surface layer, and the surface
// layer moved up by one when every surface lies high in the layer above it
// (fresh run only).
void surface_to_waterbody_layer(Model& m, std::int32_t jw) {
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const std::int32_t kt = g.KTWB(jw);
    auto each_segment = [&](auto f) {
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
            for (std::int32_t i = g.BR_FIRST_SEG(jb) - 1; i <= g.BR_LAST_SEG(jb) + 1; ++i) f(i);
    };
    each_segment([&](std::int32_t i) {
        for (std::int32_t k = g.SEG_SURFACE_LAYER(i) + 1; k <= kt - 1; ++k)
            h.Z(i) -= g.LAYER_THICKNESS(k, jw);
    });
    if (!m.init.WB_VERTICAL_FILE_NEEDED(jw) &&
        g.LOWEST_SURFACE(jw) < -0.8 * g.LAYER_THICKNESS(kt - 1, jw)) {
        g.KTWB(jw) = std::max(2, kt - 1);
        const double hk = g.LAYER_THICKNESS(g.KTWB(jw), jw);
        each_segment([&](std::int32_t i) { h.Z(i) += hk; });
    }
}

// The surface layer needs a layer below it inside the grid.
void check_surface_layer(const Model& m, std::int32_t jw) {
    const Grid& g = m.grid;
    const std::int32_t kt = g.KTWB(jw), nl = m.dim.NLAYER;
    if (m.run.RESTART_IN) {
        auto restart_item = [&]() {
            Message msg;
            msg << "restart file " << m.run.RESTART_FILE_NAME.trimmed() << ": waterbody " << jw;
            return msg;
        };
        if (kt < 2 || kt > nl - 1)
            (restart_item() << " has the surface layer " << kt
                            << "; expected a layer from 2 to NLAYER - 1 = " << nl - 1)
                .stop();
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
            for (std::int32_t i = g.BR_FIRST_SEG(jb) - 1; i <= g.BR_LAST_SEG(jb) + 1; ++i)
                if (g.SEG_SURFACE_LAYER(i) < 1 || g.SEG_SURFACE_LAYER(i) > nl - 1)
                    (restart_item()
                     << ", segment " << i << " has the surface layer " << g.SEG_SURFACE_LAYER(i)
                     << "; expected a layer from 1 to NLAYER - 1 = " << nl - 1)
                        .stop();
        return;
    }
    if (kt >= 2 && kt <= nl - 1) return;
    (bathymetry_item(m, jw) << "the initial water surface lies in the lowest layer " << nl - 1
                            << " of the grid (surface layer " << kt
                            << "); expected a water surface above the top of layer " << nl - 1
                            << " in every segment of the waterbody, its boundary segments included")
        .stop();
}

void surface_and_bottom_layers(Model& m) {
    Grid& g = m.grid;
    const bool fresh = !m.run.RESTART_IN;
    // Own indices, not the branch sweep: KTWB is found here.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        if (fresh) surface_from_water_levels(m, jw);
        bottom_layers(m, jw);
        if (fresh) surface_to_waterbody_layer(m, jw);
        check_surface_layer(m, jw);
        const std::int32_t be = g.WB_LAST_BRANCH(jw), ds = g.BR_LAST_SEG(be);
        g.ELKT(jw) = g.LAYER_ELEVATION(g.KTWB(jw), ds) - m.hyd.Z(ds) * g.BR_SLOPE_FACTOR(be);
    }
    Boundaries& b = m.bnd;
    if (b.TRANSFER_RECEIVING_BRANCH > 0) {
        if (b.TRANSFER_RECEIVING_BRANCH > m.dim.NBRANCH)
            (Message() << "control file zv_con.npt, R059: receiving branch "
                       << b.TRANSFER_RECEIVING_BRANCH
                       << "; expected a branch from 1 to NBRANCH = " << m.dim.NBRANCH)
                .stop();
        b.TRANSFER_BOTTOM_LAYER = std::min(
            b.TRANSFER_BOTTOM_LAYER, g.BOTTOM_LAYER(g.BR_FIRST_SEG(b.TRANSFER_RECEIVING_BRANCH)));
    }
}

// The branch holding a head segment of branch jb.
std::int32_t head_branch(const Model& m, std::int32_t jb, std::int32_t seg, std::string_view end) {
    const std::int32_t lb = branch_of_segment(m, seg);
    if (lb == 0)
        (control_item("R007", "branch", jb)
         << end << " head segment " << seg
         << " lies in no branch; expected a segment of one of the branches")
            .stop();
    return lb;
}

// A head joined to another waterbody compares the bottom layers' elevations.
void check_wet_column(const Model& m, std::int32_t jb, std::int32_t seg, std::string_view end) {
    if (m.grid.BOTTOM_LAYER(seg) >= 1) return;
    (control_item("R007", "branch", jb)
     << "the " << end << " head joins segment " << seg
     << ", which has no width in layer 2; expected a column of water on both sides of the head")
        .stop();
}

// Bottom layer of the boundary segment b next to the end segment e of a
// branch whose head segment hs lies in another waterbody: the first layer of
// e from kt down whose top is at or below the top of the bottom layer of hs.
void bottom_layer_at_head(Model& m, std::int32_t kt, std::int32_t e, std::int32_t b,
                          std::int32_t hs) {
    Grid& g = m.grid;
    const double top = g.LAYER_ELEVATION(g.BOTTOM_LAYER(hs), hs);
    if (g.LAYER_ELEVATION(g.BOTTOM_LAYER(e), e) < top) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(e); ++k)
            if (g.LAYER_ELEVATION(k, e) <= top) {
                g.BOTTOM_LAYER(b) = k;
                break;
            }
    } else {
        g.BOTTOM_LAYER(b) = g.BOTTOM_LAYER(e);
    }
}

void active_segments_and_links(Model& m) {
    Grid& g = m.grid;
    Boundaries& bd = m.bnd;
    each_grid_branch(m, [&](std::int32_t jw, std::int32_t jb) {
        const std::int32_t kt = g.KTWB(jw);
        const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);

        std::int32_t cus = us;
        for (std::int32_t i = us; i <= ds; ++i)
            if (g.BOTTOM_LAYER(i) - kt < g.MIN_LAYERS(jb) - 1) cus = i + 1;
        g.CUS(jb) = cus;
        for (std::int32_t i = us; i <= ds; ++i) g.ONE_LAYER(i) = g.BOTTOM_LAYER(i) == kt;

        if (g.UP_HEAD_EXTERNAL(jb)) g.BOTTOM_LAYER(cus - 1) = g.BOTTOM_LAYER(cus);
        if (g.DOWN_HEAD_EXTERNAL(jb)) g.BOTTOM_LAYER(ds + 1) = g.BOTTOM_LAYER(ds);

        if (m.opt.TRIBUTARIES_ON)
            for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt)
                if (us <= bd.ITR(jt) && bd.ITR(jt) <= ds) bd.TRIB_BRANCH(jt) = jb;
        if (m.opt.WITHDRAWALS_ON)
            for (std::int32_t jd = 1; jd <= m.dim.NWITHDRAWAL; ++jd)
                if (us <= bd.IWD(jd) && bd.IWD(jd) <= ds) bd.WD_BRANCH(jd) = jb;

        const std::int32_t uhs = g.BR_UP_HEAD_SEG(jb), dhs = g.BR_DOWN_HEAD_SEG(jb);
        if (g.UP_HEAD_INTERNAL(jb) || (g.UP_INTERNAL_FLOW(jb) && g.UP_CHAIN_LINK(jb)))
            g.UP_LINKED_BRANCH(jb) = head_branch(m, jb, uhs, "upstream");
        if (g.DOWN_HEAD_INTERNAL(jb))
            g.DOWN_LINKED_BRANCH(jb) = head_branch(m, jb, dhs, "downstream");

        if (g.UP_HEAD_INTERNAL(jb)) {
            const std::int32_t u = cus;
            if (waterbody_of_branch(m, g.UP_LINKED_BRANCH(jb)) == jw) {
                g.BOTTOM_LAYER(u - 1) = std::min(g.BOTTOM_LAYER(u), g.BOTTOM_LAYER(uhs));
            } else {
                check_wet_column(m, jb, uhs, "upstream");
                check_wet_column(m, jb, u, "upstream");
                bottom_layer_at_head(m, kt, u, u - 1, uhs);
            }
        }
        if (g.DOWN_HEAD_INTERNAL(jb)) {
            if (waterbody_of_branch(m, g.DOWN_LINKED_BRANCH(jb)) == jw) {
                g.BOTTOM_LAYER(ds + 1) = std::min(g.BOTTOM_LAYER(ds), g.BOTTOM_LAYER(dhs));
            } else {
                check_wet_column(m, jb, dhs, "downstream");
                check_wet_column(m, jb, ds, "downstream");
                bottom_layer_at_head(m, kt, ds, ds + 1, dhs);
            }
        }

        g.SEG_LENGTH(us - 1) = g.SEG_LENGTH(us);
        g.SEG_LENGTH(ds + 1) = g.SEG_LENGTH(ds);
        for (std::int32_t i = us - 1; i <= ds; ++i) {
            g.BOTTOM_LAYER_MIN(i) = std::min(g.BOTTOM_LAYER(i), g.BOTTOM_LAYER(i + 1));
            g.SEG_LENGTH_AVG(i) = (g.SEG_LENGTH(i) + g.SEG_LENGTH(i + 1)) * 0.5;
        }
        g.SEG_LENGTH_AVG(ds + 1) = g.SEG_LENGTH(ds);
        g.BOTTOM_LAYER_MIN(ds + 1) = g.BOTTOM_LAYER_MIN(ds);
        for (std::int32_t i = us; i <= ds; ++i) {
            g.MIN_SEG_LENGTH = std::min(g.MIN_SEG_LENGTH, g.SEG_LENGTH(i));
            g.MAX_SEG_LENGTH = std::max(g.MAX_SEG_LENGTH, g.SEG_LENGTH(i));
        }
    });

    // Every tributary and withdrawal needs the branch that receives or gives its water.
    if (m.opt.TRIBUTARIES_ON)
        for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt)
            if (branch_of_segment(m, bd.ITR(jt)) == 0)
                (control_item("R055", "tributary", jt)
                 << "segment " << bd.ITR(jt)
                 << " lies in no branch; expected a segment of a branch")
                    .stop();
    if (m.opt.WITHDRAWALS_ON)
        for (std::int32_t jd = 1; jd <= m.dim.NWITHDRAWAL; ++jd)
            if (branch_of_segment(m, bd.IWD(jd)) == 0)
                (control_item("R049", "withdrawal", jd)
                 << "segment " << bd.IWD(jd)
                 << " lies in no branch; expected a segment of a branch")
                    .stop();
}

// Widths above the top and below the bottom of every column.
void fill_widths(Model& m) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    each_grid_branch(m, [&](std::int32_t, std::int32_t jb) {
        for (std::int32_t i = g.BR_FIRST_SEG(jb) - 1; i <= g.BR_LAST_SEG(jb) + 1; ++i) {
            const std::int32_t kb = g.BOTTOM_LAYER(i);
            g.CELL_WIDTH(1, i) = g.CELL_WIDTH(2, i);
            // A column without a width in layer 2 holds no water: no width on
            // a level branch.
            const double fill =
                g.BR_SLOPE(jb) != 0.0 ? 0.01 : (kb >= 1 ? g.CELL_WIDTH(kb, i) : 0.0);
            for (std::int32_t k = kb + 1; k <= nl; ++k) g.CELL_WIDTH(k, i) = fill;
        }
    });
}

// Width of the layer that spans top .. bot at a face joined to segment j of
// another waterbody, from the layers of j that it overlaps there; e(M) is the
// elevation of interface M of j at that face. The layer M holding the top is
// the first from 2 to NLAYER - 1 with e(M+1) <= top < e(M) (upper_holds) or
// e(M+1) < top <= e(M). Empty when no layer holds the top.
template <class E>
std::optional<double> overlap_width(const Model& m, std::int32_t jw, std::int32_t k, std::int32_t j,
                                    double top, double bot, E e, bool upper_holds) {
    const Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    std::int32_t mm = 0;
    for (std::int32_t c = 2; c <= nl - 1 && mm == 0; ++c) {
        const bool holds =
            upper_holds ? (e(c + 1) <= top && top < e(c)) : (e(c + 1) < top && top <= e(c));
        if (holds) mm = c;
    }
    if (mm == 0) return std::nullopt;
    if (bot >= e(mm + 1)) return g.CELL_WIDTH(mm, j);
    double sum = 0.0, p = top, x = e(mm + 1);
    for (;;) {
        if (bot > x) break;
        sum += (p - x) * g.CELL_WIDTH(mm, j);
        ++mm;
        p = x;
        if (bot == x || mm == nl) break;
        x = e(mm + 1);
        if (bot >= x) x = bot;
    }
    return sum / g.LAYER_THICKNESS(k, jw);
}

// Widths of the two boundary cells of branch jb, layer by layer from the top.
void boundary_cell_widths(Model& m, std::int32_t jw, std::int32_t jb) {
    Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
    const double s = g.BR_SLOPE_DROP(jb);
    auto el = [&](std::int32_t k, std::int32_t i) { return g.LAYER_ELEVATION(k, i); };
    auto& b = g.CELL_WIDTH;

    for (std::int32_t k = 1; k <= nl - 1; ++k) {
        // Upstream end.
        double w = b(k, us);
        if (g.UP_HEAD_INTERNAL(jb) || g.UP_CHAIN_LINK(jb)) {
            const std::int32_t lb = g.UP_LINKED_BRANCH(jb), u = g.BR_UP_HEAD_SEG(jb);
            if (waterbody_of_branch(m, lb) == jw) {
                w = b(k, u);
            } else {
                const double shift = s * g.SEG_LENGTH(us) * 0.5;
                const double top = el(k, us) + shift, bot = el(k + 1, us) + shift;
                const double face = g.BR_SLOPE_DROP(lb) * g.SEG_LENGTH(u) * 0.5;
                auto e = [&](std::int32_t mm) { return el(mm, u) - face; };
                if (top >= e(2)) {
                    w = b(2, u);
                } else {
                    if (auto ow = overlap_width(m, jw, k, u, top, bot, e, true)) w = *ow;
                    // Layer 1 keeps its width: there is no layer above it.
                    if (k > 1) {
                        if (el(nl, u) > el(k, us)) w = b(k - 1, us - 1);
                        if (w == 0.0) w = b(k - 1, us - 1);
                    }
                }
            }
        }
        b(k, us - 1) = w;

        // Downstream end.
        w = b(k, ds);
        if (g.DOWN_HEAD_INTERNAL(jb)) {
            const std::int32_t lb = g.DOWN_LINKED_BRANCH(jb), d = g.BR_DOWN_HEAD_SEG(jb);
            if (waterbody_of_branch(m, lb) == jw) {
                w = b(k, d);
            } else {
                const double shift = s * g.SEG_LENGTH(ds) * 0.5;
                const double top = el(k, ds) - shift, bot = el(k + 1, ds) - shift;
                const double face = g.BR_SLOPE_DROP(lb) * g.SEG_LENGTH(d) * 0.5;
                auto e = [&](std::int32_t mm) { return el(mm, d) + face; };
                if (top >= e(2)) {
                    w = b(2, d);
                } else {
                    if (auto ow = overlap_width(m, jw, k, d, top, bot, e, false)) w = *ow;
                    if (k > 1) {
                        if (el(nl, d) > el(k, ds)) w = b(k - 1, ds + 1);
                        if (w == 0.0) w = b(k - 1, ds + 1);
                    }
                }
            }
        }
        b(k, ds + 1) = w;
    }
}

// Areas, the surface cell, face values, volumes and depths of branch jb.
void areas_volumes_depths(Model& m, std::int32_t jw, std::int32_t jb) {
    Grid& g = m.grid;
    const Hydrodynamics& h = m.hyd;
    const std::int32_t nl = m.dim.NLAYER;
    const std::int32_t kt = g.KTWB(jw);
    const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
    const double c = g.BR_SLOPE_FACTOR(jb);
    auto hk = [&](std::int32_t k) { return g.LAYER_THICKNESS(k, jw); };
    const auto& b = g.CELL_WIDTH;

    for (std::int32_t i = us - 1; i <= ds + 1; ++i) {
        for (std::int32_t k = 1; k <= nl - 1; ++k) {
            g.CELL_AREA(k, i) = b(k, i) * hk(k);
            g.INTERFACE_WIDTH(k, i) = (b(k, i) + b(k + 1, i)) * 0.5;
        }
        g.CELL_AREA(nl, i) = g.CELL_AREA(nl - 1, i);
    }

    // A continued run has the surface cells, their faces and the layer
    // depths from its restart file, as the steps before left them (also in
    // the segments that are not active now).
    const bool fresh = !m.run.RESTART_IN;
    for (std::int32_t i = us - 1; i <= ds + 1 && fresh; ++i) {
        const double hs = hk(kt) - h.Z(i);
        const std::int32_t ks = g.SEG_SURFACE_LAYER(i);
        g.SURFACE_THICKNESS_OLD(i) = hs;
        g.SURFACE_CENTRE_DIST(i) = (hs + hk(kt + 1)) * 0.5;
        double area = ks == kt ? hs * b(kt, i)
                               : (g.LAYER_ELEVATION(kt, i) - g.LAYER_ELEVATION(ks + 1, i) - h.Z(i) * c) * b(ks, i) / c;
        for (std::int32_t k = ks + 1; k <= kt; ++k) area += g.CELL_AREA(k, i);
        g.SURFACE_AREA(i) = area;
        g.SURFACE_AREA_NEW(i) = area;
        g.SURFACE_WIDTH(i) = area / hs;
    }

    for (std::int32_t i = us - 1; i <= ds; ++i) {
        if (fresh) {
            g.SURFACE_FACE_THICKNESS(i) = (g.SURFACE_THICKNESS_OLD(i) + g.SURFACE_THICKNESS_OLD(i + 1)) * 0.5;
            g.SURFACE_AREA_FACE(i) = (g.SURFACE_AREA(i) + g.SURFACE_AREA(i + 1)) * 0.5;
        }
        for (std::int32_t k = 1; k <= nl; ++k) {
            g.FACE_WIDTH(k, i) = (b(k, i) + b(k, i + 1)) * 0.5;
            g.BHR(k, i) = (g.CELL_AREA(k, i) + g.CELL_AREA(k, i + 1)) * 0.5;
        }
    }
    if (fresh) {
        g.SURFACE_FACE_THICKNESS(ds + 1) = g.SURFACE_THICKNESS_OLD(ds + 1);
        g.SURFACE_AREA_FACE(ds + 1) = g.SURFACE_AREA(ds + 1);
    }
    for (std::int32_t k = 1; k <= nl - 1; ++k) {
        g.FACE_WIDTH(k, ds + 1) = b(k, ds + 1);
        g.BHR(k, ds + 1) = g.CELL_AREA(k, ds + 1);
    }
    for (std::int32_t k = 1; k <= nl - 1; ++k)
        g.LAYER_CENTRE_DIST(k, jw) = (hk(k) + hk(k + 1)) * 0.5;

    for (std::int32_t i = g.UP_HEAD_BOUNDARY(jb) ? us - 1 : us; i <= ds; ++i) {
        const double hs = hk(kt) - h.Z(i);
        const double len = g.SEG_LENGTH(i);
        for (std::int32_t k = 1; k <= nl - 1; ++k) g.CELL_VOLUME(k, i) = g.CELL_AREA(k, i) * len;
        if (!fresh) continue;
        g.SURFACE_VOLUME(i) = g.SURFACE_AREA(i) * len;
        g.LAYER_BOTTOM_DEPTH(kt, i) = hs;
        g.LAYER_MID_DEPTH(kt, i) = hs * 0.5;
        g.LAYER_BOTTOM_DEPTH(kt + 1, i) = hk(kt + 1) + hs;
        g.LAYER_MID_DEPTH(kt + 1, i) = (hk(kt + 1) + hs) * 0.5 + hs * 0.5;
        for (std::int32_t k = kt + 2; k <= nl; ++k) {
            g.LAYER_BOTTOM_DEPTH(k, i) = g.LAYER_BOTTOM_DEPTH(k - 1, i) + hk(k);
            g.LAYER_MID_DEPTH(k, i) = g.LAYER_MID_DEPTH(k - 1, i) + (hk(k - 1) + hk(k)) * 0.5;
        }
    }
}

// The values of the new level start equal to those of the old one.
void copy_surface_values(Model& m) {
    if (m.run.RESTART_IN) return;  // from the restart file
    Grid& g = m.grid;
    std::copy(g.SURFACE_THICKNESS_OLD.begin(), g.SURFACE_THICKNESS_OLD.end(),
              g.SURFACE_THICKNESS.begin());
    std::copy(g.SURFACE_AREA.begin(), g.SURFACE_AREA.end(), g.SURFACE_AREA_NEW.begin());
    std::copy(g.SURFACE_AREA_FACE.begin(), g.SURFACE_AREA_FACE.end(), g.BHRKT1.begin());
}

// A downstream head upstream of the first active segment of the branch it
// joins is moved to that segment.
void current_downstream_heads(Model& m) {
    Grid& g = m.grid;
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) {
        const std::int32_t dhs = g.BR_DOWN_HEAD_SEG(jb);
        if (dhs <= 0) continue;
        const std::int32_t lb = head_branch(m, jb, dhs, "downstream");
        if (dhs < g.CUS(lb)) g.BR_DOWN_HEAD_SEG_CUR(jb) = g.CUS(lb);
    }
}

void active_cells_and_fetch(Model& m) {
    Grid& g = m.grid;
    std::int32_t total = 0;
    each_grid_branch(m, [&](std::int32_t jw, std::int32_t jb) {
        const std::int32_t kt = g.KTWB(jw);
        const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
        for (std::int32_t i = g.CUS(jb); i <= ds; ++i)
            if (g.BOTTOM_LAYER(i) >= kt) total += g.BOTTOM_LAYER(i) - kt + 1;
        if (!m.run.RESTART_IN) {  // a continued run has the counts from its file
            g.ACTIVE_CELL_COUNT = total;
            g.MIN_ACTIVE_CELLS = total;
            g.MAX_ACTIVE_CELLS = total;
        }

        g.FETCH_FROM_UP(us - 1, jb) = 0.0;
        for (std::int32_t i = us; i <= ds; ++i)
            g.FETCH_FROM_UP(i, jb) = g.FETCH_FROM_UP(i - 1, jb) + g.SEG_LENGTH(i);
        g.FETCH_FROM_DOWN(ds + 1, jb) = 0.0;
        for (std::int32_t i = ds; i >= us; --i)
            g.FETCH_FROM_DOWN(i, jb) = g.FETCH_FROM_DOWN(i + 1, jb) + g.SEG_LENGTH(i);
    });
}

void heights_above_bed(Model& m) {
    Grid& g = m.grid;
    each_grid_branch(m, [&](std::int32_t jw, std::int32_t jb) {
        for (std::int32_t i = g.BR_FIRST_SEG(jb) - 1; i <= g.BR_LAST_SEG(jb) + 1; ++i) {
            const std::int32_t kb = g.BOTTOM_LAYER(i);
            g.HEIGHT_ABOVE_BED(kb + 1, i) = 0.0;
            for (std::int32_t k = kb; k >= 2; --k)
                g.HEIGHT_ABOVE_BED(k, i) = g.HEIGHT_ABOVE_BED(k + 1, i) + g.LAYER_THICKNESS(k, jw);
        }
    });
}

void snapshot_bottom_layers(Model& m) {
    Outputs& o = m.out;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        const std::int32_t n = o.SNAPSHOT_SEG_COUNT(jw);
        if (n > o.SNAPSHOT_SEGS.extent(1))
            (control_item("R063", "waterbody", jw)
             << n
             << " snapshot segments; expected at most NSEGMENT = " << o.SNAPSHOT_SEGS.extent(1))
                .stop();
        for (std::int32_t j = 1; j <= n; ++j) {
            const std::int32_t i = o.SNAPSHOT_SEGS(j, jw);
            if (i < 1 || i > m.dim.NSEGMENT)
                (control_item("R069", "waterbody", jw)
                 << "snapshot segment " << i
                 << "; expected a segment from 1 to NSEGMENT = " << m.dim.NSEGMENT)
                    .stop();
            o.SNAPSHOT_MAX_BOTTOM(jw) = std::max(o.SNAPSHOT_MAX_BOTTOM(jw), m.grid.BOTTOM_LAYER(i));
        }
    }
}

void pressure_gradient_factors(Model& m) {
    Grid& g = m.grid;
    each_grid_branch(m, [&](std::int32_t, std::int32_t jb) {
        const std::int32_t us = g.BR_FIRST_SEG(jb), ds = g.BR_LAST_SEG(jb);
        for (std::int32_t i = g.UP_HEAD_BOUNDARY(jb) ? us - 1 : us; i <= ds; ++i)
            g.PRESSURE_GRADIENT_FACTOR(i) = 0.5 / (g.SEG_LENGTH_AVG(i) * 1000.0);
    });
}

}  // namespace

namespace {

// A continued run goes on with the bottom layers, first active segments and
// current downstream heads that the layer and segment changes of the saving
// run left (a sloped branch lowers the bottom of a segment the surface falls
// through, and raises it again); what the grid was built from at the start
// of that run (the widths, the snapshot's bottom layers) it keeps as built.
void continued_grid(Model& m) {
    Grid& g = m.grid;
    const RunControl& r = m.run;
    std::copy(r.RESTART_BOTTOM_LAYER.begin(), r.RESTART_BOTTOM_LAYER.end(), g.BOTTOM_LAYER.begin());
    std::copy(r.RESTART_BOTTOM_LAYER_MIN.begin(), r.RESTART_BOTTOM_LAYER_MIN.end(), g.BOTTOM_LAYER_MIN.begin());
    std::copy(r.RESTART_ONE_LAYER.begin(), r.RESTART_ONE_LAYER.end(), g.ONE_LAYER.begin());
    std::copy(r.RESTART_CUS.begin(), r.RESTART_CUS.end(), g.CUS.begin());
    std::copy(r.RESTART_DOWN_HEAD_SEG.begin(), r.RESTART_DOWN_HEAD_SEG.end(), g.BR_DOWN_HEAD_SEG_CUR.begin());
}

}  // namespace

void grid_geometry(Model& m) {
    check_layer_count(m);
    BRANCH_LAYER_ELEVATIONS(m);
    check_lengths_and_thicknesses(m);
    layer_height_extremes(m);
    surface_and_bottom_layers(m);
    active_segments_and_links(m);
    fill_widths(m);
    each_grid_branch(m, [&](std::int32_t jw, std::int32_t jb) { boundary_cell_widths(m, jw, jb); });
    each_grid_branch(m, [&](std::int32_t jw, std::int32_t jb) { areas_volumes_depths(m, jw, jb); });
    copy_surface_values(m);
    current_downstream_heads(m);
    active_cells_and_fetch(m);
    heights_above_bed(m);
    snapshot_bottom_layers(m);
    // RHO_CP is a constant of the model (driver/state/model_constants.h).
    pressure_gradient_factors(m);
    if (m.run.RESTART_IN) continued_grid(m);
}

}  // namespace zv
