// Decks for the tests of the hydrodynamics, and a reader of the vector-plot
// file they write.
//
// Every deck is a prismatic basin or channel: each branch has `segments`
// active segments of one length between its two boundary segments, and
// `layers` water layers (layers 2 to layers + 1, so NLAYER = layers + 2) of
// one thickness and one width; layer 1 and layer NLAYER hold no water. The
// surface starts inside layer 2, `surface_depth` below its top (0: on the
// top itself), so that the surface layer KT is 2 from the first step. Heat
// exchange is off, the temperature is 10 C everywhere and in every inflow
// (the flow deck may give each waterbody its own), the wind is calm,
// constituents are off and there are no hydraulic elements, no outlet
// structures but those of the flow deck, and no tributaries, withdrawals,
// precipitation, evaporation or distributed tributaries but those of the
// sources deck. The snapshot and the console line are written once a day; the vector-plot file, whose free-form records carry
// the surface deviations and the velocities with every digit (the shortest
// text that reads back to the same double), is written every
// `vector_interval` days (0: not at all).
//
// A waterbody may hold several such branches in series (the chain deck):
// branch b + 1 continues branch b, its upstream field naming the last
// segment of b, whose downstream field names the first segment of b + 1.
// Branch b keeps its own two boundary segments, so the segments of the
// waterbody run: boundary, branch 1, boundary, boundary, branch 2, ...,
// boundary; one bathymetry file covers them all.
//
// The writers put the control file, the bathymetry, "graph.npt" and every
// time-varying input file the control file names into `dir`.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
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
    double snapshot_interval = 1.0; // days between snapshots
    // The balances of the snapshot: the volume balance is on in every deck,
    // the energy balance when this is set.
    bool energy_balance = false;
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

// Changes to the control file of a deck, made to its plan after every value
// the deck writer sets itself (a test deck of another subject sets its own
// switches and coefficients this way); empty: none, the deck as described.
using ControlChanges = std::function<void(DeckPlan&)>;

// What a test needs to know of a written deck: the values it was given, as
// the files hold them.
struct HydroDeck {
    Deck deck;
    BasinShape shape;    // of every branch
    int waterbodies = 1;
    int branches = 1;    // per waterbody, in series
    double start_day = 1.0;
    double end_day = 2.0;
    double slope = 0.0;  // BR_SLOPE of every branch
    std::vector<double> layer_thickness;  // layers 1 .. NLAYER as written
    // Per waterbody, the initial surface elevation of every segment of its
    // bathymetry file (the boundary segment upstream first).
    std::vector<std::vector<double>> elws;
    double inflow = 0.0;         // m3/s into the upstream end of the first branch of every waterbody
    double head_elevation = 0.0; // m, of the downstream head (channel and benchmark decks)
    DeckSources sources;

    int nlayer() const { return shape.layers + 2; }
    int branch_count() const { return waterbodies * branches; }
    // Active segments of branch b (1-based, counted over the whole grid).
    int branch_first_segment(int b) const { return (b - 1) * (shape.segments + 2) + 2; }
    int branch_last_segment(int b) const { return branch_first_segment(b) + shape.segments - 1; }
    // The segments of waterbody w that the vector-plot file covers: the
    // first segment of its first branch to the last of its last, the
    // boundary segments between its branches included.
    int first_segment(int w = 1) const { return branch_first_segment((w - 1) * branches + 1); }
    int last_segment(int w = 1) const { return branch_last_segment(w * branches); }
    std::string vector_file(int w = 1) const;
};

// Water quality of a deck (tests/quality_decks.h builds them): left as it
// is (on false), the deck has its constituents off and is written as it
// would be without this field. On, constituents are on with the group
// counts given, dissolved solids and the listed constituents active at their
// initial concentrations, a listed constituent with an inflow concentration
// entering at it with every inflow (branch inflows, tributaries,
// distributed tributaries and precipitation), the kinetics every
// `kinetics_interval` steps, and `values` (deck field name and index) set
// in the control file last: coefficients and switches of the case.
struct DeckConstituent {
    int index = 1;            // in the constituent order of the deck's group counts
    double initial = 0.0;     // g/m3, every cell of every waterbody
    bool in_inflow = false;   // its concentration words of every inflow are on
    double inflow = 0.0;      // g/m3 of every inflow
};
struct DeckQuality {
    bool on = false;
    int generic = 0, solids = 0, cbod = 0, algae = 0, epiphyton = 0;
    std::vector<DeckConstituent> active;
    int kinetics_interval = 1;
    std::vector<std::pair<std::pair<std::string, std::vector<int>>, DeckValue>> values;
    void set(const std::string& name, const std::vector<int>& index, DeckValue v) {
        values.push_back({{name, index}, std::move(v)});
    }
};

// Still water: a flat closed basin, no inflow.
struct StillWaterPlan {
    BasinShape shape;
    RunSpan run;
    double surface_depth = 0.0;  // m below the top of layer 2 (below 0.2 layers)
    ControlChanges control_changes;
    DeckQuality quality;
    // Steady weather: air temperature, dew point, wind speed and direction,
    // cloud cover, short-wave radiation; empty: calm and dry at 10 C.
    std::vector<double> weather;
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
    ControlChanges control_changes;
    DeckQuality quality;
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
    ControlChanges control_changes;  // applied last to the control plan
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

// Chain: one flat waterbody of `branches` copies of `shape` in series, each
// continuing the one before it (same waterbody, so the links are chain
// links), fed by a constant inflow at the upstream end of the first branch.
// The last branch ends at a wall or, with `flow_through`, at an external head
// at the initial surface. No tilt: the surface starts `surface_depth` below
// the top of layer 2 everywhere.
struct ChainPlan {
    BasinShape shape;  // of each branch
    RunSpan run;
    int branches = 2;
    double inflow = 1.0;          // m3/s; 0: still water
    double surface_depth = 0.18;  // m
    bool flow_through = false;
    DeckQuality quality;
    ControlChanges control_changes;  // applied last to the control plan
};
HydroDeck write_chain_deck(const std::filesystem::path& dir, const ChainPlan& plan);

// A flow series of a boundary: (day, m3/s) records from the start day on.
// Each flow holds until the next record's day or, interpolated, varies
// linearly between records; the last one holds to the end of the run.
struct FlowSeries {
    std::vector<std::array<double, 2>> records;
    bool interpolated = false;

    static FlowSeries constant(double q) { return {{{1.0, q}}, false}; }
    // The flow of the series on a day, as the model takes it from the file.
    double at(double day) const;
};

// An outlet structure at the downstream end of a branch, drawing from layers
// top_layer .. bottom_layer of the branch's last segment around its
// elevation.
struct OutletStructure {
    FlowSeries flow;
    double elevation = 0.0;  // m; 0: half-way between the bed and the initial surface
    int top_layer = 2;
    int bottom_layer = 0;    // 0: the lowest water layer
    bool line_sink = false;
    double width = 0.0;      // m, of a line sink
};

// The flow transfer of the control file (R059); a source or receiving branch
// of 0 is none. Layer 0 for a bottom layer: the lowest water layer.
struct FlowTransfer {
    int source = 0;
    int receiving = 0;
    int reverse_top = 2, reverse_bottom = 0;  // where negative structure flows enter
    int top = 2, bottom = 0;                  // where the receiving branch takes the transfer
};

// Flow through basins: `waterbodies` flat basins of one branch each (the
// shape of every branch `shape`), nothing joining them but what the plan
// names: an inflow series into the upstream end of each branch (none for a
// branch without one), outlet structures at its downstream end (a wall
// without), a branch fed at its upstream end by the structures of another
// (its upstream head the last segment of that branch, negated), and the
// flow transfer, and the tributaries, withdrawals, precipitation,
// evaporation and distributed tributaries of `sources` as the sources deck
// places them. The water of each waterbody and its inflow have the
// waterbody's temperature (10 C unless given); heat exchange stays off
// unless the plan switches it on, so the temperatures change only where
// boundary water enters.
//
// Optional: the surface may start `surface_depth` below the top of a lower
// layer than 2 (it must lie in the top fifth of that layer); the branches
// may slope and ask for more than one layer of an active segment; the
// segments may hold fewer water layers than the shape (a shelf, from
// upstream: segment s holds layers 2 .. water_layers[s - 1] + 1); the
// inflow may come at a temperature of its own; and the water may start
// with a temperature profile, one value per water layer from layer 2 down
// (read from a vertical-profile file: start-up then keeps the surface layer
// below a surface that lies under the top of a layer, so a profile needs
// the surface on a layer top).
struct FlowPlan {
    BasinShape shape;
    RunSpan run;
    int waterbodies = 1;
    double surface_depth = 0.1;                        // m below the top of layer surface_layer
    std::vector<FlowSeries> inflow;                    // per branch
    std::vector<std::vector<OutletStructure>> outlets; // per branch
    std::vector<int> fed_by;                           // per branch: the feeding branch, 0 none
    std::vector<double> temperature;                   // per waterbody
    FlowTransfer transfer;
    DeckSources sources;                               // as the sources deck takes them
    // Surface heat exchange on (by the equilibrium temperature, under the
    // calm weather of the deck: air at 10 C, dew point 5 C, no short-wave).
    bool heat_exchange = false;
    int surface_layer = 2;                             // the layer the surface starts in
    double slope = 0.0;                                // BR_SLOPE of every branch
    int min_layers = 1;                                // MIN_LAYERS of every branch
    std::vector<int> water_layers;                     // per active segment of a branch; empty: shape.layers
    std::vector<double> inflow_temperature;            // per branch; empty: the waterbody's
    std::vector<double> temperature_profile;           // per water layer; empty: uniform
    ControlChanges control_changes;  // applied last to the control plan
    DeckQuality quality;
    // Internal heads between the waterbodies, per branch (0: the end as
    // above): the segment of another branch that its upstream or downstream
    // field names.
    std::vector<int> up_head, down_head;
    // Per waterbody, the thickness of all its layers (empty or 0: that of
    // `shape`). A waterbody of other layers has its grid raised or lowered
    // so that the top of its layer 2, and so its surface, lies level with
    // the first waterbody's.
    std::vector<double> wb_layer_thickness;
    // Per branch, the direction of its segments in radians (empty: 0).
    std::vector<double> orientation;
    // Horizontal eddy viscosity and diffusivity of every waterbody, m2/s.
    double horizontal_viscosity = 1.0;
};
HydroDeck write_flow_deck(const std::filesystem::path& dir, const FlowPlan& plan);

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
    bool heat_exchange = false;  // surface heat exchange by the equilibrium temperature, sun and weather
};
// With `quality` on, the constituents it gives run too, every inflow
// carrying those it marks.
HydroDeck write_bench_deck(const std::filesystem::path& dir, const BenchPlan& plan, const DeckQuality& quality = {});

// One dated record of a vector-plot file: the surface deviation (times the
// slope factor of the waterbody's first branch) of every segment of the
// waterbody (first_segment .. last_segment of the deck), and the layer
// elevations, U and W of layers KT .. NLAYER of every segment.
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
