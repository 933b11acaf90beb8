/*
 * Allocates the culvert computation's memory in two calls: fixed-size work arrays for the barrel
 * solver, and per-culvert state filled with the start values that the first sub-steps rely on.
 */
#include "hydraulics/culvert_storage.h"

#include <utility>

#include "driver/state/model.h"
#include "driver/state/storage.h"

namespace zv {

void ALLOCATE_CULVERT_SOLVER(Model& m) {
    const Extent size = Extent::fixed(CULVERT_MAX_SIZE);
    StorageAllocator a;
    CulvertSolverStorage& s = m.culvert_solver;
    for (auto [array, name] :
         {std::pair{&s.DEPTH, "DEPTH"}, {&s.DEPTH_OLD, "DEPTH_OLD"}, {&s.VELOCITY, "VELOCITY"},
          {&s.VELOCITY_OLD, "VELOCITY_OLD"}, {&s.VELOCITY_PREDICTED, "VELOCITY_PREDICTED"},
          {&s.VELOCITY_MEAN, "VELOCITY_MEAN"}, {&s.HYDRAULIC_RADIUS, "HYDRAULIC_RADIUS"},
          {&s.FLOW_AREA, "FLOW_AREA"}, {&s.TOP_WIDTH, "TOP_WIDTH"}, {&s.FRICTION, "FRICTION"},
          {&s.PROFILE, "PROFILE"}, {&s.RHS, "RHS"}, {&s.NODE_FLOW, "NODE_FLOW"},
          {&s.MEAN_AREA, "MEAN_AREA"}, {&s.ROW_SCALE, "ROW_SCALE"}, {&s.PIVOT_WORK, "PIVOT_WORK"},
          {&s.SOLUTION_WORK, "SOLUTION_WORK"}})
        a(*array, name, size);
    // The braced list above deduces one pair type for all its entries, so an array of another
    // element type or rank needs its own call.
    a(s.PIVOT, "PIVOT", size);
    a(s.MATRIX, "MATRIX", size, size);
    a(s.SPARE, "SPARE", size, Extent::fixed(2));
}

void ALLOCATE_CULVERT_ARRAYS(Model& m) {
    const StorageExtents n(m.dim);
    StorageAllocator a;
    CulvertArrays& c = m.culvert;
    a(c.CULVERT_DRY, "CULVERT_DRY", n.NP);
    a(c.CULVERT_FIRST, "CULVERT_FIRST", n.NP);
    a(c.CULVERT_MAX_SPEED, "CULVERT_MAX_SPEED", n.NP);
    a(c.CULVERT_DRY_SAVED, "CULVERT_DRY_SAVED", n.NP);
    a(c.CULVERT_FIRST_SAVED, "CULVERT_FIRST_SAVED", n.NP);
    a(c.CULVERT_MAX_SPEED_SAVED, "CULVERT_MAX_SPEED_SAVED", n.NP);
    c.CULVERT_DRY.fill(true);
    c.CULVERT_FIRST.fill(true);
    // Not zero, because culvert_substep answers a zero speed with one sub-step over the whole rest
    // of the step.
    c.CULVERT_MAX_SPEED.fill(0.01);
    // Only filled here, not allocated, so the element tables must already have their storage.
    m.elem.CULVERT_LAST_FLOW.fill(0.01);
}

}  // namespace zv
