#include "driver/startup/bathymetry.h"

#include <string>

#include "driver/core/fatal.h"
#include "driver/core/file_units.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"

namespace zv {

namespace {

constexpr std::string_view kSectionLayout = "(//(10F8.0))";

std::string quoted_file(const Model& m, std::int32_t w) {
    return "\"" + file_name(m.bnd.BATHYMETRY_FILE(w).view()) + "\"";
}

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
        throw FatalError("reading the " + section + " of the bathymetry file " + quoted_file(m, w) +
                             " of waterbody " + std::to_string(w) + ": " + e.what(),
                         e.status());
    }
}

}  // namespace

BathymetryRange bathymetry_range(const Model& m, std::int32_t w) {
    const Grid& g = m.grid;
    const std::int32_t first_branch = g.WB_FIRST_BRANCH(w);
    const std::int32_t last_branch = g.WB_LAST_BRANCH(w);
    check_branch(m, w, "WB_FIRST_BRANCH", first_branch);
    check_branch(m, w, "WB_LAST_BRANCH", last_branch);

    BathymetryRange r;
    r.first = g.BR_FIRST_SEG(first_branch) - 1;
    r.last = g.BR_LAST_SEG(last_branch) + 1;
    if (r.count() == 0) return r;
    if (r.first < 1)
        fatal("control file zv_con.npt, R007 (branch " + std::to_string(first_branch) +
              ", the first branch of waterbody " + std::to_string(w) +
              "): BR_FIRST_SEG = " + std::to_string(g.BR_FIRST_SEG(first_branch)) +
              "; expected 2 or more, since the segment before it is the waterbody's upstream "
              "boundary segment");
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

        read_section(m.units, m, w, "segment lengths",
                     io::ref(g.SEG_LENGTH.section(r.first, r.last)));
        read_section(m.units, m, w, "water-surface elevations",
                     io::ref(m.hyd.ELWS.section(r.first, r.last)));
        read_section(m.units, m, w, "segment orientations",
                     io::ref(g.SEG_ORIENTATION.section(r.first, r.last)));
        read_section(m.units, m, w, "friction coefficients",
                     io::ref(g.SEG_FRICTION.section(r.first, r.last)));
        read_section(m.units, m, w, "layer thicknesses", io::ref(g.LAYER_THICKNESS.slice(w)));
        for (std::int32_t i = r.first; i <= r.last; ++i)
            read_section(m.units, m, w, "cell widths of segment " + std::to_string(i),
                         io::ref(g.CELL_WIDTH.slice(i)));

        m.units.close(unit);
    }
}

}  // namespace zv
