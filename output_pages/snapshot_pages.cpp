/*
 * Prints one waterbody's snapshot as tables of ten-character cells. SNAPSHOT_PROFILES first
 * rebuilds the segment lists, because the Pages constructor copies the range and counts they give,
 * then writes the surface rows, the field pages and the limiting-factor pages. Values pass through
 * the shared CELL_TEXT grid: a table's cells are formed first and then written row by row, so one
 * table must be written before the next overwrites them. The layouts of the hydrodynamic cells
 * come from input data and have their own check, check_hydro_code_layouts.
 */
#include "output_pages/snapshot_pages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "driver/core/fatal.h"
#include "driver/core/print_values.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"

namespace zv {

namespace {

using io::val;
using print::run_of;

// Ten characters match the I10 of the segment numbers, so a blank cell keeps the columns in line.
constexpr std::string_view kBlankCell = "          ";
static_assert(kBlankCell.size() == 10);

// Page titles are formed on the stack: a date-line title is at most
// " hours    " and a 43-character name.
class Title {
public:
    Title& operator<<(std::string_view s) {
        // Copies no more than the room left in the buffer, so a text that is too long is cut
        // instead of running past the end. The longest title described above takes 10 + 43 = 53 of
        // the 64 characters.
        const std::size_t k = std::min(s.size(), c_.size() - n_);
        std::memcpy(c_.data() + n_, s.data(), k);
        n_ += k;
        return *this;
    }
    // The view points into this object, so a Title has to live until the page that uses it is
    // written.
    std::string_view view() const { return {c_.data(), n_}; }

private:
    std::array<char, 64> c_{};
    std::size_t n_ = 0;
};

// The first branch, over all branches, whose range with its two boundary
// segments holds segment s; 0 when there is none.
std::int32_t branch_of_segment(const Model& m, std::int32_t s) {
    const Grid& g = m.grid;
    // The range is wider than the branch by one segment at each end: a branch of segments 2 to 10
    // also matches 1 and 11. Where two widened ranges overlap, the lower branch number wins.
    for (std::int32_t b = 1; b <= m.dim.NBRANCH; ++b)
        if (g.BR_FIRST_SEG(b) - 1 <= s && s <= g.BR_LAST_SEG(b) + 1) return b;
    return 0;
}

// One call of SNAPSHOT_PROFILES: the waterbody's printed range and the
// page state of the call.
class Pages {
public:
    // Members are initialized in the order of their declaration, so wb_ must stay declared ahead
    // of the members that index with it. The count and the deepest layer are limited to the grid's
    // dimensions, which bounds the loops over positions and layers. The lists of this waterbody
    // must be formed before this runs.
    explicit Pages(Model& m)
        : m_(m),
          wb_(m.run.CUR_WB),
          unit_(m.out.SNAPSHOT_UNIT(wb_)),
          kt_(m.grid.KTWB(wb_)),
          first_(m.out.SNAPSHOT_FIRST_POS(wb_)),
          count_(std::clamp(m.out.SNAPSHOT_SEG_COUNT(wb_), 0, m.dim.NSEGMENT)),
          max_bottom_(std::min(m.out.SNAPSHOT_MAX_BOTTOM(wb_), m.dim.NLAYER)),
          depth_seg_(m.grid.BR_LAST_SEG(m.grid.WB_FIRST_BRANCH(wb_))),
          segs_(m.out.SNAPSHOT_SEGS.slice(wb_)),
          skip_(m.out.SNAPSHOT_INACTIVE_POS.slice(wb_)),
          skip_count_(m.out.SNAPSHOT_INACTIVE_COUNT(wb_)) {}

    void surface_rows();
    void field_pages();
    void limiting_factor_pages();

private:
    // Both ends are included: first_ = 3 and count_ = 10 give 8 columns, and an empty list, with
    // first_ = 1 and count_ = 0, gives 0.
    std::int32_t columns() const { return count_ - first_ + 1; }
    std::int32_t segment(std::int32_t pos) const { return segs_(pos); }
    // Takes a position in the snapshot list, not a segment number, because form_snapshot_lists
    // records positions.
    bool inactive(std::int32_t pos) const {
        for (std::int32_t n = 1; n <= skip_count_; ++n)
            if (skip_(n) == pos) return true;
        return false;
    }
    Text<10>& cell(std::int32_t k, std::int32_t pos) { return m_.out.CELL_TEXT(k, pos); }
    io::Item segment_numbers() const { return run_of(segs_, columns(), 1, first_); }
    // A stride of NLAYER stays on layer k and moves on by one position. This relies on the layer
    // being the fastest-running index of CELL_TEXT.
    io::Item row_cells(std::int32_t k) const {
        return run_of(m_.out.CELL_TEXT.view(), columns(), m_.dim.NLAYER, k, first_);
    }

    // A surface-row value of segment s; false when the segment has none.
    using SurfaceValue = bool (*)(const Model&, std::int32_t s, double& value);
    void surface_row(std::string_view title, std::string_view cell_layout, bool numbered,
                     std::string_view cells_layout, SurfaceValue value);
    void page_head();
    void date_line(std::string_view label, std::string_view title);
    void table_rows(std::string_view row_layout);
    template <class Value>
    void field_page(std::string_view cell_layout, std::string_view label, std::string_view title,
                    Value value);
    void limiting_page(std::string_view title, std::int32_t group,
                       const View<const double, 2>& light, const View<const double, 2>& silica,
                       const View<const double, 2>& nitrogen,
                       const View<const double, 2>& phosphorus);

    Model& m_;
    std::int32_t wb_;
    std::int32_t unit_;
    std::int32_t kt_;
    std::int32_t first_;
    std::int32_t count_;
    std::int32_t max_bottom_;
    // One segment, the last of the waterbody's first branch, supplies the depth column for every
    // table, whichever segments are listed.
    std::int32_t depth_seg_;
    View<std::int32_t, 1> segs_;
    View<std::int32_t, 1> skip_;
    std::int32_t skip_count_;
    // True at the start, so the first table of a call opens a page and sets PAGE_LINES afresh; a
    // count left by an earlier call has no effect.
    bool new_page_ = true;
};

// ------------------------------------------------------------ surface rows

// A segment in no branch's range has no water surface to show.
bool water_surface(const Model& m, std::int32_t s, double& v) {
    const std::int32_t b = branch_of_segment(m, s);
    if (b == 0) return false;
    // Z is positive downwards, so it is subtracted: an elevation of 100 with Z = 0.5 and a slope
    // factor of 1 gives 99.5.
    v = m.grid.LAYER_ELEVATION(m.grid.KTWB(m.run.CUR_WB), s) -
        m.hyd.Z(s) * m.grid.BR_SLOPE_FACTOR(b);
    return true;
}
bool surface_deviation(const Model& m, std::int32_t s, double& v) {
    v = m.hyd.Z(s);
    return true;
}
bool ice_thickness(const Model& m, std::int32_t s, double& v) {
    v = m.heat.ICETH(s);
    return true;
}
bool oxygen_demand(const Model& m, std::int32_t s, double& v) {
    // 86400 seconds per day turn the stored rate into the daily one named in the row title.
    v = m.kin.SOD(s) * 86400.0;
    return true;
}

// Layer 1 of CELL_TEXT serves as scratch space for the row, whatever the surface layer is.
// cell_layout edits one value; cells_layout writes the title and the whole row, and is read only
// when numbered is false, so the numbered rows pass an empty one.
void Pages::surface_row(std::string_view title, std::string_view cell_layout, bool numbered,
                        std::string_view cells_layout, SurfaceValue value) {
    for (std::int32_t pos = first_; pos <= count_; ++pos) {
        double v = 0.0;
        if (!inactive(pos) && value(m_, segment(pos), v))
            io::write_internal(cell(1, pos), cell_layout, {val(v)});
        else
            cell(1, pos) = Text<10>(kBlankCell);
    }
    if (numbered) {
        io::write(m_.units, unit_, "(/A//2X,1000I10)", {val(title), segment_numbers()});
        io::write(m_.units, unit_, "(2X,1000A10/)", {row_cells(1)});
    } else {
        io::write(m_.units, unit_, cells_layout, {val(title), row_cells(1)});
    }
}

void Pages::surface_rows() {
    surface_row("          Water Surface, m", "(F10.3)", true, {}, water_surface);
    surface_row("          Water Surface Deviation (positive downwards), m", "(F10.4)", true, {},
                surface_deviation);
    if (m_.opt.ICE_ON(wb_))
        surface_row("          Ice Thickness, m", "(F10.3)", false, "(/A//3X,1000A10)",
                    ice_thickness);
    if (m_.opt.DO_ON)
        surface_row("          Sediment Oxygen Demand, g/m^2/day", "(F10.3)", false,
                    "(/A//3X,1000A10/)", oxygen_demand);
}

// -------------------------------------------------------------- page block

// The title block when the table starts a page, then the line count: the
// test decides whether the next table starts a new page.
void Pages::page_head() {
    // The count allows for the layers below KT down to NLAYER, not for the rows really printed.
    // With lines = 10, a new page starts at 24 and the tables bring it to 40, 56, 72 and 88; only
    // 88 exceeds 72, so the fifth table opens the next page. Call this once per table, before its
    // date line.
    const std::int32_t lines = m_.dim.NLAYER - kt_;
    std::int32_t& page_lines = m_.out.PAGE_LINES;
    if (new_page_) {
        // The leading 1 is the Fortran carriage-control character for a new page.
        io::write(m_.units, unit_, "('1',11(A/1X))",
                  {run_of(m_.run.TITLE_LINES.view(),
                          static_cast<std::int32_t>(m_.run.TITLE_LINES.size()), 1, 1)});
        page_lines = lines + 14;
    }
    page_lines += lines + 6;
    new_page_ = page_lines > 72;
}

// The title completes the phrase begun here, so each caller's title starts with the word hours.
void Pages::date_line(std::string_view label, std::string_view title) {
    const RunControl& r = m_.run;
    const CalendarState& c = m_.cal;
    io::write(m_.units, unit_, "(/1X,3(A,1X,I0),A,F0.2,A/)",
              {val(c.MONTH_NAME), val(c.GDAY), val(","), val(c.CALENDAR_YEAR), val(label),
               val(print::truncated(r.JDAY)), val(" days "), val(print::hours_of(r.JDAY)),
               val(title)});
}

// The column header and one row per layer from KT down to the deepest
// bottom layer of the listed segments, with the cells of CELL_TEXT.
void Pages::table_rows(std::string_view row_layout) {
    // The label takes 1 + 12 columns, as do the layer and depth of a row with 1 + 4 + 8, so each
    // segment number stands over its cells. A change to one layout needs the same change in the
    // other.
    io::write(m_.units, unit_, "(1X,A,1000I10)", {val("Layer  Depth"), segment_numbers()});
    for (std::int32_t k = kt_; k <= max_bottom_; ++k)
        io::write(m_.units, unit_, row_layout,
                  {val(k), val(m_.grid.LAYER_MID_DEPTH(k, depth_seg_)), row_cells(k)});
}

// Calls value(k, s) with a layer and a segment number, while the cells are stored by layer and
// list position.
template <class Value>
void Pages::field_page(std::string_view cell_layout, std::string_view label,
                       std::string_view title, Value value) {
    for (std::int32_t pos = first_; pos <= count_; ++pos) {
        const std::int32_t s = segment(pos);
        // A bottom one above KT makes every layer of an inactive position blank, and value is not
        // called for it. Blanks have to be written explicitly, since the cells still hold the text
        // of the table before.
        const std::int32_t bottom = inactive(pos) ? kt_ - 1 : m_.grid.BOTTOM_LAYER(s);
        for (std::int32_t k = kt_; k <= max_bottom_; ++k) {
            if (k > bottom)
                cell(k, pos) = Text<10>(kBlankCell);
            else
                io::write_internal(cell(k, pos), cell_layout, {val(value(k, s))});
        }
    }
    page_head();
    date_line(label, title);
    table_rows("(1X,I4,F8.2,1000A10)");
}

// ------------------------------------------------------------- field pages

void Pages::field_pages() {
    Model& m = m_;
    const Outputs& o = m.out;
    constexpr std::string_view hydro_label = "    Julian day = ";
    constexpr std::string_view label = "    Julian Date ";
    const double dlt = m.run.DLT;
    for (std::int32_t j = 1; j <= NHYDROOUT; ++j) {
        if (!o.HYDRO_PRINT(j, wb_)) continue;
        const View<const double, 2> q = m.hyd.HYDRO_QUANTITY.slice(j);
        // Quantities 7 to 15 are printed times the step; 1 to 6 as stored
        // (a factor of 1.0 changes no value).
        const double factor = j >= 7 ? dlt : 1.0;
        Title title;
        title << " hours   " << o.HYDRO_NAME(j).view();
        // The layout comes from the input data; check_hydro_code_layouts tests it for the
        // quantities that are printed.
        field_page(o.HYDRO_CODE(j).trimmed(), hydro_label, title.view(),
                   [&](std::int32_t k, std::int32_t s) { return factor * q(k, s); });
    }
    // This leaves out the derived, sediment and epiphyton pages as well as those of the
    // constituents.
    if (!m.opt.CONSTITUENTS_ON) return;

    const Constituents& c = m.con;
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        // Set ahead of the print test, so after the loop CUR_CON is the last active constituent,
        // whether or not it was printed.
        m.run.CUR_CON = jc;
        if (!o.CONST_PRINT(jc, wb_)) continue;
        const View<const double, 2> conc = c.CONC.slice(jc);
        const double mult = c.CONST_MULTIPLIER(jc);
        Title title;
        title << " hours   " << c.CONST_NAME(jc).view();
        field_page("(F10.2)", label, title.view(),
                   [&](std::int32_t k, std::int32_t s) { return conc(k, s) * mult; });
    }
    // There is no active list here: all derived numbers are tried and the print flag alone
    // selects.
    for (std::int32_t j = 1; j <= NDERIVED; ++j) {
        if (!o.DERIVED_PRINT(j, wb_)) continue;
        const View<const double, 2> d = c.DERIVED.slice(j);
        const double mult = c.DERIVED_MULTIPLIER(j);
        Title title;
        title << " hours    " << c.DERIVED_NAME(j).view();
        field_page("(F10.2)", label, title.view(),
                   [&](std::int32_t k, std::int32_t s) { return d(k, s) * mult; });
    }
    if (o.SEDIMENT_PRINT(wb_))
        field_page("(F10.3)", label, " hours     Sediment, g/m^3",
                   [&](std::int32_t k, std::int32_t s) { return c.SEDIMENT(k, s); });
    for (std::int32_t e = 1; e <= m.dim.NEPIPHYTON; ++e) {
        // The waterbody is the first index here, unlike in the print flags above. The same flag
        // also selects the group's limiting-factor page.
        if (!o.EPI_PRINT(wb_, e)) continue;
        const View<const double, 2> area = c.EPI_AREA.slice(e);
        field_page("(F10.2)", label, " hours     Epiphyton, g/m^2",
                   [&](std::int32_t k, std::int32_t s) { return area(k, s); });
    }
}

// --------------------------------------------------- limiting-factor pages

void Pages::limiting_page(std::string_view title, std::int32_t group,
                          const View<const double, 2>& light, const View<const double, 2>& silica,
                          const View<const double, 2>& nitrogen,
                          const View<const double, 2>& phosphorus) {
    // Works in two passes: LIMIT_TEXT is filled by segment number, then the listed positions are
    // copied into CELL_TEXT, where table_rows finds them.
    page_head();
    const Grid& g = m_.grid;
    const std::int32_t nseg = m_.dim.NSEGMENT;
    // Runs over the inner segments of the whole grid, not only the listed ones.
    for (std::int32_t s = 2; s <= nseg - 1; ++s) {
        const std::int32_t bottom = std::min(g.BOTTOM_LAYER(s), m_.dim.NLAYER);
        for (std::int32_t k = kt_; k <= bottom; ++k) {
            const double p = phosphorus(k, s), n = nitrogen(k, s), si = silica(k, s),
                         l = light(k, s);
            double least = p;
            // Strict comparisons keep the first of equal factors, and the letter is picked in the
            // same order: P, N, S, L. With phosphorus 0.8, nitrogen 0.5, silica 0.5 and light 0.9,
            // least is 0.5 and the letter is N. Two characters for the letter and eight for the
            // value fill the cell.
            if (n < least) least = n;
            if (si < least) least = si;
            if (l < least) least = l;
            const char* letter = p == least ? " P" : n == least ? " N" : si == least ? " S" : " L";
            io::write_internal(m_.out.LIMIT_TEXT(k, s), "(A,F8.4)", {val(letter), val(least)});
        }
    }
    const RunControl& r = m_.run;
    const CalendarState& c = m_.cal;
    io::write(m_.units, unit_, "(/1X,3(A,1X,I0),A,F0.2,A,I0,A/)",
              {val(c.MONTH_NAME), val(c.GDAY), val(","), val(c.CALENDAR_YEAR),
               val("    Julian Date"), val(print::truncated(r.JDAY)), val(" days "),
               val(print::hours_of(r.JDAY)), val(title), val(group), val(" limiting factor")});
    // The rows show the factors of every printed position, inactive ones too;
    // the first and last segment of the grid have none.
    for (std::int32_t pos = first_; pos <= count_; ++pos) {
        const std::int32_t s = segment(pos);
        const std::int32_t bottom = (s < 2 || s > nseg - 1) ? kt_ - 1 : g.BOTTOM_LAYER(s);
        // max_bottom_ is at most NLAYER, so the layers copied here were all filled by the pass
        // above for this group.
        for (std::int32_t k = kt_; k <= max_bottom_; ++k)
            cell(k, pos) = k <= bottom ? m_.out.LIMIT_TEXT(k, s) : Text<10>(kBlankCell);
    }
    table_rows("(1X,I4,F8.2,1000A)");
}

void Pages::limiting_factor_pages() {
    if (!m_.opt.CONSTITUENTS_ON) return;
    const Constituents& c = m_.con;
    for (std::int32_t a = 1; a <= m_.dim.NALGAE; ++a) {
        // This flag has no waterbody index, so a selected algal group gets a page for every
        // waterbody that is printed.
        if (!m_.out.ALG_LIMIT_PRINT(a)) continue;
        // The four views have the same type, so the compiler cannot catch a swap. The order is
        // light, silica, nitrogen, phosphorus, and it decides which letter is printed.
        limiting_page(" hours    Algal group ", a, c.ALG_LIGHT_LIMIT.slice(a),
                      c.ALG_SI_LIMIT.slice(a), c.ALG_N_LIMIT.slice(a), c.ALG_P_LIMIT.slice(a));
    }
    for (std::int32_t e = 1; e <= m_.dim.NEPIPHYTON; ++e) {
        if (!m_.out.EPI_PRINT(wb_, e)) continue;
        limiting_page(" hours    Epiphyton group ", e, c.EPI_LIGHT_LIMIT.slice(e),
                      c.EPI_SI_LIMIT.slice(e), c.EPI_N_LIMIT.slice(e), c.EPI_P_LIMIT.slice(e));
    }
}

}  // namespace

// The result depends on CUS, so the lists are formed again for each snapshot. With a count of 0
// the loop does not run, and CUS is not read with a branch number out of range.
void form_snapshot_lists(Model& m, std::int32_t wb) {
    const Grid& g = m.grid;
    Outputs& o = m.out;
    const std::int32_t first_branch = g.WB_FIRST_BRANCH(wb);
    const std::int32_t last_branch = std::min(g.WB_LAST_BRANCH(wb), m.dim.NBRANCH);
    // A waterbody without branches has no upstream segments to compare with.
    const std::int32_t count = first_branch >= 1 && first_branch <= last_branch
                                   ? std::clamp(o.SNAPSHOT_SEG_COUNT(wb), 0, m.dim.NSEGMENT)
                                   : 0;
    std::int32_t first = 1;
    std::int32_t inactive = 0;
    std::int32_t b = first_branch;
    for (std::int32_t j = 1; j <= count - 1; ++j) {
        // Example: branch 1 ends at segment 10 with CUS = 4, branch 2 has CUS = 13, and the list
        // is 2, 3, 4, 13. Positions 1 and 2 are inactive and first becomes 3; at position 3 the
        // next segment, 13, lies past 10, so the walk moves to branch 2.
        if (o.SNAPSHOT_SEGS(j, wb) < g.CUS(b)) {
            o.SNAPSHOT_INACTIVE_POS(++inactive, wb) = j;
            // In later branches an inactive position stays inside the printed range and shows as a
            // blank column.
            if (b == first_branch) first = j + 1;
        }
        if (o.SNAPSHOT_SEGS(j + 1, wb) > g.BR_LAST_SEG(b) && b < last_branch) ++b;
    }
    o.SNAPSHOT_FIRST_POS(wb) = first;
    o.SNAPSHOT_INACTIVE_COUNT(wb) = inactive;
}

void SNAPSHOT_PROFILES(Model& m) {
    form_snapshot_lists(m, m.run.CUR_WB);
    Pages pages(m);
    pages.surface_rows();
    pages.field_pages();
    pages.limiting_factor_pages();
}

void check_hydro_code_layouts(const Model& m) {
    const Outputs& o = m.out;
    // Zero, a sign, a small fraction, very large and very small magnitudes and the non-finite
    // values are the cases that most readily change the width or form of the output.
    constexpr double probes[] = {0.0,
                                 -1.0,
                                 0.001,
                                 1.0e300,
                                 -1.0e300,
                                 1.0e-300,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
    for (std::int32_t j = 1; j <= NHYDROOUT; ++j) {
        bool printed = false;
        // A quantity that no waterbody with snapshots prints is not tested, so its code may be
        // anything, even blank.
        for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w)
            printed = printed || (m.opt.SNAPSHOT_ON(w) && o.HYDRO_PRINT(j, w));
        if (!printed) continue;
        const std::string_view code = o.HYDRO_CODE(j).trimmed();
        const std::string what = "graph.npt: the code \"" + std::string(code) +
                                 "\" of hydrodynamic quantity " + std::to_string(j) + " (" +
                                 std::string(o.HYDRO_NAME(j).trimmed()) + ")";
        if (code.empty())
            fatal(what + " is blank; the snapshot pages need a layout such as (F10.3)");
        io::check_layout(code, what);
        for (const double x : probes) {
            std::string text;
            // The error is caught so that the message can put the quantity and its code in front
            // of the formatter's own text.
            try {
                text = io::format(code, {val(x)});
            } catch (const FatalError& e) {
                fatal(what + " is not a layout for one real value: " + e.what());
            }
            if (text.find('\n') != std::string::npos)
                fatal(what + " writes more than one line; a snapshot cell is one line");
            // For example, (F12.3) gives 12 characters and is refused. (F10.3) passes: a value too
            // large for it, such as 1.0e300, becomes ten asterisks.
            if (text.size() > 10)
                fatal(what + " writes " + std::to_string(text.size()) +
                      " characters for some values; a snapshot cell holds 10");
        }
    }
}

}  // namespace zv
