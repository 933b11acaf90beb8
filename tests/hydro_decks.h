// Decks for the tests of the hydrodynamics, and a reader of the vector-plot
// file they write.
//
// Every deck is a prismatic basin or channel: each branch has `segments`
// active segments of one length between its two boundary segments, and
// `layers` water layers (layers 2 to layers + 1, so NLAYER = layers + 2) of
// one thickness and one width; layer 1 and layer NLAYER hold no water. The
// surface starts inside layer 2, `surface_depth` below its top (0: on the
// top itself), so that the surface layer KT is 2 from the first step. Heat
// exchange is off, the temperature is 10 C everywhere and in every inflow,
// the wind is calm, constituents are off and there are no tributaries,
// withdrawals or hydraulic elements. The snapshot and the console line are
// written once a day; the vector-plot file, whose free-form records carry
// the surface deviations and the velocities with every digit (the shortest
// text that reads back to the same double), is written every
// `vector_interval` days (0: not at all).
//
// The writers put the control file, the bathymetry, "graph.npt" and every
// time-varying input file the control file names into `dir`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "deck_writer.h"

namespace zv::test {

// The grid of one branch.
struct BasinShape {
    int segments = 20;               // active segments
    int layers = 10;                 // water layers
    double segment_length = 1000.0;  // m
    double width = 50.0;             // m, of every water layer
    double layer_thickness = 1.0;    // m, of every layer
    double bottom_elevation = 100.0; // m, of the bottom of the grid at the downstream end
};

// How long a deck runs and how it reports.
struct RunSpan {
    double days = 1.0;              // from day 1.0
    double step_max = 60.0;         // s, largest step
    double vector_interval = 0.01;  // days between vector-plot records; 0: no file
};

// A tributary of a deck: a constant flow at one temperature into an active
// segment (1-based from upstream) of a branch, placed by its R053 word:
// " DENSITY" at the layer of its density, " SPECIFY" between its two
// elevations, any other word over the whole column.
struct DeckTributary {
    int branch = 1;
    int segment = 1;
    std::string placement = " DENSITY";
    double flow = 1.0;          // m3/s
    double temperature = 10.0;  // C
    double top_elevation = 0.0, bottom_elevation = 0.0;  // of a " SPECIFY" range
};

// A lateral withdrawal of a deck: a constant flow out of an active segment
// of a branch around an elevation, its zone searched over the layers
// top_layer .. bottom_layer (0: the bottom water layer).
struct DeckWithdrawal {
    int branch = 1;
    int segment = 1;
    double elevation = 0.0;
    int top_layer = 2, bottom_layer = 0;
    double flow = 1.0;  // m3/s
};

// The exchanges a deck has besides its branch ends, the same in every
// branch where they are per branch.
struct DeckSources {
    std::vector<DeckTributary> tributaries;
    std::vector<DeckWithdrawal> withdrawals;
    double precipitation = 0.0;       // m/s; 0: the precipitation word is off
    bool evaporation = false;         // the evaporation word
    double distributed_inflow = 0.0;  // m3/s into each branch; 0: no distributed tributary
};

// What a test needs to know of a written deck: the values it was given, as
// the files hold them.
struct HydroDeck {
    Deck deck;
    BasinShape shape;
    int waterbodies = 1;
    double start_day = 1.0;
    double end_day = 2.0;
    double slope = 0.0;  // BR_SLOPE of every branch
    std::vector<double> layer_thickness;  // layers 1 .. NLAYER as written
    // Per waterbody, the initial surface elevation of every segment of its
    // bathymetry file (the boundary segment upstream first).
    std::vector<std::vector<double>> elws;
    double inflow = 0.0;         // m3/s into the upstream end of every branch
    double head_elevation = 0.0; // m, of the downstream head (channel and benchmark decks)
    DeckSources sources;

    int nlayer() const { return shape.layers + 2; }
    // Active segments of the branch of waterbody w (1-based).
    int first_segment(int w = 1) const { return (w - 1) * (shape.segments + 2) + 2; }
    int last_segment(int w = 1) const { return first_segment(w) + shape.segments - 1; }
    std::string vector_file(int w = 1) const;
};

// Still water: a flat closed basin, no inflow.
struct StillWaterPlan {
    BasinShape shape;
    RunSpan run;
    double surface_depth = 0.0;  // m below the top of layer 2 (below 0.2 layers)
};
HydroDeck write_still_water_deck(const std::filesystem::path& dir, const StillWaterPlan& plan);

// Seiche: a flat closed basin without friction (a Chezy coefficient of 0
// gives no bottom friction at all), without horizontal viscosity and
// diffusivity and without wind, its surface started with the tilt
// `amplitude` x cos(pi x / L) about `surface_depth` below the top of layer 2
// (x the distance of the segment centre from the upstream wall, L the
// length of the basin), elevations rounded to 0.1 mm.
struct SeichePlan {
    BasinShape shape;
    RunSpan run;
    double surface_depth = 0.1;  // m; surface_depth + amplitude below 0.2 layers
    double amplitude = 0.02;     // m; below surface_depth
};
HydroDeck write_seiche_deck(const std::filesystem::path& dir, const SeichePlan& plan);

// Volume: a flat basin closed downstream, fed by a constant inflow at its
// upstream end; `surface_depth` leaves the surface room to rise within
// layer 2.
struct VolumePlan {
    BasinShape shape;
    RunSpan run;
    double inflow = 1.0;          // m3/s
    double surface_depth = 0.18;  // m
};
HydroDeck write_volume_deck(const std::filesystem::path& dir, const VolumePlan& plan);

// Sources: a flat basin with tributaries, lateral withdrawals,
// precipitation, evaporation and a distributed tributary as `sources` gives
// them, and a branch inflow of `inflow` (0: none, the basin is closed at both
// ends). The water and every inflow are at 10 C (unless a tributary says
// otherwise); the air at 10 C with its dew point at 5 C, no wind.
struct SourcesPlan {
    BasinShape shape;
    RunSpan run;
    double surface_depth = 0.18;  // m
    double inflow = 0.0;          // m3/s
    DeckSources sources;
};
HydroDeck write_sources_deck(const std::filesystem::path& dir, const SourcesPlan& plan);

// Open channel: one active layer on a constant slope, Manning friction, a
// steady inflow upstream and an external head downstream `head_depth` above
// the bed of the downstream boundary segment. The water starts at rest
// `head_depth` deep everywhere; the layer is 1.2 x head_depth thick
// (rounded to 0.1 mm), so that the surface stays inside it (and start-up
// makes layer 2 the surface layer, which it does for a surface less than a
// fifth of the layer below its top).
struct ChannelPlan {
    int segments = 20;
    double segment_length = 500.0;  // m
    double width = 20.0;            // m
    double slope = 0.001;           // BR_SLOPE, the tangent of the bed angle
    double manning = 0.03;          // Manning's n of every segment
    double inflow = 10.0;           // m3/s
    double head_depth = 1.0;        // m, depth of the downstream head
    double bottom_elevation = 100.0;
    RunSpan run;
};
HydroDeck write_open_channel_deck(const std::filesystem::path& dir, const ChannelPlan& plan);

// Mirror: two waterbodies of one branch each, with nothing between them:
// each branch a copy of the other, fed by the same constant inflow, its
// surface started with the same tilt as the seiche deck.
struct MirrorPlan {
    BasinShape shape;
    RunSpan run;
    double inflow = 0.5;         // m3/s into each branch
    double surface_depth = 0.1;  // m
    double amplitude = 0.02;     // m
};
HydroDeck write_mirror_deck(const std::filesystem::path& dir, const MirrorPlan& plan);

// The benchmark case: one flat branch of `segments` x `layers` 1 m layers,
// the surface 0.15 m below the top of layer 2, a steady inflow of 0.02 m/s
// over its section upstream (its surge, u x depth / sqrt(g x depth), stays
// below 0.05 m at 40 layers) and an external head downstream at the initial
// surface, Chezy friction; the snapshot daily, no console line and no
// vector-plot file.
struct BenchPlan {
    int segments = 20;
    int layers = 10;
    double days = 1.0;
    double step_max = 60.0;
};
HydroDeck write_bench_deck(const std::filesystem::path& dir, const BenchPlan& plan);

// One dated record of a vector-plot file: the surface deviation (times the
// slope factor of the waterbody's first branch) of every segment of the
// waterbody, and the layer elevations, U and W of layers KT .. NLAYER of
// every segment.
struct VectorRecord {
    double jday = 0.0;
    int kt = 0;
    int first_segment = 0;
    int last_segment = 0;
    int nlayer = 0;
    std::vector<double> z;
    std::vector<double> elevation, u, w;  // segment by segment, layers KT .. NLAYER

    double Z(int i) const { return z.at(static_cast<std::size_t>(i - first_segment)); }
    double U(int k, int i) const { return u.at(cell(k, i)); }
    double W(int k, int i) const { return w.at(cell(k, i)); }
    double EL(int k, int i) const { return elevation.at(cell(k, i)); }

private:
    std::size_t cell(int k, int i) const;
};

// Reads the vector-plot file of waterbody w of a deck written above.
std::vector<VectorRecord> read_vector_plot_file(const std::filesystem::path& file, const HydroDeck& deck,
                                                int w = 1);

// True when the two doubles have the same bits.
bool same_bits(double a, double b);

}  // namespace zv::test
