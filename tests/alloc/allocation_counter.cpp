/*
 * Puts the plain and array forms of new and delete on malloc and free; the array new calls the
 * single one, so each request is counted once.
 */
#include "allocation_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace zv::test {
std::atomic<long> allocation_count{0};
}  // namespace zv::test

void* operator new(std::size_t n) {
    zv::test::allocation_count.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for a failure here, so a size of zero asks for
    // one byte.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
