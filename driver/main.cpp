// zv: batch console program. Works in the current directory, takes no
// arguments, reads "zv_con.npt" and the files it names.
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "driver/core/console.h"
#include "driver/core/fatal.h"
#include "driver/run.h"
#include "driver/state/model.h"

int main() {
    auto model = std::make_unique<zv::Model>();
    int status = 0;
    try {
        status = zv::run(*model);
    } catch (const zv::FatalError& e) {
        model->units.close_all();
        zv::write_console(e.what());
        status = e.status();
    } catch (const std::bad_alloc&) {
        model->units.close_all();
        zv::write_console("zv: out of memory while allocating model storage");
        status = 1;
    } catch (const std::exception& e) {
        model->units.close_all();
        zv::write_console(std::string("zv: internal error: ") + e.what());
        status = 1;
    }
    model->units.close_all();
    return status;
}
