/*
 * Sets up flow plans that make a basin's surface cross layers, runs the model on them in the
 * current process, and measures the result. The plans share one basin and one ramped flow, whose
 * exact volume can be computed to compare with the model's. A run can go through the time loop
 * itself or through a stage-by-stage copy of a pass that calls probes around the layer stage. The
 * remaining functions integrate over cells of a finished or probed model and parse layer changes
 * out of snapshot text.
 */
#include "layer_decks.h"

#include <algorithm>
#include <regex>
#include <sstream>

#include "driver/outputs/run_end.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/stability_check.h"
#include "driver/step/step_stages.h"
#include "driver/step/time_advance.h"
#include "driver/step/time_loop.h"
#include "input_file_writers.h"
#include "inputs/input_series.h"

namespace zv::test {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The plan area is 5 x 1000 x 50 = 250,000 m2, so the held flow of 5 m3/s moves the surface
// through a 1 m layer in 50,000 s, about 0.58 day. Choose days with that in mind.
FlowPlan basin_plan(double days) {
    FlowPlan p;
    p.shape.segments = 5;
    p.shape.layers = 6;
    p.shape.segment_length = 1000.0;
    p.shape.width = 50.0;
    p.shape.layer_thickness = 1.0;
    p.run = {.days = days, .step_max = 60.0, .vector_interval = 0.0};
    return p;
}

// 0 at the start day, q from the end of the ramp on.
FlowSeries ramped(double q) {
    return FlowSeries{{{kLayerDeckStart, 0.0}, {kLayerDeckStart + kLayerDeckRampDays, q}}, true};
}

}  // namespace

FlowPlan fill_plan(double days) {
    FlowPlan p = basin_plan(days);
    p.surface_layer = 5;
    p.surface_depth = 0.1;
    p.inflow = {ramped(kLayerDeckInflow)};
    p.temperature = {10.0};
    p.inflow_temperature = {20.0};
    return p;
}

// The profile has one temperature for each of the six layers, top first. shelf_plan edits the flow
// at outlets[0][0], so that structure has to stay first.
FlowPlan drain_plan(double days) {
    FlowPlan p = basin_plan(days);
    p.surface_layer = 2;
    p.surface_depth = 0.0;
    p.outlets = {{OutletStructure{.flow = ramped(kLayerDeckInflow)}}};
    p.temperature_profile = {22.0, 19.0, 16.0, 13.0, 11.0, 10.0};
    return p;
}

FlowPlan shelf_plan(double days, std::vector<int> water_layers, double slope, double stop_day) {
    FlowPlan p = drain_plan(days);
    // The size has to be read before the vector is moved from on the next line.
    p.shape.segments = static_cast<int>(water_layers.size());
    p.water_layers = std::move(water_layers);
    p.slope = slope;
    if (stop_day > 0.0) {
        FlowSeries& f = p.outlets[0][0].flow;
        // This record holds the flow until the ramp down begins. A stop_day of 2 gives flows 0, 5,
        // 5, 0 at days 1, 1.1, 1.97 and 2; stop_day must exceed 1.13 to keep the days ascending.
        f.records.push_back({stop_day - 0.03, kLayerDeckInflow});
        f.records.push_back({stop_day, 0.0});
    }
    return p;
}

// The day must not lie before the start day, since t is squared. Both branches give 21,600 m3 at
// the end of the ramp for q = 5; by day 2 the volume is 5 x (86,400 - 4,320) = 410,400 m3.
double ramped_volume(double q, double day) {
    const double t = (day - kLayerDeckStart) * kSecondsPerDay;
    const double ramp = kLayerDeckRampDays * kSecondsPerDay;
    if (t <= ramp) return 0.5 * q * t * t / ramp;
    return q * (t - 0.5 * ramp);
}

namespace {

// One pass of the time loop, stage by stage as step_after_inputs and
// time_step run it, with the probes.
void probed_time_step(Model& m, const StageProbes& probes) {
    // The order must follow the real time loop, or probed and plain runs would no longer be
    // comparable.
    inputs_of_step(m);
    const PassInterval interval = accepted_step(m);
    layer_depths(m);
    heat_pass(m);
    constituent_pass(m);
    // Each probe is optional; calling an empty std::function would throw.
    if (probes.before_layers) probes.before_layers(m);
    layer_and_segment_changes(m);
    if (probes.after_layers) probes.after_layers(m);
    balances(m);
    finish_step(m, interval);
    if (probes.after_step) probes.after_step(m);
}

}  // namespace

std::unique_ptr<Model> run_with_probes(const std::filesystem::path& dir, const StageProbes& probes) {
    // start_up is given no path, so the directory is changed first. The guard restores it on
    // return and also when an exception unwinds.
    ScopedCurrentDir here(dir);
    auto m = std::make_unique<Model>();
    start_up(*m);
    if (probes.after_start) probes.after_start(*m);
    while (!m->run.RUN_FINISHED) probed_time_step(*m, probes);
    normal_termination(*m);
    return m;
}

std::unique_ptr<Model> run_plainly(const std::filesystem::path& dir) {
    ScopedCurrentDir here(dir);
    auto m = std::make_unique<Model>();
    start_up(*m);
    time_loop(*m);
    normal_termination(*m);
    return m;
}

namespace {

// Sums value(k, i) times cell volume. With the surface in layer 5 and the bed in layer 7, layer 5
// uses SURFACE_AREA_NEW and layers 6 and 7 use CELL_AREA.
template <class F>
double over_active_cells(const Model& m, int jb, int first, int last, F value) {
    const Grid& g = m.grid;
    const int jw = [&] {
        for (int w = 1; w <= m.dim.NWBODY; ++w)
            if (g.WB_FIRST_BRANCH(w) <= jb && jb <= g.WB_LAST_BRANCH(w)) return w;
        return 0;
    }();
    const int kt = g.KTWB(jw);
    double sum = 0.0;
    for (int i = first; i <= last; ++i) {
        sum += value(kt, i) * g.SURFACE_AREA_NEW(i) * g.SEG_LENGTH(i);
        for (int k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k) sum += value(k, i) * g.CELL_AREA(k, i) * g.SEG_LENGTH(i);
    }
    return sum;
}

}  // namespace

double active_volume(const Model& m, int jb) {
    return over_active_cells(m, jb, m.grid.CUS(jb), m.grid.BR_LAST_SEG(jb), [](int, int) { return 1.0; });
}

// Heat here is temperature times volume, without density or specific heat.
double active_heat(const Model& m, int jb) {
    return over_active_cells(m, jb, m.grid.CUS(jb), m.grid.BR_LAST_SEG(jb),
                             [&](int k, int i) { return m.heat.T2(k, i); });
}

double segment_heat(const Model& m, int jb, int i) {
    return over_active_cells(m, jb, i, i, [&](int k, int j) { return m.heat.T2(k, j); });
}

double segment_volume(const Model& m, int jb, int i) {
    return over_active_cells(m, jb, i, i, [](int, int) { return 1.0; });
}

// Z counts downward from the layer elevation, hence the minus sign. Each segment weighs the same
// whatever its length, and jb must belong to a waterbody or the search does not end.
double mean_surface_elevation(const Model& m, int jb) {
    const Grid& g = m.grid;
    int jw = 1;
    while (!(g.WB_FIRST_BRANCH(jw) <= jb && jb <= g.WB_LAST_BRANCH(jw))) ++jw;
    const int kt = g.KTWB(jw);
    double sum = 0.0;
    for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i)
        sum += g.LAYER_ELEVATION(kt, i) - m.hyd.Z(i) * g.BR_SLOPE_FACTOR(jb);
    return sum / (g.BR_LAST_SEG(jb) - g.CUS(jb) + 1);
}

// Records keep the order of the text, and lines matching neither pattern are skipped.
std::vector<LayerRecord> layer_records(const std::string& snapshot_text) {
    static const std::regex layer(
        R"(^ \*{13}\s*(Add|Subtract) layer (\d+) at Julian day = ([0-9.]+)\s+NIT = (\d+) ?\*{13}$)");
    static const std::regex segments(R"(^ {17} (Add|Subtract) segments (\d+) through (\d+)$)");
    std::vector<LayerRecord> records;
    std::istringstream in(snapshot_text);
    for (std::string line; std::getline(in, line);) {
        std::smatch s;
        if (std::regex_match(line, s, layer)) {
            records.push_back({s[1] == "Add" ? "add layer" : "subtract layer", std::stoi(s[2]), 0, std::stod(s[3]),
                               std::stoi(s[4])});
        } else if (std::regex_match(line, s, segments)) {
            // Segment lines carry no day or NIT, so both stay 0.
            records.push_back({s[1] == "Add" ? "add segments" : "subtract segments", std::stoi(s[2]), std::stoi(s[3]),
                               0.0, 0});
        }
    }
    return records;
}

}  // namespace zv::test
