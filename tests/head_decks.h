// Decks of two waterbodies in series joined by an internal head, for the
// tests of the head interface: each waterbody one flat basin of one branch
// (tests/hydro_decks.h), the second with thinner layers, its grid raised so
// that both surfaces start level. Water enters the upstream end of the
// first branch and leaves the second through an outlet at its bottom; it
// crosses from the first waterbody to the second either through the
// second branch's upstream head (naming the last segment of the first
// branch, a wall downstream) or through the first branch's downstream head
// (naming the first segment of the second branch, which takes no inflow of
// its own).
#pragma once

#include <filesystem>

#include "hydro_decks.h"

namespace zv::test {

enum class SeriesJoin { upstream_head, downstream_head };

struct SeriesPlan {
    BasinShape shape{.segments = 10, .layers = 10, .segment_length = 500.0, .width = 50.0, .layer_thickness = 1.0};
    RunSpan run{.days = 0.5, .step_max = 60.0, .vector_interval = 0.0};
    SeriesJoin join = SeriesJoin::upstream_head;
    double second_thickness = 0.5;  // m, of the layers of the second waterbody
    double surface_depth = 0.05;    // m below the top of layer 2
    double inflow = 1.0;            // m3/s into the first branch
    double outflow = 1.0;           // m3/s through the outlet of the second
    double temperature = 10.0;      // C, of the water of both waterbodies
    double inflow_temperature = 10.0;
    double angle = 0.0;                   // radians: direction of the first branch's segments; the second's is 0
    double horizontal_diffusivity = 1.0;  // m2/s, and the horizontal eddy viscosity
    DeckQuality quality;                  // constituents of both waterbodies and their inflows
    ControlChanges control_changes;       // applied last to the control plan
};

// The deck of the plan; the outlet draws from the lowest water layer of the
// second branch's last segment, a quarter of a layer above its bed.
HydroDeck write_series_deck(const std::filesystem::path& dir, const SeriesPlan& plan);

// Segments of the deck's two branches (active segments, 1-based over the grid).
inline int series_first(const SeriesPlan& p, int b) { return (b - 1) * (p.shape.segments + 2) + 2; }
inline int series_last(const SeriesPlan& p, int b) { return series_first(p, b) + p.shape.segments - 1; }

}  // namespace zv::test
