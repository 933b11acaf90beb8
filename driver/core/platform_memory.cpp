/*
 * Multiplies the physical page count by the page size, both from sysconf.
 */
#include "driver/core/platform_memory.h"

#include <unistd.h>

namespace zv {

std::uint64_t physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGE_SIZE);
    // A failed sysconf gives -1, which would turn huge once cast to unsigned.
    if (pages <= 0 || page <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

}  // namespace zv
