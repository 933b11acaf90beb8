// Start-up up to the time loop.
#pragma once

#include <string_view>

#include "driver/core/record_layout.h"

namespace zv {

struct Model;

// Start-up up to the time loop.
void start_up(Model& m);

// Steps 6 to 10 of the start-up, on counts that the dimension records have
// set: the constituent index chain and the derived counts, every model
// array with its views, the private storage of the services, the zeroed
// inflow points and date lists, and the units of the per-waterbody input
// files and of "graph.npt".
void prepare_storage(Model& m);

// One read statement on the control file (unit 10). A failed read ends the
// run with the file library's message prefixed by the record it was for.
void read_control_record(FileUnits& units, std::string_view record, std::string_view layout,
                         io::Items items);
inline void read_control_record(FileUnits& units, std::string_view record, std::string_view layout,
                                std::initializer_list<io::Item> items) {
    read_control_record(units, record, layout, io::Items(items.begin(), items.size()));
}

}  // namespace zv
