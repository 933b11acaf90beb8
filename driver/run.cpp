#include "driver/run.h"

#include "driver/model.h"
#include "driver/platform_clock.h"
#include "driver/startup.h"

namespace zv {

int run(Model& m) {
    m.CPU_START = cpu_seconds();
    start_up(m);
    return 0;
}

}  // namespace zv
