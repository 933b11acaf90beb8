/*
 * Spreads an outflow over the layers of a stratified column. Both profile routines fill a
 * WithdrawalColumn from the model and let place_withdrawal_outlet fix the outlet layer and the
 * search limits. For a flow to spread, withdrawal_zone then leaves unscaled weights in the shared
 * array WD_LAYER_WEIGHT and returns their sum, and the caller gives each layer the flow times
 * weight over sum. The array has to be cleared before each search, because only the layers of the
 * zone are written.
 */
#include "hydraulics/withdrawal_zones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/state/model.h"

namespace zv {

namespace {

// The zone computation uses its own value of gravity.
constexpr double kGravity = 9.81;
// Keeps divisors and N above zero. With equal densities N is 1e-20, so a positive flow gives a
// huge zone height and the search runs on to its limit.
constexpr double kTiny = 1.0e-20;
// Smallest density scale of an outlet structure's weights.
constexpr double kOutletDensityFloor = 1.0e-10;
constexpr double kCubeRoot = 0.333333;

// Half-height of the zone drawn by the flow across a density step over dz.
double zone_height(const WithdrawalColumn& c, double factor, double drho, double rho0, double dz) {
    // For a point sink with factor 1, q = 10, drho = 0.1, rho0 = 1000 and dz = 1, n is about
    // 0.0313 and the height about 6.8. That exceeds dz, so the search would go on to the next
    // layer.
    double n = std::sqrt(std::abs(drho) / (dz * rho0 + kTiny) * kGravity);
    n = std::max(n, kTiny);
    if (c.point_sink) return std::pow(factor * c.q / n, kCubeRoot);
    return std::sqrt(2.0 * factor * c.q / (n * c.width));
}

}  // namespace

// Written as !(width > 0.0) so that a not-a-number width also gives a point sink.
bool treated_as_point_sink(bool point, double width) { return point || !(width > 0.0); }

WithdrawalOutlet place_withdrawal_outlet(const View<const double, 1>& layer_top, const WithdrawalColumn& c) {
    const auto E = [&](std::int32_t k) { return layer_top(k) - c.shift; };
    WithdrawalOutlet z;
    std::int32_t ko = c.kb;
    // With tops 100, 99, 98 for layers 2, 3, 4 and e0 = 98.5, layer 4 is the first below the
    // outlet and ko becomes 3. If the top of kt is already below e0, ko is kt - 1 until the clamp
    // below brings it back.
    for (std::int32_t k = c.kt; k <= c.kb; ++k)
        if (E(k) < c.e0) {
            ko = k - 1;
            break;
        }
    ko = std::min(std::max(ko, c.kt), c.kb);
    z.search_top = std::min(ko, std::max(c.top_limit, c.kt));
    z.search_bottom = std::min(c.kb, std::max(c.kt + 1, c.bottom_limit));
    z.e = c.e0;
    if (c.e0 <= c.floor_level) {
        z.e = E(c.kb);
        ko = c.kb;
    }
    if (E(c.kt) < c.e0) z.e = c.surface;
    // Tested last, so it overrides both moves above: an outlet just placed in the bottom layer
    // still goes to the surface when the bottom limit lies above that layer.
    if (c.bottom_limit < ko) {
        ko = c.kt;
        z.e = c.surface;
    }
    // The outlet moved to the surface may lie above a top limit set lower in
    // the column; the search starts from the outlet layer all the same, so
    // that the zone holds the outlet layer and is never empty.
    z.search_top = std::min(z.search_top, ko);
    z.search_bottom = std::max(z.search_bottom, ko);
    z.ko = ko;
    return z;
}

WithdrawalZone withdrawal_zone(const View<const double, 1>& layer_top, const View<const double, 1>& rho,
                               const View<const double, 1>& area, double surface_area, const WithdrawalColumn& c,
                               const WithdrawalOutlet& outlet, View<double, 1> weight) {
    const auto E = [&](std::int32_t k) { return layer_top(k) - c.shift; };
    const std::int32_t ko = outlet.ko, ku = outlet.search_top, kl = outlet.search_bottom;
    const double e = outlet.e, ro = rho(ko);
    WithdrawalZone z;

    // A sink close to either end of the range between the top of the lowest
    // search layer and the surface draws from one side only.
    double factor = 1.0;
    // With E(kl) = 90, a surface at 100 and e = 99.5, r is 0.95 and the factor 2. A range of zero
    // is left out because r would divide by it.
    const double range = c.surface - E(kl);
    if (range != 0.0 && !(c.lateral && kl == c.kt)) {
        const double r = (e - E(kl)) / range;
        if (r < 0.1 || r > 0.9) factor = 2.0;
    }

    z.top = ku;
    double ht = 0.0;
    for (std::int32_t k = ko - 1; k >= ku; --k) {
        const double dz = E(k) - e;
        ht = zone_height(c, factor, rho(k) - ro, ro, dz);
        if (ht <= dz) {
            z.top = k;
            break;
        }
    }
    double dt = 0.0;
    // When the zone would reach through the surface, the density difference up to layer kt is
    // stretched in proportion to the full height: 0.1 over 2 m with ht = 4 gives dt = 0.2. An
    // outlet exactly at the surface takes kTiny instead of dividing by zero. If the loop did not
    // run, ht is still 0.
    if (c.surface <= e + ht)
        dt = c.surface == e ? kTiny : std::abs(ro - rho(c.kt)) * ht / (c.surface - e);
    else
        dt = std::abs(ro - rho(z.top));
    dt = std::max(dt, kTiny);

    z.bottom = kl;
    double hb = 0.0;
    for (std::int32_t k = ko + 1; k <= kl; ++k) {
        const double dz = e - E(k);
        hb = zone_height(c, factor, rho(k) - ro, ro, dz);
        if (hb <= dz) {
            z.bottom = k;
            break;
        }
    }
    // Reads the top of the layer below the zone, so layer_top must reach at least one layer past
    // kb.
    const double b = layer_top(z.bottom + 1);
    double db = 0.0;
    if (e - hb <= b)
        db = e == b - c.shift ? kTiny : std::abs(ro - rho(z.bottom)) * hb / (e - (b - c.shift));
    else
        db = std::abs(ro - rho(z.bottom));
    db = std::max(db, kTiny);

    const double scale = c.lateral ? std::max(dt, db) : std::max(dt, std::max(db, kOutletDensityFloor));
    double total = 0.0;
    for (std::int32_t k = z.top; k <= z.bottom; ++k) {
        // With a scale of 0.2 and a difference of 0.1, v is 0.5 and the weight 0.75 times the
        // area. The outlet layer has v = 0 and keeps its full area.
        const double v = (rho(k) - ro) * (1.0 / scale);
        weight(k) = std::abs(1.0 - v * v) * (k == c.kt ? surface_area : area(k));
        total += weight(k);
    }
    // The equal shares already add up to 1, so the total is set to 1 and the callers' division
    // still gives the whole flow.
    if (total == 0.0) {
        total = 1.0;
        for (std::int32_t k = z.top; k <= z.bottom; ++k) weight(k) = 1.0 / (z.bottom - z.top + 1);
    }
    z.total_weight = total;
    return z;
}

void OUTLET_WITHDRAWAL_PROFILE(Model& m, std::int32_t js) {
    const Grid& g = m.grid;
    HydraulicElements& el = m.elem;
    const RunControl& run = m.run;
    const std::int32_t jb = run.CUR_BR, d = run.SEG_DOWN, kt = run.KT;
    const std::int32_t nl = m.dim.NLAYER;

    View<double, 1> weight = m.bnd.WD_LAYER_WEIGHT;
    weight.fill(0.0);
    el.STR_LAYER_FLOW.fill(0.0);

    WithdrawalColumn c;
    c.kt = kt;
    c.kb = g.BOTTOM_LAYER(d);
    c.q = el.QSTR(js, jb);
    c.e0 = el.STR_ELEVATION(js, jb);
    c.top_limit = el.STR_TOP_LAYER(js, jb);
    c.bottom_limit = el.STR_BOTTOM_LAYER(js, jb);
    c.width = el.STR_WIDTH(js, jb);
    c.point_sink = treated_as_point_sink(el.SINK_IS_POINT(js, jb), c.width);
    // Must be set before the surface and floor levels, which both subtract it.
    c.shift = g.BR_SLOPE_DROP(jb) * g.SEG_LENGTH(d) * 0.5;
    c.surface = g.LAYER_ELEVATION(kt, d) - m.hyd.Z(d) * g.BR_SLOPE_FACTOR(jb) - c.shift;
    // The bottom of the lowest layer as the segment downstream has it.
    c.floor_level = g.LAYER_ELEVATION(c.kb + 1, std::min(d + 1, m.dim.NSEGMENT)) - c.shift;
    c.lateral = false;

    const View<const double, 1> layer_top = g.LAYER_ELEVATION.slice(d);
    const WithdrawalOutlet outlet = place_withdrawal_outlet(layer_top, c);
    const WithdrawalZone z = withdrawal_zone(layer_top, m.hyd.RHO.slice(d), g.BHR.slice(d),
                                             g.SURFACE_AREA_FACE(d), c, outlet, weight);
    View<double, 2> qout = m.bnd.QOUT;
    for (std::int32_t k = z.top; k <= z.bottom; ++k) {
        el.STR_LAYER_FLOW(k) = c.q * (weight(k) * (1.0 / z.total_weight));
        qout(k, jb) += el.STR_LAYER_FLOW(k);
    }
    // Relies on QOUT already holding the flows of the branch's other structures. A layer whose
    // outflow was added later would have lost its velocity here.
    if (js == m.dim.NSTRUCTURE)
        for (std::int32_t k = 1; k <= nl; ++k)
            if (qout(k, jb) == 0.0) m.hyd.U(k, d) = 0.0;
}

void LATERAL_WITHDRAWAL_PROFILE(Model& m, std::int32_t n) {
    const Grid& g = m.grid;
    Boundaries& b = m.bnd;
    const std::int32_t i = m.run.I, kt = m.run.KT;
    const std::int32_t nl = m.dim.NLAYER;

    View<double, 1> weight = b.WD_LAYER_WEIGHT;
    weight.fill(0.0);
    for (std::int32_t k = 1; k <= nl; ++k) b.QSW(k, n) = 0.0;

    WithdrawalColumn c;
    c.kt = kt;
    c.kb = g.BOTTOM_LAYER(i);
    c.q = b.QWD(n);
    c.e0 = b.WD_ELEVATION(n);
    c.top_limit = b.WD_TOP_LAYER(n);
    c.bottom_limit = b.WD_BOTTOM_LAYER(n);
    c.point_sink = true;
    c.width = 0.0;
    c.shift = 0.0;
    c.surface = g.LAYER_ELEVATION(kt, i);
    c.floor_level = g.LAYER_ELEVATION(c.kb + 1, i);
    c.lateral = true;

    const View<const double, 1> layer_top = g.LAYER_ELEVATION.slice(i);
    const WithdrawalOutlet outlet = place_withdrawal_outlet(layer_top, c);
    // Without flow there is no zone height to compute, so the whole search range is recorded as
    // the zone and QSW keeps the zeros written above.
    if (c.q == 0.0) {
        b.WD_ZONE_TOP(n) = outlet.search_top;
        b.WD_ZONE_BOTTOM(n) = outlet.search_bottom;
        return;
    }
    const WithdrawalZone z =
        withdrawal_zone(layer_top, m.hyd.RHO.slice(i), g.CELL_AREA.slice(i), g.SURFACE_AREA(i), c, outlet, weight);
    for (std::int32_t k = z.top; k <= z.bottom; ++k)
        b.QSW(k, n) += weight(k) * (1.0 / z.total_weight) * c.q;
    b.WD_ZONE_TOP(n) = z.top;
    b.WD_ZONE_BOTTOM(n) = z.bottom;
}

}  // namespace zv
