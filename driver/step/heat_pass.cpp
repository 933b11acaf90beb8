/*
 * Gathers the heat gains and losses of a step cell by cell, from radiation, bed, ice and flows,
 * and then has temperature transported with them. The kernels work on views and plain numbers; the
 * functions after them read the current waterbody, branch, surface layer and segment range from
 * the model's run state, so these must be set before a branch is handled. Terms read temperature
 * from T_HEAT and add to HEAT_SOURCE, so a term added earlier does not change the temperature that
 * a later one sees. Within a branch the surface exchange goes before the ice, which relies on the
 * equilibrium flags it leaves and then sets the cover that the next surface exchange reads.
 */
#include "driver/step/heat_pass.h"

#include <algorithm>
#include <cmath>

#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/state/views.h"
#include "driver/step/hydrodynamics/head_interface_calls.h"
#include "heat_transport/surface_heat.h"
#include "heat_transport/transport.h"

namespace zv {

namespace {

constexpr double kLongWaveFactor = 5.1507e-13;
constexpr double kKelvin = 273.15;
constexpr double kCloudFactor = 0.0017;
constexpr double kSimpleIceRadiation = 5.65e-08;
constexpr double kSimpleIceUnits = 0.2367;

// b(k + 1) / b(k) of a column: 0 over a cell of no width or past the grid.
double width_ratio(const View<const double, 1>& width, std::int32_t below, std::int32_t above) {
    // The extent is tested before anything is read, and width(below) is reached only when it lies
    // inside the grid. The layer above is not tested, so callers must pass a valid one. Widths of
    // 80 below 100 give 0.8.
    if (below > width.extent(1) || width(above) == 0.0) return 0.0;
    return width(below) / width(above);
}

// A layer past the grid counts as having no width, so a surface cell in the last layer gets its
// full width as bed in sediment_heat.
double width_at(const View<const double, 1>& width, std::int32_t k) {
    return k > width.extent(1) ? 0.0 : width(k);
}

}  // namespace

// ---- Kernels ------------------------------------------------------------------

double long_wave_radiation(double tair, double cloud) {
    // Cloud enters squared in tenths, so a full cover of 10 adds 0.0017 x 100 = 17 percent: at 20
    // degrees about 327 W/m^2 from a clear sky becomes about 382.
    return kLongWaveFactor * std::pow(tair + kKelvin, 6) * (1.0 + kCloudFactor * cloud * cloud);
}

double net_surface_flux(double short_wave, double long_wave, double back_radiation, double evaporation,
                        double conduction) {
    return short_wave + long_wave - back_radiation - evaporation - conduction;
}

// Light falls off as exp(-gamma z) through each layer; what leaves a layer is
// split between the bed of the layer (its width lost to the layer below) and
// the next layer, so every part of the light entering the water is either
// kept in a cell, returned from a bed, lost to a bed, or leaves the bottom
// layer: nothing is made.
void short_wave_penetration(HeatAdder& heat, double& account, const View<const double, 1>& gamma,
                            const View<const double, 1>& width, const View<const double, 1>& thickness,
                            double surface_depth, double entering, double bottom_absorption, std::int32_t i,
                            std::int32_t kt, std::int32_t kb, std::int32_t ks, bool one_layer) {
    // S is taken at the bottom of the surface layer, so surface_depth must be the current depth of
    // that layer, not its nominal grid thickness.
    const double s = std::exp(-gamma(kt) * surface_depth) * entering;
    // The term-by-term surface flux has already given this cell the whole short-wave, including
    // what goes deeper. Taking S out here keeps that light from being counted twice.
    heat.add(kt, i, -s, account);
    // The width above comes from ks, the segment's own surface layer, although the heat goes into
    // layer kt; the two indices may differ.
    const double on_through = width_ratio(width, kt + 1, ks);
    heat.add(kt, i, one_layer ? s * bottom_absorption : (1.0 - on_through) * s * bottom_absorption, account);
    // With S = 50, a width ratio of 0.8 and a bottom absorption of 0.5, the surface cell loses 50,
    // regains 0.2 x 50 x 0.5 = 5, and 40 goes on. If the next cell is the bottom one and 10
    // reaches its bed, it keeps 30 + 10 x 0.5 = 35.
    double e = s * on_through;
    for (std::int32_t k = kt + 1; k <= kb; ++k) {
        const double l = e * std::exp(-gamma(k) * thickness(k));
        // What leaves the bottom cell falls on the bed under its whole
        // width, whatever width the grid gives the layer below the bottom
        // (on a level branch that of the bottom layer itself).
        const double ratio = k == kb ? 0.0 : width_ratio(width, k + 1, k);
        heat.add(k, i, (e - l) + (1.0 - ratio) * l * bottom_absorption, account);
        // At kb the ratio is 0, so nothing is left over when the loop ends.
        e = l * ratio;
    }
}

void sediment_heat(HeatAdder& heat, double& account, const View<const double, 1>& t,
                   const View<const double, 1>& width, double length, double c, double ts, std::int32_t i,
                   std::int32_t kt, std::int32_t kb, std::int32_t ks, bool one_layer) {
    // The early return matters: with kt equal to kb the general path would add both the surface
    // term and the bottom term to the same cell, counting part of the bed twice.
    if (one_layer) {
        heat.add(kt, i, c * (ts - t(kt)) * width(ks) * length, account);
        return;
    }
    // The bed widths add up to the surface width, so the column exchanges over its full plan area
    // once. Widths of 100, 80 and 50 give beds of 20, 30 and 50, together 100.
    heat.add(kt, i, (width(ks) - width_at(width, kt + 1)) * (ts - t(kt)) * c * length, account);
    for (std::int32_t k = kt + 1; k <= kb - 1; ++k)
        heat.add(k, i, (ts - t(k)) * c * (width(k) - width(k + 1)) * length, account);
    heat.add(kb, i, (ts - t(kb)) * c * width(kb) * length, account);
}

double ice_formation_thickness(double t, double rho, double h) {
    // Written as a negated comparison, so a temperature that is not a number also gives no ice.
    if (!(t < 0.0)) return 0.0;
    const double dhf = -t * rho * h * kIceFormationFactor;
    // For rho 1000 and h 1 m, t = -0.5 gives about 0.0069 m and is kept, while t = -0.3 gives
    // about 0.0041 m and becomes 0. The caller then adds no formation heat, so the cell stays
    // below 0 and can still freeze in a later step.
    return dhf < kIceMinThickness ? 0.0 : dhf;
}

double ice_formation_heat(double t, double rho, double h, double width, double length, double dlt) {
    // With t below 0 the result is positive, a gain for the cell. Dividing by dlt makes it a rate,
    // which HeatAdder multiplies by DLT again for the account.
    return -(t * rho * h * width * kWaterHeatCapacity) / (RHO_CP * dlt) * length;
}

// Melt comes back negative and growth positive, so ice_thickness_after can simply sum the changes.
// A net flux of 100 W/m^2 over 3600 s gives about -0.0012 m.
double ice_top_melt(double net0, double dlt) { return net0 > 0.0 ? -net0 * dlt * kIceThicknessPerJoule : 0.0; }

double ice_conduction_growth(double ti, double iceth, double dlt) {
    // The thickness is a divisor, so this may be called only for existing ice. At ti = -10 and 0.2
    // m of ice, 106 W/m^2 is conducted, which adds about 0.0012 m in 3600 s.
    return ti < 0.0 ? (-kIceConductivity * ti / iceth) * dlt * kIceThicknessPerJoule : 0.0;
}

double ice_bottom_melt(double t, double hw, double dlt) {
    return t > 0.0 ? -hw * t * dlt * kIceThicknessPerJoule : 0.0;
}

double ice_thickness_after(double iceth, double top, double growth, double bottom, double formed) {
    const double h = iceth + top + growth + bottom + formed;
    // The cut-off applies to the sum, not to the single changes: 0.006 m less 0.002 m of melt
    // leaves 0.004 m, which is returned as 0 and ends the cover.
    return h < kIceMinThickness ? 0.0 : h;
}

double simple_ice_thickness(double iceth, double et, double cshe, double t, double dlt) {
    // This term acts as a resistance in series with that of the ice, iceth / 2.12. Being positive
    // for a positive cshe, it keeps the divisor above 0 at zero thickness, so ice can start from
    // open water.
    const double ri = kSimpleIceRadiation / (cshe * kSimpleIceUnits);
    // A negative et thickens the ice and a positive water temperature thins it. There is no 0.005
    // m minimum here, so any thickness above 0 counts as cover in ice_of_branch.
    return std::max(0.0, iceth + ((-et) / (ri + iceth / kIceConductivity) - t) * dlt * kIceThicknessPerJoule);
}

void inflow_point_heat(HeatAdder& heat, double& account, const View<const double, 2>& t,
                       const View<const double, 1>& fraction, double q, double tq, std::int32_t i,
                       std::int32_t top, std::int32_t low) {
    // The sign of q picks the temperature, because water drawn out leaves at that of its own cell:
    // q = -2 with a share of 0.25 in a cell at 10 degrees gives -5, whatever tq is.
    for (std::int32_t k = top; k <= low; ++k)
        heat.add(k, i, q < 0.0 ? t(k, i) * q * fraction(k) : tq * q * fraction(k), account);
}

void withdrawal_heat(HeatAdder& heat, double& account, const View<const double, 2>& t,
                     const View<const double, 1>& qsw, std::int32_t i, std::int32_t top, std::int32_t low) {
    for (std::int32_t k = top; k <= low; ++k) heat.add(k, i, -t(k, i) * qsw(k), account);
}

void branch_outflow_heat(HeatAdder& heat, double& account, const View<const double, 2>& t,
                         const View<const double, 1>& qout, std::int32_t sd, std::int32_t kt, std::int32_t kb) {
    for (std::int32_t k = kt; k <= kb; ++k) heat.add(k, sd, -qout(k) * t(k, sd + 1), account);
}

double upstream_head_heat(HeatAdder& heat, double& account, View<double, 1> face_heat,
                          const View<const double, 2>& t, const View<const double, 1>& flow, std::int32_t su,
                          std::int32_t kt, std::int32_t kb, std::int32_t kb_face) {
    double total = 0.0;
    for (std::int32_t k = kt; k <= kb; ++k) {
        // Flows below kb_face are neither read nor summed. The volume loop in branch_end_flows
        // stops at the same layer, so keep the two limits in step.
        if (k > kb_face) {
            face_heat(k) = 0.0;  // no face below the bottom of su - 1
            continue;
        }
        const double q = flow(k);
        // Positive flow enters su. A flow of 3 from a cell at 10 degrees adds 30; a flow of -3
        // leaves su at its own 12 degrees and removes 36.
        face_heat(k) = t(k, q >= 0.0 ? su - 1 : su) * q;
        heat.add(k, su, face_heat(k), account);
        total += q;
    }
    return total;
}

double downstream_head_heat(HeatAdder& heat, double& account, View<double, 1> face_heat,
                            const View<const double, 2>& t, const View<const double, 1>& flow, std::int32_t sd,
                            std::int32_t kt, std::int32_t kb) {
    double total = 0.0;
    for (std::int32_t k = kt; k <= kb; ++k) {
        face_heat(k) = t(k, flow(k) >= 0.0 ? sd : sd + 1) * flow(k);
        // Positive flow leaves sd, hence the minus. A flow of -2 from a boundary cell at 8 degrees
        // gives a face heat of -16, and the cell gains 16.
        heat.add(k, sd, -face_heat(k), account);
        total += flow(k);
    }
    return total;
}

// ---- Adapters -------------------------------------------------------------------

namespace {

// Extinction coefficient of every cell of column i, layers kt .. kb, into
// gamma: the water's, plus particulate organic matter, suspended solids and
// algae with constituents on (the last two only without a coefficient
// series).
void extinction_of_column(const Model& m, std::int32_t jw, std::int32_t i, std::int32_t kt, std::int32_t kb,
                          View<double, 1> gamma) {
    const KineticCoefficients& kc = m.kin;
    const Constituents& c = m.con;
    for (std::int32_t k = kt; k <= kb; ++k) {
        double g = kc.EXT_WATER(jw);
        if (m.opt.CONSTITUENTS_ON) {
            g += (c.LPOM(k, i) + c.RPOM(k, i)) * kc.EXT_POM(jw);
            if (!m.opt.WB_SERIES_ON(jw)) {
                for (std::int32_t j = 1; j <= m.dim.NSOLIDS; ++j) g += kc.EXT_SS(jw) * c.SS(k, i, j);
                for (std::int32_t j = 1; j <= m.dim.NALGAE; ++j) g += kc.EXT_ALG(j) * c.ALG(k, i, j);
            }
        }
        gamma(k) = g;
    }
}

// Surface exchange, short-wave penetration and sediment exchange of the
// branch's segments (step 3), with equilibrium_done(i) set where
// EQUILIBRIUM_TEMPERATURE ran for the segment.
void surface_and_sediment(Model& m, HeatAdder& heat, View<bool, 1> equilibrium_done) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    HeatExchange& he = m.heat;
    Balances& bal = m.bal;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR, kt = r.KT;
    const View<const double, 2> t = m.hyd.T_HEAT;
    const double sron = m.bnd.SRON(jw);
    const double c = he.BOTTOM_HEAT_COEFF(jw) / RHO_CP;
    const double ts = he.SEDIMENT_TEMPERATURE(jw);
    // One work array serves all segments. Layers kt to kb are refilled just before the light of a
    // segment is followed down, so the values hold for that segment alone.
    View<double, 1> gamma = he.LIGHT_EXTINCTION;
    for (std::int32_t i = r.SEG_UP; i <= r.SEG_DOWN; ++i) {
        // The shading, flux and equilibrium routines are not passed a segment, so it reaches them
        // through the run state and must be set before they are called.
        r.I = i;
        // Cleared for iced segments too. The flags live in the model, and a stale true would let
        // ice_of_branch use an equilibrium temperature that was not computed in this step.
        equilibrium_done(i) = false;
        const std::int32_t ks = g.SEG_SURFACE_LAYER(i);
        const std::int32_t kb = g.BOTTOM_LAYER(i);
        const double area = g.CELL_WIDTH(ks, i) * g.SEG_LENGTH(i);
        if (he.SHADE_COMPUTED(i)) SEGMENT_SHADING(m);
        // Under ice neither surface exchange nor light is handled here; ice_of_branch adds the
        // light that passes through a detailed cover. The sediment exchange below runs with or
        // without ice.
        if (!he.ICE_COVER(i)) {
            if (m.opt.HEAT_TERM_BY_TERM(jw)) {
                SURFACE_FLUX_TERMS(m, t(kt, i));
                const double net = net_surface_flux(sron * he.SHADE(i), he.LONG_WAVE(jw), he.BACK_RADIATION(i),
                                                    he.EVAPORATION_FLUX(i), he.CONDUCTION_FLUX(i));
                heat.add(kt, i, net / RHO_CP * area, bal.EB_SURFACE(jb));
            } else {
                EQUILIBRIUM_TEMPERATURE(m);
                equilibrium_done(i) = true;
                // CSHE is not divided by RHO_CP, unlike the fluxes above, so it already has to be
                // in m/s: 2 degrees x 5e-6 m/s x 10000 m^2 gives 0.1 degrees x m^3/s.
                heat.add(kt, i, (he.ET(i) - t(kt, i)) * he.CSHE(i) * area, bal.EB_SURFACE(jb));
            }
            extinction_of_column(m, jw, i, kt, kb, gamma);
            const double entering =
                sron * he.SHADE(i) / RHO_CP * (1.0 - m.kin.SURFACE_ABSORPTION(jw)) * area;
            short_wave_penetration(heat, bal.EB_SURFACE(jb), gamma, g.CELL_WIDTH.slice(i),
                                   g.LAYER_THICKNESS.slice(jw), g.LAYER_BOTTOM_DEPTH(kt, i), entering,
                                   he.BOTTOM_ABSORPTION(jw), i, kt, kb, ks, g.ONE_LAYER(i));
        }
        sediment_heat(heat, bal.EB_SEDIMENT(jb), t.slice(i), g.CELL_WIDTH.slice(i), g.SEG_LENGTH(i), c, ts, i, kt,
                      kb, ks, g.ONE_LAYER(i));
    }
}

// The ice of the branch's segments (step 4).
void ice_of_branch(Model& m, HeatAdder& heat, const View<const bool, 1>& equilibrium_done) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    HeatExchange& he = m.heat;
    Balances& bal = m.bal;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR, kt = r.KT;
    const View<const double, 2> t = m.hyd.T_HEAT;
    const double dlt = r.DLT;
    const double sron = m.bnd.SRON(jw);

    // This pass must finish before the next one, which changes ICETH: the branch counts as thick
    // only if all its segments reached the limit before this step's melt and growth. One thin
    // segment makes it false.
    bool thick = true;
    for (std::int32_t i = r.SEG_UP; i <= r.SEG_DOWN; ++i) {
        bool cold = true;
        // A single layer warmer than ICE_PARAM_6 is enough to make the column not cold.
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) cold = cold && t(k, i) <= he.ICE_PARAM_6(jw);
        he.ICE_COLUMN_COLD(i) = cold;
        thick = thick && he.ICETH(i) >= he.ICE_PARAM_5(jw);
    }
    he.ICE_BRANCH_THICK(jb) = thick;

    for (std::int32_t i = r.SEG_UP; i <= r.SEG_DOWN; ++i) {
        r.I = i;
        const std::int32_t ks = g.SEG_SURFACE_LAYER(i);
        const double length = g.SEG_LENGTH(i);
        const double width = g.CELL_WIDTH(ks, i);
        const double area = width * length;
        if (!m.opt.ICE_DETAIL(jw)) {
            // The simple model needs the equilibrium temperature of this
            // step, also under ice and with the term-by-term exchange.
            if (!equilibrium_done(i)) EQUILIBRIUM_TEMPERATURE(m);
            he.ICETH(i) = simple_ice_thickness(he.ICETH(i), he.ET(i), he.CSHE(i), t(kt, i), dlt);
            he.ICE_COVER(i) = he.ICETH(i) > 0.0;
            he.OPEN_WATER(i) = 1.0;
            // Uses the cover just updated, so a segment that froze in this step already gives up
            // heat and one that has just cleared does not.
            if (he.ICE_COVER(i)) heat.add(kt, i, -t(kt, i) * area * kIceHeatFactor, bal.EB_ICE(jb));
            continue;
        }

        // Changes that do not apply stay 0, so a segment without ice and without formation passes
        // through the sum below unchanged.
        double dht = 0.0, dhi = 0.0, dhw = 0.0, dhf = 0.0;
        const double h_old = g.SURFACE_THICKNESS_OLD(i);
        if (!he.ICE_COVER(i) && t(kt, i) < 0.0) {
            dhf = ice_formation_thickness(t(kt, i), m.hyd.RHO(kt, i), h_old);
            if (dhf > 0.0)
                heat.add(kt, i, ice_formation_heat(t(kt, i), m.hyd.RHO(kt, i), h_old, width, length, dlt),
                         bal.EB_ICE(jb));
        }
        // ICE_COVER still holds the state before this step. Ice formed just above therefore skips
        // the surface balance, which would otherwise divide by a thickness of 0.
        if (he.ICE_COVER(i)) {
            const double iceth = he.ICETH(i);
            const double albedo = he.ICE_PARAM_1(jw);
            const double absorbed = he.ICE_PARAM_3(jw);
            const double short_wave = (1.0 - albedo) * he.SHADE(i) * sron / kIceAlbedoScale * absorbed;
            // Each call overwrites the segment's back radiation, evaporation and conduction fluxes
            // for the given surface temperature. After the search they belong to the last
            // temperature tried, not to that of the water.
            const auto net_at = [&](double surface) {
                SURFACE_FLUX_TERMS(m, surface);
                return net_surface_flux(short_wave, he.LONG_WAVE(jw), he.BACK_RADIATION(i), he.EVAPORATION_FLUX(i),
                                        he.CONDUCTION_FLUX(i));
            };
            double ti = ice_surface_temperature(m.bnd.TAIR(jw), iceth, net_at);
            // The share of light not absorbed at the ice surface weakens through the ice and goes
            // wholly into layer kt; under ice it is not spread over the layers below.
            heat.add(kt, i,
                     (1.0 - absorbed) * length * sron / (RHO_CP * kIceAlbedoScale) * he.SHADE(i) * (1.0 - albedo) *
                         std::exp(-he.ICE_PARAM_4(jw) * iceth) * width,
                     bal.EB_ICE(jb));
            if (ti > 0.0) {
                // The surface melts at 0 C with the heat it takes in there.
                ti = 0.0;
                dht = ice_top_melt(net_at(ti), dlt);
            }
            // With ti reset to 0 after surface melt, growth is 0, so a step has either top melt or
            // growth but not both.
            dhi = ice_conduction_growth(ti, iceth, dlt);
            if (t(kt, i) > 0.0) {
                dhw = ice_bottom_melt(t(kt, i), he.ICE_PARAM_2(jw), dlt);
                // The water gives up the heat that melts the ice from below. The same coefficient
                // times temperature drives both this term and dhw, so a change to one needs the
                // matching change to the other.
                heat.add(kt, i, -t(kt, i) * he.ICE_PARAM_2(jw) * area * kIceHeatFactor, bal.EB_ICE(jb));
            }
        }
        he.ICETH(i) = ice_thickness_after(he.ICETH(i), dht, dhi, dhw, dhf);
        // While the season flag is set, ice is cleared from a column that has a warm enough layer,
        // provided the branch was not thick throughout. This has to come before the cover and
        // open-water flags are derived from the thickness.
        if (r.SEASON_FLAG && !he.ICE_BRANCH_THICK(jb) && !he.ICE_COLUMN_COLD(i)) he.ICETH(i) = 0.0;
        he.ICE_COVER(i) = he.ICETH(i) > 0.0;
        he.OPEN_WATER(i) = he.ICE_COVER(i) ? 0.0 : 1.0;
    }
}

// Evaporation, precipitation, inflow points, distributed tributary and
// withdrawals (steps 5 to 9).
void lateral_flows(Model& m, HeatAdder& heat) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    const Boundaries& b = m.bnd;
    Balances& bal = m.bal;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR, kt = r.KT;
    const View<const double, 2> t = m.hyd.T_HEAT;
    const double dlt = r.DLT;

    if (m.opt.EVAPORATION_ON(jw)) {
        for (std::int32_t i = r.SEG_UP; i <= r.SEG_DOWN; ++i) {
            // This is the heat carried off by the evaporated water itself, at surface temperature;
            // the evaporation flux in the surface exchange is a separate term.
            heat.add(kt, i, -b.EV(i) * t(kt, i), bal.EB_EVAPORATION(jb));
            bal.VOLEV(jb) -= b.EV(i) * dlt;
        }
    }
    if (m.opt.PRECIPITATION_ON(jw)) {
        for (std::int32_t i = r.SEG_UP; i <= r.SEG_DOWN; ++i) {
            heat.add(kt, i, b.TPR(jb) * b.PR(i), bal.EB_PRECIPITATION(jb));
            bal.VB_PRECIPITATION(jb) += b.PR(i) * dlt;
        }
    }
    if (m.opt.TRIBUTARIES_ON) {
        for (std::int32_t j = 1; j <= b.NINFLOW_ACTIVE; ++j) {
            if (b.TRIB_BRANCH(j) != jb) continue;
            // A tributary placed upstream of CUS enters at CUS instead: with ITR 3 and CUS 5 it
            // goes into segment 5. Withdrawals below are moved the same way.
            const std::int32_t i = std::max(b.ITR(j), g.CUS(jb));
            inflow_point_heat(heat, bal.EB_TRIBUTARY(jb), t, b.TRIB_FRACTION.slice(j), b.QTR(j), b.TTR(j), i,
                              b.TRIB_LAYER_TOP(j), b.TRIB_LAYER_LOW(j));
            bal.VB_TRIBUTARY(jb) += b.QTR(j) * dlt;
        }
    }
    if (b.DIST_TRIB_ON(jb)) {
        for (std::int32_t i = r.SEG_UP; i <= r.SEG_DOWN; ++i) {
            const double q = b.DIST_TRIB_FLOW(i);
            heat.add(kt, i, q < 0.0 ? t(kt, i) * q : b.TDTR(jb) * q, bal.EB_DISTRIBUTED(jb));
            bal.VB_DISTRIBUTED(jb) += q * dlt;
        }
    }
    if (m.opt.WITHDRAWALS_ON) {
        for (std::int32_t j = 1; j <= b.NOUTFLOW_ACTIVE; ++j) {
            // A withdrawal of zero is skipped before its QSW layers are read. For the others heat
            // follows QSW layer by layer while volume uses the total QWD, so the layers must add
            // up to that total for the two accounts to agree.
            if (b.QWD(j) == 0.0 || b.WD_BRANCH(j) != jb) continue;
            const std::int32_t i = std::max(b.IWD(j), g.CUS(jb));
            withdrawal_heat(heat, bal.EB_WITHDRAWAL(jb), t, b.QSW.slice(j), i, b.WD_ZONE_TOP(j), b.WD_ZONE_BOTTOM(j));
            bal.VB_WITHDRAWAL(jb) -= b.QWD(j) * dlt;
        }
    }
}

// Branch inflow, branch outflow and the head faces (steps 10 to 12).
void branch_end_flows(Model& m, HeatAdder& heat) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    const Boundaries& b = m.bnd;
    Hydrodynamics& h = m.hyd;
    Balances& bal = m.bal;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR, kt = r.KT;
    const std::int32_t su = r.SEG_UP, sd = r.SEG_DOWN;
    const View<const double, 2> t = h.T_HEAT;
    const View<const double, 2> t2 = m.heat.T2;
    const double dlt = r.DLT;

    if (g.UP_FLOW_BOUNDARY(jb)) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(su); ++k) {
            double x = 0.0;
            // The order of the cases matters: a reversed transfer takes the branch's own
            // temperature even if the branch is also chained to one upstream.
            if (b.TRANSFER_IN_REVERSE(jb)) {
                x = b.QIN_FRACTION(k, jb) * b.QIN(jb) * t(k, su);
            } else if (g.UP_CHAIN_LINK(jb)) {
                const double u = h.U(k, su - 1);
                // The surface layer has its own face area, BHRKT1, while the layers below use BHR.
                const double f = u * (k == kt ? g.BHRKT1(su - 1) : g.BHR(k, su - 1));
                // The chained face reads T2, not T_HEAT. All sources are gathered before
                // temperature_transport runs, so this is T2 as it stood before this pass's
                // transport.
                x = u >= 0.0 ? f * t2(k, su - 1) : f * t2(k, su);
            } else {
                x = b.QIN_FRACTION(k, jb) * b.QIN(jb) * b.TIN(jb);
            }
            heat.add(k, su, x, bal.EB_INFLOW(jb));
        }
        // Booked once from the total inflow, outside the layer loop, since adding it per layer
        // would multiply the volume.
        bal.VB_INFLOW(jb) += b.QIN(jb) * dlt;
    }
    if (g.DOWN_FLOW_BOUNDARY(jb)) {
        const View<const double, 1> qout = b.QOUT.slice(jb);
        branch_outflow_heat(heat, bal.EB_OUTFLOW(jb), t, qout, sd, kt, g.BOTTOM_LAYER(sd));
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(sd); ++k) bal.VB_OUTFLOW(jb) -= qout(k) * dlt;
    }

    if (g.UP_HEAD_BOUNDARY(jb)) {
        const View<const double, 1> flow = h.UP_HEAD_FLOW.slice(jb);
        const std::int32_t kb = g.BOTTOM_LAYER(su), kb_face = g.BOTTOM_LAYER(su - 1);
        upstream_head_heat(heat, bal.EB_UP_HEAD(jb), h.HEAD_LBR_5.slice(jb), t, flow, su, kt, kb, kb_face);
        for (std::int32_t k = kt; k <= std::min(kb, kb_face); ++k) bal.VB_UP_HEAD(jb) += flow(k) * dlt;
    }
    if (g.UP_HEAD_INTERNAL(jb)) {
        const std::int32_t lb = g.UP_LINKED_BRANCH(jb);
        // True when the two branches meet end to end and each names the other's end segment as its
        // head. In that case nothing is booked to lb here.
        const bool both_ways = g.BR_UP_HEAD_SEG(jb) == g.BR_LAST_SEG(lb) && g.BR_DOWN_HEAD_SEG(lb) == g.BR_FIRST_SEG(jb);
        if (!both_ways) {
            const std::int32_t kb = g.BOTTOM_LAYER(su - 1);
            if (g.WB_FIRST_BRANCH(jw) <= lb && lb <= g.WB_LAST_BRANCH(jw)) {
                // HEAD_LBR_6 is an amount over the whole step: it is divided by DLT for the source
                // but goes into the account as it is. HeatAdder would multiply it by DLT once
                // more, and the account here is that of lb, not jb.
                for (std::int32_t k = kt; k <= kb; ++k)
                    heat.source(k, g.BR_UP_HEAD_SEG(jb)) -= h.HEAD_LBR_6(k, jb) / dlt;
            } else {
                UPSTREAM_HEAD_TRANSPORT(m, h.HEAD_LBR_6.slice(jb), m.heat.HEAT_SOURCE);
            }
            // The linked branch's accounts are booked here for both cases, within the waterbody
            // and across. Water entering jb at its upstream end leaves lb, hence the minus signs.
            for (std::int32_t k = kt; k <= kb; ++k) {
                bal.EB_UP_HEAD(lb) -= h.HEAD_LBR_6(k, jb);
                bal.VB_UP_HEAD(lb) -= h.UP_HEAD_VOLUME(k, jb);
            }
        }
    }
    if (g.DOWN_HEAD_BOUNDARY(jb)) {
        const View<const double, 1> flow = h.DOWN_HEAD_FLOW.slice(jb);
        const std::int32_t kb = g.BOTTOM_LAYER(sd + 1);
        downstream_head_heat(heat, bal.EB_DOWN_HEAD(jb), h.HEAD_LBR_7.slice(jb), t, flow, sd, kt, kb);
        for (std::int32_t k = kt; k <= kb; ++k) bal.VB_DOWN_HEAD(jb) -= flow(k) * dlt;
    }
    if (g.DOWN_HEAD_INTERNAL(jb)) {
        const std::int32_t lb = g.DOWN_LINKED_BRANCH(jb);
        const bool both_ways =
            g.BR_DOWN_HEAD_SEG(jb) == g.BR_FIRST_SEG(lb) && g.BR_UP_HEAD_SEG(lb) == g.BR_LAST_SEG(jb);
        if (!both_ways) {
            const std::int32_t kb = g.BOTTOM_LAYER(sd + 1);
            if (g.WB_FIRST_BRANCH(jw) <= lb && lb <= g.WB_LAST_BRANCH(jw)) {
                for (std::int32_t k = kt; k <= kb; ++k)
                    heat.source(k, g.BR_DOWN_HEAD_SEG_CUR(jb)) += h.HEAD_LBR_8(k, jb) / dlt;
            } else {
                DOWNSTREAM_HEAD_TRANSPORT(m, h.HEAD_LBR_8.slice(jb), m.heat.HEAT_SOURCE);
            }
            for (std::int32_t k = kt; k <= kb; ++k) {
                bal.EB_DOWN_HEAD(lb) += h.HEAD_LBR_8(k, jb);
                bal.VB_DOWN_HEAD(lb) += h.DOWN_HEAD_VOLUME(k, jb);
            }
        }
    }
}

}  // namespace

void heat_sources_of_branch(Model& m) {
    const std::int32_t jw = m.run.CUR_WB;
    HeatAdder heat{m.heat.HEAT_SOURCE, m.run.DLT};
    View<bool, 1> equilibrium_done = m.heat.EQUILIBRIUM_DONE;
    const bool exchange = !m.opt.HEAT_EXCHANGE_OFF(jw);
    if (exchange) surface_and_sediment(m, heat, equilibrium_done);
    if (exchange && m.opt.ICE_ON(jw)) ice_of_branch(m, heat, equilibrium_done);
    // Flows carry their heat even where surface exchange is switched off for the waterbody.
    lateral_flows(m, heat);
    branch_end_flows(m, heat);
}

void heat_sources(Model& m) {
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        set_current_waterbody(m, jw);
        if (!m.opt.HEAT_EXCHANGE_OFF(jw)) {
            // Radiation is set per waterbody before its branches are visited, because their
            // surface and ice terms read SRON and LONG_WAVE by waterbody.
            if (!m.opt.SRO_GIVEN(jw)) SHORT_WAVE_RADIATION(m, m.run.JDAY);
            // The detailed ice model takes the long-wave at the ice surface
            // also with the equilibrium exchange.
            if (m.opt.HEAT_TERM_BY_TERM(jw) || (m.opt.ICE_ON(jw) && m.opt.ICE_DETAIL(jw)))
                m.heat.LONG_WAVE(jw) = long_wave_radiation(m.bnd.TAIR(jw), m.bnd.CLOUD(jw));
        }
        for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb) {
            set_current_branch(m, jw, jb);
            heat_sources_of_branch(m);
        }
    }
}

void temperature_transport(Model& m) {
    // The transport is pointed at temperature again for each branch, before that branch is
    // transported. The callback ignores its two indices because both calls take the branch from
    // the model.
    for_each_branch(m, [&](std::int32_t, std::int32_t) {
        point_transport_at_heat(m);
        transport_branch(m, VerticalSystem::build);
    });
}

void heat_pass_of_step(Model& m) {
    heat_sources(m);
    temperature_transport(m);
}

}  // namespace zv
