// The files of a continued run: opened at their end, the spreadsheet and
// profile files repositioned so that the new records replace the old ones
// from the restart day on, the others appended to; a lost file starts
// again with its header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/outputs/profile_files.h"
#include "test_profile_files_case.h"

namespace {

using zv::test::find_line;
using zv::test::lines_of;
using zv::test::OutputCase;

// The files of a fresh run with passes at 100.5 and 101.0.
void fresh_run(const zv::test::TempDir& dir) {
    OutputCase c(dir);
    c.open();
    c.pass(100.5);
    c.pass(101.0);
    c.close();
}

// A continued run from `jday` whose outputs are next due at `next`; one
// pass there.
void continued_run(const zv::test::TempDir& dir, double jday, double next) {
    OutputCase c(dir);
    zv::Outputs& o = c.m->out;
    c.m->run.RESTART_IN = true;
    c.m->run.JDAY = jday;
    for (auto* n :
         {&o.PROFILE_NEXT, &o.SPREADSHEET_NEXT, &o.VECTOR_NEXT, &o.CONTOUR_NEXT, &o.FLUX_NEXT})
        (*n)(1) = next;
    c.open();
    c.m->hyd.T_HEAT.fill(5.0);  // the new records show 5.00
    c.pass(next);
    c.close();
}

TEST(ProfileFilesRestart, ProfileRecordsAfterTheRestartDayAreReplaced) {
    const struct {
        double jday, next;
        std::vector<std::string> dates;  // date lines of the file, in order
        const char* number;              // of the new profile
    } cases[] = {
        // Later than every record: the new one follows the last.
        {101.5, 102.0, {" 100.500", " 101.000", " 102.000"}, "   3"},
        // Inside: the record dated exactly at the day is kept.
        {100.5, 100.75, {" 100.500", " 100.750"}, "   2"},
        // A day that prints as the record's day keeps the record.
        {100.5002, 100.75, {" 100.500", " 100.750"}, "   2"},
        // Before every record: all are replaced, the header stays.
        {100.25, 100.5, {" 100.500"}, "   1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.jday);
        zv::test::TempDir dir;
        fresh_run(dir);
        const std::vector<std::string> before = lines_of(dir.get("prf.opt"));
        continued_run(dir, k.jday, k.next);
        const std::vector<std::string> g = lines_of(dir.get("prf.opt"));
        std::vector<std::string> dates;
        for (const std::string& l : g)
            if (l.find(',') != std::string::npos && l.compare(0, 2, " 1") == 0)
                dates.push_back(l.substr(0, 8));
        EXPECT_EQ(dates, k.dates);
        // The header is the old one (it counts the same schedule); the
        // numbering goes on from the profiles kept.
        const std::size_t first = find_line(before, " 100.500");
        for (std::size_t i = 0; i < first; ++i) EXPECT_EQ(g[i], before[i]) << "line " << i + 1;
        const std::size_t last = find_line(g, k.dates.back());
        EXPECT_EQ(g[last].substr(g[last].size() - 4), k.number);
        EXPECT_EQ(g[last + 2], "      5.00      5.00      5.00      5.00      5.00      5.00");
        EXPECT_EQ(g.size(), last + 17);
    }
}

TEST(ProfileFilesRestart, SpreadsheetRowsAfterTheRestartDayAreReplaced) {
    const struct {
        double jday, next;
        std::size_t kept_passes;
        const char* new_day;
    } cases[] = {
        {101.5, 102.0, 2, "   102.000"},  // after every row
        {101.0, 101.5, 2, "   101.500"},  // the rows dated exactly at the day are kept
        {101.0004, 101.5, 2, "   101.500"},  // and so are those of the day as printed
        {100.9996, 101.5, 2, "   101.500"},
        {100.75, 101.0, 1, "   101.000"},
        {100.0, 100.5, 0, "   100.500"},
    };
    constexpr std::size_t rows = 24;  // four quantities, layers 2 to 7
    for (const auto& k : cases) {
        SCOPED_TRACE(k.jday);
        zv::test::TempDir dir;
        fresh_run(dir);
        const std::vector<std::string> before = lines_of(dir.get("spr.opt"));
        continued_run(dir, k.jday, k.next);
        const std::vector<std::string> g = lines_of(dir.get("spr.opt"));
        ASSERT_EQ(g.size(), 1 + (k.kept_passes + 1) * rows);
        for (std::size_t i = 0; i < 1 + k.kept_passes * rows; ++i) EXPECT_EQ(g[i], before[i]);
        const std::string& row = g[1 + k.kept_passes * rows];
        EXPECT_EQ(row.substr(38, 10), k.new_day);
        EXPECT_EQ(row.substr(68, 10), "      5.00");
    }
}

// A spreadsheet file that holds only its header is left at its end.
TEST(ProfileFilesRestart, SpreadsheetWithOnlyItsHeader) {
    zv::test::TempDir dir;
    {
        OutputCase c(dir);
        c.open();
        c.close();
    }
    const std::string header = dir.get("spr.opt");
    continued_run(dir, 100.25, 100.5);
    const std::vector<std::string> g = lines_of(dir.get("spr.opt"));
    ASSERT_EQ(g.size(), 25u);
    EXPECT_EQ(g[0] + "\n", header);
}

// The vector-plot, contour and flux files are not scanned: the new records
// follow everything that was there.
TEST(ProfileFilesRestart, OtherFilesAreAppendedTo) {
    zv::test::TempDir dir;
    fresh_run(dir);
    const std::string vector = dir.get("vpl.opt"), contour = dir.get("cpl.opt"),
                      flux = dir.get("kfl.opt");
    continued_run(dir, 100.5, 100.75);
    for (const auto& [name, old] : {std::pair{"vpl.opt", vector}, std::pair{"cpl.opt", contour},
                                    std::pair{"kfl.opt", flux}}) {
        SCOPED_TRACE(name);
        const std::string now = dir.get(name);
        ASSERT_GT(now.size(), old.size());
        EXPECT_EQ(now.substr(0, old.size()), old);
    }
    // No header: the contour file goes on with the date line.
    const std::string more = dir.get("cpl.opt").substr(contour.size());
    EXPECT_EQ(more.substr(0, more.find('\n')), "    100.7500         April     10     2024");
    // The first flux grid of the continued run starts a page.
    const std::vector<std::string> f = lines_of(dir.get("kfl.opt").substr(flux.size()));
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[1], zv::Text<72>("Golden output files").str());
}

TEST(ProfileFilesRestart, BinaryFluxRecordsAreAppended) {
    zv::test::TempDir dir;
    const auto run = [&](bool restart) {
        OutputCase c(dir);
        c.m->opt.FLUX_ASCII(1) = false;
        c.m->opt.FLUX_BINARY(1) = true;
        c.m->run.RESTART_IN = restart;
        c.open();
        c.pass(100.5);
        c.close();
    };
    run(false);
    const std::string first = dir.get("kfl.opt");
    run(true);
    EXPECT_EQ(dir.get("kfl.opt"), first + first);
}

// A file that a continued run finds missing or empty starts with its
// header, as on a fresh run; the restored profile schedule is kept.
TEST(ProfileFilesRestart, LostFilesStartWithTheirHeaders) {
    zv::test::TempDir fresh;
    fresh_run(fresh);
    zv::test::TempDir dir;
    dir.put("prf.opt", "");
    OutputCase c(dir);
    c.m->run.RESTART_IN = true;
    c.m->run.JDAY = 101.0;
    c.m->out.PROFILE_INDEX(1) = 2;
    c.open();
    c.close();
    EXPECT_EQ(c.m->out.PROFILE_INDEX(1), 2);
    for (const char* name : {"prf.opt", "spr.opt", "vpl.opt", "cpl.opt"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> want = lines_of(fresh.get(name));
        const std::vector<std::string> got = lines_of(dir.get(name));
        const std::size_t header = std::string(name) == "prf.opt"   ? 53
                                   : std::string(name) == "spr.opt" ? 1
                                   : std::string(name) == "vpl.opt" ? 19
                                                                    : 24;
        ASSERT_EQ(got.size(), header);
        for (std::size_t i = 0; i < header; ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    }
    EXPECT_EQ(dir.get("kfl.opt"), "");
}

// A profile file cut inside its header, or holding lines that no layout of
// the header can take, does not stop the scan at its end: the new records
// follow.
TEST(ProfileFilesRestart, ProfileScanStopsAtTheEndOfAShortFile) {
    zv::test::TempDir fresh;
    fresh_run(fresh);
    const std::vector<std::string> lines = lines_of(fresh.get("prf.opt"));
    for (std::size_t keep : {1u, 11u, 12u, 14u, 20u, 40u}) {
        SCOPED_TRACE(keep);
        zv::test::TempDir dir;
        std::string text;
        for (std::size_t i = 0; i < keep; ++i) text += lines[i] + "\n";
        dir.put("prf.opt", text);
        continued_run(dir, 100.5, 100.75);
        const std::vector<std::string> g = lines_of(dir.get("prf.opt"));
        ASSERT_EQ(g.size(), keep + 17);
        EXPECT_EQ(g[keep], " 100.750 Apr 10, 2024   2  0.2300   1");
    }
}

// A continued run that goes on to a later end day than the run before it
// counts its whole schedule in the header, as a straight run to that day
// does; the rest of the file is kept as it was.
TEST(ProfileFilesRestart, TheHeaderCountsTheProfilesOfTheWholeSchedule) {
    zv::test::TempDir straight;
    {
        OutputCase c(straight);
        c.m->run.END_DAY = 104.9;
        c.open();
        c.close();
    }
    zv::test::TempDir dir;
    fresh_run(dir);
    const std::vector<std::string> before = lines_of(dir.get("prf.opt"));
    {
        OutputCase c(dir);
        c.m->run.RESTART_IN = true;
        c.m->run.JDAY = 101.0;
        c.m->run.END_DAY = 104.9;
        c.m->out.PROFILE_NEXT(1) = 101.5;
        c.open();
        c.pass(101.5);
        c.close();
    }
    const std::vector<std::string> want = lines_of(straight.get("prf.opt"));
    const std::vector<std::string> g = lines_of(dir.get("prf.opt"));
    ASSERT_GT(want.size(), 12u);
    ASSERT_NE(want[11], before[11]);  // the longer schedule counts more times
    EXPECT_EQ(g[11], want[11]);
    const std::size_t next = find_line(g, " 101.500");
    ASSERT_EQ(next, find_line(before, " 101.000") + 17);
    for (std::size_t i = 0; i < next; ++i)
        if (i != 11) {
            EXPECT_EQ(g[i], before[i]) << "line " << i + 1;
        }
    EXPECT_EQ(g[next].substr(g[next].size() - 4), "   3");
}

}  // namespace
