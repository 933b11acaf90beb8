// Unit numbers of the input and output files.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/unit_numbers.h"

namespace {

using zv::Model;

// Builds a model in two stages. The station and withdrawal-output counts are set after
// prepare_storage and before assign_output_units, so the output numbering continues from where the
// input units stopped and sees the requested counts.
std::unique_ptr<Model> numbered(int nw, int nts, int nwo) {
    auto m = std::make_unique<Model>();
    m->dim.NWBODY = nw;
    m->dim.NBRANCH = 1;
    m->dim.NSEGMENT = 4;
    m->dim.NLAYER = 3;
    m->dim.NDATEMAX = 1;
    zv::prepare_storage(*m);  // gives the input units
    m->dim.NTIMESERIES = nts;
    m->dim.NWITHDRAWAL_OUT = nwo;
    zv::assign_output_units(*m);
    return m;
}

// Every unit the counter handed out, in the order of the tables.
std::vector<int> all_units(const Model& m) {
    // Collects 3 units per waterbody, one for the graph file, 7 per waterbody from the output
    // table, one per station and 4 per segment. For one waterbody and 100 segments that is 3 + 1 +
    // 7 + 400 = 411 units.
    std::vector<int> u;
    for (int w = 1; w <= m.dim.NWBODY; ++w)
        u.insert(u.end(), {m.out.WB_INPUT_UNITS(w), m.out.VERTICAL_PROFILE_UNITS(w),
                           m.out.LONGITUDINAL_PROFILE_UNITS(w)});
    u.push_back(m.out.GRAPH_UNIT);
    for (int v : m.out.WB_OUTPUT_UNITS) u.push_back(v);
    for (int v : m.out.TIMESERIES_UNITS) u.push_back(v);
    for (int j = 1; j <= m.dim.NWITHDRAWAL_OUT; ++j)
        for (int c = 1; c <= 4; ++c) u.push_back(m.out.SEG_OUTPUT_UNITS(j, c));
    return u;
}

// One row of expected numbers. With 2 waterbodies, 3 stations and 2 segments the inputs take 2 x 3
// + 1 = 7 units (40-46), the table 14 (47-60), the stations 3 (61-63) and the segments 8 (64-71),
// which leaves 72 as the next unit.
struct UnitCase {
    int nw, nts, nwo;
    std::vector<int> input;    // bathymetry, vertical, longitudinal per waterbody; then graph.npt
    std::vector<int> columns;  // WB_OUTPUT_UNITS(w, c), c = 1..7, w fastest
    std::vector<int> stations;
    std::vector<int> segments;  // SEG_OUTPUT_UNITS(j, c), c fastest
    int next;                   // first unit of the time-varying input files
};

class UnitNumbering : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitNumbering, FollowsTheFixedOrderOfTheFiles) {
    const UnitCase& t = GetParam();
    auto m = numbered(t.nw, t.nts, t.nwo);
    std::vector<int> input;
    for (int w = 1; w <= t.nw; ++w)
        input.insert(input.end(), {m->out.WB_INPUT_UNITS(w), m->out.VERTICAL_PROFILE_UNITS(w),
                                   m->out.LONGITUDINAL_PROFILE_UNITS(w)});
    input.push_back(m->out.GRAPH_UNIT);
    EXPECT_EQ(input, t.input);
    std::vector<int> columns;
    // The file kind is the outer loop, so all waterbodies of one kind are numbered before the next
    // kind begins. Swapping the loops would no longer match the expected list.
    for (int c = 1; c <= 7; ++c)
        for (int w = 1; w <= t.nw; ++w) columns.push_back(m->out.WB_OUTPUT_UNITS(w, c));
    EXPECT_EQ(columns, t.columns);
    EXPECT_EQ(std::vector<int>(m->out.TIMESERIES_UNITS.begin(), m->out.TIMESERIES_UNITS.end()),
              t.stations);
    std::vector<int> segments;
    // Here the order is the other way round: the four files of one segment have consecutive units
    // before the next segment starts.
    for (int j = 1; j <= t.nwo; ++j)
        for (int c = 1; c <= 4; ++c) segments.push_back(m->out.SEG_OUTPUT_UNITS(j, c));
    EXPECT_EQ(segments, t.segments);
    EXPECT_EQ(m->out.NEXT_UNIT, t.next);
    // The views of the unit table show its columns.
    EXPECT_EQ(m->out.SNAPSHOT_UNIT(1), t.columns[0]);
    // FLUX_UNIT is column 6, whose last waterbody is element 5 nw + nw - 1 counted from zero. For
    // two waterbodies that is element 11, unit 58.
    EXPECT_EQ(m->out.FLUX_UNIT(t.nw), t.columns[6 * t.nw - 1]);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, UnitNumbering,
    ::testing::Values(
        UnitCase{1, 0, 0, {40, 41, 42, 43}, {44, 45, 46, 47, 48, 49, 50}, {}, {}, 51},
        UnitCase{2,
                 3,
                 2,
                 {40, 41, 42, 43, 44, 45, 46},
                 {47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60},
                 {61, 62, 63},
                 {64, 65, 66, 67, 68, 69, 70, 71},
                 72},
        UnitCase{3, 1, 0, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49},
                 {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70},
                 {71}, {}, 72}),
    [](const ::testing::TestParamInfo<UnitCase>& info) {
        // The three counts form the test name, so each row needs its own combination:
        // parameterised test names must be unique.
        const UnitCase& c = info.param;
        return "waterbodies" + std::to_string(c.nw) + "_stations" + std::to_string(c.nts) +
               "_segments" + std::to_string(c.nwo);
    });

// Below the first fixed unit above 40 the numbers follow the closed forms.
TEST(UnitNumbering, SmallCountsFollowTheClosedForms) {
    // The largest combination, 9 waterbodies, 7 stations and 5 segments, ends with next unit 41 +
    // 90 + 7 + 20 = 158. This is well below 391, so no number is skipped and plain arithmetic
    // holds.
    for (int nw : {1, 4, 9})
        for (int nts : {0, 2, 7})
            for (int nwo : {0, 1, 5}) {
                auto m = numbered(nw, nts, nwo);
                const int W = nw, T = nts;
                for (int w = 1; w <= W; ++w) {
                    EXPECT_EQ(m->out.WB_INPUT_UNITS(w), 40 + 3 * (w - 1));
                    EXPECT_EQ(m->out.VERTICAL_PROFILE_UNITS(w), 41 + 3 * (w - 1));
                    EXPECT_EQ(m->out.LONGITUDINAL_PROFILE_UNITS(w), 42 + 3 * (w - 1));
                    // The table starts after 3 W input units and the graph unit. For W = 4, file
                    // kind 3 and waterbody 2 the unit is 41 + 12 + 8 + 1 = 62.
                    for (int c = 1; c <= 7; ++c)
                        EXPECT_EQ(m->out.WB_OUTPUT_UNITS(w, c), 41 + 3 * W + (c - 1) * W + (w - 1));
                }
                EXPECT_EQ(m->out.GRAPH_UNIT, 40 + 3 * W);
                // 3 W inputs, one graph unit and 7 W table entries come before the stations, hence
                // 41 + 10 W.
                for (int j = 1; j <= T; ++j) EXPECT_EQ(m->out.TIMESERIES_UNITS(j), 41 + 10 * W + j - 1);
                for (int j = 1; j <= nwo; ++j)
                    for (int c = 1; c <= 4; ++c)
                        EXPECT_EQ(m->out.SEG_OUTPUT_UNITS(j, c), 41 + 10 * W + T + 4 * (j - 1) + c - 1);
                EXPECT_EQ(m->out.NEXT_UNIT, 41 + 10 * W + T + 4 * nwo);
            }
}

// Counts large enough to reach the culvert warning unit and the daily
// temperature units: the counter steps over them and no two files share a unit.
TEST(UnitNumbering, LargeCountsStepOverTheFixedUnits) {
    struct Large {
        int nw, nts, nwo;
    };
    // The first set of counts passes 391 only; the other three also run past 990 to 992.
    for (Large c : {Large{1, 0, 100}, Large{100, 0, 0}, Large{2, 400, 200}, Large{60, 250, 30}}) {
        auto m = numbered(c.nw, c.nts, c.nwo);
        const std::vector<int> units = all_units(*m);
        const std::set<int> distinct(units.begin(), units.end());
        EXPECT_EQ(distinct.size(), units.size());
        for (int u : units) EXPECT_FALSE(zv::is_fixed_unit(u)) << u;
        EXPECT_EQ(*distinct.begin(), 40);
        // A last unit above 391 has stepped over one fixed unit, and one above 992 over three
        // more. Without this correction the run of numbers from 40 would seem to have gaps. For
        // 411 units with one skipped, the last is 40 + 411 - 1 + 1 = 451.
        const int fixed_passed = (*distinct.rbegin() > 391) + (*distinct.rbegin() > 992 ? 3 : 0);
        EXPECT_EQ(*distinct.rbegin(), 40 + int(units.size()) - 1 + fixed_passed);
        EXPECT_EQ(m->out.NEXT_UNIT, *distinct.rbegin() + 1);
    }
    // One waterbody and 100 withdrawal-output segments: segment 86 would start at 391.
    auto m = numbered(1, 0, 100);
    // Segment j would start at 51 + 4 (j - 1), so segment 85 takes 387 to 390 and is the last one
    // that the skip does not move.
    EXPECT_EQ(m->out.SEG_OUTPUT_UNITS(85, 4), 390);
    EXPECT_EQ(m->out.SEG_OUTPUT_UNITS(86, 1), 392);
    EXPECT_EQ(m->out.NEXT_UNIT, 452);
}

// Each row starts the counter somewhere and asks for as many units as it lists. Starting at 989
// gives 989, then 993 because 990 to 992 are fixed, and leaves the counter at 994.
TEST(UnitNumbering, NextFreeUnitSkipsEveryFixedUnit) {
    const struct {
        int start;
        std::vector<int> handed_out;
        int after;
    } cases[] = {{40, {40, 41, 42}, 43},
                 {389, {389, 390, 392, 393}, 394},
                 {391, {392}, 393},
                 {989, {989, 993}, 994},
                 {10, {12, 13}, 14},
                 {30, {30, 34}, 35}};
    for (const auto& c : cases) {
        std::int32_t next = c.start;
        std::vector<int> got;
        // The call both returns a unit and advances next, so the sequence depends on keeping the
        // same variable through the loop.
        for (std::size_t k = 0; k < c.handed_out.size(); ++k) got.push_back(zv::next_free_unit(next));
        EXPECT_EQ(got, c.handed_out) << "from " << c.start;
        EXPECT_EQ(next, c.after) << "from " << c.start;
    }
    for (int u : {10, 11, 31, 32, 33, 391, 990, 991, 992}) EXPECT_TRUE(zv::is_fixed_unit(u));
    // These are the neighbours of the fixed units, which catch a range that is one too wide.
    for (int u : {12, 30, 34, 40, 390, 392, 989, 993}) EXPECT_FALSE(zv::is_fixed_unit(u));
}

}  // namespace
