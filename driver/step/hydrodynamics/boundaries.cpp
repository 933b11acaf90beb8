/*
 * Prepares the edges and driving forces of the current branch before its momentum is solved. The
 * small kernels at the top work on views and plain numbers; the functions after them read the
 * branch indices and the model arrays and call the kernels. Control runs in a fixed order:
 * boundary cells are filled first, then densities are computed from their temperatures and solids,
 * pressures are summed from the densities, and pressure gradients are taken from the pressures.
 * Wind, fetch and drag follow, and last the face terms, which combine wind, waves, joining
 * branches and lateral shear.
 */
#include "driver/step/hydrodynamics/boundaries.h"

#include <algorithm>
#include <cmath>

#include "driver/state/model.h"
#include "driver/step/hydrodynamics/head_interface_calls.h"
#include "hydraulics/water_density_model.h"

namespace zv {

namespace {

constexpr double kLn1000 = 6.907755278982137;  // ln(1000): from 0.01 m roughness to 10 m
constexpr double kAirOverWater = 0.00125;       // air density over water density
// Keeps the denominator in wave_number_factor above 0 when the wave period is 0.
constexpr double kTiny = 1e-20;
// Lowest exponent wave_decay passes to exp, so the result never falls below about 9.4e-14.
constexpr double kDecayFloorExponent = -30.0;

}  // namespace

// ---- Branch inflow --------------------------------------------------------

double inflow_mix(double x_input, double q_input, double x_structure, double q_structure,
                  double q) {
    // Flow-weighted mean of two inflows. The caller passes q as the sum of both flows and must
    // make sure it is not 0. Flows of 3 at 10 degrees and 1 at 20 degrees give (30 + 20) / 4 =
    // 12.5.
    return (x_input * q_input + x_structure * q_structure) / q;
}

// ---- Density and pressure -------------------------------------------------

void cell_densities(View<double, 2> rho, const View<const double, 2>& t, const View<const double, 2>& tds,
                    const View<const double, 2>& ss, const View<const std::int32_t, 1>& bottom_layer,
                    std::int32_t kt, std::int32_t i_first, std::int32_t i_last,
                    const DensityTerms& terms) {
    // Negative solids are raised to 0 for the density alone; tds and ss keep their values. The
    // layer range follows the bottom of each column, so cells below it keep their old density.
    for (std::int32_t i = i_first; i <= i_last; ++i)
        for (std::int32_t k = kt; k <= bottom_layer(i); ++k)
            rho(k, i) =
                water_density(t(k, i), std::max(tds(k, i), 0.0), std::max(ss(k, i), 0.0), terms);
}

// The column is summed from the top down, so the pressure at each cell bottom
// is exactly the weight of the nominal column above it; the surface deviation
// enters in the water-surface solution.
void hydrostatic_pressures(View<double, 2> p, const View<const double, 2>& rho,
                           const View<const double, 1>& h, double slope_factor,
                           const View<const std::int32_t, 1>& bottom_layer, std::int32_t kt,
                           std::int32_t i_first, std::int32_t i_last) {
    for (std::int32_t i = i_first; i <= i_last; ++i) {
        // The top cell has no cell above it and starts the running sum that the loop below
        // continues, so it must be set first.
        p(kt, i) = GRAVITY * rho(kt, i) * h(kt) * slope_factor;
        for (std::int32_t k = kt + 1; k <= bottom_layer(i); ++k)
            p(k, i) = p(k - 1, i) + GRAVITY * rho(k, i) * h(k) * slope_factor;
    }
}

// The force of a face is antisymmetric in its two columns: exchanging the
// columns changes its sign and two equal columns give exactly 0.
void internal_pressure_gradients(View<double, 2> term, const View<const double, 2>& p,
                                 const View<const double, 1>& surface_width, const View<const double, 1>& h,
                                 const View<const double, 1>& factor, const View<const double, 2>& bhr,
                                 const View<const std::int32_t, 1>& bottom_layer_min, std::int32_t kt,
                                 std::int32_t i_first, std::int32_t i_last) {
    // Face i lies between columns i and i + 1, so the last face is i_last - 1 and the pressures of
    // column i_last must already be known.
    for (std::int32_t i = i_first; i <= i_last - 1; ++i) {
        // dp_above carries the pressure difference at the bottom of the layer above down the
        // column. In the top layer the pressure at the upper edge counts as equal on both sides.
        double dp_above = p(kt, i + 1) - p(kt, i);
        term(kt, i) =
            0.5 * (surface_width(i) + surface_width(i + 1)) * h(kt) * dp_above * factor(i);
        // Only layers that exist on both sides of the face have a force, hence the minimum bottom
        // layer. The sum dp + dp_above takes in the differences at the lower and upper edge of the
        // layer: with 4 above and 6 below, the layer gets 10 times factor and bhr.
        for (std::int32_t k = kt + 1; k <= bottom_layer_min(i); ++k) {
            const double dp = p(k, i + 1) - p(k, i);
            term(k, i) = factor(i) * bhr(k, i) * (dp + dp_above);
            dp_above = dp;
        }
    }
}

// ---- Wind and waves -------------------------------------------------------

double wind_at_10m(double wind_speed, double shelter, double height) {
    // Logarithmic wind profile. A gauge at height 10 gives log(1000), which cancels kLn1000 and
    // leaves the sheltered speed as it is; at height 2 the factor is 6.908 / 5.298, about 1.30.
    // The height must be above 0.01, where the logarithm reaches 0.
    return wind_speed * shelter * kLn1000 / std::log(100.0 * height);
}

double select_fetch(double cos_angle, double from_up, double from_down, double seg_length) {
    const double fetch = cos_angle >= 0.0 ? from_up : from_down;
    // A missing fetch is replaced by the segment's own length, which also keeps the logarithm in
    // fetch_log_term finite as long as that length is positive.
    return fetch <= 0.0 ? seg_length : fetch;
}

// The fetch must be positive. A fetch of 2000 gives 0.8 ln(1000) - 1.0718, about 4.45.
double fetch_log_term(double fetch) { return 0.8 * std::log(0.5 * fetch) - 1.0718; }

double fetch_corrected_wind(double w10, double log_term) {
    // The correction raises the wind over a long fetch and lowers it over a short one; it is
    // neutral at a log term near 2.30, a fetch of about 136. The log term 4.45 of a fetch of 2000
    // gives a factor of about 1.19.
    return w10 * (5.0 * log_term + 4.6052) / (3.0 * log_term + 9.2103);
}

// The drag goes in steps: none below 1, growing with the square root of the wind up to 15,
// constant from there on. A wind of 9 gives 0.0005 * 3 = 0.0015.
double wind_drag(double w10) {
    if (w10 < 1.0) return 0.0;
    if (w10 < 15.0) return 0.0005 * std::sqrt(w10);
    return 0.0026;
}

// The density ratio makes this a stress per unit of water density, not a force per area.
double wind_stress(double drag, double w10) { return kAirOverWater * drag * (w10 * w10); }

double wave_period(double w10, double fetch) {
    if (w10 == 0.0) return 0.0;
    return 0.0695 * std::pow(w10, 0.534) * std::pow(fetch, 0.233);
}

double wave_number_factor(double period) {
    // The result is negative, so that multiplying by a depth gives a decay exponent. In calm air
    // the period is 0 and kTiny makes the factor huge but finite, about -7.9e21; at depth 0 the
    // product is then 0, where an infinite factor would give NaN.
    return -(PI * PI * 8.0) / (GRAVITY * (period * period) + kTiny);
}

double wave_decay(double factor, double depth) {
    // The decay is 1 at depth 0 and falls with depth. The floor catches the huge factor of calm
    // air, which gives exp(-30) at any real depth.
    return std::exp(std::max(factor * depth, kDecayFloorExponent));
}

// ---- Side branches and lateral inflow -------------------------------------

void add_upstream_junction(View<double, 2> momentum, View<double, 2> side_flow, std::int32_t i,
                           std::int32_t kt, std::int32_t k_last, const View<const double, 1>& u_end,
                           const View<const double, 1>& v, double angle, double dlt, double length) {
    // The cosine of the junction angle gives the share of the side flow's momentum along the
    // receiving branch, the sine the share that crosses it. A branch joining at a right angle adds
    // side flow and practically no momentum.
    const double c = std::cos(angle), s = std::abs(std::sin(angle));
    for (std::int32_t k = kt; k <= k_last; ++k) {
        // A negative velocity at an upstream end means water leaves the side branch there and
        // enters the receiving one. Other layers contribute nothing.
        if (!(u_end(k) < 0.0)) continue;
        // v is a volume over the time step, so v / dlt is a flow. Both results are added to,
        // because several branches can join the same face; the arrays must therefore start from 0
        // for each pass.
        momentum(k, i) += std::abs(u_end(k)) * c * v(k) / (dlt * length);
        side_flow(k, i) += s * std::abs(v(k) / dlt);
    }
}

void add_downstream_junction(View<double, 2> momentum, View<double, 2> side_flow, std::int32_t i,
                             std::int32_t kt, std::int32_t k_last, const View<const double, 1>& u_end,
                             const View<const double, 1>& v, double angle, double dlt, double length) {
    const double c = std::cos(angle), s = std::abs(std::sin(angle));
    for (std::int32_t k = kt; k <= k_last; ++k) {
        // The opposite test to the upstream end: here water leaves the side branch when its
        // velocity points downstream.
        if (!(u_end(k) >= 0.0)) continue;
        momentum(k, i) += u_end(k) * c * v(k) / (dlt * length);
        side_flow(k, i) += s * v(k) / dlt;
    }
}

void lateral_shear(View<double, 2> shear, const View<const double, 2>& rho,
                   const View<const double, 2>& side_flow, std::int32_t i, std::int32_t kt,
                   std::int32_t k_last, double factor, double length, double surface_thickness,
                   const View<const double, 1>& h) {
    // The side flow over the side area of the layer is a cross velocity. The top layer uses the
    // actual surface thickness, because the water level moves within it; the layers below use
    // their nominal thickness.
    const double r = side_flow(kt, i) / (length * surface_thickness);
    // The velocity is squared, so the sign of the side flow does not matter. The shear is
    // assigned, not added, so side_flow must already hold the sum over all joining branches when
    // this runs.
    shear(kt, i) = 0.125 * factor * rho(kt, i) * (r * r);
    for (std::int32_t k = kt + 1; k <= k_last; ++k) {
        const double rk = side_flow(k, i) / (length * h(k));
        shear(k, i) = 0.125 * factor * rho(k, i) * (rk * rk);
    }
}

// ---- Adapter --------------------------------------------------------------

namespace {

// A copy of the current indices, taken once so that later writes to run.I do not disturb the
// loops. su and sd are the end segments of the branch; i_first and i_last bound the columns to be
// computed.
struct BranchAtHand {
    std::int32_t jw, jb, kt, su, sd, i_first, i_last;
};

BranchAtHand branch_at_hand(const Model& m) {
    const RunControl& r = m.run;
    // The values fill the fields by position, and since they are all integers a swapped pair would
    // still compile; keep this order the same as in the struct.
    return {r.CUR_WB, r.CUR_BR, r.KT, r.SEG_UP, r.SEG_DOWN, r.I_FIRST, r.I_LAST};
}

bool in_waterbody(const Model& m, std::int32_t jb, std::int32_t jw) {
    // The branches of a waterbody are numbered without gaps, so two comparisons are enough.
    return m.grid.WB_FIRST_BRANCH(jw) <= jb && jb <= m.grid.WB_LAST_BRANCH(jw);
}

// Boundary cells need both temperatures: T_HEAT is the one the density is computed from, while T2
// is read when another branch takes its inflow from a segment.
void set_temperature(Model& m, std::int32_t k, std::int32_t i, double t) {
    m.heat.T2(k, i) = t;
    m.hyd.T_HEAT(k, i) = t;
}

// CONC_B, CONC_A and CONC of constituent jc in cell (k, i).
void set_all_concentrations(Model& m, std::int32_t k, std::int32_t i, std::int32_t jc, double c) {
    m.con.CONC_B(k, i, jc) = c;
    m.con.CONC_A(k, i, jc) = c;
    m.con.CONC(k, i, jc) = c;
}

// Upstream flow boundary: the boundary cell (k, SEG_UP - 1) carries the
// water that enters through the upstream face.
void upstream_flow_boundary(Model& m, const BranchAtHand& b) {
    const Grid& g = m.grid;
    Boundaries& bd = m.bnd;
    Constituents& c = m.con;
    const std::int32_t jb = b.jb, kt = b.kt, su = b.su, ib = su - 1;
    const std::int32_t kb = g.BOTTOM_LAYER(su);
    const std::int32_t na = c.N_ACTIVE;

    if (!g.UP_INTERNAL_FLOW(jb)) {
        if (bd.TRANSFER_IN_REVERSE(jb)) {
            // Water is drawn out through this end; nothing comes in.
            bd.QIN(jb) = 0.0;
            // The two temperatures are copied separately, since T2 and T_HEAT of segment su need
            // not be equal. The boundary cell then matches its neighbour, so there is no jump
            // across the face.
            for (std::int32_t k = kt; k <= kb; ++k) {
                m.heat.T2(k, ib) = m.heat.T2(k, su);
                m.hyd.T_HEAT(k, ib) = m.hyd.T_HEAT(k, su);
                for (std::int32_t n = 1; n <= na; ++n) {
                    const std::int32_t jc = c.ACTIVE_INDEX(n);
                    c.CONC_B(k, ib, jc) = c.CONC_B(k, su, jc);
                }
            }
            return;
        }
        const double qi = bd.QIN_INPUT(jb), qs = bd.BR_STRUCTURE_INFLOW(jb);
        const double q = qi + qs;
        // The structure inflow can be negative, so the net flow is tested before it is divided by.
        // With an input of 2 and a structure flow of -3, q is -1 and the branch below sets the
        // inflow to 0.
        if (q > 0.0) {
            bd.TIN(jb) = inflow_mix(bd.TIN_INPUT(jb), qi, bd.BR_STRUCTURE_INFLOW_T(jb), qs, q);
            for (std::int32_t n = 1; n <= na; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                bd.CIN(jc, jb) =
                    inflow_mix(bd.CIN_INPUT(jc, jb), qi, bd.BR_STRUCTURE_INFLOW_C(jc, jb), qs, q);
            }
            // The inflow is fully mixed: each layer of the boundary column gets the same
            // temperature and concentrations, whatever its depth.
            for (std::int32_t k = kt; k <= kb; ++k) {
                set_temperature(m, k, ib, bd.TIN(jb));
                for (std::int32_t n = 1; n <= na; ++n) {
                    const std::int32_t jc = c.ACTIVE_INDEX(n);
                    c.CONC_B(k, ib, jc) = bd.CIN(jc, jb);
                }
            }
            bd.QIN(jb) = q;
        } else {
            // CIN keeps its value.
            bd.QIN(jb) = 0.0;
            bd.TIN(jb) = bd.TIN_INPUT(jb);
            for (std::int32_t k = kt; k <= kb; ++k) {
                set_temperature(m, k, ib, bd.TIN_INPUT(jb));
                for (std::int32_t n = 1; n <= na; ++n) {
                    const std::int32_t jc = c.ACTIVE_INDEX(n);
                    c.CONC_B(k, ib, jc) = bd.CIN_INPUT(jc, jb);
                }
            }
        }
        return;
    }

    // The structure is the whole inflow here, so its values are taken over without mixing and no
    // input series enters.
    if (g.UP_STRUCTURE_FED(jb)) {
        bd.TIN(jb) = bd.BR_STRUCTURE_INFLOW_T(jb);
        bd.QIN(jb) = bd.BR_STRUCTURE_INFLOW(jb);
        for (std::int32_t n = 1; n <= na; ++n) {
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            bd.CIN(jc, jb) = bd.BR_STRUCTURE_INFLOW_C(jc, jb);
        }
        for (std::int32_t k = kt; k <= kb; ++k) {
            set_temperature(m, k, ib, bd.TIN(jb));
            for (std::int32_t n = 1; n <= na; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                c.CONC_B(k, ib, jc) = bd.CIN(jc, jb);
            }
        }
        return;
    }

    // An internal flow end that is neither fed by a structure nor a chain link leaves the boundary
    // cells and the inflow values as they were.
    if (!g.UP_CHAIN_LINK(jb)) return;
    const std::int32_t uhs = g.BR_UP_HEAD_SEG(jb);
    if (in_waterbody(m, g.UP_LINKED_BRANCH(jb), b.jw)) {
        // The branch continues the last segment uhs of a branch of this
        // waterbody; its inflow (QIN) is the flow through that segment's
        // downstream face, set with the water surface.
        bd.TIN(jb) = m.heat.T2(kt, uhs);
        for (std::int32_t n = 1; n <= na; ++n) {
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            bd.CIN(jc, jb) = c.CONC_B(kt, uhs, jc);
        }
        for (std::int32_t k = kt; k <= kb; ++k) {
            set_temperature(m, k, ib, m.heat.T2(k, uhs));
            for (std::int32_t n = 1; n <= na; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                set_all_concentrations(m, k, ib, jc, c.CONC_B(k, uhs, jc));
            }
        }
    } else {
        // The two branches lie in different waterbodies, so the columns cannot be copied layer by
        // layer as above. The call has to come first, because TIN and CIN are then read from the
        // boundary column.
        UPSTREAM_HEAD_COLUMNS(m);
        bd.TIN(jb) = m.heat.T2(kt, ib);
        for (std::int32_t n = 1; n <= na; ++n) {
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            bd.CIN(jc, jb) = c.CONC_A(kt, ib, jc);
        }
    }
}

// Downstream flow boundary: the boundary cell (k, SEG_DOWN + 1) holds the
// water of a structure running backwards, or a copy of the last segment.
void downstream_flow_boundary(Model& m, const BranchAtHand& b) {
    const Grid& g = m.grid;
    const Boundaries& bd = m.bnd;
    Constituents& c = m.con;
    const std::int32_t jb = b.jb, sd = b.sd, ib = sd + 1;
    const std::int32_t na = c.N_ACTIVE;
    for (std::int32_t k = b.kt; k <= g.BOTTOM_LAYER(sd); ++k) {
        // The flag, temperature and concentrations come from the structure pass, which clears the
        // flag and sets it again for each pass, so that pass must run before this one. Reversed
        // water has one value for all layers.
        if (bd.DOWN_REVERSE_INFLOW(jb)) {
            set_temperature(m, k, ib, bd.DOWN_REVERSE_T(jb));
            for (std::int32_t n = 1; n <= na; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                c.CONC_B(k, ib, jc) = bd.DOWN_REVERSE_C(jc, jb);
            }
        } else {
            // Both temperatures of the boundary cell come from T_HEAT of the last segment, not one
            // from each array as at the upstream end.
            set_temperature(m, k, ib, m.hyd.T_HEAT(k, sd));
            for (std::int32_t n = 1; n <= na; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                c.CONC_B(k, ib, jc) = c.CONC_B(k, sd, jc);
            }
        }
    }
}

// Head boundary at boundary cell ib, joined to segment hs (internal head,
// linked branch lb) or given by the profiles t_head, c_head (external head).
void head_boundary(Model& m, const BranchAtHand& b, std::int32_t ib, bool internal, bool external,
                   std::int32_t hs, std::int32_t lb, const View<const double, 1>& t_head,
                   const View<const double, 2>& c_head, void (*head_columns)(Model&)) {
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    Constituents& c = m.con;
    // The bottom layer is that of the boundary column itself; the flow boundaries use the segment
    // inside the branch instead.
    const std::int32_t kt = b.kt, kb = g.BOTTOM_LAYER(ib);
    const std::int32_t na = c.N_ACTIVE;
    // Within one waterbody the layers correspond, so density, temperature and concentrations are
    // copied straight from the joined segment. If neither internal nor external is set, nothing is
    // written.
    if (internal && in_waterbody(m, lb, b.jw)) {
        for (std::int32_t k = kt; k <= kb; ++k) {
            h.RHO(k, ib) = h.RHO(k, hs);
            set_temperature(m, k, ib, h.T_HEAT(k, hs));
            for (std::int32_t n = 1; n <= na; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                set_all_concentrations(m, k, ib, jc, c.CONC_B(k, hs, jc));
            }
        }
    } else if (internal) {
        // The function is passed in so that both ends can share this code. The densities are
        // computed after it, from the temperature then held in the boundary column, with negative
        // solids raised to 0 as in cell_densities.
        head_columns(m);
        for (std::int32_t k = kt; k <= kb; ++k)
            h.RHO(k, ib) = WATER_DENSITY(m, h.T_HEAT(k, ib), std::max(c.TDS(k, ib), 0.0),
                                         std::max(c.TISS(k, ib), 0.0));
    } else if (external) {
        // The new head temperature with the boundary cell's solids of the
        // previous step; the density pass below recomputes it with the new
        // solids.
        for (std::int32_t k = kt; k <= kb; ++k) {
            h.RHO(k, ib) = WATER_DENSITY(m, t_head(k), std::max(c.TDS(k, ib), 0.0),
                                         std::max(c.TISS(k, ib), 0.0));
            set_temperature(m, k, ib, t_head(k));
            for (std::int32_t n = 1; n <= na; ++n) {
                const std::int32_t jc = c.ACTIVE_INDEX(n);
                set_all_concentrations(m, k, ib, jc, c_head(k, jc));
            }
        }
    }
}

// Wind at 10 m, fetch and drag of the segments su - 1 .. sd + 1.
void wind_fetch_drag(Model& m, const BranchAtHand& b) {
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const double speed = m.bnd.WIND_SPEED(b.jw), phi = m.bnd.PHI(b.jw);
    const double height = m.heat.WIND_HEIGHT(b.jw);
    const bool corrected = m.opt.WIND_CORRECTION_ON(b.jw);
    // One segment beyond each end is included, so the boundary columns have wind and drag as well.
    for (std::int32_t i = b.su - 1; i <= b.sd + 1; ++i) {
        h.WIND_10M(i) = wind_at_10m(speed, m.bnd.WIND_SHELTER(i), height);
        h.FETCH(i) = select_fetch(std::cos(phi - g.SEG_ORIENTATION(i)), g.FETCH_FROM_UP(i, b.jb),
                                  g.FETCH_FROM_DOWN(i, b.jb), g.SEG_LENGTH(i));
        if (corrected) {
            // FETCH_LOG_TERM is a single value in the model, overwritten for each segment; it has
            // to be set just before it is used.
            h.FETCH_LOG_TERM = fetch_log_term(h.FETCH(i));
            // The corrected wind replaces the first one, so drag, stress and wave period are all
            // based on it.
            h.WIND_10M(i) = fetch_corrected_wind(h.WIND_10M(i), h.FETCH_LOG_TERM);
        }
        h.WIND_DRAG(i) = wind_drag(h.WIND_10M(i));
    }
}

// Side branches joining face i of the current branch, every branch of the
// model in order.
void side_branches_at(Model& m, const BranchAtHand& b, std::int32_t i) {
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    RunControl& r = m.run;
    const double dlt = r.DLT, length = g.SEG_LENGTH(i);
    const std::int32_t k_last = g.BOTTOM_LAYER_MIN(i);
    for (std::int32_t lb = 1; lb <= m.dim.NBRANCH; ++lb) {
        // LINKED_BR and the junction angle are stored in the model because the calls for branches
        // of other waterbodies receive nothing but the model.
        r.LINKED_BR = lb;
        // A branch whose upstream end opens into segment i. Ends with an internal flow are left
        // out, as their water arrives through the inflow boundary.
        if (!g.UP_INTERNAL_FLOW(lb) && g.BR_UP_HEAD_SEG(lb) == i) {
            const std::int32_t e = g.BR_FIRST_SEG(lb);
            h.JUNCTION_ANGLE = g.SEG_ORIENTATION(i) - g.SEG_ORIENTATION(e);
            if (in_waterbody(m, lb, b.jw))
                add_upstream_junction(h.JUNCTION_MOMENTUM, h.JUNCTION_SIDE_FLOW, i, b.kt, k_last,
                                      h.U.slice(e), h.UP_HEAD_VOLUME.slice(lb), h.JUNCTION_ANGLE,
                                      dlt, length);
            else
                UPSTREAM_JUNCTION_MOMENTUM(m);
        }
        // A branch that ends where the current one begins is its continuation upstream, not a side
        // branch. Without this test its flow would be counted as a junction at the first segment.
        const bool continues =
            i == g.BR_FIRST_SEG(b.jb) && g.BR_UP_HEAD_SEG(b.jb) == g.BR_LAST_SEG(lb);
        if (g.BR_DOWN_HEAD_SEG(lb) == i && !continues) {
            const std::int32_t e = g.BR_LAST_SEG(lb);
            h.JUNCTION_ANGLE = g.SEG_ORIENTATION(i) - g.SEG_ORIENTATION(e);
            if (in_waterbody(m, lb, b.jw))
                add_downstream_junction(h.JUNCTION_MOMENTUM, h.JUNCTION_SIDE_FLOW, i, b.kt, k_last,
                                        h.U.slice(e), h.DOWN_HEAD_VOLUME.slice(lb),
                                        h.JUNCTION_ANGLE, dlt, length);
            else
                DOWNSTREAM_JUNCTION_MOMENTUM(m);
        }
    }
}

// Wind stress, waves, side branches and lateral shear of the faces
// I_FIRST .. I_LAST - 1, each face the current segment I in turn.
void face_terms(Model& m, const BranchAtHand& b) {
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const double phi = m.bnd.PHI(b.jw);
    const View<const double, 1> thickness = g.LAYER_THICKNESS.slice(b.jw);
    const double shear_factor = m.opt.LATERAL_SHEAR_FACTOR(b.jw);
    // Declared outside the loop because its final value is stored in run.I afterwards: i_last once
    // the loop has run, i_first if there are no faces.
    std::int32_t i = b.i_first;
    for (; i <= b.i_last - 1; ++i) {
        // Set before side_branches_at, whose calls into other waterbodies are given the face
        // through the model.
        m.run.I = i;
        const double theta = phi - g.SEG_ORIENTATION(i);
        const double tau = wind_stress(h.WIND_DRAG(i), h.WIND_10M(i));
        // OPEN_WATER scales both parts of the stress, so a value of 0 removes the wind from this
        // face. The part along the branch keeps its sign; the part across is taken without one.
        h.WIND_STRESS_ALONG(i) = tau * std::cos(theta) * m.heat.OPEN_WATER(i);
        h.WIND_STRESS_ACROSS(i) = tau * std::abs(std::sin(theta)) * m.heat.OPEN_WATER(i);

        // Period and wave number factor are single values reused for each face, so the decay of
        // the column must be computed before moving on to the next one.
        h.WAVE_PERIOD = wave_period(h.WIND_10M(i), h.FETCH(i));
        h.WAVE_NUMBER_FACTOR = wave_number_factor(h.WAVE_PERIOD);
        for (std::int32_t k = b.kt; k <= g.BOTTOM_LAYER_MIN(i); ++k)
            h.WAVE_DECAY(k, i) = wave_decay(h.WAVE_NUMBER_FACTOR, g.LAYER_BOTTOM_DEPTH(k, i));

        // Must come before lateral_shear, which reads the side flow that the joining branches add
        // here.
        side_branches_at(m, b, i);

        lateral_shear(h.LATERAL_SHEAR, h.RHO, h.JUNCTION_SIDE_FLOW, i, b.kt, g.BOTTOM_LAYER_MIN(i),
                      shear_factor, g.SEG_LENGTH(i), g.SURFACE_THICKNESS_OLD(i), thickness);
    }
    m.run.I = i;
}

}  // namespace

void boundaries_density_wind(Model& m) {
    const BranchAtHand b = branch_at_hand(m);
    const Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    const Boundaries& bd = m.bnd;
    const std::int32_t jb = b.jb;

    // Boundary cells.
    if (g.UP_FLOW_BOUNDARY(jb)) upstream_flow_boundary(m, b);
    if (g.DOWN_FLOW_BOUNDARY(jb)) downstream_flow_boundary(m, b);
    if (g.UP_HEAD_BOUNDARY(jb))
        head_boundary(m, b, b.su - 1, g.UP_HEAD_INTERNAL(jb), g.UP_HEAD_EXTERNAL(jb),
                      g.BR_UP_HEAD_SEG(jb), g.UP_LINKED_BRANCH(jb), bd.TUH.slice(jb),
                      bd.CUH.slice(jb), UPSTREAM_HEAD_COLUMNS);
    if (g.DOWN_HEAD_BOUNDARY(jb))
        head_boundary(m, b, b.sd + 1, g.DOWN_HEAD_INTERNAL(jb), g.DOWN_HEAD_EXTERNAL(jb),
                      g.BR_DOWN_HEAD_SEG(jb), g.DOWN_LINKED_BRANCH(jb), bd.TDH.slice(jb),
                      bd.CDH.slice(jb), DOWNSTREAM_HEAD_COLUMNS);

    // Density of every active cell, boundary cells of head ends included.
    DensityTerms terms;
    terms.fresh_water = m.opt.FRESH_WATER(b.jw);
    terms.salt_water = m.opt.SALT_WATER(b.jw);
    terms.suspended_solids = m.opt.SS_IN_DENSITY;
    // The boundary cells must be filled by now, because head columns within i_first .. i_last are
    // recomputed from their new temperature. T_HEAT is used, not T2.
    cell_densities(h.RHO, h.T_HEAT, m.con.TDS, m.con.TISS, g.BOTTOM_LAYER, b.kt, b.i_first,
                   b.i_last, terms);
    m.run.I = b.i_last + 1;

    // Pressure and the internal pressure gradient.
    const View<const double, 1> thickness = g.LAYER_THICKNESS.slice(b.jw);
    hydrostatic_pressures(h.HYDROSTATIC_PRESSURE, h.RHO, thickness, g.BR_SLOPE_FACTOR(jb),
                          g.BOTTOM_LAYER, b.kt, b.i_first, b.i_last);
    // Reads the pressures just computed, including those of column i_last, which closes the last
    // face.
    internal_pressure_gradients(h.PRESSURE_GRADIENT_TERM, h.HYDROSTATIC_PRESSURE, g.SURFACE_WIDTH,
                                thickness, g.PRESSURE_GRADIENT_FACTOR, g.BHR, g.BOTTOM_LAYER_MIN,
                                b.kt, b.i_first, b.i_last);

    // Has to precede face_terms, which reads the wind, fetch and drag of each face's segment.
    wind_fetch_drag(m, b);
    face_terms(m, b);
}

}  // namespace zv
