// zv: batch console program. Works in the current directory, takes no
// arguments, reads "zv_con.npt" and the files it names.
#include <cstdio>
#include <exception>
#include <memory>

#include "driver/fatal.h"
#include "driver/model.h"
#include "driver/run.h"

int main() {
    auto model = std::make_unique<zv::Model>();
    int status = 0;
    try {
        status = zv::run(*model);
    } catch (const zv::FatalError& e) {
        model->units.close_all();
        std::fprintf(stdout, "%s\n", e.what());
        status = e.status();
    } catch (const std::bad_alloc&) {
        model->units.close_all();
        std::fprintf(stdout, "zv: out of memory while allocating model storage\n");
        status = 1;
    } catch (const std::exception& e) {
        model->units.close_all();
        std::fprintf(stdout, "zv: internal error: %s\n", e.what());
        status = 1;
    }
    model->units.close_all();
    std::fflush(stdout);
    return status;
}
