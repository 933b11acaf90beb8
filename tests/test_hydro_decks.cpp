// The decks of the hydrodynamic tests: each starts as it describes itself and
// runs to its end day; and the physics they are written for, read from the
// vector-plot file of the run (its free-form records give back every double
// exactly).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "hydro_decks.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

constexpr double kGravity = 9.81;  // m/s^2
constexpr double kSecondsPerDay = 86400.0;
constexpr double kEveryStep = 1e-6;  // days: a vector-plot interval below every step

// --- The plans the physics tests run -----------------------------------------

StillWaterPlan still_water_plan(double surface_depth) {
    StillWaterPlan p;
    p.surface_depth = surface_depth;
    p.run = {.days = 1.0, .step_max = 300.0, .vector_interval = kEveryStep};
    return p;
}

// 20 segments of 1 km, 10 layers of 1 m, mean surface 0.1 m below the top:
// a mean depth of 9.9 m and a first-mode period 2L / sqrt(gH) of about
// 4059 s. Steps of 20 s, a record after every step, a little over four
// periods.
SeichePlan seiche_plan() {
    SeichePlan p;
    p.surface_depth = 0.1;
    p.amplitude = 0.01;
    p.run = {.days = 0.2, .step_max = 20.0, .vector_interval = kEveryStep};
    return p;
}

// 1 m3/s into 20 x 1 km x 50 m of surface: 21.6 mm in a quarter of a day,
// well within the 0.18 m between the surface and the top of layer 2.
VolumePlan volume_plan() {
    VolumePlan p;
    p.inflow = 1.0;
    p.surface_depth = 0.18;
    p.run = {.days = 0.25, .step_max = 60.0, .vector_interval = kEveryStep};
    return p;
}

// The volume basin cut in two: two branches of 10 segments in series in one
// waterbody, the second continuing the first through a chain link; 1 m3/s
// into the first, 21.6 mm over the 2 x 10 x 1 km x 50 m of surface in a
// quarter of a day. The second branch ends at a wall, or with flow_through
// at an external head at the initial surface.
ChainPlan chain_plan(bool flow_through) {
    ChainPlan p;
    p.shape.segments = 10;
    p.inflow = 1.0;
    p.surface_depth = 0.18;
    p.flow_through = flow_through;
    p.run = {.days = 0.25, .step_max = 60.0, .vector_interval = kEveryStep};
    return p;
}

// The chain basin without inflow, as the still-water plan runs.
ChainPlan still_chain_plan(double surface_depth) {
    ChainPlan p;
    p.shape.segments = 10;
    p.inflow = 0.0;
    p.surface_depth = surface_depth;
    p.run = {.days = 1.0, .step_max = 300.0, .vector_interval = kEveryStep};
    return p;
}

// The normal depth of the Manning relation Q = (1/n) A R^(2/3) S^(1/2) for a
// rectangular section of width b, A = b y, R = b y / (b + 2 y), by
// bisection (Q rises with y).
double normal_depth(double q, double n, double slope, double b) {
    const auto flow = [&](double y) {
        const double a = b * y;
        return a * std::pow(a / (b + 2.0 * y), 2.0 / 3.0) * std::sqrt(slope) / n;
    };
    double lo = 1e-6, hi = 100.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (flow(mid) < q ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// 10 m3/s down a 20 m wide channel of slope 0.001 with n = 0.03: a normal
// depth of about 0.66 m at about 0.76 m/s (Froude number 0.3).
ChannelPlan channel_plan() {
    ChannelPlan p;
    p.head_depth = normal_depth(p.inflow, p.manning, p.slope, p.width);
    p.run = {.days = 1.0, .step_max = 30.0, .vector_interval = 0.05};
    return p;
}

// Two copies of a basin of 20 segments and 6 layers, tilted as the seiche
// basin and fed 0.5 m3/s each (4.3 mm in a tenth of a day); a record every
// 0.002 days.
MirrorPlan mirror_plan() {
    MirrorPlan p;
    p.shape.layers = 6;
    p.run = {.days = 0.1, .step_max = 30.0, .vector_interval = 0.002};
    return p;
}

// --- Running --------------------------------------------------------------------

struct RunResult {
    int status = -1;
    std::string console;
};

RunResult run_in(const TempDir& dir) {
    RunResult r;
    r.status = run_zv(dir, r.console);
    return r;
}

// The model after start-up on the deck in dir, before the first step.
std::unique_ptr<Model> started(const TempDir& dir) {
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<Model>();
    start_up(*m);
    return m;
}

// The deviation of the surface below the top of layer 2 that a deck meant
// for active segment s (1-based): depth - amplitude x cos(pi x / L).
double intended_z(const BasinShape& shape, double depth, double amplitude, int s) {
    const double x = (s - 0.5) * shape.segment_length;
    return depth - amplitude * std::cos(std::numbers::pi * x / (shape.segments * shape.segment_length));
}

// The amplitude of the first mode of a closed basin of n segments in a
// surface rise given per segment: its projection on cos(pi (s - 1/2) / n),
// the discrete mode that the cosine tilt of the seiche deck samples. Taking
// the mode rather than the surface at one wall leaves out the small other
// modes that the 0.1 mm rounding of the written elevations starts.
double first_mode(const std::vector<double>& rise) {
    const std::size_t n = rise.size();
    double sum = 0.0;
    for (std::size_t s = 0; s < n; ++s) sum += rise[s] * std::cos(std::numbers::pi * (s + 0.5) / n);
    return 2.0 * sum / n;
}

constexpr double kWrittenElevation = 0.5e-4 + 1e-12;  // elevations are written to 0.1 mm

// --- The decks are valid input ---------------------------------------------------

struct DeckCase {
    const char* name;
    std::function<HydroDeck(const TempDir&)> write;
};

const DeckCase kDecks[] = {
    {"still_water_on_a_layer_top", [](const TempDir& d) { return write_still_water_deck(d.path(), still_water_plan(0.0)); }},
    {"still_water_inside_a_layer", [](const TempDir& d) { return write_still_water_deck(d.path(), still_water_plan(0.15)); }},
    {"seiche", [](const TempDir& d) { return write_seiche_deck(d.path(), seiche_plan()); }},
    {"volume", [](const TempDir& d) { return write_volume_deck(d.path(), volume_plan()); }},
    {"open_channel", [](const TempDir& d) { return write_open_channel_deck(d.path(), channel_plan()); }},
    {"mirror", [](const TempDir& d) { return write_mirror_deck(d.path(), mirror_plan()); }},
    {"chain", [](const TempDir& d) { return write_chain_deck(d.path(), chain_plan(false)); }},
    {"chain_flow_through", [](const TempDir& d) { return write_chain_deck(d.path(), chain_plan(true)); }},
    {"chain_still_water", [](const TempDir& d) { return write_chain_deck(d.path(), still_chain_plan(0.15)); }},
    {"benchmark_smallest", [](const TempDir& d) { return write_bench_deck(d.path(), {.segments = 20, .layers = 10, .days = 0.1}); }},
};

class HydroDeckRun : public ::testing::TestWithParam<DeckCase> {};

TEST_P(HydroDeckRun, RunsToTheEndDayWithAVectorPlotRecordPerInterval) {
    TempDir dir;
    const HydroDeck deck = GetParam().write(dir);
    const RunResult r = run_in(dir);
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
    EXPECT_FALSE(dir.exists("zv.err")) << dir.get("zv.err");

    if (deck.deck.text("VECTOR_WORD", {1}) != word("ON")) return;
    // At least one record per interval, or per step where the interval is
    // shorter than a step.
    const double spacing =
        std::max(deck.deck.real("VECTOR_FREQ", {1, 1}), deck.deck.real("STEP_MAX", {1}) / kSecondsPerDay);
    const double expected = (deck.end_day - deck.start_day) / spacing - 1.0;
    for (int w = 1; w <= deck.waterbodies; ++w) {
        const std::vector<VectorRecord> records = read_vector_plot_file(dir.path() / deck.vector_file(w), deck, w);
        EXPECT_GE(static_cast<double>(records.size()), expected) << "waterbody " << w;
        double day = deck.start_day;
        for (const VectorRecord& rec : records) {
            EXPECT_GT(rec.jday, day);
            day = rec.jday;
            EXPECT_EQ(rec.kt, 2) << "day " << rec.jday;
        }
        EXPECT_GE(day, deck.end_day - spacing) << "waterbody " << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, HydroDeckRun, ::testing::ValuesIn(kDecks),
                         [](const auto& info) { return std::string(info.param.name); });

// What start-up makes of the decks: the surface layer, the surface
// deviations they were written for, the branch ends and the friction.
TEST(HydroDeckStart, BasinsStartWithTheSurfaceTheyWereWrittenFor) {
    const struct {
        const char* what;
        std::function<HydroDeck(const TempDir&)> write;
        double depth, amplitude;
    } cases[] = {
        {"still water on a layer top", [](const TempDir& d) { return write_still_water_deck(d.path(), still_water_plan(0.0)); }, 0.0, 0.0},
        {"still water inside a layer", [](const TempDir& d) { return write_still_water_deck(d.path(), still_water_plan(0.15)); }, 0.15, 0.0},
        {"seiche", [](const TempDir& d) { return write_seiche_deck(d.path(), seiche_plan()); }, seiche_plan().surface_depth, seiche_plan().amplitude},
        {"volume", [](const TempDir& d) { return write_volume_deck(d.path(), volume_plan()); }, 0.18, 0.0},
        {"mirror", [](const TempDir& d) { return write_mirror_deck(d.path(), mirror_plan()); }, 0.1, 0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const HydroDeck deck = c.write(dir);
        auto m = started(dir);
        for (int w = 1; w <= deck.waterbodies; ++w) {
            EXPECT_EQ(m->grid.KTWB(w), 2);
            EXPECT_TRUE(m->grid.UP_FLOW_BOUNDARY(w));
            EXPECT_TRUE(m->grid.DOWN_FLOW_BOUNDARY(w));
            EXPECT_EQ(m->elem.BR_STR_COUNT(w), 0) << "closed downstream";
            EXPECT_EQ(m->grid.CUS(w), deck.first_segment(w));
            EXPECT_TRUE(m->opt.HEAT_EXCHANGE_OFF(w));
            for (int s = 1; s <= deck.shape.segments; ++s) {
                const int i = deck.first_segment(w) + s - 1;
                EXPECT_EQ(m->grid.BOTTOM_LAYER(i), deck.shape.layers + 1);
                EXPECT_NEAR(m->hyd.Z(i), intended_z(deck.shape, c.depth, c.amplitude, s), kWrittenElevation) << i;
                if (w > 1) {
                    EXPECT_TRUE(same_bits(m->hyd.Z(i), m->hyd.Z(deck.first_segment(1) + s - 1))) << i;
                }
            }
        }
        if (c.depth == 0.0) {
            for (int i = deck.first_segment(); i <= deck.last_segment(); ++i) EXPECT_EQ(m->hyd.Z(i), 0.0) << i;
        }
    }
}

// The chain basin: one waterbody of two branches, the second chain-linked to
// the first (a flow boundary fed by it, not a head), the first ending at an
// internal head on the second; the cells at the link are as wide and as
// deep as the basin, and the surface starts level.
TEST(HydroDeckStart, TheChainBasinIsOneWaterbodyOfTwoChainLinkedBranches) {
    for (const bool flow_through : {false, true}) {
        SCOPED_TRACE(flow_through ? "flow through" : "closed");
        TempDir dir;
        const ChainPlan plan = chain_plan(flow_through);
        const HydroDeck deck = write_chain_deck(dir.path(), plan);
        auto m = started(dir);
        const Grid& g = m->grid;
        ASSERT_EQ(m->dim.NBRANCH, 2);
        EXPECT_EQ(g.WB_FIRST_BRANCH(1), 1);
        EXPECT_EQ(g.WB_LAST_BRANCH(1), 2);
        EXPECT_EQ(g.KTWB(1), 2);
        const int last_of_1 = deck.branch_last_segment(1), first_of_2 = deck.branch_first_segment(2);
        EXPECT_EQ(last_of_1 + 3, first_of_2);

        EXPECT_TRUE(g.UP_FLOW_BOUNDARY(1));
        EXPECT_FALSE(g.UP_INTERNAL_FLOW(1));
        EXPECT_TRUE(g.DOWN_HEAD_INTERNAL(1));
        EXPECT_EQ(g.BR_DOWN_HEAD_SEG(1), first_of_2);
        EXPECT_EQ(g.DOWN_LINKED_BRANCH(1), 2);

        EXPECT_TRUE(g.UP_CHAIN_LINK(2));
        EXPECT_TRUE(g.UP_INTERNAL_FLOW(2));
        EXPECT_TRUE(g.UP_FLOW_BOUNDARY(2));
        EXPECT_FALSE(g.UP_HEAD_BOUNDARY(2));
        EXPECT_FALSE(g.UP_STRUCTURE_FED(2));
        EXPECT_EQ(g.BR_UP_HEAD_SEG(2), last_of_1);
        EXPECT_EQ(g.UP_LINKED_BRANCH(2), 1);
        EXPECT_EQ(g.DOWN_FLOW_BOUNDARY(2), !flow_through);
        EXPECT_EQ(g.DOWN_HEAD_EXTERNAL(2), flow_through);

        for (int b = 1; b <= 2; ++b) {
            EXPECT_EQ(g.CUS(b), deck.branch_first_segment(b));
            for (int i = deck.branch_first_segment(b); i <= deck.branch_last_segment(b); ++i)
                EXPECT_NEAR(m->hyd.Z(i), plan.surface_depth, kWrittenElevation) << i;
        }
        for (const int i : {last_of_1 + 1, first_of_2 - 1}) {
            EXPECT_EQ(g.BOTTOM_LAYER(i), plan.shape.layers + 1) << i;
            for (int k = 2; k <= plan.shape.layers + 1; ++k) EXPECT_EQ(g.CELL_WIDTH(k, i), plan.shape.width) << i;
            EXPECT_NEAR(m->hyd.Z(i), plan.surface_depth, kWrittenElevation) << i;
        }
    }
}

TEST(HydroDeckStart, TheSeicheBasinStartsInItsFirstModeWithoutFrictionOrHorizontalViscosity) {
    TempDir dir;
    const SeichePlan plan = seiche_plan();
    const HydroDeck deck = write_seiche_deck(dir.path(), plan);
    auto m = started(dir);
    EXPECT_FALSE(m->opt.MANNING_FRICTION(1));
    EXPECT_EQ(m->opt.HORIZ_EDDY_VISCOSITY(1), 0.0);
    for (int i = deck.first_segment() - 1; i <= deck.last_segment() + 1; ++i) EXPECT_EQ(m->grid.SEG_FRICTION(i), 0.0);
    EXPECT_GE(deck.shape.segments, 20);

    // The rise of the surface above its mean: the cosine of the plan to
    // the rounding of the written elevations (and of their mean), whose
    // first mode has the amplitude of the plan.
    double mean = 0.0;
    for (int i = deck.first_segment(); i <= deck.last_segment(); ++i) mean += m->hyd.Z(i);
    mean /= deck.shape.segments;
    std::vector<double> rise;
    for (int i = deck.first_segment(); i <= deck.last_segment(); ++i) rise.push_back(mean - m->hyd.Z(i));
    const double a = first_mode(rise);
    EXPECT_NEAR(a, plan.amplitude, 5e-5);  // half the 0.1 mm of the written elevations
    for (std::size_t k = 0; k < rise.size(); ++k)
        EXPECT_NEAR(rise[k], plan.amplitude * std::cos(std::numbers::pi * (k + 0.5) / rise.size()),
                    2.0 * kWrittenElevation)
            << k;
}

TEST(HydroDeckStart, TheChannelHasOneActiveLayerAtTheNormalDepthAndAnExternalHead) {
    TempDir dir;
    const ChannelPlan plan = channel_plan();
    const HydroDeck deck = write_open_channel_deck(dir.path(), plan);
    auto m = started(dir);
    const double factor = 1.0 / std::sqrt(1.0 + plan.slope * plan.slope);  // cos(atan S)
    EXPECT_EQ(m->grid.KTWB(1), 2);
    EXPECT_TRUE(m->grid.UP_FLOW_BOUNDARY(1));
    EXPECT_TRUE(m->grid.DOWN_HEAD_EXTERNAL(1));
    EXPECT_TRUE(m->opt.MANNING_FRICTION(1));
    EXPECT_NEAR(m->grid.BR_SLOPE_FACTOR(1), factor, 1e-15);
    const double h2 = m->grid.LAYER_THICKNESS(2, 1);
    EXPECT_NEAR(h2, 1.2 * plan.head_depth, 0.5e-4);
    for (int i = deck.first_segment(); i <= deck.last_segment(); ++i) {
        EXPECT_TRUE(m->grid.ONE_LAYER(i)) << i;
        EXPECT_EQ(m->grid.SEG_FRICTION(i), plan.manning) << i;
        // The water starts at the normal depth: surface thickness H - Z.
        EXPECT_NEAR(h2 - m->hyd.Z(i), plan.head_depth, 1e-3) << i;
    }
    EXPECT_NEAR(plan.head_depth, 0.66, 0.02) << "the normal depth of the plan";
}

// --- Physics (enabled once the hydrodynamics moves the water) --------------------

std::vector<VectorRecord> run_and_read(const TempDir& dir, const HydroDeck& deck, int w = 1) {
    const RunResult r = run_in(dir);
    EXPECT_EQ(r.status, 0) << r.console;
    return read_vector_plot_file(dir.path() / deck.vector_file(w), deck, w);
}

// Still water: no velocity and no change of the surface, exactly so when
// the surface lies on the top of a layer.
// The same holds for the basin cut in two by a chain link, over both
// branches and the boundary cells at the link.
// With the surface inside a layer the transport of the uniform temperature
// rounds in its last digit (T V / dt x dt / V), and an inversion of one
// rounding step in the density switches the convective mixing on: its
// implicit step moves only the differences, so the velocities stay at
// rounding.
TEST(HydroPhysics, StillWaterStaysStill) {
    const struct {
        bool chain;
        double surface_depth, tolerance;
    } cases[] = {{false, 0.0, 0.0}, {false, 0.15, 1e-12}, {true, 0.0, 0.0}, {true, 0.15, 1e-12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surface_depth);
        SCOPED_TRACE(c.chain ? "two chain-linked branches" : "one branch");
        TempDir dir;
        const HydroDeck deck = c.chain ? write_chain_deck(dir.path(), still_chain_plan(c.surface_depth))
                                       : write_still_water_deck(dir.path(), still_water_plan(c.surface_depth));
        const std::vector<VectorRecord> records = run_and_read(dir, deck);
        ASSERT_GE(records.size(), 200u);
        double largest = 0.0;
        for (const VectorRecord& r : records) {
            ASSERT_EQ(r.kt, 2);
            for (int i = r.first_segment; i <= r.last_segment; ++i) {
                largest = std::max(largest, std::abs(r.Z(i) - c.surface_depth));
                for (int k = r.kt; k <= r.nlayer; ++k)
                    largest = std::max({largest, std::abs(r.U(k, i)), std::abs(r.W(k, i))});
            }
        }
        EXPECT_LE(largest, c.tolerance);
    }
}

// The rise of the surface above its mean at segment i.
double rise(const VectorRecord& r, int i) {
    double mean = 0.0;
    for (int j = r.first_segment; j <= r.last_segment; ++j) mean += r.Z(j);
    mean /= r.last_segment - r.first_segment + 1;
    return mean - r.Z(i);
}

// A sampled swing: the times at which it crosses zero (linear between
// samples), and the peak of each half swing between two crossings, from a
// parabola through its largest sample and the two next to it.
struct Swing {
    std::vector<double> crossings;
    std::vector<double> peaks;
    double period() const { return 2.0 * (crossings.back() - crossings.front()) / (crossings.size() - 1); }
};

Swing swing_of(const std::vector<double>& t, const std::vector<double>& eta) {
    Swing s;
    std::vector<std::size_t> after;  // the first sample after each crossing
    for (std::size_t n = 1; n < eta.size(); ++n)
        if ((eta[n - 1] > 0.0) != (eta[n] > 0.0)) {
            s.crossings.push_back(t[n - 1] + (t[n] - t[n - 1]) * eta[n - 1] / (eta[n - 1] - eta[n]));
            after.push_back(n);
        }
    for (std::size_t c = 0; c + 1 < after.size(); ++c) {
        std::size_t top = after[c];
        for (std::size_t n = after[c]; n < after[c + 1]; ++n)
            if (std::abs(eta[n]) > std::abs(eta[top])) top = n;
        const double a = std::abs(eta[top - 1]), b = std::abs(eta[top]), d = std::abs(eta[top + 1]);
        const double curvature = a - 2.0 * b + d;
        s.peaks.push_back(curvature < 0.0 ? b - 0.125 * (d - a) * (d - a) / curvature : b);
    }
    return s;
}

// Sampled as the seiche test samples its swing (every 20 s, some 200 samples
// to a period), a cosine gives back its period and its peaks.
TEST(HydroPhysicsTools, TheSwingOfASampledCosineGivesItsPeriodAndItsPeaks) {
    const double period = 4059.0, dt = 20.0;
    const struct {
        double decay;  // per second
    } cases[] = {{0.0}, {2e-5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decay);
        std::vector<double> t, eta;
        for (double x = dt; x < 4.3 * period; x += dt) {
            t.push_back(x);
            eta.push_back(0.02 * std::exp(-c.decay * x) * std::cos(2.0 * std::numbers::pi * x / period));
        }
        const Swing s = swing_of(t, eta);
        ASSERT_EQ(s.crossings.size(), 9u);
        EXPECT_NEAR(s.period(), period, 1e-4 * period);
        ASSERT_EQ(s.peaks.size(), 8u);
        for (std::size_t k = 0; k < s.peaks.size(); ++k) {
            // Half swing k + 1 peaks at (k + 1) half periods, on the
            // envelope (a damped swing peaks a little above it, by
            // (decay / frequency)^2 / 2 = 8e-5).
            const double expected = 0.02 * std::exp(-c.decay * (k + 1) * 0.5 * period);
            EXPECT_NEAR(s.peaks[k], expected, (c.decay == 0.0 ? 1e-7 : 1e-4) * expected) << k;
            if (k > 0 && c.decay > 0.0) {
                EXPECT_LT(s.peaks[k], s.peaks[k - 1]) << k;
            }
        }
    }
}

// Seiche in a closed frictionless basin: the first mode swings with the
// period 2L / sqrt(gH) (within 2 %), its amplitude never grows (no peak of
// a half swing above the one before by more than 1e-5 of it: the rounding of
// the start and the small exchange with the other modes), and the surface
// stays antisymmetric about the centre of the basin (within 1 % of the
// amplitude: the surface-layer thickness in the face flows makes the swing
// slightly nonlinear).
TEST(HydroPhysics, SeicheSwingsWithThePeriodOfTheBasin) {
    TempDir dir;
    const SeichePlan plan = seiche_plan();
    const HydroDeck deck = write_seiche_deck(dir.path(), plan);
    const std::vector<VectorRecord> records = run_and_read(dir, deck);
    ASSERT_GE(records.size(), 800u);

    const BasinShape& s = plan.shape;
    const double length = s.segments * s.segment_length;
    const double depth = s.layers * s.layer_thickness - plan.surface_depth;
    const double period = 2.0 * length / std::sqrt(kGravity * depth);  // 4059 s

    // The start: the written elevations of the active segments about their mean.
    const std::vector<double>& written = deck.elws[0];
    double mean = 0.0;
    for (int k = 1; k <= s.segments; ++k) mean += written[static_cast<std::size_t>(k)];
    mean /= s.segments;
    std::vector<double> start;
    for (int k = 1; k <= s.segments; ++k) start.push_back(written[static_cast<std::size_t>(k)] - mean);

    const int first = deck.first_segment(), last = deck.last_segment();
    std::vector<double> t, amplitude;
    double worst_asymmetry = 0.0, worst_day = 0.0;
    for (const VectorRecord& r : records) {
        std::vector<double> surface;
        for (int i = first; i <= last; ++i) {
            surface.push_back(rise(r, i));
            const double asymmetry = std::abs(rise(r, i) + rise(r, first + last - i));
            if (asymmetry > worst_asymmetry) {
                worst_asymmetry = asymmetry;
                worst_day = r.jday;
            }
        }
        t.push_back((r.jday - deck.start_day) * kSecondsPerDay);
        amplitude.push_back(first_mode(surface));
    }
    EXPECT_LE(worst_asymmetry, 0.01 * plan.amplitude) << "on day " << worst_day;

    const Swing swing = swing_of(t, amplitude);
    ASSERT_GE(swing.crossings.size(), 6u);
    EXPECT_NEAR(swing.period(), period, 0.02 * period);
    double previous = first_mode(start);
    EXPECT_NEAR(previous, plan.amplitude, 0.01 * plan.amplitude);
    for (std::size_t c = 0; c < swing.peaks.size(); ++c) {
        EXPECT_LE(swing.peaks[c], previous * (1.0 + 1e-5)) << "half swing " << c + 1;
        previous = swing.peaks[c];
    }
}

// Volume: a constant inflow into a closed basin raises its volume by the
// time integral of the inflow, and the inflow enters the first column
// whole: the flow through its downstream face and the rise of its own
// volume add up to the inflow at every step.
TEST(HydroPhysics, InflowIntoAClosedBasinRaisesItsVolumeByTheInflow) {
    TempDir dir;
    const VolumePlan plan = volume_plan();
    const HydroDeck deck = write_volume_deck(dir.path(), plan);
    const std::vector<VectorRecord> records = run_and_read(dir, deck);
    ASSERT_GE(records.size(), 300u);
    const BasinShape& s = plan.shape;
    const double h = s.layer_thickness, b = s.width, l = s.segment_length;
    const auto surface_area = [&](double z) { return b * (h - z); };  // of a surface cell in layer 2

    // The largest relative errors over the run, with the day they occur.
    struct Worst {
        double error = 0.0, day = 0.0;
        void take(double e, double d) {
            if (!(e <= error)) *this = {e, d};
        }
    } volume_error, inflow_error;
    const VectorRecord& ref = records.front();
    for (std::size_t n = 0; n < records.size(); ++n) {
        const VectorRecord& r = records[n];
        ASSERT_EQ(r.kt, 2) << "the surface left layer 2 on day " << r.jday;
        double volume = 0.0;
        for (int i = r.first_segment; i <= r.last_segment; ++i) volume -= l * b * (r.Z(i) - ref.Z(i));
        const double inflow = plan.inflow * (r.jday - ref.jday) * kSecondsPerDay;
        volume_error.take(std::abs(volume - inflow) / std::max(inflow, plan.inflow), r.jday);
        if (n == 0) continue;

        const VectorRecord& before = records[n - 1];
        const double dlt = (r.jday - before.jday) * kSecondsPerDay;
        const int i = r.first_segment;
        double face = r.U(r.kt, i) * 0.5 * (surface_area(r.Z(i)) + surface_area(r.Z(i + 1)));
        for (int k = r.kt + 1; k <= s.layers + 1; ++k) face += r.U(k, i) * b * h;
        const double storage = (surface_area(r.Z(i)) - surface_area(before.Z(i))) * l / dlt;
        inflow_error.take(std::abs(face + storage - plan.inflow) / plan.inflow, r.jday);
    }
    EXPECT_LE(volume_error.error, 1e-12) << "volume against the inflow on day " << volume_error.day;
    EXPECT_LE(inflow_error.error, 1e-12) << "first column against the inflow on day " << inflow_error.day;
}

// A chain link between two branches of one waterbody passes water on
// without making or losing any: in every step the first branch stores the
// inflow less the flow through its last face, the second stores that flow
// less what leaves it (nothing at a wall; with flow_through, what leaves
// through the face of the external head), the flow into the second branch
// through its upstream face is the flow out of the first, and over the run
// the waterbody gains the time integral of the inflow less that of the
// outflow (to 1e-12 of the inflow). Volumes are those of the surface cells
// of the active segments of both branches (the surface stays in layer 2 and
// the cells below stay full); face flows are U times the face areas at the
// level of the end of the step (the surface cells 0.5 x b x ((H - Z(i)) +
// (H - Z(i + 1))), the cells below b x h), as the continuity of the branch
// that owns the face sets them.
TEST(HydroPhysics, AChainLinkInOneWaterbodyPassesTheInflowOnWithoutLoss) {
    for (const bool flow_through : {false, true}) {
        SCOPED_TRACE(flow_through ? "flow through" : "closed");
        TempDir dir;
        const ChainPlan plan = chain_plan(flow_through);
        const HydroDeck deck = write_chain_deck(dir.path(), plan);
        const std::vector<VectorRecord> records = run_and_read(dir, deck);
        ASSERT_GE(records.size(), 300u);
        const BasinShape& s = plan.shape;
        const double h = s.layer_thickness, b = s.width, l = s.segment_length;
        const auto surface_area = [&](double z) { return b * (h - z); };  // of a surface cell in layer 2
        const int last_of_1 = deck.branch_last_segment(1), last_of_2 = deck.branch_last_segment(2);
        const int first_of_2 = deck.branch_first_segment(2);
        // The head cell downstream of the second branch, level with the
        // head: its deviation below the top of layer 2 (the same in every
        // segment of the flat basin).
        const auto head_z = [&](const VectorRecord& r) { return r.EL(r.kt, last_of_2) - deck.head_elevation; };
        const auto face_flow = [&](const VectorRecord& r, int i, double z_beyond) {
            double q = r.U(r.kt, i) * 0.5 * (surface_area(r.Z(i)) + surface_area(z_beyond));
            for (int k = r.kt + 1; k <= s.layers + 1; ++k) q += r.U(k, i) * b * h;
            return q;
        };
        const auto gain = [&](const VectorRecord& r, const VectorRecord& ref, int branch) {
            double v = 0.0;
            for (int i = deck.branch_first_segment(branch); i <= deck.branch_last_segment(branch); ++i)
                v -= l * b * (r.Z(i) - ref.Z(i));
            return v;
        };

        struct Worst {
            double error = 0.0, day = 0.0;
            void take(double e, double d) {
                if (!(e <= error)) *this = {e, d};
            }
        } volume_error, first_error, second_error, entry_error;
        const VectorRecord& ref = records.front();
        double outflow = 0.0, largest_link = 0.0, largest_out = 0.0;  // m3 since the reference; m3/s
        for (std::size_t n = 0; n < records.size(); ++n) {
            const VectorRecord& r = records[n];
            ASSERT_EQ(r.kt, 2) << "the surface left layer 2 on day " << r.jday;
            if (n > 0) {
                const VectorRecord& before = records[n - 1];
                const double dlt = (r.jday - before.jday) * kSecondsPerDay;
                const double link = face_flow(r, last_of_1, r.Z(last_of_1 + 1));
                const double entry = face_flow(r, first_of_2 - 1, r.Z(first_of_2));
                const double out = flow_through ? face_flow(r, last_of_2, head_z(r)) : 0.0;
                largest_link = std::max(largest_link, std::abs(link));
                largest_out = std::max(largest_out, std::abs(out));
                const double stored_1 = gain(r, before, 1) / dlt, stored_2 = gain(r, before, 2) / dlt;
                first_error.take(std::abs(stored_1 + link - plan.inflow) / plan.inflow, r.jday);
                second_error.take(std::abs(stored_2 + out - link) / plan.inflow, r.jday);
                entry_error.take(std::abs(entry - link) / plan.inflow, r.jday);
                outflow += out * dlt;
            }
            const double inflow = plan.inflow * (r.jday - ref.jday) * kSecondsPerDay;
            const double gained = gain(r, ref, 1) + gain(r, ref, 2);
            volume_error.take(std::abs(gained - (inflow - outflow)) / std::max(inflow, plan.inflow), r.jday);
        }
        EXPECT_LE(volume_error.error, 1e-12) << "volume against the inflow on day " << volume_error.day;
        EXPECT_LE(first_error.error, 1e-12) << "first branch on day " << first_error.day;
        EXPECT_LE(second_error.error, 1e-12) << "second branch on day " << second_error.day;
        EXPECT_LE(entry_error.error, 1e-12) << "upstream face of the second branch on day " << entry_error.day;
        // The water does pass the link (and leaves through the head).
        EXPECT_GT(largest_link, 0.1 * plan.inflow);
        if (flow_through) {
            EXPECT_GT(largest_out, 0.1 * plan.inflow);
        }
    }
}

// Open channel: with one active layer, a steady inflow and the normal
// depth held at the downstream end, the depth at mid-channel is the normal
// depth of the Manning relation within 1 %.
TEST(HydroPhysics, SteadyFlowDownAChannelRunsAtTheNormalDepth) {
    TempDir dir;
    const ChannelPlan plan = channel_plan();
    const HydroDeck deck = write_open_channel_deck(dir.path(), plan);
    const std::vector<VectorRecord> records = run_and_read(dir, deck);
    ASSERT_GE(records.size(), 10u);
    const double y = normal_depth(plan.inflow, plan.manning, plan.slope, plan.width);
    const double factor = 1.0 / std::sqrt(1.0 + plan.slope * plan.slope);
    const VectorRecord& end = records.back();
    ASSERT_EQ(end.kt, 2);
    const int mid = deck.first_segment() + plan.segments / 2;
    const double depth = deck.layer_thickness[1] - end.Z(mid) / factor;  // the file holds Z x the slope factor
    EXPECT_NEAR(depth, y, 0.01 * y);
    EXPECT_GT(end.U(2, mid), 0.0);
}

// Mirror: two identical branches in two waterbodies with nothing between
// them evolve bit for bit alike.
TEST(HydroPhysics, TwoIdenticalUnconnectedBranchesEvolveBitForBitAlike) {
    TempDir dir;
    const HydroDeck deck = write_mirror_deck(dir.path(), mirror_plan());
    const std::vector<VectorRecord> one = run_and_read(dir, deck, 1);
    const std::vector<VectorRecord> two = read_vector_plot_file(dir.path() / deck.vector_file(2), deck, 2);
    ASSERT_EQ(one.size(), two.size());
    ASSERT_GE(one.size(), 40u);
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!same_bits(a[k], b[k])) return false;
        return true;
    };
    bool moved = false;
    for (std::size_t n = 0; n < one.size(); ++n) {
        SCOPED_TRACE(one[n].jday);
        ASSERT_TRUE(same_bits(one[n].jday, two[n].jday));
        ASSERT_EQ(one[n].kt, two[n].kt);
        EXPECT_TRUE(same(one[n].z, two[n].z));
        EXPECT_TRUE(same(one[n].elevation, two[n].elevation));
        EXPECT_TRUE(same(one[n].u, two[n].u));
        EXPECT_TRUE(same(one[n].w, two[n].w));
        for (double u : one[n].u) moved = moved || u != 0.0;
    }
    EXPECT_TRUE(moved) << "the water of the mirror deck never moved";
}

}  // namespace
// A step whose first attempts are rejected is repeated from the state put
// back after each of them: it ends, bit for bit, where a run that took the
// accepted step at once ends.
TEST(HydroPhysics, ARejectedStepEndsInTheStateOfTheStepItWasRepeatedAs) {
    TempDir dir;
    const SeichePlan plan = seiche_plan();
    write_seiche_deck(dir.path(), plan);
    auto rejected = started(dir);
    auto direct = started(dir);
    {
        ScopedCurrentDir here(dir.path());
        rejected->run.DLT = 1.0e5;  // far past what the tilted surface allows
        time_step(*rejected);
    }
    ASSERT_GE(rejected->run.NV, 1);
    ASSERT_EQ(rejected->run.NIT, 1);
    const double accepted = rejected->run.STEP_USED;
    {
        ScopedCurrentDir here(dir.path());
        direct->run.DLT = accepted;
        time_step(*direct);
    }
    ASSERT_EQ(direct->run.NV, 0);
    ASSERT_EQ(direct->run.STEP_USED, accepted);

    const auto same = [](const auto& a, const auto& b, const char* name) {
        ASSERT_EQ(a.size(), b.size()) << name;
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(*a.data())), 0) << name;
    };
    const Model& r = *rejected;
    const Model& d = *direct;
    same(r.hyd.Z, d.hyd.Z, "Z");
    same(r.hyd.ELWS, d.hyd.ELWS, "ELWS");
    same(r.hyd.QC, d.hyd.QC, "QC");
    // Every hydrodynamic quantity but the counts of the cells that limited
    // the step, which the rejected attempts raised.
    for (int q = 2; q <= r.hyd.HYDRO_QUANTITY.extent(3); ++q)
        same(r.hyd.HYDRO_QUANTITY.slice(q), d.hyd.HYDRO_QUANTITY.slice(q), "hydrodynamic quantity");
    same(r.hyd.VERT_DIFFUSIVITY, d.hyd.VERT_DIFFUSIVITY, "VERT_DIFFUSIVITY");
    same(r.hyd.Z_SAVED, d.hyd.Z_SAVED, "Z_SAVED");
    same(r.hyd.U_SAVED, d.hyd.U_SAVED, "U_SAVED");
    same(r.grid.SURFACE_THICKNESS, d.grid.SURFACE_THICKNESS, "SURFACE_THICKNESS");
    same(r.grid.SURFACE_AREA, d.grid.SURFACE_AREA, "SURFACE_AREA");
    same(r.grid.SEG_SURFACE_LAYER, d.grid.SEG_SURFACE_LAYER, "SEG_SURFACE_LAYER");
    same(r.heat.T2, d.heat.T2, "T2");
    EXPECT_EQ(r.run.JDAY, d.run.JDAY);
}

}  // namespace zv::test
