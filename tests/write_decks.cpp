// zv_write_decks DIR: writes the whole-model decks as case folders, each
// DIR/<name>/ holding zv_con.npt and every input file it names, ready for
// the zv binary to run in. zv_write_decks --list prints the names, one a
// line; zv_write_decks DIR NAME... writes only those. With --continued
// first, each deck is written to go on from the restart file that its
// straight run writes half-way (the file is not written here: copy it from
// the straight run's folder).
//
// Together the decks switch on every part of the model: moving water with
// inflows, outlets, tributaries, withdrawals, rain, evaporation and a
// distributed tributary; heat exchange, sun, shade and ice; every
// constituent group with epiphyton and the sediment; pumps, a culvert, a
// spillway and a gate between two waterbodies; two waterbodies joined by an
// internal head (upstream and downstream); layers and segments that leave
// and come back. Every deck runs a day or two in small grids (seconds in a
// sanitizer build) and writes every output file it can: snapshot, profile,
// spreadsheet, vector plot, contour, time series, fluxes, withdrawal
// outputs and a restart file half-way.
//
// The decks are those of the test suite (hydro_decks.h and the writers on
// top of it); what is set here are the plans.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "deck_writer.h"
#include "element_decks.h"
#include "head_decks.h"
#include "heat_decks.h"
#include "input_file_writers.h"
#include "hydro_decks.h"
#include "layer_decks.h"
#include "quality_decks.h"

namespace {

namespace fs = std::filesystem;
using namespace zv::test;

// Written with --continued: each deck goes on from the restart file that
// its straight run writes half-way (rsoN.opt, N the whole day), to the same
// end day.
bool continued_decks = false;

constexpr double kStartDay = 1.0;  // of every deck of the test suite

// Every output file on for every waterbody, four times a day from the start
// day, the restart file written once half-way through the run.
void every_output(DeckPlan& p, double start_day, double days) {
    const std::string on = word("ON");
    for (const char* w : {"SNAPSHOT_WORD", "PROFILE_WORD", "SPREADSHEET_WORD", "VECTOR_WORD", "CONTOUR_WORD"})
        p.set_all(w, on);
    p.set_all("FLUX_WORD", word("ASCII"));
    p.set("WITHDRAWAL_OUT_WORD", on);
    p.set("NWITHDRAWAL_OUT", 1);
    for (const char* f : {"SNAPSHOT_FREQ", "PROFILE_FREQ", "SPREADSHEET_FREQ", "VECTOR_FREQ", "CONTOUR_FREQ",
                          "FLUX_FREQ", "WITHDRAWAL_OUT_FREQ"})
        p.set_all(f, 0.25);
    p.set("TIME_SERIES_WORD", on);
    p.set_all("TS_FREQ", 0.125);
    for (const char* w : {"HYDRO_OUTPUT_WORD", "CONST_OUTPUT_WORD", "DERIVED_WORD", "FLUX_WORD_WB",
                          "EPIPHYTON_OUTPUT_WORD", "SEDIMENT_OUTPUT_WORD"})
        p.set_all(w, on);
    p.set("RESTART_OUT_WORD", on);
    p.set("RESTART_DATE_COUNT", 1);
    p.set("RESTART_DATES", {1}, start_day + 0.5 * days);
    p.set("RESTART_FREQ", {1}, days);
    if (continued_decks) {
        p.set("RESTART_IN_WORD", on);
        const auto day = static_cast<int>(start_day + 0.5 * days);
        p.set("RESTART_FILE_NAME", "rso" + std::to_string(day) + ".opt");
    }
}

ControlChanges with_every_output(double days, ControlChanges own = {}) {
    return [days, own](DeckPlan& p) {
        every_output(p, kStartDay, days);
        if (own) own(p);
    };
}

// Weather of a summer day: warm air, a breeze turning across the basin,
// cloud coming in, the short-wave given in the file, strong at mid-day.
std::vector<Weather> summer_weather() {
    return {Weather{.day = 1.0, .air = 22.0, .dew_point = 12.0, .wind = 3.0, .direction = 0.6,
                    .cloud = 3.0, .short_wave = 50.0},
            Weather{.day = 1.5, .air = 26.0, .dew_point = 14.0, .wind = 5.0, .direction = 1.2,
                    .cloud = 5.0, .short_wave = 600.0},
            Weather{.day = 2.0, .air = 18.0, .dew_point = 11.0, .wind = 2.0, .direction = 2.0,
                    .cloud = 8.0, .short_wave = 20.0}};
}

// Moving water through one basin: an inflow that rises and falls
// (interpolated), two outlet structures at different depths, a tributary
// placed by its density, one over a given range, a lateral withdrawal, rain,
// evaporation and a distributed tributary; heat exchange term by term under
// a summer day with shade.
HydroDeck flow_deck(const fs::path& dir) {
    constexpr double days = 1.0;
    FlowPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = days, .step_max = 300.0, .vector_interval = 0.25, .snapshot_interval = 0.25,
                .energy_balance = true};
    plan.slope = 1e-4;
    plan.inflow = {FlowSeries{{{1.0, 1.0}, {1.3, 4.0}, {1.7, 0.5}}, true}};
    plan.outlets = {{OutletStructure{.flow = FlowSeries{{{1.0, 0.5}, {1.5, 2.0}}, true}, .elevation = 0.0},
                     OutletStructure{.flow = FlowSeries::constant(0.4), .elevation = 0.0, .top_layer = 2,
                                     .bottom_layer = 3}}};
    plan.inflow_temperature = {16.0};
    plan.surface_depth = 0.0;
    plan.temperature_profile = {20.0, 17.0, 14.0, 12.0};
    plan.sources.tributaries = {
        DeckTributary{.branch = 1, .segment = 2, .placement = " DENSITY", .flow = 0.3, .temperature = 8.0},
        DeckTributary{.branch = 1, .segment = 4, .placement = " SPECIFY", .flow = 0.2, .temperature = 25.0,
                      .top_elevation = 103.5, .bottom_elevation = 101.5}};
    plan.sources.withdrawals = {DeckWithdrawal{.branch = 1, .segment = 5, .elevation = 102.0, .flow = 0.25}};
    plan.sources.precipitation = 2e-7;
    plan.sources.evaporation = true;
    plan.sources.distributed_inflow = 0.1;
    plan.control_changes = with_every_output(days);
    HeatPlan heat;
    heat.exchange = true;
    heat.term_by_term = true;
    heat.sediment_coefficient = 0.3;
    heat.sediment_temperature = 12.0;
    heat.bottom_absorption = 0.2;
    heat.weather = summer_weather();
    heat.shade.assign(static_cast<std::size_t>(plan.shape.segments + 2), horizon_shade_row(0.1));
    heat.precipitation_temperature = 14.0;
    heat.distributed_temperature = 13.0;
    return write_heat_deck(dir, plan, heat);
}

// Ice: a still basin at 1 C under two days of air at -15 C with wind, the
// detailed ice model from an initial cover, the simple one in the second
// deck.
HydroDeck ice_deck(const fs::path& dir, bool detailed) {
    constexpr double days = 2.0;
    StillWaterPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = days, .step_max = 600.0, .vector_interval = 0.25, .snapshot_interval = 0.25,
                .energy_balance = true};
    plan.control_changes = with_every_output(days);
    HeatPlan heat;
    heat.exchange = true;
    heat.term_by_term = detailed;
    heat.initial_temperature = 1.0;
    heat.sediment_coefficient = 0.5;
    heat.sediment_temperature = 4.0;
    heat.ice.on = true;
    heat.ice.detailed = detailed;
    heat.ice.initial = detailed ? 0.02 : 0.0;
    heat.weather = {Weather{.day = 1.0, .air = -15.0, .dew_point = -20.0, .wind = 4.0, .cloud = 1.0,
                            .short_wave = 0.0},
                    Weather{.day = 1.5, .air = -12.0, .dew_point = -18.0, .wind = 2.0, .cloud = 2.0,
                            .short_wave = 150.0},
                    Weather{.day = 2.0, .air = -18.0, .dew_point = -22.0, .wind = 6.0, .cloud = 0.0,
                            .short_wave = 0.0}};
    return write_heat_deck(dir, plan, heat);
}

// Every constituent of the model active: two generic constituents, two
// suspended solids, two CBOD groups, two algal groups and one of
// epiphyton, with the nutrients, the organic matter, oxygen, inorganic
// carbon and alkalinity (so pH), the sediment on; the inflows carry them
// all; heat exchange and sun so that the plants grow.
HydroDeck quality_deck(const fs::path& dir) {
    constexpr double days = 1.0;
    FlowPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = days, .step_max = 300.0, .vector_interval = 0.25, .snapshot_interval = 0.25};
    plan.inflow = {FlowSeries::constant(1.5)};
    plan.outlets = {{OutletStructure{.flow = FlowSeries::constant(1.2)}}};
    plan.inflow_temperature = {18.0};
    plan.temperature = {15.0};
    plan.sources.tributaries = {DeckTributary{.branch = 1, .segment = 3, .flow = 0.2, .temperature = 12.0}};
    plan.sources.withdrawals = {DeckWithdrawal{.branch = 1, .segment = 5, .elevation = 102.0, .flow = 0.1}};
    plan.sources.precipitation = 1e-7;
    plan.sources.distributed_inflow = 0.05;
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 2;
    q.solids = 2;
    q.cbod = 2;
    q.algae = 2;
    q.epiphyton = 1;
    q.kinetics_interval = 1;
    const zv::ConstituentIndex x = quality_index(q);
    const auto add = [&](std::int32_t j, double initial, double inflow) {
        q.active.push_back({j, initial, true, inflow});
    };
    add(x.IDX_TDS, 150.0, 200.0);
    add(x.IDX_GEN_LAST - 1, 1.0, 2.0);
    add(x.IDX_GEN_LAST, 5.0, 0.0);
    add(x.IDX_SS_FIRST, 10.0, 20.0);
    add(x.IDX_SS_LAST, 3.0, 8.0);
    add(x.IDX_PO4, 0.03, 0.05);
    add(x.IDX_NH4, 0.2, 0.3);
    add(x.IDX_NO3, 0.6, 1.0);
    add(x.IDX_DSI, 3.0, 4.0);
    add(x.IDX_PBSI, 0.4, 0.5);
    add(x.IDX_FE, 0.2, 0.3);
    add(x.IDX_LDOM, 1.0, 1.5);
    add(x.IDX_RDOM, 3.0, 3.0);
    add(x.IDX_LPOM, 0.8, 1.0);
    add(x.IDX_RPOM, 1.5, 2.0);
    add(x.IDX_CBOD_FIRST, 2.0, 3.0);
    add(x.IDX_CBOD_LAST, 1.0, 0.5);
    add(x.IDX_ALG_FIRST, 1.0, 0.5);
    add(x.IDX_ALG_LAST, 0.5, 0.2);
    add(x.IDX_DO, 9.0, 10.0);
    add(x.IDX_TIC, 20.0, 22.0);
    add(x.IDX_ALK, 80.0, 90.0);
    const std::string on = word("ON");
    q.set("MASS_BALANCE_WORD", {1}, on);
    q.set("SEDIMENT_WORD", {1}, on);
    q.set("SED_INITIAL", {1}, 2.0);
    q.set("EPIPHYTON_WORD", {1, 1}, on);
    q.set("EPI_INITIAL", {1, 1}, 1.5);
    q.set("CR148_1", {1}, 75.0);
    q.set("LIMITING_FACTOR_WORD", {1}, on);
    plan.control_changes = with_every_output(days);
    HeatPlan heat;
    heat.exchange = true;
    heat.weather = summer_weather();
    heat.precipitation_temperature = 15.0;
    heat.distributed_temperature = 14.0;
    return write_heat_deck(dir, plan, heat);
}

// Two basins joined by hydraulic elements: a pump each way, a culvert, a
// spillway and a gate; the pump lifts basin 1 into basin 2 at first, the
// elements then carry the water back.
HydroDeck elements_deck(const fs::path& dir) {
    constexpr double days = 0.5;
    ElementPlan plan;
    plan.run = {.days = days, .step_max = 60.0, .vector_interval = 0.125, .snapshot_interval = 0.125};
    plan.pumps = {DeckPump{.from_first = true, .first_day = 1.0, .end_day = 1.1, .on_level = 105.0,
                           .off_level = 104.0, .flow = 2.0},
                  DeckPump{.from_first = false, .first_day = 1.3, .end_day = 1.4, .on_level = 109.0,
                           .off_level = 108.0, .flow = 0.5, .at_outlet = true, .into_first_segment = true}};
    plan.pipe = DeckPipe{};
    plan.spillway = DeckSpillway{.crest = 109.96};
    plan.gate = DeckGate{.sill = 109.0};
    plan.more = [days](DeckPlan& p) { every_output(p, kStartDay, days); };
    return write_element_deck(dir, plan);
}

// Two waterbodies in series joined by an internal head, the second of
// thinner layers, warmer water entering the first, the constituents
// carried across.
HydroDeck heads_deck(const fs::path& dir, SeriesJoin join) {
    constexpr double days = 0.5;
    SeriesPlan plan;
    plan.shape.segments = 5;
    plan.shape.layers = 6;
    plan.run = {.days = days, .step_max = 60.0, .vector_interval = 0.125, .snapshot_interval = 0.125,
                .energy_balance = true};
    plan.join = join;
    plan.inflow = 2.0;
    plan.outflow = 1.5;
    plan.temperature = 12.0;
    plan.inflow_temperature = 20.0;
    plan.angle = 0.4;
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    q.solids = 1;
    const zv::ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_TDS, 100.0, true, 300.0}, {x.IDX_GEN_LAST, 0.0, true, 10.0},
                {x.IDX_SS_FIRST, 5.0, true, 25.0}, {x.IDX_DO, 8.0, true, 11.0}};
    plan.control_changes = with_every_output(days);
    return write_series_deck(dir, plan);
}

// Water running down a sloped channel of one layer under Manning friction
// to an external head.
HydroDeck channel_deck(const fs::path& dir) {
    constexpr double days = 0.5;
    ChannelPlan plan;
    plan.segments = 12;
    plan.run = {.days = days, .step_max = 30.0, .vector_interval = 0.125, .snapshot_interval = 0.125};
    plan.control_changes = with_every_output(days);
    return write_open_channel_deck(dir, plan);
}

// Three branches in series in one waterbody, the water running through to
// an external head, a dissolved tracer and a decaying generic constituent
// carried with it; upwind transport.
HydroDeck chain_deck(const fs::path& dir) {
    constexpr double days = 0.5;
    ChainPlan plan;
    plan.shape = small_quality_basin();
    plan.shape.segments = 4;
    plan.run = {.days = days, .step_max = 120.0, .vector_interval = 0.125, .snapshot_interval = 0.125};
    plan.branches = 3;
    plan.inflow = 3.0;
    plan.flow_through = true;
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    const zv::ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_TDS, 50.0, true, 400.0}, {x.IDX_GEN_LAST, 1.0, true, 20.0}};
    plan.control_changes = with_every_output(days, [](DeckPlan& p) {
        p.set_all("TRANSPORT_WORD", word("UPWIND"));
        p.set_all("FLUX_WORD", word("BINARY"));
    });
    return write_chain_deck(dir, plan);
}

// The surface rising through layers (fill), falling through them (drain),
// and falling over a shelf so that segments leave and come back.
HydroDeck fill_deck(const fs::path& dir) {
    FlowPlan plan = fill_plan(1.0);
    plan.control_changes = with_every_output(1.0, plan.control_changes);
    return write_flow_deck(dir, plan);
}
HydroDeck drain_deck(const fs::path& dir) {
    FlowPlan plan = drain_plan(1.0);
    plan.control_changes = with_every_output(1.0, plan.control_changes);
    return write_flow_deck(dir, plan);
}
HydroDeck shelf_deck(const fs::path& dir) {
    FlowPlan plan = shelf_plan(1.45, {1, 2, 6, 6}, 0.0, 1.70);
    plan.inflow = {FlowSeries{{{1.0, 0.0}, {1.70, 0.0}, {1.75, kLayerDeckInflow}}, true}};
    plan.control_changes = with_every_output(1.45, plan.control_changes);
    return write_flow_deck(dir, plan);
}

// The name-and-unit file of the test decks with a print code for every
// hydrodynamic quantity that fits the snapshot's cells, so that the
// snapshot can print them all.
void write_graph(const fs::path& dir, const HydroDeck& d) {
    GraphFile g = simple_graph_file(d.deck.constituent_count());
    for (GraphEntry& e : g.hydro) e.code = "(E10.3)";
    write_graph_file((dir / "graph.npt").string(), g);
}

struct NamedDeck {
    const char* name;
    std::function<HydroDeck(const fs::path&)> write;
};

const std::vector<NamedDeck>& decks() {
    static const std::vector<NamedDeck> all = {
        {"flow", flow_deck},
        {"ice", [](const fs::path& d) -> HydroDeck { return ice_deck(d, true); }},
        {"ice_simple", [](const fs::path& d) -> HydroDeck { return ice_deck(d, false); }},
        {"quality", quality_deck},
        {"elements", elements_deck},
        {"heads_upstream", [](const fs::path& d) -> HydroDeck { return heads_deck(d, SeriesJoin::upstream_head); }},
        {"heads_downstream", [](const fs::path& d) -> HydroDeck { return heads_deck(d, SeriesJoin::downstream_head); }},
        {"channel", channel_deck},
        {"chain", chain_deck},
        {"layers_fill", fill_deck},
        {"layers_drain", drain_deck},
        {"layers_shelf", shelf_deck},
    };
    return all;
}

int usage() {
    std::fputs("usage: zv_write_decks [--continued] DIR [NAME...]\n"
               "           write the decks (all, or those named) into DIR/NAME/; with --continued\n"
               "           each goes on from the restart file its straight run writes half-way\n"
               "           (rsoN.opt, N the whole day; copy it into the folder)\n"
               "       zv_write_decks --list\n"
               "           print the deck names\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    if (argc > 1 && std::string(argv[1]) == "--list") {
        for (const NamedDeck& d : decks()) std::printf("%s\n", d.name);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--continued") {
        continued_decks = true;
        ++arg;
    }
    if (arg >= argc) return usage();
    const std::string first = argv[arg];
    if (first.empty() || first[0] == '-') return usage();
    std::vector<std::string> wanted(argv + arg + 1, argv + argc);
    for (const std::string& w : wanted) {
        bool known = false;
        for (const NamedDeck& d : decks()) known = known || w == d.name;
        if (!known) {
            std::fprintf(stderr, "zv_write_decks: no deck named %s\n", w.c_str());
            return 2;
        }
    }
    try {
        for (const NamedDeck& d : decks()) {
            if (!wanted.empty()) {
                bool asked = false;
                for (const std::string& w : wanted) asked = asked || w == d.name;
                if (!asked) continue;
            }
            const fs::path dir = fs::path(first) / d.name;
            fs::remove_all(dir);
            fs::create_directories(dir);
            write_graph(dir, d.write(dir));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zv_write_decks: %s\n", e.what());
        return 1;
    }
    return 0;
}
