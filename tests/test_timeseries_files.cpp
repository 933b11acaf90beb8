// Time-series files and daily temperature files: names, station layers,
// opening (fresh and continued runs), the records when due, the daily
// maxima. The main time-series case is a golden pair of files written from
// model state that the test sets directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/outputs/daily_temperatures.h"
#include "driver/outputs/timeseries_files.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/unit_numbers.h"
#include "driver/step/time_loop.h"
#include "fatal_message.h"
#include "golden_files.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace {

using zv::test::data_file;
using zv::test::lines_of;

using zv::Model;
using zv::Text;



// ---------------------------------------------------------------- names

struct NameCase {
    const char* base;
    int station;
    const char* name;
};

class TimeSeriesName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TimeSeriesName, IsTheBaseUpToItsPointThenTheStation) {
    const NameCase& c = GetParam();
    EXPECT_EQ(zv::time_series_file_name(Text<72>(c.base), c.station), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSeriesName,
    ::testing::Values(NameCase{"run.opt", 1, "run_1.opt"}, NameCase{"series.opt", 3, "series_3.opt"},
                      NameCase{"a.b.c", 12, "a_12.opt"},
                      // No point: nothing of the base is kept.
                      NameCase{"series", 2, "_2.opt"}, NameCase{"", 1, "_1.opt"},
                      // A directory is kept, the point is looked for after it.
                      NameCase{"../out.d/run.opt", 4, "../out.d/run_4.opt"},
                      NameCase{"./tsr.opt", 1, "./tsr_1.opt"}, NameCase{"out/series", 2, "out/_2.opt"},
                      NameCase{"c:\\out.d\\ts.opt", 5, "c:\\out.d\\ts_5.opt"},
                      NameCase{"/", 1, "/_1.opt"}));

TEST(TimeSeriesName, ReadsTheWholeFieldAndCutsNothing) {
    // 71 characters and a point in column 72: the name runs past 72 characters.
    const std::string base = std::string(71, 'x') + ".";
    const std::string name = zv::time_series_file_name(Text<72>(base), 10);
    EXPECT_EQ(name, std::string(71, 'x') + "_10.opt");
    // A field with no point at all: the 72 characters are not taken.
    EXPECT_EQ(zv::time_series_file_name(Text<72>(std::string(72, 'y')), 1), "_1.opt");
}

// ---------------------------------------------------------- small model

// One waterbody of one branch: segments 2 to 4 (boundary segments 1 and 5),
// layers of 1 m, surface layer 2 with Z = 0.2 m, so the bottom of layer k
// lies k - 1.2 m below the surface.
std::unique_ptr<Model> small_model(int ntimeseries, int nepiphyton) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    zv::Dimensions& d = m.dim;
    d.NWBODY = 1;
    d.NBRANCH = 1;
    d.NSEGMENT = 5;
    d.NLAYER = 6;
    d.NGENERIC = 1;
    d.NEPIPHYTON = nepiphyton;
    d.NDATEMAX = 2;
    d.NTIMESERIES = ntimeseries;
    zv::prepare_storage(m);
    zv::assign_output_units(m);
    m.run.TITLE_LINES.allocate(11);
    m.run.TITLE_LINES(1) = Text<72>("Time-series case");
    m.run.TITLE_LINES(11) = Text<72>("Model run at 10:00:00 on 01/02/26");

    zv::Grid& g = m.grid;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 1;
    g.KTWB(1) = 2;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 4;
    g.CUS(1) = 2;
    g.BR_SLOPE_FACTOR(1) = 1.0;
    const int bottom[] = {0, 5, 5, 5, 4, 4};
    for (int s = 1; s <= 5; ++s) {
        g.BOTTOM_LAYER(s) = bottom[s];
        g.SEG_SURFACE_LAYER(s) = 2;
        for (int k = 2; k <= 6; ++k) g.LAYER_BOTTOM_DEPTH(k, s) = k - 1.2;
    }

    zv::Outputs& o = m.out;
    o.TIME_SERIES_BASE_NAME = Text<72>("tsr.opt");
    o.TS_DATE_COUNT = 1;
    o.TS_DATES(1) = 100.0;
    o.TS_DATES(2) = 111.0;
    o.TS_FREQ(1) = 0.5;
    o.TIME_SERIES_NEXT = 100.0;
    o.TIME_SERIES_INDEX = 1;
    m.opt.TIME_SERIES_ON = true;
    m.run.START_DAY = 100.0;
    m.run.END_DAY = 110.0;
    return mp;
}

// ------------------------------------------------------- station layers

TEST(TimeSeriesStation, LayerFromDepthOrLayerNumber) {
    auto mp = small_model(1, 0);
    Model& m = *mp;
    struct Case {
        double depth;
        int segment;
        int layer;
    } cases[] = {
        {-3.0, 3, 3},  // a layer number, whatever the water depth
        {-3.9, 3, 3},  // truncated
        {-6.0, 4, 6},  // below the segment's bottom layer: taken as given
        {0.0, 3, 2},   // the surface layer: its bottom lies 0.8 m down
        {0.8, 3, 3},   // on the bottom of layer 2: the next layer
        {2.5, 3, 4},   // layer 4 reaches from 1.8 to 2.8 m
        {50.0, 3, 5},  // deeper than the column: the bottom layer
        {50.0, 4, 4},
    };
    for (const Case& c : cases) {
        m.out.TS_DEPTHS(1) = c.depth;
        EXPECT_EQ(zv::station_layer(m, 1, c.segment, 2), c.layer) << c.depth << " at " << c.segment;
    }
    // A surface layer whose bottom lies at the surface or above it: depth 0 goes on down.
    m.grid.LAYER_BOTTOM_DEPTH(2, 3) = 0.0;
    m.out.TS_DEPTHS(1) = 0.0;
    EXPECT_EQ(zv::station_layer(m, 1, 3, 2), 3);
    // A column with no layer below the surface layer stays at the surface layer.
    m.grid.BOTTOM_LAYER(3) = 1;
    EXPECT_EQ(zv::station_layer(m, 1, 3, 2), 2);
}

TEST(TimeSeriesStation, WaterbodyOfSegment) {
    auto mp = small_model(1, 0);
    Model& m = *mp;
    struct Case {
        int segment;
        int plain;
        int widened;
    } cases[] = {{1, 0, 1}, {2, 1, 1}, {4, 1, 1}, {5, 0, 1}, {6, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(zv::waterbody_of_segment(m, c.segment), c.plain) << c.segment;
        EXPECT_EQ(zv::waterbody_of_segment(m, c.segment, true), c.widened) << c.segment;
    }
}

TEST(TimeSeriesStation, StationsOutsideTheGridEndTheRun) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    struct Case {
        int segment;
        double depth;
        const char* message;
    } cases[] = {
        {5, 1.0,
         "control file zv_con.npt, R107, time-series station 1: segment 5 lies in no waterbody; a "
         "station must lie between the first and the last segment of a waterbody"},
        {3, -0.5,
         "control file zv_con.npt, R108, time-series station 1: depth -0.5 names no layer; a negative "
         "depth names a layer from 1 to NLAYER = 6"},
        {3, -7.0,
         "control file zv_con.npt, R108, time-series station 1: depth -7 names no layer; a negative "
         "depth names a layer from 1 to NLAYER = 6"},
    };
    for (const Case& c : cases) {
        auto mp = small_model(1, 0);
        mp->out.TS_SEGS(1) = c.segment;
        mp->out.TS_DEPTHS(1) = c.depth;
        EXPECT_EQ(zv::test::fatal_message([&] { zv::open_time_series_files(*mp); }), c.message);
    }
    // The checks are made only for a run that writes the files.
    auto mp = small_model(1, 0);
    mp->out.TS_SEGS(1) = 5;
    mp->opt.TIME_SERIES_ON = false;
    EXPECT_EQ(zv::test::fatal_message([&] { zv::open_time_series_files(*mp); }), "<no error>");
    EXPECT_FALSE(dir.exists("tsr_1.opt"));
}

// ---------------------------------------------------------- golden case

// Two stations: segment 3 at 2.5 m (layer 4) and segment 4 at layer 3;
// TDS and one generic constituent (multiplier 1000), one epiphyton group,
// derived constituent 16 selected, ice on. Three passes at days 100.25
// (due), 100.4 (not due) and 100.5 (due).
void golden_state(Model& m) {
    zv::Constituents& c = m.con;
    c.N_ACTIVE = 2;
    c.ACTIVE_INDEX(1) = 1;
    c.ACTIVE_INDEX(2) = 2;
    c.CONST_SHORT(1) = Text<8>("     TDS");
    c.CONST_SHORT(2) = Text<8>("    GEN1");
    c.CONST_MULTIPLIER(1) = 1.0;
    c.CONST_MULTIPLIER(2) = 1000.0;
    c.DERIVED_SHORT(16) = Text<8>("   DOSAT");
    c.DERIVED_MULTIPLIER(16) = 1.0;
    m.out.DERIVED_COUNT(1) = 1;
    m.out.DERIVED_LIST(1, 1) = 16;
    m.opt.ICE_ON(1) = true;
    m.out.TS_SEGS(1) = 3;
    m.out.TS_DEPTHS(1) = 2.5;
    m.out.TS_SEGS(2) = 4;
    m.out.TS_DEPTHS(2) = -3.0;

    m.run.DLT = 300.0;
    m.hyd.ELWS(3) = 99.2;
    m.hyd.ELWS(4) = 99.25;
    m.hyd.QC(3) = 15.5;
    m.hyd.QC(4) = -2.0;
    m.bnd.SRON(1) = 500.0;
    m.heat.ET(3) = 14.2;
    m.heat.ET(4) = 14.1;
    m.heat.SHADE(3) = 0.85;
    m.heat.SHADE(4) = 1.0;
    m.heat.ICETH(3) = 0.05;
    m.grid.CELL_WIDTH(2, 3) = 120.0;
    m.grid.CELL_WIDTH(2, 4) = 80.0;
    m.heat.T2(4, 3) = 12.34;
    m.heat.T2(3, 4) = 13.0;
    c.CONC(4, 3, 1) = 150.126;
    c.CONC(4, 3, 2) = 2.5;
    c.CONC(3, 4, 1) = 99.0;
    c.CONC(3, 4, 2) = 0.001;
    c.EPI_AREA(4, 3, 1) = 3.333;
    c.EPI_AREA(3, 4, 1) = 0.0;
    c.DERIVED(4, 3, 16) = 95.5;
    c.DERIVED(3, 4, 16) = 101.25;
}

TEST(TimeSeriesFiles, GoldenFreshRun) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    auto mp = small_model(2, 1);
    Model& m = *mp;
    golden_state(m);
    m.run.JDAY = 100.0;
    zv::open_time_series_files(m);

    m.run.JDAY = 100.25;
    zv::time_series_records(m);
    m.run.JDAY = 100.4;
    zv::time_series_records(m);
    m.run.JDAY = 100.5;
    m.heat.T2(4, 3) = 12.5;
    m.heat.T2(3, 4) = 13.25;
    m.run.DLT = 450.0;
    zv::time_series_records(m);
    EXPECT_EQ(m.out.TIME_SERIES_NEXT, 101.0);
    m.units.close_all();

    EXPECT_EQ(dir.get("tsr_1.opt"), data_file("outputs_ts_station_1.opt"));
    EXPECT_EQ(dir.get("tsr_2.opt"), data_file("outputs_ts_station_2.opt"));
}

TEST(TimeSeriesFiles, WithoutConstituentsARecordHoldsTenNumbers) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    for (bool ice : {false, true}) {
        auto mp = small_model(1, 0);
        Model& m = *mp;
        m.out.TS_SEGS(1) = 3;
        m.opt.ICE_ON(1) = ice;
        m.run.JDAY = 100.0;
        zv::open_time_series_files(m);
        m.run.JDAY = 100.25;
        zv::time_series_records(m);
        m.units.close_all();
        const auto lines = lines_of(dir.get("tsr_1.opt"));
        ASSERT_EQ(lines.size(), 13u);
        const std::string names = ice ? "      JDAY       DLT      ELWS        T2         Q      SRON        ET"
                                        "     DEPTH     WIDTH     SHADE     ICETH"
                                      : "      JDAY       DLT      ELWS        T2         Q      SRON        ET"
                                        "     DEPTH     WIDTH     SHADE";
        EXPECT_EQ(lines[11], names);
        std::istringstream record(lines[12]);
        int numbers = 0;
        for (double x; record >> x;) ++numbers;
        EXPECT_EQ(numbers, ice ? 11 : 10) << lines[12];  // the day included
        EXPECT_EQ(lines[12].size(), ice ? 110u : 100u);
    }
}

// A continued run keeps the lines up to its start day and replaces the rest.
TEST(TimeSeriesFiles, ContinuedRunReplacesTheLinesAfterItsStart) {
    const std::string header = [] {
        std::string h;
        for (int i = 0; i < 11; ++i) h += "title\n";
        return h + "      JDAY       DLT\n";
    }();
    const std::string old_lines = "   100.000    300.00\n   100.500    300.00\n   101.000    300.00\n"
                                  "   101.500    300.00\n";
    struct Case {
        const char* what;
        double jday;
        std::string before;  // the file the continued run finds
        std::string kept;    // what stays of it
        bool header_written;
    } cases[] = {
        {"restart_day_kept", 100.5, header + old_lines,
         header + "   100.000    300.00\n   100.500    300.00\n", false},
        // 100.5004 prints as 100.500: the line of that day is the restart day's.
        {"printed_day_kept", 100.5004, header + old_lines,
         header + "   100.000    300.00\n   100.500    300.00\n", false},
        {"between_lines", 100.7, header + old_lines, header + "   100.000    300.00\n   100.500    300.00\n",
         false},
        {"before_every_line", 99.0, header + old_lines, header, false},
        {"after_every_line", 200.0, header + old_lines, header + old_lines, false},
        {"header_only", 100.5, header, header, false},
        {"short_header", 100.5, "title\ntitle\n", "title\ntitle\n", false},
        {"empty_file", 100.5, "", "", true},
        {"missing_file", 100.5, "<missing>", "", true},
    };
    for (const Case& c : cases) {
        zv::test::TempDir dir;
        zv::test::ScopedCurrentDir here(dir.path());
        if (c.before != "<missing>") dir.put("tsr_1.opt", c.before);
        auto mp = small_model(1, 0);
        Model& m = *mp;
        m.run.RESTART_IN = true;
        m.out.TS_SEGS(1) = 3;
        m.out.TIME_SERIES_NEXT = 110.0;  // nothing due: only the opening is seen
        m.run.JDAY = c.jday;
        zv::open_time_series_files(m);
        m.units.get(m.out.TIMESERIES_UNITS(1)).write_line("new record");
        m.units.close_all();
        const std::string after = dir.get("tsr_1.opt");
        if (c.header_written) {
            const auto lines = lines_of(after);
            ASSERT_EQ(lines.size(), 13u) << c.what;
            EXPECT_EQ(lines[0].substr(0, 16), "Time-series case") << c.what;
            EXPECT_EQ(lines[12], "new record") << c.what;
        } else {
            EXPECT_EQ(after, c.kept + "new record\n") << c.what;
        }
    }
}

// ------------------------------------------------------- daily files

// Segment 3 (active, layers 2 to 4) and segment 4 (layers 2 and 3); segment
// 2 lies upstream of the current upstream segment and is not written.
void daily_state(Model& m) {
    zv::Grid& g = m.grid;
    zv::Hydrodynamics& h = m.hyd;
    g.CUS(1) = 3;
    g.BOTTOM_LAYER(3) = 4;
    g.BOTTOM_LAYER(4) = 3;
    g.SEG_LENGTH(3) = 1000.0;
    g.SEG_LENGTH(4) = 500.0;
    g.SURFACE_AREA_NEW(3) = 100.0;
    g.CELL_AREA(3, 3) = 200.0;
    g.CELL_AREA(4, 3) = 150.0;
    g.SURFACE_AREA_NEW(4) = 80.0;
    g.CELL_AREA(3, 4) = 100.0;
    h.T_HEAT(2, 3) = 20.0;
    h.T_HEAT(3, 3) = 15.0;
    h.T_HEAT(4, 3) = 10.0;
    h.T_HEAT(2, 4) = 18.0;
    h.T_HEAT(3, 4) = 16.0;
    h.U(2, 3) = 0.2;
    h.U(3, 3) = -0.1;
    m.heat.T2(2, 3) = 20.0;
    m.heat.T2(2, 4) = 18.0;
}

// Segment 3: V = (100 x 20 + 200 x 15 + 150 x 10) / 450 = 6500 / 450 = 14.444;
// F = (100 x 20 x 0.2 + 200 x 15 x 0.1) / (100 x 0.2 + 200 x 0.1) = 700 / 40 = 17.5.
// Segment 4, still: V = (80 x 18 + 100 x 16) / 180 = 16.889 and F = V.
TEST(DailyTemperatureFiles, MaximaOfADayAreWrittenWhenTheNextDayBegins) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    auto mp = small_model(0, 0);
    Model& m = *mp;
    daily_state(m);

    m.run.NIT = 1;
    m.run.JDAY = 100.2;
    zv::open_daily_files_after_first_step(m);
    EXPECT_EQ(m.out.DAY_STAMP, 100);
    zv::daily_temperature_records(m);
    EXPECT_NEAR(m.out.DAILY_MAX_VOLUME_T(3), 6500.0 / 450.0, 1e-12);
    EXPECT_DOUBLE_EQ(m.out.DAILY_MAX_FLOW_T(3), 17.5);

    // Colder later in the day: the maxima stay.
    m.run.NIT = 2;
    m.run.JDAY = 100.6;
    m.hyd.T_HEAT(2, 3) = 5.0;
    m.heat.T2(2, 3) = 5.0;
    zv::open_daily_files_after_first_step(m);  // not the first step: nothing happens
    zv::daily_temperature_records(m);
    EXPECT_DOUBLE_EQ(m.out.DAILY_MAX_SURFACE_T(3), 20.0);

    // The day changes to 101: one line per active segment with day 100; the
    // maxima start again from this step's values.
    m.run.NIT = 3;
    m.run.JDAY = 101.05;
    m.heat.T2(2, 3) = 6.0;
    zv::daily_temperature_records(m);
    EXPECT_EQ(m.out.DAY_STAMP, 101);
    EXPECT_DOUBLE_EQ(m.out.DAILY_MAX_SURFACE_T(3), 6.0);
    // 101.5: same day, nothing written.
    m.run.JDAY = 101.5;
    zv::daily_temperature_records(m);
    m.units.close_all();

    EXPECT_EQ(dir.get("SurfTemp.dat"),
              "     Jday  Seg    Temp\n"
              "      100    3   20.000\n"
              "      100    4   18.000\n");
    EXPECT_EQ(dir.get("VoltTemp.dat"),
              "     Jday  Seg    Temp\n"
              "      100    3   14.444\n"
              "      100    4   16.889\n");
    EXPECT_EQ(dir.get("FlowTemp.dat"),
              "     Jday  Seg    Temp\n"
              "      100    3   17.500\n"
              "      100    4   16.889\n");
}

TEST(DailyTemperatureFiles, OpenedOnlyAfterTheFirstStepOfAFreshRun) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    for (int nit : {0, 2}) {
        auto mp = small_model(0, 0);
        mp->run.NIT = nit;
        zv::open_daily_files_after_first_step(*mp);
        EXPECT_FALSE(dir.exists("SurfTemp.dat")) << nit;
    }
    auto mp = small_model(0, 0);
    mp->run.NIT = 1;
    mp->run.RESTART_IN = true;
    zv::open_daily_files_after_first_step(*mp);
    EXPECT_FALSE(dir.exists("SurfTemp.dat"));
    // Fresh run: a continued run's opening does nothing.
    mp->run.RESTART_IN = false;
    zv::open_daily_files_for_continued_run(*mp);
    EXPECT_FALSE(dir.exists("SurfTemp.dat"));
}

TEST(DailyTemperatureFiles, ContinuedRunReplacesTheDaysFromItsStartDay) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    const std::string heading = "     Jday  Seg    Temp\n";
    const std::string days_99_100 = "       99    3   11.000\n       99    4   12.000\n"
                                    "      100    3   13.000\n      100    4   14.000\n";
    dir.put("SurfTemp.dat", heading + days_99_100);
    dir.put("VoltTemp.dat", heading);
    // FlowTemp.dat is missing.
    auto mp = small_model(0, 0);
    Model& m = *mp;
    daily_state(m);
    m.run.RESTART_IN = true;
    m.run.NIT = 500;
    m.run.JDAY = 100.5;
    zv::open_daily_files_for_continued_run(m);
    EXPECT_EQ(m.out.DAY_STAMP, 100);
    zv::daily_temperature_records(m);
    m.run.JDAY = 101.01;
    zv::daily_temperature_records(m);
    m.units.close_all();

    const std::string day_100 = "      100    3   20.000\n      100    4   18.000\n";
    EXPECT_EQ(dir.get("SurfTemp.dat"),
              heading + "       99    3   11.000\n       99    4   12.000\n" + day_100);
    EXPECT_EQ(dir.get("VoltTemp.dat"), heading + "      100    3   14.444\n      100    4   16.889\n");
    EXPECT_EQ(dir.get("FlowTemp.dat"), heading + "      100    3   17.500\n      100    4   16.889\n");
}

TEST(DailyTemperatureFiles, AColumnWithoutVolumeTakesItsSurfaceTemperature) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    auto mp = small_model(0, 0);
    Model& m = *mp;
    daily_state(m);
    m.grid.SURFACE_AREA_NEW(4) = 0.0;
    m.grid.CELL_AREA(3, 4) = 0.0;
    m.run.NIT = 1;
    m.run.JDAY = 100.2;
    zv::open_daily_files_after_first_step(m);
    zv::daily_temperature_records(m);
    EXPECT_DOUBLE_EQ(m.out.DAILY_MAX_VOLUME_T(4), 18.0);
    EXPECT_DOUBLE_EQ(m.out.DAILY_MAX_FLOW_T(4), 18.0);
}

TEST(RunWideOutputs, TimeSeriesOffWritesNoTimeSeriesAndNoDailyRecords) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    auto mp = small_model(1, 0);
    Model& m = *mp;
    daily_state(m);
    m.out.TS_SEGS(1) = 3;
    m.run.NIT = 1;
    m.run.JDAY = 100.2;
    zv::open_time_series_files(m);
    m.opt.TIME_SERIES_ON = false;
    zv::open_daily_files_after_first_step(m);  // opened whether or not the time series is on
    m.run.JDAY = 101.5;
    zv::run_wide_outputs(m);
    EXPECT_EQ(m.out.TIME_SERIES_NEXT, 100.0);  // the schedule did not move
    m.units.close_all();
    EXPECT_EQ(lines_of(dir.get("tsr_1.opt")).size(), 12u);
    EXPECT_EQ(dir.get("SurfTemp.dat"), "     Jday  Seg    Temp\n");
}

// The bundled example with its time series switched on (station at segment
// 25, 1 m deep, every 0.125 days from day 100), the start-up and the time
// loop as they run, with the run-wide outputs after every step.
TEST(RunWideOutputs, BundledExampleWithTimeSeries) {
    zv::test::TempDir dir;
    std::filesystem::copy(ZV_EXAMPLE_DIR, dir.path(), std::filesystem::copy_options::recursive);
    ASSERT_NE(dir.get("zv_con.npt").find("R104  Time series: TIME_SERIES_WORD TS_DATE_COUNT NTIMESERIES\n              ON"),
              std::string::npos);
    zv::test::ScopedCurrentDir here(dir.path());

    auto m = std::make_unique<Model>();
    zv::start_up(*m);
    zv::open_time_series_files(*m);
    zv::open_daily_files_for_continued_run(*m);
    const double end = m->run.JDAY + 2.0;
    while (!m->run.RUN_FINISHED && m->run.JDAY < end) {
        zv::time_step(*m);
        zv::open_daily_files_after_first_step(*m);
        zv::run_wide_outputs(*m);
    }
    ASSERT_TRUE(m->units.is_open(m->out.TIMESERIES_UNITS(1)));
    zv::close_run_wide_files(m->units, *m);
    for (int unit : {m->out.TIMESERIES_UNITS(1), 990, 991, 992}) EXPECT_FALSE(m->units.is_open(unit)) << unit;
    m->units.close_all();

    const auto ts = lines_of(dir.get("tsr_1.opt"));
    ASSERT_GE(ts.size(), 12u);
    EXPECT_EQ(ts[0].substr(0, 24), "Example reservoir for zv");
    EXPECT_EQ(ts[11].substr(0, 40), "      JDAY       DLT      ELWS        T2");
    // The constituents of the example follow SHADE, then its derived
    // constituents, the carbonate species last.
    EXPECT_EQ(ts[11].substr(100, 30), "       TDS       SS1       PO4");
    EXPECT_EQ(ts[11].substr(ts[11].size() - 10), "       CO3");
    // Every 0.125 days from 100.0 to 102.0: 17 lines; the first at the end of
    // the first step (100.042).
    ASSERT_EQ(ts.size(), 12u + 17u);
    EXPECT_EQ(ts[12].substr(0, 10), "   100.042");
    EXPECT_EQ(ts[28].substr(0, 10), "   102.000");
    const auto surf = lines_of(dir.get("SurfTemp.dat"));
    // Days 100 and 101 written, one line for each of the 24 active segments.
    ASSERT_EQ(surf.size(), 1u + 2u * 24u);
    EXPECT_EQ(surf[1].substr(0, 14), "      100    2");
    EXPECT_EQ(surf[48].substr(0, 14), "      101   25");
}

}  // namespace
