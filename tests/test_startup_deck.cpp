// zv on written decks: the start-up reads every file it needs, the time
// loop runs to the end day and the run ends normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "deck_writer.h"
#include "input_file_writers.h"
#include "series_file_writers.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

struct StartupCase {
    const char* what;
    int nwbody;
    int nbranch;
    bool constituents;
};

// The default deck chains the main branches of consecutive waterbodies
// (upstream field of one = last segment of the other and back), which is a
// head between waterbodies; these cases give every main branch flow ends.
void unchain_waterbodies(DeckPlan& plan) {
    const int per_wb = plan.NBRANCH / plan.NWBODY, extra = plan.NBRANCH % plan.NWBODY;
    int first = 1;
    for (int w = 1; w <= plan.NWBODY; ++w) {
        if (w > 1) plan.set("BR_UP_HEAD_SEG", {first}, 0);
        if (w < plan.NWBODY) plan.set("BR_DOWN_HEAD_SEG", {first}, 0);
        first += per_wb + (w <= extra ? 1 : 0);
    }
}

class StartupOnWrittenDeck : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupOnWrittenDeck, RunsToNormalTermination) {
    const StartupCase& c = GetParam();
    DeckPlan plan;
    plan.NWBODY = c.nwbody;
    plan.NBRANCH = c.nbranch;
    plan.constituents = c.constituents;
    unchain_waterbodies(plan);
    const Deck deck = build_control_deck(plan);
    TempDir dir;
    deck.write_file(dir.file("zv_con.npt"));
    write_start_files_for_deck(deck, dir.path());
    write_series_files_for_deck(deck, dir.path(), plan.NLAYER - 1);
    std::string console;
    const int status = run_zv(dir, console);
    EXPECT_EQ(status, 0) << console;
    EXPECT_NE(console.find("Normal termination"), std::string::npos) << console;
    EXPECT_FALSE(dir.exists("zv.err"));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupOnWrittenDeck,
                         ::testing::Values(StartupCase{"one", 1, 1, false},
                                           StartupCase{"two_branches", 1, 2, true},
                                           StartupCase{"three_wb", 3, 4, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Waterbodies joined by a chain link, an internal head at either end, or a
// side branch of one joined to a branch of the other run to the end; a head
// that names a segment outside every active range stops at start-up.
TEST(StartupOnWrittenDeck, HeadsBetweenWaterbodiesRunUnlessTheHeadSegmentIsInNoBranch) {
    // Two waterbodies of one branch each: branch 1 is segments 2..5,
    // branch 2 segments 8..11.
    const struct {
        const char* what;
        int uhs1, dhs1, uhs2, dhs2;
        const char* message;  // part of it, or "Normal termination"
    } cases[] = {
        {"chain link", 0, 8, 5, 0, "Normal termination"},
        {"upstream internal head", 0, 0, 4, 0, "Normal termination"},
        {"side branch into the other waterbody", 0, 0, 0, 3, "Normal termination"},
        {"head in a boundary segment", 0, 0, 0, 6, "R007, branch 2: downstream head segment 6 lies in no branch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeckPlan plan;
        plan.NWBODY = 2;
        plan.NBRANCH = 2;
        plan.set("BR_UP_HEAD_SEG", {1}, c.uhs1);
        plan.set("BR_DOWN_HEAD_SEG", {1}, c.dhs1);
        plan.set("BR_UP_HEAD_SEG", {2}, c.uhs2);
        plan.set("BR_DOWN_HEAD_SEG", {2}, c.dhs2);
        const Deck deck = build_control_deck(plan);
        TempDir dir;
        deck.write_file(dir.file("zv_con.npt"));
        write_start_files_for_deck(deck, dir.path());
        write_series_files_for_deck(deck, dir.path(), plan.NLAYER - 1);
        std::string console;
        const int status = run_zv(dir, console);
        const bool runs = std::string(c.message) == "Normal termination";
        EXPECT_EQ(status == 0, runs) << console;
        EXPECT_NE(console.find(c.message), std::string::npos) << console;
    }
}

// Every kind of time-varying input switched on: tributaries, withdrawals,
// a gate with its series, precipitation, distributed tributaries, the
// waterbody coefficient series, given short-wave radiation and an external
// head at the downstream end.
TEST(StartupOnWrittenDeck, EveryInputKindIsOpenedAndTheRunEndsNormally) {
    DeckPlan plan;
    plan.NBRANCH = 2;
    plan.NTRIBUTARY = 2;
    plan.NWITHDRAWAL = 1;
    plan.NFAMG = 1;
    plan.constituents = true;
    plan.set_all("PRECIPITATION_WORD", word("ON"));
    plan.set_all("DTRIB_WORD", word("ON"));
    plan.set_all("WB_SERIES_WORD", word("ON"));
    plan.set_all("RADIATION_WORD", word("ON"));
    plan.set("BR_DOWN_HEAD_SEG", {2}, -1);
    // The gate passes water in the step: a small free orifice over a sill at
    // the bottom (Q = 0.2 B h^0.5), without a submerged or weir law.
    plan.set("CR038_3", {1}, 101.0);
    plan.set("CR038_4", {1}, 0.2);
    plan.set("CR038_5", {1}, 0.5);
    plan.set("CR038_6", {1}, 1.0);
    plan.set("CR038_7", {1}, 0.0);
    plan.set("CR039_1", {1}, 0.0);
    const Deck deck = build_control_deck(plan);
    TempDir dir;
    deck.write_file(dir.file("zv_con.npt"));
    write_start_files_for_deck(deck, dir.path());
    write_series_files_for_deck(deck, dir.path(), plan.NLAYER - 1);
    std::string console;
    const int status = run_zv(dir, console);
    EXPECT_EQ(status, 0) << console << dir.get("zv.err") << dir.get("zv.wrn");
    EXPECT_NE(console.find("Normal termination"), std::string::npos) << console;

    // Each of these files is opened: without it the run stops naming it.
    for (const char* name : {"gate.npt", "pre_br1.npt", "qdt_br2.npt", "qtr_tr2.npt", "qwd.npt",
                             "edh_br2.npt", "wbs_wb1.npt", "met_wb1.npt"}) {
        TempDir without;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename() != name)
                std::filesystem::copy_file(e.path(), without.path() / e.path().filename());
        const int missing_status = run_zv(without, console);
        EXPECT_NE(missing_status, 0) << name;
        EXPECT_NE(console.find(name), std::string::npos) << name << ": " << console;
    }
}

}  // namespace
}  // namespace zv::test
