// Values as the printed outputs show them: whole numbers cut from reals, the
// hours of a day value, and runs of array elements as items of a record.
// Shared by the snapshot records and pages, the other output files, the run
// statistics and the console line.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "driver/core/array.h"
#include "driver/core/record_layout.h"

namespace zv::print {

// x cut to a 32-bit integer, the one rule for every printed whole number:
//   - a finite value in the range is cut toward zero (-2.7 gives -2);
//   - a value beyond the range, +inf and -inf included, gives the nearest
//     end of it (2147483647 or -2147483648);
//   - a value that is not a number (NaN) gives 0.
constexpr std::int32_t truncated(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

// The hours of a day value: (x - x truncated) x 24.
inline double hours_of(double x) { return (x - std::trunc(x)) * 24.0; }

// An item that transfers nothing.
inline io::Item no_values() {
    io::Item it = io::val(std::int32_t{0});
    it.count = 0;
    return it;
}

// n elements of a view from the element at `first`, each `step` elements
// apart; no element is touched when n is not above 0.
template <class T, int R, class... I>
io::Item run_of(const View<T, R>& v, std::int32_t n, std::ptrdiff_t step, I... first) {
    if (n <= 0) return no_values();
    return io::cref_run(v(first...), static_cast<std::size_t>(n), step);
}

}  // namespace zv::print
