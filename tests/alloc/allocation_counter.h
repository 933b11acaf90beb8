// Counts the heap allocations of the whole program: the global operator new
// is replaced by one that counts before it allocates. Include this header in
// exactly one source file of a program (the replacements are definitions).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace zv::test {
inline std::atomic<long> allocation_count{0};
}  // namespace zv::test

void* operator new(std::size_t n) {
    zv::test::allocation_count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
