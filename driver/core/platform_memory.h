// The memory of the machine, for checking what model storage a case asks
// for before it is allocated.
#pragma once

#include <cstdint>

namespace zv {

// Bytes of physical memory; 0 when the system does not say.
std::uint64_t physical_memory_bytes();

}  // namespace zv
