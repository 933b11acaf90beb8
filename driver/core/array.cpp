/*
 * Failure reports for array index checks and whole-array copies, and the size check an array
 * passes before its storage is allocated. All of them end the run through fatal, so control does
 * not return to the caller after a violation.
 */
#include "driver/core/array.h"

#include <limits>

namespace zv {

void index_out_of_range(int dim, long index, long extent) {
    fatal("internal error: index " + std::to_string(index) + " of dimension " +
          std::to_string(dim) + " outside 1.." + std::to_string(extent));
}

namespace {

std::string shape_text(const int* extents, int rank) {
    std::string s = "(";
    for (int d = 0; d < rank; ++d) {
        if (d > 0) s += ',';
        s += std::to_string(extents[d]);
    }
    return s + ")";
}

}  // namespace

void copy_shape_mismatch(const int* to, const int* from, int rank) {
    fatal("internal error: whole-array copy from shape " + shape_text(from, rank) +
          " into shape " + shape_text(to, rank));
}

// Negative counts are taken as 0, so one such extent makes the array empty.
std::size_t checked_element_count(const int* counts, int rank, std::size_t element_size,
                                  const char* name) {
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t n = 1;
    for (int d = 0; d < rank; ++d) {
        const std::uint64_t e = counts[d] < 0 ? 0 : static_cast<std::uint64_t>(counts[d]);
        n *= e;
        // With n held at 2^32 or less, neither the next product nor the byte count wraps: 70000 x
        // 70000 saturates here and is refused below.
        if (n > limit) n = limit + 1;  // keep saturated, no wrap
    }
    if (n * element_size > limit) {
        std::string what = name ? std::string(" ") + name : std::string();
        fatal("storage of array" + what + " exceeds 4294967295 bytes (the counts of the "
              "dimension records are too large)");
    }
    return static_cast<std::size_t>(n);
}

}  // namespace zv
