#include "driver/outputs/output_schedules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "driver/core/fatal.h"
#include "driver/core/file_units.h"
#include "driver/core/message_text.h"
#include "driver/state/model.h"

namespace zv {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Where the pieces of a per-waterbody schedule live.
struct WaterbodySchedule {
    const char* index_name;
    Array<bool, 1> Options::*on;
    Array<std::int32_t, 1> Outputs::*count;
    Array<double, 2> Outputs::*dates;
    Array<double, 2> Outputs::*freq;
    Array<double, 1> Outputs::*next;
    Array<std::int32_t, 1> Outputs::*idx;
};

constexpr std::array<WaterbodySchedule, 7> kWaterbodySchedules = {{
    {"SNAPSHOT_INDEX", &Options::SNAPSHOT_ON, &Outputs::SNAPSHOT_DATE_COUNT,
     &Outputs::SNAPSHOT_DATES, &Outputs::SNAPSHOT_FREQ, &Outputs::SNAPSHOT_NEXT,
     &Outputs::SNAPSHOT_INDEX},
    {"SCREEN_INDEX", &Options::SCREEN_ON, &Outputs::SCREEN_DATE_COUNT, &Outputs::SCREEN_DATES,
     &Outputs::SCREEN_FREQ, &Outputs::SCREEN_NEXT, &Outputs::SCREEN_INDEX},
    {"PROFILE_INDEX", &Options::PROFILE_ON, &Outputs::PROFILE_DATE_COUNT,
     &Outputs::PROFILE_DATES, &Outputs::PROFILE_FREQ, &Outputs::PROFILE_NEXT,
     &Outputs::PROFILE_INDEX},
    {"SPREADSHEET_INDEX", &Options::SPREADSHEET_ON, &Outputs::SPREADSHEET_DATE_COUNT,
     &Outputs::SPREADSHEET_DATES, &Outputs::SPREADSHEET_FREQ, &Outputs::SPREADSHEET_NEXT,
     &Outputs::SPREADSHEET_INDEX},
    {"VECTOR_INDEX", &Options::VECTOR_ON, &Outputs::VECTOR_DATE_COUNT, &Outputs::VECTOR_DATES,
     &Outputs::VECTOR_FREQ, &Outputs::VECTOR_NEXT, &Outputs::VECTOR_INDEX},
    {"CONTOUR_INDEX", &Options::CONTOUR_ON, &Outputs::CONTOUR_DATE_COUNT,
     &Outputs::CONTOUR_DATES, &Outputs::CONTOUR_FREQ, &Outputs::CONTOUR_NEXT,
     &Outputs::CONTOUR_INDEX},
    {"FLUX_INDEX", &Options::FLUX_ON, &Outputs::FLUX_DATE_COUNT, &Outputs::FLUX_DATES,
     &Outputs::FLUX_FREQ, &Outputs::FLUX_NEXT, &Outputs::FLUX_INDEX},
}};

// The seven per-waterbody outputs come first, in the order of the table.
static_assert(static_cast<int>(DatedOutput::Snapshot) == 0 &&
              static_cast<int>(DatedOutput::Flux) == 6);

// Where the pieces of a run-wide schedule live.
struct RunSchedule {
    const char* index_name;
    bool Options::*on;
    std::int32_t Outputs::*count;
    Array<double, 1> Outputs::*dates;
    Array<double, 1> Outputs::*freq;
    double Outputs::*next;
    std::int32_t Outputs::*idx;
};

constexpr RunSchedule kTimeSeries = {"TIME_SERIES_INDEX",   &Options::TIME_SERIES_ON,
                                     &Outputs::TS_DATE_COUNT, &Outputs::TS_DATES,
                                     &Outputs::TS_FREQ,       &Outputs::TIME_SERIES_NEXT,
                                     &Outputs::TIME_SERIES_INDEX};
constexpr RunSchedule kWithdrawalOut = {
    "WITHDRAWAL_OUT_INDEX",        &Options::WITHDRAWAL_OUT_ON,   &Outputs::WITHDRAWAL_OUT_DATE_COUNT,
    &Outputs::WITHDRAWAL_OUT_DATES, &Outputs::WITHDRAWAL_OUT_FREQ, &Outputs::WITHDRAWAL_OUT_NEXT,
    &Outputs::WITHDRAWAL_OUT_INDEX};
constexpr RunSchedule kRestart = {"RESTART_OUT_INDEX",         &Options::RESTART_OUT_ON,
                                  &Outputs::RESTART_DATE_COUNT, &Outputs::RESTART_DATES,
                                  &Outputs::RESTART_FREQ,       &Outputs::RESTART_OUT_NEXT,
                                  &Outputs::RESTART_OUT_INDEX};


// Entry d of a date list; past either end of the list, the day after the
// end day, which the run never reaches.
double date_at(const View<const double, 1>& dates, std::int64_t d, double end_day) {
    return d >= 1 && d <= dates.extent(1) ? dates(d) : end_day + 1.0;
}

double freq_at(const View<const double, 1>& freq, std::int64_t d) {
    return d >= 1 && d <= freq.extent(1) ? freq(d) : 0.0;
}

// Dates before the start day are raised to it, over the whole list.
void raise_to_start(View<double, 1> dates, double start_day) {
    for (double& x : dates)
        if (x < start_day) x = start_day;
}

// Every entry past the count holds END_DAY + 1.0.
void fill_tail(View<double, 1> dates, std::int32_t count, double end_day) {
    for (std::int64_t d = std::max<std::int64_t>(count, 0) + 1; d <= dates.extent(1); ++d)
        dates(d) = end_day + 1.0;
}

[[noreturn]] void bad_restart_index(const Model& m, const std::string& item, std::int32_t value) {
    fatal(cat("restart file ", file_name(m.run.RESTART_FILE_NAME.view()), ": ", item, " = ", value,
              "; expected a date index between 1 and NDATEMAX = ", std::max(1, m.dim.NDATEMAX)));
}

// A date index that the restart file restored must name an entry of its list.
void check_restart_index(const Model& m, const std::string& item, std::int32_t value) {
    if (value < 1 || value > std::max(1, m.dim.NDATEMAX)) bad_restart_index(m, item, value);
}

// The withdrawal-output schedule of a continued run. The restart file
// carries it as the saving run left it. When that run had the outputs off
// and this one has them on, the schedule still stands at its start (the
// first date, at or before JDAY): it is brought to JDAY as if the run had
// gone on from the start, without the outputs that would have been written
// on the way. The index moves to the last listed
// date reached, and next to the first recurrence after JDAY (with a
// frequency of 0 or less it stays at that date, so the output is due at
// every pass, as it would have been).
void catch_up_withdrawal_schedule(Model& m) {
    Outputs& o = m.out;
    const double jday = m.run.JDAY;
    const View<const double, 1> dates = o.WITHDRAWAL_OUT_DATES;
    const bool at_start = o.WITHDRAWAL_OUT_INDEX == 1 && o.WITHDRAWAL_OUT_NEXT == date_at(dates, 1, m.run.END_DAY);
    if (!m.opt.WITHDRAWAL_OUT_ON || !at_start || o.WITHDRAWAL_OUT_NEXT > jday) return;
    const std::int32_t listed = std::min(o.WITHDRAWAL_OUT_DATE_COUNT, dates.extent(1));
    std::int32_t idx = 1;
    while (idx < listed && dates(idx + 1) <= jday) ++idx;
    double next = date_at(dates, idx, m.run.END_DAY);
    const double freq = freq_at(o.WITHDRAWAL_OUT_FREQ, idx);
    if (next <= jday && freq > 0.0) {
        next += (std::floor((jday - next) / freq) + 1.0) * freq;
        if (next <= jday) next += freq;
    }
    o.WITHDRAWAL_OUT_INDEX = idx;
    o.WITHDRAWAL_OUT_NEXT = next;
}

void fresh_clock(Model& m) {
    RunControl& r = m.run;
    const Dimensions& d = m.dim;
    if (!(std::fabs(r.START_DAY) < 2147483647.0)) {
        fatal(cat("control file zv_con.npt, R001: START_DAY = ", std::to_string(r.START_DAY),
                  "; expected a model day that a whole-day count can hold"));
    }
    if (r.STEP_MAX.extent(1) < 1)
        fatal(cat("control file zv_con.npt, dimension record 4: NDATEMAX = ", d.NDATEMAX,
                  "; expected at least 1, the time-step lists (R003 to R005) need an entry"));

    r.JDAY = r.START_DAY;
    m.cal.DAY_COUNT = static_cast<std::int32_t>(std::trunc(r.START_DAY));
    r.ELAPSED_SEC = r.START_DAY * kSecondsPerDay;
    r.WB_ELAPSED_SEC.fill(0.0);

    r.NIT = 0;
    r.NV = 0;
    r.DLT = r.STEP_MAX(1);
    r.STEP_USED = r.DLT;
    r.MINDLT = r.DLT;
}

void fresh_schedules(Model& m) {
    Outputs& o = m.out;
    const double start = m.run.START_DAY;
    m.run.DLT_DATE_INDEX = 1;
    o.RESTART_OUT_INDEX = 1;
    o.TIME_SERIES_INDEX = 1;
    o.WITHDRAWAL_OUT_INDEX = 1;
    for (const WaterbodySchedule& s : kWaterbodySchedules) {
        for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w) {
            (o.*s.idx)(w) = 1;
            View<double, 1> dates = (o.*s.dates).slice(w);
            raise_to_start(dates, start);
            (o.*s.next)(w) = date_at(dates, 1, m.run.END_DAY);
        }
    }
    raise_to_start(o.TS_DATES, start);
    raise_to_start(o.RESTART_DATES, start);
    for (const RunSchedule* s : {&kTimeSeries, &kWithdrawalOut, &kRestart})
        o.*s->next = date_at(o.*s->dates, 1, m.run.END_DAY);
}

void check_restored_schedules(const Model& m) {
    const Outputs& o = m.out;
    check_restart_index(m, "DLT_DATE_INDEX", m.run.DLT_DATE_INDEX);
    for (const RunSchedule* s : {&kTimeSeries, &kRestart})
        check_restart_index(m, s->index_name, o.*s->idx);
    for (const WaterbodySchedule& s : kWaterbodySchedules)
        for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w)
            check_restart_index(m, cat(s.index_name, "(", w, ")"),
                                (o.*s.idx)(w));
}

}  // namespace

void start_time_and_schedules(Model& m) {
    Outputs& o = m.out;
    const double end_day = m.run.END_DAY;
    if (!m.run.RESTART_IN) {
        fresh_clock(m);
        fresh_schedules(m);
    } else {
        check_restored_schedules(m);
        catch_up_withdrawal_schedule(m);
    }

    for (const RunSchedule* s : {&kTimeSeries, &kWithdrawalOut, &kRestart})
        fill_tail(o.*s->dates, o.*s->count, end_day);
    fill_tail(m.run.STEP_DATE, m.run.STEP_DATE_COUNT, end_day);
    for (const WaterbodySchedule& s : kWaterbodySchedules)
        for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w)
            fill_tail((o.*s.dates).slice(w), (o.*s.count)(w), end_day);
}

bool output_due(bool on, const View<const double, 1>& dates, const View<const double, 1>& freq,
                double& next, std::int32_t& idx, double jday, double end_day) {
    if (!on) return false;
    // Comparisons with a value that is not a number are false.
    const double date_after = date_at(dates, std::int64_t{idx} + 1, end_day);
    const bool by_next = jday >= next;
    const bool by_date = jday >= date_after;
    if (!by_next && !by_date) return false;
    if (by_date) {
        // Past the last entry of a full list there is no entry to move to.
        if (idx < dates.extent(1)) ++idx;
        next = date_after;
    }
    next += freq_at(freq, idx);
    return true;
}

bool output_due(Model& m, DatedOutput output, std::int32_t w) {
    Outputs& o = m.out;
    const Options& opt = m.opt;
    const double jday = m.run.JDAY, end_day = m.run.END_DAY;
    const auto run_wide = [&](const RunSchedule& s) {
        return output_due(opt.*s.on, o.*s.dates, o.*s.freq, o.*s.next, o.*s.idx, jday, end_day);
    };
    switch (output) {
        case DatedOutput::TimeSeries:
            return run_wide(kTimeSeries);
        case DatedOutput::WithdrawalOut:
            return run_wide(kWithdrawalOut);
        case DatedOutput::Restart:
            return run_wide(kRestart);
        default:
            break;
    }
    const WaterbodySchedule& s = kWaterbodySchedules[static_cast<std::size_t>(output)];
    return output_due((opt.*s.on)(w), (o.*s.dates).slice(w), (o.*s.freq).slice(w),
                      (o.*s.next)(w), (o.*s.idx)(w), jday, end_day);
}

bool file_output_due(const Model& m) {
    const Outputs& o = m.out;
    const Options& opt = m.opt;
    const double jday = m.run.JDAY, end_day = m.run.END_DAY;
    // The due rule on copies of the schedule, which stays as it is.
    const auto due = [&](bool on, const View<const double, 1>& dates, const View<const double, 1>& freq,
                         double next, std::int32_t idx) {
        return output_due(on, dates, freq, next, idx, jday, end_day);
    };
    for (const RunSchedule* s : {&kTimeSeries, &kWithdrawalOut, &kRestart})
        if (due(opt.*s->on, o.*s->dates, o.*s->freq, o.*s->next, o.*s->idx)) return true;
    for (std::size_t k = 0; k < kWaterbodySchedules.size(); ++k) {
        if (k == static_cast<std::size_t>(DatedOutput::Screen)) continue;
        const WaterbodySchedule& s = kWaterbodySchedules[k];
        for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w)
            if (due((opt.*s.on)(w), (o.*s.dates).slice(w), (o.*s.freq).slice(w), (o.*s.next)(w),
                    (o.*s.idx)(w)))
                return true;
    }
    return false;
}

}  // namespace zv
