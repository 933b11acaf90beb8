#include "temp_dir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

namespace zv::test {

int run_zv(const TempDir& dir, std::string& console) {
    const std::string cmd = "cd '" + dir.path().string() + "' && '" ZV_BINARY "' > zv_console.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    console = dir.get("zv_console.txt");
    if (raw == -1) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace zv::test

namespace {

// Every test runs with a scratch working directory, so that a step that
// opens its files by a fixed name (the daily temperature files, for one)
// never writes into the directory the tests were started from.
class ScratchWorkingDirectory : public ::testing::Environment {
public:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        scratch_ = std::make_unique<zv::test::TempDir>();
        std::filesystem::current_path(scratch_->path());
    }
    void TearDown() override {
        std::filesystem::current_path(saved_);
        scratch_.reset();
    }

private:
    std::filesystem::path saved_;
    std::unique_ptr<zv::test::TempDir> scratch_;
};

[[maybe_unused]] const ::testing::Environment* const scratch_environment =
    ::testing::AddGlobalTestEnvironment(new ScratchWorkingDirectory);

}  // namespace
