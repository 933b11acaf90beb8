/*
 * Loads the grid geometry of each waterbody from its own file into the shared model arrays. The
 * segment range is worked out first from the branch tables, since it fixes how many values each
 * section holds. Sections are then read strictly in file order, each read going on from where the
 * last one stopped, and a range check follows directly on the read it belongs to. Failures leave
 * as FatalError with the section, file and waterbody put in front of the original message.
 */
#include "driver/startup/bathymetry.h"

#include <string>

#include "driver/core/fatal.h"
#include "driver/core/file_units.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"

namespace zv {

namespace {

// The two slashes skip two lines once per read. When more than ten values are wanted, the format
// goes back only to the inner group (10F8.0), so the following data lines are read without
// skipping any more.
constexpr std::string_view kSectionLayout = "(//(10F8.0))";

std::string quoted_file(const Model& m, std::int32_t w) {
    return "\"" + file_name(m.bnd.BATHYMETRY_FILE(w).view()) + "\"";
}

// Must pass before the branch number is used as an index into BR_FIRST_SEG or BR_LAST_SEG.
void check_branch(const Model& m, std::int32_t w, const char* field, std::int32_t branch) {
    if (branch >= 1 && branch <= m.dim.NBRANCH) return;
    fatal("control file zv_con.npt, R008 (waterbody " + std::to_string(w) + "): " + field + " = " +
          std::to_string(branch) +
          "; expected a branch number from 1 to NBRANCH = " + std::to_string(m.dim.NBRANCH));
}

// One section of waterbody w's file: two skipped lines, then the values.
// A read failure keeps the file library's message and says which section
// it was.
void read_section(FileUnits& units, const Model& m, std::int32_t w, const std::string& section,
                  const io::Item& values) {
    const int unit = m.out.WB_INPUT_UNITS(w);
    try {
        io::read(units, unit, kSectionLayout, io::Items(&values, 1));
    } catch (const FatalError& e) {
        // The status of the caught error is carried over, so the added context does not change how
        // the run ends.
        throw FatalError("reading the " + section + " of the bathymetry file " + quoted_file(m, w) +
                             " of waterbody " + std::to_string(w) + ": " + e.what(),
                         e.status());
    }
}

// Refuses a value of the section just read that lies outside what a grid
// can hold: value k (from 0) of `count` stood on line first + k / 10 of the
// section's data lines, in columns 8 (k % 10) + 1 to 8 (k % 10) + 8.
template <class Value, class Ok>
void check_section(Model& m, std::int32_t w, const std::string& section, std::int32_t count,
                   Value value, Ok ok, const char* expected) {
    const UnitFile& f = m.units.get(m.out.WB_INPUT_UNITS(w));
    // The unit's record number is taken as the section's last data line, so this must run before
    // anything else is read from the unit. With 23 values the section has 3 lines: if the record
    // number is 40, first is 40 - 22 / 10 = 38.
    const long first = f.record_number() - (count - 1) / 10;
    for (std::int32_t k = 0; k < count; ++k) {
        const double v = value(k);
        // The range tests are written so that a NaN fails them too, because each comparison with
        // it is false.
        if (ok(v)) continue;
        try {
            // For k = 13 this names line first + 1 and column 8 * 3 + 1 = 25, the fourth field of
            // the second data line.
            io::refuse_field(f, first + k / 10, 8 * (k % 10) + 1, 8, expected, v);
        } catch (const FatalError& e) {
            throw FatalError("reading the " + section + " of the bathymetry file " + quoted_file(m, w) +
                                 " of waterbody " + std::to_string(w) + ": " + e.what(),
                             e.status());
        }
    }
}

// What a grid can hold: segments of 1 m to 1000 km, layers of 1 cm to
// 1 km, widths of 0 (no water) or 1 cm to 1000 km; a friction coefficient
// of 0 or more. Smaller lengths, thicknesses and widths leave cells whose
// stable step is far below any step the model takes.
constexpr double kShortestSegment = 1.0, kLongestSegment = 1.0e6;
constexpr double kThinnestLayer = 0.01, kThickestLayer = 1.0e3;
constexpr double kNarrowestCell = 0.01, kWidestCell = 1.0e6;

}  // namespace

// Widens the span of the waterbody's branches by one boundary segment at each end: a first branch
// starting at segment 2 and a last branch ending at 11 give 1 to 12, which is 12 segments. Only
// the first and last branch are looked at, so the branches between them must lie inside that span.
BathymetryRange bathymetry_range(const Model& m, std::int32_t w) {
    const Grid& g = m.grid;
    const std::int32_t first_branch = g.WB_FIRST_BRANCH(w);
    const std::int32_t last_branch = g.WB_LAST_BRANCH(w);
    check_branch(m, w, "WB_FIRST_BRANCH", first_branch);
    check_branch(m, w, "WB_LAST_BRANCH", last_branch);

    BathymetryRange r;
    r.first = g.BR_FIRST_SEG(first_branch) - 1;
    r.last = g.BR_LAST_SEG(last_branch) + 1;
    // An empty range skips the limit tests below. With a first segment of 5 and a last segment of
    // 2 the range is 4 to 3, and the count is 0.
    if (r.count() == 0) return r;
    if (r.first < 1)
        fatal("control file zv_con.npt, R007 (branch " + std::to_string(first_branch) +
              ", the first branch of waterbody " + std::to_string(w) +
              "): BR_FIRST_SEG = " + std::to_string(g.BR_FIRST_SEG(first_branch)) +
              "; expected 2 or more, since the segment before it is the waterbody's upstream "
              "boundary segment");
    // The mirror of the test above: with NSEGMENT = 20, a last segment of 19 gives 20 and passes,
    // while 20 gives 21 and is refused.
    if (r.last > m.dim.NSEGMENT)
        fatal("control file zv_con.npt, R007 (branch " + std::to_string(last_branch) +
              ", the last branch of waterbody " + std::to_string(w) +
              "): BR_LAST_SEG = " + std::to_string(g.BR_LAST_SEG(last_branch)) +
              "; expected at most NSEGMENT - 1 = " + std::to_string(m.dim.NSEGMENT - 1) +
              " (dimension record 1), since the segment after it is the waterbody's downstream "
              "boundary segment");
    return r;
}

void READ_BATHYMETRY(Model& m) {
    Grid& g = m.grid;
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w) {
        const BathymetryRange r = bathymetry_range(m, w);
        // The same unit number serves the open, the reads, the record lookup in check_section and
        // the close.
        const int unit = m.out.WB_INPUT_UNITS(w);
        m.units.open(unit, file_name(m.bnd.BATHYMETRY_FILE(w).view()), OpenStatus::Old);

        // The first line is a title: one free-form read with no values.
        try {
            io::read_free(m.units, unit, io::Items{});
        } catch (const FatalError& e) {
            throw FatalError("reading the title line of the bathymetry file " + quoted_file(m, w) +
                                 " of waterbody " + std::to_string(w) + ": " + e.what(),
                             e.status());
        }

        const std::int32_t segments = r.count();
        const std::int32_t layers = m.dim.NLAYER;
        // Sections carry no tag that is checked here, so the order of these reads alone decides
        // which array a value lands in.
        read_section(m.units, m, w, "segment lengths",
                     io::ref(g.SEG_LENGTH.section(r.first, r.last)));
        // The accessor turns the position k, counted from 0, into the segment r.first + k,
        // matching the order in which the section was read.
        check_section(
            m, w, "segment lengths", segments, [&](std::int32_t k) { return g.SEG_LENGTH(r.first + k); },
            [](double v) { return v >= kShortestSegment && v <= kLongestSegment; },
            "expected a segment length from 1 to 1E6 m");
        read_section(m.units, m, w, "water-surface elevations",
                     io::ref(m.hyd.ELWS.section(r.first, r.last)));
        read_section(m.units, m, w, "segment orientations",
                     io::ref(g.SEG_ORIENTATION.section(r.first, r.last)));
        read_section(m.units, m, w, "friction coefficients",
                     io::ref(g.SEG_FRICTION.section(r.first, r.last)));
        check_section(
            m, w, "friction coefficients", segments, [&](std::int32_t k) { return g.SEG_FRICTION(r.first + k); },
            [](double v) { return v >= 0.0; }, "expected a friction coefficient of 0 or more");
        // Layer values fill the whole column of waterbody w, so their number is NLAYER whatever
        // the segment range is; position k is layer k + 1.
        read_section(m.units, m, w, "layer thicknesses", io::ref(g.LAYER_THICKNESS.slice(w)));
        check_section(
            m, w, "layer thicknesses", layers, [&](std::int32_t k) { return g.LAYER_THICKNESS(k + 1, w); },
            [](double v) { return v >= kThinnestLayer && v <= kThickestLayer; },
            "expected a layer thickness from 0.01 to 1000 m");
        // Each segment has its own section, with its own two skipped lines. An empty range makes
        // no pass here.
        for (std::int32_t i = r.first; i <= r.last; ++i) {
            const std::string section = "cell widths of segment " + std::to_string(i);
            read_section(m.units, m, w, section, io::ref(g.CELL_WIDTH.slice(i)));
            // Exactly 0 is let through as a cell without water, but a width such as 0.005 is
            // refused.
            check_section(
                m, w, section, layers, [&](std::int32_t k) { return g.CELL_WIDTH(k + 1, i); },
                [](double v) { return v == 0.0 || (v >= kNarrowestCell && v <= kWidestCell); },
                "expected a width of 0 (no water) or from 0.01 to 1E6 m");
        }

        m.units.close(unit);
    }
}

}  // namespace zv
