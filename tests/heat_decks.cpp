/*
 * Lays a HeatPlan over a hydrodynamic deck in two passes. While the control file is being planned,
 * a callback sets the heat, ice and transport fields. Once the deck is written, write_heat_files
 * replaces the weather and shading files, and the temperature files whose value is set. That pass
 * takes file names and days from the finished deck, and comes last because the deck writer fills
 * these files with its own values.
 */
#include "heat_decks.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "deck_writer.h"

namespace zv::test {

namespace {

namespace fs = std::filesystem;

// The name of a file the control file gives, without its padding.
std::string file_name(const Deck& deck, const char* field, const std::vector<int>& index = {}) {
    std::string n = deck.text(field, index);
    // A name of blanks only ends up empty, since npos + 1 wraps to 0.
    n.erase(n.find_last_not_of(' ') + 1);
    return n;
}

// The heat switches and coefficients of every waterbody.
void set_heat_fields(DeckPlan& p, const HeatPlan& h) {
    const std::string on = word("ON"), off = word("OFF");
    for (int w = 1; w <= p.NWBODY; ++w) {
        p.set("HEAT_OFF_WORD", {w}, h.exchange ? on : off);
        p.set("HEAT_EXCHANGE_WORD", {w}, word(h.term_by_term ? "TERM" : "ET"));
        p.set("RADIATION_WORD", {w}, h.radiation_given ? on : off);
        p.set("WIND_FUNCTION_WORD", {w}, h.built_in_wind_function ? on : off);
        p.set("CR013_6", {w}, h.wind_a);
        p.set("CR013_7", {w}, h.wind_b);
        p.set("CR013_8", {w}, h.wind_c);
        p.set("CR013_9", {w}, h.wind_height);
        p.set("CR008_1", {w}, h.latitude);
        p.set("CR008_2", {w}, h.longitude);
        p.set("BOTTOM_HEAT_COEFF", {w}, h.sediment_coefficient);
        p.set("SEDIMENT_TEMPERATURE", {w}, h.sediment_temperature);
        p.set("BOTTOM_ABSORPTION", {w}, h.bottom_absorption);
        p.set("WB_SERIES", {w}, h.water_extinction);
        p.set("CR134_4", {w}, h.surface_absorption);
        p.set("TRANSPORT_WORD", {w}, word(h.transport));
        const IcePlan& ice = h.ice;
        p.set("ICE_WORD", {w}, ice.on ? on : off);
        p.set("ICE_DETAIL_WORD", {w}, word(ice.detailed ? "DETAIL" : "SIMPLE"));
        p.set("ICE_PARAM_1", {w}, ice.albedo);
        p.set("ICE_PARAM_2", {w}, ice.water_to_ice);
        p.set("ICE_PARAM_3", {w}, ice.surface_share);
        p.set("ICE_PARAM_4", {w}, ice.extinction);
        p.set("ICE_PARAM_5", {w}, ice.thick_branch);
        p.set("ICE_PARAM_6", {w}, ice.cold_column);
        p.set("WB_INITIAL_ICE", {w}, ice.initial);
        // Left unset, the field keeps what the hydrodynamic plan put there, which is -1 when a
        // temperature profile is used; a set value replaces that too.
        if (h.initial_temperature) p.set("WB_INITIAL_TEMPERATURE", {w}, *h.initial_temperature);
    }
}

// Records of one value on the start day and past the end day.
std::vector<SeriesRecord> constant(const HydroDeck& d, double v) {
    return {{d.start_day, {v}}, {d.end_day + 1.0, {v}}};
}

// The weather records of the plan, the last one repeated past the end day.
std::vector<SeriesRecord> weather_records(const HydroDeck& d, const HeatPlan& h) {
    std::vector<Weather> weather = h.weather;
    if (weather.empty()) weather.push_back(Weather{});
    // The comparison is exact. The default Weather passes because its day is 1, the start day of
    // these decks.
    if (weather.front().day != d.start_day)
        throw std::invalid_argument("heat deck: the weather starts on the start day");
    std::vector<SeriesRecord> records;
    for (const Weather& x : weather) {
        // Written as a negation so that a NaN day is refused along with an equal or earlier one.
        if (!records.empty() && !(x.day > records.back().day))
            throw std::invalid_argument("heat deck: the weather records go forward in time");
        records.push_back({x.day, {x.air, x.dew_point, x.wind, x.direction, x.cloud, x.short_wave}});
    }
    // A single record on day 1 with an end day of 1.5 is repeated on day 2.5; a last record
    // already past the end day is kept as it is.
    if (records.back().day <= d.end_day) {
        records.push_back(records.back());
        records.back().day = d.end_day + 1.0;
    }
    return records;
}

void write_heat_files(const fs::path& dir, const HydroDeck& d, const HeatPlan& h) {
    const auto path = [&](const char* field, const std::vector<int>& index) {
        return (dir / file_name(d.deck, field, index)).string();
    };
    for (int w = 1; w <= d.waterbodies; ++w)
        write_meteorology_file(path("METEOROLOGY_FILE", {w}), weather_records(d, h));

    std::vector<ShadeRow> shade = h.shade;
    const auto nseg = static_cast<std::size_t>(grid_segments(d));
    if (shade.empty()) shade.assign(nseg, shade_row(1.0));
    // Boundary segments count too: two branches of 10 segments need 2 * (10 + 2) = 24 rows. The
    // control and weather files are already written when this throws.
    if (shade.size() != nseg) throw std::invalid_argument("heat deck: one shading row per segment of the grid");
    write_shade_file(path("SHADE_FILE", {}), shade);

    for (int b = 1; b <= d.branch_count(); ++b) {
        if (h.inflow_temperature) write_one_value_file(path("TIN_FILE", {b}), constant(d, *h.inflow_temperature));
        if (h.precipitation_temperature)
            write_one_value_file(path("PR_T_FILE", {b}), constant(d, *h.precipitation_temperature));
        if (h.distributed_temperature)
            write_one_value_file(path("TDTR_FILE", {b}), constant(d, *h.distributed_temperature));
    }
}

// The hydrodynamic deck of `plan` with the heat of `heat`.
template <class Plan, class Writer>
HydroDeck with_heat(const fs::path& dir, Plan plan, const HeatPlan& heat, Writer write) {
    // Copied before the member is overwritten, so that the new callback can still reach the plan's
    // own changes.
    const ControlChanges own = plan.control_changes;
    plan.control_changes = [&heat, own](DeckPlan& p) {
        // The heat fields go first so that the plan's own changes win where both set a field.
        set_heat_fields(p, heat);
        if (own) own(p);
    };
    const HydroDeck d = write(dir, plan);
    write_heat_files(dir, d, heat);
    return d;
}

}  // namespace

int grid_segments(const HydroDeck& deck) { return deck.branch_count() * (deck.shape.segments + 2); }

ShadeRow horizon_shade_row(double horizon) {
    ShadeRow row = shade_row(-1.0);
    // Entries 9 to 26, eighteen in all, take the horizon; the others stay as shade_row(-1.0) sets
    // them.
    for (std::size_t j = 9; j < 27; ++j) row[j] = horizon;
    return row;
}

// The plan is taken by value because with_heat replaces its control_changes; the caller's plan
// keeps its own.
HydroDeck write_heat_deck(const fs::path& dir, StillWaterPlan plan, const HeatPlan& heat) {
    return with_heat(dir, std::move(plan), heat,
                     [](const fs::path& d, const StillWaterPlan& p) { return write_still_water_deck(d, p); });
}

HydroDeck write_heat_deck(const fs::path& dir, SourcesPlan plan, const HeatPlan& heat) {
    return with_heat(dir, std::move(plan), heat,
                     [](const fs::path& d, const SourcesPlan& p) { return write_sources_deck(d, p); });
}

HydroDeck write_heat_deck(const fs::path& dir, FlowPlan plan, const HeatPlan& heat) {
    return with_heat(dir, std::move(plan), heat,
                     [](const fs::path& d, const FlowPlan& p) { return write_flow_deck(d, p); });
}

}  // namespace zv::test
