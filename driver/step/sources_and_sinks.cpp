#include "driver/step/sources_and_sinks.h"

#include <algorithm>
#include <cmath>

#include "driver/core/message_text.h"
#include "driver/state/model.h"
#include "driver/step/hydrodynamics/head_interface_calls.h"
#include "heat_transport/surface_heat_terms.h"
#include "hydraulics/water_density_model.h"
#include "hydraulics/withdrawal_zones.h"

namespace zv {

namespace {

constexpr double kLn10 = 2.3026;                   // ln(10) to four decimals
constexpr double kVapourOffset = 1.52178834;       // ln(4.579 mm Hg)
constexpr double kVirtualFactor = 0.0004973684210526315;  // 0.378 / 760 mm Hg
constexpr double kWindCubeFactor = 0.0084;         // least virtual-temperature difference per (m/s)^3
constexpr double kThirdSeven = 0.3333333;          // the exponent of the built-in wind function
constexpr double kEvaporationScale = 4.0816326530612246e-10;  // W/m^2 per mm Hg to m/s of water
constexpr double kHalf = 0.5;                      // share of a cell's volume one inflow step may fill
constexpr double kRoughnessHeight = 0.003;         // m, of the wind profile over water

}  // namespace

// ---- Evaporation ----------------------------------------------------------

double evaporation_vapour_pressure(double t) {
    if (t >= 0.0) return std::exp(kLn10 * 7.5 * t / (t + 237.3) + kVapourOffset);
    return std::exp(kLn10 * 9.5 * t / (t + 265.5) + kVapourOffset);
}

double evaporation_wind_function(double ts, double tdew, double tair, double w2, const EvaporationWind& f) {
    if (!f.built_in) return f.a + f.b * std::pow(w2, f.c);
    const double ea = evaporation_vapour_pressure(tdew);
    const double es = evaporation_vapour_pressure(ts);
    const double tva = (tair + 273.0) / (1.0 - kVirtualFactor * ea);
    const double tvw = (ts + 273.0) / (1.0 - kVirtualFactor * es);
    double dtv = tvw - tva;
    const double least = kWindCubeFactor * (w2 * w2 * w2);
    if (dtv < least) dtv = least;
    return 4.26 * w2 + 3.59 * std::pow(dtv, kThirdSeven);
}

double evaporation_volume_rate(double ts, double tdew, double fw, double width, double length) {
    const double tm = 0.5 * (ts + tdew);
    const double b = 0.35 + 0.015 * tm + 0.0012 * (tm * tm);
    const double ev = (ts - tdew) * b * fw * width * length * kEvaporationScale;
    return ev < 0.0 ? 0.0 : ev;
}

// The evaporation of each segment leaves its surface cell: with it the
// column loses exactly ev(i) per second, and a surface colder than the dew
// point gains nothing (condensation is not taken into the water).
void evaporation(View<double, 1> ev, View<double, 2> source, const View<const double, 2>& t,
                 const View<const double, 2>& width, const View<const double, 1>& length, const View<const double, 1>& shelter,
                 const View<const bool, 1>& ice, const EvaporationWeather& w, const EvaporationWind& f, std::int32_t kt,
                 std::int32_t su, std::int32_t sd) {
    const double profile_log = wind_profile_log(w.wind_height);
    for (std::int32_t i = su; i <= sd; ++i) {
        const double ts = t(kt, i);
        const double w2 = wind_at_2m(w.wind_speed, shelter(i), profile_log);
        const double fw = evaporation_wind_function(ts, w.tdew, w.tair, w2, f);
        ev(i) = ice(i) ? 0.0 : evaporation_volume_rate(ts, w.tdew, fw, width(kt, i), length(i));
        source(kt, i) -= ev(i);
    }
}

// ---- Precipitation and the distributed tributary --------------------------

// Each segment receives exactly what falls on it; nothing else changes.
void precipitation(View<double, 1> pr, View<double, 2> source, double rate, const View<const double, 2>& width,
                   const View<const std::int32_t, 1>& surface_layer, const View<const double, 1>& length, std::int32_t kt,
                   std::int32_t su, std::int32_t sd) {
    for (std::int32_t i = su; i <= sd; ++i) {
        pr(i) = rate * width(surface_layer(i), i) * length(i);
        source(kt, i) += pr(i);
    }
}

// The flow is shared by plan area: the segments' parts add up to q, so the
// branch receives the flow of its series and no more.
void distributed_tributary(View<double, 1> flow, View<double, 2> source, double q, const View<const double, 2>& width,
                           const View<const std::int32_t, 1>& surface_layer, const View<const double, 1>& length,
                           std::int32_t kt, std::int32_t su, std::int32_t sd) {
    double area = 0.0;
    for (std::int32_t i = su; i <= sd; ++i) area += width(surface_layer(i), i) * length(i);
    for (std::int32_t i = su; i <= sd; ++i) {
        flow(i) = q * (width(surface_layer(i), i) * length(i)) / area;
        source(kt, i) += flow(i);
    }
}

// ---- Inflow points ----------------------------------------------------------

// Every share given is taken from the remaining share, and what is left when
// the walk passes the bottom goes to the surface layer, so the shares sum to
// 1 and the inflow enters the column whole. Each layer is visited at most
// once: upward from k0 to kt, then downward from below k0.
TributaryLayers inflow_shares_by_density(View<double, 1> share, double inflow_density, double volume,
                                      const View<const double, 1>& rho, const View<const double, 1>& cell_volume,
                                      double surface_volume, std::int32_t kt, std::int32_t kb) {
    for (std::int32_t k = kt; k <= kb; ++k) share(k) = 0.0;
    std::int32_t k0 = kt;
    while (k0 < kb && inflow_density > rho(k0)) ++k0;

    TributaryLayers layers{k0, k0};
    double rest = 1.0;       // share not yet given
    double left = volume;    // volume of the step not yet placed
    bool up = true;
    std::int32_t k = k0;
    while (rest > 0.0) {
        if (k > kb) {
            share(kt) += rest;
            break;
        }
        const double capacity = kHalf * (k == kt ? surface_volume : cell_volume(k));
        if (left > capacity) {
            share(k) = capacity / volume;
            rest -= capacity / volume;
            left -= capacity;
        } else {
            share(k) = rest;
            rest = 0.0;
        }
        if (up)
            layers.top = k;
        else
            layers.low = std::min(k, kb);
        if (up && k == kt && rest > 0.0) {
            up = false;
            k = layers.low + 1;
        } else {
            k += up ? -1 : 1;
        }
    }
    return layers;
}

// The shares are the cells' areas over their sum, so they sum to 1 (to
// rounding). The layer searches stop at the ends of the column of layer tops.
TributaryLayers inflow_shares_by_range(View<double, 1> share, const View<const double, 1>& layer_top,
                                    const View<const double, 1>& cell_area, double surface_area, bool specify,
                                    double top_elevation, double bottom_elevation, std::int32_t kt,
                                    std::int32_t kb) {
    for (std::int32_t k = kt; k <= kb; ++k) share(k) = 0.0;
    std::int32_t top = kt, low = kb;
    if (specify) {
        const std::int32_t nl = layer_top.extent(1);
        top = 2;
        while (top + 1 <= nl && layer_top(top + 1) > top_elevation) ++top;
        low = nl - 1;
        while (low > 1 && layer_top(low) < bottom_elevation) --low;
    }
    top = std::max(top, kt);
    top = std::min(top, kb);  // a range below the bottom layer goes into it
    low = std::min(low, kb);
    low = std::max(low, top);

    const auto area = [&](std::int32_t k) { return k == kt ? surface_area : cell_area(k); };
    double sum = 0.0;
    for (std::int32_t k = top; k <= low; ++k) sum += area(k);
    for (std::int32_t k = top; k <= low; ++k) share(k) = area(k) / sum;
    return {top, low};
}

void add_inflow_point(View<double, 2> source, std::int32_t i, double q, const View<const double, 1>& share,
                      const TributaryLayers& layers) {
    for (std::int32_t k = layers.top; k <= layers.low; ++k) source(k, i) += q * share(k);
}

void add_lateral_inflow(View<double, 2> side_flow, std::int32_t i, double q, const View<const double, 1>& share,
                        std::int32_t kt, std::int32_t k_last) {
    for (std::int32_t k = kt; k <= k_last; ++k) side_flow(k, i) += std::abs(q) * share(k);
}

// ---- Withdrawals and internal heads ---------------------------------------

void subtract_withdrawal(View<double, 2> source, std::int32_t i, const View<const double, 1>& flow, std::int32_t k_first,
                         std::int32_t k_last) {
    for (std::int32_t k = k_first; k <= k_last; ++k) source(k, i) -= flow(k);
}

// The volumes are those of the last accepted step and the flows those of
// the pass: what one branch's head gave, the linked segment takes, per
// second of the current step.
void add_head_volumes(View<double, 2> source, std::int32_t i, const View<const double, 1>& volume, double sign,
                      double dlt, std::int32_t kt, std::int32_t k_last) {
    for (std::int32_t k = kt; k <= k_last; ++k) source(k, i) += sign * (volume(k) / dlt);
}

bool joined_both_ways(std::int32_t b_up_head_seg, std::int32_t a_last_seg, std::int32_t a_down_head_seg,
                      std::int32_t b_first_seg) {
    return b_up_head_seg == a_last_seg && a_down_head_seg == b_first_seg;
}

// ---- Adapters -------------------------------------------------------------

namespace {

// The wind is brought to 2 m by ln(2 / 0.003) / ln(z / 0.003): a measuring
// height at or below the roughness height has no such profile (a division
// by zero, or a wind blowing backwards).
double evaporation_wind_height(const Model& m, std::int32_t jw) {
    const double z = m.heat.WIND_HEIGHT(jw);
    if (!(z > kRoughnessHeight))
        (control_item("R013", "waterbody", jw)
         << "the height of the wind measurement CR013_9 is " << z
         << " m; evaporation needs it above the roughness height 0.003 m")
            .stop();
    return z;
}

bool branch_of_waterbody(const Grid& g, std::int32_t jw, std::int32_t jb) {
    return g.WB_FIRST_BRANCH(jw) <= jb && jb <= g.WB_LAST_BRANCH(jw);
}

// Dissolved solids and suspended solids of inflow point jt, as the density
// takes them.
double inflow_point_density(const Model& m, std::int32_t jt) {
    const Boundaries& b = m.bnd;
    const double tds = b.CTR.extent(1) >= 1 ? b.CTR(1, jt) : 0.0;
    double ss = 0.0;
    for (std::int32_t c = m.idx.IDX_SS_FIRST; c <= m.idx.IDX_SS_LAST; ++c) ss += b.CTR(c, jt);
    return WATER_DENSITY(m, b.TTR(jt), tds, ss);
}

// Inflow point jt of the current branch: its shares over the layers of its
// column and their flows into CELL_SOURCE_FLOW.
void place_inflow_point(Model& m, std::int32_t jt) {
    const Grid& g = m.grid;
    Boundaries& b = m.bnd;
    const RunControl& r = m.run;
    const std::int32_t kt = r.KT;
    const std::int32_t i = std::max(r.SEG_UP, b.ITR(jt));
    const std::int32_t kb = g.BOTTOM_LAYER(i);
    View<double, 1> share = b.TRIB_FRACTION.slice(jt);
    TributaryLayers layers;
    if (b.TRIB_BY_DENSITY(jt))
        layers = inflow_shares_by_density(share, inflow_point_density(m, jt), b.QTR(jt) * r.DLT,
                                          m.hyd.RHO.slice(i), g.CELL_VOLUME.slice(i), g.SURFACE_VOLUME(i), kt, kb);
    else
        layers = inflow_shares_by_range(share, g.LAYER_ELEVATION.slice(i), g.CELL_AREA.slice(i),
                                        g.SURFACE_AREA(i), b.TRIB_SPECIFY(jt), b.TRIB_TOP_ELEVATION(jt),
                                        b.TRIB_BOTTOM_ELEVATION(jt), kt, kb);
    b.TRIB_LAYER_TOP(jt) = layers.top;
    b.TRIB_LAYER_LOW(jt) = layers.low;
    add_inflow_point(m.hyd.CELL_SOURCE_FLOW, i, b.QTR(jt), share, layers);
}

// The volumes across the heads of the current branch. A head joined to a
// branch of another waterbody is left to the head interface.
void internal_head_volumes(Model& m) {
    const Grid& g = m.grid;
    const RunControl& r = m.run;
    const Hydrodynamics& h = m.hyd;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR, kt = r.KT;
    View<double, 2> source = m.hyd.CELL_SOURCE_FLOW;

    if (g.UP_HEAD_INTERNAL(jb)) {
        const std::int32_t ub = g.UP_LINKED_BRANCH(jb);
        if (!joined_both_ways(g.BR_UP_HEAD_SEG(jb), g.BR_LAST_SEG(ub), g.BR_DOWN_HEAD_SEG(ub), g.BR_FIRST_SEG(jb))) {
            if (branch_of_waterbody(g, jw, ub))
                add_head_volumes(source, g.BR_UP_HEAD_SEG(jb), h.UP_HEAD_VOLUME.slice(jb), -1.0, r.DLT, kt,
                                 g.BOTTOM_LAYER(r.SEG_UP - 1));
            else
                UPSTREAM_HEAD_LAYER_FLOWS(m);
        }
    }
    if (g.DOWN_HEAD_INTERNAL(jb)) {
        const std::int32_t db = g.DOWN_LINKED_BRANCH(jb);
        if (!joined_both_ways(g.BR_UP_HEAD_SEG(db), g.BR_LAST_SEG(jb), g.BR_DOWN_HEAD_SEG(jb), g.BR_FIRST_SEG(db))) {
            if (branch_of_waterbody(g, jw, db))
                add_head_volumes(source, g.BR_DOWN_HEAD_SEG_CUR(jb), h.DOWN_HEAD_VOLUME.slice(jb), 1.0, r.DLT, kt,
                                 g.BOTTOM_LAYER(r.SEG_DOWN + 1));
            else
                DOWNSTREAM_HEAD_LAYER_FLOWS(m);
        }
    }
}

}  // namespace

void sources_and_sinks_of_branch(Model& m) {
    const Grid& g = m.grid;
    Boundaries& b = m.bnd;
    const Options& o = m.opt;
    RunControl& r = m.run;
    const std::int32_t jw = r.CUR_WB, jb = r.CUR_BR, kt = r.KT, su = r.SEG_UP, sd = r.SEG_DOWN;
    View<double, 2> source = m.hyd.CELL_SOURCE_FLOW;

    if (o.EVAPORATION_ON(jw)) {
        const HeatExchange& he = m.heat;
        const EvaporationWeather weather{b.TAIR(jw), b.TDEW(jw), b.WIND_SPEED(jw), evaporation_wind_height(m, jw)};
        const EvaporationWind wind{o.WIND_FUNCTION_ON(jw), he.WIND_FN_A(jw), he.WIND_FN_B(jw), he.WIND_FN_C(jw)};
        evaporation(b.EV, source, m.hyd.T_HEAT, g.CELL_WIDTH, g.SEG_LENGTH, b.WIND_SHELTER, he.ICE_COVER, weather,
                    wind, kt, su, sd);
    }
    if (o.PRECIPITATION_ON(jw))
        precipitation(b.PR, source, b.QPR(jb), g.CELL_WIDTH, g.SEG_SURFACE_LAYER, g.SEG_LENGTH, kt, su, sd);

    // Tributaries of the control file and the inflow points the hydraulic
    // elements appended in this pass, alike.
    if (o.TRIBUTARIES_ON)
        for (std::int32_t jt = 1; jt <= b.NINFLOW_ACTIVE; ++jt)
            if (b.TRIB_BRANCH(jt) == jb) place_inflow_point(m, jt);

    if (b.DIST_TRIB_ON(jb))
        distributed_tributary(b.DIST_TRIB_FLOW, source, b.QDTR(jb), g.CELL_WIDTH, g.SEG_SURFACE_LAYER, g.SEG_LENGTH,
                              kt, su, sd);

    // The lateral withdrawals of the control file; the outflow points of the
    // hydraulic elements were placed with the elements.
    if (o.WITHDRAWALS_ON)
        for (std::int32_t jd = 1; jd <= m.dim.NWITHDRAWAL; ++jd) {
            if (b.WD_BRANCH(jd) != jb) continue;
            r.I = std::max(g.CUS(jb), b.IWD(jd));
            LATERAL_WITHDRAWAL_PROFILE(m, jd);
            subtract_withdrawal(source, r.I, b.QSW.slice(jd), b.WD_ZONE_TOP(jd), b.WD_ZONE_BOTTOM(jd));
        }

    internal_head_volumes(m);
}

void lateral_inflow_of_cells(Model& m) {
    if (!m.opt.TRIBUTARIES_ON) return;
    const Grid& g = m.grid;
    const Boundaries& b = m.bnd;
    View<double, 2> side_flow = m.hyd.JUNCTION_SIDE_FLOW;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        const std::int32_t kt = g.KTWB(jw);
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
            for (std::int32_t jt = 1; jt <= b.NINFLOW_ACTIVE; ++jt) {
                if (b.TRIB_BRANCH(jt) != jb) continue;
                const std::int32_t i = std::max(g.CUS(jb), b.ITR(jt));
                add_lateral_inflow(side_flow, i, b.QTR(jt), b.TRIB_FRACTION.slice(jt), kt, g.BOTTOM_LAYER_MIN(i));
            }
    }
}

}  // namespace zv
