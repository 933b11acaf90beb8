// Unsteady flow in the barrel of one culvert over one sub-step: three depths
// and four velocities on a staggered grid along the barrel, advanced by a
// weighted-implicit scheme and solved as one dense 7 x 7 system. The barrel
// runs part full or, once the depth reaches the crown, pressurised through
// the narrow crown slot of the section geometry.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/state/service_storage_culvert.h"

namespace zv {

struct Model;

// The culvert being computed.
struct CulvertBarrel {
    double diameter = 0.0;
    double length = 0.0;
    double invert_up = 0.0;
    double invert_down = 0.0;
    double manning = 0.0;
    double loss = 0.0;  // minor-loss coefficient K of the whole barrel
};

// The state one culvert keeps from sub-step to sub-step: its columns of the
// four tables (node-indexed, depths at the even rows, velocities at the odd)
// and its scalars.
struct CulvertColumn {
    View<double, 1> depth, depth_old, velocity, velocity_old;
    double& last_substep;
    double& last_flow;
    double& max_speed;
    bool& first;
    bool& dry;
};

struct BarrelStep {
    double flow = 0.0;      // mean of the four node flows, m^3/s, positive downstream
    bool smoothed = false;  // a new depth was not positive: all three were replaced by the line
};

// Boundary depths at the two virtual nodes h beyond the barrel ends,
// measured normal to the axis over the extended invert; where that is not
// positive, the plain depth of the level over the end invert.
struct BoundaryDepths {
    double up = 0.0, down = 0.0;
};
BoundaryDepths barrel_boundary_depths(const CulvertBarrel& b, double el_up, double el_down);

// One sub-step dt of the barrel between the water levels el_up and el_down.
// `w` is the solver's work storage. A first solve (column.first) starts the
// depths on the straight line between the boundary depths and the velocities
// at rest, and sets w.CULVERT_WARN_OPEN_DUE.
BarrelStep culvert_barrel_step(const CulvertBarrel& b, double el_up, double el_down, double dt, CulvertColumn& c,
                               CulvertSolverStorage& w);

// The model's sub-step of culvert `c` (the culvert scalars of m.culvert set
// by the caller): the barrel step on the culvert's table columns, the flow
// in q, and a line in "culvert.wrn" when the depths had to be smoothed.
void CULVERT_UNSTEADY_STEP(Model& m, double el_up, double el_down, double& q, std::int32_t c, double dt,
                           double jday);

}  // namespace zv
