#pragma once

namespace zv {

struct Model;

// Start-up up to the time loop.
void start_up(Model& m);

}  // namespace zv
