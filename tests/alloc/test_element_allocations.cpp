// The hydraulic elements allocate nothing in the time loop: pumps, a pipe
// with its barrel solver and sub-steps, a spillway and a gate placed every
// step as extra withdrawals and tributaries.
#include <gtest/gtest.h>

#include <memory>

#include "allocation_counter.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "element_decks.h"
#include "input_file_writers.h"
#include "temp_dir.h"

TEST(TimeLoopAllocations, StepsWithEveryElementFamilyAllocateNothing) {
    using namespace zv::test;
    ElementPlan plan;
    plan.run.days = 0.4;
    plan.pumps = {DeckPump{.first_day = 1.0, .end_day = 1.1, .flow = 0.2}};
    plan.pipe = DeckPipe{};
    plan.spillway = DeckSpillway{.crest = kBasinBed + 1.0};
    plan.gate = DeckGate{.sill = kBasinBed + 1.0};
    TempDir dir;
    write_element_deck(dir.path(), plan);
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<zv::Model>();
    zv::start_up(*m);
    while (!m->run.RUN_FINISHED && m->run.JDAY < 1.05) zv::time_step(*m);
    const long before = zv::test::allocation_count.load();
    int steps = 0;
    while (!m->run.RUN_FINISHED && m->run.JDAY < 1.3) {
        zv::time_step(*m);
        ++steps;
    }
    const long made = zv::test::allocation_count.load() - before;
    EXPECT_GT(steps, 100);
    EXPECT_EQ(made, 0) << made << " allocations in " << steps << " steps";
    m->units.close_all();
}
