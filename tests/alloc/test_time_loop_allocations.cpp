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

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "input_file_writers.h"
#include "temp_dir.h"

// Every operator new of the process, for the allocation tests of this binary.
std::atomic<long> g_allocations{0};

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

    const long before = g_allocations.load();
    const double day_end = m->run.JDAY + 5.0;  // spans a snapshot date of the example
    int steps = 0;
    while (!m->run.RUN_FINISHED && m->run.JDAY < day_end) {
        zv::time_step(*m);
        ++steps;
    }
    const long made = g_allocations.load() - before;
    EXPECT_GT(steps, 0);
    EXPECT_EQ(made, 0) << made << " allocations in " << steps << " steps";
    m->units.close_all();
}
