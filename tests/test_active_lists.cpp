// Active-constituent lists, the column lists of the concentration input
// files, the output selections and the run header.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/startup/active_lists.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"

namespace {

using zv::Model;

// Sets switch words in a small model, runs ACTIVE_LISTS or RUN_HEADER once and compares the
// counts, lists and text left in the model. The list tests start from lists_model(), write words
// into m->con and m->bnd, and read the results back there and in m->out, with indices from 1. A
// new model is built for each test or table case, so no count carries over. The word below has its
// six blanks because ON alone does not switch anything on.
constexpr const char* kOn = "      ON";

// Three waterbodies, two branches, two tributaries; NCONSTITUENT is 14.
std::unique_ptr<Model> lists_model() {
    auto m = std::make_unique<Model>();
    m->dim.NWBODY = 3;
    m->dim.NBRANCH = 2;
    m->dim.NSEGMENT = 8;
    m->dim.NLAYER = 4;
    m->dim.NTRIBUTARY = 2;
    zv::prepare_storage(*m);
    // Needed for the lists to be filled: with this flag off the counts stay 0, as
    // NothingWithConstituentsOff checks.
    m->opt.CONSTITUENTS_ON = true;
    return m;
}

// Reads only entries 1 to count of column j, so a list that is too long goes unnoticed here; the
// tests check the count separately.
std::vector<std::int32_t> column(const zv::Array<std::int32_t, 2>& list, int j, int count) {
    std::vector<std::int32_t> v;
    for (int n = 1; n <= count; ++n) v.push_back(list(n, j));
    return v;
}

using Ints = std::vector<std::int32_t>;

TEST(ActiveLists, ActiveConstituentsInAscendingOrder) {
    auto m = lists_model();
    // Set out of order on purpose: the result 2, 5, 9 must follow the constituent numbers, not the
    // order of switching on.
    for (int jc : {9, 2, 5}) m->con.CONST_ACTIVE_SWITCH(jc).assign(kOn);
    zv::ACTIVE_LISTS(*m);
    // ASSERT ends the test on a wrong count, before entries 1 to 3 are read as a full list.
    ASSERT_EQ(m->con.N_ACTIVE, 3);
    EXPECT_EQ((Ints{m->con.ACTIVE_INDEX(1), m->con.ACTIVE_INDEX(2), m->con.ACTIVE_INDEX(3)}),
              (Ints{2, 5, 9}));
}

TEST(ActiveLists, OnlySixBlanksAndONSwitchOn) {
    // The word must match in position and case: "     ON " also has eight characters, but its ON
    // starts one place too early.
    const struct {
        const char* word;
        bool on;
    } cases[] = {{"      ON", true}, {"ON", false},       {"     ON ", false},
                 {"      on", false}, {"      OFF", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        auto m = lists_model();
        // The same word goes into five separate tables, so each list has to apply the same strict
        // comparison.
        m->con.CONST_ACTIVE_SWITCH(4).assign(c.word);
        m->bnd.INFLOW_CONC_WORD(4, 1).assign(c.word);
        m->bnd.TRIB_CONC_WORD(4, 2).assign(c.word);
        m->con.DERIVED_WORD(7, 1).assign(c.word);
        m->con.FLUX_WORD_WB(30, 1).assign(c.word);
        zv::ACTIVE_LISTS(*m);
        const int n = c.on ? 1 : 0;
        EXPECT_EQ(m->con.N_ACTIVE, n);
        EXPECT_EQ(m->bnd.CIN_COUNT(1), n);
        EXPECT_EQ(m->bnd.CTR_COUNT(2), n);
        EXPECT_EQ(m->out.DERIVED_COUNT(1), n);
        EXPECT_EQ(m->con.FLUX_SELECTED_COUNT(1), n);
    }
}

TEST(ActiveLists, EachBranchReadsItsOwnColumns) {
    // Branch 1's files carry other constituents than branch 2's; column n of
    // each branch's file belongs to that branch's n-th constituent.
    auto m = lists_model();
    zv::Boundaries& b = m->bnd;
    // Constituent 4 is second in both branches while the first entries differ, so a list shared by
    // the branches would fail on 2 against 3.
    for (int jc : {2, 4}) b.INFLOW_CONC_WORD(jc, 1).assign(kOn);
    for (int jc : {3, 4}) b.INFLOW_CONC_WORD(jc, 2).assign(kOn);
    // 14 is the highest constituent number in this model, so the scan has to include its upper
    // end.
    for (int jc : {1, 6, 14}) b.DTRIB_CONC_WORD(jc, 1).assign(kOn);
    b.DTRIB_CONC_WORD(7, 2).assign(kOn);
    b.PRECIP_CONC_WORD(12, 2).assign(kOn);
    zv::ACTIVE_LISTS(*m);
    EXPECT_EQ(b.CIN_COUNT(1), 2);
    EXPECT_EQ(b.CIN_COUNT(2), 2);
    EXPECT_EQ(column(b.CIN_LIST, 1, 2), (Ints{2, 4}));
    EXPECT_EQ(column(b.CIN_LIST, 2, 2), (Ints{3, 4}));
    EXPECT_EQ(b.CDT_COUNT(1), 3);
    EXPECT_EQ(b.CDT_COUNT(2), 1);
    EXPECT_EQ(column(b.CDT_LIST, 1, 3), (Ints{1, 6, 14}));
    EXPECT_EQ(column(b.CDT_LIST, 2, 1), (Ints{7}));
    EXPECT_EQ(b.CPR_COUNT(1), 0);
    EXPECT_EQ(b.CPR_COUNT(2), 1);
    EXPECT_EQ(column(b.CPR_LIST, 2, 1), (Ints{12}));
    // The input lists do not depend on which constituents are active.
    EXPECT_EQ(m->con.N_ACTIVE, 0);
}

TEST(ActiveLists, TributaryColumnsTakeInactiveConstituentsToo) {
    auto m = lists_model();
    zv::Boundaries& b = m->bnd;
    // Only 5 is active, yet 8 keeps its place. Dropping it would leave tributary 2 with no column
    // at all.
    m->con.CONST_ACTIVE_SWITCH(5).assign(kOn);
    for (int jc : {5, 8}) b.TRIB_CONC_WORD(jc, 1).assign(kOn);
    b.TRIB_CONC_WORD(8, 2).assign(kOn);
    zv::ACTIVE_LISTS(*m);
    EXPECT_EQ(b.CTR_COUNT(1), 2);
    EXPECT_EQ(column(b.CTR_LIST, 1, 2), (Ints{5, 8}));
    EXPECT_EQ(b.CTR_COUNT(2), 1);
    EXPECT_EQ(column(b.CTR_LIST, 2, 1), (Ints{8}));
}

TEST(ActiveLists, DerivedAndFluxSelectionsPerWaterbody) {
    auto m = lists_model();
    for (int jd : {23, 1, 16}) m->con.DERIVED_WORD(jd, 2).assign(kOn);
    // Three words are set but two come back, because flux 1 is left out; 14 and 73 then move up to
    // entries 1 and 2.
    for (int jf : {73, 14, 1}) m->con.FLUX_WORD_WB(jf, 3).assign(kOn);
    m->con.FLUX_WORD_WB(5, 1).assign(kOn);
    zv::ACTIVE_LISTS(*m);
    EXPECT_EQ(m->out.DERIVED_COUNT(1), 0);
    EXPECT_EQ(m->out.DERIVED_COUNT(2), 3);
    EXPECT_EQ(column(m->out.DERIVED_LIST, 2, 3), (Ints{1, 16, 23}));
    // Flux 1, a settling coefficient, is never selected.
    EXPECT_EQ(m->con.FLUX_SELECTED_COUNT(3), 2);
    EXPECT_EQ(column(m->con.FLUX_SELECTED, 3, 2), (Ints{14, 73}));
    EXPECT_EQ(m->con.FLUX_SELECTED_COUNT(1), 1);
    EXPECT_EQ(column(m->con.FLUX_SELECTED, 1, 1), (Ints{5}));
    EXPECT_EQ(m->con.FLUX_SELECTED_COUNT(2), 0);
}

TEST(ActiveLists, NothingWithConstituentsOff) {
    auto m = lists_model();
    m->opt.CONSTITUENTS_ON = false;
    m->con.CONST_ACTIVE_SWITCH(3).assign(kOn);
    m->bnd.INFLOW_CONC_WORD(3, 1).assign(kOn);
    m->bnd.TRIB_CONC_WORD(3, 1).assign(kOn);
    m->con.DERIVED_WORD(3, 1).assign(kOn);
    m->con.FLUX_WORD_WB(3, 1).assign(kOn);
    // 99 is a marker. With constituents off the count becomes 0 but the old entry stays, so
    // entries beyond N_ACTIVE mean nothing.
    m->con.ACTIVE_INDEX(1) = 99;
    zv::ACTIVE_LISTS(*m);
    EXPECT_EQ(m->con.N_ACTIVE, 0);
    EXPECT_EQ(m->con.ACTIVE_INDEX(1), 99);
    EXPECT_EQ(m->bnd.CIN_COUNT(1), 0);
    EXPECT_EQ(m->bnd.CTR_COUNT(1), 0);
    EXPECT_EQ(m->out.DERIVED_COUNT(1), 0);
    EXPECT_EQ(m->con.FLUX_SELECTED_COUNT(1), 0);
}

TEST(RunHeader, TitleLineElevenRecordsTheStart) {
    // The restart flag picks the verb. The date is month/day/year with the year cut to two digits,
    // so 2107 gives 07 and 2000 gives 00.
    const struct {
        bool restart;
        zv::LocalDateTime now;
        std::string text;
    } cases[] = {
        {false, {2026, 3, 3, 14, 5, 9}, "Model run at 14:05:09 on 03/03/26"},
        {true, {1999, 12, 31, 9, 0, 0}, "Model restarted at 09:00:00 on 12/31/99"},
        {false, {2000, 1, 9, 0, 0, 59}, "Model run at 00:00:59 on 01/09/00"},
        {false, {2107, 10, 10, 23, 59, 7}, "Model run at 23:59:07 on 10/10/07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Model m;
        zv::prepare_storage(m);
        m.run.TITLE_LINES.allocate(11);
        m.run.TITLE_LINES(10).assign("line ten");
        m.run.RESTART_IN = c.restart;
        zv::RUN_HEADER(m, c.now);
        std::string want = c.text;
        // str() returns the blanks at the end too, so the expected text is padded to the full 72
        // characters.
        want.resize(72, ' ');
        EXPECT_EQ(m.run.TITLE_LINES(11).str(), want);
        EXPECT_EQ(m.run.TITLE_LINES(10).trimmed(), "line ten");
        // The literal is split because C is a hex digit and would otherwise be read as part of the
        // \xF8 escape.
        EXPECT_EQ(m.out.TEMP_UNIT.str(), std::string("\xF8"
                                                     "C"));
        EXPECT_EQ(m.out.ESC_CHAR.str(), std::string(1, '\x1B'));
    }
}

}  // namespace
