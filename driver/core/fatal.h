// One exception type for every condition that ends a run abnormally.
// It unwinds to main, which flushes and closes every open file, shows the
// message and exits with the status it carries.
#pragma once

#include <stdexcept>
#include <string>

namespace zv {

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message, int status = 1)
        : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

[[noreturn]] inline void fatal(const std::string& message) { throw FatalError(message); }

}  // namespace zv
