#include "temp_dir.h"

#include <sys/wait.h>

#include <cstdlib>

namespace zv::test {

int run_zv(const TempDir& dir, std::string& console) {
    const std::string cmd = "cd '" + dir.path().string() + "' && '" ZV_BINARY "' > zv_console.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    console = dir.get("zv_console.txt");
    if (raw == -1) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace zv::test
