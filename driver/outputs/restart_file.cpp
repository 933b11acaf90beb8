/*
 * Saves the model state that a later run continues from and reads it back, as twelve free-form
 * records. The function restart_record builds a list of items bound to the model's own storage,
 * and writing, reading, checking and counting go through that list, so the item order is defined
 * in one place. Reading fills the model first, then makes sure that nothing follows the last
 * record, then reads the file again to see that the records end where their lines do. A failed
 * read is retried in the earlier layouts, just to word the message, and still ends in an
 * exception.
 */
#include "driver/outputs/restart_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "driver/core/fatal.h"
#include "driver/core/file_units.h"
#include "driver/core/message_text.h"
#include "driver/core/record_layout.h"
#include "driver/outputs/output_schedules.h"
#include "driver/state/model.h"

namespace zv {

namespace {

// Record 12 has the most items (20); one more for the probe of the check.
constexpr std::size_t kMaxItems = 21;

// Maps an element type to the kind stored in an item. A type other than std::int32_t, double or
// bool falls through to Text without a compile error, so a new numeric type needs a branch of its
// own here.
template <class T>
constexpr io::ItemType item_type() {
    if constexpr (std::is_same_v<T, std::int32_t>) return io::ItemType::Integer;
    else if constexpr (std::is_same_v<T, double>) return io::ItemType::Real;
    else if constexpr (std::is_same_v<T, bool>) return io::ItemType::Logical;
    else return io::ItemType::Text;
}

// What a message needs to know of one item of a record.
struct Field {
    const char* name = "";
    std::array<int, 3> extents{};
    int rank = 0;  // 0: a scalar
};

// The items of one record, in order, with their names. Built on the stack:
// writing a record allocates nothing.
class Record {
public:
    // Takes a reference because the item points at v and does not copy it: a write fetches the
    // value when write_free runs, and a read stores into v. The variable must therefore outlive
    // the Record.
    template <class T>
    void scalar(const char* name, T& v) {
        push(name, io::ref(v), {}, 0);
    }
    // Keeps the extents beside the item, since value_name needs them to turn a position back into
    // subscripts. T and R are deduced from a View, and deduction does not look through
    // conversions, so an argument that is not itself a View has to be passed as its view().
    template <class T, int R>
    void array(const char* name, View<T, R> v) {
        static_assert(R <= 3, "restart items have at most three dimensions");
        std::array<int, 3> e{};
        // The view counts its dimensions from 1 and e counts from 0. Entries from R on stay 0 and
        // go unused, because value_name stops at the rank.
        for (int d = 0; d < R; ++d) e[static_cast<std::size_t>(d)] = v.extent(d + 1);
        io::Item it;
        it.type = item_type<T>();
        it.count = 0;  // an array without elements transfers nothing
        // The item of an array without elements keeps count 0 but is still pushed. It adds nothing
        // to the file, yet its name appears in the lists that messages show.
        if (v.data() != nullptr && v.size() > 0) it = io::ref(v);
        push(name, it, e, R);
    }
    // Stores the pointer to the name, not the text, so the name must live as long as the Record;
    // string literals do. The limit is tested before the write into the arrays, and reaching it
    // ends the run instead of dropping an item, which would shift the values after it.
    void push(const char* name, const io::Item& it, const std::array<int, 3>& extents, int rank) {
        if (n_ == kMaxItems) fatal("internal error: too many items in a restart record");
        items_[n_] = it;
        fields_[n_] = Field{name, extents, rank};
        ++n_;
    }

    // The result points into this Record, so it must be used while the Record is alive. It carries
    // the items without their names: names serve messages and do not reach the file.
    io::Items items() const { return {items_.data(), n_}; }
    std::size_t size() const { return n_; }
    const Field& field(std::size_t j) const { return fields_[j]; }
    const io::Item& item(std::size_t j) const { return items_[j]; }
    // Counts values, not items: a scalar gives 1 and an array its number of elements. Record 1
    // gives 13 in the current layout and 6 in the two earlier ones.
    std::int64_t values() const {
        std::int64_t n = 0;
        for (std::size_t j = 0; j < n_; ++j) n += static_cast<std::int64_t>(items_[j].count);
        return n;
    }
    // The record cut after its first n values.
    Record prefix(std::int64_t n) const {
        Record r;
        for (std::size_t j = 0; j < n_ && n > 0; ++j) {
            io::Item it = items_[j];
            const auto take = std::min<std::int64_t>(n, static_cast<std::int64_t>(it.count));
            it.count = static_cast<std::size_t>(take);
            r.push(fields_[j].name, it, fields_[j].extents, fields_[j].rank);
            n -= take;
        }
        return r;
    }

private:
    // Entry j of items_ and entry j of fields_ describe the same item. push fills both before it
    // raises n_, and entries from n_ on have no meaning.
    std::array<io::Item, kMaxItems> items_{};
    std::array<Field, kMaxItems> fields_{};
    std::size_t n_ = 0;
};

// Record r of the restart file in the given layout, its items bound to the
// model's storage.
Record restart_record(Model& m, std::int32_t r, RestartLayout layout = RestartLayout::Current) {
    const bool carried = layout == RestartLayout::Current;
    RunControl& run = m.run;
    Outputs& o = m.out;
    Balances& b = m.bal;
    Hydrodynamics& h = m.hyd;
    Grid& g = m.grid;
    Record rec;
    switch (r) {
        case 1:
            rec.scalar("NIT", run.NIT);
            rec.scalar("NV", run.NV);
            rec.scalar("KMIN", run.KMIN);
            rec.scalar("IMIN", run.IMIN);
            rec.scalar("KLIM", run.KLIM);
            rec.scalar("ILIM", run.ILIM);
            if (carried) {
                rec.scalar("VOLUME_WARNING_PENDING", run.VOLUME_WARNING_PENDING);
                rec.scalar("LAYER2_WARNING_GIVEN", run.LAYER2_WARNING_GIVEN);
                rec.scalar("ACTIVE_CELL_COUNT", g.ACTIVE_CELL_COUNT);
                rec.scalar("MIN_ACTIVE_CELLS", g.MIN_ACTIVE_CELLS);
                rec.scalar("MAX_ACTIVE_CELLS", g.MAX_ACTIVE_CELLS);
                rec.scalar("KLOC", run.KLOC);
                rec.scalar("ILOC", run.ILOC);
            }
            break;
        case 2:
            rec.scalar("DLT_DATE_INDEX", run.DLT_DATE_INDEX);
            rec.array("SNAPSHOT_INDEX", o.SNAPSHOT_INDEX.view());
            rec.scalar("TIME_SERIES_INDEX", o.TIME_SERIES_INDEX);
            rec.array("VECTOR_INDEX", o.VECTOR_INDEX.view());
            rec.array("PROFILE_INDEX", o.PROFILE_INDEX.view());
            rec.array("CONTOUR_INDEX", o.CONTOUR_INDEX.view());
            rec.array("SPREADSHEET_INDEX", o.SPREADSHEET_INDEX.view());
            rec.scalar("RESTART_OUT_INDEX", o.RESTART_OUT_INDEX);
            rec.array("SCREEN_INDEX", o.SCREEN_INDEX.view());
            rec.array("FLUX_INDEX", o.FLUX_INDEX.view());
            if (carried) rec.scalar("WITHDRAWAL_OUT_INDEX", o.WITHDRAWAL_OUT_INDEX);
            break;
        case 3:
            rec.scalar("JDAY", run.JDAY);
            rec.scalar("DAY_COUNT", m.cal.DAY_COUNT);
            rec.scalar("CALENDAR_YEAR", m.cal.CALENDAR_YEAR);
            rec.scalar("ELAPSED_SEC", run.ELAPSED_SEC);
            rec.array("WB_ELAPSED_SEC", run.WB_ELAPSED_SEC.view());
            rec.scalar("DLT", run.DLT);
            rec.scalar("DLTAV", run.DLTAV);
            rec.scalar("STEP_USED", run.STEP_USED);
            rec.scalar("MINDLT", run.MINDLT);
            rec.scalar("JDMIN", run.JDMIN);
            rec.scalar("STEP_LIMIT", run.STEP_LIMIT);
            if (carried) {
                // The name given is that of the live variable, which is what a message should
                // show, but the storage is the RESTART_ holder. WRITE_RESTART_FILE has to refresh
                // the holders before the records are written, or the file would carry old values.
                rec.scalar("NEXT_INPUT_DAY", run.RESTART_NEXT_INPUT_DAY);
                rec.scalar("WIND_SHELTER_NEXT_DAY", run.RESTART_SHELTER_DAY);
                rec.array("WB_SERIES_NEXT_DAY", run.RESTART_SERIES_DAY.view());
            }
            break;
        case 4:
            rec.array("SNAPSHOT_NEXT", o.SNAPSHOT_NEXT.view());
            rec.scalar("TIME_SERIES_NEXT", o.TIME_SERIES_NEXT);
            rec.array("PROFILE_NEXT", o.PROFILE_NEXT.view());
            rec.array("CONTOUR_NEXT", o.CONTOUR_NEXT.view());
            rec.array("VECTOR_NEXT", o.VECTOR_NEXT.view());
            rec.scalar("RESTART_OUT_NEXT", o.RESTART_OUT_NEXT);
            rec.array("SCREEN_NEXT", o.SCREEN_NEXT.view());
            rec.array("SPREADSHEET_NEXT", o.SPREADSHEET_NEXT.view());
            rec.array("FLUX_NEXT", o.FLUX_NEXT.view());
            if (carried) {
                rec.scalar("WITHDRAWAL_OUT_NEXT", o.WITHDRAWAL_OUT_NEXT);
                rec.array("DAILY_MAX_SURFACE_T", o.DAILY_MAX_SURFACE_T.view());
                rec.array("DAILY_MAX_VOLUME_T", o.DAILY_MAX_VOLUME_T.view());
                rec.array("DAILY_MAX_FLOW_T", o.DAILY_MAX_FLOW_T.view());
            }
            break;
        case 5:
            rec.array("VB_INFLOW", b.VB_INFLOW.view());
            rec.array("VB_OUTFLOW", b.VB_OUTFLOW.view());
            rec.array("VB_UP_HEAD", b.VB_UP_HEAD.view());
            rec.array("VB_DOWN_HEAD", b.VB_DOWN_HEAD.view());
            rec.array("VB_PRECIPITATION", b.VB_PRECIPITATION.view());
            rec.array("VB_TRIBUTARY", b.VB_TRIBUTARY.view());
            rec.array("VB_DISTRIBUTED", b.VB_DISTRIBUTED.view());
            rec.array("VB_WITHDRAWAL", b.VB_WITHDRAWAL.view());
            rec.array("VOLEV", b.VOLEV.view());
            rec.array("VOLSBR", b.VOLSBR.view());
            rec.array("CMBRT", b.CMBRT.view());
            rec.array("VOLTR", b.VOLTR.view());
            rec.array("VOLSR", b.VOLSR.view());
            if (carried) rec.array("PERCENT_VOLUME_ERROR", b.PERCENT_VOLUME_ERROR.view());
            break;
        case 6:
            rec.array("EB_EVAPORATION", b.EB_EVAPORATION.view());
            rec.array("EB_PRECIPITATION", b.EB_PRECIPITATION.view());
            rec.array("EB_TRIBUTARY", b.EB_TRIBUTARY.view());
            rec.array("EB_DISTRIBUTED", b.EB_DISTRIBUTED.view());
            rec.array("EB_WITHDRAWAL", b.EB_WITHDRAWAL.view());
            rec.array("EB_UP_HEAD", b.EB_UP_HEAD.view());
            rec.array("EB_DOWN_HEAD", b.EB_DOWN_HEAD.view());
            rec.array("EB_INFLOW", b.EB_INFLOW.view());
            rec.array("EB_OUTFLOW", b.EB_OUTFLOW.view());
            rec.array("EB_SURFACE", b.EB_SURFACE.view());
            rec.array("EB_SEDIMENT", b.EB_SEDIMENT.view());
            rec.array("EB_ICE", b.EB_ICE.view());
            rec.array("ESBR", b.ESBR.view());
            rec.array("ETBR", b.ETBR.view());
            rec.array("BR_INITIAL_ENERGY", b.BR_INITIAL_ENERGY.view());
            break;
        case 7:
            rec.array("HEAD_LBR_6", h.HEAD_LBR_6.view());
            rec.array("HEAD_LBR_8", h.HEAD_LBR_8.view());
            rec.array("HEAD_LCBR_2", h.HEAD_LCBR_2.view());
            rec.array("HEAD_LCBR_4", h.HEAD_LCBR_4.view());
            rec.array("UP_HEAD_VOLUME", h.UP_HEAD_VOLUME.view());
            rec.array("DOWN_HEAD_VOLUME", h.DOWN_HEAD_VOLUME.view());
            break;
        case 8:
            rec.array("Z", h.Z.view());
            rec.array("Z_SAVED", h.Z_SAVED.view());
            rec.array("ELWS", h.ELWS.view());
            rec.array("SURFACE_CENTRE_DIST_SAVED", h.SURFACE_CENTRE_DIST_SAVED.view());
            rec.scalar("RESTART_SPARE", run.RESTART_SPARE);
            break;
        case 9:
            rec.array("KTWB", g.KTWB.view());
            rec.array("SEG_SURFACE_LAYER", g.SEG_SURFACE_LAYER.view());
            rec.array("SEG_SURFACE_LAYER_SAVED", h.SEG_SURFACE_LAYER_SAVED.view());
            rec.array("SURFACE_WIDTH_SAVED", h.SURFACE_WIDTH_SAVED.view());
            if (carried) {
                rec.array("SURFACE_THICKNESS", g.SURFACE_THICKNESS.view());
                rec.array("SURFACE_THICKNESS_OLD", g.SURFACE_THICKNESS_OLD.view());
                rec.array("SURFACE_CENTRE_DIST", g.SURFACE_CENTRE_DIST.view());
                rec.array("SURFACE_WIDTH", g.SURFACE_WIDTH.view());
                rec.array("SURFACE_AREA", g.SURFACE_AREA.view());
                rec.array("SURFACE_AREA_NEW", g.SURFACE_AREA_NEW.view());
                rec.array("SURFACE_AREA_FACE", g.SURFACE_AREA_FACE.view());
                rec.array("BHRKT1", g.BHRKT1.view());
                rec.array("SURFACE_VOLUME", g.SURFACE_VOLUME.view());
                rec.array("SURFACE_FACE_THICKNESS", g.SURFACE_FACE_THICKNESS.view());
                // From here to the end of the record the items are bound to holders in RunControl
                // and not to the grid. A read therefore leaves the grid's own BOTTOM_LAYER,
                // BOTTOM_LAYER_MIN, ONE_LAYER, CUS and BR_DOWN_HEAD_SEG_CUR unchanged.
                rec.array("BOTTOM_LAYER", run.RESTART_BOTTOM_LAYER.view());
                rec.array("BOTTOM_LAYER_MIN", run.RESTART_BOTTOM_LAYER_MIN.view());
                rec.array("ONE_LAYER", run.RESTART_ONE_LAYER.view());
                rec.array("CUS", run.RESTART_CUS.view());
                rec.array("BR_DOWN_HEAD_SEG_CUR", run.RESTART_DOWN_HEAD_SEG.view());
            }
            break;
        case 10:
            rec.array("ICE_COVER", m.heat.ICE_COVER.view());
            rec.array("ICETH", m.heat.ICETH.view());
            if (carried) {
                rec.array("OPEN_WATER", m.heat.OPEN_WATER.view());
                rec.scalar("SEASON_FLAG", run.SEASON_FLAG);
            }
            break;
        case 11:
            rec.array("U", h.U);
            rec.array("W", h.W);
            rec.array("U_SAVED", h.U_SAVED.view());
            rec.array("W_SAVED", h.W_SAVED.view());
            rec.array("EDDY_VISCOSITY", h.EDDY_VISCOSITY);
            rec.array("EDDY_VISCOSITY_SAVED", h.EDDY_VISCOSITY_SAVED.view());
            if (carried) {
                rec.array("SHEAR_SQUARED", h.SHEAR_SQUARED);
                HydraulicElements& e = m.elem;
                CulvertArrays& c = m.culvert;
                rec.array("CULVERT_LAST_FLOW", e.CULVERT_LAST_FLOW.view());
                rec.array("CULVERT_LAST_SUBSTEP", e.CULVERT_LAST_SUBSTEP.view());
                rec.array("CULVERT_DEPTH", e.CULVERT_DEPTH.view());
                rec.array("CULVERT_DEPTH_OLD", e.CULVERT_DEPTH_OLD.view());
                rec.array("CULVERT_VELOCITY", e.CULVERT_VELOCITY.view());
                rec.array("CULVERT_VELOCITY_OLD", e.CULVERT_VELOCITY_OLD.view());
                rec.array("CULVERT_FIRST", c.CULVERT_FIRST.view());
                rec.array("CULVERT_DRY", c.CULVERT_DRY.view());
                rec.array("CULVERT_MAX_SPEED", c.CULVERT_MAX_SPEED.view());
                rec.scalar("CULVERT_WARN_OPEN_DUE", m.culvert_solver.CULVERT_WARN_OPEN_DUE);
            }
            break;
        case 12:
            rec.array("T2", m.heat.T2.view());
            rec.array("T_HEAT", h.T_HEAT);
            rec.array("CONC_A", m.con.CONC_A.view());
            rec.array("CONC", m.con.CONC.view());
            rec.array("CONC_B", m.con.CONC_B.view());
            rec.array("KFLUX", m.con.KFLUX.view());
            rec.array("STEP_COUNTS", h.STEP_COUNTS);
            // The one place where the two earlier layouts differ: 7 items without RHO, 8 with it.
            // RHO stands before the carried items, so the WithDensity record is an exact start of
            // the current one.
            if (layout != RestartLayout::WithoutDensity) rec.array("RHO", h.RHO);
            if (carried) {
                rec.array("EPIPHYTON", m.con.EPIPHYTON.view());
                rec.array("EPI_AREA", m.con.EPI_AREA.view());
                rec.array("SEDIMENT", m.con.SEDIMENT.view());
                rec.array("DERIVED", m.con.DERIVED.view());
                rec.array("KFLUX_RATE", m.con.KFLUX_RATE.view());
                rec.array("REAERATION", m.con.REAERATION.view());
                rec.array("LAYER_BOTTOM_DEPTH", g.LAYER_BOTTOM_DEPTH.view());
                rec.array("LAYER_MID_DEPTH", g.LAYER_MID_DEPTH.view());
                rec.array("HORIZ_DIFFUSIVITY_FACE", h.HORIZ_DIFFUSIVITY_FACE.view());
                rec.array("HORIZ_FLUX", h.HORIZ_FLUX.view());
                rec.array("CONC_SOURCE", m.con.CONC_SOURCE.view());
                rec.array("CONC_SOURCE_B", m.con.CONC_SOURCE_B.view());
            }
            break;
        // A record number outside 1 to 12 is a mistake in the calling code, not in the file, hence
        // the wording of the message.
        default:
            fatal(cat("internal error: there is no restart record ", r));
    }
    return rec;
}

std::string number(std::int64_t n) { return std::to_string(n); }

// The dimensions that decide how many values the records hold.
std::string dimensions(const Model& m) {
    const Dimensions& d = m.dim;
    return cat("NWBODY = ", d.NWBODY, ", NBRANCH = ", d.NBRANCH, ", NSEGMENT = ", d.NSEGMENT,
               ", NLAYER = ", d.NLAYER, ", NCONSTITUENT = ", d.NCONSTITUENT);
}

std::string_view kind_of(io::ItemType t) {
    switch (t) {
        case io::ItemType::Integer: return "an integer";
        case io::ItemType::Real: return "a number";
        case io::ItemType::Logical: return "a logical value (T or F)";
        case io::ItemType::Text: break;
    }
    return "a text";
}

// The name of value v (1-based) of a record, with its element: "CONC(3, 7, 1)".
struct ValueName {
    std::string name;
    io::ItemType type = io::ItemType::Real;
};

// Walks the items, taking each count off v until v falls inside one; items with count 0 are passed
// over. The remainder becomes subscripts with the first index fastest. For extents (10, 8, 2) and
// v = 63, k is 62: 62 % 10 + 1 = 3, then 6 % 8 + 1 = 7, then 0 % 2 + 1 = 1, so the suffix is "(3,
// 7, 1)". A v beyond the last value gives an empty name.
ValueName value_name(const Record& rec, std::int64_t v) {
    for (std::size_t j = 0; j < rec.size(); ++j) {
        const auto count = static_cast<std::int64_t>(rec.item(j).count);
        if (v > count) {
            v -= count;
            continue;
        }
        const Field& f = rec.field(j);
        ValueName out{f.name, rec.item(j).type};
        if (f.rank > 0) {
            // Subscripts are worked out from 0 and raised by 1 when printed. Using v itself would
            // put the last element of a column into the next one.
            std::int64_t k = v - 1;
            out.name += "(";
            for (int d = 0; d < f.rank; ++d) {
                const std::int64_t e = f.extents[static_cast<std::size_t>(d)];
                if (d > 0) out.name += ", ";
                out.name += number(k % e + 1);
                k /= e;
            }
            out.name += ")";
        }
        return out;
    }
    return {};
}

// The names of a record's items, for messages: "NIT, NV, KMIN, ...".
std::string item_names(const Record& rec) {
    std::string s;
    for (std::size_t j = 0; j < rec.size(); ++j) {
        if (j > 0) s += ", ";
        s += rec.field(j).name;
    }
    return s;
}

// Ends inside an open parenthesis: the caller appends dimensions(m) and then the closing one, so
// the message reads "(names: n values for NWBODY = ...)".
std::string record_head(const UnitFile& f, std::int32_t r, const Record& rec) {
    return cat("restart file ", f.name(), ", record ", r, " (", item_names(rec), ": ",
               number(rec.values()), " values for ");
}

// Back to the position after the first `lines` lines of the file.
void reposition(UnitFile& f, long lines) {
    f.rewind();
    std::string line;
    for (long i = 0; i < lines && f.read_line(line); ++i) {
    }
}

// Record r, begun after line `before`, cannot be read. The value at fault
// is found by reading ever shorter starts of the record again, so that the
// message names it.
[[noreturn]] void unreadable_record(FileUnits& units, const Model& m, int unit, std::int32_t r,
                                    long before, const Record& rec, const FatalError& first) {
    UnitFile& f = units.get(unit);
    // A bisection: a start of `good` values is known to read and one of `bad` values is known to
    // fail, so when they are one apart, value `bad` is the culprit. With 5 values and the third at
    // fault, mid = 2 reads (good = 2), then mid = 3 fails (bad = 3), and the loop ends. The number
    // of rereads grows with the logarithm of the record's size, about 20 for a million values.
    std::int64_t good = 0, bad = rec.values();
    std::string reason = first.what();
    while (bad - good > 1) {
        const std::int64_t mid = good + (bad - good) / 2;
        // Every trial must begin at the record's first line, and the trial before it left the file
        // somewhere inside or after the record.
        reposition(f, before);
        const Record part = rec.prefix(mid);
        try {
            io::read_free(units, unit, part.items());
            good = mid;
        } catch (const FatalError& e) {
            bad = mid;
            // The reason is replaced along with `bad`, so that the message gives the failure of
            // the shortest start that fails. If no shorter start fails, the last value is at fault
            // and the reason of the first reading stands.
            reason = e.what();
        }
    }
    const ValueName v = value_name(rec, bad);
    std::string msg = record_head(f, r, rec) + dimensions(m) + "): ";
    if (v.name.empty()) {
        msg += cat(reason, "; expected the record to begin after line ", number(before));
    } else {
        msg += cat("value ", number(bad), ", ", v.name, ": ", reason, "; expected ",
                   kind_of(v.type),
                   ". The file is short or damaged, or was written by a run with other "
                   "dimensions");
    }
    fatal(msg);
}

[[noreturn]] void record_runs_on(const Model& m, const UnitFile& f, std::int32_t r, long line,
                                 const Record& rec) {
    fatal(cat(record_head(f, r, rec), dimensions(m), "), line ", number(line),
              ": more values than the record holds, or a '/' that cuts it short; expected the "
              "record's last value to be the last on its line. The file is damaged or was "
              "written by a run with other dimensions"));
}

// After record 12 the file ends; blank lines may follow.
void check_nothing_after(const Model& m, UnitFile& f) {
    std::string line;
    while (f.read_line(line)) {
        // Spaces and tabs count as blank; a line with any other character ends the run.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        fatal(cat("restart file ", f.name(), ", line ", number(f.record_number()),
                  ": values after the last of the ", RESTART_RECORD_COUNT,
                  " records; expected the end of the file after the values that a run of "
                  "these dimensions writes (",
                  dimensions(m),
                  "). The file was written by a run with other dimensions, or is damaged"));
    }
}

// Each record ends with its line: read each again with one value more (the
// probe) and see that the probe stands on a later line. Record r's last
// value stood on last_line[r].
void check_record_ends(Model& m, int unit, const std::array<long, RESTART_RECORD_COUNT + 1>& last_line,
                       RestartLayout layout) {
    UnitFile& f = m.units.get(unit);
    f.rewind();
    Text<24> probe;
    for (std::int32_t r = 1; r <= RESTART_RECORD_COUNT; ++r) {
        Record rec = restart_record(m, r, layout);
        // Copied before the probe is added: the message lists the record's names and its number of
        // values, and the probe would add an empty name and one value too many.
        const Record plain = rec;
        rec.push("", io::ref(probe), {}, 0);
        if (r < RESTART_RECORD_COUNT) {
            // The same values as the first reading, and the first of the
            // next record as the probe: this read cannot fail.
            io::read_free(m.units, unit, rec.items());
            if (f.record_number() <= last_line[static_cast<std::size_t>(r)])
                record_runs_on(m, f, r, last_line[static_cast<std::size_t>(r)], plain);
            f.backspace();  // the probe's line begins the next record
            continue;
        }
        // Nothing but blank lines follows the last record, so the probe
        // finds a value only on the record's own last line; otherwise the
        // read meets the end of the file, which is what is expected here.
        bool more = true;
        // Success and failure are reversed here: a FatalError is the good outcome, and a read that
        // returns means that the probe found a value or that a '/' ended the read.
        try {
            io::read_free(m.units, unit, rec.items());
        } catch (const FatalError&) {
            more = false;
        }
        if (more) record_runs_on(m, f, r, last_line[static_cast<std::size_t>(r)], plain);
    }
}

// A model day cut toward zero to a whole number that a 32-bit integer holds.
std::int32_t whole_day(double jday) {
    if (!(jday == jday)) return 0;
    if (jday >= 2147483647.0) return 2147483647;
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int,
    // and the minus sign is applied after the literal has been given its type.
    if (jday <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(std::trunc(jday));
}

}  // namespace

// Builds the record just to add up its counts; no value of the model is read or changed.
std::int64_t restart_record_values(Model& m, std::int32_t r, RestartLayout layout) {
    return restart_record(m, r, layout).values();
}

// One write_free call per record makes each record begin on a new line, which the reading side
// checks. The unit must be open already and stays open.
void write_restart_records(Model& m, int unit, RestartLayout layout) {
    for (std::int32_t r = 1; r <= RESTART_RECORD_COUNT; ++r) {
        const Record rec = restart_record(m, r, layout);
        io::write_free(m.units, unit, rec.items());
    }
}

namespace {

// The twelve records in the given layout, with every check.
void read_records_in(Model& m, int unit, RestartLayout layout) {
    UnitFile& f = m.units.get(unit);
    // Indexed by record number, so entry 0 is unused.
    std::array<long, RESTART_RECORD_COUNT + 1> last_line{};
    for (std::int32_t r = 1; r <= RESTART_RECORD_COUNT; ++r) {
        const Record rec = restart_record(m, r, layout);
        // Taken before the read, because after a failure the file's position no longer tells where
        // the record began.
        const long before = f.record_number();
        try {
            io::read_free(m.units, unit, rec.items());
        } catch (const FatalError& e) {
            unreadable_record(m.units, m, unit, r, before, rec, e);
        }
        last_line[static_cast<std::size_t>(r)] = f.record_number();
    }
    // This order matters: check_record_ends takes the end of the file right after record 12 as
    // proof that the record is complete, which holds once trailing values have been ruled out.
    check_nothing_after(m, f);
    check_record_ends(m, unit, last_line, layout);
}

// Whether the file on the unit reads whole in the given layout.
bool reads_in(Model& m, int unit, RestartLayout layout) {
    m.units.get(unit).rewind();
    try {
        read_records_in(m, unit, layout);
    } catch (const FatalError&) {
        return false;
    }
    return true;
}

}  // namespace

// Returns normally if the file reads whole in the current layout. Otherwise it throws in each
// case, even when an earlier layout fits, so a caller does not go on with a model that the trial
// reads have overwritten.
void read_restart_records(Model& m, int unit) {
    try {
        read_records_in(m, unit, RestartLayout::Current);
    } catch (const FatalError&) {
        // A file of an earlier version lacks values that a continued run
        // needs to go on as the run that wrote it would have: say so rather
        // than name the first value that would not fit.
        for (const RestartLayout earlier : {RestartLayout::WithDensity, RestartLayout::WithoutDensity}) {
            if (!reads_in(m, unit, earlier)) continue;
            fatal(cat("restart file ", m.units.get(unit).name(),
                      ": written by an earlier version of zv, whose records end ",
                      earlier == RestartLayout::WithoutDensity ? "with STEP_COUNTS in record 12"
                                                               : "with RHO in record 12",
                      "; expected the records of this version, which also carry the warnings "
                      "already given, the active-cell counts and KLOC, ILOC (record 1), where the "
                      "time-varying inputs stand (record 3), the withdrawal-output schedule "
                      "(records 2 and 4), the daily temperature maxima "
                      "(record 4), PERCENT_VOLUME_ERROR (record 5), OPEN_WATER and "
                      "SEASON_FLAG (record 10), the surface cells and the bottom layers and first "
                      "active segments (record 9), SHEAR_SQUARED and the culvert tables and switches (record 11)",
                      earlier == RestartLayout::WithoutDensity ? ", RHO" : "",
                      ", EPIPHYTON, EPI_AREA, SEDIMENT, DERIVED, KFLUX_RATE, REAERATION, the layer depths, "
                      "HORIZ_DIFFUSIVITY_FACE, HORIZ_FLUX, CONC_SOURCE and CONC_SOURCE_B (record 12). Run the first part "
                      "again with this version to write the file"));
        }
        // Throws the failure of the current layout again, with its message about the value at
        // fault. The exceptions of the trial reads were caught and finished inside reads_in, so
        // the first one is the current exception once more.
        throw;
    }
}

// The name is built from the full digits and not from RESTART_DAY_TEXT, which may be cut. Day 364
// gives "rso364.opt". A day of five digits just fits, as in "rso12345.opt", while day 123456 loses
// the last letter and gives "rso123456.op".
void form_restart_out_name(Model& m) {
    // The digits in a cell wide enough for every whole day; the day text
    // keeps the first 8 of them.
    Text<12> digits;
    io::write_internal(digits, "(I0)", {io::val(whole_day(m.run.JDAY))});
    const std::string_view d = digits.trimmed();
    m.run.RESTART_DAY_TEXT.assign(d);

    constexpr std::string_view head = "rso", tail = ".opt";
    // Room for the head, the full 12-character digit cell and the tail, so the loop below cannot
    // run past the end however long the day is.
    std::array<char, head.size() + 12 + tail.size()> name{};
    std::size_t n = 0;
    for (const std::string_view piece : {head, d, tail})
        for (const char c : piece) name[n++] = c;
    m.run.RESTART_OUT_NAME.assign(std::string_view(name.data(), n));  // cut to 12
}

void READ_RESTART_FILE(Model& m) {
    if (!m.run.RESTART_IN) return;
    m.init.WB_VERTICAL_FILE_NEEDED.fill(false);
    m.init.WB_LONGITUDINAL_FILE_NEEDED.fill(false);

    const std::string name = file_name(m.run.RESTART_FILE_NAME.view());
    // Catches an empty or all-blank name before the open, so that the message can point to the
    // control file entry and not to a file that cannot be found.
    if (name.find_first_not_of(' ') == std::string::npos)
        fatal("control file zv_con.npt, R173 (RESTART_FILE_NAME): no file name; expected the "
              "name of the restart file that the continued run (RESTART_IN_WORD \"      ON\", "
              "R113) starts from");
    m.units.open(RESTART_IN_UNIT, name, OpenStatus::Old);
    read_restart_records(m, RESTART_IN_UNIT);
    m.units.close(RESTART_IN_UNIT);
}

// The switch is tested before output_due, because output_due also advances the schedule. The name
// and the holders have to be set before the unit is opened and the records are written.
void WRITE_RESTART_FILE(Model& m) {
    if (!m.opt.RESTART_OUT_ON) return;
    if (!output_due(m, DatedOutput::Restart)) return;
    form_restart_out_name(m);
    // At most 12 characters: the name needs no allocation.
    const std::string name(m.run.RESTART_OUT_NAME.trimmed());
    // The grid as the layer changes left it, and where the inputs stand.
    RunControl& r = m.run;
    const Grid& g = m.grid;
    // std::copy does not check the target, so each holder must have at least as many elements as
    // the grid array it is filled from.
    std::copy(g.BOTTOM_LAYER.begin(), g.BOTTOM_LAYER.end(), r.RESTART_BOTTOM_LAYER.begin());
    std::copy(g.BOTTOM_LAYER_MIN.begin(), g.BOTTOM_LAYER_MIN.end(), r.RESTART_BOTTOM_LAYER_MIN.begin());
    std::copy(g.ONE_LAYER.begin(), g.ONE_LAYER.end(), r.RESTART_ONE_LAYER.begin());
    std::copy(g.CUS.begin(), g.CUS.end(), r.RESTART_CUS.begin());
    std::copy(g.BR_DOWN_HEAD_SEG_CUR.begin(), g.BR_DOWN_HEAD_SEG_CUR.end(), r.RESTART_DOWN_HEAD_SEG.begin());
    r.RESTART_NEXT_INPUT_DAY = r.NEXT_INPUT_DAY;
    const InputSeriesStorage& s = m.inputs;
    // Without allocated input series there are no next days to take, and the holders are written
    // with the values they already have.
    if (s.allocated) {
        r.RESTART_SHELTER_DAY = s.WIND_SHELTER_NEXT_DAY;
        for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) r.RESTART_SERIES_DAY(jw) = s.WB_SERIES_NEXT_DAY(jw);
    }
    m.units.open(RESTART_OUT_UNIT, name, OpenStatus::Unknown);
    write_restart_records(m, RESTART_OUT_UNIT);
    m.units.close(RESTART_OUT_UNIT);
}

}  // namespace zv
