// The normal end of a run and the two fatal reports.
#include <gtest/gtest.h>

#include <string>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/outputs/run_end.h"
#include "driver/state/model.h"
#include "temp_dir.h"
#include "test_time_loop_fixture.h"

namespace {

using zv::Model;
using zv::test::TempDir;

// Checks the three ways a run can end. normal_termination returns 0, prints its message, closes
// output units and deletes the error file, while unstable_water_surface and insufficient_segments
// write a report to zv.err and throw zv::FatalError. Each test builds a still reservoir, opens the
// message files in its own temporary directory, sets the model state that the call reads, then
// checks the unit table and the files on disk. Files are read back only after their units are
// closed.
TEST(NormalTermination, RemovesTheErrorFileAndAWarningFileWithNothingInIt) {
    const struct {
        bool warnings_written;
        const char* text;  // written to zv.wrn during the run
        bool keeps_wrn;
    } cases[] = {
        {false, nullptr, false},
        {true, "Computational warning at Julian day = 100.000", true},
        {true, nullptr, true},  // set without text by the low-water case
    };
    for (const auto& c : cases) {
        // A new directory for each case, so a zv.wrn kept by one case cannot satisfy or spoil the
        // check of the next.
        TempDir dir;
        auto m = zv::test::still_reservoir();
        zv::test::open_message_files(*m, dir);
        if (c.text) zv::io::write(m->units, zv::WARNING_UNIT, "(A)", {zv::io::val(c.text)});
        // Set by hand because the text above goes straight to the unit. The flag decides whether
        // the file stays, not its size: the third case keeps an empty zv.wrn.
        m->run.WARNINGS_WRITTEN = c.warnings_written;

        testing::internal::CaptureStdout();
        const int status = zv::normal_termination(*m);
        const std::string console = testing::internal::GetCapturedStdout();

        EXPECT_EQ(status, 0);
        EXPECT_EQ(console, "\n                           Normal termination\n");
        EXPECT_FALSE(dir.exists("zv.err"));
        EXPECT_EQ(dir.exists("zv.wrn"), c.keeps_wrn) << c.warnings_written;
        if (c.text) {
            EXPECT_EQ(dir.get("zv.wrn"), std::string(c.text) + "\n");
        }
        EXPECT_FALSE(m->units.is_open(zv::WARNING_UNIT));
        EXPECT_FALSE(m->units.is_open(zv::ERROR_UNIT));
    }
}

TEST(NormalTermination, ClosesTheOutputFilesThatAreSwitchedOn) {
    TempDir dir;
    auto mp = zv::test::still_reservoir({.waterbodies = 2});
    Model& m = *mp;
    zv::test::open_message_files(m, dir);
    zv::Outputs& out = m.out;
    // The array of units and NTIMESERIES must agree, here two series with one unit each.
    out.TIMESERIES_UNITS.allocate(2);
    m.dim.NTIMESERIES = 2;
    int unit = 40;
    // Units run on without gaps: waterbody 1 gets 40 (snapshot) to 45 (flux), waterbody 2 gets 46
    // to 51, and the time series get 52 and 53.
    for (int w = 1; w <= 2; ++w)
        for (auto* column : {&out.SNAPSHOT_UNIT, &out.VECTOR_UNIT, &out.PROFILE_UNIT, &out.SPREADSHEET_UNIT,
                             &out.CONTOUR_UNIT, &out.FLUX_UNIT})
            (*column)(w) = unit++;
    out.TIMESERIES_UNITS(1) = unit++;
    out.TIMESERIES_UNITS(2) = unit++;
    // All 14 units are opened whatever the switches say, so a unit still open at the end shows
    // that its switch was respected.
    for (int u = 40; u < unit; ++u)
        m.units.open(u, dir.file("out" + std::to_string(u) + ".opt"), zv::OpenStatus::Unknown);
    // Waterbody 1: snapshot off, the other files on; waterbody 2: only the
    // snapshot.
    m.opt.VECTOR_ON(1) = m.opt.PROFILE_ON(1) = m.opt.SPREADSHEET_ON(1) = m.opt.CONTOUR_ON(1) = true;
    m.opt.SNAPSHOT_ON(2) = true;
    // One switch covers both time series files, unlike the switches above, which are set per
    // waterbody.
    m.opt.TIME_SERIES_ON = true;

    testing::internal::CaptureStdout();
    zv::normal_termination(m);
    testing::internal::GetCapturedStdout();

    for (int u : {out.VECTOR_UNIT(1), out.PROFILE_UNIT(1), out.SPREADSHEET_UNIT(1), out.CONTOUR_UNIT(1),
                  out.SNAPSHOT_UNIT(2), out.TIMESERIES_UNITS(1), out.TIMESERIES_UNITS(2)})
        EXPECT_FALSE(m.units.is_open(u)) << u;
    // Not switched on, or closed when the process ends (the flux files).
    for (int u : {out.SNAPSHOT_UNIT(1), out.FLUX_UNIT(1), out.VECTOR_UNIT(2), out.CONTOUR_UNIT(2),
                  out.FLUX_UNIT(2)})
        EXPECT_TRUE(m.units.is_open(u)) << u;
}

TEST(UnstableWaterSurface, ReportsTheBranchOneSegmentBeyondEachEndAndStops) {
    TempDir dir;
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    zv::test::open_message_files(m, dir);
    // Written before the failure to show that the fatal report leaves earlier warnings in place.
    zv::io::write(m.units, zv::WARNING_UNIT, "(A)", {zv::io::val("a warning before")});
    m.run.CUR_WB = 1;
    m.run.CUR_BR = 1;
    // The report rounds to three decimals, giving 123.457.
    m.run.JDAY = 123.4567;
    m.run.NIT = 42;
    m.grid.CUS(1) = 3;  // segments 2 to 6 are reported
    // Z counts downward: 1.25 lowers the reported surface of segment 4 from 99.000 to 97.750 and
    // its elevation difference from 3.000 to 1.750.
    m.hyd.Z(4) = 1.25;
    // A higher bottom layer in segment 6 alone lifts its bottom to 98.000, leaving a difference of
    // 1.000.
    m.grid.BOTTOM_LAYER(6) = 3;
    try {
        zv::unstable_water_surface(m.units, m);
        // Reached only if the call returns. FAIL leaves the test at once, so the file checks below
        // are skipped.
        FAIL() << "the run went on";
    } catch (const zv::FatalError& e) {
        EXPECT_EQ(std::string(e.what()), " Abnormal termination - see the file zv.err for more information");
        // Fixes the length with its leading blank, so padding at the end would fail.
        EXPECT_EQ(std::string(e.what()).size(), 64u);
        EXPECT_EQ(e.status(), 1);
    }
    m.units.close_all();  // as the program does when it stops
    EXPECT_EQ(dir.get("zv.err"),
              "Unstable water surface elevation on day 123.457\n"
              ", negative surface layer thickness using minimum timestep at iteration 42\n"
              "Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m\n"
              "       2              99.000                    96.000                 3.000\n"
              "       3              99.000                    96.000                 3.000\n"
              "       4              97.750                    96.000                 1.750\n"
              "       5              99.000                    96.000                 3.000\n"
              "       6              99.000                    98.000                 1.000\n");
    EXPECT_EQ(dir.get("zv.wrn"), "a warning before\n");
}

TEST(InsufficientSegments, ReportsTheBranchAndTheLowestSurfaceAndStops) {
    TempDir dir;
    auto mp = zv::test::still_reservoir();
    Model& m = *mp;
    zv::test::open_message_files(m, dir);
    m.run.CUR_WB = 1;
    m.run.CUR_BR = 1;
    m.run.KT = 4;
    // This report rounds to two decimals, giving 200.13, not three as for the unstable surface.
    m.run.JDAY = 200.126;
    m.grid.LOWEST_SURFACE_SEGMENT(1) = 3;
    // The report looks up the bottom layer of the segment named in LOWEST_SURFACE_SEGMENT. Here it
    // equals KT, so the surface layer is also the bottom layer.
    m.grid.BOTTOM_LAYER(3) = 4;
    try {
        zv::insufficient_segments(m.units, m);
        FAIL() << "the run went on";
    } catch (const zv::FatalError& e) {
        EXPECT_EQ(std::string(e.what()), zv::kAbnormalTermination);
        EXPECT_EQ(e.status(), 1);
    }
    m.units.close_all();
    EXPECT_EQ(dir.get("zv.err"),
              "Fatal error - insufficient segments in branch 1\n"
              "Julian day = 200.13 water surface layer = 4\n"
              "Minimum water surface located at segment 3 with a bottom layer at 4\n");
    // The file stays after a fatal stop even though this test writes no warning, whereas a normal
    // end with the flag unset deletes it.
    EXPECT_TRUE(dir.exists("zv.wrn"));
}

}  // namespace
