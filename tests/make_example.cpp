// zv_make_example DIR: writes the bundled example case into DIR.
//
// The case is a small reservoir in spring: one waterbody of one branch, 24
// active segments between the two boundary segments, 20 usable layers, an
// upstream river inflow with its temperature, dissolved solids and water
// quality, a single outlet at the dam, and three-hourly meteorology over 36
// days. The water quality is the full set: suspended solids, the nutrients,
// organic matter, CBOD, one algal group, the sediment compartment, dissolved
// oxygen, inorganic carbon and alkalinity with pH. Every number
// is written here; the files in examples/ are the output of this program and
// must stay identical to it (tests/test_example.cpp checks that).
//
// Everything is plain arithmetic on the tables below, rounded to the
// decimals that the 8-column fields carry, so the files come out the same on
// every machine.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "deck_writer.h"
#include "driver/state/constituent_index.h"
#include "input_file_writers.h"
#include "series_file_writers.h"

namespace {

using zv::test::word;

constexpr int kFirstSegment = 2;  // first active segment of the branch
constexpr int kActiveSegments = 24;
constexpr int kSegments = kActiveSegments + 2;  // with the two boundary segments
constexpr int kLayers = 22;                     // layer 1 and layer 22 carry no water
constexpr double kStartDay = 100.0;             // 10 April
constexpr double kEndDay = 135.0;               // 15 May
constexpr int kFirstDataDay = 100;
constexpr int kLastDataDay = 136;  // the series run one day past the end
constexpr int kYear = 2023;
constexpr double kBottomElevation = 200.0;
constexpr double kInitialSurface = 224.3;
constexpr double kInitialTemperature = 6.5;
constexpr double kInitialTds = 140.0;
constexpr int kOutletSegment = kFirstSegment + kActiveSegments - 1;

// The groups of the water quality: one of suspended solids, CBOD and algae.
zv::ConstituentIndex quality_index() {
    zv::Dimensions d;
    d.NSOLIDS = 1;
    d.NCBOD = 1;
    d.NALGAE = 1;
    return zv::constituent_index(d);
}

double rounded(double v, int decimals) {
    double scale = 1.0;
    for (int d = 0; d < decimals; ++d) scale *= 10.0;
    return static_cast<double>(std::llround(v * scale)) / scale;
}

// --- Geometry ----------------------------------------------------------------

// Per active segment, upstream to the dam: length (m), axis orientation
// (radians), bottom layer, and width at the top of the grid (m). The river
// arm upstream is narrow and shallow; the basin widens and deepens towards
// the dam, where the valley closes in again.
struct SegmentRow {
    double length;
    double orientation;
    int bottom_layer;
    double top_width;
};

constexpr std::array<SegmentRow, kActiveSegments> kSegmentTable{{
    {1300.0, 1.95, 9, 180.0},  {1300.0, 1.95, 10, 220.0}, {1250.0, 2.05, 11, 260.0},
    {1250.0, 2.20, 12, 310.0}, {1200.0, 2.35, 12, 360.0}, {1200.0, 2.40, 13, 400.0},
    {1150.0, 2.35, 14, 440.0}, {1150.0, 2.20, 14, 480.0}, {1100.0, 2.05, 15, 520.0},
    {1100.0, 1.95, 15, 560.0}, {1050.0, 1.90, 16, 600.0}, {1050.0, 1.90, 16, 630.0},
    {1000.0, 2.00, 17, 660.0}, {1000.0, 2.15, 17, 690.0}, {950.0, 2.30, 18, 720.0},
    {950.0, 2.40, 18, 740.0},  {900.0, 2.45, 19, 760.0},  {900.0, 2.40, 19, 780.0},
    {850.0, 2.30, 19, 790.0},  {850.0, 2.20, 20, 800.0},  {800.0, 2.10, 20, 780.0},
    {800.0, 2.05, 21, 740.0},  {800.0, 2.00, 21, 680.0},  {800.0, 2.00, 21, 600.0},
}};

// Layers 1 to 11 are 1 m thick, layers 12 to 22 1.5 m: with the grid bottom
// at 200 m the top of layer 2 lies at 225 m.
double layer_thickness(int k) { return k <= 11 ? 1.0 : 1.5; }

// Elevation of the top of layer k (layer 22's top is the grid bottom).
double layer_top(int k) {
    double el = kBottomElevation;
    for (int j = kLayers - 1; j >= k; --j) el += layer_thickness(j);
    return el;
}

// Widths of one active segment: from the top width at the top of layer 2
// straight down to a quarter of it at the bottom of the deepest layer,
// taken at the middle of each layer, whole metres; no water below.
std::vector<double> segment_widths(const SegmentRow& s) {
    std::vector<double> w(kLayers, 0.0);
    const double top = layer_top(2);
    const double bottom = layer_top(s.bottom_layer + 1);
    const double bottom_width = 0.25 * s.top_width;
    for (int k = 2; k <= s.bottom_layer; ++k) {
        const double mid = 0.5 * (layer_top(k) + layer_top(k + 1));
        const double f = (top - mid) / (top - bottom);
        w[static_cast<std::size_t>(k - 1)] = rounded(s.top_width - f * (s.top_width - bottom_width), 0);
    }
    return w;
}

zv::test::BathymetryFile bathymetry() {
    zv::test::BathymetryFile f;
    f.title = "Example reservoir: 24 segments of 800 to 1300 m, 20 layers of 1 and 1.5 m";
    f.style = zv::test::CellStyle::Short;
    const auto add = [&](const SegmentRow& s, bool boundary) {
        f.seg_length.push_back(s.length);
        f.elws.push_back(kInitialSurface);
        f.orientation.push_back(s.orientation);
        f.friction.push_back(70.0);  // Chezy
        f.widths.push_back(boundary ? std::vector<double>(kLayers, 0.0) : segment_widths(s));
    };
    add(kSegmentTable.front(), true);
    for (const SegmentRow& s : kSegmentTable) add(s, false);
    add(kSegmentTable.back(), true);
    for (int k = 1; k <= kLayers; ++k) f.layer_thickness.push_back(layer_thickness(k));
    return f;
}

// --- Meteorology ---------------------------------------------------------------

// Daily weather, days 100 to 136: mean air temperature and its daily range
// (deg C), mean dew point (deg C), mean wind speed (m/s), wind direction
// (radians) and cloud cover (tenths). Fair spells alternate with fronts
// that bring cloud, wind and a smaller daily range.
struct DayWeather {
    double air;
    double range;
    double dew;
    double wind;
    double direction;
    double cloud;
};

constexpr std::array<DayWeather, kLastDataDay - kFirstDataDay + 1> kWeather{{
    {8.5, 9.0, 2.5, 3.0, 4.40, 3.0},    {9.8, 10.0, 3.0, 2.5, 4.10, 2.0},
    {11.0, 11.0, 4.0, 2.8, 3.80, 3.5},  {10.2, 6.0, 7.0, 5.0, 3.60, 8.5},
    {7.5, 5.0, 5.0, 6.2, 5.10, 9.0},    {6.8, 7.0, 1.5, 4.5, 5.40, 6.0},
    {8.0, 10.0, 0.5, 3.0, 5.20, 2.5},   {10.5, 12.0, 2.0, 2.0, 4.60, 1.0},
    {12.3, 12.5, 3.5, 2.2, 3.90, 1.5},  {13.5, 11.0, 5.5, 3.0, 3.40, 4.0},
    {12.8, 7.0, 8.0, 4.8, 3.70, 8.0},   {10.0, 5.0, 7.5, 5.5, 4.50, 9.5},
    {9.2, 8.0, 4.0, 4.0, 4.90, 7.0},    {10.8, 11.0, 4.5, 2.6, 4.70, 3.0},
    {12.5, 12.0, 5.0, 2.0, 4.30, 2.0},  {14.0, 12.5, 6.0, 2.4, 3.20, 2.5},
    {15.2, 12.0, 7.5, 2.8, 2.10, 3.5},  {15.8, 10.0, 9.0, 3.5, 2.40, 6.0},
    {13.6, 6.5, 10.0, 5.2, 3.90, 9.0},  {11.5, 7.0, 7.0, 4.6, 4.80, 7.5},
    {11.8, 9.5, 5.5, 3.2, 4.90, 5.0},   {13.0, 11.5, 6.0, 2.5, 4.50, 3.0},
    {14.6, 12.5, 7.0, 2.2, 4.00, 2.0},  {16.0, 13.0, 8.0, 2.0, 3.50, 1.5},
    {17.2, 12.5, 9.5, 2.6, 3.00, 3.0},  {17.5, 10.5, 11.0, 3.8, 3.30, 6.5},
    {15.0, 6.0, 11.5, 5.8, 4.20, 9.5},  {12.6, 7.5, 8.0, 5.0, 4.90, 8.0},
    {12.8, 10.0, 6.5, 3.5, 5.00, 5.5},  {14.2, 12.0, 7.0, 2.4, 4.60, 3.0},
    {15.8, 13.0, 8.0, 2.0, 4.10, 2.0},  {17.0, 13.5, 9.0, 2.2, 3.60, 1.5},
    {18.2, 13.0, 10.0, 2.8, 3.10, 2.5}, {18.8, 11.0, 11.5, 3.4, 3.40, 5.0},
    {17.0, 8.0, 12.0, 4.5, 4.00, 8.0},  {15.2, 9.0, 9.5, 4.2, 4.60, 6.0},
    {15.6, 11.0, 8.5, 3.0, 4.50, 4.0},
}};

// The daily cycle at 0, 3, 6, ... 21 h: air temperature (fraction of half
// the range; coolest at dawn, warmest in mid-afternoon), wind speed (factor
// on the daily mean), a veer of the wind (radians) and afternoon cloud.
constexpr int kRecordsPerDay = 8;
constexpr std::array<double, kRecordsPerDay> kAirCycle{-0.55, -0.85, -1.0, -0.2, 0.6, 1.0, 0.55, -0.1};
constexpr std::array<double, kRecordsPerDay> kWindCycle{0.7, 0.65, 0.7, 1.0, 1.3, 1.4, 1.15, 0.85};
constexpr std::array<double, kRecordsPerDay> kVeerCycle{0.0, 0.0, 0.0, 0.1, 0.15, 0.15, 0.1, 0.05};
constexpr std::array<double, kRecordsPerDay> kCloudCycle{0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 0.5, 0.0};

const DayWeather& weather(int day) {
    return kWeather[static_cast<std::size_t>(std::clamp(day, kFirstDataDay, kLastDataDay) - kFirstDataDay)];
}

// Records every three hours from day 100.0 to day 136.0; the daily values
// are blended from one day to the next through the day, so the series has
// no jump at midnight.
std::vector<zv::test::SeriesRecord> meteorology() {
    std::vector<zv::test::SeriesRecord> out;
    for (int day = kFirstDataDay; day <= kLastDataDay; ++day) {
        for (int r = 0; r < kRecordsPerDay; ++r) {
            if (day == kLastDataDay && r > 0) break;
            const double f = static_cast<double>(r) / kRecordsPerDay;
            const DayWeather& a = weather(day);
            const DayWeather& b = weather(day + 1);
            const auto blend = [f](double x, double y) { return x + f * (y - x); };
            const std::size_t h = static_cast<std::size_t>(r);
            const double air = rounded(blend(a.air, b.air) + 0.5 * blend(a.range, b.range) * kAirCycle[h], 1);
            const double dew = rounded(std::min(blend(a.dew, b.dew) + 0.1 * blend(a.range, b.range) * kAirCycle[h],
                                                air - 0.5),
                                       1);
            const double wind = rounded(std::max(0.3, blend(a.wind, b.wind) * kWindCycle[h]), 1);
            const double direction = rounded(blend(a.direction, b.direction) + kVeerCycle[h], 2);
            const double cloud = rounded(std::min(10.0, blend(a.cloud, b.cloud) + kCloudCycle[h]), 1);
            out.push_back({day + f, {air, dew, wind, direction, cloud}});
        }
    }
    return out;
}

// --- Inflow and outflow ----------------------------------------------------------

// Daily river inflow (m^3/s), days 100 to 136: snowmelt rising to a peak on
// day 111, with rain on days 103-104, 118-119 and 126-127.
constexpr std::array<double, kLastDataDay - kFirstDataDay + 1> kInflow{
    14.0, 13.6, 13.5, 16.8, 24.5, 22.0, 19.5, 20.4, 23.8, 28.5, 33.0, 36.2, 34.0,
    30.5, 28.0, 27.2, 26.5, 25.0, 27.8, 29.5, 26.0, 23.0, 21.0, 19.6, 18.5, 18.0,
    22.5, 24.0, 21.5, 19.0, 17.4, 16.2, 15.3, 14.8, 15.5, 16.0, 15.2};

// Release through the dam outlet (m^3/s): the operator follows the freshet
// in steps, keeping the level within a few decimetres of its start.
double release(int day) {
    if (day <= 103) return 15.0;
    if (day <= 107) return 20.0;
    if (day <= 111) return 26.0;
    if (day <= 116) return 31.0;
    if (day <= 121) return 27.0;
    if (day <= 130) return 21.0;
    return 16.0;
}

double inflow(int day) { return kInflow[static_cast<std::size_t>(day - kFirstDataDay)]; }

// River temperature: follows the mean air temperature of the day and the
// day before, held down while the snowmelt is high.
double inflow_temperature(int day) {
    const double air = 0.5 * (weather(day - 1).air + weather(day).air);
    return rounded(2.5 + 0.65 * air - 0.05 * (inflow(day) - 14.0), 1);
}

// Dissolved solids of the river (mg/l): diluted by the snowmelt.
double inflow_tds(int day) { return rounded(60.0 + 1400.0 / inflow(day), 1); }

// The water quality of the reservoir at the start and of the river, one row
// per constituent in constituent order (the index of quality_index()): the
// initial value (g/m^3), the river's base value and how it rises with the
// snowmelt (g/m^3 per m^3/s above the base flow of 14 m^3/s; negative:
// diluted). The freshet brings silt, organic matter and nitrate off the
// catchment; the river is near saturation with oxygen.
struct QualityRow {
    const char* name;
    int index;
    double initial;
    double river;
    double per_flow;
    int decimals;
};

std::vector<QualityRow> quality_rows() {
    const zv::ConstituentIndex x = quality_index();
    return {
        {"Suspended solids, mg/l", x.IDX_SS_FIRST, 3.0, 4.0, 0.8, 2},
        {"Phosphate P, mg/l", x.IDX_PO4, 0.015, 0.02, 0.0005, 3},
        {"Ammonium N, mg/l", x.IDX_NH4, 0.04, 0.05, 0.001, 3},
        {"Nitrate-nitrite N, mg/l", x.IDX_NO3, 0.35, 0.4, 0.01, 3},
        {"Dissolved silica, mg/l", x.IDX_DSI, 5.0, 6.0, -0.05, 2},
        {"Particulate silica, mg/l", x.IDX_PBSI, 0.2, 0.2, 0.01, 2},
        {"Total iron, mg/l", x.IDX_FE, 0.1, 0.1, 0.01, 3},
        {"Labile DOM, mg/l", x.IDX_LDOM, 0.5, 0.6, 0.02, 2},
        {"Refractory DOM, mg/l", x.IDX_RDOM, 2.0, 2.0, 0.03, 2},
        {"Labile POM, mg/l", x.IDX_LPOM, 0.3, 0.3, 0.03, 2},
        {"Refractory POM, mg/l", x.IDX_RPOM, 0.6, 0.6, 0.03, 2},
        {"CBOD, mg/l", x.IDX_CBOD_FIRST, 1.0, 1.5, 0.02, 2},
        {"Algae, mg/l", x.IDX_ALG_FIRST, 0.3, 0.2, 0.0, 2},
        {"Dissolved oxygen, mg/l", x.IDX_DO, 11.5, 11.5, 0.0, 2},
        {"Inorganic carbon, mg/l", x.IDX_TIC, 9.0, 10.0, -0.1, 2},
        {"Alkalinity, mg/l", x.IDX_ALK, 35.0, 40.0, -0.4, 1},
    };
}

template <class F>
std::vector<zv::test::SeriesRecord> daily(F value) {
    std::vector<zv::test::SeriesRecord> out;
    for (int day = kFirstDataDay; day <= kLastDataDay; ++day) out.push_back({double(day), {value(day)}});
    return out;
}

// The river's dissolved solids and water quality of a day, in constituent
// order.
std::vector<zv::test::SeriesRecord> inflow_concentrations() {
    std::vector<zv::test::SeriesRecord> out;
    for (int day = kFirstDataDay; day <= kLastDataDay; ++day) {
        std::vector<double> v{inflow_tds(day)};
        for (const QualityRow& q : quality_rows())
            v.push_back(rounded(std::max(0.0, q.river + q.per_flow * (inflow(day) - 14.0)), q.decimals));
        out.push_back({double(day), v});
    }
    return out;
}

// --- Control file ------------------------------------------------------------

constexpr std::array<int, 7> kSnapshotSegments{2, 6, 10, 14, 18, 22, kOutletSegment};

zv::test::DeckPlan control_settings() {
    zv::test::DeckPlan s;
    s.NWBODY = 1;
    s.NBRANCH = 1;
    s.NLAYER = kLayers;
    s.segments_per_branch = kActiveSegments;
    s.structures = {1};
    s.constituents = true;
    s.NSOLIDS = 1;
    s.NCBOD = 1;
    s.NALGAE = 1;

    const char* title[] = {
        "Example reservoir for zv",
        "One waterbody of one branch: 24 active segments of 800 to 1300 m and",
        "20 layers of 1 and 1.5 m, the sections narrowing with depth; about",
        "25 km long and 24 m deep at the dam. River inflow with its temperature",
        "and water quality at the upstream end, one outlet at the dam.",
        "Spring run from 10 April (day 100) to 15 May (day 135) 2023 with",
        "three-hourly weather. Water quality: suspended solids, nutrients,",
        "organic matter, CBOD, one algal group, the sediment compartment,",
        "dissolved oxygen, inorganic carbon and alkalinity with pH.",
        "",
    };
    for (int l = 1; l <= 10; ++l) {
        const std::string line = title[l - 1];
        if (line.size() > 72) {
            std::string what = "title line ";
            what += std::to_string(l);
            what += " is over 72 characters";
            throw std::length_error(what);
        }
        s.set("TITLE_LINES", {l}, line);
    }

    // Run time and step.
    s.set("START_DAY", kStartDay);
    s.set("END_DAY", kEndDay);
    s.set("CALENDAR_YEAR", kYear);
    s.set("STEP_MIN", 1.0);
    s.set_all("STEP_DATE", kStartDay);
    s.set_all("STEP_MAX", 3600.0);
    s.set_all("STEP_FRACTION", 0.9);

    // Location and grid.
    s.set("CR008_1", {1}, 45.5);   // latitude
    s.set("CR008_2", {1}, -122.0);  // longitude, east positive: 122 W
    s.set("WB_BOTTOM_ELEVATION", {1}, kBottomElevation);
    s.set("MIN_LAYERS", {1}, 2);
    s.set("BR_SLOPE", {1}, 0.0);

    // Initial state and options.
    s.set("WB_INITIAL_TEMPERATURE", {1}, kInitialTemperature);
    s.set("WB_INITIAL_ICE", {1}, 0.0);
    s.set("SS_DENSITY_WORD", {1}, word("ON"));  // inflow enters at its own density
    s.set("EVAPORATION_WORD", {1}, word("ON"));
    s.set("CR013_9", {1}, 10.0);  // wind measured 10 m above the water
    s.set("SEDIMENT_TEMPERATURE", {1}, 8.0);
    s.set("CLOSURE_WORD", {1}, word("ZVN"));
    s.set("CLOSURE_COEFFICIENT", {1}, 1.0);

    // The outlet: a point sink at 210 m, drawing from layers 2 to 21.
    s.set("STR_TOP_LAYER_LIST", {1, 1}, 2);
    s.set("STR_BOTTOM_LAYER_LIST", {1, 1}, kLayers - 1);
    s.set("STR_SINK_TYPE_LIST", {1, 1}, word("POINT"));
    s.set("STR_ELEVATION_LIST", {1, 1}, 210.0);
    s.set("STR_WIDTH_LIST", {1, 1}, 20.0);
    s.set("REVERSE_TOP_LAYER", 2);
    s.set("REVERSE_BOTTOM_LAYER", kLayers - 1);
    s.set("TRANSFER_TOP_LAYER", 2);
    s.set("TRANSFER_BOTTOM_LAYER", kLayers - 1);

    // Snapshot pages show velocities, vertical velocities and temperatures.
    for (int q : {2, 3, 4}) s.set("HYDRO_OUTPUT_WORD", {q, 1}, word("ON"));

    // Schedules: every date list starts on the first day. Snapshot every
    // five days at seven segments, a time series every three hours near the
    // dam, the console line daily, the rest off.
    for (const char* dates : {"SNAPSHOT_DATES", "SCREEN_DATES", "PROFILE_DATES", "SPREADSHEET_DATES",
                              "VECTOR_DATES", "CONTOUR_DATES", "FLUX_DATES", "TS_DATES",
                              "WITHDRAWAL_OUT_DATES", "RESTART_DATES"})
        s.set_all(dates, kStartDay);
    s.set_all("SNAPSHOT_FREQ", 5.0);
    s.set_all("SCREEN_FREQ", 1.0);
    s.set_all("PROFILE_FREQ", 1.0);
    s.set_all("SPREADSHEET_FREQ", 1.0);
    s.set_all("VECTOR_FREQ", 5.0);
    s.set_all("CONTOUR_FREQ", 5.0);
    s.set_all("FLUX_FREQ", 1.0);
    s.set_all("TS_FREQ", 0.125);
    s.set_all("WITHDRAWAL_OUT_FREQ", 1.0);
    s.set_all("RESTART_FREQ", 10.0);
    s.set("SNAPSHOT_SEG_COUNT", {1}, static_cast<int>(kSnapshotSegments.size()));
    for (std::size_t j = 0; j < kSnapshotSegments.size(); ++j)
        s.set("SNAPSHOT_SEGS", {static_cast<int>(j) + 1, 1}, kSnapshotSegments[j]);
    s.set("PROFILE_SEGS", {1, 1}, kOutletSegment);
    s.set("SPREADSHEET_SEGS", {1, 1}, kOutletSegment);
    s.set("TIME_SERIES_WORD", word("ON"));
    s.set("TS_SEGS", {1}, kOutletSegment);
    s.set("TS_DEPTHS", {1}, 1.0);

    // Dissolved solids and the water quality: initial values, carried by
    // the inflow; the snapshot pages show the solids, oxygen, phosphate,
    // nitrate and algae.
    const zv::ConstituentIndex x = quality_index();
    s.set("CONST_ACTIVE_SWITCH", {1}, word("ON"));
    s.set("CONST_INITIAL", {1, 1}, kInitialTds);
    s.set("INFLOW_CONC_WORD", {1, 1}, word("ON"));
    for (const QualityRow& q : quality_rows()) {
        s.set("CONST_ACTIVE_SWITCH", {q.index}, word("ON"));
        s.set("CONST_INITIAL", {q.index, 1}, q.initial);
        s.set("INFLOW_CONC_WORD", {q.index, 1}, word("ON"));
    }
    for (int c : {1, x.IDX_PO4, x.IDX_NO3, x.IDX_ALG_FIRST, x.IDX_DO})
        s.set("CONST_OUTPUT_WORD", {c, 1}, word("ON"));
    // The sediment compartment on, with a bed demand of 0.5 g/m^2/day over
    // the basin; the balance of every constituent is kept.
    s.set("SEDIMENT_WORD", {1}, word("ON"));
    s.set("SEDIMENT_OUTPUT_WORD", {1}, word("ON"));
    s.set("SED_INITIAL", {1}, 0.5);
    for (int i = 1; i <= kSegments; ++i) s.set("CR171_1", {i}, 0.5);
    s.set("MASS_BALANCE_WORD", {1}, word("ON"));
    s.set("KINETICS_INTERVAL", 1);
    // Derived constituents on: the nitrogen and phosphorus totals,
    // chlorophyll a, the oxygen saturation and, with pH on, the carbonate
    // species.
    for (int d : {3, 8, 12, 14, 16, 17, 20, 21, 22, 23}) s.set("DERIVED_WORD", {d, 1}, word("ON"));
    const char* derived[] = {"DOC", "POC", "TOC", "DON", "PON", "TON",  "TKN",  "TN",
                             "DOP", "POP", "TOP", "TP",  "APR", "CHLA", "ATOT", "DO%SAT",
                             "TSS", "TISS", "OXDEM", "PH", "CO2", "HCO3", "CO3"};
    for (int d = 1; d <= zv::test::kDeckDerived; ++d) s.set("DERIVED_SHORT", {d}, std::string(derived[d - 1]));
    return s;
}

// --- Name-and-unit file --------------------------------------------------------

zv::test::GraphFile graph() {
    zv::test::GraphFile g;
    g.constituents.push_back({"Dissolved solids, mg/l", "", 1.0, 0.0, 0.0, word("ON")});
    for (const QualityRow& q : quality_rows()) g.constituents.push_back({q.name, "", 1.0, 0.0, 0.0, word("ON")});
    struct Hydro {
        const char* name;
        const char* code;
    };
    const Hydro hydro[] = {
        {"Cells limiting the step, count", "(F10.0)"},
        {"Horizontal velocity, m/s", "(F10.4)"},
        {"Vertical velocity, m/s", "(E10.3)"},
        {"Temperature, C", "(F10.2)"},
        {"Density, kg/m^3", "(F10.3)"},
        {"Vertical eddy viscosity, m^2/s", "(E10.3)"},
        {"Vertical shear squared x step, 1/s", "(E10.3)"},
        {"Shear-stress term x step, m/s", "(E10.3)"},
        {"Bottom-friction term x step, m/s", "(E10.3)"},
        {"Horizontal advection x step, m/s", "(E10.3)"},
        {"Horizontal diffusion x step, m/s", "(E10.3)"},
        {"Pressure gradient x step, m/s", "(E10.3)"},
        {"Vertical advection x step, m/s", "(E10.3)"},
        {"New pressure gradient x step, m/s", "(E10.3)"},
        {"Channel-slope gravity x step, m/s", "(E10.3)"},
    };
    for (const Hydro& h : hydro) g.hydro.push_back({h.name, h.code, 1.0, 0.0, 0.0, word("OFF")});
    const char* derived[] = {
        "Dissolved organic carbon, mg/l",   "Particulate organic carbon, mg/l", "Total organic carbon, mg/l",
        "Dissolved organic nitrogen, mg/l", "Particulate organic N, mg/l",      "Total organic nitrogen, mg/l",
        "Total Kjeldahl nitrogen, mg/l",    "Total nitrogen, mg/l",             "Dissolved organic P, mg/l",
        "Particulate organic P, mg/l",      "Total organic phosphorus, mg/l",   "Total phosphorus, mg/l",
        "Net algal production, g/m^2/d",    "Chlorophyll a, ug/l",              "Total algae, mg/l",
        "Oxygen saturation, %",             "Total suspended solids, mg/l",     "Inorganic suspended solids, mg/l",
        "Oxygen demand, mg/l",              "pH, -",                            "Carbon dioxide, mg/l",
        "Bicarbonate, mg/l",                "Carbonate, mg/l",
    };
    for (const char* n : derived) g.derived.push_back({n, "", 1.0, 0.0, 0.0, word("OFF")});
    g.derived[13].multiplier = 1000.0;  // chlorophyll printed in ug/l
    return g;
}

// --- Writing -------------------------------------------------------------------

std::string name_in_deck(const zv::test::Deck& deck, const char* field, const std::vector<int>& index) {
    std::string n = deck.text(field, index);
    n.erase(n.find_last_not_of(' ') + 1);
    return n;
}

void write_example(const std::filesystem::path& dir) {
    namespace t = zv::test;
    std::filesystem::create_directories(dir);
    const t::Deck deck = t::write_control_deck(control_settings(), (dir / "zv_con.npt").string());
    const auto path = [&](const char* field, const std::vector<int>& index = {}) {
        return (dir / name_in_deck(deck, field, index)).string();
    };

    t::write_bathymetry_file(path("BATHYMETRY_FILE", {1}), bathymetry());
    t::write_graph_file((dir / "graph.npt").string(), graph());

    t::write_meteorology_file(path("METEOROLOGY_FILE", {1}), meteorology(),
                              {"Example reservoir: meteorology every three hours",
                               "air and dew-point temperature (C), wind speed (m/s) and direction (rad), "
                               "cloud cover (0-10)",
                               "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD"});

    t::write_one_value_file(path("QIN_FILE", {1}), daily(inflow),
                            {"Example reservoir: river inflow, daily", "flow (m^3/s)", "    JDAY     QIN"});
    t::write_one_value_file(path("TIN_FILE", {1}), daily(inflow_temperature),
                            {"Example reservoir: river inflow temperature, daily", "temperature (C)",
                             "    JDAY     TIN"});
    t::write_concentration_file(path("CIN_FILE", {1}), inflow_concentrations(),
                                {"Example reservoir: river inflow concentrations, daily",
                                 "dissolved solids and water quality (mg/l)",
                                 "    JDAY     TDS      SS     PO4     NH4     NO3     DSI    PBSI      FE    LDOM"
                                 "    RDOM    LPOM    RPOM    CBOD     ALG      DO     TIC     ALK"});
    t::write_structure_file(path("QSTR_FILE", {1}), daily(release),
                            {"Example reservoir: release through the dam outlet, daily",
                             "flow of each outlet structure (m^3/s)", "    JDAY    QSTR"});

    // Wind sheltering: the narrow upstream arm is sheltered by its valley
    // sides, the open basin hardly at all. The same values all run long.
    std::vector<double> shelter;
    for (int i = 1; i <= kSegments; ++i) {
        const int s = std::clamp(i - kFirstSegment, 0, kActiveSegments - 1);
        shelter.push_back(rounded(0.7 + 0.3 * s / (kActiveSegments - 1), 2));
    }
    t::write_wind_shelter_file(path("WIND_SHELTER_FILE"),
                               {{double(kFirstDataDay), shelter}, {double(kLastDataDay), shelter}},
                               {"Example reservoir: wind sheltering coefficient of each segment",
                                "segments 1 to 26, nine to a line after the first", "    JDAY  WSC..."});

    // Shading: the given factor of each segment (the banks of the upstream
    // arm take some of the sunlight); the vegetation and horizon columns are
    // not used when the factor is given.
    std::vector<t::ShadeRow> shade;
    for (int i = 1; i <= kSegments; ++i) {
        const int s = std::clamp(i - kFirstSegment, 0, kActiveSegments - 1);
        shade.push_back(t::shade_row(s < 4 ? 0.85 : s < 8 ? 0.95 : 1.0));
    }
    t::write_shade_file(path("SHADE_FILE"), shade,
                        {"Example reservoir: shading of each segment",
                         "shade factor, vegetation heights, distances and densities, 18 horizon angles, "
                         "window days",
                         "     SEG   SHADE"});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\nwrites the example case of zv into DIR\n", argv[0]);
        return 2;
    }
    try {
        write_example(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zv_make_example: %s\n", e.what());
        return 1;
    }
    return 0;
}
