// The record layout component: every text file of the system is read and
// written through it. A layout such as "(//8X,4I8)" says column by column
// which fields a line holds; it is walked against an ordered list of items
// (destinations for a read, values for a write). Free-form records (values
// separated by blanks or commas) and internal writes into a text are here too.
//
// Layout texts are parsed once and cached. A malformed layout ends the run
// with a message naming the layout and the position of the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "driver/core/array.h"
#include "driver/core/file_units.h"
#include "driver/core/text.h"

namespace zv::io {

enum class ItemType : std::uint8_t { Integer, Real, Logical, Text };

// One item of a transfer list: a single value or a run of elements of one
// type, each `stride` bytes apart. Values for a write may be held inline.
struct Item {
    ItemType type = ItemType::Integer;
    void* data = nullptr;          // first element; nullptr: the inline value
    std::size_t count = 1;         // number of elements
    std::ptrdiff_t stride = 0;     // bytes from one element to the next
    std::size_t text_len = 0;      // characters of one text element
    union {
        std::int32_t i;
        double r;
        bool l;
    } inline_value{0};
    const char* inline_text = nullptr;  // inline text value (text_len characters)
    bool read_only = false;        // the elements are a value for a write only
};

// Destinations (read) or values (write) held by reference. ref takes a
// writable element; cref takes a read-only one, a value for a write only (a
// read refuses it as it refuses an inline value). A const element has no
// ref: what is reached through const is never read into.
inline Item ref(std::int32_t& v) { Item it; it.type = ItemType::Integer; it.data = &v; it.stride = sizeof v; return it; }
inline Item ref(double& v) { Item it; it.type = ItemType::Real; it.data = &v; it.stride = sizeof v; return it; }
inline Item ref(bool& v) { Item it; it.type = ItemType::Logical; it.data = &v; it.stride = sizeof v; return it; }
template <std::size_t N>
Item ref(Text<N>& v) {
    Item it; it.type = ItemType::Text; it.data = v.data(); it.stride = sizeof(Text<N>); it.text_len = N;
    return it;
}
template <class T>
Item read_only_ref(const T& v) {
    Item it = ref(const_cast<T&>(v));  // never written through: a read refuses the item
    it.read_only = true;
    return it;
}
inline Item cref(const std::int32_t& v) { return read_only_ref(v); }
inline Item cref(const double& v) { return read_only_ref(v); }
inline Item cref(const bool& v) { return read_only_ref(v); }
template <std::size_t N>
Item cref(const Text<N>& v) { return read_only_ref(v); }
// An item would outlive the temporary it refers to.
Item cref(const std::int32_t&&) = delete;
Item cref(const double&&) = delete;
Item cref(const bool&&) = delete;
template <std::size_t N>
Item cref(const Text<N>&&) = delete;

// Every element of a view (or of an array), in storage order.
template <class T, int R>
Item ref(View<T, R>& v) {
    Item it = ref(*v.data());
    it.count = v.size();
    return it;
}
template <class T, int R>
Item ref(View<T, R>&& v) { return ref(v); }
template <class T, int R>
Item cref(const View<T, R>& v) {
    Item it = cref(*v.data());
    it.count = v.size();
    return it;
}

// n elements starting at first, `step` elements apart (an array section).
template <class T>
Item ref_run(T& first, std::size_t n, std::ptrdiff_t step = 1) {
    Item it = ref(first);
    it.count = n;
    it.stride = static_cast<std::ptrdiff_t>(sizeof(T)) * step;
    return it;
}
template <class T>
Item cref_run(const T& first, std::size_t n, std::ptrdiff_t step = 1) {
    Item it = cref(first);
    it.count = n;
    it.stride = static_cast<std::ptrdiff_t>(sizeof(T)) * step;
    return it;
}

// Values held inline (writes only).
inline Item val(std::int32_t v) { Item it; it.type = ItemType::Integer; it.inline_value.i = v; return it; }
inline Item val(double v) { Item it; it.type = ItemType::Real; it.inline_value.r = v; return it; }
inline Item val(bool v) { Item it; it.type = ItemType::Logical; it.inline_value.l = v; return it; }
inline Item val(std::string_view s) {
    Item it; it.type = ItemType::Text; it.inline_text = s.data(); it.text_len = s.size();
    return it;
}
inline Item val(const char* s) { return val(std::string_view(s)); }
template <std::size_t N>
Item val(const Text<N>& t) { return val(t.view()); }

using Items = std::span<const Item>;

// Formatted transfer on a unit, one statement per call.
void read(FileUnits& units, int unit, std::string_view layout, Items items);
void write(FileUnits& units, int unit, std::string_view layout, Items items);
inline void read(FileUnits& u, int unit, std::string_view layout, std::initializer_list<Item> items) {
    read(u, unit, layout, Items(items.begin(), items.size()));
}
inline void write(FileUnits& u, int unit, std::string_view layout, std::initializer_list<Item> items) {
    write(u, unit, layout, Items(items.begin(), items.size()));
}

// Free-form transfer on a unit.
// A real is written as the shortest decimal text that reads back to the same
// double, right-justified in 24 columns; lines go on after 80 columns (see
// record_layout_free.cpp for the whole written form).
void read_free(FileUnits& units, int unit, Items items);
void write_free(FileUnits& units, int unit, Items items);
inline void read_free(FileUnits& u, int unit, std::initializer_list<Item> items) {
    read_free(u, unit, Items(items.begin(), items.size()));
}
inline void write_free(FileUnits& u, int unit, std::initializer_list<Item> items) {
    write_free(u, unit, Items(items.begin(), items.size()));
}

// Internal write: the text is one line, blank-filled beyond what is written.
// Only the first line of the statement is kept; a line longer than the text
// ends the run (an internal error of the caller).
void write_internal(char* dest, std::size_t length, std::string_view layout, Items items);
template <std::size_t N>
void write_internal(Text<N>& dest, std::string_view layout, std::initializer_list<Item> items) {
    write_internal(dest.data(), N, layout, Items(items.begin(), items.size()));
}
// Internal write into a new string; lines after the first are joined by '\n'.
std::string format(std::string_view layout, Items items);
inline std::string format(std::string_view layout, std::initializer_list<Item> items) {
    return format(layout, Items(items.begin(), items.size()));
}
// Internal read from a text (one line; a layout that asks for more lines
// finds blanks).
void read_internal(std::string_view text, std::string_view layout, Items items);
inline void read_internal(std::string_view text, std::string_view layout, std::initializer_list<Item> items) {
    read_internal(text, layout, Items(items.begin(), items.size()));
}

// Ends the run on a value that its reader refuses once read (a width below
// zero, a wind speed below zero): the message names the unit, the file,
// the line and the columns of the field, what was expected and the value
// found, as a field that cannot be converted does.
[[noreturn]] void refuse_field(const UnitFile& f, long line, int first_column, int width,
                               std::string_view expected, double found);

// Checks that a layout text parses; ends the run with a message if not.
// `origin` names where the text came from (for example a file and line).
void check_layout(std::string_view layout, std::string_view origin);

// Field conversions shared by the formatted and free-form transfers; they
// follow gfortran's edit descriptors. Exposed for tests and tools.
namespace detail {

// Output: each appends exactly one field to `out`. A width of 0 (I0, F0.d)
// gives the minimal width; a value that does not fit gives w asterisks.
void put_integer(std::string& out, std::int32_t v, int w);
void put_fixed(std::string& out, double x, int w, int d);     // Fw.d
void put_exponent(std::string& out, double x, int w, int d);  // Ew.d
void put_general(std::string& out, double x, int w, int d);   // Gw.d
void put_text(std::string& out, std::string_view text, int w);  // Aw; w < 0: A
void put_logical(std::string& out, bool v, int w);               // Lw

// Input: the text of one field (blanks anywhere are ignored; an all-blank
// field is zero). `implied_decimals` is d of Fw.d: with no point in the
// field, the last d digits are decimals.
enum class FieldStatus { Ok, Bad, OutOfRange };
// What a reader of a file expects where a field reads as infinity or not a
// number (the words Infinity and NaN, or a number beyond the range of a
// double): no input of the model takes such a value.
inline constexpr const char* kFiniteNumber = "expected a finite number";
// Nor does any take a value beyond 1E15 in magnitude (days, lengths, flows,
// concentrations and coefficients all lie far below it): a fixed-layout
// field beyond it is refused, so that a slip such as 1E30 for 1E3 stops the
// run at the field rather than in the arithmetic it would overflow.
inline constexpr double kLargestInput = 1.0e15;
inline constexpr const char* kModestNumber = "expected a number of magnitude at most 1E15";
FieldStatus get_integer(std::string_view field, std::int32_t& v);
FieldStatus get_real(std::string_view field, int implied_decimals, double& v);
FieldStatus get_logical(std::string_view field, bool& v);

// The free-form text of a real: the shortest decimal that reads back to the
// same double. Returns its length; `buf` must hold 32 characters.
std::size_t free_real_text(double x, char* buf);

}  // namespace detail

}  // namespace zv::io
