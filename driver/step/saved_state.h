// The state that a rejected step is put back to. Each array that a step
// changes before its stability check has a saved copy of the same shape;
// the pairs are listed once, in saved_state.cpp, and every save and restore
// goes through that list:
//   Z, U, W, EDDY_VISCOSITY               (SavedPart::FlowField)
//   SEG_SURFACE_LAYER, SURFACE_WIDTH      (SavedPart::SurfaceLayer)
//   SURFACE_CENTRE_DIST,
//   SURFACE_FACE_THICKNESS                (SavedPart::SurfaceFaces)
// and, apart from them, the six culvert arrays CULVERT_DEPTH,
// CULVERT_DEPTH_OLD, CULVERT_VELOCITY, CULVERT_VELOCITY_OLD,
// CULVERT_LAST_FLOW and CULVERT_LAST_SUBSTEP with their *_SAVED twins, and
// with them the culvert driver's CULVERT_FIRST, CULVERT_DRY, CULVERT_MAX_SPEED
// and CULVERT_WARN_OPEN_DUE, which are saved on every attempt just before the
// culvert flows are computed.
//
// The start-up takes the first copies of every part; the end of an accepted
// step saves the first two parts before its per-branch update and the
// surface faces after it, which forms them anew; the restore of a rejected
// step puts the parts back one by one, between the other work it does.
#pragma once

namespace zv {

struct Model;

// The parts of the saved state, in list order.
enum class SavedPart {
    FlowField,     // surface deviation, velocities and vertical eddy viscosity
    SurfaceLayer,  // surface layer of each segment and its width
    SurfaceFaces,  // distance to the centre of the surface cell and the surface face thickness
};

// Copies the arrays of one part into their saved copies.
void save_step_state(Model& m, SavedPart part);

// Copies every part into its saved copies, in list order.
void save_step_state(Model& m);

// Copies the saved copies of one part back into the arrays.
void restore_step_state(Model& m, SavedPart part);

// Copies the six culvert arrays into their saved twins, and back.
void save_culvert_state(Model& m);
void restore_culvert_state(Model& m);

}  // namespace zv
