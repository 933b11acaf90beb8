// Layer and segment addition: a rising surface makes layer KT - 1 the
// surface layer, and upstream segments that then have enough layers join
// the branch.
#include <algorithm>

#include "driver/core/record_layout.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"
#include "driver/step/hydrodynamics/velocities.h"
#include "driver/step/layer_changes.h"
#include "heat_transport/surface_heat.h"
#include "hydraulics/water_density_model.h"

namespace zv {

// The old surface cell of each segment is split at the top of its layer:
// the part below becomes the whole cell kt + 1 (area A(kt + 1)), the part
// above is the new surface cell (area AO - A(kt + 1)); both keep the
// temperature and concentrations of the old cell, which lie in row kt + 1
// already, so the new surface row takes them over. The content of the two
// cells is that of the old one.
void raise_surface_cells(SurfaceCellFields& cells, CellContents& c, const LayerGeometry& geo, std::int32_t kt,
                         std::int32_t first, std::int32_t last) {
    const View<const double, 1>& h = geo.LAYER_THICKNESS;
    for (std::int32_t i = first; i <= last; ++i) {
        cells.Z(i) += h(kt);
        const double thickness = h(kt) - cells.Z(i);
        cells.SURFACE_THICKNESS(i) = thickness;
        column_layer_depths(thickness, h, kt, cells.LAYER_BOTTOM_DEPTH.slice(i), cells.LAYER_MID_DEPTH.slice(i));
        cells.SURFACE_AREA_NEW(i) -= geo.CELL_AREA(kt + 1, i);
        cells.SURFACE_VOLUME(i) = cells.SURFACE_AREA_NEW(i) * geo.SEG_LENGTH(i);
        cells.SURFACE_WIDTH(i) = quotient_or(cells.SURFACE_AREA_NEW(i), thickness,
                                             geo.CELL_WIDTH(cells.SEG_SURFACE_LAYER(i), i));
        c.T2(kt, i) = c.T2(kt + 1, i);
        for (const std::int32_t jc : c.active) {
            c.CONC_A(kt, i, jc) = c.CONC_A(kt + 1, i, jc);
            c.CONC_SOURCE(kt, i, jc) = c.CONC_SOURCE(kt + 1, i, jc);
        }
    }
}

// The mass M of the old cell is shared in proportion to the colonised
// perimeters of the two cells it becomes; each share is then spread over
// its cell's perimeter and over its area, so the two cells hold M.
void split_epiphyton(EpiphytonFields& e, const LayerGeometry& geo, const View<const double, 1>& surface_thickness,
                     const View<const std::int32_t, 1>& seg_surface_layer,
                     const View<const double, 1>& surface_area, const View<const std::int32_t, 1>& bottom_layer,
                     std::int32_t kt, std::int32_t first, std::int32_t last, std::int32_t groups) {
    const View<const double, 2>& b = geo.CELL_WIDTH;
    for (std::int32_t i = first; i <= last; ++i) {
        const double as = surface_area(i);
        const double a1 = geo.CELL_AREA(kt + 1, i);
        const double p0 = 2.0 * surface_thickness(i) + b(seg_surface_layer(i), i) - b(kt + 1, i);
        const double p1 = kt + 1 != bottom_layer(i) ? 2.0 * geo.LAYER_THICKNESS(kt + 1) + b(kt + 1, i) - b(kt + 2, i)
                                                     : 2.0 * geo.LAYER_THICKNESS(kt + 1) + b(kt + 1, i);
        const double f = quotient_or(p0, p0 + p1, 0.0);
        for (std::int32_t je = 1; je <= groups; ++je) {
            const double mass = e.EPIPHYTON(kt + 1, i, je) * (as + a1);
            e.EPI_AREA(kt, i, je) = quotient_or(f * mass, p0, 0.0);
            e.EPI_AREA(kt + 1, i, je) = quotient_or((1.0 - f) * mass, p1, 0.0);
            e.EPIPHYTON(kt, i, je) = quotient_or(f * mass, as, 0.0);
            e.EPIPHYTON(kt + 1, i, je) = quotient_or((1.0 - f) * mass, a1, 0.0);
        }
    }
}

// Cell kt + 1 was the lower part of the old surface cell; its vertical flux
// at its new top closes its volume balance: what enters through its
// upstream face and its bottom, less what leaves through its downstream
// face and its share of the old cell's lateral outflow, leaves through the
// top.
void new_interface_velocities(View<double, 2> w, const View<const double, 2>& u,
                              const View<const double, 2>& cell_source_flow, const InterfaceGeometry& g,
                              std::int32_t kt, std::int32_t seg_up, std::int32_t seg_down) {
    const std::int32_t k = kt + 1;
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        if (g.ONE_LAYER(i)) {
            w(kt, i) = 0.0;
            continue;
        }
        const double a1 = g.CELL_AREA(k, i);
        const double share = quotient_or(a1, a1 + g.SURFACE_AREA_NEW(i), 0.0);
        const double flux = (g.BHR(k, i) * u(k, i) - g.BHR(k, i - 1) * u(k, i - 1) - cell_source_flow(k, i) * share) /
                                g.SEG_LENGTH(i) +
                            w(k, i) * g.INTERFACE_WIDTH(k, i);
        w(kt, i) = quotient_or(flux, g.INTERFACE_WIDTH(kt, i), 0.0);
    }
}

HeadShares head_shares(double surface_face_area, double face_area_below) {
    const double sum = surface_face_area + face_area_below;
    if (sum == 0.0) return HeadShares{};
    return HeadShares{surface_face_area / sum, face_area_below / sum};
}

void split_head_row(View<double, 1> row, std::int32_t kt, double r0, double r1) {
    const double old = row(kt + 1);
    row(kt) = old * r0;
    row(kt + 1) = old * r1;
}

bool raise_bottom(BottomLayers& b, View<double, 2> diffusivity, std::int32_t i, std::int32_t first_boundary,
                  std::int32_t last_boundary) {
    View<std::int32_t, 1>& bl = b.BOTTOM_LAYER;
    if (bl(i) <= b.BOTTOM_LAYER_INIT(i)) return false;
    diffusivity(bl(i), i) = 0.0;
    bl(i) -= 1;
    if (i != last_boundary) b.BOTTOM_LAYER_MIN(i) = std::min(bl(i), bl(i + 1));
    if (i != first_boundary) b.BOTTOM_LAYER_MIN(i - 1) = std::min(bl(i - 1), bl(i));
    return true;
}

// The new segments stand level with the first active segment: the same
// deviation below the top of kt and the same surface layer, the surface
// cell spanning the part of that layer above the water line and the whole
// cells down to kt.
void new_segment_surfaces(SurfaceCellFields& cells, const LayerGeometry& geo,
                          const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt, std::int32_t n,
                          std::int32_t seg_up, double slope_factor) {
    const View<const double, 1>& h = geo.LAYER_THICKNESS;
    const View<const double, 2>& el = geo.LAYER_ELEVATION;
    const View<const double, 2>& b = geo.CELL_WIDTH;
    const double z = cells.Z(seg_up);
    const std::int32_t ks = cells.SEG_SURFACE_LAYER(seg_up);
    const double thickness = h(kt) - z;
    for (std::int32_t i = n - 1; i <= seg_up - 1; ++i) {
        cells.Z(i) = z;
        cells.SEG_SURFACE_LAYER(i) = ks;
        cells.SURFACE_THICKNESS(i) = thickness;
        double area = ks >= bottom_layer(i) ? b(kt, i) * thickness
                                            : (el(kt, i) - z * slope_factor - el(ks + 1, i)) * b(ks, i) / slope_factor;
        for (std::int32_t k = ks + 1; k <= kt; ++k) area += geo.CELL_AREA(k, i);
        cells.SURFACE_AREA_NEW(i) = area;
        cells.SURFACE_WIDTH(i) = quotient_or(area, thickness, b(ks, i));
        column_layer_depths(thickness, h, kt, cells.LAYER_BOTTOM_DEPTH.slice(i), cells.LAYER_MID_DEPTH.slice(i));
    }
    surface_face_areas(cells.BHRKT1, cells.SURFACE_AREA_NEW, n - 1, seg_up - 1);
}

// Each new cell holds water of the first active segment's row: its heat
// T x V and mass C x V come into the branch and into its accounts.
void fill_new_segments(NewSegmentFields& f, BranchAccounts& acc, const View<const double, 1>& surface_area,
                       const View<const double, 2>& cell_area, const View<const double, 1>& seg_length,
                       const View<const std::int32_t, 1>& bottom_layer, const View<const bool, 2>& weir,
                       std::int32_t kt, std::int32_t n, std::int32_t seg_up, double diffusivity,
                       std::int32_t epiphyton_groups) {
    for (std::int32_t i = n; i <= seg_up - 1; ++i) {
        f.ICE_COVER(i) = f.ICE_COVER(seg_up);
        f.ICETH(i) = f.ICETH(seg_up);
        for (std::int32_t k = kt; k <= bottom_layer(i); ++k) {
            f.HORIZ_DIFFUSIVITY_FACE(k, i) = weir(k, i) ? 0.0 : diffusivity;
            f.T2(k, i) = f.T2(k, seg_up);
            f.U(k, i) = f.U(k, seg_up);
            const double volume = seg_length(i) * (k == kt ? surface_area(i) : cell_area(k, i));
            for (const std::int32_t jc : f.active) {
                f.CONC_A(k, i, jc) = f.CONC_A(k, seg_up, jc);
                acc.mass(jc) += f.CONC_A(k, seg_up, jc) * volume;
            }
            for (std::int32_t je = 1; je <= epiphyton_groups; ++je) f.EPIPHYTON(k, i, je) = NEW_SEGMENT_EPIPHYTON;
            acc.energy += f.T2(k, seg_up) * volume;
        }
        for (std::int32_t k = kt; k <= bottom_layer(i) - 1; ++k)
            f.EDDY_VISCOSITY(k, i) = weir(k, i) ? 0.0 : f.EDDY_VISCOSITY(k, seg_up);
    }
}

// ---- Adapter ----------------------------------------------------------------------

namespace {

// The rows of the head faces of the branch's ends shared between the new
// surface row and the row below.
void split_head_faces(Model& m, std::int32_t jb, std::int32_t kt) {
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const View<const std::int32_t, 1> active = active_constituents_of(m);
    auto split_end = [&](std::int32_t face, View<double, 1> flow, View<double, 1> heat, View<double, 2> loads) {
        const HeadShares s = head_shares(g.BHRKT1(face), g.BHR(kt + 1, face));
        split_head_row(flow, kt, s.r0, s.r1);
        split_head_row(heat, kt, s.r0, s.r1);
        for (const std::int32_t jc : active) split_head_row(loads.slice(jc), kt, s.r0, s.r1);
    };
    if (g.UP_HEAD_BOUNDARY(jb))
        split_end(g.CUS(jb) - 1, h.UP_HEAD_FLOW.slice(jb), h.HEAD_LBR_5.slice(jb), h.HEAD_LCBR_1.slice(jb));
    if (g.DOWN_HEAD_BOUNDARY(jb))
        split_end(g.BR_LAST_SEG(jb), h.DOWN_HEAD_FLOW.slice(jb), h.HEAD_LBR_7.slice(jb), h.HEAD_LCBR_3.slice(jb));
}

// Segments n .. SEG_UP - 1 join the current branch: their cells, the new
// upstream boundary segment n - 1, and SEG_UP and CUS moved to n.
void add_segments(Model& m, std::int32_t n) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const std::int32_t jw = r.CUR_WB;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = r.KT;
    const std::int32_t su = r.SEG_UP;

    if (m.opt.SNAPSHOT_ON(jw))
        io::write(m.units, m.out.SNAPSHOT_UNIT(jw), "(/17X,2(A,I0))",
                  {io::val(" Add segments "), io::val(n), io::val(" through "), io::val(su - 1)});

    SurfaceCellFields cells = surface_cell_fields_of(m);
    new_segment_surfaces(cells, layer_geometry_of(m, jw), g.BOTTOM_LAYER, kt, n, su, g.BR_SLOPE_FACTOR(jb));

    NewSegmentFields f{.T2 = m.heat.T2,
                       .U = h.U,
                       .CONC_A = m.con.CONC_A,
                       .EPIPHYTON = m.con.EPIPHYTON,
                       .HORIZ_DIFFUSIVITY_FACE = h.HORIZ_DIFFUSIVITY_FACE,
                       .EDDY_VISCOSITY = h.EDDY_VISCOSITY,
                       .ICE_COVER = m.heat.ICE_COVER,
                       .ICETH = m.heat.ICETH,
                       .active = active_constituents_of(m)};
    BranchAccounts acc{m.bal.BR_INITIAL_ENERGY(jb), m.bal.CMBRT.slice(jb)};
    fill_new_segments(f, acc, g.SURFACE_AREA_NEW, g.CELL_AREA, g.SEG_LENGTH, g.BOTTOM_LAYER, g.INTERNAL_WEIR_CELL, kt,
                      n, su, m.opt.HORIZ_DIFFUSIVITY(jw), m.dim.NEPDIM);
    for (std::int32_t i = n; i <= su - 1; ++i) {
        if (!m.heat.SHADE_COMPUTED(i)) continue;
        r.I = i;
        SEGMENT_SHADING(m);
    }

    // The face that was the upstream boundary of the branch.
    for (std::int32_t k = g.BOTTOM_LAYER(n); k <= g.BOTTOM_LAYER(su); ++k) {
        h.U(k, su - 1) = 0.0;
        h.HORIZ_FLUX(k, su) = 0.0;
    }

    r.SEG_UP = n;
    g.CUS(jb) = n;
    set_head_boundary_bottom(m, jw, jb, n);
    if (g.UP_HEAD_BOUNDARY(jb))
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(n - 1) - 1; ++k)
            h.EDDY_VISCOSITY(k, n - 1) = NEW_ROW_EDDY_VISCOSITY;
}

}  // namespace

void add_layer_to_branch(Model& m) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const std::int32_t jw = r.CUR_WB;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = r.KT;
    const std::int32_t su = r.SEG_UP;
    const std::int32_t sd = r.SEG_DOWN;
    const LayerGeometry geo = layer_geometry_of(m, jw);

    SurfaceCellFields cells = surface_cell_fields_of(m);
    CellContents contents = cell_contents_of(m);
    raise_surface_cells(cells, contents, geo, kt, su - 1, sd + 1);
    for (std::int32_t i = su - 1; i <= sd + 1; ++i)
        h.RHO(kt, i) = WATER_DENSITY(m, m.heat.T2(kt, i), std::max(m.con.TDS(kt, i), 0.0),
                                     std::max(m.con.TISS(kt, i), 0.0));
    EpiphytonFields epi{.EPIPHYTON = m.con.EPIPHYTON, .EPI_AREA = m.con.EPI_AREA};
    split_epiphyton(epi, geo, g.SURFACE_THICKNESS, g.SEG_SURFACE_LAYER, g.SURFACE_AREA_NEW, g.BOTTOM_LAYER, kt, su - 1,
                    sd + 1, m.dim.NEPIPHYTON);

    surface_face_areas(g.BHRKT1, g.SURFACE_AREA_NEW, su - 1, sd);
    for (std::int32_t i = su - 1; i <= sd; ++i) h.U(kt, i) = h.U(kt + 1, i);
    const InterfaceGeometry ig{.BHR = g.BHR,
                               .CELL_AREA = g.CELL_AREA,
                               .INTERFACE_WIDTH = g.INTERFACE_WIDTH,
                               .SEG_LENGTH = g.SEG_LENGTH,
                               .SURFACE_AREA_NEW = g.SURFACE_AREA_NEW,
                               .ONE_LAYER = g.ONE_LAYER};
    new_interface_velocities(h.W, h.U, h.CELL_SOURCE_FLOW, ig, kt, su, sd);
    split_head_faces(m, jb, kt);
    row_diffusivity(h.HORIZ_DIFFUSIVITY_FACE, g.INTERNAL_WEIR_CELL, kt, su, sd - 1, m.opt.HORIZ_DIFFUSIVITY(jw));
    for (std::int32_t i = r.I_FIRST; i <= r.I_LAST - 1; ++i)
        h.EDDY_VISCOSITY(kt, i) = g.INTERNAL_WEIR_CELL(kt, i) ? 0.0 : NEW_ROW_EDDY_VISCOSITY;
    // With constituents on, KINETIC_TEMPERATURE_MULTIPLIERS and
    // KINETIC_RATE_TERMS form the rates of the branch's cells here, and again
    // once new segments have joined. The kinetics do not run in the step yet
    // (the constituent pass leaves the state as it is), so neither is called.

    // A sloped branch raises each bottom that a subtraction had lowered.
    if (g.BR_SLOPE(jb) != 0.0) {
        BottomLayers bl{.BOTTOM_LAYER = g.BOTTOM_LAYER,
                        .BOTTOM_LAYER_MIN = g.BOTTOM_LAYER_MIN,
                        .BOTTOM_LAYER_INIT = g.BOTTOM_LAYER_INIT};
        const std::int32_t first = g.BR_FIRST_SEG(jb) - 1, last = g.BR_LAST_SEG(jb) + 1;
        for (std::int32_t i = first; i <= last; ++i)
            if (raise_bottom(bl, h.HORIZ_DIFFUSIVITY_FACE, i, first, last))
                write_warning(m, "(2(A,I8),A,F0.3)",
                              {io::val("Raising bottom layer at segment "), io::val(i), io::val(" on iteration "),
                               io::val(r.NIT), io::val(" at Julian day "), io::val(r.JDAY)});
    }
    const std::int32_t n = first_active_segment(g.BOTTOM_LAYER, kt, g.MIN_LAYERS(jb), g.BR_FIRST_SEG(jb),
                                                g.BR_LAST_SEG(jb));
    // A rising surface never takes a segment out.
    if (n < su) add_segments(m, n);

    for (std::int32_t i = r.SEG_UP; i <= sd; ++i) g.ONE_LAYER(i) = g.KTWB(jw) == g.BOTTOM_LAYER(i);
    g.ACTIVE_CELL_COUNT += sd - r.SEG_UP + 1;
    g.MAX_ACTIVE_CELLS = std::max(g.MAX_ACTIVE_CELLS, g.ACTIVE_CELL_COUNT);
}

}  // namespace zv
