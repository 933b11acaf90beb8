/*
 * Describes two one-branch basins as a FlowPlan and has write_flow_deck turn it into files. The
 * join becomes a segment number in up_head or down_head. The inflow temperature file is replaced
 * last, because its name comes from the finished deck.
 */
#include "head_decks.h"

#include <string>

#include "series_file_writers.h"

namespace zv::test {

HydroDeck write_series_deck(const std::filesystem::path& dir, const SeriesPlan& plan) {
    FlowPlan p;
    p.shape = plan.shape;
    p.run = plan.run;
    p.waterbodies = 2;
    p.surface_depth = plan.surface_depth;
    p.inflow = {FlowSeries::constant(plan.inflow), FlowSeries::constant(0.0)};
    OutletStructure outlet;
    outlet.flow = FlowSeries::constant(plan.outflow);
    const int lowest = plan.shape.layers + 1;
    // Must match the rise that CaseSpec::bottom_of gives the second grid: ten layers of 1.0 and
    // 0.5 m raise it 5 m.
    const double bed =
        plan.shape.bottom_elevation + plan.shape.layers * (plan.shape.layer_thickness - plan.second_thickness);
    outlet.elevation = bed + 0.25 * plan.second_thickness;
    outlet.top_layer = lowest;
    outlet.bottom_layer = lowest;
    p.outlets = {{}, {outlet}};
    p.temperature = {plan.temperature, plan.temperature};
    p.wb_layer_thickness = {plan.shape.layer_thickness, plan.second_thickness};
    p.orientation = {plan.angle, 0.0};
    p.horizontal_viscosity = plan.horizontal_diffusivity;
    p.quality = plan.quality;
    p.control_changes = plan.control_changes;
    // A 0 keeps the usual end; with 10 segments per branch the head names segment 11 or 14.
    if (plan.join == SeriesJoin::upstream_head)
        p.up_head = {0, series_last(plan, 1)};
    else
        p.down_head = {series_first(plan, 2), 0};
    HydroDeck d = write_flow_deck(dir, p);
    // The first branch's inflow at its own temperature.
    if (plan.inflow_temperature != plan.temperature) {
        std::string name = d.deck.text("TIN_FILE", {1});
        name.erase(name.find_last_not_of(' ') + 1);
        write_one_value_file((dir / name).string(),
                             {{d.start_day, {plan.inflow_temperature}}, {d.end_day + 1.0, {plan.inflow_temperature}}});
    }
    return d;
}

}  // namespace zv::test
