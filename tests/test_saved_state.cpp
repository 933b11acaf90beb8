// The save and the restore of the step state agree: whatever a save took,
// the restore of a rejected step puts back bit for bit, and it puts back
// nothing from a copy that the save did not take.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/state/model.h"
#include "driver/step/saved_state.h"
#include "driver/step/time_advance.h"
#include "driver/step/time_loop.h"
#include "test_time_loop_fixture.h"

namespace {

using zv::Model;
using zv::View;

template <class T, int R>
std::vector<unsigned char> bytes_of(const View<T, R>& v) {
    std::vector<unsigned char> b(v.size() * sizeof(T));
    if (!b.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// Values that differ from element to element and from seed to seed in
// every element, the reals with a full mantissa.
template <class T, int R>
void fill_distinct(View<T, R> v, int seed) {
    int n = 0;
    for (T& x : v) {
        if constexpr (std::is_floating_point_v<T>)
            x = seed + n / 7.0;
        else
            x = static_cast<T>(seed + n);
        ++n;
    }
}

// A model array as the tests see it: its bytes, and a fill.
struct StateArray {
    std::string name;
    std::function<std::vector<unsigned char>()> bytes;
    std::function<void(int)> fill;
};

// The closures hold the first element and the count: a writable view is
// not copied out of a closure's const copy.
template <class T, int R>
StateArray state_array(std::string name, View<T, R> v) {
    T* first = v.data();
    const std::array<int, 1> n{static_cast<int>(v.size())};
    return {std::move(name), [first, n] { return bytes_of(View<const T, 1>(first, n)); },
            [first, n](int seed) { fill_distinct(View<T, 1>(first, n), seed); }};
}

// The state that a rejected step must find again, with its saved copies.
struct StepState {
    std::vector<StateArray> live, saved;
};

StepState step_state(Model& m) {
    zv::Hydrodynamics& h = m.hyd;
    zv::Grid& g = m.grid;
    return {{state_array("Z", h.Z.view()), state_array("U", h.U), state_array("W", h.W),
             state_array("EDDY_VISCOSITY", h.EDDY_VISCOSITY),
             state_array("SEG_SURFACE_LAYER", g.SEG_SURFACE_LAYER.view()),
             state_array("SURFACE_WIDTH", g.SURFACE_WIDTH.view()),
             state_array("SURFACE_CENTRE_DIST", g.SURFACE_CENTRE_DIST.view()),
             state_array("SURFACE_FACE_THICKNESS", g.SURFACE_FACE_THICKNESS.view())},
            {state_array("Z_SAVED", h.Z_SAVED.view()), state_array("U_SAVED", h.U_SAVED.view()),
             state_array("W_SAVED", h.W_SAVED.view()),
             state_array("EDDY_VISCOSITY_SAVED", h.EDDY_VISCOSITY_SAVED.view()),
             state_array("SEG_SURFACE_LAYER_SAVED", h.SEG_SURFACE_LAYER_SAVED.view()),
             state_array("SURFACE_WIDTH_SAVED", h.SURFACE_WIDTH_SAVED.view()),
             state_array("SURFACE_CENTRE_DIST_SAVED", h.SURFACE_CENTRE_DIST_SAVED.view()),
             state_array("SURFACE_FACE_THICKNESS_SAVED", h.SURFACE_FACE_THICKNESS_SAVED.view())}};
}

StepState culvert_state(Model& m) {
    zv::HydraulicElements& e = m.elem;
    return {{state_array("CULVERT_DEPTH", e.CULVERT_DEPTH.view()),
             state_array("CULVERT_DEPTH_OLD", e.CULVERT_DEPTH_OLD.view()),
             state_array("CULVERT_VELOCITY", e.CULVERT_VELOCITY.view()),
             state_array("CULVERT_VELOCITY_OLD", e.CULVERT_VELOCITY_OLD.view()),
             state_array("CULVERT_LAST_FLOW", e.CULVERT_LAST_FLOW.view()),
             state_array("CULVERT_LAST_SUBSTEP", e.CULVERT_LAST_SUBSTEP.view())},
            {state_array("CULVERT_DEPTH_SAVED", e.CULVERT_DEPTH_SAVED.view()),
             state_array("CULVERT_DEPTH_OLD_SAVED", e.CULVERT_DEPTH_OLD_SAVED.view()),
             state_array("CULVERT_VELOCITY_SAVED", e.CULVERT_VELOCITY_SAVED.view()),
             state_array("CULVERT_VELOCITY_OLD_SAVED", e.CULVERT_VELOCITY_OLD_SAVED.view()),
             state_array("CULVERT_LAST_FLOW_SAVED", e.CULVERT_LAST_FLOW_SAVED.view()),
             state_array("CULVERT_LAST_SUBSTEP_SAVED", e.CULVERT_LAST_SUBSTEP_SAVED.view())}};
}

// Fills the live arrays from seed on and the copies with other values, so
// that a copy that no save wrote shows in the restored array.
void fill_state(const StepState& s, int seed) {
    for (const StateArray& a : s.live) a.fill(seed += 1000);
    for (const StateArray& a : s.saved) a.fill(seed += 1000);
}

// Saves by `save`, perturbs every live array, restores a rejected step and
// compares each live array with its bytes right after the save.
void expect_restored_as_saved(Model& m, const StepState& s, const std::function<void(Model&)>& save) {
    fill_state(s, 0);
    save(m);
    std::vector<std::vector<unsigned char>> after_save;
    for (const StateArray& a : s.live) after_save.push_back(a.bytes());
    for (const StateArray& a : s.live) a.fill(-50000);
    zv::restore_rejected_step(m, zv::PassInterval{0.9, 3600.0});
    for (std::size_t n = 0; n < s.live.size(); ++n) {
        ASSERT_FALSE(after_save[n].empty()) << s.live[n].name;
        EXPECT_EQ(s.live[n].bytes(), after_save[n]) << s.live[n].name;
    }
}

TEST(SavedState, EveryArrayTheSaveTakesTheRestorePutsBack) {
    const struct {
        const char* path;
        std::function<void(Model&)> save;
    } cases[] = {
        {"start-up copies", [](Model& m) { zv::save_step_state(m); }},
        {"end of an accepted step", [](Model& m) { zv::end_of_step_update(m); }},
        {"one part after another",
         [](Model& m) {
             for (const zv::SavedPart p :
                  {zv::SavedPart::SurfaceFaces, zv::SavedPart::FlowField, zv::SavedPart::SurfaceLayer})
                 zv::save_step_state(m, p);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto mp = zv::test::still_reservoir({.waterbodies = 2, .pipes = 2});
        Model& m = *mp;
        m.opt.PIPES_ON = true;
        expect_restored_as_saved(m, step_state(m), c.save);
    }
}

// The end of a step forms the surface faces of every branch anew; the copy
// it saves is of the new faces, not of those the step found.
TEST(SavedState, EndOfStepSavesTheSurfaceFacesItForms) {
    auto mp = zv::test::still_reservoir({.waterbodies = 2});
    Model& m = *mp;
    zv::Grid& g = m.grid;
    const StepState s = step_state(m);
    fill_state(s, 0);
    for (int i = 1; i <= m.dim.NSEGMENT; ++i) g.SURFACE_THICKNESS(i) = 0.5 + 0.25 * i;
    zv::end_of_step_update(m);
    for (int i = 1; i <= m.dim.NSEGMENT; ++i) {
        const double below = 1.0;  // LAYER_THICKNESS of the layer under the surface layer
        const bool last_of_branch = i % 6 == 0;
        const double face = last_of_branch ? g.SURFACE_THICKNESS(i)
                                           : 0.5 * (g.SURFACE_THICKNESS(i) + g.SURFACE_THICKNESS(i + 1));
        EXPECT_EQ(m.hyd.SURFACE_CENTRE_DIST_SAVED(i), 0.5 * (g.SURFACE_THICKNESS(i) + below)) << i;
        EXPECT_EQ(m.hyd.SURFACE_FACE_THICKNESS_SAVED(i), face) << i;
    }
}

TEST(SavedState, CulvertTwinsArePutBackWhenCulvertsExist) {
    auto mp = zv::test::still_reservoir({.waterbodies = 1, .pipes = 3});
    Model& m = *mp;
    m.opt.PIPES_ON = true;
    expect_restored_as_saved(m, culvert_state(m), [](Model& m) { zv::save_culvert_state(m); });
}

}  // namespace
