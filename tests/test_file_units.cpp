/*
 * Drives the numbered-unit file layer against real files in a fresh temporary directory per test.
 * Most tests put bytes on disk or write records through a unit, then compare the file's exact
 * bytes or the records read back. A written file is inspected only after its unit was closed or
 * its FileUnits object went out of scope. The last test runs the whole program in an empty
 * directory and checks how the failed open reaches the console.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "driver/core/fatal.h"
#include "driver/core/file_units.h"
#include "temp_dir.h"

using zv::FileUnits;
using zv::OpenStatus;
using zv::RecordForm;
using zv::test::TempDir;

TEST(FileUnits, OldFileMustExistAndTheMessageNamesUnitAndFile) {
    TempDir dir;
    FileUnits units;
    try {
        units.open(10, dir.file("zv_con.npt"), OpenStatus::Old);
        FAIL() << "opened a missing file";
    } catch (const zv::FatalError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("unit 10"), std::string::npos) << msg;
        EXPECT_NE(msg.find("zv_con.npt"), std::string::npos) << msg;
    }
}

TEST(FileUnits, UnknownTruncatesAStaleFile) {
    TempDir dir;
    dir.put("zv.wrn", "old warning text of an earlier run\n");
    {
        // The inner block destroys units before the file is read back; there is no explicit close
        // here.
        FileUnits units;
        units.open(32, dir.file("zv.wrn"), OpenStatus::Unknown);
    }
    EXPECT_EQ(dir.get("zv.wrn"), "");
}

TEST(FileUnits, LinesReadWithRecordNumbersAndWithoutLineEnds) {
    TempDir dir;
    dir.put("a.npt", "first\r\nsecond\n\nlast without end");
    FileUnits units;
    auto& f = units.open(20, dir.file("a.npt"), OpenStatus::Old);
    std::string line;
    const char* expected[] = {"first", "second", "", "last without end"};
    // Four records come from three line ends: CR LF and LF both end a line, the empty line counts
    // as record 3, and the unterminated tail is still delivered as record 4.
    for (int n = 0; n < 4; ++n) {
        ASSERT_TRUE(f.read_line(line));
        EXPECT_EQ(line, expected[n]);
        EXPECT_EQ(f.record_number(), n + 1);
    }
    EXPECT_FALSE(f.read_line(line));
}

TEST(FileUnits, AppendGoesOnAfterTheLastRecord) {
    TempDir dir;
    dir.put("s.opt", "one\ntwo\n");
    FileUnits units;
    units.open(44, dir.file("s.opt"), OpenStatus::Append).write_line("three");
    units.close(44);
    EXPECT_EQ(dir.get("s.opt"), "one\ntwo\nthree\n");
}

TEST(FileUnits, StepBackThenWriteReplacesThatRecordAndAllAfterIt) {
    // The restart scan: read until a day at or past the restart day, step
    // back before it, and write this run's records from there.
    TempDir dir;
    dir.put("t.opt", "header\n100.0\n101.0\n102.0\n");
    FileUnits units;
    auto& f = units.open(61, dir.file("t.opt"), OpenStatus::Append);
    // Append leaves the position after the last record, so reading from the top needs a rewind
    // first.
    f.rewind();
    std::string line;
    while (f.read_line(line) && line != "101.0") {
    }
    // The loop has already consumed "101.0", the third record. One step back puts the position at
    // its start, so the write replaces it and "102.0" is cut off as well.
    f.backspace();
    f.write_line("101.0 new");
    units.close(61);
    EXPECT_EQ(dir.get("t.opt"), "header\n100.0\n101.0 new\n");
}

TEST(FileUnits, UnformattedRecordsAreFramedByLittleEndianLengths) {
    TempDir dir;
    {
        FileUnits units;
        auto& f = units.open(49, dir.file("k.bin"), OpenStatus::Unknown, RecordForm::Unformatted);
        const char payload[] = {'\x01', '\x02', '\x03'};
        f.write_unformatted(payload);
    }
    // The explicit length 11 is 4 + 3 + 4 bytes; without it the string would end at the first zero
    // byte of the length word.
    EXPECT_EQ(dir.get("k.bin"), std::string("\x03\0\0\0\x01\x02\x03\x03\0\0\0", 11));
    FileUnits units;
    auto& f = units.open(49, dir.file("k.bin"), OpenStatus::Old, RecordForm::Unformatted);
    std::string bytes;
    ASSERT_TRUE(f.read_unformatted(bytes));
    EXPECT_EQ(bytes, "\x01\x02\x03");
    EXPECT_FALSE(f.read_unformatted(bytes));
}

TEST(FileUnits, BytesAreWrittenAsTheyAre) {
    TempDir dir;
    {
        FileUnits units;
        // The literal is split after \xF8 because C is a hex digit and would otherwise be taken
        // into the escape.
        units.open(44, dir.file("snp.opt"), OpenStatus::Unknown).write_line("T \xF8" "C \x1B");
    }
    EXPECT_EQ(dir.get("snp.opt"), "T \xF8" "C \x1B\n");
}

TEST(FileUnits, CloseWithDeleteRemovesTheFile) {
    TempDir dir;
    FileUnits units;
    units.open(33, dir.file("zv.err"), OpenStatus::Unknown);
    units.close(33, true);
    EXPECT_FALSE(dir.exists("zv.err"));
}

TEST(FileNames, TrailingBlanksOfTheFieldAreDropped) {
    EXPECT_EQ(zv::file_name("bth.npt                    "), "bth.npt");
    // Leading blanks go too, not just the trailing ones.
    EXPECT_EQ(zv::file_name("  met.npt  "), "met.npt");
}

TEST(ZvProgram, EmptyDirectoryStopsNamingTheControlFileAndUnit10) {
    TempDir dir;
    std::string console;
    const int status = zv::test::run_zv(dir, console);
    EXPECT_NE(status, 0);
    EXPECT_NE(console.find("zv_con.npt"), std::string::npos) << console;
    EXPECT_NE(console.find("unit 10"), std::string::npos) << console;
    // Exactly one newline means the failure is reported as a single line with nothing else printed
    // around it.
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
}
