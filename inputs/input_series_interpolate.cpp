// Interpolation of the time-varying inputs to the model day.
#include <algorithm>
#include <cmath>

#include "driver/state/model.h"
#include "inputs/input_series.h"

namespace zv {

namespace {

// r = (next day - JDAY) / (next day - old day): 1 on the day in force,
// falling to 0 at the day read ahead (below 0 past it, for the series that
// the step control does not wait for). Two records of the same day give the
// record in force. Before the day of a file's first record (a file that
// begins after the run does) the first record holds: r is at most 1, so
// that the first two records are never extrapolated backwards, which could
// give a wind speed or a flow of the wrong sign.
double ratio(double next_day, double old_day, double jday) {
    const double span = next_day - old_day;
    return span != 0.0 ? std::min(1.0, (next_day - jday) / span) : 1.0;
}

double between(double r, double old, double next) { return r * old + (1.0 - r) * next; }

// Wind direction in radians, interpolated the short way round: when the two
// directions lie more than half a turn apart, the direction read ahead is
// moved by a whole turn towards the one in force. The result is not brought
// back into 0..2 pi.
double direction_between(double r, double old, double next) {
    if (std::abs(old - next) > PI) next += next < old ? 2.0 * PI : -2.0 * PI;
    return between(r, old, next);
}

// Only the constituents that the file gives (none when it is not read).
void interpolate_listed(double r, View<double, 2> current, const View<const double, 2>& old,
                        const View<const double, 2>& next,
                        const View<const std::int32_t, 2>& list,
                        std::int32_t count, std::int32_t column) {
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::int32_t jc = list(k, column);
        current(jc, column) = between(r, old(jc, column), next(jc, column));
    }
}

// An external head: elevation, then layer by layer temperature and the
// concentrations of the active constituents.
void interpolate_head(Model& m, std::int32_t jb, double jday, double el_next_day,
                      double el_old_day, double& el, double el_old, double el_next,
                      double t_next_day, double t_old_day, View<double, 2> t,
                      const View<const double, 2>& t_old, const View<const double, 2>& t_next,
                      double c_next_day, double c_old_day, View<double, 3> c,
                      const View<const double, 3>& c_old, const View<const double, 3>& c_next) {
    InputSeriesStorage& s = m.inputs;
    const Constituents& con = m.con;
    if (m.opt.CONSTITUENTS_ON) s.CONC_RATIO = ratio(c_next_day, c_old_day, jday);
    el = between(ratio(el_next_day, el_old_day, jday), el_old, el_next);
    const double rt = ratio(t_next_day, t_old_day, jday);
    for (std::int32_t k = 2; k <= m.dim.NLAYER - 1; ++k) {
        t(k, jb) = between(rt, t_old(k, jb), t_next(k, jb));
        for (std::int32_t j = 1; j <= con.N_ACTIVE; ++j) {
            const std::int32_t jc = con.ACTIVE_INDEX(j);
            if (s.AGE_CONSTITUENT(jc)) continue;  // takes no value from the series
            c(k, jc, jb) = between(s.CONC_RATIO, c_old(k, jc, jb), c_next(k, jc, jb));
        }
    }
}

void interpolate_branch(Model& m, std::int32_t jb, double jday) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    const Grid& g = m.grid;

    if (g.UP_FLOW_BOUNDARY(jb) && !g.UP_INTERNAL_FLOW(jb) && b.INFLOW_INTERPOLATION_ON(jb)) {
        if (s.CIN_FILE_ON(jb)) s.CONC_RATIO = ratio(s.CIN_NEXT_DAY(jb), s.CIN_OLD_DAY(jb), jday);
        b.QIN_INPUT(jb) = between(ratio(s.QIN_NEXT_DAY(jb), s.QIN_OLD_DAY(jb), jday),
                                  s.QIN_OLD(jb), s.QIN_NEXT(jb));
        b.TIN_INPUT(jb) = between(ratio(s.TIN_NEXT_DAY(jb), s.TIN_OLD_DAY(jb), jday),
                                  s.TIN_OLD(jb), s.TIN_NEXT(jb));
        interpolate_listed(s.CONC_RATIO, b.CIN_INPUT, s.CIN_OLD, s.CIN_NEXT, b.CIN_LIST,
                           s.CIN_FILE_ON(jb) ? b.CIN_COUNT(jb) : 0, jb);
    }

    if (g.DOWN_FLOW_BOUNDARY(jb)) {
        const double r = ratio(s.QSTR_NEXT_DAY(jb), s.QSTR_OLD_DAY(jb), jday);
        for (std::int32_t js = 1; js <= m.elem.BR_STR_COUNT(jb); ++js)
            if (m.elem.STR_INTERPOLATION_ON(js, jb))
                m.elem.QSTR(js, jb) = between(r, s.QSTR_OLD(js, jb), s.QSTR_NEXT(js, jb));
    }

    if (b.DIST_TRIB_ON(jb) && b.DIST_TRIB_INTERPOLATION_ON(jb)) {
        if (s.CDT_FILE_ON(jb)) s.CONC_RATIO = ratio(s.CDT_NEXT_DAY(jb), s.CDT_OLD_DAY(jb), jday);
        b.QDTR(jb) = between(ratio(s.QDTR_NEXT_DAY(jb), s.QDTR_OLD_DAY(jb), jday),
                             s.QDTR_OLD(jb), s.QDTR_NEXT(jb));
        b.TDTR(jb) = between(ratio(s.TDTR_NEXT_DAY(jb), s.TDTR_OLD_DAY(jb), jday),
                             s.TDTR_OLD(jb), s.TDTR_NEXT(jb));
        interpolate_listed(s.CONC_RATIO, b.CDT, s.CDT_OLD, s.CDT_NEXT, b.CDT_LIST,
                           s.CDT_FILE_ON(jb) ? b.CDT_COUNT(jb) : 0, jb);
    }

    if (g.UP_HEAD_EXTERNAL(jb) && b.HEAD_INTERPOLATION_ON(jb))
        interpolate_head(m, jb, jday, s.ELUH_NEXT_DAY(jb), s.ELUH_OLD_DAY(jb), b.ELUH(jb),
                         s.ELUH_OLD(jb), s.ELUH_NEXT(jb), s.TUH_NEXT_DAY(jb), s.TUH_OLD_DAY(jb),
                         b.TUH, s.TUH_OLD, s.TUH_NEXT, s.CUH_NEXT_DAY(jb), s.CUH_OLD_DAY(jb), b.CUH,
                         s.CUH_OLD, s.CUH_NEXT);
    if (g.DOWN_HEAD_EXTERNAL(jb) && b.HEAD_INTERPOLATION_ON(jb))
        interpolate_head(m, jb, jday, s.ELDH_NEXT_DAY(jb), s.ELDH_OLD_DAY(jb), b.ELDH(jb),
                         s.ELDH_OLD(jb), s.ELDH_NEXT(jb), s.TDH_NEXT_DAY(jb), s.TDH_OLD_DAY(jb),
                         b.TDH, s.TDH_OLD, s.TDH_NEXT, s.CDH_NEXT_DAY(jb), s.CDH_OLD_DAY(jb), b.CDH,
                         s.CDH_OLD, s.CDH_NEXT);
}

}  // namespace

void INTERPOLATE_INPUT_SERIES(Model& m) {
    InputSeriesStorage& s = m.inputs;
    Boundaries& b = m.bnd;
    const Options& o = m.opt;
    const double jday = m.run.JDAY;

    for (std::int32_t jw = 1; jw <= m.dim.NWBODY; ++jw) {
        if (o.MET_INTERPOLATION_ON(jw)) {
            const double r = ratio(s.MET_NEXT_DAY(jw), s.MET_OLD_DAY(jw), jday);
            b.TDEW(jw) = between(r, s.TDEW_OLD(jw), s.TDEW_NEXT(jw));
            b.WIND_SPEED(jw) = between(r, s.WIND_SPEED_OLD(jw), s.WIND_SPEED_NEXT(jw));
            b.PHI(jw) = direction_between(r, s.PHI_OLD(jw), s.PHI_NEXT(jw));
            b.TAIR(jw) = between(r, s.TAIR_OLD(jw), s.TAIR_NEXT(jw));
            b.CLOUD(jw) = between(r, s.CLOUD_OLD(jw), s.CLOUD_NEXT(jw));
            if (o.SRO_GIVEN(jw)) b.SRON(jw) = between(r, s.SRON_OLD(jw), s.SRON_NEXT(jw));
        }
        // Without its file the coefficient keeps its control-file value.
        if (o.WB_SERIES_INTERPOLATION_ON(jw) && o.WB_SERIES_ON(jw))
            m.kin.EXT_WATER(jw) =
                between(ratio(s.WB_SERIES_NEXT_DAY(jw), s.WB_SERIES_OLD_DAY(jw), jday),
                        s.WB_SERIES_OLD(jw), s.WB_SERIES_NEXT(jw));
    }

    if (m.dim.NWITHDRAWAL >= 1) {
        const double r = ratio(s.QWD_NEXT_DAY, s.QWD_OLD_DAY, jday);
        for (std::int32_t j = 1; j <= m.dim.NWITHDRAWAL; ++j)
            if (b.WD_INTERPOLATION_ON(j)) b.QWD(j) = between(r, s.QWD_OLD(j), s.QWD_NEXT(j));
    }

    for (std::int32_t jt = 1; jt <= m.dim.NTRIBUTARY; ++jt) {
        if (!b.TR_INTERPOLATION_ON(jt)) continue;
        if (s.CTR_FILE_ON(jt)) s.CONC_RATIO = ratio(s.CTR_NEXT_DAY(jt), s.CTR_OLD_DAY(jt), jday);
        b.QTR(jt) = between(ratio(s.QTR_NEXT_DAY(jt), s.QTR_OLD_DAY(jt), jday), s.QTR_OLD(jt),
                            s.QTR_NEXT(jt));
        b.TTR(jt) = between(ratio(s.TTR_NEXT_DAY(jt), s.TTR_OLD_DAY(jt), jday), s.TTR_OLD(jt),
                            s.TTR_NEXT(jt));
        interpolate_listed(s.CONC_RATIO, b.CTR, s.CTR_OLD, s.CTR_NEXT, b.CTR_LIST,
                           s.CTR_FILE_ON(jt) ? b.CTR_COUNT(jt) : 0, jt);
    }

    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb) interpolate_branch(m, jb, jday);
}

}  // namespace zv
