// Pumps, pipes, spillways and gates in a pass: each element with flow becomes
// an extra outlet structure or lateral withdrawal where it takes water and an
// addition to a branch's upstream inflow or an extra tributary where it gives
// it, appended after the points that reset_element_points leaves.
#pragma once

#include <cstdint>

#include "driver/core/text.h"

namespace zv {

struct Model;

// The placement record of one end of an element: how its water enters
// (word, upper and lower elevation) and the layers it may be drawn from.
struct EndRecord {
    Text<8> word;
    double upper = 0.0, lower = 0.0;
    std::int32_t top = 0, bottom = 0;
};

// A pump's operating record: the days it may run, its two switching levels
// and its flow.
struct PumpRecord {
    double first_day = 0.0, end_day = 0.0;
    double on_level = 0.0;   // the intake level must reach it
    double off_level = 0.0;  // and stand above it
    double flow = 0.0;
};

// Surface at the intake: the centre surface, lowered by half the segment's
// drop (segment_drop = slope drop x length) for an intake at the downstream
// face, 0 otherwise.
double pump_intake_level(double surface_layer_top, double z, double slope_factor, double segment_drop);

// A pump runs on a day within first_day <= jday < end_day, with a positive
// flow, when its intake level lies above the off level and at or above the
// on level. Nothing is remembered from one pass to the next.
bool pump_runs(const PumpRecord& p, double jday, double level);

// The element families in their order (pumps, pipes, spillways, gates); the
// pipes first save the culvert state, which a rejected step restores.
// Forward flow leaves the first end as an extra outlet structure (end word
// "    DOWN" at the last segment of a branch without a downstream head) or an
// extra lateral withdrawal, and joins the second end as an addition to the
// upstream inflow of its branch or as an extra tributary; reverse flow always
// leaves the second end as a withdrawal and enters the first as a tributary.
// Spillway and gate water passes the gas transfer of its element.
void element_family_points(Model& m);

// Start-up checks of the element records: a pipe of zero length, an invert
// drop larger than the length, a negative diameter, or a weir-aeration ratio
// of 0 or less end the run naming the control record and the element. Any
// element with a second end may give water as a tributary, so tributaries
// are switched on for it.
void check_element_records(Model& m);

}  // namespace zv
