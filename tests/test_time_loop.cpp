// The stability check of the time loop and the decision to keep or repeat a
// step, on fields set by the tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/outputs/run_end.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "golden_files.h"
#include "temp_dir.h"
#include "test_time_loop_fixture.h"

namespace {

using zv::Model;
using zv::test::kBottomLayer;
using zv::test::kSurfaceLayer;
using zv::test::lines_of;
using zv::test::TempDir;

constexpr double kFraction = 0.9;

// A surface velocity of u at the downstream face of segment i: with the
// reservoir's cells (10 m2 faces and areas, 1000 m segments) the surface cells
// of i and i + 1 then have the advective stable step 1 / (0.0005 u) s.
void surface_flow(Model& m, int i, double u) { m.hyd.U(kSurfaceLayer, i) = u; }

// The start limit has to be set before every check, because stability_check works downwards from
// the value it finds; a second call would otherwise begin at the result of the first. In a run,
// time_advance leaves this same quotient behind for the interval in force.
double checked_limit(Model& m) {
    m.run.STEP_LIMIT = m.run.STEP_MAX(1) / m.run.STEP_FRACTION(1);
    zv::stability_check(m, kFraction);
    return m.run.STEP_LIMIT;
}

TEST(StepCheck, StillWaterLeavesTheStartLimit) {
    auto m = zv::test::still_reservoir();
    // Without flow no cell asks for a shorter step, so the 4000 s remain and the location keeps
    // its start values of 1.
    EXPECT_EQ(checked_limit(*m), 3600.0 / 0.9);
    EXPECT_EQ(m->run.KLOC, 1);
    EXPECT_EQ(m->run.ILOC, 1);
}

TEST(StepCheck, StepOfExactlyTheLimitIsAcceptedOneSecondMoreIsRecomputedAtLimitTimesFraction) {
    auto m = zv::test::still_reservoir();
    // 20 m/s through 10 m2 is 200 m3/s, and 0.5 x 200 / 10 / 1000 = 0.01 per s.
    surface_flow(*m, 2, 20.0);  // surface cells of segments 2 and 3 both give 100 s
    const double limit = checked_limit(*m);
    EXPECT_NEAR(limit, 100.0, 1e-9);
    // Segment 3 ties with segment 2: the earlier cell stays the limiting one.
    EXPECT_EQ(m->run.KLOC, kSurfaceLayer);
    EXPECT_EQ(m->run.ILOC, 2);

    // A step equal to the limit counts as stable. A kept step leaves DLT alone, while a refused
    // one has its repeat length written there: 101 s against a limit of 100 s becomes 100 x 0.9 =
    // 90 s.
    const struct {
        double dlt;
        bool accepted;
        double next_dlt;
    } cases[] = {
        {limit, true, limit},
        {limit - 1.0, true, limit - 1.0},
        {limit + 1.0, false, limit * kFraction},
    };
    for (const auto& c : cases) {
        m->run.DLT = c.dlt;
        m->run.STEP_LIMIT = limit;
        EXPECT_EQ(zv::accept_step(*m, kFraction), c.accepted) << c.dlt;
        EXPECT_EQ(m->run.DLT, c.next_dlt) << c.dlt;
    }
}

TEST(StepCheck, TermsEnterTheLimitOnlyUnderTheirSwitches) {
    // One moving surface cell (advective rate 0.01 per s); horizontal
    // coefficients 1.0 and 0.5 m2/s; eddy viscosity 1e-4 m2/s at the surface
    // cell of segment 2; a density step of 1 kg/m3 over its 4 m column.
    const double advective = 0.01;
    // Only the coefficient of 1.0 enters, giving 2e-6 per s; neither the 0.5 nor the sum of the
    // two appears.
    const double horizontal = 2.0 * 1.0 / (1000.0 * 1000.0);
    // This term drops out under the implicit switch while the horizontal one stays. With the
    // diffusion terms off, the implicit switch changes nothing.
    const double vertical = 2.0 * 1e-4 / (1.0 * 1.0);
    const double wave = std::sqrt(1.0 * 9.81 * 4.0 * 0.0005) / 1000.0;
    const struct {
        bool diffusion, wave, implicit;
        double rate;
    } cases[] = {
        {false, false, false, advective},
        {false, false, true, advective},
        {true, false, false, advective + horizontal + vertical},
        {true, false, true, advective + horizontal},
        {false, true, false, advective + wave},
        {true, true, false, advective + wave + horizontal + vertical},
    };
    for (const auto& c : cases) {
        auto m = zv::test::still_reservoir();
        surface_flow(*m, 2, 20.0);
        m->opt.STEP_DIFFUSION_TERMS_ON(1) = c.diffusion;
        m->opt.STEP_WAVE_TERM_ON(1) = c.wave;
        m->opt.VERTICAL_IMPLICIT(1) = c.implicit;
        m->opt.HORIZ_EDDY_VISCOSITY(1) = 1.0;
        m->opt.HORIZ_DIFFUSIVITY(1) = 0.5;
        m->hyd.EDDY_VISCOSITY(kSurfaceLayer, 2) = 1e-4;
        m->hyd.RHO(kBottomLayer, 2) = 1000.0;
        // The rates add up and the limit is the reciprocal of their sum: with diffusion alone 0.01
        // + 0.000002 + 0.0002 = 0.010202 per s, or about 98.02 s.
        EXPECT_NEAR(checked_limit(*m), 1.0 / c.rate, 1e-9)
            << "diffusion " << c.diffusion << " wave " << c.wave << " implicit " << c.implicit;
        EXPECT_EQ(m->run.ILOC, 2);
        EXPECT_EQ(m->run.KLOC, kSurfaceLayer);
    }
}

TEST(StepCheck, AWaterbodyWithItsTermsOffUsesNoneOfTheTermsOfTheOneBefore) {
    auto limit_with_first_terms = [](bool on) {
        auto m = zv::test::still_reservoir({.waterbodies = 2});
        m->opt.STEP_DIFFUSION_TERMS_ON(1) = on;
        m->opt.STEP_WAVE_TERM_ON(1) = on;
        m->opt.HORIZ_EDDY_VISCOSITY(1) = 1.0;
        m->hyd.RHO(kBottomLayer, zv::test::first_segment(1)) = 1000.0;
        // The moving water lies in the second waterbody, so its cell sets the limit in both runs
        // and would show a term carried over from the first.
        surface_flow(*m, zv::test::first_segment(2), 20.0);
        const double limit = checked_limit(*m);
        EXPECT_EQ(m->run.ILOC, zv::test::first_segment(2));
        return limit;
    };
    // Exact equality is meant: a leftover horizontal term of 2e-6 per s alone would shorten the
    // 100 s to about 99.98 s.
    EXPECT_EQ(limit_with_first_terms(true), limit_with_first_terms(false));
}

TEST(StepCheck, DeeperCellsUseTheirFaceAreasAndBothInterfaces) {
    auto m = zv::test::still_reservoir();
    // Cell (4, 3): flows through its two faces and the interfaces above and below.
    m->hyd.U(4, 2) = 10.0;    // 100 m3/s in
    m->hyd.W(3, 3) = 0.001;   // over 10 m x 1000 m: 10 m3/s
    m->hyd.W(4, 3) = 0.002;   // 20 m3/s
    // Flows count by their size, whatever their sign. A signed sum would give 125 m3/s and 160 s
    // instead of 135 m3/s and about 148.1 s.
    m->hyd.CELL_SOURCE_FLOW(4, 3) = -5.0;
    // S = 100 + (10 + 20) + 5 = 135 m3/s, A = 10 m2: rate 0.5 x 13.5 / 1000
    EXPECT_NEAR(checked_limit(*m), 1.0 / (0.5 * 135.0 / 10.0 / 1000.0), 1e-9);
    // The neighbours share these flows but carry less: 100 m3/s in cell (4, 2), 10 in the cell
    // above and 20 in the one below.
    EXPECT_EQ(m->run.KLOC, 4);
    EXPECT_EQ(m->run.ILOC, 3);
}

TEST(StepCheck, TheSmallestStepCellIsKeptWhereTheStepWithItsFractionFallsBelowMinDlt) {
    auto m = zv::test::still_reservoir();
    surface_flow(*m, 3, 20.0);  // 100 s at segments 3 and 4
    // The cell is noted when the limit times the fraction undercuts the smallest step so far. The
    // second half sets 85, which 90 does not undercut, so the cell stays at 0.
    m->run.MINDLT = 95.0;       // 100 x 0.9 = 90 < 95
    checked_limit(*m);
    EXPECT_EQ(m->run.KMIN, kSurfaceLayer);
    EXPECT_EQ(m->run.IMIN, 3);

    auto n = zv::test::still_reservoir();
    surface_flow(*n, 3, 20.0);
    n->run.MINDLT = 85.0;
    checked_limit(*n);
    EXPECT_EQ(n->run.KMIN, 0);
    EXPECT_EQ(n->run.IMIN, 0);
}

TEST(StepCheck, LimitingCountsRiseOncePerBranchAndOnlyWhereSwitchedOn) {
    for (const bool on : {false, true}) {
        auto m = zv::test::still_reservoir();
        m->opt.STEP_COUNTS_ON(1) = on;
        surface_flow(*m, 3, 20.0);
        // Two checks of the same state must give a count of 2: counts add up over the calls, and
        // each check adds one for the limiting cell of the branch.
        checked_limit(*m);
        checked_limit(*m);
        EXPECT_EQ(m->hyd.STEP_COUNTS(kSurfaceLayer, 3), on ? 2.0 : 0.0);
        EXPECT_EQ(m->run.STEP_COUNTS_MAX, on ? 2 : 0);
        EXPECT_EQ(m->run.KLIM, on ? kSurfaceLayer : 1);
        EXPECT_EQ(m->run.ILIM, on ? 3 : 1);
    }
}

TEST(StepCheck, NegativeSurfaceThicknessHalvesTheLimitWithTwoWarnings) {
    TempDir dir;
    auto m = zv::test::still_reservoir();
    zv::test::open_message_files(*m, dir);
    surface_flow(*m, 4, 20.0);                 // would limit at segment 4 ...
    m->grid.SURFACE_THICKNESS(2) = 0.0;        // ... 0.0 is not negative
    m->grid.SURFACE_THICKNESS(3) = -0.5;       // the first negative one ends the check
    m->grid.SURFACE_THICKNESS(4) = -0.25;
    m->hyd.Z(3) = 1.5;
    m->run.NIT = 7;
    checked_limit(*m);
    // Half of the current step of 3600 s, not half of the start limit of 4000 s. The step is
    // therefore longer than its limit, and accept_step below refuses it and asks for 1800 x 0.9 =
    // 1620 s.
    EXPECT_EQ(m->run.STEP_LIMIT, 1800.0);
    EXPECT_EQ(m->run.ILOC, 1) << "the cells were not scanned";
    EXPECT_EQ(m->hyd.STEP_COUNTS(kSurfaceLayer, 3), 1.0);
    EXPECT_TRUE(m->run.WARNINGS_WRITTEN);
    EXPECT_EQ(m->run.I, 3);

    EXPECT_FALSE(zv::accept_step(*m, kFraction));
    EXPECT_EQ(m->run.DLT, 1800.0 * kFraction);
    // The messages may still sit in a buffer, so they are flushed before the file is read back.
    m->units.flush_all();
    EXPECT_EQ(dir.get("zv.wrn"),
              "Computational warning at Julian day = 100.000 at segment 3\n"
              "timestep = 3600.000 water surface deviation [Z] = 1.500 m  layer thickness = -.500 m\n"
              "Negative surface layer thickness in segment 3\n"
              "  time step reduced 90% to 360.000 s on day 100.000 at iteration 7\n");
}

TEST(StepCheck, NegativeSurfaceThicknessAtTheMinimumStepEndsTheRun) {
    TempDir dir;
    auto m = zv::test::still_reservoir();
    zv::test::open_message_files(*m, dir);
    m->grid.SURFACE_THICKNESS(4) = -0.5;
    // At the minimum there is no shorter step left to try, so the negative thickness that was
    // halved away above now ends the run. The warning is still written first.
    m->run.DLT = m->run.STEP_MIN;
    try {
        checked_limit(*m);
        FAIL() << "the run went on";
    } catch (const zv::FatalError& e) {
        EXPECT_EQ(std::string(e.what()), zv::kAbnormalTermination);
        EXPECT_EQ(e.status(), 1);
    }
    m->units.flush_all();
    EXPECT_EQ(dir.get("zv.err").rfind("Unstable water surface elevation on day 100.000\n", 0), 0u);
    EXPECT_EQ(dir.get("zv.wrn"),
              "Computational warning at Julian day = 100.000 at segment 4\n"
              "timestep = 1.000 water surface deviation [Z] = .000 m  layer thickness = -.500 m\n");
}

// Comparisons with NaN are false, so a plain test for a negative thickness or for a smaller stable
// step would pass over it and the run would carry on with a spoilt state. Such values are
// therefore looked for on their own, and halving the step is not tried.
TEST(StepCheck, ANonFiniteValueInTheCheckedStateEndsTheRunAtAnyStep) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The report's second line names the value, its cell and the step in
    // place of a negative thickness.
    const struct {
        const char* what;
        // Lambdas without captures convert to this pointer type. They can still use nan and inf
        // because both are constexpr and only their values are read.
        void (*place)(Model&);
        const char* reported;
    } cases[] = {
        {"NaN surface thickness", [](Model& m) { m.grid.SURFACE_THICKNESS(3) = nan; },
         ", surface layer thickness NaN (not finite) in segment 3"},
        {"infinite surface thickness", [](Model& m) { m.grid.SURFACE_THICKNESS(3) = inf; },
         ", surface layer thickness Inf (not finite) in segment 3"},
        {"NaN velocity", [](Model& m) { m.hyd.U(3, 3) = nan; },
         ", stable timestep NaN (not finite) in layer 3 of segment 3"},
        {"NaN vertical velocity", [](Model& m) { m.hyd.W(kSurfaceLayer, 3) = nan; },
         ", stable timestep NaN (not finite) in layer 2 of segment 3"},
        {"NaN cell source", [](Model& m) { m.hyd.CELL_SOURCE_FLOW(4, 3) = nan; },
         ", stable timestep NaN (not finite) in layer 4 of segment 3"},
        {"NaN surface area", [](Model& m) { m.grid.SURFACE_AREA_NEW(3) = nan; },
         ", stable timestep NaN (not finite) in layer 2 of segment 3"},
        {"NaN eddy viscosity",
         [](Model& m) {
             // Without this switch the eddy viscosity does not enter the stable step, and the NaN
             // would go unnoticed.
             m.opt.STEP_DIFFUSION_TERMS_ON(1) = true;
             m.hyd.EDDY_VISCOSITY(4, 3) = nan;
         },
         ", stable timestep NaN (not finite) in layer 4 of segment 3"},
        {"NaN density",
         [](Model& m) {
             m.opt.STEP_WAVE_TERM_ON(1) = true;
             // The density sits in the bottom layer but is reported in layer 2: the wave term
             // belongs to the whole column and already spoils the first cell scanned.
             m.hyd.RHO(kBottomLayer, 3) = nan;
         },
         ", stable timestep NaN (not finite) in layer 2 of segment 3"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto m = zv::test::still_reservoir();
        zv::test::open_message_files(*m, dir);
        c.place(*m);
        // Above the minimum a negative thickness would only halve the step, so an end of the run
        // here must come from the value that is not finite.
        ASSERT_GT(m->run.DLT, m->run.STEP_MIN);
        try {
            checked_limit(*m);
            ADD_FAILURE() << c.what << ": the run went on";
        } catch (const zv::FatalError& e) {
            EXPECT_EQ(std::string(e.what()), zv::kAbnormalTermination) << c.what;
            EXPECT_EQ(e.status(), 1) << c.what;
        }
        EXPECT_EQ(m->run.I, 3) << c.what;
        m->units.flush_all();
        const std::string err = dir.get("zv.err");
        EXPECT_EQ(err.rfind("Unstable water surface elevation on day 100.000\n", 0), 0u) << c.what;
        const std::string second = lines_of(err).at(1);
        EXPECT_EQ(second.rfind(c.reported, 0), 0u) << c.what << ": " << second;
        EXPECT_NE(second.find(" using timestep " + zv::io::format("(F0.3)", {zv::io::val(m->run.DLT)}) +
                              " s at iteration "),
                  std::string::npos)
            << second;
        // The rest of the report keeps its layout.
        EXPECT_EQ(lines_of(err).at(2),
                  "Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m");
        EXPECT_EQ(dir.get("zv.wrn").rfind("Computational warning at Julian day = 100.000 at segment 3\n", 0),
                  0u)
            << c.what;
    }
}

TEST(StepDecision, AStableStepBelowTheMinimumIsRepeatedAtTheMinimumWithAWarning) {
    TempDir dir;
    auto m = zv::test::still_reservoir();
    zv::test::open_message_files(*m, dir);
    m->run.STEP_MIN = 95.0;
    // The step is longer than 100 s and has to be repeated. The warning names the 90 s that were
    // computed, while DLT receives the minimum of 95 s.
    m->run.STEP_LIMIT = 100.0;  // 100 x 0.9 = 90 s, below the minimum
    EXPECT_FALSE(zv::accept_step(*m, kFraction));
    EXPECT_EQ(m->run.DLT, 95.0);
    EXPECT_TRUE(m->run.WARNINGS_WRITTEN);
    m->units.flush_all();
    EXPECT_EQ(dir.get("zv.wrn"), "Computational warning at Julian day = 100.000\n timestep = 90.000 sec\n");

    // At the minimum the step is kept whatever the limit says.
    m->run.STEP_LIMIT = 10.0;
    // 95 s exceed the limit of 10 s, yet the step is kept. Refusing it would set the same 95 s
    // again and the repetition would never end.
    EXPECT_TRUE(zv::accept_step(*m, kFraction));
    EXPECT_EQ(m->run.DLT, 95.0);
}

// A repeat step is the limit times the fraction, so a fraction of 0 would bring it to nothing, and
// 1.5 would turn a limit of 100 s into 150 s, which is refused again. NaN has to be caught as
// well, although it compares false with both bounds.
TEST(StepInterval, ValuesThatCouldNeverSettleTheStepEndTheRun) {
    const struct {
        double fraction, step_max, step_min;
        const char* record;
    } cases[] = {
        {0.0, 3600.0, 1.0, "R005"},
        {1.5, 3600.0, 1.0, "R005"},
        {std::nan(""), 3600.0, 1.0, "R005"},
        {0.9, 0.0, 1.0, "R004"},
        {0.9, -60.0, 1.0, "R004"},
        {0.9, 3600.0, -1.0, "R002"},
    };
    for (const auto& c : cases) {
        auto m = zv::test::still_reservoir();
        m->run.STEP_FRACTION(1) = c.fraction;
        m->run.STEP_MAX(1) = c.step_max;
        m->run.STEP_MIN = c.step_min;
        try {
            zv::remember_interval(*m);
            ADD_FAILURE() << c.record << " accepted";
        } catch (const zv::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.record), std::string::npos) << e.what();
        }
    }
    auto m = zv::test::still_reservoir();
    // The upper bound itself is allowed: a step repeated at exactly its limit is accepted.
    m->run.STEP_FRACTION(1) = 1.0;
    const zv::PassInterval interval = zv::remember_interval(*m);
    EXPECT_EQ(interval.fraction, 1.0);
    EXPECT_EQ(interval.step_max, 3600.0);
}

}  // namespace
