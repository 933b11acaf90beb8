// Advance of the time-varying inputs to the model day.
#include <algorithm>

#include "driver/core/fatal.h"
#include "driver/state/model.h"
#include "inputs/input_series.h"
#include "inputs/input_series_records.h"

namespace zv {

namespace {

using input_series::RecordNeed;
constexpr RecordNeed kLater = RecordNeed::Later;

// While JDAY has reached the day of the record read ahead: the day becomes
// the day in force (where the family keeps one), `take` hands the record
// over and `read` reads the one after it. A not-a-number day is never
// reached.
template <class Take, class Read>
void advance(double jday, double& next_day, double* old_day, Take take, Read read) {
    // The loop ends only because `read` stores a later day in next_day, which is a reference to
    // the series' own field. At JDAY 12.5 with a record for day 10 read ahead and days 11, 12 and
    // 13 next in the file, three records are handed over, the day in force ends as 12 and 13 waits
    // as the next.
    while (jday >= next_day) {
        // Must come before `read`, which overwrites next_day; `take` likewise has to use the
        // read-ahead values before they are replaced.
        if (old_day) *old_day = next_day;
        take();
        read();
    }
}

// The earliest next-record day of the series that take part.
void take_part(double& next_input_day, double next_day) {
    // A not-a-number day fails this comparison and so never becomes the next input day.
    if (next_day < next_input_day) next_input_day = next_day;
}

void copy_listed(View<double, 2> current, View<double, 2>* old,
                 const View<const double, 2>& next, const View<const std::int32_t, 2>& list,
                 std::int32_t count, std::int32_t column) {
    // Only the listed constituents change. With a count of 2 and a list of 3 and 7, rows 3 and 7
    // of the column are copied and the others keep their values.
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::int32_t jc = list(k, column);
        current(jc, column) = next(jc, column);
        if (old) (*old)(jc, column) = next(jc, column);
    }
}

void advance_waterbody(Model& m, std::int32_t jw, double& next_input_day) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    const double jday = m.run.JDAY;
    // Without given radiation SRON is left alone here, since its value does not come from the
    // meteorology record.
    const bool radiation = m.opt.SRO_GIVEN(jw);

    advance(
        jday, s.MET_NEXT_DAY(jw), &s.MET_OLD_DAY(jw),
        [&] {
            // Each value is stored twice because interpolation may overwrite the model's value
            // within the interval, while the _OLD copy has to stay as the starting point of the
            // line to the next record.
            b.TAIR(jw) = s.TAIR_OLD(jw) = s.TAIR_NEXT(jw);
            b.TDEW(jw) = s.TDEW_OLD(jw) = s.TDEW_NEXT(jw);
            b.WIND_SPEED(jw) = s.WIND_SPEED_OLD(jw) = s.WIND_SPEED_NEXT(jw);
            b.PHI(jw) = s.PHI_OLD(jw) = s.PHI_NEXT(jw);
            b.CLOUD(jw) = s.CLOUD_OLD(jw) = s.CLOUD_NEXT(jw);
            if (radiation) b.SRON(jw) = s.SRON_OLD(jw) = s.SRON_NEXT(jw);
        },
        [&] { input_series::read_meteorology_record(m, jw, kLater); });
    // Called after the advance, when the field holds the day of the first record still to come.
    // Calling it earlier would report a day that has already passed.
    take_part(next_input_day, s.MET_NEXT_DAY(jw));

    // No take_part follows for this series, so a time step may run past the day of its record. The
    // record then takes effect at the next call that finds it due.
    if (m.opt.WB_SERIES_ON(jw)) {
        advance(
            jday, s.WB_SERIES_NEXT_DAY(jw), &s.WB_SERIES_OLD_DAY(jw),
            [&] { m.kin.EXT_WATER(jw) = s.WB_SERIES_OLD(jw) = s.WB_SERIES_NEXT(jw); },
            [&] {
                input_series::read_one_value(m, s.WB_SERIES_UNIT(jw), kLater,
                                             s.WB_SERIES_NEXT_DAY(jw), s.WB_SERIES_NEXT(jw));
            });
    }
}

void advance_tributary(Model& m, std::int32_t jt, double& next_input_day) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    const double jday = m.run.JDAY;

    // Flow, temperature and concentrations come from separate files with their own days, so each
    // is advanced by itself and one may pass several records while another passes none.
    advance(
        jday, s.QTR_NEXT_DAY(jt), &s.QTR_OLD_DAY(jt),
        [&] { b.QTR(jt) = s.QTR_OLD(jt) = s.QTR_NEXT(jt); },
        [&] {
            input_series::read_one_value(m, s.QTR_UNIT(jt), kLater, s.QTR_NEXT_DAY(jt),
                                         s.QTR_NEXT(jt));
        });
    take_part(next_input_day, s.QTR_NEXT_DAY(jt));

    advance(
        jday, s.TTR_NEXT_DAY(jt), &s.TTR_OLD_DAY(jt),
        [&] { b.TTR(jt) = s.TTR_OLD(jt) = s.TTR_NEXT(jt); },
        [&] {
            input_series::read_temperature(m, s.TTR_UNIT(jt), kLater, s.TTR_NEXT_DAY(jt),
                                           s.TTR_NEXT(jt));
        });
    take_part(next_input_day, s.TTR_NEXT_DAY(jt));

    if (s.CTR_FILE_ON(jt)) {
        // copy_listed takes the old values by pointer, so that null can stand for a family that
        // keeps none. This local view gives it something to point to.
        View<double, 2> old = s.CTR_OLD;
        advance(
            jday, s.CTR_NEXT_DAY(jt), &s.CTR_OLD_DAY(jt),
            [&] { copy_listed(b.CTR, &old, s.CTR_NEXT, b.CTR_LIST, b.CTR_COUNT(jt), jt); },
            [&] {
                input_series::read_concentrations(m, s.CTR_UNIT(jt), kLater, s.CTR_NEXT_DAY(jt),
                                                  s.CTR_NEXT, b.CTR_LIST, b.CTR_COUNT(jt), jt);
            });
        take_part(next_input_day, s.CTR_NEXT_DAY(jt));
    }
}

// A one-value series of a branch with a value in force and a day in force;
// a temperature series has its values checked as they are read.
void advance_one_value(Model& m, std::int32_t unit, double& next_day, double& old_day,
                       double& next, double& current, double* old, double& next_input_day,
                       bool temperature = false) {
    advance(
        m.run.JDAY, next_day, &old_day,
        [&] {
            // `next` is a reference to the read-ahead field, so this hands over the value that was
            // read before the current day came due; the reader refills the same field afterwards.
            current = next;
            if (old) *old = next;
        },
        [&] {
            if (temperature)
                input_series::read_temperature(m, unit, kLater, next_day, next);
            else
                input_series::read_one_value(m, unit, kLater, next_day, next);
        });
    take_part(next_input_day, next_day);
}

void advance_concentrations(Model& m, std::int32_t unit, double& next_day, double& old_day,
                            View<double, 2> current, View<double, 2>* old,
                            View<double, 2> next, const View<const std::int32_t, 2>& list,
                            std::int32_t count, std::int32_t jb, double& next_input_day) {
    // The column jb is used alike for the list, the read-ahead values and the model's values, so a
    // record read for one branch cannot land in another. The caller checks that the branch has a
    // concentration file.
    advance(
        m.run.JDAY, next_day, &old_day,
        [&] { copy_listed(current, old, next, list, count, jb); },
        [&] {
            input_series::read_concentrations(m, unit, kLater, next_day, next, list, count, jb);
        });
    take_part(next_input_day, next_day);
}

// Head temperature and concentration profiles are handed over for layers
// 2 to NLAYER - 1; the files give layers 2 to the bottom layer of the end
// segment.
void advance_head(Model& m, std::int32_t jb, std::int32_t kb, std::int32_t el_unit,
                  std::int32_t t_unit, std::int32_t c_unit, double& el_next_day,
                  double& el_old_day, double& el_next, double& el_current, double& el_old,
                  double& t_next_day, double& t_old_day, View<double, 2> t_next,
                  View<double, 2> t_current, View<double, 2> t_old,
                  double& c_next_day, double& c_old_day, View<double, 3> c_next,
                  View<double, 3> c_current, View<double, 3> c_old,
                  double& next_input_day) {
    // Layers 1 and NLAYER are left out of the hand-over, so the head profiles in those two rows
    // are never changed here.
    const std::int32_t last_layer = m.dim.NLAYER - 1;
    advance_one_value(m, el_unit, el_next_day, el_old_day, el_next, el_current, &el_old,
                      next_input_day);

    advance(
        m.run.JDAY, t_next_day, &t_old_day,
        [&] {
            for (std::int32_t k = 2; k <= last_layer; ++k)
                t_current(k, jb) = t_old(k, jb) = t_next(k, jb);
        },
        [&] {
            // The reader gets the address of layer 2 and a count, so the layers of one branch must
            // lie next to each other in memory. With kb = 20 it fills 19 values, layers 2 to 20.
            // With kb below 2 the address of layer 2 is not formed and null is passed instead.
            input_series::read_temperatures(m, t_unit, kLater, t_next_day,
                                            kb >= 2 ? &t_next(2, jb) : nullptr, kb - 1);
        });
    take_part(next_input_day, t_next_day);

    // Leaves before the concentration series is touched, so its unit and next day play no part in
    // a run without constituents.
    if (!m.opt.CONSTITUENTS_ON) return;
    const Constituents& c = m.con;
    const InputSeriesStorage& s = m.inputs;
    advance(
        m.run.JDAY, c_next_day, &c_old_day,
        [&] {
            for (std::int32_t j = 1; j <= c.N_ACTIVE; ++j) {
                const std::int32_t jc = c.ACTIVE_INDEX(j);
                // Age constituents are not taken from the record: their current and old boundary
                // values stay as they are.
                if (s.AGE_CONSTITUENT(jc)) continue;
                for (std::int32_t k = 2; k <= last_layer; ++k)
                    c_current(k, jc, jb) = c_old(k, jc, jb) = c_next(k, jc, jb);
            }
        },
        [&] {
            input_series::read_head_concentrations(m, c_unit, kLater, c_next_day, c_next, jb, kb);
        });
    take_part(next_input_day, c_next_day);
}

void advance_branch(Model& m, std::int32_t jw, std::int32_t jb, double& next_input_day) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    const Grid& g = m.grid;
    const double jday = m.run.JDAY;

    // An upstream end fed from inside the model has no inflow series, so its next-day fields must
    // not be looked at.
    if (g.UP_FLOW_BOUNDARY(jb) && !g.UP_INTERNAL_FLOW(jb)) {
        // The file's flow goes to QIN_INPUT and not to QIN. Only the inflow switch in
        // apply_off_switches writes QIN itself here.
        advance_one_value(m, s.QIN_UNIT(jb), s.QIN_NEXT_DAY(jb), s.QIN_OLD_DAY(jb),
                          s.QIN_NEXT(jb), b.QIN_INPUT(jb), &s.QIN_OLD(jb), next_input_day);
        advance_one_value(m, s.TIN_UNIT(jb), s.TIN_NEXT_DAY(jb), s.TIN_OLD_DAY(jb),
                          s.TIN_NEXT(jb), b.TIN_INPUT(jb), &s.TIN_OLD(jb), next_input_day, true);
        if (s.CIN_FILE_ON(jb)) {
            View<double, 2> old = s.CIN_OLD;
            advance_concentrations(m, s.CIN_UNIT(jb), s.CIN_NEXT_DAY(jb), s.CIN_OLD_DAY(jb),
                                   b.CIN_INPUT, &old, s.CIN_NEXT, b.CIN_LIST, b.CIN_COUNT(jb), jb,
                                   next_input_day);
        }
    }

    const std::int32_t nstr = m.elem.BR_STR_COUNT(jb);
    if (g.DOWN_FLOW_BOUNDARY(jb) && nstr >= 1) {
        // One record holds the flows of all structures of the branch, so they share a single day
        // and change together.
        advance(
            jday, s.QSTR_NEXT_DAY(jb), &s.QSTR_OLD_DAY(jb),
            [&] {
                for (std::int32_t js = 1; js <= nstr; ++js)
                    m.elem.QSTR(js, jb) = s.QSTR_OLD(js, jb) = s.QSTR_NEXT(js, jb);
            },
            [&] { input_series::read_structure_record(m, jb, kLater); });
        take_part(next_input_day, s.QSTR_NEXT_DAY(jb));
    }

    if (b.DIST_TRIB_ON(jb)) {
        advance_one_value(m, s.QDTR_UNIT(jb), s.QDTR_NEXT_DAY(jb), s.QDTR_OLD_DAY(jb),
                          s.QDTR_NEXT(jb), b.QDTR(jb), &s.QDTR_OLD(jb), next_input_day);
        advance_one_value(m, s.TDTR_UNIT(jb), s.TDTR_NEXT_DAY(jb), s.TDTR_OLD_DAY(jb),
                          s.TDTR_NEXT(jb), b.TDTR(jb), &s.TDTR_OLD(jb), next_input_day, true);
        if (s.CDT_FILE_ON(jb)) {
            View<double, 2> old = s.CDT_OLD;
            advance_concentrations(m, s.CDT_UNIT(jb), s.CDT_NEXT_DAY(jb), s.CDT_OLD_DAY(jb),
                                   b.CDT, &old, s.CDT_NEXT, b.CDT_LIST, b.CDT_COUNT(jb), jb,
                                   next_input_day);
        }
    }

    if (m.opt.PRECIPITATION_ON(jw)) {
        // Null for the old value, because precipitation is never interpolated and needs no
        // starting point. The same holds for its temperature and concentrations below.
        advance_one_value(m, s.QPR_UNIT(jb), s.QPR_NEXT_DAY(jb), s.QPR_OLD_DAY(jb),
                          s.QPR_NEXT(jb), b.QPR(jb), nullptr, next_input_day);
        advance_one_value(m, s.TPR_UNIT(jb), s.TPR_NEXT_DAY(jb), s.TPR_OLD_DAY(jb),
                          s.TPR_NEXT(jb), b.TPR(jb), nullptr, next_input_day, true);
        if (s.CPR_FILE_ON(jb))
            advance_concentrations(m, s.CPR_UNIT(jb), s.CPR_NEXT_DAY(jb), s.CPR_OLD_DAY(jb),
                                   b.CPR, nullptr, s.CPR_NEXT, b.CPR_LIST, b.CPR_COUNT(jb), jb,
                                   next_input_day);
    }

    // The bottom layer comes from the segment at the end where the head acts, the first segment
    // here and the last one below. A branch with external heads at both ends passes through both
    // calls.
    if (g.UP_HEAD_EXTERNAL(jb))
        advance_head(m, jb, g.BOTTOM_LAYER(g.BR_FIRST_SEG(jb)), s.ELUH_UNIT(jb), s.TUH_UNIT(jb),
                     s.CUH_UNIT(jb), s.ELUH_NEXT_DAY(jb), s.ELUH_OLD_DAY(jb), s.ELUH_NEXT(jb),
                     b.ELUH(jb), s.ELUH_OLD(jb), s.TUH_NEXT_DAY(jb), s.TUH_OLD_DAY(jb), s.TUH_NEXT,
                     b.TUH, s.TUH_OLD, s.CUH_NEXT_DAY(jb), s.CUH_OLD_DAY(jb), s.CUH_NEXT, b.CUH,
                     s.CUH_OLD, next_input_day);
    if (g.DOWN_HEAD_EXTERNAL(jb))
        advance_head(m, jb, g.BOTTOM_LAYER(g.BR_LAST_SEG(jb)), s.ELDH_UNIT(jb), s.TDH_UNIT(jb),
                     s.CDH_UNIT(jb), s.ELDH_NEXT_DAY(jb), s.ELDH_OLD_DAY(jb), s.ELDH_NEXT(jb),
                     b.ELDH(jb), s.ELDH_OLD(jb), s.TDH_NEXT_DAY(jb), s.TDH_OLD_DAY(jb), s.TDH_NEXT,
                     b.TDH, s.TDH_OLD, s.CDH_NEXT_DAY(jb), s.CDH_OLD_DAY(jb), s.CDH_NEXT, b.CDH,
                     s.CDH_OLD, next_input_day);
}

// The waterbody of a branch: the first whose branch range holds it (0 for
// none).
std::int32_t waterbody_of_branch(const Model& m, std::int32_t jb) {
    // With branch ranges 1..3 and 4..5, branch 4 gives waterbody 2. Callers must test for 0 before
    // using the result as an index.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        if (jb >= m.grid.WB_FIRST_BRANCH(jw) && jb <= m.grid.WB_LAST_BRANCH(jw)) return jw;
    return 0;
}

// The "     OFF" words zero whole groups of inputs after every advance, the
// read-ahead values too, so that the interpolation gives zero as well. The
// inflow switch of a waterbody acts on the inflows, tributaries and
// withdrawals of that waterbody only.
void apply_off_switches(Model& m) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    const Options& o = m.opt;
    const Grid& g = m.grid;

    // Own indices in both loops, not the branch sweep: the inputs leave the current indices alone.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        if (!o.INFLOW_OFF(jw)) continue;
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
            // Both the file value and the flow in use are cleared. The read-ahead value needs
            // clearing after each advance, since every record read brings a new one from the file.
            // Temperatures and concentrations are left alone, as the switch removes only flow.
            b.QIN(jb) = b.QIN_INPUT(jb) = s.QIN_OLD(jb) = s.QIN_NEXT(jb) = 0.0;
            b.QDTR(jb) = s.QDTR_OLD(jb) = s.QDTR_NEXT(jb) = 0.0;
            b.QPR(jb) = s.QPR_NEXT(jb) = 0.0;
        }
    }
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        if (!o.OUTFLOW_OFF(jw)) continue;
        // Runs over all structure columns and not just those of the branch, so no count has to be
        // looked up.
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
            for (std::int32_t js = 1; js <= m.dim.NSTRUCTURE; ++js)
                m.elem.QSTR(js, jb) = s.QSTR_OLD(js, jb) = s.QSTR_NEXT(js, jb) = 0.0;
    }
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        if (o.WIND_OFF(jw)) b.WIND_SPEED(jw) = s.WIND_SPEED_OLD(jw) = s.WIND_SPEED_NEXT(jw) = 0.0;
    // Radiation is cleared only where it was given as input; a waterbody without that series is
    // not touched by this switch.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        if (o.SRO_GIVEN(jw) && o.HEAT_EXCHANGE_OFF(jw))
            b.SRON(jw) = s.SRON_OLD(jw) = s.SRON_NEXT(jw) = 0.0;

    bool any_inflow_off = false;
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) any_inflow_off |= o.INFLOW_OFF(jw);
    // Skips the waterbody lookups when no inflow switch is on. Only the tributary and withdrawal
    // loops may follow, since a switch added after this return would be passed over in such runs.
    if (!any_inflow_off) return;
    for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt) {
        // The switch belongs to a waterbody but a tributary knows only its branch, hence the
        // lookup. The test jw > 0 keeps INFLOW_OFF from being read at index 0.
        const std::int32_t jw = waterbody_of_branch(m, b.TRIB_BRANCH(jt));
        if (jw > 0 && o.INFLOW_OFF(jw)) b.QTR(jt) = s.QTR_OLD(jt) = s.QTR_NEXT(jt) = 0.0;
    }
    for (std::int32_t j = 1; j <= m.dim.NWITHDRAWAL; ++j) {
        const std::int32_t jw = waterbody_of_branch(m, b.WD_BRANCH(j));
        if (jw > 0 && o.INFLOW_OFF(jw)) b.QWD(j) = s.QWD_OLD(j) = s.QWD_NEXT(j) = 0.0;
    }
}

}  // namespace

void ADVANCE_INPUT_SERIES(Model& m, double& NEXT_INPUT_DAY) {
    InputSeriesStorage& s = m.inputs;
    if (!s.allocated)
        fatal("internal error: the time-varying inputs are advanced before they were opened");
    Boundaries& b = m.bnd;
    const double jday = m.run.JDAY;
    // The value passed in is dropped and the minimum built afresh on each call, otherwise an
    // earlier day already reached would remain the smallest.
    NEXT_INPUT_DAY = input_series::kNoFurtherRecord;

    // Sheltering keeps no day in force, as it is never interpolated, and does not call take_part,
    // so it cannot shorten a time step.
    advance(
        jday, s.WIND_SHELTER_NEXT_DAY, nullptr,
        [&] {
            std::copy(s.WIND_SHELTER_NEXT.begin(), s.WIND_SHELTER_NEXT.end(),
                      b.WIND_SHELTER.begin());
        },
        [&] { input_series::read_wind_shelter_record(m, kLater); });

    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) advance_waterbody(m, jw, NEXT_INPUT_DAY);

    // All withdrawals share one record and one next day. Without withdrawals the day must stay out
    // of the minimum.
    if (m.dim.NWITHDRAWAL >= 1) {
        advance(
            jday, s.QWD_NEXT_DAY, &s.QWD_OLD_DAY,
            [&] {
                for (std::int32_t j = 1; j <= m.dim.NWITHDRAWAL; ++j)
                    b.QWD(j) = s.QWD_OLD(j) = s.QWD_NEXT(j);
            },
            [&] { input_series::read_withdrawal_record(m, kLater); });
        take_part(NEXT_INPUT_DAY, s.QWD_NEXT_DAY);
    }

    // With the switch off the tributary series are neither advanced nor counted in the step
    // control, even when NTRIBUTARY is above zero.
    if (m.opt.TRIBUTARIES_ON)
        for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt)
            advance_tributary(m, jt, NEXT_INPUT_DAY);

    // Own indices, not the branch sweep: the inputs leave the current indices alone.
    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw)
        for (std::int32_t jb = m.grid.WB_FIRST_BRANCH(jw); jb <= m.grid.WB_LAST_BRANCH(jw); ++jb)
            advance_branch(m, jw, jb, NEXT_INPUT_DAY);

    if (m.opt.GATE_SERIES_ON) {
        // The gate record is handed over by its own routine and not by plain copies. Its next day
        // does take part in the step control, so gate changes can be met on their day.
        advance(
            jday, s.GATE_NEXT_DAY, nullptr, [&] { input_series::hand_over_gate_record(m); },
            [&] { input_series::read_gate_record(m, kLater); });
        take_part(NEXT_INPUT_DAY, s.GATE_NEXT_DAY);
    }

    // Has to come last: the advances above write file values into the current, old and read-ahead
    // fields, and would undo the zeros if they ran afterwards.
    apply_off_switches(m);
}

}  // namespace zv
