#include "driver/step/hydraulic_elements/element_families.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"
#include "driver/step/hydraulic_elements/outlet_structures.h"
#include "driver/step/saved_state.h"
#include "hydraulics/culvert_driver.h"
#include "hydraulics/gas_transfer.h"
#include "hydraulics/gate_spillway_flows.h"
#include "hydraulics/withdrawal_zones.h"

namespace zv {

namespace {

constexpr double kPressureElevationFactor = 2.257336343115124e-05;
constexpr double kPressureExponent = 5.25;
constexpr std::int32_t kNoGas = -1;

// One element of any family as the placement sees it.
struct Element {
    std::int32_t gas_type = kNoGas;  // 0 spillway, 1 gate, kNoGas for pumps and pipes
    std::int32_t number = 0;
    double q = 0.0;
    std::int32_t s1 = 0, s2 = 0, b1 = 0, b2 = 0, w1 = 0, w2 = 0;
    bool lateral = true;              // the end word is not "    DOWN"
    double elevation_first = 0.0;     // elevation of the taking end, forward
    double elevation_second = 0.0;    // and in reverse
    EndRecord first, second;
    bool gas_word = false;            // the gas-transfer word is "      ON"
};

// Water drawn at one end: its flow and the sums of flow x temperature and
// flow x concentration of every active constituent (in the scratch vector).
struct DrawnWater {
    double q = 0.0;
    double heat = 0.0;
};

bool oxygen_active(const Model& m) {
    const std::int32_t jdo = m.idx.IDX_DO;
    return jdo >= 1 && jdo <= m.dim.NCONSTITUENT && m.con.CONST_ACTIVE_SWITCH(jdo) == Text<8>("      ON");
}

// Gas transfer applies to forward flow of a spillway or gate whose word is
// on, when dissolved oxygen is modelled.
bool gas_applies(const Model& m, const Element& el) {
    return el.gas_type != kNoGas && el.q > 0.0 && el.gas_word && oxygen_active(m);
}

// PRESSURE_FACTOR at the surface of the giving segment.
void set_pressure_factor(Model& m, std::int32_t s, std::int32_t b, std::int32_t w) {
    const Grid& g = m.grid;
    const double e = g.LAYER_ELEVATION(g.KTWB(w), s) - m.hyd.Z(s) * g.BR_SLOPE_FACTOR(b);
    m.con.PRESSURE_FACTOR = std::pow(1.0 - kPressureElevationFactor * e, kPressureExponent);
}

// Oxygen below the element for the water of cell (k, s).
double oxygen_below(const Model& m, const Element& el, std::int32_t k, std::int32_t s) {
    double oxygen = m.con.CONC(k, s, m.idx.IDX_DO);
    STRUCTURE_GAS_TRANSFER(m, el.gas_type, el.number, m.hyd.T_HEAT(k, s), oxygen);
    return oxygen;
}

// Sums of the layer flows q(k), k = top .. bottom, of segment s; with `gas`
// the oxygen of each layer enters as the value below the element.
DrawnWater drawn_water(Model& m, const View<const double, 1>& q, std::int32_t top, std::int32_t bottom,
                       std::int32_t s, const Element* gas) {
    Constituents& c = m.con;
    View<double, 1> sums = m.bnd.ELEMENT_CONC_SUM;
    sums.fill(0.0);
    DrawnWater w;
    for (std::int32_t k = top; k <= bottom; ++k) {
        const double qk = q(k);
        w.q += qk;
        w.heat += qk * m.hyd.T_HEAT(k, s);
        for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            const double x = (gas && jc == m.idx.IDX_DO) ? oxygen_below(m, *gas, k, s) : c.CONC(k, s, jc);
            sums(jc) += qk * x;
        }
    }
    return w;
}

// The water joins the structure inflow of branch b by the merge rule; a flow
// of 0 changes nothing.
void merge_into_branch(Model& m, std::int32_t b, const DrawnWater& w) {
    if (w.q == 0.0) return;
    Boundaries& bd = m.bnd;
    const Constituents& c = m.con;
    const double q_old = bd.BR_STRUCTURE_INFLOW(b);
    bd.BR_STRUCTURE_INFLOW_T(b) = merged_inflow_value(q_old, bd.BR_STRUCTURE_INFLOW_T(b), w.q, w.heat);
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        bd.BR_STRUCTURE_INFLOW_C(jc, b) =
            merged_inflow_value(q_old, bd.BR_STRUCTURE_INFLOW_C(jc, b), w.q, bd.ELEMENT_CONC_SUM(jc));
    }
    bd.BR_STRUCTURE_INFLOW(b) = q_old + w.q;
}

// An extra inflow point of flow q at segment s of branch b, entering as the
// end record says, with the flow-weighted values of the drawn water (the
// values of the giving cell `fallback` when the drawn flow is 0). Returns its
// number.
std::int32_t extra_tributary(Model& m, double q, std::int32_t s, std::int32_t b, const EndRecord& end,
                             const DrawnWater& w, std::int32_t fallback_k, std::int32_t fallback_s) {
    Boundaries& bd = m.bnd;
    const Constituents& c = m.con;
    const std::int32_t t = ++bd.NINFLOW_ACTIVE;
    bd.QTR(t) = q;
    bd.ITR(t) = s;
    bd.TRIB_BY_DENSITY(t) = end.word == Text<8>(" DENSITY");
    bd.TRIB_SPECIFY(t) = end.word == Text<8>(" SPECIFY");
    if (bd.TRIB_SPECIFY(t)) {
        bd.TRIB_TOP_ELEVATION(t) = end.upper;
        bd.TRIB_BOTTOM_ELEVATION(t) = end.lower;
    }
    bd.TRIB_BRANCH(t) = b;
    bd.TTR(t) = w.q != 0.0 ? w.heat / w.q : m.hyd.T_HEAT(fallback_k, fallback_s);
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        bd.CTR(jc, t) = w.q != 0.0 ? bd.ELEMENT_CONC_SUM(jc) / w.q : c.CONC(fallback_k, fallback_s, jc);
    }
    return t;
}

// Whether water given to segment s of branch b joins the branch's upstream
// inflow (its first segment, with a flow boundary upstream) rather than
// entering as a tributary.
bool joins_upstream_inflow(const Model& m, std::int32_t s, std::int32_t b) {
    const Grid& g = m.grid;
    return !g.UP_HEAD_BOUNDARY(b) && !g.UP_CHAIN_LINK(b) && s == g.BR_FIRST_SEG(b);
}

// An extra lateral withdrawal of flow q at segment s of branch b in
// waterbody w, its zone within the end record's layers; its layer flows
// leave the cells at once. Returns its number.
std::int32_t extra_withdrawal(Model& m, double q, std::int32_t s, std::int32_t b, std::int32_t w, double elevation,
                              const EndRecord& end) {
    Boundaries& bd = m.bnd;
    RunControl& r = m.run;
    const Grid& g = m.grid;
    const std::int32_t n = ++bd.NOUTFLOW_ACTIVE;
    bd.IWD(n) = s;
    bd.QWD(n) = q;
    bd.WD_TOP_LAYER(n) = end.top;
    bd.WD_BOTTOM_LAYER(n) = end.bottom;
    bd.WD_ELEVATION(n) = elevation;
    bd.WD_BRANCH(n) = b;
    r.CUR_WB = w;
    r.CUR_BR = b;
    r.I = std::max(g.CUS(b), s);
    r.KT = g.KTWB(w);
    if (q == 0.0) {
        bd.QSW.slice(n).fill(0.0);
        bd.WD_ZONE_TOP(n) = r.KT;
        bd.WD_ZONE_BOTTOM(n) = r.KT;
        return n;
    }
    LATERAL_WITHDRAWAL_PROFILE(m, n);
    for (std::int32_t k = bd.WD_ZONE_TOP(n); k <= bd.WD_ZONE_BOTTOM(n); ++k)
        m.hyd.CELL_SOURCE_FLOW(k, r.I) -= bd.QSW(k, n);
    return n;
}

// Flow-weighted value of the layers of the last segment that carry the
// branch's net outflow, `value(k)` the value of layer k.
template <class Value>
double outflow_mean(const View<const double, 1>& qout, std::int32_t kt, std::int32_t kb, const OutflowShare& s,
                    Value&& value) {
    double sum = 0.0;
    for (std::int32_t k = kt; k <= kb; ++k)
        if ((s.total > 0.0 && qout(k) > 0.0) || (s.total < 0.0 && qout(k) < 0.0)) sum += qout(k) * value(k);
    return sum / s.part;
}

// The outflow of branch b recomputed with every structure, the element's
// slot included; with the gas transfer the oxygen of each layer is the value
// below the element.
void recompute_branch_outflow(Model& m, std::int32_t b, std::int32_t sd, std::int32_t kt, const Element* gas) {
    Boundaries& bd = m.bnd;
    const Constituents& c = m.con;
    const std::int32_t kb = m.grid.BOTTOM_LAYER(sd);
    const View<const double, 1> qout = bd.QOUT.slice(b);
    const OutflowShare s = outflow_share(qout, kt, kb);
    bd.QOUT_TOTAL(b) = s.total;
    if (s.total == 0.0) return;
    bd.BR_OUTFLOW_T(b) = outflow_mean(qout, kt, kb, s, [&](std::int32_t k) { return m.hyd.T_HEAT(k, sd); });
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        bd.BR_OUTFLOW_C(jc, b) = outflow_mean(qout, kt, kb, s, [&](std::int32_t k) {
            return (gas && jc == m.idx.IDX_DO) ? oxygen_below(m, *gas, k, sd) : c.CONC(k, sd, jc);
        });
    }
}

// Forward flow: the first end gives, the second receives.
void place_forward(Model& m, const Element& el) {
    RunControl& r = m.run;
    const Grid& g = m.grid;
    HydraulicElements& e = m.elem;
    Boundaries& bd = m.bnd;
    const bool gas = gas_applies(m, el);
    if (gas) set_pressure_factor(m, el.s1, el.b1, el.w1);
    const Element* gas_el = gas ? &el : nullptr;

    if (!el.lateral && !g.DOWN_HEAD_BOUNDARY(el.b1) && el.s1 == g.BR_LAST_SEG(el.b1)) {
        // An extra outlet structure at the downstream end of the branch.
        const std::int32_t n = ++e.NSTR_ACTIVE(el.b1);
        e.STR_TOP_LAYER(n, el.b1) = el.first.top;
        e.STR_BOTTOM_LAYER(n, el.b1) = el.first.bottom;
        e.SINK_IS_POINT(n, el.b1) = true;
        e.QSTR(n, el.b1) = el.q;
        e.STR_ELEVATION(n, el.b1) = el.elevation_first;
        r.CUR_BR = el.b1;
        r.SEG_DOWN = el.s1;
        r.CUR_WB = el.w1;
        r.KT = g.KTWB(el.w1);
        const std::int32_t kt = r.KT;
        if (el.q > 0.0)
            OUTLET_WITHDRAWAL_PROFILE(m, n);
        else
            e.STR_LAYER_FLOW.fill(0.0);
        recompute_branch_outflow(m, el.b1, el.s1, kt, gas_el);
        if (el.s2 == 0) return;
        const DrawnWater w = drawn_water(m, e.STR_LAYER_FLOW, kt, g.BOTTOM_LAYER(el.s1), el.s1, gas_el);
        if (joins_upstream_inflow(m, el.s2, el.b2)) {
            merge_into_branch(m, el.b2, w);
        } else {
            // The tributary carries the element's own water (with its gas
            // transfer), not the mixture of all of the branch's structures.
            extra_tributary(m, el.q, el.s2, el.b2, el.second, w, kt, el.s1);
        }
        return;
    }

    // An extra lateral withdrawal.
    const std::int32_t n = extra_withdrawal(m, el.q, el.s1, el.b1, el.w1, el.elevation_first, el.first);
    if (el.s2 == 0) return;
    const DrawnWater w = drawn_water(m, bd.QSW.slice(n), bd.WD_ZONE_TOP(n), bd.WD_ZONE_BOTTOM(n), el.s1, nullptr);
    if (joins_upstream_inflow(m, el.s2, el.b2)) {
        bd.WD_FEEDS_BRANCH(n) = true;
        merge_into_branch(m, el.b2, w);
        return;
    }
    const std::int32_t t = extra_tributary(m, el.q, el.s2, el.b2, el.second, w, g.KTWB(el.w1), el.s1);
    if (gas) {
        if (oxygen_active(m)) {
            double& oxygen = bd.CTR(m.idx.IDX_DO, t);
            STRUCTURE_GAS_TRANSFER(m, el.gas_type, el.number, bd.TTR(t), oxygen);
        }
        if (el.gas_type == 0)
            bd.SPILLWAY_GAS_AT_WD(n, el.number) = true;
        else
            bd.GATE_GAS_AT_WD(n, el.number) = true;
    }
}

// Reverse flow (q < 0): the second end gives -q as a lateral withdrawal, the
// first end receives it as a tributary. An element without a second end has
// no water to give back (its flow is never negative).
void place_reverse(Model& m, const Element& el) {
    if (el.s2 == 0) return;
    Boundaries& bd = m.bnd;
    const double q = -el.q;
    const std::int32_t n = extra_withdrawal(m, q, el.s2, el.b2, el.w2, el.elevation_second, el.second);
    const DrawnWater w = drawn_water(m, bd.QSW.slice(n), bd.WD_ZONE_TOP(n), bd.WD_ZONE_BOTTOM(n), el.s2, nullptr);
    extra_tributary(m, q, el.s1, el.b1, el.first, w, m.grid.KTWB(el.w2), el.s2);
}

EndRecord end_record(const Text<8>& word, double upper, double lower, std::int32_t top, std::int32_t bottom) {
    return {word, upper, lower, top, bottom};
}

void pumps(Model& m) {
    const HydraulicElements& e = m.elem;
    const Grid& g = m.grid;
    for (std::int32_t j = 1; j <= m.dim.NFAMU; ++j) {
        Element el;
        el.number = j;
        el.s1 = e.CR043_1(j);
        el.s2 = e.CR043_2(j);
        el.b1 = e.PUMP_PU_3(j);
        el.w1 = e.PUMP_PU_5(j);
        el.b2 = e.PUMP_PU_2(j);
        el.w2 = e.PUMP_PU_4(j);
        el.lateral = e.PUMP_PU_1(j);
        el.elevation_first = e.CR043_3(j);
        // One end record serves both ends: its layers for the intake, its
        // word and elevations for the receiving end.
        el.first = end_record(e.CR044_1(j), e.CR044_2(j), e.CR044_3(j), e.CR044_4(j), e.CR044_5(j));
        el.second = el.first;
        const double level = pump_intake_level(
            g.LAYER_ELEVATION(g.KTWB(el.w1), el.s1), m.hyd.Z(el.s1), g.BR_SLOPE_FACTOR(el.b1),
            el.lateral ? 0.0 : g.BR_SLOPE_DROP(el.b1) * g.SEG_LENGTH(el.s1));
        const PumpRecord rec{e.CR043_4(j), e.CR043_5(j), e.CR043_6(j), e.CR043_7(j), e.CR043_8(j)};
        if (!pump_runs(rec, m.run.JDAY, level)) continue;
        el.q = rec.flow;
        place_forward(m, el);
    }
}

void pipes(Model& m) {
    save_culvert_state(m);
    CULVERT_FLOWS(m, m.run.NIT, m.run.JDAY);
    const HydraulicElements& e = m.elem;
    for (std::int32_t j = 1; j <= m.dim.NFAMP; ++j) {
        Element el;
        el.number = j;
        el.q = e.CULVERT_FLOW(j);
        el.s1 = e.PIPE_SEG_UP(j);
        el.s2 = e.PIPE_SEG_DOWN(j);
        el.b1 = e.PIPE_BR_UP(j);
        el.w1 = e.PIPE_WB_UP(j);
        el.b2 = e.PIPE_BR_DOWN(j);
        el.w2 = e.PIPE_WB_DOWN(j);
        el.lateral = e.PIPE_CENTRE_LEVEL(j);
        el.elevation_first = e.PIPE_INVERT_UP(j);
        el.elevation_second = e.PIPE_INVERT_DOWN(j);
        el.first = end_record(e.CR032_1(j), e.CR032_2(j), e.CR032_3(j), e.CR032_4(j), e.CR032_5(j));
        el.second = end_record(e.CR033_1(j), e.CR033_2(j), e.CR033_3(j), e.CR033_4(j), e.CR033_5(j));
        if (el.q >= 0.0)
            place_forward(m, el);
        else
            place_reverse(m, el);
    }
}

void spillways(Model& m) {
    SPILLWAY_FLOWS(m);
    const HydraulicElements& e = m.elem;
    for (std::int32_t j = 1; j <= m.dim.NFAMS; ++j) {
        Element el;
        el.gas_type = 0;
        el.number = j;
        el.q = e.SPILLWAY_FLOW(j);
        el.s1 = e.SPILLWAY_UP_SEG(j);
        el.s2 = e.SPILLWAY_DOWN_SEG(j);
        el.b1 = e.SPILLWAY_UP_BRANCH(j);
        el.w1 = e.SPILLWAY_UP_WB(j);
        el.b2 = e.SPILLWAY_DOWN_BRANCH(j);
        el.w2 = e.SPILLWAY_DOWN_WB(j);
        el.lateral = e.SPILLWAY_LATERAL(j);
        el.elevation_first = el.elevation_second = e.SPILLWAY_CREST(j);
        el.first = end_record(e.CR035_1(j), e.CR035_2(j), e.CR035_3(j), e.CR035_4(j), e.CR035_5(j));
        el.second = end_record(e.CR036_1(j), e.CR036_2(j), e.CR036_3(j), e.CR036_4(j), e.CR036_5(j));
        el.gas_word = e.CR037_1(j) == Text<8>("      ON");
        if (el.q > 0.0)
            place_forward(m, el);
        else if (el.q < 0.0)
            place_reverse(m, el);
    }
}

void gates(Model& m) {
    GATE_FLOWS(m);
    const HydraulicElements& e = m.elem;
    for (std::int32_t j = 1; j <= m.dim.NFAMG; ++j) {
        Element el;
        el.gas_type = 1;
        el.number = j;
        el.q = e.GATE_FLOW(j);
        el.s1 = e.GATE_UP_SEG(j);
        el.s2 = e.GATE_DOWN_SEG(j);
        el.b1 = e.GATE_UP_BRANCH(j);
        el.w1 = e.GATE_UP_WB(j);
        el.b2 = e.GATE_DOWN_BRANCH(j);
        el.w2 = e.GATE_DOWN_WB(j);
        el.lateral = e.GATE_LATERAL(j);
        el.elevation_first = el.elevation_second = e.GATE_SILL(j);
        el.first = end_record(e.CR040_1(j), e.CR040_2(j), e.CR040_3(j), e.CR040_4(j), e.CR040_5(j));
        el.second = end_record(e.CR041_1(j), e.CR041_2(j), e.CR041_3(j), e.CR041_4(j), e.CR041_5(j));
        el.gas_word = e.CR042_1(j) == Text<8>("      ON");
        if (el.q > 0.0)
            place_forward(m, el);
        else if (el.q < 0.0)
            place_reverse(m, el);
    }
}

[[noreturn]] void bad_element(const char* record, const char* family, std::int32_t j, const char* what) {
    fatal(io::format("(A,A,A,A,I0,A,A)", {io::val("Control record "), io::val(record), io::val(": "),
                                          io::val(family), io::val(j), io::val(": "), io::val(what)}));
}

}  // namespace

double pump_intake_level(double surface_layer_top, double z, double slope_factor, double segment_drop) {
    return surface_layer_top - z * slope_factor - segment_drop * 0.5;
}

bool pump_runs(const PumpRecord& p, double jday, double level) {
    return p.first_day <= jday && jday < p.end_day && p.flow > 0.0 && level > p.off_level && level >= p.on_level;
}

void element_family_points(Model& m) {
    const Options& o = m.opt;
    if (o.PUMPS_ON) pumps(m);
    if (o.PIPES_ON) pipes(m);
    if (o.SPILLWAYS_ON) spillways(m);
    if (o.GATE_SERIES_ON) gates(m);
}

void check_element_records(Model& m) {
    const HydraulicElements& e = m.elem;
    for (std::int32_t j = 1; j <= m.dim.NFAMP; ++j) {
        if (!(e.PIPE_LENGTH(j) > 0.0)) bad_element("R031", "pipe ", j, "the length must be greater than 0");
        if (!(std::fabs(e.PIPE_INVERT_UP(j) - e.PIPE_INVERT_DOWN(j)) <= e.PIPE_LENGTH(j)))
            bad_element("R031", "pipe ", j, "the drop between the inverts is larger than the length");
        if (e.PIPE_DIAMETER(j) < 0.0) bad_element("R031", "pipe ", j, "the diameter is negative");
    }
    // The weir-aeration ratio is linear in temperature: positive at 0 and
    // 40 deg C means positive over the whole range of water temperatures.
    auto weir_ratio_ok = [](std::int32_t eq, double a, double b, double h) {
        if (eq == 1 || eq == 2) return true;
        for (double t : {0.0, 40.0})
            if (!(1.0 + 0.38 * a * b * h * (1.0 - 0.11 * h) * (1.0 + 0.046 * t) > 0.0)) return false;
        return true;
    };
    for (std::int32_t j = 1; j <= m.dim.NFAMS; ++j)
        if (e.CR037_1(j) == Text<8>("      ON") &&
            !weir_ratio_ok(e.SPILLWAY_GAS_EQ(j), e.SPILLWAY_GAS_A(j), e.SPILLWAY_GAS_B(j), e.SPILLWAY_GAS_C(j)))
            bad_element("R037", "spillway ", j, "the weir-aeration ratio is 0 or less");
    for (std::int32_t j = 1; j <= m.dim.NFAMG; ++j)
        if (e.CR042_1(j) == Text<8>("      ON") &&
            !weir_ratio_ok(e.GATE_GAS_EQ(j), e.GATE_GAS_A(j), e.GATE_GAS_B(j), e.GATE_GAS_C(j)))
            bad_element("R042", "gate ", j, "the weir-aeration ratio is 0 or less");
    // Water an element gives to a segment that is not the upstream end of a
    // flow-boundary branch, or gives back in reverse, enters as a tributary.
    for (std::int32_t j = 1; j <= m.dim.NFAMP; ++j)
        if (e.PIPE_SEG_DOWN(j) > 0) m.opt.TRIBUTARIES_ON = true;
    for (std::int32_t j = 1; j <= m.dim.NFAMS; ++j)
        if (e.SPILLWAY_DOWN_SEG(j) > 0) m.opt.TRIBUTARIES_ON = true;
    for (std::int32_t j = 1; j <= m.dim.NFAMG; ++j)
        if (e.GATE_DOWN_SEG(j) > 0) m.opt.TRIBUTARIES_ON = true;
    for (std::int32_t j = 1; j <= m.dim.NFAMU; ++j)
        if (e.CR043_2(j) > 0) m.opt.TRIBUTARIES_ON = true;
}

}  // namespace zv
