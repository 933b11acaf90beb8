// Opening of the time-varying input files and their first two records.
#include <algorithm>
#include <string>

#include "driver/core/file_units.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"
#include "driver/state/unit_numbers.h"
#include "inputs/input_series.h"
#include "inputs/input_series_records.h"
#include "inputs/input_series_storage.h"

namespace zv {

namespace {

using input_series::RecordNeed;

}  // namespace

// Sizes the buffers from m.dim, so the dimensions must be final before the call. It has to come
// before anything is stored in m.inputs: OPEN_INPUT_SERIES calls it ahead of setting the file
// switches, and the open functions then write units, days and values into these arrays.
void allocate_input_series_storage(Model& m) {
    const StorageExtents n(m.dim);
    InputSeriesStorage& s = m.inputs;
    StorageAllocator a;

    // Wind shelter and gates have a NEXT buffer but no OLD one: they are not interpolated, and the
    // values in force are held outside this storage.
    a(s.WIND_SHELTER_NEXT, "WIND_SHELTER_NEXT", n.NS);

    a(s.MET_UNIT, "MET_UNIT", n.NW);
    for (Array<double, 1>* x :
         {&s.MET_OLD_DAY, &s.MET_NEXT_DAY, &s.TAIR_OLD, &s.TDEW_OLD, &s.WIND_SPEED_OLD, &s.PHI_OLD,
          &s.CLOUD_OLD, &s.SRON_OLD, &s.TAIR_NEXT, &s.TDEW_NEXT, &s.WIND_SPEED_NEXT, &s.PHI_NEXT,
          &s.CLOUD_NEXT, &s.SRON_NEXT, &s.WB_SERIES_OLD_DAY, &s.WB_SERIES_NEXT_DAY,
          &s.WB_SERIES_OLD, &s.WB_SERIES_NEXT})
        a(*x, "meteorology and coefficient series buffers", n.NW);
    a(s.WB_SERIES_UNIT, "WB_SERIES_UNIT", n.NW);

    // One file serves all withdrawals, so the values are per withdrawal while the two record days
    // are the single numbers QWD_OLD_DAY and QWD_NEXT_DAY, reset further down.
    a(s.QWD_OLD, "QWD_OLD", n.NWD);
    a(s.QWD_NEXT, "QWD_NEXT", n.NWD);

    for (Array<std::int32_t, 1>* x : {&s.QTR_UNIT, &s.TTR_UNIT, &s.CTR_UNIT})
        a(*x, "tributary units", n.NTR);
    for (Array<double, 1>* x : {&s.QTR_OLD_DAY, &s.TTR_OLD_DAY, &s.CTR_OLD_DAY, &s.QTR_NEXT_DAY,
                                &s.TTR_NEXT_DAY, &s.CTR_NEXT_DAY, &s.QTR_OLD, &s.TTR_OLD,
                                &s.QTR_NEXT, &s.TTR_NEXT})
        a(*x, "tributary buffers", n.NTR);
    // The constituent is the first index and the tributary the second, the order in which
    // interpolate_listed addresses its arrays as (jc, column). The branch concentration buffers
    // below follow the same order.
    a(s.CTR_OLD, "CTR_OLD", n.NC, n.NTR);
    a(s.CTR_NEXT, "CTR_NEXT", n.NC, n.NTR);
    a(s.CTR_FILE_ON, "CTR_FILE_ON", n.NTR);

    for (Array<std::int32_t, 1>* x :
         {&s.QIN_UNIT, &s.TIN_UNIT, &s.CIN_UNIT, &s.QSTR_UNIT, &s.QPR_UNIT, &s.TPR_UNIT,
          &s.CPR_UNIT, &s.QDTR_UNIT, &s.TDTR_UNIT, &s.CDT_UNIT, &s.ELUH_UNIT, &s.TUH_UNIT,
          &s.CUH_UNIT, &s.ELDH_UNIT, &s.TDH_UNIT, &s.CDH_UNIT})
        a(*x, "branch series units", n.NB);
    // Precipitation has days for both records but values for the NEXT one alone, because
    // INTERPOLATE_INPUT_SERIES leaves it out and its rates hold as steps.
    for (Array<double, 1>* x :
         {&s.QIN_OLD_DAY, &s.TIN_OLD_DAY, &s.CIN_OLD_DAY, &s.QIN_NEXT_DAY, &s.TIN_NEXT_DAY,
          &s.CIN_NEXT_DAY, &s.QIN_OLD, &s.TIN_OLD, &s.QIN_NEXT, &s.TIN_NEXT, &s.QSTR_OLD_DAY,
          &s.QSTR_NEXT_DAY, &s.QPR_OLD_DAY, &s.TPR_OLD_DAY, &s.CPR_OLD_DAY, &s.QPR_NEXT_DAY,
          &s.TPR_NEXT_DAY, &s.CPR_NEXT_DAY, &s.QPR_NEXT, &s.TPR_NEXT, &s.QDTR_OLD_DAY,
          &s.TDTR_OLD_DAY, &s.CDT_OLD_DAY, &s.QDTR_NEXT_DAY, &s.TDTR_NEXT_DAY, &s.CDT_NEXT_DAY,
          &s.QDTR_OLD, &s.TDTR_OLD, &s.QDTR_NEXT, &s.TDTR_NEXT, &s.ELUH_OLD_DAY, &s.TUH_OLD_DAY,
          &s.CUH_OLD_DAY, &s.ELUH_NEXT_DAY, &s.TUH_NEXT_DAY, &s.CUH_NEXT_DAY, &s.ELUH_OLD,
          &s.ELUH_NEXT, &s.ELDH_OLD_DAY, &s.TDH_OLD_DAY, &s.CDH_OLD_DAY, &s.ELDH_NEXT_DAY,
          &s.TDH_NEXT_DAY, &s.CDH_NEXT_DAY, &s.ELDH_OLD, &s.ELDH_NEXT})
        a(*x, "branch series buffers", n.NB);
    for (Array<double, 2>* x : {&s.CIN_OLD, &s.CIN_NEXT, &s.CPR_NEXT, &s.CDT_OLD, &s.CDT_NEXT})
        a(*x, "branch concentration buffers", n.NC, n.NB);
    for (Array<bool, 1>* x : {&s.CIN_FILE_ON, &s.CPR_FILE_ON, &s.CDT_FILE_ON})
        a(*x, "concentration file switches", n.NB);
    a(s.QSTR_OLD, "QSTR_OLD", n.NST, n.NB);
    a(s.QSTR_NEXT, "QSTR_NEXT", n.NST, n.NB);
    for (Array<double, 2>* x : {&s.TUH_OLD, &s.TUH_NEXT, &s.TDH_OLD, &s.TDH_NEXT})
        a(*x, "head temperature buffers", n.NL, n.NB);
    for (Array<double, 3>* x : {&s.CUH_OLD, &s.CUH_NEXT, &s.CDH_OLD, &s.CDH_NEXT})
        a(*x, "head concentration buffers", n.NL, n.NC, n.NB);

    a(s.GATE_NEXT, "GATE_NEXT", n.NG);
    a(s.AGE_CONSTITUENT, "AGE_CONSTITUENT", n.NC);
    a(s.RECORD_VALUES, "RECORD_VALUES", n.NC);

    // These are plain numbers, which the allocator calls above do not reach, so they are reset by
    // hand.
    s.WIND_SHELTER_NEXT_DAY = 0.0;
    s.QWD_OLD_DAY = s.QWD_NEXT_DAY = 0.0;
    s.GATE_NEXT_DAY = 0.0;
    // One ratio is shared by inflows, tributaries, distributed tributaries and heads. The
    // interpolation recomputes it just before use where a concentration file is open; for the
    // listed series without a file the count passed is 0, so a ratio left over from another series
    // has no effect.
    s.CONC_RATIO = 0.0;
    s.line.reserve(1024);
    // Set last, so an allocation that throws leaves the flag as it was.
    s.allocated = true;
}

namespace {

// Left-justified, the short name is "AGE".
bool is_age(const Text<8>& short_name) {
    // The view is trimmed at both ends without copying the text: "  AGE " matches, "age" does not.
    // The test for empty comes first in each loop, so an all-blank name ends as an empty view
    // instead of reading past its end.
    std::string_view v = short_name.view();
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v == "AGE";
}

// The units of the files, in opening order, from NEXT_UNIT on.
class UnitCounter {
public:
    // The start number is taken by value, so m.out.NEXT_UNIT does not move while units are handed
    // out here.
    explicit UnitCounter(std::int32_t first) : next_(first) {}
    std::int32_t take() { return next_free_unit(next_); }

private:
    // The open functions take the counter by reference so that they all draw from one sequence.
    // Changing the order of the opens, or skipping one, can change the unit numbers of the files
    // after it.
    std::int32_t next_;
};

// The one way by which the files here are opened: the 72-character name field goes through
// file_name first.
void open_file(Model& m, std::int32_t unit, const Text<72>& name) {
    input_series::open_series_file(m, unit, file_name(name.view()));
}

// Works in three steps that the other series repeat: read the first record into NEXT, put it in
// force, then read the second record over it. Here the values go straight to m.bnd, with no OLD
// copy.
void open_wind_shelter(Model& m, UnitCounter& units) {
    InputSeriesStorage& s = m.inputs;
    s.WIND_SHELTER_UNIT = units.take();
    open_file(m, s.WIND_SHELTER_UNIT, m.bnd.WIND_SHELTER_FILE);
    input_series::read_wind_shelter_record(m, RecordNeed::First);
    // Copies the whole array, so m.bnd.WIND_SHELTER must be at least as long as WIND_SHELTER_NEXT.
    // It has to stand before the second read, which reuses the same buffer.
    std::copy(s.WIND_SHELTER_NEXT.begin(), s.WIND_SHELTER_NEXT.end(), m.bnd.WIND_SHELTER.begin());
    input_series::read_wind_shelter_record(m, RecordNeed::Second);
}

// The shading table: one line of 29 values per segment, read in one pass;
// the file is closed after it.
void read_shading_table(Model& m, UnitCounter& units) {
    HeatExchange& h = m.heat;
    const std::int32_t unit = units.take();
    open_file(m, unit, m.bnd.SHADE_FILE);
    // Distance in memory between two angles of one segment, as the segment is the first index and
    // varies fastest. With 50 segments, the angles of segment 3 lie at offsets 2, 52, 102 and so
    // on. This holds as long as the first extent of TOPO_ANGLE is NSEGMENT.
    const auto ns = static_cast<std::ptrdiff_t>(m.dim.NSEGMENT);
    // The i-th read fills segment i, so the lines must stand in segment order. Eleven single
    // values surround the run of angles, which therefore has to be 18 long to make up the 29 of a
    // line.
    for (std::int32_t i = 1; i <= m.dim.NSEGMENT; ++i) {
        io::read(m.units, unit, input_series::kShadeLine,
                 {io::ref(h.SHADE_GIVEN(i)), io::ref(h.TREE_TOP_LEFT(i)),
                  io::ref(h.TREE_TOP_RIGHT(i)), io::ref(h.TREE_DISTANCE_LEFT(i)),
                  io::ref(h.TREE_DISTANCE_RIGHT(i)), io::ref(h.DENSITY_LEFT_WINDOW(i)),
                  io::ref(h.DENSITY_LEFT_OTHER(i)), io::ref(h.DENSITY_RIGHT_WINDOW(i)),
                  io::ref(h.DENSITY_RIGHT_OTHER(i)),
                  io::ref_run(h.TOPO_ANGLE(i, 1), NTOPO_ANGLES, ns),
                  io::ref(h.WINDOW_START_DAY(i)), io::ref(h.WINDOW_END_DAY(i))});
        // A negative value is copied as it is; the last loop of OPEN_INPUT_SERIES marks such a
        // segment as one with computed shade.
        h.SHADE(i) = h.SHADE_GIVEN(i);
    }
    m.units.close(unit);
}

// Leaves the first record both in OLD and in force, and the second in NEXT, which is the state
// that the interpolation expects. The coefficient series of the water body follows the same path
// if it is switched on.
void open_waterbody_series(Model& m, UnitCounter& units, std::int32_t jw) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;

    s.MET_UNIT(jw) = units.take();
    open_file(m, s.MET_UNIT(jw), b.METEOROLOGY_FILE(jw));
    input_series::read_meteorology_record(m, jw, RecordNeed::First);
    // The day must be saved before the second read replaces it. With records on days 1 and 5,
    // OLD_DAY is 1 and NEXT_DAY is 5, so day 2 gets the ratio (5 - 2) / (5 - 1) = 0.75. Saved
    // after that read, both days would be 5 and the ratio would stay at 1.
    s.MET_OLD_DAY(jw) = s.MET_NEXT_DAY(jw);
    // Chained assignments run from right to left: NEXT goes to OLD and from there into force.
    // Without given solar radiation b.SRON is left untouched, as it is in the interpolation.
    if (m.opt.SRO_GIVEN(jw)) b.SRON(jw) = s.SRON_OLD(jw) = s.SRON_NEXT(jw);
    b.TAIR(jw) = s.TAIR_OLD(jw) = s.TAIR_NEXT(jw);
    b.TDEW(jw) = s.TDEW_OLD(jw) = s.TDEW_NEXT(jw);
    b.WIND_SPEED(jw) = s.WIND_SPEED_OLD(jw) = s.WIND_SPEED_NEXT(jw);
    b.PHI(jw) = s.PHI_OLD(jw) = s.PHI_NEXT(jw);
    b.CLOUD(jw) = s.CLOUD_OLD(jw) = s.CLOUD_NEXT(jw);
    input_series::read_meteorology_record(m, jw, RecordNeed::Second);

    if (m.opt.WB_SERIES_ON(jw)) {
        // A unit is drawn just for a series that is switched on, and kept in a local name for the
        // two reads below.
        const std::int32_t unit = s.WB_SERIES_UNIT(jw) = units.take();
        open_file(m, unit, b.WB_SERIES_FILE(jw));
        input_series::read_one_value(m, unit, RecordNeed::First, s.WB_SERIES_NEXT_DAY(jw),
                                     s.WB_SERIES_NEXT(jw));
        s.WB_SERIES_OLD_DAY(jw) = s.WB_SERIES_NEXT_DAY(jw);
        // The first record replaces the coefficient at once, even if interpolation is off for this
        // water body.
        m.kin.EXT_WATER(jw) = s.WB_SERIES_OLD(jw) = s.WB_SERIES_NEXT(jw);
        input_series::read_one_value(m, unit, RecordNeed::Second, s.WB_SERIES_NEXT_DAY(jw),
                                     s.WB_SERIES_NEXT(jw));
    }
}

void open_withdrawals(Model& m, UnitCounter& units) {
    InputSeriesStorage& s = m.inputs;
    s.QWD_UNIT = units.take();
    open_file(m, s.QWD_UNIT, m.bnd.QWD_FILE);
    input_series::read_withdrawal_record(m, RecordNeed::First);
    s.QWD_OLD_DAY = s.QWD_NEXT_DAY;
    // All withdrawals get the first record, including those without interpolation, whose QWD the
    // interpolation then leaves alone.
    for (std::int32_t j = 1; j <= m.dim.NWITHDRAWAL; ++j)
        m.bnd.QWD(j) = s.QWD_OLD(j) = s.QWD_NEXT(j);
    input_series::read_withdrawal_record(m, RecordNeed::Second);
}

// Reads one record from each file of the tributary into NEXT. Flow, temperature and concentration
// each keep their own day, so their files need not share dates.
void read_tributary_records(Model& m, std::int32_t jt, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    input_series::read_one_value(m, s.QTR_UNIT(jt), need, s.QTR_NEXT_DAY(jt), s.QTR_NEXT(jt));
    input_series::read_temperature(m, s.TTR_UNIT(jt), need, s.TTR_NEXT_DAY(jt), s.TTR_NEXT(jt));
    // Without this test the read would use a unit that was never opened.
    if (s.CTR_FILE_ON(jt))
        input_series::read_concentrations(m, s.CTR_UNIT(jt), need, s.CTR_NEXT_DAY(jt),
                                          s.CTR_NEXT.view(), m.bnd.CTR_LIST.view(),
                                          m.bnd.CTR_COUNT(jt), jt);
}

void open_tributaries(Model& m, UnitCounter& units) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    const std::int32_t nc = m.dim.NCONSTITUENT;
    // Three passes over the tributaries: open and read the first records, put them in force, read
    // the second ones. For any one tributary the second pass must come before the third, which
    // overwrites NEXT.
    for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt) {
        s.QTR_UNIT(jt) = units.take();
        open_file(m, s.QTR_UNIT(jt), b.QTR_FILE(jt));
        s.TTR_UNIT(jt) = units.take();
        open_file(m, s.TTR_UNIT(jt), b.TTR_FILE(jt));
        if (s.CTR_FILE_ON(jt)) {
            s.CTR_UNIT(jt) = units.take();
            open_file(m, s.CTR_UNIT(jt), b.CTR_FILE(jt));
        }
        read_tributary_records(m, jt, RecordNeed::First);
    }
    for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt) {
        s.QTR_OLD_DAY(jt) = s.QTR_NEXT_DAY(jt);
        s.TTR_OLD_DAY(jt) = s.TTR_NEXT_DAY(jt);
        if (s.CTR_FILE_ON(jt)) s.CTR_OLD_DAY(jt) = s.CTR_NEXT_DAY(jt);
        b.QTR(jt) = s.QTR_OLD(jt) = s.QTR_NEXT(jt);
        b.TTR(jt) = s.TTR_OLD(jt) = s.TTR_NEXT(jt);
        // Runs over all constituents, not just the listed ones. interpolate_listed later changes
        // the listed ones alone, so the others keep the value that they receive here from the
        // buffer.
        for (std::int32_t jc = 1; jc <= nc; ++jc) b.CTR(jc, jt) = s.CTR_OLD(jc, jt) = s.CTR_NEXT(jc, jt);
    }
    for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt)
        read_tributary_records(m, jt, RecordNeed::Second);
}

// The inflow counterpart of read_tributary_records, called once for the first record and once for
// the second; need tells the readers which of the two it is.
void read_inflow_records(Model& m, std::int32_t jb, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    input_series::read_one_value(m, s.QIN_UNIT(jb), need, s.QIN_NEXT_DAY(jb), s.QIN_NEXT(jb));
    input_series::read_temperature(m, s.TIN_UNIT(jb), need, s.TIN_NEXT_DAY(jb), s.TIN_NEXT(jb));
    if (s.CIN_FILE_ON(jb))
        input_series::read_concentrations(m, s.CIN_UNIT(jb), need, s.CIN_NEXT_DAY(jb),
                                          s.CIN_NEXT.view(), m.bnd.CIN_LIST.view(),
                                          m.bnd.CIN_COUNT(jb), jb);
}

void open_inflow(Model& m, UnitCounter& units, std::int32_t jb) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    // A branch whose upstream flow comes from inside the model has no inflow files: no units are
    // drawn and both reads are skipped, but the values below are still set. The interpolation
    // applies the same test.
    const bool from_files = !m.grid.UP_INTERNAL_FLOW(jb);
    if (from_files) {
        s.QIN_UNIT(jb) = units.take();
        open_file(m, s.QIN_UNIT(jb), b.QIN_FILE(jb));
        s.TIN_UNIT(jb) = units.take();
        open_file(m, s.TIN_UNIT(jb), b.TIN_FILE(jb));
        if (s.CIN_FILE_ON(jb)) {
            s.CIN_UNIT(jb) = units.take();
            open_file(m, s.CIN_UNIT(jb), b.CIN_FILE(jb));
        }
        read_inflow_records(m, jb, RecordNeed::First);
        s.QIN_OLD_DAY(jb) = s.QIN_NEXT_DAY(jb);
        s.TIN_OLD_DAY(jb) = s.TIN_NEXT_DAY(jb);
        if (s.CIN_FILE_ON(jb)) s.CIN_OLD_DAY(jb) = s.CIN_NEXT_DAY(jb);
    }
    // A branch fed by the model itself starts with the zeros of the buffers.
    b.QIN(jb) = b.QIN_INPUT(jb) = s.QIN_OLD(jb) = s.QIN_NEXT(jb);
    // The interpolation writes TIN_INPUT and not TIN, and likewise for flow and concentration. The
    // arrays without the suffix therefore need their starting values here as well.
    b.TIN(jb) = b.TIN_INPUT(jb) = s.TIN_OLD(jb) = s.TIN_NEXT(jb);
    for (std::int32_t jc = 1; jc <= m.dim.NCONSTITUENT; ++jc)
        b.CIN(jc, jb) = b.CIN_INPUT(jc, jb) = s.CIN_OLD(jc, jb) = s.CIN_NEXT(jc, jb);
    // Comes after the copies above, since it overwrites NEXT, and needs the units opened under the
    // same condition.
    if (from_files) read_inflow_records(m, jb, RecordNeed::Second);
}

void open_structures(Model& m, UnitCounter& units, std::int32_t jb) {
    InputSeriesStorage& s = m.inputs;
    s.QSTR_UNIT(jb) = units.take();
    open_file(m, s.QSTR_UNIT(jb), m.bnd.QSTR_FILE(jb));
    input_series::read_structure_record(m, jb, RecordNeed::First);
    s.QSTR_OLD_DAY(jb) = s.QSTR_NEXT_DAY(jb);
    // Goes up to NSTRUCTURE, the extent shared by all branches, so entries past this branch's own
    // structure count are set too, from whatever the buffer holds. The interpolation stops at
    // BR_STR_COUNT.
    for (std::int32_t js = 1; js <= m.dim.NSTRUCTURE; ++js)
        m.elem.QSTR(js, jb) = s.QSTR_OLD(js, jb) = s.QSTR_NEXT(js, jb);
    input_series::read_structure_record(m, jb, RecordNeed::Second);
}

// Reads rain flow, temperature and, if its file is open, concentrations into NEXT, each with its
// own day.
void read_precipitation_records(Model& m, std::int32_t jb, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    input_series::read_one_value(m, s.QPR_UNIT(jb), need, s.QPR_NEXT_DAY(jb), s.QPR_NEXT(jb));
    input_series::read_temperature(m, s.TPR_UNIT(jb), need, s.TPR_NEXT_DAY(jb), s.TPR_NEXT(jb));
    if (s.CPR_FILE_ON(jb))
        input_series::read_concentrations(m, s.CPR_UNIT(jb), need, s.CPR_NEXT_DAY(jb),
                                          s.CPR_NEXT.view(), m.bnd.CPR_LIST.view(),
                                          m.bnd.CPR_COUNT(jb), jb);
}

void open_precipitation(Model& m, UnitCounter& units, std::int32_t jb) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    s.QPR_UNIT(jb) = units.take();
    open_file(m, s.QPR_UNIT(jb), b.PR_FILE(jb));
    s.TPR_UNIT(jb) = units.take();
    open_file(m, s.TPR_UNIT(jb), b.PR_T_FILE(jb));
    if (s.CPR_FILE_ON(jb)) {
        s.CPR_UNIT(jb) = units.take();
        open_file(m, s.CPR_UNIT(jb), b.PR_C_FILE(jb));
    }
    read_precipitation_records(m, jb, RecordNeed::First);
    s.QPR_OLD_DAY(jb) = s.QPR_NEXT_DAY(jb);
    s.TPR_OLD_DAY(jb) = s.TPR_NEXT_DAY(jb);
    if (s.CPR_FILE_ON(jb)) s.CPR_OLD_DAY(jb) = s.CPR_NEXT_DAY(jb);
    // The first record goes directly into force with no OLD copy. Nothing blends it with the
    // second record, which waits in NEXT.
    b.QPR(jb) = s.QPR_NEXT(jb);
    b.TPR(jb) = s.TPR_NEXT(jb);
    for (std::int32_t jc = 1; jc <= m.dim.NCONSTITUENT; ++jc) b.CPR(jc, jb) = s.CPR_NEXT(jc, jb);
    read_precipitation_records(m, jb, RecordNeed::Second);
}

void read_distributed_records(Model& m, std::int32_t jb, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    input_series::read_one_value(m, s.QDTR_UNIT(jb), need, s.QDTR_NEXT_DAY(jb), s.QDTR_NEXT(jb));
    input_series::read_temperature(m, s.TDTR_UNIT(jb), need, s.TDTR_NEXT_DAY(jb), s.TDTR_NEXT(jb));
    if (s.CDT_FILE_ON(jb))
        input_series::read_concentrations(m, s.CDT_UNIT(jb), need, s.CDT_NEXT_DAY(jb),
                                          s.CDT_NEXT.view(), m.bnd.CDT_LIST.view(),
                                          m.bnd.CDT_COUNT(jb), jb);
}

// Same sequence as the inflow, but the values in force are the arrays that the interpolation
// itself writes, so there is no separate _INPUT copy to fill.
void open_distributed_tributary(Model& m, UnitCounter& units, std::int32_t jb) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    s.QDTR_UNIT(jb) = units.take();
    open_file(m, s.QDTR_UNIT(jb), b.QDTR_FILE(jb));
    s.TDTR_UNIT(jb) = units.take();
    open_file(m, s.TDTR_UNIT(jb), b.TDTR_FILE(jb));
    if (s.CDT_FILE_ON(jb)) {
        s.CDT_UNIT(jb) = units.take();
        open_file(m, s.CDT_UNIT(jb), b.CDT_FILE(jb));
    }
    read_distributed_records(m, jb, RecordNeed::First);
    s.QDTR_OLD_DAY(jb) = s.QDTR_NEXT_DAY(jb);
    s.TDTR_OLD_DAY(jb) = s.TDTR_NEXT_DAY(jb);
    if (s.CDT_FILE_ON(jb)) s.CDT_OLD_DAY(jb) = s.CDT_NEXT_DAY(jb);
    b.QDTR(jb) = s.QDTR_OLD(jb) = s.QDTR_NEXT(jb);
    b.TDTR(jb) = s.TDTR_OLD(jb) = s.TDTR_NEXT(jb);
    // As for the tributaries, constituents missing from CDT_LIST keep the value set here.
    for (std::int32_t jc = 1; jc <= m.dim.NCONSTITUENT; ++jc)
        b.CDT(jc, jb) = s.CDT_OLD(jc, jb) = s.CDT_NEXT(jc, jb);
    read_distributed_records(m, jb, RecordNeed::Second);
}

// One external head (upstream or downstream) of a branch: its elevation,
// temperature-profile and, with constituents, concentration-profile files.
struct HeadSeries {
    // The members are references and views into the model's arrays, so assigning through them
    // changes m.inputs and m.bnd directly. An object must not be used after those arrays are
    // reallocated.
    const Text<72>& elevation_file;
    const Text<72>& temperature_file;
    const Text<72>& concentration_file;
    std::int32_t& el_unit;
    std::int32_t& t_unit;
    std::int32_t& c_unit;
    double& el_old_day;
    double& t_old_day;
    double& c_old_day;
    double& el_next_day;
    double& t_next_day;
    double& c_next_day;
    double& el_current;
    double& el_old;
    double& el_next;
    // The views span all branches, unlike the references, which are already bound to one; they
    // still need jb as their last index.
    View<double, 2> t_current, t_old, t_next;  // layer x branch
    View<double, 3> c_current, c_old, c_next;  // layer x constituent x branch
    std::int32_t kb;                           // bottom layer of the end segment
};

void read_head_records(Model& m, HeadSeries& h, std::int32_t jb, RecordNeed need) {
    input_series::read_one_value(m, h.el_unit, need, h.el_next_day, h.el_next);
    // Layers 2 to kb are read, which is kb - 1 values: kb = 12 gives 11, stored from t_next(2, jb)
    // on, one after the other because the layer is the first index. With kb = 1 the count is 0 and
    // a null pointer is passed, so no element is addressed.
    input_series::read_temperatures(m, h.t_unit, need, h.t_next_day,
                                    h.kb >= 2 ? &h.t_next(2, jb) : nullptr, h.kb - 1);
    // Head concentrations depend on the constituent switch alone, with no count per branch as in
    // the other series. open_head uses the same test to open the file.
    if (m.opt.CONSTITUENTS_ON)
        input_series::read_head_concentrations(m, h.c_unit, need, h.c_next_day, h.c_next, jb,
                                               h.kb);
}

// h is passed by value, but the copy refers to the same model elements, so the units, days and
// values stored through it remain after the return.
void open_head(Model& m, UnitCounter& units, HeadSeries h, std::int32_t jb) {
    h.el_unit = units.take();
    open_file(m, h.el_unit, h.elevation_file);
    h.t_unit = units.take();
    open_file(m, h.t_unit, h.temperature_file);
    if (m.opt.CONSTITUENTS_ON) {
        h.c_unit = units.take();
        open_file(m, h.c_unit, h.concentration_file);
    }
    read_head_records(m, h, jb, RecordNeed::First);
    h.el_old_day = h.el_next_day;
    h.t_old_day = h.t_next_day;
    if (m.opt.CONSTITUENTS_ON) h.c_old_day = h.c_next_day;
    h.el_current = h.el_old = h.el_next;
    // Covers the full column, not just the layers read. interpolate_head goes on to layer NLAYER -
    // 1, possibly below kb, and there it needs old and next values that agree.
    for (std::int32_t k = 1; k <= m.dim.NLAYER; ++k)
        h.t_current(k, jb) = h.t_old(k, jb) = h.t_next(k, jb);
    // Runs with constituents off as well, then simply passing on the buffer contents.
    // interpolate_head skips the age constituent, so that one keeps the value set here.
    for (std::int32_t jc = 1; jc <= m.dim.NCONSTITUENT; ++jc)
        for (std::int32_t k = 1; k <= m.dim.NLAYER; ++k)
            h.c_current(k, jc, jb) = h.c_old(k, jc, jb) = h.c_next(k, jc, jb);
    read_head_records(m, h, jb, RecordNeed::Second);
}

HeadSeries upstream_head(Model& m, std::int32_t jb) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    // The values are matched to the members by position. Many neighbours have the same type, so
    // two swapped entries would still compile and would mix up elevation, temperature and
    // concentration.
    return HeadSeries{b.ELUH_FILE(jb),       b.UP_HEAD_T_FILE(jb), b.UP_HEAD_C_FILE(jb),
                      s.ELUH_UNIT(jb),       s.TUH_UNIT(jb),       s.CUH_UNIT(jb),
                      s.ELUH_OLD_DAY(jb),    s.TUH_OLD_DAY(jb),    s.CUH_OLD_DAY(jb),
                      s.ELUH_NEXT_DAY(jb),   s.TUH_NEXT_DAY(jb),   s.CUH_NEXT_DAY(jb),
                      b.ELUH(jb),            s.ELUH_OLD(jb),       s.ELUH_NEXT(jb),
                      b.TUH.view(),          s.TUH_OLD.view(),     s.TUH_NEXT.view(),
                      b.CUH.view(),          s.CUH_OLD.view(),     s.CUH_NEXT.view(),
                      m.grid.BOTTOM_LAYER(m.grid.BR_FIRST_SEG(jb))};
}

HeadSeries downstream_head(Model& m, std::int32_t jb) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    // Same member order as in upstream_head, but the bottom layer is that of the branch's last
    // segment, where the downstream head applies.
    return HeadSeries{b.ELDH_FILE(jb),       b.DOWN_HEAD_T_FILE(jb), b.DOWN_HEAD_C_FILE(jb),
                      s.ELDH_UNIT(jb),       s.TDH_UNIT(jb),         s.CDH_UNIT(jb),
                      s.ELDH_OLD_DAY(jb),    s.TDH_OLD_DAY(jb),      s.CDH_OLD_DAY(jb),
                      s.ELDH_NEXT_DAY(jb),   s.TDH_NEXT_DAY(jb),     s.CDH_NEXT_DAY(jb),
                      b.ELDH(jb),            s.ELDH_OLD(jb),         s.ELDH_NEXT(jb),
                      b.TDH.view(),          s.TDH_OLD.view(),       s.TDH_NEXT.view(),
                      b.CDH.view(),          s.CDH_OLD.view(),       s.CDH_NEXT.view(),
                      m.grid.BOTTOM_LAYER(m.grid.BR_LAST_SEG(jb))};
}

// Each kind of series has its own condition, so a branch may open several or none. The order of
// the calls decides the order in which units are drawn.
void open_branch_series(Model& m, UnitCounter& units, std::int32_t jw, std::int32_t jb) {
    const Grid& g = m.grid;
    if (g.UP_FLOW_BOUNDARY(jb)) open_inflow(m, units, jb);
    // The structure count is tested as well, so a downstream flow boundary without structures
    // needs no file.
    if (g.DOWN_FLOW_BOUNDARY(jb) && m.elem.BR_STR_COUNT(jb) > 0) open_structures(m, units, jb);
    // The switch belongs to the water body, the files to the branch, which is why jw is needed
    // here.
    if (m.opt.PRECIPITATION_ON(jw)) open_precipitation(m, units, jb);
    if (m.bnd.DIST_TRIB_ON(jb)) open_distributed_tributary(m, units, jb);
    if (g.UP_HEAD_EXTERNAL(jb)) open_head(m, units, upstream_head(m, jb), jb);
    if (g.DOWN_HEAD_EXTERNAL(jb)) open_head(m, units, downstream_head(m, jb), jb);
}

void open_gates(Model& m, UnitCounter& units) {
    InputSeriesStorage& s = m.inputs;
    s.GATE_UNIT = units.take();
    open_file(m, s.GATE_UNIT, m.bnd.GATE_FILE);
    input_series::read_gate_record(m, RecordNeed::First);
    // Has to stand between the two reads: it passes on the first record before the second one
    // takes its place in the buffer.
    input_series::hand_over_gate_record(m);
    input_series::read_gate_record(m, RecordNeed::Second);
}

}  // namespace

// Expects the dimensions, options, grid, file names and constituent lists to be set already. The
// order inside matters: storage first, then the switches that decide which files are opened, then
// the files. Afterwards the first records are in force and the second ones are read ahead, ready
// for INTERPOLATE_INPUT_SERIES.
void OPEN_INPUT_SERIES(Model& m) {
    allocate_input_series_storage(m);
    InputSeriesStorage& s = m.inputs;
    const bool constituents = m.opt.CONSTITUENTS_ON;

    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) {
        // A file is used if constituents are on and at least one is listed for it; with a count of
        // 0 it is not opened, whatever its name. The open, read and interpolation steps all rely
        // on these switches, so they are fixed before the first open.
        s.CIN_FILE_ON(jb) = constituents && m.bnd.CIN_COUNT(jb) > 0;
        s.CDT_FILE_ON(jb) = constituents && m.bnd.CDT_COUNT(jb) > 0;
        s.CPR_FILE_ON(jb) = constituents && m.bnd.CPR_COUNT(jb) > 0;
    }
    for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt)
        s.CTR_FILE_ON(jt) = constituents && m.bnd.CTR_COUNT(jt) > 0;
    for (std::int32_t jc = 1; jc <= m.dim.NCONSTITUENT; ++jc)
        s.AGE_CONSTITUENT(jc) = is_age(m.con.CONST_SHORT(jc));

    UnitCounter units(m.out.NEXT_UNIT);
    open_wind_shelter(m, units);
    read_shading_table(m, units);
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) open_waterbody_series(m, units, jw);
    // The interpolation uses the same test, so the withdrawal days are not looked at when there
    // are no withdrawals.
    if (m.dim.NWITHDRAWAL >= 1) open_withdrawals(m, units);
    if (m.opt.TRIBUTARIES_ON) open_tributaries(m, units);
    // Own indices, not the branch sweep: the inputs leave the current indices alone.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb)
            open_branch_series(m, units, jw, jb);
    if (m.opt.GATE_SERIES_ON) open_gates(m, units);

    // Needs the shading table read above. The comparison is strict: -1.0 marks the segment for
    // computed shade, while 0.0 and 0.8 count as given values.
    for (std::int32_t i = 1; i <= m.dim.NSEGMENT; ++i)
        m.heat.SHADE_COMPUTED(i) = m.heat.SHADE_GIVEN(i) < 0.0;
}

}  // namespace zv
