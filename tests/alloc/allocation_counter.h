// Counts the heap allocations of the whole program: allocation_counter.cpp
// replaces the global operator new by one that counts before it allocates.
// A program that links that file can read the count here.
#pragma once

#include <atomic>

namespace zv::test {
extern std::atomic<long> allocation_count;
}  // namespace zv::test
