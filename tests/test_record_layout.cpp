// Record layouts: the walk of a read against the lines of a file, free-form
// records, internal transfers and the diagnostics that end a run. Field
// conversions and write statements are checked against gfortran's tables in
// test_record_layout_golden.cpp.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/core/array.h"
#include "driver/core/fatal.h"
#include "driver/core/file_units.h"
#include "driver/core/record_layout.h"
#include "driver/core/text.h"
#include "fatal_message.h"
#include "temp_dir.h"

namespace io = zv::io;
using zv::FileUnits;
using zv::OpenStatus;
using zv::Text;
using zv::test::TempDir;

namespace {

// A file with the given lines, open for reading on unit 10.
struct InputFile {
    // Members are destroyed in reverse order, so units goes before dir. Keep dir declared first,
    // so that the directory object outlives the units that hold files in it.
    TempDir dir;
    FileUnits units;
    std::string path;
    // The file is written before the open because OpenStatus::Old ends in a fatal error when the
    // file is missing. Units 10 and path are then ready for a test to use and to quote in expected
    // messages.
    InputFile(const std::string& contents, const std::string& name = "zv_con.npt") {
        path = dir.file(name);
        dir.put(name, contents);
        units.open(10, path, OpenStatus::Old);
    }
    zv::UnitFile& unit() { return units.get(10); }
    // Consumes the line it returns, so a second call gives the one after it. Tests use it after a
    // read statement to see where that statement left the file; the marker text stands in for a
    // line at the end.
    std::string next_line() {
        std::string line;
        return unit().read_line(line) ? line : "<end of file>";
    }
};

// std::getline drops the newline, so a final "\n" adds no extra entry, while an empty line in
// front of it is kept as "". The text " a\n\n" gives two entries, " a" and "".
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

using zv::test::fatal_message;

// Comparing bits tells -0.0 from 0.0, which the == operator treats as equal.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace

// ------------------------------------------------------------ read walks

TEST(RecordLayoutRead, SkippedLinesAndTheLineAfterTheStatement) {
    InputFile f("\nTITLE OF THE GRID FILE\n        42      99\nnext record\n");
    std::int32_t n = 0;
    io::read(f.units, 10, "(//8X,I8)", {io::ref(n)});
    EXPECT_EQ(n, 42);
    EXPECT_EQ(f.unit().record_number(), 3);
    EXPECT_EQ(f.next_line(), "next record");
}

// When the layout runs out with values still wanted, the walk goes to a new line and back to the
// inner group, not to the two slashes. The first pass takes nine values from columns 9-80; the
// tenth comes from columns 9-16 of the WB2 line. The next F8.0 then finds no item, so the words
// after the 10 are never converted.
TEST(RecordLayoutRead, ReversionReadsNineValuesPerLineAfterEightColumns) {
    const std::string data =
        "heading one\nheading two\n"
        "WB1          1       2       3       4       5       6       7       8       9\n"
        "WB2         10  ignored beyond the tenth value\n"
        "after\n";
    InputFile f(data);
    std::vector<double> v(10, -1.0);
    io::read(f.units, 10, "(//(:8X,9F8.0))", {io::ref_run(v[0], v.size())});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], i + 1.0) << "value " << i + 1;
    EXPECT_EQ(f.next_line(), "after");
}

TEST(RecordLayoutRead, EmptyListsStillConsumeTheLinesWalkedBeforeTheFirstDataItem) {
    struct Case {
        const char* layout;
        // The number of lines the statement uses up: one for each slash and one for the record the
        // walk stands on at the end. "(//)" gives 2 + 1 = 3.
        int lines;
    };
    for (const Case c : {Case{"(//(:8X,9F8.0))", 3}, Case{"(/)", 2}, Case{"(//)", 3},
                         Case{"(A8)", 1}, Case{"(///(8X,A72))", 4}, Case{"(:8X,9F8.0)", 1}}) {
        InputFile f("1\n2\n3\n4\n5\n");
        io::read(f.units, 10, c.layout, {});
        EXPECT_EQ(f.next_line(), std::to_string(c.lines + 1)) << c.layout;
    }
}

TEST(RecordLayoutRead, ShortLinesReadAsBlanks) {
    // The line ends four columns into the A8 field and before the F8.0 and I8.
    InputFile f("WB        abcd\n");
    // The starting values differ from the expected ones, so a variable that the read left
    // untouched would fail the test. The skips end at column 10, A8 covers columns 11-18 with only
    // 11-14 on the line, and the two number fields lie wholly past its end and give zero.
    Text<8> name("xxxxxxxx");
    double x = -1;
    std::int32_t i = -1;
    io::read(f.units, 10, "(8X,2X,A8,F8.0,I8)", {io::ref(name), io::ref(x), io::ref(i)});
    EXPECT_EQ(name.view(), "abcd    ");
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(i, 0);
    // An empty line, and a line that ends inside a wide field whose rightmost
    // columns are stored.
    InputFile g("\nab\n");
    // An A8 field read into three characters keeps the last three of its columns, here 6-8. With
    // "ab" in columns 1-2 the result is therefore blank and not "ab ".
    Text<3> t("???");
    io::read(g.units, 10, "(A8)", {io::ref(t)});
    EXPECT_EQ(t.view(), "   ");
    io::read(g.units, 10, "(A8)", {io::ref(t)});
    EXPECT_EQ(t.view(), "   ");
}

TEST(RecordLayoutRead, TabsAndSkipsPickTheColumns) {
    InputFile f("123456789012345\n");
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    // T sets an absolute column and TL steps back from the current one. After I3 the walk stands
    // at column 13, TL6 takes it to 7, I2 reads 7-8, and 1X moves from 9 to 10. Columns may be
    // read more than once.
    io::read(f.units, 10, "(T10,I3,TL6,I2,1X,I2,T1,I1)",
             {io::ref(a), io::ref(b), io::ref(c), io::ref(d)});
    EXPECT_EQ(a, 12);  // columns 10-12 hold "012"
    EXPECT_EQ(b, 78);  // back to column 7
    EXPECT_EQ(c, 1);   // columns 10-11: "01"
    EXPECT_EQ(d, 1);
}

TEST(RecordLayoutRead, ArraysAndSectionsInStorageOrder) {
    InputFile f("       1       2       3       4       5       6\n      10      20      30\n");
    // Storage runs down the columns, so the six values land in (1,1), (2,1), (1,2), (2,2), (1,3),
    // (2,3). That is why 5 is found in a(1, 3).
    zv::Array2<std::int32_t> a;
    a.allocate(2, 3);
    io::read(f.units, 10, "(6I8)", {io::ref(a.view())});
    EXPECT_EQ(a(1, 1), 1);
    EXPECT_EQ(a(2, 1), 2);
    EXPECT_EQ(a(1, 3), 5);
    EXPECT_EQ(a(2, 3), 6);
    // Every second element of the first row, one statement, one line.
    io::read(f.units, 10, "(3I8)", {io::ref_run(a(1, 1), 3, 2)});
    // The run has three elements with a step of 2, the number of rows, so it touches storage
    // positions 0, 2 and 4. The second row must keep its old values, which the check of a(2, 2)
    // confirms.
    EXPECT_EQ(a(1, 1), 10);
    EXPECT_EQ(a(1, 2), 20);
    EXPECT_EQ(a(1, 3), 30);
    EXPECT_EQ(a(2, 2), 4);
}

TEST(RecordLayoutRead, OptionWordsKeepBlanksAndBytesAsRead) {
    // Exactly eight bytes: two blanks, T, a byte above the ASCII range, C and three blanks. The
    // word fills both the field and the Text, so trimming, padding or changing a byte would show
    // up in the round trip.
    const std::string word = std::string("  T") + static_cast<char>(248) + "C   ";
    InputFile f("        " + word + "\n");
    Text<8> w;
    io::read(f.units, 10, "(8X,A8)", {io::ref(w)});
    EXPECT_EQ(w.view(), word);
    EXPECT_EQ(io::format("(8X,A8)", {io::val(w)}), "        " + word);
}

// --------------------------------------------------------- write details

TEST(RecordLayoutWrite, ValuesFromArraysAndStatementsOnAUnit) {
    TempDir dir;
    {
        // The inner block ends the life of units before dir.get reads the file, so the comparison
        // sees what was written once the unit is gone.
        FileUnits units;
        units.open(31, dir.file("out.opt"), OpenStatus::Unknown);
        zv::Array1<double> t;
        t.allocate(5);
        for (int i = 1; i <= 5; ++i) t(i) = i * 0.5;
        // Three elements with a step of 2 starting at t(1) are t(1), t(3) and t(5), that is 0.5,
        // 1.5 and 2.5.
        io::write(units, 31, "(A,3F6.2)", {io::val("T"), io::ref_run(t(1), 3, 2)});
        io::write(units, 31, "(5F5.1)", {io::ref(t.view())});
        // With no values this still writes two empty lines: the slash ends the first record and
        // the end of the statement ends the second. The three newlines at the end of the expected
        // text are the end of the number line and these two.
        io::write(units, 31, "(/)", {});
    }
    EXPECT_EQ(dir.get("out.opt"), "T  0.50  1.50  2.50\n  0.5  1.0  1.5  2.0  2.5\n\n\n");
}

TEST(RecordLayoutWrite, InternalWriteFillsTheTextWithBlanksAndKeepsTheFirstLine) {
    // The old content fills all 12 characters, so anything the shorter result failed to overwrite
    // would be visible.
    Text<12> name("previous txt");
    io::write_internal(name, "(A,I0)", {io::val("qwo_"), io::val(std::int32_t{7})});
    EXPECT_EQ(name.view(), "qwo_7       ");
    // The slash starts a second record, which has no place in a single text and is dropped.
    // io::format below keeps both, joined by a newline and with none at the end.
    io::write_internal(name, "(A/A)", {io::val("one"), io::val("two")});
    EXPECT_EQ(name.view(), "one         ");
    // F0.3 takes as many columns as the number needs: 1.0e20 has 21 digits, and the point and
    // three decimals make 25 characters, more than the 12 available. The write ends in a fatal
    // error instead of cutting the number.
    const std::string msg =
        fatal_message([&] { io::write_internal(name, "(F0.3)", {io::val(1.0e20)}); });
    EXPECT_NE(msg.find("internal error"), std::string::npos) << msg;
    EXPECT_EQ(io::format("(A/A)", {io::val("one"), io::val("two")}), "one\ntwo");
}

TEST(RecordLayoutWrite, LowerCaseAndBlanksInTheLayout) {
    // The pieces are two blanks, "  5", "    2.50", then x'y, where the doubled apostrophe stands
    // for one, and z.
    const std::string want =
        io::format("(2X,I3,F8.2,'x''y',A)", {io::val(std::int32_t{5}), io::val(2.5), io::val("z")});
    EXPECT_EQ(want, "    5    2.50x'yz");
    // Blanks are skipped even inside a descriptor, so "f 8 . 2" is F8.2, and lower-case letters
    // mean the same as capitals.
    EXPECT_EQ(io::format(" ( 2 x , i 3 , f 8 . 2 , 'x''y' , a ) ",
                         {io::val(std::int32_t{5}), io::val(2.5), io::val("z")}),
              want);
}

// ------------------------------------------------------------ free form

TEST(RecordLayoutFree, ThreeValuesOverTwoLinesLeaveTheFileAfterTheSecond) {
    InputFile f("1 2\n3 4\n5\n");
    std::int32_t a = 0, b = 0, c = 0;
    // The list goes on to a new line until it is satisfied, and the statement then gives up the
    // rest of that line. The 4 is dropped and not kept for the next read.
    io::read_free(f.units, 10, {io::ref(a), io::ref(b), io::ref(c)});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(f.next_line(), "5");
}

TEST(RecordLayoutFree, RepeatsNullValuesAndSlashes) {
    // Four reals read from the given text, then a line "9 9 9 9" and "after".
    constexpr double kUnchanged = -99.0;
    // A text with fewer than four entries draws on this line for the rest. Then it is used up and
    // the next read finds "after"; otherwise this line itself is still waiting.
    const std::string second = "9 9 9 9";
    struct Case {
        const char* text;
        std::vector<double> want;
        std::string next;  // the line that the next read finds
    };
    // A missing value between commas, or before a leading one, is a null that leaves its variable
    // as it was; "2*," gives two of them. A slash ends the statement and leaves the remaining
    // variables alone. The line end counts as a blank, so "1,2,\n,4" has one null between its two
    // commas. In "1.5+2" the sign alone starts the exponent, giving 150.
    const Case cases[] = {
        {"1.5, 2.5 ,3.5", {1.5, 2.5, 3.5, 9}, "after"},
        {"3*7 8", {7, 7, 7, 8}, second},
        {"1,,3", {1, kUnchanged, 3, 9}, "after"},
        {",2", {kUnchanged, 2, 9, 9}, "after"},
        {"2*,4 5", {kUnchanged, kUnchanged, 4, 5}, second},
        {"1,2,\n,4", {1, 2, kUnchanged, 4}, second},
        {"1 / 2 3", {1, kUnchanged, kUnchanged, kUnchanged}, second},
        {"1,2/", {1, 2, kUnchanged, kUnchanged}, second},
        {"/", {kUnchanged, kUnchanged, kUnchanged, kUnchanged}, second},
        {"1.5D2 -3e-4 +7 .5", {150, -3e-4, 7, 0.5}, second},
        {"1.5+2,2*-0.25, 1E300 5", {150, -0.25, -0.25, 1e300}, second},
        {"1,\t2 ,  , 4", {1, 2, kUnchanged, 4}, second},
    };
    for (const Case& c : cases) {
        InputFile f(std::string(c.text) + "\n" + second + "\nafter\n");
        // Filled with a value that no case contains, so a variable skipped by a null or a slash
        // can be told from one that was set.
        std::vector<double> v(4, kUnchanged);
        io::read_free(f.units, 10, {io::ref_run(v[0], 4)});
        EXPECT_EQ(v, c.want) << c.text;
        EXPECT_EQ(f.next_line(), c.next) << c.text;
    }
}

TEST(RecordLayoutFree, TextsAndLogicals) {
    // Inside quotes a doubled apostrophe is one character and blanks belong to the text; an
    // unquoted text ends at a blank or comma. A logical may have a leading point and either case,
    // and "T", ".t" and the full word are accepted.
    InputFile f(
        "'it''s' \"a b\",plain, T .FALSE. .t false\n"
        "2*'x' longer_than_eight\n");
    Text<8> a, b, c;
    // Each flag starts as the opposite of what the line should set.
    bool l1 = false, l2 = true, l3 = false, l4 = true;
    io::read_free(
        f.units, 10,
        {io::ref(a), io::ref(b), io::ref(c), io::ref(l1), io::ref(l2), io::ref(l3), io::ref(l4)});
    EXPECT_EQ(a.view(), "it's    ");
    EXPECT_EQ(b.view(), "a b     ");
    EXPECT_EQ(c.view(), "plain   ");
    EXPECT_TRUE(l1);
    EXPECT_FALSE(l2);
    EXPECT_TRUE(l3);
    EXPECT_FALSE(l4);
    // The repeat count works for quoted texts too. A text that is too long keeps its first eight
    // characters here, unlike an A field wider than its variable, which keeps the last ones.
    Text<8> t[3];
    io::read_free(f.units, 10, {io::ref_run(t[0], 3)});
    EXPECT_EQ(t[0].view(), "x       ");
    EXPECT_EQ(t[1].view(), "x       ");
    EXPECT_EQ(t[2].view(), "longer_t");
}

// The skipped line is not converted, so a heading with words and commas in it raises no error.
TEST(RecordLayoutFree, AnEmptyListSkipsOneLine) {
    InputFile f("header of the bathymetry file, 1 2 3\nsecond\n");
    io::read_free(f.units, 10, {});
    EXPECT_EQ(f.next_line(), "second");
}

TEST(RecordLayoutFree, WrittenForm) {
    TempDir dir;
    {
        FileUnits units;
        units.open(40, dir.file("rso.opt"), OpenStatus::Unknown);
        io::write_free(units, 40, {io::val(std::int32_t{-42}), io::val(true), io::val("name")});
        io::write_free(units, 40,
                       {io::val(1.5), io::val(-0.001234), io::val(1.0e300), io::val(2.0)});
        // An empty list writes a line with nothing on it, not even the leading blank that the
        // other records have.
        io::write_free(units, 40, {});
    }
    // One blank, then each text right-justified in its columns.
    struct Field {
        const char* text;
        std::size_t width;
    };
    // Builds the expected line from texts and widths. A text must not be longer than its width,
    // because the subtraction is unsigned and would wrap to a huge count.
    const auto line = [](std::initializer_list<Field> fields) {
        std::string s(1, ' ');
        for (const Field& f : fields) s.append(f.width - std::strlen(f.text), ' ').append(f.text);
        return s;
    };
    const auto lines = split_lines(dir.get("rso.opt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], line({{"-42", 12}, {"T", 2}, {"name", 4}}));
    // Four reals of 24 columns would pass 80 columns: the fourth goes on.
    EXPECT_EQ(lines[1], line({{"1.5", 24}, {"-0.001234", 24}, {"1.0E+300", 24}}));
    // Three reals end at column 1 + 3 * 24 = 73, while a fourth would end at 97. The continuation
    // line starts with a blank of its own.
    EXPECT_EQ(lines[2], line({{"2.0", 24}}));
    EXPECT_EQ(lines[3], "");
}

TEST(RecordLayoutFree, ShortestRealTexts) {
    struct Case {
        double x;
        const char* text;
    };
    // The digits are the fewest that read back as the same double, with at least one after the
    // point. The cases on both sides of each limit pin the change of form: 0.0001 is still
    // fixed-point and 0.00001 is not, and 1.0e15 already has an exponent, which is written with
    // three digits.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.5, "1.5"},
        {100.0, "100.0"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345.0, "123456789012345.0"},
        {1.0e15, "1.0E+015"},
        {0.0001, "0.0001"},
        {0.00001, "1.0E-005"},
        {-2.5e-310, "-2.5E-310"},
        {5e-324, "5.0E-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {-HUGE_VAL, "-Infinity"},
    };
    for (const Case& c : cases) {
        // The return value bounds the text, so no terminating zero is needed. A negative number
        // with 17 digits and an exponent, such as -1.7976931348623157E+308, takes 24 characters,
        // which is also the column width of a written real.
        char buf[32];
        EXPECT_EQ(std::string(buf, io::detail::free_real_text(c.x, buf)), c.text) << c.x;
    }
}

TEST(RecordLayoutFree, WrittenRealsReadBackBitForBit) {
    std::mt19937_64 gen(20240611);
    // Edge values: both zeros, the smallest subnormals, the pair on either side of the smallest
    // normal number, the largest finite values and the last whole number below 1.0e15. The literal
    // 9007199254740993.0 is 2^53 + 1, which no double holds, so it is stored as 2^53.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  5e-324,
                                  -5e-324,
                                  2.2250738585072009e-308,
                                  2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  0.1,
                                  1.0e15 - 1.0,
                                  9007199254740993.0,
                                  -1.0 / 3.0};
    // A pass adds one or two values, so the final size may be 5000 or 5001. The code below uses
    // values.size() and never the constant.
    while (values.size() < 5000) {
        // Random bit patterns spread over the whole exponent range. A NaN is left out because its
        // text could not bring back the same bits.
        const double x = std::bit_cast<double>(gen());
        if (!std::isnan(x)) values.push_back(x);
        // Also values of ordinary magnitudes, which take the fixed-point form.
        std::uniform_real_distribution<double> u(-1.0e6, 1.0e6);
        // The power of ten runs from -10 to 9. The cast to int comes before the subtraction, since
        // an unsigned result would wrap below zero.
        values.push_back(u(gen) * std::pow(10.0, static_cast<int>(gen() % 20) - 10));
    }
    std::vector<std::int32_t> ints = {0, 1, -1, 2147483647, -2147483647 - 1};
    TempDir dir;
    FileUnits units;
    units.open(40, dir.file("rso.opt"), OpenStatus::Unknown);
    io::write_free(units, 40, {io::ref_run(values[0], values.size())});
    io::write_free(units, 40, {io::ref_run(ints[0], ints.size()), io::val(false)});
    // Closed before the file is read through dir.get and before the same unit number is opened
    // again for reading.
    units.close(40);
    for (const std::string& line : split_lines(dir.get("rso.opt"))) {
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(line[0], ' ') << line;
    }
    units.open(40, dir.file("rso.opt"), OpenStatus::Old);
    // The fillers make an element that the read never reached show up as a mismatch; 7 is not
    // among the integers written, and l starts as the opposite of the false in the file.
    std::vector<double> back(values.size(), 12345.0);
    std::vector<std::int32_t> iback(ints.size(), 7);
    bool l = true;
    // The two reads mirror the two writes. This works because a free-form read stops after the
    // line holding its last value, so the second one starts at the line with the integers.
    io::read_free(units, 40, {io::ref_run(back[0], back.size())});
    io::read_free(units, 40, {io::ref_run(iback[0], iback.size()), io::ref(l)});
    int wrong = 0;
    // The counter moves only on a mismatch, and just the first ten are reported one by one; the
    // check after the loop gives the total.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (bits(back[i]) != bits(values[i]) && ++wrong <= 10)
            ADD_FAILURE() << "value " << i << ": wrote " << values[i] << " read " << back[i];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(iback, ints);
    EXPECT_FALSE(l);
    std::string rest;
    // The reads must use up exactly the lines that were written, so nothing may remain.
    EXPECT_FALSE(units.get(40).read_line(rest)) << "left over: " << rest;
}

// ------------------------------------------------------------ diagnostics

TEST(RecordLayoutErrors, BadFieldsNameUnitFileLineAndColumns) {
    struct Case {
        const char* line;
        const char* layout;
        io::ItemType type;
        const char* tail;  // after "read error on unit 10, file "<path>", line 2, "
    };
    // The columns count from 1 and cover the whole field, and the quoted text has the field's full
    // width. A field that runs past the line is filled with blanks: 1.2x in columns 17-20 is
    // reported as "1.2x    " for columns 17-24.
    const Case cases[] = {
        {"WB1       12.5  ", "(8X,I8)", io::ItemType::Integer,
         "columns 9-16: expected an integer, found \"  12.5  \""},
        {"WB1        1E2", "(8X,I8)", io::ItemType::Integer,
         "columns 9-16: expected an integer, found \"   1E2  \""},
        {"   9999999999", "(3X,I10)", io::ItemType::Integer,
         "columns 4-13: integer out of range, found \"9999999999\""},
        {"WB1     1.5     1.2x", "(8X,2F8.0)", io::ItemType::Real,
         "columns 17-24: expected a number, found \"1.2x    \""},
        {"   1.5E", "(F8.0)", io::ItemType::Real,
         "columns 1-8: expected a number, found \"   1.5E \""},
        {"   1.5.2", "(F8.0)", io::ItemType::Real,
         "columns 1-8: expected a number, found \"   1.5.2\""},
        {"        -", "(8X,F8.0)", io::ItemType::Real,
         "columns 9-16: expected a number, found \"-       \""},
        {" x", "(L2)", io::ItemType::Logical,
         "columns 1-2: expected a logical value (T or F), found \" x\""},
        // Infinity and not-a-number, in the words a reader would take, and
        // a number beyond the range of a double.
        {"     NaN", "(F8.0)", io::ItemType::Real, "columns 1-8: expected a finite number, found \"     NaN\""},
        {"WB1          nan", "(8X,F8.0)", io::ItemType::Real,
         "columns 9-16: expected a finite number, found \"     nan\""},
        {"Infinity", "(F8.0)", io::ItemType::Real, "columns 1-8: expected a finite number, found \"Infinity\""},
        {"    -INF", "(F8.0)", io::ItemType::Real, "columns 1-8: expected a finite number, found \"    -INF\""},
        {"   1E999", "(F8.0)", io::ItemType::Real, "columns 1-8: expected a finite number, found \"   1E999\""},
        {"   1.5    NaN(1)", "(2F8.0)", io::ItemType::Real,
         "columns 9-16: expected a finite number, found \"  NaN(1)\""},
        {"  0.000   -inF", "(2F7.0)", io::ItemType::Real,
         "columns 8-14: expected a finite number, found \"   -inF\""},
    };
    for (const Case& c : cases) {
        InputFile f(std::string("first line\n") + c.line + "\n");
        std::string skip;
        f.unit().read_line(skip);
        // Two elements serve the layouts with one real as well as those with two. With "(F8.0)"
        // the first field already ends the read, so the second element never calls for another
        // line.
        double x[2] = {};
        std::int32_t i = 0;
        bool l = false;
        const std::string msg = fatal_message([&] {
            switch (c.type) {
                case io::ItemType::Integer: io::read(f.units, 10, c.layout, {io::ref(i)}); break;
                case io::ItemType::Real:
                    io::read(f.units, 10, c.layout, {io::ref_run(x[0], 2)});
                    break;
                default: io::read(f.units, 10, c.layout, {io::ref(l)}); break;
            }
        });
        EXPECT_EQ(msg, "read error on unit 10, file \"" + f.path + "\", line 2, " + c.tail);
    }
}

TEST(RecordLayoutErrors, EndOfFileMissingFileFreeFormAndInternalText) {
    {
        InputFile f("1\n2\n3\n", "met.npt");
        std::string skip;
        // With the three lines used up, the next read fails at once, and the message names the
        // last line that was read.
        for (int k = 0; k < 3; ++k) f.unit().read_line(skip);
        double v[10];
        EXPECT_EQ(
            fatal_message([&] { io::read(f.units, 10, "(10F8.0)", {io::ref_run(v[0], 10)}); }),
            "end of file on unit 10, file \"" + f.path +
                "\", after line 3: the record layout \"(10F8.0)\" needs more lines");
    }
    {
        // The layout needs three lines and the file has one, so the end is met while passing the
        // slashes, before any field is converted.
        InputFile f("heading\n", "met.npt");
        std::int32_t n = 0;
        const std::string msg =
            fatal_message([&] { io::read(f.units, 10, "(//8X,I8)", {io::ref(n)}); });
        EXPECT_NE(msg.find("end of file on unit 10, file \"" + f.path + "\", after line 1"),
                  std::string::npos)
            << msg;
    }
    {
        // The two lines supply three of the four values, so the search for the fourth runs into
        // the end of the file.
        InputFile f("1 2\n3\n", "rsi.npt");
        std::int32_t v[4];
        EXPECT_EQ(fatal_message([&] { io::read_free(f.units, 10, {io::ref_run(v[0], 4)}); }),
                  "end of file on unit 10, file \"" + f.path +
                      "\", after line 2: the free-form record needs more values");
    }
    {
        // In free form the columns are those of the item itself, with no blanks around it. A
        // number with a fraction is refused for an integer and not rounded.
        InputFile f("1 2.5 3\n", "rsi.npt");
        std::int32_t v[3];
        EXPECT_EQ(fatal_message([&] { io::read_free(f.units, 10, {io::ref_run(v[0], 3)}); }),
                  "read error on unit 10, file \"" + f.path +
                      "\", line 1, columns 3-5: expected an integer, found \"2.5\"");
    }
    {
        TempDir dir;
        FileUnits units;
        const std::string msg =
            fatal_message([&] { units.open(20, dir.file("missing.npt"), OpenStatus::Old); });
        // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
        EXPECT_EQ(msg.rfind("open error", 0), 0u) << msg;
        EXPECT_NE(msg.find("unit 20"), std::string::npos) << msg;
        EXPECT_NE(msg.find("missing.npt"), std::string::npos) << msg;
    }
    std::int32_t i = 0;
    // An internal text has no unit, file or line, so the message goes straight to the columns.
    EXPECT_EQ(fatal_message([&] { io::read_internal("  12  x ", "(I8)", {io::ref(i)}); }),
              "read error on internal text, columns 1-8: expected an integer, found \"  12  x \"");
}

TEST(RecordLayoutErrors, MalformedLayoutsNameTheColumn) {
    struct Case {
        const char* layout;
        int column;
        const char* what;
    };
    // Forty groups go past the limit: 32 opening parentheses are accepted and the error names the
    // 33rd. The string must outlive the table, which keeps a pointer into it.
    const std::string deep = std::string(40, '(') + "I2" + std::string(40, ')');
    // The column is where parsing stopped, counted from 1. In "(8X,I)" it is the parenthesis at 6,
    // where a width should be; in "(I8" it is 4, one past the end. A faulty number is reported at
    // its first digit and an open literal at its quote.
    const Case cases[] = {
        {"(8X,I)", 6, "expected a field width"},
        {"8X,I8)", 1, "expected '(' at the start"},
        {"(F8)", 4, "expected '.' and the number of decimals"},
        {"(F8.)", 5, "expected the number of decimals"},
        {"(I8 I8)", 5, "expected a comma"},
        {"(I8,)", 5, "expected an item after the comma"},
        {"(I8", 4, "expected ')'"},
        {"(I8))", 5, "unexpected text after the closing parenthesis"},
        {"(I8,'abc)", 5, "unterminated literal text"},
        {"(0I8)", 2, "a repeat count must be at least 1"},
        {"(A0)", 3, "a field width of 0 is allowed only for I and F"},
        {"(E9.0)", 5, "expected at least one digit"},
        {"(T0)", 3, "expected a column number of at least 1"},
        {"(2T5)", 2, "a count cannot stand before T"},
        {"(3:)", 2, "a count cannot stand before ':'"},
        {"(Q8)", 2, "expected an item"},
        {"(2,I8)", 3, "expected an item after the count"},
        {"(I8,())", 6, "empty group"},
        {"(F8.101)", 5, "too many decimals"},
        {"(I100001)", 3, "field width too large"},
        {deep.c_str(), 33, "groups nested too deeply"},
    };
    for (const Case& c : cases) {
        std::int32_t i = 0;
        EXPECT_EQ(fatal_message([&] { io::read_internal("1", c.layout, {io::ref(i)}); }),
                  "layout error: malformed record layout \"" + std::string(c.layout) +
                      "\" at column " + std::to_string(c.column) + ": " + c.what);
    }
    // The caller's description of where the layout came from is added in parentheses at the end.
    // The column is that of the second comma.
    EXPECT_EQ(fatal_message([] { io::check_layout("(2X,,I3)", "control file, line 12"); }),
              "layout error: malformed record layout \"(2X,,I3)\" at column 5: expected an item "
              "(control file, line 12)");
}

TEST(RecordLayoutErrors, LayoutsOfTheSystemParse) {
    // Commas may be left out around slashes and colons, X needs no count, and a slash may have
    // one. An empty layout "()" is accepted, although an empty group inside another one is an
    // error.
    for (const char* layout :
         {"(//8X,4I8)", "(//(:8X,9F8.0))", "(///10F8.0:/(8X,9F8.0))", "(A8,(:9A8))",
          "(/1X,13('*'),A,I0,A,F0.3,A,I0,13('*'))", "('1',11(A/1X))", "(/A//3X,1000A10/)",
          "(A,27X,A,5X,A,1000(1X,'Elevation',2X,A7))", "(A,F0.3,3(:/A,E15.8,A))",
          "(A,F9.3,A,I0,T30,A,I0,T46,A,I0,T60,A,I0)", "(F12.4,5X,A9,5X,I2,5X,I4)", "(8I8,L2)",
          "(3X,2000I10)", "(G8.3)", "(//(A43,1X,A9,2F8.0,A8))", "()", "(TR3,TL2,X,2/)"}) {
        EXPECT_EQ(fatal_message([&] { io::check_layout(layout, "test"); }), "<no error>") << layout;
    }
}

TEST(RecordLayoutErrors, ItemsThatDoNotMatchTheLayoutAreInternalErrors) {
    double x = 0;
    std::int32_t i = 0;
    const auto internal = [](const std::string& msg) {
        return msg.rfind("internal error", 0) == 0;
    };
    // An edit descriptor for another type.
    EXPECT_TRUE(internal(fatal_message([&] { io::format("(I8)", {io::val(1.5)}); })));
    EXPECT_TRUE(internal(fatal_message([&] { io::format("(A8)", {io::val(std::int32_t{1})}); })));
    EXPECT_TRUE(internal(fatal_message([&] { io::read_internal("1", "(F8.0)", {io::ref(i)}); })));
    // Values but no data item to take them: no endless walk.
    EXPECT_TRUE(internal(fatal_message([&] { io::format("(/)", {io::val(1.5)}); })));
    // I2 takes the first value, and the walk then returns to the group (3X) for the second. That
    // group can never take a value, so the walk has to stop with an error there.
    EXPECT_TRUE(internal(fatal_message([&] {
        io::format("(I2,(3X))", {io::ref_run(i, 1), io::val(std::int32_t{2})});
    })));
    // Output-only items on input, and a read into a value.
    EXPECT_TRUE(internal(fatal_message([&] { io::read_internal("1", "(I0)", {io::ref(i)}); })));
    // A width of zero gives no columns to read, and a literal has nothing to store, so both are
    // refused on input.
    EXPECT_TRUE(internal(fatal_message([&] { io::read_internal("1", "('a',I1)", {io::ref(i)}); })));
    EXPECT_TRUE(internal(fatal_message([&] { io::read_internal("1", "(F8.0)", {io::val(x)}); })));
    // G takes every type, as Iw, Lw and Aw.
    EXPECT_EQ(
        io::format("(G5.2,G3.1,G4.1)", {io::val(std::int32_t{42}), io::val(true), io::val("ab")}),
        "   42  T  ab");
}

TEST(RecordLayoutErrors, ReadOnlyElementsAreValuesForAWriteOnly) {
    zv::Array1<double> t;
    t.allocate(3);
    for (int i = 1; i <= 3; ++i) t(i) = i * 1.5;
    // A const reference to the same storage as t. The checks through t at the end would therefore
    // see any element that a refused read had changed.
    const zv::Array1<double>& read_only = t;
    const std::int32_t n = 7;
    // A write takes them as it takes any element.
    EXPECT_EQ(io::format("(I2,3F5.1)", {io::cref(n), io::cref(read_only.view())}),
              " 7  1.5  3.0  4.5");
    EXPECT_EQ(io::format("(2F5.1)", {io::cref_run(read_only(2), 2)}), "  3.0  4.5");
    // A read refuses them, formatted or free-form, and leaves them as they are.
    const auto refused = [](const std::string& msg) {
        // The second condition makes sure the refusal is for the read-only item and not for some
        // other internal error, such as a type that does not fit the layout.
        return msg.rfind("internal error", 0) == 0 && msg.find("not a variable") != std::string::npos;
    };
    EXPECT_TRUE(refused(fatal_message([&] { io::read_internal("9", "(I1)", {io::cref(n)}); })));
    EXPECT_TRUE(refused(
        fatal_message([&] { io::read_internal("1 2 3", "(3F2.0)", {io::cref(read_only.view())}); })));
    // The line holds three valid numbers that differ from those in t, so the refusal cannot come
    // from the input, and a stored value would be noticed.
    InputFile in("4.0 5.0 6.0\n");
    EXPECT_TRUE(refused(
        fatal_message([&] { io::read_free(in.units, 10, {io::cref_run(read_only(1), 3)}); })));
    EXPECT_EQ(n, 7);
    EXPECT_EQ(t(1), 1.5);
    EXPECT_EQ(t(3), 4.5);
}
