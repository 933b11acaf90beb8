// The restore of a rejected step puts back exactly the arrays of its list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "test_time_loop_fixture.h"

namespace {

using zv::Model;
using zv::View;

// Any model array as one run of values.
template <class T, int R>
View<T, 1> flat(View<T, R> v) {
    // The result is a view on the same storage as v, not a copy, so writing through it changes the
    // model array itself. The shape is dropped and the element count becomes the only extent.
    return View<T, 1>(v.data(), {static_cast<int>(v.size())});
}

// Fills v with consecutive whole numbers from start, so that within one array a value put in the
// wrong cell shows as well as a value not copied at all. The cast lets the same helper number
// integer arrays.
template <class T>
void number(View<T, 1> v, int start) {
    int x = start;
    for (T& e : v) e = static_cast<T>(x++);
}

// Takes a copy that later writes to the model cannot reach. Integer elements are widened to
// double, so arrays of either kind compare as the same vector type.
template <class T>
std::vector<double> values(const View<T, 1>& v) {
    return std::vector<double>(v.begin(), v.end());
}

// One live array and its saved copy, both as views into the model. culvert marks the pairs that
// are put back only while PIPES_ON is set.
struct Listed {
    std::string name;
    View<double, 1> live, saved;
    bool culvert;
};

TEST(StepRestore, EveryArrayOfTheListIsPutBackAndNoOther) {
    for (const bool pipes_on : {true, false}) {
        SCOPED_TRACE(pipes_on ? "culverts" : "no culverts");
        // Two culverts are allocated in both rounds, so the culvert arrays have elements to
        // compare even when PIPES_ON is false.
        auto mp = zv::test::still_reservoir({.waterbodies = 1, .pipes = 2});
        Model& m = *mp;
        m.opt.PIPES_ON = pipes_on;
        zv::Hydrodynamics& h = m.hyd;
        zv::Grid& g = m.grid;
        zv::HydraulicElements& e = m.elem;

        Listed listed[] = {
            {"Z", flat(h.Z.view()), flat(h.Z_SAVED.view()), false},
            {"U", flat(h.U), flat(h.U_SAVED.view()), false},
            {"W", flat(h.W), flat(h.W_SAVED.view()), false},
            {"EDDY_VISCOSITY", flat(h.EDDY_VISCOSITY), flat(h.EDDY_VISCOSITY_SAVED.view()), false},
            {"SURFACE_WIDTH", flat(g.SURFACE_WIDTH.view()), flat(h.SURFACE_WIDTH_SAVED.view()), false},
            {"SURFACE_CENTRE_DIST", flat(g.SURFACE_CENTRE_DIST.view()),
             flat(h.SURFACE_CENTRE_DIST_SAVED.view()), false},
            {"SURFACE_FACE_THICKNESS", flat(g.SURFACE_FACE_THICKNESS.view()),
             flat(h.SURFACE_FACE_THICKNESS_SAVED.view()), false},
            {"CULVERT_DEPTH", flat(e.CULVERT_DEPTH.view()), flat(e.CULVERT_DEPTH_SAVED.view()), true},
            {"CULVERT_DEPTH_OLD", flat(e.CULVERT_DEPTH_OLD.view()), flat(e.CULVERT_DEPTH_OLD_SAVED.view()), true},
            {"CULVERT_VELOCITY", flat(e.CULVERT_VELOCITY.view()), flat(e.CULVERT_VELOCITY_SAVED.view()), true},
            {"CULVERT_VELOCITY_OLD", flat(e.CULVERT_VELOCITY_OLD.view()),
             flat(e.CULVERT_VELOCITY_OLD_SAVED.view()), true},
            {"CULVERT_LAST_FLOW", flat(e.CULVERT_LAST_FLOW.view()), flat(e.CULVERT_LAST_FLOW_SAVED.view()), true},
            {"CULVERT_LAST_SUBSTEP", flat(e.CULVERT_LAST_SUBSTEP.view()),
             flat(e.CULVERT_LAST_SUBSTEP_SAVED.view()), true},
        };
        // Arrays the restore must leave alone, among them the hydrodynamic
        // quantities that are not on the list and the surface geometry that
        // the next try computes anew.
        std::pair<std::string, View<double, 1>> others[] = {
            {"STEP_COUNTS", flat(h.STEP_COUNTS)},
            {"T_HEAT", flat(h.T_HEAT)},
            {"RHO", flat(h.RHO)},
            {"SHEAR_SQUARED", flat(h.SHEAR_SQUARED)},
            {"SHEAR_TERM", flat(h.SHEAR_TERM)},
            {"HORIZ_ADVECTION_TERM", flat(h.HORIZ_ADVECTION_TERM)},
            {"HORIZ_DIFFUSION_TERM", flat(h.HORIZ_DIFFUSION_TERM)},
            {"PRESSURE_GRADIENT_TERM", flat(h.PRESSURE_GRADIENT_TERM)},
            {"VERT_ADVECTION_TERM", flat(h.VERT_ADVECTION_TERM)},
            {"PRESSURE_GRADIENT_NEW", flat(h.PRESSURE_GRADIENT_NEW)},
            {"SLOPE_TERM", flat(h.SLOPE_TERM)},
            {"ELWS", flat(h.ELWS.view())},
            {"QC", flat(h.QC.view())},
            {"JUNCTION_SIDE_FLOW", flat(h.JUNCTION_SIDE_FLOW.view())},
            {"SURFACE_THICKNESS", flat(g.SURFACE_THICKNESS.view())},
            {"SURFACE_THICKNESS_OLD", flat(g.SURFACE_THICKNESS_OLD.view())},
            {"SURFACE_AREA", flat(g.SURFACE_AREA.view())},
            {"SURFACE_AREA_NEW", flat(g.SURFACE_AREA_NEW.view())},
            {"SURFACE_AREA_FACE", flat(g.SURFACE_AREA_FACE.view())},
            {"BHRKT1", flat(g.BHRKT1.view())},
            {"SEG_LENGTH", flat(g.SEG_LENGTH.view())},
            {"T2", flat(m.heat.T2.view())},
            {"HEAT_SOURCE", flat(m.heat.HEAT_SOURCE.view())},
            {"CONC", flat(m.con.CONC.view())},
            {"CONC_A", flat(m.con.CONC_A.view())},
            {"CULVERT_FLOW", flat(e.CULVERT_FLOW.view())},
        };

        // Each array gets its own block of 1000 numbers, and saved copies lie 100000 higher. Z
        // starts at 1 and Z_SAVED at 100001, U at 1001 and U_SAVED at 101001. The 13 pairs and 26
        // other arrays bring start to 39001, still below the saved range. An array of more than
        // 1000 values would run into the next block.
        int start = 1;
        for (Listed& a : listed) {
            number(a.live, start);
            number(a.saved, start + 100000);
            start += 1000;
        }
        for (auto& [name, v] : others) {
            number(v, start);
            start += 1000;
        }
        // Numbered apart from the table, whose views hold doubles. The starts 3 and 30 make the
        // live and saved layers differ before the restore.
        number(flat(g.SEG_SURFACE_LAYER.view()), 3);
        number(flat(h.SEG_SURFACE_LAYER_SAVED.view()), 30);
        // Nonzero everywhere beforehand, so the zeros checked below can only come from the
        // restore.
        number(flat(h.CELL_SOURCE_FLOW.view()), start);
        number(flat(h.FRICTION_TERM), start + 1000);

        // The views follow the model, so the state before the call has to be copied out here to
        // have something to compare with.
        std::vector<std::vector<double>> live_before, saved_before, others_before;
        for (const Listed& a : listed) {
            live_before.push_back(values(a.live));
            saved_before.push_back(values(a.saved));
        }
        for (const auto& [name, v] : others) others_before.push_back(values(v));

        // DLT and STEP_USED differ on purpose: the check for 321 below then proves that STEP_USED
        // was taken from the rejected step.
        m.run.DLT = 321.0;
        m.run.NV = 4;
        m.run.STEP_USED = 3600.0;
        // The values remembered at the head of the pass, not those of the
        // interval index, give the new start limit.
        zv::restore_rejected_step(m, zv::PassInterval{0.8, 2000.0});

        for (std::size_t n = 0; n < std::size(listed); ++n) {
            const Listed& a = listed[n];
            // Two empty arrays would compare equal and the check would prove nothing.
            ASSERT_GT(a.live.size(), 0u) << a.name;
            // With the culverts switched off, their live arrays must keep the numbers they had
            // before the call.
            const bool put_back = !a.culvert || pipes_on;
            EXPECT_EQ(values(a.live), put_back ? saved_before[n] : live_before[n]) << a.name;
            // The copy must survive the restore, because a second rejection in the same pass reads
            // it again.
            EXPECT_EQ(values(a.saved), saved_before[n]) << a.name << " (the copy itself)";
        }
        EXPECT_EQ(values(flat(g.SEG_SURFACE_LAYER.view())), values(flat(h.SEG_SURFACE_LAYER_SAVED.view())));
        for (std::size_t n = 0; n < std::size(others); ++n)
            EXPECT_EQ(values(others[n].second), others_before[n]) << others[n].first;

        for (double x : h.CELL_SOURCE_FLOW) EXPECT_EQ(x, 0.0);
        for (double x : h.FRICTION_TERM) EXPECT_EQ(x, 0.0);
        // The volume is derived anew from area and length, both of which were checked above to be
        // unchanged.
        for (int i = 1; i <= m.dim.NSEGMENT; ++i)
            EXPECT_EQ(g.SURFACE_VOLUME(i), g.SURFACE_AREA(i) * g.SEG_LENGTH(i)) << i;

        EXPECT_EQ(m.run.STEP_USED, 321.0);
        EXPECT_EQ(m.run.DLT, 321.0);
        // 2000 / 0.8 = 2500 s. The fixture's own interval would give 3600 / 0.9 = 4000 s, so a
        // restore that read the step lists would fail here.
        EXPECT_EQ(m.run.STEP_LIMIT, 2000.0 / 0.8);
        EXPECT_EQ(m.run.NV, 5);
    }
}

}  // namespace
