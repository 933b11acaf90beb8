// The one truncation rule of every printed whole number.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "driver/core/print_values.h"

namespace {

TEST(PrintedWholeNumbers, CutTowardZeroClampedAtTheEndsAndZeroForNaN) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        std::int32_t whole;
    } cases[] = {
        // Finite values of both signs are cut toward zero.
        {0.0, 0},
        {-0.0, 0},
        {0.999, 0},
        {-0.999, 0},
        {45.9, 45},
        {-45.9, -45},
        {86400.0, 86400},
        {-3.0, -3},
        // The last values inside the range.
        {2147483646.9, 2147483646},
        {-2147483647.9, -2147483647},
        // Exactly at both ends.
        {2147483647.0, highest},
        {-2147483648.0, lowest},
        // Past both ends: the nearest end.
        {2147483647.5, highest},
        {2147483648.0, highest},
        {-2147483648.5, lowest},
        {-2147483649.0, lowest},
        {3.0e10, highest},
        {-1.0e300, lowest},
        {std::numeric_limits<double>::max(), highest},
        {std::numeric_limits<double>::lowest(), lowest},
        // Infinities are past the ends; NaN is 0.
        {inf, highest},
        {-inf, lowest},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(zv::print::truncated(c.x), c.whole) << c.x;
    static_assert(zv::print::truncated(-2.7) == -2, "usable in constant expressions");
}

}  // namespace
