// The check before each output: a state that is not finite is never
// written; the run stops naming the quantity, the cell, the day and the
// iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "driver/core/fatal.h"
#include "driver/outputs/run_end.h"
#include "driver/step/finite_state_check.h"
#include "driver/step/time_loop.h"
#include "input_file_writers.h"
#include "quality_decks.h"
#include "temp_dir.h"

namespace {

using zv::Model;
using zv::test::TempDir;

// A quiet NaN raises no trap when it is stored or computed with, so a stop in these tests has to
// come from the check and not from the arithmetic.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

zv::test::StillWaterPlan still_basin_with_a_tracer() {
    zv::test::StillWaterPlan plan;
    plan.shape = zv::test::small_quality_basin();
    plan.run = {.days = 0.1, .step_max = 60.0, .vector_interval = 1.0};
    zv::test::DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    // The tracer's index is worked out from q itself, so the switch and the number of generic
    // groups are set before this call.
    q.active = {{zv::test::quality_index(q).IDX_GEN_LAST, 2.0, false, 0.0}};
    return plan;
}

// A file that cannot be opened gives an empty string and no error. The tests on zv.err still fail
// then, because the search for the message prefix returns npos and not 0.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether any file of the folder but zv.err holds the word NaN or Inf.
bool some_output_holds_a_non_finite_word(const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        // zv.err has to be left out because its message spells the value itself, as in "NaN in
        // layer". Files ending in .npt are passed over as well.
        if (e.path().filename() == "zv.err" || e.path().extension() == ".npt") continue;
        std::string text = read_file(e.path());
        // The cast matters: tolower is undefined for a negative char, which a byte above 127 can
        // be.
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::istringstream words(text);
        // Whole words between white space are compared, so text such as "inflow" does not count as
        // "inf".
        for (std::string w; words >> w;)
            if (w == "nan" || w == "inf" || w == "-nan" || w == "-inf" || w == "infinity") return true;
    }
    return false;
}

TEST(FiniteState, AValueThatIsNotFiniteInAnActiveCellStopsTheRunNamingIt) {
    // The lambdas capture nothing and so convert to plain function pointers. A null quantity skips
    // the test of the name in the message.
    const struct {
        const char* what;
        void (*place)(Model&, std::int32_t k, std::int32_t i);
        const char* quantity;
        const char* value;
    } cases[] = {
        {"NaN tracer", [](Model& m, std::int32_t k, std::int32_t i) { m.con.CONC(k, i, m.idx.IDX_GEN_LAST) = kNaN; },
         nullptr, "NaN"},
        {"cold infinite temperature", [](Model& m, std::int32_t k, std::int32_t i) { m.heat.T2(k, i) = -kInf; },
         "temperature", "-Infinity"},
        {"hot infinite temperature", [](Model& m, std::int32_t k, std::int32_t i) { m.heat.T2(k, i) = kInf; },
         "temperature", "+Infinity"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        zv::test::write_still_water_deck(dir.path(), still_basin_with_a_tracer());
        auto m = zv::test::start_quality_model(dir.path());
        const std::int32_t kt = m->grid.KTWB(1);
        // One layer below the surface, so a check that read the surface layer alone would miss it.
        // The same layer and segment must come back in the message.
        c.place(*m, kt + 1, 4);
        try {
            zv::require_finite_state(*m);
            // Reached when nothing was thrown. ADD_FAILURE records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": the run went on";
        } catch (const zv::FatalError& e) {
            EXPECT_EQ(std::string(e.what()), zv::kAbnormalTermination) << c.what;
            EXPECT_EQ(e.status(), 1) << c.what;
        }
        m->units.flush_all();
        const std::string err = read_file(dir.path() / "zv.err");
        // With start position 0, rfind can match at the very beginning only: 0 means that the file
        // starts with the message.
        EXPECT_EQ(err.rfind("Non-finite state on day ", 0), 0u) << err;
        if (c.quantity) {
            EXPECT_NE(err.find(std::string(": ") + c.quantity + " "), std::string::npos) << err;
        }
        // The pattern ends before the iteration number, which is left open. With kt = 2 a NaN must
        // read " NaN in layer 3 of segment 4 at iteration ".
        EXPECT_NE(err.find(std::string(" ") + c.value + " in layer " + std::to_string(kt + 1) +
                           " of segment 4 at iteration "),
                  std::string::npos)
            << c.what << ": " << err;
    }
}

TEST(FiniteState, CellsOutsideTheActiveGridAreNotRead) {
    TempDir dir;
    zv::test::write_still_water_deck(dir.path(), still_basin_with_a_tracer());
    auto m = zv::test::start_quality_model(dir.path());
    const zv::Grid& g = m->grid;
    const std::int32_t gen = m->idx.IDX_GEN_LAST;
    // Above the surface layer, below the bed and in the boundary segments.
    for (std::int32_t i = 1; i <= m->dim.NSEGMENT; ++i)
        for (std::int32_t k = 1; k <= m->dim.NLAYER; ++k) {
            // The active cells run from CUS to the last segment of the branch and from the surface
            // layer down to each segment's own bottom layer. Every other cell gets a NaN.
            const bool active = i >= g.CUS(1) && i <= g.BR_LAST_SEG(1) && k >= g.KTWB(1) && k <= g.BOTTOM_LAYER(i);
            if (!active) {
                m->con.CONC(k, i, gen) = kNaN;
                m->heat.T2(k, i) = kNaN;
            }
        }
    // The outputs that follow read the current indices: the check leaves them.
    m->run.CUR_WB = 7;
    // The three marks differ from one another, so an index that the check overwrites or swaps
    // shows up below.
    m->run.CUR_BR = 5;
    m->run.I_FIRST = 9;
    EXPECT_NO_THROW(zv::require_finite_state(*m));
    EXPECT_EQ(m->run.CUR_WB, 7);
    EXPECT_EQ(m->run.CUR_BR, 5);
    EXPECT_EQ(m->run.I_FIRST, 9);
}

// In the running model: a tracer made NaN in one cell spreads by the
// transport; the run stops before the next output with the state that is
// not finite, and no output file holds a NaN.
TEST(FiniteState, TheRunStopsBeforeAnOutputWouldPrintIt) {
    TempDir dir;
    zv::test::write_still_water_deck(dir.path(), still_basin_with_a_tracer());
    auto m = zv::test::start_quality_model(dir.path());
    zv::test::ScopedCurrentDir here(dir.path());
    const std::int32_t gen = m->idx.IDX_GEN_LAST, kt = m->grid.KTWB(1);
    for (int n = 0; n < 3; ++n) zv::time_step(*m);
    // All three arrays take the NaN, so the cell holds it whichever of them the next step starts
    // from.
    m->con.CONC(kt, 3, gen) = m->con.CONC_A(kt, 3, gen) = m->con.CONC_B(kt, 3, gen) = kNaN;
    bool stopped = false;
    // The loop also ends when the run finishes normally; stopped then stays false and the test
    // fails instead of hanging.
    try {
        while (!m->run.RUN_FINISHED) zv::time_step(*m);
    } catch (const zv::FatalError& e) {
        stopped = true;
        EXPECT_EQ(e.status(), 1);
    }
    EXPECT_TRUE(stopped);
    // Flushed before the folder is scanned, since text still in a buffer would escape the search.
    m->units.flush_all();
    // Layer and segment are not compared here: the NaN has spread, so the cell named need not be
    // the one that was set.
    EXPECT_EQ(read_file(dir.path() / "zv.err").rfind("Non-finite state on day ", 0), 0u);
    EXPECT_FALSE(some_output_holds_a_non_finite_word(dir.path()));
}

}  // namespace
