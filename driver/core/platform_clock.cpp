/*
 * Reads POSIX clocks: CPU seconds of the process, 0.0 on failure, and local calendar time, with
 * tm's years since 1900 and zero-based months shifted.
 */
#include "driver/core/platform_clock.h"

#include <ctime>

namespace zv {

double cpu_seconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1.0e-9;
}

LocalDateTime local_date_time() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace zv
