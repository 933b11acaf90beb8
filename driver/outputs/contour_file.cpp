// The contour file: a header with the titles, the grid and the names of
// the active constituents, then for every due day the date, the surface
// layer, the tributaries, and per branch its flows and fields under
// labelled headings (the label right-justified in 38 columns on a line of
// its own, the values below it nine to a line).
#include <vector>

#include "driver/core/print_values.h"
#include "driver/outputs/profile_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

using io::cref;
using io::val;
using output_files::column;
using output_files::scaled_column;
using print::run_of;

constexpr char kIntegers[] = "(9(I8,2X))";
constexpr char kReals[] = "(9(E13.6,2X))";
// Values left over at the end of the layout resume at the group after the slash, not at A38, so
// the label is written once however many lines the values fill.
constexpr char kLabelledReals[] = "(A38/(9(E13.6,2X)))";
constexpr char kLabelledFixed[] = "(A38/(9(F10.2,2X)))";

// Writes one due day for the waterbody in CUR_WB. Unit, top layer and branch range are copied at
// construction, so an object serves for one output and is built anew for the next.
class Contour {
public:
    explicit Contour(Model& m)
        : m_(m),
          w_(m.run.CUR_WB),
          unit_(m.out.CONTOUR_UNIT(w_)),
          kt_(m.grid.KTWB(w_)),
          first_br_(m.grid.WB_FIRST_BRANCH(w_)),
          last_br_(m.grid.WB_LAST_BRANCH(w_)) {}

    void write() {
        const CalendarState& c = m_.cal;
        put("(F12.4,5X,A9,5X,I2,5X,I4)",
            {val(m_.run.JDAY), val(c.MONTH_NAME), val(c.GDAY), val(c.CALENDAR_YEAR)});
        put(kIntegers, {val(kt_)});
        tributaries();
        for (std::int32_t br = first_br_; br <= last_br_; ++br) branch(br);
        // CONSTITUENTS_ON governs only the derived fields here; the active constituents inside
        // branch() depend on N_ACTIVE and CONST_PRINT.
        if (m_.opt.CONSTITUENTS_ON) derived();
    }

private:
    void put(const char* layout, std::initializer_list<io::Item> items) {
        io::write(m_.units, unit_, layout, items);
    }

    // Layers `from` to the bottom of every segment of the branch, each
    // segment a record under the label.
    template <class Values>
    void per_segment(std::int32_t br, const char* layout, std::string_view label, std::int32_t from,
                     Values values) {
        // A branch whose CUS lies past its last segment writes nothing. With CUS 5 and last
        // segment 7 the label appears three times, once per segment.
        for (std::int32_t i = m_.grid.CUS(br); i <= m_.grid.BR_LAST_SEG(br); ++i)
            put(layout, {val(label), values(from, m_.grid.BOTTOM_LAYER(i), i)});
    }

    // One value per segment of the branch, in one record under the label.
    void per_branch(std::int32_t br, std::string_view label, const Array<double, 1>& a) {
        const std::int32_t cus = m_.grid.CUS(br);
        put(kLabelledReals,
            {val(label), run_of(a.view(), m_.grid.BR_LAST_SEG(br) - cus + 1, 1, cus)});
    }

    // Covers the tributaries of the whole model, not just those of this waterbody. Each
    // concentration has a put() of its own, hence its own line, in the order of CTR_LIST, with no
    // label and no multiplier.
    void tributaries() {
        const Boundaries& b = m_.bnd;
        const std::int32_t n = m_.dim.NTRIBUTARY;
        put(kReals, {run_of(b.QTR.view(), n, 1, 1)});
        put(kReals, {run_of(b.TTR.view(), n, 1, 1)});
        for (std::int32_t j = 1; j <= n; ++j)
            for (std::int32_t k = 1; k <= b.CTR_COUNT(j); ++k) {
                const std::int32_t jc = b.CTR_LIST(k, j);
                if (m_.out.CONST_PRINT(jc, w_)) put(kReals, {val(b.CTR(jc, j))});
            }
    }

    void branch(std::int32_t br) {
        const Grid& g = m_.grid;
        const Hydrodynamics& h = m_.hyd;
        const Constituents& c = m_.con;
        // The segment records below carry no segment numbers. This CUS, with the branch's last
        // segment from the header, lets a reader count them off.
        put(kIntegers, {val(g.CUS(br))});
        put(kReals, {val(m_.bnd.QIN(br)), val(m_.bnd.QOUT_TOTAL(br))});
        // The returned function captures the view by value because the parameter is gone by the
        // time per_segment calls it.
        const auto field = [](View<const double, 2> a) {
            return [a](std::int32_t k1, std::int32_t k2, std::int32_t i) {
                return column(a, k1, k2, i);
            };
        };
        per_branch(br, "BHRKT1", g.BHRKT1);
        per_segment(br, kLabelledReals, "BHR", kt_ + 1, field(g.BHR));
        per_segment(br, kLabelledReals, "U", kt_, field(h.U));
        per_branch(br, "QC", h.QC);
        per_branch(br, "Z", h.Z);
        per_segment(br, kLabelledReals, "Temperature", kt_, field(h.T_HEAT));
        // p is a place in the active list, jc the constituent found there. The header names every
        // active constituent, but unselected ones are skipped here: with ACTIVE_INDEX 2, 5, 9 and
        // 5 switched off, the header has three names and each branch two blocks.
        for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) {
            const std::int32_t jc = c.ACTIVE_INDEX(p);
            if (!m_.out.CONST_PRINT(jc, w_)) continue;
            const View<const double, 2> conc = c.CONC.slice(jc);
            const double factor = c.CONST_MULTIPLIER(jc);
            per_segment(br, kLabelledFixed, c.CONST_NAME(jc).view(), kt_,
                        [&](std::int32_t k1, std::int32_t k2, std::int32_t i) {
                            return scaled_column(m_, conc, factor, k1, k2, i);
                        });
        }
        // Every group gets the same label, so only the order of e tells the groups apart.
        for (std::int32_t e = 1; e <= m_.dim.NEPIPHYTON; ++e) {
            if (!m_.out.EPI_PRINT(w_, e)) continue;
            per_segment(br, kLabelledFixed, "Epiphyton", kt_, field(c.EPI_AREA.view().slice(e)));
        }
    }

    // The loops are nested the other way round from branch(): each derived field runs through all
    // branches before the next one starts, and they all follow the last branch's records.
    void derived() {
        const Constituents& c = m_.con;
        const Outputs& o = m_.out;
        for (std::int32_t j = 1; j <= o.DERIVED_COUNT(w_); ++j) {
            const std::int32_t d = o.DERIVED_LIST(j, w_);
            if (!o.DERIVED_PRINT(d, w_)) continue;
            const View<const double, 2> field = c.DERIVED.slice(d);
            const double factor = c.DERIVED_MULTIPLIER(d);
            for (std::int32_t br = first_br_; br <= last_br_; ++br)
                per_segment(br, kLabelledFixed, c.DERIVED_NAME(d).view(), kt_,
                            [&](std::int32_t k1, std::int32_t k2, std::int32_t i) {
                                return scaled_column(m_, field, factor, k1, k2, i);
                            });
        }
    }

    Model& m_;
    // Members are initialised in the order declared here, so w_ has to stay ahead of the members
    // that are looked up with it.
    std::int32_t w_;
    std::int32_t unit_;
    std::int32_t kt_;
    std::int32_t first_br_;
    std::int32_t last_br_;
};

}  // namespace

// CUR_WB selects the unit and the branches listed. The branch, segment and layer counts are those
// of the whole model, so NBRANCH can be larger than the number of branch records that follow.
void write_contour_header(FileUnits& units, const Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    const std::int32_t unit = m.out.CONTOUR_UNIT(w);
    const Grid& g = m.grid;
    const Dimensions& d = m.dim;
    const Constituents& c = m.con;
    io::write(units, unit, "(A)", {cref(m.run.TITLE_LINES.view())});
    io::write(units, unit, "(8(I8,2X))", {val(d.NBRANCH)});
    io::write(units, unit, "(8(I8,2X))", {val(d.NSEGMENT), val(d.NLAYER)});
    for (std::int32_t br = g.WB_FIRST_BRANCH(w); br <= g.WB_LAST_BRANCH(w); ++br) {
        const std::int32_t first = g.BR_FIRST_SEG(br), last = g.BR_LAST_SEG(br);
        io::write(units, unit, kIntegers, {val(first), val(last)});
        io::write(units, unit, kIntegers,
                  {run_of(g.BOTTOM_LAYER.view(), last - first + 1, 1, first)});
    }
    io::write(units, unit, "(8(E13.6,2X))", {cref(g.SEG_LENGTH.view())});
    io::write(units, unit, "(8(E13.6,2X))", {cref(g.LAYER_THICKNESS.view())});
    io::write(units, unit, "(8(I8,2X))", {val(c.N_ACTIVE)});
    std::vector<io::Item> names;
    for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p)
        names.push_back(val(c.CONST_SHORT_NAME(c.ACTIVE_INDEX(p))));
    io::write(units, unit, "(A)", io::Items(names.data(), names.size()));
}

void write_dated_contour(Model& m) { Contour(m).write(); }

}  // namespace zv
