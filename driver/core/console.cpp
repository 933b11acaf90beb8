/*
 * Sends text unbuffered past this call, ignoring any write error.
 */
#include "driver/core/console.h"

#include <cstdio>

namespace zv {

void write_console(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace zv
