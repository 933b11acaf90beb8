// Whole passes of the time loop on the still reservoir: the step cap at the
// next input record, repeated steps, the end of the run and the console line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "driver/core/fatal.h"
#include "driver/outputs/run_end.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "temp_dir.h"
#include "test_time_loop_fixture.h"

namespace {

using zv::Model;

// An attempt that leaves the flow field as the test placed it (or as the
// restore of a rejected step put it back), so that the step control can be
// followed by hand.
void keep_flow(Model&) {}
using zv::test::kSurfaceLayer;
using zv::test::TempDir;

TEST(TimeLoopPass, TwoRejectionsRaiseNvByTwoAndKeepTheFirstTry) {
    TempDir dir;
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    zv::test::open_message_files(m, dir);
    // The first try sees a flow that allows 100 s; the state put back after
    // a rejection has one that allows 50 s.
    m.hyd.U(kSurfaceLayer, 3) = 20.0;
    m.hyd.U_SAVED(kSurfaceLayer, 3) = 40.0;

    zv::step_after_inputs(m, keep_flow);

    EXPECT_EQ(m.run.NV, 2);
    EXPECT_EQ(m.run.NIT, 1);
    EXPECT_EQ(m.run.DLT_TAKEN, 3600.0);
    // 3600 -> 100 x 0.9 = 90 -> 50 x 0.9 = 45, accepted against 50.
    EXPECT_NEAR(m.run.ELAPSED_SEC - 100.0 * 86400.0, 45.0, 1e-9);
    EXPECT_NEAR(m.run.STEP_USED, 45.0, 1e-9);
    // The next step grows from the step taken: min(50 x 0.9, 1.1 x 45).
    EXPECT_NEAR(m.run.DLT, 45.0, 1e-9);
    EXPECT_FALSE(m.run.WARNINGS_WRITTEN);
}

TEST(TimeLoopPass, ACappedStepLeavesStepUsedSoTheNextStepGrowsFromTheLastUncappedOne) {
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    m.run.STEP_USED = 3000.0;
    m.run.DLT = 3300.0;
    m.run.NEXT_INPUT_DAY = 100.0 + 599.0 / 86400.0;  // a record 599 s ahead

    zv::step_after_inputs(m);

    EXPECT_NEAR(m.run.DLT_TAKEN, 600.0, 1e-6);
    EXPECT_EQ(m.run.STEP_USED, 3000.0);
    EXPECT_NEAR(m.run.ELAPSED_SEC - 100.0 * 86400.0, 600.0, 1e-6);
    EXPECT_DOUBLE_EQ(m.run.DLT, 3300.0);  // min(3600, 1.1 x 3000)

    // The next record lies far ahead: the step is not capped and counts.
    m.run.NEXT_INPUT_DAY = 1.0e10;
    zv::step_after_inputs(m);
    EXPECT_DOUBLE_EQ(m.run.DLT_TAKEN, 3300.0);
    EXPECT_DOUBLE_EQ(m.run.STEP_USED, 3300.0);
    EXPECT_EQ(m.run.DLT, 3600.0);
}

TEST(TimeLoopPass, RecordsOneDayApartNeverGiveAStepEndingMoreThanOneSecondPastARecordDay) {
    const struct {
        double step_max;
        bool crosses_records;  // steps do not fit whole days: some must be capped
    } cases[] = {{7000.0, true}, {40000.0, true}, {3600.0, false}, {86400.0 / 7.0, false}};
    for (const auto& [step_max, crosses_records] : cases) {
        SCOPED_TRACE(step_max);
        auto mp = zv::test::still_reservoir();
        Model& m = *mp;
        m.run.END_DAY = 104.0;
        m.run.STEP_DATE(2) = m.run.STEP_DATE(3) = 105.0;
        m.run.STEP_MAX(1) = m.run.DLT = m.run.STEP_USED = m.run.MINDLT = step_max;
        m.run.STEP_LIMIT = step_max / 0.9;
        m.run.NEXT_INPUT_DAY = m.run.JDAY;
        int capped = 0;
        while (!m.run.RUN_FINISHED) {
            // What the input advance does for records at every whole day.
            if (m.run.JDAY >= m.run.NEXT_INPUT_DAY) m.run.NEXT_INPUT_DAY = std::floor(m.run.JDAY) + 1.0;
            const double record_day = m.run.NEXT_INPUT_DAY;
            const double used_before = m.run.STEP_USED;
            zv::step_after_inputs(m);
            const double past = (m.run.JDAY - record_day) * 86400.0;
            ASSERT_LE(past, 1.0 + 1e-6) << "step " << m.run.NIT << " ends " << past << " s past day "
                                        << record_day;
            if (m.run.DLT_TAKEN < step_max) {
                ++capped;
                EXPECT_EQ(m.run.STEP_USED, used_before) << "a capped step counted as used";
            }
            ASSERT_LT(m.run.NIT, 1000);
        }
        if (crosses_records) {
            EXPECT_GE(capped, 4);
        }
        EXPECT_GE(m.run.JDAY, 104.0);
    }
}

TEST(TimeLoopPass, TheStepThatReachesTheEndDayFinishesTheRunAfterItsOutputs) {
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    // Steps of 3000 s and then 3300 s (10 % growth) reach the end day with
    // the second one; the next step and the average step then differ.
    m.run.END_DAY = 100.07;
    m.run.DLT = m.run.STEP_USED = 3000.0;
    m.opt.SCREEN_ON(1) = true;
    m.out.SCREEN_DATE_COUNT(1) = 1;
    m.out.SCREEN_DATES(1, 1) = 100.0;
    for (int j = 2; j <= m.dim.NDATEMAX; ++j) m.out.SCREEN_DATES(j, 1) = m.run.END_DAY + 1.0;
    m.out.SCREEN_FREQ(1, 1) = 0.0;  // every pass
    m.out.SCREEN_NEXT(1) = 100.0;
    m.out.SCREEN_INDEX(1) = 1;

    // Day, next step, average step, steps and rejections after each pass,
    // each item in its columns (1, 17, 30, 46, 60).
    const char* const expected[] = {
        "JDAY =   100.035 DLT = 3300   DLTAV = 3000    NIT = 1       NV = 0\n",
        "JDAY =   100.073 DLT = 3600   DLTAV = 3150    NIT = 2       NV = 0\n",
    };
    int passes = 0;
    while (!m.run.RUN_FINISHED) {
        testing::internal::CaptureStdout();
        zv::step_after_inputs(m);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_LT(passes, 2);
        EXPECT_EQ(out, expected[passes]);
        ++passes;
    }
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(m.run.NIT, 2);
}

TEST(TimeLoopPass, NoConsoleLineWhenTheScreenOutputIsOff) {
    auto mp = zv::test::still_reservoir();
    testing::internal::CaptureStdout();
    zv::step_after_inputs(*mp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(TimeLoopPass, ANaNPlacedInTheStateEndsTheRunThroughTheFatalReport) {
    TempDir dir;
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    zv::test::open_message_files(m, dir);
    // Put back on a rejection, so only a fatal end keeps the run from going on.
    m.hyd.U_SAVED(3, 4) = std::numeric_limits<double>::quiet_NaN();
    m.hyd.U(kSurfaceLayer, 4) = 40.0;
    try {
        zv::step_after_inputs(m);
        FAIL() << "the run went on";
    } catch (const zv::FatalError& e) {
        EXPECT_EQ(std::string(e.what()), zv::kAbnormalTermination);
        EXPECT_EQ(e.status(), 1);
    }
    EXPECT_EQ(m.run.NV, 1);
    EXPECT_EQ(m.run.NIT, 0);
    m.units.flush_all();
    const std::string err = dir.get("zv.err");
    EXPECT_EQ(err.rfind("Unstable water surface elevation on day 100.000\n"
                        ", surface layer thickness NaN (not finite) in segment 2 using timestep "
                        "1620.000 s at iteration 0\n",
                        0),
              0u)
        << err;
}

TEST(TimeLoopPass, AStepThatCannotMoveModelTimeEndsTheRun) {
    TempDir dir;
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    zv::test::open_message_files(m, dir);
    m.run.STEP_MIN = 0.0;
    m.grid.SURFACE_AREA_NEW(3) = 0.0;  // no area under a flux: stable step 0
    m.hyd.U(kSurfaceLayer, 3) = 1.0;
    try {
        zv::step_after_inputs(m, keep_flow);
        FAIL() << "the run went on with a step of " << m.run.DLT;
    } catch (const zv::FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("does not advance the model time"), std::string::npos) << e.what();
    }
}

}  // namespace
