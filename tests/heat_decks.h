// Decks for the tests of the heat pass: the decks of hydro_decks.h with
// temperature that moves.
//
// A heat deck is a hydrodynamic deck (still water, sources or flow through)
// whose control file takes the switches and coefficients of a HeatPlan, and
// whose meteorology, shading, inflow-temperature, precipitation-temperature
// and distributed-tributary-temperature files are written again from it.
// What the plan leaves at its defaults is what the heat exchange of a
// simple valid case needs; a deck written with a HeatPlan of defaults runs
// as the hydrodynamic deck under it: heat exchange off, the same calm
// weather, no shade, the same transport and wind height, the same
// temperatures.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hydro_decks.h"
#include "series_file_writers.h"

namespace zv::test {

// One record of the meteorology file of every waterbody, from its day on;
// the weather of the last record holds to the end of the run.
struct Weather {
    double day = 1.0;
    double air = 10.0;        // C
    double dew_point = 5.0;   // C
    double wind = 0.0;        // m/s at the wind height
    double direction = 0.0;   // radians, the direction of the segment axes for 0
    double cloud = 0.0;       // tenths of the sky
    double short_wave = 0.0;  // W/m2; read only when the radiation is given
};

// The ice of every waterbody (control record R014, and the initial ice of
// R009).
struct IcePlan {
    bool on = false;
    bool detailed = true;          // the detailed ice model; false: the simple one
    double albedo = 0.25;          // of the ice
    double water_to_ice = 10.0;    // W/m2 per degree, from the water under the ice to it
    double surface_share = 0.6;    // of the short-wave through the ice absorbed at its surface
    double extinction = 0.07;      // 1/m, of the ice
    double thick_branch = 0.5;     // m: every segment this thick makes the branch's ice thick
    double cold_column = 0.03;     // C: every cell at or below this makes the column cold
    double initial = 0.0;          // m of ice at the start
};

// The heat of every waterbody of a deck.
struct HeatPlan {
    bool exchange = false;            // surface heat exchange; off: only the flows carry heat
    bool term_by_term = false;        // the flux terms; false: the equilibrium temperature
    bool radiation_given = true;      // the short-wave comes from the meteorology file
    bool built_in_wind_function = true;
    double wind_a = 9.2, wind_b = 0.46, wind_c = 2.0;  // a + b W^c, W/m2 per mm Hg
    double wind_height = 2.0;         // m
    double latitude = 40.0;           // degrees north
    double longitude = -105.0;        // degrees east
    double sediment_coefficient = 0.0;   // W/m2 per degree
    double sediment_temperature = 10.0;  // C
    double water_extinction = 0.45;   // 1/m
    double surface_absorption = 0.1;  // share of the short-wave absorbed at the surface
    double bottom_absorption = 0.0;   // share of the short-wave reaching a bed returned as heat
    std::string transport = "ULTIMATE";  // the transport word, right-justified in 8 columns
    IcePlan ice;
    // The weather, from the start day; empty: one record of the defaults.
    std::vector<Weather> weather;
    // Per segment of the grid, boundary segments included; empty: every
    // segment given a shade of 1 (no shade).
    std::vector<ShadeRow> shade;
    // Unset: as the hydrodynamic deck has them.
    std::optional<double> initial_temperature;        // of the water of every waterbody, C
    std::optional<double> inflow_temperature;         // of every branch inflow
    std::optional<double> precipitation_temperature;  // of the rain on every branch
    std::optional<double> distributed_temperature;    // of every distributed tributary
};

// Every segment of the grid of a deck: branches times their active segments
// and two boundary segments.
int grid_segments(const HydroDeck& deck);

// A shading row of a computed shade: the horizon `horizon` radians high in
// every direction, no vegetation.
ShadeRow horizon_shade_row(double horizon);

HydroDeck write_heat_deck(const std::filesystem::path& dir, StillWaterPlan plan, const HeatPlan& heat);
HydroDeck write_heat_deck(const std::filesystem::path& dir, SourcesPlan plan, const HeatPlan& heat);
HydroDeck write_heat_deck(const std::filesystem::path& dir, FlowPlan plan, const HeatPlan& heat);

}  // namespace zv::test
