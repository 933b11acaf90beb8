// Option switches of the start-up.
//
// Words that are compared where they are used, not here: the structure sink
// word ("   POINT"), the placement words of the hydraulic elements' receiving
// ends, the gas-transfer words of spillways and gates, the turbulence closure
// word, the reaeration type word, the gate series word ("     ZGT") and the
// constituent short name "AGE". The restart-in and constituent words become
// RESTART_IN and CONSTITUENTS_ON in the initial-condition switches, and the
// constituent switch words are read through constituent_active().
#include "driver/startup/option_switches.h"

#include <string>

#include "driver/core/fatal.h"
#include "driver/state/model.h"
#include "inputs/calendar.h"

namespace zv {

namespace {

// Guards the paired walks below: each advances one pointer per array and tests only the end of the
// switches, so equal extents are what keep the word pointer inside its array. A mismatch is
// treated as a program error, not as bad input.
template <class A, class B>
void require_same_shape(const A& switches, const B& words, const char* name) {
    if (switches.extents() != words.extents())
        fatal(std::string("internal error: the switch array ") + name +
              " and its word array are not of the same shape");
}

// TRUE on a match, element by element over the whole array.
template <int R>
void on_match(View<bool, R> switches, const View<Text<8>, R>& words, std::string_view fixed,
              const char* name) {
    require_same_shape(switches, words, name);
    const Text<8>* w = words.begin();
    // A blank, shifted or lower-case word is not an error here; it gives FALSE. Empty arrays run
    // the loop zero times.
    for (bool* s = switches.begin(); s != switches.end(); ++s, ++w) *s = word_is(*w, fixed);
}

// TRUE unless the word matches.
template <int R>
void unless_match(View<bool, R> switches, const View<Text<8>, R>& words,
                  std::string_view fixed, const char* name) {
    require_same_shape(switches, words, name);
    const Text<8>* w = words.begin();
    // A blank or misspelt word gives TRUE here, the opposite of on_match, so an unreadable word
    // selects the alternative to the fixed one.
    for (bool* s = switches.begin(); s != switches.end(); ++s, ++w) *s = !word_is(*w, fixed);
}

// TRUE on a match when `also` holds; FALSE everywhere otherwise.
template <int R>
void on_match_if(bool also, View<bool, R> switches, const View<Text<8>, R>& words,
                 std::string_view fixed, const char* name) {
    // The comparison runs even when its result is thrown away, so a shape mismatch is caught
    // whether or not the condition holds.
    on_match(switches, words, fixed, name);
    if (!also) switches.fill(false);
}

// Tests the inclusive range first to last. An empty range gives false: with no solids groups
// IDX_SS_LAST is IDX_SS_FIRST - 1 and the loop body never runs.
bool any_active(const Model& m, std::int32_t first, std::int32_t last) {
    for (std::int32_t c = first; c <= last; ++c)
        if (constituent_active(m, c)) return true;
    return false;
}

void form_count_flags(Model& m) {
    const Dimensions& d = m.dim;
    Options& o = m.opt;
    // The counts were refused if negative when the dimension records were read, so each test here
    // separates none from some.
    o.WEIRS_ON = d.NINTWEIR > 0;
    o.GATE_SERIES_ON = d.NFAMG > 0;
    o.PIPES_ON = d.NFAMP > 0;
    o.PUMPS_ON = d.NFAMU > 0;
    o.SPILLWAYS_ON = d.NFAMS > 0;
    o.TRIBUTARIES_ON = d.NTRIBUTARY > 0;
    o.WITHDRAWALS_ON = d.NWITHDRAWAL > 0;
    // The restart file has been read by the time this runs, so clearing the flag without the test
    // would lose the restored value.
    if (!m.run.RESTART_IN) m.run.LAYER2_WARNING_GIVEN = false;  // else from the restart file
}

// The word switches that need nothing but their word.
void form_plain_word_switches(Model& m) {
    // No switch in this function reads another, so the order of these lines is free. ICE_ON and
    // WB_SERIES_ON must be formed here, though, because the later functions read them.
    Options& o = m.opt;
    Boundaries& b = m.bnd;
    HydraulicElements& e = m.elem;
    Outputs& out = m.out;

    on_match<1>(o.BRANCH_INFLOW_BY_DENSITY, o.SS_DENSITY_WORD, WORD_ON, "BRANCH_INFLOW_BY_DENSITY");
    on_match<1>(o.EVAPORATION_ON, o.EVAPORATION_WORD, WORD_ON, "EVAPORATION_ON");
    on_match<1>(o.ENERGY_BALANCE_ON, o.ENERGY_BALANCE_WORD, WORD_ON, "ENERGY_BALANCE_ON");
    on_match<1>(o.WIND_FUNCTION_ON, o.WIND_FUNCTION_WORD, WORD_ON, "WIND_FUNCTION_ON");
    on_match<1>(o.PRECIPITATION_ON, o.PRECIPITATION_WORD, WORD_ON, "PRECIPITATION_ON");
    o.RESTART_OUT_ON = word_is(o.RESTART_OUT_WORD, WORD_ON);
    on_match<1>(b.TR_INTERPOLATION_ON, b.TRIB_INTERPOLATE_WORD, WORD_ON, "TR_INTERPOLATION_ON");
    on_match<1>(b.DIST_TRIB_INTERPOLATION_ON, b.BR_INTERPOLATE_WORD_2, WORD_ON,
                "DIST_TRIB_INTERPOLATION_ON");
    on_match<1>(b.HEAD_INTERPOLATION_ON, b.BR_INTERPOLATE_WORD_3, WORD_ON, "HEAD_INTERPOLATION_ON");
    on_match<1>(b.INFLOW_INTERPOLATION_ON, b.BR_INTERPOLATE_WORD_1, WORD_ON,
                "INFLOW_INTERPOLATION_ON");
    on_match<2>(e.STR_INTERPOLATION_ON, e.STR_INTERPOLATE_WORD, WORD_ON, "STR_INTERPOLATION_ON");
    on_match<1>(b.WD_INTERPOLATION_ON, b.WD_INTERPOLATE_WORD, WORD_ON, "WD_INTERPOLATION_ON");
    on_match<1>(o.MET_INTERPOLATION_ON, o.MET_INTERPOLATE_WORD, WORD_ON, "MET_INTERPOLATION_ON");
    o.WITHDRAWAL_OUT_ON = word_is(o.WITHDRAWAL_OUT_WORD, WORD_ON);
    on_match<1>(o.STEP_WAVE_TERM_ON, o.STEP_LIMIT_WAVE_WORD, WORD_ON, "STEP_WAVE_TERM_ON");
    on_match<1>(o.STEP_DIFFUSION_TERMS_ON, o.STEP_LIMIT_DIFFUSION_WORD, WORD_ON,
                "STEP_DIFFUSION_TERMS_ON");
    on_match<2>(out.HYDRO_PRINT, out.HYDRO_OUTPUT_WORD, WORD_ON, "HYDRO_PRINT");
    // The first hydrodynamic quantity is the count of limiting cells.
    for (int w = 1; w <= o.STEP_COUNTS_ON.extent(1); ++w)
        o.STEP_COUNTS_ON(w) =
            out.HYDRO_OUTPUT_WORD.extent(1) >= 1 && word_is(out.HYDRO_OUTPUT_WORD(1, w), WORD_ON);
    on_match<1>(o.WIND_CORRECTION_ON, o.R013_WORD_5, WORD_ON, "WIND_CORRECTION_ON");
    on_match<1>(o.SCREEN_ON, o.SCREEN_WORD, WORD_ON, "SCREEN_ON");
    on_match<1>(o.SNAPSHOT_ON, o.SNAPSHOT_WORD, WORD_ON, "SNAPSHOT_ON");
    on_match<1>(o.CONTOUR_ON, o.CONTOUR_WORD, WORD_ON, "CONTOUR_ON");
    on_match<1>(o.VECTOR_ON, o.VECTOR_WORD, WORD_ON, "VECTOR_ON");
    on_match<1>(o.PROFILE_ON, o.PROFILE_WORD, WORD_ON, "PROFILE_ON");
    on_match<1>(o.SPREADSHEET_ON, o.SPREADSHEET_WORD, WORD_ON, "SPREADSHEET_ON");
    o.TIME_SERIES_ON = word_is(o.TIME_SERIES_WORD, WORD_ON);
    on_match<1>(o.SRO_GIVEN, o.RADIATION_WORD, WORD_ON, "SRO_GIVEN");
    on_match<1>(o.ICE_ON, o.ICE_WORD, WORD_ON, "ICE_ON");
    on_match<1>(b.DIST_TRIB_ON, b.DTRIB_WORD, WORD_ON, "DIST_TRIB_ON");
    on_match<1>(o.WB_SERIES_INTERPOLATION_ON, o.WB_SERIES_INTERPOLATE_WORD, WORD_ON,
                "WB_SERIES_INTERPOLATION_ON");
    on_match<1>(o.WB_SERIES_ON, o.WB_SERIES_WORD, WORD_ON, "WB_SERIES_ON");
    // These four are worded in the negative: only "     OFF" makes them TRUE, so a blank or
    // misspelt word leaves INFLOW_OFF and its companions FALSE.
    on_match<1>(o.INFLOW_OFF, o.SERIES_OFF_WORD_2, WORD_OFF, "INFLOW_OFF");
    on_match<1>(o.OUTFLOW_OFF, o.SERIES_OFF_WORD_3, WORD_OFF, "OUTFLOW_OFF");
    on_match<1>(o.HEAT_EXCHANGE_OFF, o.HEAT_OFF_WORD, WORD_OFF, "HEAT_EXCHANGE_OFF");
    on_match<1>(o.WIND_OFF, o.SERIES_OFF_WORD_1, WORD_OFF, "WIND_OFF");
    // One word is compared with three fixed words, so at most one of these is TRUE, and any other
    // word leaves all three FALSE.
    o.PRINTER_II = word_is(o.PRINTER_WORD, WORD_II);
    o.PRINTER_III = word_is(o.PRINTER_WORD, WORD_III);
    o.PRINTER_IV = word_is(o.PRINTER_WORD, WORD_IV);
    on_match<1>(b.TRIB_SPECIFY, b.TRIB_PLACEMENT_WORD, WORD_SPECIFY, "TRIB_SPECIFY");
    on_match<1>(o.VERTICAL_IMPLICIT, o.IMPLICIT_WORD, WORD_IMPLICIT, "VERTICAL_IMPLICIT");
    // UPWIND_ON and ULTIMATE_ON come from the same word and so are never both TRUE for one
    // element; any third word leaves both FALSE. TRIB_SPECIFY and TRIB_BY_DENSITY share
    // TRIB_PLACEMENT_WORD in the same way.
    on_match<1>(o.UPWIND_ON, o.TRANSPORT_WORD, WORD_UPWIND, "UPWIND_ON");
    on_match<1>(o.ULTIMATE_ON, o.TRANSPORT_WORD, WORD_ULTIMATE, "ULTIMATE_ON");
    on_match<1>(o.HEAT_TERM_BY_TERM, o.HEAT_EXCHANGE_WORD, WORD_TERM, "HEAT_TERM_BY_TERM");
    on_match<1>(o.MANNING_FRICTION, o.FRICTION_WORD, WORD_MANNING, "MANNING_FRICTION");
    on_match<1>(b.TRIB_BY_DENSITY, b.TRIB_PLACEMENT_WORD, WORD_DENSITY, "TRIB_BY_DENSITY");
    // The end words of the hydraulic elements: TRUE for any word but "    DOWN".
    unless_match<1>(e.SPILLWAY_LATERAL, e.SPILLWAY_END_WORD, WORD_DOWN, "SPILLWAY_LATERAL");
    unless_match<1>(e.PUMP_PU_1, e.PUMP_END_WORD, WORD_DOWN, "PUMP_PU_1");
    unless_match<1>(e.GATE_LATERAL, e.GATE_END_WORD, WORD_DOWN, "GATE_LATERAL");
    unless_match<1>(e.PIPE_CENTRE_LEVEL, e.PIPE_END_WORD, WORD_DOWN, "PIPE_CENTRE_LEVEL");
}

// The word switches that also need the constituent switches, and the
// derived switches that stand between them.
void form_constituent_word_switches(Model& m) {
    Options& o = m.opt;
    Outputs& out = m.out;
    const Constituents& con = m.con;
    // CONSTITUENTS_ON must be final before this line; start_up settles it in
    // INITIAL_CONDITION_SWITCHES, ahead of form_option_switches.
    const bool on = o.CONSTITUENTS_ON;
    // Looks only at the word of IDX_DO, which can be ON while constituents are off, so each use
    // below joins it with `on`.
    const bool do_active = constituent_active(m, m.idx.IDX_DO);

    m.run.KINETICS_DUE = on;
    // Does not depend on constituents, unlike MASS_BALANCE_ON below, hence the plain on_match.
    on_match<1>(o.VOLUME_BALANCE_ON, o.VOLUME_BALANCE_WORD, WORD_ON, "VOLUME_BALANCE_ON");
    on_match_if<2>(on, o.EPIPHYTON_ON, o.EPIPHYTON_WORD, WORD_ON, "EPIPHYTON_ON");
    on_match_if<2>(on, out.EPI_PRINT, o.EPIPHYTON_OUTPUT_WORD, WORD_ON, "EPI_PRINT");
    on_match_if<1>(on, o.MASS_BALANCE_ON, o.MASS_BALANCE_WORD, WORD_ON, "MASS_BALANCE_ON");
    o.DO_ON = on && do_active;
    on_match_if<1>(on, o.SEDIMENT_ON, o.SEDIMENT_WORD, WORD_ON, "SEDIMENT_ON");

    bool any_derived = false;
    // A single ON anywhere in the two-dimensional word table is enough, so DERIVED_ON is one
    // switch for the whole model.
    for (const Text<8>& w : con.DERIVED_WORD) any_derived = any_derived || word_is(w, WORD_ON);
    o.DERIVED_ON = on && any_derived;

    // The extent tests stand before the element access and && stops at the first failure, so a
    // word table with fewer than 20 rows, or fewer columns than this array has elements, gives
    // FALSE instead of an access outside it.
    for (int w = 1; w <= o.PH_CARBONATE_ON.extent(1); ++w)
        o.PH_CARBONATE_ON(w) = on && con.DERIVED_WORD.extent(1) >= DERIVED_PH &&
                               w <= con.DERIVED_WORD.extent(2) &&
                               word_is(con.DERIVED_WORD(DERIVED_PH, w), WORD_ON);
    on_match_if<1>(on, o.FLUX_ASCII, o.FLUX_WORD, WORD_ASCII, "FLUX_ASCII");
    on_match_if<1>(on, o.FLUX_BINARY, o.FLUX_WORD, WORD_BINARY, "FLUX_BINARY");

    on_match<1>(o.ICE_DETAIL, o.ICE_DETAIL_WORD, WORD_DETAIL, "ICE_DETAIL");
    // The loop below indexes ICE_ON by the extent of ICE_DETAIL, and on_match has compared
    // ICE_DETAIL only with its own words. The detail word counts only where ice is on: "  DETAIL"
    // with ICE_ON FALSE ends as FALSE.
    require_same_shape(o.ICE_DETAIL, o.ICE_ON, "ICE_DETAIL");
    for (int w = 1; w <= o.ICE_DETAIL.extent(1); ++w)
        o.ICE_DETAIL(w) = o.ICE_DETAIL(w) && o.ICE_ON(w);

    // Without an active IDX_TDS the water type word has no effect: "   FRESH" then leaves both
    // FRESH_WATER and SALT_WATER FALSE.
    const bool density_terms = on && constituent_active(m, ConstituentIndex::IDX_TDS);
    on_match_if<1>(density_terms, o.FRESH_WATER, o.WB_WATER_TYPE, WORD_FRESH, "FRESH_WATER");
    on_match_if<1>(density_terms, o.SALT_WATER, o.WB_WATER_TYPE, WORD_SALT, "SALT_WATER");
    on_match_if<1>(on && do_active, out.SEDIMENT_PRINT, o.SEDIMENT_OUTPUT_WORD, WORD_ON,
                   "SEDIMENT_PRINT");
}

// The switches derived from other values after the word switches.
void form_derived_switches(Model& m) {
    const Options& o = m.opt;
    m.cal.LEAP_YEAR = is_leap_year(m.cal.CALENDAR_YEAR);
    // One TRUE element of ICE_ON is enough; with none, or with an empty array, the result is
    // false.
    bool ice = false;
    for (bool b : o.ICE_ON) ice = ice || b;
    m.heat.ICE_IN_ANY_WB = ice;

    // A continued run has the switch from its restart file.
    if (!m.run.RESTART_IN) m.run.SEASON_FLAG = season_flag_for_day(m.run.START_DAY);

    // A waterbody whose coefficient series is read takes its extinction
    // coefficients of suspended solids and organic matter from the series.
    for (int w = 1; w <= o.WB_SERIES_ON.extent(1); ++w) {
        if (!o.WB_SERIES_ON(w)) continue;
        // Replaces whatever earlier start-up steps stored. Each array is bounded by its own
        // extent, because neither has been compared in shape with WB_SERIES_ON.
        if (w <= m.kin.EXT_SS.extent(1)) m.kin.EXT_SS(w) = 0.0;
        if (w <= m.kin.EXT_POM.extent(1)) m.kin.EXT_POM(w) = 0.0;
    }
}

// The switches that exist only with constituents on; FALSE otherwise.
void form_constituent_switches(Model& m) {
    Options& o = m.opt;
    Outputs& out = m.out;
    const ConstituentIndex& x = m.idx;
    // Sets the same switches as the rest of the function, so none keeps an earlier value when
    // constituents are off. A switch added below needs its FALSE here too.
    if (!o.CONSTITUENTS_ON) {
        o.FLUX_ACCUMULATION_ON.fill(false);
        o.FLUX_ON.fill(false);
        out.CONST_PRINT.fill(false);
        out.DERIVED_PRINT.fill(false);
        o.SS_IN_DENSITY = false;
        o.RATES_DUE = false;
        out.ALG_LIMIT_PRINT.fill(false);
        return;
    }
    // The loop indexes these arrays by the extent of the first. FLUX_BINARY needs no check of its
    // own, since it and FLUX_ASCII were both matched in shape against FLUX_WORD.
    require_same_shape(o.FLUX_ACCUMULATION_ON, o.FLUX_ASCII, "FLUX_ACCUMULATION_ON");
    require_same_shape(o.FLUX_ON, o.FLUX_ASCII, "FLUX_ON");
    for (int w = 1; w <= o.FLUX_ACCUMULATION_ON.extent(1); ++w) {
        // Reads the two format switches that form_constituent_word_switches has formed, so that
        // function must run first.
        o.FLUX_ACCUMULATION_ON(w) = o.FLUX_ASCII(w) || o.FLUX_BINARY(w);
        o.FLUX_ON(w) = o.FLUX_ACCUMULATION_ON(w);
    }
    on_match<2>(out.CONST_PRINT, out.CONST_OUTPUT_WORD, WORD_ON, "CONST_PRINT");
    on_match<2>(out.DERIVED_PRINT, m.con.DERIVED_WORD, WORD_ON, "DERIVED_PRINT");
    o.SS_IN_DENSITY = any_active(m, x.IDX_SS_FIRST, x.IDX_SS_LAST);
    // The range starts at the first solids group, so the constituents before it do not count. With
    // NGENERIC = 2, IDX_SS_FIRST is 4, and a run with only constituents 1 to 3 active leaves
    // RATES_DUE FALSE.
    o.RATES_DUE = any_active(m, x.IDX_SS_FIRST, m.dim.NCONSTITUENT);
    const bool limits = word_is(o.LIMITING_FACTOR_WORD, WORD_ON);
    // Algal group a is constituent IDX_ALG_FIRST + a - 1, so group 1 falls on IDX_ALG_FIRST
    // itself. A group that is not active stays FALSE even when the word is ON.
    for (int a = 1; a <= out.ALG_LIMIT_PRINT.extent(1); ++a)
        out.ALG_LIMIT_PRINT(a) = limits && constituent_active(m, x.IDX_ALG_FIRST + a - 1);
}

}  // namespace

bool constituent_active(const Model& m, std::int32_t c) {
    const auto& words = m.con.CONST_ACTIVE_SWITCH;
    // The range is tested before the word is read, so callers may pass an index that a zero count
    // has put outside the table. CONSTITUENTS_ON is not consulted; the functions above add that
    // test themselves.
    return c >= 1 && c <= words.extent(1) && word_is(words(c), WORD_ON);
}

// Both limits are strict: days 40.0 and 300.0 give false, 39.5 and 300.5 give true.
bool season_flag_for_day(double day) { return day > 300.0 || day < 40.0; }

// The order carries data: ICE_DETAIL and ICE_IN_ANY_WB need ICE_ON from the plain words, and the
// flux switches of the last step need FLUX_ASCII and FLUX_BINARY from the third.
void form_option_switches(Model& m) {
    form_count_flags(m);
    form_plain_word_switches(m);
    form_constituent_word_switches(m);
    form_derived_switches(m);
    form_constituent_switches(m);
}

}  // namespace zv
