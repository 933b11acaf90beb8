/*
 * Compares two models bit by bit and returns one line of text for each array or scalar that
 * differs. Everything compared is first reduced to an ArrayStorage: a name, a pointer to raw
 * bytes, an element size, a count and a flag for double. The model's own array visitor supplies
 * the first part of the list and a hand-written list of carried values the rest. Both models are
 * listed by the same code, and the two lists are then paired by position, so the order of entries
 * matters. The entries point into the models and copy no data, so both models must stay alive and
 * unchanged during the comparison.
 */
#include "model_state_diff.h"

#include <cstring>
#include <iterator>
#include <string>
#include <sstream>

#include "driver/state/model.h"
#include "driver/state/storage.h"

namespace zv::test {
namespace {

// Overload resolution prefers this form for an Array because it is more specialized than the plain
// one below. An unallocated array is given a count of 0, so two unallocated arrays compare equal,
// while one against a filled array is reported as having other extents.
template <class T, int R>
ArrayStorage storage_of(const char* name, Array<T, R>& a) {
    return ArrayStorage{name, reinterpret_cast<const unsigned char*>(a.data()), sizeof(T),
                        a.allocated() ? a.size() : 0, std::is_same_v<T, double>};
}
// Takes whatever is not an Array as a single element of its full size. The comparison sees only
// the object's own bytes, so a type that holds a pointer would be compared by address and not by
// content.
template <class T>
ArrayStorage storage_of(const char* name, T& x) {
    return ArrayStorage{name, reinterpret_cast<const unsigned char*>(&x), sizeof(T), 1,
                        std::is_same_v<T, double>};
}

// The arrays of the services and the scalars carried from step to step, in
// a fixed order.
std::vector<ArrayStorage> carried_values(Model& m) {
    std::vector<ArrayStorage> v;
    // The generic lambda lets the type of each member pick the overload of storage_of. A new
    // carried value needs just one more line here, and both models then list it at the same
    // position.
    const auto add = [&](const char* name, auto& x) { v.push_back(storage_of(name, x)); };
    RunControl& r = m.run;
    add("NEXT_WHOLE_DAY", r.NEXT_WHOLE_DAY);
    add("SEASON_FLAG", r.SEASON_FLAG);
    add("NEXT_INPUT_DAY", r.NEXT_INPUT_DAY);
    add("DLT_DATE_INDEX", r.DLT_DATE_INDEX);
    add("DLT_TAKEN", r.DLT_TAKEN);
    add("STEP_USED", r.STEP_USED);
    add("STEP_LIMIT", r.STEP_LIMIT);
    add("MINDLT", r.MINDLT);
    add("JDMIN", r.JDMIN);
    add("KLOC", r.KLOC);
    add("ILOC", r.ILOC);
    add("KMIN", r.KMIN);
    add("IMIN", r.IMIN);
    add("KLIM", r.KLIM);
    add("ILIM", r.ILIM);
    add("STEP_COUNTS_MAX", r.STEP_COUNTS_MAX);
    add("KINETICS_DUE", r.KINETICS_DUE);
    add("JDAY", r.JDAY);
    add("DLT", r.DLT);
    add("DLTAV", r.DLTAV);
    add("ELAPSED_SEC", r.ELAPSED_SEC);
    add("ELTMJD", r.ELTMJD);
    add("NIT", r.NIT);
    add("NV", r.NV);
    add("VOLUME_WARNING_PENDING", r.VOLUME_WARNING_PENDING);
    add("LAYER2_WARNING_GIVEN", r.LAYER2_WARNING_GIVEN);
    CalendarState& c = m.cal;
    add("DAY_COUNT", c.DAY_COUNT);
    add("CALENDAR_YEAR", c.CALENDAR_YEAR);
    add("LEAP_YEAR", c.LEAP_YEAR);
    add("GDAY", c.GDAY);
    add("MONTH_NUMBER", c.MONTH_NUMBER);
    add("DAYS_IN_MONTH", c.DAYS_IN_MONTH);
    Grid& g = m.grid;
    add("ACTIVE_CELL_COUNT", g.ACTIVE_CELL_COUNT);
    add("MIN_ACTIVE_CELLS", g.MIN_ACTIVE_CELLS);
    add("MAX_ACTIVE_CELLS", g.MAX_ACTIVE_CELLS);
    add("LOWEST_SURFACE_BRANCH", g.LOWEST_SURFACE_BRANCH);
    add("DEEPEST_BOTTOM", g.DEEPEST_BOTTOM);
    add("EQUATION_OF_TIME", m.heat.EQUATION_OF_TIME);
    add("ICE_IN_ANY_WB", m.heat.ICE_IN_ANY_WB);
    add("PRESSURE_FACTOR", m.con.PRESSURE_FACTOR);
    Outputs& o = m.out;
    add("TIME_SERIES_NEXT", o.TIME_SERIES_NEXT);
    add("TIME_SERIES_INDEX", o.TIME_SERIES_INDEX);
    add("WITHDRAWAL_OUT_NEXT", o.WITHDRAWAL_OUT_NEXT);
    add("WITHDRAWAL_OUT_INDEX", o.WITHDRAWAL_OUT_INDEX);
    add("RESTART_OUT_NEXT", o.RESTART_OUT_NEXT);
    add("RESTART_OUT_INDEX", o.RESTART_OUT_INDEX);
    add("FLUX_PAGE_NEW", o.FLUX_PAGE_NEW);
    add("FLUX_LINE_COUNT", o.FLUX_LINE_COUNT);
    add("DAY_STAMP", o.DAY_STAMP);
    KineticsStorage& k = m.kinetics;
    add("NH4_PREFERENCE", k.NH4_PREFERENCE);
    add("NO3_PREFERENCE", k.NO3_PREFERENCE);
    add("DO_SAT", k.DO_SAT);
    add("IONIC_STRENGTH", k.IONIC_STRENGTH);
    HeatExchangeState& x = m.heat_exchange;
    add("HORIZON_ANGLE", x.HORIZON_ANGLE);
    add("SHADE_BANK", x.SHADE_BANK);
    add("WIND_FN_FACTOR", x.WIND_FN_FACTOR);
    CulvertArrays& cu = m.culvert;
    add("CULVERT_DRY", cu.CULVERT_DRY);
    add("CULVERT_FIRST", cu.CULVERT_FIRST);
    add("CULVERT_MAX_SPEED", cu.CULVERT_MAX_SPEED);
    add("CULVERT_DRY_SAVED", cu.CULVERT_DRY_SAVED);
    add("CULVERT_FIRST_SAVED", cu.CULVERT_FIRST_SAVED);
    add("CULVERT_MAX_SPEED_SAVED", cu.CULVERT_MAX_SPEED_SAVED);
    add("CULVERT_WARN_OPEN_DUE", m.culvert_solver.CULVERT_WARN_OPEN_DUE);
    add("CULVERT_WARN_OPEN_DUE_SAVED", m.culvert_solver.CULVERT_WARN_OPEN_DUE_SAVED);
    // The reported names of these two carry a prefix that the members lack.
    add("CULVERT_DEPTH", m.culvert_solver.DEPTH);
    add("CULVERT_VELOCITY", m.culvert_solver.VELOCITY);
    HeadInterfaceStorage& h = m.head_interface;
    add("UP_HEAD_LINKED_FLOW", h.UP_HEAD_LINKED_FLOW);
    add("DOWN_HEAD_LINKED_FLOW", h.DOWN_HEAD_LINKED_FLOW);
    add("HEAD_LINKED_LOAD", h.HEAD_LINKED_LOAD);
    add("UP_HEAD_WALK_SURFACE", h.UP_HEAD_WALK_SURFACE);
    add("DOWN_HEAD_WALK_SURFACE", h.DOWN_HEAD_WALK_SURFACE);
    InputSeriesStorage& in = m.inputs;
    add("WIND_SHELTER_NEXT_DAY", in.WIND_SHELTER_NEXT_DAY);
    add("WIND_SHELTER_NEXT", in.WIND_SHELTER_NEXT);
    // A braced list of pointers needs one common type, hence a separate loop for each array type.
    // All entries of a loop share one name, so a report line tells the group but not which array
    // of it differs.
    for (auto* a : {&in.MET_OLD_DAY, &in.MET_NEXT_DAY, &in.TAIR_OLD, &in.TDEW_OLD, &in.WIND_SPEED_OLD,
                    &in.PHI_OLD, &in.CLOUD_OLD, &in.SRON_OLD, &in.TAIR_NEXT, &in.TDEW_NEXT,
                    &in.WIND_SPEED_NEXT, &in.PHI_NEXT, &in.CLOUD_NEXT, &in.SRON_NEXT,
                    &in.QIN_OLD_DAY, &in.TIN_OLD_DAY, &in.CIN_OLD_DAY, &in.QIN_NEXT_DAY,
                    &in.TIN_NEXT_DAY, &in.CIN_NEXT_DAY, &in.QIN_OLD, &in.TIN_OLD, &in.QIN_NEXT,
                    &in.TIN_NEXT, &in.QSTR_OLD_DAY, &in.QSTR_NEXT_DAY, &in.QTR_OLD, &in.QTR_NEXT,
                    &in.TTR_OLD, &in.TTR_NEXT})
        add("input series value", *a);
    for (auto* a : {&in.CIN_OLD, &in.CIN_NEXT, &in.QSTR_OLD, &in.QSTR_NEXT, &in.CTR_OLD, &in.CTR_NEXT})
        add("input series values", *a);
    add("GATE_NEXT_DAY", in.GATE_NEXT_DAY);
    add("GATE_NEXT", in.GATE_NEXT);
    return v;
}

// The slices of the hydrodynamic-quantity block, each under the name of
// its view.
constexpr const char* kHydroSlices[] = {"STEP_COUNTS",          "U",
                                        "W",                    "T_HEAT",
                                        "RHO",                  "EDDY_VISCOSITY",
                                        "SHEAR_SQUARED",        "SHEAR_TERM",
                                        "FRICTION_TERM",        "HORIZ_ADVECTION_TERM",
                                        "HORIZ_DIFFUSION_TERM", "PRESSURE_GRADIENT_TERM",
                                        "VERT_ADVECTION_TERM",  "PRESSURE_GRADIENT_NEW",
                                        "SLOPE_TERM"};

std::vector<ArrayStorage> all_values(Model& m) {
    std::vector<ArrayStorage> v;
    visit_model_arrays(m, [&](const ArrayStorage& a) {
        // The name is turned into a std::string so that the text is compared and not the pointer.
        // A block whose count is not a multiple of the 15 slice names is kept whole.
        if (std::string(a.name) != "HYDRO_QUANTITY" || a.count % std::size(kHydroSlices) != 0) {
            v.push_back(a);
            return;
        }
        // The slices lie one after another in storage. With 300 elements, per is 20, and "U",
        // slice 1, covers elements 20 to 39 counted from zero. The order of the names must
        // therefore follow the order in the block.
        const std::size_t per = a.count / std::size(kHydroSlices);
        for (std::size_t q = 0; q < std::size(kHydroSlices); ++q)
            v.push_back(ArrayStorage{kHydroSlices[q], a.data + q * per * a.element_size, a.element_size, per, a.real});
    });
    for (const ArrayStorage& a : carried_values(m)) v.push_back(a);
    return v;
}

}  // namespace

std::vector<std::string> state_differences(Model& a, Model& b) {
    const std::vector<ArrayStorage> x = all_values(a), y = all_values(b);
    std::vector<std::string> out;
    // Pairing by position makes sense only for lists of equal length, so nothing further is
    // compared here.
    if (x.size() != y.size()) {
        out.push_back("the models hold different sets of arrays");
        return out;
    }
    for (std::size_t j = 0; j < x.size(); ++j) {
        const ArrayStorage& p = x[j];
        const ArrayStorage& q = y[j];
        // Equal counts and sizes keep the loop below within both buffers. Only the total count is
        // checked: a 2 by 3 array passes against a 3 by 2 one.
        if (p.count != q.count || p.element_size != q.element_size) {
            out.push_back(std::string(p.name) + ": other extents");
            continue;
        }
        std::size_t first = 0, differing = 0;
        for (std::size_t e = 0; e < p.count; ++e) {
            // Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while two NaNs with the
            // same bits are equal.
            if (std::memcmp(p.data + e * p.element_size, q.data + e * q.element_size, p.element_size) == 0)
                continue;
            // The old count is tested before it is raised, so first is set at the first mismatch
            // only.
            if (differing++ == 0) first = e;
        }
        if (differing == 0) continue;
        std::ostringstream s;
        // Seventeen significant digits are enough to tell any two distinct finite doubles apart in
        // print.
        s.precision(17);
        // The position is counted from 1 in storage order, not given as indices. If elements 4 and
        // 9 of 20, counted from zero, differ, the line reads "2 of 20 differ, first element 5".
        s << p.name << ": " << differing << " of " << p.count << " differ, first element " << first + 1;
        // The values are copied out with memcpy because the bytes may not be read through a double
        // pointer without knowing what object lies there. Elements that are neither real nor 4 or
        // 1 bytes in size are reported without values.
        if (p.real) {
            double u = 0.0, w = 0.0;
            std::memcpy(&u, p.data + first * 8, 8);
            std::memcpy(&w, q.data + first * 8, 8);
            s << ": " << u << " against " << w;
        } else if (p.element_size == 4) {
            std::int32_t u = 0, w = 0;
            std::memcpy(&u, p.data + first * 4, 4);
            std::memcpy(&w, q.data + first * 4, 4);
            s << ": " << u << " against " << w;
        } else if (p.element_size == 1) {
            // Without the cast to int, the stream would print the byte as a character.
            s << ": " << int(p.data[first]) << " against " << int(q.data[first]);
        }
        out.push_back(s.str());
    }
    // An empty result means that every listed value has the same bits in both models.
    return out;
}

}  // namespace zv::test
