// The time loop allocates nothing: after the first steps have warmed the
// record layout cache and the line buffers, a day of steps of the bundled
// example, snapshot and console line included, makes no heap allocation.
// This binary counts every operator new of the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "allocation_counter.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "input_file_writers.h"
#include "temp_dir.h"


TEST(TimeLoopAllocations, ADayOfStepsOfTheExampleAllocatesNothing) {
    zv::test::TempDir dir;
    std::filesystem::copy(ZV_EXAMPLE_DIR, dir.path(),
                          std::filesystem::copy_options::recursive);
    zv::test::ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<zv::Model>();
    zv::start_up(*m);
    // Warm-up: the first day (layouts parsed, buffers grown, first outputs).
    const double warm_end = m->run.JDAY + 1.0;
    while (!m->run.RUN_FINISHED && m->run.JDAY < warm_end) zv::time_step(*m);
    ASSERT_FALSE(m->run.RUN_FINISHED);

    const long before = zv::test::allocation_count.load();
    const double day_end = m->run.JDAY + 5.0;  // spans a snapshot date of the example
    int steps = 0;
    while (!m->run.RUN_FINISHED && m->run.JDAY < day_end) {
        zv::time_step(*m);
        ++steps;
    }
    const long made = zv::test::allocation_count.load() - before;
    EXPECT_GT(steps, 0);
    EXPECT_EQ(made, 0) << made << " allocations in " << steps << " steps";
    m->units.close_all();
}
