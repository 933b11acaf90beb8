// Withdrawal zones: an outflow drawn from a stratified column takes water
// only from a zone around its elevation whose height grows with the flow
// and shrinks with the density gradient. The zone's layers share the flow
// with weights that fall off with their density difference from the outlet
// layer. No state of its own: everything lives in the model.
//
// The zone search works on one column given as views over its layers (layer
// tops, densities, cell areas); OUTLET_WITHDRAWAL_PROFILE and
// LATERAL_WITHDRAWAL_PROFILE read the column from the model, call it and
// distribute the flow by the weights it leaves.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// The column an outflow is drawn from, in the terms of the zone search.
// Layers are numbered from the top; the layer tops of the column views are
// at the segment centre and the search lowers them by `shift` to the face
// the outflow leaves through.
struct WithdrawalColumn {
    std::int32_t kt = 0, kb = 0;  // surface and bottom layer
    double q = 0.0;               // flow, m^3/s
    double e0 = 0.0;              // outlet elevation
    std::int32_t top_limit = 0, bottom_limit = 0;
    bool point_sink = true;
    double width = 0.0;        // line-sink width
    double shift = 0.0;        // drop of the layer tops from the centre to the face
    double surface = 0.0;      // water surface the search uses
    double floor_level = 0.0;  // at or below this level the outlet sits in the bottom layer
    // A lateral withdrawal: the sink factor is not doubled when the lowest
    // search layer is the surface layer, and the density scale of the weights
    // has no floor of 1e-10.
    bool lateral = false;
};

// A line sink needs a width to spread over; without one the outlet is taken
// as a point sink.
bool treated_as_point_sink(bool point, double width);

// The outlet layer, the working elevation and the search limits.
struct WithdrawalOutlet {
    std::int32_t ko = 0;  // outlet layer
    double e = 0.0;       // working outlet elevation
    std::int32_t search_top = 0, search_bottom = 0;
};

// With E(k) = layer_top(k) - shift: the outlet layer is the one above the
// first layer kt..kb whose top lies below e0 (kb if none), held in kt..kb;
// the search runs over max(top_limit, kt)..max(kt + 1, bottom_limit), held in
// the column. An outlet at or below the floor level moves to the top of the
// bottom layer, which becomes the outlet layer; one above the top of the
// surface layer moves to the surface; an outlet layer below the bottom limit
// is replaced by the surface layer at the surface. The search limits are then
// widened to hold the outlet layer.
WithdrawalOutlet place_withdrawal_outlet(const View<const double, 1>& layer_top, const WithdrawalColumn& c);

// The layers that share the flow and the sum of their weights.
struct WithdrawalZone {
    std::int32_t top = 0, bottom = 0;
    double total_weight = 0.0;
};

// Finds the zone around the outlet and writes the weights of its layers into
// weight(top..bottom), leaving the other layers of `weight` as they are.
//
// Above the outlet (and likewise below), layer by layer from the outlet
// outwards over the search range, the flow q drawn across the density step
// to layer k, dz away, reaches
//   h = (c q / N)^0.333333 (point sink) or sqrt(2 c q / (N width)) (line),
//   N = max(sqrt(|rho(k) - rho(ko)| / (dz rho(ko) + 1e-20) g), 1e-20),
// and the zone ends at the first layer with h <= dz (at the search limit when
// none has). c = 2 when the outlet lies in the top or bottom tenth of the
// range from the top of the lowest search layer to the surface, else 1.
// With D the larger of the density differences over the upper and the lower
// part of the zone (each at least 1e-20; at least 1e-10 for an outlet), the
// weight of layer k is |1 - ((rho(k) - rho(ko)) / D)^2| x area(k), the area
// of the surface layer kt being `surface_area`. All weights 0 give every
// layer of the zone 1 / (its number of layers) and a total of 1.
WithdrawalZone withdrawal_zone(const View<const double, 1>& layer_top, const View<const double, 1>& rho,
                               const View<const double, 1>& area, double surface_area, const WithdrawalColumn& c,
                               const WithdrawalOutlet& outlet, View<double, 1> weight);

// Outlet structure js of branch CUR_BR at the downstream face of segment
// SEG_DOWN (surface layer KT): spreads QSTR(js, CUR_BR) > 0 over its zone,
// leaves the layer flows in STR_LAYER_FLOW (0 elsewhere) and adds them to
// QOUT(k, CUR_BR). For the last structure column (js = NSTRUCTURE) the
// velocity of every layer of SEG_DOWN without outflow is set to 0.
void OUTLET_WITHDRAWAL_PROFILE(Model& m, std::int32_t js);

// Outflow point n at the centre of segment I (surface layer KT): spreads
// QWD(n) over its zone as a point sink, writing the whole column QSW(k, n)
// and the zone WD_ZONE_TOP(n) .. WD_ZONE_BOTTOM(n).
void LATERAL_WITHDRAWAL_PROFILE(Model& m, std::int32_t n);

}  // namespace zv
