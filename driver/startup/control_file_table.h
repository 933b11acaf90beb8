// The records R001 to R209 of the control file as a table: for each record
// its id, a short description, its record layout and where its values go.
// The reader (control_file.cpp) walks the table in order; the table itself
// (control_file_table.cpp) reads like the list of records.
//
// Five kinds of record:
//   Skip        "(/)": two lines skipped before a series of statements
//   Scalars     one statement into single values
//   PerElement  one statement over the elements (waterbodies, branches,
//               gates, ...): each element takes a data line, its fields go
//               to element e of their arrays
//   List        one statement of n values into elements 1..n of an array,
//               nine to a line
//   Lines       one statement per element k (branch, waterbody, quantity,
//               constituent, ...), each reading that element's values into
//               a column a(1..n, k) or a row a(k, 1..n) of a table
// Counts read by earlier records drive the lists: a List or Lines record
// holds a pointer to its count, which is looked at when the record is read.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct Model;

namespace control {

using I32 = std::int32_t;

using ScalarRef = std::variant<I32*, double*, Text<8>*, Text<72>*>;
using ArrayRef =
    std::variant<Array<I32, 1>*, Array<double, 1>*, Array<Text<8>, 1>*, Array<Text<72>, 1>*>;
using TableRef = std::variant<Array<I32, 2>*, Array<double, 2>*, Array<Text<8>, 2>*>;

// The values an integer field may take. Fields without a range text are
// taken as read.
struct Range {
    I32 lo = std::numeric_limits<I32>::min();
    I32 hi = std::numeric_limits<I32>::max();
    std::string text;  // "1 .. NSEGMENT = 24"; empty: not checked

    bool checked() const { return !text.empty(); }
    bool holds(I32 v) const { return v >= lo && v <= hi; }
};

template <class Ref>
struct Field {
    const char* name = "";  // the field's name in the control file
    Ref ref{};
    Range range{};
};

// How many values a list holds: a fixed number, a count read before, or a
// count per element read before.
struct Count {
    I32 fixed = 0;
    const I32* scalar = nullptr;
    const Array<I32, 1>* per_element = nullptr;

    I32 of(int element) const {
        if (per_element) return (*per_element)(element);
        if (scalar) return *scalar;
        return fixed;
    }
};

struct Skip {};

struct Scalars {
    std::vector<Field<ScalarRef>> fields;
};

struct PerElement {
    const char* noun = "";  // "branch", "pipe", ...
    I32 count = 0;
    std::vector<Field<ArrayRef>> fields;
};

struct List {
    const char* noun = "";  // name of one value in messages: "station", "withdrawal", ...
    Count count;
    Field<ArrayRef> field;
};

enum class Run { Column, Row };  // a(1..n, k) or a(k, 1..n)

struct Lines {
    const char* noun = "";  // the element of each statement: "branch", "constituent", ...
    I32 first = 1;          // elements first..last, one statement each
    I32 last = 0;
    Count values;  // values of element k
    Run run = Run::Column;
    Field<TableRef> field;
    std::optional<Field<ArrayRef>> lead;  // a value before the list: lead(k)
};

struct Record {
    const char* id = "";      // "R001" .. "R209"
    std::string what;         // short description for messages
    const char* layout = "";  // record layout of each statement
    std::variant<Skip, Scalars, PerElement, List, Lines> body;
};

// The records R001 to R209 in file order, with destinations in m. The
// dimension counts of m must be final.
std::vector<Record> control_records(Model& m);

}  // namespace control
}  // namespace zv
