// Checks of the control-file deck writer: where records fall, how their
// line counts follow the counts of the case, that every statement reads back
// with its record's layout, that sentinel values are distinct, and that the
// default case has a consistent grid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "deck_writer.h"
#include "driver/core/file_units.h"
#include "driver/core/record_layout.h"
#include "driver/core/text.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

int lines_of(const Deck& d, const std::string& record) {
    const DeckRecord& r = d.record(record);
    return r.last_line - r.first_line + 1;
}

// ---------------------------------------------------------------------------

TEST(DeckWriterLayout, TitleBlockAndDimensionRecordsSitAtFixedLines) {
    // A plan with nothing set. The positions below hold for it because these records come ahead of
    // the lists whose lengths follow the counts.
    const Deck d = build_control_deck(DeckPlan{});
    EXPECT_EQ(d.record("TITLE").first_line, 1);
    EXPECT_EQ(d.record("TITLE").last_line, 13);
    const char* dims[] = {"DIM1", "DIM2", "DIM3", "DIM4"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.record(dims[k]).first_line, 14 + 3 * k) << dims[k];
        EXPECT_EQ(d.record(dims[k]).last_line, 16 + 3 * k) << dims[k];
    }
    EXPECT_EQ(d.record("R001").first_line, 26);
    // Title text in columns 9 to 80, the counts in 8-column fields from column 9.
    EXPECT_EQ(d.lines()[3].substr(0, 8), std::string(8, ' '));
    EXPECT_EQ(d.lines()[3].substr(8, 12), "zv test deck");
    const std::string& dim1 = d.lines()[15];
    // Forty characters are the eight blank columns and the first four 8-column counts. Whatever
    // follows on the line is not compared.
    EXPECT_EQ(dim1.substr(0, 40), std::string(8, ' ') + "       1       1       6      10");
}

// Walks the records in the order the deck lists them and checks that they tile its lines
// completely, then that the numbered ones run from R001 to R209.
TEST(DeckWriterLayout, RecordsFollowEachOtherWithoutGapsUpToR209) {
    DeckPlan s;
    s.NWBODY = 3;
    s.NBRANCH = 4;
    // A second group is needed here: with none, R142, R144 and R146 are not written and the
    // numbering would have holes.
    s.NEPIPHYTON = 2;
    const Deck d = build_control_deck(s);
    int next = 1;
    std::vector<std::string> ids;
    for (const DeckRecord& r : d.records()) {
        // A record must start on the line after the one before it ends, which rules out both gaps
        // and overlaps. The check below it rules out a record of no lines.
        EXPECT_EQ(r.first_line, next) << r.id;
        EXPECT_GE(r.last_line, r.first_line) << r.id;
        next = r.last_line + 1;
        ids.push_back(r.id);
    }
    // After the loop next is one past the last record, so next - 1 must be the size of the deck:
    // no lines may trail R209.
    EXPECT_EQ(next - 1, static_cast<int>(d.lines().size()));
    // Every record R001..R209 once, in order (R142, R144, R146 present with a second epiphyton group).
    std::vector<std::string> numbered(ids.begin() + 5, ids.end());
    // The five ids dropped above are TITLE and DIM1 to DIM4. A wrong size has to stop the test
    // here, as the loop indexes elements 0 to 208 without a bounds check.
    ASSERT_EQ(numbered.size(), 209u);
    for (int r = 1; r <= 209; ++r) {
        // Pads the number to three digits: 7 gives R007, 42 gives R042, 142 gives R142.
        std::string id = r < 10 ? "R00" : r < 100 ? "R0" : "R";
        id += std::to_string(r);
        EXPECT_EQ(numbered[static_cast<std::size_t>(r - 1)], id);
    }
}

// Line counts of single records as the counts of the case change.
struct RecordLinesCase {
    const char* what;
    // Changes a default plan in place, so a case states just what differs from the default.
    std::function<void(DeckPlan&)> setup;
    const char* record;
    // Total for the record, with any skipped heading lines counted in.
    int lines;
};

// GoogleTest prints a parameter through this operator when a test fails. Without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const RecordLinesCase& c) { return o << c.record << ": " << c.what; }

class DeckWriterRecordLines : public ::testing::TestWithParam<RecordLinesCase> {};

TEST_P(DeckWriterRecordLines, RecordTakesExpectedLines) {
    const RecordLinesCase& c = GetParam();
    DeckPlan s;
    c.setup(s);
    const Deck d = build_control_deck(s);
    EXPECT_EQ(lines_of(d, c.record), c.lines) << c.what;
}

// Leaves the plan at its defaults, for cases about the default deck.
const auto none = [](DeckPlan&) {};

// An expected count is the skipped lines plus the lines of the list. Four branches in R007 give 2
// + 4 = 6; ten step dates, at nine to a line, give 2 + 2 = 4 in R003. An empty list still takes
// one line, so R031 without pipes has 2 + 1 = 3. The generated test names are the case indices,
// because GoogleTest does not accept names with spaces or punctuation such as those in the
// descriptions.
INSTANTIATE_TEST_SUITE_P(
    DeckCases, DeckWriterRecordLines,
    ::testing::Values(
        RecordLinesCase{"one branch", none, "R007", 3},
        RecordLinesCase{"four branches", [](DeckPlan& s) { s.NBRANCH = 4; }, "R007", 6},
        RecordLinesCase{"two waterbodies, three branches: R006", [](DeckPlan& s) { s.NWBODY = 2; s.NBRANCH = 3; },
                        "R006", 4},
        RecordLinesCase{"ten step dates: nine and one",
                        [](DeckPlan& s) { s.set("STEP_DATE_COUNT", 10); }, "R003", 4},
        RecordLinesCase{"branches without structures take a line each in R020",
                        [](DeckPlan& s) { s.NBRANCH = 3; s.structures = {0, 0, 0}; }, "R020", 3},
        RecordLinesCase{"twelve structures: nine and three",
                        [](DeckPlan& s) { s.NBRANCH = 2; s.structures = {12, 0}; }, "R030", 3},
        RecordLinesCase{"no pipes: headings and one blank line", none, "R031", 3},
        RecordLinesCase{"three gates", [](DeckPlan& s) { s.NFAMG = 3; }, "R042", 5},
        RecordLinesCase{"no withdrawals", none, "R049", 3},
        RecordLinesCase{"ten tributaries", [](DeckPlan& s) { s.NTRIBUTARY = 10; }, "R055", 4},
        RecordLinesCase{"R059 is one line", none, "R059", 3},
        RecordLinesCase{"R061 skips two lines", none, "R061", 2},
        RecordLinesCase{"R062: one line per quantity", none, "R062", 15},
        RecordLinesCase{"R062 with twelve waterbodies: two lines per quantity",
                        [](DeckPlan& s) { s.NWBODY = 12; s.NBRANCH = 12; }, "R062", 30},
        RecordLinesCase{"snapshot date count 0 still takes a line",
                        [](DeckPlan& s) { s.set("SNAPSHOT_DATE_COUNT", {1}, 0); }, "R065", 1},
        RecordLinesCase{"R117: one line per constituent", [](DeckPlan& s) { s.NALGAE = 2; s.NCBOD = 2; }, "R117",
                        2 + 18},
        RecordLinesCase{"R119 with ten waterbodies: two lines per derived constituent",
                        [](DeckPlan& s) { s.NWBODY = 10; s.NBRANCH = 10; }, "R119", 46},
        RecordLinesCase{"R121: one line per flux", none, "R121", 73},
        RecordLinesCase{"R129 with no tributaries: a blank line per constituent", none, "R129", 14},
        RecordLinesCase{"no algae: R138 headings and one line", none, "R138", 3},
        RecordLinesCase{"two algal groups in R140", [](DeckPlan& s) { s.NALGAE = 2; }, "R140", 4},
        RecordLinesCase{"R141 holds group 1", [](DeckPlan& s) { s.NEPIPHYTON = 2; }, "R141", 3},
        RecordLinesCase{"R142: further groups without skipped lines", [](DeckPlan& s) { s.NEPIPHYTON = 3; }, "R142",
                        2},
        RecordLinesCase{"no epiphyton: R147 still one group", none, "R147", 3},
        RecordLinesCase{"R167: one line per epiphyton group", [](DeckPlan& s) { s.NEPIPHYTON = 2; }, "R167", 4},
        RecordLinesCase{"R171: nine segments to a line", [](DeckPlan& s) { s.NBRANCH = 2; }, "R171", 2 + 2},
        RecordLinesCase{"file names with no tributaries", none, "R187", 3},
        RecordLinesCase{"file names per branch", [](DeckPlan& s) { s.NBRANCH = 4; }, "R196", 6}),
    [](const ::testing::TestParamInfo<RecordLinesCase>& i) { return std::to_string(i.index); });

TEST(DeckWriterLayout, EpiphytonContinuationRecordsOnlyWithSeveralGroups) {
    const Deck one = build_control_deck(DeckPlan{});
    // The record must be absent altogether; an entry with an empty line range would not throw.
    for (const char* id : {"R142", "R144", "R146"}) EXPECT_THROW(one.record(id), std::out_of_range) << id;
    DeckPlan s;
    s.NEPIPHYTON = 2;
    const Deck two = build_control_deck(s);
    // The second group's line follows the first directly.
    EXPECT_EQ(two.record("R142").first_line, two.record("R141").last_line + 1);
    // Group 1 has its line in the record before, so two groups leave a single line here.
    EXPECT_EQ(lines_of(two, "R146"), 1);
}

// How many lines each further element of a count adds to the whole deck.
struct GrowthCase {
    const char* what;
    std::function<void(DeckPlan&, int)> set;
    int lines_per_element;  // from 1 to n elements (n <= 9)
    bool empty_as_one;      // 0 elements take as many lines as 1
};

std::ostream& operator<<(std::ostream& o, const GrowthCase& c) { return o << c.what; }

class DeckWriterGrowth : public ::testing::TestWithParam<GrowthCase> {};

// Compares whole decks, so a wrong line count in any record that depends on the element shows up
// even where no single-record case covers it.
TEST_P(DeckWriterGrowth, DeckGrowsByLinesPerElement) {
    const GrowthCase& c = GetParam();
    // Builds a fresh default plan with just this count set to n and returns the length of its
    // deck.
    const auto lines = [&](int n) {
        DeckPlan s;
        c.set(s, n);
        return static_cast<int>(build_control_deck(s).lines().size());
    };
    // Going from 1 to 4 adds three elements; three lines per pipe must add nine. The base is 1 and
    // not 0 because an empty list may already occupy the line of its first element. With at most
    // four elements, lists at nine values to a line do not wrap, so the growth stays linear.
    EXPECT_EQ(lines(4) - lines(1), 3 * c.lines_per_element) << c.what;
    if (c.empty_as_one) {
        // For the kinds marked false nothing is checked at 0 elements.
        EXPECT_EQ(lines(0), lines(1)) << c.what;
    }
}

// The numbers are sums over the whole deck. Weirs and withdrawals add 0 lines because up to nine
// of them share the lines of their records, while a tributary adds one line for each of its three
// file names.
INSTANTIATE_TEST_SUITE_P(
    DeckCases, DeckWriterGrowth,
    ::testing::Values(GrowthCase{"pipes", [](DeckPlan& s, int n) { s.NFAMP = n; }, 3, true},
                      GrowthCase{"spillways", [](DeckPlan& s, int n) { s.NFAMS = n; }, 4, true},
                      GrowthCase{"gates", [](DeckPlan& s, int n) { s.NFAMG = n; }, 5, true},
                      GrowthCase{"pumps", [](DeckPlan& s, int n) { s.NFAMU = n; }, 2, true},
                      GrowthCase{"internal weirs", [](DeckPlan& s, int n) { s.NINTWEIR = n; }, 0, true},
                      GrowthCase{"withdrawals", [](DeckPlan& s, int n) { s.NWITHDRAWAL = n; }, 0, true},
                      GrowthCase{"tributaries: three file names each", [](DeckPlan& s, int n) { s.NTRIBUTARY = n; },
                                 3, true},
                      GrowthCase{"generic constituents", [](DeckPlan& s, int n) { s.NGENERIC = n; }, 8, false},
                      GrowthCase{"suspended solids", [](DeckPlan& s, int n) { s.NSOLIDS = n; }, 7, false},
                      GrowthCase{"algal groups", [](DeckPlan& s, int n) { s.NALGAE = n; }, 11, false},
                      GrowthCase{"CBOD groups", [](DeckPlan& s, int n) { s.NCBOD = n; }, 9, false},
                      GrowthCase{"epiphyton groups", [](DeckPlan& s, int n) { s.NEPIPHYTON = n; }, 8, true}),
    [](const ::testing::TestParamInfo<GrowthCase>& i) { return std::to_string(i.index); });

// ---------------------------------------------------------------------------
// Read back: every statement, read with its record's layout into destinations
// of its fields' kinds, gives the values the deck says it wrote.

struct ReadBack {
    // Four parallel arrays, each as long as the statement has fields. Field k uses slot k of the
    // array for its kind, and the other three slots k stay unused.
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
    std::vector<Text<8>> words;
    std::vector<Text<72>> names;
};

// Writes the deck to a temporary file and reads it through FileUnits in the order of its
// statements, comparing field by field. It returns void because ASSERT_EQ can only be used in such
// a function.
void expect_reads_back(const Deck& d, const std::string& what) {
    TempDir dir;
    const std::string path = dir.file("zv_con.npt");
    d.write_file(path);
    FileUnits units;
    units.open(10, path, OpenStatus::Old);
    // The unit keeps its position between reads, so the statements must be taken in deck order,
    // with none left out.
    for (const DeckStatement& st : d.statements()) {
        ReadBack rb;
        // The arrays get their full size before any reference into them is taken; growing them
        // later would leave the items pointing at freed memory.
        rb.ints.resize(st.field_count);
        rb.reals.resize(st.field_count);
        rb.words.resize(st.field_count);
        rb.names.resize(st.field_count);
        std::vector<io::Item> items;
        for (std::size_t k = 0; k < st.field_count; ++k) {
            const DeckField& f = d.fields()[st.first_field + k];
            switch (f.kind) {
                case FieldKind::Integer: items.push_back(io::ref(rb.ints[k])); break;
                case FieldKind::Real: items.push_back(io::ref(rb.reals[k])); break;
                case FieldKind::Text:
                    // Two text widths are told apart: 8 columns go into a word, any other width
                    // into a 72-column name.
                    items.push_back(f.width == 8 ? io::ref(rb.words[k]) : io::ref(rb.names[k]));
                    break;
            }
        }
        io::read(units, 10, st.layout, io::Items(items.data(), items.size()));
        // The read must end on the statement's own last line. This is an ASSERT because once the
        // position is off, the statements after it would be read from the wrong lines and fail
        // without telling anything new.
        ASSERT_EQ(units.get(10).record_number(), st.last_line) << what << ": " << st.record;
        for (std::size_t k = 0; k < st.field_count; ++k) {
            const DeckField& f = d.fields()[st.first_field + k];
            const std::string where = what + ": " + st.record + " " + f.name;
            switch (f.kind) {
                case FieldKind::Integer: EXPECT_EQ(rb.ints[k], f.integer) << where; break;
                case FieldKind::Real: EXPECT_DOUBLE_EQ(rb.reals[k], f.real) << where; break;
                case FieldKind::Text:
                    EXPECT_EQ(f.width == 8 ? rb.words[k].str() : rb.names[k].str(), f.text) << where;
                    break;
            }
        }
    }
    // Nothing may be left after the last statement; extra lines at the end would pass the
    // comparisons above unnoticed.
    EXPECT_TRUE(units.get(10).at_end()) << what;
}

struct ReadBackCase {
    const char* what;
    std::function<void(DeckPlan&)> setup;
};

std::ostream& operator<<(std::ostream& o, const ReadBackCase& c) { return o << c.what; }

class DeckWriterReadBackCases : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(DeckWriterReadBackCases, EveryStatementReadsBackWithItsRecordLayout) {
    DeckPlan s;
    GetParam().setup(s);
    expect_reads_back(build_control_deck(s), GetParam().what);
}

// Takes each listed count above one, so the lists and per-group records have more than a single
// element.
void everything(DeckPlan& s) {
    s.NWBODY = 3;
    s.NBRANCH = 4;
    s.NTRIBUTARY = 2;
    s.NWITHDRAWAL = 3;
    s.NINTWEIR = 2;
    s.NFAMG = s.NFAMS = s.NFAMP = s.NFAMU = 2;
    s.NGENERIC = s.NSOLIDS = s.NALGAE = s.NEPIPHYTON = s.NCBOD = 2;
    // One entry per branch, so it has to match NBRANCH = 4. The entries include a branch with no
    // structures and one with ten, which is more than the nine values a line holds.
    s.structures = {3, 0, 10, 1};
}

INSTANTIATE_TEST_SUITE_P(
    DeckCases, DeckWriterReadBackCases,
    ::testing::Values(ReadBackCase{"default", [](DeckPlan&) {}},
                      ReadBackCase{"default with every count", everything},
                      ReadBackCase{"sentinel, one of each, nothing optional",
                                   [](DeckPlan& s) {
                                       s.sentinel = true;
                                       // The single branch has no structures, so its structure
                                       // lists are empty.
                                       s.structures = {0};
                                   }},
                      ReadBackCase{"sentinel with every count", [](DeckPlan& s) {
                                       everything(s);
                                       s.sentinel = true;
                                       s.r002_ignored_reals = true;
                                   }}),
    [](const ::testing::TestParamInfo<ReadBackCase>& i) { return std::to_string(i.index); });

// A number written without a point takes its decimals from the layout. Checks the digits in the
// cell, the value the deck reports, and the value read back.
TEST(DeckWriterReadBack, RealsWrittenWithoutPointReadWithImpliedDecimals) {
    DeckPlan s;
    s.set("BR_SLOPE", {1}, 0.005);
    s.set("CR172_3", {1}, 1.25);
    s.set("START_DAY", 60.0);
    // Names the fields to write as bare digits.
    s.raw_reals = {"BR_SLOPE", "CR172_3", "START_DAY"};
    const Deck d = build_control_deck(s);
    // Three implied decimals: 0.005 x 1000 = 5. The next cell has two, 1.25 x 100 = 125, and
    // START_DAY has none, so 60 stays 60. The digits are right-justified in eight columns.
    EXPECT_EQ(d.field("BR_SLOPE", {1}).cell, "       5");
    EXPECT_EQ(d.field("CR172_3", {1}).cell, "     125");
    EXPECT_EQ(d.field("START_DAY").cell, "      60");
    // The deck reports the value meant, not the digits in the cell.
    EXPECT_DOUBLE_EQ(d.real("BR_SLOPE", {1}), 0.005);
    EXPECT_DOUBLE_EQ(d.real("CR172_3", {1}), 1.25);
    expect_reads_back(d, "raw reals");

    // Without the raw option a real carries its point, whatever its field's decimals.
    DeckPlan p;
    p.set("BR_SLOPE", {1}, 5.0);
    const Deck dp = build_control_deck(p);
    // The point is what makes the reader ignore the implied decimals: a bare 5 in this field would
    // read as 0.005.
    EXPECT_NE(dp.field("BR_SLOPE", {1}).cell.find('.'), std::string::npos);
    EXPECT_DOUBLE_EQ(dp.real("BR_SLOPE", {1}), 5.0);
}

// ---------------------------------------------------------------------------

TEST(DeckWriterSentinel, EveryFieldGetsADistinctValue) {
    // Distinct values let a test of a reader detect two fields that were swapped or shifted, which
    // equal defaults would hide.
    DeckPlan s;
    s.sentinel = true;
    s.NWBODY = 3;
    s.NBRANCH = 4;
    s.NTRIBUTARY = 2;
    s.NWITHDRAWAL = 2;
    s.NINTWEIR = 2;
    s.NFAMG = s.NFAMS = s.NFAMP = s.NFAMU = 2;
    s.NGENERIC = s.NSOLIDS = s.NALGAE = s.NEPIPHYTON = s.NCBOD = 2;
    s.structures = {2, 0, 3, 1};
    const Deck d = build_control_deck(s);
    // One set per kind, so values must differ within a kind; an integer may still equal a real.
    std::set<std::int32_t> ints;
    std::set<double> reals;
    std::set<std::string> texts;
    for (const DeckField& f : d.fields()) {
        // Counts are exempt: they hold the case's real sizes, and several of those are 2 here.
        if (f.count) continue;
        const std::string where = f.record + " " + f.name;
        switch (f.kind) {
            // insert() returns false in second when the value is already in the set, which is how
            // a duplicate fails.
            case FieldKind::Integer: EXPECT_TRUE(ints.insert(f.integer).second) << where; break;
            case FieldKind::Real: EXPECT_TRUE(reals.insert(f.real).second) << where; break;
            case FieldKind::Text: EXPECT_TRUE(texts.insert(f.text).second) << where; break;
        }
    }
    // The values are those of the sentinel rule, and a test can find them by record, element and position.
    EXPECT_EQ(d.integer("CR038_2", {2}), sentinel_integer(38, 2, 2));
    // Record 38, element 1, position 3: 38 + 1/100 + 3/10000. The word below spells the same
    // scheme in digits: 038 for the record, 02 for the element, 10 for the position.
    EXPECT_DOUBLE_EQ(d.real("CR038_3", {1}), 38.0103);
    EXPECT_EQ(d.text("GATE_END_WORD", {2}), "W0380210");
    // Compares addresses: the lookup by record, element and position must return the very field
    // that the lookup by name does, not an equal one.
    EXPECT_EQ(&d.field_at("R038", 2, 10), &d.field("GATE_END_WORD", {2}));
    // The name fills its 72 columns and ends in a bar, so a read that lost the last column would
    // lose the bar.
    EXPECT_EQ(d.text("SNAPSHOT_FILE", {3}).size(), 72u);
    EXPECT_EQ(d.text("SNAPSHOT_FILE", {3}).back(), '|');
    // Counts keep the case's values and drive the lists that follow them.
    EXPECT_EQ(d.integer("CR018_1", {3}), 3);
    // One field per structure: 2 + 0 + 3 + 1 = 6.
    EXPECT_EQ(d.fields_of("R020").size(), 6u);
    EXPECT_EQ(d.integer("NDATEMAX"), 12);  // the snapshot dates of waterbody 3
    // Twelve dates at nine to a line need two lines, and the three waterbodies take two each.
    EXPECT_EQ(lines_of(d, "R065"), 3 * 2);
}

TEST(DeckWriterSentinel, SetValuesWinOverSentinelsAndDefaults) {
    DeckPlan s;
    s.sentinel = true;
    // word() right-justifies its text in eight columns, whereas a plain string is padded on the
    // right, as the two expectations on ICE_WORD and this field show.
    s.set("PRINTER_WORD", word("III"));
    s.set("ICE_WORD", {1}, "ON");
    // Called before NBRANCH is raised to 2, yet element 2 gets the value as well: set_all holds
    // for whatever elements the plan has when the deck is built.
    s.set_all("MIN_LAYERS", 3);
    s.NBRANCH = 2;
    s.NWBODY = 1;
    const Deck d = build_control_deck(s);
    EXPECT_EQ(d.text("PRINTER_WORD"), "     III");
    EXPECT_EQ(d.text("ICE_WORD", {1}), "ON      ");  // left-justified as given: a word that matches nothing
    EXPECT_EQ(d.integer("MIN_LAYERS", {1}), 3);
    EXPECT_EQ(d.integer("MIN_LAYERS", {2}), 3);
    EXPECT_THROW(d.field("BR_SLOPE"), std::out_of_range);  // a per-branch field has no scalar
}

// ---------------------------------------------------------------------------

TEST(DeckWriterTruncation, DeckEndsAfterOrInsideARecord) {
    const Deck d = build_control_deck(DeckPlan{});
    const Deck after = d.truncated_after("R062");
    // last_line counts from 1, so it equals the number of lines kept when the record is the last
    // one whole.
    EXPECT_EQ(static_cast<int>(after.lines().size()), d.record("R062").last_line);
    const Deck inside = d.truncated_inside("R007", 2);
    // Two lines of the record are kept: first_line - 1 lines before it plus 2 make first_line + 1.
    EXPECT_EQ(static_cast<int>(inside.lines().size()), d.record("R007").first_line + 1);
    // As lines() counts from 0, index first_line is the second line of the record, the last one
    // kept.
    EXPECT_EQ(inside.lines().back(), d.lines()[static_cast<std::size_t>(d.record("R007").first_line)]);
}

// ---------------------------------------------------------------------------
// The default case has a consistent grid for any counts.

struct GridCase {
    // Counts of waterbodies, branches, tributaries, withdrawals and internal weirs; nel is shared
    // by gates, spillways, pipes and pumps.
    int nwb, nbr, ntr, nwd, nweir, nel;
};

std::ostream& operator<<(std::ostream& o, const GridCase& g) {
    return o << g.nwb << " waterbodies, " << g.nbr << " branches, " << g.ntr << " tributaries, " << g.nwd
             << " withdrawals, " << g.nweir << " weirs, " << g.nel << " of each element";
}

class DeckWriterGrid : public ::testing::TestWithParam<GridCase> {};

// Collects the segments of the branches first, then requires that the places where elements sit
// are among them. The branch loop must therefore come before the on_active calls.
TEST_P(DeckWriterGrid, SegmentsOfBranchesAndElementsAreValid) {
    const GridCase& g = GetParam();
    DeckPlan s;
    s.NWBODY = g.nwb;
    s.NBRANCH = g.nbr;
    s.NTRIBUTARY = g.ntr;
    s.NWITHDRAWAL = g.nwd;
    s.NINTWEIR = g.nweir;
    s.NFAMG = s.NFAMS = s.NFAMP = s.NFAMU = g.nel;
    s.set("NTIMESERIES", 5);
    const Deck d = build_control_deck(s);
    const int nseg = d.integer("NSEGMENT");
    std::set<int> active;
    int prev_last = -1;  // branch 1 starts after one boundary segment
    for (int b = 1; b <= g.nbr; ++b) {
        const int f = d.integer("BR_FIRST_SEG", {b}), l = d.integer("BR_LAST_SEG", {b});
        // If a branch ends at segment 5, segments 6 and 7 are boundaries and the next branch may
        // start at 8 at the earliest. For branch 1 the start value -1 gives a lower limit of 2.
        EXPECT_GE(f, prev_last + 3) << "a boundary segment on each side, branch " << b;
        EXPECT_LE(f, l);
        // Leaves segment nseg as the boundary after the last branch.
        EXPECT_LE(l, nseg - 1);
        for (int i = f; i <= l; ++i) active.insert(i);
        prev_last = l;
    }
    // Waterbodies hold consecutive branches from 1 to NBRANCH.
    int next = 1;
    for (int w = 1; w <= g.nwb; ++w) {
        EXPECT_EQ(d.integer("WB_FIRST_BRANCH", {w}), next);
        next = d.integer("WB_LAST_BRANCH", {w}) + 1;
        const int ref = d.integer("WB_REFERENCE_BRANCH", {w});
        // next has already moved past the waterbody's last branch, so ref < next means the
        // reference branch is at most that last one.
        EXPECT_TRUE(ref >= d.integer("WB_FIRST_BRANCH", {w}) && ref < next);
    }
    // Together with the check on the first branches, this means no branch is left out or held
    // twice.
    EXPECT_EQ(next, g.nbr + 1);
    // Looks up a segment number by field name and index and requires it to lie in a branch. A 0
    // passes just where the caller allows it, as for the head segments of branches.
    const auto on_active = [&](const char* name, std::vector<int> index, bool zero_allowed = false) {
        const int seg = d.integer(name, index);
        EXPECT_TRUE(active.count(seg) || (zero_allowed && seg == 0)) << name << " = " << seg;
    };
    for (int b = 1; b <= g.nbr; ++b) {
        on_active("BR_UP_HEAD_SEG", {b}, true);
        on_active("BR_DOWN_HEAD_SEG", {b}, true);
    }
    for (int t = 1; t <= g.ntr; ++t) on_active("ITR", {t});
    for (int w = 1; w <= g.nwd; ++w) on_active("IWD", {w});
    for (int w = 1; w <= g.nweir; ++w) {
        on_active("WEIR_SEG", {w});
        // Stricter than on_active, which would also accept nseg - 1: the segment after the weir
        // must still be below the final boundary segment.
        EXPECT_LE(d.integer("WEIR_SEG", {w}), nseg - 2);
    }
    for (int e = 1; e <= g.nel; ++e)
        for (const char* n : {"CR031_1", "CR031_2", "CR034_1", "CR034_2", "CR038_1", "CR038_2", "CR043_1", "CR043_2"})
            on_active(n, {e});
    for (int j = 1; j <= 5; ++j) on_active("TS_SEGS", {j});
    for (int w = 1; w <= g.nwb; ++w)
        for (int j = 1; j <= d.integer("SNAPSHOT_SEG_COUNT", {w}); ++j) on_active("SNAPSHOT_SEGS", {j, w});
    int most = 0;
    for (int b = 1; b <= g.nbr; ++b) most = std::max(most, d.integer("CR018_1", {b}));
    // The dimension is the largest number of structures at one branch, not the total: branches
    // with 3, 0, 10 and 1 would need 10, not 14.
    EXPECT_EQ(d.integer("NSTRUCTURE"), most);
}

// The first case has no optional elements, so those loops do not run. Three waterbodies over four
// branches force an uneven split, and three over three give one branch each.
INSTANTIATE_TEST_SUITE_P(DeckCases, DeckWriterGrid,
                         ::testing::Values(GridCase{1, 1, 0, 0, 0, 0}, GridCase{1, 1, 3, 2, 2, 2},
                                           GridCase{1, 4, 5, 5, 3, 3}, GridCase{3, 4, 2, 3, 1, 2},
                                           GridCase{3, 3, 9, 9, 4, 4}));

}  // namespace
}  // namespace zv::test
