// Start of the clock, the schedules of the dated outputs and their due rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/outputs/output_schedules.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"

namespace {

using zv::DatedOutput;
using zv::Model;

// Compares unequal to everything, itself included, so a NEXT or JDAY holding it fails each
// "reached" test and expected values need isnan instead of EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies a zero-based vector into a 1-based Array, so v[0] lands in a(1). The array gets exactly
// the vector's size, which lets a case choose its own NDATEMAX; an empty vector gives a list
// without entries.
void set_list(zv::Array<double, 1>& a, const std::vector<double>& v) {
    a.allocate(static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<long>(i + 1)) = v[i];
}

// One call of output_due: the day it is given, then the answer and the state expected afterwards.
// The passes of a case form a sequence, because next and idx carry over from one to the following,
// so reordering or removing a pass changes what the later ones must expect.
struct Pass {
    double jday;
    bool due;
    double next;  // after the pass
    std::int32_t idx;
};

// Pins the due rule. If JDAY has reached the date after idx, that date becomes the current one and
// NEXT is the date plus its frequency. Otherwise, if JDAY has reached NEXT, one frequency is
// added. In the first case 100.51 passes the second date 100.5, so idx becomes 2 and NEXT 100.5 +
// 0.5 = 101.0; at 110.0 the third date takes over and NEXT is 110.0 + 2.0 = 112.0, whatever the
// old NEXT was.
TEST(DueRule, Table) {
    // End day 200: every list entry past its count holds 201.
    const struct {
        const char* what;
        bool on;
        // Both lists have the same length, which stands for NDATEMAX. When idx is already at the
        // last entry, end day + 1.0 acts as the following date: with end day 200, a JDAY of 250.0
        // reaches 201.0 and NEXT becomes 201.0 + 2.0 = 203.0 while idx stays 2.
        std::vector<double> dates, freq;
        // State before the first pass. It need not be what a fresh start would give, so a case can
        // begin in the middle of a schedule.
        double next;
        std::int32_t idx;
        std::vector<Pass> passes;
    } cases[] = {
        {"listed dates: start 100.5 example, then the frequency of the date reached",
         true,
         {100.5, 100.5, 110.0, 201.0, 201.0},
         {1.0, 0.5, 2.0, 0.0, 0.0},
         100.5,
         1,
         {{100.51, true, 101.0, 2},
          {100.9, false, 101.0, 2},
          {101.0, true, 101.5, 2},
          {109.9, true, 102.0, 2},  // fallen behind: one interval per pass
          {110.0, true, 112.0, 3},  // the next listed date is reached
          {111.0, false, 112.0, 3}}},
        {"a listed date equal to JDAY is due",
         true,
         {10.0, 20.0, 201.0},
         {5.0, 4.0, 0.0},
         25.0,
         1,
         {{19.999, false, 25.0, 1}, {20.0, true, 24.0, 2}, {23.0, false, 24.0, 2}}},
        {"a NEXT equal to JDAY is due",
         true,
         {10.0, 201.0},
         {0.25, 0.0},
         10.5,
         1,
         {{10.5, true, 10.75, 1}}},
        {"a frequency of 0 is due at every pass from its date on",
         true,
         {10.0, 201.0},
         {0.0, 0.0},
         10.0,
         1,
         {{9.5, false, 10.0, 1}, {10.0, true, 10.0, 1}, {10.1, true, 10.0, 1},
          {50.0, true, 10.0, 1}}},
        {"at most one listed date per pass",
         true,
         {10.0, 11.0, 12.0, 13.0},
         {1.0, 1.0, 1.0, 1.0},
         10.0,
         1,
         {{12.5, true, 12.0, 2}, {12.6, true, 13.0, 3}, {12.7, false, 13.0, 3}}},
        {"a full list recurs at its last frequency and never moves past its end",
         true,
         {10.0, 20.0},
         {1.0, 2.0},
         20.0,
         2,
         {{21.0, true, 22.0, 2},
          {21.5, false, 22.0, 2},
          // a step that carries JDAY past the end day + 1.0 (the entry after
          // the list) reaches that entry without leaving the list
          {250.0, true, 203.0, 2}}},
        {"a list of NDATEMAX 0",
         true,
         {},
         {},
         kNaN,
         1,
         {{50.0, false, kNaN, 1}, {201.0, true, 201.0, 1}}},
        {"switched off: nothing changes",
         false,
         {10.0, 20.0, 201.0},
         {1.0, 1.0, 0.0},
         10.0,
         1,
         {{15.0, false, 10.0, 1}, {25.0, false, 10.0, 1}}},
        {"a NEXT that is not a number is never reached",
         true,
         {10.0, 20.0, 201.0},
         {1.0, 3.0, 0.0},
         kNaN,
         1,
         {{15.0, false, kNaN, 1}, {20.0, true, 23.0, 2}}},
        {"a JDAY that is not a number makes nothing due",
         true,
         {10.0, 20.0, 201.0},
         {1.0, 3.0, 0.0},
         10.0,
         1,
         {{kNaN, false, 10.0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zv::Array<double, 1> dates, freq;
        set_list(dates, c.dates);
        set_list(freq, c.freq);
        // Working copies, since output_due changes both in place and the table is const. They live
        // outside the pass loop so that each pass continues from the one before.
        double next = c.next;
        std::int32_t idx = c.idx;
        for (const Pass& p : c.passes) {
            SCOPED_TRACE(p.jday);
            EXPECT_EQ(zv::output_due(c.on, dates, freq, next, idx, p.jday, 200.0), p.due);
            if (std::isnan(p.next))
                EXPECT_TRUE(std::isnan(next));
            else
                EXPECT_EQ(next, p.next);
            EXPECT_EQ(idx, p.idx);
        }
    }
}

// Two waterbodies, NDATEMAX 5, start day 100.5, end day 200.
std::unique_ptr<Model> schedule_model() {
    auto m = std::make_unique<Model>();
    m->dim.NWBODY = 2;
    m->dim.NBRANCH = 2;
    m->dim.NSEGMENT = 10;
    m->dim.NLAYER = 5;
    m->dim.NDATEMAX = 5;
    // Must follow the dimensions above and precede the element writes below, as the arrays get
    // their extents from the dimensions.
    zv::prepare_storage(*m);
    m->run.START_DAY = 100.5;
    m->run.END_DAY = 200.0;
    // A single step entry, so entries 2 to 5 are tail that the start has to fill, and its 300 s is
    // the first time step the tests expect.
    m->run.STEP_DATE_COUNT = 1;
    m->run.STEP_DATE(1) = 100.5;
    m->run.STEP_MAX(1) = 300.0;
    // Snapshots are the only output switched on here; tests that need another one set its switch
    // themselves, and some rely on the rest being off.
    m->opt.SNAPSHOT_ON.fill(true);
    return m;
}

TEST(StartTimeAndSchedules, FreshRunStartsTheClock) {
    auto m = schedule_model();
    zv::RunControl& r = m->run;
    // Values left from elsewhere that the fresh start must replace.
    r.NIT = 7;
    r.NV = 3;
    r.WB_ELAPSED_SEC.fill(5.0);
    r.DLT_DATE_INDEX = 4;
    m->out.FLUX_INDEX.fill(3);
    zv::start_time_and_schedules(*m);
    EXPECT_EQ(r.JDAY, 100.5);
    EXPECT_EQ(m->cal.DAY_COUNT, 100);
    // Run time counts from day 0, not from the start day: 100.5 x 86400 s = 8683200 s. The
    // waterbody clocks below start at zero instead.
    EXPECT_EQ(r.ELAPSED_SEC, 8683200.0);
    EXPECT_EQ(r.WB_ELAPSED_SEC(1), 0.0);
    EXPECT_EQ(r.WB_ELAPSED_SEC(2), 0.0);
    EXPECT_EQ(r.NIT, 0);
    EXPECT_EQ(r.NV, 0);
    EXPECT_EQ(r.DLT, 300.0);
    EXPECT_EQ(r.STEP_USED, 300.0);
    EXPECT_EQ(r.MINDLT, 300.0);
    EXPECT_EQ(r.DLT_DATE_INDEX, 1);
    EXPECT_EQ(m->out.FLUX_INDEX(2), 1);
    EXPECT_EQ(m->out.TIME_SERIES_INDEX, 1);
    EXPECT_EQ(m->out.WITHDRAWAL_OUT_INDEX, 1);
    EXPECT_EQ(m->out.RESTART_OUT_INDEX, 1);
    // The tail past the count of 1 holds end day + 1.0, a date the run does not reach in normal
    // steps.
    for (int d = 2; d <= 5; ++d) EXPECT_EQ(r.STEP_DATE(d), 201.0) << d;
}

TEST(StartTimeAndSchedules, FreshRunRaisesDatesAndFillsTails) {
    auto m = schedule_model();
    zv::Outputs& o = m->out;
    o.SNAPSHOT_DATE_COUNT(1) = 3;
    // Two dates lie before start day 100.5 and both rise to it, leaving a duplicate at the head of
    // the list; the third is later and stays.
    o.SNAPSHOT_DATES(1, 1) = 90.0;
    o.SNAPSHOT_DATES(2, 1) = 100.0;
    o.SNAPSHOT_DATES(3, 1) = 110.0;
    o.SNAPSHOT_FREQ(1, 1) = 1.0;
    o.SNAPSHOT_FREQ(2, 1) = 0.5;
    o.SNAPSHOT_FREQ(3, 1) = 2.0;
    o.SNAPSHOT_DATE_COUNT(2) = 0;  // waterbody 2 lists no date
    o.TS_DATE_COUNT = 1;
    o.TS_DATES(1) = 50.0;
    o.RESTART_DATE_COUNT = 2;
    o.RESTART_DATES(1) = 120.0;
    o.RESTART_DATES(2) = 130.0;
    o.WITHDRAWAL_OUT_DATE_COUNT = 1;
    o.WITHDRAWAL_OUT_DATES(1) = 50.0;
    zv::start_time_and_schedules(*m);

    const std::vector<double> snapshot1 = {100.5, 100.5, 110.0, 201.0, 201.0};
    for (int d = 1; d <= 5; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(o.SNAPSHOT_DATES(d, 1), snapshot1[static_cast<std::size_t>(d - 1)]);
        // Even the first entry ends as tail for a count of 0, yet NEXT(2) below is 100.5, so NEXT
        // has to be taken from the raised entry before the fill overwrites it.
        EXPECT_EQ(o.SNAPSHOT_DATES(d, 2), 201.0);
        EXPECT_EQ(o.SCREEN_DATES(d, 1), 201.0);
    }
    EXPECT_EQ(o.SNAPSHOT_NEXT(1), 100.5);
    EXPECT_EQ(o.SNAPSHOT_INDEX(1), 1);
    EXPECT_EQ(o.SNAPSHOT_NEXT(2), 100.5);  // count 0: the raised first entry
    EXPECT_EQ(o.TS_DATES(1), 100.5);
    EXPECT_EQ(o.TIME_SERIES_NEXT, 100.5);
    EXPECT_EQ(o.TS_DATES(2), 201.0);
    EXPECT_EQ(o.RESTART_OUT_NEXT, 120.0);
    EXPECT_EQ(o.RESTART_DATES(3), 201.0);
    EXPECT_EQ(o.WITHDRAWAL_OUT_DATES(1), 50.0);  // not raised
    EXPECT_EQ(o.WITHDRAWAL_OUT_NEXT, 50.0);
    EXPECT_EQ(o.WITHDRAWAL_OUT_DATES(2), 201.0);
    EXPECT_EQ(o.SNAPSHOT_FREQ(4, 1), 0.0);  // frequency lists keep their tails

    // The end of the first pass, one step of 300 s later.
    m->run.JDAY = 100.5 + 300.0 / 86400.0;
    // JDAY is about 100.5035, past the duplicate second date 100.5. The index therefore moves to 2
    // at once and NEXT becomes 100.5 + 0.5 = 101.0, using the second frequency and not the first.
    EXPECT_TRUE(zv::output_due(*m, DatedOutput::Snapshot, 1));
    EXPECT_EQ(o.SNAPSHOT_INDEX(1), 2);
    EXPECT_EQ(o.SNAPSHOT_NEXT(1), 101.0);
    EXPECT_FALSE(zv::output_due(*m, DatedOutput::Screen, 1));  // switch off
    EXPECT_EQ(o.SCREEN_NEXT(1), 100.5);
}

TEST(StartTimeAndSchedules, EachOutputUsesItsOwnListsAndSwitch) {
    auto m = schedule_model();
    zv::Outputs& o = m->out;
    zv::Options& opt = m->opt;
    opt.SNAPSHOT_ON.fill(false);
    // Only waterbody 2 gets contours. The lists are indexed (date, waterbody), so mixing up the
    // subscripts or the waterbodies would show in the results below.
    opt.CONTOUR_ON(2) = true;
    opt.RESTART_OUT_ON = true;
    o.CONTOUR_DATE_COUNT(2) = 1;
    o.CONTOUR_DATES(1, 2) = 150.0;
    o.CONTOUR_FREQ(1, 2) = 7.0;
    o.RESTART_DATE_COUNT = 1;
    o.RESTART_DATES(1) = 150.0;
    o.RESTART_FREQ(1) = 10.0;
    zv::start_time_and_schedules(*m);
    m->run.JDAY = 150.0;
    // NEXT(1) is 100.5, long passed at day 150, so only the switch keeps this from being due, and
    // NEXT must stay put.
    EXPECT_FALSE(zv::output_due(*m, DatedOutput::Contour, 1));
    EXPECT_TRUE(zv::output_due(*m, DatedOutput::Contour, 2));
    EXPECT_EQ(o.CONTOUR_NEXT(2), 157.0);
    EXPECT_EQ(o.CONTOUR_NEXT(1), 100.5);
    EXPECT_FALSE(zv::output_due(*m, DatedOutput::Snapshot, 2));
    // Restart and time series belong to the whole run, so they are asked without a waterbody. NEXT
    // moves from 150.0 by its own frequency 10.0 to 160.0, apart from the contour's 7.0.
    EXPECT_TRUE(zv::output_due(*m, DatedOutput::Restart));
    EXPECT_EQ(o.RESTART_OUT_NEXT, 160.0);
    EXPECT_FALSE(zv::output_due(*m, DatedOutput::TimeSeries));
}

TEST(StartTimeAndSchedules, ContinuedRunKeepsTheRestoredClockAndSchedules) {
    auto m = schedule_model();
    zv::RunControl& r = m->run;
    zv::Outputs& o = m->out;
    r.RESTART_IN = true;
    // Differs from the 200.0 of the helper so that the tails show which end day was used: they
    // must become 301.0, not 201.0.
    r.END_DAY = 300.0;  // a new end day in the control file
    // As the restart file left them.
    r.JDAY = 150.25;
    m->cal.DAY_COUNT = 150;
    r.NIT = 1234;
    r.DLT = 45.0;
    r.DLT_DATE_INDEX = 1;
    // Restored indexes must point into their lists, since the start rejects one such as 0; hence
    // each output gets a valid index here, even those that are off.
    o.SNAPSHOT_INDEX.fill(2);
    o.SNAPSHOT_NEXT.fill(151.0);
    o.SCREEN_INDEX.fill(1);
    o.PROFILE_INDEX.fill(1);
    o.SPREADSHEET_INDEX.fill(1);
    o.VECTOR_INDEX.fill(1);
    o.CONTOUR_INDEX.fill(1);
    o.FLUX_INDEX.fill(1);
    o.TIME_SERIES_INDEX = 1;
    o.TIME_SERIES_NEXT = 150.5;
    o.RESTART_OUT_INDEX = 1;
    o.SNAPSHOT_DATE_COUNT(1) = 3;
    o.SNAPSHOT_DATES(1, 1) = 90.0;
    o.SNAPSHOT_DATES(2, 1) = 100.0;
    o.SNAPSHOT_DATES(3, 1) = 110.0;
    zv::start_time_and_schedules(*m);
    EXPECT_EQ(r.JDAY, 150.25);
    EXPECT_EQ(m->cal.DAY_COUNT, 150);
    EXPECT_EQ(r.NIT, 1234);
    EXPECT_EQ(r.DLT, 45.0);
    EXPECT_EQ(o.SNAPSHOT_INDEX(1), 2);
    EXPECT_EQ(o.SNAPSHOT_NEXT(1), 151.0);
    EXPECT_EQ(o.TIME_SERIES_NEXT, 150.5);
    EXPECT_EQ(o.SNAPSHOT_DATES(1, 1), 90.0);  // not raised
    EXPECT_EQ(o.SNAPSHOT_DATES(4, 1), 301.0);
    EXPECT_EQ(o.SNAPSHOT_DATES(5, 1), 301.0);
    EXPECT_EQ(r.STEP_DATE(2), 301.0);
}

// The schedule of a run that had the withdrawal outputs off never moved:
// a continued run that has them on brings it to JDAY.
TEST(StartTimeAndSchedules, ContinuedRunBringsTheWithdrawalOutputsToJday) {
    // Expected result: the index of the last listed date not after JDAY, and the first recurrence
    // after JDAY. With date 140.0 and frequency 3.0 the recurrences are 143, 146, 149, 152, so
    // JDAY 150.25 gives 152.0, while JDAY 152.0 itself gives 155.0. Before the first date the
    // schedule stays at index 1. A frequency of 0 cannot advance, so NEXT remains 140.0.
    const struct {
        const char* what;
        std::int32_t count;
        std::vector<double> dates, freq;
        double jday;
        std::int32_t idx;
        double next;
    } cases[] = {
        {"within the second interval", 3, {100.0, 140.0, 160.0}, {1.0, 3.0, 1.0}, 150.25, 2, 152.0},
        {"on a recurrence", 3, {100.0, 140.0, 160.0}, {1.0, 3.0, 1.0}, 152.0, 2, 155.0},
        {"before the first date", 2, {160.0, 170.0}, {1.0, 1.0}, 150.25, 1, 160.0},
        {"past the last date", 2, {100.0, 140.0}, {1.0, 0.5}, 150.2, 2, 150.5},
        {"frequency 0 stays due", 1, {140.0}, {0.0}, 150.25, 1, 140.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = schedule_model();
        zv::Outputs& o = m->out;
        m->run.RESTART_IN = true;
        m->run.JDAY = c.jday;
        m->run.DLT_DATE_INDEX = 1;
        for (auto* a : {&o.SNAPSHOT_INDEX, &o.SCREEN_INDEX, &o.PROFILE_INDEX, &o.SPREADSHEET_INDEX,
                        &o.VECTOR_INDEX, &o.CONTOUR_INDEX, &o.FLUX_INDEX})
            a->fill(1);
        o.TIME_SERIES_INDEX = o.RESTART_OUT_INDEX = 1;
        o.WITHDRAWAL_OUT_DATE_COUNT = c.count;
        for (std::size_t d = 0; d < c.dates.size(); ++d) {
            o.WITHDRAWAL_OUT_DATES(static_cast<long>(d + 1)) = c.dates[d];
            o.WITHDRAWAL_OUT_FREQ(static_cast<long>(d + 1)) = c.freq[d];
        }
        // The schedule as a fresh run starts it.
        m->opt.WITHDRAWAL_OUT_ON = true;
        o.WITHDRAWAL_OUT_INDEX = 1;
        // Index 1 with NEXT equal to the first listed date is the mark of a schedule that never
        // moved; only this state is brought forward.
        o.WITHDRAWAL_OUT_NEXT = c.dates[0];
        zv::start_time_and_schedules(*m);
        EXPECT_EQ(o.WITHDRAWAL_OUT_INDEX, c.idx);
        EXPECT_EQ(o.WITHDRAWAL_OUT_NEXT, c.next);

        // A schedule that the saving run moved on is kept as the file gave
        // it, and so is every schedule of a run with the outputs off.
        for (const bool on : {true, false}) {
            m->opt.WITHDRAWAL_OUT_ON = on;
            o.WITHDRAWAL_OUT_INDEX = 1;
            // With the outputs on, the added 0.5 makes NEXT differ from the first date, so the
            // schedule counts as moved. With them off, the untouched starting state is used, so
            // only the switch can hold it back. Index and NEXT are set anew each time because the
            // earlier call changed them.
            o.WITHDRAWAL_OUT_NEXT = on ? c.dates[0] + 0.5 : c.dates[0];
            const double kept = o.WITHDRAWAL_OUT_NEXT;
            zv::start_time_and_schedules(*m);
            EXPECT_EQ(o.WITHDRAWAL_OUT_INDEX, 1);
            EXPECT_EQ(o.WITHDRAWAL_OUT_NEXT, kept);
        }
    }
}

TEST(StartTimeAndSchedules, BadRestoredIndexEndsTheRun) {
    auto m = schedule_model();
    m->run.RESTART_IN = true;
    m->run.RESTART_FILE_NAME.assign("rso150.opt");
    m->run.DLT_DATE_INDEX = 1;
    m->out.TIME_SERIES_INDEX = m->out.RESTART_OUT_INDEX = 1;
    for (auto* a : {&m->out.SNAPSHOT_INDEX, &m->out.SCREEN_INDEX, &m->out.PROFILE_INDEX,
                    &m->out.SPREADSHEET_INDEX, &m->out.VECTOR_INDEX, &m->out.CONTOUR_INDEX,
                    &m->out.FLUX_INDEX})
        a->fill(1);
    // The one index out of range, in the second waterbody; the others are valid so that the
    // message has to name this element. Lists are 1-based, which puts 0 just below the first
    // entry.
    m->out.PROFILE_INDEX(2) = 0;
    try {
        zv::start_time_and_schedules(*m);
        // Reached only if the start returns normally; without it a missing error would let the
        // test pass.
        ADD_FAILURE() << "no fatal error";
    } catch (const zv::FatalError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("rso150.opt"), std::string::npos) << msg;
        EXPECT_NE(msg.find("PROFILE_INDEX(2) = 0"), std::string::npos) << msg;
    }
}

// A fresh run takes its first step from entry 1 of the step list, which does not exist when
// NDATEMAX is 0. The model is built by hand because schedule_model writes that entry.
TEST(StartTimeAndSchedules, FreshRunWithoutStepListEndsTheRun) {
    auto m = std::make_unique<Model>();
    m->dim.NWBODY = 1;
    m->dim.NDATEMAX = 0;
    zv::prepare_storage(*m);
    EXPECT_THROW(zv::start_time_and_schedules(*m), zv::FatalError);
}

}  // namespace
