/*
 * Writes a control deck, the fixed-column input file of the model, from a DeckPlan, and keeps an
 * index of what it wrote. DeckBuilder::build runs the record groups in file order. Each group
 * makes Def entries (name, index, default); statement resolves them to cells, formats them with a
 * layout derived from the reader's, and appends lines, records and fields to the Deck. The order
 * matters, because later groups read counts back from fields already written. A value comes from
 * an override in the plan, else from a sentinel pattern, else from the default.
 */
#include "deck_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <utility>

#include "driver/core/record_layout.h"

namespace zv::test {

namespace {

// ---------------------------------------------------------------------------
// Small text helpers.

std::string zero_padded(int v, int digits) {
    // The sign is dropped, and a number with more digits than asked for is kept whole: 7 in three
    // digits gives 007, 1234 gives 1234.
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    return s;
}

std::string fitted(std::string_view s, int width) {
    // Text is left-justified and always comes out exactly width characters long, cut or filled
    // with blanks on the right. A right-justified word must bring its own leading blanks.
    std::string t(s.substr(0, static_cast<std::size_t>(width)));
    t.resize(static_cast<std::size_t>(width), ' ');
    return t;
}

std::string trimmed(std::string_view s) {
    // Only blanks are stripped; a tab stays and makes parse_cell reject the cell.
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string rid(int n) { return "R" + zero_padded(n, 3); }

int record_number(std::string_view id) {
    // Ids of another shape, such as TITLE or DIM1, give 0, so sentinel values in those records
    // carry record number 0.
    if (id.size() == 4 && id[0] == 'R') return std::atoi(std::string(id.substr(1)).c_str());
    return 0;
}

std::string key_of(std::string_view name, const std::vector<int>& index) {
    // The key joins the plan's overrides to the deck's fields, so both sides must give the index
    // in the same order: STEP_DATE with index 2 is STEP_DATE(2), a pair gives NAME(2,1), and a
    // scalar gives NAME().
    std::string k(name);
    k += '(';
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (i) k += ',';
        k += std::to_string(index[i]);
    }
    k += ')';
    return k;
}

// No real index prints as an asterisk, so this key cannot collide with one from key_of.
std::string wildcard_key(std::string_view name) { return std::string(name) + "(*)"; }

// The write layout of a read layout: the lines that the reader skips at the
// start become a blank line and a heading line (one text item), and every
// real field Fw.d becomes a text field Aw that carries the prepared cell.
std::string write_layout_of(std::string_view read, bool& heading) {
    // For example (//8X,2F8.0,I8) becomes (/A/8X,2A8,I8). Both forms pass the same number of
    // lines, so the data land on the lines where the reader looks for them.
    std::string out;
    std::size_t i = 0;
    heading = false;
    if (!read.empty() && read[0] == '(') {
        out += '(';
        i = 1;
        std::size_t slashes = 0;
        while (i < read.size() && read[i] == '/') {
            ++slashes;
            ++i;
        }
        // Of n leading slashes one is spent on the blank line before the heading and n - 1 follow
        // the heading. The layout (///(8X,A72)) turns into (/A//(8X,A72)), and (/) turns into
        // (/A), which is a blank line and a heading.
        if (slashes > 0) {
            heading = true;
            out += "/A";
            out.append(slashes - 1, '/');
        }
    }
    // The bounds test comes first, so the scans below may run up to the end of the layout.
    const auto digit = [&](std::size_t j) { return j < read.size() && read[j] >= '0' && read[j] <= '9'; };
    for (; i < read.size(); ++i) {
        // Everything but an F is copied, a repeat count included, so 9F8.0 becomes 9A8. This
        // relies on layouts in which F appears only as the edit descriptor of a real.
        if (read[i] != 'F') {
            out += read[i];
            continue;
        }
        std::size_t j = i + 1;
        std::string width;
        while (digit(j)) width += read[j++];
        // The decimals are parsed only to be dropped; the cell text already has its decimal point,
        // or is meant to lack one.
        if (j < read.size() && read[j] == '.') {
            ++j;
            while (digit(j)) ++j;
        }
        out += 'A';
        out += width;
        // The loop adds one to i again, so it is set to the last character that was consumed.
        i = j - 1;
    }
    return out;
}

double parse_cell(std::string_view cell, bool& ok) {
    const std::string t = trimmed(cell);
    double x = 0.0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    // The whole trimmed cell has to be a number. An empty cell or trailing characters set ok to
    // false, and x is then not to be used.
    ok = r.ec == std::errc() && r.ptr == t.data() + t.size();
    return x;
}

// The shortest fixed form with at least one decimal that reads back to v in
// `width` columns, else one without decimals, else an exponent form, else
// the closest of them. `shown` is the value of the text.
std::string real_cell(double v, int width, double& shown) {
    const std::string w = std::to_string(width);
    // The order of the forms decides which text wins. For 0.45 in 8 columns F8.1 misses, F8.2
    // gives 0.45 and is taken at once, so the later forms are not tried. Exponent forms start only
    // at a width of 7, since they need six columns besides their decimals.
    std::vector<std::string> forms;
    for (int d = 1; d < width; ++d) forms.push_back("(F" + w + "." + std::to_string(d) + ")");
    forms.push_back("(F" + w + ".0)");
    for (int d = 1; d <= width - 6; ++d) forms.push_back("(E" + w + "." + std::to_string(d) + ")");
    std::string best;
    double best_err = 0.0;
    for (const std::string& form : forms) {
        const std::string cell = io::format(form, {io::val(v)});
        // Asterisks mean that the number does not fit in this form. The next form may still hold
        // it, so this is not yet an error.
        if (cell.find('*') != std::string::npos) continue;
        bool ok = false;
        const double x = parse_cell(cell, ok);
        if (!ok) continue;
        const double err = std::fabs(x - v);
        // The tolerance is relative above 1 and absolute below it, which absorbs the rounding of
        // decimal text. It also means that a magnitude under 1e-12 is accepted as 0.0.
        if (err <= 1e-12 * std::max(1.0, std::fabs(v))) {
            shown = x;
            return fitted(cell, width);
        }
        // No form is exact for a value such as one third, so the closest is remembered together
        // with its own value. On a tie the earlier form stays, because the comparison is strict.
        if (best.empty() || err < best_err) {
            best = cell;
            best_err = err;
            shown = x;
        }
    }
    // This is reached only when not one form produced a readable number, so a value is never
    // replaced by asterisks in the deck.
    if (best.empty()) throw std::invalid_argument("deck writer: real " + std::to_string(v) + " does not fit " + w + " columns");
    return fitted(best, width);
}

// Digits without a decimal point, read back with `decimals` implied decimals.
std::string raw_cell(double v, int width, int decimals, double& shown) {
    // With three implied decimals 0.001 becomes the digit 1, which a reader with F8.3 turns back
    // into 0.001. With no decimals 0.9 is rounded to 1, and shown reports 1.0.
    const double scale = std::pow(10.0, decimals);
    const long long digits = std::llround(v * scale);
    // The digits go through an integer edit of 32 bits, so a larger value must be stopped before
    // the cast below.
    if (digits > 2147483647LL || digits < -2147483647LL)
        throw std::invalid_argument("deck writer: raw real " + std::to_string(v) + " is out of range");
    const std::string cell =
        io::format("(I" + std::to_string(width) + ")", {io::val(static_cast<std::int32_t>(digits))});
    if (cell.find('*') != std::string::npos)
        throw std::invalid_argument("deck writer: raw real " + std::to_string(v) + " does not fit its field");
    // The caller stores this value rather than v, so the field says what the digits in the deck
    // stand for.
    shown = static_cast<double>(digits) / scale;
    return cell;
}

// ---------------------------------------------------------------------------
// Field definitions: destination, kind, default.

struct Def {
    std::string name;
    FieldKind kind = FieldKind::Integer;
    // Used only when the plan has no override for the field and sentinel mode does not replace it.
    DeckValue dflt;
    std::vector<int> index;
    // The usual column width of the deck; it must equal the width in the record's layout, because
    // the cell is cut and padded to it.
    int width = 8;
    // The implied decimals of a raw real. They must repeat the d of the Fw.d in the layout, or the
    // digits would be read back with the wrong scale.
    int decimals = 0;
    // A count sizes later lists, so sentinel mode leaves it alone. A sentinel here would ask for
    // thousands of values.
    bool count = false;
    // False for a cell that is written to the line but that no variable of the reader takes.
    bool destination = true;
};
using Defs = std::vector<Def>;

// These five makers keep the record tables short: the letter sets the kind, and the width stays 8
// except for T, which takes its own.
Def I(std::string name, std::vector<int> index, std::int32_t v) {
    return Def{std::move(name), FieldKind::Integer, v, std::move(index)};
}
Def C(std::string name, std::vector<int> index, std::int32_t v) {
    Def d = I(std::move(name), std::move(index), v);
    // Only this flag separates a count from other integers; resolve and count_value depend on it
    // being set for whatever later lists are sized by.
    d.count = true;
    return d;
}
Def R(std::string name, std::vector<int> index, double v, int decimals = 0) {
    Def d{std::move(name), FieldKind::Real, v, std::move(index)};
    // Most layouts read reals with F8.0, hence the default of 0; records with F8.2 or F8.3 must
    // pass their decimals.
    d.decimals = decimals;
    return d;
}
Def W(std::string name, std::vector<int> index, std::string v) {
    // The word is stored as given and later filled with blanks on the right, so a right-justified
    // word has to be passed with all of its leading blanks.
    return Def{std::move(name), FieldKind::Text, std::move(v), std::move(index)};
}
Def T(std::string name, std::vector<int> index, std::string v, int width) {
    Def d{std::move(name), FieldKind::Text, std::move(v), std::move(index)};
    d.width = width;
    return d;
}

// Eight characters each, right-justified by hand, because fitted would pad a bare ON on the wrong
// side.
const std::string kOn = "      ON";
const std::string kOff = "     OFF";

// ---------------------------------------------------------------------------
// Default topology: branch b has its boundary segment, S active segments and
// a second boundary segment; waterbodies take consecutive branches, their
// main branches (the first of each) chained downstream, side branches joined
// to the middle of their main branch.

struct Grid {
    // The vectors are indexed from 0 while branches, waterbodies and segments count from 1, so
    // branch b is found at b - 1. A 0 in uhs or dhs means that this end is joined to no segment.
    int S = 1, nseg = 0, nbr = 0, nwb = 0;
    std::vector<int> first, last, uhs, dhs, wb_first, wb_last;

    explicit Grid(const DeckPlan& s) {
        // At least one active segment per branch, since seg takes a remainder by S.
        S = std::max(1, s.segments_per_branch);
        nbr = std::max(0, s.NBRANCH);
        nwb = std::max(0, s.NWBODY);
        // A segment count given in the plan replaces only the total. The places of the branches
        // below still follow from S.
        nseg = s.NSEGMENT > 0 ? s.NSEGMENT : nbr * (S + 2);
        for (int b = 1; b <= nbr; ++b) {
            // With S = 3 branch 1 has the active segments 2 to 4 and branch 2 has 7 to 9; segments
            // 1, 5, 6 and 10 are the boundary ones.
            first.push_back((b - 1) * (S + 2) + 2);
            last.push_back(first.back() + S - 1);
        }
        uhs.assign(static_cast<std::size_t>(nbr), 0);
        dhs.assign(static_cast<std::size_t>(nbr), 0);
        int next = 1;
        for (int w = 1; w <= nwb; ++w) {
            int n = 0;
            // An explicit list counts as 0 where it is too short. Without a list the branches are
            // shared out evenly and the first waterbodies take the remainder: 5 branches over 2
            // waterbodies give 3 and 2.
            if (!s.branches_per_wbody.empty())
                n = w <= static_cast<int>(s.branches_per_wbody.size()) ? s.branches_per_wbody[w - 1] : 0;
            else if (nwb > 0)
                n = nbr / nwb + (w <= nbr % nwb ? 1 : 0);
            // The clamps keep both ends on an existing branch even when a waterbody has no branch
            // left. With 1 branch and 2 waterbodies the second one also points at branch 1.
            const int f = std::clamp(next, 1, std::max(1, nbr));
            const int l = std::clamp(next + std::max(n, 1) - 1, 1, std::max(1, nbr));
            wb_first.push_back(f);
            wb_last.push_back(l);
            // The running start advances by the unclamped share, so a waterbody with a share of 0
            // does not use up a branch.
            next += n;
        }
        for (int w = 1; w <= nwb && nbr > 0; ++w) {
            const int main = wb_first[w - 1];
            if (w > 1) {
                const int up = wb_first[w - 2];
                // Two waterbodies that were clamped to the same branch must not be chained, or the
                // branch would be its own neighbour.
                if (up != main) {
                    // The link is stored on both sides. With S = 3 and one branch in each of two
                    // waterbodies, branch 2 gets upstream segment 4 and branch 1 gets downstream
                    // segment 7.
                    uhs[main - 1] = last[up - 1];
                    dhs[up - 1] = first[main - 1];
                }
            }
            // Side branches end at the middle active segment of their main branch; with S = 3 and
            // main branch 1 that is segment 3.
            for (int b = main + 1; b <= wb_last[w - 1]; ++b) dhs[b - 1] = seg(main, S / 2 + 1);
        }
    }
    // The k-th active segment of branch b (both wrap round).
    int seg(int b, int k) const {
        // Without branches there is no segment to name, and the remainder by nbr below would
        // divide by zero.
        if (nbr == 0) return 0;
        // Both numbers count from 1 and must not be smaller, because a negative remainder would
        // index before the vector. With 2 branches and S = 3, branch 3 means branch 1 again and
        // segment 4 means the first one.
        b = (b - 1) % nbr + 1;
        return first[b - 1] + (k - 1) % S;
    }
    // Waterbody numbers wrap as in seg. Without waterbodies or branches the answer is 1, which
    // also covers last_main_branch being called with nwb = 0.
    int main_branch(int w) const { return nwb > 0 && nbr > 0 ? wb_first[(w - 1) % nwb] : 1; }
    int last_main_branch() const { return main_branch(nwb); }
    std::vector<int> wb_segments(int w) const {
        std::vector<int> v;
        if (nwb == 0 || nbr == 0) return v;
        // Branches in order and active segments in order, boundary segments left out. The
        // waterbody number must lie in 1 to nwb, because unlike seg this function does not wrap
        // it.
        for (int b = wb_first[w - 1]; b <= wb_last[w - 1]; ++b)
            for (int i = first[b - 1]; i <= last[b - 1]; ++i) v.push_back(i);
        return v;
    }
};

// The per-waterbody output groups of R063 to R103.
struct OutputGroup {
    int head;  // record of the head line; dates at head + 2, frequencies + 4, segments + 6
    const char* title;
    const char* word;
    const char* date_count;
    const char* seg_count;  // nullptr: no segment list
    const char* dates;
    const char* freq;
    const char* segs;
    bool on;
};

// The position in this table is used as a number elsewhere: output_date_count and output_seg_count
// treat index 0 as the snapshot and index 2 as the profile, and two loops run over seven entries.
// A new or moved row has to be followed up there.
constexpr OutputGroup kOutputs[] = {
    {63, "Snapshot", "SNAPSHOT_WORD", "SNAPSHOT_DATE_COUNT", "SNAPSHOT_SEG_COUNT", "SNAPSHOT_DATES", "SNAPSHOT_FREQ",
     "SNAPSHOT_SEGS", true},
    {70, "Console line", "SCREEN_WORD", "SCREEN_DATE_COUNT", nullptr, "SCREEN_DATES", "SCREEN_FREQ", nullptr, true},
    {75, "Profile", "PROFILE_WORD", "PROFILE_DATE_COUNT", "PROFILE_SEG_COUNT", "PROFILE_DATES", "PROFILE_FREQ",
     "PROFILE_SEGS", false},
    {82, "Spreadsheet", "SPREADSHEET_WORD", "SPREADSHEET_DATE_COUNT", "SPREADSHEET_SEG_COUNT", "SPREADSHEET_DATES",
     "SPREADSHEET_FREQ", "SPREADSHEET_SEGS", false},
    {89, "Vector plot", "VECTOR_WORD", "VECTOR_DATE_COUNT", nullptr, "VECTOR_DATES", "VECTOR_FREQ", nullptr, false},
    {94, "Contour", "CONTOUR_WORD", "CONTOUR_DATE_COUNT", nullptr, "CONTOUR_DATES", "CONTOUR_FREQ", nullptr, false},
    {99, "Kinetic flux", "FLUX_WORD", "FLUX_DATE_COUNT", nullptr, "FLUX_DATES", "FLUX_FREQ", nullptr, false},
};

}  // namespace

// ---------------------------------------------------------------------------
// Public helpers.

std::string word(std::string_view w) {
    // Right-justified to eight columns, so ON gives six blanks and ON; a longer word keeps its
    // first eight characters.
    if (w.size() >= 8) return std::string(w.substr(0, 8));
    return std::string(8 - w.size(), ' ') + std::string(w);
}

void DeckPlan::set(std::string_view name, const std::vector<int>& index, DeckValue v) {
    // A second call for the same name and index replaces the first. The name is not compared with
    // the deck's fields, so a misspelt one simply has no effect.
    values[key_of(name, index)] = std::move(v);
}

// Holds for each index of the name that has no override of its own, whichever of the two was set
// first.
void DeckPlan::set_all(std::string_view name, DeckValue v) { values[wildcard_key(name)] = std::move(v); }

std::int32_t sentinel_integer(int record, int element, int position) {
    // Record 7, element 2, position 3 gives 70203, so a value read into the wrong variable tells
    // where it came from. Elements and positions repeat after 100.
    return record * 10000 + (element % 100) * 100 + position % 100;
}

double sentinel_real(int record, int element, int position) {
    // Record 7, element 2, position 3 gives 7.0203. With three-digit records, such as 172.0203,
    // the number fills its eight columns exactly.
    return record + (element % 100) / 100.0 + (position % 100) / 10000.0;
}

std::string sentinel_word(int record, int element, int position) {
    // Always eight characters for records up to 999: record 7, element 2, position 3 gives
    // W0070203.
    return "W" + zero_padded(record, 3) + zero_padded(element % 100, 2) + zero_padded(position % 100, 2);
}

std::string sentinel_text(int record, int element, int position, int width) {
    std::string s = "R" + zero_padded(record, 3) + ".E" + zero_padded(element % 100, 2) + ".P" +
                    zero_padded(position % 100, 2);
    if (width <= 8) return fitted(sentinel_word(record, element, position), width);
    // Dots fill the text and a bar closes its last column, so that a text cut short or shifted by
    // a column is visible.
    s.resize(static_cast<std::size_t>(width) - 1, '.');
    s += '|';
    return s;
}

std::string stored_text(const DeckField& f, std::size_t length) {
    // Follows the Fortran A edit for a variable of another length than the field: a longer one is
    // filled with blanks on the right, a shorter one takes the last characters. The word OFF in an
    // eight-column cell therefore arrives whole in three characters.
    if (length >= f.text.size()) return fitted(f.text, static_cast<int>(length));
    return f.text.substr(f.text.size() - length);
}

std::vector<std::string> constituent_names(int ngeneric, int nsolids, int ncbod, int nalgae) {
    // The order defines the constituent numbers that constituent_tables uses for its lines and
    // indices. With all group counts at zero the list has 14 names, and each generic, solids, CBOD
    // or algal group adds one.
    std::vector<std::string> v{"TDS"};
    for (int i = 1; i <= ngeneric; ++i) v.push_back("GEN" + std::to_string(i));
    for (int i = 1; i <= nsolids; ++i) v.push_back("SS" + std::to_string(i));
    for (const char* n : {"PO4", "NH4", "NO3", "DSI", "PBSI", "FE", "LDOM", "RDOM", "LPOM", "RPOM"}) v.push_back(n);
    for (int i = 1; i <= ncbod; ++i) v.push_back("CBOD" + std::to_string(i));
    for (int i = 1; i <= nalgae; ++i) v.push_back("ALG" + std::to_string(i));
    for (const char* n : {"DO", "TIC", "ALK"}) v.push_back(n);
    return v;
}

// ---------------------------------------------------------------------------
// Deck.

const DeckRecord& Deck::record(std::string_view id) const {
    // Ids are matched exactly, and a record that the plan left out of the deck, such as R142 with
    // a single epiphyton group, throws.
    for (const DeckRecord& r : records_)
        if (r.id == id) return r;
    throw std::out_of_range("deck has no record " + std::string(id));
}

const DeckField* Deck::find(std::string_view name, const std::vector<int>& index) const {
    // A missing field gives null, which suits callers that can do without it; field throws
    // instead. The pointer refers into fields_ and is good only until another field is appended.
    const auto it = by_key_.find(key_of(name, index));
    return it == by_key_.end() ? nullptr : &fields_[it->second];
}

const DeckField& Deck::field(std::string_view name, const std::vector<int>& index) const {
    if (const DeckField* f = find(name, index)) return *f;
    throw std::out_of_range("deck has no field " + key_of(name, index));
}

const DeckField& Deck::field_at(std::string_view record, int element, int position) const {
    // Looks a field up by its place instead of its name. Element and position count from 1, in the
    // order the statement listed them.
    for (const DeckField& f : fields_)
        if (f.record == record && f.element == element && f.position == position) return f;
    throw std::out_of_range("deck has no field " + std::to_string(position) + " of element " +
                            std::to_string(element) + " in " + std::string(record));
}

std::vector<const DeckField*> Deck::fields_of(std::string_view record) const {
    // The pointers refer to this Deck's own fields, so it must outlive the result.
    std::vector<const DeckField*> v;
    for (const DeckField& f : fields_)
        if (f.record == record) v.push_back(&f);
    return v;
}

std::int32_t Deck::integer(std::string_view name, const std::vector<int>& index) const {
    // The kind of the field is not checked in these three getters; the caller has to know whether
    // it asks for an integer, a real or a text.
    return field(name, index).integer;
}
// The value is the one the cell text stands for, which can differ from the planned one where the
// columns were too few.
double Deck::real(std::string_view name, const std::vector<int>& index) const { return field(name, index).real; }
const std::string& Deck::text(std::string_view name, const std::vector<int>& index) const {
    return field(name, index).text;
}

Deck Deck::cut(int lines) const {
    // Only the lines are shortened. Records, fields and index still describe the full deck, so a
    // test can look up what the cut removed.
    Deck d = Deck(*this);
    d.lines_.resize(static_cast<std::size_t>(std::clamp(lines, 0, static_cast<int>(lines_.size()))));
    return d;
}

Deck Deck::truncated_after(std::string_view id) const { return cut(record(id).last_line); }

Deck Deck::truncated_inside(std::string_view id, int lines_kept) const {
    const DeckRecord& r = record(id);
    return cut(std::min(r.first_line + lines_kept - 1, r.last_line));
}

void Deck::write(FileUnits& units, int unit) const {
    for (const std::string& line : lines_) io::write(units, unit, "(A)", {io::val(std::string_view(line))});
}

void Deck::write_file(const std::string& path) const {
    // The unit table is local to this call, so unit 1 cannot clash with a unit the model has open.
    FileUnits units;
    units.open(1, path, OpenStatus::Unknown);
    write(units, 1);
    units.close(1);
}

// ---------------------------------------------------------------------------
// The writer: one function per group of records, in file order.

class DeckBuilder {
public:
    explicit DeckBuilder(const DeckPlan& desc) : desc_(desc), grid_(desc) {}
    Deck build();

private:
    // Held by reference, so the plan must outlive the builder. It is declared before grid_, which
    // is built from the same plan.
    const DeckPlan& desc_;
    Grid grid_;
    // Filled by statement alone and read back by written while the deck is still growing.
    Deck deck_;
    // The number of epiphyton groups that have lines in the deck, at least 1. This and the two
    // members below are set at the start of build, before any record is written.
    int nepdim_ = 1;
    int ncon_ = 14;
    std::vector<std::string> cnames_;

    // Statements.
    // `heading_id` names the record in the heading line (default: id).
    void statement(std::string_view id, std::string_view layout, std::string_view title,
                   const std::vector<Defs>& elements, int first_element = 1, std::string_view heading_id = {});
    // For records with one line of mixed fields for each waterbody, branch or element; the
    // callback gets the number of the element, from 1.
    void per_element(std::string_view id, std::string_view layout, std::string_view title, int n,
                     const std::function<Defs(int)>& element);
    // For records that hold one run of equal values, wrapped over lines by the layout. The
    // callback gets the position, and element says which line of a group of lists this is.
    void list(std::string_view id, std::string_view layout, std::string_view title, int n,
              const std::function<Def(int)>& value, int element = 1);
    // The two skipped lines before the statements of the next record; the
    // heading names that record.
    void skip(std::string_view id, std::string_view title) {
        statement(id, "(/)", title, {}, 1, rid(record_number(id) + 1));
    }
    // A real coefficient per element: names CRnnn_1 .. CRnnn_k.
    void coefficients(int rec, std::string_view layout, std::string_view title, int n,
                      const std::vector<double>& defaults);

    DeckField resolve(std::string_view id, const Def& d, int element, int position) const;
    const DeckValue* override_of(const Def& d) const;
    int count_value(const Def& d) const;
    // Reads the count as it stands in the deck, override included. The statement with the count
    // must come first, otherwise the lookup throws.
    int written(std::string_view name, const std::vector<int>& index = {}) const { return deck_.integer(name, index); }

    // Counts and defaults.
    Def structure_count(int br) const;
    // The count makers return a Def and not a number, so the same definition serves both to write
    // the field and, through count_value, to know it in advance. In sentinel mode 10 dates at nine
    // to a line force a second line.
    Def step_date_count() const { return C("STEP_DATE_COUNT", {}, desc_.sentinel ? 10 : 1); }
    Def output_date_count(int k, int w) const;
    Def output_seg_count(int k, int w) const;
    Def ts_date_count() const { return C("TS_DATE_COUNT", {}, desc_.sentinel ? 2 : 1); }
    Def ts_count() const { return C("NTIMESERIES", {}, desc_.sentinel ? 11 : 1); }
    Def wo_date_count() const { return C("WITHDRAWAL_OUT_DATE_COUNT", {}, desc_.sentinel ? 2 : 1); }
    Def wo_count() const { return C("NWITHDRAWAL_OUT", {}, desc_.sentinel ? 10 : 0); }
    Def restart_date_count() const { return C("RESTART_DATE_COUNT", {}, desc_.sentinel ? 3 : 1); }
    int nstructure() const;
    int ndatemax() const;
    // Run start and the first date of the schedules are taken from here, so the default dates
    // begin with the run.
    double start_day() const { return 1.0; }
    int top_layer() const { return 2; }
    // The default layer range runs from 2 to NLAYER - 1, so 10 layers give 2 to 9. It does not
    // fall below layer 2, which keeps the range from turning upside down in a shallow grid.
    int bottom_layer() const { return std::max(2, desc_.NLAYER - 1); }

    // Record groups.
    void title_and_dimensions();
    void times_and_steps();           // R001-R005
    void waterbody_branch_options();  // R006-R017
    void outlet_structures();         // R018-R030
    void hydraulic_elements();        // R031-R044
    void weirs_withdrawals_tributaries();  // R045-R057
    void transfer_printer_hydro();    // R058-R062
    void output_schedules();          // R063-R103
    void station_restart_constituent_records();  // R104-R116
    void constituent_tables();        // R117-R133
    void kinetics();                  // R134-R172
    void file_names();                // R173-R209
};

const DeckValue* DeckBuilder::override_of(const Def& d) const {
    // An override for the exact index goes before one for the whole name. The pointer refers into
    // the plan's own map.
    auto it = desc_.values.find(key_of(d.name, d.index));
    if (it == desc_.values.end()) it = desc_.values.find(wildcard_key(d.name));
    return it == desc_.values.end() ? nullptr : &it->second;
}

// Tells what a count will be before its record is written, which nstructure and ndatemax need.
// Like resolve it looks at the override and then at the default, and leaves sentinels out, so both
// arrive at the same number.
int DeckBuilder::count_value(const Def& d) const {
    const DeckValue* v = override_of(d);
    if (!v) return std::get<std::int32_t>(d.dflt);
    if (!std::holds_alternative<std::int32_t>(*v)) throw std::invalid_argument("deck writer: " + d.name + " is a count");
    return std::get<std::int32_t>(*v);
}

// Settles the value of one field and prepares its cell. It changes nothing in the deck; statement
// does that once all fields of the statement are resolved.
DeckField DeckBuilder::resolve(std::string_view id, const Def& d, int element, int position) const {
    DeckField f;
    f.record = std::string(id);
    f.name = d.name;
    f.index = d.index;
    f.element = element;
    f.position = position;
    f.kind = d.kind;
    f.width = d.width;
    f.decimals = d.decimals;
    f.count = d.count;
    f.destination = d.destination;
    const int rec = record_number(id);
    // The default is replaced by an override if there is one. Only a field without override takes
    // a sentinel, so a test can pin single fields in a deck that is otherwise all sentinels.
    DeckValue v = d.dflt;
    if (const DeckValue* o = override_of(d)) {
        v = *o;
    } else if (desc_.sentinel && !d.count) {
        switch (d.kind) {
            case FieldKind::Integer: v = sentinel_integer(rec, element, position); break;
            case FieldKind::Real: v = sentinel_real(rec, element, position); break;
            case FieldKind::Text: v = sentinel_text(rec, element, position, d.width); break;
        }
    }
    const auto wrong = [&](const char* what) {
        return std::invalid_argument("deck writer: " + key_of(d.name, d.index) + " takes " + what);
    };
    switch (d.kind) {
        case FieldKind::Integer:
            if (!std::holds_alternative<std::int32_t>(v)) throw wrong("an integer");
            f.integer = std::get<std::int32_t>(v);
            f.cell = io::format("(I" + std::to_string(d.width) + ")", {io::val(f.integer)});
            break;
        case FieldKind::Real: {
            double x = 0.0;
            // An integer is accepted for a real field, so a plan may say 3 instead of 3.0; the
            // other kinds take only their own type.
            if (std::holds_alternative<std::int32_t>(v))
                x = std::get<std::int32_t>(v);
            else if (std::holds_alternative<double>(v))
                x = std::get<double>(v);
            else
                throw wrong("a real");
            f.raw = desc_.all_reals_raw || desc_.raw_reals.count(d.name) != 0;
            // Both functions fill f.real with what the text means, not with x, so that a
            // comparison with the reader's result is exact about rounding.
            f.cell = f.raw ? raw_cell(x, d.width, d.decimals, f.real) : real_cell(x, d.width, f.real);
            break;
        }
        case FieldKind::Text:
            if (!std::holds_alternative<std::string>(v)) throw wrong("a text");
            // The text is brought to the full field width before it is stored; stored_text later
            // works from this width.
            f.text = fitted(std::get<std::string>(v), d.width);
            f.cell = f.text;
            break;
    }
    return f;
}

void DeckBuilder::statement(std::string_view id, std::string_view layout, std::string_view title,
                            const std::vector<Defs>& elements, int first_element, std::string_view heading_id) {
    bool heading = false;
    // Besides the layout this tells whether a heading line exists, which decides the first item
    // below.
    const std::string wl = write_layout_of(layout, heading);
    std::vector<DeckField> fs;
    // The elements serve to number the fields. For the text they are laid end to end, and the
    // layout breaks them into lines, so an element must have as many fields as one line of the
    // layout.
    for (std::size_t k = 0; k < elements.size(); ++k)
        for (std::size_t p = 0; p < elements[k].size(); ++p)
            fs.push_back(resolve(id, elements[k][p], first_element + static_cast<int>(k), static_cast<int>(p) + 1));

    const std::string head = std::string(heading_id.empty() ? id : heading_id) + "  " + std::string(title);
    std::vector<io::Item> items;
    // The heading must be the first item, because its A edit stands before all others in the write
    // layout.
    if (heading) items.push_back(io::val(std::string_view(head)));
    for (const DeckField& f : fs) {
        if (f.kind == FieldKind::Integer)
            items.push_back(io::val(f.integer));
        else
            items.push_back(io::val(std::string_view(f.cell)));
    }
    const std::string text = io::format(wl, io::Items(items.data(), items.size()));

    const int first_line = static_cast<int>(deck_.lines_.size()) + 1;
    std::size_t b = 0;
    // The last piece has no newline behind it and is a line as well. An empty text therefore still
    // adds one line, which a list without values needs so that the following records do not move
    // up.
    for (;;) {
        const std::size_t e = text.find('\n', b);
        deck_.lines_.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    const int last_line = static_cast<int>(deck_.lines_.size());
    // Statements with the same id in a row, such as one line per branch, make up one record. That
    // record keeps the layout of its first statement and only grows at its end.
    if (!deck_.records_.empty() && deck_.records_.back().id == id) {
        deck_.records_.back().last_line = last_line;
    } else {
        deck_.records_.push_back(DeckRecord{std::string(id), std::string(layout), wl, first_line, last_line});
    }
    // This has to come before the loop below: the size of fields_ is at this point the index of
    // the statement's first field.
    deck_.statements_.push_back(DeckStatement{std::string(id), std::string(layout), wl, first_line, last_line,
                                              deck_.fields_.size(), fs.size()});
    for (DeckField& f : fs) {
        const std::string key = key_of(f.name, f.index);
        // Each name and index may appear once in a deck. A repeat is a mistake in the record
        // tables of this file, hence a logic error.
        if (deck_.by_key_.count(key)) throw std::logic_error("deck writer: " + key + " written twice");
        deck_.by_key_[key] = deck_.fields_.size();
        deck_.fields_.push_back(std::move(f));
    }
}

void DeckBuilder::per_element(std::string_view id, std::string_view layout, std::string_view title, int n,
                              const std::function<Defs(int)>& element) {
    // With n = 0 the statement is still written with its heading lines, so a deck without such
    // elements keeps its place for the record.
    std::vector<Defs> els;
    for (int e = 1; e <= n; ++e) els.push_back(element(e));
    statement(id, layout, title, els);
}

void DeckBuilder::list(std::string_view id, std::string_view layout, std::string_view title, int n,
                       const std::function<Def(int)>& value, int element) {
    // All values form one element, so in sentinel mode the third date of waterbody 2 has element 2
    // and position 3.
    Defs d;
    for (int j = 1; j <= n; ++j) d.push_back(value(j));
    statement(id, layout, title, {d}, element);
}

void DeckBuilder::coefficients(int rec, std::string_view layout, std::string_view title, int n,
                               const std::vector<double>& defaults) {
    const std::string id = rid(rec);
    // The name gives record and column: the third coefficient of record 138 is CR138_3, with the
    // group or waterbody as its index.
    const std::string prefix = "CR" + zero_padded(rec, 3) + "_";
    const std::string heading = std::string(title) + ": " + prefix + "1" +
                                (defaults.size() > 1 ? " .. " + prefix + std::to_string(defaults.size()) : "");
    per_element(id, layout, heading, n, [&](int e) {
        Defs d;
        // The number of defaults is the number of reals per element and must equal the repeat
        // count in the layout. With fewer, the values of the next element would slide onto the
        // same line.
        for (std::size_t k = 0; k < defaults.size(); ++k) d.push_back(R(prefix + std::to_string(k + 1), {e}, defaults[k]));
        return d;
    });
}

// --- counts ---------------------------------------------------------------

Def DeckBuilder::structure_count(int br) const {
    // With no list in the plan the only outlet sits on the main branch of the last waterbody, the
    // downstream end of the chain. With a list, branches beyond its end have none.
    int n = 0;
    if (desc_.structures.empty())
        n = br == grid_.last_main_branch() ? 1 : 0;
    else if (br <= static_cast<int>(desc_.structures.size()))
        n = desc_.structures[br - 1];
    return C("CR018_1", {br}, n);
}

Def DeckBuilder::output_date_count(int k, int w) const {
    int n = 1;
    // In sentinel mode the snapshot gets 10 or more dates and so a second line. The others get 1
    // to 3, changing with the waterbody: the console line has 3 dates for waterbody 1 and 1 for
    // waterbody 2.
    if (desc_.sentinel) n = k == 0 ? 9 + w : 1 + (w + k) % 3;
    return C(kOutputs[k].date_count, {w}, n);
}

Def DeckBuilder::output_seg_count(int k, int w) const {
    // Only for groups that have a segment list; the name is a null pointer in the others, so
    // callers test seg_count first.
    int n = 1;
    // In sentinel mode waterbody 1 gets 3 snapshot, 2 profile and 1 spreadsheet segments.
    // Otherwise the snapshot covers all active segments of the waterbody and the other groups take
    // one.
    if (desc_.sentinel)
        n = k == 0 ? 2 + w : (k == 2 ? 1 + w % 2 : w);
    else if (k == 0)
        n = static_cast<int>(grid_.wb_segments(w).size());
    return C(kOutputs[k].seg_count, {w}, n);
}

int DeckBuilder::nstructure() const {
    // A value of 0 or more in the plan is written as it is, even when it disagrees with the
    // branches. A negative one asks for the largest structure count of any branch, overrides
    // included.
    if (desc_.NSTRUCTURE >= 0) return desc_.NSTRUCTURE;
    int n = 0;
    for (int br = 1; br <= desc_.NBRANCH; ++br) n = std::max(n, count_value(structure_count(br)));
    return n;
}

int DeckBuilder::ndatemax() const {
    // A positive value in the plan is taken as it is. Otherwise the dimension is the longest of
    // all date lists, found through count_value because those lists are written much later.
    if (desc_.NDATEMAX > 0) return desc_.NDATEMAX;
    int n = std::max({1, count_value(step_date_count()), count_value(ts_date_count()),
                      count_value(wo_date_count()), count_value(restart_date_count())});
    for (int k = 0; k < 7; ++k)
        for (int w = 1; w <= desc_.NWBODY; ++w) n = std::max(n, count_value(output_date_count(k, w)));
    return n;
}

// --- title and dimensions -------------------------------------------------

void DeckBuilder::title_and_dimensions() {
    const DeckPlan& s = desc_;
    list("TITLE", "(///(8X,A72))", "Title (ten lines, columns 9 to 80)", 10, [&](int l) {
        std::string t;
        if (l == 1) t = "zv test deck";
        if (l == 2)
            t = std::to_string(s.NWBODY) + " waterbodies, " + std::to_string(s.NBRANCH) + " branches, " +
                std::to_string(grid_.nseg) + " segments, " + std::to_string(s.NLAYER) + " layers";
        return T("TITLE_LINES", {l}, t, 72);
    });
    // The dimensions are declared as counts, so sentinel mode keeps them true to the records that
    // follow. Overriding one by name changes only this cell, while most record loops go on using
    // the plan's own members.
    statement("DIM1", "(//8X,4I8)", "Dimensions: NWBODY NBRANCH NSEGMENT NLAYER",
              {{C("NWBODY", {}, s.NWBODY), C("NBRANCH", {}, s.NBRANCH), C("NSEGMENT", {}, grid_.nseg),
                C("NLAYER", {}, s.NLAYER)}});
    statement("DIM2", "(//8X,8I8)",
              "Dimensions: NTRIBUTARY NSTRUCTURE NINTWEIR NWITHDRAWAL NFAMG NFAMS NFAMP NFAMU",
              {{C("NTRIBUTARY", {}, s.NTRIBUTARY), C("NSTRUCTURE", {}, nstructure()), C("NINTWEIR", {}, s.NINTWEIR),
                C("NWITHDRAWAL", {}, s.NWITHDRAWAL), C("NFAMG", {}, s.NFAMG), C("NFAMS", {}, s.NFAMS),
                C("NFAMP", {}, s.NFAMP), C("NFAMU", {}, s.NFAMU)}});
    statement("DIM3", "(//8X,5I8)", "Dimensions: NGENERIC NSOLIDS NALGAE NEPIPHYTON NCBOD",
              {{C("NGENERIC", {}, s.NGENERIC), C("NSOLIDS", {}, s.NSOLIDS), C("NALGAE", {}, s.NALGAE),
                C("NEPIPHYTON", {}, s.NEPIPHYTON), C("NCBOD", {}, s.NCBOD)}});
    statement("DIM4", "(//8X,I8)", "Dimensions: NDATEMAX", {{C("NDATEMAX", {}, ndatemax())}});
}

// --- R001-R005 --------------------------------------------------------------

void DeckBuilder::times_and_steps() {
    statement("R001", "(//8X,2F8.0,I8)", "Run time: START_DAY END_DAY CALENDAR_YEAR",
              {{R("START_DAY", {}, start_day()), R("END_DAY", {}, 2.0), I("CALENDAR_YEAR", {}, 2001)}});
    // The layout has room for eight reals, of which STEP_MIN is the first. The plan can fill the
    // other seven with 101 to 107 to show that they are not taken.
    Defs r002{step_date_count(), R("STEP_MIN", {}, 1.0)};
    if (desc_.r002_ignored_reals)
        for (int k = 1; k <= 7; ++k) {
            Def d = R("R002_IGNORED", {k}, 100.0 + k);
            d.destination = false;
            r002.push_back(d);
        }
    statement("R002", "(//8X,I8,8F8.0)", "Step intervals: STEP_DATE_COUNT STEP_MIN", {r002});
    // Read back after R002 is written, so an override of the count also sets the length of the
    // three lists below.
    const int n = written("STEP_DATE_COUNT");
    // One interval starts each day, so three intervals would begin on days 1, 2 and 3.
    list("R003", "(//(:8X,9F8.0))", "Step interval start days: STEP_DATE", n,
         [&](int j) { return R("STEP_DATE", {j}, start_day() + (j - 1)); });
    list("R004", "(//(:8X,9F8.0))", "Largest step of each interval, seconds: STEP_MAX", n,
         [&](int j) { return R("STEP_MAX", {j}, 300.0); });
    list("R005", "(//(:8X,9F8.0))", "Fraction of the stability limit: STEP_FRACTION", n,
         [&](int j) { return R("STEP_FRACTION", {j}, 0.9); });
}

// --- R006-R017 --------------------------------------------------------------

void DeckBuilder::waterbody_branch_options() {
    const int nwb = desc_.NWBODY, nbr = desc_.NBRANCH;
    per_element("R006", "(//(8X,2A8))", "Step limit terms: STEP_LIMIT_DIFFUSION_WORD STEP_LIMIT_WAVE_WORD", nwb,
                [&](int w) {
                    return Defs{W("STEP_LIMIT_DIFFUSION_WORD", {w}, kOn), W("STEP_LIMIT_WAVE_WORD", {w}, kOn)};
                });
    // BR_SLOPE is read with F8.3, so it alone among these fields carries three decimals for the
    // raw form. The head segments come from the chain that Grid built, with 0 for an unjoined end.
    per_element("R007", "(//(8X,7I8,F8.3))",
                "Branches: BR_FIRST_SEG BR_LAST_SEG BR_UP_HEAD_SEG BR_DOWN_HEAD_SEG BR_FIELD_5 BR_FIELD_6 "
                "MIN_LAYERS BR_SLOPE",
                nbr, [&](int b) {
                    const bool in_grid = b <= grid_.nbr;
                    return Defs{I("BR_FIRST_SEG", {b}, in_grid ? grid_.first[b - 1] : 0),
                                I("BR_LAST_SEG", {b}, in_grid ? grid_.last[b - 1] : 0),
                                I("BR_UP_HEAD_SEG", {b}, in_grid ? grid_.uhs[b - 1] : 0),
                                I("BR_DOWN_HEAD_SEG", {b}, in_grid ? grid_.dhs[b - 1] : 0),
                                I("BR_FIELD_5", {b}, 0),
                                I("BR_FIELD_6", {b}, 0),
                                I("MIN_LAYERS", {b}, 2),
                                R("BR_SLOPE", {b}, 0.0, 3)};
                });
    per_element("R008", "(//(8X,3F8.0,3I8))",
                "Waterbodies: CR008_1 (latitude) CR008_2 (longitude) WB_BOTTOM_ELEVATION WB_FIRST_BRANCH "
                "WB_LAST_BRANCH WB_REFERENCE_BRANCH",
                nwb, [&](int w) {
                    const bool in_grid = w <= grid_.nwb;
                    // Structures and withdrawals default to an elevation of 101.0, one above this
                    // bottom of 100.0; moving one without the other would take them out of the
                    // grid.
                    return Defs{R("CR008_1", {w}, 40.0),
                                R("CR008_2", {w}, 105.0),
                                R("WB_BOTTOM_ELEVATION", {w}, 100.0),
                                I("WB_FIRST_BRANCH", {w}, in_grid ? grid_.wb_first[w - 1] : 1),
                                I("WB_LAST_BRANCH", {w}, in_grid ? grid_.wb_last[w - 1] : 1),
                                I("WB_REFERENCE_BRANCH", {w}, in_grid ? grid_.wb_first[w - 1] : 1)};
                });
    per_element("R009", "(//(8X,2F8.0,A8))", "Initial conditions: WB_INITIAL_TEMPERATURE WB_INITIAL_ICE WB_WATER_TYPE",
                nwb, [&](int w) {
                    return Defs{R("WB_INITIAL_TEMPERATURE", {w}, 10.0), R("WB_INITIAL_ICE", {w}, 0.0),
                                W("WB_WATER_TYPE", {w}, "   FRESH")};
                });
    per_element("R010", "(//(8X,6A8))",
                "Calculations: VOLUME_BALANCE_WORD ENERGY_BALANCE_WORD MASS_BALANCE_WORD SS_DENSITY_WORD "
                "EVAPORATION_WORD PRECIPITATION_WORD",
                nwb, [&](int w) {
                    return Defs{W("VOLUME_BALANCE_WORD", {w}, kOn), W("ENERGY_BALANCE_WORD", {w}, kOff),
                                W("MASS_BALANCE_WORD", {w}, kOff),   W("SS_DENSITY_WORD", {w}, kOff),
                                W("EVAPORATION_WORD", {w}, kOff),    W("PRECIPITATION_WORD", {w}, kOff)};
                });
    per_element("R011", "(//(8X,4A8))",
                "Input series switches: SERIES_OFF_WORD_1 SERIES_OFF_WORD_2 SERIES_OFF_WORD_3 HEAT_OFF_WORD", nwb,
                [&](int w) {
                    return Defs{W("SERIES_OFF_WORD_1", {w}, kOn), W("SERIES_OFF_WORD_2", {w}, kOn),
                                W("SERIES_OFF_WORD_3", {w}, kOn), W("HEAT_OFF_WORD", {w}, kOn)};
                });
    per_element("R012", "(//(8X,3A8))",
                "Branch series interpolation: BR_INTERPOLATE_WORD_1 BR_INTERPOLATE_WORD_2 BR_INTERPOLATE_WORD_3", nbr,
                [&](int b) {
                    return Defs{W("BR_INTERPOLATE_WORD_1", {b}, kOn), W("BR_INTERPOLATE_WORD_2", {b}, kOn),
                                W("BR_INTERPOLATE_WORD_3", {b}, kOn)};
                });
    per_element("R013", "(//(8X,5A8,4F8.0))",
                "Heat exchange: HEAT_EXCHANGE_WORD RADIATION_WORD WIND_FUNCTION_WORD MET_INTERPOLATE_WORD "
                "R013_WORD_5 CR013_6 CR013_7 CR013_8 CR013_9",
                nwb, [&](int w) {
                    return Defs{W("HEAT_EXCHANGE_WORD", {w}, "      ET"), W("RADIATION_WORD", {w}, kOff),
                                W("WIND_FUNCTION_WORD", {w}, kOn),      W("MET_INTERPOLATE_WORD", {w}, kOn),
                                W("R013_WORD_5", {w}, kOff),            R("CR013_6", {w}, 9.2),
                                R("CR013_7", {w}, 0.46),                R("CR013_8", {w}, 2.0),
                                R("CR013_9", {w}, 2.0)};
                });
    per_element("R014", "(//(8X,2A8,6F8.0))", "Ice: ICE_WORD ICE_DETAIL_WORD ICE_PARAM_1 .. ICE_PARAM_6", nwb,
                [&](int w) {
                    return Defs{W("ICE_WORD", {w}, kOff),     W("ICE_DETAIL_WORD", {w}, kOff),
                                R("ICE_PARAM_1", {w}, 10.0),  R("ICE_PARAM_2", {w}, 0.25),
                                R("ICE_PARAM_3", {w}, 0.6),   R("ICE_PARAM_4", {w}, 0.07),
                                R("ICE_PARAM_5", {w}, 0.5),   R("ICE_PARAM_6", {w}, 0.03)};
                });
    per_element("R015", "(//(8X,A8,F8.0))", "Transport: TRANSPORT_WORD TRANSPORT_THETA", nwb, [&](int w) {
        return Defs{W("TRANSPORT_WORD", {w}, "ULTIMATE"), R("TRANSPORT_THETA", {w}, 0.55)};
    });
    per_element("R016", "(//(8X,6F8.0,A8))",
                "Coefficients: HORIZ_EDDY_VISCOSITY HORIZ_DIFFUSIVITY BOTTOM_HEAT_COEFF SEDIMENT_TEMPERATURE "
                "LATERAL_SHEAR_FACTOR BOTTOM_ABSORPTION FRICTION_WORD",
                nwb, [&](int w) {
                    return Defs{R("HORIZ_EDDY_VISCOSITY", {w}, 1.0), R("HORIZ_DIFFUSIVITY", {w}, 1.0),
                                R("BOTTOM_HEAT_COEFF", {w}, 0.3),    R("SEDIMENT_TEMPERATURE", {w}, 10.0),
                                R("LATERAL_SHEAR_FACTOR", {w}, 0.0), R("BOTTOM_ABSORPTION", {w}, 0.0),
                                W("FRICTION_WORD", {w}, "    CHEZ")};
                });
    per_element("R017", "(//(8X,2A8,F8.0))", "Vertical closure: CLOSURE_WORD IMPLICIT_WORD CLOSURE_COEFFICIENT", nwb,
                [&](int w) {
                    return Defs{W("CLOSURE_WORD", {w}, "   PARAB"), W("IMPLICIT_WORD", {w}, "     IMP"),
                                R("CLOSURE_COEFFICIENT", {w}, 0.4)};
                });
}

// --- R018-R030 --------------------------------------------------------------

void DeckBuilder::outlet_structures() {
    // The structure counts are written first, as R018, and then size one line per branch in each
    // of the six lists.
    const int nbr = desc_.NBRANCH;
    per_element("R018", "(//(8X,I8))", "Outlet structures of each branch: CR018_1", nbr,
                [&](int b) { return Defs{structure_count(b)}; });
    // A list is named by the record number of its data lines; the record before it holds the two
    // skipped lines.
    struct StructureList {
        int rec;
        const char* title;
        std::function<Def(int s, int b)> value;
    };
    const StructureList lists[] = {
        {20, "Structure interpolation: STR_INTERPOLATE_WORD (one line per branch)",
         [&](int s, int b) { return W("STR_INTERPOLATE_WORD", {s, b}, kOn); }},
        {22, "Structure top layer: STR_TOP_LAYER_LIST (one line per branch)",
         [&](int s, int b) { return I("STR_TOP_LAYER_LIST", {s, b}, top_layer()); }},
        {24, "Structure bottom layer: STR_BOTTOM_LAYER_LIST (one line per branch)",
         [&](int s, int b) { return I("STR_BOTTOM_LAYER_LIST", {s, b}, bottom_layer()); }},
        {26, "Structure sink type: STR_SINK_TYPE_LIST (one line per branch)",
         [&](int s, int b) { return W("STR_SINK_TYPE_LIST", {s, b}, "    LINE"); }},
        {28, "Structure elevation: STR_ELEVATION_LIST (one line per branch)",
         [&](int s, int b) { return R("STR_ELEVATION_LIST", {s, b}, 101.0); }},
        {30, "Structure line-sink width: STR_WIDTH_LIST (one line per branch)",
         [&](int s, int b) { return R("STR_WIDTH_LIST", {s, b}, 10.0); }},
    };
    for (const StructureList& l : lists) {
        // The layout is picked by record number. A new integer or word list must be added to these
        // tests, or its cells would go through the layout for reals.
        const bool ints = l.rec == 22 || l.rec == 24;
        const bool words = l.rec == 20 || l.rec == 26;
        const char* layout = words ? "(:8X,9A8)" : ints ? "(:8X,9I8)" : "(:8X,9F8.0)";
        skip(rid(l.rec - 1), l.title);
        // Each branch is its own statement, and one without structures still takes a line. The
        // index is structure first and branch second, while the element number is the branch.
        for (int b = 1; b <= nbr; ++b)
            list(rid(l.rec), layout, "", written("CR018_1", {b}), [&](int s) { return l.value(s, b); }, b);
    }
}

// --- R031-R044 --------------------------------------------------------------

void DeckBuilder::hydraulic_elements() {
    const int nlast = std::max(1, desc_.NBRANCH);
    // The two ends of element k: an active segment of branch 1 and one of the
    // last branch (another segment of branch 1 when there is only one).
    const auto from_seg = [&](int k) { return grid_.seg(1, k); };
    // With S = 3, element 1 runs from segment 2 to 7 when there are two branches and from 2 to 3
    // when there is one. A single branch with a single active segment leaves both ends on segment
    // 2.
    const auto to_seg = [&](int k) { return nlast > 1 ? grid_.seg(nlast, k) : grid_.seg(1, k + 1); };
    // Ends of pipes, spillways, gates and pumps share one shape and differ only in record number,
    // which also forms the field names. The prefix is copied into the callback; the rest is
    // captured by reference, which holds because per_element calls it at once.
    const auto end_record = [&](int rec, const char* what, int n) {
        const std::string p = "CR" + zero_padded(rec, 3) + "_";
        per_element(rid(rec), "(//(:8X,A8,2F8.0,2I8))",
                    std::string(what) + ": " + p + "1 (placement) " + p + "2 " + p + "3 (elevations) " + p + "4 " + p +
                        "5 (layers)",
                    n, [&, p](int e) {
                        return Defs{W(p + "1", {e}, " DENSITY"), R(p + "2", {e}, 0.0), R(p + "3", {e}, 0.0),
                                    I(p + "4", {e}, top_layer()), I(p + "5", {e}, bottom_layer())};
                    });
    };
    // Spillways and gates have this extra record; the transfer is switched off by default, with
    // equation 1 and zero coefficients.
    const auto gas_record = [&](int rec, const char* what, int n) {
        const std::string p = "CR" + zero_padded(rec, 3) + "_";
        per_element(rid(rec), "(//(:8X,A8,I8,3F8.0))",
                    std::string(what) + ": " + p + "1 (gas transfer) " + p + "2 (equation) " + p + "3 .. " + p + "5",
                    n, [&, p](int e) {
                        return Defs{W(p + "1", {e}, kOff), I(p + "2", {e}, 1), R(p + "3", {e}, 0.0),
                                    R(p + "4", {e}, 0.0), R(p + "5", {e}, 0.0)};
                    });
    };

    // The colon ends the layout when no values are left, as in Fortran, so a plan without pipes
    // writes no stray cells here. The same holds for the other elements below.
    per_element("R031", "(//(:8X,2I8,6F8.0,A8))", "Pipes: CR031_1 CR031_2 (segments) CR031_3 .. CR031_8 PIPE_END_WORD",
                desc_.NFAMP, [&](int e) {
                    return Defs{I("CR031_1", {e}, from_seg(e)), I("CR031_2", {e}, to_seg(e)),
                                R("CR031_3", {e}, 101.0),     R("CR031_4", {e}, 100.5),
                                R("CR031_5", {e}, 50.0),      R("CR031_6", {e}, 1.0),
                                R("CR031_7", {e}, 0.015),     R("CR031_8", {e}, 0.5),
                                W("PIPE_END_WORD", {e}, "     LAT")};
                });
    // Pipes, spillways and gates each have two end records after their main record. Pumps have
    // one, R044.
    end_record(32, "Pipe first end", desc_.NFAMP);
    end_record(33, "Pipe second end", desc_.NFAMP);

    per_element("R034", "(//(:8X,2I8,5F8.0,A8))",
                "Spillways: CR034_1 CR034_2 (segments) CR034_3 .. CR034_7 SPILLWAY_END_WORD", desc_.NFAMS, [&](int e) {
                    return Defs{I("CR034_1", {e}, from_seg(e)), I("CR034_2", {e}, to_seg(e)),
                                R("CR034_3", {e}, 102.0),     R("CR034_4", {e}, 10.0),
                                R("CR034_5", {e}, 1.5),       R("CR034_6", {e}, 10.0),
                                R("CR034_7", {e}, 1.5),       W("SPILLWAY_END_WORD", {e}, "     LAT")};
                });
    end_record(35, "Spillway first end", desc_.NFAMS);
    end_record(36, "Spillway second end", desc_.NFAMS);
    gas_record(37, "Spillway gas transfer", desc_.NFAMS);

    per_element("R038", "(//(:8X,2I8,7F8.0,A8))",
                "Gates: CR038_1 CR038_2 (segments) CR038_3 .. CR038_9 GATE_END_WORD", desc_.NFAMG, [&](int e) {
                    return Defs{I("CR038_1", {e}, from_seg(e)), I("CR038_2", {e}, to_seg(e)),
                                R("CR038_3", {e}, 10.0),      R("CR038_4", {e}, 1.5),
                                R("CR038_5", {e}, 10.0),      R("CR038_6", {e}, 1.5),
                                R("CR038_7", {e}, 102.0),     R("CR038_8", {e}, 1.0),
                                R("CR038_9", {e}, 0.0),       W("GATE_END_WORD", {e}, "     LAT")};
                });
    per_element("R039", "(//(:8X,4F8.0,A8))", "Gate coefficients: CR039_1 .. CR039_4 CR039_5 (word)", desc_.NFAMG,
                [&](int e) {
                    return Defs{R("CR039_1", {e}, 1.0), R("CR039_2", {e}, 0.0), R("CR039_3", {e}, 1.0),
                                R("CR039_4", {e}, 0.0), W("CR039_5", {e}, kOff)};
                });
    end_record(40, "Gate first end", desc_.NFAMG);
    end_record(41, "Gate second end", desc_.NFAMG);
    gas_record(42, "Gate gas transfer", desc_.NFAMG);

    per_element("R043", "(//(:8X,2I8,6F8.0,A8))",
                "Pumps: CR043_1 CR043_2 (segments) CR043_3 (elevation) CR043_4 CR043_5 (days) CR043_6 CR043_7 "
                "(levels) CR043_8 (flow) PUMP_END_WORD",
                desc_.NFAMU, [&](int e) {
                    // The default operating days 1.0 to 2.0 are the default run time of R001, so a
                    // run with other days needs these changed as well.
                    return Defs{I("CR043_1", {e}, from_seg(e)), I("CR043_2", {e}, to_seg(e)),
                                R("CR043_3", {e}, 100.5),     R("CR043_4", {e}, 1.0),
                                R("CR043_5", {e}, 2.0),       R("CR043_6", {e}, 102.0),
                                R("CR043_7", {e}, 101.0),     R("CR043_8", {e}, 1.0),
                                W("PUMP_END_WORD", {e}, "     LAT")};
                });
    end_record(44, "Pump end", desc_.NFAMU);
}

// --- R045-R057 --------------------------------------------------------------

void DeckBuilder::weirs_withdrawals_tributaries() {
    const int nbr = std::max(1, desc_.NBRANCH);
    const int S = grid_.S;
    // Weirs stay off the last active segment of branch 1 (segment 2 .. NSEGMENT - 2).
    const auto weir_seg = [&](int w) { return grid_.seg(1, S > 1 ? (w - 1) % (S - 1) + 1 : 1); };
    const int nw = desc_.NINTWEIR;
    list("R045", "(//(:8X,9I8))", "Internal weir segments: WEIR_SEG", nw,
         [&](int w) { return I("WEIR_SEG", {w}, weir_seg(w)); });
    list("R046", "(//(:8X,9I8))", "Internal weir top layers: WEIR_TOP_LAYER", nw,
         [&](int w) { return I("WEIR_TOP_LAYER", {w}, top_layer()); });
    list("R047", "(//(:8X,9I8))", "Internal weir bottom layers: WEIR_BOTTOM_LAYER", nw,
         [&](int w) { return I("WEIR_BOTTOM_LAYER", {w}, bottom_layer()); });

    // Withdrawals from the downstream end of the branches in turn.
    const auto wd_seg = [&](int w) { return grid_.seg((w - 1) % nbr + 1, S - ((w - 1) / nbr) % S); };
    const int nwd = desc_.NWITHDRAWAL;
    list("R048", "(//(:8X,9A8))", "Withdrawal interpolation: WD_INTERPOLATE_WORD", nwd,
         [&](int w) { return W("WD_INTERPOLATE_WORD", {w}, kOn); });
    list("R049", "(//(:8X,9I8))", "Withdrawal segments: IWD", nwd, [&](int w) { return I("IWD", {w}, wd_seg(w)); });
    list("R050", "(//(:8X,9F8.0))", "Withdrawal elevations: WD_ELEVATION", nwd,
         [&](int w) { return R("WD_ELEVATION", {w}, 101.0); });
    list("R051", "(//(:8X,9I8))", "Withdrawal top layers: WD_TOP_LAYER", nwd,
         [&](int w) { return I("WD_TOP_LAYER", {w}, top_layer()); });
    list("R052", "(//(:8X,9I8))", "Withdrawal bottom layers: WD_BOTTOM_LAYER", nwd,
         [&](int w) { return I("WD_BOTTOM_LAYER", {w}, bottom_layer()); });

    // Tributaries from the upstream end of the branches in turn.
    const auto tr_seg = [&](int t) { return grid_.seg((t - 1) % nbr + 1, (t - 1) / nbr + 1); };
    const int ntr = desc_.NTRIBUTARY;
    list("R053", "(//(:8X,9A8))", "Tributary placement: TRIB_PLACEMENT_WORD", ntr,
         [&](int t) { return W("TRIB_PLACEMENT_WORD", {t}, " DENSITY"); });
    list("R054", "(//(:8X,9A8))", "Tributary interpolation: TRIB_INTERPOLATE_WORD", ntr,
         [&](int t) { return W("TRIB_INTERPOLATE_WORD", {t}, kOn); });
    list("R055", "(//(:8X,9I8))", "Tributary segments: ITR", ntr, [&](int t) { return I("ITR", {t}, tr_seg(t)); });
    list("R056", "(//(:8X,9F8.0))", "Tributary top elevations: TRIB_TOP_ELEVATION", ntr,
         [&](int t) { return R("TRIB_TOP_ELEVATION", {t}, 0.0); });
    list("R057", "(//(:8X,9F8.0))", "Tributary bottom elevations: TRIB_BOTTOM_ELEVATION", ntr,
         [&](int t) { return R("TRIB_BOTTOM_ELEVATION", {t}, 0.0); });
}

// --- R058-R062 --------------------------------------------------------------

void DeckBuilder::transfer_printer_hydro() {
    per_element("R058", "(//(8X,A8))", "Distributed tributaries: DTRIB_WORD", desc_.NBRANCH,
                [&](int b) { return Defs{W("DTRIB_WORD", {b}, kOff)}; });
    // Both branch numbers default to 0, which names no branch since they count from 1.
    statement("R059", "(//(:8X,9I8))",
              "Flow transfer: TRANSFER_SOURCE_BRANCH REVERSE_TOP_LAYER REVERSE_BOTTOM_LAYER "
              "TRANSFER_RECEIVING_BRANCH TRANSFER_TOP_LAYER TRANSFER_BOTTOM_LAYER",
              {{I("TRANSFER_SOURCE_BRANCH", {}, 0), I("REVERSE_TOP_LAYER", {}, top_layer()),
                I("REVERSE_BOTTOM_LAYER", {}, bottom_layer()), I("TRANSFER_RECEIVING_BRANCH", {}, 0),
                I("TRANSFER_TOP_LAYER", {}, top_layer()), I("TRANSFER_BOTTOM_LAYER", {}, bottom_layer())}});
    statement("R060", "(//8X,A8)", "Printer: PRINTER_WORD", {{W("PRINTER_WORD", {}, kOff)}});
    skip("R061", "Hydrodynamic outputs: HYDRO_OUTPUT_WORD (one line per quantity, one word per waterbody)");
    // The quantity is the element and the first index, the waterbody the position and the second
    // one, so each line of R062 belongs to one quantity.
    for (int q = 1; q <= kDeckHydroQuantities; ++q)
        list("R062", "(:8X,9A8)", "", desc_.NWBODY, [&](int w) { return W("HYDRO_OUTPUT_WORD", {q, w}, kOff); }, q);
}

// --- R063-R103 --------------------------------------------------------------

void DeckBuilder::output_schedules() {
    const int nwb = desc_.NWBODY;
    for (int k = 0; k < 7; ++k) {
        // Every group follows the same steps from its head record: head line, skip, dates, skip,
        // frequencies and, where there is a segment list, skip and segments. The snapshot fills
        // R063 to R069 and the console line, without segments, R070 to R074.
        const OutputGroup& g = kOutputs[k];
        const std::string title = std::string(g.title) + ": " + g.word + " " + g.date_count +
                                  (g.seg_count ? std::string(" ") + g.seg_count : std::string());
        // The layout has a second integer only for groups with a segment list; it must go together
        // with the third Def pushed below.
        per_element(rid(g.head), g.seg_count ? "(//(8X,A8,2I8))" : "(//(8X,A8,I8))", title, nwb, [&](int w) {
            Defs d{W(g.word, {w}, g.on ? kOn : kOff), output_date_count(k, w)};
            if (g.seg_count) d.push_back(output_seg_count(k, w));
            return d;
        });
        skip(rid(g.head + 1), std::string(g.title) + " dates: " + g.dates + " (one line per waterbody)");
        // The length of each list is read from the head line just written, so an overridden count
        // and its dates cannot drift apart. The index is date first, waterbody second.
        for (int w = 1; w <= nwb; ++w)
            list(rid(g.head + 2), "(:8X,9F8.0)", "", written(g.date_count, {w}),
                 [&](int j) { return R(g.dates, {j, w}, start_day() + (j - 1)); }, w);
        skip(rid(g.head + 3), std::string(g.title) + " frequencies: " + g.freq + " (one line per waterbody)");
        for (int w = 1; w <= nwb; ++w)
            list(rid(g.head + 4), "(:8X,9F8.0)", "", written(g.date_count, {w}),
                 [&](int j) { return R(g.freq, {j, w}, 1.0); }, w);
        if (!g.seg_count) continue;
        skip(rid(g.head + 5), std::string(g.title) + " segments: " + g.segs + " (one line per waterbody)");
        for (int w = 1; w <= nwb; ++w) {
            const std::vector<int> segs = grid_.wb_segments(w);
            list(rid(g.head + 6), "(:8X,9I8)", "", written(g.seg_count, {w}), [&](int j) {
                // A count above the number of active segments starts over: with segments 2, 3, 4 a
                // list of 5 is 2, 3, 4, 2, 3. A waterbody without segments gives 0 and avoids a
                // remainder by zero.
                const int seg = segs.empty() ? 0 : segs[static_cast<std::size_t>(j - 1) % segs.size()];
                return I(g.segs, {j, w}, seg);
            }, w);
        }
    }
}

// --- R104-R116 --------------------------------------------------------------

void DeckBuilder::station_restart_constituent_records() {
    statement("R104", "(//8X,A8,2I8)", "Time series: TIME_SERIES_WORD TS_DATE_COUNT NTIMESERIES",
              {{W("TIME_SERIES_WORD", {}, kOff), ts_date_count(), ts_count()}});
    // Both counts must be read after R104, whose statement puts them into the deck.
    const int nts_dates = written("TS_DATE_COUNT"), nts = written("NTIMESERIES");
    list("R105", "(//(:8X,9F8.0))", "Time-series dates: TS_DATES", nts_dates,
         [&](int j) { return R("TS_DATES", {j}, start_day() + (j - 1)); });
    list("R106", "(//(:8X,9F8.0))", "Time-series frequencies: TS_FREQ", nts_dates,
         [&](int j) { return R("TS_FREQ", {j}, 0.5); });
    // The stations go through the active segments branch by branch. With S = 3, station 4 is on
    // branch 2, where position 4 wraps to the first segment, 7.
    list("R107", "(//(:8X,9I8))", "Time-series segments: TS_SEGS", nts,
         [&](int j) { return I("TS_SEGS", {j}, grid_.seg((j - 1) / grid_.S + 1, j)); });
    list("R108", "(//(:8X,9F8.0))", "Time-series depths: TS_DEPTHS", nts,
         [&](int j) { return R("TS_DEPTHS", {j}, 1.0); });

    statement("R109", "(//8X,A8,2I8)",
              "Withdrawal outputs: WITHDRAWAL_OUT_WORD WITHDRAWAL_OUT_DATE_COUNT NWITHDRAWAL_OUT",
              {{W("WITHDRAWAL_OUT_WORD", {}, kOff), wo_date_count(), wo_count()}});
    const int nwo_dates = written("WITHDRAWAL_OUT_DATE_COUNT"), nwo = written("NWITHDRAWAL_OUT");
    list("R110", "(//(:8X,9F8.0))", "Withdrawal output dates: WITHDRAWAL_OUT_DATES", nwo_dates,
         [&](int j) { return R("WITHDRAWAL_OUT_DATES", {j}, start_day() + (j - 1)); });
    list("R111", "(//(:8X,9F8.0))", "Withdrawal output frequencies: WITHDRAWAL_OUT_FREQ", nwo_dates,
         [&](int j) { return R("WITHDRAWAL_OUT_FREQ", {j}, 1.0); });
    list("R112", "(//(8X,9I8))", "Withdrawal output segments: WITHDRAWAL_OUT_SEGS", nwo, [&](int j) {
        // find and not field, because there may be more output segments than withdrawals. The
        // surplus ones fall on the active segments of branch 1.
        const DeckField* iwd = deck_.find("IWD", {j});
        return I("WITHDRAWAL_OUT_SEGS", {j}, iwd && !desc_.sentinel ? iwd->integer : grid_.seg(1, j));
    });

    statement("R113", "(//8X,A8,I8,A8)", "Restart: RESTART_OUT_WORD RESTART_DATE_COUNT RESTART_IN_WORD",
              {{W("RESTART_OUT_WORD", {}, kOff), restart_date_count(), W("RESTART_IN_WORD", {}, kOff)}});
    const int nrs = written("RESTART_DATE_COUNT");
    list("R114", "(//(:8X,9F8.0))", "Restart dates: RESTART_DATES", nrs,
         [&](int j) { return R("RESTART_DATES", {j}, start_day() + (j - 1)); });
    list("R115", "(//(:8X,9F8.0))", "Restart frequencies: RESTART_FREQ", nrs,
         [&](int j) { return R("RESTART_FREQ", {j}, 1.0); });

    // This switch and the active flag of the first constituent in R117 both follow the plan's
    // constituents setting.
    statement("R116", "(//8X,2A8,I8)", "Constituents: CONSTITUENTS_WORD LIMITING_FACTOR_WORD KINETICS_INTERVAL",
              {{W("CONSTITUENTS_WORD", {}, desc_.constituents ? kOn : kOff), W("LIMITING_FACTOR_WORD", {}, kOff),
                I("KINETICS_INTERVAL", {}, 1)}});
}

// --- R117-R133 --------------------------------------------------------------

void DeckBuilder::constituent_tables() {
    const int nwb = desc_.NWBODY, nbr = desc_.NBRANCH, ntr = desc_.NTRIBUTARY;
    // No columns are skipped here, so the name stands in columns 1 to 8. Only the first
    // constituent, TDS, is switched on, and only when the plan asks for constituents.
    per_element("R117", "(//(2A8))", "Constituents: CONST_SHORT (columns 1-8) CONST_ACTIVE_SWITCH", ncon_, [&](int c) {
        return Defs{W("CONST_SHORT", {c}, cnames_[static_cast<std::size_t>(c - 1)]),
                    W("CONST_ACTIVE_SWITCH", {c}, desc_.constituents && c == 1 ? kOn : kOff)};
    });
    skip("R118", "Derived constituents: DERIVED_SHORT (columns 1-8) DERIVED_WORD (one word per waterbody)");
    for (int d = 1; d <= kDeckDerived; ++d) {
        // The name and the words are one element: the name is position 1 and the word of waterbody
        // w is position w + 1.
        Defs defs{W("DERIVED_SHORT", {d}, "DER" + zero_padded(d, 2))};
        for (int w = 1; w <= nwb; ++w) defs.push_back(W("DERIVED_WORD", {d, w}, kOff));
        statement("R119", "(A8,(:9A8))", "", {defs}, d);
    }
    skip("R120", "Kinetic fluxes: FLUX_WORD_WB (one line per flux, one word per waterbody)");
    for (int f = 1; f <= kDeckFluxes; ++f)
        list("R121", "(:8X,9A8)", "", nwb, [&](int w) { return W("FLUX_WORD_WB", {f, w}, kOff); }, f);

    // The record number is that of the data lines, and the skipped lines belong to the record
    // before. The flag real picks both the layout and the kind of the field, which must agree.
    struct Table {
        int rec;
        const char* title;
        const char* name;
        int n;
        bool real;
    };
    const Table tables[] = {
        {123, "Initial concentrations: CONST_INITIAL (one line per constituent, one value per waterbody)",
         "CONST_INITIAL", nwb, true},
        {125, "Constituent outputs: CONST_OUTPUT_WORD (one line per constituent, one word per waterbody)",
         "CONST_OUTPUT_WORD", nwb, false},
        {127, "Inflow concentrations: INFLOW_CONC_WORD (one line per constituent, one word per branch)",
         "INFLOW_CONC_WORD", nbr, false},
        {129, "Tributary concentrations: TRIB_CONC_WORD (one line per constituent, one word per tributary)",
         "TRIB_CONC_WORD", ntr, false},
        {131, "Distributed-tributary concentrations: DTRIB_CONC_WORD (one line per constituent, one word per branch)",
         "DTRIB_CONC_WORD", nbr, false},
        {133, "Precipitation concentrations: PRECIP_CONC_WORD (one line per constituent, one word per branch)",
         "PRECIP_CONC_WORD", nbr, false},
    };
    for (const Table& t : tables) {
        skip(rid(t.rec - 1), t.title);
        // The lines carry no constituent name; their order alone, that of constituent_names, says
        // which constituent a line belongs to.
        for (int c = 1; c <= ncon_; ++c)
            list(rid(t.rec), t.real ? "(:8X,9F8.0)" : "(:8X,9A8)", "", t.n, [&](int j) {
                return t.real ? R(t.name, {c, j}, 0.0) : W(t.name, {c, j}, kOff);
            }, c);
    }
}

// --- R134-R172 --------------------------------------------------------------

void DeckBuilder::kinetics() {
    const int nwb = desc_.NWBODY, nalg = desc_.NALGAE;
    per_element("R134", "(//(8X,4F8.0,2A8))",
                "Waterbody series: WB_SERIES CR134_2 CR134_3 CR134_4 WB_SERIES_WORD WB_SERIES_INTERPOLATE_WORD", nwb,
                [&](int w) {
                    return Defs{R("WB_SERIES", {w}, 0.45), R("CR134_2", {w}, 0.01), R("CR134_3", {w}, 0.2),
                                R("CR134_4", {w}, 0.1),    W("WB_SERIES_WORD", {w}, kOff),
                                W("WB_SERIES_INTERPOLATE_WORD", {w}, kOff)};
                });
    list("R135", "(//(8X,9F8.0))", "Algal groups: CR135_1", nalg, [&](int a) { return R("CR135_1", {a}, 0.2); });
    coefficients(136, "(//(8X,4F8.0))", "Generic constituents", desc_.NGENERIC, {0.0, 0.0, 1.0, 0.0});
    list("R137", "(//(8X,9F8.0))", "Suspended-solids groups: CR137_1", desc_.NSOLIDS,
         [&](int s) { return R("CR137_1", {s}, 1.0); });
    coefficients(138, "(//(8X,9F8.0))", "Algal rates", nalg, {2.0, 0.04, 0.04, 0.1, 0.1, 0.003, 0.014, 0.0, 75.0});
    coefficients(139, "(//(8X,8F8.0))", "Algal temperature rates", nalg, {5.0, 25.0, 35.0, 40.0, 0.1, 0.99, 0.99, 0.1});
    // The seventh field is an integer, so this record cannot use coefficients, which makes reals
    // only. R148 below is written out for the same reason.
    per_element("R140", "(//(8X,6F8.0,I8,F8.0))", "Algal stoichiometry: CR140_1 .. CR140_6 CR140_7 (integer) CR140_8",
                nalg, [&](int a) {
                    return Defs{R("CR140_1", {a}, 0.005), R("CR140_2", {a}, 0.08), R("CR140_3", {a}, 0.45),
                                R("CR140_4", {a}, 0.18),  R("CR140_5", {a}, 65.0), R("CR140_6", {a}, 0.8),
                                I("CR140_7", {a}, 1),     R("CR140_8", {a}, 0.001)};
                });

    // Epiphyton: group 1 after the skipped lines, further groups without.
    struct EpiTable {
        int rec;
        const char* title;
        const char* name;
        bool real;
    };
    // The number is the record of group 1; further groups go into the record after it. With a
    // single group R142, R144 and R146 do not exist in the deck.
    const EpiTable epi[] = {
        {141, "Epiphyton: EPIPHYTON_WORD (one line per group, one word per waterbody)", "EPIPHYTON_WORD", false},
        {143, "Epiphyton outputs: EPIPHYTON_OUTPUT_WORD (one line per group, one word per waterbody)",
         "EPIPHYTON_OUTPUT_WORD", false},
        {145, "Initial epiphyton: EPI_INITIAL (one line per group, one value per waterbody)", "EPI_INITIAL", true},
    };
    for (const EpiTable& t : epi) {
        for (int g = 1; g <= nepdim_; ++g) {
            // The index is waterbody first and group second, the other way round from the
            // constituent tables, while the element number is the group. An override has to use
            // this order.
            const auto value = [&](int w) { return t.real ? R(t.name, {w, g}, 0.0) : W(t.name, {w, g}, kOff); };
            // Only the first group has the two skipped lines in its layout. Using it again would
            // put a second heading between the groups.
            if (g == 1)
                list(rid(t.rec), t.real ? "(//(8X,9F8.0))" : "(//(8X,9A8))", t.title, nwb, value, g);
            else
                list(rid(t.rec + 1), t.real ? "(8X,9F8.0)" : "(8X,9A8)", "", nwb, value, g);
        }
    }
    // The group count here is nepdim_ and not NEPIPHYTON, so the epiphyton records have one line
    // of values even in a plan without epiphyton.
    coefficients(147, "(//(8X,8F8.0))", "Epiphyton rates", nepdim_, {1.5, 0.05, 0.05, 0.1, 0.1, 150.0, 0.003, 0.014});
    per_element("R148", "(//(8X,2F8.0,I8,F8.0))", "Epiphyton: CR148_1 CR148_2 CR148_3 (integer) CR148_4", nepdim_,
                [&](int g) {
                    return Defs{R("CR148_1", {g}, 0.0), R("CR148_2", {g}, 0.0), I("CR148_3", {g}, 1),
                                R("CR148_4", {g}, 0.001)};
                });
    coefficients(149, "(//(8X,8F8.0))", "Epiphyton temperature rates", nepdim_,
                 {1.0, 3.0, 20.0, 30.0, 0.1, 0.99, 0.99, 0.1});
    coefficients(150, "(//(8X,6F8.0))", "Epiphyton stoichiometry", nepdim_, {0.005, 0.08, 0.45, 0.0, 0.0, 0.8});
    coefficients(151, "(//(8X,3F8.0))", "Dissolved organic matter", nwb, {0.1, 0.001, 0.08});
    coefficients(152, "(//(8X,4F8.0))", "Particulate organic matter", nwb, {0.08, 0.001, 0.1, 1.0});
    coefficients(153, "(//(8X,4F8.0))", "Organic matter stoichiometry", nwb, {0.005, 0.08, 0.45, 0.18});
    coefficients(154, "(//(8X,4F8.0))", "Organic matter temperature rates", nwb, {4.0, 25.0, 0.1, 0.99});
    coefficients(155, "(//(8X,3F8.0))", "CBOD groups", desc_.NCBOD, {0.25, 1.02, 1.0});
    coefficients(156, "(//(8X,3F8.0))", "CBOD stoichiometry", desc_.NCBOD, {0.005, 0.08, 0.45});
    coefficients(157, "(//(8X,2F8.0))", "Phosphorus", nwb, {0.001, 0.0});
    coefficients(158, "(//(8X,2F8.0))", "Ammonium", nwb, {0.001, 0.12});
    coefficients(159, "(//(8X,4F8.0))", "Ammonium temperature rates", nwb, {5.0, 25.0, 0.1, 0.99});
    coefficients(160, "(//(8X,2F8.0))", "Nitrate", nwb, {0.03, 1.0});
    coefficients(161, "(//(8X,4F8.0))", "Nitrate temperature rates", nwb, {5.0, 25.0, 0.1, 0.99});
    coefficients(162, "(//(8X,4F8.0))", "Silica", nwb, {0.0, 0.1, 0.0, 0.003});
    coefficients(163, "(//(8X,2F8.0))", "Iron", nwb, {0.1, 2.0});
    coefficients(164, "(//(8X,F8.0))", "Inorganic carbon", nwb, {0.1});
    coefficients(165, "(//(8X,2F8.0))", "Oxygen stoichiometry", nwb, {1.4, 1.1});
    coefficients(166, "(//(8X,2F8.0))", "Algal oxygen", nalg, {1.1, 1.4});
    coefficients(167, "(//(8X,2F8.0))", "Epiphyton oxygen", nepdim_, {1.1, 1.4});
    statement("R168", "(//(8X,F8.0))", "Oxygen limit: CR168_1", {{R("CR168_1", {}, 0.1)}});
    per_element("R169", "(//(8X,2A8,4F8.0))",
                "Sediment: SEDIMENT_WORD SEDIMENT_OUTPUT_WORD SED_INITIAL CR169_4 CR169_5 CR169_6", nwb, [&](int w) {
                    return Defs{W("SEDIMENT_WORD", {w}, kOff), W("SEDIMENT_OUTPUT_WORD", {w}, kOff),
                                R("SED_INITIAL", {w}, 0.0),    R("CR169_4", {w}, 0.1),
                                R("CR169_5", {w}, 1.0),        R("CR169_6", {w}, 1.0)};
                });
    coefficients(170, "(//(8X,4F8.0))", "Sediment temperature rates", nwb, {4.0, 25.0, 0.1, 0.99});
    // One value for each segment, boundary segments included, at nine to a line: 10 segments take
    // two lines.
    list("R171", "(//(8X,9F8.0))", "Segment sediment demand: CR171_1 (one value per segment)", grid_.nseg,
         [&](int i) { return R("CR171_1", {i}, 0.0); });
    // The reals are read with F8.2 here, so each one states two decimals for the raw form.
    per_element("R172", "(//(8X,A8,I8,4F8.2))", "Reaeration: CR172_1 (type) CR172_2 (equation) CR172_3 .. CR172_6",
                nwb, [&](int w) {
                    return Defs{W("CR172_1", {w}, "    LAKE"), I("CR172_2", {w}, 6),     R("CR172_3", {w}, 0.0, 2),
                                R("CR172_4", {w}, 0.0, 2),     R("CR172_5", {w}, 0.0, 2), R("CR172_6", {w}, 0.0, 2)};
                });
}

// --- R173-R209 --------------------------------------------------------------

void DeckBuilder::file_names() {
    enum class Per { One, Waterbody, Branch, Tributary };
    struct NameRecord {
        int rec;
        Per per;
        const char* name;
        const char* base;  // default file name: base, "_wb1" (or br, tr), extension
        const char* ext;
        const char* title;
    };
    // The rows must stay in record order, because they are written as they stand and the deck is
    // read from top to bottom.
    const NameRecord names[] = {
        {173, Per::One, "RESTART_FILE_NAME", "rsi", ".npt", "Restart file read"},
        {174, Per::One, "QWD_FILE", "qwd", ".npt", "Withdrawal flows"},
        {175, Per::One, "GATE_FILE", "gate", ".npt", "Gate series"},
        {176, Per::One, "WIND_SHELTER_FILE", "wsc", ".npt", "Wind sheltering"},
        {177, Per::One, "SHADE_FILE", "shade", ".npt", "Shading"},
        {178, Per::Waterbody, "BATHYMETRY_FILE", "bth", ".npt", "Bathymetry"},
        {179, Per::Waterbody, "METEOROLOGY_FILE", "met", ".npt", "Meteorology"},
        {180, Per::Waterbody, "WB_SERIES_FILE", "wbs", ".npt", "Waterbody series"},
        {181, Per::Waterbody, "VERTICAL_PROFILE_FILE", "vpr", ".npt", "Vertical profiles"},
        {182, Per::Waterbody, "LONGITUDINAL_PROFILE_FILE", "lpr", ".npt", "Longitudinal profiles"},
        {183, Per::Branch, "QIN_FILE", "qin", ".npt", "Branch inflow"},
        {184, Per::Branch, "TIN_FILE", "tin", ".npt", "Branch inflow temperature"},
        {185, Per::Branch, "CIN_FILE", "cin", ".npt", "Branch inflow concentrations"},
        {186, Per::Branch, "QSTR_FILE", "qot", ".npt", "Structure outflows"},
        {187, Per::Tributary, "QTR_FILE", "qtr", ".npt", "Tributary inflow"},
        {188, Per::Tributary, "TTR_FILE", "ttr", ".npt", "Tributary temperature"},
        {189, Per::Tributary, "CTR_FILE", "ctr", ".npt", "Tributary concentrations"},
        {190, Per::Branch, "QDTR_FILE", "qdt", ".npt", "Distributed-tributary inflow"},
        {191, Per::Branch, "TDTR_FILE", "tdt", ".npt", "Distributed-tributary temperature"},
        {192, Per::Branch, "CDT_FILE", "cdt", ".npt", "Distributed-tributary concentrations"},
        {193, Per::Branch, "PR_FILE", "pre", ".npt", "Precipitation"},
        {194, Per::Branch, "PR_T_FILE", "tpr", ".npt", "Precipitation temperature"},
        {195, Per::Branch, "PR_C_FILE", "cpr", ".npt", "Precipitation concentrations"},
        {196, Per::Branch, "ELUH_FILE", "euh", ".npt", "Upstream head elevations"},
        {197, Per::Branch, "UP_HEAD_T_FILE", "tuh", ".npt", "Upstream head temperatures"},
        {198, Per::Branch, "UP_HEAD_C_FILE", "cuh", ".npt", "Upstream head concentrations"},
        {199, Per::Branch, "ELDH_FILE", "edh", ".npt", "Downstream head elevations"},
        {200, Per::Branch, "DOWN_HEAD_T_FILE", "tdh", ".npt", "Downstream head temperatures"},
        {201, Per::Branch, "DOWN_HEAD_C_FILE", "cdh", ".npt", "Downstream head concentrations"},
        {202, Per::Waterbody, "SNAPSHOT_FILE", "snp", ".opt", "Snapshot output"},
        {203, Per::Waterbody, "PROFILE_FILE", "prf", ".opt", "Profile output"},
        {204, Per::Waterbody, "VECTOR_FILE", "vpl", ".opt", "Vector-plot output"},
        {205, Per::Waterbody, "CONTOUR_FILE", "cpl", ".opt", "Contour output"},
        {206, Per::Waterbody, "SPREADSHEET_FILE", "spr", ".opt", "Spreadsheet output"},
        {207, Per::Waterbody, "FLUX_FILE", "kfl", ".opt", "Kinetic-flux output"},
        {208, Per::One, "TIME_SERIES_BASE_NAME", "tsr", ".opt", "Time-series base name"},
        {209, Per::One, "R209_NAME", "unused", ".npt", "Unused file name"},
    };
    for (const NameRecord& r : names) {
        // A name used once has count 1 and no tag. The others take count and tag from what they
        // belong to, and a plan without tributaries still writes the headings of their records.
        int n = 1;
        const char* tag = "";
        switch (r.per) {
            case Per::One: break;
            case Per::Waterbody: n = desc_.NWBODY; tag = "_wb"; break;
            case Per::Branch: n = desc_.NBRANCH; tag = "_br"; break;
            case Per::Tributary: n = desc_.NTRIBUTARY; tag = "_tr"; break;
        }
        const std::string title = std::string(r.title) + ": " + r.name;
        per_element(rid(r.rec), "(//(8X,A72))", title, n, [&](int e) {
            // A name used once has no index, so it is looked up as a scalar. The others get their
            // number in the index and in the file name: branch 2 has qin_br2.npt as its inflow
            // file.
            if (r.per == Per::One) return Defs{T(r.name, {}, std::string(r.base) + r.ext, 72)};
            return Defs{T(r.name, {e}, std::string(r.base) + tag + std::to_string(e) + r.ext, 72)};
        });
    }
}

Deck DeckBuilder::build() {
    // The group count, names and constituent count must be set before the first record, since the
    // tables are sized by them.
    nepdim_ = std::max(1, desc_.NEPIPHYTON);
    cnames_ = constituent_names(desc_.NGENERIC, desc_.NSOLIDS, desc_.NCBOD, desc_.NALGAE);
    ncon_ = static_cast<int>(cnames_.size());
    deck_.nconstituent_ = ncon_;
    // The calls follow the file. Moving one would misplace its records, and could also ask for a
    // count, or for IWD in R112, before it has been written.
    title_and_dimensions();
    times_and_steps();
    waterbody_branch_options();
    outlet_structures();
    hydraulic_elements();
    weirs_withdrawals_tributaries();
    transfer_printer_hydro();
    output_schedules();
    station_restart_constituent_records();
    constituent_tables();
    kinetics();
    file_names();
    // The deck is moved out, so a builder is good for one build only.
    return std::move(deck_);
}

Deck build_control_deck(const DeckPlan& desc) { return DeckBuilder(desc).build(); }

Deck write_control_deck(const DeckPlan& desc, const std::string& path) {
    // The deck is returned as well as written, so that a test can compare what the model read with
    // the fields.
    Deck d = build_control_deck(desc);
    d.write_file(path);
    return d;
}

}  // namespace zv::test
