// The example case in examples/.
//
// The files there are written by zv_make_example (tests/make_example.cpp)
// and committed as they come out. After changing that program (or the test
// writers it uses), regenerate them from the top of the source tree with
//
//     cmake --build build/test --target zv_make_example
//     build/test/tests/zv_make_example examples
//
// and review the differences before committing them; the first test below
// fails until the committed files match the program again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExampleDir = ZV_EXAMPLE_DIR;
constexpr const char* kReadme = "README.md";

// The case files of a directory: every regular file but the README.
std::set<std::string> case_files(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != kReadme) names.insert(e.path().filename().string());
    return names;
}

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string listed(const std::set<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += " " + n;
    return s.empty() ? " (none)" : s;
}

// Where two texts first differ, as "line N: expected / found".
std::string first_difference(const std::string& expected, const std::string& found) {
    std::istringstream a(expected), b(found);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(a, la));
        const bool more_b = static_cast<bool>(std::getline(b, lb));
        if (!more_a && !more_b) return "the line ends differ";
        if (more_a && more_b && la == lb) continue;
        std::string where = "line ";
        where += std::to_string(line);
        where += ":\n  written:   \"";
        where += more_a ? la : "<end of file>";
        where += "\"\n  committed: \"";
        where += more_b ? lb : "<end of file>";
        where += "\"";
        return where;
    }
}

int make_example(const fs::path& dir) {
    std::string cmd = "'" ZV_MAKE_EXAMPLE "' '";
    cmd += dir.string();
    cmd += "' > /dev/null 2>&1";
    return std::system(cmd.c_str());
}

TEST(ExampleCase, CommittedFilesAreExactlyWhatTheGeneratorWrites) {
    zv::test::TempDir tmp;
    const fs::path fresh = tmp.path() / "example";
    ASSERT_EQ(make_example(fresh), 0);

    const std::set<std::string> written = case_files(fresh);
    const std::set<std::string> committed = case_files(kExampleDir);
    ASSERT_FALSE(written.empty());
    std::set<std::string> missing, extra;
    std::set_difference(written.begin(), written.end(), committed.begin(), committed.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(committed.begin(), committed.end(), written.begin(), written.end(),
                        std::inserter(extra, extra.end()));
    EXPECT_TRUE(missing.empty()) << "written by zv_make_example but not in examples/:" << listed(missing)
                                 << "\n(regenerate the example, see the top of this file)";
    EXPECT_TRUE(extra.empty()) << "in examples/ but no longer written by zv_make_example:" << listed(extra);

    for (const std::string& name : written) {
        if (!committed.count(name)) continue;
        const std::string now = bytes_of(fresh / name);
        const std::string then = bytes_of(kExampleDir / name);
        EXPECT_TRUE(now == then) << "examples/" << name << " differs from what zv_make_example writes, "
                                 << first_difference(now, then)
                                 << "\n(regenerate the example, see the top of this file)";
    }
}

TEST(ExampleCase, ReadmeNamesEveryFileOfTheCase) {
    const std::string readme = bytes_of(kExampleDir / kReadme);
    ASSERT_FALSE(readme.empty()) << "examples/README.md is missing";
    for (const std::string& name : case_files(kExampleDir))
        EXPECT_NE(readme.find("`" + name + "`"), std::string::npos)
            << "examples/README.md does not describe " << name;
}

TEST(ExampleCase, RunsToNormalTermination) {
    zv::test::TempDir run;
    for (const std::string& name : case_files(kExampleDir)) fs::copy_file(kExampleDir / name, run.path() / name);

    std::string console;
    const int status = zv::test::run_zv(run, console);
    EXPECT_EQ(status, 0) << console;
    EXPECT_NE(console.find("Normal termination"), std::string::npos) << console;
    EXPECT_FALSE(run.exists("zv.err")) << run.get("zv.err");
}

}  // namespace
