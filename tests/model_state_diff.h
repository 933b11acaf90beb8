// Two models compared array by array and value by value: what a run
// continued from its restart file starts from against the state of the run
// that wrote the file, at the same moment.
#pragma once

#include <string>
#include <vector>

namespace zv {
struct Model;
}

namespace zv::test {

// One line per array or value that differs between a and b, bit for bit
// (a NaN matches a NaN of the same bits): the name, the first element that
// differs (1-based over the whole array, first index fastest), how many
// elements differ, and the two values of that element when they are reals.
// The arrays are every model array of the storage, the restore copies and
// kept values of the services, and the scalars that a step carries to the
// next.
std::vector<std::string> state_differences(Model& a, Model& b);

}  // namespace zv::test
