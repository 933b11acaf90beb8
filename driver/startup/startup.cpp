/*
 * Takes the model from an empty state to the point where time stepping can begin. The control file
 * is read in sequence: the title block, then four dimension records, whose counts fix the size of
 * the storage, then the rest. prepare_storage therefore sits between the dimension records and
 * READ_CONTROL_FILE. After the input come the restart state, the switches, unit conversion and
 * checks, then geometry, initial profiles and the opening of files. The steps pass everything
 * through the one Model, so a step relies on what earlier ones left there, and their order is part
 * of the program.
 */
#include "driver/startup/startup.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/outputs/daily_temperatures.h"
#include "driver/outputs/output_schedules.h"
#include "driver/outputs/profile_files.h"
#include "driver/outputs/restart_file.h"
#include "driver/outputs/snapshot_file.h"
#include "driver/outputs/timeseries_files.h"
#include "driver/outputs/withdrawal_outputs.h"
#include "driver/startup/active_lists.h"
#include "driver/startup/bathymetry.h"
#include "driver/startup/branch_connections.h"
#include "driver/startup/control_file.h"
#include "driver/startup/defaults.h"
#include "driver/startup/element_links.h"
#include "driver/startup/geometry.h"
#include "driver/startup/graph_file.h"
#include "driver/startup/initial_fields.h"
#include "driver/startup/initial_switches.h"
#include "driver/startup/heat_checks.h"
#include "driver/startup/kinetic_checks.h"
#include "driver/startup/kinetic_flux_names.h"
#include "driver/startup/option_switches.h"
#include "driver/state/constituent_index.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"
#include "driver/step/hydraulic_elements/element_families.h"
#include "driver/state/unit_numbers.h"
#include "driver/step/hydrodynamics/head_interface_calls.h"
#include "heat_transport/advection_weights.h"
#include "heat_transport/transport_storage.h"
#include "hydraulics/culvert_storage.h"
#include "hydraulics/head_interface_storage.h"
#include "kinetics/kinetics_storage.h"

namespace zv {

namespace {

constexpr const char* kControlFile = "zv_con.npt";
// Must not exceed NTITLE_LINES, because the read fills a run of this many elements starting at
// TITLE_LINES(1).
constexpr std::int32_t kTitleLinesRead = 10;

// Pairs a count with the name used in error messages. The pointer serves both as the target of the
// read and as the value checked afterwards.
struct Count {
    const char* name;
    std::int32_t* value;
};

// A dimension record and a negative count in it ends the run.
void read_dimension_record(FileUnits& units, int record, std::string_view layout,
                           std::initializer_list<Count> counts) {
    const std::string label = "dimension record " + std::to_string(record);
    std::vector<io::Item> items;
    // The read fills the items by position, so the caller's list must follow the order of the
    // fields in the record.
    for (const Count& c : counts) items.push_back(io::ref(*c.value));
    read_control_record(units, label, layout, io::Items(items.data(), items.size()));
    // The check starts only after the whole record is read, and the first negative count in record
    // order is the one reported. Zero is accepted.
    for (const Count& c : counts)
        if (*c.value < 0)
            fatal("control file zv_con.npt, " + label + ": " + c.name + " = " +
                  std::to_string(*c.value) + "; a count cannot be negative");
}

void read_dimension_records(Model& m) {
    Dimensions& d = m.dim;
    // The layout skips two lines and the first 8 columns, then takes fields 8 columns wide: NWBODY
    // from columns 9 to 16, NBRANCH from 17 to 24. The repeat count must equal the number of
    // entries in the list.
    read_dimension_record(m.units, 1, "(//8X,4I8)",
                          {{"NWBODY", &d.NWBODY},
                           {"NBRANCH", &d.NBRANCH},
                           {"NSEGMENT", &d.NSEGMENT},
                           {"NLAYER", &d.NLAYER}});
    read_dimension_record(m.units, 2, "(//8X,8I8)",
                          {{"NTRIBUTARY", &d.NTRIBUTARY},
                           {"NSTRUCTURE", &d.NSTRUCTURE},
                           {"NINTWEIR", &d.NINTWEIR},
                           {"NWITHDRAWAL", &d.NWITHDRAWAL},
                           {"NFAMG", &d.NFAMG},
                           {"NFAMS", &d.NFAMS},
                           {"NFAMP", &d.NFAMP},
                           {"NFAMU", &d.NFAMU}});
    read_dimension_record(m.units, 3, "(//8X,5I8)",
                          {{"NGENERIC", &d.NGENERIC},
                           {"NSOLIDS", &d.NSOLIDS},
                           {"NALGAE", &d.NALGAE},
                           {"NEPIPHYTON", &d.NEPIPHYTON},
                           {"NCBOD", &d.NCBOD}});
    read_dimension_record(m.units, 4, "(//8X,I8)", {{"NDATEMAX", &d.NDATEMAX}});
}

// A derived count must stay a 32-bit integer.
std::int32_t derived_count(std::int64_t value, const char* name, const char* from) {
    // The caller adds in 64 bits, so the sum is still exact here: 2147483647 passes and 2147483648
    // ends the run. No lower limit is needed, as the sums are of counts already known not to be
    // negative.
    if (value > std::numeric_limits<std::int32_t>::max())
        fatal(std::string("control file zv_con.npt: the counts of ") + from + " give " + name +
              " = " + std::to_string(value) + ", beyond the largest count of 2147483647");
    return static_cast<std::int32_t>(value);
}

// Steps 6 and 7: the index chain and the derived counts.
void derive_counts(Model& m) {
    Dimensions& d = m.dim;
    // Must precede constituent_index, which adds in 32 bits. The last index of the chain equals
    // this count, so once the count fits, no index can overflow.
    d.NCONSTITUENT = derived_count(constituent_count(d), "NCONSTITUENT", "dimension record 3");
    m.idx = constituent_index(d);
    // Each hydraulic element counts once as an inflow point and once as an outflow point. With 3
    // tributaries, 4 withdrawals, 1 in NFAMG and 2 in NFAMP, elements is 3, giving 6 inflow and 7
    // outflow points.
    const std::int64_t elements =
        std::int64_t{d.NFAMG} + std::int64_t{d.NFAMS} + std::int64_t{d.NFAMP} + std::int64_t{d.NFAMU};
    d.NINFLOWPOINTS =
        derived_count(std::int64_t{d.NTRIBUTARY} + elements, "NINFLOWPOINTS", "dimension record 2");
    d.NOUTFLOWPOINTS = derived_count(std::int64_t{d.NWITHDRAWAL} + elements, "NOUTFLOWPOINTS",
                                     "dimension record 2");
    // Kept at 1 or more, so a dimension taken from it is not empty when there is no epiphyton.
    d.NEPDIM = d.NEPIPHYTON > 1 ? d.NEPIPHYTON : 1;
}

}  // namespace

void read_control_record(FileUnits& units, std::string_view record, std::string_view layout,
                         io::Items items) {
    try {
        io::read(units, CONTROL_UNIT, layout, items);
    } catch (const FatalError& e) {
        // Only the message changes; the status of the first error is passed on.
        throw FatalError("reading " + std::string(record) + " of the control file: " + e.what(),
                         e.status());
    }
}

void prepare_storage(Model& m) {
    // Comes first because the allocations that follow take their sizes from the model's counts,
    // and the derived ones do not exist until this call.
    derive_counts(m);
    allocate_model_storage(m);
    ALLOCATE_TRANSPORT_ARRAYS(m);
    ALLOCATE_KINETIC_ARRAYS(m);
    ALLOCATE_HEAD_INTERFACE(m);
    ALLOCATE_CULVERT_SOLVER(m);
    ALLOCATE_CULVERT_ARRAYS(m);
    zero_inflow_points_and_date_lists(m);
    assign_input_units(m);
}

void start_up(Model& m) {
    m.units.open(CONTROL_UNIT, kControlFile, OpenStatus::Old);

    // Allocated on its own, ahead of prepare_storage, because the title block precedes the
    // dimension records in the file and its size depends on no count.
    StorageAllocator()(m.run.TITLE_LINES, "TITLE_LINES", Extent::fixed(NTITLE_LINES));
    read_control_record(m.units, "the title block", "(///(8X,A72))",
                        {io::ref_run(m.run.TITLE_LINES(1), kTitleLinesRead)});
    read_dimension_records(m);
    prepare_storage(m);

    READ_CONTROL_FILE(m);
    READ_BATHYMETRY(m);
    assign_output_units(m);
    READ_GRAPH_FILE(m);
    INITIAL_CONDITION_SWITCHES(m);
    // Must stay ahead of form_option_switches, which on a continued run leaves
    // LAYER2_WARNING_GIVEN and SEASON_FLAG as the restart file set them.
    READ_RESTART_FILE(m);
    open_error_and_warning_files(m);
    zero_and_default_storage(m);
    form_option_switches(m);
    internal_weir_cells(m);
    branch_connections(m);
    kinetic_flux_names(m);
    // Multiplies the coefficients in place, so a second call would scale them by 1/86400 again.
    // The kinetic check on the next line sees per-second values.
    per_second_rates(m);
    refuse_unusable_kinetic_coefficients(m);
    refuse_unusable_heat_coefficients(m);
    branch_slope_terms(m);
    start_time_and_schedules(m);
    set_stepping_start_values(m);
    DEVICE_LINKS(m);
    STRUCTURE_ARRAYS(m);
    check_element_records(m);
    ACTIVE_LISTS(m);
    RUN_HEADER(m);
    grid_geometry(m);
    check_heads_between_waterbodies(m);
    ADVECTION_INTERPOLATION_WEIGHTS(m);
    INITIAL_PROFILES(m);
    SAVE_STATE_AND_OPEN_INPUTS(m);
    open_snapshot_files(m.units, m);
    open_waterbody_files(m);
    open_time_series_files(m);
    open_daily_files_for_continued_run(m);
    open_withdrawal_files(m);
}

}  // namespace zv
