// zv_bench: the speed of the time loop on a channel of N segments x M
// layers, for three sizes.
//
//     zv_bench [--dir DIR] [--cell-steps N] [--mode flow|heat|wq] [--size NxM]
//
// For each size it writes the benchmark deck (one waterbody, one flat
// branch, a steady inflow upstream, an external head downstream, the
// temperature carried by the water, constituents off, the snapshot once a
// day) into DIR/NxM, runs start-up and then the time loop in this process,
// three times: with the surface heat exchange off and on (the equilibrium
// temperature of a steady warm, breezy, partly cloudy weather, the sun
// following the day), and with the heat exchange and the full water quality
// of the bundled example on (suspended solids, the nutrients, organic
// matter, CBOD, one algal group, the sediment compartment, dissolved
// oxygen, inorganic carbon and alkalinity with pH, the derived constituents,
// every constituent carried by the inflow), and reports
//   - the active cell-steps per second: active cells x accepted steps / wall
//     time of the time loop;
//   - the wall time per cell-step;
//   - the share of the loop's time spent in the outputs: the time of the
//     steps that wrote a dated output, less a typical step (the median of
//     the steps that wrote none), over the whole loop;
//   - the heap allocations made by the steps after the first simulated day;
//   - the mean temperature of the active cells at the end (10 C at the start).
// Each run is sized to about N cell-steps (default 5e7) of 60 s steps;
// --mode runs one of the three modes only, --size one of the three sizes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "alloc/allocation_counter.h"
#include "driver/core/fatal.h"
#include "driver/startup/startup.h"
#include "driver/state/constituent_index.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "hydro_decks.h"
#include "input_file_writers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kStep = 60.0;  // s, the largest step of the deck
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMinimumDays = 1.5;  // so that steps after the first day are counted

struct Size {
    int segments, layers;
};
constexpr Size kSizes[] = {{20, 10}, {100, 20}, {400, 40}};

struct Result {
    Size size{};
    long cells = 0;
    long steps = 0;
    long rejected = 0;
    double loop_seconds = 0.0;
    double output_seconds = 0.0;
    long allocations = 0;
    bool cells_changed = false;
    double mean_temperature = 0.0;  // at the end, over the active cells

    double cell_steps() const { return static_cast<double>(cells) * static_cast<double>(steps); }
    double per_second() const { return cell_steps() / loop_seconds; }
    double nanoseconds() const { return 1e9 * loop_seconds / cell_steps(); }
};

// Active cells: the layers from the surface layer to the bottom of every
// segment of every branch.
long active_cells(const zv::Model& m) {
    const zv::Grid& g = m.grid;
    long n = 0;
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w)
        for (std::int32_t b = g.WB_FIRST_BRANCH(w); b <= g.WB_LAST_BRANCH(w); ++b)
            for (std::int32_t i = g.CUS(b); i <= g.BR_LAST_SEG(b); ++i)
                n += std::max(0, g.BOTTOM_LAYER(i) - g.KTWB(w) + 1);
    return n;
}

double mean_temperature(const zv::Model& m) {
    const zv::Grid& g = m.grid;
    double sum = 0.0;
    long n = 0;
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w)
        for (std::int32_t b = g.WB_FIRST_BRANCH(w); b <= g.WB_LAST_BRANCH(w); ++b)
            for (std::int32_t i = g.CUS(b); i <= g.BR_LAST_SEG(b); ++i)
                for (std::int32_t k = g.KTWB(w); k <= g.BOTTOM_LAYER(i); ++k, ++n) sum += m.heat.T2(k, i);
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

// A value that changes whenever a dated output has been written: every
// output moves its next day on when it is due.
double output_schedule(const zv::Model& m) {
    const zv::Outputs& o = m.out;
    double sum = o.TIME_SERIES_NEXT + o.WITHDRAWAL_OUT_NEXT + o.RESTART_OUT_NEXT;
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w)
        sum += o.SNAPSHOT_NEXT(w) + o.SCREEN_NEXT(w) + o.PROFILE_NEXT(w) + o.SPREADSHEET_NEXT(w) +
               o.VECTOR_NEXT(w) + o.CONTOUR_NEXT(w) + o.FLUX_NEXT(w);
    return sum;
}

// What a run computes besides the flow.
struct Mode {
    const char* name;
    bool heat_exchange;
    bool quality;
};
constexpr Mode kModes[] = {{"flow", false, false}, {"heat", true, false}, {"wq", true, true}};

// The constituents of the bundled example (tests/make_example.cpp), at its
// initial values, the inflow bringing each at the river's base value; the
// sediment compartment and the derived constituents on, kinetics every
// step.
zv::test::DeckQuality example_quality() {
    zv::test::DeckQuality q;
    q.on = true;
    q.solids = 1;
    q.cbod = 1;
    q.algae = 1;
    zv::Dimensions d;
    d.NSOLIDS = 1;
    d.NCBOD = 1;
    d.NALGAE = 1;
    const zv::ConstituentIndex x = zv::constituent_index(d);
    q.active = {{1, 140.0, true, 160.0},
                {x.IDX_SS_FIRST, 3.0, true, 4.0},
                {x.IDX_PO4, 0.015, true, 0.02},
                {x.IDX_NH4, 0.04, true, 0.05},
                {x.IDX_NO3, 0.35, true, 0.4},
                {x.IDX_DSI, 5.0, true, 6.0},
                {x.IDX_PBSI, 0.2, true, 0.2},
                {x.IDX_FE, 0.1, true, 0.1},
                {x.IDX_LDOM, 0.5, true, 0.6},
                {x.IDX_RDOM, 2.0, true, 2.0},
                {x.IDX_LPOM, 0.3, true, 0.3},
                {x.IDX_RPOM, 0.6, true, 0.6},
                {x.IDX_CBOD_FIRST, 1.0, true, 1.5},
                {x.IDX_ALG_FIRST, 0.3, true, 0.2},
                {x.IDX_DO, 11.5, true, 11.5},
                {x.IDX_TIC, 9.0, true, 10.0},
                {x.IDX_ALK, 35.0, true, 40.0}};
    q.set("SEDIMENT_WORD", {1}, zv::test::word("ON"));
    q.set("SED_INITIAL", {1}, 0.5);
    for (int d2 : {3, 8, 12, 14, 16, 17, 20, 21, 22, 23}) q.set("DERIVED_WORD", {d2, 1}, zv::test::word("ON"));
    return q;
}

Result run_size(const fs::path& root, Size size, const Mode& mode, double cell_steps) {
    const fs::path dir = root / (std::to_string(size.segments) + "x" + std::to_string(size.layers) + "-" + mode.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const double steps = cell_steps / (static_cast<double>(size.segments) * size.layers);
    // Whole hundredths of a day, which the 8-column fields of the files hold.
    const double days = std::ceil(std::max(kMinimumDays, steps * kStep / kSecondsPerDay) * 100.0) / 100.0;
    zv::test::write_bench_deck(dir,
                               {.segments = size.segments, .layers = size.layers, .days = days, .step_max = kStep,
                                .heat_exchange = mode.heat_exchange},
                               mode.quality ? example_quality() : zv::test::DeckQuality{});

    Result r;
    r.size = size;
    zv::test::ScopedCurrentDir here(dir);
    auto m = std::make_unique<zv::Model>();
    zv::start_up(*m);
    r.cells = active_cells(*m);

    std::vector<double> plain_steps;  // seconds of the steps that wrote no dated output
    plain_steps.reserve(static_cast<std::size_t>(days * kSecondsPerDay / kStep * 1.5) + 16);
    std::vector<double> output_steps;
    output_steps.reserve(static_cast<std::size_t>(days) + 16);
    const double counted_from = m->run.JDAY + 1.0;
    while (!m->run.RUN_FINISHED) {
        const double schedule = output_schedule(*m);
        const bool counted = m->run.JDAY >= counted_from;
        const long allocations = zv::test::allocation_count.load(std::memory_order_relaxed);
        const Clock::time_point t0 = Clock::now();
        zv::time_step(*m);
        const Clock::time_point t1 = Clock::now();
        if (counted) r.allocations += zv::test::allocation_count.load(std::memory_order_relaxed) - allocations;
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        r.loop_seconds += seconds;
        // The first step also opens the daily files.
        if (output_schedule(*m) != schedule || m->run.NIT == 1)
            output_steps.push_back(seconds);
        else
            plain_steps.push_back(seconds);
        if (active_cells(*m) != r.cells) r.cells_changed = true;
    }
    r.steps = m->run.NIT;
    r.mean_temperature = mean_temperature(*m);
    r.rejected = m->run.NV;
    if (!plain_steps.empty()) {
        const auto mid = plain_steps.begin() + static_cast<std::ptrdiff_t>(plain_steps.size() / 2);
        std::nth_element(plain_steps.begin(), mid, plain_steps.end());
        for (double s : output_steps) r.output_seconds += std::max(0.0, s - *mid);
    }
    m->units.close_all();
    return r;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--dir DIR] [--cell-steps N] [--mode flow|heat|wq] [--size NxM]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path() / "zv_bench";
    double cell_steps = 5e7;
    const char* only = nullptr;       // the one mode to run, or all
    const char* only_size = nullptr;  // the one size to run ("100x20"), or all
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--dir") == 0 && a + 1 < argc) {
            dir = argv[++a];
        } else if (std::strcmp(argv[a], "--cell-steps") == 0 && a + 1 < argc) {
            cell_steps = std::atof(argv[++a]);
            if (!(cell_steps > 0.0)) return usage(argv[0]);
        } else if (std::strcmp(argv[a], "--mode") == 0 && a + 1 < argc) {
            only = argv[++a];
            if (std::none_of(std::begin(kModes), std::end(kModes),
                             [&](const Mode& mode) { return std::strcmp(mode.name, only) == 0; }))
                return usage(argv[0]);
        } else if (std::strcmp(argv[a], "--size") == 0 && a + 1 < argc) {
            only_size = argv[++a];
        } else {
            return usage(argv[0]);
        }
    }
    dir = fs::absolute(dir);

    std::printf("zv time loop, one branch of N segments x M layers, %.0f s steps, about %.3g cell-steps a size\n",
                kStep, cell_steps);
    std::printf("%10s %5s %8s %9s %8s %9s %14s %13s %9s %7s %7s\n", "size", "mode", "cells", "steps", "rejected",
                "loop s", "cell-steps/s", "ns/cell-step", "outputs", "allocs", "T end");
    try {
        for (const Mode& mode : kModes) {
            if (only != nullptr && std::strcmp(mode.name, only) != 0) continue;
            std::vector<Result> results;
            for (const Size& s : kSizes) {
                if (only_size != nullptr &&
                    std::to_string(s.segments) + "x" + std::to_string(s.layers) != only_size)
                    continue;
                const Result r = run_size(dir, s, mode, cell_steps);
                results.push_back(r);
                const std::string name = std::to_string(s.segments) + " x " + std::to_string(s.layers);
                std::printf("%10s %5s %8ld %9ld %8ld %9.3f %14.4g %13.2f %8.2f%% %7ld %7.3f%s\n", name.c_str(),
                            mode.name, r.cells, r.steps, r.rejected, r.loop_seconds,
                            r.per_second(), r.nanoseconds(), 100.0 * r.output_seconds / r.loop_seconds,
                            r.allocations, r.mean_temperature, r.cells_changed ? "  (the active cells changed during the run)" : "");
                std::fflush(stdout);
            }
            if (results.size() < 2) continue;
            const double ratio = results.back().nanoseconds() / results.front().nanoseconds();
            std::printf("%s: cost per cell-step of the largest size / the smallest: %.2f\n", mode.name, ratio);
        }
    } catch (const zv::FatalError& e) {
        std::fprintf(stderr, "zv_bench: the run stopped: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zv_bench: %s\n", e.what());
        return 1;
    }
    std::printf("decks and outputs are in %s\n", dir.string().c_str());
    return 0;
}
