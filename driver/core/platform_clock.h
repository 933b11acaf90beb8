// Process CPU time and the local date and time, for the run header and the
// run statistics.
#pragma once

#include <string>

namespace zv {

struct LocalDateTime {
    int year = 0, month = 0, day = 0;  // month 1..12
    int hour = 0, minute = 0, second = 0;
};

// Seconds of CPU time used by this process so far.
double cpu_seconds();
LocalDateTime local_date_time();

}  // namespace zv
