/*
 * Moves the surface layer of each waterbody up or down by whole layers until the water surface
 * lies close enough to it. layer_decision scans the active segments and leaves its verdict in the
 * Grid flags ADD_LAYER and SUBTRACT_LAYER; the two loops then run on those flags, shifting KTWB,
 * visiting the branches and scanning again after each layer. The per-branch work takes only the
 * model, so KT and the current branch indices must be set before it is called. The small kernels
 * before the adapters work on views and arguments alone. Downstream connections are relinked last,
 * because that pass reads the first active segments of other branches.
 */
#include "driver/step/layer_changes.h"

#include <algorithm>

#include "driver/core/record_layout.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"

namespace zv {

// ---- Decision -----------------------------------------------------------------

void scan_lowest_surface(LowestSurface& s, const View<const double, 1>& z,
                         const View<const std::int32_t, 1>& bottom_layer, std::int32_t jb, std::int32_t first,
                         std::int32_t last) {
    // Z counts downward from the top of the surface layer, so the largest Z is the lowest water
    // and a negative Z stands above the layer. The caller runs this once per branch on the same
    // accumulator.
    for (std::int32_t i = first; i <= last; ++i) {
        s.deepest_bottom = std::max(s.deepest_bottom, bottom_layer(i));
        if (z(i) > s.z) {
            s.segment = i;
            s.branch = jb;
            s.z = z(i);
        }
    }
}

bool layer_to_add(std::int32_t kt, double lowest_surface, double thickness_above, double fraction) {
    return kt != 2 && lowest_surface < -fraction * thickness_above;
}

// The test on kt ensures that at least one active segment still has a layer below to take over as
// surface layer.
bool layer_to_subtract(std::int32_t kt, std::int32_t deepest_bottom, double lowest_surface, double thickness_kt) {
    return kt < deepest_bottom && lowest_surface > SUBTRACTED_LAYER_FALL * thickness_kt;
}

// ---- Common kernels -----------------------------------------------------------

void surface_face_areas(View<double, 1> bhrkt1, const View<const double, 1>& surface_area, std::int32_t first,
                        std::int32_t last) {
    // Reads the area one past last, so segment last + 1 must hold a valid area before the call.
    for (std::int32_t i = first; i <= last; ++i) bhrkt1(i) = 0.5 * (surface_area(i) + surface_area(i + 1));
}

std::int32_t first_active_segment(const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt,
                                  std::int32_t min_layers, std::int32_t first, std::int32_t last) {
    std::int32_t n = first;
    // The scan does not stop at the first shallow segment: a deep segment upstream of a shallow
    // one is cut off too. With kt = 2, min_layers = 3 and bottoms 5, 3, 6, the second segment
    // fails (3 - 2 < 2) and the third becomes the first active one. If the last segment fails, the
    // result is last + 1, an empty range.
    for (std::int32_t i = first; i <= last; ++i)
        if (bottom_layer(i) - kt < min_layers - 1) n = i + 1;
    return n;
}

void row_diffusivity(View<double, 2> diffusivity, const View<const bool, 2>& weir, std::int32_t k, std::int32_t first,
                     std::int32_t last, double value) {
    for (std::int32_t i = first; i <= last; ++i) diffusivity(k, i) = weir(k, i) ? 0.0 : value;
}

std::int32_t head_boundary_bottom_layer(bool internal, bool same_waterbody, std::int32_t bottom_n,
                                        std::int32_t bottom_joined, const View<const double, 1>& el_n,
                                        double joined_bottom_top, std::int32_t kt) {
    if (!internal) return bottom_n;
    if (same_waterbody) return std::min(bottom_joined, bottom_n);
    // Another waterbody may have different layer elevations, so layer numbers cannot be compared
    // and the match is made by elevation. If no layer down to nlayer lies low enough, k ends at
    // nlayer + 1 and the final minimum brings it back to bottom_n.
    const std::int32_t nlayer = el_n.extent(1);
    std::int32_t k = kt;
    while (k <= nlayer && el_n(k) > joined_bottom_top) ++k;
    return std::min(k, bottom_n);
}

std::int32_t branch_holding(const View<const std::int32_t, 1>& first_seg, const View<const std::int32_t, 1>& last_seg,
                            std::int32_t seg) {
    for (std::int32_t jb = 1; jb <= first_seg.extent(1); ++jb)
        if (first_seg(jb) <= seg && seg <= last_seg(jb)) return jb;
    return 0;
}

// ---- Adapters -------------------------------------------------------------------

LayerGeometry layer_geometry_of(const Model& m, std::int32_t jw) {
    const Grid& g = m.grid;
    // Only the thickness is indexed by waterbody and needs a slice; the other arrays are indexed
    // by segment and are passed whole.
    return LayerGeometry{.LAYER_THICKNESS = g.LAYER_THICKNESS.slice(jw),
                         .CELL_WIDTH = g.CELL_WIDTH,
                         .CELL_AREA = g.CELL_AREA,
                         .LAYER_ELEVATION = g.LAYER_ELEVATION,
                         .SEG_LENGTH = g.SEG_LENGTH};
}

SurfaceCellFields surface_cell_fields_of(Model& m) {
    Grid& g = m.grid;
    return SurfaceCellFields{.Z = m.hyd.Z,
                             .SEG_SURFACE_LAYER = g.SEG_SURFACE_LAYER,
                             .SURFACE_THICKNESS = g.SURFACE_THICKNESS,
                             .SURFACE_AREA_NEW = g.SURFACE_AREA_NEW,
                             .SURFACE_VOLUME = g.SURFACE_VOLUME,
                             .SURFACE_WIDTH = g.SURFACE_WIDTH,
                             .BHRKT1 = g.BHRKT1,
                             .LAYER_BOTTOM_DEPTH = g.LAYER_BOTTOM_DEPTH,
                             .LAYER_MID_DEPTH = g.LAYER_MID_DEPTH};
}

CellContents cell_contents_of(Model& m) {
    Constituents& c = m.con;
    return CellContents{.T2 = m.heat.T2,
                        .CONC_A = c.CONC_A,
                        .CONC_SOURCE = c.CONC_SOURCE,
                        .CONC_SOURCE_B = c.CONC_SOURCE_B,
                        .active = active_constituents_of(m)};
}

View<const std::int32_t, 1> active_constituents_of(const Model& m) {
    return m.con.ACTIVE_INDEX.section(1, m.con.N_ACTIVE);
}

void set_head_boundary_bottom(Model& m, std::int32_t jw, std::int32_t jb, std::int32_t n) {
    Grid& g = m.grid;
    const bool internal = g.UP_HEAD_INTERNAL(jb);
    if (!internal && !g.UP_HEAD_EXTERNAL(jb)) return;
    std::int32_t joined_bottom = 0;
    double joined_top = 0.0;
    bool same = false;
    if (internal) {
        const std::int32_t j = g.BR_UP_HEAD_SEG(jb);
        const std::int32_t lb = g.UP_LINKED_BRANCH(jb);
        // Same waterbody means the linked branch falls in the branch range of jw; only then do the
        // two bottoms share one layer numbering.
        same = lb >= g.WB_FIRST_BRANCH(jw) && lb <= g.WB_LAST_BRANCH(jw);
        joined_bottom = g.BOTTOM_LAYER(j);
        if (!same) joined_top = g.LAYER_ELEVATION(joined_bottom, j);
    }
    // Takes KTWB as it stands and the bottom of n as input, so both must be final before this
    // call.
    g.BOTTOM_LAYER(n - 1) = head_boundary_bottom_layer(internal, same, g.BOTTOM_LAYER(n), joined_bottom,
                                                       g.LAYER_ELEVATION.slice(n), joined_top, g.KTWB(jw));
}

namespace {

// The lowest surface of waterbody jw (surface layer KTWB) over the active
// segments of its branches.
LowestSurface lowest_surface_of(const Model& m, std::int32_t jw) {
    const Grid& g = m.grid;
    // If no segment is scanned, segment and branch stay 0, which callers must not use as indices.
    LowestSurface s;
    for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
        scan_lowest_surface(s, m.hyd.Z, g.BOTTOM_LAYER, jb, g.CUS(jb), g.BR_LAST_SEG(jb));
    return s;
}

// Runs visit() for every branch of waterbody jw with the current indices
// of the branch set, KT the waterbody's surface layer as it now stands.
template <class Visit>
void for_each_branch_of(Model& m, std::int32_t jw, Visit&& visit) {
    for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb) {
        set_current_branch(m, jw, jb);
        visit();
    }
}

// The decision of waterbody jw (KT set): the lowest surface and where it
// lies, the deepest bottom, whether a layer is to be added or given up, and
// the low-water case of a sloped branch at layer NLAYER - 1, which gives up
// no layer.
void layer_decision(Model& m, std::int32_t jw) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    const View<const double, 1> h = g.LAYER_THICKNESS.slice(jw);
    const LowestSurface s = lowest_surface_of(m, jw);
    g.LOWEST_SURFACE(jw) = s.z;
    g.LOWEST_SURFACE_SEGMENT(jw) = s.segment;
    g.LOWEST_SURFACE_BRANCH = s.branch;
    g.DEEPEST_BOTTOM = s.deepest_bottom;
    const std::int32_t kt = g.KTWB(jw);
    // The test on kt keeps h from being read at index 0.
    g.ADD_LAYER = layer_to_add(kt, s.z, kt > 1 ? h(kt - 1) : 0.0, FIRST_ADDED_LAYER_RISE);
    g.SUBTRACT_LAYER = layer_to_subtract(kt, s.deepest_bottom, s.z, h(kt));
    // The branch test comes first because branch 0, from an empty scan, must not index the slope.
    if (g.SUBTRACT_LAYER && s.branch >= 1 && g.BR_SLOPE(s.branch) > 0.0 && kt == m.dim.NLAYER - 1 &&
        g.ONE_LAYER(s.segment)) {
        // Subtraction already needs a fall of 0.6 H(kt). With H(kt) = 1.0, Z = 0.7 therefore keeps
        // the layer without a record, while Z = 0.995 also writes one.
        if (s.z > LOW_WATER_RECORD_FALL * h(kt))
            write_warning(m, "(A,I0,2(A,F0.3))",
                          {io::val("Low water in segment "), io::val(s.segment),
                           io::val(" water surface deviation = "), io::val(s.z), io::val(" at day "),
                           io::val(r.JDAY)});
        r.WARNINGS_WRITTEN = true;
        g.SUBTRACT_LAYER = false;
    }
}

// The largest Z over the active segments of waterbody jw, formed again
// after a layer has moved (segment, branch and deepest bottom stay).
double lowest_surface_again(const Model& m, std::int32_t jw) { return lowest_surface_of(m, jw).z; }

void write_snapshot(Model& m, std::int32_t jw, std::string_view layout, std::initializer_list<io::Item> items) {
    if (m.opt.SNAPSHOT_ON(jw))
        io::write(m.units, m.out.SNAPSHOT_UNIT(jw), layout, io::Items(items.begin(), items.size()));
}

void addition_loop(Model& m, std::int32_t jw) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    while (g.ADD_LAYER) {
        write_snapshot(m, jw, "(/1X,13('*'),A,I0,A,F0.3,A,I0,13('*'))",
                       {io::val("   Add layer "), io::val(g.KTWB(jw) - 1), io::val(" at Julian day = "),
                        io::val(r.JDAY), io::val("    NIT = "), io::val(r.NIT)});
        // KTWB and KT move before the branches are visited, since add_layer_to_branch expects KT
        // to be the new surface layer.
        g.KTWB(jw) -= 1;
        r.KT = g.KTWB(jw);
        for_each_branch_of(m, jw, [&] { add_layer_to_branch(m); });
        r.KT = g.KTWB(jw);
        // Z is now measured from a higher top, and the set of active segments may have grown, so
        // the old value no longer applies. With layers of 1.0, Z = -1.9 passes -0.85 and becomes
        // -0.9, passes the further limit of -0.80 and becomes 0.1, and the loop ends after two
        // layers.
        g.LOWEST_SURFACE(jw) = lowest_surface_again(m, jw);
        const std::int32_t kt = g.KTWB(jw);
        g.ADD_LAYER = layer_to_add(kt, g.LOWEST_SURFACE(jw), kt > 1 ? g.LAYER_THICKNESS(kt - 1, jw) : 0.0,
                                   FURTHER_ADDED_LAYER_RISE);
    }
}

void subtraction_loop(Model& m, std::int32_t jw) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    while (g.SUBTRACT_LAYER) {
        write_snapshot(m, jw, "(/1X,13('*'),A,I0,A,F0.3,A,I0,1X,13('*'))",
                       {io::val("Subtract layer "), io::val(g.KTWB(jw)), io::val(" at Julian day = "),
                        io::val(r.JDAY), io::val(" NIT = "), io::val(r.NIT)});
        g.KTWB(jw) += 1;
        r.KT = g.KTWB(jw);
        for_each_branch_of(m, jw, [&] { subtract_layer_from_branch(m); });
        r.KT = g.KTWB(jw);
        g.LOWEST_SURFACE(jw) = lowest_surface_again(m, jw);
        const std::int32_t kt = g.KTWB(jw);
        // The deepest bottom is the one found by the decision, not scanned again. With layers of
        // 1.0, Z = 1.5 exceeds 0.6, becomes 0.5 after one layer and stops the loop.
        g.SUBTRACT_LAYER = layer_to_subtract(kt, g.DEEPEST_BOTTOM, g.LOWEST_SURFACE(jw), g.LAYER_THICKNESS(kt, jw));
    }
}

}  // namespace

void layer_changes_of_waterbodies(Model& m) {
    // Both flags come from the one decision and cannot both be set while thicknesses are positive:
    // addition needs a negative Z, subtraction a positive one. At most one of the loops therefore
    // does any work for a waterbody.
    for_each_waterbody(m, [&](std::int32_t jw) {
        layer_decision(m, jw);
        addition_loop(m, jw);
        subtraction_loop(m, jw);
    });
}

void relink_downstream_connections(Model& m) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) {
        const std::int32_t dhs = g.BR_DOWN_HEAD_SEG(jb);
        // A value of 0 or less names no downstream segment, so the branch has nothing to relink.
        if (dhs <= 0) continue;
        r.CUR_BR = jb;
        const std::int32_t lb = branch_holding(g.BR_FIRST_SEG, g.BR_LAST_SEG, dhs);
        r.LINKED_BR = lb;
        // Only the current connection is moved; BR_DOWN_HEAD_SEG keeps the configured segment for
        // later steps. If a branch joins at segment 12 and the receiving branch is active only
        // from 14, it connects to 14; with activity from 10, nothing is written here.
        if (lb >= 1 && g.CUS(lb) > dhs) g.BR_DOWN_HEAD_SEG_CUR(jb) = g.CUS(lb);
    }
}

}  // namespace zv
