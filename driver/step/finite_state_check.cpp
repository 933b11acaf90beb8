/*
 * Walks the active cells branch by branch and ends the run at the first NaN or infinite value. A
 * single column scan serves all quantities: it is handed one function that reads a layer and one
 * that gives the name for the message. The sweep moves the current indices, so they are saved
 * before it and put back after.
 */
#include "driver/step/finite_state_check.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/record_layout.h"
#include "driver/outputs/run_end.h"
#include "driver/startup/option_switches.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"

namespace zv {

namespace {

// A name printed up to its first comma, without the blanks around it.
std::string short_name(std::string_view name) {
    // Without a comma find gives npos and substr keeps the whole name. "Ammonium, g/m^3" becomes
    // "Ammonium"; a name that is blank before its comma returns an empty string.
    name = name.substr(0, name.find(','));
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = name.find_last_not_of(' ');
    return std::string(name.substr(first, last - first + 1));
}

[[noreturn]] void report(Model& m, const std::string& quantity, double value, std::int32_t k,
                         std::int32_t i) {
    // NaN is tested first because NaN > 0 is false and would otherwise print as "-Infinity". Only
    // non-finite values arrive here, so the sign settles the rest.
    io::write(m.units, ERROR_UNIT, "(A,F0.3,5A,I0,A,I0,A,I0)",
              {io::val("Non-finite state on day "), io::val(m.run.JDAY), io::val(": "),
               io::val(quantity), io::val(" "), io::val(std::isnan(value) ? "NaN" : value > 0 ? "+Infinity" : "-Infinity"),
               io::val(" in layer "), io::val(k), io::val(" of segment "), io::val(i),
               io::val(" at iteration "), io::val(m.run.NIT)});
    abnormal_stop();
}

}  // namespace

void require_finite_state(Model& m) {
    RunControl& r = m.run;
    const std::int32_t cur_wb = r.CUR_WB, kt_now = r.KT, cur_br = r.CUR_BR, seg_up = r.SEG_UP,
                       seg_down = r.SEG_DOWN, i_first = r.I_FIRST, i_last = r.I_LAST;
    const Grid& g = m.grid;
    const Constituents& con = m.con;
    for_each_branch(m, [&](std::int32_t jw, std::int32_t jb) {
        const std::int32_t kt = g.KTWB(jw);
        // Within a segment the quantities are scanned one after another, each from the surface
        // down, so a bad temperature in layer 20 is reported ahead of a bad constituent in layer
        // 3.
        for (std::int32_t i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
            const std::int32_t kb = g.BOTTOM_LAYER(i);
            // The name is passed as a function and called only on failure, which saves building a
            // string for each column scanned.
            const auto column = [&](auto&& value_at, auto&& name) {
                for (std::int32_t k = kt; k <= kb; ++k) {
                    const double v = value_at(k);
                    if (!std::isfinite(v)) report(m, name(), v, k, i);
                }
            };
            column([&](std::int32_t k) { return m.heat.T2(k, i); }, [] { return std::string("temperature"); });
            // Epiphyton and sediment are also under this switch; with constituents off only
            // temperature is checked.
            if (m.opt.CONSTITUENTS_ON) {
                for (std::int32_t a = 1; a <= con.N_ACTIVE; ++a) {
                    const std::int32_t jc = con.ACTIVE_INDEX(a);
                    column([&](std::int32_t k) { return con.CONC(k, i, jc); },
                           [&] { return short_name(con.CONST_NAME(jc).view()); });
                }
                // The word is read per waterbody, so a derived constituent can be checked in one
                // and skipped in another.
                if (m.opt.DERIVED_ON)
                    for (std::int32_t jd = 1; jd <= NDERIVED; ++jd)
                        if (word_is(con.DERIVED_WORD(jd, jw), WORD_ON))
                            column([&](std::int32_t k) { return con.DERIVED(k, i, jd); },
                                   [&] { return short_name(con.DERIVED_NAME(jd).view()); });
                for (std::int32_t je = 1; je <= m.dim.NEPIPHYTON; ++je)
                    if (m.opt.EPIPHYTON_ON(jw, je))
                        column([&](std::int32_t k) { return con.EPIPHYTON(k, i, je); },
                               [&] { return "epiphyton group " + std::to_string(je); });
                if (m.opt.SEDIMENT_ON(jw))
                    column([&](std::int32_t k) { return con.SEDIMENT(k, i); },
                           [] { return std::string("sediment"); });
            }
        }
    });
    // The outputs that follow read the indices the step left.
    r.CUR_WB = cur_wb;
    r.KT = kt_now;
    r.CUR_BR = cur_br;
    r.SEG_UP = seg_up;
    r.SEG_DOWN = seg_down;
    r.I_FIRST = i_first;
    r.I_LAST = i_last;
}

}  // namespace zv
