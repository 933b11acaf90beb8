#include "driver/startup/active_lists.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "driver/core/record_layout.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"

namespace zv {

namespace {

constexpr std::string_view kOn = "      ON";

// Appends constituent jc to column jb of a per-file list when the file's
// word is on.
void take_if_on(const Text<8>& word, std::int32_t jc, std::int32_t jb,
                Array<std::int32_t, 1>& count, Array<std::int32_t, 2>& list) {
    if (!(word == kOn)) return;
    ++count(jb);
    list(count(jb), jb) = jc;
}

// Fluxes 1 and 2 hold the settling coefficients (1/s) of the phosphate
// sorbed onto solids, not mass rates: summed as masses they would mean
// nothing, so they are left out of the flux output.
constexpr std::int32_t kSettlingCoefficientSlots = 2;

void warn_settling_coefficient_flux(Model& m, std::int32_t jf, std::int32_t jw) {
    write_warning(m, "(A,I0,A,I0,A)",
                  {io::val("Kinetic flux "), io::val(jf), io::val(" of waterbody "), io::val(jw),
                   io::val(" is a settling coefficient (1/s), not a mass rate: left out of the flux output")});
}

}  // namespace

void ACTIVE_LISTS(Model& m) {
    if (!m.opt.CONSTITUENTS_ON) return;
    const Dimensions& d = m.dim;
    Constituents& c = m.con;
    Boundaries& b = m.bnd;
    Outputs& o = m.out;

    c.N_ACTIVE = 0;
    b.CIN_COUNT.fill(0);
    b.CDT_COUNT.fill(0);
    b.CPR_COUNT.fill(0);
    b.CTR_COUNT.fill(0);
    o.DERIVED_COUNT.fill(0);
    c.FLUX_SELECTED_COUNT.fill(0);

    for (std::int32_t jc = 1; jc <= d.NCONSTITUENT; ++jc) {
        if (c.CONST_ACTIVE_SWITCH(jc) == kOn) {
            ++c.N_ACTIVE;
            c.ACTIVE_INDEX(c.N_ACTIVE) = jc;
        }
        // One list per branch and per kind of file, so that each branch's
        // file is read into its own constituents.
        for (std::int32_t jb = 1; jb <= d.NBRANCH; ++jb) {
            take_if_on(b.INFLOW_CONC_WORD(jc, jb), jc, jb, b.CIN_COUNT, b.CIN_LIST);
            take_if_on(b.DTRIB_CONC_WORD(jc, jb), jc, jb, b.CDT_COUNT, b.CDT_LIST);
            take_if_on(b.PRECIP_CONC_WORD(jc, jb), jc, jb, b.CPR_COUNT, b.CPR_LIST);
        }
        for (std::int32_t jt = 1; jt <= d.NTRIBUTARY; ++jt)
            take_if_on(b.TRIB_CONC_WORD(jc, jt), jc, jt, b.CTR_COUNT, b.CTR_LIST);
    }

    for (std::int32_t jw = 1; jw <= d.NWBODY; ++jw) {
        for (std::int32_t jd = 1; jd <= NDERIVED; ++jd)
            take_if_on(c.DERIVED_WORD(jd, jw), jd, jw, o.DERIVED_COUNT, o.DERIVED_LIST);
        for (std::int32_t jf = 1; jf <= NKFLUX; ++jf) {
            if (jf <= kSettlingCoefficientSlots && c.FLUX_WORD_WB(jf, jw) == kOn) {
                if (m.opt.FLUX_ACCUMULATION_ON(jw)) warn_settling_coefficient_flux(m, jf, jw);
                continue;
            }
            take_if_on(c.FLUX_WORD_WB(jf, jw), jf, jw, c.FLUX_SELECTED_COUNT, c.FLUX_SELECTED);
        }
    }
}

void RUN_HEADER(Model& m) { RUN_HEADER(m, local_date_time()); }

void RUN_HEADER(Model& m, const LocalDateTime& now) {
    Outputs& o = m.out;
    o.TEMP_UNIT.assign("\xF8"
                       "C");
    o.ESC_CHAR.assign("\x1B");

    // Two digits each, as the platform clock gives them (hhmmss, CCYYMMDD).
    const std::int32_t yy = now.year % 100;
    const auto digits = [](std::int32_t v) { return std::array<io::Item, 2>{io::val(v / 10), io::val(v % 10)}; };
    const auto h = digits(now.hour), mi = digits(now.minute), s = digits(now.second);
    const auto mo = digits(now.month), dd = digits(now.day), y = digits(yy < 0 ? -yy : yy);
    const std::string_view lead = m.run.RESTART_IN ? "Model restarted at " : "Model run at ";
    io::write_internal(m.run.TITLE_LINES(11),
                       "(A,2I1,':',2I1,':',2I1,' on ',2I1,'/',2I1,'/',2I1)",
                       {io::val(lead), h[0], h[1], mi[0], mi[1], s[0], s[1], mo[0], mo[1], dd[0],
                        dd[1], y[0], y[1]});
}

}  // namespace zv
