// The name-and-unit file: the texts derived from constituent names, and the
// file read back from a written one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/core/fatal.h"
#include "driver/startup/graph_file.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace zv {
namespace {

// A 43-character name with `text` placed from column `col` (1-based).
Text<43> name_at(std::string_view text, std::size_t col) {
    std::string s(43, ' ');
    s.replace(col - 1, text.size(), text);
    return Text<43>(s);
}

struct NameCase {
    const char* what;
    Text<43> name;
    const char* short_name;
    const char* unit_text;
    const char* unit;
    const char* mass_tag;
};

// Each row worked out by hand from the columns of the name.
TEST(GraphNameTexts, ShortNameUnitTextUnitAndMassTag) {
    const NameCase cases[] = {
        {"mg/l", Text<43>("Dissolved oxygen, mg/l"), "Dissolved oxygen", "mg/l", "g/m^3", "g"},
        {"g/m^3", Text<43>("TDS, g/m^3"), "TDS", "g/m^3", "g", "g"},
        {"degrees C", Text<43>("Temperature, C"), "Temperature", "C", "C", ""},
        {"short name cut to 19", Text<43>("A very long constituent name, mg/l"),
         "A very long constit", "mg/l", "g/m^3", "g"},
        {"unit text cut to 6", Text<43>("Algae, mg/m^3 chl"), "Algae", "mg/m^3", "g/m^3", "g"},
        // No comma: blank short name, unit text from column 2 up to the
        // first pair of blanks ("racer" and one blank).
        {"no comma", Text<43>("Tracer  mg/l"), "", "racer", "r", ""},
        // Only the first comma counts.
        {"two commas", Text<43>("NH4, N, mg/l"), "NH4", "N, mg/", "N", ""},
        // A comma in column 1: the unit text skips one column after it.
        {"comma in column 1", Text<43>(",mg/l"), "", "g/l", "g", "g"},
        // The unit text needs no blank after the comma: column p + 1 is skipped.
        {"no blank after the comma", Text<43>("PO4,mg/l"), "PO4", "g/l", "g", "g"},
        // A comma in column 41: the unit text is column 43 alone.
        {"comma in column 41", name_at("Name, g", 37), "", "g", "g", ""},
        // Commas in columns 42 and 43 leave nothing of the name for the unit.
        {"comma in column 42", name_at("Silica,", 36), "", "", "", ""},
        {"comma in column 43", Text<43>(std::string(42, 'A') + ","), "AAAAAAAAAAAAAAAAAAA", "", "",
         ""},
        // No pair of blanks after the unit: the unit text is one character.
        {"no pair of blanks", Text<43>("Q, mg x y z a b c d e f g h i j k l m n o p"), "Q", "m",
         "m", ""},
    };
    for (const NameCase& c : cases) {
        const ConstituentNameTexts t = constituent_name_texts(c.name);
        EXPECT_EQ(t.unit_text.trimmed(), c.unit_text) << c.what;
        EXPECT_EQ(t.unit.trimmed(), c.unit) << c.what;
        EXPECT_EQ(t.mass_tag.trimmed(), c.mass_tag) << c.what;
        EXPECT_EQ(t.short_name.trimmed(), c.short_name) << c.what;
    }
}

// The short names of names that do not start in column 1 keep their
// leading blanks.
TEST(GraphNameTexts, ShortNameKeepsLeadingBlanks) {
    EXPECT_EQ(constituent_name_texts(name_at("Name, g", 37)).short_name.view(),
              std::string(19, ' '));
    EXPECT_EQ(constituent_name_texts(name_at("Silica,", 36)).short_name.view(),
              std::string(19, ' '));
    EXPECT_EQ(constituent_name_texts(name_at("Ab, mg/l", 3)).short_name.view(),
              "  Ab" + std::string(15, ' '));
}

class GraphFileRead : public ::testing::Test {
protected:
    void SetUp() override {
        m.dim.NWBODY = 1;
        m.dim.NBRANCH = 1;
        m.dim.NSEGMENT = 4;
        m.dim.NLAYER = 3;
        m.dim.NGENERIC = 2;
        m.dim.NALGAE = 1;
        m.dim.NDATEMAX = 1;
        prepare_storage(m);
        file = test::simple_graph_file(m.dim.NCONSTITUENT);
    }

    std::string fatal_message() {
        test::ScopedCurrentDir here(dir.path());
        try {
            READ_GRAPH_FILE(m);
        } catch (const FatalError& e) {
            return e.what();
        }
        ADD_FAILURE() << "the run went on";
        return {};
    }

    test::TempDir dir;
    Model m;
    test::GraphFile file;
};

TEST_F(GraphFileRead, NamesMultipliersAndCodesBack) {
    file.constituents[1].name = std::string(42, 'A') + ",";
    file.trailing_lines = {"never read", "1 2 3 x"};
    test::write_graph_file(dir.file("graph.npt"), file);
    {
        test::ScopedCurrentDir here(dir.path());
        READ_GRAPH_FILE(m);
    }
    EXPECT_FALSE(m.units.is_open(m.out.GRAPH_UNIT));

    const int nc = m.dim.NCONSTITUENT;
    ASSERT_EQ(static_cast<int>(file.constituents.size()), nc);
    for (int c = 1; c <= nc; ++c) {
        const test::GraphEntry& e = file.constituents[c - 1];
        EXPECT_EQ(m.con.CONST_NAME(c).trimmed(), e.name) << c;
        EXPECT_EQ(m.con.CONST_MULTIPLIER(c), 0.5 * c) << c;
        EXPECT_EQ(m.con.CONST_GRAPH_VALUE_2(c), c) << c;
        EXPECT_EQ(m.con.CONST_GRAPH_VALUE_3(c), -c) << c;
        EXPECT_EQ(m.con.CONST_GRAPH_WORD(c), "      ON") << c;
    }
    // Derived texts of the names written: "Constituent c, <unit>".
    EXPECT_EQ(m.con.CONST_SHORT_NAME(1).trimmed(), "Constituent 1");
    EXPECT_EQ(m.con.CONST_UNIT_TEXT(1).trimmed(), "g/m^3");
    EXPECT_EQ(m.con.CONST_UNIT(1).trimmed(), "g");
    EXPECT_EQ(m.con.CONST_MASS_TAG(1).trimmed(), "g");
    EXPECT_EQ(m.con.CONST_SHORT_NAME(2).view(), std::string(19, 'A'));
    EXPECT_TRUE(m.con.CONST_UNIT_TEXT(2).blank());
    EXPECT_TRUE(m.con.CONST_UNIT(2).blank());
    EXPECT_TRUE(m.con.CONST_MASS_TAG(2).blank());
    EXPECT_EQ(m.con.CONST_UNIT_TEXT(3).trimmed(), "mg/l");
    EXPECT_EQ(m.con.CONST_UNIT(3).trimmed(), "g/m^3");
    EXPECT_EQ(m.con.CONST_UNIT(2 + 4).trimmed(), "C");
    EXPECT_TRUE(m.con.CONST_MASS_TAG(2 + 4).blank());

    for (int q = 1; q <= NHYDROOUT; ++q) {
        EXPECT_EQ(m.out.HYDRO_NAME(q).trimmed(), file.hydro[q - 1].name) << q;
        // Written with 0 to 2 leading blanks, stored left-justified.
        EXPECT_EQ(m.out.HYDRO_CODE(q), "(F" + std::to_string(q) + ".2)") << q;
        EXPECT_EQ(m.out.HYDRO_GRAPH_VALUE_1(q), q);
        EXPECT_EQ(m.out.HYDRO_GRAPH_VALUE_2(q), 2.0 * q);
        EXPECT_EQ(m.out.HYDRO_GRAPH_WORD(q), "     OFF");
    }
    for (int d = 1; d <= NDERIVED; ++d) {
        EXPECT_EQ(m.con.DERIVED_NAME(d).trimmed(), file.derived[d - 1].name) << d;
        EXPECT_EQ(m.con.DERIVED_MULTIPLIER(d), 0.25 * d) << d;
        EXPECT_EQ(m.con.DERIVED_GRAPH_VALUE_3(d), 3.0 * d) << d;
    }
}

TEST_F(GraphFileRead, AShortFileEndsTheRunAtItsPart) {
    file.derived.pop_back();
    test::write_graph_file(dir.file("graph.npt"), file);
    const std::string msg = fatal_message();
    EXPECT_NE(msg.find("derived constituent names"), std::string::npos) << msg;
    EXPECT_NE(msg.find("graph.npt"), std::string::npos) << msg;
}

TEST_F(GraphFileRead, AnUnreadableRealEndsTheRunAtItsLine) {
    test::write_graph_file(dir.file("graph.npt"), file);
    std::string text = dir.get("graph.npt");
    // Line 5 is the second constituent; its multiplier stands in columns 46-53.
    std::size_t pos = 0;
    for (int line = 1; line < 5; ++line) pos = text.find('\n', pos) + 1;
    text[pos + 50] = 'z';
    dir.put("graph.npt", text);
    const std::string msg = fatal_message();
    EXPECT_NE(msg.find("constituent names"), std::string::npos) << msg;
    EXPECT_NE(msg.find("line 5"), std::string::npos) << msg;
}

TEST_F(GraphFileRead, AMissingFileEndsTheRun) {
    const std::string msg = fatal_message();
    EXPECT_NE(msg.find("graph.npt"), std::string::npos) << msg;
}

}  // namespace
}  // namespace zv
