// Sources and sinks in running decks: precipitation, evaporation,
// tributaries, a distributed tributary and lateral withdrawals change the
// volume of a closed basin by exactly what they bring and take, and the
// first pass places them in the layers they belong to. The volume is read
// from the surface deviations of the vector-plot file (every digit of every
// double), the surface staying inside layer 2 of uniform width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/step_stages.h"
#include "hydro_decks.h"
#include "input_file_writers.h"
#include "inputs/input_series.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kEveryStep = 1e-6;  // days: a vector-plot record after every step

// 20 segments of 1 km x 50 m, 10 layers of 1 m, the surface 0.18 m below
// the top of layer 2; a quarter of a day in steps of at most 60 s.
SourcesPlan basin(const DeckSources& sources) {
    SourcesPlan p;
    p.sources = sources;
    p.run = {.days = 0.25, .step_max = 60.0, .vector_interval = kEveryStep};
    return p;
}

std::vector<VectorRecord> run_and_read(const TempDir& dir, const HydroDeck& deck) {
    std::string console;
    EXPECT_EQ(run_zv(dir, console), 0) << console;
    EXPECT_FALSE(dir.exists("zv.err")) << dir.get("zv.err");
    return read_vector_plot_file(dir.path() / deck.vector_file(), deck);
}

// The model after start-up on the deck in dir with the inputs of the first
// pass read and interpolated, as the time loop does before its first step.
std::unique_ptr<Model> started(const TempDir& dir) {
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<Model>();
    start_up(*m);
    ADVANCE_INPUT_SERIES(*m, m->run.NEXT_INPUT_DAY);
    INTERPOLATE_INPUT_SERIES(*m);
    return m;
}

// The first pass up to the hydrodynamics, in a step of 60 s: the outlet
// structures and element points, then the sources and sinks.
void first_pass_sources(Model& m) {
    m.run.DLT = 60.0;
    hydraulic_elements_in_step(m);
    branch_sources_and_sinks(m);
}

// Over every record: the largest error of the volume gained since the first
// record against `rate` m^3/s times the time since it, relative to the
// larger of that volume and one second of the rate, and as a volume.
struct VolumeCheck {
    double relative = 0.0, day = 0.0;
    double absolute = 0.0;
};

VolumeCheck volume_against_rate(const std::vector<VectorRecord>& records, const HydroDeck& deck, double rate) {
    const BasinShape& s = deck.shape;
    const VectorRecord& ref = records.front();
    VolumeCheck c;
    for (const VectorRecord& r : records) {
        EXPECT_EQ(r.kt, 2) << "the surface left layer 2 on day " << r.jday;
        double gained = 0.0;
        for (int i = r.first_segment; i <= r.last_segment; ++i)
            gained -= s.segment_length * s.width * (r.Z(i) - ref.Z(i));
        const double expected = rate * (r.jday - ref.jday) * kSecondsPerDay;
        const double e = std::abs(gained - expected);
        c.absolute = std::max(c.absolute, e);
        const double relative = e / std::max(std::abs(expected), std::abs(rate));
        if (!(relative <= c.relative)) {
            c.relative = relative;
            c.day = r.jday;
        }
    }
    return c;
}

// What the surface deviations can resolve of a volume after n steps: each
// step rounds every Z (below 0.25 m) to its last bit, at most
// 2^-52 x 0.25 m over the whole plan area.
double surface_resolution(const HydroDeck& deck, std::size_t steps) {
    const BasinShape& s = deck.shape;
    return static_cast<double>(steps) * s.segments * s.segment_length * s.width * 0x1p-52 * 0.25;
}

// Precipitation of 1e-6 m/s without evaporation on 20 x 1000 x 50 m^2:
// 1 m^3/s in all, and the level of every segment rises by 1e-6 m/s times
// the time (21.6 mm in the quarter day).
TEST(SourceDecks, PrecipitationRaisesTheLevelByTheRateTimesTheTime) {
    TempDir dir;
    DeckSources src;
    src.precipitation = 1e-6;
    const SourcesPlan plan = basin(src);
    const HydroDeck deck = write_sources_deck(dir.path(), plan);
    const std::vector<VectorRecord> records = run_and_read(dir, deck);
    ASSERT_GE(records.size(), 300u);

    const double area = plan.shape.segments * plan.shape.segment_length * plan.shape.width;
    const VolumeCheck v = volume_against_rate(records, deck, src.precipitation * area);
    EXPECT_LE(v.relative, 1e-12) << "day " << v.day;
    const VectorRecord& first = records.front();
    const VectorRecord& last = records.back();
    const double rise = src.precipitation * (last.jday - first.jday) * kSecondsPerDay;
    for (int i = last.first_segment; i <= last.last_segment; ++i)
        EXPECT_NEAR(first.Z(i) - last.Z(i), rise, 1e-9 * rise) << i;
}

// Evaporation under air at 10 C with its dew point at 5 C, calm, the
// built-in wind function, over water at 10 C: ea = 6.541421, es = 9.208346,
// DTV = 284.302087 - 283.923745 = 0.378342, FW = 3.59 x DTV^0.3333333 =
// 2.596505; TM = 7.5, B = 0.53; per segment (10 - 5) x 0.53 x 2.596505 x
// 50 x 1000 x 4.0816326530612246e-10 = 1.4042325e-4 m^3/s. It lowers the
// surface by 1.7e-7 m in a step of 60 s, so little that the rounding of Z
// (2.8e-17 m a step) is 1.6e-10 of it: the volume is checked to what the
// surface deviations resolve.
constexpr double kEvaporation = 0.00014042325051674107;

TEST(SourceDecks, EvaporationLowersTheVolumeByItsRate) {
    TempDir dir;
    DeckSources src;
    src.evaporation = true;
    const HydroDeck deck = write_sources_deck(dir.path(), basin(src));
    {
        auto m = started(dir);
        ASSERT_TRUE(m->opt.EVAPORATION_ON(1));
        ASSERT_TRUE(m->opt.WIND_FUNCTION_ON(1));
        first_pass_sources(*m);
        for (int i = deck.first_segment(); i <= deck.last_segment(); ++i) {
            EXPECT_NEAR(m->bnd.EV(i), kEvaporation, 1e-19) << i;
            EXPECT_EQ(m->hyd.CELL_SOURCE_FLOW(2, i), -m->bnd.EV(i)) << i;
        }
    }
    const std::vector<VectorRecord> records = run_and_read(dir, deck);
    ASSERT_GE(records.size(), 300u);
    const VolumeCheck v = volume_against_rate(records, deck, -deck.shape.segments * kEvaporation);
    EXPECT_LE(v.absolute, surface_resolution(deck, records.size()));
}

// Four tributaries of 0.25 m^3/s into the closed basin, one per placement:
// at 10 C by density (as dense as the water: the surface layer), at 4 C by
// density (denser than the whole column: the bottom layer 11), between 106.5
// and 104.5 m (the layers 2..11 have tops 112 - k: layers 5 to 7, tops 107,
// 106, 105) and over the whole column.
std::vector<DeckTributary> four_tributaries() {
    std::vector<DeckTributary> t(4);
    t[0] = {.segment = 3, .placement = " DENSITY", .flow = 0.25, .temperature = 10.0};
    t[1] = {.segment = 8, .placement = " DENSITY", .flow = 0.25, .temperature = 4.0};
    t[2] = {.segment = 12, .placement = " SPECIFY", .flow = 0.25, .temperature = 10.0, .top_elevation = 106.5,
            .bottom_elevation = 104.5};
    t[3] = {.segment = 17, .placement = "  COLUMN", .flow = 0.25, .temperature = 10.0};
    return t;
}

TEST(SourceDecks, TheFirstPassPlacesEachTributaryInItsLayers) {
    TempDir dir;
    DeckSources src;
    src.tributaries = four_tributaries();
    const HydroDeck deck = write_sources_deck(dir.path(), basin(src));
    auto m = started(dir);
    const Grid& g = m->grid;
    const int kt = g.KTWB(1), kb = deck.shape.layers + 1;
    ASSERT_EQ(kt, 2);
    // The " SPECIFY" range: layer tops at the tributary's segment.
    const int i3 = deck.first_segment() + 11;
    ASSERT_DOUBLE_EQ(g.LAYER_ELEVATION(5, i3), 107.0);
    ASSERT_DOUBLE_EQ(g.LAYER_ELEVATION(8, i3), 104.0);

    first_pass_sources(*m);
    const Boundaries& b = m->bnd;
    const struct {
        int top, low;
    } want[] = {{kt, kt}, {kb, kb}, {5, 7}, {kt, kb}};
    for (int jt = 1; jt <= 4; ++jt) {
        SCOPED_TRACE(jt);
        EXPECT_EQ(b.TRIB_LAYER_TOP(jt), want[jt - 1].top);
        EXPECT_EQ(b.TRIB_LAYER_LOW(jt), want[jt - 1].low);
        const int i = b.ITR(jt);
        double sum = 0.0;
        for (int k = kt; k <= kb; ++k) sum += m->hyd.CELL_SOURCE_FLOW(k, i);
        EXPECT_NEAR(sum, 0.25, 1e-15);
    }
    // The column placement by cell area: the surface cell (0.82 m of water)
    // against 1 m cells.
    const int i4 = b.ITR(4);
    const double surface = g.SURFACE_AREA(i4), cell = g.CELL_AREA(3, i4);
    EXPECT_NEAR(surface, 0.82 * deck.shape.width, 1e-12);
    EXPECT_NEAR(m->hyd.CELL_SOURCE_FLOW(kt, i4), 0.25 * surface / (surface + 9.0 * cell), 1e-15);
}

TEST(SourceDecks, TributariesIntoAClosedBasinRaiseItsVolumeByTheirTimeIntegral) {
    TempDir dir;
    DeckSources src;
    src.tributaries = four_tributaries();
    const HydroDeck deck = write_sources_deck(dir.path(), basin(src));
    const std::vector<VectorRecord> records = run_and_read(dir, deck);
    ASSERT_GE(records.size(), 300u);
    const VolumeCheck v = volume_against_rate(records, deck, 1.0);
    EXPECT_LE(v.relative, 1e-12) << "day " << v.day;
}

// A distributed tributary of 0.5 m^3/s over the branch surface.
TEST(SourceDecks, ADistributedTributaryRaisesTheVolumeByItsFlow) {
    TempDir dir;
    DeckSources src;
    src.distributed_inflow = 0.5;
    const HydroDeck deck = write_sources_deck(dir.path(), basin(src));
    const std::vector<VectorRecord> records = run_and_read(dir, deck);
    ASSERT_GE(records.size(), 300u);
    const VolumeCheck v = volume_against_rate(records, deck, 0.5);
    EXPECT_LE(v.relative, 1e-12) << "day " << v.day;
}

// A lateral withdrawal of 0.4 m^3/s from a homogeneous column: N is 1e-20,
// the zone runs over the whole search range and the layer flows go by the
// cells' areas, the surface cell's being its 0.82 m of water. With a
// tributary of the same flow elsewhere the basin keeps its volume.
TEST(SourceDecks, ALateralWithdrawalFromAHomogeneousColumnSharesByCellArea) {
    TempDir dir;
    DeckSources src;
    src.withdrawals = {{.segment = 15, .elevation = 105.5, .top_layer = 2, .bottom_layer = 0, .flow = 0.4}};
    src.tributaries = {{.segment = 4, .placement = " DENSITY", .flow = 0.4, .temperature = 10.0}};
    const HydroDeck deck = write_sources_deck(dir.path(), basin(src));
    {
        auto m = started(dir);
        first_pass_sources(*m);
        const Boundaries& b = m->bnd;
        const int i = deck.first_segment() + 14, kb = deck.shape.layers + 1;
        EXPECT_EQ(b.WD_ZONE_TOP(1), 2);
        EXPECT_EQ(b.WD_ZONE_BOTTOM(1), kb);
        const double surface = 0.82 * deck.shape.width, cell = deck.shape.width;
        const double total = surface + (kb - 2) * cell;
        for (int k = 2; k <= kb; ++k) {
            const double want = 0.4 * (k == 2 ? surface : cell) / total;
            EXPECT_NEAR(b.QSW(k, 1), want, 1e-15) << k;
            EXPECT_EQ(m->hyd.CELL_SOURCE_FLOW(k, i), -b.QSW(k, 1)) << k;
        }
    }
    // In as much as out: the volume stays, to 1e-12 of what passed through.
    const std::vector<VectorRecord> records = run_and_read(dir, deck);
    ASSERT_GE(records.size(), 300u);
    const BasinShape& s = deck.shape;
    double worst = 0.0;
    for (const VectorRecord& r : records) {
        double gained = 0.0;
        for (int i = r.first_segment; i <= r.last_segment; ++i)
            gained -= s.segment_length * s.width * (r.Z(i) - records.front().Z(i));
        worst = std::max(worst, std::abs(gained));
    }
    EXPECT_LE(worst, 1e-12 * 0.4 * 0.25 * kSecondsPerDay);
}

}  // namespace
}  // namespace zv::test
