// Decks for the tests of the hydraulic elements: two flat, closed basins
// (waterbodies of one branch each, 5 segments of 200 m, 10 layers of 1 m,
// 20 m wide, the surface 0.05 m below the top of layer 2), joined by
// nothing but the elements the plan names. Every element joins the middle
// segment of basin 1 (its first end) to the middle segment of basin 2 (its
// second end) and takes and gives its water as a tributary and a lateral
// withdrawal; the gate opening is that of the deck's gate series.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "hydro_decks.h"

namespace zv::test {

struct DeckPump {
    bool from_first = true;  // basin 1 to basin 2; false: basin 2 to basin 1
    double first_day = 1.0, end_day = 2.0;
    double on_level = 0.0, off_level = 0.0;  // m
    double flow = 0.1;                       // m3/s
    // The intake at the last segment of its basin under the end word
    // "    DOWN" (an outlet structure there) rather than mid-basin.
    bool at_outlet = false;
    // The water delivered to the first segment of the other basin (joining
    // its upstream inflow) rather than mid-basin.
    bool into_first_segment = false;
};

struct DeckPipe {
    double diameter = 0.5, length = 20.0;
    double invert_above_bed = 0.5;  // m, at the first end
    double drop = 0.0;              // m, of the second end's invert below the first's
    double manning = 0.013, loss = 1.5;
    bool outfall = false;  // no second end: the water leaves the model
};

// The elevations of the pipe, the pump intake and the crest and sill are
// given for the default bed (kBasinBed) and move with the plan's bed.
// Free laws only: a spillway Q = a (h)^b over the crest, a gate
// Q = a h^b B^g over the sill (h the head over the tail water once it
// covers the crest or sill).
struct DeckSpillway {
    double crest = 0.0;  // m
    double coef = 0.5, exponent = 1.5;
    bool outfall = false;
    bool at_outlet = false;  // at the last segment of basin 1 under "    DOWN": an outlet structure
};
struct DeckGate {
    double sill = 0.0;  // m
    double coef = 0.5, head_exponent = 0.5, opening_exponent = 1.0;
    bool outfall = false;
};

struct ElementPlan {
    RunSpan run{.days = 0.3, .step_max = 60.0, .vector_interval = 0.0};
    double bed = 100.0;  // m, bed of both basins; the surface starts 9.95 m above it
    std::vector<DeckPump> pumps;
    std::optional<DeckPipe> pipe;
    std::optional<DeckSpillway> spillway;
    std::optional<DeckGate> gate;
    std::function<void(DeckPlan&)> more;  // further changes to the control plan
};

inline constexpr double kBasinBed = 100.0;       // m, the default bed
inline constexpr double kBasinSurface = 109.95;  // m, initial surface of both basins on that bed
inline constexpr int kBasinSegments = 5;
inline constexpr double kBasinArea = 5 * 200.0 * 20.0;  // m2 of surface of each basin

HydroDeck write_element_deck(const std::filesystem::path& dir, const ElementPlan& plan);

// The middle segment of basin w (1 or 2).
int element_segment(const HydroDeck& d, int w);

}  // namespace zv::test
