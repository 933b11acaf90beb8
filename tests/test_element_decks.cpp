// Hydraulic elements in running models: two closed basins joined only by
// pumps, a pipe, a spillway or a gate, stepped in the test's own process so
// that every accepted step can be read. The basins are separate waterbodies
// of one branch each; nothing else moves water, so the total volume of the
// two must stay what it was, and each element's flow must be that of its
// rule at the levels the step started from.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <array>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "element_decks.h"
#include "inputs/input_series.h"
#include "input_file_writers.h"
#include "series_file_writers.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

std::unique_ptr<Model> start(const TempDir& dir) {
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<Model>();
    start_up(*m);
    return m;
}

void run_steps(const TempDir& dir, const std::function<void(const Model&, double)>& after_step,
               const std::function<void(const Model&)>& at_start = {}) {
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<Model>();
    start_up(*m);
    if (at_start) at_start(*m);
    while (!m->run.RUN_FINISHED) {
        const double before = m->run.ELAPSED_SEC;
        time_step(*m);
        after_step(*m, m->run.ELAPSED_SEC - before);
    }
}

// Surface of segment i of branch jb (waterbody jb).
double level(const Model& m, int jb, int i) {
    const Grid& g = m.grid;
    return g.LAYER_ELEVATION(g.KTWB(jb), i) - m.hyd.Z(i) * g.BR_SLOPE_FACTOR(jb);
}

// Mean surface of the active segments of branch jb.
double mean_level(const Model& m, int jb) {
    const Grid& g = m.grid;
    double s = 0.0;
    for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) s += level(m, jb, i);
    return s / (g.BR_LAST_SEG(jb) - g.CUS(jb) + 1);
}

// Water gained by branch jb since the surface deviations z0, summed from the
// differences of Z (the surface stays inside layer 2 of constant width).
double volume_gain(const Model& m, int jb, const std::vector<double>& z0) {
    const Grid& g = m.grid;
    const int kt = g.KTWB(jb);
    double v = 0.0;
    for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i)
        v += g.SEG_LENGTH(i) * g.CELL_WIDTH(kt, i) * (z0[static_cast<std::size_t>(i)] - m.hyd.Z(i));
    return v;
}

std::vector<double> surface_of(const Model& m) {
    std::vector<double> z = {0.0};
    z.insert(z.end(), m.hyd.Z.begin(), m.hyd.Z.end());
    return z;
}

// The water of branch jb: the surface cells and the cells below them down
// to the bed of every active segment, whatever layers the surface has moved
// through.
double branch_volume(const Model& m, int jb) {
    const Grid& g = m.grid;
    int jw = 1;
    while (g.WB_LAST_BRANCH(jw) < jb) ++jw;
    const int kt = g.KTWB(jw);
    double v = 0.0;
    for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
        double a = g.SURFACE_AREA_NEW(i);
        for (int k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k) a += g.CELL_AREA(k, i);
        v += g.SEG_LENGTH(i) * a;
    }
    return v;
}

// A pump draining basin 1 into basin 2 runs exactly on the steps whose
// intake level (at the start of the step) stands above its off level and
// at or above its on level; it stops once basin 1 has fallen to the higher
// of the two, and what it takes from basin 1 arrives in basin 2.
TEST(ElementDecks, PumpRunsBetweenItsLevelsAndMovesItsFlow) {
    struct Case {
        const char* what;
        double on, off;
    };
    const Case cases[] = {{"on level the higher", kBasinSurface - 0.01, kBasinSurface - 0.03},
                          {"off level the higher", kBasinSurface - 0.03, kBasinSurface - 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementPlan plan;
        plan.run.days = 0.2;
        plan.pumps = {DeckPump{.on_level = c.on, .off_level = c.off, .flow = 0.1}};
        TempDir dir;
        const HydroDeck d = write_element_deck(dir.path(), plan);
        const int s1 = element_segment(d, 1);
        std::vector<double> z0;
        double intake = 0.0, pumped = 0.0;
        int on_steps = 0, off_steps = 0;
        double worst = 0.0;
        run_steps(
            dir,
            [&](const Model& m, double dlt) {
                const bool ran = m.bnd.NOUTFLOW_ACTIVE == 1;
                EXPECT_EQ(ran, intake > c.off && intake >= c.on) << "day " << m.run.JDAY << " level " << intake;
                if (ran) {
                    EXPECT_EQ(m.bnd.QWD(1), 0.1);
                    pumped += 0.1 * dlt;
                    ++on_steps;
                } else {
                    ++off_steps;
                }
                intake = level(m, 1, s1);
                const double out = -volume_gain(m, 1, z0), in = volume_gain(m, 2, z0);
                if (pumped > 0.0) {
                    worst = std::max(worst, std::abs(out - pumped) / pumped);
                    worst = std::max(worst, std::abs(in - pumped) / pumped);
                }
            },
            [&](const Model& m) {
                z0 = surface_of(m);
                intake = level(m, 1, s1);
                EXPECT_NEAR(intake, kBasinSurface, 1e-9);
            });
        EXPECT_GT(on_steps, 10);
        EXPECT_GT(off_steps, 10);
        EXPECT_LE(worst, 1e-12);
        // About 0.01 m over 20000 m2 went across before the higher level stopped it.
        EXPECT_NEAR(pumped, 0.01 * kBasinArea, 60.0);
    }
}

// A pump placed as an outlet structure at the downstream end of basin 1
// (end word "    DOWN" at its last segment), delivering mid-basin as a
// tributary or to the first segment of basin 2, where it joins the
// branch's upstream inflow: the branch outflow and the receiving inflow are
// the pump's flow, and the water of the two basins stays what it was.
TEST(ElementDecks, PumpAsAnOutletStructureFeedsTheOtherBasin) {
    for (bool into_first : {false, true}) {
        SCOPED_TRACE(into_first ? "into the first segment" : "mid-basin");
        ElementPlan plan;
        plan.run.days = 0.1;
        plan.pumps = {DeckPump{.flow = 0.1, .at_outlet = true, .into_first_segment = into_first}};
        TempDir dir;
        write_element_deck(dir.path(), plan);
        std::vector<double> z0;
        double pumped = 0.0, worst = 0.0;
        run_steps(
            dir,
            [&](const Model& m, double dlt) {
                EXPECT_EQ(m.elem.NSTR_ACTIVE(1), 1);
                EXPECT_EQ(m.bnd.NOUTFLOW_ACTIVE, 0);
                EXPECT_NEAR(m.bnd.QOUT_TOTAL(1), 0.1, 1e-15);
                EXPECT_EQ(m.bnd.NINFLOW_ACTIVE, into_first ? 0 : 1);
                if (into_first) {
                    EXPECT_NEAR(m.bnd.BR_STRUCTURE_INFLOW(2), 0.1, 1e-15);
                    EXPECT_EQ(m.bnd.QIN(2), m.bnd.BR_STRUCTURE_INFLOW(2));
                }
                pumped += 0.1 * dlt;
                worst = std::max(worst, std::abs(volume_gain(m, 1, z0) + pumped) / pumped);
                worst = std::max(worst, std::abs(volume_gain(m, 2, z0) - pumped) / pumped);
            },
            [&](const Model& m) {
                ASSERT_EQ(m.dim.NSTRUCTURE, 1);
                z0 = surface_of(m);
            });
        EXPECT_LE(worst, 1e-12);
    }
}

// A pump lifts basin 2 above basin 1 for an hour; the pipe between their
// middle segments then brings the two levels together, moving back what the
// pump moved, with the total volume unchanged.
TEST(ElementDecks, PipeBetweenTwoBasinsEqualisesTheirLevels) {
    ElementPlan plan;
    plan.run.days = 0.5;
    plan.pumps = {DeckPump{.first_day = 1.0, .end_day = 1.0 + 1.0 / 24.0, .on_level = 0.0, .off_level = 0.0,
                           .flow = 0.2}};
    plan.pipe = DeckPipe{};
    TempDir dir;
    write_element_deck(dir.path(), plan);
    std::vector<double> z0;
    double largest = 0.0, moved = 0.0, worst = 0.0, last = 0.0;
    bool reversed = false;
    run_steps(
        dir,
        [&](const Model& m, double dlt) {
            const double q = m.elem.CULVERT_FLOW(1);
            ASSERT_TRUE(std::isfinite(q));
            if (q < 0.0) reversed = true;
            moved += std::abs(q) * dlt + (m.bnd.NOUTFLOW_ACTIVE == 2 ? 0.2 * dlt : 0.0);
            const double diff = mean_level(m, 2) - mean_level(m, 1);
            largest = std::max(largest, diff);
            last = diff;
            const double total = volume_gain(m, 1, z0) + volume_gain(m, 2, z0);
            if (moved > 0.0) worst = std::max(worst, std::abs(total) / moved);
        },
        [&](const Model& m) { z0 = surface_of(m); });
    EXPECT_TRUE(reversed) << "the pipe runs from basin 2 back to basin 1";
    EXPECT_GT(largest, 0.01);
    EXPECT_LT(std::abs(last), 0.02 * largest) << "levels after half a day, largest difference " << largest;
    EXPECT_LE(worst, 1e-12);
}

// Two pumps raise basin 2 above basin 1 and then basin 1 above basin 2. A
// spillway and a gate join the basins with crest and sill below the water:
// their flows are those of their free laws at the levels each step started
// from, Q = a sign(h) |h|^b (x B for the gate, B its opening), h = HU - HD; they
// run from the higher basin to the lower and turn when the levels do, and
// the total volume stays put.
TEST(ElementDecks, GateAndSpillwayPassTheFlowOfTheirLaws) {
    ElementPlan plan;
    plan.run.days = 0.25;
    plan.pumps = {DeckPump{.from_first = true, .first_day = 1.0, .end_day = 1.05, .flow = 0.2},
                  DeckPump{.from_first = false, .first_day = 1.05, .end_day = 1.15, .flow = 0.2}};
    plan.spillway = DeckSpillway{.crest = kBasinBed + 1.0, .coef = 0.5, .exponent = 1.5};
    plan.gate = DeckGate{.sill = kBasinBed + 1.0, .coef = 0.3, .head_exponent = 0.5, .opening_exponent = 1.0};
    TempDir dir;
    const HydroDeck d = write_element_deck(dir.path(), plan);
    const int s1 = element_segment(d, 1), s2 = element_segment(d, 2);
    std::vector<double> z0;
    double hu = 0.0, hd = 0.0, moved = 0.0, worst = 0.0;
    int forward = 0, backward = 0;
    run_steps(
        dir,
        [&](const Model& m, double dlt) {
            const double h = hu - hd;
            const double sign = h < 0.0 ? -1.0 : 1.0;
            const double spill = 0.5 * sign * std::pow(std::abs(h), 1.5);
            const double opening = m.elem.GATE_SERIES(1);  // the series' opening of the step
            EXPECT_GT(opening, 0.0);
            const double gate = 0.3 * sign * std::pow(std::abs(h), 0.5) * opening;
            EXPECT_NEAR(m.elem.SPILLWAY_FLOW(1), spill, 1e-12 * std::abs(spill) + 1e-300) << m.run.JDAY;
            EXPECT_NEAR(m.elem.GATE_FLOW(1), gate, 1e-12 * std::abs(gate) + 1e-300) << m.run.JDAY;
            if (h > 1e-4) ++forward;
            if (h < -1e-4) ++backward;
            moved += (std::abs(m.elem.SPILLWAY_FLOW(1)) + std::abs(m.elem.GATE_FLOW(1)) + 0.2) * dlt;
            worst = std::max(worst, std::abs(volume_gain(m, 1, z0) + volume_gain(m, 2, z0)) / moved);
            hu = level(m, 1, s1);
            hd = level(m, 2, s2);
        },
        [&](const Model& m) {
            z0 = surface_of(m);
            hu = level(m, 1, s1);
            hd = level(m, 2, s2);
        });
    EXPECT_GT(forward, 10);
    EXPECT_GT(backward, 10);
    EXPECT_LE(worst, 1e-12);
}

// The first step of a run with a pipe, rejected once while the culvert makes
// its first solve (a velocity of 10 m/s forced into the first attempt), is
// repeated with the shorter step from the culvert state before the attempt:
// no NaN, and the state after the step has the same bits as that of a run
// started with the shorter step.
double g_repeat_dlt = 0.0;
int g_attempts = 0;
void attempt_rejected_once(Model& m) {
    step_attempt(m);
    if (++g_attempts == 1) {
        m.hyd.U(m.grid.KTWB(1), m.grid.CUS(1)) = 10.0;
    } else {
        g_repeat_dlt = m.run.DLT;
    }
}

TEST(ElementDecks, RejectedFirstStepWithAPipeRepeatsFromTheSavedCulvert) {
    ElementPlan plan;
    plan.run.days = 0.1;
    plan.pumps = {DeckPump{.flow = 0.2}};
    plan.pipe = DeckPipe{};
    TempDir dir;
    write_element_deck(dir.path(), plan);

    auto a = start(dir);
    g_attempts = 0;
    {
        ScopedCurrentDir here(dir.path());
        RunControl& r = a->run;
        if (r.JDAY >= r.NEXT_INPUT_DAY) ADVANCE_INPUT_SERIES(*a, r.NEXT_INPUT_DAY);
        INTERPOLATE_INPUT_SERIES(*a);
        step_after_inputs(*a, attempt_rejected_once);
    }
    ASSERT_EQ(a->run.NV, 1);
    ASSERT_GT(g_repeat_dlt, 0.0);
    ASSERT_LT(g_repeat_dlt, 60.0);
    ASSERT_TRUE(std::isfinite(a->elem.CULVERT_FLOW(1)));

    auto b = start(dir);
    b->run.DLT = g_repeat_dlt;
    {
        ScopedCurrentDir here(dir.path());
        time_step(*b);
    }
    ASSERT_EQ(b->run.NV, 0);
    const HydraulicElements &ea = a->elem, &eb = b->elem;
    EXPECT_TRUE(same_bits(ea.CULVERT_FLOW(1), eb.CULVERT_FLOW(1)));
    for (int row = 1; row <= 7; ++row) {
        EXPECT_TRUE(same_bits(ea.CULVERT_DEPTH(row, 1), eb.CULVERT_DEPTH(row, 1))) << row;
        EXPECT_TRUE(same_bits(ea.CULVERT_VELOCITY(row, 1), eb.CULVERT_VELOCITY(row, 1))) << row;
        EXPECT_TRUE(same_bits(ea.CULVERT_VELOCITY_OLD(row, 1), eb.CULVERT_VELOCITY_OLD(row, 1))) << row;
    }
    for (int i = 1; i <= a->dim.NSEGMENT; ++i) {
        EXPECT_TRUE(same_bits(a->hyd.Z(i), b->hyd.Z(i))) << i;
        for (int k = 1; k <= a->dim.NLAYER; ++k) EXPECT_TRUE(same_bits(a->hyd.U(k, i), b->hyd.U(k, i))) << k << " " << i;
    }
    EXPECT_EQ(a->culvert.CULVERT_FIRST(1), false);
    EXPECT_TRUE(same_bits(a->culvert.CULVERT_MAX_SPEED(1), b->culvert.CULVERT_MAX_SPEED(1)));
}

// One element of each family between the two basins: the run ends
// normally, in the test's process (the total volume unchanged) and as the
// program itself.
TEST(ElementDecks, OneOfEachFamilyRunsToNormalTermination) {
    ElementPlan plan;
    plan.run.days = 0.2;
    plan.pumps = {DeckPump{.first_day = 1.0, .end_day = 1.05, .flow = 0.2}};
    plan.pipe = DeckPipe{};
    plan.spillway = DeckSpillway{.crest = kBasinBed + 1.0};
    plan.gate = DeckGate{.sill = kBasinBed + 1.0};
    plan.more = [](DeckPlan& d) {
        d.set("WITHDRAWAL_OUT_WORD", {}, word("ON"));
        d.set("NWITHDRAWAL_OUT", {}, 2);
        d.set("WITHDRAWAL_OUT_SEGS", {1}, 4);
        d.set("WITHDRAWAL_OUT_SEGS", {2}, 11);
        d.set("WITHDRAWAL_OUT_FREQ", {1}, 0.01);
    };
    TempDir dir;
    const HydroDeck d = write_element_deck(dir.path(), plan);
    ASSERT_EQ(element_segment(d, 1), 4);
    ASSERT_EQ(element_segment(d, 2), 11);
    std::vector<double> z0;
    double moved = 0.0, worst = 0.0;
    run_steps(
        dir,
        [&](const Model& m, double dlt) {
            const HydraulicElements& e = m.elem;
            moved += (0.2 + std::abs(e.CULVERT_FLOW(1)) + std::abs(e.SPILLWAY_FLOW(1)) + std::abs(e.GATE_FLOW(1))) * dlt;
            worst = std::max(worst, std::abs(volume_gain(m, 1, z0) + volume_gain(m, 2, z0)) / moved);
        },
        [&](const Model& m) { z0 = surface_of(m); });
    EXPECT_LE(worst, 1e-12);
    std::string console;
    EXPECT_EQ(run_zv(dir, console), 0) << console;
    EXPECT_NE(console.find("Normal termination"), std::string::npos) << console;
    // The withdrawal outputs show the element water leaving each end: the
    // pump's 0.2 m3/s at segment 4 while it runs, the return flow of the
    // pipe, spillway and gate at segment 11 once basin 2 stands higher.
    const auto flows = [&](const char* name) {
        std::istringstream in(dir.get(name));
        std::string line;
        std::vector<std::array<double, 2>> rows;
        for (int n = 0; std::getline(in, line); ++n) {
            if (n < 3) continue;
            std::istringstream cells(line);
            std::array<double, 2> r{};
            if (cells >> r[0] >> r[1]) rows.push_back(r);
        }
        return rows;
    };
    const auto at4 = flows("qwo_4.opt"), at11 = flows("qwo_11.opt");
    ASSERT_EQ(at4.size(), 21u);
    ASSERT_EQ(at11.size(), 21u);
    EXPECT_EQ(at4[0][1], 0.2);
    EXPECT_EQ(at4[10][1], 0.0);
    double largest_return = 0.0;
    for (const auto& r : at11) largest_return = std::max(largest_return, r[1]);
    EXPECT_GE(largest_return, 0.1);
}

// Records that make an element's formulas meaningless stop the run at
// start-up, naming the control record and the element: a pipe of zero
// length, a pipe whose inverts drop more than its length (no barrel angle),
// and a weir-aeration fall of 20 m, where the ratio
// 1 + 0.38 x 20 x (1 - 2.2) x (1 + 0.046 T) is negative for every water
// temperature.
TEST(ElementDecks, MeaninglessElementRecordsStopTheRunAtStartUp) {
    struct Case {
        const char* what;
        std::function<void(ElementPlan&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"zero length", [](ElementPlan& p) { p.pipe = DeckPipe{.length = 0.0}; },
         "Control record R031: pipe 1: the length must be greater than 0"},
        {"drop larger than the length", [](ElementPlan& p) { p.pipe = DeckPipe{.length = 2.0, .drop = 3.0}; },
         "Control record R031: pipe 1: the drop between the inverts is larger than the length"},
        {"weir ratio below 0",
         [](ElementPlan& p) {
             p.spillway = DeckSpillway{.crest = kBasinBed + 1.0};
             p.more = [](DeckPlan& d) {
                 d.set("CR037_1", {1}, word("ON"));
                 d.set("CR037_2", {1}, 3);
                 d.set("CR037_3", {1}, 1.0);
                 d.set("CR037_4", {1}, 1.0);
                 d.set("CR037_5", {1}, 20.0);
             };
         },
         "Control record R037: spillway 1: the weir-aeration ratio is 0 or less"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementPlan plan;
        c.make(plan);
        TempDir dir;
        write_element_deck(dir.path(), plan);
        std::string console;
        EXPECT_NE(run_zv(dir, console), 0) << console;
        EXPECT_NE(console.find(c.message), std::string::npos) << console;
    }
}

// Dissolved oxygen below a spillway. A pump lifts basin 1 above basin 2,
// the spillway returns water from basin 1 to basin 2 as a tributary, and the
// tributary's oxygen is that below the spillway, by hand from the oxygen of
// the water drawn (uniform, 4 g/m3), the temperature (10 C) and the
// saturation SAT = exp(7.7117 - 1.31403 ln(55.93)) x (1 - 2.2573e-5 E)^5.25
// at the surface E of the giving segment:
//   weir aeration, A = B = 1, fall H = 1 m:
//     r = 1 + 0.38 x 0.89 x 1.46 = 1.493772, DO = SAT - (SAT - 4) / r;
//   linear TDG, A = 0, B = 120: DO = 1.2 SAT.
// Either way the water moves toward (or past) saturation, and the
// withdrawal point is marked for the spillway's gas transfer.
TEST(ElementDecks, OxygenBelowASpillwayFollowsItsGasTransferEquation) {
    struct Case {
        const char* what;
        int equation;
        double a, b, c;
        double (*below)(double sat, double up);
        bool at_outlet;
    };
    const auto weir = [](double sat, double up) {
        return sat - (sat - up) / (1.0 + 0.38 * 1.0 * 1.0 * 1.0 * (1.0 - 0.11) * (1.0 + 0.046 * 10.0));
    };
    const auto tdg = [](double sat, double) { return 1.2 * sat; };
    const Case cases[] = {
        {"weir aeration", 3, 1.0, 1.0, 1.0, weir, false},
        {"linear total dissolved gas", 1, 0.0, 120.0, 0.0, tdg, false},
        {"weir aeration at the outlet", 3, 1.0, 1.0, 1.0, weir, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ido = 0;
        ElementPlan plan;
        plan.run.days = 0.1;
        plan.pumps = {DeckPump{.from_first = false, .first_day = 1.0, .end_day = 1.03, .flow = 0.2}};
        plan.spillway = DeckSpillway{.crest = kBasinBed + 1.0, .at_outlet = c.at_outlet};
        plan.more = [&](DeckPlan& d) {
            d.constituents = true;
            if (ido == 0) return;
            d.set("CONST_ACTIVE_SWITCH", {ido}, word("ON"));
            d.set("CONST_INITIAL", {ido, 1}, 4.0);
            d.set("CONST_INITIAL", {ido, 2}, 4.0);
            d.set("CR037_1", {1}, word("ON"));
            d.set("CR037_2", {1}, c.equation);
            d.set("CR037_3", {1}, c.a);
            d.set("CR037_4", {1}, c.b);
            d.set("CR037_5", {1}, c.c);
        };
        TempDir dir;
        write_element_deck(dir.path(), plan);
        ido = start(dir)->idx.IDX_DO;
        ASSERT_GT(ido, 0);
        const HydroDeck d = write_element_deck(dir.path(), plan);
        // The segment that gives the spillway's water.
        const int give = c.at_outlet ? d.branch_last_segment(1) : element_segment(d, 1);
        double e = 0.0;
        int checked = 0;
        // The oxygen of the giving cells at the start of each step: 4 g/m3 at
        // first, then what the water that the pump returns has mixed in.
        std::vector<double> start_do;
        run_steps(
            dir,
            [&](const Model& m, double) {
                ASSERT_EQ(m.con.CONST_ACTIVE_SWITCH(ido), Text<8>("      ON"));
                if (m.elem.SPILLWAY_FLOW(1) > 0.0) {
                    const double pf = std::pow(1.0 - 2.257336343115124e-05 * e, 5.25);
                    const double sat = std::exp(7.7117 - 1.31403 * std::log(10.0 + 45.93)) * pf;
                    double q = 0.0, qc = 0.0;
                    for (int k = 1; k <= m.dim.NLAYER; ++k) {
                        const double qk = c.at_outlet ? m.bnd.QOUT(k, 1) : m.bnd.QSW(k, m.bnd.NOUTFLOW_ACTIVE);
                        q += qk;
                        qc += qk * start_do[static_cast<std::size_t>(k)];
                    }
                    ASSERT_GT(q, 0.0);
                    const double expected = c.below(sat, qc / q);
                    // The spillway's tributary is the last of the pass (the
                    // pump's, while it runs, comes first).
                    const int t = m.bnd.NINFLOW_ACTIVE, n = m.bnd.NOUTFLOW_ACTIVE;
                    EXPECT_NEAR(m.bnd.CTR(ido, t), expected, 1e-12 * expected) << m.run.JDAY;
                    EXPECT_GT(m.bnd.CTR(ido, t), 4.0);
                    if (c.at_outlet) {
                        // The outflow of basin 1 is the spillway's water alone.
                        EXPECT_EQ(m.elem.NSTR_ACTIVE(1), 1);
                        EXPECT_NEAR(m.bnd.BR_OUTFLOW_C(ido, 1), expected, 1e-12 * expected);
                        for (int p = 1; p <= n; ++p) EXPECT_FALSE(m.bnd.SPILLWAY_GAS_AT_WD(p, 1));
                    } else {
                        ASSERT_EQ(t, n);
                        EXPECT_TRUE(m.bnd.SPILLWAY_GAS_AT_WD(n, 1));
                        if (n == 2) {
                            EXPECT_FALSE(m.bnd.SPILLWAY_GAS_AT_WD(1, 1));
                        }
                    }
                    ++checked;
                }
                e = level(m, 1, give);
                for (int k = 1; k <= m.dim.NLAYER; ++k)
                    start_do[static_cast<std::size_t>(k)] = m.con.CONC(k, give, ido);
            },
            [&](const Model& m) {
                e = level(m, 1, give);
                EXPECT_EQ(m.con.CONC(2, give, ido), 4.0);
                start_do.assign(static_cast<std::size_t>(m.dim.NLAYER) + 1, 0.0);
                for (int k = 1; k <= m.dim.NLAYER; ++k)
                    start_do[static_cast<std::size_t>(k)] = m.con.CONC(k, give, ido);
            });
        EXPECT_GT(checked, 10);
    }
}

// A negative gate opening has no flow under the gate laws: the run stops on
// the day the opening is read, naming the gate and the gate file.
TEST(ElementDecks, NegativeGateOpeningStopsTheRun) {
    ElementPlan plan;
    plan.gate = DeckGate{.sill = kBasinBed + 1.0};
    TempDir dir;
    const HydroDeck d = write_element_deck(dir.path(), plan);
    std::string name = d.deck.text("GATE_FILE", {});
    name.erase(name.find_last_not_of(' ') + 1);
    write_gate_file(dir.file(name), {{1.0, {-0.5}}, {3.0, {-0.5}}});
    std::string console;
    EXPECT_NE(run_zv(dir, console), 0) << console;
    EXPECT_NE(console.find("Gate 1: the gate opening on day 1.000 is -.500 m; an opening must not be negative"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("(gate file \"" + name + "\")"), std::string::npos) << console;
}

// Free outfalls in a basin whose bed lies 20 m below datum (surface at
// -10.05 m): a pipe and a spillway with no second end only drain basin 1.
// The outfall level of the pipe is its invert, not the fixed -1 m above
// the water, and the spillway's head is taken over its crest (-11 m):
// Q = 0.5 (HU + 11)^1.5, where the fixed -1 m would give a reverse flow of
// 0.5 (-1 - HU)^1.5 that has nowhere to come from. Basin 1 loses the water
// of the two flows, to 1e-12 of its volume as it falls through its layers;
// basin 2 keeps its own.
TEST(ElementDecks, FreeOutfallsBelowDatumOnlyDrain) {
    ElementPlan plan;
    plan.bed = -20.0;
    plan.run.days = 0.1;
    plan.pipe = DeckPipe{.outfall = true};
    plan.spillway = DeckSpillway{.crest = kBasinBed + 9.0, .coef = 0.5, .exponent = 1.5, .outfall = true};
    TempDir dir;
    const HydroDeck d = write_element_deck(dir.path(), plan);
    const int s1 = element_segment(d, 1);
    double v1 = 0.0, v2 = 0.0, hu = 0.0, drained = 0.0, worst = 0.0;
    int steps = 0;
    run_steps(
        dir,
        [&](const Model& m, double dlt) {
            const double pipe = m.elem.CULVERT_FLOW(1), spill = m.elem.SPILLWAY_FLOW(1);
            EXPECT_GT(pipe, 0.0) << m.run.JDAY;
            const double expected = 0.5 * std::pow(hu + 11.0, 1.5);
            EXPECT_NEAR(spill, expected, 1e-12 * expected) << m.run.JDAY;
            drained += (pipe + spill) * dlt;
            // Basin 1 falls through layers: its water from its cells.
            worst = std::max(worst, std::abs(branch_volume(m, 1) - v1 + drained) / v1);
            EXPECT_LE(std::abs(branch_volume(m, 2) - v2), 1e-12 * v2);
            hu = level(m, 1, s1);
            ++steps;
        },
        [&](const Model& m) {
            v1 = branch_volume(m, 1);
            v2 = branch_volume(m, 2);
            hu = level(m, 1, s1);
            EXPECT_NEAR(hu, -10.05, 1e-9);
        });
    EXPECT_GT(steps, 100);
    EXPECT_LE(worst, 1e-12);
}

// The sub-steps of a pipe: a barrel at rest (speed 0) takes the whole step
// in one sub-step; a speed that is not finite ends the run naming the
// culvert, the day and the speed instead of looping without end (a huge
// finite speed only makes one short sub-step: the solve sets the speed anew).
TEST(ElementDecks, PipeSubStepsAreGuarded) {
    ElementPlan plan;
    plan.pumps = {DeckPump{.flow = 0.2}};
    plan.pipe = DeckPipe{};
    TempDir dir;
    write_element_deck(dir.path(), plan);
    ScopedCurrentDir here(dir.path());
    {
        auto m = start(dir);
        time_step(*m);
        m->culvert.CULVERT_MAX_SPEED(1) = 0.0;
        const double dlt = m->run.DLT;
        time_step(*m);
        EXPECT_EQ(m->elem.CULVERT_LAST_SUBSTEP(1), dlt);
        EXPECT_TRUE(std::isfinite(m->elem.CULVERT_FLOW(1)));
    }
    for (double speed : {std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(speed);
        auto m = start(dir);
        time_step(*m);
        m->culvert.CULVERT_MAX_SPEED(1) = speed;
        try {
            time_step(*m);
            ADD_FAILURE() << "the step ran";
        } catch (const FatalError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("Culvert 1 on day 1.001: barrel speed"), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace zv::test
