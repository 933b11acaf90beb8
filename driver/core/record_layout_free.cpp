// Free-form (list-directed) records: values separated by blanks, commas or
// line ends.
//
// Written form, chosen so that a free-form read gives back every value
// exactly:
//  - each statement starts a new line and each line starts with one blank;
//  - an integer is right-justified in 12 columns, a logical (T or F) in 2;
//  - a real is the shortest decimal text that reads back to the same double
//    (at most 17 significant digits), right-justified in 24 columns. It is in
//    fixed-point form ("1.5", "-0.001234", "100.0") when the exponent of its
//    first digit lies in -4..14, otherwise in exponent form with a signed
//    three-digit exponent ("1.0E+300", "4.9406564584124654E-324"). The rare
//    text of 24 characters gets one more blank in front, so that values never
//    run together. NaN and infinities are written "NaN", "Infinity",
//    "-Infinity", but no read takes them back: a value read must be finite;
//  - a text is written as it stands, without quotes;
//  - a value that would take the line beyond 80 columns starts a new line
//    (unless it is the first value of its line);
//  - a statement with no values writes an empty line.
#include <charconv>
#include <cmath>
#include <cstring>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"

namespace zv::io {

using namespace detail;

namespace {

constexpr std::size_t kFreeLineLength = 80;

thread_local std::string t_free_line;
thread_local std::string t_free_text;

std::string unit_and_file(const UnitFile& f) {
    return "unit " + std::to_string(f.unit()) + ", file \"" + f.name() + "\"";
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void* address(const Item& it, std::size_t index) {
    return static_cast<char*>(it.data) + static_cast<std::ptrdiff_t>(index) * it.stride;
}

void assign_text(char* dest, std::size_t len, std::string_view value) {
    const std::size_t n = std::min(len, value.size());
    std::memcpy(dest, value.data(), n);
    std::memset(dest + n, ' ', len - n);
}

class FreeReader {
public:
    explicit FreeReader(UnitFile& file) : file_(file) {}

    void run(Items items) {
        fetch();  // a statement starts on a new line
        for (const Item& it : items) {
            for (std::size_t k = 0; k < it.count; ++k) {
                if (!it.data || it.read_only)
                    fatal("internal error: a free-form read from " + unit_and_file(file_) +
                          " was given a value, not a variable");
                if (!take(it, address(it, k))) return;
            }
        }
    }

private:
    // Reads the next value into dest (or leaves it for a null value).
    // Returns false when a slash has ended the statement.
    bool take(const Item& it, void* dest) {
        if (repeat_left_ > 0) {
            --repeat_left_;
            if (!repeat_null_) convert(it, dest, repeat_value_);
            return true;
        }
        for (;;) {
            while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
            if (pos_ == line_.size()) {
                fetch();
                continue;
            }
            const char c = line_[pos_];
            if (c == ',') {
                ++pos_;
                if (separated_) {
                    separated_ = false;
                    continue;
                }
                return true;  // two commas in a row: a null value
            }
            if (c == '/') return false;
            break;
        }
        separated_ = true;
        // A repeat count: r*value or r* alone (r null values).
        std::size_t p = pos_;
        while (p < line_.size() && is_digit(line_[p])) ++p;
        std::size_t repeat = 1;
        bool null = false;
        if (p > pos_ && p < line_.size() && line_[p] == '*') {
            repeat = 0;
            for (std::size_t q = pos_; q < p; ++q) {
                repeat = repeat * 10 + static_cast<std::size_t>(line_[q] - '0');
                if (repeat > 1'000'000'000) break;
            }
            if (repeat == 0) read_error(pos_, p + 1 - pos_, "expected a repeat count of 1 or more");
            pos_ = p + 1;
            null = pos_ == line_.size() || is_blank(line_[pos_]) || line_[pos_] == ',' ||
                   line_[pos_] == '/';
        }
        Token value{};
        if (!null) value = token(it.type == ItemType::Text);
        repeat_left_ = repeat - 1;
        repeat_null_ = null;
        repeat_value_ = value;
        if (!null) convert(it, dest, value);
        return true;
    }

    struct Token {
        std::string_view text;
        std::size_t column = 0;  // 0-based, in the line where it starts
        long line = 0;
    };

    // The value text at pos_: a quoted text (quotes doubled inside, possibly
    // going on over lines) or characters up to a blank, comma, slash or line end.
    Token token(bool text) {
        Token t;
        t.column = pos_;
        t.line = file_.record_number();
        const char q = line_[pos_];
        if (text && (q == '\'' || q == '"')) {
            t_free_text.clear();
            ++pos_;
            for (;;) {
                if (pos_ == line_.size()) {
                    fetch();
                    continue;
                }
                const char c = line_[pos_++];
                if (c == q) {
                    if (pos_ < line_.size() && line_[pos_] == q) {
                        t_free_text.push_back(q);
                        ++pos_;
                        continue;
                    }
                    break;
                }
                t_free_text.push_back(c);
            }
            t.text = t_free_text;
            return t;
        }
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !is_blank(line_[pos_]) && line_[pos_] != ',' &&
               line_[pos_] != '/')
            ++pos_;
        t.text = line_.substr(start, pos_ - start);
        return t;
    }

    void convert(const Item& it, void* dest, const Token& t) {
        switch (it.type) {
            case ItemType::Integer: {
                std::int32_t v = 0;
                const FieldStatus s = get_integer(t.text, v);
                if (s != FieldStatus::Ok)
                    read_error(t, s == FieldStatus::OutOfRange ? "integer out of range"
                                                               : "expected an integer");
                *static_cast<std::int32_t*>(dest) = v;
                break;
            }
            case ItemType::Real: {
                double v = 0;
                if (get_real(t.text, 0, v) != FieldStatus::Ok) read_error(t, "expected a number");
                if (!std::isfinite(v)) read_error(t, kFiniteNumber);
                *static_cast<double*>(dest) = v;
                break;
            }
            case ItemType::Logical: {
                bool v = false;
                if (get_logical(t.text, v) != FieldStatus::Ok)
                    read_error(t, "expected a logical value (T or F)");
                *static_cast<bool*>(dest) = v;
                break;
            }
            case ItemType::Text: assign_text(static_cast<char*>(dest), it.text_len, t.text); break;
        }
    }

    [[noreturn]] void read_error(const Token& t, const char* what) const {
        fatal("read error on " + unit_and_file(file_) + ", line " + std::to_string(t.line) +
              ", columns " + std::to_string(t.column + 1) + "-" +
              std::to_string(t.column + t.text.size()) + ": " + what + ", found \"" +
              std::string(t.text) + "\"");
    }
    [[noreturn]] void read_error(std::size_t column, std::size_t width, const char* what) const {
        Token t;
        t.text = line_.substr(column, width);
        t.column = column;
        t.line = file_.record_number();
        read_error(t, what);
    }

    void fetch() {
        if (!file_.read_line(t_free_line)) {
            const long last = file_.record_number();
            fatal("end of file on " + unit_and_file(file_) +
                  (last == 0 ? std::string(", at the first line")
                             : ", after line " + std::to_string(last)) +
                  ": the free-form record needs more values");
        }
        line_ = t_free_line;
        pos_ = 0;
    }

    UnitFile& file_;
    std::string_view line_;
    std::size_t pos_ = 0;
    bool separated_ = false;  // a value stands since the last comma
    std::size_t repeat_left_ = 0;
    bool repeat_null_ = false;
    Token repeat_value_{};
};

}  // namespace

void read_free(FileUnits& units, int unit, Items items) {
    FreeReader reader(units.get(unit));
    reader.run(items);
}

void write_free(FileUnits& units, int unit, Items items) {
    UnitFile& file = units.get(unit);
    std::string& line = t_free_line;
    line.clear();
    bool any = false;
    for (const Item& it : items) {
        for (std::size_t k = 0; k < it.count; ++k) {
            const void* p = it.data ? address(it, k) : nullptr;
            char buf[40];
            std::string_view piece;
            std::size_t width = 0;
            switch (it.type) {
                case ItemType::Integer: {
                    const std::int32_t v =
                        p ? *static_cast<const std::int32_t*>(p) : it.inline_value.i;
                    const auto r = std::to_chars(buf, buf + sizeof buf, v);
                    piece = std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
                    width = 12;
                    break;
                }
                case ItemType::Real: {
                    const double v = p ? *static_cast<const double*>(p) : it.inline_value.r;
                    piece = std::string_view(buf, free_real_text(v, buf));
                    width = piece.size() < 24 ? 24 : piece.size() + 1;
                    break;
                }
                case ItemType::Logical: {
                    const bool v = p ? *static_cast<const bool*>(p) : it.inline_value.l;
                    buf[0] = v ? 'T' : 'F';
                    piece = std::string_view(buf, 1);
                    width = 2;
                    break;
                }
                case ItemType::Text:
                    if (p) {
                        piece = std::string_view(static_cast<const char*>(p), it.text_len);
                    } else {
                        if (!it.inline_text && it.text_len > 0)
                            fatal("internal error: a text item without a text");
                        piece = std::string_view(it.inline_text, it.text_len);
                    }
                    width = piece.size();
                    break;
            }
            const std::size_t pad = width > piece.size() ? width - piece.size() : 0;
            if (!any) {
                line.push_back(' ');
            } else if (line.size() + pad + piece.size() > kFreeLineLength) {
                file.write_line(line);
                line.assign(1, ' ');
            }
            line.append(pad, ' ');
            line.append(piece);
            any = true;
        }
    }
    file.write_line(line);
}

}  // namespace zv::io
