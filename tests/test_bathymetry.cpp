// Bathymetry files: values back from written files, the lines each section
// takes, fields that touch, and the ends of the run on bad files and bad
// segment ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "deck_writer.h"
#include "driver/core/fatal.h"
#include "driver/startup/bathymetry.h"
#include "driver/startup/graph_file.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace zv {
namespace {

using test::BathymetryFile;
using test::CellStyle;

// Checks that READ_BATHYMETRY puts each number of a bathymetry file into the right segment, layer
// and waterbody, and ends the run with a telling message on bad input. The fixture builds one
// model and two file names; write_files fills those files and keeps their contents in files,
// against which expect_values_back compares the model after a read. Tests of bad input spoil one
// line, file or range after write_files and look for words in the text from fatal_message. The
// last two tests build their own models, for a range that fills the storage and for a full control
// deck. The value below marks storage that no file may write; none of the written values equals
// it.
constexpr double kUntouched = 777.0;

// Two waterbodies on 20 segments with 12 layers: waterbody 1 has branches 1
// (segments 2-5) and 2 (7-10), so its file covers 1..11; waterbody 2 has
// branch 3 (14-17) and covers 13..18. Segments 12, 19 and 20 belong to no
// file.
class Bathymetry : public ::testing::Test {
protected:
    void SetUp() override {
        m.dim.NWBODY = 2;
        m.dim.NBRANCH = 3;
        m.dim.NSEGMENT = 20;
        m.dim.NLAYER = 12;
        m.dim.NDATEMAX = 1;
        // The dimensions must be set before this call, and the grid arrays are filled only after
        // it.
        prepare_storage(m);
        const int wb_first[] = {1, 3}, wb_last[] = {2, 3};
        // Indexed by branch, these give the ranges through WB_FIRST_BRANCH and WB_LAST_BRANCH:
        // waterbody 1 runs from 2 - 1 = 1 to 10 + 1 = 11, waterbody 2 from 14 - 1 = 13 to 17 + 1 =
        // 18.
        const int br_first[] = {2, 7, 14}, br_last[] = {5, 10, 17};
        for (int w = 1; w <= 2; ++w) {
            m.grid.WB_FIRST_BRANCH(w) = wb_first[w - 1];
            m.grid.WB_LAST_BRANCH(w) = wb_last[w - 1];
            const std::string path = dir.file("bth_wb" + std::to_string(w) + ".npt");
            // BATHYMETRY_FILE holds 72 characters. A longer temporary path stops the test here
            // instead of showing up later as a file that cannot be found.
            ASSERT_LE(path.size(), 72u);
            m.bnd.BATHYMETRY_FILE(w).assign(path);
        }
        for (int b = 1; b <= 3; ++b) {
            m.grid.BR_FIRST_SEG(b) = br_first[b - 1];
            m.grid.BR_LAST_SEG(b) = br_last[b - 1];
        }
        // Filling happens after the storage exists and before any read, so a segment that still
        // holds the marker was not written. LAYER_THICKNESS needs no marker because both of its
        // waterbodies have a file.
        m.grid.SEG_LENGTH.fill(kUntouched);
        m.hyd.ELWS.fill(kUntouched);
        m.grid.SEG_ORIENTATION.fill(kUntouched);
        m.grid.SEG_FRICTION.fill(kUntouched);
        m.grid.CELL_WIDTH.fill(kUntouched);
    }

    // Values that fill all eight columns of their field as written with
    // CellStyle::Filled, distinct per waterbody, segment and layer.
    static BathymetryFile file_for(int w, int segments, int layers, CellStyle style) {
        // All values are sums of binary fractions that their decimal text can hold in full, such
        // as 1.015625 = 1 + 1/64. That is what lets expect_values_back compare with EXPECT_EQ and
        // no tolerance; a step like 0.1 would break this.
        BathymetryFile f;
        f.style = style;
        f.title = "Waterbody " + std::to_string(w) + " 1.0 2.0 / 'x', 3*4";
        for (int i = 1; i <= segments; ++i) {
            f.seg_length.push_back(1234.125 + 1000.0 * w + i);  // "2235.125"
            f.elws.push_back(-123.25 - 10.0 * w - i);           // "-134.250"
            f.orientation.push_back(0.015625 * i + w);          // "1.015625"
            f.friction.push_back(1234567.0 + 10.0 * w + i);     // "1234577."
            std::vector<double> widths;
            for (int k = 1; k <= layers; ++k) widths.push_back(1000.0 + 9.5 * k + 100.0 * i + 0.25 * w);  // "1109.750"
            f.widths.push_back(widths);
        }
        for (int k = 1; k <= layers; ++k) f.layer_thickness.push_back(0.125 * k + w);
        return f;
    }

    void write_files(CellStyle style) {
        // The segment counts must match the ranges from SetUp: 11 for segments 1..11 and 6 for
        // 13..18. The contents are made anew on each call, so a test changes files only after
        // calling this.
        files = {file_for(1, 11, 12, style), file_for(2, 6, 12, style)};
        for (int w = 1; w <= 2; ++w)
            test::write_bathymetry_file(dir.file("bth_wb" + std::to_string(w) + ".npt"),
                                        files[w - 1]);
    }

    void expect_values_back() {
        // First segment of each file's range. Entry n of a file belongs to segment first + n, so
        // in waterbody 2 entry 0 is segment 13 and entry 5 is segment 18.
        const int first[] = {1, 13};
        for (int w = 1; w <= 2; ++w) {
            const BathymetryFile& f = files[w - 1];
            for (std::size_t n = 0; n < f.seg_length.size(); ++n) {
                const int i = first[w - 1] + static_cast<int>(n);
                EXPECT_EQ(m.grid.SEG_LENGTH(i), f.seg_length[n]) << "segment " << i;
                EXPECT_EQ(m.hyd.ELWS(i), f.elws[n]) << "segment " << i;
                EXPECT_EQ(m.grid.SEG_ORIENTATION(i), f.orientation[n]) << "segment " << i;
                EXPECT_EQ(m.grid.SEG_FRICTION(i), f.friction[n]) << "segment " << i;
                for (int k = 1; k <= 12; ++k)
                    EXPECT_EQ(m.grid.CELL_WIDTH(k, i), f.widths[n][k - 1])
                        << "layer " << k << ", segment " << i;
            }
            for (int k = 1; k <= 12; ++k)
                EXPECT_EQ(m.grid.LAYER_THICKNESS(k, w), f.layer_thickness[k - 1]);
        }
        // Segment 12 lies between the two ranges and 19 just past the second, so a read that runs
        // one segment too far shows up here.
        for (int i : {12, 19, 20}) {
            EXPECT_EQ(m.grid.SEG_LENGTH(i), kUntouched) << "segment " << i;
            EXPECT_EQ(m.hyd.ELWS(i), kUntouched) << "segment " << i;
            EXPECT_EQ(m.grid.SEG_ORIENTATION(i), kUntouched) << "segment " << i;
            EXPECT_EQ(m.grid.SEG_FRICTION(i), kUntouched) << "segment " << i;
            EXPECT_EQ(m.grid.CELL_WIDTH(1, i), kUntouched) << "segment " << i;
        }
    }

    std::string fatal_message() {
        try {
            READ_BATHYMETRY(m);
        } catch (const FatalError& e) {
            return e.what();
        }
        // Reached only when the read returns normally. The empty text then also fails the caller's
        // searches, since find gives npos for it.
        ADD_FAILURE() << "the run went on";
        return {};
    }

    // Members are destroyed in reverse order, so the model and its units go before the directory
    // object.
    test::TempDir dir;
    Model m;
    std::vector<BathymetryFile> files;
};

TEST_F(Bathymetry, TouchingFieldsAreCutByColumn) {
    write_files(CellStyle::Filled);
    // Every data line of the file is made of cells without a blank between them.
    const std::vector<std::string> lines = test::bathymetry_lines(files[0]);
    // Index 3 follows the title and two skipped lines. It holds ten cells of eight columns, so the
    // eleventh segment length starts the next line. Split at blanks, the line would be one
    // unreadable word.
    EXPECT_EQ(lines[3],
              "2235.1252236.1252237.1252238.1252239.1252240.1252241.1252242.125"
              "2243.1252244.125");
    READ_BATHYMETRY(m);
    expect_values_back();
    // A finished read leaves neither waterbody's input unit open.
    EXPECT_FALSE(m.units.is_open(m.out.WB_INPUT_UNITS(1)));
    EXPECT_FALSE(m.units.is_open(m.out.WB_INPUT_UNITS(2)));
}

TEST_F(Bathymetry, BlankSeparatedFieldsReadTheSame) {
    write_files(CellStyle::Short);
    READ_BATHYMETRY(m);
    expect_values_back();
}

// Twelve layers: every width record is two skipped lines, ten values and
// two values. A file one line short stops at the last width record; the
// line count of a whole file is 1 + 4 (2 + 2) + (2 + 2) + 11 (2 + 2).
TEST_F(Bathymetry, EachSectionTakesTwoSkippedLinesAndItsDataLines) {
    write_files(CellStyle::Filled);
    std::vector<std::string> lines = test::bathymetry_lines(files[0]);
    // Both 11 segments and 12 layers need two data lines at ten values a line, so every section
    // takes four lines: 1 + 16 + 4 + 44 = 65.
    ASSERT_EQ(lines.size(), 1u + 4u * 4u + 4u + 11u * 4u);
    // The dropped line holds layers 11 and 12 of segment 11, so the file ends halfway through a
    // record.
    lines.pop_back();
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    dir.put("bth_wb1.npt", text);
    const std::string msg = fatal_message();
    EXPECT_NE(msg.find("cell widths of segment 11"), std::string::npos) << msg;
    EXPECT_NE(msg.find("bth_wb1.npt"), std::string::npos) << msg;
    EXPECT_NE(msg.find("end of file"), std::string::npos) << msg;
}

TEST_F(Bathymetry, TheTitleLineIsIgnoredWhateverItHolds) {
    const std::vector<std::string> titles = {"",
                                             "1 2 3 4 5",
                                             "/",
                                             "'an unclosed quote, 1.5",
                                             "3*4 , , 5",
                                             std::string(200, 'x'),
                                             "-1.0e10 T F .true."};
    // write_files comes first in each pass because it resets files, which would undo the title.
    // Only file 1 is then written again with the new title.
    for (const std::string& title : titles) {
        write_files(CellStyle::Filled);
        files[0].title = title;
        test::write_bathymetry_file(dir.file("bth_wb1.npt"), files[0]);
        READ_BATHYMETRY(m);
        expect_values_back();
    }
}

TEST_F(Bathymetry, AMissingFileEndsTheRunNamingIt) {
    write_files(CellStyle::Filled);
    // The file of waterbody 1 stays valid, so the message has to name the second file and not
    // simply the first one opened.
    std::filesystem::remove(dir.file("bth_wb2.npt"));
    const std::string msg = fatal_message();
    EXPECT_NE(msg.find("bth_wb2.npt"), std::string::npos) << msg;
}

TEST_F(Bathymetry, AFieldThatIsNoNumberEndsTheRunNamingSectionAndLine) {
    write_files(CellStyle::Filled);
    std::vector<std::string> lines = test::bathymetry_lines(files[1]);
    // Line 16 is the first data line of the layer thicknesses of waterbody 2:
    // 1 title + 4 x (2 + 1) segment sections + 2 skipped lines before it.
    ASSERT_EQ(lines[13], "Layer thicknesses");
    lines[15][3] = 'x';
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    dir.put("bth_wb2.npt", text);
    const std::string msg = fatal_message();
    EXPECT_NE(msg.find("layer thicknesses"), std::string::npos) << msg;
    EXPECT_NE(msg.find("waterbody 2"), std::string::npos) << msg;
    EXPECT_NE(msg.find("line 16"), std::string::npos) << msg;
}

// Segment ranges that reach outside the segment storage end the run before
// a value is stored, naming the control-file field.
TEST_F(Bathymetry, ARangeOutsideTheSegmentsEndsTheRun) {
    write_files(CellStyle::Filled);
    struct Case {
        const char* field;
        // Returns a reference into the model, so the loop can save, spoil and restore the field
        // through one pointer. The lambdas below capture nothing, which is what lets them convert
        // to it.
        std::int32_t& (*target)(Model&);
        std::int32_t bad;
    };
    // Each bad value is just one step out of range: first segment 1 would start the range at 0,
    // last segment 20 would end it at 21 of 20, branch 4 exceeds NBRANCH = 3, and branch 0 lies
    // below 1.
    const Case cases[] = {
        {"BR_FIRST_SEG", [](Model& x) -> std::int32_t& { return x.grid.BR_FIRST_SEG(1); }, 1},
        {"BR_LAST_SEG", [](Model& x) -> std::int32_t& { return x.grid.BR_LAST_SEG(3); }, 20},
        {"WB_LAST_BRANCH", [](Model& x) -> std::int32_t& { return x.grid.WB_LAST_BRANCH(2); }, 4},
        {"WB_FIRST_BRANCH", [](Model& x) -> std::int32_t& { return x.grid.WB_FIRST_BRANCH(1); }, 0},
    };
    for (const Case& c : cases) {
        std::int32_t& field = c.target(m);
        const std::int32_t good = field;
        field = c.bad;
        const std::string msg = fatal_message();
        EXPECT_NE(msg.find(c.field), std::string::npos) << msg;
        EXPECT_NE(msg.find("zv_con.npt"), std::string::npos) << msg;
        // Restoring the field keeps each case to a single fault, and closing the units keeps
        // anything a failed read left open from reaching the next case. The full read after the
        // loop shows that the model is usable again.
        field = good;
        m.units.close_all();
    }
    READ_BATHYMETRY(m);
    expect_values_back();
}

// One branch of 20 segments (2 to 21) on 22 segments: the file covers 1..22
// and holds 22 width records.
TEST(BathymetryRange, CoversTheBranchesAndBothBoundarySegments) {
    // The range ends at 21 + 1 = 22, exactly NSEGMENT, so the largest range the storage can hold
    // must still be accepted.
    Model m;
    m.dim.NWBODY = 1;
    m.dim.NBRANCH = 1;
    m.dim.NSEGMENT = 22;
    m.dim.NLAYER = 12;
    m.dim.NDATEMAX = 1;
    prepare_storage(m);
    m.grid.WB_FIRST_BRANCH(1) = 1;
    m.grid.WB_LAST_BRANCH(1) = 1;
    m.grid.BR_FIRST_SEG(1) = 2;
    m.grid.BR_LAST_SEG(1) = 21;
    const BathymetryRange r = bathymetry_range(m, 1);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.last, 22);
    EXPECT_EQ(r.count(), 22);

    test::TempDir dir;
    const test::BathymetryFile f = test::simple_bathymetry(22, 12);
    test::write_bathymetry_file(dir.file("bth.npt"), f);
    m.bnd.BATHYMETRY_FILE(1).assign(dir.file("bth.npt"));
    READ_BATHYMETRY(m);
    // File contents count from 0, so segment 22 and layer 12 are widths[21][11]. These are the
    // last values of the last record, which come out wrong if any earlier record takes a wrong
    // number of lines.
    EXPECT_EQ(m.grid.CELL_WIDTH(12, 22), f.widths[21][11]);
    EXPECT_EQ(m.grid.CELL_WIDTH(11, 22), f.widths[21][10]);
    EXPECT_EQ(m.grid.SEG_LENGTH(22), f.seg_length[21]);
}

// The start files written for a control deck: each waterbody's bathymetry
// over the deck's segment range and "graph.npt" for its constituents, read
// back with the deck's counts and branch records.
TEST(StartFilesForDeck, ReadBackWithTheDecksGrid) {
    test::DeckPlan layout;
    layout.NWBODY = 2;
    layout.NBRANCH = 3;
    layout.NLAYER = 11;
    layout.NGENERIC = 2;
    layout.segments_per_branch = 5;
    const test::Deck deck = test::build_control_deck(layout);
    test::TempDir dir;
    test::write_start_files_for_deck(deck, dir.path());

    Model m;
    m.dim.NWBODY = deck.integer("NWBODY");
    m.dim.NBRANCH = deck.integer("NBRANCH");
    m.dim.NSEGMENT = deck.integer("NSEGMENT");
    m.dim.NLAYER = deck.integer("NLAYER");
    // NGENERIC comes from the plan, while the other counts are taken from the deck's own fields.
    m.dim.NGENERIC = layout.NGENERIC;
    m.dim.NDATEMAX = 1;
    prepare_storage(m);
    // NCONSTITUENT is not set by this test; after prepare_storage it has to agree with the deck,
    // or the graph file would be read with the wrong count.
    ASSERT_EQ(m.dim.NCONSTITUENT, deck.constituent_count());
    for (int b = 1; b <= m.dim.NBRANCH; ++b) {
        m.grid.BR_FIRST_SEG(b) = deck.integer("BR_FIRST_SEG", {b});
        m.grid.BR_LAST_SEG(b) = deck.integer("BR_LAST_SEG", {b});
    }
    for (int w = 1; w <= m.dim.NWBODY; ++w) {
        m.grid.WB_FIRST_BRANCH(w) = deck.integer("WB_FIRST_BRANCH", {w});
        m.grid.WB_LAST_BRANCH(w) = deck.integer("WB_LAST_BRANCH", {w});
        m.bnd.BATHYMETRY_FILE(w) = Text<72>(deck.text("BATHYMETRY_FILE", {w}));
    }
    {
        // The bathymetry names come from the deck without a directory, so both reads run from
        // inside the temporary one. The braces end that before the checks.
        test::ScopedCurrentDir here(dir.path());
        READ_BATHYMETRY(m);
        READ_GRAPH_FILE(m);
    }
    for (int w = 1; w <= m.dim.NWBODY; ++w) {
        const BathymetryRange r = bathymetry_range(m, w);
        // The expected contents are generated again from the range and layer count instead of
        // being kept, so this relies on simple_bathymetry giving the same values that were written
        // for the deck.
        const test::BathymetryFile f = test::simple_bathymetry(r.count(), m.dim.NLAYER);
        for (int i = r.first; i <= r.last; ++i) {
            EXPECT_EQ(m.grid.SEG_LENGTH(i), f.seg_length[i - r.first]) << i;
            EXPECT_EQ(m.grid.CELL_WIDTH(m.dim.NLAYER, i), f.widths[i - r.first].back()) << i;
        }
        EXPECT_EQ(m.grid.LAYER_THICKNESS(m.dim.NLAYER, w), f.layer_thickness.back());
    }
    // The name of the last constituent is checked because it is right only if the records before
    // it were read in step.
    EXPECT_EQ(m.con.CONST_SHORT_NAME(m.dim.NCONSTITUENT).trimmed(),
              "Constituent " + std::to_string(m.dim.NCONSTITUENT));
}

}  // namespace
}  // namespace zv
