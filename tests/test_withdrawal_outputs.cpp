// Withdrawal output files: names, value texts, opening (fresh and continued
// runs), the flow-weighted sums over lateral outflow points and branch
// outlets, the gas transfer of the oxygen that passes a marked spillway.
// The main case is a golden set of four files worked out by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "driver/outputs/withdrawal_outputs.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/unit_numbers.h"
#include "fatal_message.h"
#include "golden_files.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace {

using zv::test::data_file;

using zv::Model;
using zv::Text;


TEST(WithdrawalOutputs, FileNames) {
    EXPECT_EQ(zv::withdrawal_file_name("qwo_", 4), "qwo_4.opt");
    EXPECT_EQ(zv::withdrawal_file_name("dwo_", 123), "dwo_123.opt");
}

TEST(WithdrawalOutputs, ValueTextsAreRightJustified) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {{0.0, "    0.00"}, {120.0, "    120."}, {97.5, "    97.5"}, {9.27587, "    9.28"},
                 {0.0625, ".625E-01"}, {12345.0, ".123E+05"},
                 // A negative value below 10 does not fit the field.
                 {-1.5, "********"}};
    for (const Case& c : cases) {
        Text<8> cell("xxxxxxxx");
        zv::right_justified_g83(cell, c.x);
        EXPECT_EQ(cell.str(), c.text) << c.x;
    }
}

// One waterbody of two branches: branch 1 holds segments 2 to 4, branch 2
// segments 7 to 9; surface layer 2 with its top at 100 m, Z(4) = 0.2 m.
// Active constituents TDS and DO; derived constituents 12 (TP) and 16
// (percent oxygen saturation) selected. Withdrawal-output segments 4 (the
// last segment of branch 1) and 3 (where nothing leaves).
std::unique_ptr<Model> withdrawal_model(bool constituents, bool derived) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    zv::Dimensions& d = m.dim;
    d.NWBODY = 1;
    d.NBRANCH = 2;
    d.NSEGMENT = 10;
    d.NLAYER = 6;
    d.NWITHDRAWAL = 1;
    d.NFAMS = 1;
    d.NFAMG = 1;  // no gate marked: three outflow points in all
    d.NDATEMAX = 2;
    d.NWITHDRAWAL_OUT = 2;
    zv::prepare_storage(m);
    zv::assign_output_units(m);

    zv::Grid& g = m.grid;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.KTWB(1) = 2;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 4;
    g.BR_FIRST_SEG(2) = 7;
    g.BR_LAST_SEG(2) = 9;
    g.BR_SLOPE_FACTOR(1) = 1.0;
    g.BR_SLOPE_FACTOR(2) = 1.0;
    for (int s = 1; s <= 10; ++s) {
        g.BOTTOM_LAYER(s) = 3;
        for (int k = 1; k <= 6; ++k) g.LAYER_ELEVATION(k, s) = 102.0 - k;
    }
    m.hyd.Z(4) = 0.2;

    zv::Outputs& o = m.out;
    o.WITHDRAWAL_OUT_SEGS(1) = 4;
    o.WITHDRAWAL_OUT_SEGS(2) = 3;
    o.WITHDRAWAL_OUT_DATE_COUNT = 1;
    o.WITHDRAWAL_OUT_DATES(1) = 100.0;
    o.WITHDRAWAL_OUT_DATES(2) = 111.0;
    o.WITHDRAWAL_OUT_FREQ(1) = 0.25;
    o.WITHDRAWAL_OUT_NEXT = 100.0;
    o.WITHDRAWAL_OUT_INDEX = 1;
    m.opt.WITHDRAWAL_OUT_ON = true;
    m.opt.CONSTITUENTS_ON = constituents;
    m.opt.DERIVED_ON = derived;
    m.run.START_DAY = 100.0;
    m.run.END_DAY = 110.0;

    zv::Constituents& c = m.con;
    const int jdo = m.idx.IDX_DO;
    if (constituents) {
        c.N_ACTIVE = 2;
        c.ACTIVE_INDEX(1) = 1;
        c.ACTIVE_INDEX(2) = jdo;
    }
    c.CONST_SHORT(1) = Text<8>("     TDS");
    c.CONST_SHORT(jdo) = Text<8>("      DO");
    c.DERIVED_SHORT(12) = Text<8>("      TP");
    c.DERIVED_SHORT(16) = Text<8>("   DOSAT");
    if (derived) {
        o.DERIVED_COUNT(1) = 2;
        o.DERIVED_LIST(1, 1) = 12;
        o.DERIVED_LIST(2, 1) = 16;
    }
    return mp;
}

// The flows of the golden case at segment 4:
// - lateral withdrawal 1: 1 m^3/s from layer 2 and 2 m^3/s from layer 3,
//   its oxygen passing spillway 1 (TDG 120 %: 1.2 x saturation);
// - outflow point 2 at segment 4 feeds a branch: not counted;
// - outflow point 3 at segment 4 has no flow: not counted;
// - branch 1's outlet: 5 m^3/s, 2 from layer 2 and 3 from layer 3.
void golden_flows(Model& m) {
    zv::Boundaries& b = m.bnd;
    zv::Constituents& c = m.con;
    zv::Hydrodynamics& h = m.hyd;
    const int jdo = m.idx.IDX_DO;
    b.NOUTFLOW_ACTIVE = 3;
    for (int n = 1; n <= 3; ++n) {
        b.IWD(n) = 4;
        b.WD_BRANCH(n) = 1;
        b.WD_ZONE_TOP(n) = 2;
        b.WD_ZONE_BOTTOM(n) = 3;
    }
    b.QWD(1) = 3.0;
    b.QSW(2, 1) = 1.0;
    b.QSW(3, 1) = 2.0;
    b.SPILLWAY_GAS_AT_WD(1, 1) = true;
    b.QWD(2) = 7.0;
    b.QSW(2, 2) = 7.0;
    b.WD_FEEDS_BRANCH(2) = true;
    b.QWD(3) = 0.0;
    b.QSW(2, 3) = 100.0;  // left over: the point has no flow in this pass
    zv::HydraulicElements& e = m.elem;
    e.SPILLWAY_GAS_EQ(1) = 1;
    e.SPILLWAY_GAS_A(1) = 0.0;
    e.SPILLWAY_GAS_B(1) = 120.0;

    h.T_HEAT(2, 4) = 20.0;
    h.T_HEAT(3, 4) = 16.0;
    c.CONC(2, 4, 1) = 100.0;
    c.CONC(3, 4, 1) = 130.0;
    c.CONC(2, 4, jdo) = 3.0;  // replaced by the gas transfer
    c.CONC(3, 4, jdo) = 4.0;
    c.DERIVED(2, 4, 12) = 0.05;
    c.DERIVED(3, 4, 12) = 0.07;
    c.DERIVED(2, 4, 16) = 90.0;
    c.DERIVED(3, 4, 16) = 80.0;

    b.QOUT_TOTAL(1) = 5.0;
    b.QOUT(2, 1) = 2.0;
    b.QOUT(3, 1) = 3.0;
    b.BR_OUTFLOW_T(1) = 10.0;
    b.BR_OUTFLOW_C(1, 1) = 120.0;
    b.BR_OUTFLOW_C(jdo, 1) = 8.0;
}

// Hand calculation for segment 4 (Q = 3 + 5 = 8 m^3/s):
//   T    = (20 x 1 + 16 x 2 + 10 x 5) / 8 = 102 / 8 = 12.75
//   TDS  = (100 x 1 + 130 x 2 + 120 x 5) / 8 = 960 / 8 = 120
//   pressure factor: surface 100 - 0.2 = 99.8 m, (1 - 99.8 / 44300)^5.25 = 0.988229
//   DO below the spillway: 1.2 x 9.095342 x 0.988229 = 10.785938 at 20 deg C,
//                          1.2 x 9.875...  x 0.988229 = 11.710512 at 16 deg C
//   DO   = (10.785938 x 1 + 11.710512 x 2 + 8 x 5) / 8 = 74.206963 / 8 = 9.275870
//   TP   = (0.05 x 1 + 0.07 x 2 + 0.05 x 2 + 0.07 x 3) / 8 = 0.5 / 8 = 0.0625
//   DOSAT: the withdrawal's water leaves at 120 % saturation in both layers,
//          (120 x 1 + 120 x 2 + 90 x 2 + 80 x 3) / 8 = 780 / 8 = 97.5
// Segment 3: nothing leaves; 0 everywhere.
TEST(WithdrawalOutputs, GoldenFreshRun) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    auto mp = withdrawal_model(true, true);
    Model& m = *mp;
    golden_flows(m);
    m.run.JDAY = 100.0;
    zv::open_withdrawal_files(m);
    m.run.JDAY = 100.1;
    zv::withdrawal_records(m);  // due: NEXT 100.0
    EXPECT_NEAR(m.con.PRESSURE_FACTOR, 0.9882291684814182, 1e-15);
    m.run.JDAY = 100.2;
    zv::withdrawal_records(m);  // not due: NEXT 100.25
    m.run.JDAY = 100.25;
    m.bnd.QOUT_TOTAL(1) = 0.0;  // the outlet closes: only the withdrawal leaves
    m.bnd.QOUT(2, 1) = 0.0;
    m.bnd.QOUT(3, 1) = 0.0;
    zv::withdrawal_records(m);
    m.units.close_all();

    for (const char* f : {"qwo_4.opt", "two_4.opt", "cwo_4.opt", "dwo_4.opt", "qwo_3.opt", "cwo_3.opt"})
        EXPECT_EQ(dir.get(f), data_file(std::string("outputs_ts_") + f)) << f;
}

TEST(WithdrawalOutputs, ConcentrationAndDerivedFilesOnlyWhenComputed) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    auto mp = withdrawal_model(false, false);
    Model& m = *mp;
    m.run.JDAY = 100.0;
    zv::open_withdrawal_files(m);
    m.run.JDAY = 100.1;
    zv::withdrawal_records(m);
    m.units.close_all();
    EXPECT_EQ(dir.get("qwo_4.opt"), "Flow file for segment 4\n\n    JDAY     QWD\n 100.100    0.00\n");
    EXPECT_EQ(dir.get("two_4.opt"), "Temperature file for segment 4\n\n    JDAY       T\n 100.100    0.00\n");
    EXPECT_FALSE(dir.exists("cwo_4.opt"));
    EXPECT_FALSE(dir.exists("dwo_4.opt"));
}

TEST(WithdrawalOutputs, NoSegmentsOrSwitchedOffLeavesTheScheduleAlone) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    auto mp = withdrawal_model(false, false);
    Model& m = *mp;
    m.run.JDAY = 100.5;
    m.opt.WITHDRAWAL_OUT_ON = false;
    zv::open_withdrawal_files(m);
    zv::withdrawal_records(m);
    EXPECT_FALSE(dir.exists("qwo_4.opt"));
    m.opt.WITHDRAWAL_OUT_ON = true;
    m.dim.NWITHDRAWAL_OUT = 0;
    zv::withdrawal_records(m);
    EXPECT_EQ(m.out.WITHDRAWAL_OUT_NEXT, 100.0);
    EXPECT_EQ(m.out.WITHDRAWAL_OUT_INDEX, 1);
}

TEST(WithdrawalOutputs, SegmentOutsideEveryWaterbodyEndsTheRun) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    auto mp = withdrawal_model(false, false);
    mp->out.WITHDRAWAL_OUT_SEGS(2) = 10;
    EXPECT_EQ(zv::test::fatal_message([&] { zv::open_withdrawal_files(*mp); }),
              "control file zv_con.npt, R112, withdrawal output 2: segment 10 lies in no waterbody; a "
              "withdrawal-output segment must lie between the first and the last segment of a waterbody");
}

// A continued run keeps the records up to its start day, so the files hold
// the history of both runs; a missing file gets the heading.
TEST(WithdrawalOutputs, ContinuedRunKeepsTheRecordsUpToItsStart) {
    zv::test::TempDir dir;
    zv::test::ScopedCurrentDir here(dir.path());
    const std::string flow_heading = "Flow file for segment 4\n\n    JDAY     QWD\n";
    dir.put("qwo_4.opt", flow_heading + " 100.000    1.00\n 100.250    2.00\n 100.500    3.00\n");
    auto mp = withdrawal_model(false, false);
    Model& m = *mp;
    m.run.RESTART_IN = true;
    m.run.JDAY = 100.25;
    m.out.WITHDRAWAL_OUT_NEXT = 100.25;
    zv::open_withdrawal_files(m);
    m.run.JDAY = 100.3;
    zv::withdrawal_records(m);
    m.units.close_all();
    EXPECT_EQ(dir.get("qwo_4.opt"), flow_heading + " 100.000    1.00\n 100.250    2.00\n 100.300    0.00\n");
    EXPECT_EQ(dir.get("two_4.opt"), "Temperature file for segment 4\n\n    JDAY       T\n 100.300    0.00\n");
}

}  // namespace
