// The time-varying inputs: opening the files and their first records, the
// advance to the model day, and the interpolation in time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "deck_writer.h"
#include "driver/core/fatal.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"
#include "fatal_message.h"
#include "inputs/input_series.h"
#include "inputs/input_series_storage.h"
#include "series_file_writers.h"
#include "temp_dir.h"

namespace {

using zv::Model;
using zv::test::SeriesRecord;
using zv::test::TempDir;

// Unit number on which the opening of the input files starts. series_model puts it into NEXT_UNIT,
// so with it the wind sheltering lands on 60, the shading table on 61 and the next file on 62.
constexpr int kFirstUnit = 60;

// A model with `segments` active segments per branch (each branch with its
// two boundary segments), branches given to the waterbodies in order, the
// bottom layer of every segment NLAYER - 1 and the surface layer 2.
std::unique_ptr<Model> series_model(zv::Dimensions d, const std::vector<int>& branches_per_wb,
                                    int segments = 3) {
    // The counts NWBODY, NBRANCH and NSEGMENT are derived here from branches_per_wb, so a caller's
    // own values for them are overwritten. They have to be in m->dim before the two storage calls
    // below, which build the arrays that the rest of this function fills. For {2, 1} and three
    // segments this gives 2 waterbodies, 3 branches and 3 * (3 + 2) = 15 segments.
    auto m = std::make_unique<Model>();
    d.NWBODY = static_cast<int>(branches_per_wb.size());
    d.NBRANCH = 0;
    for (int n : branches_per_wb) d.NBRANCH += n;
    d.NSEGMENT = d.NBRANCH * (segments + 2);
    if (d.NDATEMAX == 0) d.NDATEMAX = 1;
    m->dim = d;
    zv::prepare_storage(*m);
    zv::allocate_structure_arrays(*m);
    zv::Grid& g = m->grid;
    int jb = 0;
    // Branches are dealt out without gaps: jb holds the last branch given away so far. For {2, 1}
    // waterbody 1 gets branches 1 to 2 and waterbody 2 gets branch 3 as both its first and its
    // last.
    for (int jw = 1; jw <= d.NWBODY; ++jw) {
        g.WB_FIRST_BRANCH(jw) = jb + 1;
        jb += branches_per_wb[static_cast<std::size_t>(jw - 1)];
        g.WB_LAST_BRANCH(jw) = jb;
        g.KTWB(jw) = 2;
    }
    for (int b = 1; b <= d.NBRANCH; ++b) {
        // Each branch takes segments + 2 places, and its first active segment is the second of
        // them. With three segments, branch 1 is active in 2..4, branch 2 in 7..9 and branch 3 in
        // 12..14; 1, 5, 6, 10, 11 and 15 are the boundary segments.
        g.BR_FIRST_SEG(b) = (b - 1) * (segments + 2) + 2;
        g.BR_LAST_SEG(b) = g.BR_FIRST_SEG(b) + segments - 1;
        g.CUS(b) = g.BR_FIRST_SEG(b);
    }
    for (int i = 1; i <= d.NSEGMENT; ++i) g.BOTTOM_LAYER(i) = d.NLAYER - 1;
    m->out.NEXT_UNIT = kFirstUnit;
    // The end day lies beyond the last record of the small files written here. An advance that
    // uses up the last record of a file before the end day stops the run, so a test must keep JDAY
    // below the last day in its files or lower END_DAY.
    m->run.END_DAY = 100.0;
    return m;
}

// value(base, r, k): value k (from 1) of record r (from 1) of a file.
double value(double base, int r, int k) { return base + 10.0 * r + k + 0.5; }

// Record r carries day r, so records(100, 2, 5) covers days 1 and 2 and starts with 111.5 and
// 121.5. Up to ten values a record, no two values of one file are alike, so a wrong row or column
// shows. The half is exact in binary, which lets the tests compare with EXPECT_EQ. With nrec 0 the
// result is empty and yields a file without records.
std::vector<SeriesRecord> records(double base, int nrec, int nvalues) {
    std::vector<SeriesRecord> out;
    for (int r = 1; r <= nrec; ++r) {
        SeriesRecord rec{static_cast<double>(r), {}};
        for (int k = 1; k <= nvalues; ++k) rec.values.push_back(value(base, r, k));
        out.push_back(rec);
    }
    return out;
}

// This stores the full path in the model only and creates no file. The caller has to write the
// file under the same name; a name without a file is how the missing-file case is made.
void set_name(const TempDir& dir, zv::Text<72>& field, const std::string& name) {
    field.assign(dir.file(name));
}

// The files every run has: wind sheltering, shading and meteorology.
void write_common_files(const TempDir& dir, Model& m,
                        const std::vector<SeriesRecord>& met = records(100, 2, 5)) {
    // Sheltering and shading need an entry for every segment, boundary segments included, hence
    // NSEGMENT and not the active count. The default meteorology has five values a record and so
    // no radiation; a test that switches SRO_GIVEN on must pass records with six.
    const int ns = m.dim.NSEGMENT;
    set_name(dir, m.bnd.WIND_SHELTER_FILE, "wsc.npt");
    // As many wind-sheltering records as meteorology records, on the same days.
    zv::test::write_wind_shelter_file(dir.file("wsc.npt"),
                                      records(1000, static_cast<int>(met.size()), ns));
    set_name(dir, m.bnd.SHADE_FILE, "shade.npt");
    std::vector<zv::test::ShadeRow> rows;
    for (int i = 1; i <= ns; ++i) rows.push_back(zv::test::shade_row(0.5));
    zv::test::write_shade_file(dir.file("shade.npt"), rows);
    // Every waterbody gets the same records. A test that wants to tell waterbodies apart rewrites
    // one of the files after this call, as AllKinds does with met2.npt.
    for (int jw = 1; jw <= m.dim.NWBODY; ++jw) {
        const std::string name = "met" + std::to_string(jw) + ".npt";
        set_name(dir, m.bnd.METEOROLOGY_FILE(jw), name);
        zv::test::write_meteorology_file(dir.file(name), met);
    }
}

// It takes a plain function of one Model argument, which fits OPEN_INPUT_SERIES.
// ADVANCE_INPUT_SERIES has a second argument, so the test of files that end early catches the
// FatalError itself.
std::string fatal_message(Model& m, void (*op)(Model&)) {
    return zv::test::fatal_message([&] { op(m); });
}

// ---------------------------------------------------------------------------
// A run with every kind of input file.
//
// Waterbody 1: branches 1 and 2, radiation given, coefficient series and
// precipitation on. Waterbody 2: branch 3. Branch 1: upstream inflow with
// one listed constituent and a distributed tributary with two; branch 2:
// external heads at both ends and precipitation concentrations; branch 3:
// fed by the model itself at its upstream end, two outlet structures at its
// downstream end. Two tributaries (the first with two constituents), two
// withdrawals, two gates (the second a "     ZGT" gate). 12 layers, so that
// a head profile of layers 2..11 takes a continuation line.
struct AllKinds {
    // Declared before m so that the members are destroyed in the other order: the model with its
    // open units goes first, while the directory object still exists.
    TempDir dir;
    std::unique_ptr<Model> m;

    AllKinds() {
        zv::Dimensions d;
        d.NLAYER = 12;
        d.NTRIBUTARY = 2;
        d.NWITHDRAWAL = 2;
        d.NFAMG = 2;
        d.NSTRUCTURE = 2;
        m = series_model(d, {2, 1});
        Model& md = *m;
        zv::Grid& g = md.grid;
        zv::Options& o = md.opt;
        zv::Boundaries& b = md.bnd;
        g.UP_FLOW_BOUNDARY(1) = true;
        b.DIST_TRIB_ON(1) = true;
        g.UP_HEAD_EXTERNAL(2) = g.DOWN_HEAD_EXTERNAL(2) = true;
        // Both flags are needed: the flow boundary alone would ask for an inflow file, and the
        // internal flow takes that request away. No QIN_FILE or TIN_FILE is named for branch 3, so
        // opening must leave them alone.
        g.UP_FLOW_BOUNDARY(3) = g.UP_INTERNAL_FLOW(3) = true;
        g.DOWN_FLOW_BOUNDARY(3) = true;
        md.elem.BR_STR_COUNT(3) = 2;
        // Only waterbody 1 has radiation in its file, so its meteorology records carry a sixth
        // value. Waterbody 2 is written with five, and SRON(2) has to stay at zero.
        o.SRO_GIVEN(1) = true;
        o.WB_SERIES_ON(1) = true;
        o.PRECIPITATION_ON(1) = true;
        o.CONSTITUENTS_ON = true;
        o.TRIBUTARIES_ON = true;
        o.GATE_SERIES_ON = true;
        md.elem.GATE_SERIES_MODE(2).assign("     ZGT");
        md.elem.GATE_SERIES_MODE(1).assign("ZGT");  // left-justified: not the word
        md.elem.GATE_SILL(1) = 50.0;
        // Taking the index modulo ten keeps every name at eight characters. Names repeat beyond
        // ten constituents, so nothing here may look a constituent up by its name.
        for (int jc = 1; jc <= md.dim.NCONSTITUENT; ++jc)
            md.con.CONST_SHORT(jc).assign("      C" + std::to_string(jc % 10));
        // The active constituents, 1 and 5, set how many records a head concentration file holds
        // per date. The lists below name none of the two, so a reader that mixes up the active set
        // with a list puts its values where the tests expect something else.
        md.con.N_ACTIVE = 2;
        md.con.ACTIVE_INDEX(1) = 1;
        md.con.ACTIVE_INDEX(2) = 5;
        // A list is addressed by position first and by tributary or branch second. Counts left at
        // zero matter as much as those set: with no list for tributary 2 and for the precipitation
        // of branch 1, their concentration files must not be opened although constituents are on.
        b.CTR_COUNT(1) = 2;
        b.CTR_LIST(1, 1) = 3;
        b.CTR_LIST(2, 1) = 7;
        b.CIN_COUNT(1) = 1;
        b.CIN_LIST(1, 1) = 4;
        b.CDT_COUNT(1) = 2;
        b.CDT_LIST(1, 1) = 2;
        b.CDT_LIST(2, 1) = 9;
        b.CPR_COUNT(2) = 1;
        b.CPR_LIST(1, 2) = 6;

        // The order counts here. write_common_files writes met1, met2 and the shading table alike
        // for all; the two writes that follow replace met2.npt and shade.npt with contents of
        // their own. Called later, it would undo them.
        write_common_files(dir, md, records(100, 2, 6));
        zv::test::write_meteorology_file(dir.file("met2.npt"), records(200, 2, 5));
        std::vector<zv::test::ShadeRow> rows;
        for (int i = 1; i <= md.dim.NSEGMENT; ++i) {
            zv::test::ShadeRow row{};
            // Each of the 29 fields encodes its segment and its column: column 2 of segment 3 is
            // 302 and column 29 of segment 15 is 1529. Column 1 is then replaced by the shade
            // itself, negative for even segments and 0.8 for odd ones.
            for (int k = 0; k < 29; ++k) row[static_cast<std::size_t>(k)] = 100.0 * i + k + 1;
            row[0] = i % 2 == 0 ? -1.0 : 0.8;
            rows.push_back(row);
        }
        zv::test::write_shade_file(dir.file("shade.npt"), rows);

        one(b.WB_SERIES_FILE(1), "wbs1.npt", 300, 1);
        set_name(dir, b.QWD_FILE, "qwd.npt");
        zv::test::write_withdrawal_file(dir.file("qwd.npt"), records(400, 2, 2));
        one(b.QTR_FILE(1), "qtr1.npt", 500, 1);
        one(b.TTR_FILE(1), "ttr1.npt", 510, 1);
        conc(b.CTR_FILE(1), "ctr1.npt", 520, 2);
        one(b.QTR_FILE(2), "qtr2.npt", 530, 1);
        one(b.TTR_FILE(2), "ttr2.npt", 540, 1);
        one(b.QIN_FILE(1), "qin1.npt", 600, 1);
        one(b.TIN_FILE(1), "tin1.npt", 610, 1);
        conc(b.CIN_FILE(1), "cin1.npt", 620, 1);
        one(b.PR_FILE(1), "pre1.npt", 700, 1);
        one(b.PR_T_FILE(1), "tpr1.npt", 710, 1);
        one(b.QDTR_FILE(1), "qdt1.npt", 800, 1);
        one(b.TDTR_FILE(1), "tdt1.npt", 810, 1);
        conc(b.CDT_FILE(1), "cdt1.npt", 820, 2);
        one(b.PR_FILE(2), "pre2.npt", 900, 1);
        one(b.PR_T_FILE(2), "tpr2.npt", 910, 1);
        conc(b.PR_C_FILE(2), "cpr2.npt", 920, 1);
        head(b.ELUH_FILE(2), b.UP_HEAD_T_FILE(2), b.UP_HEAD_C_FILE(2), "uh", 1000, 940);
        head(b.ELDH_FILE(2), b.DOWN_HEAD_T_FILE(2), b.DOWN_HEAD_C_FILE(2), "dh", 2000, 960);
        set_name(dir, b.QSTR_FILE(3), "qot3.npt");
        zv::test::write_structure_file(dir.file("qot3.npt"), records(3000, 2, 2));
        set_name(dir, b.GATE_FILE, "gate.npt");
        zv::test::write_gate_file(dir.file("gate.npt"), records(4000, 2, 2));
        // Files of inputs that are switched off are not there to be opened.
    }

    void one(zv::Text<72>& field, const std::string& name, double base, int n) {
        set_name(dir, field, name);
        // Two records are the fewest that opening accepts, since it puts the first in force and
        // reads the second ahead.
        zv::test::write_one_value_file(dir.file(name), records(base, 2, n));
    }
    void conc(zv::Text<72>& field, const std::string& name, double base, int n) {
        set_name(dir, field, name);
        zv::test::write_concentration_file(dir.file(name), records(base, 2, n));
    }
    // Elevation, profile of layers 2..11 (temperatures, from t_base: below
    // 1000, the hottest the reader takes) and one record per active
    // constituent and date (constituent 1 at base + 100, 5 at base + 200).
    void head(zv::Text<72>& el, zv::Text<72>& t, zv::Text<72>& c, const std::string& tag,
              double base, double t_base) {
        one(el, "el" + tag + ".npt", base, 1);
        set_name(dir, t, "t" + tag + ".npt");
        // Ten values for the layers 2..11. The highest temperature is the last value of record 2:
        // 940 + 20 + 10 + 0.5 = 970.5 for the upstream head and 990.5 for the downstream one,
        // while a base of 970 would already give 1000.5.
        zv::test::write_head_profile_file(dir.file("t" + tag + ".npt"), records(t_base, 2, 10));
        set_name(dir, c, "c" + tag + ".npt");
        // The records are regrouped by date, as the file wants them: for each day first
        // constituent 1, then constituent 5, in the order of ACTIVE_INDEX. With base 1000 the
        // first layer on day 1 is 1111.5 for constituent 1 and 1211.5 for constituent 5.
        const auto c1 = records(base + 100, 2, 10), c5 = records(base + 200, 2, 10);
        zv::test::write_head_concentration_file(dir.file("c" + tag + ".npt"),
                                                {{c1[0], c5[0]}, {c1[1], c5[1]}});
    }
};

// The table lists the files in the order in which they must be opened: the waterbodies, the
// withdrawals, the tributaries, then one branch after the other with all its files, and the gates
// last. The check walks it with a running unit number, so one file too many or too few shifts
// everything behind it.
TEST(InputSeriesOpen, EveryKindOpensOnTheUnitsOfTheOpeningOrder) {
    AllKinds a;
    Model& m = *a.m;
    zv::OPEN_INPUT_SERIES(m);
    const zv::InputSeriesStorage& s = m.inputs;

    const struct {
        int unit;
        const char* file;
    } opened[] = {
        {s.WIND_SHELTER_UNIT, "wsc.npt"}, {s.MET_UNIT(1), "met1.npt"},
        {s.WB_SERIES_UNIT(1), "wbs1.npt"}, {s.MET_UNIT(2), "met2.npt"},
        {s.QWD_UNIT, "qwd.npt"},           {s.QTR_UNIT(1), "qtr1.npt"},
        {s.TTR_UNIT(1), "ttr1.npt"},       {s.CTR_UNIT(1), "ctr1.npt"},
        {s.QTR_UNIT(2), "qtr2.npt"},       {s.TTR_UNIT(2), "ttr2.npt"},
        {s.QIN_UNIT(1), "qin1.npt"},       {s.TIN_UNIT(1), "tin1.npt"},
        {s.CIN_UNIT(1), "cin1.npt"},       {s.QPR_UNIT(1), "pre1.npt"},
        {s.TPR_UNIT(1), "tpr1.npt"},       {s.QDTR_UNIT(1), "qdt1.npt"},
        {s.TDTR_UNIT(1), "tdt1.npt"},      {s.CDT_UNIT(1), "cdt1.npt"},
        {s.QPR_UNIT(2), "pre2.npt"},       {s.TPR_UNIT(2), "tpr2.npt"},
        {s.CPR_UNIT(2), "cpr2.npt"},       {s.ELUH_UNIT(2), "eluh.npt"},
        {s.TUH_UNIT(2), "tuh.npt"},        {s.CUH_UNIT(2), "cuh.npt"},
        {s.ELDH_UNIT(2), "eldh.npt"},      {s.TDH_UNIT(2), "tdh.npt"},
        {s.CDH_UNIT(2), "cdh.npt"},        {s.QSTR_UNIT(3), "qot3.npt"},
        {s.GATE_UNIT, "gate.npt"},
    };
    // The shading table takes the unit after the wind sheltering and is
    // closed once read; every other file follows on the next unit.
    int expected = kFirstUnit;
    for (const auto& f : opened) {
        SCOPED_TRACE(f.file);
        EXPECT_EQ(f.unit, expected);
        // Only the wind sheltering sits on kFirstUnit, and the step of two after it passes over
        // unit 61 of the shading table. The 29 files thus take 60 and 62 to 89, and expected ends
        // at 90.
        expected += f.unit == kFirstUnit ? 2 : 1;
        const zv::UnitFile* file = m.units.find(f.unit);
        // This must end the test on failure, because the next line goes through the pointer.
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->name(), a.dir.file(f.file));
    }
    // Neither the unit of the shading table nor the one after the gate file may be in use. The
    // model's own counter is back at its starting value, so opening the series does not use up
    // unit numbers for whatever takes NEXT_UNIT later.
    EXPECT_FALSE(m.units.is_open(kFirstUnit + 1));
    EXPECT_FALSE(m.units.is_open(expected));
    EXPECT_EQ(m.out.NEXT_UNIT, kFirstUnit);
    // Not opened: precipitation concentrations of branch 1 (no list), inflow
    // files of the internal-flow branch 3, concentrations of tributary 2.
    EXPECT_FALSE(s.CPR_FILE_ON(1));
    EXPECT_FALSE(s.CTR_FILE_ON(2));
    EXPECT_EQ(s.QIN_UNIT(3), 0);
}

// Three sets of values are looked at for the same input: the one the model uses, the OLD copy of
// the record in force and the NEXT record read ahead. After opening, the first two come from
// record 1 and the third from record 2.
TEST(InputSeriesOpen, TheFirstRecordIsInForceAndTheSecondReadAhead) {
    AllKinds a;
    Model& m = *a.m;
    zv::OPEN_INPUT_SERIES(m);
    const zv::InputSeriesStorage& s = m.inputs;
    const zv::Boundaries& b = m.bnd;
    const zv::HydraulicElements& e = m.elem;

    // Meteorology: radiation carries the factor 0.94 in every buffer.
    EXPECT_EQ(b.TAIR(1), value(100, 1, 1));
    EXPECT_EQ(b.CLOUD(1), value(100, 1, 5));
    // The expected number is formed by the same product, 116.5 * 0.94, so exact equality holds
    // even though 0.94 has no exact binary form. The factor belongs in OLD and NEXT as well,
    // otherwise interpolation would mix scaled and unscaled radiation.
    EXPECT_EQ(b.SRON(1), value(100, 1, 6) * 0.94);
    EXPECT_EQ(s.SRON_OLD(1), value(100, 1, 6) * 0.94);
    EXPECT_EQ(s.SRON_NEXT(1), value(100, 2, 6) * 0.94);
    EXPECT_EQ(s.TAIR_NEXT(1), value(100, 2, 1));
    EXPECT_EQ(s.MET_OLD_DAY(1), 1.0);
    EXPECT_EQ(s.MET_NEXT_DAY(1), 2.0);
    EXPECT_EQ(b.PHI(2), value(200, 1, 4));
    EXPECT_EQ(b.SRON(2), 0.0);  // no radiation in waterbody 2's file
    EXPECT_EQ(m.kin.EXT_WATER(1), value(300, 1, 1));
    EXPECT_EQ(s.WB_SERIES_NEXT(1), value(300, 2, 1));

    // Wind sheltering: 15 segments, nine on the first line, six after.
    EXPECT_EQ(b.WIND_SHELTER(1), value(1000, 1, 1));
    EXPECT_EQ(b.WIND_SHELTER(15), value(1000, 1, 15));
    EXPECT_EQ(s.WIND_SHELTER_NEXT(15), value(1000, 2, 15));
    EXPECT_EQ(s.WIND_SHELTER_NEXT_DAY, 2.0);

    EXPECT_EQ(b.QWD(2), value(400, 1, 2));
    EXPECT_EQ(s.QWD_NEXT(2), value(400, 2, 2));

    // Tributary concentrations land at their listed constituents only.
    EXPECT_EQ(b.QTR(1), value(500, 1, 1));
    EXPECT_EQ(b.TTR(2), value(540, 1, 1));
    EXPECT_EQ(b.CTR(3, 1), value(520, 1, 1));
    EXPECT_EQ(b.CTR(7, 1), value(520, 1, 2));
    EXPECT_EQ(s.CTR_NEXT(7, 1), value(520, 2, 2));
    // Constituents 1 and 5 are active but not listed for this tributary, so they stay at zero:
    // being active is not enough to receive a value.
    for (int jc : {1, 2, 4, 5, 6, 8}) EXPECT_EQ(b.CTR(jc, 1), 0.0) << jc;

    EXPECT_EQ(b.QIN(1), value(600, 1, 1));
    EXPECT_EQ(b.QIN_INPUT(1), value(600, 1, 1));
    EXPECT_EQ(b.TIN_INPUT(1), value(610, 1, 1));
    EXPECT_EQ(b.CIN(4, 1), value(620, 1, 1));
    EXPECT_EQ(b.CIN_INPUT(4, 1), value(620, 1, 1));
    EXPECT_EQ(s.QIN_NEXT(1), value(600, 2, 1));
    EXPECT_EQ(b.QIN_INPUT(3), 0.0);  // fed by the model

    EXPECT_EQ(b.QPR(1), value(700, 1, 1));
    EXPECT_EQ(b.TPR(2), value(910, 1, 1));
    EXPECT_EQ(b.CPR(6, 2), value(920, 1, 1));
    EXPECT_EQ(s.QPR_OLD_DAY(2), 1.0);
    EXPECT_EQ(s.QPR_NEXT(2), value(900, 2, 1));

    EXPECT_EQ(b.QDTR(1), value(800, 1, 1));
    EXPECT_EQ(b.CDT(2, 1), value(820, 1, 1));
    EXPECT_EQ(b.CDT(9, 1), value(820, 1, 2));

    // Heads: layers 2..11 of the end segments.
    EXPECT_EQ(b.ELUH(2), value(1000, 1, 1));
    EXPECT_EQ(b.TUH(2, 2), value(940, 1, 1));
    EXPECT_EQ(b.TUH(11, 2), value(940, 1, 10));
    EXPECT_EQ(s.TUH_NEXT(11, 2), value(940, 2, 10));
    EXPECT_EQ(b.CUH(2, 1, 2), value(1100, 1, 1));
    EXPECT_EQ(b.CUH(11, 5, 2), value(1200, 1, 10));
    EXPECT_EQ(s.CUH_NEXT(11, 5, 2), value(1200, 2, 10));
    EXPECT_EQ(s.CUH_NEXT_DAY(2), 2.0);
    EXPECT_EQ(b.ELDH(2), value(2000, 1, 1));
    EXPECT_EQ(b.TDH(6, 2), value(960, 1, 5));
    EXPECT_EQ(b.CDH(3, 5, 2), value(2200, 1, 2));

    EXPECT_EQ(e.QSTR(1, 3), value(3000, 1, 1));
    EXPECT_EQ(e.QSTR(2, 3), value(3000, 1, 2));
    EXPECT_EQ(s.QSTR_NEXT(2, 3), value(3000, 2, 2));

    // An ordinary gate takes the series value as its opening; the "ZGT"
    // gate takes it as its sill, with opening and opening exponents 1.
    EXPECT_EQ(e.GATE_SERIES(1), value(4000, 1, 1));
    EXPECT_EQ(e.GATE_SILL(1), 50.0);
    EXPECT_EQ(e.GATE_SILL(2), value(4000, 1, 2));
    EXPECT_EQ(e.GATE_SERIES(2), 1.0);
    EXPECT_EQ(e.GATE_FREE_OPEN_EXP(2), 1.0);
    EXPECT_EQ(e.GATE_SUB_OPEN_EXP(2), 1.0);
    EXPECT_EQ(s.GATE_NEXT(2), value(4000, 2, 2));

    // Shading: a negative shade asks for the computed shade.
    for (int i : {1, 2}) {
        EXPECT_EQ(m.heat.SHADE(i), i % 2 == 0 ? -1.0 : 0.8);
        EXPECT_EQ(m.heat.SHADE_COMPUTED(i), i % 2 == 0);
    }
    // The expected numbers follow from the row formula 100 * segment + column. TOPO_ANGLE(3, 1) is
    // column 10 and TOPO_ANGLE(3, 18) column 27, so the eighteen angles lie between the densities
    // and the two window days.
    EXPECT_EQ(m.heat.TREE_TOP_LEFT(3), 302.0);
    EXPECT_EQ(m.heat.DENSITY_RIGHT_OTHER(3), 309.0);
    EXPECT_EQ(m.heat.TOPO_ANGLE(3, 1), 310.0);
    EXPECT_EQ(m.heat.TOPO_ANGLE(3, 18), 327.0);
    EXPECT_EQ(m.heat.WINDOW_START_DAY(3), 328.0);
    EXPECT_EQ(m.heat.WINDOW_END_DAY(15), 1529.0);
}

TEST(InputSeriesOpen, TheCounterStepsOverTheFixedUnits) {
    TempDir dir;
    auto m = series_model(zv::Dimensions{.NLAYER = 4}, {1});
    write_common_files(dir, *m);
    // This replaces the kFirstUnit that series_model has set and has to come before opening. From
    // 389 the meteorology would fall on 391 if the counter went on by one, so the jump to 392
    // shows the step over the reserved unit.
    m->out.NEXT_UNIT = 389;
    zv::OPEN_INPUT_SERIES(*m);
    EXPECT_EQ(m->inputs.WIND_SHELTER_UNIT, 389);
    EXPECT_EQ(m->inputs.MET_UNIT(1), 392);  // 390 the shading table, 391 reserved
}

// Each case spoils only the inflow file. The temperature file and the common files have two good
// records, so the message can come from qin.npt alone, and it must give both the full path and the
// reason.
TEST(InputSeriesOpen, AFileWithTooFewRecordsOrNoneAtAllStopsTheRunNamingIt) {
    const struct {
        const char* what;
        int records;
        const char* expected;
    } cases[] = {
        {"one record", 1, "holds only one record (day 1)"},
        {"no record", 0, "has no record after its three heading lines"},
        {"missing file", -1, "cannot open existing file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        zv::Dimensions d;
        d.NLAYER = 4;
        auto m = series_model(d, {1});
        write_common_files(dir, *m);
        // Without this flag the inflow files are not opened and no case would stop the run.
        m->grid.UP_FLOW_BOUNDARY(1) = true;
        set_name(dir, m->bnd.QIN_FILE(1), "qin.npt");
        set_name(dir, m->bnd.TIN_FILE(1), "tin.npt");
        zv::test::write_one_value_file(dir.file("tin.npt"), records(10, 2, 1));
        // A count of -1 leaves the file unwritten while its name is already in the model; 0 writes
        // a file with its heading and no record.
        if (c.records >= 0)
            zv::test::write_one_value_file(dir.file("qin.npt"), records(20, c.records, 1));
        const std::string msg = fatal_message(*m, zv::OPEN_INPUT_SERIES);
        EXPECT_NE(msg.find(dir.file("qin.npt")), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
    }
}

TEST(InputSeriesOpen, AHeadConcentrationFileEndingInsideAGroupStopsTheRun) {
    TempDir dir;
    zv::Dimensions d;
    d.NLAYER = 4;
    auto m = series_model(d, {1});
    Model& md = *m;
    write_common_files(dir, md);
    md.grid.UP_HEAD_EXTERNAL(1) = true;
    md.opt.CONSTITUENTS_ON = true;
    md.con.N_ACTIVE = 2;
    md.con.ACTIVE_INDEX(1) = 1;
    md.con.ACTIVE_INDEX(2) = 2;
    set_name(dir, md.bnd.ELUH_FILE(1), "el.npt");
    set_name(dir, md.bnd.UP_HEAD_T_FILE(1), "t.npt");
    set_name(dir, md.bnd.UP_HEAD_C_FILE(1), "c.npt");
    zv::test::write_one_value_file(dir.file("el.npt"), records(1, 2, 1));
    zv::test::write_head_profile_file(dir.file("t.npt"), records(2, 2, 2));
    const auto r = records(3, 2, 2);
    // With two active constituents a date needs two records. Day 1 has both and day 2 has only
    // one, so the fault shows when opening reads the second group ahead. Two values a record fit
    // the layers 2..3 of a model with four layers.
    zv::test::write_head_concentration_file(dir.file("c.npt"), {{r[0], r[0]}, {r[1]}});
    const std::string msg = fatal_message(md, zv::OPEN_INPUT_SERIES);
    EXPECT_NE(msg.find(dir.file("c.npt")), std::string::npos) << msg;
    EXPECT_NE(msg.find("ends inside a group"), std::string::npos) << msg;
}

// The files written for a control file of the deck writer, under the names
// that the control file gives them, open with every input switched on and
// carry the run to its end day.
TEST(InputSeriesOpen, TheSeriesFilesOfADeckServeARunToItsEndDay) {
    TempDir dir;
    zv::test::DeckPlan plan;
    plan.NBRANCH = 2;
    plan.NTRIBUTARY = 1;
    plan.NWITHDRAWAL = 1;
    plan.NFAMG = 1;
    plan.constituents = true;
    const zv::test::Deck deck = zv::test::build_control_deck(plan);
    // The lowest layer of the head profiles, given to the file writer and, further down, to
    // BOTTOM_LAYER. The two must agree, because the bottom layer of the end segment decides how
    // many values the reader expects in a profile.
    constexpr int kHeadBottom = 5;
    zv::test::write_series_files_for_deck(deck, dir.path(), kHeadBottom);

    zv::Dimensions d;
    d.NLAYER = deck.integer("NLAYER");
    d.NTRIBUTARY = 1;
    d.NWITHDRAWAL = 1;
    d.NFAMG = 1;
    d.NSTRUCTURE = 1;
    auto m = series_model(d, {2}, plan.segments_per_branch);
    Model& md = *m;
    // The model here is built by series_model and not read from the deck, so their shapes could
    // drift apart. The sheltering and shading files have an entry per segment, and a different
    // count would make later failures hard to read.
    ASSERT_EQ(md.dim.NSEGMENT, deck.integer("NSEGMENT"));
    zv::Boundaries& b = md.bnd;
    // Looks up the file name that the deck gives for an item and puts the directory in front of
    // it, since the files were written there and not in the working directory. index is empty for
    // items that exist once and holds the waterbody, tributary or branch otherwise.
    const auto name = [&](zv::Text<72>& field, const char* item, const std::vector<int>& index) {
        field.assign((dir.path() / deck.text(item, index)).string());
    };
    name(b.WIND_SHELTER_FILE, "WIND_SHELTER_FILE", {});
    name(b.SHADE_FILE, "SHADE_FILE", {});
    name(b.QWD_FILE, "QWD_FILE", {});
    name(b.GATE_FILE, "GATE_FILE", {});
    name(b.METEOROLOGY_FILE(1), "METEOROLOGY_FILE", {1});
    name(b.WB_SERIES_FILE(1), "WB_SERIES_FILE", {1});
    name(b.QTR_FILE(1), "QTR_FILE", {1});
    name(b.TTR_FILE(1), "TTR_FILE", {1});
    name(b.CTR_FILE(1), "CTR_FILE", {1});
    for (int jb = 1; jb <= 2; ++jb) {
        name(b.QIN_FILE(jb), "QIN_FILE", {jb});
        name(b.TIN_FILE(jb), "TIN_FILE", {jb});
        name(b.CIN_FILE(jb), "CIN_FILE", {jb});
        name(b.QSTR_FILE(jb), "QSTR_FILE", {jb});
        name(b.QDTR_FILE(jb), "QDTR_FILE", {jb});
        name(b.TDTR_FILE(jb), "TDTR_FILE", {jb});
        name(b.CDT_FILE(jb), "CDT_FILE", {jb});
        name(b.PR_FILE(jb), "PR_FILE", {jb});
        name(b.PR_T_FILE(jb), "PR_T_FILE", {jb});
        name(b.PR_C_FILE(jb), "PR_C_FILE", {jb});
        name(b.ELUH_FILE(jb), "ELUH_FILE", {jb});
        name(b.UP_HEAD_T_FILE(jb), "UP_HEAD_T_FILE", {jb});
        name(b.UP_HEAD_C_FILE(jb), "UP_HEAD_C_FILE", {jb});
        name(b.ELDH_FILE(jb), "ELDH_FILE", {jb});
        name(b.DOWN_HEAD_T_FILE(jb), "DOWN_HEAD_T_FILE", {jb});
        name(b.DOWN_HEAD_C_FILE(jb), "DOWN_HEAD_C_FILE", {jb});
        md.elem.BR_STR_COUNT(jb) = deck.integer("CR018_1", {jb});
        b.DIST_TRIB_ON(jb) = true;
    }
    // Every input on: branch 1 takes an inflow and gives its outflow to its
    // structures, branch 2 lies between two external heads.
    zv::Grid& g = md.grid;
    g.UP_FLOW_BOUNDARY(1) = g.DOWN_FLOW_BOUNDARY(1) = true;
    g.UP_HEAD_EXTERNAL(2) = g.DOWN_HEAD_EXTERNAL(2) = true;
    // Overrides the NLAYER - 1 set by series_model and must be done before opening, which already
    // reads two head profiles.
    for (int i = 1; i <= md.dim.NSEGMENT; ++i) g.BOTTOM_LAYER(i) = kHeadBottom;
    zv::Options& o = md.opt;
    o.PRECIPITATION_ON(1) = o.WB_SERIES_ON(1) = o.SRO_GIVEN(1) = true;
    o.MET_INTERPOLATION_ON(1) = true;
    o.CONSTITUENTS_ON = o.TRIBUTARIES_ON = o.GATE_SERIES_ON = true;
    md.con.N_ACTIVE = 1;
    md.con.ACTIVE_INDEX(1) = 1;
    // Each list is put where its input is in use: inflow and precipitation concentrations on
    // branch 1, distributed tributary concentrations on branch 2. All of them name constituent 1,
    // the only active one.
    b.CTR_COUNT(1) = b.CIN_COUNT(1) = b.CDT_COUNT(2) = b.CPR_COUNT(1) = 1;
    b.CTR_LIST(1, 1) = b.CIN_LIST(1, 1) = b.CDT_LIST(1, 2) = b.CPR_LIST(1, 1) = 1;
    md.run.START_DAY = md.run.JDAY = deck.real("START_DAY");
    md.run.END_DAY = deck.real("END_DAY");
    zv::OPEN_INPUT_SERIES(md);

    // A run of no length would skip the loop below and leave its checks undone.
    ASSERT_LT(md.run.START_DAY, md.run.END_DAY);
    EXPECT_EQ(md.bnd.TAIR(1), 10.0);
    EXPECT_EQ(md.bnd.SRON(1), 200.0 * 0.94);
    EXPECT_EQ(md.bnd.TUH(kHeadBottom, 2), 10.0);
    EXPECT_EQ(md.bnd.CUH(kHeadBottom, 1, 2), 0.5);
    EXPECT_EQ(md.bnd.CTR(1, 1), 0.5);

    // Steps of a tenth of the run, up to the end day.
    double next = md.run.JDAY;
    const double step = 0.1 * (md.run.END_DAY - md.run.START_DAY);
    for (double jday = md.run.START_DAY; jday < md.run.END_DAY; jday += step) {
        md.run.JDAY = jday;
        // next starts at the start day, so the first pass always advances. Later passes advance
        // only when the day has reached the day returned by the previous advance, while the
        // interpolation runs at every step because it depends on JDAY.
        if (jday >= next) zv::ADVANCE_INPUT_SERIES(md, next);
        zv::INTERPOLATE_INPUT_SERIES(md);
        // Whether or not this step advanced, the next input day must lie ahead; otherwise a record
        // that is due would have been left behind.
        EXPECT_GT(next, jday);
    }
    // A range is tested and not a number: step is added repeatedly and rounds, so the last day
    // reached is not known exactly. Being strictly above 10 also shows that the temperature has
    // moved on from its first record.
    EXPECT_GT(md.bnd.TAIR(1), 10.0);
    EXPECT_LT(md.bnd.TAIR(1), 12.0);
    EXPECT_EQ(md.bnd.QIN_INPUT(1), 2.0);
}

// ---------------------------------------------------------------------------
// Advance.

// One waterbody, one branch with its inflow files; the wind sheltering and
// the coefficient series have records far closer together than the others.
struct AdvanceRun {
    // As in AllKinds, the directory comes before the model so that it outlives the model's open
    // units.
    TempDir dir;
    std::unique_ptr<Model> m;

    AdvanceRun() {
        zv::Dimensions d;
        d.NLAYER = 4;
        m = series_model(d, {1});
        Model& md = *m;
        write_common_files(dir, md,
                           {{1, {11, 1, 1, 1, 1}},
                            {2, {12, 1, 1, 1, 1}},
                            {3, {13, 1, 1, 1, 1}},
                            {4, {14, 1, 1, 1, 1}},
                            {10, {20, 1, 1, 1, 1}}});
        // Record r falls on day (5 + r) / 5 and holds r / 100: one every 0.2 days from day 1 to
        // day 11. Day 3.6 is record 13 with the value 0.13. Dividing whole numbers, and not adding
        // up 0.2, keeps such days equal to the JDAY 3.6 of the test.
        std::vector<SeriesRecord> wind;
        for (int r = 0; r <= 50; ++r)
            wind.push_back({(5 + r) / 5.0, std::vector<double>(md.dim.NSEGMENT, r / 100.0)});
        // Replaces the sheltering file that write_common_files has just written.
        zv::test::write_wind_shelter_file(dir.file("wsc.npt"), wind);
        md.opt.WB_SERIES_ON(1) = true;
        set_name(dir, md.bnd.WB_SERIES_FILE(1), "wbs.npt");
        zv::test::write_coefficient_series_file(
            dir.file("wbs.npt"), zv::test::one_value_records({{1, 0.5}, {1.1, 0.6}, {20, 0.7}}));
        md.grid.UP_FLOW_BOUNDARY(1) = true;
        set_name(dir, md.bnd.QIN_FILE(1), "qin.npt");
        set_name(dir, md.bnd.TIN_FILE(1), "tin.npt");
        // The second inflow record has the start day: it is taken at once.
        zv::test::write_one_value_file(
            dir.file("qin.npt"),
            zv::test::one_value_records(
                {{1, 100}, {1, 101}, {2.5, 102}, {2.75, 103}, {3.5, 104}, {10, 105}}));
        zv::test::write_one_value_file(dir.file("tin.npt"),
                                       zv::test::one_value_records({{1, 5}, {6, 6}, {10, 7}}));
        md.run.JDAY = 1.0;
        zv::OPEN_INPUT_SERIES(md);
    }
};

// One model goes through all the rows, so each starts from the buffers the row before has left and
// the rows cannot be reordered. On day 3.6 the inflow passes 2.5, 2.75 and 3.5 and has 10 ahead,
// meteorology has 4 and inflow temperature 6, hence 4.0. As sheltering and coefficients do not
// count, a caller that waits for the returned day sees their new records only when another series
// comes due.
TEST(InputSeriesAdvance, RecordsComeDueInTheirOrderAndTheEarliestNextDayIsReturned) {
    AdvanceRun run;
    Model& m = *run.m;
    const struct {
        double jday;
        double qin, tin, tair, wind_shelter, ext_water;
        double next_input_day;
    } steps[] = {
        // A record whose day equals JDAY is taken at once; the wind
        // sheltering (next 1.2) and the coefficient series (next 1.1) do not
        // lower the next input day.
        {1.0, 101, 5, 11, 0.0, 0.5, 2.0},
        {2.0, 101, 5, 12, 0.05, 0.6, 2.5},
        // Three inflow records passed in one call: the last reaches the model.
        {3.6, 104, 5, 13, 0.13, 0.6, 4.0},
        {6.0, 104, 6, 14, 0.25, 0.6, 10.0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.jday);
        m.run.JDAY = s.jday;
        // An impossible day, so that a call which does not set it fails the comparison below.
        double next = -1.0;
        zv::ADVANCE_INPUT_SERIES(m, next);
        EXPECT_EQ(m.bnd.QIN_INPUT(1), s.qin);
        EXPECT_EQ(m.bnd.TIN_INPUT(1), s.tin);
        EXPECT_EQ(m.bnd.TAIR(1), s.tair);
        EXPECT_DOUBLE_EQ(m.bnd.WIND_SHELTER(1), s.wind_shelter);
        EXPECT_EQ(m.kin.EXT_WATER(1), s.ext_water);
        EXPECT_EQ(next, s.next_input_day);
    }
    // The record in force and its day are kept for the interpolation.
    EXPECT_EQ(m.inputs.QIN_OLD(1), 104.0);
    EXPECT_EQ(m.inputs.QIN_OLD_DAY(1), 3.5);
    EXPECT_EQ(m.inputs.QIN_NEXT_DAY(1), 10.0);
}

// The advance goes from record 1 past record 2 to record 3 in one call. Every date has to consume
// one record for each active constituent; if only one were read, the two constituents would slip
// against each other and the dates would be wrong. For day 3, layer 2 must hold 331.5 for
// constituent 2 and 631.5 for constituent 6.
TEST(InputSeriesAdvance, TwoActiveConstituentsReadTwoHeadRecordsPerDate) {
    TempDir dir;
    zv::Dimensions d;
    d.NLAYER = 5;  // head profiles of layers 2..4
    auto m = series_model(d, {1});
    Model& md = *m;
    write_common_files(dir, md, records(100, 5, 5));
    md.grid.UP_HEAD_EXTERNAL(1) = true;
    md.opt.CONSTITUENTS_ON = true;
    md.con.N_ACTIVE = 2;
    md.con.ACTIVE_INDEX(1) = 2;
    md.con.ACTIVE_INDEX(2) = 6;
    set_name(dir, md.bnd.ELUH_FILE(1), "el.npt");
    set_name(dir, md.bnd.UP_HEAD_T_FILE(1), "t.npt");
    set_name(dir, md.bnd.UP_HEAD_C_FILE(1), "c.npt");
    zv::test::write_one_value_file(dir.file("el.npt"), records(10, 5, 1));
    zv::test::write_head_profile_file(dir.file("t.npt"), records(20, 5, 3));
    const auto c2 = records(300, 5, 3), c6 = records(600, 5, 3);
    std::vector<std::vector<SeriesRecord>> groups;
    // One inner list per date, its records in the order of ACTIVE_INDEX: constituent 2, then 6.
    for (std::size_t r = 0; r < 5; ++r) groups.push_back({c2[r], c6[r]});
    zv::test::write_head_concentration_file(dir.file("c.npt"), groups);
    zv::OPEN_INPUT_SERIES(md);

    md.run.JDAY = 3.5;
    double next = 0.0;
    zv::ADVANCE_INPUT_SERIES(md, next);
    for (int k = 2; k <= 4; ++k) {
        EXPECT_EQ(md.bnd.CUH(k, 2, 1), value(300, 3, k - 1)) << k;
        EXPECT_EQ(md.bnd.CUH(k, 6, 1), value(600, 3, k - 1)) << k;
        EXPECT_EQ(md.inputs.CUH_NEXT(k, 6, 1), value(600, 4, k - 1)) << k;
        EXPECT_EQ(md.bnd.TUH(k, 1), value(20, 3, k - 1)) << k;
    }
    EXPECT_EQ(md.inputs.CUH_OLD_DAY(1), 3.0);
    EXPECT_EQ(md.inputs.CUH_NEXT_DAY(1), 4.0);
    EXPECT_EQ(next, 4.0);
}

TEST(InputSeriesAdvance, AZgtGateTakesTheSeriesAsItsSill) {
    TempDir dir;
    zv::Dimensions d;
    d.NLAYER = 4;
    d.NFAMG = 2;
    auto m = series_model(d, {1});
    Model& md = *m;
    write_common_files(dir, md, records(100, 4, 5));
    md.opt.GATE_SERIES_ON = true;
    md.elem.GATE_SERIES_MODE(1).assign("     ZGT");
    set_name(dir, md.bnd.GATE_FILE, "gate.npt");
    zv::test::write_gate_file(dir.file("gate.npt"),
                              {{1, {100.0, 0.5}}, {2, {101.5, 0.75}}, {3, {102.0, 1.0}}});
    zv::OPEN_INPUT_SERIES(md);
    // Opening has already set the exponents of gate 1 to 1. Putting 0.5 in afterwards shows that
    // the advance sets them again by itself. Gate 2 has no mode and serves as the counterpart: its
    // exponent has to keep the 0.5.
    md.elem.GATE_FREE_OPEN_EXP(1) = md.elem.GATE_SUB_OPEN_EXP(1) = 0.5;
    md.elem.GATE_FREE_OPEN_EXP(2) = 0.5;
    md.run.JDAY = 2.0;
    double next = 0.0;
    zv::ADVANCE_INPUT_SERIES(md, next);
    EXPECT_EQ(md.elem.GATE_SILL(1), 101.5);
    EXPECT_EQ(md.elem.GATE_SERIES(1), 1.0);
    EXPECT_EQ(md.elem.GATE_FREE_OPEN_EXP(1), 1.0);
    EXPECT_EQ(md.elem.GATE_SUB_OPEN_EXP(1), 1.0);
    EXPECT_EQ(md.elem.GATE_SERIES(2), 0.75);
    EXPECT_EQ(md.elem.GATE_FREE_OPEN_EXP(2), 0.5);
    EXPECT_EQ(next, 3.0);
}

// Two waterbodies of one branch each, a tributary and a withdrawal in each,
// inflow and outlet structures on both branches.
TEST(InputSeriesAdvance, OffSwitchesZeroTheInputsOfTheirOwnWaterbody) {
    TempDir dir;
    zv::Dimensions d;
    d.NLAYER = 4;
    d.NTRIBUTARY = 2;
    d.NWITHDRAWAL = 2;
    d.NSTRUCTURE = 1;
    auto m = series_model(d, {1, 1});
    Model& md = *m;
    zv::Boundaries& b = md.bnd;
    write_common_files(dir, md, records(100, 3, 6));
    md.opt.TRIBUTARIES_ON = true;
    // j stands for the waterbody, its one branch, its tributary and its withdrawal at once, which
    // works only because everything exists once per waterbody.
    for (int j = 1; j <= 2; ++j) {
        const std::string n = std::to_string(j);
        md.opt.SRO_GIVEN(j) = true;
        md.grid.UP_FLOW_BOUNDARY(j) = md.grid.DOWN_FLOW_BOUNDARY(j) = true;
        md.elem.BR_STR_COUNT(j) = 1;
        // Tributaries and withdrawals have no waterbody of their own here. The branch named in
        // these arrays ties them to one, and with it to the switches that apply to them.
        b.TRIB_BRANCH(j) = b.WD_BRANCH(j) = j;
        // The pairs hold pointers, so the loop copies are harmless and set_name still writes into
        // the model. The base 10 * j tells the two sets apart: record 2 is 31.5 in the files of
        // waterbody 1 and 41.5 in those of waterbody 2.
        for (auto [field, name] : {std::pair{&b.QIN_FILE(j), "qin"}, {&b.TIN_FILE(j), "tin"},
                                   {&b.QSTR_FILE(j), "qot"}, {&b.QTR_FILE(j), "qtr"},
                                   {&b.TTR_FILE(j), "ttr"}}) {
            set_name(dir, *field, name + n + ".npt");
            zv::test::write_one_value_file(dir.file(name + n + ".npt"), records(10 * j, 3, 1));
        }
    }
    set_name(dir, b.QWD_FILE, "qwd.npt");
    zv::test::write_withdrawal_file(dir.file("qwd.npt"), records(50, 3, 2));
    zv::OPEN_INPUT_SERIES(md);

    // The switches are thrown after opening, when the buffers already hold values other than zero,
    // so the zeros below must come from the advance. Each switch is set for one waterbody only,
    // and the other one shows that it is not touched.
    md.opt.INFLOW_OFF(1) = true;
    md.opt.OUTFLOW_OFF(2) = true;
    md.opt.WIND_OFF(2) = true;
    md.opt.HEAT_EXCHANGE_OFF(1) = true;
    md.run.JDAY = 2.0;
    double next = 0.0;
    zv::ADVANCE_INPUT_SERIES(md, next);

    const zv::InputSeriesStorage& s = md.inputs;
    EXPECT_EQ(b.QIN(1), 0.0);
    EXPECT_EQ(b.QIN_INPUT(1), 0.0);
    // The record read ahead must be zero as well. If only the value in force were cleared, an
    // interpolation between the two would bring part of the inflow back before the next record
    // day.
    EXPECT_EQ(s.QIN_NEXT(1), 0.0);
    EXPECT_EQ(b.QIN_INPUT(2), value(20, 2, 1));
    EXPECT_EQ(b.QTR(1), 0.0);
    EXPECT_EQ(s.QTR_NEXT(1), 0.0);
    EXPECT_EQ(b.QTR(2), value(20, 2, 1));
    // Both withdrawals come from one file and one record, so the zero has to be applied withdrawal
    // by withdrawal: the first is cleared while the second keeps 50 + 20 + 2 + 0.5 = 72.5.
    EXPECT_EQ(b.QWD(1), 0.0);
    EXPECT_EQ(s.QWD_NEXT(1), 0.0);
    EXPECT_EQ(b.QWD(2), value(50, 2, 2));
    EXPECT_EQ(md.elem.QSTR(1, 1), value(10, 2, 1));
    EXPECT_EQ(md.elem.QSTR(1, 2), 0.0);
    EXPECT_EQ(s.QSTR_NEXT(1, 2), 0.0);
    EXPECT_EQ(b.WIND_SPEED(1), value(100, 2, 3));
    EXPECT_EQ(b.WIND_SPEED(2), 0.0);
    EXPECT_EQ(s.WIND_SPEED_NEXT(2), 0.0);
    EXPECT_EQ(b.SRON(1), 0.0);
    EXPECT_EQ(s.SRON_NEXT(1), 0.0);
    EXPECT_EQ(b.SRON(2), value(100, 2, 6) * 0.94);
}

TEST(InputSeriesAdvance, AFileEndingBeforeTheEndDayStopsTheRunNamingItAndItsLastDay) {
    const struct {
        const char* what;
        std::vector<std::string> trailing;
        const char* expected;
    } cases[] = {
        {"ends after its last record", {}, "ends with its record of day 3, before the end day 30"},
        {"blank lines after the last record", {"", "        "},
         "ends with its record of day 3, before the end day 30"},
        {"a blank line between records", {"", "     3.5    13.5     1.0     1.0     1.0     1.0"},
         ", line 7: a blank line where a record was expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        zv::Dimensions d;
        d.NLAYER = 4;
        auto m = series_model(d, {1});
        Model& md = *m;
        write_common_files(dir, md);
        auto lines = zv::test::series_lines(records(100, 3, 5), zv::test::SeriesLayout::OneLine);
        lines.insert(lines.end(), c.trailing.begin(), c.trailing.end());
        zv::test::write_text_lines(dir.file("met1.npt"), lines);
        // Nine records in place of the two written before, so that the sheltering file does not
        // run out first and put its own name in the message.
        zv::test::write_wind_shelter_file(dir.file("wsc.npt"), records(1000, 9, md.dim.NSEGMENT));
        md.run.END_DAY = 30.0;
        zv::OPEN_INPUT_SERIES(md);
        md.run.JDAY = 2.5;
        double next = 0.0;
        // This call has to succeed: the record of day 3 is read ahead and nothing behind it is
        // needed yet. Only when day 3 comes due does the next call look for a further record and
        // meet the end or the blank line.
        zv::ADVANCE_INPUT_SERIES(md, next);  // takes day 2, reads day 3
        md.run.JDAY = 3.0;
        std::string msg;
        try {
            zv::ADVANCE_INPUT_SERIES(md, next);
        } catch (const zv::FatalError& e) {
            // If nothing is thrown, msg stays empty and both searches below fail, so no separate
            // check is needed.
            msg = e.what();
        }
        EXPECT_NE(msg.find(dir.file("met1.npt")), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
    }
}

// ---------------------------------------------------------------------------
// Interpolation, on buffers set by hand.

struct InterpolationCase {
    std::unique_ptr<Model> m;
    InterpolationCase() {
        zv::Dimensions d;
        d.NLAYER = 4;
        d.NTRIBUTARY = 1;
        d.NWITHDRAWAL = 2;
        d.NSTRUCTURE = 2;
        m = series_model(d, {1});
        // Allocates the OLD and NEXT buffers without OPEN_INPUT_SERIES, so these tests need no
        // files and set the days and values themselves.
        zv::allocate_input_series_storage(*m);
    }
};

// The weight of the older record is r = (next day - JDAY) / (next day - old day), and the result
// is r * old + (1 - r) * next. On day 10.25 that is 0.75 * 2 + 0.25 * 4 = 2.5. r is not held
// between 0 and 1: on day 11.5 it is -0.5, which gives -1 + 6 = 5.
TEST(InputSeriesInterpolation, ValuesLieOnTheLineThroughTheTwoRecords) {
    InterpolationCase c;
    Model& m = *c.m;
    zv::InputSeriesStorage& s = m.inputs;
    m.opt.MET_INTERPOLATION_ON(1) = true;
    // The coefficient series has two switches, one for the series itself and one for its
    // interpolation.
    m.opt.WB_SERIES_ON(1) = m.opt.WB_SERIES_INTERPOLATION_ON(1) = true;
    s.MET_OLD_DAY(1) = 10.0;
    s.MET_NEXT_DAY(1) = 11.0;
    s.TAIR_OLD(1) = 2.0;
    s.TAIR_NEXT(1) = 4.0;
    s.WB_SERIES_OLD_DAY(1) = 10.0;
    s.WB_SERIES_NEXT_DAY(1) = 11.0;
    s.WB_SERIES_OLD(1) = 2.0;
    s.WB_SERIES_NEXT(1) = 4.0;
    const struct {
        double jday, tair, ext_water;
    } cases[] = {
        {10.0, 2.0, 2.0},
        {10.25, 2.5, 2.5},  // r = 0.75
        {10.5, 3.0, 3.0},
        // Past the record read ahead (no advance for the coefficient
        // series): extrapolated along the same line.
        {11.5, 5.0, 5.0},
    };
    for (const auto& k : cases) {
        m.run.JDAY = k.jday;
        zv::INTERPOLATE_INPUT_SERIES(m);
        EXPECT_DOUBLE_EQ(m.bnd.TAIR(1), k.tair) << k.jday;
        EXPECT_DOUBLE_EQ(m.kin.EXT_WATER(1), k.ext_water) << k.jday;
    }
}

// When the two directions are more than half a turn apart, the later one is moved by a full turn
// before the straight interpolation. From 6.2 to 0.1 it counts as about 6.383, and 0.75 * 6.2 +
// 0.25 * 6.383 is about 6.246; without the shift the result would be 4.675, pointing far away from
// both.
TEST(InputSeriesInterpolation, WindDirectionTakesTheShortWayRoundBothWays) {
    InterpolationCase c;
    Model& m = *c.m;
    zv::InputSeriesStorage& s = m.inputs;
    m.opt.MET_INTERPOLATION_ON(1) = true;
    s.MET_OLD_DAY(1) = 10.0;
    s.MET_NEXT_DAY(1) = 11.0;
    m.run.JDAY = 10.25;  // r = 0.75
    // Pi is given to eleven decimals. The difference from a fuller value changes the expected
    // direction by about 1e-13, well inside the tolerance of 1e-12.
    const double two_pi = 2.0 * 3.14159265359;
    const struct {
        double old, next, expected;
    } cases[] = {
        {6.2, 0.1, 0.75 * 6.2 + 0.25 * (0.1 + two_pi)},  // about 6.25, across north
        {0.1, 6.2, 0.75 * 0.1 + 0.25 * (6.2 - two_pi)},  // about 0.054, across north
        {1.0, 3.0, 1.5},                                  // less than half a turn apart
    };
    for (const auto& k : cases) {
        s.PHI_OLD(1) = k.old;
        s.PHI_NEXT(1) = k.next;
        zv::INTERPOLATE_INPUT_SERIES(m);
        EXPECT_NEAR(m.bnd.PHI(1), k.expected, 1e-12) << k.old << " -> " << k.next;
        // Never further than the two directions apart round the circle.
        EXPECT_LT(std::abs(m.bnd.PHI(1) - k.old), 3.14159265359);
    }
}

// Each unswitched series has a NEXT value unlike the one in force, so an interpolation that
// ignored its switch would show: TAIR would become 8, QWD(1) 2, QSTR(1, 1) 5.5 and QPR 0.5.
TEST(InputSeriesInterpolation, OnlyTheSwitchedSeriesMoveEachWithItsOwnRatio) {
    InterpolationCase c;
    Model& m = *c.m;
    zv::InputSeriesStorage& s = m.inputs;
    zv::Boundaries& b = m.bnd;
    m.run.JDAY = 10.5;
    // Meteorology not interpolated: the record in force stands.
    b.TAIR(1) = 7.0;
    s.TAIR_OLD(1) = 7.0;
    s.TAIR_NEXT(1) = 9.0;
    s.MET_OLD_DAY(1) = 10.0;
    s.MET_NEXT_DAY(1) = 11.0;
    // Tributary: flow and temperature from files with different days.
    b.TR_INTERPOLATION_ON(1) = true;
    s.QTR_OLD_DAY(1) = 10.0;
    s.QTR_NEXT_DAY(1) = 12.0;  // r = 0.75
    s.QTR_OLD(1) = 4.0;
    s.QTR_NEXT(1) = 8.0;
    s.TTR_OLD_DAY(1) = 10.0;
    s.TTR_NEXT_DAY(1) = 11.0;  // r = 0.5
    s.TTR_OLD(1) = 4.0;
    s.TTR_NEXT(1) = 8.0;
    // Withdrawals: one ratio, only the switched withdrawal moves.
    b.WD_INTERPOLATION_ON(2) = true;
    s.QWD_OLD_DAY = 10.0;
    s.QWD_NEXT_DAY = 11.0;
    // The value in use is set along with OLD because the call has to leave an unswitched
    // withdrawal as it finds it. QWD(2) is not set, so its 2.0 can only come from the
    // interpolation.
    b.QWD(1) = s.QWD_OLD(1) = 1.0;
    s.QWD_NEXT(1) = 3.0;
    s.QWD_OLD(2) = 1.0;
    s.QWD_NEXT(2) = 3.0;
    // Structures at a downstream flow boundary: only row 2 is switched.
    m.grid.DOWN_FLOW_BOUNDARY(1) = true;
    m.elem.BR_STR_COUNT(1) = 2;
    m.elem.STR_INTERPOLATION_ON(2, 1) = true;
    s.QSTR_OLD_DAY(1) = 10.0;
    s.QSTR_NEXT_DAY(1) = 11.0;
    m.elem.QSTR(1, 1) = s.QSTR_OLD(1, 1) = 5.0;
    s.QSTR_NEXT(1, 1) = 6.0;
    s.QSTR_OLD(2, 1) = 5.0;
    s.QSTR_NEXT(2, 1) = 6.0;
    // Precipitation is never interpolated.
    m.opt.PRECIPITATION_ON(1) = true;
    b.QPR(1) = 0.25;
    s.QPR_NEXT(1) = 0.75;
    s.QPR_OLD_DAY(1) = 10.0;
    s.QPR_NEXT_DAY(1) = 11.0;

    zv::INTERPOLATE_INPUT_SERIES(m);
    EXPECT_EQ(b.TAIR(1), 7.0);
    EXPECT_DOUBLE_EQ(b.QTR(1), 5.0);
    EXPECT_DOUBLE_EQ(b.TTR(1), 6.0);
    EXPECT_EQ(b.QWD(1), 1.0);
    EXPECT_DOUBLE_EQ(b.QWD(2), 2.0);
    EXPECT_EQ(m.elem.QSTR(1, 1), 5.0);
    EXPECT_DOUBLE_EQ(m.elem.QSTR(2, 1), 5.5);
    EXPECT_EQ(b.QPR(1), 0.25);
}

// With two layers the range 2 to NLAYER - 1 is empty and nothing of a profile may be written,
// while the elevation is still interpolated. With five layers the range is 2 to 4.
TEST(InputSeriesInterpolation, HeadProfilesCoverLayersTwoToTheLastButOne) {
    for (int nlayer : {2, 5}) {
        SCOPED_TRACE(nlayer);
        zv::Dimensions d;
        d.NLAYER = nlayer;
        auto m = series_model(d, {1});
        Model& md = *m;
        zv::allocate_input_series_storage(md);
        zv::InputSeriesStorage& s = md.inputs;
        md.grid.UP_HEAD_EXTERNAL(1) = true;
        md.bnd.HEAD_INTERPOLATION_ON(1) = true;
        s.ELUH_OLD_DAY(1) = s.TUH_OLD_DAY(1) = 10.0;
        s.ELUH_NEXT_DAY(1) = s.TUH_NEXT_DAY(1) = 11.0;
        s.ELUH_OLD(1) = 100.0;
        s.ELUH_NEXT(1) = 102.0;
        // The buffers are filled for all layers, also for the first and the last, which must not
        // be used. A range that is too wide then shows as 15 in a layer that should still hold the
        // zero it had before the call.
        for (int k = 1; k <= nlayer; ++k) {
            s.TUH_OLD(k, 1) = 10.0;
            s.TUH_NEXT(k, 1) = 20.0;
        }
        md.run.JDAY = 10.5;
        zv::INTERPOLATE_INPUT_SERIES(md);
        EXPECT_DOUBLE_EQ(md.bnd.ELUH(1), 101.0);
        for (int k = 1; k <= nlayer; ++k)
            EXPECT_EQ(md.bnd.TUH(k, 1), k >= 2 && k <= nlayer - 1 ? 15.0 : 0.0) << k;
    }
}

}  // namespace
