#include "driver/state/message_files.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "driver/state/model.h"

namespace zv {

void open_error_and_warning_files(Model& m) {
    m.units.open(ERROR_UNIT, std::string(ERROR_FILE_NAME), OpenStatus::Unknown);
    // A continued run adds its warnings to those of the run it goes on from,
    // which the file keeps.
    const std::string warnings(WARNING_FILE_NAME);
    std::error_code ec;
    const bool kept = m.run.RESTART_IN && std::filesystem::file_size(warnings, ec) > 0 && !ec;
    m.units.open(WARNING_UNIT, warnings, m.run.RESTART_IN ? OpenStatus::Append : OpenStatus::Unknown);
    m.run.WARNINGS_WRITTEN = kept;
}

void write_warning(Model& m, std::string_view layout, io::Items items) {
    io::write(m.units, WARNING_UNIT, layout, items);
    m.run.WARNINGS_WRITTEN = true;
}

}  // namespace zv
