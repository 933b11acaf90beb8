#include "driver/state/message_files.h"

#include <string>

#include "driver/state/model.h"

namespace zv {

void open_error_and_warning_files(Model& m) {
    m.units.open(ERROR_UNIT, std::string(ERROR_FILE_NAME), OpenStatus::Unknown);
    m.units.open(WARNING_UNIT, std::string(WARNING_FILE_NAME), OpenStatus::Unknown);
    m.run.WARNINGS_WRITTEN = false;
}

void write_warning(Model& m, std::string_view layout, io::Items items) {
    io::write(m.units, WARNING_UNIT, layout, items);
    m.run.WARNINGS_WRITTEN = true;
}

}  // namespace zv
