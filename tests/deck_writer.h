// Writer of control files ("zv_con.npt") for tests.
//
// A DeckPlan describes a case in a few counts and options; build_control_deck
// turns it into the complete control file, record by record from the title
// block and the four dimension records to R209, in the record layouts the
// reader uses. Every value it writes is kept as a DeckField under the name
// and index of the model array it is meant for, so that a test can ask what
// any field of any record was given and compare it with what the reader
// stored.
//
// How values are chosen, for every field:
//   1. a value set in DeckPlan::values (DeckPlan::set / set_all) wins;
//   2. otherwise, in sentinel mode, every field that is not a count gets a
//      value derived from its record number, element and position
//      (sentinel_integer, sentinel_real, sentinel_word, sentinel_text);
//   3. otherwise the default of a small valid case: branches of
//      segments_per_branch active segments each with their two boundary
//      segments, waterbodies chained one after the other, side branches
//      joined to the main branch of their waterbody, elements, tributaries,
//      withdrawals and stations on active segments, schedules from the
//      start day, every output but the snapshot and the console line off.
//
// Counts that decide how many values later statements hold (the date and
// segment counts of the schedules, CR018_1, STEP_DATE_COUNT, NTIMESERIES,
// NWITHDRAWAL_OUT) are never sentinels: they take the case's values (set
// them like any other field), and in sentinel mode their defaults vary by
// waterbody and include lists of more than nine values.
//
// Element and position: a record written as one statement over elements
// (one line per waterbody, branch, gate, ...) numbers its elements 1.. and
// the fields of each element 1..; a list statement (nine values to a line)
// is element 1 (or, for one statement per branch, constituent, waterbody,
// quantity, flux or epiphyton group, that element) and its values are
// positions 1.. . Destination indices follow the model arrays: per-element
// fields have {element}, lists {position} or {position, element} (for
// example STR_INTERPOLATE_WORD {structure, branch}, SNAPSHOT_DATES
// {date, waterbody}, CONST_INITIAL {constituent, waterbody},
// HYDRO_OUTPUT_WORD {quantity, waterbody}, FLUX_WORD_WB {flux, waterbody},
// DERIVED_WORD {derived, waterbody}, EPIPHYTON_WORD {waterbody, group}),
// scalars {}. The structure lists R022 to R030, which have no names of
// their own, are STR_TOP_LAYER_LIST, STR_BOTTOM_LAYER_LIST,
// STR_SINK_TYPE_LIST, STR_ELEVATION_LIST and STR_WIDTH_LIST.
//
// Reals are written as 8-column cells through the record layout component
// (the shortest fixed form that reads back to the value, or an exponent
// form), so the reals' layouts are written with text fields of the same
// width; a real listed in raw_reals (or every real with all_reals_raw) is
// written as digits without a decimal point, to be read with the implied
// decimals of its field (a slope of 0.005 under F8.3 is written as 5).
// DeckField::real is always the value that the written text stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/core/file_units.h"

namespace zv::test {

inline constexpr int kDeckHydroQuantities = 15;  // NHYDROOUT
inline constexpr int kDeckDerived = 23;          // NDERIVED
inline constexpr int kDeckFluxes = 73;           // NKFLUX

using DeckValue = std::variant<std::int32_t, double, std::string>;

// An option word right-justified in 8 columns: word("ON") is "      ON".
std::string word(std::string_view w);

struct DeckPlan {
    // Dimension records. NSEGMENT 0: NBRANCH x (segments_per_branch + 2);
    // NSTRUCTURE -1: the largest structure count of a branch; NDATEMAX 0:
    // the longest date list of the deck (at least 1).
    int NWBODY = 1, NBRANCH = 1, NSEGMENT = 0, NLAYER = 10;
    int NTRIBUTARY = 0, NSTRUCTURE = -1, NINTWEIR = 0, NWITHDRAWAL = 0;
    int NFAMG = 0, NFAMS = 0, NFAMP = 0, NFAMU = 0;
    int NGENERIC = 0, NSOLIDS = 0, NALGAE = 0, NEPIPHYTON = 0, NCBOD = 0;
    int NDATEMAX = 0;

    // Grid and topology of the defaults.
    int segments_per_branch = 4;          // active segments of every branch
    std::vector<int> branches_per_wbody;  // empty: branches spread evenly, the first waterbodies take the rest
    std::vector<int> structures;          // CR018_1 of each branch; empty: one, on the main branch of the last waterbody

    bool constituents = false;  // CONSTITUENTS_WORD "      ON" (TDS active) or "     OFF"

    bool sentinel = false;
    std::set<std::string> raw_reals;  // reals written without a decimal point
    bool all_reals_raw = false;
    bool r002_ignored_reals = false;  // fill the seven unread reals of R002 (R002_IGNORED, no destination)

    // Values set by the test, by destination name and index. A text is
    // written left-justified and blank-padded to its field (use word() for
    // option words); an integer given for a real is converted.
    std::map<std::string, DeckValue> values;
    void set(std::string_view name, const std::vector<int>& index, DeckValue v);
    void set(std::string_view name, DeckValue v) { set(name, {}, std::move(v)); }
    void set_all(std::string_view name, DeckValue v);  // every index of the field
};

enum class FieldKind { Integer, Real, Text };

struct DeckField {
    std::string record;      // "TITLE", "DIM1".."DIM4", "R001".."R209"
    std::string name;        // destination array or scalar
    std::vector<int> index;  // destination index, 1-based; empty for a scalar
    int element = 1;
    int position = 1;
    FieldKind kind = FieldKind::Integer;
    int width = 8;           // columns of the field
    int decimals = 0;        // d of the field's Fw.d (reals)
    bool count = false;      // drives the length of later statements; never a sentinel
    bool destination = true; // false for fields the reader skips (R002_IGNORED)
    bool raw = false;        // real written without a decimal point
    std::int32_t integer = 0;
    double real = 0.0;
    std::string text;        // texts: the whole field (width characters)
    std::string cell;        // the characters written into the field
};

struct DeckRecord {
    std::string id;
    std::string layout;        // layout the reader reads the record with
    std::string write_layout;  // layout it was written with
    int first_line = 0;        // 1-based lines of the deck
    int last_line = 0;
};

// One write statement: the lines it took and its fields (a range of
// Deck::fields()). Read back with `layout` and destinations of the fields'
// kinds, in order, a statement gives back its fields' values.
struct DeckStatement {
    std::string record;
    std::string layout;
    std::string write_layout;
    int first_line = 0;
    int last_line = 0;
    std::size_t first_field = 0;
    std::size_t field_count = 0;
};

class Deck {
public:
    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<DeckField>& fields() const { return fields_; }
    const std::vector<DeckRecord>& records() const { return records_; }
    const std::vector<DeckStatement>& statements() const { return statements_; }

    // These throw std::out_of_range when there is no such record or field.
    const DeckRecord& record(std::string_view id) const;
    const DeckField* find(std::string_view name, const std::vector<int>& index = {}) const;
    const DeckField& field(std::string_view name, const std::vector<int>& index = {}) const;
    const DeckField& field_at(std::string_view record, int element, int position) const;
    std::vector<const DeckField*> fields_of(std::string_view record) const;
    std::int32_t integer(std::string_view name, const std::vector<int>& index = {}) const;
    double real(std::string_view name, const std::vector<int>& index = {}) const;
    const std::string& text(std::string_view name, const std::vector<int>& index = {}) const;

    // NCONSTITUENT of the deck (14 + the group counts); names: constituent_names().
    int constituent_count() const { return nconstituent_; }

    // The deck cut after the last line of `record`, or after the first
    // `lines_kept` lines of it (a file that ends inside that record). Fields,
    // records and statements still describe the whole deck.
    Deck truncated_after(std::string_view record) const;
    Deck truncated_inside(std::string_view record, int lines_kept) const;

    // Writes the lines through the record layout component.
    void write(FileUnits& units, int unit) const;
    void write_file(const std::string& path) const;

private:
    friend class DeckBuilder;
    Deck cut(int lines) const;

    std::vector<std::string> lines_;
    std::vector<DeckField> fields_;
    std::vector<DeckRecord> records_;
    std::vector<DeckStatement> statements_;
    std::map<std::string, std::size_t> by_key_;  // name and index -> fields_
    int nconstituent_ = 0;
};

Deck build_control_deck(const DeckPlan& plan);
// Builds the deck and writes it to path (usually dir/"zv_con.npt").
Deck write_control_deck(const DeckPlan& plan, const std::string& path);

// Sentinel values of record r (0 for the title), element e, position p:
// integers r*10000 + (e mod 100)*100 + (p mod 100); reals
// r + (e mod 100)/100 + (p mod 100)/10000; option words "W" followed by r,
// e and p in 3, 2 and 2 digits; longer texts "R178.E01.P01" filled with
// dots to the width, the last column '|'.
std::int32_t sentinel_integer(int record, int element, int position);
double sentinel_real(int record, int element, int position);
std::string sentinel_word(int record, int element, int position);
std::string sentinel_text(int record, int element, int position, int width);

// What a text variable of `length` characters holds after reading the field
// (A w: a longer variable holds the field left-justified, a shorter one its
// rightmost characters).
std::string stored_text(const DeckField& f, std::size_t length);

// Constituent short names in index order for the given group counts.
std::vector<std::string> constituent_names(int ngeneric, int nsolids, int ncbod, int nalgae);

}  // namespace zv::test
