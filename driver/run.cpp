/*
 * Takes the CPU clock before start-up begins, and lets a FatalError from a phase pass to the
 * caller.
 */
#include "driver/run.h"

#include "driver/core/platform_clock.h"
#include "driver/outputs/run_end.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"

namespace zv {

int run(Model& m) {
    m.CPU_START = cpu_seconds();
    start_up(m);
    time_loop(m);
    return normal_termination(m);
}

}  // namespace zv
