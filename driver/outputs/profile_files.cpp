// Opening of the profile, spreadsheet, vector-plot, contour and flux files
// and the waterbody's output pass after the snapshot. The records of each
// file are in profile_file.cpp, spreadsheet_file.cpp, vector_file.cpp,
// contour_file.cpp and flux_file.cpp.
#include "driver/outputs/profile_files.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "driver/core/fatal.h"
#include "driver/core/file_units.h"
#include "driver/core/message_text.h"
#include "driver/core/print_values.h"
#include "driver/outputs/output_schedules.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"

namespace zv {

namespace output_files {

// The view covers the model's FILE_ITEMS, so the buffer owns no storage and cannot grow. A second
// ItemBuffer starts again at the first slot and writes over the items of an earlier one.
ItemBuffer::ItemBuffer(Model& m) : buf_(m.out.FILE_ITEMS.view()) {}

void ItemBuffer::add(const io::Item& it) {
    // The test comes before the store, so with room for 4 items the fifth add ends in the error
    // and nothing is written past the storage. n_ counts from 0 because the slot is reached
    // through the raw pointer, not through the view.
    if (n_ >= buf_.size())
        fatal("internal error: an output record has more items than FILE_ITEMS holds (" +
              std::to_string(buf_.size()) + ")");
    buf_.data()[n_++] = it;
}

// The run starts at a(k1, i) and has k2 - k1 + 1 elements, so layers 2 to 5 give 4. Unlike
// scaled_column it leaves FILE_VALUES alone.
io::Item column(const View<const double, 2>& a, std::int32_t k1, std::int32_t k2, std::int32_t i) {
    return print::run_of(a, k2 - k1 + 1, 1, k1, i);
}

// Each call fills FILE_VALUES again from its first element, so the returned item must be written
// before the next call. write_blocks keeps to this by writing one block per call.
io::Item scaled_column(Model& m, const View<const double, 2>& a, double factor, std::int32_t k1,
                       std::int32_t k2, std::int32_t i) {
    View<double, 1> v = m.out.FILE_VALUES;
    std::int32_t n = 0;
    // Layers k1 to k2 are packed to the front: 3 to 5 go to v(1) to v(3) and n ends at 3. With k2
    // below k1 the loop does not run and the item has no values.
    for (std::int32_t k = k1; k <= k2; ++k) v(++n) = a(k, i) * factor;
    return print::run_of(v, n, 1, 1);
}

}  // namespace output_files

namespace {

// The listed segments of a profile or spreadsheet file must be segments of
// the grid: the records look their values up.
void check_segment_list(const Model& m, std::int32_t w, const char* what, const char* count_record,
                        const char* list_record, const Array<std::int32_t, 1>& count,
                        const Array<std::int32_t, 2>& segs) {
    const std::int32_t n = count(w);
    // The count is checked first because it bounds the reads of segs below. A count of 0 passes
    // and leaves nothing to check.
    if (n < 0 || n > m.dim.NSEGMENT)
        fatal(cat("control file zv_con.npt, record ", count_record, ": waterbody ", w, " lists ", n,
                  " ", what, " segments; allowed are 0 to ", m.dim.NSEGMENT));
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t s = segs(j, w);
        if (s < 1 || s > m.dim.NSEGMENT)
            fatal(cat("control file zv_con.npt, record ", list_record, ": ", what, " segment ", j,
                      " of waterbody ", w, " is ", s, "; allowed are 1 to ", m.dim.NSEGMENT));
    }
}

void check_segment_lists(const Model& m) {
    const Outputs& o = m.out;
    // All waterbodies are checked before the first file is opened, so a bad list stops a fresh run
    // before it writes over earlier output. Lists of outputs that are switched off are not looked
    // at.
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w) {
        if (m.opt.PROFILE_ON(w))
            check_segment_list(m, w, "profile", "R075", "R081", o.PROFILE_SEG_COUNT,
                               o.PROFILE_SEGS);
        if (m.opt.SPREADSHEET_ON(w))
            check_segment_list(m, w, "spreadsheet", "R082", "R088", o.SPREADSHEET_SEG_COUNT,
                               o.SPREADSHEET_SEGS);
    }
}

// A file that does not exist or holds nothing.
bool missing_or_empty(const std::string& name) {
    // With the error code, file_size reports a missing file without throwing. The size it then
    // returns is not 0, so ec has to be tested as well.
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    return ec || size == 0;
}

// The header writers take no waterbody and work on CUR_WB, so w must be the current waterbody of
// the sweep.
void open_fresh(Model& m, std::int32_t w) {
    const Options& o = m.opt;
    const Outputs& out = m.out;
    const auto open = [&](bool on, std::int32_t unit, const Text<72>& name, RecordForm form) {
        if (on) m.units.open(unit, file_name(name.view()), OpenStatus::Unknown, form);
    };
    constexpr RecordForm text = RecordForm::Formatted;
    open(o.VECTOR_ON(w), out.VECTOR_UNIT(w), out.VECTOR_FILE(w), text);
    open(o.PROFILE_ON(w), out.PROFILE_UNIT(w), out.PROFILE_FILE(w), text);
    open(o.SPREADSHEET_ON(w), out.SPREADSHEET_UNIT(w), out.SPREADSHEET_FILE(w), text);
    open(o.CONTOUR_ON(w), out.CONTOUR_UNIT(w), out.CONTOUR_FILE(w), text);
    open(o.FLUX_ASCII(w), out.FLUX_UNIT(w), out.FLUX_FILE(w), text);
    // The text and binary forms share one unit and one file name, so text wins when both switches
    // are on.
    open(!o.FLUX_ASCII(w) && o.FLUX_BINARY(w), out.FLUX_UNIT(w), out.FLUX_FILE(w),
         RecordForm::Unformatted);

    if (o.PROFILE_ON(w)) {
        write_profile_header(m);
        m.out.PROFILE_INDEX(w) = 1;
    }
    if (o.SPREADSHEET_ON(w)) write_spreadsheet_header(m);
    if (o.CONTOUR_ON(w)) write_contour_header(m.units, m);
    if (o.VECTOR_ON(w)) write_vector_header(m.units, m);
}

// Opens a file of a continued run at its end. Returns true when the file
// was missing or empty: it then starts as on a fresh run.
bool open_at_end(FileUnits& units, std::int32_t unit, const Text<72>& field,
                 RecordForm form = RecordForm::Formatted) {
    const std::string name = file_name(field.view());
    // The size is taken before the open, since opening for append may itself create the file.
    const bool fresh = missing_or_empty(name);
    units.open(unit, name, OpenStatus::Append, form);
    return fresh;
}

void reopen(Model& m, std::int32_t w) {
    const Options& o = m.opt;
    const Outputs& out = m.out;
    if (o.VECTOR_ON(w) && open_at_end(m.units, out.VECTOR_UNIT(w), out.VECTOR_FILE(w)))
        write_vector_header(m.units, m);
    if (o.SPREADSHEET_ON(w)) {
        if (open_at_end(m.units, out.SPREADSHEET_UNIT(w), out.SPREADSHEET_FILE(w)))
            write_spreadsheet_header(m);
        else
            reposition_spreadsheet_file(m.units, m);
    }
    if (o.CONTOUR_ON(w) && open_at_end(m.units, out.CONTOUR_UNIT(w), out.CONTOUR_FILE(w)))
        write_contour_header(m.units, m);
    // The result is ignored because a flux file has no header to write, even when it starts empty.
    if (o.FLUX_ASCII(w))
        open_at_end(m.units, out.FLUX_UNIT(w), out.FLUX_FILE(w));
    else if (o.FLUX_BINARY(w))
        open_at_end(m.units, out.FLUX_UNIT(w), out.FLUX_FILE(w), RecordForm::Unformatted);
}

void reopen_profile(Model& m, std::int32_t w) {
    // The header of a file that was lost keeps the restored profile schedule.
    if (open_at_end(m.units, m.out.PROFILE_UNIT(w), m.out.PROFILE_FILE(w)))
        write_profile_header(m);
    else
        reposition_profile_file(m);
}

}  // namespace

void open_waterbody_files(Model& m) {
    check_segment_lists(m);
    // The caller's current waterbody and surface layer are put back after
    // the sweeps.
    const std::int32_t wb = m.run.CUR_WB;
    const std::int32_t kt = m.run.KT;
    if (!m.run.RESTART_IN) {
        for_each_waterbody(m, [&](std::int32_t w) { open_fresh(m, w); });
    } else {
        for_each_waterbody(m, [&](std::int32_t w) { reopen(m, w); });
        for_each_waterbody(m, [&](std::int32_t w) {
            if (m.opt.PROFILE_ON(w)) reopen_profile(m, w);
        });
    }
    m.run.CUR_WB = wb;
    m.run.KT = kt;
}

// A true output_due has already moved that output's schedule on: with next 10, frequency 1 and
// JDAY 10.2, next becomes 11. Each output is therefore asked once per pass and written at once;
// file_output_due is the query that moves nothing.
void waterbody_file_outputs(Model& m) {
    const std::int32_t w = m.run.CUR_WB;
    if (output_due(m, DatedOutput::Profile, w)) write_dated_profile(m);
    if (output_due(m, DatedOutput::Spreadsheet, w)) write_dated_spreadsheet(m);
    if (output_due(m, DatedOutput::Vector, w)) write_dated_vector_plot(m);
    if (output_due(m, DatedOutput::Contour, w)) write_dated_contour(m);
    if (output_due(m, DatedOutput::Flux, w)) write_dated_fluxes(m);
}

}  // namespace zv
