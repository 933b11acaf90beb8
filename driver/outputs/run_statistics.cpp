/*
 * Composes the closing statistics as a series of formatted records on one unit.
 * write_run_statistics takes the clock and CPU readings first, stores the latter in CPU_END, and
 * hands over to write_statistics_block, which formats what the model then holds. The block can
 * thus be written for a chosen moment, but whoever calls it directly must have set CPU_END
 * beforehand.
 */
#include "driver/outputs/run_statistics.h"

#include <string_view>

#include "driver/core/print_values.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"

namespace zv {

namespace {

// Two decimal digits of v (0 to 99) at c[0], c[1].
void two_digits(char* c, int v) {
    // The double remainder brings negative values into 0 to 99 as well, so both characters are
    // digits: -5 becomes 95.
    v = ((v % 100) + 100) % 100;
    c[0] = static_cast<char>('0' + v / 10);
    c[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

Text<42> termination_text(const LocalDateTime& now) {
    Text<42> t("Normal termination at hh:mm:ss on MM/DD/YY");
    // Offsets count from 0 in the template, where hh starts at 22 and YY at 40. A change to its
    // wording has to move them too.
    two_digits(t.data() + 22, now.hour);
    two_digits(t.data() + 25, now.minute);
    two_digits(t.data() + 28, now.second);
    two_digits(t.data() + 34, now.month);
    two_digits(t.data() + 37, now.day);
    two_digits(t.data() + 40, now.year % 100);
    return t;
}

void write_statistics_block(FileUnits& units, const Model& m, std::int32_t unit,
                            const LocalDateTime& now) {
    using io::val;
    const RunControl& r = m.run;
    const Grid& g = m.grid;
    FileUnits& u = units;
    io::write(u, unit, "(/A/)", {val(termination_text(now))});
    io::write(u, unit, "(A)", {val("Runtime statistics")});
    io::write(u, unit, "(2(A,I0))",
              {val("  Grid                 = "), val(m.dim.NSEGMENT), val(" x "),
               val(m.dim.NLAYER)});
    // Four items meet a layout for two, so the layout starts again and the minimum goes on a line
    // of its own.
    io::write(u, unit, "(A,I0)",
              {val("  Maximum active cells = "), val(g.MAX_ACTIVE_CELLS),
               val("  Minimum active cells = "), val(g.MIN_ACTIVE_CELLS)});
    io::write(u, unit, "(3(A,F0.1))",
              {val("  Segment lengths, m   = "), val(g.MIN_SEG_LENGTH), val("-"),
               val(g.MAX_SEG_LENGTH)});
    io::write(u, unit, "(3(A,F0.1))",
              {val("  Layer heights, m     = "), val(g.MIN_LAYER_HEIGHT), val("-"),
               val(g.MAX_LAYER_HEIGHT)});
    io::write(u, unit, "(A)", {val("  Timestep")});
    io::write(u, unit, "(A,I0)", {val("    Total iterations   = "), val(r.NIT)});
    io::write(u, unit, "(A,I0)", {val("    # of violations    = "), val(r.NV)});
    // A run that took no step has no share of rejected steps.
    const double violations =
        r.NIT != 0 ? static_cast<double>(r.NV) / static_cast<double>(r.NIT) * 100.0 : 0.0;
    // With 5 violations in 200 iterations this prints 2.50.
    io::write(u, unit, "(A,F0.2)", {val("    % violations       = "), val(violations)});
    io::write(u, unit, "(A,I0,A)",
              {val("    Average timestep   = "), val(print::truncated(r.DLTAV)), val(" sec")});
    io::write(u, unit, "(A,I0,A,F0.2,A)",
              {val("  Simulation time      = "), val(print::truncated(r.ELTMJD)), val(" days "),
               val(print::hours_of(r.ELTMJD)), val(" hours")});
    // The factor is 1/60, turning seconds into minutes: a difference of 90 prints 1.50.
    io::write(u, unit, "(A,F0.2,A)",
              {val("  Total cpu runtime    = "),
               val((r.CPU_END - m.CPU_START) * 0.016666666666666666), val(" min")});
}

void write_run_statistics(Model& m) {
    const LocalDateTime now = local_date_time();
    m.run.CPU_END = cpu_seconds();
    write_statistics_block(m.units, m, m.out.SNAPSHOT_UNIT(m.run.CUR_WB), now);
}

}  // namespace zv
