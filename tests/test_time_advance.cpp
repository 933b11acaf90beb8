// The end-of-step update and the time advance after an accepted step.
#include <gtest/gtest.h>

#include <string>

#include "driver/core/fatal.h"
#include "driver/state/model.h"
#include "driver/step/time_advance.h"
#include "inputs/calendar.h"
#include "test_time_loop_fixture.h"

namespace {

using zv::Model;
using zv::test::kBottomLayer;
using zv::test::kSurfaceLayer;

// Passed as the fraction of the first interval and equal to the 0.9 stored for it, so the start
// limit 3600 / 0.9 = 4000 s times this value gives back STEP_MAX, 3600 s.
constexpr double kFraction = 0.9;

// The order of the bounds matters: the stable step times the fraction is first raised to STEP_MIN
// and then cut to 1.1 x STEP_USED and to STEP_MAX. In the last row 0.5 x 0.9 = 0.45 is raised to
// 50 and then cut to 1.1 x 10 = 11, so the next step may lie below the minimum.
TEST(TimeAdvance, TheNextStepGrowsByAtMostTenPercentAndStaysWithinItsBounds) {
    const struct {
        const char* what;
        double step_limit, step_used, step_min, next_dlt;
    } cases[] = {
        {"stable step far above: 10 % growth", 1.0e6, 100.0, 1.0, 110.0},
        {"growth capped by STEP_MAX", 1.0e6, 3500.0, 1.0, 3600.0},
        {"stable step with its fraction", 1000.0, 3000.0, 1.0, 900.0},
        {"stable step below the minimum", 0.5, 100.0, 2.0, 2.0},
        {"the growth cap is below the minimum", 0.5, 10.0, 50.0, 11.0},
    };
    for (const auto& c : cases) {
        auto m = zv::test::still_reservoir();
        // DLT is the step that ends here, while growth is measured from STEP_USED: with DLT at 10
        // the first row still reaches 110, not 11.
        m->run.DLT = 10.0;
        m->run.STEP_LIMIT = c.step_limit;
        m->run.STEP_USED = c.step_used;
        m->run.STEP_MIN = c.step_min;
        zv::time_advance(*m, kFraction);
        EXPECT_DOUBLE_EQ(m->run.DLT, c.next_dlt) << c.what;
        // The limit is set back once it has been used, because the stability check works downwards
        // from the value it finds. Without this, the tight limit of one step would go on holding
        // for the later ones.
        EXPECT_EQ(m->run.STEP_LIMIT, 3600.0 / 0.9) << c.what << ": start value of the next check";
    }
}

TEST(TimeAdvance, ModelTimeComesFromTheElapsedSecondsEveryStep) {
    auto m = zv::test::still_reservoir();
    m->run.END_DAY = 1000.0;
    for (int n = 1; n <= 2000; ++n) {
        // Each call leaves the next step in DLT, so the length has to be set again in every pass.
        // The small variation keeps the sum from being a plain multiple of one step.
        m->run.DLT = 86.4 + 0.001 * (n % 7);
        m->run.STEP_USED = m->run.DLT;
        zv::time_advance(*m, kFraction);
    }
    EXPECT_EQ(m->run.NIT, 2000);
    // Exact equality asks for the same operation, a product with 1/86400 of the summed seconds.
    // Adding up days, or dividing by 86400, can differ in the last bits.
    EXPECT_EQ(m->run.JDAY, m->run.ELAPSED_SEC * (1.0 / 86400.0));
    EXPECT_EQ(m->run.ELTMJD, m->run.JDAY - 100.0);
    EXPECT_EQ(m->run.DLTAV, (m->run.ELAPSED_SEC - 100.0 * 86400.0) / 2000.0);
    for (double s : m->run.WB_ELAPSED_SEC) EXPECT_NEAR(s, m->run.ELAPSED_SEC - 100.0 * 86400.0, 1e-6);
}

TEST(TimeAdvance, AStepReachingTheEndDayFinishesTheRun) {
    auto m = zv::test::still_reservoir();
    // Two hours after the start. The first 3600 s end halfway and the next 3601 s pass the end by
    // one second, so rounding of the day cannot decide this test.
    m->run.END_DAY = 100.0 + 7200.0 / 86400.0;
    m->run.DLT = 3600.0;
    zv::time_advance(*m, kFraction);
    EXPECT_FALSE(m->run.RUN_FINISHED);
    m->run.DLT = 3601.0;
    zv::time_advance(*m, kFraction);
    EXPECT_TRUE(m->run.RUN_FINISHED);
}

// Days and elapsed seconds chosen so that ELAPSED_SEC x (1/86400) gives the
// day exactly: 100.5 and 101.0 days are 8683200 and 8726400 s.
TEST(TimeAdvance, AStepEndingExactlyOnTheEndDayFinishesTheRun) {
    auto m = zv::test::still_reservoir();
    zv::RunControl& r = m->run;
    r.END_DAY = 101.0;
    // JDAY needs no value here, since the advance derives it from ELAPSED_SEC. After 3600 s the
    // clock stands at 8726399 s, one second before day 101.
    r.ELAPSED_SEC = 8726400.0 - 3601.0;
    r.DLT = 3600.0;  // one second short
    zv::time_advance(*m, kFraction);
    EXPECT_FALSE(r.RUN_FINISHED);
    r.DLT = 1.0;
    zv::time_advance(*m, kFraction);
    // A day that is off by one bit would turn this into a test of a passed or missed end, so
    // equality is asserted before the flag is looked at.
    ASSERT_EQ(r.JDAY, 101.0) << "the step must land on the end day itself";
    EXPECT_TRUE(r.RUN_FINISHED);
}

TEST(TimeAdvance, AStepEndingExactlyOnTheFirstDayOfTheNextIntervalMovesIntoIt) {
    auto m = zv::test::still_reservoir();
    zv::RunControl& r = m->run;
    r.STEP_DATE_COUNT = 2;
    r.STEP_DATE(2) = 100.5;
    r.STEP_MAX(2) = 600.0;
    r.STEP_FRACTION(2) = 0.5;
    r.ELAPSED_SEC = 8683200.0 - 61.0;
    r.DLT = 60.0;  // one second short
    zv::time_advance(*m, kFraction);
    EXPECT_EQ(r.DLT_DATE_INDEX, 1);
    r.DLT = 1.0;
    zv::time_advance(*m, kFraction);
    ASSERT_EQ(r.JDAY, 100.5) << "the step must land on the first day of the interval itself";
    EXPECT_EQ(r.DLT_DATE_INDEX, 2);
    EXPECT_EQ(r.STEP_LIMIT, 1200.0) << "600 s / 0.5 of the new interval";
}

// Two intervals meet in one call. The pass that ends was computed with the old fraction, so the
// stable step is scaled by the caller's argument, while the upper bound is already that of the
// interval in which the new time lies.
TEST(TimeAdvance, TheNewIntervalCapsThisStepWhileTheFractionOfTheOldOneShapesIt) {
    auto m = zv::test::still_reservoir();
    zv::RunControl& r = m->run;
    r.STEP_DATE_COUNT = 2;
    r.STEP_DATE(2) = 100.5;
    r.STEP_MAX(2) = 600.0;
    r.STEP_FRACTION(2) = 0.5;
    r.STEP_LIMIT = 500.0;
    // Growth allows 1.1 x 3600 = 3960 s, far above the values compared here, so it never decides
    // the result.
    r.STEP_USED = 3600.0;
    r.ELAPSED_SEC = 100.5 * 86400.0 - 100.0;
    r.JDAY = r.ELAPSED_SEC / 86400.0;
    r.DLT = 50.0;  // ends before the new interval
    zv::time_advance(*m, kFraction);
    EXPECT_EQ(r.DLT_DATE_INDEX, 1);
    EXPECT_DOUBLE_EQ(r.DLT, 450.0);

    // Set again because the call before replaced the limit with the start value of interval 1.
    r.STEP_LIMIT = 500.0;
    r.DLT = 60.0;  // passes 100.5
    zv::time_advance(*m, kFraction);
    EXPECT_EQ(r.DLT_DATE_INDEX, 2);
    // The fraction of the new interval would have given 500 x 0.5 = 250 s, so 450 s shows which of
    // the two was used.
    EXPECT_DOUBLE_EQ(r.DLT, 450.0) << "500 x 0.9 of the interval of the pass, below the new 600";
    EXPECT_EQ(r.STEP_LIMIT, 600.0 / 0.5);

    // The stable step gives 1.0e6 x 0.5 = 500000 s and growth 3960 s, which leaves the 600 s of
    // interval 2 as the smallest bound.
    r.STEP_LIMIT = 1.0e6;
    r.STEP_USED = 3600.0;
    r.DLT = 10.0;
    zv::time_advance(*m, 0.5);
    EXPECT_EQ(r.DLT, 600.0);
    EXPECT_EQ(r.DLT_DATE_INDEX, 2);

    // The last interval of a full list stays in force.
    r.STEP_DATE_COUNT = 3;
    // Index and count are both 3, so there is no fourth date to compare with, and the index must
    // not run past the list even on day 200. The limit of 1200 s left by the last call gives 1200
    // x 0.7 = 840 s, which is cut to 700.
    r.DLT_DATE_INDEX = 3;
    r.STEP_DATE(3) = 100.6;
    r.STEP_MAX(3) = 700.0;
    r.STEP_FRACTION(3) = 0.7;
    r.ELAPSED_SEC = 200.0 * 86400.0;
    zv::time_advance(*m, 0.7);
    EXPECT_EQ(r.DLT_DATE_INDEX, 3);
    EXPECT_EQ(r.DLT, 700.0);
}

// What is recorded is the next step, not the one just taken: 60 s end here, yet the minimum
// becomes 100 x 0.9 = 90 s. Its day is the model time after the advance.
TEST(TimeAdvance, TheSmallestStepOfTheRunAndItsDayAreKept) {
    auto m = zv::test::still_reservoir();
    m->run.MINDLT = 3600.0;
    m->run.STEP_LIMIT = 100.0;  // next step 90
    m->run.DLT = 60.0;
    zv::time_advance(*m, kFraction);
    EXPECT_DOUBLE_EQ(m->run.MINDLT, 90.0);
    EXPECT_EQ(m->run.JDMIN, m->run.JDAY);
    const double day = m->run.JDAY;
    m->run.STEP_LIMIT = 1000.0;
    zv::time_advance(*m, kFraction);
    EXPECT_DOUBLE_EQ(m->run.MINDLT, 90.0);
    EXPECT_EQ(m->run.JDMIN, day);
}

// DAY_COUNT starts again at 1 with the new year, while NEXT_WHOLE_DAY runs on: in the first row
// the one goes from 365 to 1 and the other from 366 to 367. Day 365 ends the year 2001 but not the
// leap year 2004.
TEST(TimeAdvance, TheDayCounterMovesOnAtEachWholeDayAndRollsTheYearOver) {
    const struct {
        int year, day_count;
        int next_year, next_day_count, gday;
        const char* month;
        const char* gday_text;
    } cases[] = {
        {2001, 365, 2002, 1, 1, "  January", "  1"},
        {2004, 365, 2004, 366, 31, " December", " 31"},
        {2004, 366, 2005, 1, 1, "  January", "  1"},
        {2001, 59, 2001, 60, 1, "    March", "  1"},
    };
    for (const auto& c : cases) {
        auto m = zv::test::still_reservoir();
        zv::RunControl& r = m->run;
        m->cal.CALENDAR_YEAR = c.year;
        m->cal.LEAP_YEAR = zv::is_leap_year(c.year);
        m->cal.DAY_COUNT = c.day_count;
        // The 0.01 day left is 864 s. The first step of 600 s stays short of midnight, the second
        // reaches 1200 s and crosses it, and the third ends 936 s into the new day.
        r.START_DAY = r.JDAY = c.day_count + 0.99;
        r.ELAPSED_SEC = r.JDAY * 86400.0;
        r.END_DAY = r.JDAY + 10.0;
        r.NEXT_WHOLE_DAY = c.day_count + 1;
        r.DLT = 600.0;  // stays within the day
        zv::time_advance(*m, kFraction);
        EXPECT_EQ(m->cal.DAY_COUNT, c.day_count) << c.year << " " << c.day_count;
        r.DLT = 600.0;  // reaches the next day
        zv::time_advance(*m, kFraction);
        EXPECT_EQ(m->cal.CALENDAR_YEAR, c.next_year) << c.year << " " << c.day_count;
        EXPECT_EQ(m->cal.DAY_COUNT, c.next_day_count) << c.year << " " << c.day_count;
        EXPECT_EQ(m->cal.GDAY, c.gday) << c.year << " " << c.day_count;
        EXPECT_EQ(m->cal.MONTH_NAME.view(), c.month) << c.year << " " << c.day_count;
        EXPECT_EQ(r.GDAY_TEXT.view(), c.gday_text) << c.year << " " << c.day_count;
        EXPECT_EQ(r.NEXT_WHOLE_DAY, c.day_count + 2);
        r.DLT = 600.0;
        zv::time_advance(*m, kFraction);
        EXPECT_EQ(r.NEXT_WHOLE_DAY, c.day_count + 2) << "one move per whole day";
    }
}

// From 40 to 300, both included, the flag keeps the value it had, which is why these two days are
// tested with the flag set and clear. Only 39 and 301 switch it.
TEST(TimeAdvance, TheSeasonFlagIsSetAbove300AndClearedBelow40) {
    const struct {
        int day_count;
        bool before, after;
    } cases[] = {
        {300, false, false}, {300, true, true}, {301, false, true}, {40, true, true},
        {40, false, false},  {39, true, false}, {150, true, true},
    };
    for (const auto& c : cases) {
        auto m = zv::test::still_reservoir();
        m->cal.DAY_COUNT = c.day_count;
        // Keeps the day counter from moving during the call, so the flag is judged by the
        // DAY_COUNT of the row.
        m->run.NEXT_WHOLE_DAY = 1000;
        m->run.SEASON_FLAG = c.before;
        zv::time_advance(*m, kFraction);
        EXPECT_EQ(m->run.SEASON_FLAG, c.after) << c.day_count << " " << c.before;
    }
}

TEST(TimeAdvance, KineticsAreDueOnEveryStepWhoseCountIsAMultipleOfTheInterval) {
    const struct {
        bool constituents;
        int interval;
        const char* due;  // after steps 1, 2, ...
    } cases[] = {
        {true, 1, "111111"},
        {true, 3, "001001"},
        {false, 3, "111111"},  // without constituents the flag keeps its value
    };
    for (const auto& c : cases) {
        auto m = zv::test::still_reservoir();
        m->opt.CONSTITUENTS_ON = c.constituents;
        m->run.KINETICS_INTERVAL = c.interval;
        // Starts set, so that a flag left untouched reads 1 six times in the row without
        // constituents.
        m->run.KINETICS_DUE = true;
        std::string got;
        for (int n = 0; n < 6; ++n) {
            m->run.DLT = 60.0;
            zv::time_advance(*m, kFraction);
            got += m->run.KINETICS_DUE ? '1' : '0';
        }
        EXPECT_EQ(got, c.due) << c.interval;
    }

    auto m = zv::test::still_reservoir();
    m->opt.CONSTITUENTS_ON = true;
    // A remainder by zero is undefined in C++, so the interval has to be refused before the step
    // count is divided by it. The error is recognised by its record name alone.
    m->run.KINETICS_INTERVAL = 0;
    try {
        zv::time_advance(*m, kFraction);
        FAIL() << "a zero kinetics interval was taken";
    } catch (const zv::FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("R116"), std::string::npos) << e.what();
    }
}

TEST(EndOfStepUpdate, TheNewStateBecomesTheStateOfTheNextStep) {
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    zv::Grid& g = m.grid;
    zv::Hydrodynamics& h = m.hyd;
    zv::Constituents& c = m.con;
    c.N_ACTIVE = 1;
    // The first active entry names constituent 3, so code that took the position in the list for
    // the constituent number would move the wrong values.
    c.ACTIVE_INDEX(1) = 3;
    for (int i = 1; i <= m.dim.NSEGMENT; ++i) {
        h.Z(i) = 0.01 * i;
        g.SURFACE_THICKNESS(i) = 1.0 - 0.01 * i;
        g.SURFACE_AREA_NEW(i) = 11.0 + i;
        g.BHRKT1(i) = 20.0 + i;
        for (int k = 1; k <= m.dim.NLAYER; ++k) {
            h.U(k, i) = 0.1 * k + i;
            h.W(k, i) = 0.01 * k + i;
            h.EDDY_VISCOSITY(k, i) = 1e-5 * k;
            h.CELL_SOURCE_FLOW(k, i) = 3.0;
            m.heat.HEAT_SOURCE(k, i) = 4.0;
            m.heat.T2(k, i) = 10.0 + k;
            for (int jc = 1; jc <= m.dim.NCONSTITUENT; ++jc) {
                c.CONC_A(k, i, jc) = jc == 3 && k == 3 ? -2.0 : 5.0;
                c.CONC_SOURCE_B(k, i, jc) = 6.0;
            }
        }
    }
    g.SEG_SURFACE_LAYER(4) = 3;

    zv::end_of_step_update(m);

    for (int i = 1; i <= m.dim.NSEGMENT; ++i) {
        EXPECT_EQ(h.Z_SAVED(i), h.Z(i));
        EXPECT_EQ(h.SEG_SURFACE_LAYER_SAVED(i), g.SEG_SURFACE_LAYER(i));
        EXPECT_EQ(g.SURFACE_THICKNESS_OLD(i), g.SURFACE_THICKNESS(i));
        EXPECT_EQ(g.SURFACE_AREA(i), g.SURFACE_AREA_NEW(i));
        EXPECT_EQ(g.SURFACE_AREA_FACE(i), g.BHRKT1(i));
        EXPECT_EQ(h.ELWS(i), g.LAYER_ELEVATION(kSurfaceLayer, i) - h.Z(i));
        EXPECT_EQ(g.SURFACE_CENTRE_DIST(i), 0.5 * (g.SURFACE_THICKNESS(i) + 1.0));
        EXPECT_EQ(h.SURFACE_CENTRE_DIST_SAVED(i), g.SURFACE_CENTRE_DIST(i));
        EXPECT_EQ(h.SURFACE_FACE_THICKNESS_SAVED(i), g.SURFACE_FACE_THICKNESS(i));
        for (int k = 1; k <= m.dim.NLAYER; ++k) {
            EXPECT_EQ(h.U_SAVED(k, i), h.U(k, i));
            EXPECT_EQ(h.W_SAVED(k, i), h.W(k, i));
            EXPECT_EQ(h.EDDY_VISCOSITY_SAVED(k, i), h.EDDY_VISCOSITY(k, i));
            EXPECT_EQ(h.T_HEAT(k, i), 10.0 + k);
            // Flow and heat sources are cleared over the whole grid, boundary cells included. The
            // constituent sources checked further down are cleared only in active cells of the
            // active constituent.
            EXPECT_EQ(h.CELL_SOURCE_FLOW(k, i), 0.0);
            EXPECT_EQ(m.heat.HEAT_SOURCE(k, i), 0.0);
        }
    }
    // Face thicknesses: the mean of a segment and the next, the last
    // boundary segment its own.
    EXPECT_EQ(g.SURFACE_FACE_THICKNESS(3), 0.5 * (g.SURFACE_THICKNESS(3) + g.SURFACE_THICKNESS(4)));
    EXPECT_EQ(g.SURFACE_FACE_THICKNESS(6), g.SURFACE_THICKNESS(6));
    EXPECT_EQ(g.ELKT(1), g.LAYER_ELEVATION(kSurfaceLayer, 5) - h.Z(5));

    // The active constituent moves on over the active cells, one boundary
    // segment beyond each end; a negative new value is kept as 0 for the
    // kinetics and as it is at the start of the next step.
    EXPECT_EQ(c.CONC(3, 3, 3), 0.0);
    EXPECT_EQ(c.CONC_B(3, 3, 3), -2.0);
    EXPECT_EQ(c.CONC(2, 1, 3), 5.0);
    EXPECT_EQ(c.CONC(kBottomLayer, 6, 3), 5.0);
    EXPECT_EQ(c.CONC_SOURCE_B(4, 2, 3), 0.0);
    EXPECT_EQ(c.CONC(1, 3, 3), 0.0) << "above the surface layer";
    EXPECT_EQ(c.CONC_SOURCE_B(6, 3, 3), 6.0) << "below the bottom layer";
    EXPECT_EQ(c.CONC(3, 3, 2), 0.0) << "an inactive constituent";
    EXPECT_EQ(c.CONC_SOURCE_B(3, 3, 2), 6.0) << "an inactive constituent";
}

// The centre distance of the surface cell reaches down to the centre of the
// layer below it: with graded layers the surface layer is 1 m and the layer
// below 1.5 m thick.
TEST(EndOfStepUpdate, TheSurfaceCentreDistanceTakesTheThicknessOfTheLayerBelowTheSurface) {
    auto mp = zv::test::still_reservoir({.graded_layers = true});
    Model& m = *mp;
    // With equal layers the test could not tell which thickness is used. Here the surface layer's
    // own 1 m would give 0.5 x (0.9 + 1.0) = 0.95 at segment 1 instead of 1.2.
    ASSERT_EQ(m.grid.LAYER_THICKNESS(kSurfaceLayer, 1), 1.0);
    ASSERT_EQ(m.grid.LAYER_THICKNESS(kSurfaceLayer + 1, 1), 1.5);
    for (int i = 1; i <= m.dim.NSEGMENT; ++i) m.grid.SURFACE_THICKNESS(i) = 1.0 - 0.1 * i;
    zv::end_of_step_update(m);
    // 0.5 x (1 - 0.1 i + 1.5)
    const struct {
        int segment;
        double distance;
    } cases[] = {{1, 1.2}, {2, 1.15}, {4, 1.05}, {6, 0.95}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(m.grid.SURFACE_CENTRE_DIST(c.segment), c.distance) << c.segment;
        EXPECT_DOUBLE_EQ(m.hyd.SURFACE_CENTRE_DIST_SAVED(c.segment), c.distance) << c.segment;
    }
}

TEST(EndOfStepUpdate, ExchangeAtInternalHeadsBecomesAmountsOfTheStep) {
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    zv::Hydrodynamics& h = m.hyd;
    m.con.N_ACTIVE = 1;
    m.con.ACTIVE_INDEX(1) = 1;
    m.grid.UP_HEAD_INTERNAL(1) = true;
    // Ends the range one layer above the reservoir's bottom, so the layers turned over must be
    // those of the boundary segment.
    m.grid.BOTTOM_LAYER(1) = 4;  // the upstream boundary segment
    m.run.DLT = 10.0;
    // The factors 1, 2 and 3 keep the three pairs apart: at k = 3 the step of 10 s gives 30, 60
    // and 90. The downstream inputs are filled too, so zeros there show that the switch was
    // obeyed.
    for (int k = 1; k <= m.dim.NLAYER; ++k) {
        h.UP_HEAD_FLOW(k, 1) = k;
        h.HEAD_LBR_5(k, 1) = 2.0 * k;
        h.HEAD_LCBR_1(k, 1, 1) = 3.0 * k;
        h.DOWN_HEAD_FLOW(k, 1) = k;
        h.HEAD_LBR_7(k, 1) = k;
        h.HEAD_LCBR_3(k, 1, 1) = k;
    }
    zv::end_of_step_update(m);
    for (int k = 1; k <= m.dim.NLAYER; ++k) {
        const bool in = k >= kSurfaceLayer && k <= 4;
        EXPECT_EQ(h.UP_HEAD_VOLUME(k, 1), in ? 10.0 * k : 0.0) << k;
        EXPECT_EQ(h.HEAD_LBR_6(k, 1), in ? 20.0 * k : 0.0) << k;
        EXPECT_EQ(h.HEAD_LCBR_2(k, 1, 1), in ? 30.0 * k : 0.0) << k;
        // The downstream head is not internal: nothing is turned over there.
        EXPECT_EQ(h.DOWN_HEAD_VOLUME(k, 1), 0.0) << k;
        EXPECT_EQ(h.HEAD_LBR_8(k, 1), 0.0) << k;
        EXPECT_EQ(h.HEAD_LCBR_4(k, 1, 1), 0.0) << k;
    }
}

}  // namespace
