// The snapshot pages: the printed range and inactive positions, page
// breaks, cell layouts from "graph.npt", the limiting factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "golden_files.h"
#include "output_pages/snapshot_pages.h"
#include "temp_dir.h"

namespace {

using zv::test::lines_of;

using zv::Model;


// Prints snapshot pages from a small hand-built model and compares the text, line by line or by
// counting line starts, with what the grid, list and switches call for. grid_case builds the
// model, set_list names the segments to print, the test sets its values and switches, and pages_of
// prints waterbody 1 and hands back the lines. Two tests print nothing: they call
// form_snapshot_lists and check_hydro_code_layouts directly. Several tests find a row by counting
// back from the end, which holds because layers 2 to 4 close the last table. Each case builds its
// own model, so nothing carries over.
std::size_t count_lines(const std::vector<std::string>& lines, const std::string& head) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.compare(0, head.size(), head) == 0; }));
}

// Two waterbodies: the first with branches 1 (segments 2-4) and 2 (6-8),
// the second with branch 3 (12-13); segment 10 lies in no branch's range.
// Surface layer 2, layers 1 m.
std::unique_ptr<Model> grid_case(int nlayer = 20) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    m.dim.NWBODY = 2;
    m.dim.NBRANCH = 3;
    m.dim.NSEGMENT = 14;
    m.dim.NLAYER = nlayer;
    m.dim.NALGAE = 1;
    m.dim.NDATEMAX = 1;
    // The counts above must be set first, since prepare_storage sizes the arrays from them; the
    // grid arrays can be indexed only after it.
    zv::prepare_storage(m);
    m.run.TITLE_LINES.allocate(11);
    m.run.TITLE_LINES(1) = zv::Text<72>("Pages");
    zv::Grid& g = m.grid;
    // The current upstream segments 3 and 7 lie one past the first segments 2 and 6, so segments 2
    // and 6 are inactive at the start; branch 3 begins at its own first segment, 12. These C
    // arrays count from 0 and the model arrays from 1, hence b - 1.
    const int first[] = {2, 6, 12}, last[] = {4, 8, 13}, cus[] = {3, 7, 12};
    for (int b = 1; b <= 3; ++b) {
        g.BR_FIRST_SEG(b) = first[b - 1];
        g.BR_LAST_SEG(b) = last[b - 1];
        g.CUS(b) = cus[b - 1];
        g.BR_SLOPE_FACTOR(b) = 1.0;
    }
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.WB_FIRST_BRANCH(2) = 3;
    g.WB_LAST_BRANCH(2) = 3;
    for (int w = 1; w <= 2; ++w) {
        g.KTWB(w) = 2;
        // Tables stop at layer 4 whatever NLAYER is. With the surface layer at 2 this gives three
        // rows, and the offsets from the end in the tests below depend on that.
        m.out.SNAPSHOT_MAX_BOTTOM(w) = 4;
        // Waterbody 1 prints to unit 40 and waterbody 2 to unit 41; pages_of opens 40, so the two
        // must stay in step.
        m.out.WB_OUTPUT_UNITS(w, 1) = 39 + w;
    }
    for (int s = 1; s <= 14; ++s) {
        g.BOTTOM_LAYER(s) = 4;
        for (int k = 1; k <= nlayer; ++k) {
            // The surface layer 2 has elevation 49.0, from which a deviation of 0.125 gives the
            // 48.875 expected in the surface rows.
            g.LAYER_ELEVATION(k, s) = 50.0 - (k - 1);
            // Mid-depths of 0.50, 1.50 and 2.50 for layers 2, 3 and 4, the depth column of the
            // expected rows.
            g.LAYER_MID_DEPTH(k, s) = k - 1.5;
        }
    }
    // The leading blank fills the name to nine characters and shows up in the printed date as the
    // second of its two spaces.
    m.cal.MONTH_NAME = zv::Text<9>(" February");
    m.cal.GDAY = 14;
    m.cal.CALENDAR_YEAR = 2025;
    // Day 45 is February 14, and the fraction 0.75 prints as 18.00 hours.
    m.run.JDAY = 45.75;
    // A step other than 1 makes the scaling by DLT visible: a stored 0.01 becomes 0.60.
    m.run.DLT = 60.0;
    return mp;
}

// Stores the segments in the given order at positions 1, 2 and so on, without sorting or checking
// them, so that tests can pass repeated, descending or out-of-range entries. An empty vector sets
// the count to 0, and positions past the count are left as they were.
void set_list(Model& m, int w, const std::vector<int>& segs) {
    m.out.SNAPSHOT_SEG_COUNT(w) = static_cast<int>(segs.size());
    for (std::size_t j = 0; j < segs.size(); ++j)
        m.out.SNAPSHOT_SEGS(static_cast<int>(j) + 1, w) = segs[j];
}

// SNAPSHOT_PROFILES of waterbody 1 into a scratch file; its lines.
std::vector<std::string> pages_of(Model& m) {
    zv::test::TempDir dir;
    m.units.open(40, dir.file("pages.txt"), zv::OpenStatus::Unknown);
    // The printer takes its waterbody from CUR_WB rather than from an argument, so this has to be
    // set before the call.
    m.run.CUR_WB = 1;
    zv::SNAPSHOT_PROFILES(m);
    // The unit is closed before the file is read back, so that the whole output is in it.
    m.units.close(40);
    return lines_of(dir.get("pages.txt"));
}

// A segment is inactive when it lies upstream of the CUS of the branch the walk has reached. A
// leading run of inactive segments moves the first printed position on: in 2, 2, 2, 3, 4, 7 with
// CUS 3, positions 1 to 3 are inactive and printing starts at 4. A later one is listed but keeps
// its column: in 3, 4, 6, 7, 8, segment 6 is below CUS 7, so position 3 is inactive and the first
// position stays 1.
TEST(SnapshotPages, PrintedRangeAndInactivePositions) {
    const struct {
        const char* what;
        int wb;
        std::vector<int> segs;
        int cus1;
        int first;
        // Positions in the list, counted from 1, not segment numbers.
        std::vector<int> inactive;
    } cases[] = {
        {"all active", 1, {3, 4, 7, 8}, 3, 1, {}},
        {"head of the first branch drops out", 1, {2, 2, 2, 3, 4, 7}, 3, 4, {1, 2, 3}},
        {"the same list once the branch has grown", 1, {2, 2, 2, 3, 4, 7}, 2, 1, {}},
        {"upstream of the second branch keeps its column", 1, {3, 4, 6, 7, 8}, 3, 1, {3}},
        {"the last position is never inactive", 1, {3, 4, 7, 6}, 3, 1, {}},
        {"one entry", 1, {2}, 3, 1, {}},
        {"no entries", 1, {}, 3, 1, {}},
        // Not ascending and naming segment 9, past the last branch: the walk
        // stays at branch 2 and never takes branch 3 (CUS 12) of waterbody 2.
        {"not ascending, past the last branch", 1, {3, 7, 8, 9, 3, 8}, 3, 1, {5}},
        // Segment 14 lies past the last branch of the model.
        {"past the last branch of the model", 2, {11, 14, 12}, 3, 2, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = grid_case();
        // Moving CUS of branch 1 from 3 to 2 is how a case makes segment 2 active again; the other
        // branches keep the values of grid_case.
        m->grid.CUS(1) = c.cus1;
        set_list(*m, c.wb, c.segs);
        zv::form_snapshot_lists(*m, c.wb);
        EXPECT_EQ(m->out.SNAPSHOT_FIRST_POS(c.wb), c.first);
        std::vector<int> inactive;
        for (int n = 1; n <= m->out.SNAPSHOT_INACTIVE_COUNT(c.wb); ++n)
            inactive.push_back(m->out.SNAPSHOT_INACTIVE_POS(n, c.wb));
        EXPECT_EQ(inactive, c.inactive);
    }
}

// Title blocks: a table of NLAYER - KT + 6 lines, one that starts a page
// NLAYER - KT + 14; the next table starts a page once a page passes 72.
TEST(SnapshotPages, PageBreaks) {
    // The counts follow NLAYER, not the three rows printed. With 20 layers and surface layer 2, a
    // table counts 24 lines and one that starts a page 32, so the second ends at 56 and a third
    // would reach 80, past 72. With 40 layers the first table counts 52 and another 44 would not
    // fit.
    const struct {
        int nlayer, tables, pages;
    } cases[] = {
        {20, 3, 2},  // 56, 80: two tables a page
        {40, 3, 3},  // every table starts a page
        {10, 5, 2},  // 36, 50, 64, 78: four tables on the first page
        {10, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nlayer);
        auto m = grid_case(c.nlayer);
        set_list(*m, 1, {3, 4});
        // Each quantity switched on gives one table; the print switch is held per quantity and
        // waterbody, the layout per quantity.
        for (int j = 1; j <= c.tables; ++j) {
            m->out.HYDRO_PRINT(j, 1) = true;
            m->out.HYDRO_CODE(j) = zv::Text<9>("(F10.3)");
        }
        const std::vector<std::string> g = pages_of(*m);
        // The 1 in the first column is the Fortran carriage control for a new page, so title lines
        // starting with it count the pages.
        EXPECT_EQ(count_lines(g, "1Pages"), static_cast<std::size_t>(c.pages));
        EXPECT_EQ(count_lines(g, " Layer  Depth"), static_cast<std::size_t>(c.tables));
    }
}

// The surface rows and a field page of a small list, line by line.
TEST(SnapshotPages, SurfaceRowsAndFieldPage) {
    auto m = grid_case();
    // Segment 10 lies in no branch's range: no water surface.
    set_list(*m, 1, {2, 3, 10, 4});
    // Layer 4 of segment 4 is now below the bottom. A temperature is still stored there, 24.0, so
    // the blank cell in the last expected row shows that the printer goes by the bottom layer and
    // not by the value.
    m->grid.BOTTOM_LAYER(4) = 3;
    // Segment 10 gets a deviation too: it prints 0.1250 in the deviation row although its
    // elevation is left blank.
    for (int s : {3, 4, 10}) m->hyd.Z(s) = 0.125;
    m->out.HYDRO_PRINT(4, 1) = true;
    m->out.HYDRO_CODE(4) = zv::Text<9>("(F10.2)");
    m->out.HYDRO_NAME(4) = zv::Text<43>("Temperature, C");
    for (int k = 2; k <= 4; ++k) {
        // Quantity 4 is read from T_HEAT. Tens stand for the segment and units for the layer, so a
        // swapped row or column would show in the page.
        m->hyd.T_HEAT(k, 3) = 10.0 + k;
        m->hyd.T_HEAT(k, 4) = 20.0 + k;
        m->hyd.T_HEAT(k, 10) = 30.0 + k;
    }
    const std::vector<std::string> g = pages_of(*m);
    // Segment 2 is missing from both heading rows though it is first in the list: it lies upstream
    // of CUS 3. The test does not call form_snapshot_lists, so printing applies that rule by
    // itself.
    const std::vector<std::string> want = {
        "",
        "          Water Surface, m",
        "",
        "           3        10         4",
        "      48.875              48.875",
        "",
        "          Water Surface Deviation (positive downwards), m",
        "",
        "           3        10         4",
        "      0.1250    0.1250    0.1250",
        "1" + zv::Text<72>("Pages").str(),
    };
    // Stops the test if the output is short, as the loop below indexes g without a check.
    ASSERT_GT(g.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(g[i], want[i]) << "line " << i + 1;
    const std::vector<std::string> page = {
        "",
        "  February 14, 2025    Julian day =  45 days 18.00 hours   " +
            zv::Text<43>("Temperature, C").str(),
        "",
        " Layer  Depth         3        10         4",
        "    2    0.50     12.00     32.00     22.00",
        "    3    1.50     13.00     33.00     23.00",
        "    4    2.50     14.00     34.00          ",
    };
    const std::size_t at = 10 + 12;  // after the surface rows and the title block
    // An exact count, 22 + 7 = 29 lines, so extra output after the table fails as well as missing
    // rows.
    ASSERT_EQ(g.size(), at + page.size());
    for (std::size_t i = 0; i < page.size(); ++i)
        EXPECT_EQ(g[at + i], page[i]) << "page line " << i + 1;
}

TEST(SnapshotPages, EmptyListStillPrintsTitlesAndLayers) {
    auto m = grid_case();
    set_list(*m, 1, {});
    m->out.HYDRO_PRINT(2, 1) = true;
    m->out.HYDRO_CODE(2) = zv::Text<9>("(F10.3)");
    const std::vector<std::string> g = pages_of(*m);
    EXPECT_EQ(g[1], "          Water Surface, m");
    // The heading and value rows of the water surface are still written, as empty lines, so the
    // lines after them keep their places.
    EXPECT_EQ(g[3], "");
    EXPECT_EQ(g[4], "");
    EXPECT_EQ(count_lines(g, "1Pages"), 1u);
    EXPECT_EQ(g[g.size() - 4], " Layer  Depth");
    EXPECT_EQ(g[g.size() - 3], "    2    0.50");
    EXPECT_EQ(g.back(), "    4    2.50");
}

// Quantities 1 to 6 print as stored, 7 to 15 times DLT; a code narrower
// than the cell leaves the value at the left of it.
TEST(SnapshotPages, HydrodynamicCellLayouts) {
    // The value column is 10 characters wide. Quantity 15 shows the scaling in E form, 0.5 * 60 =
    // 30 or 0.300E+02; (F6.2) fills six characters and leaves four blanks; 1.0e9 with three
    // decimals needs 14 characters and prints as asterisks.
    const struct {
        int quantity;
        const char* code;
        double stored;
        const char* cell;
    } cases[] = {
        {6, "(F10.2)", 0.01, "      0.01"},
        {7, "(F10.2)", 0.01, "      0.60"},
        {15, "(E10.3)", 0.5, " 0.300E+02"},
        {2, "(F6.2)", 1.0, "  1.00    "},
        {2, "(F10.3)", 1.0e9, "**********"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = grid_case();
        set_list(*m, 1, {3});
        m->out.HYDRO_PRINT(c.quantity, 1) = true;
        m->out.HYDRO_CODE(c.quantity) = zv::Text<9>(c.code);
        m->hyd.HYDRO_QUANTITY(2, 3, c.quantity) = c.stored;
        const std::vector<std::string> g = pages_of(*m);
        // The last three lines are layers 2, 3 and 4, so this is the row of layer 2, where the
        // value was stored.
        const std::size_t row = g.size() - 3;
        EXPECT_EQ(g[row], std::string("    2    0.50") + c.cell);
    }
}

// The limiting factor of a cell: the least of the four with its letter,
// P, N, S, L in that order on a tie.
TEST(SnapshotPages, LimitingFactors) {
    // The cell is a blank, the letter and a field of eight characters with four decimals. In the
    // first case light and nitrogen tie at 0.5 and N comes before L. In the last, 1000.0000 needs
    // nine characters, so the number becomes asterisks but the letter stays.
    const struct {
        double light, silica, nitrogen, phosphorus;
        const char* cell;
    } cases[] = {
        {0.5, 1.0, 0.5, 0.8, " N  0.5000"},
        {0.3, 0.3, 0.3, 0.3, " P  0.3000"},
        {0.9, 0.2, 0.4, 0.6, " S  0.2000"},
        {0.1, 0.2, 0.4, 0.6, " L  0.1000"},
        {1500.0, 2000.0, 3000.0, 1000.0, " P********"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        auto m = grid_case();
        m->opt.CONSTITUENTS_ON = true;
        m->out.ALG_LIMIT_PRINT(1) = true;
        // Segment 6 lies upstream of its branch's CUS: its factors show.
        set_list(*m, 1, {3, 6, 7});
        for (int s : {3, 6, 7})
            for (int k = 2; k <= 4; ++k) {
                m->con.ALG_LIGHT_LIMIT(k, s, 1) = c.light;
                m->con.ALG_SI_LIMIT(k, s, 1) = c.silica;
                m->con.ALG_N_LIMIT(k, s, 1) = c.nitrogen;
                m->con.ALG_P_LIMIT(k, s, 1) = c.phosphorus;
            }
        const std::vector<std::string> g = pages_of(*m);
        // Segment 6 is inactive but not at the head of the list, so it keeps its column.
        EXPECT_EQ(g[g.size() - 4], " Layer  Depth         3         6         7");
        EXPECT_EQ(g[g.size() - 3], std::string("    2    0.50") + c.cell + c.cell + c.cell);
    }
}

// Constituents off: the surface rows and the hydrodynamic pages only; on:
// the selected constituent, derived, sediment and limiting-factor pages.
TEST(SnapshotPages, PagesFollowTheirSwitches) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        auto m = grid_case();
        set_list(*m, 1, {3});
        // Constituents and dissolved oxygen are switched together, while the print switches below
        // are on in both rounds; the pages that vanish are therefore held back by these two and
        // not by their own print switches.
        m->opt.CONSTITUENTS_ON = on;
        m->opt.DO_ON = on;
        m->out.HYDRO_PRINT(1, 1) = true;
        m->out.HYDRO_CODE(1) = zv::Text<9>("(F10.0)");
        m->con.N_ACTIVE = 1;
        m->con.ACTIVE_INDEX(1) = 1;
        m->con.CONST_NAME(1) = zv::Text<43>("TDS, mg/l");
        m->con.CONST_MULTIPLIER(1) = 1000.0;
        m->con.CONC(2, 3, 1) = 0.25;
        m->out.CONST_PRINT(1, 1) = true;
        m->out.DERIVED_PRINT(16, 1) = true;
        m->con.DERIVED_NAME(16) = zv::Text<43>("DO saturation, %");
        m->out.SEDIMENT_PRINT(1) = true;
        m->out.ALG_LIMIT_PRINT(1) = true;
        // One gram per square metre per day, stored per second; the printed row turns it back into
        // 1.000.
        m->kin.SOD(3) = 1.0 / 86400.0;
        const std::vector<std::string> g = pages_of(*m);
        // One table each for the hydrodynamic quantity, constituent, derived quantity, sediment
        // and limiting factor when on; the hydrodynamic one alone when off.
        EXPECT_EQ(count_lines(g, " Layer  Depth"), on ? 5u : 1u);
        EXPECT_EQ(count_lines(g, "          Sediment Oxygen Demand, g/m^2/day"), on ? 1u : 0u);
        EXPECT_EQ(count_lines(g, "          Ice Thickness, m"), 0u);
        if (on) {
            EXPECT_EQ(count_lines(g, "        1.000"), 1u);
            // The stored 0.25 is printed times the constituent's multiplier, 0.25 * 1000 = 250.00.
            EXPECT_EQ(count_lines(g, "    2    0.50    250.00"), 1u);
            EXPECT_EQ(count_lines(g, "  February 14, 2025    Julian Date  45 days 18.00 hours    "
                                     "DO saturation, %"),
                      1u);
            EXPECT_EQ(count_lines(g, "  February 14, 2025    Julian Date  45 days 18.00 hours     "
                                     "Sediment, g/m^3"),
                      1u);
        }
    }
}

// A layout has to write one real value on one line in at most 10 characters, whatever the value.
// (1X,F9.2) fills exactly 10 and passes, (F12.3) is too wide, and (F0.2) has no fixed width. Lower
// case is accepted.
TEST(SnapshotPages, CellLayoutsAreCheckedAtStartUp) {
    const struct {
        const char* code;
        const char* fault;  // nullptr: accepted
    } cases[] = {
        {"(F10.3)", nullptr},
        {"(f8.2)", nullptr},
        {"(E10.3)", nullptr},
        {"(1X,F9.2)", nullptr},
        {"", "is blank"},
        {"F10.3", "malformed record layout"},
        {"(F10.3", "malformed record layout"},
        {"(I5)", "is not a layout for one real value"},
        {"('ab')", "is not a layout for one real value"},
        {"(F0.2)", "characters for some values"},
        {"(F12.3)", "writes 12 characters"},
        {"(/F9.2)", "more than one line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = grid_case();
        // Snapshots are on for waterbody 2 alone, which makes quantity 9 subject to the check and
        // leaves quantity 3 of waterbody 1 out of it.
        m->opt.SNAPSHOT_ON(2) = true;
        m->out.HYDRO_PRINT(9, 2) = true;
        m->out.HYDRO_NAME(9) = zv::Text<43>("Bottom friction, m/s^2");
        m->out.HYDRO_CODE(9) = zv::Text<9>(c.code);
        // Printed by no waterbody with a snapshot file: never checked.
        m->out.HYDRO_PRINT(3, 1) = true;
        m->out.HYDRO_CODE(3) = zv::Text<9>("(F0.2)");
        if (!c.fault) {
            EXPECT_NO_THROW(zv::check_hydro_code_layouts(*m));
            continue;
        }
        try {
            zv::check_hydro_code_layouts(*m);
            ADD_FAILURE() << "accepted";
        } catch (const zv::FatalError& e) {
            // The message must name the quantity by number and name as well as the fault, so that
            // the user can find the entry.
            const std::string what = e.what();
            EXPECT_NE(what.find("hydrodynamic quantity 9 (Bottom friction, m/s^2)"),
                      std::string::npos)
                << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }
}

}  // namespace
