// The console: the one place where text goes to the standard output.
#pragma once

#include <string_view>

namespace zv {

// Writes text and a line end to the standard output and flushes it, so the
// console shows the run's progress as it goes.
void write_console(std::string_view text);

}  // namespace zv
