// A small still reservoir for the tests of the time loop: per waterbody one
// branch of four segments (2 to 5 in the first, with boundary segments 1 and
// 6), surface layer 2 and bottom layer 5, every cell 10 m wide and 1 m thick,
// segments 1000 m long, no flow. Step lists of one interval (STEP_MAX
// 3600 s, fraction 0.9, STEP_MIN 1 s), start day 100.0, end day 101.0, no
// input record due. With graded layers layer k is k/2 m thick instead (the
// surface layer 2 keeps its 1 m, the layer below it is 1.5 m), so that a
// value that takes the thickness of the wrong layer shows. Temperature is
// carried as in a run (the interpolation weights of the start-up, implicit
// weight 0.55) with the surface heat exchange off: the reservoir has no
// meteorology, and its uniform temperature stays as it is.
#pragma once

#include <memory>
#include <string>

#include "driver/core/file_units.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/saved_state.h"
#include "heat_transport/advection_weights.h"
#include "inputs/calendar.h"
#include "temp_dir.h"

namespace zv::test {

inline constexpr int kSurfaceLayer = 2;
inline constexpr int kBottomLayer = 5;

// The shape of the test reservoir: `waterbodies` waterbodies of one branch
// each (waterbody w holds segments 6w - 4 .. 6w - 1, with boundary segments
// 6w - 5 and 6w), and `pipes` culverts.
struct ReservoirShape {
    int waterbodies = 1;
    int pipes = 0;
    bool graded_layers = false;
};

inline double layer_thickness(const ReservoirShape& shape, int k) { return shape.graded_layers ? 0.5 * k : 1.0; }

inline int first_segment(int w) { return 6 * w - 4; }
inline int last_segment(int w) { return 6 * w - 1; }

inline std::unique_ptr<Model> still_reservoir(ReservoirShape shape = {}) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    Dimensions& d = m.dim;
    d.NWBODY = shape.waterbodies;
    d.NBRANCH = shape.waterbodies;
    d.NSEGMENT = 6 * shape.waterbodies;
    d.NLAYER = 6;
    d.NFAMP = shape.pipes;
    d.NDATEMAX = 3;
    prepare_storage(m);

    Grid& g = m.grid;
    for (int w = 1; w <= d.NWBODY; ++w) {
        g.WB_FIRST_BRANCH(w) = w;
        g.WB_LAST_BRANCH(w) = w;
        g.KTWB(w) = kSurfaceLayer;
        g.BR_FIRST_SEG(w) = first_segment(w);
        g.BR_LAST_SEG(w) = last_segment(w);
        g.CUS(w) = first_segment(w);
        g.BR_SLOPE_FACTOR(w) = 1.0;
        g.UP_FLOW_BOUNDARY(w) = true;
        g.DOWN_FLOW_BOUNDARY(w) = true;
        for (int k = 1; k <= d.NLAYER; ++k) {
            g.LAYER_THICKNESS(k, w) = layer_thickness(shape, k);
            g.LAYER_CENTRE_DIST(k, w) =
                0.5 * (layer_thickness(shape, k) + (k < d.NLAYER ? layer_thickness(shape, k + 1) : 0.0));
        }
        m.heat.WIND_HEIGHT(w) = 10.0;
        m.opt.CLOSURE_COEFFICIENT(w) = 1.0;
        m.opt.FRESH_WATER(w) = true;
        m.opt.HEAT_EXCHANGE_OFF(w) = true;
        m.opt.TRANSPORT_THETA(w) = 0.55;
    }
    for (int i = 1; i <= d.NSEGMENT; ++i) {
        g.SEG_LENGTH(i) = 1000.0;
        g.BOTTOM_LAYER(i) = kBottomLayer;
        g.SEG_SURFACE_LAYER(i) = kSurfaceLayer;
        g.SURFACE_THICKNESS(i) = 1.0;
        g.SURFACE_THICKNESS_OLD(i) = 1.0;
        g.SURFACE_AREA(i) = 10.0;
        g.SURFACE_AREA_NEW(i) = 10.0;
        g.SURFACE_WIDTH(i) = 10.0;
        g.BHRKT1(i) = 10.0;
        g.SURFACE_AREA_FACE(i) = 10.0;
        g.SURFACE_VOLUME(i) = 10000.0;
        g.SURFACE_CENTRE_DIST(i) = 0.5 * (layer_thickness(shape, kSurfaceLayer) +
                                          layer_thickness(shape, kSurfaceLayer + 1));
        g.SURFACE_FACE_THICKNESS(i) = 1.0;
        g.BOTTOM_LAYER_MIN(i) = kBottomLayer;
        g.SEG_LENGTH_AVG(i) = 1000.0;
        g.PRESSURE_GRADIENT_FACTOR(i) = 0.5 / (1000.0 * 1000.0);
        g.SEG_FRICTION(i) = 70.0;
        m.bnd.WIND_SHELTER(i) = 1.0;
        m.heat.OPEN_WATER(i) = 1.0;
        double top = 100.0;  // of layer k
        double bottom_depth = 0.0;
        for (int k = 1; k <= d.NLAYER; ++k) {
            const double h = layer_thickness(shape, k);
            if (k >= kSurfaceLayer) bottom_depth += h;
            g.LAYER_ELEVATION(k, i) = top;
            g.LAYER_BOTTOM_DEPTH(k, i) = bottom_depth;
            top -= h;
            g.CELL_WIDTH(k, i) = 10.0;
            g.CELL_AREA(k, i) = 10.0 * h;
            g.BHR(k, i) = 10.0 * h;
            g.INTERFACE_WIDTH(k, i) = 10.0;
            g.FACE_WIDTH(k, i) = 10.0;
            g.CELL_VOLUME(k, i) = 10000.0 * h;
            g.LAYER_MID_DEPTH(k, i) = bottom_depth - 0.5 * h;
            g.HEIGHT_ABOVE_BED(k, i) = kBottomLayer - k + 1;
            m.hyd.RHO(k, i) = 999.0;
        }
    }

    ADVECTION_INTERPOLATION_WEIGHTS(m);

    RunControl& r = m.run;
    r.START_DAY = 100.0;
    r.END_DAY = 101.0;
    r.JDAY = 100.0;
    r.ELAPSED_SEC = 100.0 * 86400.0;
    r.STEP_DATE_COUNT = 1;
    r.STEP_DATE(1) = 100.0;
    r.STEP_MAX(1) = 3600.0;
    r.STEP_FRACTION(1) = 0.9;
    for (int j = 2; j <= d.NDATEMAX; ++j) r.STEP_DATE(j) = r.END_DAY + 1.0;
    r.STEP_MIN = 1.0;
    r.DLT_DATE_INDEX = 1;
    r.DLT = r.STEP_USED = r.MINDLT = 3600.0;
    r.STEP_LIMIT = 3600.0 / 0.9;
    r.NEXT_INPUT_DAY = 1.0e10;
    r.NEXT_WHOLE_DAY = 101;
    r.KLOC = r.ILOC = r.KLIM = r.ILIM = 1;
    m.cal.DAY_COUNT = 100;
    m.cal.CALENDAR_YEAR = 2001;
    GREGORIAN_DATE(m.cal);
    save_step_state(m);  // the first restore copies, as the start-up takes them
    return mp;
}

// Opens the warning and error files of the run in dir.
inline void open_message_files(Model& m, const TempDir& dir) {
    m.units.open(WARNING_UNIT, dir.file("zv.wrn"), OpenStatus::Unknown);
    m.units.open(ERROR_UNIT, dir.file("zv.err"), OpenStatus::Unknown);
}

}  // namespace zv::test
