// The snapshot file: opening, the dated snapshot with its pages, the run
// statistics. The main case is a golden file written from model state that
// the test sets directly: one waterbody of two branches, a tributary, an
// outlet, two withdrawals (one without flow), two active constituents and
// one algal group, run over three steps of which one snapshot falls due.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/outputs/run_statistics.h"
#include "driver/outputs/snapshot_file.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"
#include "golden_files.h"
#include "output_pages/snapshot_pages.h"
#include "temp_dir.h"

namespace {

using zv::test::data_file;
using zv::test::lines_of;

using zv::Model;

constexpr char kDegree = static_cast<char>(248);
constexpr char kEsc = static_cast<char>(27);



// The index of the first line that starts with `head`, from line `from` on.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& head,
                      std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].compare(0, head.size(), head) == 0) return i;
    ADD_FAILURE() << "no line starts with \"" << head << "\"";
    return lines.size();
}

// The golden case. Layers are 2 m; the surface layer is 2. Branch 1 holds
// segments 2-4 (current upstream segment 3), branch 2 segments 6-8 (7).
// The snapshot lists segments 2, 3, 4, 6, 7, 8.
std::unique_ptr<Model> golden_case(const zv::test::TempDir& dir) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    zv::Dimensions& d = m.dim;
    d.NWBODY = 1;
    d.NBRANCH = 2;
    d.NSEGMENT = 9;
    d.NLAYER = 20;
    d.NTRIBUTARY = 1;
    d.NSTRUCTURE = 1;
    d.NWITHDRAWAL = 2;
    d.NALGAE = 1;
    d.NDATEMAX = 2;
    zv::prepare_storage(m);
    zv::allocate_structure_arrays(m);
    m.run.TITLE_LINES.allocate(11);
    m.run.TITLE_LINES(1) = zv::Text<72>("Golden snapshot case");
    m.run.TITLE_LINES(2) = zv::Text<72>("Two branches, one tributary, two withdrawals");
    m.run.TITLE_LINES(11) = zv::Text<72>("Model run at 14:05:09 on 03/03/26");
    m.out.TEMP_UNIT[0] = kDegree;
    m.out.TEMP_UNIT[1] = 'C';
    m.out.ESC_CHAR[0] = kEsc;

    zv::Grid& g = m.grid;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.KTWB(1) = 2;
    g.ELKT(1) = 97.715;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 4;
    g.BR_FIRST_SEG(2) = 6;
    g.BR_LAST_SEG(2) = 8;
    g.CUS(1) = 3;
    g.CUS(2) = 7;
    g.BR_SLOPE_FACTOR(1) = 1.0;
    g.BR_SLOPE_FACTOR(2) = 1.0;
    g.UP_FLOW_BOUNDARY(1) = true;
    g.DOWN_FLOW_BOUNDARY(2) = true;
    const int bottom[] = {0, 4, 4, 5, 4, 4, 3, 4, 6, 6};
    for (int s = 1; s <= 9; ++s) {
        g.BOTTOM_LAYER(s) = bottom[s];
        m.hyd.Z(s) = 0.25 + 0.01 * s;
        for (int k = 1; k <= 20; ++k) {
            g.LAYER_ELEVATION(k, s) = 100.0 - 2.0 * (k - 1);
            g.LAYER_MID_DEPTH(k, s) = k == 2 ? 0.86 : 1.72 + 2.0 * (k - 3) + 1.0;
        }
    }
    g.MAX_ACTIVE_CELLS = 23;
    g.MIN_ACTIVE_CELLS = 21;
    g.MIN_SEG_LENGTH = 500.0;
    g.MAX_SEG_LENGTH = 1250.46;
    g.MIN_LAYER_HEIGHT = 2.0;
    g.MAX_LAYER_HEIGHT = 2.0;

    zv::Outputs& o = m.out;
    o.SNAPSHOT_FILE(1) = zv::Text<72>(dir.file("snp.opt"));
    o.WB_OUTPUT_UNITS(1, 1) = 40;
    o.SNAPSHOT_SEG_COUNT(1) = 6;
    const int segs[] = {2, 3, 4, 6, 7, 8};
    for (int j = 1; j <= 6; ++j) o.SNAPSHOT_SEGS(j, 1) = segs[j - 1];
    o.SNAPSHOT_MAX_BOTTOM(1) = 6;
    o.SNAPSHOT_DATE_COUNT(1) = 1;
    o.SNAPSHOT_DATES(1, 1) = 100.75;
    o.SNAPSHOT_DATES(2, 1) = 111.0;  // past the end day
    o.SNAPSHOT_FREQ(1, 1) = 1.0;
    o.SNAPSHOT_NEXT(1) = 100.75;
    o.SNAPSHOT_INDEX(1) = 1;

    zv::Options& op = m.opt;
    op.SNAPSHOT_ON(1) = true;
    op.STEP_COUNTS_ON(1) = true;
    op.ICE_ON(1) = true;
    op.EVAPORATION_ON(1) = true;
    op.PRECIPITATION_ON(1) = true;
    op.VOLUME_BALANCE_ON(1) = true;
    op.ENERGY_BALANCE_ON(1) = true;
    op.MASS_BALANCE_ON(1) = true;
    op.CONSTITUENTS_ON = true;
    op.DO_ON = true;
    op.TRIBUTARIES_ON = true;
    op.WITHDRAWALS_ON = true;

    zv::RunControl& r = m.run;
    r.START_DAY = 90.25;
    r.END_DAY = 110.0;
    r.DLT = 60.0;
    r.DLT_TAKEN = 60.4;
    r.KLOC = 3;
    r.ILOC = 7;
    r.MINDLT = 30.0;
    r.JDMIN = 100.25;
    r.KMIN = 2;
    r.IMIN = 3;
    r.KLIM = 4;
    r.ILIM = 8;
    r.DLTAV = 59.9;
    r.NV = 5;
    m.CPU_START = 1.0;
    r.CPU_END = 91.0;
    m.cal.MONTH_NAME = zv::Text<9>("    April");
    m.cal.GDAY = 10;
    m.cal.CALENDAR_YEAR = 2024;

    zv::Boundaries& b = m.bnd;
    b.TAIR(1) = 21.5;
    b.TDEW(1) = 12.25;
    b.PHI(1) = 3.14;
    b.CLOUD(1) = 0.6;
    b.SRON(1) = 345.6;
    m.heat.ET(4) = 19.87;
    m.heat.CSHE(4) = 1.234e-6;
    b.KQIN_TOP(1) = 2;
    b.KQIN_BOTTOM(1) = 4;
    b.QIN(1) = 123456.7;  // too wide for its field
    b.TIN(1) = 15.2;
    b.DIST_TRIB_ON(2) = true;
    b.QDTR(2) = 0.75;
    b.TDTR(2) = 16.0;
    b.NINFLOW_ACTIVE = 1;
    b.ITR(1) = 3;
    b.TRIB_LAYER_TOP(1) = 2;
    b.TRIB_LAYER_LOW(1) = 3;
    b.QTR(1) = 2.25;
    b.TTR(1) = 14.0;
    m.elem.NSTR_ACTIVE(2) = 1;
    m.elem.QSTR(1, 2) = 8.5;
    b.QOUT_TOTAL(2) = 8.5;
    const double qout[] = {0.0, 1.5, 3.0, 4.0, 0.0};
    for (int k = 2; k <= 6; ++k) b.QOUT(k, 2) = qout[k - 2];
    b.NOUTFLOW_ACTIVE = 2;
    b.IWD(1) = 2;  // upstream of CUS: shown as segment 3
    b.WD_BRANCH(1) = 1;
    b.QWD(1) = 0.0;
    b.IWD(2) = 7;
    b.WD_BRANCH(2) = 2;
    b.QWD(2) = 1.25;
    b.WD_ZONE_TOP(2) = 2;
    b.WD_ZONE_BOTTOM(2) = 3;
    b.QSW(2, 2) = 0.5;
    b.QSW(3, 2) = 0.75;
    b.EV(1) = 0.01234;
    b.EV(2) = 0.0;
    b.PR(1) = 0.0;
    b.PR(2) = 0.05;

    zv::Constituents& c = m.con;
    const int jdo = m.idx.IDX_DO;
    c.N_ACTIVE = 2;
    c.ACTIVE_INDEX(1) = 1;
    c.ACTIVE_INDEX(2) = jdo;
    c.CONST_NAME(1) = zv::Text<43>("TDS, mg/l");
    c.CONST_NAME(jdo) = zv::Text<43>("Dissolved oxygen, mg/l");
    c.CONST_SHORT_NAME(1) = zv::Text<19>("TDS");
    c.CONST_SHORT_NAME(jdo) = zv::Text<19>("Dissolved oxygen");
    for (int jc : {1, jdo}) {
        c.CONST_UNIT(jc) = zv::Text<6>("g/m^3");
        c.CONST_MASS_TAG(jc) = zv::Text<4>("g");
        c.CONST_MULTIPLIER(jc) = 1.0;
    }
    o.CONST_PRINT(1, 1) = true;
    b.CIN_COUNT(1) = 2;
    b.CIN_LIST(1, 1) = 1;
    b.CIN_LIST(2, 1) = jdo;
    b.CIN(1, 1) = 150.0;
    b.CIN(jdo, 1) = 8.5;
    b.CTR_COUNT(1) = 1;
    b.CTR_LIST(1, 1) = 1;
    b.CTR(1, 1) = 200.0;
    b.CDT_COUNT(2) = 1;
    b.CDT_LIST(1, 2) = jdo;
    b.CDT(jdo, 2) = 9.0;
    for (int s = 1; s <= 9; ++s) {
        m.kin.SOD(s) = 1.0 / 86400.0;
        m.heat.ICETH(s) = s == 3 ? 0.05 : 0.0;
        for (int k = 1; k <= 20; ++k) {
            c.CONC(k, s, 1) = 100.0 + 10.0 * k + s;
            c.ALG_LIGHT_LIMIT(k, s, 1) = 0.5;
            c.ALG_SI_LIMIT(k, s, 1) = 1.0;
            c.ALG_N_LIMIT(k, s, 1) = 0.5;  // ties with light: nitrogen is shown
            c.ALG_P_LIMIT(k, s, 1) = 0.2 + 0.1 * k;
        }
    }
    c.CONC(3, 4, 1) = 2.0e7;  // too wide for its cell
    o.ALG_LIMIT_PRINT(1) = true;

    // Pages: velocity as stored, the shear term times DLT.
    o.HYDRO_PRINT(2, 1) = true;
    o.HYDRO_PRINT(7, 1) = true;
    o.HYDRO_NAME(2) = zv::Text<43>("Horizontal velocity, m/s");
    o.HYDRO_CODE(2) = zv::Text<9>("(F10.3)");
    o.HYDRO_NAME(7) = zv::Text<43>("Vertical shear, 1/s^2");
    o.HYDRO_CODE(7) = zv::Text<9>("(E10.3)");
    for (int s = 1; s <= 9; ++s)
        for (int k = 1; k <= 20; ++k) {
            m.hyd.U(k, s) = 0.01 * s - 0.001 * k;
            m.hyd.SHEAR_SQUARED(k, s) = 1.0e-6 * k;
        }

    zv::Balances& v = m.bal;
    v.VOLSR(1) = 2.5e6;
    v.VOLTR(1) = 2.5e6 + 12.5;
    v.PERCENT_VOLUME_ERROR(1) = 100.0 * 12.5 / 2.5e6;
    v.VOLSBR(1) = 1.0e6;
    v.VOLTBR(1) = 1.0e6 + 10.0;
    v.VOLSBR(2) = 0.0;  // no percentage can be formed
    v.VOLTBR(2) = 2.5;
    v.VOLEV(1) = -1234.5678;
    v.VOLEV(2) = 0.0;
    v.ESR(1) = 5.0e7;
    v.ETR(1) = 4.9e7;
    v.ESBR(1) = 3.0e7;
    v.ETBR(1) = 2.95e7;
    v.ESBR(2) = 2.0e7;
    v.ETBR(2) = 1.95e7;
    v.CMBRS(1, 1) = 4.0e8;
    v.CMBRT(1, 1) = 4.04e8;
    v.CMBRS(jdo, 1) = 0.0;
    v.CMBRT(jdo, 1) = 5.0;
    return mp;
}

// One step of the time loop as the snapshot sees it: the clock advanced,
// then the waterbody's output pass.
void step_to(Model& m, double jday) {
    m.run.JDAY = jday;
    m.run.ELTMJD = jday - m.run.START_DAY;
    m.run.NIT += 40;
    m.run.CUR_WB = 1;
    zv::snapshot_output_step(m);
}

TEST(SnapshotFile, GoldenCase) {
    zv::test::TempDir dir;
    auto m = golden_case(dir);
    m->run.NIT = 80;
    zv::open_snapshot_files(m->units, *m);
    step_to(*m, 100.5);   // not due
    step_to(*m, 100.75);  // due: the listed date
    step_to(*m, 101.0);   // not due: the next is 101.75
    zv::write_statistics_block(m->units, *m, m->out.SNAPSHOT_UNIT(1), {2026, 3, 3, 14, 5, 9});
    m->units.close(m->out.SNAPSHOT_UNIT(1));
    const std::string got = dir.get("snp.opt");
    // ZV_UPDATE_GOLDEN=1 writes the file anew; check it by hand before use
    // (GoldenCaseAtTheLayouts below holds the hand-checked places).
    if (std::getenv("ZV_UPDATE_GOLDEN"))
        std::ofstream(std::string(ZV_TEST_DATA_DIR) + "/snapshot_golden.txt", std::ios::binary)
            << got;
    const std::string want = data_file("snapshot_golden.txt");
    ASSERT_FALSE(want.empty());
    const std::vector<std::string> g = lines_of(got), w = lines_of(want);
    ASSERT_EQ(g.size(), w.size());
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(g[i], w[i]) << "line " << i + 1;
    EXPECT_TRUE(got == want) << "the files differ in their line ends";
}

// The places of the golden file that the layouts fix column by column.
TEST(SnapshotFile, GoldenCaseAtTheLayouts) {
    const std::vector<std::string> g = lines_of(data_file("snapshot_golden.txt"));
    ASSERT_GT(g.size(), 100u);
    // Header: the product line, then each title line after one blank, 72 wide.
    EXPECT_EQ(g[0], "ORVALEQ-ZV V3.1");
    EXPECT_EQ(g[1], " " + zv::Text<72>("Golden snapshot case").str());
    EXPECT_EQ(g[11], " " + zv::Text<72>("Model run at 14:05:09 on 03/03/26").str());
    // Time: the month right-justified in 19 columns, days and hours.
    EXPECT_EQ(g[13], " Time Parameters");
    EXPECT_EQ(g[14], "   Gregorian date      [GDAY] =              April 10, 2024");
    EXPECT_EQ(g[15], "   Julian date         [JDAY] =       100 days 18.00 hours");
    EXPECT_EQ(g[17], "   Timestep             [DLT] =        60 sec");
    // Meteorology: the degree sign is the byte 248, then C.
    const std::size_t tair = find_line(g, "     Air temperature");
    EXPECT_EQ(g[tair],
              std::string("     Air temperature          [TAIR] =    21.50 ") + kDegree + "C");
    EXPECT_EQ(g[tair + 6], "       Surface heat exchange    [CSHE] = 0.12E-05 m/sec");
    // An inflow too wide for F8.2 is eight asterisks; the rest of the line stands.
    EXPECT_EQ(g[find_line(g, "       Inflow       [QIN]")],
              "       Inflow       [QIN] =******** m^3/sec");
    // The withdrawal without flow: its segment is the branch's current
    // upstream segment, the layer line has its label only, the flow 0.00.
    const std::size_t wd = find_line(g, "     Withdrawals");
    EXPECT_EQ(g[wd + 1], "       Segment            [IWD] =      3");
    EXPECT_EQ(g[wd + 2], "       Outflow (m^3/sec)  [QWD] =   0.00");
    EXPECT_EQ(g[wd + 3], "       Layer              [KWD] =");
    EXPECT_EQ(g[wd + 4], "       Outflow (m^3/sec)  [QSW] =   0.00");
    EXPECT_EQ(g[wd + 8], "       Layer              [KWD] =      2      3");
    // Surface rows: the printed range starts at position 2 (segment 2 lies
    // upstream of the first branch's CUS); segment 6 lies upstream of the
    // second branch's CUS and keeps a blank column.
    const std::size_t ws = find_line(g, "          Water Surface, m");
    EXPECT_EQ(g[ws + 2], "           3         4         6         7         8");
    EXPECT_EQ(g[ws + 3], "      97.720    97.710              97.680    97.670");
    // The first page starts with "1" and the first title line.
    const std::size_t page1 = find_line(g, "1Golden snapshot case");
    EXPECT_EQ(g[page1 + 11], "");
    EXPECT_EQ(g[page1 + 12], "");
    // The title text is " hours" and the 43 characters of the name.
    EXPECT_EQ(g[page1 + 13], "     April 10, 2024    Julian day =  100 days 18.00 hours   " +
                                 zv::Text<43>("Horizontal velocity, m/s").str());
    EXPECT_EQ(g[page1 + 14], "");
    EXPECT_EQ(g[page1 + 15], " Layer  Depth         3         4         6         7         8");
    EXPECT_EQ(g[page1 + 16], "    2    0.86     0.028     0.038               0.068     0.078");
    // Below a segment's bottom layer its cells are blank.
    EXPECT_EQ(g[page1 + 19], "    5    6.72     0.025                                   0.075");
    // The second table follows on the first page; the third starts a page.
    const std::size_t page2 = find_line(g, "1Golden snapshot case", page1 + 1);
    EXPECT_LT(find_line(g, "     April 10, 2024    Julian day =", page1 + 14), page2);
    EXPECT_EQ(g[page2 + 13], "     April 10, 2024    Julian Date  100 days 18.00 hours   " +
                                 zv::Text<43>("TDS, mg/l").str());
    // A concentration too wide for F10.2 is ten asterisks in its cell.
    EXPECT_EQ(g[page2 + 17], "    3    2.72    133.00**********              137.00    138.00");
    // The limiting-factor page: the least factor with its letter, P before N
    // on a tie, and the inactive segment 6 keeps its factors.
    const std::size_t limit = find_line(g, "     April 10, 2024    Julian Date 100 days", page2);
    EXPECT_EQ(g[limit], "     April 10, 2024    Julian Date 100 days 18.00 hours    Algal group 1 "
                        "limiting factor");
    EXPECT_EQ(g[limit + 4], "    3    2.72 P  0.5000 P  0.5000 P  0.5000 P  0.5000 P  0.5000");
    EXPECT_EQ(g[limit + 5], "    4    4.72 N  0.5000 N  0.5000           N  0.5000 N  0.5000");
    // Statistics at the end.
    const std::size_t st = find_line(g, "Normal termination at ");
    EXPECT_EQ(g[st], "Normal termination at 14:05:09 on 03/03/26");
    EXPECT_EQ(g[st - 1], "");
    EXPECT_EQ(g[st + 1], "");
    const std::vector<std::string> stats = {
        "Runtime statistics",
        "  Grid                 = 9 x 20",
        "  Maximum active cells = 23",
        "  Minimum active cells = 21",
        "  Segment lengths, m   = 500.0-1250.5",
        "  Layer heights, m     = 2.0-2.0",
        "  Timestep",
        "    Total iterations   = 200",
        "    # of violations    = 5",
        "    % violations       = 2.50",
        "    Average timestep   = 59 sec",
        "  Simulation time      = 10 days 18.00 hours",
        "  Total cpu runtime    = 1.50 min",
    };
    ASSERT_EQ(g.size(), st + 2 + stats.size());
    for (std::size_t i = 0; i < stats.size(); ++i) EXPECT_EQ(g[st + 2 + i], stats[i]);
}

// The balance blocks of the golden file against the values the case sets,
// evaluated by hand:
//   volume  waterbody: VOLTR - VOLSR = 12.5, the percent as kept (5e-4);
//           branch 1: 1000010 - 1e6 = 10, 100 x 10 / 1e6 = 1e-3;
//           branch 2: no spatial change, so no percentage (0).
//   energy  x 4184: 5e7 -> 2.092e11, 4.9e7 -> 2.05016e11, 1e6 -> 4.184e9;
//           percent 100 x 1e6 / 5e7 = 2 (over the spatial energy: over the
//           temporal one it would be 2.0408...);
//           branch 1: 3e7 -> 1.2552e11, 2.95e7 -> 1.23428e11, 5e5 -> 2.092e9,
//           100 x 5e5 / 3e7 = 1.6666667; branch 2: 2e7 -> 8.368e10,
//           1.95e7 -> 8.1588e10, 2.092e9, 100 x 5e5 / 2e7 = 2.5.
//   mass    TDS of branch 1: 4.04e8 - 4e8 = 4e6, 100 x 4e6 / (4e8 + 1e-20) = 1;
//           dissolved oxygen: 5 - 0 = 5 with no percentage (0).
// Each name is the 19 characters of the short name, each mass unit the
// four of the mass tag.
TEST(SnapshotFile, GoldenCaseBalanceLinesByHand) {
    const std::vector<std::string> g = lines_of(data_file("snapshot_golden.txt"));
    const std::size_t water = find_line(g, "Water Balance");
    const std::vector<std::string> want = {
        "Water Balance",
        "   Waterbody 1",
        "     Spatial change  [VOLSR]  =  0.25000000E+07 m^3",
        "     Temporal change [VOLTR]  =  0.25000125E+07 m^3",
        "     Volume error             =  0.12500000E+02 m^3",
        "     Percent error            =  0.50000000E-03 %",
        "   Branch 1",
        "     Spatial change  [VOLSBR] =  0.10000000E+07 m^3",
        "     Temporal change [VOLTBR] =  0.10000100E+07 m^3",
        "     Volume error             =  0.10000000E+02 m^3",
        "     Percent error            =  0.10000000E-02 %",
        "   Branch 2",
        "     Spatial change  [VOLSBR] =  0.00000000E+00 m^3",
        "     Temporal change [VOLTBR] =  0.25000000E+01 m^3",
        "     Volume error             =  0.25000000E+01 m^3",
        "     Percent error            =  0.00000000E+00 %",
        "",
        " Energy Balance",
        "",
        "   Waterbody 1",
        "     Spatially integrated energy   [ESR] =  0.20920000E+12 kJ",
        "     Temporally integrated energy  [ETR] =  0.20501600E+12 kJ",
        "     Energy error                        =  0.41840000E+10 kJ",
        "     Percent error                       =  0.20000000E+01 %",
        "   Branch 1",
        "     Spatially integrated energy  [ESBR] =  0.12552000E+12 kJ",
        "     Temporally integrated energy [ETBR] =  0.12342800E+12 kJ",
        "     Energy error                        =  0.20920000E+10 kJ",
        "     Percent error                       =  0.16666667E+01 %",
        "   Branch 2",
        "     Spatially integrated energy  [ESBR] =  0.83680000E+11 kJ",
        "     Temporally integrated energy [ETBR] =  0.81588000E+11 kJ",
        "     Energy error                        =  0.20920000E+10 kJ",
        "     Percent error                       =  0.25000000E+01 %",
        "",
        " Mass Balance",
        "",
        "   Branch 1",
        "     TDS                ",
        "       Spatially integrated mass  [CMBRS] =  0.40000000E+09 g   ",
        "       Temporally integrated mass [CMBRT] =  0.40400000E+09 g   ",
        "       Mass error                         =  0.40000000E+07 g   ",
        "       Percent error                      =  0.10000000E+01 %",
        "     Dissolved oxygen   ",
        "       Spatially integrated mass  [CMBRS] =  0.00000000E+00 g   ",
        "       Temporally integrated mass [CMBRT] =  0.50000000E+01 g   ",
        "       Mass error                         =  0.50000000E+01 g   ",
        "       Percent error                      =  0.00000000E+00 %",
        "   Branch 2",
    };
    ASSERT_LE(water + want.size(), g.size());
    for (std::size_t n = 0; n < want.size(); ++n) EXPECT_EQ(g[water + n], want[n]) << "line " << water + n + 1;
}

// The printer records: at the opening of a fresh file, before and after
// the pages of every snapshot.
TEST(SnapshotFile, PrinterRecords) {
    const std::string e(1, kEsc);
    const struct {
        const char* word;
        std::string opening, before;
        std::vector<std::string> after;
    } cases[] = {
        {"II", "+" + e + "E" + e + "(s16.66H" + e + "(10U" + e + "&a8L" + e + "&l7E",
         e + "&l1o4.8C" + e + "&a8L",
         {e + "E" + e + "(s16.66H" + e + "(10U" + e + "&a8L" + e + "&l7E"}},
        {"III",
         "+" + e + "E" + e + "&l6.0C" + e + "(s0p16.67h8.5v0s0b0T" + e + "(10U" + e + "&a8L" + e +
             "&l7E",
         e + "&l1o4e4.8C" + e + "&a8L",
         {e + "E" + e + "&l6.0C" + e + "(s0p16.67h8.5v0", "s0b0T" + e + "(10U" + e + "&a8L" + e +
                                                            "&l7E"}},
        {"IV", e + "E" + e + "&l6.0c7E" + e + "(s0p16.67h8.5v0s0b0T" + e + "(10U" + e + "&a8L",
         e + "&l1o4e4.8C" + e + "&a8L",
         {e + "E" + e + "&l6.0c7E" + e + "(s0p16.67h8.5v0s0b0T" + e + "(10U" + e + "&a8L"}},
        {"none", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        zv::test::TempDir dir;
        auto m = golden_case(dir);
        const std::string word = c.word;
        m->opt.PRINTER_II = word == "II";
        m->opt.PRINTER_III = word == "III";
        m->opt.PRINTER_IV = word == "IV";
        m->run.JDAY = 100.75;
        m->run.CUR_WB = 1;
        zv::open_snapshot_files(m->units, *m);
        zv::write_dated_snapshot(*m);
        m->units.close(40);
        const std::vector<std::string> g = lines_of(dir.get("snp.opt"));
        const std::size_t header = c.opening.empty() ? 0 : 1;
        if (header) {
            EXPECT_EQ(g[0], c.opening);
        }
        EXPECT_EQ(g[header], "ORVALEQ-ZV V3.1");
        const std::size_t water = find_line(g, "          Water Surface, m");
        // Before the pages: the blank line that opens the surface rows, and
        // the printer record before it.
        if (!c.before.empty()) {
            EXPECT_EQ(g[water - 2], c.before);
        } else {
            EXPECT_EQ(g[water - 2], "     Branch 2 = 7");
        }
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(g[g.size() - c.after.size() + i], c.after[i]);
        if (c.after.empty()) {
            EXPECT_EQ(g.back().substr(0, 9), "    6    ");
        }
    }
}

// The lists follow the current upstream segments at every step, also for
// a waterbody without a snapshot file, which gets no file.
TEST(SnapshotFile, ListsAreRebuiltAtEveryStep) {
    zv::test::TempDir dir;
    auto m = golden_case(dir);
    m->opt.SNAPSHOT_ON(1) = false;
    zv::open_snapshot_files(m->units, *m);
    const struct {
        int cus1, cus2, first, inactive;
    } steps[] = {{3, 7, 2, 2}, {2, 7, 1, 1}, {2, 6, 1, 0}, {4, 6, 3, 2}};
    for (const auto& s : steps) {
        m->grid.CUS(1) = s.cus1;
        m->grid.CUS(2) = s.cus2;
        step_to(*m, 100.75);
        EXPECT_EQ(m->out.SNAPSHOT_FIRST_POS(1), s.first);
        EXPECT_EQ(m->out.SNAPSHOT_INACTIVE_COUNT(1), s.inactive);
        EXPECT_EQ(m->run.CUR_BR, 1);
    }
    EXPECT_EQ(m->out.SNAPSHOT_NEXT(1), 100.75);  // the switch is off: never due
    EXPECT_FALSE(dir.exists("snp.opt"));
}

// A continued run appends to its snapshot file and writes no printer record.
TEST(SnapshotFile, ContinuedRunAppends) {
    zv::test::TempDir dir;
    dir.put("snp.opt", "earlier snapshot\n");
    auto m = golden_case(dir);
    m->opt.PRINTER_II = true;
    m->run.RESTART_IN = true;
    zv::open_snapshot_files(m->units, *m);
    m->run.JDAY = 100.75;
    m->run.CUR_WB = 1;
    zv::write_dated_snapshot(*m);
    m->units.close(40);
    const std::vector<std::string> g = lines_of(dir.get("snp.opt"));
    EXPECT_EQ(g[0], "earlier snapshot");
    EXPECT_EQ(g[1], "ORVALEQ-ZV V3.1");
}

// The records that the golden case leaves out: external heads.
TEST(SnapshotFile, ExternalHeadRecords) {
    zv::test::TempDir dir;
    auto m = golden_case(dir);
    m->grid.WB_EXTERNAL_HEAD(1) = true;
    m->grid.DOWN_HEAD_EXTERNAL(2) = true;
    m->bnd.ELDH(2) = 95.1234;
    m->run.CUR_WB = 1;
    zv::open_snapshot_files(m->units, *m);
    zv::write_dated_snapshot(*m);
    m->units.close(40);
    const std::vector<std::string> g = lines_of(dir.get("snp.opt"));
    const std::size_t at = find_line(g, " External head boundary elevations");
    EXPECT_EQ(g[at - 1], "");
    EXPECT_EQ(g[at + 1], "");
    EXPECT_EQ(g[at + 2], "   Branch 2");
    EXPECT_EQ(g[at + 3], "     Downstream elevation [ELDH] =  95.123 m");
    EXPECT_EQ(g[at + 4], "");
    EXPECT_EQ(g[at + 5], "Water Balance");
}

TEST(SnapshotFile, SegmentsOutsideTheGridStopTheStart) {
    const struct {
        int count, segment;
        const char* message;
    } cases[] = {
        {10, 2, "lists 10 snapshot segments; allowed are 0 to 9"},
        {-1, 2, "lists -1 snapshot segments; allowed are 0 to 9"},
        {6, 10, "snapshot segment 6 of waterbody 1 is 10; allowed are 1 to 9"},
        {6, 0, "snapshot segment 6 of waterbody 1 is 0; allowed are 1 to 9"},
    };
    for (const auto& c : cases) {
        zv::test::TempDir dir;
        auto m = golden_case(dir);
        m->out.SNAPSHOT_SEG_COUNT(1) = c.count;
        m->out.SNAPSHOT_SEGS(6, 1) = c.segment;
        try {
            zv::open_snapshot_files(m->units, *m);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const zv::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(dir.exists("snp.opt"));
    }
}

TEST(SnapshotStatistics, TerminationText) {
    EXPECT_EQ(zv::termination_text({2026, 3, 3, 14, 5, 9}).view(),
              "Normal termination at 14:05:09 on 03/03/26");
    EXPECT_EQ(zv::termination_text({1999, 12, 31, 0, 0, 0}).view(),
              "Normal termination at 00:00:00 on 12/31/99");
}

TEST(SnapshotStatistics, RunWithoutStepsShowsNoViolations) {
    zv::test::TempDir dir;
    auto m = golden_case(dir);
    m->run.NIT = 0;
    m->run.NV = 0;
    m->units.open(40, dir.file("stats.txt"), zv::OpenStatus::Unknown);
    zv::write_statistics_block(m->units, *m, 40, {2026, 1, 2, 3, 4, 5});
    m->units.close(40);
    const std::vector<std::string> g = lines_of(dir.get("stats.txt"));
    EXPECT_EQ(g[find_line(g, "    % violations")], "    % violations       = .00");
}

}  // namespace
