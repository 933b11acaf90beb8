#include "output_pages/console_line.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "driver/model.h"
#include "driver/record_layout.h"

namespace zv {

namespace {
constexpr std::string_view kProgressLayout = "(A,F9.3,A,I0,T30,A,I0,T46,A,I0,T60,A,I0)";
}

void write_console(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::int32_t truncated_seconds(double seconds) {
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(seconds) || seconds <= lowest) return std::numeric_limits<std::int32_t>::min();
    if (seconds >= highest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(seconds);  // truncation toward zero
}

std::string progress_line(double JDAY, double DLT, double DLTAV, std::int32_t NIT, std::int32_t NV) {
    return io::format(kProgressLayout,
                      {io::val("JDAY = "), io::val(JDAY), io::val(" DLT = "),
                       io::val(truncated_seconds(DLT)), io::val(" DLTAV = "),
                       io::val(truncated_seconds(DLTAV)), io::val(" NIT = "), io::val(NIT),
                       io::val(" NV = "), io::val(NV)});
}

void SCREEN_PROGRESS_LINE(const Model& m) {
    const RunControl& r = m.run;
    write_console(progress_line(r.JDAY, r.DLT, r.DLTAV, r.NIT, r.NV));
}

}  // namespace zv
