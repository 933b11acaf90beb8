// Initial-condition switches: the value code with and without the switch
// word, the profile files a waterbody needs, the run-wide words, and the
// continued run.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "driver/core/fatal.h"
#include "driver/startup/initial_switches.h"
#include "driver/startup/startup.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace zv {
namespace {

// Compares false with every number, so it satisfies none of the three conditions on the value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A start value and the switches expected from it. At most one of the three is true, and a row
// with none true is a legal outcome.
struct CodeCase {
    double value;
    bool uniform, vertical, longitudinal;  // with the word "      ON"
};

// The code of an initial value; the word only gates the two profiles.
TEST(InitialFieldCode, ValueAndWord) {
    // The rows sit close to the limits: 0 or more is uniform, exactly -1 is vertical, below -1 is
    // longitudinal, and between -1 and 0 is nothing. Negative zero compares equal to 0 and so is
    // uniform.
    const CodeCase codes[] = {
        {0.0, true, false, false},       {-0.0, true, false, false},
        {25.5, true, false, false},      {-1.0, false, true, false},
        {-0.5, false, false, false},     {-0.999999, false, false, false},
        {-1.000001, false, false, true}, {-1.5, false, false, true},
        {-2.0, false, false, true},      {kNaN, false, false, false},
    };
    // Near misses of the one word that counts, six blanks and a capital ON: shifted left, shifted
    // by one, lower case, blank and cut short.
    const char* const off_words[] = {"ON      ", "     ON ", "      on",
                                     "     OFF", "        ", "       N"};
    for (const CodeCase& c : codes) {
        const InitialFieldSwitches on = initial_field_switches(Text<8>("      ON"), c.value);
        EXPECT_EQ(on.uniform, c.uniform) << c.value;
        EXPECT_EQ(on.vertical, c.vertical) << c.value;
        EXPECT_EQ(on.longitudinal, c.longitudinal) << c.value;

        // Temperature has no word: the same as with "      ON".
        const InitialFieldSwitches t = initial_field_switches(c.value);
        EXPECT_EQ(t.uniform, c.uniform) << c.value;
        EXPECT_EQ(t.vertical, c.vertical) << c.value;
        EXPECT_EQ(t.longitudinal, c.longitudinal) << c.value;

        // Any other word: no profile, the uniform switch unchanged.
        for (const char* w : off_words) {
            const InitialFieldSwitches off = initial_field_switches(Text<8>(w), c.value);
            // A uniform value needs no file, so it stays uniform whatever the word says; 25.5 with
            // OFF is still uniform.
            EXPECT_EQ(off.uniform, c.uniform) << c.value << " '" << w << "'";
            EXPECT_FALSE(off.vertical) << c.value << " '" << w << "'";
            EXPECT_FALSE(off.longitudinal) << c.value << " '" << w << "'";
        }
    }
}

// Three waterbodies, no epiphyton groups (one epiphyton column), fourteen
// constituents; every value uniform and every word off unless a test says
// otherwise.
class InitialSwitches : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so each starts with a new model. The counts must be
    // set before prepare_storage lays out the arrays.
    void SetUp() override {
        m.dim.NWBODY = 3;
        m.dim.NBRANCH = 3;
        m.dim.NSEGMENT = 18;
        m.dim.NLAYER = 5;
        m.dim.NDATEMAX = 1;
        prepare_storage(m);
        // The arrays keep one epiphyton column although no group is declared, and the tests below
        // write into it.
        ASSERT_EQ(m.dim.NEPDIM, 1);
        nc = m.dim.NCONSTITUENT;
        // Some tests address constituent 3 directly, so fewer would put them outside the arrays.
        ASSERT_GE(nc, 3);
        reset();
    }

    // Puts back the inputs alone and leaves the resulting switches as they are, so a routine that
    // fails to clear an old result is caught by the next check.
    void reset() {
        m.opt.RESTART_IN_WORD.assign("     OFF");
        m.opt.CONSTITUENTS_WORD.assign("      ON");
        m.init.WB_INITIAL_TEMPERATURE.fill(10.0);
        m.init.SED_INITIAL.fill(0.0);
        m.init.EPI_INITIAL.fill(0.0);
        m.init.CONST_INITIAL.fill(0.0);
        m.opt.SEDIMENT_WORD.fill(Text<8>("     OFF"));
        m.opt.EPIPHYTON_WORD.fill(Text<8>("     OFF"));
        m.con.CONST_ACTIVE_SWITCH.fill(Text<8>("     OFF"));
    }

    // Takes the vertical flags of waterbodies 1 to 3 and then the longitudinal ones in the same
    // order. All six are checked, so a request that spills over to a neighbour fails.
    void expect_files(bool v1, bool v2, bool v3, bool l1, bool l2, bool l3) {
        const bool v[] = {v1, v2, v3}, l[] = {l1, l2, l3};
        for (int w = 1; w <= 3; ++w) {
            EXPECT_EQ(m.init.WB_VERTICAL_FILE_NEEDED(w), v[w - 1]) << "waterbody " << w;
            EXPECT_EQ(m.init.WB_LONGITUDINAL_FILE_NEEDED(w), l[w - 1]) << "waterbody " << w;
        }
    }

    Model m;
    int nc = 0;
};

TEST_F(InitialSwitches, AllUniformNeedsNoProfileFile) {
    // Starts both sets of flags at true, so the test passes just when the routine clears them and
    // does not merely leave them alone.
    m.init.WB_VERTICAL_FILE_NEEDED.fill(true);
    m.init.WB_LONGITUDINAL_FILE_NEEDED.fill(true);
    INITIAL_CONDITION_SWITCHES(m);
    expect_files(false, false, false, false, false, false);
    for (int w = 1; w <= 3; ++w) {
        EXPECT_TRUE(m.init.WB_UNIFORM_TEMPERATURE(w));
        EXPECT_TRUE(m.init.SED_UNIFORM(w));
        EXPECT_TRUE(m.init.EPI_UNIFORM(w, 1));
        for (int c = 1; c <= nc; ++c) EXPECT_TRUE(m.init.CONST_UNIFORM(c, w));
    }
    EXPECT_FALSE(m.run.RESTART_IN);
    EXPECT_TRUE(m.opt.CONSTITUENTS_ON);
}

// One profile switch anywhere in a waterbody makes its file needed; the
// other waterbodies are not affected.
TEST_F(InitialSwitches, EachQuantityCanAskForItsWaterbodysFile) {
    // A quantity and the way to give it a value in one waterbody. The lambdas capture nothing,
    // which is what lets them be stored as plain function pointers.
    struct Case {
        const char* what;
        void (*set)(Model&, int w, double v);
    };
    const Case quantities[] = {
        {"temperature", [](Model& x, int w, double v) { x.init.WB_INITIAL_TEMPERATURE(w) = v; }},
        {"sediment",
         [](Model& x, int w, double v) {
             x.opt.SEDIMENT_WORD(w).assign("      ON");
             x.init.SED_INITIAL(w) = v;
         }},
        // The single epiphyton column is evaluated although there are no groups.
        {"epiphyton column 1",
         [](Model& x, int w, double v) {
             x.opt.EPIPHYTON_WORD(w, 1).assign("      ON");
             x.init.EPI_INITIAL(w, 1) = v;
         }},
        {"last constituent",
         [](Model& x, int w, double v) {
             // The last constituent is the one a loop ending too early would miss.
             const int c = x.dim.NCONSTITUENT;
             x.con.CONST_ACTIVE_SWITCH(c).assign("      ON");
             x.init.CONST_INITIAL(c, w) = v;
         }},
    };
    for (const Case& q : quantities) {
        SCOPED_TRACE(q.what);
        // Needed before each value: without it the request made for the previous waterbody would
        // still stand and its file would be needed as well.
        reset();
        q.set(m, 2, -1.0);
        INITIAL_CONDITION_SWITCHES(m);
        expect_files(false, true, false, false, false, false);

        reset();
        q.set(m, 3, -1.5);
        INITIAL_CONDITION_SWITCHES(m);
        expect_files(false, false, false, false, false, true);

        reset();
        // Lies between the uniform and the vertical codes, so no file is asked for even with the
        // word on.
        q.set(m, 1, -0.5);
        INITIAL_CONDITION_SWITCHES(m);
        expect_files(false, false, false, false, false, false);
    }
}

TEST_F(InitialSwitches, QuantitiesWhoseWordIsOffAskForNoFile) {
    m.init.SED_INITIAL(1) = -1.0;
    // The word is shifted to the left and does not count as on, so the -1.0 above it asks for
    // nothing.
    m.opt.SEDIMENT_WORD(1).assign("ON      ");
    m.init.EPI_INITIAL(2, 1) = -1.0;
    m.opt.EPIPHYTON_WORD(2, 1).assign("      on");
    // Constituent first, then waterbody. The word of constituent 3 is still OFF from reset(), so
    // neither profile code takes effect.
    m.init.CONST_INITIAL(3, 3) = -1.0;
    m.init.CONST_INITIAL(3, 1) = -2.0;
    INITIAL_CONDITION_SWITCHES(m);
    expect_files(false, false, false, false, false, false);
    EXPECT_FALSE(m.init.SED_VERTICAL(1));
    // With its profile turned off, -1.0 does not fall back to uniform: the sediment of waterbody 1
    // has no switch set at all.
    EXPECT_FALSE(m.init.SED_UNIFORM(1));
    EXPECT_FALSE(m.init.EPI_VERTICAL(2, 1));
    EXPECT_FALSE(m.init.CONST_VERTICAL(3, 3));
    EXPECT_FALSE(m.init.CONST_LONGITUDINAL(3, 1));
    // An inactive constituent with the value 0 is still uniform.
    EXPECT_TRUE(m.init.CONST_UNIFORM(3, 2));
}

// The constituent word does not gate the profile switches: a quantity whose
// own word is on still makes its file needed.
TEST_F(InitialSwitches, ConstituentsOffStillSetProfileSwitches) {
    // Off for the whole run, while constituent 2 and the sediment of waterbody 3 keep their own
    // words on.
    m.opt.CONSTITUENTS_WORD.assign("     OFF");
    m.con.CONST_ACTIVE_SWITCH(2).assign("      ON");
    m.init.CONST_INITIAL(2, 1) = -1.5;
    m.opt.SEDIMENT_WORD(3).assign("      ON");
    m.init.SED_INITIAL(3) = -1.0;
    INITIAL_CONDITION_SWITCHES(m);
    EXPECT_FALSE(m.opt.CONSTITUENTS_ON);
    EXPECT_TRUE(m.init.CONST_LONGITUDINAL(2, 1));
    EXPECT_TRUE(m.init.SED_VERTICAL(3));
    // Waterbody 3 needs its vertical file for the sediment, waterbody 1 its longitudinal file for
    // constituent 2.
    expect_files(false, false, true, true, false, false);
}

// A reader that goes by these switches can rely on finding one source or none for a quantity.
TEST_F(InitialSwitches, AtMostOneSwitchPerQuantity) {
    const double values[] = {3.0, 0.0, -0.0, -0.5, -1.0, -1.5, -7.0, kNaN};
    m.con.CONST_ACTIVE_SWITCH.fill(Text<8>("      ON"));
    for (double v : values) {
        m.init.CONST_INITIAL.fill(v);
        INITIAL_CONDITION_SWITCHES(m);
        for (int w = 1; w <= 3; ++w)
            for (int c = 1; c <= nc; ++c)
                EXPECT_LE(int{m.init.CONST_UNIFORM(c, w)} + int{m.init.CONST_VERTICAL(c, w)} +
                              int{m.init.CONST_LONGITUDINAL(c, w)},
                          1)
                    << v;
    }
}

TEST_F(InitialSwitches, RunWideWordsCompareAllEightCharacters) {
    const char* const words[] = {"      ON", "ON      ", "     ON ", "      on", "        "};
    const bool on[] = {true, false, false, false, false};
    for (int k = 0; k < 5; ++k) {
        m.opt.CONSTITUENTS_WORD.assign(words[k]);
        form_initial_condition_switches(m);
        EXPECT_EQ(m.opt.CONSTITUENTS_ON, on[k]) << "'" << words[k] << "'";
        m.opt.RESTART_IN_WORD.assign(words[k]);
        form_initial_condition_switches(m);
        EXPECT_EQ(m.run.RESTART_IN, on[k]) << "'" << words[k] << "'";
        // Makes the run a fresh one again before the next word is tried on the constituents.
        m.opt.RESTART_IN_WORD.assign("     OFF");
    }
}

// No count of waterbodies is given, so the loops over them have nothing to do and just the two
// run-wide switches can change.
TEST(InitialSwitchesCounts, NoWaterbodiesSetOnlyTheRunWideSwitches) {
    Model m;
    m.dim.NDATEMAX = 1;
    prepare_storage(m);
    m.opt.CONSTITUENTS_WORD.assign("      ON");
    INITIAL_CONDITION_SWITCHES(m);
    EXPECT_TRUE(m.opt.CONSTITUENTS_ON);
    EXPECT_FALSE(m.run.RESTART_IN);
}

// A continued run forms the same switches but needs no profile file: the
// restart file, read next, supplies the state.
TEST_F(InitialSwitches, AContinuedRunOpensNoProfileFile) {
    // With -3.0 on the next line this would ask for a vertical file in waterbody 1 and a
    // longitudinal one in waterbody 2 if the run were fresh.
    m.init.WB_INITIAL_TEMPERATURE(1) = -1.0;
    m.init.WB_INITIAL_TEMPERATURE(2) = -3.0;
    m.opt.RESTART_IN_WORD.assign("      ON");
    m.run.RESTART_FILE_NAME.assign("rso150.opt");
    INITIAL_CONDITION_SWITCHES(m);
    EXPECT_TRUE(m.run.RESTART_IN);
    EXPECT_TRUE(m.init.WB_VERTICAL_TEMPERATURE(1));
    EXPECT_TRUE(m.init.WB_LONGITUDINAL_TEMPERATURE(2));
    // The switches above are set as in a fresh run; it is the file flags alone that the continued
    // run holds back.
    expect_files(false, false, false, false, false, false);
}

// "zv.err" and "zv.wrn" from an earlier run are emptied when they are
// opened, so a run that writes nothing to them leaves them empty.
TEST(MessageFiles, OpeningEmptiesEarlierFiles) {
    test::TempDir dir;
    dir.put("zv.err", "Unstable water surface of an earlier run\n");
    dir.put("zv.wrn", "Computational warning of an earlier run\n");
    Model m;
    // Set beforehand to show that opening the files also clears the flag of an earlier run.
    m.run.WARNINGS_WRITTEN = true;
    {
        // The files are opened by bare name in the current directory. The inner block ends the
        // change of directory before the checks, which go through dir.
        test::ScopedCurrentDir here(dir.path());
        open_error_and_warning_files(m);
    }
    EXPECT_TRUE(m.units.is_open(ERROR_UNIT));
    EXPECT_TRUE(m.units.is_open(WARNING_UNIT));
    EXPECT_FALSE(m.run.WARNINGS_WRITTEN);
    // Comes before the contents are read, so that nothing still waits in a buffer.
    m.units.close_all();
    EXPECT_TRUE(dir.exists("zv.err"));
    EXPECT_TRUE(dir.exists("zv.wrn"));
    EXPECT_EQ(dir.get("zv.err"), "");
    EXPECT_EQ(dir.get("zv.wrn"), "");
}

// Follows one warning from its Fortran-style format to the text in the file and to the flag that
// tells the rest of the run about it.
TEST(MessageFiles, AWarningSetsTheSharedFlag) {
    test::TempDir dir;
    Model m;
    {
        test::ScopedCurrentDir here(dir.path());
        open_error_and_warning_files(m);
    }
    // I0 writes the 7 without padding, and F0.3 writes 150.25 with three decimals as 150.250.
    write_warning(m, "(A,I0,A,F0.3)",
                  {io::val("Water surface is above the top of layer 2 in segment "),
                   io::val(std::int32_t{7}), io::val(" at day "), io::val(150.25)});
    EXPECT_TRUE(m.run.WARNINGS_WRITTEN);
    m.units.close_all();
    EXPECT_EQ(dir.get("zv.wrn"),
              "Water surface is above the top of layer 2 in segment 7 at day 150.250\n");
    // The warning goes to its own file and leaves the error file empty.
    EXPECT_EQ(dir.get("zv.err"), "");
}

}  // namespace
}  // namespace zv
