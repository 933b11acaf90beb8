#include "hydro_decks.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "input_file_writers.h"
#include "series_file_writers.h"

namespace zv::test {

namespace {

namespace fs = std::filesystem;

constexpr double kStartDay = 1.0;         // the start day of every deck
constexpr double kTemperature = 10.0;     // C, of the water and of every inflow
constexpr double kChezy = 70.0;           // m^0.5/s, where the deck has friction
constexpr double kPerMetre = 1e4;         // elevations and depths are written to 0.1 mm
constexpr double kKtPlacement = 0.2;      // the surface lies less than this many layers below the top of layer 2
constexpr double kBenchVelocity = 0.02;   // m/s, of the benchmark inflow over the section
constexpr int kTitleLines = 11;           // of the vector-plot header

// To 0.1 mm, the value that the text of the bathymetry and series files
// reads back to.
double rounded_elevation(double v) { return std::round(v * kPerMetre) / kPerMetre; }

// Everything the shared writer needs to know of a case.
struct CaseSpec {
    BasinShape shape;
    RunSpan run;
    int waterbodies = 1;
    int branches = 1;            // per waterbody, in series (chain links)
    double surface_depth = 0.0;  // below the top of layer 2, at the surface's mean
    double amplitude = 0.0;      // of the cosine tilt
    double inflow = 0.0;
    double slope = 0.0;
    double friction = kChezy;    // Chezy coefficient or Manning's n
    bool manning = false;
    bool downstream_head = false;
    double head_depth = 0.0;     // of the downstream head above the bed of the boundary segment
    double layer_2_thickness = 0.0;  // 0: shape.layer_thickness
    double horizontal_viscosity = 1.0;
    bool vector_file = true;
    bool console_line = true;
    bool heat_exchange = false;
    // Steady weather: air temperature, dew point, wind speed and direction,
    // cloud cover, short-wave radiation; empty: calm and dry at 10 C.
    std::vector<double> weather;
    DeckSources sources;
    // Flow through the basins (FlowPlan); empty: a constant `inflow` into
    // every branch, no structures, nothing fed, 10 C everywhere.
    std::vector<FlowSeries> inflow_series;               // per branch
    std::vector<std::vector<OutletStructure>> outlets;   // per branch
    std::vector<int> fed_by;                             // per branch
    std::vector<double> temperature;                     // per waterbody
    FlowTransfer transfer;
    int surface_layer = 2;           // the layer whose top surface_depth is measured from
    int min_layers = 1;
    std::vector<int> water_layers;   // per active segment; empty: shape.layers
    std::vector<double> inflow_temperature;   // per branch; empty: the waterbody's
    std::vector<double> temperature_profile;  // per water layer; empty: uniform
    ControlChanges control_changes;  // applied last to the control plan
    DeckQuality quality;
    std::vector<int> up_head, down_head;                 // per branch; 0: the usual end
    std::vector<double> wb_layer_thickness;              // per waterbody; empty or 0: shape's
    std::vector<double> orientation;                     // per branch; empty: 0

    int up_head_of(int b) const { return b <= static_cast<int>(up_head.size()) ? up_head[static_cast<std::size_t>(b - 1)] : 0; }
    int down_head_of(int b) const {
        return b <= static_cast<int>(down_head.size()) ? down_head[static_cast<std::size_t>(b - 1)] : 0;
    }
    double orientation_of(int b) const {
        return b <= static_cast<int>(orientation.size()) ? orientation[static_cast<std::size_t>(b - 1)] : 0.0;
    }
    // The layer thickness of waterbody w, and the bottom of its grid: raised
    // by the water layers' difference in thickness, so that the top of
    // layer 2 lies at one elevation in every waterbody.
    double thickness_of(int w) const {
        const double t = w <= static_cast<int>(wb_layer_thickness.size()) ? wb_layer_thickness[static_cast<std::size_t>(w - 1)]
                                                                            : 0.0;
        return t > 0.0 ? t : shape.layer_thickness;
    }
    double bottom_of(int w) const {
        const double t = thickness_of(w);
        return t == shape.layer_thickness ? shape.bottom_elevation
                                          : shape.bottom_elevation + shape.layers * (shape.layer_thickness - t);
    }

    double temperature_of(int w) const {
        return w <= static_cast<int>(temperature.size()) ? temperature[static_cast<std::size_t>(w - 1)]
                                                         : kTemperature;
    }
    const std::vector<OutletStructure>& outlets_of(int b) const {
        static const std::vector<OutletStructure> none;
        return b <= static_cast<int>(outlets.size()) ? outlets[static_cast<std::size_t>(b - 1)] : none;
    }
    int fed_by_of(int b) const { return b <= static_cast<int>(fed_by.size()) ? fed_by[static_cast<std::size_t>(b - 1)] : 0; }
    int lowest_layer() const { return shape.layers + 1; }
    double inflow_temperature_of(int b) const {
        return b <= static_cast<int>(inflow_temperature.size()) ? inflow_temperature[static_cast<std::size_t>(b - 1)]
                                                                : temperature_of(waterbody_of_branch(b));
    }
    int waterbody_of_branch(int b) const { return (b - 1) / branches + 1; }
    // Water layers of active segment s (1-based from upstream).
    int water_layers_of(int s) const {
        return water_layers.empty() ? shape.layers : water_layers[static_cast<std::size_t>(s - 1)];
    }
    // The water column at the downstream end, from the surface to the bed.
    double end_depth() const { return (shape.layers + 2 - surface_layer) * shape.layer_thickness - surface_depth; }
};

std::string trimmed_name(const Deck& deck, const char* field, const std::vector<int>& index) {
    std::string n = deck.text(field, index);
    n.erase(n.find_last_not_of(' ') + 1);
    return n;
}

std::vector<SeriesRecord> constant_records(const HydroDeck& d, std::vector<double> values) {
    return {{d.start_day, values}, {d.end_day + 1.0, values}};
}

// The records of a series file holding the given series side by side: one
// record on every day on which one of them has a record (and on the start
// day), each value the series' flow on that day, and a last record past the
// end day. The model's reading of the file gives back every series: a flow
// held between records is held at the added days, and a linearly varying
// one is sampled on the lines it follows.
std::vector<SeriesRecord> series_records(const HydroDeck& d, const std::vector<const FlowSeries*>& series) {
    std::vector<double> days = {d.start_day};
    for (const FlowSeries* f : series)
        for (const auto& r : f->records)
            if (r[0] > d.start_day && r[0] <= d.end_day) days.push_back(r[0]);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    days.push_back(d.end_day + 1.0);
    std::vector<SeriesRecord> records;
    for (double day : days) {
        SeriesRecord r{day, {}};
        for (const FlowSeries* f : series) r.values.push_back(f->at(std::min(day, d.end_day)));
        records.push_back(std::move(r));
    }
    return records;
}

// The elevation of the bottom of the grid in active segment s (1-based from
// upstream) of a branch, as the grid geometry places a branch from its
// downstream end.
double bed_elevation(const CaseSpec& c, int s) {
    const double drop = std::sin(std::atan(c.slope));
    double bed = c.shape.bottom_elevation;
    for (int j = c.shape.segments; j > s; --j) bed += drop * c.shape.segment_length;
    return bed;
}

// The initial surface elevation of segment seg of a bathymetry file (0 and
// segments + 1 are the boundary segments, which repeat their neighbour):
// the cosine tilt about surface_depth below the top of layer 2 or, in a deck
// with a downstream head, level with the head: head_depth above the bed,
// the downstream boundary segment included, whose bed lies one segment's
// drop below the last one's.
double initial_surface(const CaseSpec& c, const std::vector<double>& h, int seg) {
    const BasinShape& s = c.shape;
    const double factor = std::cos(std::atan(c.slope));
    const int a = std::clamp(seg, 1, s.segments);
    if (c.downstream_head) {
        const double drop = seg > s.segments ? std::sin(std::atan(c.slope)) * s.segment_length : 0.0;
        return bed_elevation(c, a) - drop + c.head_depth * factor;
    }
    // The top of layer surface_layer as the grid geometry stacks the layers
    // on the bed.
    double top = bed_elevation(c, a);
    for (int k = s.layers + 1; k >= c.surface_layer; --k) top += h[static_cast<std::size_t>(k - 1)] * factor;
    const double x = (a - 0.5) * s.segment_length;
    return top - c.surface_depth + c.amplitude * std::cos(std::numbers::pi * x / (s.segments * s.segment_length));
}

// Active segments of branch b, as the deck writer numbers them by default
// (and HydroDeck gives them back).
int branch_first(const CaseSpec& c, int b) { return (b - 1) * (c.shape.segments + 2) + 2; }
int branch_last(const CaseSpec& c, int b) { return branch_first(c, b) + c.shape.segments - 1; }
bool first_of_waterbody(const CaseSpec& c, int b) { return (b - 1) % c.branches == 0; }
bool last_of_waterbody(const CaseSpec& c, int b) { return b % c.branches == 0; }
int waterbody_of(const CaseSpec& c, int b) { return (b - 1) / c.branches + 1; }

// Constituents on, with the groups, active constituents, inflow
// concentrations and coefficients of the quality plan.
void quality_plan(const DeckQuality& q, int nwb, int nbr, int ntr, DeckPlan& p) {
    p.constituents = true;
    p.NGENERIC = q.generic;
    p.NSOLIDS = q.solids;
    p.NCBOD = q.cbod;
    p.NALGAE = q.algae;
    p.NEPIPHYTON = q.epiphyton;
    p.set("KINETICS_INTERVAL", q.kinetics_interval);
    for (const DeckConstituent& k : q.active) {
        p.set("CONST_ACTIVE_SWITCH", {k.index}, word("ON"));
        for (int w = 1; w <= nwb; ++w) p.set("CONST_INITIAL", {k.index, w}, k.initial);
        if (!k.in_inflow) continue;
        for (int b = 1; b <= nbr; ++b)
            for (const char* w : {"INFLOW_CONC_WORD", "DTRIB_CONC_WORD", "PRECIP_CONC_WORD"})
                p.set(w, {k.index, b}, word("ON"));
        for (int t = 1; t <= ntr; ++t) p.set("TRIB_CONC_WORD", {k.index, t}, word("ON"));
    }
    for (const auto& [key, v] : q.values) p.set(key.first, key.second, v);
}

DeckPlan control_plan(const CaseSpec& c) {
    const int nbr = c.waterbodies * c.branches;
    DeckPlan p;
    p.NWBODY = c.waterbodies;
    p.NBRANCH = nbr;
    p.NLAYER = c.shape.layers + 2;
    const DeckSources& src = c.sources;
    p.NTRIBUTARY = static_cast<int>(src.tributaries.size());
    p.NWITHDRAWAL = static_cast<int>(src.withdrawals.size());
    p.segments_per_branch = c.shape.segments;
    p.branches_per_wbody.assign(static_cast<std::size_t>(c.waterbodies), c.branches);
    p.structures.assign(static_cast<std::size_t>(nbr), 0);
    for (int b = 1; b <= nbr; ++b)
        p.structures[static_cast<std::size_t>(b - 1)] = static_cast<int>(c.outlets_of(b).size());

    p.set("END_DAY", kStartDay + c.run.days);
    p.set_all("STEP_MAX", c.run.step_max);
    p.set_all("STEP_FRACTION", 0.9);
    p.set("STEP_MIN", 1.0);

    for (int b = 1; b <= nbr; ++b) {
        // Nothing joins the waterbodies but the structures that feed a
        // branch: the first branch of each has a flow boundary upstream (or
        // the last segment of the branch feeding it, negated), the last a
        // wall or an external head downstream. Inside a waterbody each
        // branch continues the one before it.
        const int down_end = c.downstream_head ? -1 : 0;
        const int up_end = c.fed_by_of(b) > 0 ? -branch_last(c, c.fed_by_of(b)) : 0;
        const int up = c.up_head_of(b) > 0 ? c.up_head_of(b) : (first_of_waterbody(c, b) ? up_end : branch_last(c, b - 1));
        const int down =
            c.down_head_of(b) > 0 ? c.down_head_of(b) : (last_of_waterbody(c, b) ? down_end : branch_first(c, b + 1));
        p.set("BR_UP_HEAD_SEG", {b}, up);
        p.set("BR_DOWN_HEAD_SEG", {b}, down);
        p.set("MIN_LAYERS", {b}, c.min_layers);
        p.set("BR_SLOPE", {b}, c.slope);
        if (b <= static_cast<int>(c.inflow_series.size()))
            p.set("BR_INTERPOLATE_WORD_1", {b},
                  word(c.inflow_series[static_cast<std::size_t>(b - 1)].interpolated ? "ON" : "OFF"));
        const std::vector<OutletStructure>& outlets = c.outlets_of(b);
        for (int s = 1; s <= static_cast<int>(outlets.size()); ++s) {
            const OutletStructure& o = outlets[static_cast<std::size_t>(s - 1)];
            p.set("STR_INTERPOLATE_WORD", {s, b}, word(o.flow.interpolated ? "ON" : "OFF"));
            p.set("STR_TOP_LAYER_LIST", {s, b}, o.top_layer);
            p.set("STR_BOTTOM_LAYER_LIST", {s, b}, o.bottom_layer > 0 ? o.bottom_layer : c.lowest_layer());
            p.set("STR_SINK_TYPE_LIST", {s, b}, word(o.line_sink ? "LINE" : "POINT"));
            p.set("STR_WIDTH_LIST", {s, b}, o.width);
            // Half-way between the bed and the surface at the end of the branch.
            const double mid = bed_elevation(c, c.shape.segments) + 0.5 * c.end_depth();
            p.set("STR_ELEVATION_LIST", {s, b}, o.elevation != 0.0 ? o.elevation : rounded_elevation(mid));
        }
    }
    const FlowTransfer& t = c.transfer;
    p.set("TRANSFER_SOURCE_BRANCH", t.source);
    p.set("TRANSFER_RECEIVING_BRANCH", t.receiving);
    p.set("REVERSE_TOP_LAYER", t.reverse_top);
    p.set("REVERSE_BOTTOM_LAYER", t.reverse_bottom > 0 ? t.reverse_bottom : c.lowest_layer());
    p.set("TRANSFER_TOP_LAYER", t.top);
    p.set("TRANSFER_BOTTOM_LAYER", t.bottom > 0 ? t.bottom : c.lowest_layer());
    for (int w = 1; w <= c.waterbodies; ++w) {
        p.set("WB_BOTTOM_ELEVATION", {w}, c.bottom_of(w));
        p.set("WB_INITIAL_TEMPERATURE", {w}, c.temperature_profile.empty() ? c.temperature_of(w) : -1.0);
        p.set("HEAT_OFF_WORD", {w}, word(c.heat_exchange ? "ON" : "OFF"));
        if (c.run.energy_balance) p.set("ENERGY_BALANCE_WORD", {w}, word("ON"));
        p.set("HORIZ_EDDY_VISCOSITY", {w}, c.horizontal_viscosity);
        p.set("HORIZ_DIFFUSIVITY", {w}, c.horizontal_viscosity);
        p.set("FRICTION_WORD", {w}, c.manning ? word("MANN") : word("CHEZ"));
        if (c.vector_file) p.set("VECTOR_WORD", {w}, word("ON"));
        p.set("EVAPORATION_WORD", {w}, word(src.evaporation ? "ON" : "OFF"));
        p.set("PRECIPITATION_WORD", {w}, word(src.precipitation != 0.0 ? "ON" : "OFF"));
    }
    for (int b = 1; b <= nbr; ++b)
        p.set("DTRIB_WORD", {b}, word(src.distributed_inflow != 0.0 ? "ON" : "OFF"));
    for (int t = 1; t <= p.NTRIBUTARY; ++t) {
        const DeckTributary& tr = src.tributaries[static_cast<std::size_t>(t - 1)];
        p.set("TRIB_PLACEMENT_WORD", {t}, tr.placement);
        p.set("ITR", {t}, branch_first(c, tr.branch) + tr.segment - 1);
        p.set("TRIB_TOP_ELEVATION", {t}, tr.top_elevation);
        p.set("TRIB_BOTTOM_ELEVATION", {t}, tr.bottom_elevation);
    }
    for (int j = 1; j <= p.NWITHDRAWAL; ++j) {
        const DeckWithdrawal& wd = src.withdrawals[static_cast<std::size_t>(j - 1)];
        p.set("IWD", {j}, branch_first(c, wd.branch) + wd.segment - 1);
        p.set("WD_ELEVATION", {j}, wd.elevation);
        p.set("WD_TOP_LAYER", {j}, wd.top_layer);
        p.set("WD_BOTTOM_LAYER", {j}, wd.bottom_layer > 0 ? wd.bottom_layer : c.shape.layers + 1);
    }
    p.set_all("SNAPSHOT_FREQ", c.run.snapshot_interval);
    p.set_all("SCREEN_FREQ", 1.0);
    if (!c.console_line) p.set_all("SCREEN_WORD", word("OFF"));
    if (c.vector_file) p.set_all("VECTOR_FREQ", c.run.vector_interval);
    if (c.quality.on) quality_plan(c.quality, c.waterbodies, nbr, p.NTRIBUTARY, p);
    if (c.control_changes) c.control_changes(p);
    return p;
}

// The layer thicknesses of waterbody w of the case, layers 1 .. NLAYER.
std::vector<double> layer_thicknesses(const CaseSpec& c, int w = 1) {
    std::vector<double> h(static_cast<std::size_t>(c.shape.layers + 2), c.thickness_of(w));
    if (c.layer_2_thickness > 0.0) {
        for (double& x : h) x = c.layer_2_thickness;
    }
    return h;
}

// Every tributary and withdrawal lies on an active segment of a branch.
void check_sources(const CaseSpec& c) {
    for (const DeckTributary& t : c.sources.tributaries)
        if (t.branch < 1 || t.branch > c.waterbodies * c.branches || t.segment < 1 || t.segment > c.shape.segments)
            throw std::invalid_argument("hydro deck: a tributary outside the active segments of the branch");
    for (const DeckWithdrawal& w : c.sources.withdrawals)
        if (w.branch < 1 || w.branch > c.waterbodies * c.branches || w.segment < 1 || w.segment > c.shape.segments)
            throw std::invalid_argument("hydro deck: a withdrawal outside the active segments of the branch");
}

HydroDeck write_case(const fs::path& dir, const CaseSpec& c) {
    const BasinShape& s = c.shape;
    if (s.segments < 1 || s.layers < 1) throw std::invalid_argument("hydro deck: no segment or no layer");
    if (c.branches < 1 || (c.branches > 1 && (c.slope != 0.0 || c.amplitude != 0.0)))
        throw std::invalid_argument("hydro deck: branches in series are flat and start level");
    if (c.run.vector_interval <= 0.0 && c.vector_file)
        throw std::invalid_argument("hydro deck: the vector-plot interval must be above 0");

    HydroDeck d;
    d.shape = s;
    d.waterbodies = c.waterbodies;
    d.branches = c.branches;
    d.start_day = kStartDay;
    d.end_day = kStartDay + c.run.days;
    d.slope = c.slope;
    d.inflow = c.inflow;
    d.sources = c.sources;
    d.layer_thickness = layer_thicknesses(c);
    if (c.surface_layer < 2 || c.surface_layer > s.layers + 1)
        throw std::invalid_argument("hydro deck: the surface must start in a water layer");
    const double h2 = d.layer_thickness[static_cast<std::size_t>(c.surface_layer - 1)];
    if (!(c.surface_depth >= 0.0 && c.surface_depth + c.amplitude < kKtPlacement * h2) ||
        c.amplitude > c.surface_depth)
        throw std::invalid_argument("hydro deck: the surface must lie in the top fifth of its layer");
    if (!c.water_layers.empty() && static_cast<int>(c.water_layers.size()) != s.segments)
        throw std::invalid_argument("hydro deck: one count of water layers per segment");
    for (int n : c.water_layers)
        if (n < 1 || n > s.layers) throw std::invalid_argument("hydro deck: a segment without water layers");
    if (!c.temperature_profile.empty() &&
        (static_cast<int>(c.temperature_profile.size()) != s.layers || c.surface_depth != 0.0))
        throw std::invalid_argument(
            "hydro deck: a profile has one value per water layer under a surface on a layer top");
    d.deck = write_control_deck(control_plan(c), (dir / "zv_con.npt").string());
    d.end_day = d.deck.real("END_DAY");  // as the control file holds it
    write_start_files_for_deck(d.deck, dir);
    write_series_files_for_deck(d.deck, dir, s.layers + 1);

    // Bathymetry: for every waterbody its branches one after the other, each
    // with its two boundary segments; the same file for every waterbody
    // unless their layers or directions differ.
    for (int w = 1; w <= c.waterbodies; ++w) {
        CaseSpec cw = c;
        cw.shape.bottom_elevation = c.bottom_of(w);
        const std::vector<double> hw = layer_thicknesses(c, w);
        if (!(c.surface_depth + c.amplitude < kKtPlacement * hw[static_cast<std::size_t>(c.surface_layer - 1)]))
            throw std::invalid_argument("hydro deck: the surface must lie in the top fifth of its layer");
        BathymetryFile bth;
        bth.title = "Prismatic basin of " + std::to_string(c.branches) + " x " + std::to_string(s.segments) +
                    " segments and " + std::to_string(s.layers) + " layers";
        bth.style = CellStyle::Short;
        bth.layer_thickness = hw;
        // The widths of active segment seg: its water layers, nothing below.
        const auto water = [&](int seg) {
            std::vector<double> wd(static_cast<std::size_t>(s.layers + 2), 0.0);
            for (int k = 2; k <= c.water_layers_of(seg) + 1; ++k) wd[static_cast<std::size_t>(k - 1)] = s.width;
            return wd;
        };
        std::vector<double> elws;
        for (int b = 1; b <= c.branches; ++b) {
            for (int seg = 0; seg <= s.segments + 1; ++seg) {
                elws.push_back(rounded_elevation(initial_surface(cw, hw, seg)));
                bth.seg_length.push_back(s.segment_length);
                bth.orientation.push_back(c.orientation_of((w - 1) * c.branches + b));
                bth.friction.push_back(c.friction);
                // The grid geometry gives a boundary cell the widths of its
                // neighbour or of the segment it is linked to.
                bth.widths.push_back(seg == 0 || seg == s.segments + 1
                                         ? std::vector<double>(static_cast<std::size_t>(s.layers + 2), 0.0)
                                         : water(seg));
            }
        }
        bth.elws = elws;
        d.elws.push_back(elws);
        if (c.downstream_head && w == c.waterbodies) d.head_elevation = elws.back();
        write_bathymetry_file((dir / trimmed_name(d.deck, "BATHYMETRY_FILE", {w})).string(), bth);
    }

    // The weather (calm unless given), water of one temperature, the inflow and the head.
    const auto path = [&](const char* field, int e) { return (dir / trimmed_name(d.deck, field, {e})).string(); };
    const std::vector<double> weather =
        c.weather.empty() ? std::vector<double>{kTemperature, kTemperature - 5.0, 0.0, 0.0, 0.0, 0.0} : c.weather;
    for (int w = 1; w <= c.waterbodies; ++w)
        write_meteorology_file(path("METEOROLOGY_FILE", w), constant_records(d, weather));
    for (int b = 1; b <= c.waterbodies * c.branches; ++b) {
        // A chain-linked branch takes its inflow from the branch before it
        // and reads no file; it is written all the same, with no flow.
        if (b <= static_cast<int>(c.inflow_series.size()))
            write_one_value_file(path("QIN_FILE", b),
                                 series_records(d, {&c.inflow_series[static_cast<std::size_t>(b - 1)]}));
        else
            write_one_value_file(path("QIN_FILE", b),
                                 constant_records(d, {first_of_waterbody(c, b) ? c.inflow : 0.0}));
        write_one_value_file(path("TIN_FILE", b), constant_records(d, {c.inflow_temperature_of(b)}));
        std::vector<const FlowSeries*> flows;
        for (const OutletStructure& o : c.outlets_of(b)) flows.push_back(&o.flow);
        if (!flows.empty()) write_structure_file(path("QSTR_FILE", b), series_records(d, flows));
        write_one_value_file(path("ELDH_FILE", b), constant_records(d, {d.head_elevation}));
        write_head_profile_file(path("DOWN_HEAD_T_FILE", b),
                                constant_records(d, std::vector<double>(static_cast<std::size_t>(s.layers),
                                                                        kTemperature)));
    }

    // The temperature profile, from the surface layer of the start to the
    // deepest bottom.
    if (!c.temperature_profile.empty()) {
        int deepest = 0;
        for (int seg = 1; seg <= s.segments; ++seg) deepest = std::max(deepest, c.water_layers_of(seg) + 1);
        std::vector<double> block;
        for (int k = c.surface_layer; k <= deepest; ++k)
            block.push_back(c.temperature_profile[static_cast<std::size_t>(k - 2)]);
        for (int w = 1; w <= c.waterbodies; ++w)
            write_vertical_profile_file(path("VERTICAL_PROFILE_FILE", w), {block});
    }

    // The sources: constant flows at their temperatures.
    const DeckSources& src = c.sources;
    for (std::size_t t = 0; t < src.tributaries.size(); ++t) {
        const int e = static_cast<int>(t) + 1;
        write_one_value_file(path("QTR_FILE", e), constant_records(d, {src.tributaries[t].flow}));
        write_one_value_file(path("TTR_FILE", e), constant_records(d, {src.tributaries[t].temperature}));
    }
    std::vector<double> withdrawn;
    for (const DeckWithdrawal& wd : src.withdrawals) withdrawn.push_back(wd.flow);
    write_withdrawal_file((dir / trimmed_name(d.deck, "QWD_FILE", {})).string(), constant_records(d, withdrawn));
    if (c.quality.on) {
        // The inflow concentrations of the constituents that have one, in
        // constituent order.
        std::vector<const DeckConstituent*> in;
        for (const DeckConstituent& k : c.quality.active)
            if (k.in_inflow) in.push_back(&k);
        std::sort(in.begin(), in.end(), [](const DeckConstituent* a, const DeckConstituent* b) { return a->index < b->index; });
        std::vector<double> values;
        for (const DeckConstituent* k : in) values.push_back(k->inflow);
        if (!values.empty()) {
            for (int b = 1; b <= c.waterbodies * c.branches; ++b)
                for (const char* f : {"CIN_FILE", "CDT_FILE", "PR_C_FILE"})
                    write_concentration_file(path(f, b), constant_records(d, values));
            for (int t = 1; t <= static_cast<int>(src.tributaries.size()); ++t)
                write_concentration_file(path("CTR_FILE", t), constant_records(d, values));
        }
    }
    for (int b = 1; b <= c.waterbodies * c.branches; ++b) {
        write_one_value_file(path("PR_FILE", b), constant_records(d, {src.precipitation}));
        const double t = c.temperature_of(waterbody_of(c, b));
        write_one_value_file(path("PR_T_FILE", b), constant_records(d, {t}));
        write_one_value_file(path("QDTR_FILE", b), constant_records(d, {src.distributed_inflow}));
        write_one_value_file(path("TDTR_FILE", b), constant_records(d, {t}));
    }
    return d;
}

}  // namespace

double FlowSeries::at(double day) const {
    if (records.empty()) return 0.0;
    if (day <= records.front()[0]) return records.front()[1];
    for (std::size_t n = 1; n < records.size(); ++n) {
        const auto& a = records[n - 1];
        const auto& b = records[n];
        if (day < b[0]) return interpolated ? a[1] + (b[1] - a[1]) * (day - a[0]) / (b[0] - a[0]) : a[1];
    }
    return records.back()[1];
}

std::string HydroDeck::vector_file(int w) const { return trimmed_name(deck, "VECTOR_FILE", {w}); }

HydroDeck write_still_water_deck(const fs::path& dir, const StillWaterPlan& plan) {
    CaseSpec c;
    c.shape = plan.shape;
    c.run = plan.run;
    c.surface_depth = plan.surface_depth;
    c.control_changes = plan.control_changes;
    c.quality = plan.quality;
    c.weather = plan.weather;
    return write_case(dir, c);
}

HydroDeck write_seiche_deck(const fs::path& dir, const SeichePlan& plan) {
    CaseSpec c;
    c.shape = plan.shape;
    c.run = plan.run;
    c.surface_depth = plan.surface_depth;
    c.amplitude = plan.amplitude;
    c.friction = 0.0;  // Chezy 0: no bottom friction
    c.horizontal_viscosity = 0.0;
    return write_case(dir, c);
}

HydroDeck write_volume_deck(const fs::path& dir, const VolumePlan& plan) {
    CaseSpec c;
    c.shape = plan.shape;
    c.run = plan.run;
    c.surface_depth = plan.surface_depth;
    c.inflow = plan.inflow;
    return write_case(dir, c);
}

HydroDeck write_sources_deck(const fs::path& dir, const SourcesPlan& plan) {
    CaseSpec c;
    c.shape = plan.shape;
    c.run = plan.run;
    c.surface_depth = plan.surface_depth;
    c.inflow = plan.inflow;
    c.sources = plan.sources;
    c.quality = plan.quality;
    c.control_changes = plan.control_changes;
    check_sources(c);
    return write_case(dir, c);
}

HydroDeck write_open_channel_deck(const fs::path& dir, const ChannelPlan& plan) {
    CaseSpec c;
    c.shape.segments = plan.segments;
    c.shape.layers = 1;
    c.shape.segment_length = plan.segment_length;
    c.shape.width = plan.width;
    c.shape.bottom_elevation = plan.bottom_elevation;
    c.run = plan.run;
    c.slope = plan.slope;
    c.friction = plan.manning;
    c.manning = true;
    c.inflow = plan.inflow;
    c.downstream_head = true;
    c.head_depth = plan.head_depth;
    c.layer_2_thickness = rounded_elevation(1.2 * plan.head_depth);
    c.shape.layer_thickness = c.layer_2_thickness;
    // The surface starts head_depth above the bed: 1/6 of the layer below
    // its top.
    c.surface_depth = c.layer_2_thickness - plan.head_depth;
    c.control_changes = plan.control_changes;
    return write_case(dir, c);
}

HydroDeck write_mirror_deck(const fs::path& dir, const MirrorPlan& plan) {
    CaseSpec c;
    c.shape = plan.shape;
    c.run = plan.run;
    c.waterbodies = 2;
    c.inflow = plan.inflow;
    c.surface_depth = plan.surface_depth;
    c.amplitude = plan.amplitude;
    return write_case(dir, c);
}

HydroDeck write_flow_deck(const fs::path& dir, const FlowPlan& plan) {
    CaseSpec c;
    c.shape = plan.shape;
    c.run = plan.run;
    c.waterbodies = plan.waterbodies;
    c.surface_depth = plan.surface_depth;
    c.inflow_series = plan.inflow;
    // A branch the plan gives no inflow has none.
    c.inflow_series.resize(static_cast<std::size_t>(plan.waterbodies), FlowSeries::constant(0.0));
    c.outlets = plan.outlets;
    c.fed_by = plan.fed_by;
    c.temperature = plan.temperature;
    c.transfer = plan.transfer;
    c.sources = plan.sources;
    check_sources(c);
    c.heat_exchange = plan.heat_exchange;
    c.control_changes = plan.control_changes;
    c.quality = plan.quality;
    c.up_head = plan.up_head;
    c.down_head = plan.down_head;
    c.wb_layer_thickness = plan.wb_layer_thickness;
    c.orientation = plan.orientation;
    c.horizontal_viscosity = plan.horizontal_viscosity;
    c.vector_file = plan.run.vector_interval > 0.0;
    c.surface_layer = plan.surface_layer;
    c.slope = plan.slope;
    c.min_layers = plan.min_layers;
    c.water_layers = plan.water_layers;
    c.inflow_temperature = plan.inflow_temperature;
    c.temperature_profile = plan.temperature_profile;
    for (int b = 1; b <= plan.waterbodies; ++b) {
        const int f = c.fed_by_of(b);
        if (f < 0 || f > plan.waterbodies || f == b) throw std::invalid_argument("flow deck: no such feeding branch");
    }
    for (const auto& outlets : plan.outlets)
        for (const OutletStructure& o : outlets)
            if (o.flow.records.empty()) throw std::invalid_argument("flow deck: a structure without a flow series");
    return write_case(dir, c);
}

HydroDeck write_chain_deck(const fs::path& dir, const ChainPlan& plan) {
    CaseSpec c;
    c.shape = plan.shape;
    c.run = plan.run;
    c.branches = plan.branches;
    c.inflow = plan.inflow;
    c.surface_depth = plan.surface_depth;
    c.quality = plan.quality;
    c.control_changes = plan.control_changes;
    if (plan.flow_through) {
        c.downstream_head = true;
        c.head_depth = plan.shape.layers * plan.shape.layer_thickness - plan.surface_depth;
    }
    return write_case(dir, c);
}

HydroDeck write_bench_deck(const fs::path& dir, const BenchPlan& plan, const DeckQuality& quality) {
    CaseSpec c;
    c.shape.segments = plan.segments;
    c.shape.layers = plan.layers;
    c.run.days = plan.days;
    c.run.step_max = plan.step_max;
    c.vector_file = false;
    c.console_line = false;
    c.surface_depth = 0.15 * c.shape.layer_thickness;
    c.inflow = kBenchVelocity * c.shape.width * (plan.layers * c.shape.layer_thickness - c.surface_depth);
    c.downstream_head = true;
    c.head_depth = plan.layers * c.shape.layer_thickness - c.surface_depth;
    c.heat_exchange = plan.heat_exchange;
    // Air warmer than the water, a light breeze and some cloud; the sun
    // follows the day.
    if (plan.heat_exchange) c.weather = {kTemperature + 8.0, kTemperature, 2.0, 0.0, 3.0, 0.0};
    c.quality = quality;
    return write_case(dir, c);
}

// --- The vector-plot file ----------------------------------------------------

std::size_t VectorRecord::cell(int k, int i) const {
    if (k < kt || k > nlayer || i < first_segment || i > last_segment)
        throw std::out_of_range("vector-plot record: no cell (" + std::to_string(k) + ", " + std::to_string(i) + ")");
    return static_cast<std::size_t>((i - first_segment) * (nlayer - kt + 1) + (k - kt));
}

namespace {

// The values of a free-form file after its title lines, one token at a time.
class Tokens {
public:
    Tokens(const fs::path& file, int skipped_lines) {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("cannot open " + file.string());
        std::string line;
        for (int l = 0; l < skipped_lines && std::getline(in, line); ++l) {
        }
        std::ostringstream rest;
        rest << in.rdbuf();
        std::istringstream words(rest.str());
        for (std::string t; words >> t;) tokens_.push_back(t);
    }
    bool done() const { return next_ >= tokens_.size(); }
    const std::string& text() {
        if (done()) throw std::runtime_error("vector-plot file ends inside a record");
        return tokens_[next_++];
    }
    double real() {
        const std::string& t = text();
        double x = 0.0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), x);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size())
            throw std::runtime_error("vector-plot file: \"" + t + "\" is not a number");
        return x;
    }
    int integer() { return static_cast<int>(real()); }
    void skip(std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) text();
    }

private:
    std::vector<std::string> tokens_;
    std::size_t next_ = 0;
};

}  // namespace

std::vector<VectorRecord> read_vector_plot_file(const fs::path& file, const HydroDeck& deck, int w) {
    const int nlayer = deck.nlayer();
    const int nbr = deck.branch_count();
    const int nseg = nbr * (deck.shape.segments + 2);
    Tokens t(file, kTitleLines);
    // The grid tables: LAYER_THICKNESS (layer x waterbody), BOTTOM_LAYER,
    // BR_FIRST_SEG, BR_LAST_SEG, SEG_LENGTH.
    t.skip(static_cast<std::size_t>(nlayer * deck.waterbodies + nseg + 2 * nbr + nseg));
    std::vector<VectorRecord> records;
    while (!t.done()) {
        VectorRecord r;
        r.first_segment = deck.first_segment(w);
        r.last_segment = deck.last_segment(w);
        r.nlayer = nlayer;
        // The day, then the date text "  January  1,": a month name of nine
        // letters follows the day without a blank.
        const std::string& day = t.text();
        const auto end = std::from_chars(day.data(), day.data() + day.size(), r.jday).ptr;
        if (end == day.data()) throw std::runtime_error("vector-plot file: no day in \"" + day + "\"");
        t.skip(end == day.data() + day.size() ? 2 : 1);
        t.skip(1);  // year
        r.kt = t.integer();
        t.skip(static_cast<std::size_t>(deck.branches));  // the first segment of each branch
        const int n = r.last_segment - r.first_segment + 1;
        const std::size_t cells = static_cast<std::size_t>(n * (nlayer - r.kt + 1));
        for (int i = 0; i < n; ++i) r.z.push_back(t.real());
        for (auto* field : {&r.elevation, &r.u, &r.w})
            for (std::size_t k = 0; k < cells; ++k) field->push_back(t.real());
        records.push_back(std::move(r));
    }
    return records;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace zv::test
