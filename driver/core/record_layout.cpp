// Record layouts: parsing, the cache of parsed layouts, the walk of a layout
// against an item list, and the formatted and internal transfers built on it.
//
// Conventions worth knowing:
//  - position items (nX, Tn) at the end of a written line add no blanks, as
//    with gfortran;
//  - an internal write keeps only the first line of the statement; a line
//    longer than the text ends the run (gfortran's "End of record");
//  - Lw reads an all-blank field as false;
//  - beside the items of the system's layouts, TLn and TRn (move left or
//    right n columns), "r/" and double-quoted literal texts are accepted.
#include "driver/core/record_layout.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "driver/core/fatal.h"

namespace zv::io {

using namespace detail;

namespace {

// ---------------------------------------------------------------- layouts

// Data items (Integer to Logical), position and text items, groups.
enum class Op : std::uint8_t {
    Integer,
    Fixed,
    Exponent,
    General,
    Text,
    Logical,
    Skip,
    Tab,
    TabLeft,
    Slash,
    Colon,
    Literal,
    Open,
    Close,
    End,
};

// One item of a parsed layout. Groups are an Open node, their items and a
// Close node; the layout ends with End.
struct Node {
    Op op = Op::End;
    std::int32_t repeat = 1;
    std::int32_t w = 0;       // field width (-1: A without width); X, TL, TR: columns; T: column
    std::int32_t d = 0;       // decimals
    std::int32_t link = 0;    // Open: its Close; Close: its Open; literal: offset in `literals`
    std::int32_t length = 0;  // literal: characters
    std::int32_t column = 0;  // where the item stands in the layout text (for messages)
};

// Built once by Parser and then kept as const in the cache, where transfers with the same layout
// text share it. Nodes refer to each other by index and to literal texts by offset, so growth of
// either container during parsing breaks no reference.
struct Layout {
    std::string text;
    std::vector<Node> nodes;
    std::string literals;
    std::size_t revert = 0;        // where the walk resumes when values remain at the end
    bool revert_has_data = false;  // the resumed part has a data item
};

// Serves both as the parser's nesting limit and as the size of the stack in walk(). The two must
// stay tied: walk() pushes frames without a bounds check of its own.
constexpr std::size_t kMaxDepth = 32;

bool is_data(Op op) {
    switch (op) {
        case Op::Integer:
        case Op::Fixed:
        case Op::Exponent:
        case Op::General:
        case Op::Text:
        case Op::Logical: return true;
        default: return false;
    }
}

// These limits must stay within the range of a 32-bit integer, because number() narrows its result
// to one after checking against them.
constexpr std::int32_t kMaxRepeat = 1'000'000;
constexpr std::int32_t kMaxWidth = 100'000;
constexpr std::int32_t kMaxDecimals = 100;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Thrown inside Parser and turned into a fatal message by layout_for(). The column counts from 1,
// and `what` is a plain pointer, so it must point to a string literal or other text that outlives
// the throw.
struct LayoutFault {
    std::size_t column;
    const char* what;
};

// Recursive descent over the layout text: run() takes the outer parentheses, list() the
// separators, item() one item, and a group sends item() back into list() one level deeper. An
// object parses once, since run() gives its layout away.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::unique_ptr<Layout> run() {
        layout_ = std::make_unique<Layout>();
        layout_->text = std::string(text_);
        if (peek() != '(') fail("expected '(' at the start");
        ++pos_;
        // An empty layout "()" is taken here because item() has no case for ')' and would refuse
        // it.
        if (peek() == ')') {
            ++pos_;
        } else {
            list(1);
            ++pos_;  // the closing parenthesis
        }
        if (peek() != '\0') fail("unexpected text after the closing parenthesis");
        Node end;
        end.op = Op::End;
        layout_->nodes.push_back(end);
        const auto& nodes = layout_->nodes;
        // Example: "(I5,2(F8.3))" gives nodes I5, Open, F8.3, Close, End, and revert is 1. An
        // integer and four reals then print as I5 with two reals, and a second line with the other
        // two. Without a top-level group revert is 0, the whole layout. If the resumed part had no
        // data item, the walk would go round without using up a value, hence the flag.
        layout_->revert = last_top_group_;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (is_data(nodes[i].op) && i >= layout_->revert) layout_->revert_has_data = true;
        }
        return std::move(layout_);
    }

private:
    [[noreturn]] void fail(const char* what) const { throw LayoutFault{pos_ + 1, what}; }
    [[noreturn]] void fail_at(std::size_t pos, const char* what) const {
        throw LayoutFault{pos + 1, what};
    }

    // The next significant character (blanks outside literal texts do not
    // count), upper-cased; '\0' at the end of the text.
    char peek() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        return pos_ < text_.size() ? upper(text_[pos_]) : '\0';
    }

    bool at_number() { return is_digit(peek()); }

    // Digits are fetched through peek(), so blanks between them vanish: "I1 0" is I10. The limit
    // is tested after each digit, which keeps v far from overflow however long the number is, and
    // the fault points at its first digit. Callers make sure a digit stands here; otherwise the
    // result would be 0.
    std::int32_t number(std::int32_t max, const char* too_large) {
        const std::size_t start = pos_;
        std::int64_t v = 0;
        while (is_digit(peek())) {
            v = v * 10 + (text_[pos_] - '0');
            if (v > max) fail_at(start, too_large);
            ++pos_;
        }
        return static_cast<std::int32_t>(v);
    }

    // Returns with pos_ still on the ')' that ends the list; the caller steps over it. That lets
    // run() and the group case of item() share this loop.
    void list(int depth) {
        for (;;) {
            item(depth);
            // The last node tells whether a slash or colon was just read, as in "(I5/I3)", where
            // neither side has a comma. After a group the last node is its Close, so a comma is
            // needed there unless a slash or colon follows.
            const Op last = layout_->nodes.back().op;
            const bool free_standing = last == Op::Slash || last == Op::Colon;
            const char c = peek();
            if (c == ')') return;
            if (c == ',') {
                ++pos_;
                const char next = peek();
                if (next == ')' || next == '\0') fail("expected an item after the comma");
                continue;
            }
            if (c == '\0') fail("expected ')'");
            // A slash or colon needs no comma before or after it.
            if (c == '/' || c == ':' || free_standing) continue;
            fail("expected a comma");
        }
    }

    void push(Node n) { layout_->nodes.push_back(n); }

    void item(int depth) {
        char c = peek();
        // peek() has already skipped blanks, so start is the item's first character, the repeat
        // count included. For "3I5" messages therefore give the column of the 3.
        const std::size_t start = pos_;
        std::int32_t count = 1;
        bool counted = false;
        if (is_digit(c)) {
            count = number(kMaxRepeat, "repeat count too large");
            counted = true;
            c = peek();
        }
        Node n;
        n.column = static_cast<std::int32_t>(start + 1);
        n.repeat = count;
        switch (c) {
            case '(': {
                if (count == 0) fail_at(start, "a repeat count must be at least 1");
                // With the outermost list at depth 1 and groups refused at depth 32, at most 31
                // groups can be open at once, which fits the 32 frames of walk().
                if (depth >= static_cast<int>(kMaxDepth)) fail("groups nested too deeply");
                ++pos_;
                if (peek() == ')') fail("empty group");
                const std::size_t open = layout_->nodes.size();
                n.op = Op::Open;
                push(n);
                // Each group at the top level overwrites the one before, so the last one remains
                // when parsing ends. Nested groups must not set it, or values left over would
                // resume in the middle of an outer group.
                if (depth == 1) last_top_group_ = open;
                list(depth + 1);
                ++pos_;
                Node close;
                close.op = Op::Close;
                close.link = static_cast<std::int32_t>(open);
                // The Open node is reached again by index, since list() has pushed nodes meanwhile
                // and the vector may have moved its storage.
                layout_->nodes[open].link = static_cast<std::int32_t>(layout_->nodes.size());
                push(close);
                return;
            }
            case 'I':
            case 'F':
            case 'E':
            case 'G':
            case 'L':
            case 'A': {
                if (count == 0) fail_at(start, "a repeat count must be at least 1");
                ++pos_;
                n.op = c == 'I'   ? Op::Integer
                       : c == 'F' ? Op::Fixed
                       : c == 'E' ? Op::Exponent
                       : c == 'G' ? Op::General
                       : c == 'L' ? Op::Logical
                                  : Op::Text;
                if (c == 'A' && !at_number()) {
                    // The width is settled per item later: a read takes the item's own text
                    // length. The value -1 also makes describe_item() print a bare "A".
                    n.w = -1;  // as wide as the text
                    push(n);
                    return;
                }
                if (!at_number()) fail("expected a field width");
                const std::size_t wpos = pos_;
                n.w = number(kMaxWidth, "field width too large");
                if (n.w == 0 && c != 'I' && c != 'F')
                    fail_at(wpos, "a field width of 0 is allowed only for I and F");
                if (c == 'F' || c == 'E' || c == 'G') {
                    if (peek() != '.') fail("expected '.' and the number of decimals");
                    ++pos_;
                    if (!at_number()) fail("expected the number of decimals");
                    const std::size_t dpos = pos_;
                    n.d = number(kMaxDecimals, "too many decimals");
                    if (n.d == 0 && c != 'F') fail_at(dpos, "expected at least one digit");
                }
                push(n);
                return;
            }
            case 'X':
                ++pos_;
                if (counted && count == 0) fail_at(start, "expected a column count of at least 1");
                n.op = Op::Skip;
                // The count becomes the width and the repeat stays 1, so 3X is a single Skip of 3
                // columns and a plain X a Skip of 1.
                n.w = count;
                n.repeat = 1;
                push(n);
                return;
            case 'T': {
                if (counted) fail_at(start, "a count cannot stand before T");
                ++pos_;
                const char m = peek();
                n.op = Op::Tab;
                if (m == 'L' || m == 'R') {
                    // TRn and nX both move right from the current column, so they share Skip and
                    // the walk needs no separate case.
                    n.op = m == 'L' ? Op::TabLeft : Op::Skip;
                    ++pos_;
                }
                if (!at_number()) fail("expected a column number");
                const std::size_t npos = pos_;
                n.w = number(kMaxWidth, "column number too large");
                if (n.w == 0) fail_at(npos, "expected a column number of at least 1");
                push(n);
                return;
            }
            case '/':
                if (count == 0) fail_at(start, "a repeat count must be at least 1");
                ++pos_;
                n.op = Op::Slash;
                push(n);
                return;
            case ':':
                if (counted) fail_at(start, "a count cannot stand before ':'");
                ++pos_;
                n.op = Op::Colon;
                push(n);
                return;
            case '\'':
            case '"': {
                if (counted) fail_at(start, "a count cannot stand before a literal text");
                const char quote = text_[pos_];
                const std::size_t open = pos_;
                ++pos_;
                n.op = Op::Literal;
                n.link = static_cast<std::int32_t>(layout_->literals.size());
                // The characters come straight from text_, not through peek(), which would drop
                // blanks and turn letters to upper case.
                for (;;) {
                    if (pos_ >= text_.size()) fail_at(open, "unterminated literal text");
                    const char ch = text_[pos_];
                    if (ch == quote) {
                        // A doubled quote stands for one quote character: 'it''s' stores it's,
                        // with a length of 4. The other kind of quote needs no doubling.
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                            layout_->literals.push_back(quote);
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    layout_->literals.push_back(ch);
                    ++pos_;
                }
                n.length = static_cast<std::int32_t>(layout_->literals.size()) - n.link;
                n.repeat = 1;
                push(n);
                return;
            }
            case '\0': fail("expected ')'");
            default: fail(counted ? "expected an item after the count" : "expected an item");
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::unique_ptr<Layout> layout_;
    std::size_t last_top_group_ = 0;
};

// ------------------------------------------------------------ item lists

// One element of the item list.
struct Slot {
    const Item* item;
    std::size_t index;    // element within the item
    std::size_t ordinal;  // position in the whole list (for messages)
};

// The stride counts bytes, and the index is made signed before the multiplication so that a
// negative stride steps backwards through memory.
void* address(const Item& it, std::size_t index) {
    return static_cast<char*>(it.data) + static_cast<std::ptrdiff_t>(index) * it.stride;
}

// Hands out the elements of an item list in order.
class Cursor {
public:
    // From here on item_ is either an item with elements left or the end of the list. done() and
    // next() rely on that, so settle() must run at the start and whenever an item is used up.
    explicit Cursor(Items items) : items_(items) { settle(); }
    bool done() const { return item_ == items_.size(); }
    Slot next() {
        // The ordinal counts elements, not items: after a run of 3 elements, the next item's first
        // element has ordinal 3 and is called item 4 in messages. Call this only while done() is
        // false.
        const Slot s{&items_[item_], elem_, ordinal_++};
        if (++elem_ >= items_[item_].count) {
            ++item_;
            elem_ = 0;
            settle();
        }
        return s;
    }

private:
    // Items with a count of 0 are passed over, so an empty run takes no data item of the layout.
    void settle() {
        while (item_ < items_.size() && items_[item_].count == 0) ++item_;
    }
    Items items_;
    std::size_t item_ = 0;
    std::size_t elem_ = 0;
    std::size_t ordinal_ = 0;
};

[[noreturn]] void no_data_for_values(const Layout& layout);

// Walks a layout against the values, telling the sink (a reader or a
// writer) what to do item by item.
template <class Sink>
void walk(const Layout& layout, Cursor& values, Sink& sink) {
    // One frame for each group now open: the index of its Open node and the passes still to make,
    // the current one included.
    struct Frame {
        std::size_t open;
        std::int32_t left;
    };
    std::array<Frame, kMaxDepth> stack{};
    std::size_t depth = 0;
    std::size_t pc = 0;
    for (;;) {
        const Node& n = layout.nodes[pc];
        switch (n.op) {
            case Op::Integer:
            case Op::Fixed:
            case Op::Exponent:
            case Op::General:
            case Op::Text:
            case Op::Logical:
                for (std::int32_t r = 0; r < n.repeat; ++r) {
                    // The walk stops only when a data item finds no value, so texts and moves
                    // before that item still take effect. With "(I3,' m',I3)" and one value 5, the
                    // line is "  5 m".
                    if (values.done()) return;
                    sink.data(n, values.next());
                }
                ++pc;
                break;
            case Op::Skip:
                sink.skip(n.w);
                ++pc;
                break;
            case Op::Tab:
                sink.tab(n.w);
                ++pc;
                break;
            case Op::TabLeft:
                sink.tab_left(n.w);
                ++pc;
                break;
            case Op::Slash:
                for (std::int32_t r = 0; r < n.repeat; ++r) sink.new_line();
                ++pc;
                break;
            case Op::Colon:
                // Ends the walk early when the values are used up: "(I3,:,' m')" with one value
                // leaves out the text that would otherwise follow it.
                if (values.done()) return;
                ++pc;
                break;
            case Op::Literal:
                sink.literal(n);
                ++pc;
                break;
            case Op::Open:
                stack[depth++] = {pc, n.repeat};
                ++pc;
                break;
            case Op::Close: {
                Frame& f = stack[depth - 1];
                // For 2(...) left starts at 2: the first Close lowers it to 1 and jumps back, the
                // second reaches 0 and goes on. The jump lands after the Open node, since running
                // Open again would push a second frame for the same group.
                if (--f.left > 0) {
                    pc = f.open + 1;
                } else {
                    --depth;
                    ++pc;
                }
                break;
            }
            case Op::End:
                if (values.done()) return;
                // Values remain: a new line, and again from the last group at
                // the top level (or from the start).
                if (!layout.revert_has_data) no_data_for_values(layout);
                sink.new_line();
                // Points at the Open node itself, not past it, so the group is entered afresh with
                // its full repeat count. A new line has been started first, so on a read the
                // resumed part takes its fields from the next line.
                pc = layout.revert;
                depth = 0;
                break;
        }
    }
}

// ------------------------------------------------------------------ cache

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

// The mutex guards the map alone. Layouts are const once stored, and each sits behind a unique_ptr
// that the code here never erases, so a reference handed out stays valid through rehashing and is
// used without the lock.
struct LayoutCache {
    std::mutex mutex;
    // The transparent hash and comparison let find() take a string_view, so looking up a known
    // layout builds no std::string.
    std::unordered_map<std::string, std::unique_ptr<const Layout>, TextHash, std::equal_to<>> map;
};

LayoutCache& cache() {
    static LayoutCache c;
    return c;
}

std::string quoted(std::string_view s) {
    std::string q;
    q.reserve(s.size() + 2);
    q.push_back('"');
    q.append(s);
    q.push_back('"');
    return q;
}

// The key is the exact text, so layouts that differ only in blanks or letter case are parsed and
// stored separately. The origin matters only when parsing fails: a layout found in the cache
// returns before it is looked at.
const Layout& layout_for(std::string_view text, std::string_view origin) {
    LayoutCache& c = cache();
    std::lock_guard lock(c.mutex);
    if (const auto it = c.map.find(text); it != c.map.end()) return *it->second;
    std::unique_ptr<Layout> parsed;
    try {
        parsed = Parser(text).run();
    } catch (const LayoutFault& f) {
        std::string msg = "layout error: malformed record layout " + quoted(text) + " at column " +
                          std::to_string(f.column) + ": " + f.what;
        if (!origin.empty()) msg += " (" + std::string(origin) + ")";
        fatal(msg);
    }
    // The key is copied into the map and the layout keeps its own copy of the text, so the
    // caller's view need not outlive the call.
    const auto [it, inserted] = c.map.emplace(std::string(text), std::move(parsed));
    return *it->second;
}

std::string describe_item(const Node& n) {
    std::string s;
    switch (n.op) {
        case Op::Integer: s = "I"; break;
        case Op::Fixed: s = "F"; break;
        case Op::Exponent: s = "E"; break;
        case Op::General: s = "G"; break;
        case Op::Text: s = "A"; break;
        case Op::Logical: s = "L"; break;
        default: return "?";
    }
    if (n.w >= 0) s += std::to_string(n.w);
    if (n.op == Op::Fixed || n.op == Op::Exponent || n.op == Op::General) {
        s.push_back('.');
        s += std::to_string(n.d);
    }
    return s;
}

const char* type_name(ItemType t) {
    switch (t) {
        case ItemType::Integer: return "an integer";
        case ItemType::Real: return "a real";
        case ItemType::Logical: return "a logical";
        case ItemType::Text: return "a text";
    }
    return "an unknown";
}

// Raised when a data item and the value it meets are of different kinds, such as I5 with a real.
// The message gives both places, since the mistake may be in the layout or in the item list: the
// column in the layout text and the value's position counted from 1.
[[noreturn]] void mismatch(const Layout& layout, const Node& n, const Slot& s) {
    fatal("internal error: record layout " + quoted(layout.text) + " gives " + describe_item(n) +
          " (column " + std::to_string(n.column) + ") to item " + std::to_string(s.ordinal + 1) +
          ", " + type_name(s.item->type) + " value");
}

[[noreturn]] void no_data_for_values(const Layout& layout) {
    fatal("internal error: record layout " + quoted(layout.text) +
          " has no data item for the values that remain");
}

std::string unit_and_file(const UnitFile& f) {
    return "unit " + std::to_string(f.unit()) + ", file " + quoted(f.name());
}

}  // namespace

// For values that converted properly but that the caller will not accept. The reader is gone by
// then, so the caller supplies line and columns: first column 11 and width 5 print as 11-15. The
// value is formatted anew with up to 10 significant digits and may look different from the text in
// the file.
void refuse_field(const UnitFile& f, long line, int first_column, int width, std::string_view expected,
                  double found) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", found);
    fatal("read error on " + unit_and_file(f) + ", line " + std::to_string(line) + ", columns " +
          std::to_string(first_column) + "-" + std::to_string(first_column + width - 1) + ": " +
          std::string(expected) + ", found " + text);
}

namespace {

std::string_view text_value(const Slot& s) {
    const Item& it = *s.item;
    // A null data pointer marks a value carried in the item itself; otherwise the element is found
    // through the stride. The numeric and logical getters below follow the same rule. None of them
    // looks at the item's type, so the type must be checked before the call.
    if (it.data) return {static_cast<const char*>(address(it, s.index)), it.text_len};
    if (!it.inline_text && it.text_len > 0) fatal("internal error: a text item without a text");
    return {it.inline_text, it.text_len};
}

std::int32_t int_value(const Slot& s) {
    return s.item->data ? *static_cast<const std::int32_t*>(address(*s.item, s.index))
                        : s.item->inline_value.i;
}
double real_value(const Slot& s) {
    return s.item->data ? *static_cast<const double*>(address(*s.item, s.index))
                        : s.item->inline_value.r;
}
bool logical_value(const Slot& s) {
    return s.item->data ? *static_cast<const bool*>(address(*s.item, s.index))
                        : s.item->inline_value.l;
}

// Scratch space reused by every transfer, so that a time loop allocates
// nothing once the buffers have grown to their working size.
thread_local std::string t_line;
// These buffers belong to the thread, not to a transfer: the writer builds its line in t_line, and
// the file reader's line_ is a view of it. A second transfer begun on the same thread before the
// first ends would destroy the first one's line.
thread_local std::string t_field;

// Reads the fields of a layout from the lines of a unit or from one text.
class FieldReader {
public:
    // A null file selects reading from the internal text. In that mode there is a single line, and
    // messages name no unit.
    FieldReader(const Layout& layout, UnitFile* file, std::string_view internal)
        : layout_(layout), file_(file), internal_(internal) {}

    // The first line is fetched before the walk begins, so a read without values still uses up one
    // line of the file.
    void start() { fetch(); }
    void new_line() { fetch(); }
    void skip(std::int32_t n) { pos_ += static_cast<std::size_t>(n); }
    // Layout columns count from 1 and pos_ from 0; T1 is position 0. The parser refuses T0, which
    // would wrap around here.
    void tab(std::int32_t n) { pos_ = static_cast<std::size_t>(n) - 1; }
    void tab_left(std::int32_t n) {
        const auto k = static_cast<std::size_t>(n);
        // pos_ is unsigned, so a move past the start must be caught before subtracting: from
        // position 3, TL5 gives 0.
        pos_ = pos_ > k ? pos_ - k : 0;
    }
    void literal(const Node& n) {
        fatal("internal error: record layout \"" + layout_.text + "\" has a literal text (column " +
              std::to_string(n.column) + "), which a read cannot take");
    }

    void data(const Node& n, const Slot& s) {
        const Item& it = *s.item;
        // A read needs storage to write into, so values carried inside the item and items marked
        // read-only are refused before any conversion.
        if (!it.data || it.read_only)
            fatal("internal error: item " + std::to_string(s.ordinal + 1) +
                  " of a read with record layout \"" + layout_.text +
                  "\" is a value, not a variable");
        if (n.w == 0)
            fatal("internal error: record layout \"" + layout_.text + "\" reads with " +
                  describe_item(n) + ", a width of 0");
        void* dest = address(it, s.index);
        const std::size_t w = n.w < 0 ? it.text_len : static_cast<std::size_t>(n.w);
        const std::string_view f = field(w);
        // I, F, E, A and L each demand one kind of item, while G takes its conversion from the
        // item's type: an integer under G reads just as it would under I.
        switch (n.op) {
            case Op::Integer:
                if (it.type != ItemType::Integer) mismatch(layout_, n, s);
                read_integer(f, w, dest);
                break;
            case Op::Fixed:
            case Op::Exponent:
            case Op::General:
                switch (it.type) {
                    case ItemType::Real: {
                        double v = 0;
                        check(get_real(f, n.d, v), w, "expected a number");
                        // Text may convert without error and still give an infinity or a NaN, so
                        // those are refused separately. The size limit that follows holds for unit
                        // files only; internal text is exempt. Both tests come before the store,
                        // so no refused value reaches the variable.
                        if (!std::isfinite(v)) check(FieldStatus::Bad, w, kFiniteNumber);
                        if (file_ && std::fabs(v) > kLargestInput) check(FieldStatus::Bad, w, kModestNumber);
                        *static_cast<double*>(dest) = v;
                        break;
                    }
                    case ItemType::Integer:
                        if (n.op != Op::General) mismatch(layout_, n, s);
                        read_integer(f, w, dest);
                        break;
                    case ItemType::Logical:
                        if (n.op != Op::General) mismatch(layout_, n, s);
                        read_logical(f, w, dest);
                        break;
                    case ItemType::Text:
                        if (n.op != Op::General) mismatch(layout_, n, s);
                        read_text(w, it.text_len, dest);
                        break;
                }
                break;
            case Op::Text:
                if (it.type != ItemType::Text) mismatch(layout_, n, s);
                read_text(w, it.text_len, dest);
                break;
            case Op::Logical:
                if (it.type != ItemType::Logical) mismatch(layout_, n, s);
                read_logical(f, w, dest);
                break;
            default: break;
        }
        // Moves on only after the conversion, because check() and read_text() take the field's
        // columns from pos_. A short line does not matter: the position advances by the full width
        // and later fields read as blanks.
        pos_ += w;
    }

private:
    void fetch() {
        pos_ = 0;
        // Internal text has one line. When the layout asks for another, the reader gets an empty
        // one and its fields are blank, whereas a unit file that runs out ends the run.
        if (!file_) {
            line_ = first_ ? internal_ : std::string_view();
            first_ = false;
            return;
        }
        if (!file_->read_line(t_line)) {
            const long last = file_->record_number();
            fatal("end of file on " + unit_and_file(*file_) +
                  (last == 0 ? std::string(", at the first line")
                             : ", after line " + std::to_string(last)) +
                  ": the record layout \"" + layout_.text + "\" needs more lines");
        }
        // The view must be taken again after each read_line(), since filling t_line may move its
        // storage.
        line_ = t_line;
    }

    // The columns of the next field that the line has (a short line lacks
    // some or all of them: they read as blanks).
    std::string_view field(std::size_t w) const {
        // X and T can put pos_ beyond the end of the line, where substr() would throw
        // std::out_of_range. Within the line the field is clipped: at position 5 of a 7-character
        // line, a width of 4 yields 2 characters.
        if (pos_ >= line_.size()) return {};
        return line_.substr(pos_, std::min(w, line_.size() - pos_));
    }
    char at(std::size_t col) const { return col < line_.size() ? line_[col] : ' '; }

    void read_integer(std::string_view f, std::size_t w, void* dest) {
        std::int32_t v = 0;
        check(get_integer(f, v), w, "expected an integer");
        *static_cast<std::int32_t*>(dest) = v;
    }
    void read_logical(std::string_view f, std::size_t w, void* dest) {
        bool v = false;
        check(get_logical(f, v), w, "expected a logical value (T or F)");
        *static_cast<bool*>(dest) = v;
    }
    // Aw into a text of `len` characters: the rightmost len columns of a
    // field at least as wide as the text, else the field left-justified.
    void read_text(std::size_t w, std::size_t len, void* dest) {
        char* d = static_cast<char*>(dest);
        // Example: A5 reading "ABCDE" into 3 characters stores "CDE"; A2 reading "AB" into 4
        // characters stores "AB" and two blanks. at() supplies blanks where the line is too short,
        // so the whole text is always filled.
        if (w >= len) {
            for (std::size_t k = 0; k < len; ++k) d[k] = at(pos_ + w - len + k);
        } else {
            for (std::size_t k = 0; k < w; ++k) d[k] = at(pos_ + k);
            std::memset(d + w, ' ', len - w);
        }
    }

    void check(FieldStatus status, std::size_t w, const char* expected) const {
        if (status == FieldStatus::Ok) return;
        // The field is rebuilt at its full width, with blanks for columns the line lacks, so that
        // the quoted text matches the column range in the message. This holds only while pos_ is
        // still at the start of the field.
        std::string found;
        found.reserve(w);
        for (std::size_t k = 0; k < w; ++k) found.push_back(at(pos_ + k));
        std::string where =
            file_ ? unit_and_file(*file_) + ", line " + std::to_string(file_->record_number())
                  : std::string("internal text");
        fatal("read error on " + where + ", columns " + std::to_string(pos_ + 1) + "-" +
              std::to_string(pos_ + w) + ": " +
              (status == FieldStatus::OutOfRange ? "integer out of range" : expected) +
              ", found \"" + found + "\"");
    }

    const Layout& layout_;
    UnitFile* file_;
    std::string_view internal_;
    bool first_ = true;
    std::string_view line_;
    std::size_t pos_ = 0;
};

// Builds the lines of a write; `Emit` takes each finished line.
template <class Emit>
class FieldWriter {
public:
    // t_line may still hold the last line of an earlier transfer on this thread, so it is emptied
    // here; the capacity it has grown to is kept.
    FieldWriter(const Layout& layout, Emit emit) : layout_(layout), emit_(emit) { t_line.clear(); }

    void start() {}
    void new_line() {
        // The view handed to emit_ points into t_line, which is cleared straight afterwards. An
        // emitter must therefore use or copy the text before it returns.
        emit_(std::string_view(t_line));
        t_line.clear();
        pos_ = 0;
    }
    // Sends the line in progress even when it is empty, so a write without values still makes one
    // line. It has to follow the walk, which emits a line only on a slash or when the layout
    // starts over.
    void finish() { emit_(std::string_view(t_line)); }
    // Only the position moves; blanks are filled in by put() when something is written further
    // right. That is why a trailing 5X leaves the line's length as it was.
    void skip(std::int32_t n) { pos_ += static_cast<std::size_t>(n); }
    void tab(std::int32_t n) { pos_ = static_cast<std::size_t>(n) - 1; }
    void tab_left(std::int32_t n) {
        const auto k = static_cast<std::size_t>(n);
        pos_ = pos_ > k ? pos_ - k : 0;
    }
    void literal(const Node& n) {
        put(std::string_view(layout_.literals)
                .substr(static_cast<std::size_t>(n.link), static_cast<std::size_t>(n.length)));
    }

    void data(const Node& n, const Slot& s) {
        const Item& it = *s.item;
        t_field.clear();
        switch (n.op) {
            case Op::Integer:
                if (it.type != ItemType::Integer) mismatch(layout_, n, s);
                put_integer(t_field, int_value(s), n.w);
                break;
            case Op::Fixed:
                if (it.type != ItemType::Real) mismatch(layout_, n, s);
                put_fixed(t_field, real_value(s), n.w, n.d);
                break;
            case Op::Exponent:
                if (it.type != ItemType::Real) mismatch(layout_, n, s);
                put_exponent(t_field, real_value(s), n.w, n.d);
                break;
            case Op::General:
                switch (it.type) {
                    case ItemType::Real: put_general(t_field, real_value(s), n.w, n.d); break;
                    case ItemType::Integer: put_integer(t_field, int_value(s), n.w); break;
                    case ItemType::Logical: put_logical(t_field, logical_value(s), n.w); break;
                    case ItemType::Text: put_text(t_field, text_value(s), n.w); break;
                }
                break;
            case Op::Text:
                if (it.type != ItemType::Text) mismatch(layout_, n, s);
                put_text(t_field, text_value(s), n.w);
                break;
            case Op::Logical:
                if (it.type != ItemType::Logical) mismatch(layout_, n, s);
                put_logical(t_field, logical_value(s), n.w);
                break;
            default: break;
        }
        put(t_field);
    }

private:
    // Writes text at the current column; columns passed over are blanks and
    // a column written before is overwritten.
    void put(std::string_view text) {
        // With "ab" in the line and position 5, putting "x" grows the line to 6 characters: "ab",
        // three blanks, "x". After a move to the left the line never shrinks, and characters
        // beyond the new text stay.
        if (t_line.size() < pos_ + text.size()) t_line.resize(pos_ + text.size(), ' ');
        std::memcpy(t_line.data() + pos_, text.data(), text.size());
        pos_ += text.size();
    }

    const Layout& layout_;
    Emit emit_;
    std::size_t pos_ = 0;
};

template <class Emit>
void write_lines(std::string_view layout_text, Items items, Emit emit) {
    const Layout& layout = layout_for(layout_text, {});
    Cursor values(items);
    // The emitter is copied into the writer. The lambdas passed in below capture by reference, so
    // what they record, such as whether the first line is past, still reaches the caller.
    FieldWriter<Emit> writer(layout, emit);
    walk(layout, values, writer);
    writer.finish();
}

}  // namespace

void read(FileUnits& units, int unit, std::string_view layout_text, Items items) {
    // The layout is resolved before the first line is fetched, so a malformed one is reported
    // before this read takes anything from the file.
    const Layout& layout = layout_for(layout_text, {});
    UnitFile& file = units.get(unit);
    Cursor values(items);
    FieldReader reader(layout, &file, {});
    reader.start();
    walk(layout, values, reader);
}

void write(FileUnits& units, int unit, std::string_view layout, Items items) {
    UnitFile& file = units.get(unit);
    write_lines(layout, items, [&file](std::string_view line) { file.write_line(line); });
}

void write_internal(char* dest, std::size_t length, std::string_view layout, Items items) {
    bool first = true;
    write_lines(layout, items, [&](std::string_view line) {
        // Later lines are still formatted, so a type mismatch in them ends the run as usual; only
        // their text is dropped.
        if (!first) return;  // only the first line of the statement is kept
        first = false;
        // Must come before the copy, which has no bound of its own, and before the padding, where
        // length - line.size() would wrap around. A 4-character line in a text of 8 leaves 4
        // blanks; no terminating null is added.
        if (line.size() > length)
            fatal("internal error: an internal write with record layout \"" + std::string(layout) +
                  "\" makes " + std::to_string(line.size()) + " characters for a text of " +
                  std::to_string(length));
        std::memcpy(dest, line.data(), line.size());
        std::memset(dest + line.size(), ' ', length - line.size());
    });
}

std::string format(std::string_view layout, Items items) {
    std::string result;
    bool first = true;
    write_lines(layout, items, [&](std::string_view line) {
        // The line break goes before each line but the first, so the result has no trailing one:
        // "(I1,/,I1)" with 1 and 2 gives "1", a newline, "2".
        if (!first) result.push_back('\n');
        first = false;
        result.append(line);
    });
    return result;
}

void read_internal(std::string_view text, std::string_view layout_text, Items items) {
    const Layout& layout = layout_for(layout_text, {});
    Cursor values(items);
    FieldReader reader(layout, nullptr, text);
    reader.start();
    walk(layout, values, reader);
}

// Checks by parsing for real, so a good layout is already in the cache when a transfer first needs
// it. An empty origin is replaced because layout_for() would otherwise leave the origin out of the
// message.
void check_layout(std::string_view layout, std::string_view origin) {
    layout_for(layout, origin.empty() ? std::string_view("unknown origin") : origin);
}

}  // namespace zv::io
