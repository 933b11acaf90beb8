// A model whose storage is allocated for the counts a test gives, as the
// start-up does after the dimension records. The arrays are zero-filled; the
// test sets what the code under test reads.
#pragma once

#include <memory>

#include "driver/startup/startup.h"
#include "driver/state/model.h"

namespace zv::test {

inline std::unique_ptr<Model> allocated_model(const Dimensions& counts) {
    auto m = std::make_unique<Model>();
    m->dim = counts;
    prepare_storage(*m);
    return m;
}

// One column for the kinetics kernels: segment 2 of one branch, its surface
// layer 2 (1 m thick, 20 m wide) over layer 3 (2 m, 16 m wide), 100 m long,
// current indices set on it and steps of 60 s.
inline void set_one_kinetic_column(Model& m) {
    Grid& g = m.grid;
    m.run.CUR_WB = 1;
    m.run.KT = 2;
    m.run.SEG_UP = 2;
    m.run.SEG_DOWN = 2;
    m.run.DLT = 60.0;
    g.BOTTOM_LAYER(2) = 3;
    g.SEG_SURFACE_LAYER(2) = 2;
    g.SEG_LENGTH(2) = 100.0;
    g.CELL_WIDTH(2, 2) = 20.0;
    g.CELL_WIDTH(3, 2) = 16.0;
    g.LAYER_THICKNESS(2, 1) = 1.0;
    g.LAYER_THICKNESS(3, 1) = 2.0;
    g.CELL_AREA(3, 2) = 32.0;
    g.SURFACE_AREA(2) = 20.0;
}

}  // namespace zv::test
