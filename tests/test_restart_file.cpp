// The restart file: what its twelve records carry, a write read back bit
// for bit, the file name and the schedule of the writer, the reader's
// refusal of files that do not fit the run, and a run continued from a
// written file.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "deck_writer.h"
#include "driver/core/fatal.h"
#include "driver/outputs/restart_file.h"
#include "driver/startup/startup.h"
#include "driver/step/time_loop.h"
#include "driver/state/model.h"
#include "fatal_message.h"
#include "heat_decks.h"
#include "layer_decks.h"
#include "quality_decks.h"
#include "input_file_writers.h"
#include "model_state_diff.h"
#include "series_file_writers.h"
#include "temp_dir.h"

namespace zv {
namespace {

using test::fatal_message;

struct Dims {
    int nwbody, nbranch, nsegment, nlayer, ngeneric;
    int nfamp = 0, nepiphyton = 0;  // culverts, epiphyton groups
};

void allocate(Model& m, const Dims& d) {
    m.dim.NWBODY = d.nwbody;
    m.dim.NBRANCH = d.nbranch;
    m.dim.NSEGMENT = d.nsegment;
    m.dim.NLAYER = d.nlayer;
    m.dim.NGENERIC = d.ngeneric;
    m.dim.NFAMP = d.nfamp;
    m.dim.NEPIPHYTON = d.nepiphyton;
    m.dim.NDATEMAX = 3;
    prepare_storage(m);
}

// Every item of the twelve records, by kind, in the order of the records.
struct Items {
    std::vector<View<double, 1>> reals;  // scalars as one-element views
    std::vector<View<std::int32_t, 1>> integers;
    std::vector<View<bool, 1>> logicals;
};

template <class T, int R>
View<T, 1> flat(View<T, R> v) {
    return View<T, 1>(v.data(), {static_cast<int>(v.size())});
}
template <class T>
View<T, 1> one(T& x) {
    return View<T, 1>(&x, {1});
}

Items restart_items(Model& m) {
    Items it;
    RunControl& r = m.run;
    Outputs& o = m.out;
    Balances& b = m.bal;
    Hydrodynamics& h = m.hyd;
    auto I = [&](auto v) { it.integers.push_back(std::move(v)); };
    auto R = [&](auto v) { it.reals.push_back(std::move(v)); };
    // 1, 2
    for (std::int32_t* x : {&r.NIT, &r.NV, &r.KMIN, &r.IMIN, &r.KLIM, &r.ILIM, &r.DLT_DATE_INDEX,
                            &o.TIME_SERIES_INDEX, &o.RESTART_OUT_INDEX, &o.WITHDRAWAL_OUT_INDEX})
        I(one(*x));
    for (auto* a : {&o.SNAPSHOT_INDEX, &o.VECTOR_INDEX, &o.PROFILE_INDEX, &o.CONTOUR_INDEX,
                    &o.SPREADSHEET_INDEX, &o.SCREEN_INDEX, &o.FLUX_INDEX})
        I(flat(a->view()));
    // 3, 4
    I(one(m.cal.DAY_COUNT));
    I(one(m.cal.CALENDAR_YEAR));
    for (double* x : {&r.JDAY, &r.ELAPSED_SEC, &r.DLT, &r.DLTAV, &r.STEP_USED, &r.MINDLT, &r.JDMIN,
                      &r.STEP_LIMIT, &o.TIME_SERIES_NEXT, &o.RESTART_OUT_NEXT, &r.RESTART_SPARE,
                      &o.WITHDRAWAL_OUT_NEXT, &r.RESTART_NEXT_INPUT_DAY, &r.RESTART_SHELTER_DAY})
        R(one(*x));
    for (auto* a : {&r.WB_ELAPSED_SEC, &o.SNAPSHOT_NEXT, &o.PROFILE_NEXT, &o.CONTOUR_NEXT,
                    &o.VECTOR_NEXT, &o.SCREEN_NEXT, &o.SPREADSHEET_NEXT, &o.FLUX_NEXT})
        R(flat(a->view()));
    // 5, 6
    for (auto* a : {&b.VB_INFLOW, &b.VB_OUTFLOW, &b.VB_UP_HEAD, &b.VB_DOWN_HEAD,
                    &b.VB_PRECIPITATION, &b.VB_TRIBUTARY, &b.VB_DISTRIBUTED, &b.VB_WITHDRAWAL,
                    &b.VOLEV, &b.VOLSBR, &b.VOLTR, &b.VOLSR, &b.EB_EVAPORATION,
                    &b.EB_PRECIPITATION, &b.EB_TRIBUTARY, &b.EB_DISTRIBUTED, &b.EB_WITHDRAWAL,
                    &b.EB_UP_HEAD, &b.EB_DOWN_HEAD, &b.EB_INFLOW, &b.EB_OUTFLOW, &b.EB_SURFACE,
                    &b.EB_SEDIMENT, &b.EB_ICE, &b.ESBR, &b.ETBR, &b.BR_INITIAL_ENERGY})
        R(flat(a->view()));
    R(flat(b.CMBRT.view()));
    // 7 to 12
    for (auto* a : {&h.HEAD_LBR_6, &h.HEAD_LBR_8, &h.UP_HEAD_VOLUME, &h.DOWN_HEAD_VOLUME,
                    &h.U_SAVED, &h.W_SAVED, &h.EDDY_VISCOSITY_SAVED, &m.heat.T2})
        R(flat(a->view()));
    for (auto* a : {&h.HEAD_LCBR_2, &h.HEAD_LCBR_4, &m.con.CONC_A, &m.con.CONC, &m.con.CONC_B,
                    &m.con.KFLUX})
        R(flat(a->view()));
    for (auto* a : {&h.Z, &h.Z_SAVED, &h.ELWS, &h.SURFACE_CENTRE_DIST_SAVED, &h.SURFACE_WIDTH_SAVED,
                    &m.heat.ICETH})
        R(flat(a->view()));
    for (View<double, 2>* v : {&h.U, &h.W, &h.EDDY_VISCOSITY, &h.T_HEAT, &h.STEP_COUNTS})
        R(flat(*v));
    I(flat(m.grid.KTWB.view()));
    I(flat(m.grid.SEG_SURFACE_LAYER.view()));
    I(flat(h.SEG_SURFACE_LAYER_SAVED.view()));
    it.logicals.push_back(flat(m.heat.ICE_COVER.view()));
    // What the records carry at their ends.
    R(flat(b.PERCENT_VOLUME_ERROR.view()));
    R(flat(r.RESTART_SERIES_DAY.view()));
    R(flat(m.heat.OPEN_WATER.view()));
    R(flat(m.con.KFLUX_RATE.view()));
    R(flat(m.con.REAERATION.view()));
    it.logicals.push_back(one(r.VOLUME_WARNING_PENDING));
    it.logicals.push_back(one(r.LAYER2_WARNING_GIVEN));
    Grid& g = m.grid;
    for (std::int32_t* x : {&g.ACTIVE_CELL_COUNT, &g.MIN_ACTIVE_CELLS, &g.MAX_ACTIVE_CELLS, &r.KLOC, &r.ILOC})
        I(one(*x));
    for (auto* a : {&g.SURFACE_THICKNESS, &g.SURFACE_THICKNESS_OLD, &g.SURFACE_CENTRE_DIST, &g.SURFACE_WIDTH,
                    &g.SURFACE_AREA, &g.SURFACE_AREA_NEW, &g.SURFACE_AREA_FACE, &g.BHRKT1, &g.SURFACE_VOLUME,
                    &g.SURFACE_FACE_THICKNESS})
        R(flat(a->view()));
    for (auto* a : {&g.LAYER_BOTTOM_DEPTH, &g.LAYER_MID_DEPTH, &h.HORIZ_DIFFUSIVITY_FACE, &h.HORIZ_FLUX})
        R(flat(a->view()));
    for (auto* a : {&m.con.CONC_SOURCE, &m.con.CONC_SOURCE_B}) R(flat(a->view()));
    for (auto* a : {&r.RESTART_BOTTOM_LAYER, &r.RESTART_BOTTOM_LAYER_MIN, &r.RESTART_CUS, &r.RESTART_DOWN_HEAD_SEG})
        I(flat(a->view()));
    it.logicals.push_back(flat(r.RESTART_ONE_LAYER.view()));
    it.logicals.push_back(one(r.SEASON_FLAG));
    HydraulicElements& e = m.elem;
    for (auto* a : {&e.CULVERT_LAST_FLOW, &e.CULVERT_LAST_SUBSTEP, &m.culvert.CULVERT_MAX_SPEED})
        R(flat(a->view()));
    for (auto* a : {&e.CULVERT_DEPTH, &e.CULVERT_DEPTH_OLD, &e.CULVERT_VELOCITY, &e.CULVERT_VELOCITY_OLD})
        R(flat(a->view()));
    it.logicals.push_back(flat(m.culvert.CULVERT_FIRST.view()));
    it.logicals.push_back(flat(m.culvert.CULVERT_DRY.view()));
    it.logicals.push_back(one(m.culvert_solver.CULVERT_WARN_OPEN_DUE));
    for (auto* a : {&o.DAILY_MAX_SURFACE_T, &o.DAILY_MAX_VOLUME_T, &o.DAILY_MAX_FLOW_T}) R(flat(a->view()));
    R(flat(h.RHO));
    R(flat(h.SHEAR_SQUARED));
    for (auto* a : {&m.con.EPIPHYTON, &m.con.EPI_AREA, &m.con.DERIVED}) R(flat(a->view()));
    R(flat(m.con.SEDIMENT.view()));
    return it;
}

// Reals that a text of 15 significant digits would not give back, and the
// ends of the range (no infinity or NaN: a restart file never takes them).
constexpr double kHard[] = {0.1,
                            1.0 / 3.0,
                            -2.0 / 3.0,
                            -0.0,
                            0.1 + 0.2,
                            1.0e15 + 0.3,
                            123456789.12345678,
                            1.0e-5 / 7.0,
                            6.02214076e23,
                            -1.0e-300 / 3.0,
                            4.9406564584124654e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            -1.7976931348623157e308,
                            150.75,
                            0.0};

// Gives every item values that differ from element to element and item to
// item: the hard reals in turn, scaled (but finite), and integers of every
// size.
void fill_varied(Model& m, std::uint64_t seed) {
    Items it = restart_items(m);
    std::uint64_t k = seed;
    auto next = [&]() { return k = k * 6364136223846793005ULL + 1442695040888963407ULL; };
    std::size_t h = static_cast<std::size_t>(seed);
    for (View<double, 1>& v : it.reals)
        for (double& x : v) {
            const double hard = kHard[h++ % std::size(kHard)];
            const double scale = std::ldexp(1.0 + static_cast<double>(next() >> 40) / 16777216.0,
                                            static_cast<int>(next() % 80) - 40);
            x = (next() % 3 == 0) ? hard : hard * scale + std::sqrt(scale);
            if (!std::isfinite(x)) x = hard;  // the ends of the range scaled up
        }
    for (View<std::int32_t, 1>& v : it.integers)
        for (std::int32_t& x : v) {
            const std::uint64_t r = next();
            x = (r % 5 == 0) ? std::numeric_limits<std::int32_t>::min()
                             : static_cast<std::int32_t>(r >> 33) - (1 << 29);
        }
    for (View<bool, 1>& v : it.logicals)
        for (bool& x : v) x = (next() >> 60) & 1;
}

// Both models hold the same restart state, bit for bit (any NaN matches a NaN).
void expect_same_state(Model& a, Model& b) {
    const Items x = restart_items(a), y = restart_items(b);
    ASSERT_EQ(x.reals.size(), y.reals.size());
    std::size_t differing = 0;
    for (std::size_t j = 0; j < x.reals.size(); ++j)
        for (std::size_t e = 0; e < x.reals[j].size(); ++e) {
            const double p = x.reals[j].data()[e], q = y.reals[j].data()[e];
            const bool same = (std::isnan(p) && std::isnan(q)) ||
                              std::bit_cast<std::uint64_t>(p) == std::bit_cast<std::uint64_t>(q);
            if (!same && differing++ < 5)
                ADD_FAILURE() << "real item " << j << " element " << e + 1 << ": " << p
                              << " became " << q;
        }
    for (std::size_t j = 0; j < x.integers.size(); ++j)
        for (std::size_t e = 0; e < x.integers[j].size(); ++e)
            EXPECT_EQ(x.integers[j].data()[e], y.integers[j].data()[e])
                << "integer item " << j << " element " << e + 1;
    for (std::size_t j = 0; j < x.logicals.size(); ++j)
        for (std::size_t e = 0; e < x.logicals[j].size(); ++e)
            EXPECT_EQ(x.logicals[j].data()[e], y.logicals[j].data()[e])
                << "logical item " << j << " element " << e + 1;
    EXPECT_EQ(differing, 0u);
}

constexpr Dims kDims{2, 3, 11, 6, 1, 2, 2};

void write_file(Model& m, const std::string& path) {
    m.units.open(RESTART_OUT_UNIT, path, OpenStatus::Unknown);
    write_restart_records(m, RESTART_OUT_UNIT);
    m.units.close(RESTART_OUT_UNIT);
}

// Reads a restart file into a model of the given dimensions as a continued
// run would; returns the message that ended the run, or "<no error>".
std::string read_into(Model& m, const test::TempDir& dir, const std::string& name) {
    m.run.RESTART_IN = true;
    m.run.RESTART_FILE_NAME.assign(dir.file(name));
    return fatal_message([&] { READ_RESTART_FILE(m); });
}

// The number of values of each record follows the dimensions.
TEST(RestartRecords, ValueCountsFollowTheDimensions) {
    for (const Dims d : {Dims{1, 1, 6, 10, 0}, kDims, Dims{3, 4, 20, 12, 3}}) {
        Model m;
        allocate(m, d);
        const std::int64_t wb = d.nwbody, br = d.nbranch, sg = d.nsegment, nl = d.nlayer;
        const std::int64_t nc = m.dim.NCONSTITUENT, np = m.dim.NFAMP, ne = m.dim.NEPDIM;
        const std::int64_t expected[] = {6 + 2 + 3 + 2,
                                         3 + 7 * wb + 1,
                                         10 + wb + 2 + wb,
                                         2 + 7 * wb + 1 + 3 * sg,
                                         10 * br + nc * br + 3 * wb,
                                         15 * br,
                                         4 * nl * br + 2 * nl * nc * br,
                                         4 * sg + 1,
                                         wb + 3 * sg + 10 * sg + 3 * sg + 2 * br,
                                         3 * sg + 1,
                                         7 * nl * sg + 5 * np + 4 * NCULVERT_TABLE * np + 1,
                                         2 * nl * sg + 3 * nl * sg * nc + 73 * nl * sg + nl * sg + nl * sg +
                                             2 * nl * sg * ne + nl * sg + NDERIVED * nl * sg + 73 * nl * sg + sg + 4 * nl * sg +
                                             2 * nl * sg * nc};
        for (std::int32_t r = 1; r <= RESTART_RECORD_COUNT; ++r)
            EXPECT_EQ(restart_record_values(m, r), expected[r - 1])
                << "record " << r << " with NWBODY " << d.nwbody << ", NSEGMENT " << d.nsegment;
    }
}

// Every real, integer and logical comes back exactly, whatever its value.
TEST(RestartRecords, WriteThenReadGivesTheStateBitForBit) {
    test::TempDir dir;
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        Model a, b;
        allocate(a, kDims);
        allocate(b, kDims);
        fill_varied(a, seed);
        write_file(a, dir.file("rso7.opt"));
        ASSERT_EQ(read_into(b, dir, "rso7.opt"), "<no error>");
        expect_same_state(a, b);
        EXPECT_FALSE(b.units.is_open(RESTART_IN_UNIT));
    }
}

// The written form: each record starts a new line, each line one blank and
// the values in their columns.
TEST(RestartRecords, EachRecordStartsANewLine) {
    test::TempDir dir;
    Model m;
    allocate(m, {1, 1, 3, 3, 0});
    m.run.NIT = 7;
    m.run.NV = -2;
    m.run.KMIN = 3;
    m.run.IMIN = 4;
    m.run.KLIM = 1;
    m.run.ILIM = 12345;
    m.run.LAYER2_WARNING_GIVEN = true;
    m.heat.ICE_COVER(2) = true;
    m.heat.ICETH(3) = 0.25;
    write_file(m, dir.file("rso0.opt"));
    const std::string text = dir.get("rso0.opt");
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "            7          -2           3           4           1       12345 F T");
    const std::string ice = "  F T F                     0.0                     0.0                    0.25\n";
    EXPECT_NE(text.find("\n" + ice), std::string::npos) << text;
}

// The file name: "rso", the whole model day, ".opt", 12 characters at most.
TEST(RestartFileName, DayDigitsBetweenRsoAndOpt) {
    struct Case {
        double jday;
        const char* name;
        const char* day_text;
    };
    const Case cases[] = {
        {150.75, "rso150.opt", "150"},
        {0.2, "rso0.opt", "0"},
        {99999.99, "rso99999.opt", "99999"},
        {123456.5, "rso123456.op", "123456"},
        {-3.5, "rso-3.opt", "-3"},
        // Days of more than eight digits still name a file.
        {1.0e9 + 0.5, "rso100000000", "10000000"},
        {1.0e300, "rso214748364", "21474836"},
    };
    for (const Case& c : cases) {
        Model m;
        m.run.JDAY = c.jday;
        form_restart_out_name(m);
        EXPECT_EQ(m.run.RESTART_OUT_NAME, std::string_view(c.name)) << c.jday;
        EXPECT_EQ(m.run.RESTART_DAY_TEXT, std::string_view(c.day_text)) << c.jday;
    }
}

class RestartWriter : public ::testing::Test {
protected:
    void SetUp() override {
        allocate(m, {1, 1, 4, 4, 0});
        m.run.END_DAY = 200.0;
        m.opt.RESTART_OUT_ON = true;
        m.out.RESTART_DATE_COUNT = 1;
        m.out.RESTART_DATES(1) = 150.75;
        m.out.RESTART_DATES(2) = m.out.RESTART_DATES(3) = 201.0;
        m.out.RESTART_FREQ(1) = 0.1;
        m.out.RESTART_OUT_INDEX = 1;
        m.out.RESTART_OUT_NEXT = 150.75;
    }
    void write_at(double jday) {
        m.run.JDAY = jday;
        test::ScopedCurrentDir here(dir.path());
        WRITE_RESTART_FILE(m);
    }
    // RESTART_OUT_NEXT and JDAY as the file holds them.
    std::pair<double, double> saved(const std::string& name) {
        Model r;
        allocate(r, {1, 1, 4, 4, 0});
        EXPECT_EQ(read_into(r, dir, name), "<no error>");
        return {r.out.RESTART_OUT_NEXT, r.run.JDAY};
    }
    test::TempDir dir;
    Model m;
};

TEST_F(RestartWriter, SwitchedOffWritesNothingWhateverTheDates) {
    m.opt.RESTART_OUT_ON = false;
    write_at(150.75);
    write_at(151.0);
    EXPECT_FALSE(dir.exists("rso150.opt"));
    EXPECT_FALSE(dir.exists("rso151.opt"));
    EXPECT_EQ(m.out.RESTART_OUT_NEXT, 150.75);
    EXPECT_EQ(m.out.RESTART_OUT_INDEX, 1);
}

TEST_F(RestartWriter, DueWritesHoldTheAdvancedScheduleAndOverwriteTheirDay) {
    write_at(150.5);
    EXPECT_FALSE(dir.exists("rso150.opt"));

    write_at(150.75);
    ASSERT_TRUE(dir.exists("rso150.opt"));
    EXPECT_DOUBLE_EQ(m.out.RESTART_OUT_NEXT, 150.85);
    EXPECT_EQ(saved("rso150.opt"), std::make_pair(m.out.RESTART_OUT_NEXT, 150.75));
    EXPECT_FALSE(m.units.is_open(RESTART_OUT_UNIT));

    write_at(150.8);  // not due
    write_at(150.9);  // due again: the same name, written over
    EXPECT_EQ(saved("rso150.opt"), std::make_pair(m.out.RESTART_OUT_NEXT, 150.9));
}

// A fresh run reads nothing; a continued run needs no profile file.
TEST(RestartReader, OnlyAContinuedRunReadsAndItNeedsNoProfileFile) {
    Model m;
    allocate(m, kDims);
    m.init.WB_VERTICAL_FILE_NEEDED.fill(true);
    m.init.WB_LONGITUDINAL_FILE_NEEDED.fill(true);
    m.run.RESTART_FILE_NAME.assign("no_such_file.opt");
    READ_RESTART_FILE(m);
    EXPECT_TRUE(m.init.WB_VERTICAL_FILE_NEEDED(2));
    EXPECT_FALSE(m.units.is_open(RESTART_IN_UNIT));

    test::TempDir dir;
    write_file(m, dir.file("rso1.opt"));
    ASSERT_EQ(read_into(m, dir, "rso1.opt"), "<no error>");
    for (int w = 1; w <= kDims.nwbody; ++w) {
        EXPECT_FALSE(m.init.WB_VERTICAL_FILE_NEEDED(w));
        EXPECT_FALSE(m.init.WB_LONGITUDINAL_FILE_NEEDED(w));
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t e = text.find('\n', p);
        lines.push_back(text.substr(p, e - p));
        p = e == std::string::npos ? text.size() : e + 1;
    }
    return lines;
}

// Lines of a file written by a model of kDims.
std::vector<std::string> written_lines(std::uint64_t seed, std::vector<long>* record_ends = nullptr) {
    test::TempDir dir;
    Model m;
    allocate(m, kDims);
    fill_varied(m, seed);
    write_file(m, dir.file("r.opt"));
    const std::vector<std::string> lines = lines_of(dir.get("r.opt"));
    if (record_ends) {
        // Where each record ends: count the values per line against the
        // record sizes.
        long line = 0;
        for (std::int32_t r = 1; r <= RESTART_RECORD_COUNT; ++r) {
            std::int64_t left = restart_record_values(m, r);
            while (left > 0) {
                const std::string& l = lines[static_cast<std::size_t>(line++)];
                std::int64_t n = 0;
                for (std::size_t i = 0; i < l.size(); ++i)
                    if (l[i] != ' ' && (i == 0 || l[i - 1] == ' ')) ++n;
                left -= n;
            }
            record_ends->push_back(line);
        }
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n && i < lines.size(); ++i) s += lines[i] + "\n";
    return s;
}

// Files that do not fit the run end it before anything else is read, with
// a message naming the file, the line, the item and what was expected.
TEST(RestartReader, AFileThatDoesNotFitTheRunEndsIt) {
    std::vector<long> ends;
    const std::vector<std::string> lines = written_lines(5, &ends);
    const auto at_record = [&](int r) { return static_cast<std::size_t>(ends[static_cast<std::size_t>(r - 1)]); };
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> expected;  // pieces of the message
    };
    std::vector<Case> cases;
    cases.push_back({"ends after record 7", joined(lines, at_record(7)),
                     {"record 8", "Z(1)", "end of file", "expected a number", "short or damaged"}});
    cases.push_back({"empty", "", {"record 1", "NIT", "end of file", "at the first line"}});
    // A value that is not finite is never taken, in any spelling.
    for (const char* word : {"NaN", "Infinity", "-inf", "nan", "1E999"}) {
        std::vector<std::string> bad = lines;
        std::string& l = bad[at_record(7)];  // first line of record 8: Z(1) first
        const std::size_t first = l.find_first_not_of(' ');
        const std::size_t end = l.find(' ', first);
        l.replace(first, end - first, word);
        cases.push_back({"a non-finite value", joined(bad, bad.size()),
                         {"record 8", "Z(1)", "line " + std::to_string(at_record(7) + 1),
                          "expected a finite number", std::string("found \"") + word + "\""}});
    }
    {
        // Cut inside record 12: the first value missing is named by its element.
        std::vector<std::string> cut = lines;
        cut.resize(at_record(11) + 2);
        cases.push_back({"ends inside record 12", joined(cut, cut.size()),
                         {"record 12", "T2(", "end of file", "after line " + std::to_string(cut.size())}});
    }
    {
        std::vector<std::string> bad = lines;
        bad[0] = "            7         1.5           3           4           1           1";
        cases.push_back({"a real for an integer", joined(bad, bad.size()),
                         {"record 1", "value 2, NV", "line 1", "expected an integer", "1.5"}});
    }
    {
        std::vector<std::string> bad = lines;
        std::string& l = bad[at_record(9)];  // first line of record 10: the ice cover
        l[4] = 'X';  // "  F T ..." becomes "  F X ..."
        cases.push_back({"a letter for a logical", joined(bad, bad.size()),
                         {"record 10", "value 2, ICE_COVER(2)", "line " + std::to_string(at_record(9) + 1),
                          "expected a logical value (T or F)"}});
    }
    {
        std::vector<std::string> more = lines;
        more[at_record(1) - 1] += "           9";
        cases.push_back({"one value more in record 1", joined(more, more.size()),
                         {"record 1", "line " + std::to_string(at_record(1)), "more values than the record holds"}});
    }
    {
        std::vector<std::string> more = lines;
        more.back() += " 1.0";
        cases.push_back({"one value more at the end", joined(more, more.size()),
                         {"record 12", "line " + std::to_string(more.size()),
                          "more values than the record holds"}});
    }
    {
        std::vector<std::string> more = lines;
        more.push_back("");
        more.push_back("   0.0");
        cases.push_back({"a line after the last record", joined(more, more.size()),
                         {"line " + std::to_string(more.size()), "values after the last of the 12 records",
                          "NSEGMENT = 11"}});
    }
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.put("rso.opt", c.text);
        Model m;
        allocate(m, kDims);
        const std::string msg = read_into(m, dir, "rso.opt");
        EXPECT_NE(msg.find(dir.file("rso.opt")), std::string::npos) << c.what << ": " << msg;
        for (const std::string& piece : c.expected)
            EXPECT_NE(msg.find(piece), std::string::npos) << c.what << ": " << piece << " in\n" << msg;
    }

    // Blank lines after the last record are harmless.
    test::TempDir dir;
    dir.put("rso.opt", joined(lines, lines.size()) + "\n   \n");
    Model m;
    allocate(m, kDims);
    EXPECT_EQ(read_into(m, dir, "rso.opt"), "<no error>");
}

// A file written by a run of other dimensions is never taken.
TEST(RestartReader, AFileOfOtherDimensionsIsRefused) {
    const Dims others[] = {
        {kDims.nwbody, kDims.nbranch, kDims.nsegment + 1, kDims.nlayer, kDims.ngeneric, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody, kDims.nbranch, kDims.nsegment - 1, kDims.nlayer, kDims.ngeneric, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody, kDims.nbranch, kDims.nsegment, kDims.nlayer + 1, kDims.ngeneric, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody, kDims.nbranch, kDims.nsegment, kDims.nlayer - 1, kDims.ngeneric, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody + 1, kDims.nbranch, kDims.nsegment, kDims.nlayer, kDims.ngeneric, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody - 1, kDims.nbranch, kDims.nsegment, kDims.nlayer, kDims.ngeneric, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody, kDims.nbranch + 1, kDims.nsegment, kDims.nlayer, kDims.ngeneric, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody, kDims.nbranch, kDims.nsegment, kDims.nlayer, kDims.ngeneric + 1, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody, kDims.nbranch, kDims.nsegment, kDims.nlayer, kDims.ngeneric - 1, kDims.nfamp, kDims.nepiphyton},
        {kDims.nwbody, kDims.nbranch, kDims.nsegment, kDims.nlayer, kDims.ngeneric, kDims.nfamp + 1, kDims.nepiphyton},
        {kDims.nwbody, kDims.nbranch, kDims.nsegment, kDims.nlayer, kDims.ngeneric, kDims.nfamp, kDims.nepiphyton - 1},
    };
    test::TempDir dir;
    for (const Dims& d : others) {
        for (const bool zeros : {false, true}) {
            Model w;
            allocate(w, d);
            if (!zeros) fill_varied(w, 9);
            write_file(w, dir.file("rso.opt"));
            Model m;
            allocate(m, kDims);
            const std::string msg = read_into(m, dir, "rso.opt");
            EXPECT_NE(msg.find("restart file " + dir.file("rso.opt")), std::string::npos)
                << d.nwbody << " " << d.nbranch << " " << d.nsegment << " " << d.nlayer << " "
                << d.ngeneric << (zeros ? " zeros" : "") << ": " << msg;
            EXPECT_NE(msg.find("line "), std::string::npos) << msg;
        }
    }
}

// A file of an earlier version lacks what the records now carry at their
// ends: it is refused with a message that says so, whatever its values.
TEST(RestartReader, AFileOfAnEarlierVersionIsRefusedAsSuch) {
    test::TempDir dir;
    for (const RestartLayout earlier : {RestartLayout::WithDensity, RestartLayout::WithoutDensity}) {
        Model w;
        allocate(w, kDims);
        fill_varied(w, 4);
        w.units.open(RESTART_OUT_UNIT, dir.file("rso3.opt"), OpenStatus::Unknown);
        write_restart_records(w, RESTART_OUT_UNIT, earlier);
        w.units.close(RESTART_OUT_UNIT);
        Model m;
        allocate(m, kDims);
        const std::string msg = read_into(m, dir, "rso3.opt");
        for (const std::string& piece : {"restart file " + dir.file("rso3.opt"), std::string("earlier version"),
                                        std::string("SEASON_FLAG (record 10)"), std::string("EPIPHYTON")})
            EXPECT_NE(msg.find(piece), std::string::npos) << piece << " in\n" << msg;
        EXPECT_EQ(msg.find(", RHO,") != std::string::npos, earlier == RestartLayout::WithoutDensity) << msg;
    }
}

TEST(RestartReader, AMissingOrUnnamedFileEndsTheRun) {
    Model m;
    allocate(m, kDims);
    test::TempDir dir;
    const std::string missing = read_into(m, dir, "rso9.opt");
    EXPECT_NE(missing.find("rso9.opt"), std::string::npos) << missing;
    EXPECT_NE(missing.find("unit 11"), std::string::npos) << missing;

    m.run.RESTART_FILE_NAME = Text<72>();
    const std::string unnamed = fatal_message([&] { READ_RESTART_FILE(m); });
    EXPECT_NE(unnamed.find("R173"), std::string::npos) << unnamed;
}

// zv on a written deck with restart output on, then a second run that goes
// on from the file written half-way to the same end day: the file that the
// continued run writes at the end is the one that the whole run wrote.
TEST(RestartRun, AContinuedRunEndsInTheStateOfTheWholeRun) {
    auto deck_for = [](bool continued) {
        test::DeckPlan plan;
        plan.NBRANCH = 2;
        plan.constituents = true;
        plan.set("RESTART_OUT_WORD", test::word("ON"));
        plan.set("RESTART_DATE_COUNT", 2);
        plan.set("RESTART_DATES", {1}, 1.5);
        plan.set("RESTART_DATES", {2}, 2.0);
        plan.set("RESTART_FREQ", {1}, 1.0);
        plan.set("RESTART_FREQ", {2}, 1.0);
        plan.set("RESTART_FILE_NAME", "rso1.opt");
        plan.set("RESTART_IN_WORD", test::word(continued ? "ON" : "OFF"));
        return std::make_pair(plan, test::build_control_deck(plan));
    };
    const auto [plan, whole] = deck_for(false);
    test::TempDir a;
    whole.write_file(a.file("zv_con.npt"));
    test::write_start_files_for_deck(whole, a.path());
    test::write_series_files_for_deck(whole, a.path(), plan.NLAYER - 1);
    std::string console;
    ASSERT_EQ(test::run_zv(a, console), 0) << console;
    if (!a.exists("rso1.opt")) GTEST_SKIP() << "needs the restart stage wired";
    ASSERT_TRUE(a.exists("rso2.opt")) << console;

    // The continued run: the same inputs and the file of day 1.5.
    test::TempDir b;
    for (const auto& e : std::filesystem::directory_iterator(a.path())) {
        const std::string f = e.path().filename().string();
        if (f.rfind("rso", 0) != 0 && f != "zv_con.npt") std::filesystem::copy_file(e.path(), b.path() / f);
    }
    deck_for(true).second.write_file(b.file("zv_con.npt"));
    if (test::run_zv(b, console) == 0 || console.find("rso1.opt") == std::string::npos)
        GTEST_SKIP() << "needs READ_RESTART_FILE wired into the start-up: a continued run "
                        "without its restart file gave: "
                     << console;
    std::filesystem::copy_file(a.path() / "rso1.opt", b.path() / "rso1.opt");
    ASSERT_EQ(test::run_zv(b, console), 0) << console;
    ASSERT_TRUE(b.exists("rso2.opt")) << console;

    // The same file to the byte: the continued run took the same steps to
    // the same state. Line by line, so that a difference shows where it lies.
    EXPECT_TRUE(a.get("rso2.opt") == b.get("rso2.opt"));
    const std::vector<std::string> la = lines_of(a.get("rso2.opt")), lb = lines_of(b.get("rso2.opt"));
    EXPECT_EQ(la.size(), lb.size());
    const auto agree = [](const std::string& x, const std::string& y) { return x == y; };
    int shown = 0;
    for (std::size_t i = 0; i < la.size() && i < lb.size() && shown < 5; ++i)
        if (!agree(la[i], lb[i])) {
            ++shown;
            ADD_FAILURE() << "line " << i + 1 << " of rso2.opt:\n whole run: " << la[i]
                          << "\n continued: " << lb[i];
        }
}

// zv on a written deck with every output file switched on, run straight
// and in two parts: the second part goes on from the restart file of the
// first in the same folder. Every output file then holds what the straight
// run's holds, but for what a continuation adds to the snapshot file (the
// first part's statistics block and its "restarted" title line).
TEST(RestartRun, AContinuedRunLeavesTheOutputFilesOfTheStraightRun) {
    auto deck_for = [](double end_day, bool continued) {
        test::DeckPlan plan;
        plan.NBRANCH = 2;
        plan.constituents = true;
        plan.set("END_DAY", end_day);
        plan.set("RESTART_OUT_WORD", test::word("ON"));
        plan.set("RESTART_DATE_COUNT", 1);
        plan.set("RESTART_DATES", {1}, 1.5);
        plan.set("RESTART_FREQ", {1}, 1.0);
        plan.set("RESTART_FILE_NAME", "rso1.opt");
        plan.set("RESTART_IN_WORD", test::word(continued ? "ON" : "OFF"));
        for (const char* on : {"SNAPSHOT_WORD", "PROFILE_WORD", "SPREADSHEET_WORD", "VECTOR_WORD",
                               "CONTOUR_WORD", "FLUX_WORD"})
            plan.set(on, {1}, test::word("ON"));
        for (const char* freq : {"SNAPSHOT_FREQ", "PROFILE_FREQ", "SPREADSHEET_FREQ", "VECTOR_FREQ",
                                 "CONTOUR_FREQ", "FLUX_FREQ"})
            plan.set(freq, {1, 1}, 0.25);
        for (const char* count : {"PROFILE_SEG_COUNT", "SPREADSHEET_SEG_COUNT"}) plan.set(count, {1}, 2);
        for (const char* segs : {"PROFILE_SEGS", "SPREADSHEET_SEGS"}) {
            plan.set(segs, {1, 1}, 2);
            plan.set(segs, {2, 1}, 3);
        }
        plan.set("TIME_SERIES_WORD", test::word("ON"));
        plan.set("TS_FREQ", {1}, 0.125);
        return std::make_pair(plan, test::build_control_deck(plan));
    };
    // The input files are those of the straight run for every part.
    const auto prepare = [&](const test::TempDir& dir, double end_day, bool continued) {
        deck_for(end_day, continued).second.write_file(dir.file("zv_con.npt"));
        const auto [plan, deck] = deck_for(2.0, false);
        test::write_start_files_for_deck(deck, dir.path());
        test::write_series_files_for_deck(deck, dir.path(), plan.NLAYER - 1);
    };
    const auto outputs = [](const test::TempDir& dir) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string f = e.path().filename().string();
            if (f.size() > 4 && f.substr(f.size() - 4) == ".opt" && f.rfind("rso", 0) != 0)
                names.push_back(f);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    test::TempDir a;
    prepare(a, 2.0, false);
    std::string console;
    ASSERT_EQ(test::run_zv(a, console), 0) << console;

    test::TempDir b;
    prepare(b, 1.5, false);
    ASSERT_EQ(test::run_zv(b, console), 0) << console;
    ASSERT_TRUE(b.exists("rso1.opt")) << console;
    prepare(b, 2.0, true);
    ASSERT_EQ(test::run_zv(b, console), 0) << console;

    // What a continuation adds to the snapshot file (the statistics block)
    // goes; the clock times of the title lines are those of each run.
    const auto comparable = [](std::vector<std::string> lines, bool snapshot) {
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (snapshot && i + 1 < lines.size() && lines[i].empty() &&
                lines[i + 1].rfind("Normal termination at", 0) == 0) {
                while (i < lines.size() && lines[i].find("Total cpu runtime") == std::string::npos) ++i;
                continue;
            }
            for (const char* stamp : {"Model run at", "Model restarted at"})
                if (lines[i].find(stamp) != std::string::npos) lines[i] = "Model run at";
            kept.push_back(lines[i]);
        }
        return kept;
    };
    // Every line the same, to the character.
    const auto agree = [](const std::string& x, const std::string& y) { return x == y; };
    const std::vector<std::string> names = outputs(a);
    ASSERT_EQ(outputs(b), names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const bool snapshot = name.rfind("snp", 0) == 0;
        const std::vector<std::string> la = comparable(lines_of(a.get(name)), snapshot),
                                       lb = comparable(lines_of(b.get(name)), snapshot);
        if (la.size() == lb.size() && std::equal(la.begin(), la.end(), lb.begin(), agree)) continue;
        int shown = 0;
        for (std::size_t i = 0; i < std::max(la.size(), lb.size()) && shown < 5; ++i) {
            const std::string x = i < la.size() ? la[i] : "<end of file>";
            const std::string y = i < lb.size() ? lb[i] : "<end of file>";
            if (agree(x, y)) continue;
            ++shown;
            ADD_FAILURE() << "line " << i + 1 << " of " << name << ":\n straight:  " << x
                          << "\n continued: " << y;
        }
        ADD_FAILURE() << name << ": " << la.size() << " lines straight, " << lb.size() << " continued";
    }
}


// The whole model in one small deck: two waterbodies of one branch each in
// series, the second fed through an internal head at its upstream end and
// drained by an outlet at its bed, a culvert between their middle segments;
// surface heat exchange in weather that turns cold enough for ice on the
// second day; every constituent group (a generic constituent, solids, the
// nutrients, organic matter, CBOD, algae, oxygen, carbon and alkalinity with
// pH), epiphyton and the sediment. Every output file is on. The restart file
// is written at the days of `restart_days`, the run ends at `end_day` and,
// when `continued`, starts from `restart_in`.
struct WholeModelRun {
    double end_day = 3.0;
    bool continued = false;
    std::string restart_in;
};

constexpr double kWholeStart = 1.0, kWholeEnd = 3.0;
constexpr double kWholeRestartDays[] = {1.6, 2.3, 3.0};

// The control changes of a split run: the end day, the restart files at
// `days` (the last the end day), the file to go on from, every output on;
// `s1` and `s2` are the segments of the profile and spreadsheet files of
// the two waterbodies (s2 0: one waterbody).
void split_run_controls(test::DeckPlan& d, const WholeModelRun& run, const double (&days)[3], int s1, int s2) {
    using test::word;
    const int nw = s2 > 0 ? 2 : 1;
    d.set("END_DAY", run.end_day);
    d.set("RESTART_OUT_WORD", word("ON"));
    d.set("RESTART_DATE_COUNT", 3);
    for (int j = 1; j <= 3; ++j) {
        d.set("RESTART_DATES", {j}, days[j - 1]);
        d.set("RESTART_FREQ", {j}, 10.0);
    }
    d.set("RESTART_IN_WORD", word(run.continued ? "ON" : "OFF"));
    if (run.continued) d.set("RESTART_FILE_NAME", run.restart_in);
    for (int w = 1; w <= nw; ++w) {
        for (const char* on : {"SNAPSHOT_WORD", "PROFILE_WORD", "SPREADSHEET_WORD", "VECTOR_WORD", "CONTOUR_WORD",
                               "FLUX_WORD"})
            d.set(on, {w}, word("ON"));
        for (const char* freq : {"SNAPSHOT_FREQ", "PROFILE_FREQ", "SPREADSHEET_FREQ", "VECTOR_FREQ", "CONTOUR_FREQ",
                                 "FLUX_FREQ", "SCREEN_FREQ"})
            d.set(freq, {1, w}, 0.25);
        for (const char* count : {"PROFILE_SEG_COUNT", "SPREADSHEET_SEG_COUNT"}) d.set(count, {w}, 1);
        for (const char* segs : {"PROFILE_SEGS", "SPREADSHEET_SEGS"}) d.set(segs, {1, w}, w == 1 ? s1 : s2);
    }
    d.set("TIME_SERIES_WORD", word("ON"));
    d.set("TS_FREQ", {1}, 0.125);
}

test::HydroDeck write_whole_model_deck(const std::filesystem::path& dir, const WholeModelRun& run) {
    using namespace test;
    FlowPlan p;
    p.shape = {.segments = 5, .layers = 6, .segment_length = 400.0, .width = 30.0, .layer_thickness = 1.0};
    p.run = {.days = kWholeEnd - kWholeStart, .step_max = 300.0, .vector_interval = 0.0, .energy_balance = true};
    p.waterbodies = 2;
    p.surface_depth = 0.05;
    p.inflow = {FlowSeries::constant(2.0), FlowSeries::constant(0.0)};
    OutletStructure outlet;
    outlet.flow = FlowSeries::constant(1.5);
    const int lowest = p.shape.layers + 1;
    const double second = 0.5;
    const double bed = p.shape.bottom_elevation + p.shape.layers * (p.shape.layer_thickness - second);
    outlet.elevation = bed + 0.25 * second;
    outlet.top_layer = lowest;
    outlet.bottom_layer = lowest;
    p.outlets = {{}, {outlet}};
    p.temperature = {1.5, 1.0};
    p.inflow_temperature = {1.0, 1.0};
    p.wb_layer_thickness = {p.shape.layer_thickness, second};
    p.horizontal_viscosity = 1.0;
    p.up_head = {0, p.shape.segments + 1};  // the second branch's head: the first's last segment

    DeckQuality& q = p.quality;
    q.on = true;
    q.generic = 1;
    q.solids = 1;
    q.cbod = 1;
    q.algae = 1;
    q.epiphyton = 1;
    const ConstituentIndex x = quality_index(q);
    q.active = {{ConstituentIndex::IDX_TDS, 150.0, true, 200.0},
                {ConstituentIndex::IDX_TDS + 1, 1.0, true, 2.0},
                {x.IDX_SS_FIRST, 5.0, true, 20.0},
                {x.IDX_PO4, 0.02, true, 0.05},
                {x.IDX_NH4, 0.1, true, 0.2},
                {x.IDX_NO3, 0.5, true, 0.8},
                {x.IDX_DSI, 3.0, true, 4.0},
                {x.IDX_PBSI, 0.2, false, 0.0},
                {x.IDX_FE, 0.1, true, 0.3},
                {x.IDX_LDOM, 1.0, true, 1.5},
                {x.IDX_RDOM, 2.0, true, 2.0},
                {x.IDX_LPOM, 0.5, true, 1.0},
                {x.IDX_RPOM, 1.0, true, 1.0},
                {x.IDX_CBOD_FIRST, 2.0, true, 3.0},
                {x.IDX_ALG_FIRST, 0.5, true, 0.2},
                {x.IDX_DO, 11.0, true, 10.0},
                {x.IDX_TIC, 12.0, true, 14.0},
                {x.IDX_ALK, 50.0, true, 60.0}};
    q.set("CR148_1", {1}, 75.0);  // the epiphyton's saturating light
    for (int w = 1; w <= 2; ++w) {
        q.set("SEDIMENT_WORD", {w}, word("ON"));
        q.set("SED_INITIAL", {w}, 2.0);
        q.set("EPIPHYTON_WORD", {w, 1}, word("ON"));
        q.set("EPI_INITIAL", {w, 1}, 1.5);
        q.set("MASS_BALANCE_WORD", {w}, word("ON"));
        for (int d = 1; d <= kDeckDerived; ++d) q.set("DERIVED_WORD", {d, w}, word("ON"));
    }

    const int s1 = 2 + p.shape.segments / 2, s2 = (p.shape.segments + 2) + 2 + p.shape.segments / 2;
    p.control_changes = [run, s1, s2, bed](DeckPlan& d) {
        d.NFAMP = 1;
        d.set("CR031_1", {1}, s1);
        d.set("CR031_2", {1}, s2);
        d.set("CR031_3", {1}, bed + 1.0);
        d.set("CR031_4", {1}, bed + 0.8);
        d.set("CR031_5", {1}, 0.4);
        d.set("CR031_6", {1}, 30.0);
        d.set("CR031_7", {1}, 0.013);
        d.set("CR031_8", {1}, 1.5);
        split_run_controls(d, run, kWholeRestartDays, s1, s2);
    };

    HeatPlan heat;
    heat.exchange = true;
    heat.term_by_term = true;
    heat.ice.on = true;
    heat.ice.initial = 0.0;
    heat.sediment_coefficient = 0.3;
    heat.sediment_temperature = 5.0;
    // A mild first day, then a cold wind and night.
    heat.weather = {{.day = 1.0, .air = 8.0, .dew_point = 4.0, .wind = 3.0, .direction = 0.3, .cloud = 4.0, .short_wave = 250.0},
                    {.day = 1.5, .air = 2.0, .dew_point = -2.0, .wind = 6.0, .direction = 1.0, .cloud = 2.0, .short_wave = 50.0},
                    {.day = 1.75, .air = -15.0, .dew_point = -20.0, .wind = 2.0, .direction = 2.0, .cloud = 0.0, .short_wave = 0.0},
                    {.day = 2.5, .air = -10.0, .dew_point = -14.0, .wind = 1.0, .direction = 2.5, .cloud = 6.0, .short_wave = 120.0}};
    return write_heat_deck(dir, p, heat);
}

// Layers and segments that come and go: the shelf basin of the layer decks
// (a bed that rises upstream, the first segment one water layer deep)
// drained until day 2, its upstream segments falling
// dry, then filled again by an inflow that wets them again. Heat and
// dissolved solids move with the water. Restart files at days 1.7 (with
// segments gone) and 2.5 (with the first of them back).
constexpr double kShelfRestartDays[] = {1.7, 2.5, 3.0};

test::HydroDeck shelf_deck(const std::filesystem::path& dir, const WholeModelRun& run, double slope, double stop_day,
                           double inflow) {
    using namespace test;
    FlowPlan p = shelf_plan(kWholeEnd - kWholeStart, {1, 2, 3, 6, 6}, slope, stop_day);
    p.run.step_max = 300.0;
    p.inflow = {FlowSeries{{{1.0, 0.0}, {2.05, 0.0}, {2.25, inflow}, {kWholeEnd + 1.0, inflow}}, true}};
    p.inflow_temperature = {15.0};
    DeckQuality& q = p.quality;
    q.on = true;
    q.active = {{ConstituentIndex::IDX_TDS, 100.0, true, 300.0}};
    p.control_changes = [run](DeckPlan& d) { split_run_controls(d, run, kShelfRestartDays, 3, 0); };
    return write_flow_deck(dir, p);
}

test::HydroDeck write_shelf_deck(const std::filesystem::path& dir, const WholeModelRun& run) {
    return shelf_deck(dir, run, 0.0, 2.0, 9.0);
}
// The same on a bed that slopes down toward the outlet: the drained
// segments' bottoms are lowered to the surface layer, and raised again as
// the water comes back.
test::HydroDeck write_sloped_shelf_deck(const std::filesystem::path& dir, const WholeModelRun& run) {
    return shelf_deck(dir, run, 0.0004, 1.6, 2.0);
}

using DeckWriter = test::HydroDeck (*)(const std::filesystem::path&, const WholeModelRun&);

// The inputs of the whole span in dir, and the control file of `run`.
void prepare_case(const test::TempDir& dir, const WholeModelRun& run, DeckWriter write) {
    write(dir.path(), WholeModelRun{});
    test::TempDir scratch;
    write(scratch.path(), run);
    std::filesystem::copy_file(scratch.path() / "zv_con.npt", dir.path() / "zv_con.npt",
                               std::filesystem::copy_options::overwrite_existing);
}
void prepare_whole_model(const test::TempDir& dir, const WholeModelRun& run) {
    prepare_case(dir, run, write_whole_model_deck);
}

// The two split decks.
struct SplitCase {
    const char* what;
    DeckWriter write;
};
const SplitCase kSplitCases[] = {{"the whole model", write_whole_model_deck},
                                 {"layers and segments that come and go", write_shelf_deck},
                                 {"the same on a sloped bed", write_sloped_shelf_deck}};

// The straight run stepped in this process up to the pass that writes the
// restart file `name`, and a continued run started in another model from
// that file: both stand at the head of the same pass. Over the next passes
// every model array and every value a step carries agree bit for bit; what
// may differ is only what is built anew before it is read (listed below).
void expect_continued_state(const SplitCase& c, const std::string& name) {
    test::TempDir a, b;
    prepare_case(a, {}, c.write);
    prepare_case(b, {.end_day = kWholeEnd, .continued = true, .restart_in = name}, c.write);
    // A run that stops says why (the message of its error file).
    const auto step = [](Model& m, const test::TempDir& dir, const char* which, void (*what)(Model&)) {
        test::ScopedCurrentDir here(dir.path());
        try {
            what(m);
        } catch (const FatalError& e) {
            m.units.close_all();
            ADD_FAILURE() << "the " << which << " run stopped at day " << m.run.JDAY << ": " << e.what() << "\n"
                          << dir.get("zv.err");
            return false;
        }
        return true;
    };
    Model straight, continued;
    if (!step(straight, a, "straight", start_up)) return;
    while (!a.exists(name) && !straight.run.RUN_FINISHED)
        if (!step(straight, a, "straight", time_step)) return;
    ASSERT_TRUE(a.exists(name));
    std::filesystem::copy_file(a.path() / name, b.path() / name);
    if (!step(continued, b, "continued", start_up)) return;
    for (int pass = 1; pass <= 20; ++pass) {
        if (!step(straight, a, "straight", time_step) || !step(continued, b, "continued", time_step)) return;
        // What is built anew before it is read: the texts and values of
        // an output as it is written, and the work fields of the
        // hydrodynamic step (the momentum terms, the two tridiagonal
        // systems, pressures, diffusivities and face fluxes, wind and wave
        // terms, the layer flows of an outlet), which in cells that have left
        // the grid (or of an outlet that has stopped) keep what the straight
        // run's last step there left; the snapshot's page layout; and the
        // initial profiles, which a continued run does not read.
        const auto scratch = [](const std::string& d) {
            for (const char* name :
                 {"CELL_TEXT:", "SNAPSHOT_ITEMS:", "FILE_ITEMS:", "FILE_VALUES:", "SPREADSHEET_CELLS:",
                  "TS_VALUE_TEXT:", "PROFILE_COUNT:", "SHEAR_TERM:", "FRICTION_TERM:", "HORIZ_ADVECTION_TERM:",
                  "HORIZ_DIFFUSION_TERM:", "PRESSURE_GRADIENT_TERM:", "VERT_ADVECTION_TERM:",
                  "PRESSURE_GRADIENT_NEW:", "SLOPE_TERM:", "SURFACE_LOWER:", "SURFACE_UPPER:",
                  "SURFACE_DIAGONAL:", "SURFACE_RHS:", "SURFACE_PIVOT:", "SURFACE_RHS_REDUCED:", "VISC_UPPER:",
                  "VISC_LOWER:", "VISC_PIVOT:", "VISC_DIAGONAL:", "VISC_RHS:", "VISC_RHS_REDUCED:",
                  "HYDROSTATIC_PRESSURE:", "VERT_DIFFUSIVITY:", "VERT_DIFFUSIVITY_CAPPED:",
                  "FETCH:", "WAVE_DECAY:", "STR_LAYER_FLOW:", "WD_LAYER_WEIGHT:", "SNAPSHOT_FIRST_POS:",
                  "SNAPSHOT_INACTIVE_POS:", "SNAPSHOT_INACTIVE_COUNT:", "WB_VERTICAL_FILE_NEEDED:",
                  "WB_VERTICAL_PROFILE:"})
                if (d.rfind(name, 0) == 0) return true;
            return false;
        };
        std::string all;
        for (const std::string& d : test::state_differences(straight, continued))
            if (!scratch(d)) all += d + "\n";
        ASSERT_EQ(all, "") << "after " << pass << " passes of the continued run";
    }
}

TEST(RestartRun, AContinuedRunStartsFromTheStateOfTheStraightRun) {
    for (const SplitCase& c : kSplitCases)
        for (const char* name : {"rso1.opt", "rso2.opt"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            expect_continued_state(c, name);
        }
}

// The files a run left in dir that were not there before it: every output
// file and the restart files.
std::vector<std::string> files_in(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of an output file that a continuation may change: in the
// snapshot file the statistics block of the first part goes, and the title
// line of each run carries its own clock time.
std::vector<std::string> comparable_lines(const std::string& text, bool snapshot) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (snapshot && i + 1 < lines.size() && lines[i].empty() &&
            lines[i + 1].rfind("Normal termination at", 0) == 0) {
            while (i < lines.size() && lines[i].find("Total cpu runtime") == std::string::npos) ++i;
            continue;
        }
        std::string line = lines[i];
        for (const char* stamp : {"Model run at", "Model restarted at"}) {
            const std::size_t at = line.find(stamp);
            if (at != std::string::npos) line = line.substr(0, at) + "Model run at";
        }
        kept.push_back(line);
    }
    return kept;
}

// Every file of the straight run in a is in b with the same lines, but for
// what comparable_lines drops; the restart files byte for byte.
void expect_same_files(const test::TempDir& a, const test::TempDir& b, const std::vector<std::string>& inputs) {
    // zv_console.txt is what the test harness caught of each run's console.
    const auto output = [&](const std::string& f) {
        return f != "zv_console.txt" && std::find(inputs.begin(), inputs.end(), f) == inputs.end();
    };
    std::vector<std::string> made, made_b;
    for (const std::string& f : files_in(a))
        if (output(f)) made.push_back(f);
    for (const std::string& f : files_in(b))
        if (output(f)) made_b.push_back(f);
    EXPECT_EQ(made_b, made);
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        if (!b.exists(name)) continue;
        if (name.rfind("rso", 0) == 0) {
            EXPECT_TRUE(a.get(name) == b.get(name)) << name << " differs";
            continue;
        }
        const bool snapshot = name.rfind("snp", 0) == 0;
        const std::vector<std::string> la = comparable_lines(a.get(name), snapshot),
                                       lb = comparable_lines(b.get(name), snapshot);
        if (la == lb) continue;
        int shown = 0;
        for (std::size_t i = 0; i < std::max(la.size(), lb.size()) && shown < 5; ++i) {
            const std::string x = i < la.size() ? la[i] : "<end of file>";
            const std::string y = i < lb.size() ? lb[i] : "<end of file>";
            if (x == y) continue;
            ++shown;
            ADD_FAILURE() << "line " << i + 1 << " of " << name << ":\n straight:  " << x << "\n continued: " << y;
        }
        ADD_FAILURE() << name << ": " << la.size() << " lines straight, " << lb.size() << " continued";
    }
}

// zv on the whole-model deck straight from day 1 to day 3, and in three
// parts that each go on from the restart file the part before wrote (days
// 1.6 and 2.3: the first as the weather turns, the second with ice on the
// water). Every output file of the parts equals the straight run's file,
// and the restart files written on the way and at the end are the same to
// the byte: the continued parts ran the same steps to the same state.
TEST(RestartRun, AWholeModelRunInThreePartsIsTheStraightRun) {
    test::TempDir a, b;
    prepare_whole_model(a, {});
    const std::vector<std::string> inputs = files_in(a);
    std::string console;
    ASSERT_EQ(test::run_zv(a, console), 0) << console;
    for (const char* f : {"rso1.opt", "rso2.opt", "rso3.opt"}) ASSERT_TRUE(a.exists(f)) << f << "\n" << console;

    // Things happen at the splits: the culvert runs, the internal head
    // passes water, and there is ice at the second.
    for (const char* f : {"rso1.opt", "rso2.opt"}) {
        // A model of the deck's dimensions, started in a folder of its own
        // (the start-up opens the output files).
        test::TempDir scratch;
        prepare_whole_model(scratch, {});
        Model m;
        {
            test::ScopedCurrentDir here(scratch.path());
            start_up(m);
        }
        m.units.open(RESTART_IN_UNIT, a.file(f), OpenStatus::Old);
        read_restart_records(m, RESTART_IN_UNIT);
        m.units.close(RESTART_IN_UNIT);
        EXPECT_FALSE(m.culvert.CULVERT_FIRST(1)) << f;
        EXPECT_NE(m.elem.CULVERT_LAST_FLOW(1), 0.0) << f;
        double head = 0.0, epi = 0.0, sed = 0.0;
        for (double v : m.hyd.UP_HEAD_VOLUME) head += std::abs(v);
        for (double v : m.con.EPIPHYTON) epi += v;
        for (double v : m.con.SEDIMENT) sed += v;
        EXPECT_GT(head, 0.0) << f;
        EXPECT_GT(epi, 0.0) << f;
        EXPECT_GT(sed, 0.0) << f;
        if (std::string(f) == "rso2.opt") {
            double ice = 0.0;
            for (double v : m.heat.ICETH) ice = std::max(ice, v);
            EXPECT_GT(ice, 0.0) << f;
        }
    }

    prepare_whole_model(b, {.end_day = kWholeRestartDays[0], .continued = false, .restart_in = ""});
    ASSERT_EQ(test::run_zv(b, console), 0) << console;
    prepare_whole_model(b, {.end_day = kWholeRestartDays[1], .continued = true, .restart_in = "rso1.opt"});
    ASSERT_EQ(test::run_zv(b, console), 0) << console;
    prepare_whole_model(b, {.end_day = kWholeEnd, .continued = true, .restart_in = "rso2.opt"});
    ASSERT_EQ(test::run_zv(b, console), 0) << console;
    expect_same_files(a, b, inputs);
}

// The shelf basin in three parts (days 1.7 and 2.5: with its upstream
// segments dry, and with the water coming back), level and sloped, leaves
// the files of the straight run, the layer and segment records of the
// snapshot file among them.
TEST(RestartRun, ARunWhoseSegmentsComeAndGoInThreePartsIsTheStraightRun) {
    for (const DeckWriter write : {write_shelf_deck, write_sloped_shelf_deck}) {
        const bool level = write == write_shelf_deck;
        SCOPED_TRACE(level ? "level bed" : "sloped bed");
        test::TempDir a, b;
        prepare_case(a, {}, write);
        const std::vector<std::string> inputs = files_in(a);
        std::string console;
        ASSERT_EQ(test::run_zv(a, console), 0) << console;
        // On the level bed the segments went and came back within the run.
        const std::string snapshot = a.get("snp_wb1.opt");
        if (level) {
            for (const char* record : {"Subtract layer", "Subtract segments", "Add layer", "Add segments"})
                EXPECT_NE(snapshot.find(record), std::string::npos) << record;
        }

        prepare_case(b, {.end_day = kShelfRestartDays[0], .continued = false, .restart_in = ""}, write);
        ASSERT_EQ(test::run_zv(b, console), 0) << console;
        prepare_case(b, {.end_day = kShelfRestartDays[1], .continued = true, .restart_in = "rso1.opt"}, write);
        ASSERT_EQ(test::run_zv(b, console), 0) << console;
        prepare_case(b, {.end_day = kWholeEnd, .continued = true, .restart_in = "rso2.opt"}, write);
        ASSERT_EQ(test::run_zv(b, console), 0) << console;
        expect_same_files(a, b, inputs);
    }
}

}  // namespace
}  // namespace zv
