#include "driver/run.h"

#include "driver/model.h"
#include "driver/platform_clock.h"
#include "driver/run_end.h"
#include "driver/startup.h"
#include "driver/time_loop.h"

namespace zv {

int run(Model& m) {
    m.CPU_START = cpu_seconds();
    start_up(m);
    time_loop(m);
    return normal_termination(m);
}

}  // namespace zv
