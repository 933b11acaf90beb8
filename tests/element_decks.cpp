/*
 * Builds the input deck of a two-waterbody case in which pumps and at most one pipe, spillway and
 * gate link the two basins or discharge out of them. The basin shape and run settings go into a
 * FlowPlan, and the elements are added through its control_changes callback, which edits the
 * DeckPlan when the deck is written by write_flow_deck.
 */
#include "element_decks.h"

#include <string>

namespace zv::test {

int element_segment(const HydroDeck& d, int w) { return d.branch_first_segment(w) + kBasinSegments / 2; }

HydroDeck write_element_deck(const std::filesystem::path& dir, const ElementPlan& plan) {
    FlowPlan p;
    p.shape.segments = kBasinSegments;
    p.shape.segment_length = 200.0;
    p.shape.width = 20.0;
    p.shape.bottom_elevation = plan.bed;
    // Pump levels, spillway crest and gate sill are given for a bed at kBasinBed; adding this
    // offset keeps their height above the bed when plan.bed differs.
    const double shift = plan.bed - kBasinBed;
    p.run = plan.run;
    p.waterbodies = 2;
    p.surface_depth = 0.05;
    // Segments as the deck numbers them: each branch has its two boundary segments.
    const int s1 = 2 + kBasinSegments / 2;
    // Skips the whole first branch, boundaries included: with 10 active segments s1 is 7 and s2 is
    // 12 + 2 + 5 = 19.
    const int s2 = (kBasinSegments + 2) + 2 + kBasinSegments / 2;
    // Captures plan by reference, so the callback must not run after the caller's plan is gone.
    p.control_changes = [&plan, s1, s2, shift](DeckPlan& d) {
        d.NFAMU = static_cast<int>(plan.pumps.size());
        d.NFAMP = plan.pipe ? 1 : 0;
        d.NFAMS = plan.spillway ? 1 : 0;
        d.NFAMG = plan.gate ? 1 : 0;
        for (int j = 1; j <= d.NFAMU; ++j) {
            const DeckPump& u = plan.pumps[static_cast<std::size_t>(j - 1)];
            const int from = u.from_first ? 1 : 2, to = 3 - from;
            // First active segment by waterbody number; entry 0 is only padding so that 1 and 2
            // index directly.
            const int first_of[] = {0, 2, kBasinSegments + 4};
            d.set("CR043_1", {j}, u.at_outlet ? first_of[from] + kBasinSegments - 1 : (from == 1 ? s1 : s2));
            d.set("CR043_2", {j}, u.into_first_segment ? first_of[to] : (to == 1 ? s1 : s2));
            if (u.at_outlet) d.set("PUMP_END_WORD", {j}, "    DOWN");
            d.set("CR043_3", {j}, plan.bed + 5.0);
            d.set("CR043_4", {j}, u.first_day);
            d.set("CR043_5", {j}, u.end_day);
            d.set("CR043_6", {j}, u.on_level + shift);
            d.set("CR043_7", {j}, u.off_level + shift);
            d.set("CR043_8", {j}, u.flow);
        }
        if (plan.pipe) {
            const DeckPipe& c = *plan.pipe;
            d.set("CR031_1", {1}, s1);
            d.set("CR031_2", {1}, c.outfall ? 0 : s2);
            d.set("CR031_3", {1}, plan.bed + c.invert_above_bed);
            // Pipe inverts are measured from the bed, so they take plan.bed and not shift; a
            // positive drop puts the second end lower.
            d.set("CR031_4", {1}, plan.bed + c.invert_above_bed - c.drop);
            d.set("CR031_5", {1}, c.diameter);
            d.set("CR031_6", {1}, c.length);
            d.set("CR031_7", {1}, c.manning);
            d.set("CR031_8", {1}, c.loss);
        }
        if (plan.spillway) {
            const DeckSpillway& s = *plan.spillway;
            d.set("CR034_1", {1}, s.at_outlet ? 2 + kBasinSegments - 1 : s1);
            if (s.at_outlet) d.set("SPILLWAY_END_WORD", {1}, "    DOWN");
            // Segment 0 as the receiving end stands for an outfall, with no second basin.
            d.set("CR034_2", {1}, s.outfall ? 0 : s2);
            d.set("CR034_3", {1}, s.crest + shift);
            d.set("CR034_4", {1}, s.coef);
            d.set("CR034_5", {1}, s.exponent);
            d.set("CR034_6", {1}, 0.0);
            d.set("CR034_7", {1}, 0.0);
        }
        if (plan.gate) {
            const DeckGate& g = *plan.gate;
            d.set("CR038_1", {1}, s1);
            d.set("CR038_2", {1}, g.outfall ? 0 : s2);
            d.set("CR038_3", {1}, g.sill + shift);
            d.set("CR038_4", {1}, g.coef);
            d.set("CR038_5", {1}, g.head_exponent);
            d.set("CR038_6", {1}, g.opening_exponent);
            d.set("CR038_7", {1}, 0.0);
            d.set("CR038_8", {1}, 0.0);
            d.set("CR038_9", {1}, 0.0);
            d.set("CR039_1", {1}, 0.0);
        }
        // Runs last, so it sees the counts and element values set above.
        if (plan.more) plan.more(d);
    };
    return write_flow_deck(dir, p);
}

}  // namespace zv::test
