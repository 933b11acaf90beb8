// The error file "zv.err" (unit 33) and the warning file "zv.wrn" (unit 32).
// Both are opened on every run, right after the restart file would be read,
// "zv.err" first, each created or emptied: a run that stops later never
// leaves the messages of an earlier run behind.
#pragma once

#include <initializer_list>
#include <string_view>

#include "driver/core/record_layout.h"

namespace zv {

struct Model;

inline constexpr std::string_view ERROR_FILE_NAME = "zv.err";
inline constexpr std::string_view WARNING_FILE_NAME = "zv.wrn";

// Opens both files, writes nothing to them and clears WARNINGS_WRITTEN.
void open_error_and_warning_files(Model& m);

// Writes one warning record to "zv.wrn" and sets WARNINGS_WRITTEN, the flag
// that keeps the file at the end of a normal run.
void write_warning(Model& m, std::string_view layout, io::Items items);
inline void write_warning(Model& m, std::string_view layout,
                          std::initializer_list<io::Item> items) {
    write_warning(m, layout, io::Items(items.begin(), items.size()));
}

}  // namespace zv
