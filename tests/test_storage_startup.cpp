// Start-up of the zv program as far as the storage: the title and the four
// dimension records, the allocation, and the first record after them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "temp_dir.h"

namespace {

using zv::test::TempDir;

// Title block (3 skipped lines and 10 title lines) and the four dimension
// records, nothing after them.
std::string title_and_dimensions(const std::array<int, 18>& n) {
    std::string s = "zv control file\n\nTITLE\n";
    for (int i = 1; i <= 10; ++i) s += "TITLE   title line " + std::to_string(i) + "\n";
    // Writes count values from n, starting at index first. Each value is right-aligned in a field
    // of eight columns after eight leading blanks. A value may have at most eight characters,
    // because 8 - v.size() is unsigned and would wrap for a longer one.
    auto record = [&s, &n](const char* label, int first, int count) {
        s += "\n";
        s += label;
        s += "\n        ";
        for (int k = first; k < first + count; ++k) {
            std::string v = std::to_string(n[k]);
            s += std::string(8 - v.size(), ' ') + v;
        }
        s += "\n";
    };
    // The four calls split the 18 values into indices 0-3, 4-11, 12-16 and 17. The tests rely on
    // this split when they change a count by its index.
    record("GRID       NWB     NBR     IMX     KMX", 0, 4);
    record("IN/OUTFL  NTR     NST     NIW     NWD     NGT     NSP     NPI     NPU", 4, 8);
    record("CONSTITU  NGC     NSS     NAL     NEP     NBOD", 12, 5);
    record("MISCELL  NDAY", 17, 1);
    return s;
}

// Baseline counts, in record order, that every test here with complete dimension records starts
// from. Index 6, under NIW, is zero, so the baseline also covers an empty count.
constexpr std::array<int, 18> kSmall = {1, 1, 6, 10, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5};

int run_in(const TempDir& dir, std::string& console) { return zv::test::run_zv(dir, console); }

TEST(StorageStartUp, StopsAtTheFirstRecordAfterTheDimensions) {
    TempDir dir;
    dir.put("zv_con.npt", title_and_dimensions(kSmall));
    std::string console;
    EXPECT_NE(run_in(dir, console), 0);
    EXPECT_NE(console.find("R001"), std::string::npos) << console;
    EXPECT_NE(console.find("end of file"), std::string::npos) << console;
    EXPECT_NE(console.find("unit 10"), std::string::npos) << console;
    EXPECT_NE(console.find("zv_con.npt"), std::string::npos) << console;
    // 13 title lines plus 4 records of 3 lines: the failing read is the one right after the last
    // dimension record.
    EXPECT_NE(console.find("after line 25"), std::string::npos) << console;
}

// The cases take the first and last field of records 1 and 2 and one field each of records 3 and
// 4, so an offset in reading any record would show as a wrong name.
TEST(StorageStartUp, ANegativeCountIsRefusedWithItsRecordAndValue) {
    const struct {
        int field;
        const char* record;
        const char* name;
    } cases[] = {{0, "dimension record 1", "NWBODY"},   {3, "dimension record 1", "NLAYER"},
                 {4, "dimension record 2", "NTRIBUTARY"}, {11, "dimension record 2", "NFAMU"},
                 {14, "dimension record 3", "NALGAE"},  {17, "dimension record 4", "NDATEMAX"}};
    for (const auto& c : cases) {
        std::array<int, 18> n = kSmall;
        n[c.field] = -2;
        TempDir dir;
        dir.put("zv_con.npt", title_and_dimensions(n));
        std::string console;
        EXPECT_NE(run_in(dir, console), 0) << c.name;
        EXPECT_NE(console.find(c.record), std::string::npos) << console;
        EXPECT_NE(console.find(std::string(c.name) + " = -2"), std::string::npos) << console;
        // The first test gets R001 from the read after the dimensions. Its absence here shows that
        // the count is refused without that message.
        EXPECT_EQ(console.find("R001"), std::string::npos) << console;
    }
}

TEST(StorageStartUp, CountsTooLargeForTheStorageAreRefused) {
    // Each count fits its field, but 100000 x 100000 is 10^10 cells for a single layer-by-segment
    // array, beyond a 32-bit count. Both factors have to be named in the message.
    std::array<int, 18> n = kSmall;
    n[2] = 100000;  // NSEGMENT
    n[3] = 100000;  // NLAYER
    TempDir dir;
    dir.put("zv_con.npt", title_and_dimensions(n));
    std::string console;
    EXPECT_NE(run_in(dir, console), 0);
    EXPECT_NE(console.find("NSEGMENT = 100000 (dimension record 1)"), std::string::npos) << console;
    EXPECT_NE(console.find("NLAYER = 100000 (dimension record 1)"), std::string::npos) << console;
}

TEST(StorageStartUp, AShortTitleBlockIsReportedAtTheTitle) {
    TempDir dir;
    // The file ends after one of the ten title lines, so the message must name the title block.
    dir.put("zv_con.npt", "zv control file\n\nTITLE\nTITLE   one line only\n");
    std::string console;
    EXPECT_NE(run_in(dir, console), 0);
    EXPECT_NE(console.find("title block"), std::string::npos) << console;
}

TEST(StorageStartUp, AMissingControlFileIsReportedWithItsUnit) {
    // Nothing is put in the directory, so opening the control file is what fails.
    TempDir dir;
    std::string console;
    EXPECT_NE(run_in(dir, console), 0);
    EXPECT_NE(console.find("unit 10"), std::string::npos) << console;
    EXPECT_NE(console.find("zv_con.npt"), std::string::npos) << console;
}

}  // namespace
