/*
 * Forms the progress values into one fixed text, which progress_line returns as a string and
 * SCREEN_PROGRESS_LINE sends to the console.
 */
#include "output_pages/console_line.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "driver/core/console.h"
#include "driver/core/print_values.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"

namespace zv {

namespace {
// T30, T46 and T60 are absolute columns, so the later labels stay put whatever the numbers'
// widths. The first part ends at column 7 + 9 + 7 = 23, which leaves columns 24 to 29 for the
// step.
constexpr std::string_view kProgressLayout = "(A,F9.3,A,I0,T30,A,I0,T46,A,I0,T60,A,I0)";
}

void progress_text(ProgressText& line, double JDAY, double DLT, double DLTAV, std::int32_t NIT,
                   std::int32_t NV) {
    io::write_internal(line, kProgressLayout,
                       {io::val("JDAY = "), io::val(JDAY), io::val(" DLT = "),
                        io::val(print::truncated(DLT)), io::val(" DLTAV = "),
                        io::val(print::truncated(DLTAV)), io::val(" NIT = "), io::val(NIT),
                        io::val(" NV = "), io::val(NV)});
}

std::string progress_line(double JDAY, double DLT, double DLTAV, std::int32_t NIT, std::int32_t NV) {
    ProgressText line;
    progress_text(line, JDAY, DLT, DLTAV, NIT, NV);
    return std::string(line.trimmed());
}

void SCREEN_PROGRESS_LINE(const Model& m) {
    // Formatted into a fixed text, so the step that shows it allocates nothing.
    const RunControl& r = m.run;
    ProgressText line;
    progress_text(line, r.JDAY, r.DLT, r.DLTAV, r.NIT, r.NV);
    write_console(line.trimmed());
}

}  // namespace zv
