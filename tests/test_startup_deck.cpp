// zv on written decks: the start-up reads every file it needs, the time
// loop runs to the end day and the run ends normally.
#include <gtest/gtest.h>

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

class StartupOnWrittenDeck : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupOnWrittenDeck, RunsToNormalTermination) {
    const StartupCase& c = GetParam();
    DeckSpec spec;
    spec.NWBODY = c.nwbody;
    spec.NBRANCH = c.nbranch;
    spec.constituents = c.constituents;
    const Deck deck = build_control_deck(spec);
    TempDir dir;
    deck.write_file(dir.file("zv_con.npt"));
    write_start_files_for_deck(deck, dir.path());
    write_series_files_for_deck(deck, dir.path(), spec.NLAYER - 1);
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

}  // namespace
}  // namespace zv::test
