// Pumps, pipes, spillways and gates in a pass: each element with flow becomes
// an extra outlet structure or lateral withdrawal where it takes water and an
// addition to a branch's upstream inflow or an extra tributary where it gives
// it, appended after the points that reset_element_points leaves.
#pragma once

namespace zv {

struct Model;

// The element families in their order (pumps, pipes, spillways, gates). Not
// built yet: no element adds a point, so every element carries no water.
void element_family_points(Model& m);

}  // namespace zv
