// Option switches: every word switch against the exact word and its near
// misses, each wired to its own word only; the count flags; the switches
// that also need constituents, ice or active constituents; the derived
// switches.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "driver/startup/option_switches.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"

namespace zv {
namespace {

// Five of every element kind, so that the five variants of a word fall on
// every waterbody, branch, tributary, ... in turn.
void make_storage(Model& m) {
    // The sizes must be set before prepare_storage, which prepares the model's arrays from them.
    // Tests rely on particular values: five waterbodies for loops of w from 1 to 5, two algal
    // groups for ALG_LIMIT_PRINT(2), two epiphyton groups for EPIPHYTON_ON(w, 2). Lowering one of
    // these would send such an index past its array.
    Dimensions& d = m.dim;
    d.NWBODY = 5;
    d.NBRANCH = 5;
    d.NSEGMENT = 30;
    d.NLAYER = 3;
    d.NTRIBUTARY = 5;
    d.NSTRUCTURE = 2;
    d.NINTWEIR = 1;
    d.NWITHDRAWAL = 5;
    d.NFAMG = 5;
    d.NFAMS = 5;
    d.NFAMP = 5;
    d.NFAMU = 5;
    d.NGENERIC = 1;
    d.NSOLIDS = 2;
    d.NALGAE = 2;
    d.NEPIPHYTON = 2;
    d.NCBOD = 1;
    d.NDATEMAX = 2;
    prepare_storage(m);
}

// The exact word, then four words that differ from it: left-justified (or
// shifted right where the word has no blanks), shifted left by one column,
// in lower case, blank.
std::vector<Text<8>> variants(std::string_view fixed) {
    // The exact word must come first, since the tests take index 0 as the only match. The word "
    // UPWIND" gives "UPWIND  ", " UPWIND ", "  upwind" and blanks as its four misses. A word with
    // a single leading blank gives the same text for the second and third variant, which only
    // repeats a check.
    const std::string f(fixed);
    // The word needs at least one character that is not a blank: otherwise the search returns npos
    // and substr throws.
    std::string left = f.substr(f.find_first_not_of(' '));
    left.resize(8, ' ');
    // A word that fills all eight columns is already left-justified, so the miss would equal the
    // exact word. "ULTIMATE" becomes " ULTIMAT" instead, losing its last letter to stay at eight
    // columns.
    if (left == f) left = " " + f.substr(0, 7);
    std::string lower = f;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {Text<8>(f), Text<8>(left), Text<8>(f.substr(1) + " "), Text<8>(lower), Text<8>()};
}

// Treats an array of any rank as one run of elements in storage order, so one loop serves word
// arrays by waterbody as well as those by constituent and waterbody. The result refers to the
// model's own elements: the tests write words through it. Word k pairs with switch k only if both
// arrays have the same shape and order.
template <class T, int R>
View<T, 1> flat(View<T, R> a) {
    return View<T, 1>(a.data(), {static_cast<int>(a.size())});
}

// Describes one switch independently of any model. The two functions look the arrays up in
// whichever model they are given, so the same table serves the baseline model and the fresh model
// of each entry. The text in `fixed` is not owned and must live as long as the static table, which
// holds for constants.
struct WordSwitch {
    const char* name;
    std::function<View<Text<8>, 1>(Model&)> words;
    std::function<View<bool, 1>(Model&)> switches;
    std::string_view fixed;
    bool unless = false;  // TRUE unless the word matches
};

// One table entry: the word array `words` of group g1 and the switch array
// `sw` of group g2.
template <class G1, class W, class G2, class S>
WordSwitch entry(const char* name, G1 Model::*g1, W G1::*words, G2 Model::*g2, S G2::*sw,
                 std::string_view fixed, bool unless = false) {
    // The member pointers are captured by value, so the functions stay valid after entry returns.
    // Words and switch have separate group parameters because they can sit in different groups:
    // EPI_PRINT is in Outputs while its words are in Options.
    return WordSwitch{name, [=](Model& m) { return flat((m.*g1.*words).view()); },
                      [=](Model& m) { return flat((m.*g2.*sw).view()); }, fixed, unless};
}

// Every switch formed element by element from one word array.
const std::vector<WordSwitch>& word_switches() {
    // Built once, on the first call, and shared by reference afterwards. The position of an entry
    // is also its index in the result of all_switches. A word array that accepts two words appears
    // in two entries, one for each: TRANSPORT_WORD serves both UPWIND_ON and ULTIMATE_ON. A new
    // switch needs an entry here to be covered by the table test.
    static const std::vector<WordSwitch> table = {
        entry("BRANCH_INFLOW_BY_DENSITY", &Model::opt, &Options::SS_DENSITY_WORD, &Model::opt,
              &Options::BRANCH_INFLOW_BY_DENSITY, WORD_ON),
        entry("EVAPORATION_ON", &Model::opt, &Options::EVAPORATION_WORD, &Model::opt,
              &Options::EVAPORATION_ON, WORD_ON),
        entry("ENERGY_BALANCE_ON", &Model::opt, &Options::ENERGY_BALANCE_WORD, &Model::opt,
              &Options::ENERGY_BALANCE_ON, WORD_ON),
        entry("WIND_FUNCTION_ON", &Model::opt, &Options::WIND_FUNCTION_WORD, &Model::opt,
              &Options::WIND_FUNCTION_ON, WORD_ON),
        entry("PRECIPITATION_ON", &Model::opt, &Options::PRECIPITATION_WORD, &Model::opt,
              &Options::PRECIPITATION_ON, WORD_ON),
        entry("TR_INTERPOLATION_ON", &Model::bnd, &Boundaries::TRIB_INTERPOLATE_WORD, &Model::bnd,
              &Boundaries::TR_INTERPOLATION_ON, WORD_ON),
        entry("DIST_TRIB_INTERPOLATION_ON", &Model::bnd, &Boundaries::BR_INTERPOLATE_WORD_2,
              &Model::bnd, &Boundaries::DIST_TRIB_INTERPOLATION_ON, WORD_ON),
        entry("HEAD_INTERPOLATION_ON", &Model::bnd, &Boundaries::BR_INTERPOLATE_WORD_3, &Model::bnd,
              &Boundaries::HEAD_INTERPOLATION_ON, WORD_ON),
        entry("INFLOW_INTERPOLATION_ON", &Model::bnd, &Boundaries::BR_INTERPOLATE_WORD_1,
              &Model::bnd, &Boundaries::INFLOW_INTERPOLATION_ON, WORD_ON),
        entry("STR_INTERPOLATION_ON", &Model::elem, &HydraulicElements::STR_INTERPOLATE_WORD,
              &Model::elem, &HydraulicElements::STR_INTERPOLATION_ON, WORD_ON),
        entry("WD_INTERPOLATION_ON", &Model::bnd, &Boundaries::WD_INTERPOLATE_WORD, &Model::bnd,
              &Boundaries::WD_INTERPOLATION_ON, WORD_ON),
        entry("MET_INTERPOLATION_ON", &Model::opt, &Options::MET_INTERPOLATE_WORD, &Model::opt,
              &Options::MET_INTERPOLATION_ON, WORD_ON),
        entry("STEP_WAVE_TERM_ON", &Model::opt, &Options::STEP_LIMIT_WAVE_WORD, &Model::opt,
              &Options::STEP_WAVE_TERM_ON, WORD_ON),
        entry("STEP_DIFFUSION_TERMS_ON", &Model::opt, &Options::STEP_LIMIT_DIFFUSION_WORD,
              &Model::opt, &Options::STEP_DIFFUSION_TERMS_ON, WORD_ON),
        entry("HYDRO_PRINT", &Model::out, &Outputs::HYDRO_OUTPUT_WORD, &Model::out,
              &Outputs::HYDRO_PRINT, WORD_ON),
        entry("WIND_CORRECTION_ON", &Model::opt, &Options::R013_WORD_5, &Model::opt,
              &Options::WIND_CORRECTION_ON, WORD_ON),
        entry("SCREEN_ON", &Model::opt, &Options::SCREEN_WORD, &Model::opt, &Options::SCREEN_ON,
              WORD_ON),
        entry("SNAPSHOT_ON", &Model::opt, &Options::SNAPSHOT_WORD, &Model::opt,
              &Options::SNAPSHOT_ON, WORD_ON),
        entry("CONTOUR_ON", &Model::opt, &Options::CONTOUR_WORD, &Model::opt, &Options::CONTOUR_ON,
              WORD_ON),
        entry("VECTOR_ON", &Model::opt, &Options::VECTOR_WORD, &Model::opt, &Options::VECTOR_ON,
              WORD_ON),
        entry("PROFILE_ON", &Model::opt, &Options::PROFILE_WORD, &Model::opt, &Options::PROFILE_ON,
              WORD_ON),
        entry("SPREADSHEET_ON", &Model::opt, &Options::SPREADSHEET_WORD, &Model::opt,
              &Options::SPREADSHEET_ON, WORD_ON),
        entry("SRO_GIVEN", &Model::opt, &Options::RADIATION_WORD, &Model::opt, &Options::SRO_GIVEN,
              WORD_ON),
        entry("ICE_ON", &Model::opt, &Options::ICE_WORD, &Model::opt, &Options::ICE_ON, WORD_ON),
        entry("DIST_TRIB_ON", &Model::bnd, &Boundaries::DTRIB_WORD, &Model::bnd,
              &Boundaries::DIST_TRIB_ON, WORD_ON),
        entry("WB_SERIES_INTERPOLATION_ON", &Model::opt, &Options::WB_SERIES_INTERPOLATE_WORD,
              &Model::opt, &Options::WB_SERIES_INTERPOLATION_ON, WORD_ON),
        entry("WB_SERIES_ON", &Model::opt, &Options::WB_SERIES_WORD, &Model::opt,
              &Options::WB_SERIES_ON, WORD_ON),
        entry("INFLOW_OFF", &Model::opt, &Options::SERIES_OFF_WORD_2, &Model::opt,
              &Options::INFLOW_OFF, WORD_OFF),
        entry("OUTFLOW_OFF", &Model::opt, &Options::SERIES_OFF_WORD_3, &Model::opt,
              &Options::OUTFLOW_OFF, WORD_OFF),
        entry("HEAT_EXCHANGE_OFF", &Model::opt, &Options::HEAT_OFF_WORD, &Model::opt,
              &Options::HEAT_EXCHANGE_OFF, WORD_OFF),
        entry("WIND_OFF", &Model::opt, &Options::SERIES_OFF_WORD_1, &Model::opt, &Options::WIND_OFF,
              WORD_OFF),
        entry("TRIB_SPECIFY", &Model::bnd, &Boundaries::TRIB_PLACEMENT_WORD, &Model::bnd,
              &Boundaries::TRIB_SPECIFY, WORD_SPECIFY),
        entry("VERTICAL_IMPLICIT", &Model::opt, &Options::IMPLICIT_WORD, &Model::opt,
              &Options::VERTICAL_IMPLICIT, WORD_IMPLICIT),
        entry("UPWIND_ON", &Model::opt, &Options::TRANSPORT_WORD, &Model::opt, &Options::UPWIND_ON,
              WORD_UPWIND),
        entry("ULTIMATE_ON", &Model::opt, &Options::TRANSPORT_WORD, &Model::opt,
              &Options::ULTIMATE_ON, WORD_ULTIMATE),
        entry("HEAT_TERM_BY_TERM", &Model::opt, &Options::HEAT_EXCHANGE_WORD, &Model::opt,
              &Options::HEAT_TERM_BY_TERM, WORD_TERM),
        entry("MANNING_FRICTION", &Model::opt, &Options::FRICTION_WORD, &Model::opt,
              &Options::MANNING_FRICTION, WORD_MANNING),
        entry("TRIB_BY_DENSITY", &Model::bnd, &Boundaries::TRIB_PLACEMENT_WORD, &Model::bnd,
              &Boundaries::TRIB_BY_DENSITY, WORD_DENSITY),
        entry("SPILLWAY_LATERAL", &Model::elem, &HydraulicElements::SPILLWAY_END_WORD, &Model::elem,
              &HydraulicElements::SPILLWAY_LATERAL, WORD_DOWN, true),
        entry("PUMP_PU_1", &Model::elem, &HydraulicElements::PUMP_END_WORD, &Model::elem,
              &HydraulicElements::PUMP_PU_1, WORD_DOWN, true),
        entry("GATE_LATERAL", &Model::elem, &HydraulicElements::GATE_END_WORD, &Model::elem,
              &HydraulicElements::GATE_LATERAL, WORD_DOWN, true),
        entry("PIPE_CENTRE_LEVEL", &Model::elem, &HydraulicElements::PIPE_END_WORD, &Model::elem,
              &HydraulicElements::PIPE_CENTRE_LEVEL, WORD_DOWN, true),
        entry("VOLUME_BALANCE_ON", &Model::opt, &Options::VOLUME_BALANCE_WORD, &Model::opt,
              &Options::VOLUME_BALANCE_ON, WORD_ON),
        // These also need constituents on (and some an active constituent or ice).
        entry("EPIPHYTON_ON", &Model::opt, &Options::EPIPHYTON_WORD, &Model::opt,
              &Options::EPIPHYTON_ON, WORD_ON),
        entry("EPI_PRINT", &Model::opt, &Options::EPIPHYTON_OUTPUT_WORD, &Model::out,
              &Outputs::EPI_PRINT, WORD_ON),
        entry("MASS_BALANCE_ON", &Model::opt, &Options::MASS_BALANCE_WORD, &Model::opt,
              &Options::MASS_BALANCE_ON, WORD_ON),
        entry("SEDIMENT_ON", &Model::opt, &Options::SEDIMENT_WORD, &Model::opt,
              &Options::SEDIMENT_ON, WORD_ON),
        entry("FLUX_ASCII", &Model::opt, &Options::FLUX_WORD, &Model::opt, &Options::FLUX_ASCII,
              WORD_ASCII),
        entry("FLUX_BINARY", &Model::opt, &Options::FLUX_WORD, &Model::opt, &Options::FLUX_BINARY,
              WORD_BINARY),
        entry("ICE_DETAIL", &Model::opt, &Options::ICE_DETAIL_WORD, &Model::opt,
              &Options::ICE_DETAIL, WORD_DETAIL),
        entry("FRESH_WATER", &Model::opt, &Options::WB_WATER_TYPE, &Model::opt,
              &Options::FRESH_WATER, WORD_FRESH),
        entry("SALT_WATER", &Model::opt, &Options::WB_WATER_TYPE, &Model::opt, &Options::SALT_WATER,
              WORD_SALT),
        entry("SEDIMENT_PRINT", &Model::opt, &Options::SEDIMENT_OUTPUT_WORD, &Model::out,
              &Outputs::SEDIMENT_PRINT, WORD_ON),
        entry("CONST_PRINT", &Model::out, &Outputs::CONST_OUTPUT_WORD, &Model::out,
              &Outputs::CONST_PRINT, WORD_ON),
        entry("DERIVED_PRINT", &Model::con, &Constituents::DERIVED_WORD, &Model::out,
              &Outputs::DERIVED_PRINT, WORD_ON),
    };
    return table;
}

// Constituents on, every constituent active, ice on everywhere: the state in
// which every switch of the table follows its word alone.
void switch_everything_on(Model& m) {
    // Call this after make_storage, so that the fills reach prepared arrays, and before
    // form_option_switches, which reads these values. Without it the entries that need more than
    // their word, such as ICE_DETAIL or FRESH_WATER, would stay FALSE even for the exact word.
    m.opt.CONSTITUENTS_ON = true;
    m.con.CONST_ACTIVE_SWITCH.fill(Text<8>(WORD_ON));
    m.opt.ICE_WORD.fill(Text<8>(WORD_ON));
}

// Takes a copy of every switch in the table, one inner vector per entry in table order. Since the
// values are copied and not viewed, a result can be compared with one taken from another model or
// after a later call.
std::vector<std::vector<bool>> all_switches(Model& m) {
    std::vector<std::vector<bool>> r;
    for (const WordSwitch& s : word_switches()) {
        const View<bool, 1> v = s.switches(m);
        r.emplace_back(v.begin(), v.end());
    }
    return r;
}

// Element k of the word array holds variant k mod 5; only variant 0 is the
// exact word. No other switch of the table moves.
TEST(OptionWordSwitches, ExactWordOnlyAndEachSwitchOnItsOwnWord) {
    // The baseline has the same sizes and the same conditions switched on as each tested model,
    // but none of its table words is set to a variant. Any difference from it therefore comes from
    // the one word array under test.
    Model base;
    make_storage(base);
    switch_everything_on(base);
    form_option_switches(base);
    const std::vector<std::vector<bool>> baseline = all_switches(base);

    const std::vector<WordSwitch>& table = word_switches();
    for (std::size_t n = 0; n < table.size(); ++n) {
        const WordSwitch& s = table[n];
        SCOPED_TRACE(s.name);
        // A fresh model for each entry keeps the words written for one switch from affecting the
        // next.
        Model m;
        make_storage(m);
        switch_everything_on(m);
        const std::vector<Text<8>> v = variants(s.fixed);
        View<Text<8>, 1> words = s.words(m);
        // Fewer than five elements would leave some variants untried. The assertion ends the whole
        // test, so the entries after the failing one are not checked either.
        ASSERT_GE(words.size(), 5u);
        // Longer arrays repeat the cycle: with ten elements, elements 0 and 5 hold the exact word
        // and each near miss also occurs twice.
        for (std::size_t k = 0; k < words.size(); ++k) words.data()[k] = v[k % 5];
        form_option_switches(m);

        const View<bool, 1> sw = s.switches(m);
        // The loop below uses one index for both arrays, so a difference in size has to stop the
        // test before any element is read.
        ASSERT_EQ(sw.size(), words.size());
        // The comparison with `unless` inverts the expectation for the WORD_DOWN entries. With
        // `unless` TRUE, k = 0 gives TRUE != TRUE, so FALSE is expected for the exact word, and k
        // = 1 gives FALSE != TRUE, so TRUE is expected for a miss, the blank word included.
        for (std::size_t k = 0; k < sw.size(); ++k)
            EXPECT_EQ(sw.data()[k], (k % 5 == 0) != s.unless)
                << "element " << k + 1 << ", word '" << v[k % 5].view() << "'";

        const std::vector<std::vector<bool>> now = all_switches(m);
        // Entries are told apart by the address of their word array. Those that read the array
        // under test are passed over, because they may rightly move: the blank and misspelt flux
        // words act on FLUX_ASCII and FLUX_BINARY alike. The tested entry itself is passed over in
        // the same way, having been checked above.
        for (std::size_t o = 0; o < table.size(); ++o)
            if (table[o].words(m).data() != words.data()) {
                EXPECT_EQ(now[o], baseline[o]) << table[o].name << " moved";
            }
    }
}

TEST(OptionWordSwitches, RunWideWords) {
    // The run-wide words are single values and not arrays, so they need their own small table. The
    // lambdas capture nothing and convert to plain function pointers; `word` returns a reference
    // so that the test can write through it.
    struct Scalar {
        const char* name;
        Text<8>& (*word)(Model&);
        bool (*value)(const Model&);
        std::string_view fixed;
    };
    const Scalar scalars[] = {
        {"RESTART_OUT_ON", [](Model& m) -> Text<8>& { return m.opt.RESTART_OUT_WORD; },
         [](const Model& m) { return m.opt.RESTART_OUT_ON; }, WORD_ON},
        {"WITHDRAWAL_OUT_ON", [](Model& m) -> Text<8>& { return m.opt.WITHDRAWAL_OUT_WORD; },
         [](const Model& m) { return m.opt.WITHDRAWAL_OUT_ON; }, WORD_ON},
        {"TIME_SERIES_ON", [](Model& m) -> Text<8>& { return m.opt.TIME_SERIES_WORD; },
         [](const Model& m) { return m.opt.TIME_SERIES_ON; }, WORD_ON},
        {"PRINTER_II", [](Model& m) -> Text<8>& { return m.opt.PRINTER_WORD; },
         [](const Model& m) { return m.opt.PRINTER_II; }, WORD_II},
        {"PRINTER_III", [](Model& m) -> Text<8>& { return m.opt.PRINTER_WORD; },
         [](const Model& m) { return m.opt.PRINTER_III; }, WORD_III},
        {"PRINTER_IV", [](Model& m) -> Text<8>& { return m.opt.PRINTER_WORD; },
         [](const Model& m) { return m.opt.PRINTER_IV; }, WORD_IV},
    };
    // One model serves all cases, so form_option_switches runs again and again on it. The exact
    // word comes first and sets the switch to TRUE; the next variant then passes only if the
    // function also sets it back to FALSE.
    Model m;
    make_storage(m);
    for (const Scalar& s : scalars) {
        const std::vector<Text<8>> v = variants(s.fixed);
        for (std::size_t k = 0; k < v.size(); ++k) {
            s.word(m) = v[k];
            form_option_switches(m);
            EXPECT_EQ(s.value(m), k == 0) << s.name << " '" << v[k].view() << "'";
        }
        // Leaves the word blank before the next case, which matters where several cases share
        // PRINTER_WORD. The last variant is blank already, so this holds whatever the order of the
        // variants.
        s.word(m) = Text<8>();
    }
    // One printer word sets one printer switch.
    m.opt.PRINTER_WORD = WORD_IV;
    form_option_switches(m);
    EXPECT_FALSE(m.opt.PRINTER_II);
    EXPECT_FALSE(m.opt.PRINTER_III);
    EXPECT_TRUE(m.opt.PRINTER_IV);
}

// GoogleTest builds a new fixture for each test, so every TEST_F starts with a freshly prepared
// model and changes to `m` never carry over.
class OptionSwitches : public ::testing::Test {
protected:
    void SetUp() override { make_storage(m); }
    Model m;
};

TEST_F(OptionSwitches, CountFlags) {
    struct Case {
        std::int32_t Dimensions::*count;
        bool Options::*flag;
        const char* name;
    };
    const Case cases[] = {
        {&Dimensions::NINTWEIR, &Options::WEIRS_ON, "WEIRS_ON"},
        {&Dimensions::NFAMG, &Options::GATE_SERIES_ON, "GATE_SERIES_ON"},
        {&Dimensions::NFAMP, &Options::PIPES_ON, "PIPES_ON"},
        {&Dimensions::NFAMU, &Options::PUMPS_ON, "PUMPS_ON"},
        {&Dimensions::NFAMS, &Options::SPILLWAYS_ON, "SPILLWAYS_ON"},
        {&Dimensions::NTRIBUTARY, &Options::TRIBUTARIES_ON, "TRIBUTARIES_ON"},
        {&Dimensions::NWITHDRAWAL, &Options::WITHDRAWALS_ON, "WITHDRAWALS_ON"},
    };
    for (const Case& c : cases) {
        // The flag means a count above zero: 0 and the negative count must both give FALSE, 1 is
        // the smallest that gives TRUE.
        for (std::int32_t n : {-1, 0, 1, 7}) {
            // Only the count is changed here; the storage is not prepared again. Putting the old
            // count back makes sizes and arrays agree before the next case.
            const std::int32_t saved = m.dim.*c.count;
            m.dim.*c.count = n;
            form_option_switches(m);
            EXPECT_EQ(m.opt.*c.flag, n > 0) << c.name << " with count " << n;
            m.dim.*c.count = saved;
        }
    }
    // Set to TRUE first, so that the check shows the call clearing the flag and not merely finding
    // it clear.
    m.run.LAYER2_WARNING_GIVEN = true;
    form_option_switches(m);
    EXPECT_FALSE(m.run.LAYER2_WARNING_GIVEN);
}

TEST_F(OptionSwitches, TransportWordSetsAtMostOneScheme) {
    const char* const words[] = {"  UPWIND", "ULTIMATE", "UPWIND  ", "ultimate", "        "};
    // The model's arrays count from 1 and the C++ arrays from 0, hence w - 1 here and in the
    // checks below.
    for (int w = 1; w <= 5; ++w) m.opt.TRANSPORT_WORD(w).assign(words[w - 1]);
    form_option_switches(m);
    const bool upwind[] = {true, false, false, false, false};
    const bool ultimate[] = {false, true, false, false, false};
    for (int w = 1; w <= 5; ++w) {
        EXPECT_EQ(m.opt.UPWIND_ON(w), upwind[w - 1]) << words[w - 1];
        EXPECT_EQ(m.opt.ULTIMATE_ON(w), ultimate[w - 1]) << words[w - 1];
    }
}

// Words whose switch also needs constituents on give FALSE with
// constituents off, whatever the word.
TEST_F(OptionSwitches, ConstituentSwitchesNeedConstituentsOn) {
    // Every word and every other condition is met in advance, which leaves CONSTITUENTS_ON as the
    // only thing that differs between the two passes of the loop.
    m.con.CONST_ACTIVE_SWITCH.fill(Text<8>(WORD_ON));
    m.opt.ICE_WORD.fill(Text<8>(WORD_ON));
    m.opt.EPIPHYTON_WORD.fill(Text<8>(WORD_ON));
    m.opt.EPIPHYTON_OUTPUT_WORD.fill(Text<8>(WORD_ON));
    m.opt.MASS_BALANCE_WORD.fill(Text<8>(WORD_ON));
    m.opt.SEDIMENT_WORD.fill(Text<8>(WORD_ON));
    m.opt.FLUX_WORD.fill(Text<8>(WORD_ASCII));
    m.opt.WB_WATER_TYPE.fill(Text<8>(WORD_FRESH));
    m.opt.SEDIMENT_OUTPUT_WORD.fill(Text<8>(WORD_ON));
    m.out.CONST_OUTPUT_WORD.fill(Text<8>(WORD_ON));
    m.con.DERIVED_WORD.fill(Text<8>(WORD_ON));
    m.opt.LIMITING_FACTOR_WORD = WORD_ON;

    for (bool on : {false, true}) {
        m.opt.CONSTITUENTS_ON = on;
        // These start at the opposite of the expected result. In the first pass they are TRUE and
        // must be cleared; in the second they are FALSE and must be set. A switch that the call
        // left untouched would fail in either pass.
        m.opt.FLUX_ON.fill(!on);
        m.opt.FLUX_ACCUMULATION_ON.fill(!on);
        m.opt.SS_IN_DENSITY = !on;
        m.opt.RATES_DUE = !on;
        form_option_switches(m);
        for (int w = 1; w <= 5; ++w) {
            EXPECT_EQ(m.opt.EPIPHYTON_ON(w, 2), on);
            EXPECT_EQ(m.out.EPI_PRINT(w, 1), on);
            EXPECT_EQ(m.opt.MASS_BALANCE_ON(w), on);
            EXPECT_EQ(m.opt.SEDIMENT_ON(w), on);
            EXPECT_EQ(m.opt.FLUX_ASCII(w), on);
            EXPECT_EQ(m.opt.FLUX_ACCUMULATION_ON(w), on);
            EXPECT_EQ(m.opt.FLUX_ON(w), on);
            // This follows from the fill of DERIVED_WORD, which includes derived constituent 20
            // for every waterbody; it has no word of its own here.
            EXPECT_EQ(m.opt.PH_CARBONATE_ON(w), on);
            EXPECT_EQ(m.opt.FRESH_WATER(w), on);
            EXPECT_EQ(m.out.SEDIMENT_PRINT(w), on);
            // Mind the index order: CONST_PRINT and DERIVED_PRINT take the constituent first and
            // the waterbody second, while EPIPHYTON_ON and EPI_PRINT above take the waterbody
            // first.
            EXPECT_EQ(m.out.CONST_PRINT(3, w), on);
            EXPECT_EQ(m.out.DERIVED_PRINT(23, w), on);
        }
        EXPECT_EQ(m.opt.DERIVED_ON, on);
        EXPECT_EQ(m.opt.DO_ON, on);
        EXPECT_EQ(m.opt.SS_IN_DENSITY, on);
        EXPECT_EQ(m.opt.RATES_DUE, on);
        EXPECT_EQ(m.run.KINETICS_DUE, on);
        EXPECT_EQ(m.out.ALG_LIMIT_PRINT(2), on);
    }
}

TEST_F(OptionSwitches, WaterTypeNeedsDissolvedSolidsActive) {
    m.opt.CONSTITUENTS_ON = true;
    m.opt.WB_WATER_TYPE.fill(Text<8>(WORD_FRESH));
    // Has to come after the fill, which would overwrite it. Waterbody 2 then differs from the
    // others, so each type can be checked both where it applies and where it does not.
    m.opt.WB_WATER_TYPE(2) = WORD_SALT;
    m.con.CONST_ACTIVE_SWITCH.fill(Text<8>(WORD_ON));
    // Only constituent 1 is off while all others stay active, so FALSE below shows that the water
    // type depends on this one and not on any active constituent.
    m.con.CONST_ACTIVE_SWITCH(1).assign("     OFF");
    form_option_switches(m);
    EXPECT_FALSE(m.opt.FRESH_WATER(1));
    EXPECT_FALSE(m.opt.SALT_WATER(2));
    m.con.CONST_ACTIVE_SWITCH(1) = WORD_ON;
    form_option_switches(m);
    EXPECT_TRUE(m.opt.FRESH_WATER(1));
    EXPECT_FALSE(m.opt.SALT_WATER(1));
    EXPECT_TRUE(m.opt.SALT_WATER(2));
    EXPECT_FALSE(m.opt.FRESH_WATER(2));
}

TEST_F(OptionSwitches, IceDetailNeedsIceOn) {
    // All five waterbodies ask for detail, so the ice word alone decides. Waterbody 3 has the
    // exact word, waterbody 4 an explicit OFF, and the rest keep the value from preparation.
    m.opt.ICE_DETAIL_WORD.fill(Text<8>(WORD_DETAIL));
    m.opt.ICE_WORD(3) = WORD_ON;
    m.opt.ICE_WORD(4).assign("     OFF");
    form_option_switches(m);
    for (int w = 1; w <= 5; ++w) EXPECT_EQ(m.opt.ICE_DETAIL(w), w == 3) << w;
    EXPECT_TRUE(m.heat.ICE_IN_ANY_WB);
    // The left-justified word is a near miss, so the only waterbody with ice loses it. The
    // run-wide flag must then fall back to FALSE, which means it has to be formed anew on each
    // call and not just raised.
    m.opt.ICE_WORD(3).assign("ON      ");
    form_option_switches(m);
    EXPECT_FALSE(m.heat.ICE_IN_ANY_WB);
    EXPECT_FALSE(m.opt.ICE_DETAIL(3));
}

// pH and the carbonate species follow derived constituent 20 (pH) of the
// waterbody; derived constituent 21 is carbon dioxide.
TEST_F(OptionSwitches, PhCarbonateFollowsDerivedConstituentTwenty) {
    m.opt.CONSTITUENTS_ON = true;
    // Waterbody 1 has a derived constituent on, but the neighbouring one. It must not get the pH
    // switch, which rules out both a wrong index and a test for any derived constituent.
    m.con.DERIVED_WORD(21, 1) = WORD_ON;
    m.con.DERIVED_WORD(20, 4) = WORD_ON;
    form_option_switches(m);
    for (int w = 1; w <= 5; ++w) EXPECT_EQ(m.opt.PH_CARBONATE_ON(w), w == 4) << w;
    EXPECT_TRUE(m.opt.DERIVED_ON);
}

TEST_F(OptionSwitches, OneDerivedWordAnywhereSwitchesDerivedOn) {
    m.opt.CONSTITUENTS_ON = true;
    // This first call shows that constituents being on is not enough by itself; the single word
    // set afterwards makes the difference.
    form_option_switches(m);
    EXPECT_FALSE(m.opt.DERIVED_ON);
    m.con.DERIVED_WORD(7, 5) = WORD_ON;
    form_option_switches(m);
    EXPECT_TRUE(m.opt.DERIVED_ON);
    EXPECT_TRUE(m.out.DERIVED_PRINT(7, 5));
    // The run-wide switch goes on for one word, but printing stays with the waterbody that asked:
    // 5 prints, 4 does not.
    EXPECT_FALSE(m.out.DERIVED_PRINT(7, 4));
}

TEST_F(OptionSwitches, StepCountsFollowTheFirstHydrodynamicQuantity) {
    // The first index is the quantity, the second the waterbody. Waterbody 3 prints only quantity
    // 2 and so must not get step counts; waterbody 2 prints quantity 1 and must.
    m.out.HYDRO_OUTPUT_WORD(1, 2) = WORD_ON;
    m.out.HYDRO_OUTPUT_WORD(2, 3) = WORD_ON;
    form_option_switches(m);
    for (int w = 1; w <= 5; ++w) EXPECT_EQ(m.opt.STEP_COUNTS_ON(w), w == 2) << w;
}

// Active constituents by group: suspended solids in the density, the rate
// terms, the algal limiting factors, dissolved oxygen.
TEST_F(OptionSwitches, SwitchesOfActiveConstituents) {
    const ConstituentIndex& x = m.idx;
    m.opt.CONSTITUENTS_ON = true;
    m.opt.LIMITING_FACTOR_WORD = WORD_ON;
    m.opt.SEDIMENT_OUTPUT_WORD.fill(Text<8>(WORD_ON));
    // Switches every constituent off before activating the listed ones, so each call replaces the
    // previous selection, and forms the switches at once. The checks after a call therefore depend
    // on its list alone, plus the words set above.
    auto activate = [&](std::initializer_list<int> list) {
        m.con.CONST_ACTIVE_SWITCH.fill(Text<8>("     OFF"));
        for (int c : list) m.con.CONST_ACTIVE_SWITCH(c) = WORD_ON;
        form_option_switches(m);
    };
    // Constituent 1 and the last generic constituent are active, yet none of the switches below
    // may respond, although the limiting factor and sediment output words are on.
    activate({1, x.IDX_GEN_LAST});
    EXPECT_FALSE(m.opt.SS_IN_DENSITY);
    EXPECT_FALSE(m.opt.RATES_DUE);
    EXPECT_FALSE(m.opt.DO_ON);
    EXPECT_FALSE(m.out.SEDIMENT_PRINT(1));
    EXPECT_FALSE(m.out.ALG_LIMIT_PRINT(1));

    // The last member of the suspended solids group is used so that a range stopping one short
    // would be noticed.
    activate({x.IDX_SS_LAST});
    EXPECT_TRUE(m.opt.SS_IN_DENSITY);
    EXPECT_TRUE(m.opt.RATES_DUE);

    // Alkalinity calls for the rate terms without being a suspended solid, which separates the two
    // switches. SS_IN_DENSITY also has to return to FALSE after the previous selection.
    activate({x.IDX_ALK});
    EXPECT_FALSE(m.opt.SS_IN_DENSITY);
    EXPECT_TRUE(m.opt.RATES_DUE);

    // The second algal group is active and the first is not, so the limiting factor output must be
    // TRUE for group 2 only: the switch is formed for each group and not for the algae as a whole.
    activate({x.IDX_ALG_FIRST + 1, x.IDX_DO});
    EXPECT_FALSE(m.out.ALG_LIMIT_PRINT(1));
    EXPECT_TRUE(m.out.ALG_LIMIT_PRINT(2));
    EXPECT_TRUE(m.opt.DO_ON);
    EXPECT_TRUE(m.out.SEDIMENT_PRINT(1));

    m.opt.LIMITING_FACTOR_WORD.assign("ON      ");
    form_option_switches(m);
    EXPECT_FALSE(m.out.ALG_LIMIT_PRINT(2));
}

TEST(OptionSwitchesNoSolids, NoSuspendedSolidsGroupNeverEntersTheDensity) {
    Model m;
    // This test does not use the fixture, whose make_storage asks for two solids; NSOLIDS is not
    // set here. Every constituent is active, so a range of solids that wrongly took in a neighbour
    // of the empty group would turn SS_IN_DENSITY on.
    m.dim.NWBODY = 1;
    m.dim.NBRANCH = 1;
    m.dim.NSEGMENT = 4;
    m.dim.NLAYER = 2;
    m.dim.NDATEMAX = 1;
    prepare_storage(m);
    m.opt.CONSTITUENTS_ON = true;
    m.con.CONST_ACTIVE_SWITCH.fill(Text<8>(WORD_ON));
    form_option_switches(m);
    EXPECT_FALSE(m.opt.SS_IN_DENSITY);
    EXPECT_TRUE(m.opt.RATES_DUE);
}

TEST_F(OptionSwitches, FluxFilesFollowTheFluxWord) {
    m.opt.CONSTITUENTS_ON = true;
    m.opt.FLUX_WORD(1) = WORD_ASCII;
    m.opt.FLUX_WORD(2) = WORD_BINARY;
    // A near miss counts as no flux output at all: waterbody 3 is expected to behave like 4 and 5,
    // whose words are not set.
    m.opt.FLUX_WORD(3).assign("ASCII   ");
    form_option_switches(m);
    const bool on[] = {true, true, false, false, false};
    for (int w = 1; w <= 5; ++w) {
        // Both switches respond to either file format, so waterbodies 1 and 2 agree here; the
        // format itself is told apart by the checks after the loop.
        EXPECT_EQ(m.opt.FLUX_ACCUMULATION_ON(w), on[w - 1]) << w;
        EXPECT_EQ(m.opt.FLUX_ON(w), on[w - 1]) << w;
    }
    EXPECT_TRUE(m.opt.FLUX_ASCII(1));
    EXPECT_FALSE(m.opt.FLUX_BINARY(1));
    EXPECT_TRUE(m.opt.FLUX_BINARY(2));
}

TEST_F(OptionSwitches, SeasonFlagOfTheStartDayOrTheRestartDay) {
    struct Case {
        double day;
        bool season;
    };
    // The season runs across the turn of the year, and both limits are outside it: TRUE needs a
    // day above 300 or below 40. Thus 300.0 and 40.0 give FALSE, 300.5 and 39.99 give TRUE.
    const Case cases[] = {{300.0, false}, {300.5, true}, {39.99, true}, {40.0, false},
                          {150.0, false}, {0.0, true},   {365.0, true}};
    for (const Case& c : cases) {
        // RESTART_IN decides which day counts: START_DAY when FALSE, JDAY when TRUE. The day that
        // should be ignored is set to 150, outside the season, so reading the wrong one gives
        // FALSE in every case that expects TRUE.
        m.run.RESTART_IN = false;
        m.run.START_DAY = c.day;
        m.run.JDAY = 150.0;
        form_option_switches(m);
        EXPECT_EQ(m.run.SEASON_FLAG, c.season) << "start day " << c.day;
        m.run.RESTART_IN = true;
        m.run.START_DAY = 150.0;
        m.run.JDAY = c.day;
        form_option_switches(m);
        EXPECT_EQ(m.run.SEASON_FLAG, c.season) << "restart day " << c.day;
    }
}

// The calendar's leap year is the Gregorian rule.
TEST_F(OptionSwitches, LeapYearOfTheCalendarYear) {
    // The century years are the telling ones: 2000 is divisible by 400 and is a leap year, 1900
    // and 2100 are divisible by 100 but not by 400 and are not.
    const std::pair<int, bool> years[] = {{2024, true},  {2023, false}, {2000, true},
                                          {1900, false}, {2100, false}, {1996, true}};
    for (const auto& [year, leap] : years) {
        m.cal.CALENDAR_YEAR = year;
        form_option_switches(m);
        EXPECT_EQ(m.cal.LEAP_YEAR, leap) << year;
    }
}

TEST_F(OptionSwitches, CoefficientSeriesClearsTwoExtinctionCoefficients) {
    // Three different values, so that a mix-up between the arrays would show. All are exact binary
    // fractions, which makes the equality checks on doubles exact.
    m.kin.EXT_SS.fill(0.5);
    m.kin.EXT_POM.fill(0.25);
    m.kin.EXT_WATER.fill(0.125);
    m.opt.WB_SERIES_WORD(2) = WORD_ON;
    form_option_switches(m);
    for (int w = 1; w <= 5; ++w) {
        // Only waterbody 2 has the series word, so only its two coefficients become zero. The
        // others must keep their input values, and EXT_WATER keeps its value even in waterbody 2.
        EXPECT_EQ(m.kin.EXT_SS(w), w == 2 ? 0.0 : 0.5) << w;
        EXPECT_EQ(m.kin.EXT_POM(w), w == 2 ? 0.0 : 0.25) << w;
        EXPECT_EQ(m.kin.EXT_WATER(w), 0.125) << w;
    }
}

}  // namespace
}  // namespace zv
