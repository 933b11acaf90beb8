// Reader of the control file from R001 to R209: walks the record table of
// control_file_table.cpp, one read statement per record (or per element of
// a Lines record), and checks the few values that size later writes.
#include "driver/startup/control_file.h"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/startup/control_file_table.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"

namespace zv {

namespace {

using control::ArrayRef;
using control::Count;
using control::Field;
using control::I32;
using control::Lines;
using control::List;
using control::PerElement;
using control::Range;
using control::Record;
using control::Run;
using control::ScalarRef;
using control::Scalars;
using control::Skip;
using control::TableRef;

// The prefix ends in a comma and a blank because where() and READ_CONTROL_FILE append the record's
// name to it directly.
constexpr const char* kFile = "control file zv_con.npt, ";

// Gives for example "R007 (branches)", the form used both in range messages and in the text handed
// to each read statement.
std::string label(const Record& r) {
    std::string s(r.id);
    s += " (";
    s += r.what;
    s += ')';
    return s;
}

std::string element(const char* noun, int k) {
    std::string s(noun);
    s += ' ';
    s += std::to_string(k);
    return s;
}

// "control file zv_con.npt, R007 (branches), branch 2: "
std::string where(const Record& r, const std::string& element_text) {
    std::string s(kFile);
    s += label(r);
    if (!element_text.empty()) {
        s += ", ";
        s += element_text;
    }
    s += ": ";
    return s;
}

// Returns silently when the field has no range or v lies in it, and otherwise ends the run. With
// NSEGMENT = 50 and a first segment of 60 for branch 2 the message reads "control file zv_con.npt,
// R007 (branches), branch 2: BR_FIRST_SEG = 60 is outside the allowed range: 1 .. NSEGMENT = 50".
void check(const Record& r, const std::string& element_text, const char* name, I32 v,
           const Range& range) {
    if (!range.checked() || range.holds(v)) return;
    std::string msg = where(r, element_text);
    msg += name;
    msg += " = ";
    msg += std::to_string(v);
    msg += " is outside the allowed range: ";
    msg += range.text;
    fatal(msg);
}

// A list longer than its storage; the count fields are checked before, so
// this is a fault of the record table.
[[noreturn]] void does_not_fit(const Record& r, const std::string& element_text, I32 n, int entries,
                               const char* name) {
    std::string msg = where(r, element_text);
    msg += std::to_string(n);
    msg += " values do not fit the ";
    msg += std::to_string(entries);
    msg += " entries of ";
    msg += name;
    fatal(msg);
}

// --- items --------------------------------------------------------------------

io::Item item(const ScalarRef& ref) {
    // The pointer type held by the variant decides the kind of item, so the table entry alone
    // fixes how a value is stored.
    return std::visit([](auto* p) { return io::ref(*p); }, ref);
}

io::Item item(const ArrayRef& ref, int e) {
    return std::visit([e](auto* a) { return io::ref((*a)(e)); }, ref);
}

// Number of values of a list: a negative count reads no values.
I32 values(const Count& c, int k) {
    // A negative count can get this far, since Ranges::up_to() sets no lower limit. Without the
    // clamp it would become a huge number when cast to std::size_t.
    const I32 n = c.of(k);
    return n < 0 ? 0 : n;
}

template <class A>
std::size_t extent_of(const A& a, int dim) {
    return static_cast<std::size_t>(a.extent(dim));
}

// Elements 1..n of a one-dimensional array.
io::Item first_values(const Record& r, const Field<ArrayRef>& f, I32 n) {
    return std::visit(
        [&](auto* a) {
            // n comes from values() and is never negative, so the unsigned comparison is exact.
            if (static_cast<std::size_t>(n) > extent_of(*a, 1))
                does_not_fit(r, "", n, a->extent(1), f.name);
            io::Item it = io::ref(*a->data());
            it.count = static_cast<std::size_t>(n);
            return it;
        },
        f.ref);
}

// Column a(1..n, k) or row a(k, 1..n) of a table.
io::Item table_run(const Record& r, const Lines& l, int k, I32 n) {
    return std::visit(
        [&](auto* a) {
            // For a column the first index runs and k is the second; for a row the reverse. The
            // dimensions are numbered 1 and 2, so 3 - along is the other one.
            const int along = l.run == Run::Column ? 1 : 2;
            const int across = 3 - along;
            if (k < 1 || k > a->extent(across) ||
                static_cast<std::size_t>(n) > extent_of(*a, along))
                does_not_fit(r, element(l.noun, k), n, a->extent(along), l.field.name);
            io::Item it = io::ref(*a->data());
            // Returns before (1, k) or (k, 1) is formed, because the running dimension may have no
            // entry 1.
            if (n == 0) {
                it.count = 0;
                return it;
            }
            // Entries of a column are adjacent, while neighbours in a row lie extent(1) apart: in
            // a table with 4 rows, a(2, 1) and a(2, 2) are four places from each other.
            it = l.run == Run::Column
                     ? io::ref_run((*a)(1, k), static_cast<std::size_t>(n), 1)
                     : io::ref_run((*a)(k, 1), static_cast<std::size_t>(n), a->extent(1));
            return it;
        },
        l.field.ref);
}

// Throws std::bad_variant_access for an array that is not I32, so it is called only for fields
// with a range.
I32 integer_at(const ArrayRef& ref, int e) { return (*std::get<Array<I32, 1>*>(ref))(e); }

// --- the reader -----------------------------------------------------------------

class ControlFileReader {
public:
    explicit ControlFileReader(Model& m) : m_(m) {}

    // The type of the record's body selects one of the private read() overloads below; a new body
    // type needs an overload here.
    void read(const Record& r) {
        std::visit([&](const auto& body) { read(r, body); }, r.body);
    }

private:
    void statement(const std::string& what, const char* layout,
                   const std::vector<io::Item>& items) {
        // Items only views the vector's storage, so the vector has to live until the read is done.
        read_control_record(m_.units, what, layout, io::Items(items.data(), items.size()));
    }

    void read(const Record& r, const Skip&) { statement(label(r), r.layout, {}); }

    void read(const Record& r, const Scalars& s) {
        std::vector<io::Item> items;
        for (const auto& f : s.fields) items.push_back(item(f.ref));
        statement(label(r), r.layout, items);
        // The whole statement is stored before the first check, so a refused value is already in
        // the model when the run ends.
        for (const auto& f : s.fields)
            if (f.range.checked()) check(r, {}, f.name, *std::get<I32*>(f.ref), f.range);
    }

    void read(const Record& r, const PerElement& p) {
        std::vector<io::Item> items;
        // The fields of element 1 come first, then those of element 2, which matches one line per
        // element: two branches of eight fields give 16 items in one statement.
        for (int e = 1; e <= p.count; ++e)
            for (const auto& f : p.fields) items.push_back(item(f.ref, e));
        statement(label(r), r.layout, items);
        for (int e = 1; e <= p.count; ++e)
            for (const auto& f : p.fields)
                if (f.range.checked())
                    check(r, element(p.noun, e), f.name, integer_at(f.ref, e), f.range);
    }

    void read(const Record& r, const List& l) {
        // The count is fetched now, not when the table was built, so it can come from an earlier
        // record.
        const I32 n = values(l.count, 1);
        statement(label(r), r.layout, {first_values(r, l.field, n)});
        if (l.field.range.checked())
            for (int j = 1; j <= n; ++j)
                check(r, element(l.noun, j), l.field.name, integer_at(l.field.ref, j),
                      l.field.range);
    }

    void read(const Record& r, const Lines& l) {
        // Each element gets its own statement and so starts on a new line, even when its count is
        // 0. With last below first nothing is read.
        for (int k = l.first; k <= l.last; ++k) {
            const I32 n = values(l.values, k);
            std::vector<io::Item> items;
            // The lead value stands before the list on the line, so its item must come first.
            if (l.lead) items.push_back(item(l.lead->ref, k));
            items.push_back(table_run(r, l, k, n));
            std::string what = label(r);
            what += ", ";
            what += element(l.noun, k);
            statement(what, r.layout, items);
            if (l.field.range.checked()) {
                const auto& a = *std::get<Array<I32, 2>*>(l.field.ref);
                for (int j = 1; j <= n; ++j) {
                    const I32 v = l.run == Run::Column ? a(j, k) : a(k, j);
                    std::string at = element(l.noun, k);
                    at += ", entry ";
                    at += std::to_string(j);
                    check(r, at, l.field.name, v, l.field.range);
                }
            }
        }
    }

    Model& m_;
};

}  // namespace

void READ_CONTROL_FILE(Model& m) {
    // Every date and frequency list has NDATEMAX entries, and the step
    // needs at least one step interval.
    if (m.dim.NDATEMAX < 1) {
        std::string msg(kFile);
        msg += "dimension record 4: NDATEMAX = ";
        msg += std::to_string(m.dim.NDATEMAX);
        msg += " is outside the allowed range: 1 and more";
        fatal(msg);
    }
    ControlFileReader reader(m);
    // The file is read strictly forwards, so the table's order is the order of the lines; one
    // record too many or too few shifts every later one.
    for (const Record& r : control::control_records(m)) reader.read(r);
    m.units.close(CONTROL_UNIT);
}

}  // namespace zv
