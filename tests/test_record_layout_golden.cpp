// Record layout conversions against tables written by gfortran, which
// implements the same edit descriptors (tools/golden_layouts.f90 writes the
// tables; tools/make_golden_layouts.sh regenerates them).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/core/file_units.h"
#include "driver/core/record_layout.h"
#include "temp_dir.h"

namespace io = zv::io;

namespace {

// Binary mode keeps each table byte as written, so a carriage return or trailing blanks would stay
// in the line. A file that cannot be opened gives an empty vector rather than an error, which is
// why each test checks the number of lines first.
std::vector<std::string> table_lines(const std::string& name) {
    std::ifstream in(std::string(ZV_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The tables hold reals as the hexadecimal form of their 64 bits, so no decimal conversion can
// disturb the value under test: 3FF0000000000000 gives exactly 1.0.
double from_bits(const std::string& hex) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(hex, nullptr, 16)));
}

// Reads the parts of one table line in order.
class Fields {
public:
    explicit Fields(const std::string& line) : s_(line) {}
    std::string word() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ') ++pos_;
        std::string w = s_.substr(start, pos_ - start);
        // Steps over one blank only, so pos_ then stands on the first character of the next part,
        // as the bracket readers need. At the end of the line further calls return an empty
        // string.
        if (pos_ < s_.size()) ++pos_;
        return w;
    }
    // "[...]" holding exactly n characters.
    std::string bracketed(std::size_t n) {
        // pos_ must stand on the "[". The count, not the "]", ends the text, so the text itself
        // may hold brackets and blanks.
        std::string t = s_.substr(pos_ + 1, n);
        // With n = 3 and "[" at 10, the text is 11 to 13 and the next part starts at 16. When the
        // text closes the line, pos_ ends up past its end and nothing more may be read.
        pos_ += n + 3;  // "[", text, "]", blank
        return t;
    }
    // "[...]" to the last "]" of the line.
    std::string rest_bracketed() const {
        // Searching from the end lets the text hold a "]" of its own: "[a]b]" gives "a]b". pos_
        // does not move, so this is the last read of a line.
        const std::size_t close = s_.rfind(']');
        return s_.substr(pos_ + 1, close - pos_ - 1);
    }
    // "[...]" to the next "] ".
    std::string bracketed_word() {
        // The first "] " ends the field, so a field may hold a "]" but not one followed by a
        // blank.
        const std::size_t close = s_.find("] ", pos_);
        std::string t = s_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 2;
        return t;
    }

private:
    std::string s_;
    std::size_t pos_ = 0;
};

std::string layout_of(const std::string& desc) { return "(" + desc + ")"; }

// Collects the first few disagreements of a whole table in one failure.
class Mismatches {
public:
    void add(const std::string& what) {
        // Counting goes on past the 25 texts kept, so count() is the full number of disagreements.
        if (++count_ <= 25) text_ += what + "\n";
    }
    int count() const { return count_; }
    const std::string& text() const { return text_; }

private:
    int count_ = 0;
    std::string text_;
};

}  // namespace

TEST(RecordLayoutGolden, OutputConversionsMatchGfortran) {
    const auto lines = table_lines("record_layout_output.txt");
    // Without this an empty table would pass, since the loop below would compare nothing.
    ASSERT_GT(lines.size(), 3000u) << "output table missing or truncated";
    Mismatches bad;
    for (const std::string& line : lines) {
        Fields f(line);
        const std::string desc = f.word();
        const std::string kind = f.word();
        std::string got;
        if (kind == "R") {
            got = io::format(layout_of(desc), {io::val(from_bits(f.word()))});
        } else if (kind == "I") {
            got = io::format(layout_of(desc),
                             {io::val(static_cast<std::int32_t>(std::stol(f.word())))});
        } else if (kind == "T") {
            // The length word comes before the bracket. The named string must outlive the format
            // call, because the item is made from a view of it.
            const std::string text = f.bracketed(std::stoul(f.word()));
            got = io::format(layout_of(desc), {io::val(std::string_view(text))});
        } else if (kind == "L") {
            got = io::format(layout_of(desc), {io::val(f.word() == "T")});
        } else {
            FAIL() << "bad table line: " << line;
        }
        // Works only after the branch above has consumed the value, which leaves pos_ on the "["
        // of the expected text.
        const std::string want = f.rest_bracketed();
        if (got != want) bad.add(line + "\n    zv gives [" + got + "]");
    }
    EXPECT_EQ(bad.count(), 0) << bad.text();
}

TEST(RecordLayoutGolden, InputConversionsMatchGfortran) {
    const auto lines = table_lines("record_layout_input.txt");
    ASSERT_GT(lines.size(), 50u) << "input table missing or truncated";
    Mismatches bad;
    for (const std::string& line : lines) {
        Fields f(line);
        const std::string desc = f.word();
        const std::string kind = f.word();
        const std::string field = f.bracketed_word();
        if (kind == "R") {
            // The start value -1 exposes a read that stores nothing, unless -1 is what the table
            // expects.
            double x = -1;
            io::read_internal(field, layout_of(desc), {io::ref(x)});
            const std::string want = f.word();
            // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
            if (std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(from_bits(want)))
                bad.add(line + "\n    zv gives " + std::to_string(x));
        } else if (kind == "I") {
            std::int32_t i = -1;
            io::read_internal(field, layout_of(desc), {io::ref(i)});
            if (std::to_string(i) != f.word())
                bad.add(line + "\n    zv gives " + std::to_string(i));
        } else if (kind[0] == 'T') {
            // The kind word carries the length of the variable: "T5" makes five characters. The
            // "?" filling shows up in the comparison wherever the read leaves a character
            // untouched.
            std::string text(std::stoul(kind.substr(1)), '?');
            io::Item it;
            it.type = io::ItemType::Text;
            it.data = text.data();
            it.text_len = text.size();
            it.stride = static_cast<std::ptrdiff_t>(text.size());
            io::read_internal(field, layout_of(desc), {it});
            if (text != f.rest_bracketed()) bad.add(line + "\n    zv gives [" + text + "]");
        } else if (kind == "L") {
            bool l = false;
            io::read_internal(field, layout_of(desc), {io::ref(l)});
            if ((l ? "T" : "F") != f.word()) bad.add(line + "\n    zv gives " + (l ? "T" : "F"));
        } else {
            FAIL() << "bad table line: " << line;
        }
    }
    EXPECT_EQ(bad.count(), 0) << bad.text();
}

// Whole write statements: repeat counts, reversion, colons, tabs, literals
// and the end of a statement when the values run out.
TEST(RecordLayoutGolden, WriteStatementsMatchGfortran) {
    const auto lines = table_lines("record_layout_walks.txt");
    ASSERT_GT(lines.size(), 200u) << "walk table missing or truncated";
    zv::test::TempDir dir;
    Mismatches bad;
    int cases = 0;
    // No increment here: the body moves i over the "case" line, the lines of the case and its
    // "end".
    for (std::size_t i = 0; i < lines.size();) {
        ASSERT_EQ(lines[i].rfind("case ", 0), 0u) << "bad table line: " << lines[i];
        const std::string layout = lines[i].substr(5);
        ++i;
        // A deque does not move its elements on push_back, so the views held by items stay valid.
        // In a vector, growth would move the strings and leave views of short ones dangling.
        std::deque<std::string> texts;
        std::vector<io::Item> items;
        std::vector<std::string> want;
        for (; i < lines.size() && lines[i] != "end"; ++i) {
            Fields f(lines[i]);
            const std::string what = f.word();
            // "line" entries are the expected records; the others give a value as kind and data,
            // queued in table order.
            if (what == "line") {
                want.push_back(f.rest_bracketed());
                continue;
            }
            const std::string kind = f.word();
            if (kind == "I") {
                items.push_back(io::val(static_cast<std::int32_t>(std::stol(f.word()))));
            } else if (kind == "R") {
                items.push_back(io::val(from_bits(f.word())));
            } else if (kind == "T") {
                texts.push_back(f.bracketed(std::stoul(f.word())));
                items.push_back(io::val(std::string_view(texts.back())));
            } else if (kind == "L") {
                items.push_back(io::val(f.word() == "T"));
            }
        }
        ++i;  // "end"
        ++cases;

        // Through a unit, line by line ...
        const std::string path = dir.file("walk.txt");
        {
            // The inner block ends the life of the units before the file is read back below.
            zv::FileUnits units;
            units.open(30, path, zv::OpenStatus::Unknown);
            io::write(units, 30, layout, io::Items(items));
        }
        std::vector<std::string> got;
        std::istringstream written(dir.get("walk.txt"));
        // The newline after the last record adds no extra entry, while an empty record in between
        // is kept as an empty string.
        for (std::string l; std::getline(written, l);) got.push_back(l);
        // ... and as one text.
        std::string joined;
        // Newlines go between records only, so "a" and "b" become "a\nb" with none at the end, the
        // form expected of format().
        for (std::size_t k = 0; k < want.size(); ++k) joined += (k ? "\n" : "") + want[k];
        const std::string formatted = io::format(layout, io::Items(items));
        // A case counts once even when both the file and the single text disagree; the message
        // shows both.
        if (got != want || formatted != joined) {
            std::string msg = "layout " + layout + " with " + std::to_string(items.size()) +
                              " values:\n  gfortran:\n";
            for (const auto& l : want) msg += "    [" + l + "]\n";
            msg += "  zv:\n";
            for (const auto& l : got) msg += "    [" + l + "]\n";
            msg += "  format(): [" + formatted + "]";
            bad.add(msg);
        }
    }
    EXPECT_GT(cases, 30);
    EXPECT_EQ(bad.count(), 0) << bad.text();
}
