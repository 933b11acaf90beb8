/*
 * Turns records of a day and its values into fixed-column text lines and writes them as the input
 * files a test deck names. The writers per kind of file differ in the layout they choose; they all
 * build their lines in memory first and pass them to one function that does the file output. The
 * shading and profile files have line builders of their own but share the cell format and that
 * output function. At the end, a single call fills a directory with a matching set of files,
 * taking names and counts from the deck.
 */
#include "series_file_writers.h"

#include <cstddef>

#include "deck_writer.h"
#include "driver/core/file_units.h"
#include "driver/core/record_layout.h"
#include "input_file_writers.h"

namespace zv::test {

namespace {

// The day fills the first cell of the first line and eight blanks fill it on later lines, so the
// values stay in the same columns throughout.
constexpr std::size_t kFirstLineValues = 9;  // after the day
constexpr std::size_t kValuesPerLine = 9;
constexpr const char* kLabelColumns = "        ";
// Opened and closed within one call on a FileUnits object local to it, so successive files can use
// the same number.
constexpr int kWriteUnit = 7;

// Every number in these files goes through here, so days, values and shading entries share one
// cell form.
std::string cell(double v) { return real_cell(v, CellStyle::Short); }

void add_heading(std::vector<std::string>& lines, const SeriesHeading& heading) {
    lines.insert(lines.end(), heading.begin(), heading.end());
}

// Appends one record as one or more lines. OneValue and OneLine take the same path: the layout
// does not limit the number of values, so a OneValue record given three values gets all three on
// its line.
void add_record(std::vector<std::string>& lines, const SeriesRecord& r, SeriesLayout layout) {
    std::string line = cell(r.day);
    if (layout != SeriesLayout::Wrapped) {
        for (double v : r.values) line += cell(v);
        lines.push_back(line);
        return;
    }
    // k runs on across the lines. With 20 values the first line holds the day and values 0 to 8,
    // the second 9 to 17 and the third 18 and 19. Exactly nine values give no continuation line,
    // and no values give a line with the day alone.
    std::size_t k = 0;
    for (; k < r.values.size() && k < kFirstLineValues; ++k) line += cell(r.values[k]);
    lines.push_back(line);
    while (k < r.values.size()) {
        line = kLabelColumns;
        for (std::size_t n = 0; n < kValuesPerLine && k < r.values.size(); ++n, ++k)
            line += cell(r.values[k]);
        lines.push_back(line);
    }
}

}  // namespace

// The heading is a function-local static, built on first use and kept to the end of the program,
// so the reference that the default arguments bind to stays valid.
const SeriesHeading& test_series_heading() {
    static const SeriesHeading heading{"Time-varying input written by the tests", "heading line 2",
                                       "    JDAY   VALUES"};
    return heading;
}

// Each string becomes one record through the "(A)" format, so the lines must come without line
// ends of their own.
void write_text_lines(const std::string& path, const std::vector<std::string>& lines) {
    FileUnits units;
    units.open(kWriteUnit, path, OpenStatus::Unknown);
    for (const std::string& l : lines) io::write(units, kWriteUnit, "(A)", {io::val(l)});
    units.close(kWriteUnit);
}

// Records are written in the order given, without sorting or checking the days. An empty list
// leaves just the three heading lines.
std::vector<std::string> series_lines(const std::vector<SeriesRecord>& records,
                                      SeriesLayout layout, const SeriesHeading& heading) {
    std::vector<std::string> lines;
    add_heading(lines, heading);
    for (const SeriesRecord& r : records) add_record(lines, r, layout);
    return lines;
}

void write_series_file(const std::string& path, const std::vector<SeriesRecord>& records,
                       SeriesLayout layout, const SeriesHeading& heading) {
    write_text_lines(path, series_lines(records, layout, heading));
}

// Keeps the order of the pairs: {1.0, 5.0} becomes day 1 with the single value 5.
std::vector<SeriesRecord> one_value_records(const std::vector<std::array<double, 2>>& pairs) {
    std::vector<SeriesRecord> r;
    for (const auto& p : pairs) r.push_back({p[0], {p[1]}});
    return r;
}

// This and the writers that follow fix the layout for their kind of file, so a test cannot pair a
// kind with the wrong one. The number of values per record is left to the caller.
void write_wind_shelter_file(const std::string& path, const std::vector<SeriesRecord>& records,
                             const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::Wrapped, heading);
}
void write_meteorology_file(const std::string& path, const std::vector<SeriesRecord>& records,
                            const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::OneLine, heading);
}
void write_coefficient_series_file(const std::string& path,
                                   const std::vector<SeriesRecord>& records,
                                   const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::OneValue, heading);
}
void write_withdrawal_file(const std::string& path, const std::vector<SeriesRecord>& records,
                           const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::Wrapped, heading);
}
void write_one_value_file(const std::string& path, const std::vector<SeriesRecord>& records,
                          const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::OneValue, heading);
}
void write_concentration_file(const std::string& path, const std::vector<SeriesRecord>& records,
                              const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::OneLine, heading);
}
void write_structure_file(const std::string& path, const std::vector<SeriesRecord>& records,
                          const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::Wrapped, heading);
}
void write_head_profile_file(const std::string& path, const std::vector<SeriesRecord>& records,
                             const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::Wrapped, heading);
}
void write_gate_file(const std::string& path, const std::vector<SeriesRecord>& records,
                     const SeriesHeading& heading) {
    write_series_file(path, records, SeriesLayout::OneLine, heading);
}

// The groups are written one after another with no separator, so a reader can tell them apart only
// by counting records. Each record repeats its day, and the wrapped form applies to each record
// separately.
void write_head_concentration_file(const std::string& path,
                                   const std::vector<std::vector<SeriesRecord>>& groups,
                                   const SeriesHeading& heading) {
    std::vector<std::string> lines;
    add_heading(lines, heading);
    for (const auto& group : groups)
        for (const SeriesRecord& r : group) add_record(lines, r, SeriesLayout::Wrapped);
    write_text_lines(path, lines);
}

// Value-initialisation sets all 29 entries to zero before the first is replaced.
ShadeRow shade_row(double shade) {
    ShadeRow row{};
    row[0] = shade;
    return row;
}

void write_shade_file(const std::string& path, const std::vector<ShadeRow>& rows,
                      const SeriesHeading& heading) {
    std::vector<std::string> lines;
    add_heading(lines, heading);
    int segment = 0;
    for (const ShadeRow& row : rows) {
        // Segments are numbered from 1 by their place in rows, so a table must start with segment
        // 1 and leave none out.
        std::string line = io::format("(I8)", {io::val(++segment)});
        for (double v : row) line += cell(v);
        lines.push_back(line);
    }
    write_text_lines(path, lines);
}

// Blocks are numbered from 1 in the label line. Unlike a wrapped series record, a block starts
// with blank label columns on its first line too, as it has no day.
std::vector<std::string> profile_lines(const std::vector<std::vector<double>>& blocks) {
    std::vector<std::string> lines{"Initial profiles written by the tests"};
    int n = 0;
    for (const auto& block : blocks) {
        ++n;
        lines.push_back("");
        lines.push_back("Block " + std::to_string(n));
        std::string line;
        for (std::size_t k = 0; k < block.size(); ++k) {
            // A line is started at every ninth value and stored when it is full or the block ends.
            // With 11 values, k = 0 starts a line, k = 8 stores it, k = 9 starts the next and k =
            // 10 stores that one with two values.
            if (k % kValuesPerLine == 0) line = kLabelColumns;
            line += cell(block[k]);
            if ((k + 1) % kValuesPerLine == 0 || k + 1 == block.size()) lines.push_back(line);
        }
        // The loop stores nothing for an empty block, so a line of blank label columns stands in
        // for its values.
        if (block.empty()) lines.push_back(kLabelColumns);
    }
    return lines;
}

void write_vertical_profile_file(const std::string& path,
                                 const std::vector<std::vector<double>>& blocks) {
    write_text_lines(path, profile_lines(blocks));
}

void write_longitudinal_profile_file(const std::string& path,
                                     const std::vector<std::vector<double>>& blocks) {
    write_text_lines(path, profile_lines(blocks));
}

namespace {

// Deck text can carry trailing blanks, which would otherwise become part of the file name. For an
// all-blank field find_last_not_of gives npos, npos + 1 wraps to 0, and the whole name is erased.
std::string deck_name(const Deck& deck, const char* field, const std::vector<int>& index) {
    std::string name = deck.text(field, index);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// Three records on the deck's days, value k of record r being f(r, k).
template <class F>
std::vector<SeriesRecord> deck_records(const Deck& deck, int nvalues, F f) {
    const double start = deck.real("START_DAY"), end = deck.real("END_DAY");
    // The last record lies past the end day, so the records span the whole run. A deck from day 1
    // to day 11 gets days 1, 6 and 12.
    const double days[] = {start, 0.5 * (start + end), end + 1.0};
    std::vector<SeriesRecord> out;
    for (int r = 0; r < 3; ++r) {
        SeriesRecord rec{days[r], {}};
        for (int k = 0; k < nvalues; ++k) rec.values.push_back(f(r, k));
        out.push_back(rec);
    }
    return out;
}

}  // namespace

// Reads the counts from the deck first, then writes the files shared by the whole grid, those per
// waterbody, per tributary and per branch. The directory must exist and the deck must already hold
// the file names, since each path is looked up in it.
void write_series_files_for_deck(const Deck& deck, const std::filesystem::path& dir,
                                 int head_bottom_layer) {
    const int nwb = deck.integer("NWBODY"), nbr = deck.integer("NBRANCH");
    const int nseg = deck.integer("NSEGMENT"), ntr = deck.integer("NTRIBUTARY");
    const int nwd = deck.integer("NWITHDRAWAL"), ngate = deck.integer("NFAMG");
    const int ncon = deck.constituent_count();
    int nactive = 0;
    // The switch is compared as its full eight-column text, right-justified; "ON" with other
    // padding would not be counted.
    for (int c = 1; c <= ncon; ++c)
        if (deck.text("CONST_ACTIVE_SWITCH", {c}) == "      ON") ++nactive;
    const auto path = [&](const char* field, const std::vector<int>& index) {
        return (dir / deck_name(deck, field, index)).string();
    };
    // All n values of a record are equal and rise by one from record to record: flat(1, 10.0)
    // gives 10, 11 and 12, and flat(1, 0.5) gives 0.5, 1.5 and 2.5. With n = 0 the records hold
    // their day alone.
    const auto flat = [&](int n, double v) {
        return deck_records(deck, n, [v](int r, int) { return v + r; });
    };
    // Layers start at 2, so a bottom layer of 5 gives four values. Anything below 2 gives none
    // instead of a negative count.
    const int nhead = head_bottom_layer >= 2 ? head_bottom_layer - 1 : 0;

    // Uses deck_records directly because sheltering has to stay at 1 on all three days, where flat
    // would raise it.
    write_wind_shelter_file(path("WIND_SHELTER_FILE", {}),
                            deck_records(deck, nseg, [](int, int) { return 1.0; }));
    write_shade_file(path("SHADE_FILE", {}), std::vector<ShadeRow>(static_cast<std::size_t>(nseg),
                                                                   shade_row(1.0)));
    write_withdrawal_file(path("QWD_FILE", {}), flat(nwd, 1.0));
    write_gate_file(path("GATE_FILE", {}), flat(ngate, 0.5));
    for (int w = 1; w <= nwb; ++w) {
        // Day, air and dew-point temperatures, wind, its direction, cloud
        // cover and short-wave radiation (read only when the radiation is
        // given).
        write_meteorology_file(path("METEOROLOGY_FILE", {w}),
                               deck_records(deck, 6, [](int r, int k) {
                                   // Just the first two values, the temperatures, rise with the
                                   // record: air 10, 11, 12 and dew point 5, 6, 7. The rest stay
                                   // constant.
                                   const double v[] = {10.0, 5.0, 2.0, 1.0, 0.5, 200.0};
                                   return v[k] + (k < 2 ? r : 0);
                               }));
        write_coefficient_series_file(path("WB_SERIES_FILE", {w}), flat(1, 0.45));
    }
    for (int t = 1; t <= ntr; ++t) {
        write_one_value_file(path("QTR_FILE", {t}), flat(1, 1.0));
        write_one_value_file(path("TTR_FILE", {t}), flat(1, 10.0));
        write_concentration_file(path("CTR_FILE", {t}), flat(ncon, 0.5));
    }
    for (int b = 1; b <= nbr; ++b) {
        write_one_value_file(path("QIN_FILE", {b}), flat(1, 1.0));
        write_one_value_file(path("TIN_FILE", {b}), flat(1, 10.0));
        write_concentration_file(path("CIN_FILE", {b}), flat(ncon, 0.5));
        // The number of values is read from the deck for each branch, so records can differ in
        // length between branches.
        write_structure_file(path("QSTR_FILE", {b}), flat(deck.integer("CR018_1", {b}), 1.0));
        write_one_value_file(path("QDTR_FILE", {b}), flat(1, 0.1));
        write_one_value_file(path("TDTR_FILE", {b}), flat(1, 10.0));
        write_concentration_file(path("CDT_FILE", {b}), flat(ncon, 0.5));
        write_one_value_file(path("PR_FILE", {b}), flat(1, 0.0));
        write_one_value_file(path("PR_T_FILE", {b}), flat(1, 10.0));
        write_concentration_file(path("PR_C_FILE", {b}), flat(ncon, 0.5));
        // Both ends of every branch get their three head files, whether or not the branch has a
        // head boundary there. Each array holds the deck fields for level, temperature and
        // concentration, in that order.
        for (const auto& [el, t, c] : {std::array{"ELUH_FILE", "UP_HEAD_T_FILE", "UP_HEAD_C_FILE"},
                                       std::array{"ELDH_FILE", "DOWN_HEAD_T_FILE",
                                                  "DOWN_HEAD_C_FILE"}}) {
            // A head level at the initial surface of the branch's waterbody.
            int wb = 1;
            // Finds the waterbody whose range of branches holds b; it stays 1 if none does. With
            // ranges 1 to 2 and 3 to 4, branch 3 gives waterbody 2.
            for (int w = 1; w <= nwb; ++w)
                if (b >= deck.integer("WB_FIRST_BRANCH", {w}) && b <= deck.integer("WB_LAST_BRANCH", {w})) wb = w;
            const double level = deck_initial_surface(deck, wb);
            write_one_value_file(path(el, {b}), deck_records(deck, 1, [level](int, int) { return level; }));
            write_head_profile_file(path(t, {b}), flat(nhead, 10.0));
            const auto records = flat(nhead, 0.5);
            std::vector<std::vector<SeriesRecord>> groups;
            // One group per date, holding nactive copies of that date's record, so all active
            // constituents get the same profile. With two active constituents the file has 3 x 2 =
            // 6 records; with none it has the heading alone.
            for (const SeriesRecord& r : records)
                groups.emplace_back(static_cast<std::size_t>(nactive), r);
            write_head_concentration_file(path(c, {b}), groups);
        }
    }
}

}  // namespace zv::test
