// Private storage of the culvert (pipe) computation (hydraulics/): the work
// arrays of the barrel solver, of fixed size CULVERT_MAX_SIZE, and the
// per-culvert state of the culvert driver. The culvert state tables that the
// time loop saves and restores (CULVERT_DEPTH and its companions) are model
// storage. The model holds them as Model::culvert_solver and Model::culvert;
// the culvert computation allocates them (ALLOCATE_CULVERT_SOLVER and
// ALLOCATE_CULVERT_ARRAYS, hydraulics/culvert_storage.h).
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct CulvertSolverStorage {
    // Vectors of CULVERT_MAX_SIZE entries; only the first CULVERT_SYSTEM_SIZE are used.
    Array<double, 1> DEPTH;               // current depths (depth nodes)
    Array<double, 1> DEPTH_OLD;           // depths of the previous sub-step
    Array<double, 1> VELOCITY;            // current velocities (velocity nodes)
    Array<double, 1> VELOCITY_OLD;        // velocities of the previous sub-step
    Array<double, 1> VELOCITY_PREDICTED;  // extrapolated velocities
    Array<double, 1> VELOCITY_MEAN;       // mean current velocity at the depth nodes
    Array<double, 1> HYDRAULIC_RADIUS;    // at the velocity nodes
    Array<double, 1> FLOW_AREA;           // at the depth nodes
    Array<double, 1> TOP_WIDTH;           // at the depth nodes
    Array<double, 1> FRICTION;            // friction factor of each velocity node
    Array<double, 1> PROFILE;             // straight-line depth profile
    Array<double, 1> RHS;                 // right-hand side; receives the solution
    Array<double, 1> NODE_FLOW;           // flow at each velocity node
    Array<double, 1> MEAN_AREA;           // mean area at each velocity node
    Array<double, 1> ROW_SCALE;           // row scale factors of the LU decomposition
    Array<double, 1> PIVOT_WORK;          // work row of the LU pivot search
    Array<double, 1> SOLUTION_WORK;       // work vector of the back substitution
    Array<std::int32_t, 1> PIVOT;         // pivot rows
    Array<double, 2> MATRIX;              // CULVERT_MAX_SIZE x CULVERT_MAX_SIZE, column by column
    Array<double, 2> SPARE;               // CULVERT_MAX_SIZE x 2, used by no operation

    bool CULVERT_WARN_OPEN_DUE = false;  // "culvert.wrn" is opened at the next warning
    bool CULVERT_WARN_OPEN_DUE_SAVED = false;  // restore copy
};

struct CulvertArrays {
    Array<bool, 1> CULVERT_DRY;          // per culvert: no flow at its last step; starts true
    Array<bool, 1> CULVERT_FIRST;        // per culvert: no solve has run yet; starts true
    Array<double, 1> CULVERT_MAX_SPEED;  // per culvert: largest barrel speed of the last solve; 0.01
    // Restore copies, saved with the culvert tables before each call of the
    // culvert flows and put back on a rejected step.
    Array<bool, 1> CULVERT_DRY_SAVED;
    Array<bool, 1> CULVERT_FIRST_SAVED;
    Array<double, 1> CULVERT_MAX_SPEED_SAVED;

    // The culvert being computed
    double CULVERT_DIAMETER = 0.0;
    double CULVERT_LENGTH = 0.0;
    double CULVERT_INVERT_UP = 0.0;
    double CULVERT_INVERT_DOWN = 0.0;
    double CULVERT_MANNING = 0.0;
    double CULVERT_LOSS = 0.0;
};

}  // namespace zv
