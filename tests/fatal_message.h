// The message of the fatal error that an operation ends the run with, or
// "<no error>" when it goes on.
#pragma once

#include <string>

#include "driver/core/fatal.h"

namespace zv::test {

template <class F>
std::string fatal_message(F&& f) {
    try {
        f();
    } catch (const zv::FatalError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace zv::test
