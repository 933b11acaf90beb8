// Layer and segment subtraction: a falling surface makes layer KT + 1 the
// surface layer, and upstream segments left with too few layers leave the
// branch.
#include <algorithm>

#include "driver/core/record_layout.h"
#include "driver/outputs/run_end.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"
#include "driver/step/layer_changes.h"

namespace zv {

// The old surface cell (area AO, row kt - 1) and the cell below it (area
// A(kt), row kt) become one cell of area AN = AO + A(kt). Its temperature
// and concentrations are the area-weighted means, so AN L x = AO L x(kt - 1)
// + A(kt) L x(kt): heat and mass are kept to round-off. Loads are amounts
// and add. The face velocity is the mean weighted by the two face areas, so
// that the face keeps its flow.
void merge_surface_cells(SurfaceCellFields& cells, CellContents& c, View<double, 2> u, BranchAccounts& acc,
                         const MergeGeometry& geo, std::int32_t kt, std::int32_t first, std::int32_t last,
                         std::int32_t active_first, std::int32_t active_last) {
    // Rows count downward, so ko lies above kt. Both rows are read before anything in ko is
    // cleared, and the temperatures and concentrations of ko stay in place because lower_bottom
    // reads them later.
    const View<const double, 1>& h = geo.LAYER_THICKNESS;
    const std::int32_t ko = kt - 1;  // the old surface row
    for (std::int32_t i = first; i <= last; ++i) {
        const double ao = cells.SURFACE_AREA_NEW(i);
        const double a = geo.CELL_AREA(kt, i);
        // Z is a depth below the top of the surface layer, so moving that reference down by one
        // layer subtracts the old layer's thickness. With both layers 1.0 thick and Z = 0.8, Z
        // becomes -0.2 and the merged cell is 1.0 + 0.2 = 1.2 thick.
        cells.Z(i) -= h(ko);
        const double thickness = h(kt) - cells.Z(i);
        cells.SURFACE_THICKNESS(i) = thickness;
        const double an = ao + a;
        cells.SURFACE_AREA_NEW(i) = an;
        // The width is the mean over the merged cell, area divided by thickness, which keeps width
        // times thickness equal to AN.
        cells.SURFACE_WIDTH(i) = quotient_or(an, thickness, geo.CELL_WIDTH(cells.SEG_SURFACE_LAYER(i), i));
        const bool single = geo.ONE_LAYER(i);
        if (!single) {
            // BHRKT1 must still hold the face areas of the old surface row here; the caller forms
            // the new ones only after this merge. With face areas 3 below and 1 above and
            // velocities 0.2 and 0.4, the merged velocity is (0.6 + 0.4) / 4 = 0.25.
            const double face_below = geo.BHR(kt, i);
            const double face_surface = cells.BHRKT1(i);
            u(kt, i) = quotient_or(u(kt, i) * face_below + u(ko, i) * face_surface, face_surface + face_below,
                                   u(kt, i));
            c.T2(kt, i) = quotient_or(ao * c.T2(ko, i) + a * c.T2(kt, i), an, c.T2(ko, i));
        } else {
            // The old surface row was the whole column, so row kt holds no water to mix with and
            // takes the surface values unchanged.
            c.T2(kt, i) = c.T2(ko, i);
        }
        cells.SURFACE_VOLUME(i) = an * geo.SEG_LENGTH(i);
        // The merge range also covers the boundary segments on either side, but the branch
        // accounts count the active ones alone.
        const bool joins = single && i >= active_first && i <= active_last;
        // In a one-layer column the area A(kt) is new to the branch and is filled at the old
        // surface values, so the accounts must grow by that content. With a = 2, a length of 100
        // and a temperature of 15, the energy account rises by 3000.
        const double joined_volume = a * geo.SEG_LENGTH(i);
        if (joins) acc.energy += c.T2(ko, i) * joined_volume;
        for (const std::int32_t jc : c.active) {
            if (!single) {
                c.CONC_A(kt, i, jc) = quotient_or(ao * c.CONC_A(ko, i, jc) + a * c.CONC_A(kt, i, jc), an,
                                                  c.CONC_A(ko, i, jc));
            } else {
                c.CONC_A(kt, i, jc) = c.CONC_A(ko, i, jc);
                if (joins) acc.mass(jc) += c.CONC_A(ko, i, jc) * joined_volume;
            }
            // Sources per volume are averaged by area, while the loads in CONC_SOURCE_B add up.
            // Both are combined in one-layer columns too, and the old row is zeroed afterwards so
            // that nothing in it can count twice.
            c.CONC_SOURCE(kt, i, jc) = quotient_or(ao * c.CONC_SOURCE(ko, i, jc) + a * c.CONC_SOURCE(kt, i, jc), an,
                                                   c.CONC_SOURCE(ko, i, jc));
            c.CONC_SOURCE_B(kt, i, jc) = c.CONC_SOURCE_B(ko, i, jc) + c.CONC_SOURCE_B(kt, i, jc);
            c.CONC_SOURCE_B(ko, i, jc) = 0.0;
            c.CONC_SOURCE(ko, i, jc) = 0.0;
        }
    }
}

void merge_epiphyton(EpiphytonFields& e, const MergeGeometry& geo, const View<const double, 1>& surface_thickness,
                     const View<const std::int32_t, 1>& seg_surface_layer,
                     const View<const double, 1>& surface_area, const View<const std::int32_t, 1>& bottom_layer,
                     std::int32_t kt, std::int32_t first, std::int32_t last, std::int32_t groups) {
    const View<const double, 2>& b = geo.CELL_WIDTH;
    for (std::int32_t i = first; i <= last; ++i) {
        const double an = surface_area(i);
        const double a = geo.CELL_AREA(kt, i);
        // The surface area passed in is already the merged one, so the old surface cell's share is
        // found by subtraction. This requires merge_surface_cells to have run first.
        const double ao = an - a;
        const std::int32_t ks = seg_surface_layer(i);
        // The wetted perimeter is two sides plus the part of the bed not covered by the layer
        // below; in the bottom layer the full width counts. For a thickness of 1.5 and widths of
        // 20 and 16 it is 3 + 20 - 16 = 7, or 23 at the bottom.
        const double p = kt != bottom_layer(i) ? 2.0 * surface_thickness(i) + b(ks, i) - b(kt + 1, i)
                                               : 2.0 * surface_thickness(i) + b(ks, i);
        for (std::int32_t je = 1; je <= groups; ++je) {
            // The area-weighted sum is the quantity kept. It is then expressed twice, per wetted
            // perimeter in EPI_AREA and per cross-section area in EPIPHYTON.
            const double mass = ao * e.EPIPHYTON(kt - 1, i, je) + a * e.EPIPHYTON(kt, i, je);
            e.EPI_AREA(kt, i, je) = quotient_or(mass, p, 0.0);
            e.EPIPHYTON(kt, i, je) = quotient_or(mass, an, 0.0);
        }
    }
}

// Flows and loads are amounts, so they add without weights. Row kt - 1 is left as it was, so a
// second call for the same layer would count it twice.
void merge_head_row(View<double, 1> row, std::int32_t kt) { row(kt) = row(kt - 1) + row(kt); }

// Returns true only if the bottom was moved, which lets the caller warn about the segments
// concerned and no others.
bool lower_bottom(BottomLayers& b, CellContents& c, View<double, 2> face_diffusivity, double diffusivity,
                  std::int32_t kt, std::int32_t i, std::int32_t first_boundary, std::int32_t last_boundary) {
    View<std::int32_t, 1>& bl = b.BOTTOM_LAYER;
    if (bl(i) >= kt) return false;
    bl(i) = kt;
    // The added bottom cell starts with the values of the old surface cell, so it never shows
    // stale contents.
    c.T2(kt, i) = c.T2(kt - 1, i);
    for (const std::int32_t jc : c.active) c.CONC_A(kt, i, jc) = c.CONC_A(kt - 1, i, jc);
    face_diffusivity(kt, i) = diffusivity;
    // BOTTOM_LAYER_MIN(i) is the shallower bottom of segments i and i + 1, so a changed bottom
    // affects the entries on both its sides. With kt = 5 and neighbours at 8 and 4, the entries
    // become 5 and 4. The end tests keep the reads inside the branch's range.
    if (i != last_boundary) b.BOTTOM_LAYER_MIN(i) = std::min(kt, bl(i + 1));
    if (i != first_boundary) b.BOTTOM_LAYER_MIN(i - 1) = std::min(bl(i - 1), kt);
    return true;
}

void take_out_leaving_segments(BranchAccounts& acc, const CellContents& c,
                               const View<const double, 1>& surface_volume, const View<const double, 2>& cell_volume,
                               const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt, std::int32_t first,
                               std::int32_t last, double dlt) {
    for (std::int32_t i = first; i <= last; ++i) {
        // The surface cell is kept out of this sum because its volume is SURFACE_VOLUME, not the
        // full cell volume.
        double below = 0.0;
        for (std::int32_t k = kt + 1; k <= bottom_layer(i); ++k) below += c.T2(k, i) * cell_volume(k, i);
        acc.energy = acc.energy - c.T2(kt, i) * surface_volume(i) - below;
        for (const std::int32_t jc : c.active) {
            for (std::int32_t k = kt; k <= bottom_layer(i); ++k) {
                const double volume = k == kt ? surface_volume(i) : cell_volume(k, i);
                // CONC_SOURCE is a rate per volume and CONC_SOURCE_B a rate for the whole cell, so
                // only the first is multiplied by volume. For a concentration of 2, a volume of
                // 100, rates of 0.01 and 0.5 and a step of 10, the account changes by -200 + 15 =
                // -185.
                acc.mass(jc) = acc.mass(jc) - c.CONC_A(k, i, jc) * volume +
                               (c.CONC_SOURCE(k, i, jc) * volume + c.CONC_SOURCE_B(k, i, jc)) * dlt;
            }
        }
    }
}

// The boundary cell stands at the water level of the first active segment:
// its deviation is measured from the top of kt in its own column.
void new_boundary_surface(SurfaceCellFields& cells, const LayerGeometry& geo,
                          const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt, std::int32_t n,
                          double slope_factor) {
    const View<const double, 2>& el = geo.LAYER_ELEVATION;
    const View<const double, 2>& b = geo.CELL_WIDTH;
    const double c = slope_factor;
    const std::int32_t i = n - 1;
    const std::int32_t ks = cells.SEG_SURFACE_LAYER(n);
    // The water level at n is el(kt, n) - Z(n) * c, and this solves the same relation for Z(i).
    // With c = 1, layer tops at 101 and 100 and Z(n) = 0.5, the level is 99.5 and Z(i) is 1.5.
    cells.Z(i) = (el(kt, i) - (el(kt, n) - cells.Z(n) * c)) / c;
    cells.SEG_SURFACE_LAYER(i) = ks;
    const double thickness = geo.LAYER_THICKNESS(kt) - cells.Z(i);
    cells.SURFACE_THICKNESS(i) = thickness;
    double area = kt >= bottom_layer(i) ? b(kt, i) * thickness
                                        : (el(kt, i) - el(ks + 1, i) - c * cells.Z(i)) * b(ks, i) / c;
    // Above the bottom layer, the starting area covers only the water in row ks, so the full
    // layers beneath it down to kt are added. The loop is empty when ks equals kt.
    for (std::int32_t k = ks + 1; k <= kt; ++k) area += geo.CELL_AREA(k, i);
    cells.SURFACE_AREA_NEW(i) = area;
    cells.SURFACE_WIDTH(i) = quotient_or(area, thickness, b(ks, i));
    // This face lies between i and n, so it needs the area just set for i and the merged area of
    // n.
    cells.BHRKT1(i) = 0.5 * (cells.SURFACE_AREA_NEW(i) + cells.SURFACE_AREA_NEW(n));
}

// ---- Adapter ----------------------------------------------------------------------

namespace {

// The head faces of the branch's ends: row kt takes the old surface row.
void merge_head_faces(Model& m, std::int32_t jb, std::int32_t kt) {
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const View<const std::int32_t, 1> active = active_constituents_of(m);
    auto merge_end = [&](View<double, 1> flow, View<double, 1> heat, View<double, 2> loads) {
        merge_head_row(flow, kt);
        merge_head_row(heat, kt);
        for (const std::int32_t jc : active) merge_head_row(loads.slice(jc), kt);
    };
    // Only an end with a head boundary has head rows to merge; the other ends are left alone.
    if (g.UP_HEAD_BOUNDARY(jb)) merge_end(h.UP_HEAD_FLOW.slice(jb), h.HEAD_LBR_5.slice(jb), h.HEAD_LCBR_1.slice(jb));
    if (g.DOWN_HEAD_BOUNDARY(jb))
        merge_end(h.DOWN_HEAD_FLOW.slice(jb), h.HEAD_LBR_7.slice(jb), h.HEAD_LCBR_3.slice(jb));
}

// Segments SEG_UP .. n - 1 leave the current branch: their content out of
// the accounts, their cells and the old boundary segment cleared, SEG_UP
// and CUS moved to n, and n - 1 made the upstream boundary segment.
void remove_segments(Model& m, std::int32_t n) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    Constituents& con = m.con;
    const std::int32_t jw = r.CUR_WB;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = r.KT;
    // Keep the old upstream segment here, since SEG_UP is overwritten further down.
    const std::int32_t su = r.SEG_UP;

    if (m.opt.SNAPSHOT_ON(jw))
        io::write(m.units, m.out.SNAPSHOT_UNIT(jw), "(/17X,A,I0,A,I0)",
                  {io::val(" Subtract segments "), io::val(su), io::val(" through "), io::val(n - 1)});

    BranchAccounts acc{m.bal.BR_INITIAL_ENERGY(jb), m.bal.CMBRT.slice(jb)};
    // The accounts must be settled before the loop below zeroes the temperatures and
    // concentrations they are computed from.
    take_out_leaving_segments(acc, cell_contents_of(m), g.SURFACE_VOLUME, g.CELL_VOLUME, g.BOTTOM_LAYER, kt, su, n - 1,
                              r.DLT);

    const View<const std::int32_t, 1> active = active_constituents_of(m);
    const std::int32_t kb = g.BOTTOM_LAYER(n);
    // The range starts one segment earlier than the accounts do, at the old boundary segment,
    // whose content was never counted as the branch's.
    for (std::int32_t i = su - 1; i <= n - 1; ++i) {
        h.FACE_FORCING(i) = 0.0;
        h.Z(i) = 0.0;
        m.heat.ICETH(i) = 0.0;
        h.FACE_AREA_OVER_DENSITY(i) = 0.0;
        m.heat.ICE_COVER(i) = false;
        for (std::int32_t k = kt; k <= kb; ++k) {
            h.HORIZ_FLUX(k, i) = 0.0;
            h.HORIZ_DIFFUSIVITY_FACE(k, i) = 0.0;
            h.EDDY_VISCOSITY(k, i) = 0.0;
            h.U(k, i) = 0.0;
            m.heat.T2(k, i) = 0.0;
            for (const std::int32_t jc : active) {
                con.CONC_A(k, i, jc) = 0.0;
                con.CONC(k, i, jc) = 0.0;
                con.CONC_B(k, i, jc) = 0.0;
                con.CONC_SOURCE_B(k, i, jc) = 0.0;
                con.CONC_SOURCE(k, i, jc) = 0.0;
            }
        }
    }

    r.SEG_UP = n;
    g.CUS(jb) = n;
    SurfaceCellFields cells = surface_cell_fields_of(m);
    // This follows the clearing because n - 1 was just zeroed with the rest, and its surface
    // values are now rebuilt from segment n.
    new_boundary_surface(cells, layer_geometry_of(m, jw), g.BOTTOM_LAYER, kt, n, g.BR_SLOPE_FACTOR(jb));
    set_head_boundary_bottom(m, jw, jb, n);
}

}  // namespace

// Expects KT to be the new surface layer already, with the old one at KT - 1. Cells are merged
// first, then face areas are formed, bottoms lowered and the upstream end moved, each step reading
// what the earlier ones left.
void subtract_layer_from_branch(Model& m) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const std::int32_t jw = r.CUR_WB;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = r.KT;
    const std::int32_t su = r.SEG_UP;
    const std::int32_t sd = r.SEG_DOWN;

    if (m.opt.CONSTITUENTS_ON)
        for (std::int32_t i = su - 1; i <= sd + 1; ++i) m.con.KIN_LSEG_2(kt - 1, i) = 0.0;

    SurfaceCellFields cells = surface_cell_fields_of(m);
    CellContents contents = cell_contents_of(m);
    BranchAccounts acc{m.bal.BR_INITIAL_ENERGY(jb), m.bal.CMBRT.slice(jb)};
    const MergeGeometry geo{.CELL_AREA = g.CELL_AREA,
                            .CELL_WIDTH = g.CELL_WIDTH,
                            .BHR = g.BHR,
                            .LAYER_THICKNESS = g.LAYER_THICKNESS.slice(jw),
                            .SEG_LENGTH = g.SEG_LENGTH,
                            .ONE_LAYER = g.ONE_LAYER};
    merge_surface_cells(cells, contents, h.U, acc, geo, kt, su - 1, sd + 1, su, sd);
    EpiphytonFields epi{.EPIPHYTON = m.con.EPIPHYTON, .EPI_AREA = m.con.EPI_AREA};
    merge_epiphyton(epi, geo, g.SURFACE_THICKNESS, g.SEG_SURFACE_LAYER, g.SURFACE_AREA_NEW, g.BOTTOM_LAYER, kt, su - 1,
                    sd + 1, m.dim.NEPIPHYTON);
    // Face i lies between segments i and i + 1, so the range stops at sd. Running this before the
    // merge would destroy the old face areas that weight the velocities.
    surface_face_areas(g.BHRKT1, g.SURFACE_AREA_NEW, su - 1, sd);
    merge_head_faces(m, jb, kt);

    // A sloped branch lowers each bottom that lies above the new surface
    // layer to it.
    if (g.BR_SLOPE(jb) != 0.0) {
        BottomLayers bl{.BOTTOM_LAYER = g.BOTTOM_LAYER,
                        .BOTTOM_LAYER_MIN = g.BOTTOM_LAYER_MIN,
                        .BOTTOM_LAYER_INIT = g.BOTTOM_LAYER_INIT};
        // The boundary segments at both ends are included, so their bottoms follow the new surface
        // layer as well.
        const std::int32_t first = g.BR_FIRST_SEG(jb) - 1, last = g.BR_LAST_SEG(jb) + 1;
        for (std::int32_t i = first; i <= last; ++i)
            if (lower_bottom(bl, contents, h.HORIZ_DIFFUSIVITY_FACE, m.opt.HORIZ_DIFFUSIVITY(jw), kt, i, first, last))
                write_warning(m, "(2(A,I8),A,F0.3)",
                              {io::val("Lowering segment "), io::val(i), io::val(" on iteration "), io::val(r.NIT),
                               io::val(" at Julian day "), io::val(r.JDAY)});
    }

    // The search reads the bottoms after any lowering, so a segment just deepened is judged by its
    // new bottom.
    const std::int32_t found = first_active_segment(g.BOTTOM_LAYER, kt, g.MIN_LAYERS(jb), g.BR_FIRST_SEG(jb),
                                                    g.BR_LAST_SEG(jb));
    // The flags are renewed only now because the merge needed them as they stood for the old
    // surface layer.
    for (std::int32_t i = g.BR_FIRST_SEG(jb); i <= g.BR_LAST_SEG(jb); ++i)
        g.ONE_LAYER(i) = g.KTWB(jw) == g.BOTTOM_LAYER(i);
    // At least two segments must remain: with the last segment at 10, a first active segment of 9
    // passes and 10 does not.
    if (found > g.BR_LAST_SEG(jb) - 1) insufficient_segments(m.units, m);
    // A falling surface never brings a segment in: segments upstream of
    // SEG_UP whose bottoms were lowered stay out of the branch.
    const std::int32_t n = std::max(found, su);
    // With su = 5, a found segment of 7 removes 5 and 6, while a found segment of 3 gives n = 5
    // and removes nothing.
    if (n != su) remove_segments(m, n);

    // SEG_UP is read again because remove_segments may have moved it. Each remaining segment loses
    // one cell to the merge, so segments 7 to 10 lower the count by 4.
    const std::int32_t active = sd - r.SEG_UP + 1;
    if (active > 0) g.ACTIVE_CELL_COUNT -= active;
    g.MIN_ACTIVE_CELLS = std::min(g.MIN_ACTIVE_CELLS, g.ACTIVE_CELL_COUNT);
}

}  // namespace zv
