// Decks whose surface rises or falls through layers, an in-process run of
// them that looks at the model right before and after the layer stage of
// every step, sums over the active cells, and the layer-change records of
// the snapshot file read back.
//
// Every deck is a flow deck (hydro_decks.h) of one flat or gently sloped
// basin of five 1 km segments, 50 m wide, with six 1 m water layers
// (layers 2 to 7, NLAYER 8), steps of 60 s at most:
//   fill    the surface 0.1 m below the top of layer 5, an inflow at 20 C
//           into water at 10 C, ramped from 0 to 5 m3/s over the first 0.1
//           day and then held, a wall downstream;
//   drain   the surface on the top of layer 2, the water stratified from
//           22 C at the top to 10 C at the bed, no inflow, an outlet at
//           the downstream end drawing from mid-depth, ramped from 0 to
//           5 m3/s over the first 0.1 day and then held.
// The shelf decks drain a basin whose bed rises upstream (fewer water
// layers in the first segments).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hydro_decks.h"

namespace zv {
struct Model;
}

namespace zv::test {

inline constexpr double kLayerDeckInflow = 5.0;    // m3/s, of the fill and the drain
inline constexpr double kLayerDeckRampDays = 0.1;  // the flow rises linearly from 0 over these days
inline constexpr double kLayerDeckStart = 1.0;     // the start day

// The plans; the caller may change them before writing.
FlowPlan fill_plan(double days);
FlowPlan drain_plan(double days);
// The drain over a shelf: segment s (from upstream) holds water_layers[s - 1]
// layers; the outlet flow ends (ramped down over 0.03 day) at stop_day when
// it is not 0.
FlowPlan shelf_plan(double days, std::vector<int> water_layers, double slope = 0.0, double stop_day = 0.0);

// Volume that a flow ramped from 0 to q over kLayerDeckRampDays from the
// start day and then held has carried by `day` (exact integral), in m3.
double ramped_volume(double q, double day);

// The probes of an in-process run: each sees the model as it stands.
struct StageProbes {
    std::function<void(const Model&)> after_start;    // after start-up, before the first pass
    std::function<void(const Model&)> before_layers;  // after the heat and constituent passes
    std::function<void(const Model&)> after_layers;   // after the layer stage and the re-linking
    std::function<void(const Model&)> after_step;     // after the outputs of the pass
};

// Start-up in dir, then the passes of the time loop up to the end day, each
// run stage by stage as the time loop runs it with the probes in between,
// then the normal end (statistics written, files closed). The model is
// returned as it was left.
std::unique_ptr<Model> run_with_probes(const std::filesystem::path& dir, const StageProbes& probes);

// The same run through the time loop itself.
std::unique_ptr<Model> run_plainly(const std::filesystem::path& dir);

// Sums over the active cells of branch jb (segments CUS .. BR_LAST_SEG, the
// surface cell SURFACE_AREA_NEW x L, the cells below CELL_AREA x L).
double active_volume(const Model& m, int jb);
double active_heat(const Model& m, int jb);
// Heat and volume of the cells of segment i alone (of branch jb).
double segment_heat(const Model& m, int jb, int i);
double segment_volume(const Model& m, int jb, int i);
// The mean water-surface elevation of the active segments of branch jb.
double mean_surface_elevation(const Model& m, int jb);

// A layer or segment record of a snapshot file: "add layer", "subtract
// layer" with the layer, the day and NIT; "add segments", "subtract
// segments" with the first and last segment.
struct LayerRecord {
    std::string kind;
    int first = 0, last = 0;  // the layer (first) or the segments
    double day = 0.0;
    int nit = 0;
};
std::vector<LayerRecord> layer_records(const std::string& snapshot_text);

}  // namespace zv::test
