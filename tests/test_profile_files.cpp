// The profile, spreadsheet, vector-plot, contour and kinetic-flux files of a
// waterbody: their headers and dated records on one golden case (model
// state set directly, two passes of the output pass), the places of the
// golden files that the layouts fix, and the edge cases of each file.
// Continued runs are in test_profile_files_restart.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "driver/outputs/output_schedules.h"
#include "driver/outputs/profile_files.h"
#include "driver/outputs/snapshot_file.h"
#include "fatal_message.h"
#include "golden_files.h"
#include "test_profile_files_case.h"

namespace {

using zv::test::data_file;

using zv::Model;
using zv::test::find_line;
using zv::test::lines_of;
using zv::test::OutputCase;


// The golden files: the headers of a fresh run and the records of two
// passes (100.5 and 101.0), the flux file as text grids.
TEST(ProfileFiles, GoldenFiles) {
    zv::test::TempDir dir;
    OutputCase c(dir);
    c.open();
    c.pass(100.5);
    c.pass(100.75);  // nothing due
    c.pass(101.0);
    c.close();
    for (const char* name : {"prf.opt", "spr.opt", "vpl.opt", "cpl.opt", "kfl.opt"}) {
        SCOPED_TRACE(name);
        const std::string golden = std::string("outputs_") + name;
        const std::string got = dir.get(name);
        // ZV_UPDATE_GOLDEN=1 writes the files anew; check them by hand
        // before use (GoldenPlaces below holds the hand-checked places).
        if (std::getenv("ZV_UPDATE_GOLDEN"))
            std::ofstream(std::string(ZV_TEST_DATA_DIR) + "/" + golden, std::ios::binary) << got;
        const std::string want = data_file(golden);
        ASSERT_FALSE(want.empty());
        const std::vector<std::string> g = lines_of(got), w = lines_of(want);
        ASSERT_EQ(g.size(), w.size());
        for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(g[i], w[i]) << "line " << i + 1;
        EXPECT_TRUE(got == want) << "the files differ in their line ends";
    }
}

TEST(ProfileFiles, GoldenPlacesOfTheProfileFile) {
    const std::vector<std::string> g = lines_of(data_file("outputs_prf.opt"));
    ASSERT_EQ(g.size(), 87u);
    EXPECT_EQ(g[0], zv::Text<72>("Golden output files").str());
    // Counts: 8 layers, 2 segments, 9 profile times (100.0 to 104.0 by
    // 0.5), 14 constituents, 23 derived, 3 active + 1 derived + temperature,
    // date index 1, KT 2, constituents on.
    EXPECT_EQ(g[11], "       8       2       9      14      23       5       1       2 T");
    EXPECT_EQ(g[12], "       3       7");
    // Characters 6 to 8 of the output words, 20 to a line: temperature, 14
    // constituents (TDS and DO, the 12th, on), then the 23 derived words
    // (the 16th on).
    std::string words = "  ON  ON";
    for (int jc = 2; jc <= 14; ++jc) words += jc == 12 ? "  ON" : " OFF";
    for (int jd = 1; jd <= 5; ++jd) words += " OFF";
    EXPECT_EQ(g[13], words);
    words.clear();
    for (int jd = 6; jd <= 23; ++jd) words += jd == 16 ? "  ON" : " OFF";
    EXPECT_EQ(g[14], words);
    // The names two to a line: temperature (degree sign byte 248) and the
    // constituents in 26 characters, leading blanks moved to the end, the
    // derived constituents in 43.
    EXPECT_EQ(g[15], std::string("Temperature, ") + '\xF8' + "C" + std::string(11, ' ') +
                         zv::Text<26>("TDS, mg/l").str());
    EXPECT_EQ(g[16], zv::Text<26>("PO4, mg/l").str() + zv::Text<26>("NH4, mg/l").str());
    EXPECT_EQ(g[22], zv::Text<26>("Alkalinity, mg/l").str() + zv::Text<43>("DOC, mg/l").str());
    EXPECT_EQ(g[30], "Dissolved oxygen saturation, percent with m" +
                         zv::Text<43>("Derived 17, mg/l").str());
    // Positions of temperature, TDS, PO4, DO and derived 16 in that list;
    // the bottoms of segments 3 and 7; the layer heights.
    EXPECT_EQ(g[34], "   1   2   3  13  31");
    EXPECT_EQ(g[35], "   7   5");
    EXPECT_EQ(g[36], "    1.00    2.00    2.00    2.00    2.00    2.00    2.00    2.00");
    // Initial profiles: temperature of segment 3, layers 2 to 7, then of
    // segment 7, layers 2 to 5; short names left-justified; PO4 is active
    // but not printed; DO times its multiplier 1000.
    EXPECT_EQ(g[37], "TEMP       6");
    EXPECT_EQ(g[38], "     19.30     18.80     18.30     17.80     17.30     16.80");
    EXPECT_EQ(g[39], "TEMP       4");
    EXPECT_EQ(g[41], zv::Text<8>("TDS").str() + "   6");
    EXPECT_EQ(g[42], "    102.03    103.03    104.03    105.03    106.03    107.03");
    EXPECT_EQ(g[45], zv::Text<8>("DO").str() + "   6");
    EXPECT_EQ(g[48], "   8002.00   8004.00   8006.00   8008.00");
    EXPECT_EQ(g[49], zv::Text<8>("DOSAT").str() + "   6");
    EXPECT_EQ(find_line(g, "PO4     "), g.size());
    // The dated profiles: day, month, day of month, year, KT, Z at the last
    // segment of the first branch, number; then the same blocks.
    EXPECT_EQ(g[53], " 100.500 Apr 10, 2024   2  0.2300   1");
    EXPECT_EQ(g[54], g[37]);
    EXPECT_EQ(g[70], " 101.000 Apr 10, 2024   2  0.2300   2");
    EXPECT_EQ(g[86], g[52]);
}

TEST(ProfileFiles, GoldenPlacesOfTheSpreadsheetFile) {
    const std::vector<std::string> g = lines_of(data_file("outputs_spr.opt"));
    // "Julian_day" in columns 39 to 48; each label cut to 7 characters
    // (the layout's group goes on to its literal after the last label).
    EXPECT_EQ(g[0],
              "Constituent                           Julian_day     Depth Elevation  Seg_2"
              "   Elevation  Seg_3   Elevation");
    EXPECT_EQ(g[0].substr(38, 10), "Julian_day");
    // Two passes of four quantities (temperature, TDS, DO, DO saturation),
    // each with rows from KT = 2 to 7, the deepest bottom of segments 2 (5)
    // and 3 (7).
    ASSERT_EQ(g.size(), 1u + 2 * 4 * 6);
    // Temperature right-justified in 38 columns, the day, the depth of the
    // first branch's last segment, elevation and cell of each segment; the
    // first segment's cells below its bottom hold "m".
    const std::string temperature = std::string(20, ' ') + "Temperature       ";
    EXPECT_EQ(g[1], temperature + "   100.500    -0.860    97.790     19.20    97.780     19.30");
    EXPECT_EQ(g[4], temperature + "   100.500    -6.860    91.790     17.70    91.780     17.80");
    EXPECT_EQ(g[5], temperature + "   100.500    -8.860    89.790     m        89.780     17.30");
    EXPECT_EQ(g[6], temperature + "   100.500   -10.860    87.790     m        87.780     16.80");
    // Names in their first 38 characters, values times the multiplier.
    EXPECT_EQ(g[7], zv::Text<38>("TDS, mg/l").str() +
                        "   100.500    -0.860    97.790    102.02    97.780    102.03");
    EXPECT_EQ(g[18], zv::Text<38>("Dissolved oxygen, mg/l").str() +
                         "   100.500   -10.860    87.790     m        87.780   8012.00");
    EXPECT_EQ(g[19].substr(0, 48), "Dissolved oxygen saturation, percent w   100.500");
    EXPECT_EQ(g[25].substr(0, 48), temperature + "   101.000");
}

TEST(ProfileFiles, GoldenPlacesOfTheContourFile) {
    const std::vector<std::string> g = lines_of(data_file("outputs_cpl.opt"));
    ASSERT_EQ(g.size(), 206u);
    EXPECT_EQ(g[10], zv::Text<72>("Model run at 14:05:09 on 03/03/26").str());
    // Counts; per branch its end segments and their bottom layers.
    EXPECT_EQ(g[11], "       2");
    EXPECT_EQ(g[12], "       9         8");
    EXPECT_EQ(g[13], "       2         4");
    EXPECT_EQ(g[14], "       5         7         6");
    EXPECT_EQ(g[15], "       6         8");
    EXPECT_EQ(g[16], "       4         5         6");
    // Segment lengths and layer heights, eight to a line.
    EXPECT_EQ(g[17].substr(0, 30), " 0.100000E+04   0.110000E+04  ");
    EXPECT_EQ(g[18], " 0.180000E+04");
    EXPECT_EQ(g[19].substr(0, 30), " 0.100000E+01   0.200000E+01  ");
    // The active constituents: count and short names.
    EXPECT_EQ(g[20], "       3");
    EXPECT_EQ(g[21], zv::Text<19>("TDS").str());
    EXPECT_EQ(g[23], zv::Text<19>("Dissolved oxygen").str());
    // The dated record: date, KT, tributary flow and temperature, the
    // printed tributary concentration (TDS, not PO4).
    EXPECT_EQ(g[24], "    100.5000         April     10     2024");
    EXPECT_EQ(g[25], "       2");
    EXPECT_EQ(g[26], " 0.225000E+01");
    EXPECT_EQ(g[27], " 0.140000E+02");
    EXPECT_EQ(g[28], " 0.200000E+03");
    // Branch 1 from its current upstream segment 2: CUS, inflow and
    // outflow, short labels right-justified in 38 columns.
    EXPECT_EQ(g[29], "       2");
    EXPECT_EQ(g[30], " 0.150000E+01   0.000000E+00");
    EXPECT_EQ(g[31], std::string(32, ' ') + "BHRKT1");
    EXPECT_EQ(g[32], " 0.700000E+01   0.800000E+01   0.900000E+01");
    // BHR from layer KT + 1 to the bottom: segment 2, layers 3 to 5.
    EXPECT_EQ(g[33], std::string(35, ' ') + "BHR");
    EXPECT_EQ(g[34], " 0.320000E+02   0.420000E+02   0.520000E+02");
    EXPECT_EQ(g[45], std::string(36, ' ') + "QC");
    EXPECT_EQ(g[46], " 0.100000E+01   0.150000E+01   0.200000E+01");
    EXPECT_EQ(g[49], std::string(27, ' ') + "Temperature");
    // Constituent names in their first 38 characters, values times the
    // multiplier with F10.2.
    EXPECT_EQ(g[55], zv::Text<38>("TDS, mg/l").str());
    EXPECT_EQ(g[56], "    102.02      103.02      104.02      105.02");
    EXPECT_EQ(g[61], zv::Text<38>("Dissolved oxygen, mg/l").str());
    EXPECT_EQ(g[62], "   8002.00     8004.00     8006.00     8008.00");
    EXPECT_EQ(g[67], std::string(29, ' ') + "Epiphyton");
    EXPECT_EQ(g[68], "      3.50        3.50        3.50        3.50");
    // Branch 2 from its current upstream segment 7.
    EXPECT_EQ(g[73], "       7");
    EXPECT_EQ(g[74], " 0.000000E+00   0.150000E+01");
    // Derived constituents after the last branch: each segment of each
    // branch.
    EXPECT_EQ(g[105], "Dissolved oxygen saturation, percent w");
    EXPECT_EQ(g[106], "    100.00      100.00      100.00      100.00");
    EXPECT_EQ(g[112], "    100.00      100.00      100.00      100.00");
    EXPECT_EQ(g[115], "    101.0000         April     10     2024");
}

TEST(ProfileFiles, GoldenPlacesOfTheVectorFile) {
    const std::vector<std::string> g = lines_of(data_file("outputs_vpl.opt"));
    // Header: the titles, then the layer heights, bottom layers, first and
    // last segments of the branches and the segment lengths in one record.
    EXPECT_EQ(g[0], " " + zv::Text<72>("Golden output files").str());
    EXPECT_EQ(g[13], "                      2.0                     2.0           5           5");
    EXPECT_EQ(g[15], "            6           2           6           4           8");
    // The day, the date text (month, three-character day, comma), the year,
    // KT and the first segment of each branch.
    EXPECT_EQ(g[19], "                    100.5    April 10,        2024           2           2");
    EXPECT_EQ(g[20], "            6");
    // Z of segments 2 to 8, each times the first branch's slope factor 0.5.
    EXPECT_EQ(g[21], "                    0.105                    0.11                   0.115");
    EXPECT_EQ(g[23], "                    0.135");
    // Elevations of layers 2 to 8 of segment 2, then of segment 3.
    EXPECT_EQ(g[24], "                     98.0                    96.0                    94.0");
    EXPECT_EQ(g[26], "                     86.0                    98.0                    96.0");
}

TEST(ProfileFiles, GoldenPlacesOfTheFluxFile) {
    const std::vector<std::string> g = lines_of(data_file("outputs_kfl.opt"));
    ASSERT_EQ(g.size(), 52u);
    // The first grid of the run opens with a blank line and the titles.
    EXPECT_EQ(g[0], "");
    EXPECT_EQ(g[1], zv::Text<72>("Golden output files").str());
    EXPECT_EQ(g[12], "");
    EXPECT_EQ(g[13], "    April 10, 2024   Julian Date = 100 days 12.00 hours           " +
                         zv::Text<45>("Flux three, kg/day").str());
    EXPECT_EQ(g[14], "");
    EXPECT_EQ(g[15], "            2         3         4         6         7         8");
    // A sum of 43200 over 43200 s is 86400 a day, 86.40 after x 0.001.
    // Segment 6 lies upstream of its branch's CUS: its sum is not made a
    // rate. Cells below a segment's bottom are blank.
    EXPECT_EQ(g[16], "  2     86.40     86.40     86.40   1000.00     86.40     86.40");
    EXPECT_EQ(g[19], "  5     86.40     86.40     86.40               86.40     86.40");
    EXPECT_EQ(g[21], "  7" + std::string(10, ' ') + "     86.40" + std::string(40, ' '));
    // The second flux follows without titles; so do the grids of the next
    // pass (the page holds 72 lines).
    EXPECT_EQ(g[22], "");
    EXPECT_EQ(g[23].substr(66), zv::Text<45>("Flux seven, kg/day").str());
    EXPECT_EQ(g[33], "    April 10, 2024   Julian Date = 101 days .00 hours           " +
                         zv::Text<45>("Flux three, kg/day").str());
}

// A waterbody with two listed spreadsheet segments whose bottoms are
// layers 5 and 7 has rows for layers KT to 7; without printed constituents
// only the temperature rows are written.
TEST(ProfileFiles, SpreadsheetRowsAndQuantities) {
    zv::test::TempDir dir;
    OutputCase c(dir);
    c.m->con.N_ACTIVE = 0;
    c.m->opt.CONSTITUENTS_ON = false;
    c.open();
    c.pass(100.5);
    // A shallower bottom later: the rows keep the deepest layer met.
    c.m->grid.BOTTOM_LAYER(3) = 4;
    c.pass(101.0);
    c.close();
    const std::vector<std::string> g = lines_of(dir.get("spr.opt"));
    ASSERT_EQ(g.size(), 1u + 6 + 6);
    for (std::size_t i = 1; i < g.size(); ++i)
        EXPECT_EQ(g[i].substr(0, 38), zv::Text<38>("                    Temperature").str());
    EXPECT_EQ(g[12].substr(58), "    87.790     m        87.780     m    ");
    EXPECT_EQ(c.m->grid.WB_BOTTOM_LAYER(1), 7);
}

// A contour record without tributaries has two empty lines after the KT
// record.
TEST(ProfileFiles, ContourWithoutTributaries) {
    zv::test::TempDir dir;
    OutputCase c(dir, /*tributaries=*/0);
    c.open();
    c.m->run.CUR_WB = 1;
    c.m->units.flush_all();
    const std::size_t header = lines_of(dir.get("cpl.opt")).size();
    c.m->run.JDAY = 100.5;
    zv::write_dated_contour(*c.m);
    c.close();
    const std::vector<std::string> g = lines_of(dir.get("cpl.opt"));
    EXPECT_EQ(g[header + 1], "       2");
    EXPECT_EQ(g[header + 2], "");
    EXPECT_EQ(g[header + 3], "");
    EXPECT_EQ(g[header + 4], "       2");  // CUS of branch 1
}

// A flux output that is due while the waterbody selects no flux writes
// nothing and clears the elapsed seconds.
TEST(ProfileFiles, FluxDueWithNoSelectedFlux) {
    zv::test::TempDir dir;
    OutputCase c(dir);
    c.m->con.FLUX_SELECTED_COUNT(1) = 0;
    c.open();
    c.pass(100.5);
    c.close();
    EXPECT_EQ(dir.get("kfl.opt"), "");
    EXPECT_EQ(c.m->run.WB_ELAPSED_SEC(1), 0.0);
    EXPECT_EQ(c.m->con.KFLUX(2, 3, 3), 43200.0);
    EXPECT_EQ(c.m->out.FLUX_NEXT(1), 101.0);
}

// The sums of the selected fluxes are cleared over the converted cells;
// other fluxes and inactive cells keep theirs, and every rate is kept.
TEST(ProfileFiles, FluxSumsAreClearedAfterTheOutput) {
    zv::test::TempDir dir;
    OutputCase c(dir);
    c.open();
    zv::Constituents& k = c.m->con;
    k.KFLUX_RATE.fill(2.0);
    c.pass(100.5);
    EXPECT_EQ(k.KFLUX(2, 3, 3), 0.0);
    EXPECT_EQ(k.KFLUX_RATE(7, 3, 7), 2.0);  // the rates the kinetics read are kept
    EXPECT_EQ(k.KFLUX(8, 3, 3), 43200.0);  // below the bottom of segment 3
    EXPECT_EQ(k.KFLUX(2, 6, 3), 1.0e6);    // upstream of CUS
    EXPECT_EQ(k.KFLUX(2, 3, 4), 43200.0);  // not selected
    EXPECT_EQ(k.KFLUX_RATE(2, 3, 4), 2.0);
    EXPECT_EQ(c.m->run.WB_ELAPSED_SEC(1), 0.0);
    c.close();
}

// The binary file: one framed record of the whole flux table per selected
// flux, as it stands after that flux's conversion.
TEST(ProfileFiles, FluxBinaryRecords) {
    zv::test::TempDir dir;
    OutputCase c(dir);
    c.m->opt.FLUX_ASCII(1) = false;
    c.m->opt.FLUX_BINARY(1) = true;
    c.open();
    c.pass(100.5);
    c.close();
    const std::string bytes = dir.get("kfl.opt");
    const std::size_t table = 8u * 9u * 73u;
    const std::size_t record = 4 + table * 8 + 4;
    ASSERT_EQ(bytes.size(), 2 * record);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(bytes[at + b]);
        return v;
    };
    const auto real = [&](std::size_t rec, int k, int i, int f) {
        double v = 0.0;
        std::memcpy(
            &v, bytes.data() + rec * record + 4 + 8 * ((k - 1) + 8 * ((i - 1) + 9 * (f - 1))), 8);
        return v;
    };
    EXPECT_EQ(u32(0), table * 8);
    EXPECT_EQ(u32(record - 4), table * 8);
    EXPECT_EQ(u32(record), table * 8);
    // Record 1: flux 3 converted, flux 7 still the sum; record 2: both.
    EXPECT_EQ(real(0, 2, 3, 3), 86400.0);
    EXPECT_EQ(real(0, 2, 3, 7), 43200.0);
    EXPECT_EQ(real(1, 2, 3, 7), 86400.0);
    EXPECT_EQ(real(1, 2, 6, 3), 1.0e6);
}

// Title lines start a flux grid only for the first grid of the run and
// after the run-wide line count has passed 72, in whichever waterbody's
// file the next grid goes.
TEST(ProfileFiles, FluxPagesRunOverTheWaterbodies) {
    zv::test::TempDir dir;
    OutputCase c(dir, 1, /*waterbodies=*/2);
    c.open();
    for (int pass = 0; pass < 4; ++pass) c.pass(100.5 + 0.5 * pass);
    c.close();
    // A grid counts NLAYER - KT + 6 = 12 lines, a page's first grid 14 more.
    // Grids in order (waterbody, flux: count after it): pass 1: (1,3: 32)
    // (1,7: 44) (2,3: 56) (2,7: 68); pass 2: (1,3: 80) (1,7: new page, 32)
    // (2,3: 44) (2,7: 56); pass 3: (1,3: 68) (1,7: 80) (2,3: new page, 32)
    // (2,7: 44); pass 4: 56, 68, 80, (2,7: new page, 32). A grid without
    // titles has 10 lines, one with them 22.
    const std::vector<std::size_t> want[2] = {{1, 43}, {41, 83}};
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w + 1);
        const std::vector<std::string> g = lines_of(dir.get(w == 0 ? "kfl.opt" : "kfl2.opt"));
        std::vector<std::size_t> titles;
        for (std::size_t i = 0; i < g.size(); ++i)
            if (g[i] == zv::Text<72>("Golden output files").str()) titles.push_back(i);
        EXPECT_EQ(titles, want[w]);
        EXPECT_EQ(g.size(), 8u * 10u + 2u * 12u);
    }
    EXPECT_EQ(c.m->out.FLUX_LINE_COUNT, 32);
    EXPECT_FALSE(c.m->out.FLUX_PAGE_NEW);
}

// A flux grid over more than 200 snapshot segments runs its cells on as the
// segment line does, without stopping the run.
TEST(ProfileFiles, FluxGridOverManySegments) {
    zv::test::TempDir dir;
    OutputCase c(dir, 1, 1, /*segments=*/2006);
    c.open();
    c.pass(100.5);
    c.close();
    const std::vector<std::string> g = lines_of(dir.get("kfl.opt"));
    const std::size_t segs = find_line(g, "            2         3");
    ASSERT_LT(segs, g.size());
    EXPECT_EQ(g[segs].size(), 3u + 2000u * 10u);
    EXPECT_EQ(g[segs + 1].size(), 3u + 3u * 10u);  // positions 2001 to 2003
    EXPECT_EQ(g[segs + 2].substr(0, 3), "  2");
    EXPECT_EQ(g[segs + 2].size(), 3u + 2000u * 10u);
    EXPECT_EQ(g[segs + 3].substr(0, 3), "   ");
    EXPECT_EQ(g[segs + 3].size(), 3u + 3u * 10u);
}

// The profile times of the header: START_DAY 1.0 to END_DAY 10.0 by 1.0
// count 10; the count runs through later dates and their frequencies; each
// waterbody counts from 0.
TEST(ProfileFiles, ProfileTimesOfTheHeader) {
    zv::test::TempDir dir;
    OutputCase c(dir, 1, 2);
    Model& m = *c.m;
    m.run.START_DAY = 1.0;
    m.run.END_DAY = 10.0;
    for (int w = 1; w <= 2; ++w) {
        m.out.PROFILE_DATES(1, w) = 1.0;
        m.out.PROFILE_FREQ(1, w) = 1.0;
        m.out.PROFILE_DATES(2, w) = 11.0;
    }
    EXPECT_EQ(zv::count_profile_times(m, 1), 10);
    EXPECT_EQ(zv::count_profile_times(m, 2), 10);
    // From day 5 on every 2.5 days: 1, 2, 3, 4, 5, 7.5, 10.
    m.out.PROFILE_DATES(2, 1) = 5.0;
    m.out.PROFILE_FREQ(2, 1) = 2.5;
    EXPECT_EQ(zv::count_profile_times(m, 1), 7);
    // A full list: no entry after the last date is read.
    m.out.PROFILE_DATES(2, 1) = 3.0;
    m.out.PROFILE_FREQ(2, 1) = 3.0;
    EXPECT_EQ(zv::count_profile_times(m, 1), 5);  // 1, 2, 3, 6, 9
}

TEST(ProfileFiles, ProfileTimesThatCannotBeCounted) {
    zv::test::TempDir dir;
    OutputCase c(dir);
    Model& m = *c.m;
    m.run.START_DAY = 1.0;
    m.run.END_DAY = 10.0;
    m.out.PROFILE_DATES(1, 1) = 1.0;
    m.out.PROFILE_DATES(2, 1) = 11.0;
    for (double f : {0.0, -1.0}) {
        m.out.PROFILE_FREQ(1, 1) = f;
        EXPECT_NE(zv::test::fatal_message([&] {
                      zv::count_profile_times(m, 1);
                  }).find("R079, profile frequency 1: waterbody 1: the frequency is "),
                  std::string::npos);
    }
    m.out.PROFILE_FREQ(1, 1) = 1.0e-9;
    EXPECT_NE(zv::test::fatal_message([&] {
                  zv::count_profile_times(m, 1);
              }).find("more than 99999999 profile times"),
              std::string::npos);
    // Dates past the end day count nothing.
    m.out.PROFILE_FREQ(1, 1) = 1.0;
    m.run.START_DAY = 11.0;
    EXPECT_EQ(zv::count_profile_times(m, 1), 0);
}

TEST(ProfileFiles, SegmentListsOutsideTheGridStopTheStart) {
    const struct {
        bool spreadsheet;
        int count, segment;
        const char* message;
    } cases[] = {
        {false, 10, 3, "record R075: waterbody 1 lists 10 profile segments; allowed are 0 to 9"},
        {false, 1, 0, "record R081: profile segment 1 of waterbody 1 is 0; allowed are 1 to 9"},
        {true, -1, 2, "record R082: waterbody 1 lists -1 spreadsheet segments"},
        {true, 2, 10, "record R088: spreadsheet segment 1 of waterbody 1 is 10"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        zv::test::TempDir dir;
        OutputCase c(dir);
        zv::Outputs& o = c.m->out;
        (k.spreadsheet ? o.SPREADSHEET_SEG_COUNT : o.PROFILE_SEG_COUNT)(1) = k.count;
        (k.spreadsheet ? o.SPREADSHEET_SEGS : o.PROFILE_SEGS)(1, 1) = k.segment;
        EXPECT_NE(zv::test::fatal_message([&] { zv::open_waterbody_files(*c.m); }).find(k.message),
                  std::string::npos);
    }
}

// Switched-off files are neither created nor written, and their schedules
// never move.
TEST(ProfileFiles, SwitchedOffFiles) {
    zv::test::TempDir dir;
    OutputCase c(dir);
    zv::Options& o = c.m->opt;
    o.PROFILE_ON(1) = o.SPREADSHEET_ON(1) = o.VECTOR_ON(1) = o.CONTOUR_ON(1) = false;
    o.FLUX_ON(1) = o.FLUX_ASCII(1) = false;
    c.open();
    c.pass(100.5);
    c.close();
    for (const char* name : {"prf.opt", "spr.opt", "vpl.opt", "cpl.opt", "kfl.opt"})
        EXPECT_FALSE(dir.exists(name)) << name;
    EXPECT_EQ(c.m->out.PROFILE_NEXT(1), 100.5);
    EXPECT_EQ(c.m->run.WB_ELAPSED_SEC(1), 43200.0);
}

}  // namespace
