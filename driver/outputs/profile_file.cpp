// The profile file: a header describing the grid, the quantities and the
// initial profiles, then one dated profile per due day: a date line (the
// only kind of line after the names that holds a comma) and one block per
// quantity and listed segment.
#include <algorithm>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/core/message_text.h"
#include "driver/core/print_values.h"
#include "driver/outputs/profile_files.h"
#include "driver/outputs/timeseries_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

using io::cref;
using io::ref;
using io::val;
using output_files::column;
using output_files::left_justified;
using output_files::scaled_column;

// The I8 field of the header holds at most this many profile times.
constexpr std::int32_t kMostProfileTimes = 99999999;

// The layouts of a block: the header's initial profiles are written with
// the first pair, the dated profiles with the second.
struct BlockLayouts {
    const char* temperature;
    const char* other;
};
constexpr BlockLayouts kHeaderBlocks = {"(A8,I4/(8(F10.2)))", "(A,I4/(8(F10.2)))"};
constexpr BlockLayouts kDatedBlocks = {"(A8,I4/(8F10.2))", "(A8,I4/(8F10.2))"};

// Every block of one profile: temperature, the printed active
// constituents, then (with `derived`) the selected derived constituents,
// each for every listed segment, layers KT to the segment's bottom.
void write_blocks(Model& m, const BlockLayouts& layouts, bool derived) {
    const std::int32_t w = m.run.CUR_WB;
    const std::int32_t unit = m.out.PROFILE_UNIT(w);
    const std::int32_t kt = m.grid.KTWB(w);
    const std::int32_t nseg = m.out.PROFILE_SEG_COUNT(w);
    const Constituents& c = m.con;
    const auto block = [&](const char* layout, const Text<8>& name, std::int32_t s,
                           const io::Item& values) {
        const std::int32_t kb = m.grid.BOTTOM_LAYER(s);
        io::write(m.units, unit, layout, {val(name), val(kb - kt + 1), values});
    };
    const Text<8> temp("TEMP    ");
    for (std::int32_t j = 1; j <= nseg; ++j) {
        const std::int32_t s = m.out.PROFILE_SEGS(j, w);
        block(layouts.temperature, temp, s, column(m.hyd.T_HEAT, kt, m.grid.BOTTOM_LAYER(s), s));
    }
    for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) {
        const std::int32_t jc = c.ACTIVE_INDEX(p);
        if (!m.out.CONST_PRINT(jc, w)) continue;
        const Text<8> name = left_justified<8>(c.CONST_SHORT(jc).view());
        const View<const double, 2> conc = c.CONC.slice(jc);
        for (std::int32_t j = 1; j <= nseg; ++j) {
            const std::int32_t s = m.out.PROFILE_SEGS(j, w);
            block(layouts.other, name, s,
                  scaled_column(m, conc, c.CONST_MULTIPLIER(jc), kt, m.grid.BOTTOM_LAYER(s), s));
        }
    }
    if (!derived) return;
    for (std::int32_t jd = 1; jd <= m.out.DERIVED_COUNT(w); ++jd) {
        const std::int32_t d = m.out.DERIVED_LIST(jd, w);
        const Text<8> name = left_justified<8>(c.DERIVED_SHORT(d).view());
        const View<const double, 2> field = c.DERIVED.slice(d);
        for (std::int32_t j = 1; j <= nseg; ++j) {
            const std::int32_t s = m.out.PROFILE_SEGS(j, w);
            block(layouts.other, name, s,
                  scaled_column(m, field, c.DERIVED_MULTIPLIER(d), kt, m.grid.BOTTOM_LAYER(s), s));
        }
    }
}

// Entry d of a date list, or the day after the end day past the list.
double date_at(const View<const double, 1>& dates, std::int32_t d, double end_day) {
    return d >= 1 && d <= dates.extent(1) ? dates(d) : end_day + 1.0;
}

// Reads the lines of one header statement, `per_line` values to a line, into
// `dummy` (its values are not kept). Returns false at the end of the file.
bool skip_statement(FileUnits& units, std::int32_t unit, const char* layout, io::Item dummy,
                    std::int32_t total, std::int32_t per_line) {
    UnitFile& f = units.get(unit);
    std::int32_t left = total;
    do {
        if (f.at_end()) return false;
        dummy.count = static_cast<std::size_t>(std::clamp(left, 0, per_line));
        dummy.stride = 0;
        io::read(units, unit, layout, io::Items(&dummy, 1));
        left -= per_line;
    } while (left > 0);
    return true;
}

bool skip_header(Model& m, std::int32_t unit) {
    const std::int32_t w = m.run.CUR_WB;
    const std::int32_t names = 1 + m.dim.NCONSTITUENT + NDERIVED;
    std::int32_t number = 0;
    Text<1> line;
    Text<3> word;
    Text<43> name;
    return skip_statement(m.units, unit, "(A)", ref(line), NTITLE_LINES, 1) &&
           skip_statement(m.units, unit, "(8I8)", ref(number), 8, 8) &&
           skip_statement(m.units, unit, "(10I8)", ref(number), m.out.PROFILE_SEG_COUNT(w), 10) &&
           skip_statement(m.units, unit, "(20(1X,A))", ref(word), names, 20) &&
           skip_statement(m.units, unit, "(2A)", ref(name), names, 2);
}

// The profile count of the header (the third field of the line after the
// titles) as a straight run over this run's schedule writes it. The file,
// positioned where this run's records begin, is written again up to there
// with the mended line, and left at its end.
void recount_profile_header(Model& m, UnitFile& f);

}  // namespace

std::int32_t count_profile_times(const Model& m, std::int32_t w) {
    const Outputs& o = m.out;
    const View<const double, 1> dates = o.PROFILE_DATES.slice(w);
    const View<const double, 1> freq = o.PROFILE_FREQ.slice(w);
    const double end_day = m.run.END_DAY;
    std::int32_t count = 0;
    std::int32_t idx = 1;
    double t = m.run.START_DAY;
    while (t <= end_day) {
        const double f = idx <= freq.extent(1) ? freq(idx) : 0.0;
        if (!(f > 0.0))
            (control_item("R079", "profile frequency", idx)
             << "waterbody " << w << ": the frequency is " << f
             << " days; the profile times up to the end day cannot be counted with a frequency "
                "of 0 or less")
                .stop();
        // The times left in this date's interval, or the last one.
        const double span = std::min(end_day, date_at(dates, idx + 1, end_day)) - t;
        if (count == kMostProfileTimes || span / f > kMostProfileTimes - count)
            fatal(cat("control file zv_con.npt, R079: the profile frequencies of waterbody ", w,
                      " give more than ", kMostProfileTimes,
                      " profile times up to the end day, more than the profile header holds"));
        ++count;
        t += f;
        if (t >= date_at(dates, idx + 1, end_day) && idx < dates.extent(1)) ++idx;
    }
    return count;
}

void write_profile_header(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    const std::int32_t unit = m.out.PROFILE_UNIT(w);
    const Dimensions& d = m.dim;
    const Constituents& c = m.con;
    Outputs& o = m.out;
    const std::int32_t nseg = o.PROFILE_SEG_COUNT(w);
    const std::int32_t kt = m.grid.KTWB(w);
    o.PROFILE_TIME_COUNT = count_profile_times(m, w);

    // 1, 2 and 3: titles, counts, segments.
    io::write(m.units, unit, "(A)", {cref(m.run.TITLE_LINES.view())});
    io::write(m.units, unit, "(8I8,L2)",
              {val(d.NLAYER), val(nseg), val(o.PROFILE_TIME_COUNT), val(d.NCONSTITUENT),
               val(NDERIVED), val(c.N_ACTIVE + o.DERIVED_COUNT(w) + 1), val(std::int32_t{1}),
               val(kt), val(m.opt.CONSTITUENTS_ON)});
    io::write(m.units, unit, "(10I8)", {print::run_of(o.PROFILE_SEGS.view(), nseg, 1, 1, w)});

    // 4: characters 6 to 8 of each output word.
    const auto word_tails = [](const Text<8>& first, std::int32_t n) {
        io::Item it;
        it.type = io::ItemType::Text;
        it.data = const_cast<char*>(first.data() + 5);
        it.count = static_cast<std::size_t>(std::max(n, 0));
        it.stride = sizeof(Text<8>);
        it.text_len = 3;
        return it;
    };
    std::vector<io::Item> words = {val(" ON")};
    if (d.NCONSTITUENT > 0) words.push_back(word_tails(o.CONST_OUTPUT_WORD(1, w), d.NCONSTITUENT));
    words.push_back(word_tails(c.DERIVED_WORD(1, w), NDERIVED));
    io::write(m.units, unit, "(20(1X,A))", io::Items(words.data(), words.size()));

    // 5: the names, two to a line: temperature, the constituents' names cut
    // to 26 characters, the derived constituents' names.
    std::string temperature = "Temperature, ";
    temperature += m.out.TEMP_UNIT.view();
    const Text<26> temperature_name(temperature);
    std::vector<Text<26>> const_names;
    for (std::int32_t jc = 1; jc <= d.NCONSTITUENT; ++jc)
        const_names.push_back(left_justified<26>(c.CONST_NAME(jc).view().substr(0, 26)));
    std::vector<io::Item> names = {val(temperature_name)};
    if (!const_names.empty()) names.push_back(io::cref_run(const_names.front(), const_names.size()));
    names.push_back(cref(c.DERIVED_NAME.view()));
    io::write(m.units, unit, "(2A)", io::Items(names.data(), names.size()));

    // 6: the positions of the quantities in the name list.
    std::vector<std::int32_t> positions = {1};
    for (std::int32_t p = 1; p <= c.N_ACTIVE; ++p) positions.push_back(c.ACTIVE_INDEX(p) + 1);
    for (std::int32_t j = 1; j <= o.DERIVED_COUNT(w); ++j)
        positions.push_back(d.NCONSTITUENT + 1 + o.DERIVED_LIST(j, w));
    io::write(m.units, unit, "(20I4)", {io::cref_run(positions.front(), positions.size())});

    // 7 and 8: the bottom layers of the listed segments, the layer heights.
    std::vector<io::Item> bottoms;
    for (std::int32_t j = 1; j <= nseg; ++j)
        bottoms.push_back(cref(m.grid.BOTTOM_LAYER(o.PROFILE_SEGS(j, w))));
    io::write(m.units, unit, "(20I4)", io::Items(bottoms.data(), bottoms.size()));
    io::write(m.units, unit, "(10F8.2)", {cref(m.grid.LAYER_THICKNESS.view())});

    // 9: the initial profiles.
    write_blocks(m, kHeaderBlocks, true);
}

void reposition_profile_file(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    const std::int32_t unit = m.out.PROFILE_UNIT(w);
    UnitFile& f = m.units.get(unit);
    f.rewind();
    if (!skip_header(m, unit)) return;
    // The first line of a dated profile is the only later line with a comma.
    // A profile dated at the restart day (as the date line prints it) is
    // kept: the run that wrote the restart file wrote it.
    const double restart_day = printed_day(m.run.JDAY, "(F8.3)");
    std::int32_t kept = 0;
    Text<72> line;
    for (;;) {
        if (f.at_end()) break;
        io::read(m.units, unit, "(A72)", {ref(line)});
        if (line.view().find(',') == std::string_view::npos) continue;
        f.backspace();
        double day = 0.0;
        io::read(m.units, unit, "(F8.0)", {ref(day)});
        if (day > restart_day) {
            f.backspace();
            break;
        }
        ++kept;
    }
    // This run's dated profiles are numbered on from the kept ones.
    m.out.PROFILE_COUNT(w) = kept;
    recount_profile_header(m, f);
}

void write_dated_profile(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    Outputs& o = m.out;
    const Grid& g = m.grid;
    const std::int32_t kt = g.KTWB(w);
    o.PROFILE_COUNT(w) += 1;
    const Text<3> month = left_justified<9>(m.cal.MONTH_NAME.view()).view().substr(0, 3);
    io::write(
        m.units, o.PROFILE_UNIT(w), "(F8.3,1X,A3,I3,A,2I4,F8.4,I4)",
        {val(m.run.JDAY), val(month), val(m.cal.GDAY), val(", "), val(m.cal.CALENDAR_YEAR), val(kt),
         val(m.hyd.Z(g.BR_LAST_SEG(g.WB_FIRST_BRANCH(w)))), val(o.PROFILE_COUNT(w))});
    write_blocks(m, kDatedBlocks, m.opt.CONSTITUENTS_ON);
}

namespace {

void recount_profile_header(Model& m, UnitFile& f) {
    constexpr std::size_t kCountLine = NTITLE_LINES;  // index of the counts line
    constexpr std::size_t kCountColumn = 16, kCountWidth = 8;
    const std::int32_t times = count_profile_times(m, m.run.CUR_WB);
    const long keep = f.record_number();
    f.rewind();
    std::vector<std::string> lines;
    std::string line;
    for (long n = 0; n < keep && f.read_line(line); ++n) lines.push_back(line);
    if (lines.size() <= kCountLine || lines[kCountLine].size() < kCountColumn + kCountWidth) return;
    const std::string count = io::format("(I8)", {val(times)});
    if (lines[kCountLine].compare(kCountColumn, kCountWidth, count) == 0) {
        // Nothing to mend: go on from where this run's records begin.
        f.rewind();
        for (long n = 0; n < keep; ++n) f.read_line(line);
        return;
    }
    lines[kCountLine].replace(kCountColumn, kCountWidth, count);
    const std::string name = f.name();
    const int unit = f.unit();
    UnitFile& g = m.units.open(unit, name, OpenStatus::Unknown);
    for (const std::string& l : lines) g.write_line(l);
}

}  // namespace

}  // namespace zv
