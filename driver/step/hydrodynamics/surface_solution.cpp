#include "driver/step/hydrodynamics/surface_solution.h"

#include "driver/core/record_layout.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

// One layer's contribution to the net outflow of segment i, in its four
// forms: an interior segment (faces i-1 and i), the first segment (face i
// only: what enters through its upstream face is added apart), the last
// segment of a branch that ends in structures (QOUT for face i), and a
// branch of one segment that ends in structures (QOUT, no upstream face).
enum class Row { Interior, First, Outflow, OutflowOnly };

}  // namespace

// Stage A. For every segment I the net outflow
//   R(I) = sum_K [ U(K,I) AF(K,I) - U(K,I-1) AF(K,I-1) - Q_src(K,I)
//                  + dlt (M(K,I) - M(K,I-1)) ]
// and for every face the two sums that close the depth-integrated momentum
//   S(I) = sum_K (A(K,I)/RHO(K,I) + A(K,I+1)/RHO(K,I+1)),
//   F(I) = sum_K (shear - friction - advection + diffusion - pressure + slope).
// Each face flow appears once with each sign in the rows of its two
// segments, so the rows summed over the branch leave only what crosses the
// ends: the inflow (added in stage B), the outflow and the sources.
// The face upstream of the first segment is accounted for once only: by the
// inflow at a flow end, by its head flow at a head end. A flow end carries
// no surface-slope flow and no forcing: its S and F are 0, whatever the face
// held when it was an interior face before the first segment was removed.
void face_sums(View<double, 1> face_area_over_density, View<double, 1> surface_rhs, View<double, 1> face_forcing,
               const FaceSumInputs& in, const BranchEnds& ends, std::int32_t kt, std::int32_t seg_up,
               std::int32_t seg_down, double dlt) {
    auto area = [&](std::int32_t k, std::int32_t i) { return k == kt ? in.SURFACE_AREA(i) : in.CELL_AREA(k, i); };
    auto face_area = [&](std::int32_t k, std::int32_t i) {
        return k == kt ? in.SURFACE_AREA_FACE(i) : in.BHR(k, i);
    };
    auto area_over_density = [&](std::int32_t i, std::int32_t kb) {
        double sum = 0.0;
        for (std::int32_t k = kt; k <= kb; ++k) {
            sum += area(k, i) / in.RHO(k, i) + area(k, i + 1) / in.RHO(k, i + 1);
        }
        return sum;
    };
    auto net_outflow = [&](std::int32_t i, Row row) {
        const View<const double, 2>& u = in.U;
        const View<const double, 2>& src = in.CELL_SOURCE_FLOW;
        const View<const double, 2>& mom = in.JUNCTION_MOMENTUM;
        double sum = 0.0;
        for (std::int32_t k = kt; k <= in.BOTTOM_LAYER(i); ++k) {
            switch (row) {
                case Row::Interior:
                    sum += u(k, i) * face_area(k, i) - u(k, i - 1) * face_area(k, i - 1) - src(k, i) +
                           dlt * (mom(k, i) - mom(k, i - 1));
                    break;
                case Row::First:
                    sum += u(k, i) * face_area(k, i) - src(k, i) + dlt * mom(k, i);
                    break;
                case Row::Outflow:
                    sum += in.QOUT(k) - u(k, i - 1) * face_area(k, i - 1) - src(k, i) +
                           dlt * (mom(k, i) - mom(k, i - 1));
                    break;
                case Row::OutflowOnly:
                    sum += in.QOUT(k) - src(k, i) + dlt * mom(k, i);
                    break;
            }
        }
        return sum;
    };
    auto forcing = [&](std::int32_t i, std::int32_t kb) {
        double sum = 0.0;
        for (std::int32_t k = kt; k <= kb; ++k) {
            sum += in.SHEAR_TERM(k, i) - in.FRICTION_TERM(k, i) - in.HORIZ_ADVECTION_TERM(k, i) +
                   in.HORIZ_DIFFUSION_TERM(k, i) - in.PRESSURE_GRADIENT_TERM(k, i) + in.SLOPE_TERM(k, i);
        }
        return sum;
    };
    // At a head face there is no advection or diffusion.
    auto head_forcing = [&](std::int32_t i, std::int32_t kb) {
        double sum = 0.0;
        for (std::int32_t k = kt; k <= kb; ++k) {
            sum += in.SHEAR_TERM(k, i) - in.FRICTION_TERM(k, i) - in.PRESSURE_GRADIENT_TERM(k, i) +
                   in.SLOPE_TERM(k, i);
        }
        return sum;
    };
    const bool single = seg_up == seg_down;

    for (std::int32_t i = seg_up; i <= seg_down - 1; ++i) {
        face_area_over_density(i) = area_over_density(i, in.BOTTOM_LAYER_MIN(i));
        surface_rhs(i) = net_outflow(i, Row::Interior);
        face_forcing(i) = forcing(i, in.BOTTOM_LAYER(i));
    }
    surface_rhs(seg_up) = net_outflow(seg_up, Row::First);

    if (ends.down_flow) {
        surface_rhs(seg_down) = net_outflow(seg_down, single ? Row::OutflowOnly : Row::Outflow);
        face_area_over_density(seg_down) = 0.0;
        face_forcing(seg_down) = 0.0;
    }
    if (ends.down_head) {
        face_area_over_density(seg_down) = area_over_density(seg_down, in.BOTTOM_LAYER(seg_down + 1));
        surface_rhs(seg_down) = net_outflow(seg_down, single ? Row::First : Row::Interior);
        face_forcing(seg_down) = head_forcing(seg_down, in.BOTTOM_LAYER(seg_down));
    }
    const std::int32_t head_face = seg_up - 1;
    if (ends.up_head) {
        face_area_over_density(head_face) = area_over_density(head_face, in.BOTTOM_LAYER(head_face));
        double inflow = 0.0;
        for (std::int32_t k = kt; k <= in.BOTTOM_LAYER(seg_up); ++k) {
            inflow += in.U(k, head_face) * face_area(k, head_face);
        }
        surface_rhs(seg_up) -= inflow;
        face_forcing(head_face) = head_forcing(head_face, in.BOTTOM_LAYER(seg_up));
    } else {
        face_area_over_density(head_face) = 0.0;
        face_forcing(head_face) = 0.0;
    }
}

// Stage B, the system. With C0 = g SF dlt^2 and c(I) = C0 S(I) / (2 SLA(I)),
// the row of segment I is
//   L B_s (Z'(I) - Z(I)) + c(I-1) (RHO(I) Z'(I) - RHO(I-1) Z'(I-1))
//                        + c(I)   (RHO(I) Z'(I) - RHO(I+1) Z'(I+1))
//     = dlt (R(I) + dlt (F(I) - F(I-1)))
// the change of the surface-cell volume against dlt times the net outflow,
// each face flow advanced by dlt with the explicit forcing F and with the
// surface slope taken at the new level. The term of face I enters the rows
// of I and I+1 with opposite signs, so the rows telescope: summed over the
// branch, the volume change equals dlt times the flow across the ends and
// the sources, whatever the slopes. Implicit in the surface slope, the
// scheme is free of the gravity-wave step limit.
void surface_system(View<double, 1> lower, View<double, 1> diagonal, View<double, 1> upper, View<double, 1> rhs,
                    const SurfaceSystemInputs& in, const BranchEnds& ends, std::int32_t kt, std::int32_t seg_up,
                    std::int32_t seg_down, double slope_factor, double dlt) {
    const View<const double, 1>& s = in.FACE_AREA_OVER_DENSITY;
    const View<const double, 1>& f = in.FACE_FORCING;
    const View<const double, 1>& sla = in.SEG_LENGTH_AVG;
    const View<const double, 2>& rho = in.RHO;
    const double c0 = GRAVITY * slope_factor * dlt * dlt;
    for (std::int32_t i = seg_up; i <= seg_down; ++i) {
        const double length_width = in.SEG_LENGTH(i) * in.CELL_WIDTH(in.SEG_SURFACE_LAYER(i), i);
        lower(i) = -0.5 * c0 * rho(kt, i - 1) * s(i - 1) / sla(i - 1);
        upper(i) = -0.5 * c0 * rho(kt, i + 1) * s(i) / sla(i);
        diagonal(i) = length_width + 0.5 * c0 * rho(kt, i) * (s(i - 1) / sla(i - 1) + s(i) / sla(i));
        rhs(i) = length_width * in.Z(i) + dlt * (rhs(i) + dlt * (f(i) - f(i - 1)));
    }
    if (ends.up_head) rhs(seg_up) -= lower(seg_up) * in.Z(seg_up - 1);
    if (ends.down_head) rhs(seg_down) -= upper(seg_down) * in.Z(seg_down + 1);
}

void solve_tridiagonal(const View<const double, 1>& lower, const View<const double, 1>& diagonal, const View<const double, 1>& upper,
                       const View<const double, 1>& rhs, View<double, 1> pivot, View<double, 1> rhs_reduced,
                       View<double, 1> x, std::int32_t first, std::int32_t last) {
    pivot(first) = diagonal(first);
    rhs_reduced(first) = rhs(first) / pivot(first);
    for (std::int32_t i = first + 1; i <= last; ++i) {
        pivot(i) = diagonal(i) - lower(i) * upper(i - 1) / pivot(i - 1);
        rhs_reduced(i) = (rhs(i) - lower(i) * rhs_reduced(i - 1)) / pivot(i);
    }
    x(last) = rhs_reduced(last);
    for (std::int32_t i = last - 1; i >= first; --i) x(i) = rhs_reduced(i) - upper(i) * x(i + 1) / pivot(i);
}

std::int32_t surface_layer_at(const View<const double, 1>& layer_elevation, double elws) {
    const std::int32_t nlayer = layer_elevation.extent(1);
    std::int32_t k1 = 2;
    while (k1 < nlayer && layer_elevation(k1) > elws) ++k1;
    return k1 - 1 > 2 ? k1 - 1 : 2;
}

// A surface above the top of its layer N holds the excess height
// E - EL(N) over the width W(N); spread over W(N-1) it keeps its volume:
// (E' - EL(N)) W(N-1) = (E - EL(N)) W(N). A surface below the bottom of N
// likewise spreads its deficit over W(N+1). The move never goes above
// layer 2 and stops at the bottom layer.
SurfaceLevel move_surface_layer(std::int32_t layer, double z, const View<const double, 1>& layer_elevation,
                                const View<const double, 1>& width, std::int32_t kt, std::int32_t bottom_layer,
                                double slope_factor) {
    const View<const double, 1>& el = layer_elevation;
    const std::int32_t nlayer = el.extent(1);
    std::int32_t n = layer;
    auto elevation = [&] { return el(kt) - z * slope_factor; };
    if (elevation() > el(n)) {
        while (n != 2 && elevation() > el(n)) {
            const double d = el(kt) - el(n);
            z = (d - (d - z * slope_factor) * width(n) / width(n - 1)) / slope_factor;
            n = n - 1 > 2 ? n - 1 : 2;
        }
    } else {
        while (n + 1 <= nlayer && elevation() < el(n + 1)) {
            const double d = el(kt) - el(n + 1);
            z = (d - (d - z * slope_factor) * width(n) / width(n + 1)) / slope_factor;
            n = n + 1;
            if (n >= bottom_layer) break;
        }
    }
    return SurfaceLevel{n, z};
}

double surface_cell_area(std::int32_t layer, double z, const View<const double, 1>& layer_elevation,
                         const View<const double, 1>& width, const View<const double, 1>& cell_area, double surface_thickness,
                         std::int32_t kt, std::int32_t bottom_layer, double slope_factor) {
    double a;
    if (layer == kt || layer >= bottom_layer) {
        a = width(kt) * surface_thickness;
    } else {
        const double e = layer_elevation(kt) - z * slope_factor;
        a = (e - layer_elevation(layer + 1)) * width(layer) / slope_factor;
    }
    if (layer < kt) {
        for (std::int32_t k = layer + 1; k <= kt; ++k) a += cell_area(k);
    }
    return a;
}

// The new surface cell of every segment: its layer moved with the volume
// kept, then thickness H(KT) - Z, centre distance, area (the partial layer
// plus the whole cells down to KT), width and volume; face values are the
// means of the two segments of each face.
void new_surface_cells(SurfaceCells& cells, const SurfaceGeometryInputs& in, std::int32_t kt, std::int32_t first_seg,
                       std::int32_t last_seg, double slope_factor) {
    const double h_kt = in.LAYER_THICKNESS(kt);
    const double h_below = in.LAYER_THICKNESS(kt + 1);
    for (std::int32_t i = first_seg; i <= last_seg; ++i) {
        const View<const double, 1> el = in.LAYER_ELEVATION.slice(i);
        const View<const double, 1> w = in.CELL_WIDTH.slice(i);
        const std::int32_t bl = in.BOTTOM_LAYER(i);
        const SurfaceLevel level =
            move_surface_layer(cells.SEG_SURFACE_LAYER(i), cells.Z(i), el, w, kt, bl, slope_factor);
        cells.Z(i) = level.z;
        cells.SEG_SURFACE_LAYER(i) = level.layer;
        const double thickness = h_kt - level.z;
        cells.SURFACE_THICKNESS(i) = thickness;
        cells.SURFACE_CENTRE_DIST(i) = 0.5 * (thickness + h_below);
        const double a = surface_cell_area(level.layer, level.z, el, w, in.CELL_AREA.slice(i), thickness, kt, bl,
                                           slope_factor);
        cells.SURFACE_AREA_NEW(i) = a;
        cells.SURFACE_WIDTH(i) = a / thickness;
        cells.SURFACE_VOLUME(i) = a * in.SEG_LENGTH(i);
    }
    for (std::int32_t i = first_seg; i <= last_seg - 1; ++i) {
        cells.SURFACE_FACE_THICKNESS(i) = 0.5 * (cells.SURFACE_THICKNESS(i) + cells.SURFACE_THICKNESS(i + 1));
        cells.BHRKT1(i) = 0.5 * (cells.SURFACE_AREA_NEW(i) + cells.SURFACE_AREA_NEW(i + 1));
    }
    cells.SURFACE_FACE_THICKNESS(last_seg) = cells.SURFACE_THICKNESS(last_seg);
    cells.BHRKT1(last_seg) = cells.SURFACE_AREA_NEW(last_seg);
}

double branch_volume_change(const View<const double, 1>& area_new, const View<const double, 1>& area_old,
                            const View<const double, 1>& length, std::int32_t seg_up, std::int32_t seg_down) {
    double change = 0.0;
    for (std::int32_t i = seg_up; i <= seg_down; ++i) change += (area_new(i) - area_old(i)) * length(i);
    return change;
}

namespace {

BranchEnds ends_of(const Grid& g, std::int32_t jb) {
    return BranchEnds{.up_flow = g.UP_FLOW_BOUNDARY(jb),
                      .up_head = g.UP_HEAD_BOUNDARY(jb),
                      .down_flow = g.DOWN_FLOW_BOUNDARY(jb),
                      .down_head = g.DOWN_HEAD_BOUNDARY(jb)};
}

// The first waterbody whose branch range holds branch jb.
std::int32_t waterbody_of_branch(const Model& m, std::int32_t jb) {
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        if (m.grid.WB_FIRST_BRANCH(jw) <= jb && jb <= m.grid.WB_LAST_BRANCH(jw)) return jw;
    }
    return 0;
}

// Surface layer of the waterbody that holds branch jb.
std::int32_t surface_layer_of_branch(const Model& m, std::int32_t jb) {
    return m.grid.KTWB(waterbody_of_branch(m, jb));
}

// The level of a head boundary cell that follows an internal head: its
// water-surface elevation and its own surface layer.
void head_cell_level(Model& m, std::int32_t kt, std::int32_t i, double slope_factor) {
    Grid& g = m.grid;
    m.hyd.ELWS(i) = g.LAYER_ELEVATION(kt, i) - m.hyd.Z(i) * slope_factor;
    g.SEG_SURFACE_LAYER(i) = surface_layer_at(g.LAYER_ELEVATION.slice(i), m.hyd.ELWS(i));
}

}  // namespace

void surface_face_sums(Model& m) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const FaceSumInputs in{
        .U = h.U,
        .RHO = h.RHO,
        .SURFACE_AREA = g.SURFACE_AREA,
        .CELL_AREA = g.CELL_AREA,
        .SURFACE_AREA_FACE = g.SURFACE_AREA_FACE,
        .BHR = g.BHR,
        .CELL_SOURCE_FLOW = h.CELL_SOURCE_FLOW,
        .JUNCTION_MOMENTUM = h.JUNCTION_MOMENTUM,
        .QOUT = m.bnd.QOUT.slice(r.CUR_BR),
        .SHEAR_TERM = h.SHEAR_TERM,
        .FRICTION_TERM = h.FRICTION_TERM,
        .HORIZ_ADVECTION_TERM = h.HORIZ_ADVECTION_TERM,
        .HORIZ_DIFFUSION_TERM = h.HORIZ_DIFFUSION_TERM,
        .PRESSURE_GRADIENT_TERM = h.PRESSURE_GRADIENT_TERM,
        .SLOPE_TERM = h.SLOPE_TERM,
        .BOTTOM_LAYER = g.BOTTOM_LAYER,
        .BOTTOM_LAYER_MIN = g.BOTTOM_LAYER_MIN,
    };
    face_sums(h.FACE_AREA_OVER_DENSITY, h.SURFACE_RHS, h.FACE_FORCING, in, ends_of(g, r.CUR_BR), r.KT, r.SEG_UP,
              r.SEG_DOWN, r.DLT);
    r.I = r.SEG_DOWN;  // where the face loop leaves the current segment
}

void surface_solution(Model& m) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    Boundaries& bnd = m.bnd;
    const std::int32_t jw = r.CUR_WB;
    const std::int32_t jb = r.CUR_BR;
    const std::int32_t kt = r.KT;
    const std::int32_t su = r.SEG_UP;
    const std::int32_t sd = r.SEG_DOWN;
    const std::int32_t uhs = g.BR_UP_HEAD_SEG(jb);
    const std::int32_t dhs = g.BR_DOWN_HEAD_SEG(jb);
    const double sf = g.BR_SLOPE_FACTOR(jb);
    const double drop = g.BR_SLOPE_DROP(jb);
    const BranchEnds ends = ends_of(g, jb);
    View<double, 1> z = h.Z;
    const View<const double, 2> el = g.LAYER_ELEVATION;

    // Chain link: the inflow is the flow through the downstream face of the
    // linked segment. Its surface cell is taken at the face area of the new
    // level (BHRKT1), the area with which the linked branch's own velocities
    // and continuity carry that flow; the area of the old level would create
    // or lose U x the change of the face area at every step in which the
    // surface moves. When the linked branch comes earlier in the loop its
    // BHRKT1 is already that of this step; when it comes later, it holds
    // the level the linked branch last had.
    if (g.UP_INTERNAL_FLOW(jb) && !g.UP_STRUCTURE_FED(jb)) {
        const std::int32_t ktj = surface_layer_of_branch(m, g.UP_LINKED_BRANCH(jb));
        double q = h.U(ktj, uhs) * g.BHRKT1(uhs);
        for (std::int32_t k = ktj + 1; k <= g.BOTTOM_LAYER(uhs); ++k) q += h.U(k, uhs) * g.BHR(k, uhs);
        bnd.QIN(jb) = q;
    }
    if (ends.up_flow) h.SURFACE_RHS(su) -= bnd.QIN(jb);

    // Known deviations of the head cells, upstream first. An internal head
    // takes the level of the linked segment (already solved when its branch
    // came earlier in the loop).
    if (g.UP_HEAD_INTERNAL(jb)) {
        const std::int32_t lb = g.UP_LINKED_BRANCH(jb);
        const std::int32_t ktj = surface_layer_of_branch(m, lb);
        z(su - 1) = (el(kt, su - 1) - el(ktj, uhs) + z(uhs) * g.BR_SLOPE_FACTOR(lb) + drop * g.SEG_LENGTH_AVG(su - 1)) /
                    sf;
        head_cell_level(m, kt, su - 1, sf);
    } else if (g.UP_HEAD_EXTERNAL(jb)) {
        z(su - 1) = (el(kt, su - 1) - (bnd.ELUH(jb) + 0.5 * drop * g.SEG_LENGTH(su))) / sf;
    }
    if (g.DOWN_HEAD_INTERNAL(jb)) {
        const std::int32_t lb = g.DOWN_LINKED_BRANCH(jb);
        const std::int32_t ktj = surface_layer_of_branch(m, lb);
        z(sd + 1) = (el(kt, sd + 1) - el(ktj, dhs) + z(dhs) * g.BR_SLOPE_FACTOR(lb)) / sf;
        head_cell_level(m, kt, sd + 1, sf);
    } else if (g.DOWN_HEAD_EXTERNAL(jb)) {
        z(sd + 1) = (el(kt, sd + 1) - (bnd.ELDH(jb) - 0.5 * drop * g.SEG_LENGTH(sd))) / sf;
    }

    const SurfaceSystemInputs sys{
        .FACE_AREA_OVER_DENSITY = h.FACE_AREA_OVER_DENSITY,
        .FACE_FORCING = h.FACE_FORCING,
        .Z = h.Z,
        .RHO = h.RHO,
        .CELL_WIDTH = g.CELL_WIDTH,
        .SEG_SURFACE_LAYER = g.SEG_SURFACE_LAYER,
        .SEG_LENGTH = g.SEG_LENGTH,
        .SEG_LENGTH_AVG = g.SEG_LENGTH_AVG,
    };
    surface_system(h.SURFACE_LOWER, h.SURFACE_DIAGONAL, h.SURFACE_UPPER, h.SURFACE_RHS, sys, ends, kt, su, sd, sf,
                   r.DLT);
    solve_tridiagonal(h.SURFACE_LOWER, h.SURFACE_DIAGONAL, h.SURFACE_UPPER, h.SURFACE_RHS, h.SURFACE_PIVOT,
                      h.SURFACE_RHS_REDUCED, h.Z, su, sd);

    // Flow ends copy the end segment; a chain link follows the linked
    // segment with the slope of the linked branch. Heads keep their values.
    if (ends.up_flow) {
        if (!g.UP_CHAIN_LINK(jb)) {
            z(su - 1) = z(su);
        } else {
            const std::int32_t lb = g.UP_LINKED_BRANCH(jb);
            const std::int32_t ktj = surface_layer_of_branch(m, lb);
            const double sf_linked = g.BR_SLOPE_FACTOR(lb);
            z(su - 1) = (el(kt, su - 1) - el(ktj, uhs) + z(uhs) * sf_linked +
                         g.BR_SLOPE_DROP(lb) * g.SEG_LENGTH_AVG(su - 1)) /
                        sf_linked;
        }
    }
    if (ends.down_flow) z(sd + 1) = z(sd);

    const SurfaceGeometryInputs geo{
        .LAYER_ELEVATION = g.LAYER_ELEVATION,
        .CELL_WIDTH = g.CELL_WIDTH,
        .CELL_AREA = g.CELL_AREA,
        .LAYER_THICKNESS = g.LAYER_THICKNESS.slice(jw),
        .SEG_LENGTH = g.SEG_LENGTH,
        .BOTTOM_LAYER = g.BOTTOM_LAYER,
    };
    SurfaceCells cells{
        .Z = h.Z,
        .SEG_SURFACE_LAYER = g.SEG_SURFACE_LAYER,
        .SURFACE_THICKNESS = g.SURFACE_THICKNESS,
        .SURFACE_CENTRE_DIST = g.SURFACE_CENTRE_DIST,
        .SURFACE_AREA_NEW = g.SURFACE_AREA_NEW,
        .SURFACE_WIDTH = g.SURFACE_WIDTH,
        .SURFACE_VOLUME = g.SURFACE_VOLUME,
        .SURFACE_FACE_THICKNESS = g.SURFACE_FACE_THICKNESS,
        .BHRKT1 = g.BHRKT1,
    };
    new_surface_cells(cells, geo, kt, su - 1, sd + 1, sf);

    m.bal.BR_VOLUME_CHANGE(jb) = branch_volume_change(g.SURFACE_AREA_NEW, g.SURFACE_AREA, g.SEG_LENGTH, su, sd);

    // Once per run: a surface above the top of layer 2, which no layer can
    // be added above.
    if (kt == 2 && !r.LAYER2_WARNING_GIVEN) {
        for (std::int32_t i = su; i <= sd; ++i) {
            if (g.SURFACE_THICKNESS(i) > g.LAYER_THICKNESS(2, jw)) {
                r.I = i;
                write_warning(m, "(A,I0,A,F0.3)",
                              {io::val("Water surface is above the top of layer 2 in segment "), io::val(i),
                               io::val(" at day "), io::val(r.JDAY)});
                r.LAYER2_WARNING_GIVEN = true;
                break;
            }
        }
    }
}

}  // namespace zv
