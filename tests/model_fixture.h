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

}  // namespace zv::test
