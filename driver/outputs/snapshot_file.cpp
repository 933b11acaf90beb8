/*
 * Opens the snapshot files and writes one waterbody's snapshot to its unit when one is due.
 * open_snapshot_files checks the segment lists, then opens each file and sends the printer's
 * opening text. During the run snapshot_output_step works on waterbody CUR_WB: it forms the lists,
 * asks whether output is due and, if so, builds a short-lived Snapshot that writes its sections in
 * a fixed order, with the profile pages near the end. Records of varying length are gathered in an
 * ItemList, and all of these lists share the model's SNAPSHOT_ITEMS buffer, so a list must be
 * written before the next one is filled.
 */
#include "driver/outputs/snapshot_file.h"

#include <algorithm>
#include <string>

#include "driver/core/fatal.h"
#include "driver/core/file_units.h"
#include "driver/core/print_values.h"
#include "driver/outputs/output_schedules.h"
#include "driver/state/model.h"
#include "output_pages/snapshot_pages.h"

namespace zv {

namespace printer {

ControlText::ControlText(std::string_view pattern, char esc) {
    // A pattern longer than the fixed buffer is cut at its size. The length is kept in n_, since
    // no terminating zero is added.
    n_ = std::min(pattern.size(), sizeof c_);
    // Each '^' in a pattern stands for the escape character, which is known only at run time. A
    // literal '^' can therefore not be sent to the printer.
    for (std::size_t i = 0; i < n_; ++i) c_[i] = pattern[i] == '^' ? esc : pattern[i];
}

}  // namespace printer

namespace snapshot {

// The list owns no storage; it fills the model's work array from the start. Two lists alive
// together overwrite each other's items.
ItemList::ItemList(Model& m) : buf_(m.out.SNAPSHOT_ITEMS.view()) {}

void ItemList::add(const io::Item& it) {
    // The capacity is tested before the store, so an overfull record stops the run instead of
    // writing past the work array. With room for 30 items, the 31st call ends here.
    if (n_ >= buf_.size())
        fatal("internal error: a snapshot record has more items than SNAPSHOT_ITEMS holds (" +
              std::to_string(buf_.size()) + ")");
    buf_.data()[n_++] = it;
}

}  // namespace snapshot

namespace {

using io::cref;
using io::val;
using print::hours_of;
using print::run_of;
using print::truncated;
using snapshot::ItemList;

// The escape character of the printer texts.
char escape(const Model& m) { return m.out.ESC_CHAR[0]; }

// The listed segments of every waterbody with a snapshot file must be
// segments of the grid: the pages look their values up.
void check_snapshot_segments(const Model& m) {
    // Waterbodies without a snapshot file are passed over, so their lists may hold anything. The
    // first bad entry ends the check through fatal, which names the record to correct.
    const Outputs& o = m.out;
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w) {
        if (!m.opt.SNAPSHOT_ON(w)) continue;
        const std::int32_t count = o.SNAPSHOT_SEG_COUNT(w);
        // The count is tested before the loop because it bounds the index j into SNAPSHOT_SEGS. A
        // count of 0 is accepted and leaves nothing to check.
        if (count < 0 || count > m.dim.NSEGMENT)
            fatal("control file zv_con.npt, record R063: waterbody " + std::to_string(w) +
                  " lists " + std::to_string(count) + " snapshot segments; allowed are 0 to " +
                  std::to_string(m.dim.NSEGMENT));
        for (std::int32_t j = 1; j <= count; ++j) {
            const std::int32_t s = o.SNAPSHOT_SEGS(j, w);
            if (s < 1 || s > m.dim.NSEGMENT)
                fatal("control file zv_con.npt, record R069: snapshot segment " +
                      std::to_string(j) + " of waterbody " + std::to_string(w) + " is " +
                      std::to_string(s) + "; allowed are 1 to " + std::to_string(m.dim.NSEGMENT));
        }
    }
}

// Layer numbers first..last (none when last < first) for the layer lines.
void add_layers(ItemList& list, std::int32_t first, std::int32_t last) {
    for (std::int32_t k = first; k <= last; ++k) list.add(val(k));
}

// 100 x error / divisor; with a divisor of 0 no percentage can be formed
// and the record shows 0.
double percent(double error, double divisor) {
    // The sign follows both arguments: an error of 5 on a divisor of -200 gives -2.5.
    return divisor != 0.0 ? 100.0 * error / divisor : 0.0;
}

// Writes one complete snapshot of the waterbody that is current when the object is built. Unit and
// branch range are fixed at that point, and each section method appends its records to the same
// unit. Sections whose option is off return before they write anything, so their headings are
// absent too.
class Snapshot {
public:
    explicit Snapshot(Model& m)
        : m_(m),
          wb_(m.run.CUR_WB),
          unit_(m.out.SNAPSHOT_UNIT(wb_)),
          first_br_(m.grid.WB_FIRST_BRANCH(wb_)),
          last_br_(m.grid.WB_LAST_BRANCH(wb_)) {}

    // The order of these calls is the order of the sections in the file. The two printer calls
    // must stay directly around SNAPSHOT_PROFILES, since one sets the printer up for the pages and
    // the other ends that setting.
    void write() {
        header();
        time_and_steps();
        meteorology();
        inflows();
        tributaries();
        outflows();
        withdrawals();
        inflow_concentrations();
        surface_terms();
        head_boundaries();
        water_balance();
        energy_balance();
        mass_balance();
        geometry();
        printer_before_pages();
        SNAPSHOT_PROFILES(m_);
        printer_after_pages();
    }

private:
    void put(std::string_view layout, std::initializer_list<io::Item> items) {
        io::write(m_.units, unit_, layout, items);
    }
    void put(std::string_view layout, io::Items items) {
        io::write(m_.units, unit_, layout, items);
    }
    // For records made of fixed text only, or of labels whose values are left out.
    void put(std::string_view layout) { io::write(m_.units, unit_, layout, io::Items{}); }

    void header();
    void time_and_steps();
    void meteorology();
    void inflows();
    void tributaries();
    void outflows();
    void withdrawals();
    void inflow_concentrations();
    void concentrations(std::string_view layout, std::int32_t number, std::int32_t count,
                        const View<std::int32_t, 1>& list, const View<double, 1>& values);
    void surface_terms();
    void head_boundaries();
    void water_balance();
    void energy_balance();
    void mass_balance();
    void geometry();
    void printer_before_pages();
    void printer_after_pages();

    Model& m_;
    // wb_ must stay declared ahead of the three members below it. Members are initialised in the
    // order of declaration, and the unit and both branch bounds are looked up with wb_.
    std::int32_t wb_;
    std::int32_t unit_;
    std::int32_t first_br_;
    std::int32_t last_br_;
};

void Snapshot::header() {
    const Array<Text<72>, 1>& title = m_.run.TITLE_LINES;
    // The inner group of the layout is used again for each further title line, so the number of
    // lines is free. Every title goes on its own line, 72 characters wide after one blank.
    put("('ORVALEQ-ZV V3.1'/(1X,A72))",
        {run_of(title.view(), static_cast<std::int32_t>(title.size()), 1, 1)});
}

void Snapshot::time_and_steps() {
    const RunControl& r = m_.run;
    const CalendarState& c = m_.cal;
    // The value shown as [DLT] is DLT_TAKEN, not the run's DLT. Day values are split in two, a
    // truncated day number and the hours of the same value. The items must keep the order of the
    // edit descriptors in the layout, as they are matched by position.
    put("(/1X,A/3X,'Gregorian date      [GDAY] =',A19,1X,I0,', ',I0/3X,'Julian date         "
        "[JDAY] =',I10,' days',F6.2,' hours'/3X,'Elapsed time      [ELTMJD] =',I10,' days',F6.2,"
        "' hours'/3X,'Timestep             [DLT] =',I10,' sec'/5X,'at location  [KLOC,ILOC] = "
        "(',I0,',',I0,')'/3X,'Minimum timestep  [MINDLT] =',I10,' sec '/3X,'  at Julian day    "
        "[JDMIN] =',I10,' days',F6.2,' hours'/3X,'  at location  [KMIN,IMIN] = (',I0,',',I0,')')",
        {val("Time Parameters"), val(c.MONTH_NAME), val(c.GDAY), val(c.CALENDAR_YEAR),
         val(truncated(r.JDAY)), val(hours_of(r.JDAY)), val(truncated(r.ELTMJD)),
         val(hours_of(r.ELTMJD)), val(truncated(r.DLT_TAKEN)), val(r.KLOC), val(r.ILOC),
         val(truncated(r.MINDLT)), val(truncated(r.JDMIN)), val(hours_of(r.JDMIN)), val(r.KMIN),
         val(r.IMIN)});
    // Only the limiting location depends on this option; the average step and the counts below are
    // written regardless.
    if (m_.opt.STEP_COUNTS_ON(wb_))
        put("(3X,'Limiting timestep'/3X,'  at location  [KLIM,ILIM] = (',I0,',',I0,')')",
            {val(r.KLIM), val(r.ILIM)});
    put("(3X,'Average timestep   [DLTAV] =',I10,' sec'/3X,'Number of iterations [NIT] =',I10/"
        "3X,'Number of violations  [NV] =',I10/)",
        {val(truncated(r.DLTAV)), val(r.NIT), val(r.NV)});
}

void Snapshot::meteorology() {
    const Boundaries& b = m_.bnd;
    const Text<2>& deg = m_.out.TEMP_UNIT;
    // The calculated values are those of the last segment of branch 1,
    // whichever the waterbody.
    const std::int32_t s = m_.grid.BR_LAST_SEG(1);
    put("(1X,A)", {val("Meteorological Parameters")});
    // Input values are looked up by waterbody, while ET and CSHE are looked up by segment s. SRON
    // stands under the calculated values but is indexed by waterbody like the input.
    put("(3X,'Input'/3X,'  Air temperature          [TAIR] =',F9.2,1X,A/3X,'  Dewpoint "
        "temperature     [TDEW] =',F9.2,1X,A/3X,'  Wind direction            [PHI] =',F9.2,' "
        "rad'/3X,'  Cloud cover             [CLOUD] =',F9.2/3X,'  Calculated'/5X,'  Equilibrium "
        "temperature    [ET] =',F9.2,1X,A/5X,'  Surface heat exchange    [CSHE] =',E9.2,' "
        "m/sec'/5X,'  Net short wave radiation [SRON] =',E9.2,1X,A,' W/m^2'/)",
        {val(b.TAIR(wb_)), val(deg), val(b.TDEW(wb_)), val(deg), val(b.PHI(wb_)),
         val(b.CLOUD(wb_)), val(m_.heat.ET(s)), val(deg), val(m_.heat.CSHE(s)), val(b.SRON(wb_)),
         val("")});
}

void Snapshot::inflows() {
    const Boundaries& b = m_.bnd;
    const Grid& g = m_.grid;
    const Text<2>& deg = m_.out.TEMP_UNIT;
    // Both headings are written even when no branch of the waterbody has an upstream inflow.
    put("(1X,A/3X,A)", {val("Inflows"), val("Upstream inflows")});
    for (std::int32_t br = first_br_; br <= last_br_; ++br) {
        if (!g.UP_FLOW_BOUNDARY(br)) continue;
        put("(5X,'Branch ',I0/5X,'  Layer       [KQIN] = ',I0,'-',I0/5X,'  Inflow       [QIN] "
            "=',F8.2,' m^3/sec'/5X,'  Temperature  [TIN] =',F8.2,1X,A)",
            {val(br), val(b.KQIN_TOP(br)), val(b.KQIN_BOTTOM(br)), val(b.QIN(br)), val(b.TIN(br)),
             val(deg)});
    }
    for (std::int32_t br = first_br_; br <= last_br_; ++br) {
        if (!b.DIST_TRIB_ON(br)) continue;
        // The heading is inside the loop, so it is repeated for each branch that has a distributed
        // tributary.
        put("(/3X,'Distributed Tributaries')");
        put("(5X,'Branch ',I0/5X,'  Inflow      [QDTR] =',F8.2,' m^3/sec'/5X,'  Temperature "
            "[TDTR] =',F8.2,1X,A)",
            {val(br), val(b.QDTR(br)), val(b.TDTR(br)), val(deg)});
    }
}

void Snapshot::tributaries() {
    if (!m_.opt.TRIBUTARIES_ON) return;
    const Boundaries& b = m_.bnd;
    // Every inflow point of the pass, of the whole model.
    const std::int32_t n = std::clamp(b.NINFLOW_ACTIVE, 0, m_.dim.NINFLOWPOINTS);
    // Eleven points fit on the first line and the rest continue from column 25: 13 points give
    // lines of 11 and 2. The leading colon ends the layout when there are no items, so the label
    // is left out with them.
    put("(:/3X,'Tributaries'/5X,'Segment     [ITR] =',11I8:/(T25,11I8))",
        {run_of(b.ITR.view(), n, 1, 1)});
    ItemList layers(m_);
    for (std::int32_t j = 1; j <= n; ++j) {
        // Each point adds two items, top and low layer, to match the I3,'-',I3 pairs. The list
        // therefore needs room for 2n items.
        layers.add(cref(b.TRIB_LAYER_TOP(j)));
        layers.add(cref(b.TRIB_LAYER_LOW(j)));
    }
    put("(:5X,'Layer      [KTWB] = ',11(I3,'-',I3,2X):/(T25,11(I0,'-',I0)))", layers.items());
    // The first eleven values show two decimals, those on continuation lines one.
    put("(:5X,'Inflow      [QTR] =',11F8.2:/(T25,11F8.1))", {run_of(b.QTR.view(), n, 1, 1)});
    put("(:5X,'Temperature [TTR] =',11F8.2:/(T25,11F8.1))", {run_of(b.TTR.view(), n, 1, 1)});
}

void Snapshot::outflows() {
    const Grid& g = m_.grid;
    const Boundaries& b = m_.bnd;
    const HydraulicElements& e = m_.elem;
    const std::int32_t kt = g.KTWB(wb_);
    put("(/1X,'Outflows')");
    for (std::int32_t br = first_br_; br <= last_br_; ++br) {
        if (!g.DOWN_FLOW_BOUNDARY(br)) continue;
        // QSTR exists once the structure arrays are allocated.
        const std::int32_t nstr =
            br <= e.QSTR.extent(2) ? std::clamp(e.NSTR_ACTIVE(br), 0, e.QSTR.extent(1)) : 0;
        // The branch number is an item of its own, so the line appears even with no structure to
        // list.
        put("(3X,'Structure outflows [QSTR]'/3X,'  Branch ',I0,' = ',11F8.2:/(T16,11F8.2))",
            {val(br), run_of(e.QSTR.view(), nstr, 1, 1, br)});
        // The bottom layer of the branch's last segment is capped at NLAYER, which keeps the QOUT
        // run below inside the grid.
        const std::int32_t kb = std::min(g.BOTTOM_LAYER(g.BR_LAST_SEG(br)), m_.dim.NLAYER);
        ItemList layers(m_);
        // The total goes in ahead of the layer numbers because one layout prints both. With kt 5
        // and kb 9 the list holds six items: the total, then 5 to 9.
        layers.add(cref(b.QOUT_TOTAL(br)));
        add_layers(layers, kt, kb);
        put("(:/3X,'Total outflow [QOUT] =',F8.2,' m^3/s'/5X,'Outlets'/5X,'  Layer             "
            "[KOUT] =',12I7:/(33X,12I7))",
            layers.items());
        // The count kb - kt + 1 matches the layer numbers just written, so each outflow stands
        // under its layer: five values for layers 5 to 9.
        put("(:7X,'Outflow (m^3/sec) [QOUT] =',12F7.2:/(33X,12F7.2))",
            {run_of(b.QOUT.view(), kb - kt + 1, 1, kt, br)});
    }
}

void Snapshot::withdrawals() {
    if (!m_.opt.WITHDRAWALS_ON) return;
    const Boundaries& b = m_.bnd;
    const Grid& g = m_.grid;
    // As with the tributaries, this covers the points of the whole model and not just those of
    // waterbody wb_.
    const std::int32_t n = std::clamp(b.NOUTFLOW_ACTIVE, 0, m_.dim.NOUTFLOWPOINTS);
    for (std::int32_t j = 1; j <= n; ++j) {
        // The segment shown is the first active one when the point lies
        // upstream of its branch's current upstream segment.
        const std::int32_t br = b.WD_BRANCH(j);
        // With IWD 4 and a current upstream segment of 7 the record shows 7. A branch number
        // outside the model has no upstream segment to compare with, and IWD is shown as it is.
        const std::int32_t seg =
            br >= 1 && br <= m_.dim.NBRANCH ? std::max(b.IWD(j), g.CUS(br)) : b.IWD(j);
        put("(:5X,'Withdrawals'/5X,'  Segment            [IWD] =',I7/5X,'  Outflow (m^3/sec)  "
            "[QWD] =',F7.2)",
            {val(seg), val(b.QWD(j))});
        if (b.QWD(j) != 0.0) {
            // The zone is clipped to layers 1 to NLAYER before it is used as an index. A zone of 0
            // to 30 in a grid of 25 layers lists layers 1 to 25, with 25 flows starting at layer
            // 1.
            const std::int32_t top = std::max(b.WD_ZONE_TOP(j), 1);
            const std::int32_t bottom = std::min(b.WD_ZONE_BOTTOM(j), m_.dim.NLAYER);
            ItemList layers(m_);
            add_layers(layers, top, bottom);
            put("(5X,'  Layer              [KWD] =',12I7/(33X,12I7))", layers.items());
            put("(:5X,'  Outflow (m^3/sec)  [QSW] =',12F7.2/(33X,12F7.2))",
                {run_of(b.QSW.view(), bottom - top + 1, 1, top, j)});
        } else {
            // A withdrawal of zero has no zone to list: the layer label stands without numbers,
            // and the single flow printed is QWD, which is 0 here.
            put("(5X,'  Layer              [KWD] =',12I7/(33X,12I7))");
            put("(:5X,'  Outflow (m^3/sec)  [QSW] =',12F7.2/(33X,12F7.2))", {val(b.QWD(j))});
        }
    }
}

// One block of concentrations: the number of the branch or tributary, then
// for each listed constituent its name (18 characters), value and unit.
void Snapshot::concentrations(std::string_view layout, std::int32_t number, std::int32_t count,
                              const View<std::int32_t, 1>& list, const View<double, 1>& values) {
    const Constituents& c = m_.con;
    ItemList items(m_);
    items.add(val(number));
    // The count is limited to the length of the list, so a count that is too large reads no entry
    // past its end.
    const std::int32_t n = std::min(count, list.extent(1));
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t jc = list(k);
        // A number outside the constituent table is skipped without a message, and the remaining
        // entries close up.
        if (jc < 1 || jc > m_.dim.NCONSTITUENT) continue;
        // Exactly 18 characters are taken, so the stored name must be at least that long. After
        // the 5 blanks of the layout they fill columns 6 to 23, just short of the '=' in column
        // 25.
        items.add(val(std::string_view(c.CONST_SHORT_NAME(jc).data(), 18)));
        items.add(cref(values(jc)));
        items.add(val(c.CONST_UNIT(jc)));
    }
    // The list holds one number and then three items for each constituent, so ten constituents
    // need room for 31. The inner group of the layout repeats once per constituent.
    put(layout, items.items());
}

void Snapshot::inflow_concentrations() {
    if (!m_.opt.CONSTITUENTS_ON) return;
    Boundaries& b = m_.bnd;
    const Grid& g = m_.grid;
    // The '1' in the first column is the Fortran carriage control for a new page.
    put("(/'1',A)", {val("Constituent Inflow Concentrations")});
    for (std::int32_t br = first_br_; br <= last_br_; ++br)
        if (g.UP_FLOW_BOUNDARY(br) && b.CIN_COUNT(br) > 0)
            concentrations("(3X,'Branch ',I0,' [CIN]'/(5X,A,T25,'=',F9.3,1X,A))", br,
                           b.CIN_COUNT(br), b.CIN_LIST.slice(br), b.CIN.slice(br));
    // Tributaries are listed for the whole model, whereas the loops before and after keep to the
    // branches of this waterbody.
    for (std::int32_t j = 1; j <= m_.dim.NTRIBUTARY; ++j)
        if (b.CTR_COUNT(j) > 0)
            concentrations("(3X,'Tributary ',I0,' [CTR]'/(5X,A,T25,'=',F9.3,1X,A))", j,
                           b.CTR_COUNT(j), b.CTR_LIST.slice(j), b.CTR.slice(j));
    for (std::int32_t br = first_br_; br <= last_br_; ++br)
        if (b.DIST_TRIB_ON(br) && b.CDT_COUNT(br) > 0)
            concentrations("(3X,'Distributed tributary ',I0,' [CDT]'/(5X,A,T25,'=',F9.3,1X,A))",
                           br, b.CDT_COUNT(br), b.CDT_LIST.slice(br), b.CDT.slice(br));
}

void Snapshot::surface_terms() {
    const Options& o = m_.opt;
    const bool evaporation = o.EVAPORATION_ON(wb_), precipitation = o.PRECIPITATION_ON(wb_);
    if (!evaporation && !precipitation) return;
    const Boundaries& b = m_.bnd;
    put("(/'Surface calculations')");
    // EV and PR are kept per segment; the record shows, for each branch, the
    // entry with the branch's number.
    const auto per_branch = [&](const Array<double, 1>& a, std::int32_t br) {
        // A branch number beyond the end of the array gives 0, so the branch still gets its line.
        return br <= a.extent(1) ? a(br) : 0.0;
    };
    // One work list at a time: they share SNAPSHOT_ITEMS.
    if (evaporation) {
        {
            ItemList rate(m_);
            for (std::int32_t br = first_br_; br <= last_br_; ++br) {
                rate.add(val(br));
                rate.add(val(per_branch(b.EV, br)));
            }
            put("(3X,'Evaporation rate [EV]'/(:3X,'  Branch ',I0,' =',F0.4,' m/s'))",
                rate.items());
        }
        ItemList volume(m_);
        for (std::int32_t br = first_br_; br <= last_br_; ++br) {
            volume.add(val(br));
            // Printed positive: the cumulative volume is kept negative.
            volume.add(val(0.0 - m_.bal.VOLEV(br)));
        }
        put("(3X,'Cumulative evaporation [VOLEV]'/(:3X,'  Branch ',I0,' = ',F0.2,' m^3'))",
            volume.items());
    }
    if (precipitation) {
        ItemList pairs(m_);
        for (std::int32_t br = first_br_; br <= last_br_; ++br) {
            pairs.add(val(br));
            pairs.add(val(per_branch(b.PR, br)));
        }
        // The slash inside the repeated group ends the line after each branch, which leaves a
        // blank line between branches.
        put("(3X,'Precipitation [PR]'/(3X,'  Branch ',I0,' =',F8.2/))", pairs.items());
    }
}

void Snapshot::head_boundaries() {
    const Grid& g = m_.grid;
    if (!g.WB_EXTERNAL_HEAD(wb_)) return;
    const Boundaries& b = m_.bnd;
    put("(/1X,'External head boundary elevations'/)");
    for (std::int32_t br = first_br_; br <= last_br_; ++br) {
        // The two tests are independent: a branch with external heads at both ends gets two
        // records, one with neither gets none.
        if (g.UP_HEAD_EXTERNAL(br))
            put("(3X,'Branch ',I0/5X,'Upstream elevation   [ELUH] =',F8.3,' m')",
                {val(br), val(b.ELUH(br))});
        if (g.DOWN_HEAD_EXTERNAL(br))
            put("(3X,'Branch ',I0/5X,'Downstream elevation [ELDH] =',F8.3,' m')",
                {val(br), val(b.ELDH(br))});
    }
}

void Snapshot::water_balance() {
    if (!m_.opt.VOLUME_BALANCE_ON(wb_)) return;
    const Balances& v = m_.bal;
    put("(/'Water Balance')");
    // The waterbody's percentage is read from PERCENT_VOLUME_ERROR, while those of the branches
    // are worked out below from their own volumes.
    put("(3X,'Waterbody ',I0/3X,'  Spatial change  [VOLSR]  = ',E15.8,' m^3'/3X,'  Temporal "
        "change [VOLTR]  = ',E15.8,' m^3'/3X,'  Volume error             = ',E15.8,' m^3'/3X,'  "
        "Percent error            = ',E15.8,' %')",
        {val(wb_), val(v.VOLSR(wb_)), val(v.VOLTR(wb_)), val(v.VOLTR(wb_) - v.VOLSR(wb_)),
         val(v.PERCENT_VOLUME_ERROR(wb_))});
    for (std::int32_t br = first_br_; br <= last_br_; ++br) {
        // Temporal minus spatial, so a positive error means that the change summed over time is
        // the larger. With VOLSBR 2000 and VOLTBR 2010 the error is 10, or 0.5 % of the spatial
        // change.
        const double error = v.VOLTBR(br) - v.VOLSBR(br);
        put("(3X,'Branch ',I0/3X,'  Spatial change  [VOLSBR] = ',E15.8,' m^3'/3X,'  Temporal "
            "change [VOLTBR] = ',E15.8,' m^3'/3X,'  Volume error             = ',E15.8,' "
            "m^3'/3X,'  Percent error            = ',E15.8,' %')",
            {val(br), val(v.VOLSBR(br)), val(v.VOLTBR(br)), val(error),
             val(percent(error, v.VOLSBR(br)))});
    }
}

void Snapshot::energy_balance() {
    if (!m_.opt.ENERGY_BALANCE_ON(wb_)) return;
    const Balances& v = m_.bal;
    constexpr double kj = 4184.0;
    put("(/1X,'Energy Balance'/)");
    // Here the error is spatial minus temporal, the reverse of the water and mass balances. With
    // ESR 200 and ETR 198 the difference is 2, printed as 8368 after the factor of 4184, and the
    // percentage is 1.
    const double esr = v.ESR(wb_), etr = v.ETR(wb_);
    put("(3X,'Waterbody ',I0/3X,'  Spatially integrated energy   [ESR] = ',E15.8,' kJ'/3X,'  "
        "Temporally integrated energy  [ETR] = ',E15.8,' kJ'/3X,'  Energy error                 "
        "       = ',E15.8,' kJ'/3X,'  Percent error                       = ',E15.8,' %')",
        {val(wb_), val(esr * kj), val(etr * kj), val((esr - etr) * kj),
         val(percent(esr - etr, esr))});
    for (std::int32_t br = first_br_; br <= last_br_; ++br) {
        const double esbr = v.ESBR(br), etbr = v.ETBR(br);
        put("(3X,'Branch ',I0)", {val(br)});
        put("(3X,'  Spatially integrated energy  [ESBR] = ',E15.8,' kJ'/3X,'  Temporally "
            "integrated energy [ETBR] = ',E15.8,' kJ'/3X,'  Energy error                        "
            "= ',E15.8,' kJ'/3X,'  Percent error                       = ',E15.8,' %')",
            {val(esbr * kj), val(etbr * kj), val((esbr - etbr) * kj),
             val(percent(esbr - etbr, esbr))});
    }
}

void Snapshot::mass_balance() {
    if (!m_.opt.MASS_BALANCE_ON(wb_)) return;
    const Balances& v = m_.bal;
    const Constituents& c = m_.con;
    put("(/1X,'Mass Balance'/)");
    for (std::int32_t br = first_br_; br <= last_br_; ++br) {
        put("(3X,'Branch ',I0)", {val(br)});
        for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
            // n counts the active constituents, and ACTIVE_INDEX turns it into the constituent
            // number by which the sums, names and units are stored.
            const std::int32_t jc = c.ACTIVE_INDEX(n);
            const double s = v.CMBRS(jc, br), t = v.CMBRT(jc, br);
            // A spatial sum of 0 gives 0 % instead of a division by zero. For sums of ordinary
            // size the added 1.0e-20 has no effect: s 50 and t 51 give 2 %.
            const double pct = s != 0.0 ? 100.0 * (t - s) / (s + 1.0e-20) : 0.0;
            put("(5X,A/5X,'  Spatially integrated mass  [CMBRS] = ',E15.8,1X,A/5X,'  "
                "Temporally integrated mass [CMBRT] = ',E15.8,1X,A/5X,'  Mass error              "
                "           = ',E15.8,1X,A/5X,'  Percent error                      = ',E15.8,' "
                "%')",
                {val(c.CONST_SHORT_NAME(jc)), val(s), val(c.CONST_MASS_TAG(jc)), val(t),
                 val(c.CONST_MASS_TAG(jc)), val(t - s), val(c.CONST_MASS_TAG(jc)), val(pct)});
        }
    }
}

void Snapshot::geometry() {
    const Grid& g = m_.grid;
    put("(/1X,A/3X,'Surface layer [KT] = ',I0/3X,'Elevation   [ELKT] =',F10.3,' m')",
        {val("Geometry"), val(g.KTWB(wb_)), val(g.ELKT(wb_))});
    ItemList pairs(m_);
    for (std::int32_t br = first_br_; br <= last_br_; ++br) {
        pairs.add(val(br));
        pairs.add(cref(g.CUS(br)));
    }
    // The list alternates branch and segment, so the repeated group takes two items and writes one
    // line for each branch.
    put("(/3X,'Current upstream segment [CUS]'/(3X,'  Branch ',I0,' = ',I0))", pairs.items());
}

void Snapshot::printer_before_pages() {
    // The first printer option that is on decides, in the order II, III, IV. With none on, no
    // control text is written and the pages follow as plain text.
    const Options& o = m_.opt;
    if (o.PRINTER_II)
        put("(A)", {val(printer::ControlText(printer::kPagesII, escape(m_)).view())});
    else if (o.PRINTER_III || o.PRINTER_IV)
        put("(A)", {val(printer::ControlText(printer::kPagesIIIandIV, escape(m_)).view())});
}

void Snapshot::printer_after_pages() {
    const Options& o = m_.opt;
    const char esc = escape(m_);
    if (o.PRINTER_II) {
        // Types II and IV get the same text here that open_snapshot_files sends, which puts the
        // printer back in its opening state.
        put("(A)", {val(printer::ControlText(printer::kOpenII, esc).view())});
    } else if (o.PRINTER_III) {
        // Two items for one (A): the second goes on a line of its own.
        const printer::ControlText first(printer::kAfterIIIFirst, esc);
        const printer::ControlText second(printer::kAfterIIISecond, esc);
        put("(A)", {val(first.view()), val(second.view())});
    } else if (o.PRINTER_IV) {
        put("(A)", {val(printer::ControlText(printer::kOpenIV, esc).view())});
    }
}

}  // namespace

void open_snapshot_files(FileUnits& units, const Model& m) {
    // Both checks run before the first open, so a control file that they refuse stops the run with
    // no snapshot file opened.
    check_snapshot_segments(m);
    check_hydro_code_layouts(m);
    const Options& o = m.opt;
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w) {
        if (!o.SNAPSHOT_ON(w)) continue;
        const std::int32_t unit = m.out.SNAPSHOT_UNIT(w);
        const std::string name = file_name(m.out.SNAPSHOT_FILE(w).view());
        // A restarted run adds to the existing file. The continue also skips the printer's opening
        // text, so it is not sent again in mid-file.
        if (m.run.RESTART_IN) {
            units.open(unit, name, OpenStatus::Append);
            continue;
        }
        units.open(unit, name, OpenStatus::Unknown);
        const char esc = escape(m);
        if (o.PRINTER_II)
            io::write(units, unit, "('+',A)",
                      {val(printer::ControlText(printer::kOpenII, esc).view())});
        else if (o.PRINTER_III)
            io::write(units, unit, "('+',A)",
                      {val(printer::ControlText(printer::kOpenIII, esc).view())});
        else if (o.PRINTER_IV)
            io::write(units, unit, "(A)",
                      {val(printer::ControlText(printer::kOpenIV, esc).view())});
    }
}

void snapshot_output_step(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    // CUR_BR is shared run state and may still point into another waterbody, so it is set to this
    // waterbody's first branch before the lists are formed.
    m.run.CUR_BR = m.grid.WB_FIRST_BRANCH(w);
    // The lists are formed on every call, whether or not a snapshot is due, and before the write
    // that may follow.
    form_snapshot_lists(m, w);
    if (output_due(m, DatedOutput::Snapshot, w)) write_dated_snapshot(m);
}

// The object lives for this one call and takes its waterbody from CUR_WB, which the caller must
// have set.
void write_dated_snapshot(Model& m) { Snapshot(m).write(); }

}  // namespace zv
