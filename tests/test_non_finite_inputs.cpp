// Values that are not finite (NaN, Infinity and their other spellings), or
// that lie beyond what their field can hold, in the input files of a
// written deck: the run stops with the reader's message naming the file,
// the line and the columns, before the value can reach the state or the
// output files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "deck_writer.h"
#include "golden_files.h"
#include "input_file_writers.h"
#include "series_file_writers.h"
#include "temp_dir.h"

namespace zv {
namespace {

// The files of a small deck, with restart output at day 1.5 or restart
// input from that file.
test::DeckPlan deck_plan(bool restart_in) {
    test::DeckPlan plan;
    plan.NBRANCH = 2;
    plan.constituents = true;
    plan.set("RESTART_OUT_WORD", test::word(restart_in ? "OFF" : "ON"));
    plan.set("RESTART_DATE_COUNT", 1);
    plan.set("RESTART_DATES", {1}, 1.5);
    plan.set("RESTART_FREQ", {1}, 1.0);
    plan.set("RESTART_FILE_NAME", "rso1.opt");
    plan.set("RESTART_IN_WORD", test::word(restart_in ? "ON" : "OFF"));
    return plan;
}

void write_deck(const test::TempDir& dir, const test::DeckPlan& plan) {
    const test::Deck deck = test::build_control_deck(plan);
    deck.write_file(dir.file("zv_con.npt"));
    test::write_start_files_for_deck(deck, dir.path());
    test::write_series_files_for_deck(deck, dir.path(), plan.NLAYER - 1);
}

// Field `column` to `column` + 7 of line `line` of file `name` becomes
// `word`, right-justified.
void put_word(const test::TempDir& dir, const std::string& name, std::size_t line, std::size_t column,
              const std::string& word) {
    std::vector<std::string> lines = test::lines_of(dir.get(name));
    ASSERT_LE(line, lines.size()) << name;
    std::string& l = lines[line - 1];
    ASSERT_GE(l.size(), column + 7) << name << " line " << line << ": " << l;
    l.replace(column - 1, 8, std::string(8 - word.size(), ' ') + word);
    std::string text;
    for (const std::string& x : lines) text += x + "\n";
    dir.put(name, text);
}

// The run stops with a message that names the file, the line and the
// columns of the field.
void expect_refused(const test::TempDir& dir, const std::string& name, std::size_t line,
                    std::size_t column, const std::string& word) {
    std::string console;
    EXPECT_NE(test::run_zv(dir, console), 0) << console;
    const std::string where = "file \"" + name + "\", line " + std::to_string(line) + ", columns " +
                              std::to_string(column) + "-" + std::to_string(column + 7) +
                              ": expected a finite number";
    EXPECT_NE(console.find(where), std::string::npos) << where << "\nin:\n" << console;
    EXPECT_NE(console.find(word), std::string::npos) << console;
}

TEST(NonFiniteInputs, EveryInputFileRefusesThem) {
    const struct {
        const char* file;
        std::size_t line, column;
        const char* word;
    } cases[] = {
        {"bth_wb1.npt", 4, 9, "NaN"},        // a segment length
        {"bth_wb1.npt", 8, 1, "Infinity"},   // a surface elevation
        {"qin_br1.npt", 5, 9, "nan"},        // the inflow of the second record
        {"tin_br1.npt", 5, 9, "Infinity"},   // the inflow temperature of the second record
        {"met_wb1.npt", 6, 9, "-inf"},       // the air temperature of the last record
        {"met_wb1.npt", 4, 17, "NaN(1)"},    // the dew point of the first record
        {"qin_br2.npt", 4, 9, "1E999"},      // beyond the range of a double
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.word);
        test::TempDir dir;
        write_deck(dir, deck_plan(false));
        put_word(dir, c.file, c.line, c.column, c.word);
        expect_refused(dir, c.file, c.line, c.column, c.word);
    }
}

// Values the readers refuse although they are numbers: magnitudes beyond
// 1E15 in any fixed-layout field, and bathymetry and wind-sheltering values
// that no grid or wind can hold. Without the checks each ran into the
// unstable-surface report, which names no input file.
TEST(OutOfRangeInputs, TheReaderRefusesThemNamingFileLineAndColumns) {
    const struct {
        const char* file;
        std::size_t line, column;
        const char* word;
        const char* expected;
    } cases[] = {
        {"qin_br1.npt", 4, 9, "1.0E30", "expected a number of magnitude at most 1E15"},
        {"met_wb1.npt", 5, 25, "-1E16", "expected a number of magnitude at most 1E15"},
        {"bth_wb1.npt", 5, 9, "0.0", "expected a segment length from 1 to 1E6 m"},
        {"bth_wb1.npt", 4, 17, "2.0E6", "expected a segment length from 1 to 1E6 m"},
        {"bth_wb1.npt", 16, 9, "-1.0", "expected a friction coefficient of 0 or more"},
        {"bth_wb1.npt", 20, 25, "0.0", "expected a layer thickness from 0.01 to 1000 m"},
        {"bth_wb1.npt", 26, 33, "-20.0", "expected a width of 0 (no water) or from 0.01 to 1E6 m"},
        {"bth_wb1.npt", 26, 17, "1.0E-30", "expected a width of 0 (no water) or from 0.01 to 1E6 m"},
        {"wsc.npt", 5, 17, "-0.5", "expected a wind-sheltering coefficient of 0 or more"},
        {"met_wb1.npt", 4, 25, "-1.0", "expected a wind speed of 0 m/s or more"},
        {"met_wb1.npt", 5, 41, "-1.0", "expected a cloud cover of 0 or more"},
        {"met_wb1.npt", 4, 9, "-999.0", "expected a temperature above -273.15 and at most 1000 C"},
        {"met_wb1.npt", 5, 17, "99999.0", "expected a temperature above -273.15 and at most 1000 C"},
        {"tin_br1.npt", 5, 9, "-999.0", "expected a temperature above -273.15 and at most 1000 C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line) + " " + c.word);
        test::TempDir dir;
        write_deck(dir, deck_plan(false));
        put_word(dir, c.file, c.line, c.column, c.word);
        std::string console;
        EXPECT_NE(test::run_zv(dir, console), 0) << console;
        const std::string where = "file \"" + std::string(c.file) + "\", line " + std::to_string(c.line) +
                                  ", columns " + std::to_string(c.column) + "-" + std::to_string(c.column + 7) +
                                  ": " + c.expected;
        EXPECT_NE(console.find(where), std::string::npos) << where << "\nin:\n" << console;
    }
}

// The same values one step inside their ranges run to the normal end: the
// limits refuse no case they should take.
TEST(OutOfRangeInputs, ValuesAtTheLimitsAreTaken) {
    const struct {
        const char* file;
        std::size_t line, column;
        const char* word;
    } cases[] = {
        {"bth_wb1.npt", 16, 9, "0.0"},    // friction of a boundary segment
        {"bth_wb1.npt", 26, 33, "0.0"},   // a cell of no water
        {"wsc.npt", 5, 17, "0.0"},        // full shelter
        {"met_wb1.npt", 4, 25, "0.0"},    // calm
        {"met_wb1.npt", 5, 41, "0.0"},    // a clear sky
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line) + " " + c.word);
        test::TempDir dir;
        write_deck(dir, deck_plan(false));
        put_word(dir, c.file, c.line, c.column, c.word);
        std::string console;
        EXPECT_EQ(test::run_zv(dir, console), 0) << console;
        EXPECT_NE(console.find("Normal termination"), std::string::npos) << console;
    }
}

// The step limits of the control file that the time loop checks name the
// file as well as the record and the field.
TEST(OutOfRangeInputs, TheStepLimitsNameTheControlFile) {
    test::DeckPlan plan = deck_plan(false);
    plan.set("STEP_FRACTION", {1}, -0.5);
    test::TempDir dir;
    write_deck(dir, plan);
    std::string console;
    EXPECT_NE(test::run_zv(dir, console), 0) << console;
    EXPECT_NE(console.find("control file zv_con.npt, record R005: the safety fraction STEP_FRACTION of step "
                           "interval 1 is -0.5"),
              std::string::npos)
        << console;
}

// A meteorology file that begins after the run does: before its first
// record the first record holds. Its first two records, extrapolated back
// to the start, gave a wind speed below zero and NaN in every field.
TEST(OutOfRangeInputs, AnInputFileBeginningAfterTheStartHoldsItsFirstRecord) {
    test::TempDir dir;
    write_deck(dir, deck_plan(false));
    // The deck runs from day 1 to day 2; its records of days 1, 1.5 and 3
    // lose the first, and the wind rises from 1 m/s on day 1.5 to 5 m/s on
    // day 3, which extrapolated back to day 1 is -1/3 m/s.
    std::vector<std::string> lines = test::lines_of(dir.get("met_wb1.npt"));
    ASSERT_GE(lines.size(), 6u);
    ASSERT_EQ(lines[3].substr(0, 8), "      1.");
    ASSERT_EQ(lines[4].substr(0, 8), "     1.5");
    lines.erase(lines.begin() + 3);
    std::string text;
    for (const std::string& x : lines) text += x + "\n";
    dir.put("met_wb1.npt", text);
    put_word(dir, "met_wb1.npt", 4, 25, "1.0");
    put_word(dir, "met_wb1.npt", 5, 25, "5.0");
    std::string console;
    ASSERT_EQ(test::run_zv(dir, console), 0) << console;
    EXPECT_NE(console.find("Normal termination"), std::string::npos) << console;
    // No word NaN, Inf or Infinity (in any case) in any output file.
    int outputs = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".npt" || name == "zv_console.txt") continue;
        ++outputs;
        const std::string text = dir.get(name);
        std::string w;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const char ch = i < text.size() ? text[i] : ' ';
            if (std::isalpha(static_cast<unsigned char>(ch))) {
                w += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                continue;
            }
            EXPECT_TRUE(w != "nan" && w != "inf" && w != "infinity") << w << " in " << name;
            w.clear();
        }
    }
    EXPECT_GT(outputs, 0);
}

TEST(NonFiniteInputs, TheControlFileRefusesThem) {
    for (const char* word : {"NaN", "Infinity"}) {
        SCOPED_TRACE(word);
        test::TempDir dir;
        write_deck(dir, deck_plan(false));
        // END_DAY, columns 17-24 of the line after the heading of R001.
        const std::vector<std::string> lines = test::lines_of(dir.get("zv_con.npt"));
        std::size_t line = 0;
        while (line < lines.size() && lines[line].rfind("R001", 0) != 0) ++line;
        ASSERT_LT(line, lines.size());
        put_word(dir, "zv_con.npt", line + 2, 17, word);
        expect_refused(dir, "zv_con.npt", line + 2, 17, word);
    }
}

TEST(NonFiniteInputs, TheRestartFileRefusesThem) {
    test::TempDir dir;
    write_deck(dir, deck_plan(false));
    std::string console;
    ASSERT_EQ(test::run_zv(dir, console), 0) << console;
    ASSERT_TRUE(dir.exists("rso1.opt")) << console;
    const std::string restart = dir.get("rso1.opt");
    test::build_control_deck(deck_plan(true)).write_file(dir.file("zv_con.npt"));
    for (const char* word : {"NaN", "-Infinity"}) {
        SCOPED_TRACE(word);
        // The first value of the first line that begins with a real.
        std::vector<std::string> lines = test::lines_of(restart);
        std::size_t line = 0;
        const auto real_first = [](const std::string& l) {
            const std::size_t a = l.find_first_not_of(' ');
            return a != std::string::npos && l.substr(a, l.find(' ', a) - a).find('.') != std::string::npos;
        };
        while (line < lines.size() && !real_first(lines[line])) ++line;
        ASSERT_LT(line, lines.size());
        std::string& l = lines[line];
        const std::size_t first = l.find_first_not_of(' ');
        const std::size_t end = l.find(' ', first);
        l.replace(first, end - first, word);
        std::string text;
        for (const std::string& x : lines) text += x + "\n";
        dir.put("rso1.opt", text);
        EXPECT_NE(test::run_zv(dir, console), 0) << console;
        EXPECT_NE(console.find("rso1.opt"), std::string::npos) << console;
        EXPECT_NE(console.find("line " + std::to_string(line + 1) + ", columns "), std::string::npos)
            << console;
        EXPECT_NE(console.find("expected a finite number, found \"" + std::string(word) + "\""),
                  std::string::npos)
            << console;
    }
}

}  // namespace
}  // namespace zv
