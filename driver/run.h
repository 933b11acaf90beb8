#pragma once

namespace zv {

struct Model;

// Start-up, time loop and run end. Returns the exit status of a normal end;
// a fatal condition throws FatalError.
int run(Model& m);

}  // namespace zv
