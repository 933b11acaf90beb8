/*
 * Each reader here works in the same order: expect_record makes sure a record follows, a formatted
 * read takes the day and the values, and temperatures, wind-shelter coefficients and most
 * meteorological fields are then checked in place against their bounds. A unit has to go through
 * open_series_file first, so that reading starts behind the headings. The caller's day variable
 * serves twice: it names the last record passed if the file has run out, and is then overwritten
 * with the new day. hand_over_gate_record reads nothing; it moves gate values already read ahead
 * into the hydraulic elements.
 */
#include "inputs/input_series_records.h"

#include <charconv>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"

namespace zv::input_series {

namespace {

// An empty line counts as blank. Only spaces and tabs are skipped, so a line holding any other
// character is taken as a record.
bool blank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// Refuses a value of the record just read by kWrapped that `ok` does not
// take: the day and 9 values stand on the record's first line, 9 values
// from column 9 on each further line, so value k (from 0) of `count` stood
// on line first + k / 9, in columns 8 (k % 9) + 9 to 8 (k % 9) + 16.
template <class Ok>
void check_wrapped(Model& m, std::int32_t unit, const double* first, std::int32_t count, Ok ok,
                   const char* expected) {
    const UnitFile& f = m.units.get(unit);
    // The unit stands on the record's last line after the read, so the first line is found by
    // counting back. With 20 values the record takes three lines and (20 - 1) / 9 = 2 is
    // subtracted; value k = 10 then lies on the second line, columns 17 to 24.
    const long line = f.record_number() - (count - 1) / 9;
    for (std::int32_t k = 0; k < count; ++k)
        if (!ok(first[k])) io::refuse_field(f, line + k / 9, 8 * (k % 9) + 9, 8, expected, first[k]);
}

}  // namespace

// to_chars gives the shortest text that reads back as the same double, which fits well within 40
// characters. It writes no terminating null, so the string is built from the end pointer it
// returns.
std::string day_text(double day) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, day);
    return std::string(buf, r.ptr);
}

std::string describe_unit(Model& m, std::int32_t unit) {
    std::string s = "time-varying input file \"";
    s += m.units.get(unit).name();
    s += "\" (unit ";
    s += std::to_string(unit);
    s += ')';
    return s;
}

void open_series_file(Model& m, std::int32_t unit, const std::string& name) {
    m.units.open(unit, name, OpenStatus::Old);
    // With no items to fill, the two slashes of the format pass over three lines in one read,
    // which leaves the unit at the first record.
    io::read(m.units, unit, kHeadingLines, {});
}

// Looks ahead by reading a raw line and putting it back, so the caller's formatted read still
// finds the record. It returns only when a nonblank line comes next; otherwise the run ends with a
// message fitted to need and inside_group.
void expect_record(Model& m, std::int32_t unit, RecordNeed need, double last_day,
                   bool inside_group) {
    UnitFile& f = m.units.get(unit);
    std::string& line = m.inputs.line;
    long first_blank = 0;
    while (f.read_line(line)) {
        if (blank(line)) {
            if (first_blank == 0) first_blank = f.record_number();
            continue;
        }
        if (first_blank != 0) {
            std::string msg = describe_unit(m, unit);
            msg += ", line ";
            msg += std::to_string(first_blank);
            msg += ": a blank line where a record was expected (a record begins with its day "
                   "in columns 1-8)";
            fatal(msg);
        }
        // One step back is enough, because this point is reached only when no blank line was
        // passed before the record.
        f.backspace();
        return;
    }

    std::string msg = describe_unit(m, unit);
    // A group broken off is reported before need is looked at, since the file then fails in the
    // middle of a date and the number of records read before does not matter.
    if (inside_group) {
        msg += " ends inside a group of head concentration records (after line ";
        msg += std::to_string(f.record_number());
        msg += "): each date needs one record per active constituent";
    } else {
        switch (need) {
            case RecordNeed::First:
                msg += " has no record after its three heading lines: a series file needs at "
                       "least two records";
                break;
            case RecordNeed::Second:
                msg += " holds only one record (day ";
                msg += day_text(last_day);
                msg += "): a series file needs at least two records";
                break;
            case RecordNeed::Later:
                msg += " ends with its record of day ";
                msg += day_text(last_day);
                msg += ", before the end day ";
                msg += day_text(m.run.END_DAY);
                msg += " of the run: the file must hold records up to the end day";
                break;
        }
    }
    fatal(msg);
}

void read_one_value(Model& m, std::int32_t unit, RecordNeed need, double& day, double& value) {
    // The day goes in by value before the read replaces it, so a message about a file that ends
    // too early gives the day of the previous record.
    expect_record(m, unit, need, day);
    io::read(m.units, unit, kOneValue, {io::ref(day), io::ref(value)});
}

void read_wrapped(Model& m, std::int32_t unit, RecordNeed need, double& day, double* first,
                  std::int32_t count) {
    expect_record(m, unit, need, day);
    // The day is read even when there are no values, which keeps the file in step. first may then
    // be null, as read_structure_record passes it, and must not be dereferenced.
    if (count > 0)
        io::read(m.units, unit, kWrapped,
                 {io::ref(day), io::ref_run(*first, static_cast<std::size_t>(count))});
    else
        io::read(m.units, unit, kWrapped, {io::ref(day)});
}

void read_temperature(Model& m, std::int32_t unit, RecordNeed need, double& day, double& value) {
    read_one_value(m, unit, need, day, value);
    if (!plausible_temperature(value))
        io::refuse_field(m.units.get(unit), m.units.get(unit).record_number(), 9, 8, kTemperatureExpected, value);
}

void read_temperatures(Model& m, std::int32_t unit, RecordNeed need, double& day, double* first,
                       std::int32_t count) {
    // The values are already in the caller's storage when they are checked; a NaN fails the
    // comparison and is refused as well.
    read_wrapped(m, unit, need, day, first, count);
    if (count > 0) check_wrapped(m, unit, first, count, plausible_temperature, kTemperatureExpected);
}

// The values pass through the shared buffer RECORD_VALUES because their places in next need not be
// consecutive. An "AGE" constituent still takes up a field on the line: with list entries 3, 5 and
// 7, where 5 is "AGE", the second value is dropped and the third goes to constituent 7.
void read_concentrations(Model& m, std::int32_t unit, RecordNeed need, double& day,
                         View<double, 2> next, const View<const std::int32_t, 2>& list,
                         std::int32_t count, std::int32_t column) {
    InputSeriesStorage& s = m.inputs;
    expect_record(m, unit, need, day);
    if (count > 0)
        io::read(m.units, unit, kOneLine,
                 {io::ref(day), io::ref_run(s.RECORD_VALUES(1), static_cast<std::size_t>(count))});
    else
        io::read(m.units, unit, kOneLine, {io::ref(day)});
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::int32_t jc = list(k, column);
        if (!s.AGE_CONSTITUENT(jc)) next(jc, column) = s.RECORD_VALUES(k);
    }
}

void read_head_concentrations(Model& m, std::int32_t unit, RecordNeed need, double& day,
                              View<double, 3> next, std::int32_t branch, std::int32_t kb) {
    const Constituents& c = m.con;
    bool first = true;
    for (std::int32_t j = 1; j <= c.N_ACTIVE; ++j) {
        const std::int32_t jc = c.ACTIVE_INDEX(j);
        // Unlike in read_concentrations, an "AGE" constituent has no place in the file here, so
        // skipping it must not consume a record.
        if (m.inputs.AGE_CONSTITUENT(jc)) continue;
        // From the second record on, an end of file is reported as a broken group. The flag is
        // tied to records read and not to j, because the first active constituent may be "AGE".
        expect_record(m, unit, need, day, !first);
        if (kb >= 2)
            io::read(m.units, unit, kWrapped,
                     {io::ref(day),
                      io::ref_run(next(2, jc, branch), static_cast<std::size_t>(kb - 1))});
        else
            io::read(m.units, unit, kWrapped, {io::ref(day)});
        first = false;
    }
    // No constituent to read: the series never comes due again.
    if (first) day = kNoFurtherRecord;
}

void read_wind_shelter_record(Model& m, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    read_wrapped(m, s.WIND_SHELTER_UNIT, need, s.WIND_SHELTER_NEXT_DAY,
                 s.WIND_SHELTER_NEXT.data(), m.dim.NSEGMENT);
    // The coefficient scales the wind of the station to the wind over the
    // water; below zero it would turn the wind round.
    check_wrapped(
        m, s.WIND_SHELTER_UNIT, s.WIND_SHELTER_NEXT.data(), m.dim.NSEGMENT,
        [](double v) { return v >= 0.0; }, "expected a wind-sheltering coefficient of 0 or more");
}

void read_meteorology_record(Model& m, std::int32_t jw, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    const std::int32_t unit = s.MET_UNIT(jw);
    expect_record(m, unit, need, s.MET_NEXT_DAY(jw));
    // A wind speed, a cloud cover or a radiation below zero has no meaning
    // (the wind's direction is a field of its own): fields 4, 6 and 7 of
    // the record's one line.
    const auto refuse_below_zero = [&](double v, int field, const char* expected) {
        // Written as a negated comparison so that a NaN is refused too. Field 6, for example,
        // starts in column 8 * 5 + 1 = 41.
        if (!(v >= 0.0)) io::refuse_field(m.units.get(unit), m.units.get(unit).record_number(), 8 * (field - 1) + 1, 8,
                                          expected, v);
    };
    const auto check_record = [&]() {
        for (const auto& [t, field] : {std::pair{s.TAIR_NEXT(jw), 2}, std::pair{s.TDEW_NEXT(jw), 3}})
            if (!plausible_temperature(t))
                io::refuse_field(m.units.get(unit), m.units.get(unit).record_number(), 8 * (field - 1) + 1, 8,
                                 kTemperatureExpected, t);
        refuse_below_zero(s.WIND_SPEED_NEXT(jw), 4, "expected a wind speed of 0 m/s or more");
        refuse_below_zero(s.CLOUD_NEXT(jw), 6, "expected a cloud cover of 0 or more");
    };
    // The layout depends on whether the waterbody's file carries short-wave radiation as a seventh
    // field. Without it SRON_NEXT is left as it was.
    if (m.opt.SRO_GIVEN(jw)) {
        io::read(m.units, unit, kMeteorologyWithRadiation,
                 {io::ref(s.MET_NEXT_DAY(jw)), io::ref(s.TAIR_NEXT(jw)), io::ref(s.TDEW_NEXT(jw)),
                  io::ref(s.WIND_SPEED_NEXT(jw)), io::ref(s.PHI_NEXT(jw)),
                  io::ref(s.CLOUD_NEXT(jw)), io::ref(s.SRON_NEXT(jw))});
        check_record();
        refuse_below_zero(s.SRON_NEXT(jw), 7, "expected a short-wave radiation of 0 W/m2 or more");
        // Scaling comes after the check, so that a refusal shows the number as it stands in the
        // file. A value of 500 is stored as 470.
        s.SRON_NEXT(jw) *= kRadiationFactor;
    } else {
        io::read(m.units, unit, kMeteorology,
                 {io::ref(s.MET_NEXT_DAY(jw)), io::ref(s.TAIR_NEXT(jw)), io::ref(s.TDEW_NEXT(jw)),
                  io::ref(s.WIND_SPEED_NEXT(jw)), io::ref(s.PHI_NEXT(jw)),
                  io::ref(s.CLOUD_NEXT(jw))});
        check_record();
    }
}

void read_withdrawal_record(Model& m, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    read_wrapped(m, s.QWD_UNIT, need, s.QWD_NEXT_DAY, s.QWD_NEXT.data(), m.dim.NWITHDRAWAL);
}

void read_structure_record(Model& m, std::int32_t jb, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    // A branch without structures has no element (1, jb) to point to, so a null pointer goes with
    // the count of 0 and only the day is read.
    const std::int32_t count = m.elem.BR_STR_COUNT(jb);
    read_wrapped(m, s.QSTR_UNIT(jb), need, s.QSTR_NEXT_DAY(jb),
                 count > 0 ? &s.QSTR_NEXT(1, jb) : nullptr, count);
}

void read_gate_record(Model& m, RecordNeed need) {
    InputSeriesStorage& s = m.inputs;
    expect_record(m, s.GATE_UNIT, need, s.GATE_NEXT_DAY);
    if (m.dim.NFAMG > 0)
        io::read(m.units, s.GATE_UNIT, kOneLine,
                 {io::ref(s.GATE_NEXT_DAY), io::ref(s.GATE_NEXT.view())});
    else
        io::read(m.units, s.GATE_UNIT, kOneLine, {io::ref(s.GATE_NEXT_DAY)});
}

// Must run before the next read_gate_record, which overwrites GATE_NEXT. The series word is
// compared with its five leading blanks; a gate with another word keeps its sill and exponents and
// changes only its opening.
void hand_over_gate_record(Model& m) {
    HydraulicElements& e = m.elem;
    const InputSeriesStorage& s = m.inputs;
    for (std::int32_t g = 1; g <= m.dim.NFAMG; ++g) {
        if (e.GATE_SERIES_MODE(g) == "     ZGT") {
            e.GATE_SILL(g) = s.GATE_NEXT(g);
            e.GATE_SERIES(g) = 1.0;
            e.GATE_FREE_OPEN_EXP(g) = 1.0;
            e.GATE_SUB_OPEN_EXP(g) = 1.0;
        } else {
            e.GATE_SERIES(g) = s.GATE_NEXT(g);
        }
    }
}

}  // namespace zv::input_series
