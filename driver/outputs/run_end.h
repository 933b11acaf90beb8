// End of a run: the normal end, entered at the head of the time loop once
// the end day has been reached, and the two fatal reports of the time step,
// which go to the error file "zv.err" and stop the run.
#pragma once

#include <cstdint>
#include <string_view>

namespace zv {

class FileUnits;
struct Model;

inline constexpr std::string_view kNormalTermination = "                           Normal termination";
inline constexpr std::string_view kAbnormalTermination =
    " Abnormal termination - see the file zv.err for more information";

// Statistics to every snapshot file, the per-waterbody and time-series files
// closed, "zv.wrn" removed unless a warning was written, "zv.err" removed,
// the termination line on the console. Returns the exit status, 0.
int normal_termination(Model& m);

// A value of the step's state that is not finite (not a number or
// infinite), found by the step check: the surface-layer thickness of a
// segment (layer 0) or the stable step of a cell.
struct NonFiniteValue {
    std::string_view quantity;
    double value = 0.0;
    std::int32_t segment = 0;
    std::int32_t layer = 0;
};

// The report of a negative surface-layer thickness at the minimum step, or
// of the non-finite value `cause` (named with its value, cell and step in
// place of the negative thickness), for the segments of the current branch
// CUR_BR of waterbody CUR_WB, one beyond each end; then the abnormal stop.
[[noreturn]] void unstable_water_surface(FileUnits& units, const Model& m,
                                         const NonFiniteValue* cause = nullptr);

// The report of a branch left with too few segments (CUR_BR, CUR_WB, KT and
// the waterbody's lowest surface segment); then the abnormal stop.
[[noreturn]] void insufficient_segments(FileUnits& units, const Model& m);

// Ends the run: throws the FatalError whose message is the console line of
// an abnormal end. The files are closed as they stand, nothing is deleted,
// and the process exits with status 1.
[[noreturn]] void abnormal_stop();

}  // namespace zv
