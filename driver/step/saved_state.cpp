#include "driver/step/saved_state.h"

#include "driver/state/model.h"
#include "driver/step/time_advance.h"

namespace zv {

namespace {

// Every saved pair of the step, in list order: visit(part, live, saved).
template <class Visit>
void each_saved_pair(Model& m, Visit&& visit) {
    Hydrodynamics& h = m.hyd;
    Grid& g = m.grid;
    visit(SavedPart::FlowField, h.Z.view(), h.Z_SAVED.view());
    visit(SavedPart::FlowField, h.U, h.U_SAVED.view());
    visit(SavedPart::FlowField, h.W, h.W_SAVED.view());
    visit(SavedPart::FlowField, h.EDDY_VISCOSITY, h.EDDY_VISCOSITY_SAVED.view());
    visit(SavedPart::SurfaceLayer, g.SEG_SURFACE_LAYER.view(), h.SEG_SURFACE_LAYER_SAVED.view());
    visit(SavedPart::SurfaceLayer, g.SURFACE_WIDTH.view(), h.SURFACE_WIDTH_SAVED.view());
    visit(SavedPart::SurfaceFaces, g.SURFACE_CENTRE_DIST.view(), h.SURFACE_CENTRE_DIST_SAVED.view());
    visit(SavedPart::SurfaceFaces, g.SURFACE_FACE_THICKNESS.view(), h.SURFACE_FACE_THICKNESS_SAVED.view());
}

// Every culvert array and its twin: visit(live, saved).
template <class Visit>
void each_culvert_pair(Model& m, Visit&& visit) {
    HydraulicElements& e = m.elem;
    visit(e.CULVERT_DEPTH.view(), e.CULVERT_DEPTH_SAVED.view());
    visit(e.CULVERT_DEPTH_OLD.view(), e.CULVERT_DEPTH_OLD_SAVED.view());
    visit(e.CULVERT_VELOCITY.view(), e.CULVERT_VELOCITY_SAVED.view());
    visit(e.CULVERT_VELOCITY_OLD.view(), e.CULVERT_VELOCITY_OLD_SAVED.view());
    visit(e.CULVERT_LAST_FLOW.view(), e.CULVERT_LAST_FLOW_SAVED.view());
    visit(e.CULVERT_LAST_SUBSTEP.view(), e.CULVERT_LAST_SUBSTEP_SAVED.view());
    // The switches of the culvert driver go with the tables: a repeated
    // first solve must start from the line again, not from the zero tables
    // with a zero last sub-step.
    CulvertArrays& c = m.culvert;
    visit(c.CULVERT_FIRST.view(), c.CULVERT_FIRST_SAVED.view());
    visit(c.CULVERT_DRY.view(), c.CULVERT_DRY_SAVED.view());
    visit(c.CULVERT_MAX_SPEED.view(), c.CULVERT_MAX_SPEED_SAVED.view());
}

}  // namespace

void save_step_state(Model& m, SavedPart part) {
    each_saved_pair(m, [part](SavedPart p, auto live, auto saved) {
        if (p == part) copy_whole_array(saved, live);
    });
}

void save_step_state(Model& m) {
    each_saved_pair(m, [](SavedPart, auto live, auto saved) { copy_whole_array(saved, live); });
}

void restore_step_state(Model& m, SavedPart part) {
    each_saved_pair(m, [part](SavedPart p, auto live, auto saved) {
        if (p == part) copy_whole_array(live, saved);
    });
}

void save_culvert_state(Model& m) {
    each_culvert_pair(m, [](auto live, auto saved) { copy_whole_array(saved, live); });
    m.culvert_solver.CULVERT_WARN_OPEN_DUE_SAVED = m.culvert_solver.CULVERT_WARN_OPEN_DUE;
}

void restore_culvert_state(Model& m) {
    each_culvert_pair(m, [](auto live, auto saved) { copy_whole_array(live, saved); });
    m.culvert_solver.CULVERT_WARN_OPEN_DUE = m.culvert_solver.CULVERT_WARN_OPEN_DUE_SAVED;
}

}  // namespace zv
