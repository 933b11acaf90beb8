/*
 * Writes, for each listed segment, the water leaving it: the total flow and the flow-weighted mean
 * temperature, constituents and derived values, each kind in its own file. open_withdrawal_files
 * checks the segments, then opens or repositions the files. On a due date write_segment clears the
 * shared sums, lets add_outflow_point add the lateral outflow points and add_branch_outlets the
 * branches ending at the segment, and divides by the summed flow at the end. Contributions must
 * therefore arrive as value times flow, not as means. Headings and records take their columns from
 * the same lists in the same order.
 */
#include "driver/outputs/withdrawal_outputs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver/core/message_text.h"
#include "driver/core/record_layout.h"
#include "driver/outputs/output_schedules.h"
#include "driver/outputs/timeseries_files.h"
#include "driver/startup/branch_connections.h"
#include "driver/state/model.h"
#include "hydraulics/gas_transfer.h"

namespace zv {

namespace {

// The four files of a segment, in the order of the columns of SEG_OUTPUT_UNITS.
enum Column : std::int32_t { kFlowFile = 1, kTemperatureFile = 2, kConcentrationFile = 3, kDerivedFile = 4 };

constexpr std::string_view kPrefix[] = {"", "qwo_", "two_", "cwo_", "dwo_"};
// The // leaves an empty line between the title and the column names, which makes up the three
// lines of kHeadingLines that a continued run skips.
constexpr std::string_view kHeadingLayout = "(A,I0//A)";
constexpr std::string_view kListHeadingLayout = "(A,I0//(100A))";
constexpr std::string_view kValueLayout = "(F8.3,F8.2)";
constexpr std::string_view kTextLayout = "(F8.3,1000A8)";
constexpr std::string_view kDayLayout = "(F8.3)";
constexpr std::int32_t kHeadingLines = 3;

// Barometric factor of the water-surface elevation e (m): (1 - e/44300)^5.25.
constexpr double kPressureElevationFactor = 2.257336343115124e-05;
constexpr double kPressureExponent = 5.25;
constexpr std::int32_t kDerivedDoSaturation = 16;  // percent oxygen saturation
constexpr std::int32_t kNoElement = -1;

std::int32_t unit_of(const Model& m, std::int32_t j, Column c) { return m.out.SEG_OUTPUT_UNITS(j, c); }

// write_segment tests the same switches before it writes; the two must agree, or a record would go
// to a unit that was not opened here.
bool column_written(const Model& m, Column c) {
    if (c == kConcentrationFile) return m.opt.CONSTITUENTS_ON;
    if (c == kDerivedFile) return m.opt.DERIVED_ON;
    return true;
}

// Stops the run before any withdrawal file is opened. write_heading uses the waterbody found for
// the segment as an index without testing it, so a segment of no waterbody must not get past this
// point.
void check_segments(const Model& m) {
    for (std::int32_t j = 1; j <= m.dim.NWITHDRAWAL_OUT; ++j) {
        const std::int32_t s = m.out.WITHDRAWAL_OUT_SEGS(j);
        if (waterbody_of_segment(m, s) == 0)
            (control_item("R112", "withdrawal output", j)
             << "segment " << s << " lies in no waterbody; a withdrawal-output segment must lie between "
                                   "the first and the last segment of a waterbody")
                .stop();
    }
}

void write_heading(FileUnits& units, const Model& m, std::int32_t j, Column c,
                   std::vector<io::Item>& names) {
    const Constituents& con = m.con;
    const Outputs& o = m.out;
    const std::int32_t s = o.WITHDRAWAL_OUT_SEGS(j);
    const std::int32_t unit = unit_of(m, j, c);
    switch (c) {
        case kFlowFile:
            io::write(units, unit, kHeadingLayout,
                      {io::val("Flow file for segment "), io::val(s), io::val("    JDAY     QWD")});
            return;
        case kTemperatureFile:
            io::write(units, unit, kHeadingLayout,
                      {io::val("Temperature file for segment "), io::val(s),
                       io::val("    JDAY       T")});
            return;
        case kConcentrationFile:
            names.clear();
            names.push_back(io::val("Concentration file for segment "));
            names.push_back(io::val(s));
            names.push_back(io::val("    JDAY"));
            for (std::int32_t p = 1; p <= con.N_ACTIVE; ++p)
                names.push_back(io::val(con.CONST_SHORT(con.ACTIVE_INDEX(p))));
            break;
        case kDerivedFile: {
            const std::int32_t w = waterbody_of_segment(m, s);
            names.clear();
            names.push_back(io::val("Derived constituent file for segment "));
            names.push_back(io::val(s));
            names.push_back(io::val("    JDAY"));
            for (std::int32_t i = 1; i <= o.DERIVED_COUNT(w); ++i)
                names.push_back(io::val(con.DERIVED_SHORT(o.DERIVED_LIST(i, w))));
            break;
        }
    }
    io::write(units, unit, kListHeadingLayout, io::Items(names.data(), names.size()));
}

// The spillway (family 0) or else the gate (family 1) whose gas transfer the
// oxygen of outflow point n passes: the first one marked for the point.
struct GasElement {
    std::int32_t family = kNoElement;
    std::int32_t number = 0;
};

// Spillways are searched before gates and lower numbers before higher, so a point marked for
// spillway 2 and gate 1 gives {0, 2}. The default result carries kNoElement, which cannot be 0
// because that is the spillway family.
GasElement gas_element_of_point(const Model& m, std::int32_t n) {
    const Boundaries& b = m.bnd;
    for (std::int32_t sp = 1; sp <= m.dim.NFAMS; ++sp)
        if (b.SPILLWAY_GAS_AT_WD(n, sp)) return {0, sp};
    for (std::int32_t gt = 1; gt <= m.dim.NFAMG; ++gt)
        if (b.GATE_GAS_AT_WD(n, gt)) return {1, gt};
    return {};
}

// Running totals for one segment; heat is temperature times flow, so that heat over flow gives the
// mixed temperature.
struct SegmentSums {
    double flow = 0.0;
    double heat = 0.0;
};

// Adds the layer flows of lateral outflow point n at segment s.
void add_outflow_point(Model& m, std::int32_t n, std::int32_t s, SegmentSums& sums) {
    const Grid& g = m.grid;
    const Boundaries& b = m.bnd;
    Constituents& c = m.con;
    Outputs& o = m.out;
    const std::int32_t jb = b.WD_BRANCH(n);
    const std::int32_t w = jb >= 1 && jb <= m.dim.NBRANCH ? waterbody_of_branch(m, jb) : 0;
    if (w < 1) return;  // a point of no branch has no water to give

    const double surface = g.LAYER_ELEVATION(g.KTWB(w), s) - m.hyd.Z(s) * g.BR_SLOPE_FACTOR(jb);
    // oxygen_saturation needs this factor below, so it is set before the layers are gone through.
    // A surface at 443 m gives (1 - 0.01)^5.25, about 0.949.
    c.PRESSURE_FACTOR = std::pow(1.0 - kPressureElevationFactor * surface, kPressureExponent);
    const GasElement gas = gas_element_of_point(m, n);
    const bool through_gas = gas.family != kNoElement;

    double flow = 0.0;
    double heat = 0.0;
    o.WO_POINT_CONC.fill(0.0);
    o.WO_POINT_DERIVED.fill(0.0);
    // The zone is cut to the layers of the grid. If nothing is left of it, the loop does not run
    // and the point adds zeros.
    const std::int32_t top = std::max(b.WD_ZONE_TOP(n), 1);
    const std::int32_t bottom = std::min(b.WD_ZONE_BOTTOM(n), m.dim.NLAYER);
    const View<double, 2>& t = m.hyd.T_HEAT;
    for (std::int32_t k = top; k <= bottom; ++k) {
        const double q = b.QSW(k, n);
        flow += q;
        heat += t(k, s) * q;
        for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) {
            const std::int32_t jc = c.ACTIVE_INDEX(p);
            if (jc == m.idx.IDX_DO && through_gas) {
                // A local copy goes through the gas transfer, so the outflow gets the resulting
                // oxygen while the cell's concentration is not written to here.
                double oxygen = c.CONC(k, s, jc);
                STRUCTURE_GAS_TRANSFER(m, gas.family, gas.number, t(k, s), oxygen);
                o.WO_POINT_CONC(jc) += oxygen * q;
                // Saturation is worked out again from the oxygen after the transfer, since the
                // stored derived value belongs to the water in the cell. Oxygen 8 against a
                // saturation of 10 gives 80 percent, which a flow of 5 enters as 400.
                o.WO_POINT_DERIVED(kDerivedDoSaturation) +=
                    100.0 * oxygen / oxygen_saturation(t(k, s), c.PRESSURE_FACTOR) * q;
            } else {
                o.WO_POINT_CONC(jc) += c.CONC(k, s, jc) * q;
            }
        }
        for (std::int32_t i = 1; i <= o.DERIVED_COUNT(w); ++i) {
            const std::int32_t d = o.DERIVED_LIST(i, w);
            // For such a point the value comes from the oxygen branch above; adding the cell's
            // value too would count the layer twice.
            if (d == kDerivedDoSaturation && through_gas) continue;
            o.WO_POINT_DERIVED(d) += c.DERIVED(k, s, d) * q;
        }
    }

    sums.flow += flow;
    sums.heat += heat;
    for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) {
        const std::int32_t jc = c.ACTIVE_INDEX(p);
        o.WO_CONC_SUM(jc) += o.WO_POINT_CONC(jc);
    }
    for (std::int32_t d = 1; d <= NDERIVED; ++d) o.WO_DERIVED_SUM(d) += o.WO_POINT_DERIVED(d);
}

// Adds the outflow of every branch whose last segment is s.
void add_branch_outlets(Model& m, std::int32_t s, SegmentSums& sums) {
    const Grid& g = m.grid;
    const Boundaries& b = m.bnd;
    const Constituents& c = m.con;
    Outputs& o = m.out;
    // Own indices, not the branch sweep: a search by segment over clamped branch ranges.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        const std::int32_t first = std::max(g.WB_FIRST_BRANCH(jw), 1);
        const std::int32_t last = std::min(g.WB_LAST_BRANCH(jw), m.dim.NBRANCH);
        for (std::int32_t jb = first; jb <= last; ++jb) {
            if (g.BR_LAST_SEG(jb) != s) continue;
            const double q = b.QOUT_TOTAL(jb);
            sums.flow += q;
            // Temperature and concentrations are taken per branch and multiplied by the whole
            // branch outflow. The derived values come from the cells instead, weighted below by
            // the outflow of each layer.
            sums.heat += b.BR_OUTFLOW_T(jb) * q;
            for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) {
                const std::int32_t jc = c.ACTIVE_INDEX(p);
                o.WO_CONC_SUM(jc) += b.BR_OUTFLOW_C(jc, jb) * q;
            }
            const std::int32_t top = std::max(g.KTWB(jw), 1);
            const std::int32_t bottom = std::min(g.BOTTOM_LAYER(s), m.dim.NLAYER);
            for (std::int32_t k = top; k <= bottom; ++k)
                for (std::int32_t i = 1; i <= o.DERIVED_COUNT(jw); ++i) {
                    const std::int32_t d = o.DERIVED_LIST(i, jw);
                    o.WO_DERIVED_SUM(d) += c.DERIVED(k, s, d) * b.QOUT(k, jb);
                }
        }
    }
}

void write_texts(FileUnits& units, const Model& m, std::int32_t unit, std::size_t n) {
    const Outputs& o = m.out;
    io::write(units, unit, kTextLayout, {io::val(m.run.JDAY), io::cref_run(o.WO_VALUE_TEXT(1), n)});
}

void write_segment(Model& m, std::int32_t j) {
    const Constituents& c = m.con;
    Outputs& o = m.out;
    const std::int32_t s = o.WITHDRAWAL_OUT_SEGS(j);
    SegmentSums sums;
    o.WO_CONC_SUM.fill(0.0);
    o.WO_DERIVED_SUM.fill(0.0);

    const Boundaries& b = m.bnd;
    const std::int32_t points = std::clamp(b.NOUTFLOW_ACTIVE, 0, m.dim.NOUTFLOWPOINTS);
    // Points that feed a branch, carry no flow or lie at another segment are passed over. QWD
    // decides only whether a point counts; the flow added comes from its layers.
    for (std::int32_t n = 1; n <= points; ++n)
        if (!b.WD_FEEDS_BRANCH(n) && b.QWD(n) != 0.0 && b.IWD(n) == s) add_outflow_point(m, n, s, sums);
    add_branch_outlets(m, s, sums);

    // With no flow the sums themselves (all 0) are written.
    const double divisor = sums.flow != 0.0 ? sums.flow : 1.0;
    // With a flow of 2 at 10 degrees from a point and 6 at 14 from a branch, heat is 20 + 84 = 104
    // and the mean is 104 / 8 = 13.
    const double temperature = sums.heat / divisor;

    io::write(m.units, unit_of(m, j, kFlowFile), kValueLayout, {io::val(m.run.JDAY), io::val(sums.flow)});
    io::write(m.units, unit_of(m, j, kTemperatureFile), kValueLayout,
              {io::val(m.run.JDAY), io::val(temperature)});
    if (m.opt.CONSTITUENTS_ON) {
        std::size_t n = 0;
        for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p)
            right_justified_g83(o.WO_VALUE_TEXT(static_cast<std::int32_t>(++n)),
                                o.WO_CONC_SUM(c.ACTIVE_INDEX(p)) / divisor);
        write_texts(m.units, m, unit_of(m, j, kConcentrationFile), n);
    }
    if (m.opt.DERIVED_ON) {
        const std::int32_t w = waterbody_of_segment(m, s);
        std::size_t n = 0;
        // Testing w first keeps DERIVED_COUNT from being indexed with 0; the record then holds
        // just the day.
        for (std::int32_t i = 1; w >= 1 && i <= o.DERIVED_COUNT(w); ++i)
            right_justified_g83(o.WO_VALUE_TEXT(static_cast<std::int32_t>(++n)),
                                o.WO_DERIVED_SUM(o.DERIVED_LIST(i, w)) / divisor);
        write_texts(m.units, m, unit_of(m, j, kDerivedFile), n);
    }
}

}  // namespace

std::string withdrawal_file_name(std::string_view prefix, std::int32_t segment) {
    std::string name(prefix);
    name += io::format("(I0)", {io::val(segment)});
    name += ".opt";
    return name;
}

void right_justified_g83(Text<8>& cell, double x) {
    // G8.3 prints a middling number in the left half of the field and pads it with four blanks, so
    // 1.5 comes out as "1.50" and four blanks. Moving the 4 used characters by 8 - 4 = 4 places
    // puts them at the right edge, under the column names.
    io::write_internal(cell, "(G8.3)", {io::val(x)});
    const std::size_t used = cell.trimmed().size();
    const std::size_t shift = Text<8>::size() - used;
    if (shift == 0 || used == 0) return;
    // Source and target can overlap and the text moves right, so it is copied from its last
    // character backwards; the vacated front is then blanked.
    std::copy_backward(cell.data(), cell.data() + used, cell.data() + Text<8>::size());
    std::fill(cell.data(), cell.data() + shift, ' ');
}

void open_withdrawal_files(Model& m) {
    if (!m.opt.WITHDRAWAL_OUT_ON) return;
    check_segments(m);
    // The start day is rounded to the three decimals of these files, so the record of the restart
    // day compares as equal and is kept.
    const Reposition continued{kHeadingLines, kDayLayout, "(F8.0)", printed_day(m.run.JDAY, kDayLayout),
                               true};
    std::vector<io::Item> names;
    for (std::int32_t j = 1; j <= m.dim.NWITHDRAWAL_OUT; ++j) {
        for (Column c : {kFlowFile, kTemperatureFile, kConcentrationFile, kDerivedFile}) {
            if (!column_written(m, c)) continue;
            const std::string name = withdrawal_file_name(kPrefix[c], m.out.WITHDRAWAL_OUT_SEGS(j));
            const std::int32_t unit = unit_of(m, j, c);
            if (m.run.RESTART_IN) {
                if (reposition_output_file(m.units, unit, name, continued)) continue;
            } else {
                m.units.open(unit, name, OpenStatus::Unknown);
            }
            write_heading(m.units, m, j, c, names);
        }
    }
}

void withdrawal_records(Model& m) {
    // The schedule is asked last, when the output is on and has at least one segment.
    if (!m.opt.WITHDRAWAL_OUT_ON || m.dim.NWITHDRAWAL_OUT <= 0 ||
        !output_due(m, DatedOutput::WithdrawalOut))
        return;
    for (std::int32_t j = 1; j <= m.dim.NWITHDRAWAL_OUT; ++j) write_segment(m, j);
}

}  // namespace zv
