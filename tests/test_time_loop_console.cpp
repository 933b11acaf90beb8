// The console progress line, column by column.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "output_pages/console_line.h"

namespace {

// The line of the given pieces, each starting at its column (1-based);
// columns between pieces are blank.
std::string at_columns(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string line;
    for (const auto& [column, text] : pieces) {
        line.resize(static_cast<std::size_t>(column - 1), ' ');
        line += text;
    }
    return line;
}

TEST(ProgressLine, ItemsStandInTheirColumns) {
    const struct {
        double jday, dlt, dltav;
        std::int32_t nit, nv;
        std::string line;
    } cases[] = {
        {123.5, 45.9, 38.2, 152, 3,
         at_columns({{1, "JDAY = "}, {8, "  123.500"}, {17, " DLT = "}, {24, "45"}, {30, " DLTAV = "},
                     {39, "38"}, {46, " NIT = "}, {53, "152"}, {60, " NV = "}, {66, "3"}})},
        // A day of six digits before the point does not fit in 9 columns.
        {100000.0, 3600.0, 0.4, 1, 0,
         at_columns({{1, "JDAY = *********"}, {17, " DLT = 3600"}, {30, " DLTAV = 0"}, {46, " NIT = 1"},
                     {60, " NV = 0"}})},
        // A step of seven digits reaches column 30, which the next item overwrites.
        {1.0, 1234567.0, 1234567.0, 1234567, 12,
         at_columns({{1, "JDAY =     1.000"}, {17, " DLT = 123456"}, {30, " DLTAV = 1234567"},
                     {46, " NIT = 1234567"}, {60, " NV = 12"}})},
    };
    for (const auto& c : cases) EXPECT_EQ(zv::progress_line(c.jday, c.dlt, c.dltav, c.nit, c.nv), c.line);
}

// The steps are printed as whole seconds cut toward zero, by the one
// truncation rule of the printed values: past the 32-bit range the nearest
// end, and 0 for a value that is not a number.
TEST(ProgressLine, StepsAreCutTowardZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double dlt, dltav;
        std::string line;
    } cases[] = {
        {45.9, 0.999,
         at_columns({{1, "JDAY =     1.000"}, {17, " DLT = 45"}, {30, " DLTAV = 0"}, {46, " NIT = 1"},
                     {60, " NV = 0"}})},
        {-2.5, 3.0e10,
         at_columns({{1, "JDAY =     1.000"}, {17, " DLT = -2"}, {30, " DLTAV = 2147483647"},
                     {46, " NIT = 1"}, {60, " NV = 0"}})},
        {nan, -3.0e10,
         at_columns({{1, "JDAY =     1.000"}, {17, " DLT = 0"}, {30, " DLTAV = -2147483648"},
                     {46, " NIT = 1"}, {60, " NV = 0"}})},
    };
    for (const auto& c : cases) EXPECT_EQ(zv::progress_line(1.0, c.dlt, c.dltav, 1, 0), c.line) << c.dlt;
}

}  // namespace
