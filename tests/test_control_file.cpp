// The control-file reader from R001 to R209: every field of every record
// lands in its model array (a deck with a distinct value in every field,
// over a table of count combinations), a file that ends inside a record
// stops with the record and the line, reals without a point take the
// implied decimals of their layout, and the few checked values end the run
// with the record, the field and the allowed range.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "deck_writer.h"
#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/startup/control_file.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

// ---------------------------------------------------------------------------
// Reading a deck: the title and dimension records as the start-up reads
// them, the storage, then the reader under test.

void read_title_and_dimensions(Model& m) {
    // The titles go into a local array that is dropped on return, so nothing here keeps them for a
    // comparison. They are read because the unit is sequential: the dimension records can be
    // reached only after the title lines have been passed.
    std::array<Text<72>, 10> title;
    io::read(m.units, CONTROL_UNIT, "(///(8X,A72))", {io::ref_run(title[0], title.size())});
    // This has to be a reference. The counts must land in the model itself, because
    // prepare_storage and the reader are handed nothing but the model afterwards.
    Dimensions& d = m.dim;
    // Each dimension read starts with two slashes, which pass over two lines, and then takes the
    // counts from the third line in columns of 8 after an 8-column margin. The values are matched
    // by position alone, so the list order here must stay the order of the columns in the deck.
    io::read(m.units, CONTROL_UNIT, "(//8X,4I8)",
             {io::ref(d.NWBODY), io::ref(d.NBRANCH), io::ref(d.NSEGMENT), io::ref(d.NLAYER)});
    // The order is that of the record and not that of DeckPlan or Combination: tributaries,
    // structures, internal weirs and withdrawals come first, then the gate, spillway, pipe and
    // pump counts in NFAMG, NFAMS, NFAMP and NFAMU. Swapping two of them would still read without
    // an error, but it would size the storage wrongly and shift the records that depend on the
    // counts.
    io::read(m.units, CONTROL_UNIT, "(//8X,8I8)",
             {io::ref(d.NTRIBUTARY), io::ref(d.NSTRUCTURE), io::ref(d.NINTWEIR),
              io::ref(d.NWITHDRAWAL), io::ref(d.NFAMG), io::ref(d.NFAMS), io::ref(d.NFAMP),
              io::ref(d.NFAMU)});
    // Five group counts on one line. A count of 0 is legal here and is used by several
    // combinations below, so a zero must reach the model as a zero and not be taken for a missing
    // value.
    io::read(m.units, CONTROL_UNIT, "(//8X,5I8)",
             {io::ref(d.NGENERIC), io::ref(d.NSOLIDS), io::ref(d.NALGAE), io::ref(d.NEPIPHYTON),
              io::ref(d.NCBOD)});
    // The fourth and last dimension record holds one count, the bound for the number of dates in
    // the step and output lists. It is only read here, with no check; the case with NDATEMAX of 0
    // below expects the refusal, named as dimension record 4, from one of the two calls that
    // follow in read_deck.
    io::read(m.units, CONTROL_UNIT, "(//8X,I8)", {io::ref(d.NDATEMAX)});
}

// Runs the whole chain from a deck in memory to a filled model: write the file, open it, read the
// dimensions, size the storage, run the reader. A FatalError from any step passes through to the
// caller. The directory is the caller's, so it must stay alive while the reading goes on.
std::unique_ptr<Model> read_deck(const Deck& deck, const TempDir& dir) {
    // The truncation tests look for this file name in the error message, so a change here has to
    // be made there as well.
    const std::string path = dir.file("zv_con.npt");
    deck.write_file(path);
    // The model is created on the heap and handed back by pointer, so a test can go on looking at
    // its arrays after this function has returned. If a later step throws, the pointer releases
    // the half-filled model on the way out.
    auto m = std::make_unique<Model>();
    // Opened as an existing file, so the deck must have been written before this line. The unit
    // stays positioned between calls: the title read, the dimension read and the reader under test
    // each go on from the line where the one before stopped.
    m->units.open(CONTROL_UNIT, path, OpenStatus::Old);
    read_title_and_dimensions(*m);
    // The order of these three calls is fixed. The storage takes its sizes from the counts just
    // read, and the reader stores by index into that storage, so it can run neither before the
    // dimensions are known nor before the arrays have been sized.
    prepare_storage(*m);
    READ_CONTROL_FILE(*m);
    return m;
}

// The message of the fatal end of reading a deck, or "" when it reads.
std::string failure_of(const Deck& deck) {
    // A directory of its own for each call, so decks of different cases do not meet under the one
    // fixed file name.
    TempDir dir;
    try {
        // The returned model is dropped at once, since the only question here is whether reading
        // ends with an error.
        read_deck(deck, dir);
    } catch (const FatalError& e) {
        // Only FatalError is turned into text. Another exception, such as a logic_error from a
        // test helper, is let through and fails the test as an unexpected exception instead of
        // passing for a message of the reader.
        return e.what();
    }
    // An empty string stands for success, which is why the tests that expect a failure first
    // assert that the message is not empty and only then search it.
    return "";
}

// ---------------------------------------------------------------------------
// Where each field of the deck lives in the model: deck name -> value of the
// model array at the field's index. Written from the names of the model
// storage (descriptive names stand for control names: PIPE_SEG_UP is
// CR031_1, ...).

using Got = std::variant<std::int32_t, double, std::string>;
using Getter = std::function<Got(Model&, const std::vector<int>&)>;

// These overloads bring a model value into the three kinds a deck field can have. The overload is
// chosen by the type of the model member and not by the deck, so a member stored under another
// kind than its field shows up when mismatches unpacks the variant. A 64-bit integer member would
// not compile here, as it converts equally well to either number type.
Got got(std::int32_t v) { return v; }
Got got(double v) { return v; }
template <std::size_t N>
Got got(const Text<N>& t) {
    // The length of this string matters as well as its content: mismatches passes it to
    // stored_text to build the text that is expected.
    return t.str();
}

// Guards the element access below against an index list of the wrong length. Without it, a
// one-dimensional deck field mapped by mistake to a two-dimensional array would make at() read
// ix[1] past the end of the vector.
void need_rank(const std::vector<int>& ix, std::size_t rank) {
    // A logic_error, not a FatalError: a rank that does not fit is an error in the table or the
    // deck writer and not in the file being read. No handler here catches it, so it surfaces as a
    // test failure.
    if (ix.size() != rank) throw std::logic_error(std::string("index of rank ") + std::to_string(ix.size()));
}
// The overload for plain members, whose deck fields carry an empty index list. It would also
// accept an Array, but overload resolution prefers the two more specialized versions below, so an
// Array of rank 1 or 2 never ends up here.
template <class T>
Got at(T& v, const std::vector<int>& ix) {
    need_rank(ix, 0);
    return got(v);
}
// For lists with one index, such as a value per branch or per waterbody. Indexes are passed on as
// the deck gives them; they start at 1, so {2} for BR_SLOPE is the second branch.
template <class T>
Got at(Array<T, 1>& a, const std::vector<int>& ix) {
    need_rank(ix, 1);
    return got(a(ix[0]));
}
// For tables with two indexes, in the same order in the deck and in the array. For example,
// SNAPSHOT_SEGS with {2, 1} is a(2, 1), which the reader's own message calls waterbody 1, entry 2:
// the entry comes first and the waterbody second.
template <class T>
Got at(Array<T, 2>& a, const std::vector<int>& ix) {
    need_rank(ix, 2);
    return got(a(ix[0], ix[1]));
}

// Turns a small lambda that picks a member into a Getter. The lambdas in the table must return
// auto& and not auto: at() takes its argument by non-const reference, so a returned copy would not
// bind and the entry would not compile.
template <class F>
Getter from(F f) {
    // The type of the member is known only inside this lambda. The call to at() picks the overload
    // for a scalar, a list or a table there, and the result leaves as a Got, so members of quite
    // different types fit into one map of equal Getter values.
    return [f](Model& m, const std::vector<int>& ix) { return at(f(m), ix); };
}

// Gives the same table on each call. It is built once, at the first call, and handed out by
// reference, so looking up each field of a large deck does not rebuild several hundred entries.
const std::map<std::string, Getter>& model_fields() {
    // The key is the field name alone, without its record, so a name must mean the same array
    // wherever it occurs in a deck. If a key is entered twice, the map keeps one entry and drops
    // the other without an error. Where the key and the member differ, the pairing is the
    // statement being tested: CR008_1 must land in LATITUDE, WB_SERIES in EXT_WATER, CR172_3 in
    // REAER_COEF_A. A field added to the deck needs an entry here, otherwise mismatches reports
    // it.
    static const std::map<std::string, Getter> table = {
        // R001-R005
        {"START_DAY", from([](Model& m) -> auto& { return m.run.START_DAY; })},
        {"END_DAY", from([](Model& m) -> auto& { return m.run.END_DAY; })},
        {"CALENDAR_YEAR", from([](Model& m) -> auto& { return m.cal.CALENDAR_YEAR; })},
        {"STEP_DATE_COUNT", from([](Model& m) -> auto& { return m.run.STEP_DATE_COUNT; })},
        {"STEP_MIN", from([](Model& m) -> auto& { return m.run.STEP_MIN; })},
        {"STEP_DATE", from([](Model& m) -> auto& { return m.run.STEP_DATE; })},
        {"STEP_MAX", from([](Model& m) -> auto& { return m.run.STEP_MAX; })},
        {"STEP_FRACTION", from([](Model& m) -> auto& { return m.run.STEP_FRACTION; })},
        // R006-R017
        {"STEP_LIMIT_DIFFUSION_WORD", from([](Model& m) -> auto& { return m.opt.STEP_LIMIT_DIFFUSION_WORD; })},
        {"STEP_LIMIT_WAVE_WORD", from([](Model& m) -> auto& { return m.opt.STEP_LIMIT_WAVE_WORD; })},
        {"BR_FIRST_SEG", from([](Model& m) -> auto& { return m.grid.BR_FIRST_SEG; })},
        {"BR_LAST_SEG", from([](Model& m) -> auto& { return m.grid.BR_LAST_SEG; })},
        {"BR_UP_HEAD_SEG", from([](Model& m) -> auto& { return m.grid.BR_UP_HEAD_SEG; })},
        {"BR_DOWN_HEAD_SEG", from([](Model& m) -> auto& { return m.grid.BR_DOWN_HEAD_SEG; })},
        {"BR_FIELD_5", from([](Model& m) -> auto& { return m.grid.BR_FIELD_5; })},
        {"BR_FIELD_6", from([](Model& m) -> auto& { return m.grid.BR_FIELD_6; })},
        {"MIN_LAYERS", from([](Model& m) -> auto& { return m.grid.MIN_LAYERS; })},
        {"BR_SLOPE", from([](Model& m) -> auto& { return m.grid.BR_SLOPE; })},
        {"CR008_1", from([](Model& m) -> auto& { return m.grid.LATITUDE; })},
        {"CR008_2", from([](Model& m) -> auto& { return m.grid.LONGITUDE; })},
        {"WB_BOTTOM_ELEVATION", from([](Model& m) -> auto& { return m.grid.WB_BOTTOM_ELEVATION; })},
        {"WB_FIRST_BRANCH", from([](Model& m) -> auto& { return m.grid.WB_FIRST_BRANCH; })},
        {"WB_LAST_BRANCH", from([](Model& m) -> auto& { return m.grid.WB_LAST_BRANCH; })},
        {"WB_REFERENCE_BRANCH", from([](Model& m) -> auto& { return m.grid.WB_REFERENCE_BRANCH; })},
        {"WB_INITIAL_TEMPERATURE", from([](Model& m) -> auto& { return m.init.WB_INITIAL_TEMPERATURE; })},
        {"WB_INITIAL_ICE", from([](Model& m) -> auto& { return m.init.WB_INITIAL_ICE; })},
        {"WB_WATER_TYPE", from([](Model& m) -> auto& { return m.opt.WB_WATER_TYPE; })},
        {"VOLUME_BALANCE_WORD", from([](Model& m) -> auto& { return m.opt.VOLUME_BALANCE_WORD; })},
        {"ENERGY_BALANCE_WORD", from([](Model& m) -> auto& { return m.opt.ENERGY_BALANCE_WORD; })},
        {"MASS_BALANCE_WORD", from([](Model& m) -> auto& { return m.opt.MASS_BALANCE_WORD; })},
        {"SS_DENSITY_WORD", from([](Model& m) -> auto& { return m.opt.SS_DENSITY_WORD; })},
        {"EVAPORATION_WORD", from([](Model& m) -> auto& { return m.opt.EVAPORATION_WORD; })},
        {"PRECIPITATION_WORD", from([](Model& m) -> auto& { return m.opt.PRECIPITATION_WORD; })},
        {"SERIES_OFF_WORD_1", from([](Model& m) -> auto& { return m.opt.SERIES_OFF_WORD_1; })},
        {"SERIES_OFF_WORD_2", from([](Model& m) -> auto& { return m.opt.SERIES_OFF_WORD_2; })},
        {"SERIES_OFF_WORD_3", from([](Model& m) -> auto& { return m.opt.SERIES_OFF_WORD_3; })},
        {"HEAT_OFF_WORD", from([](Model& m) -> auto& { return m.opt.HEAT_OFF_WORD; })},
        {"BR_INTERPOLATE_WORD_1", from([](Model& m) -> auto& { return m.bnd.BR_INTERPOLATE_WORD_1; })},
        {"BR_INTERPOLATE_WORD_2", from([](Model& m) -> auto& { return m.bnd.BR_INTERPOLATE_WORD_2; })},
        {"BR_INTERPOLATE_WORD_3", from([](Model& m) -> auto& { return m.bnd.BR_INTERPOLATE_WORD_3; })},
        {"HEAT_EXCHANGE_WORD", from([](Model& m) -> auto& { return m.opt.HEAT_EXCHANGE_WORD; })},
        {"RADIATION_WORD", from([](Model& m) -> auto& { return m.opt.RADIATION_WORD; })},
        {"WIND_FUNCTION_WORD", from([](Model& m) -> auto& { return m.opt.WIND_FUNCTION_WORD; })},
        {"MET_INTERPOLATE_WORD", from([](Model& m) -> auto& { return m.opt.MET_INTERPOLATE_WORD; })},
        {"R013_WORD_5", from([](Model& m) -> auto& { return m.opt.R013_WORD_5; })},
        {"CR013_6", from([](Model& m) -> auto& { return m.heat.WIND_FN_A; })},
        {"CR013_7", from([](Model& m) -> auto& { return m.heat.WIND_FN_B; })},
        {"CR013_8", from([](Model& m) -> auto& { return m.heat.WIND_FN_C; })},
        {"CR013_9", from([](Model& m) -> auto& { return m.heat.WIND_HEIGHT; })},
        {"ICE_WORD", from([](Model& m) -> auto& { return m.opt.ICE_WORD; })},
        {"ICE_DETAIL_WORD", from([](Model& m) -> auto& { return m.opt.ICE_DETAIL_WORD; })},
        {"ICE_PARAM_1", from([](Model& m) -> auto& { return m.heat.ICE_PARAM_1; })},
        {"ICE_PARAM_2", from([](Model& m) -> auto& { return m.heat.ICE_PARAM_2; })},
        {"ICE_PARAM_3", from([](Model& m) -> auto& { return m.heat.ICE_PARAM_3; })},
        {"ICE_PARAM_4", from([](Model& m) -> auto& { return m.heat.ICE_PARAM_4; })},
        {"ICE_PARAM_5", from([](Model& m) -> auto& { return m.heat.ICE_PARAM_5; })},
        {"ICE_PARAM_6", from([](Model& m) -> auto& { return m.heat.ICE_PARAM_6; })},
        {"TRANSPORT_WORD", from([](Model& m) -> auto& { return m.opt.TRANSPORT_WORD; })},
        {"TRANSPORT_THETA", from([](Model& m) -> auto& { return m.opt.TRANSPORT_THETA; })},
        {"HORIZ_EDDY_VISCOSITY", from([](Model& m) -> auto& { return m.opt.HORIZ_EDDY_VISCOSITY; })},
        {"HORIZ_DIFFUSIVITY", from([](Model& m) -> auto& { return m.opt.HORIZ_DIFFUSIVITY; })},
        {"BOTTOM_HEAT_COEFF", from([](Model& m) -> auto& { return m.heat.BOTTOM_HEAT_COEFF; })},
        {"SEDIMENT_TEMPERATURE", from([](Model& m) -> auto& { return m.heat.SEDIMENT_TEMPERATURE; })},
        {"LATERAL_SHEAR_FACTOR", from([](Model& m) -> auto& { return m.opt.LATERAL_SHEAR_FACTOR; })},
        {"BOTTOM_ABSORPTION", from([](Model& m) -> auto& { return m.heat.BOTTOM_ABSORPTION; })},
        {"FRICTION_WORD", from([](Model& m) -> auto& { return m.opt.FRICTION_WORD; })},
        {"CLOSURE_WORD", from([](Model& m) -> auto& { return m.opt.CLOSURE_WORD; })},
        {"IMPLICIT_WORD", from([](Model& m) -> auto& { return m.opt.IMPLICIT_WORD; })},
        {"CLOSURE_COEFFICIENT", from([](Model& m) -> auto& { return m.opt.CLOSURE_COEFFICIENT; })},
        // R018-R030
        {"CR018_1", from([](Model& m) -> auto& { return m.elem.BR_STR_COUNT; })},
        {"STR_INTERPOLATE_WORD", from([](Model& m) -> auto& { return m.elem.STR_INTERPOLATE_WORD; })},
        {"STR_TOP_LAYER_LIST", from([](Model& m) -> auto& { return m.elem.STR_TOP_LAYER_LIST; })},
        {"STR_BOTTOM_LAYER_LIST", from([](Model& m) -> auto& { return m.elem.STR_BOTTOM_LAYER_LIST; })},
        {"STR_SINK_TYPE_LIST", from([](Model& m) -> auto& { return m.elem.STR_SINK_TYPE_LIST; })},
        {"STR_ELEVATION_LIST", from([](Model& m) -> auto& { return m.elem.STR_ELEVATION_LIST; })},
        {"STR_WIDTH_LIST", from([](Model& m) -> auto& { return m.elem.STR_WIDTH_LIST; })},
        // R031-R033 pipes
        {"CR031_1", from([](Model& m) -> auto& { return m.elem.PIPE_SEG_UP; })},
        {"CR031_2", from([](Model& m) -> auto& { return m.elem.PIPE_SEG_DOWN; })},
        {"CR031_3", from([](Model& m) -> auto& { return m.elem.PIPE_INVERT_UP; })},
        {"CR031_4", from([](Model& m) -> auto& { return m.elem.PIPE_INVERT_DOWN; })},
        {"CR031_5", from([](Model& m) -> auto& { return m.elem.PIPE_DIAMETER; })},
        {"CR031_6", from([](Model& m) -> auto& { return m.elem.PIPE_LENGTH; })},
        {"CR031_7", from([](Model& m) -> auto& { return m.elem.PIPE_MANNING; })},
        {"CR031_8", from([](Model& m) -> auto& { return m.elem.PIPE_LOSS; })},
        {"PIPE_END_WORD", from([](Model& m) -> auto& { return m.elem.PIPE_END_WORD; })},
        {"CR032_1", from([](Model& m) -> auto& { return m.elem.CR032_1; })},
        {"CR032_2", from([](Model& m) -> auto& { return m.elem.CR032_2; })},
        {"CR032_3", from([](Model& m) -> auto& { return m.elem.CR032_3; })},
        {"CR032_4", from([](Model& m) -> auto& { return m.elem.CR032_4; })},
        {"CR032_5", from([](Model& m) -> auto& { return m.elem.CR032_5; })},
        {"CR033_1", from([](Model& m) -> auto& { return m.elem.CR033_1; })},
        {"CR033_2", from([](Model& m) -> auto& { return m.elem.CR033_2; })},
        {"CR033_3", from([](Model& m) -> auto& { return m.elem.CR033_3; })},
        {"CR033_4", from([](Model& m) -> auto& { return m.elem.CR033_4; })},
        {"CR033_5", from([](Model& m) -> auto& { return m.elem.CR033_5; })},
        // R034-R037 spillways
        {"CR034_1", from([](Model& m) -> auto& { return m.elem.SPILLWAY_UP_SEG; })},
        {"CR034_2", from([](Model& m) -> auto& { return m.elem.SPILLWAY_DOWN_SEG; })},
        {"CR034_3", from([](Model& m) -> auto& { return m.elem.SPILLWAY_CREST; })},
        {"CR034_4", from([](Model& m) -> auto& { return m.elem.SPILLWAY_FREE_COEF; })},
        {"CR034_5", from([](Model& m) -> auto& { return m.elem.SPILLWAY_FREE_EXP; })},
        {"CR034_6", from([](Model& m) -> auto& { return m.elem.SPILLWAY_SUB_COEF; })},
        {"CR034_7", from([](Model& m) -> auto& { return m.elem.SPILLWAY_SUB_EXP; })},
        {"SPILLWAY_END_WORD", from([](Model& m) -> auto& { return m.elem.SPILLWAY_END_WORD; })},
        {"CR035_1", from([](Model& m) -> auto& { return m.elem.CR035_1; })},
        {"CR035_2", from([](Model& m) -> auto& { return m.elem.CR035_2; })},
        {"CR035_3", from([](Model& m) -> auto& { return m.elem.CR035_3; })},
        {"CR035_4", from([](Model& m) -> auto& { return m.elem.CR035_4; })},
        {"CR035_5", from([](Model& m) -> auto& { return m.elem.CR035_5; })},
        {"CR036_1", from([](Model& m) -> auto& { return m.elem.CR036_1; })},
        {"CR036_2", from([](Model& m) -> auto& { return m.elem.CR036_2; })},
        {"CR036_3", from([](Model& m) -> auto& { return m.elem.CR036_3; })},
        {"CR036_4", from([](Model& m) -> auto& { return m.elem.CR036_4; })},
        {"CR036_5", from([](Model& m) -> auto& { return m.elem.CR036_5; })},
        {"CR037_1", from([](Model& m) -> auto& { return m.elem.CR037_1; })},
        {"CR037_2", from([](Model& m) -> auto& { return m.elem.SPILLWAY_GAS_EQ; })},
        {"CR037_3", from([](Model& m) -> auto& { return m.elem.SPILLWAY_GAS_A; })},
        {"CR037_4", from([](Model& m) -> auto& { return m.elem.SPILLWAY_GAS_B; })},
        {"CR037_5", from([](Model& m) -> auto& { return m.elem.SPILLWAY_GAS_C; })},
        // R038-R042 gates
        {"CR038_1", from([](Model& m) -> auto& { return m.elem.GATE_UP_SEG; })},
        {"CR038_2", from([](Model& m) -> auto& { return m.elem.GATE_DOWN_SEG; })},
        {"CR038_3", from([](Model& m) -> auto& { return m.elem.GATE_SILL; })},
        {"CR038_4", from([](Model& m) -> auto& { return m.elem.GATE_FREE_COEF; })},
        {"CR038_5", from([](Model& m) -> auto& { return m.elem.GATE_FREE_HEAD_EXP; })},
        {"CR038_6", from([](Model& m) -> auto& { return m.elem.GATE_FREE_OPEN_EXP; })},
        {"CR038_7", from([](Model& m) -> auto& { return m.elem.GATE_SUB_COEF; })},
        {"CR038_8", from([](Model& m) -> auto& { return m.elem.GATE_SUB_HEAD_EXP; })},
        {"CR038_9", from([](Model& m) -> auto& { return m.elem.GATE_SUB_OPEN_EXP; })},
        {"GATE_END_WORD", from([](Model& m) -> auto& { return m.elem.GATE_END_WORD; })},
        {"CR039_1", from([](Model& m) -> auto& { return m.elem.GATE_WEIR_COEF; })},
        {"CR039_2", from([](Model& m) -> auto& { return m.elem.GATE_WEIR_EXP; })},
        {"CR039_3", from([](Model& m) -> auto& { return m.elem.GATE_WEIR_SUB_COEF; })},
        {"CR039_4", from([](Model& m) -> auto& { return m.elem.GATE_WEIR_SUB_EXP; })},
        {"CR039_5", from([](Model& m) -> auto& { return m.elem.GATE_SERIES_MODE; })},
        {"CR040_1", from([](Model& m) -> auto& { return m.elem.CR040_1; })},
        {"CR040_2", from([](Model& m) -> auto& { return m.elem.CR040_2; })},
        {"CR040_3", from([](Model& m) -> auto& { return m.elem.CR040_3; })},
        {"CR040_4", from([](Model& m) -> auto& { return m.elem.CR040_4; })},
        {"CR040_5", from([](Model& m) -> auto& { return m.elem.CR040_5; })},
        {"CR041_1", from([](Model& m) -> auto& { return m.elem.CR041_1; })},
        {"CR041_2", from([](Model& m) -> auto& { return m.elem.CR041_2; })},
        {"CR041_3", from([](Model& m) -> auto& { return m.elem.CR041_3; })},
        {"CR041_4", from([](Model& m) -> auto& { return m.elem.CR041_4; })},
        {"CR041_5", from([](Model& m) -> auto& { return m.elem.CR041_5; })},
        {"CR042_1", from([](Model& m) -> auto& { return m.elem.CR042_1; })},
        {"CR042_2", from([](Model& m) -> auto& { return m.elem.GATE_GAS_EQ; })},
        {"CR042_3", from([](Model& m) -> auto& { return m.elem.GATE_GAS_A; })},
        {"CR042_4", from([](Model& m) -> auto& { return m.elem.GATE_GAS_B; })},
        {"CR042_5", from([](Model& m) -> auto& { return m.elem.GATE_GAS_C; })},
        // R043-R044 pumps
        {"CR043_1", from([](Model& m) -> auto& { return m.elem.CR043_1; })},
        {"CR043_2", from([](Model& m) -> auto& { return m.elem.CR043_2; })},
        {"CR043_3", from([](Model& m) -> auto& { return m.elem.CR043_3; })},
        {"CR043_4", from([](Model& m) -> auto& { return m.elem.CR043_4; })},
        {"CR043_5", from([](Model& m) -> auto& { return m.elem.CR043_5; })},
        {"CR043_6", from([](Model& m) -> auto& { return m.elem.CR043_6; })},
        {"CR043_7", from([](Model& m) -> auto& { return m.elem.CR043_7; })},
        {"CR043_8", from([](Model& m) -> auto& { return m.elem.CR043_8; })},
        {"PUMP_END_WORD", from([](Model& m) -> auto& { return m.elem.PUMP_END_WORD; })},
        {"CR044_1", from([](Model& m) -> auto& { return m.elem.CR044_1; })},
        {"CR044_2", from([](Model& m) -> auto& { return m.elem.CR044_2; })},
        {"CR044_3", from([](Model& m) -> auto& { return m.elem.CR044_3; })},
        {"CR044_4", from([](Model& m) -> auto& { return m.elem.CR044_4; })},
        {"CR044_5", from([](Model& m) -> auto& { return m.elem.CR044_5; })},
        // R045-R057
        {"WEIR_SEG", from([](Model& m) -> auto& { return m.elem.WEIR_SEG; })},
        {"WEIR_TOP_LAYER", from([](Model& m) -> auto& { return m.elem.WEIR_TOP_LAYER; })},
        {"WEIR_BOTTOM_LAYER", from([](Model& m) -> auto& { return m.elem.WEIR_BOTTOM_LAYER; })},
        {"WD_INTERPOLATE_WORD", from([](Model& m) -> auto& { return m.bnd.WD_INTERPOLATE_WORD; })},
        {"IWD", from([](Model& m) -> auto& { return m.bnd.IWD; })},
        {"WD_ELEVATION", from([](Model& m) -> auto& { return m.bnd.WD_ELEVATION; })},
        {"WD_TOP_LAYER", from([](Model& m) -> auto& { return m.bnd.WD_TOP_LAYER; })},
        {"WD_BOTTOM_LAYER", from([](Model& m) -> auto& { return m.bnd.WD_BOTTOM_LAYER; })},
        {"TRIB_PLACEMENT_WORD", from([](Model& m) -> auto& { return m.bnd.TRIB_PLACEMENT_WORD; })},
        {"TRIB_INTERPOLATE_WORD", from([](Model& m) -> auto& { return m.bnd.TRIB_INTERPOLATE_WORD; })},
        {"ITR", from([](Model& m) -> auto& { return m.bnd.ITR; })},
        {"TRIB_TOP_ELEVATION", from([](Model& m) -> auto& { return m.bnd.TRIB_TOP_ELEVATION; })},
        {"TRIB_BOTTOM_ELEVATION", from([](Model& m) -> auto& { return m.bnd.TRIB_BOTTOM_ELEVATION; })},
        // R058-R062
        {"DTRIB_WORD", from([](Model& m) -> auto& { return m.bnd.DTRIB_WORD; })},
        {"TRANSFER_SOURCE_BRANCH", from([](Model& m) -> auto& { return m.bnd.TRANSFER_SOURCE_BRANCH; })},
        {"REVERSE_TOP_LAYER", from([](Model& m) -> auto& { return m.bnd.REVERSE_TOP_LAYER; })},
        {"REVERSE_BOTTOM_LAYER", from([](Model& m) -> auto& { return m.bnd.REVERSE_BOTTOM_LAYER; })},
        {"TRANSFER_RECEIVING_BRANCH", from([](Model& m) -> auto& { return m.bnd.TRANSFER_RECEIVING_BRANCH; })},
        {"TRANSFER_TOP_LAYER", from([](Model& m) -> auto& { return m.bnd.TRANSFER_TOP_LAYER; })},
        {"TRANSFER_BOTTOM_LAYER", from([](Model& m) -> auto& { return m.bnd.TRANSFER_BOTTOM_LAYER; })},
        {"PRINTER_WORD", from([](Model& m) -> auto& { return m.opt.PRINTER_WORD; })},
        {"HYDRO_OUTPUT_WORD", from([](Model& m) -> auto& { return m.out.HYDRO_OUTPUT_WORD; })},
        // R063-R103
        {"SNAPSHOT_WORD", from([](Model& m) -> auto& { return m.opt.SNAPSHOT_WORD; })},
        {"SNAPSHOT_DATE_COUNT", from([](Model& m) -> auto& { return m.out.SNAPSHOT_DATE_COUNT; })},
        {"SNAPSHOT_SEG_COUNT", from([](Model& m) -> auto& { return m.out.SNAPSHOT_SEG_COUNT; })},
        {"SNAPSHOT_DATES", from([](Model& m) -> auto& { return m.out.SNAPSHOT_DATES; })},
        {"SNAPSHOT_FREQ", from([](Model& m) -> auto& { return m.out.SNAPSHOT_FREQ; })},
        {"SNAPSHOT_SEGS", from([](Model& m) -> auto& { return m.out.SNAPSHOT_SEGS; })},
        {"SCREEN_WORD", from([](Model& m) -> auto& { return m.opt.SCREEN_WORD; })},
        {"SCREEN_DATE_COUNT", from([](Model& m) -> auto& { return m.out.SCREEN_DATE_COUNT; })},
        {"SCREEN_DATES", from([](Model& m) -> auto& { return m.out.SCREEN_DATES; })},
        {"SCREEN_FREQ", from([](Model& m) -> auto& { return m.out.SCREEN_FREQ; })},
        {"PROFILE_WORD", from([](Model& m) -> auto& { return m.opt.PROFILE_WORD; })},
        {"PROFILE_DATE_COUNT", from([](Model& m) -> auto& { return m.out.PROFILE_DATE_COUNT; })},
        {"PROFILE_SEG_COUNT", from([](Model& m) -> auto& { return m.out.PROFILE_SEG_COUNT; })},
        {"PROFILE_DATES", from([](Model& m) -> auto& { return m.out.PROFILE_DATES; })},
        {"PROFILE_FREQ", from([](Model& m) -> auto& { return m.out.PROFILE_FREQ; })},
        {"PROFILE_SEGS", from([](Model& m) -> auto& { return m.out.PROFILE_SEGS; })},
        {"SPREADSHEET_WORD", from([](Model& m) -> auto& { return m.opt.SPREADSHEET_WORD; })},
        {"SPREADSHEET_DATE_COUNT", from([](Model& m) -> auto& { return m.out.SPREADSHEET_DATE_COUNT; })},
        {"SPREADSHEET_SEG_COUNT", from([](Model& m) -> auto& { return m.out.SPREADSHEET_SEG_COUNT; })},
        {"SPREADSHEET_DATES", from([](Model& m) -> auto& { return m.out.SPREADSHEET_DATES; })},
        {"SPREADSHEET_FREQ", from([](Model& m) -> auto& { return m.out.SPREADSHEET_FREQ; })},
        {"SPREADSHEET_SEGS", from([](Model& m) -> auto& { return m.out.SPREADSHEET_SEGS; })},
        {"VECTOR_WORD", from([](Model& m) -> auto& { return m.opt.VECTOR_WORD; })},
        {"VECTOR_DATE_COUNT", from([](Model& m) -> auto& { return m.out.VECTOR_DATE_COUNT; })},
        {"VECTOR_DATES", from([](Model& m) -> auto& { return m.out.VECTOR_DATES; })},
        {"VECTOR_FREQ", from([](Model& m) -> auto& { return m.out.VECTOR_FREQ; })},
        {"CONTOUR_WORD", from([](Model& m) -> auto& { return m.opt.CONTOUR_WORD; })},
        {"CONTOUR_DATE_COUNT", from([](Model& m) -> auto& { return m.out.CONTOUR_DATE_COUNT; })},
        {"CONTOUR_DATES", from([](Model& m) -> auto& { return m.out.CONTOUR_DATES; })},
        {"CONTOUR_FREQ", from([](Model& m) -> auto& { return m.out.CONTOUR_FREQ; })},
        {"FLUX_WORD", from([](Model& m) -> auto& { return m.opt.FLUX_WORD; })},
        {"FLUX_DATE_COUNT", from([](Model& m) -> auto& { return m.out.FLUX_DATE_COUNT; })},
        {"FLUX_DATES", from([](Model& m) -> auto& { return m.out.FLUX_DATES; })},
        {"FLUX_FREQ", from([](Model& m) -> auto& { return m.out.FLUX_FREQ; })},
        // R104-R116
        {"TIME_SERIES_WORD", from([](Model& m) -> auto& { return m.opt.TIME_SERIES_WORD; })},
        {"TS_DATE_COUNT", from([](Model& m) -> auto& { return m.out.TS_DATE_COUNT; })},
        {"NTIMESERIES", from([](Model& m) -> auto& { return m.dim.NTIMESERIES; })},
        {"TS_DATES", from([](Model& m) -> auto& { return m.out.TS_DATES; })},
        {"TS_FREQ", from([](Model& m) -> auto& { return m.out.TS_FREQ; })},
        {"TS_SEGS", from([](Model& m) -> auto& { return m.out.TS_SEGS; })},
        {"TS_DEPTHS", from([](Model& m) -> auto& { return m.out.TS_DEPTHS; })},
        {"WITHDRAWAL_OUT_WORD", from([](Model& m) -> auto& { return m.opt.WITHDRAWAL_OUT_WORD; })},
        {"WITHDRAWAL_OUT_DATE_COUNT", from([](Model& m) -> auto& { return m.out.WITHDRAWAL_OUT_DATE_COUNT; })},
        {"NWITHDRAWAL_OUT", from([](Model& m) -> auto& { return m.dim.NWITHDRAWAL_OUT; })},
        {"WITHDRAWAL_OUT_DATES", from([](Model& m) -> auto& { return m.out.WITHDRAWAL_OUT_DATES; })},
        {"WITHDRAWAL_OUT_FREQ", from([](Model& m) -> auto& { return m.out.WITHDRAWAL_OUT_FREQ; })},
        {"WITHDRAWAL_OUT_SEGS", from([](Model& m) -> auto& { return m.out.WITHDRAWAL_OUT_SEGS; })},
        {"RESTART_OUT_WORD", from([](Model& m) -> auto& { return m.opt.RESTART_OUT_WORD; })},
        {"RESTART_DATE_COUNT", from([](Model& m) -> auto& { return m.out.RESTART_DATE_COUNT; })},
        {"RESTART_IN_WORD", from([](Model& m) -> auto& { return m.opt.RESTART_IN_WORD; })},
        {"RESTART_DATES", from([](Model& m) -> auto& { return m.out.RESTART_DATES; })},
        {"RESTART_FREQ", from([](Model& m) -> auto& { return m.out.RESTART_FREQ; })},
        {"CONSTITUENTS_WORD", from([](Model& m) -> auto& { return m.opt.CONSTITUENTS_WORD; })},
        {"LIMITING_FACTOR_WORD", from([](Model& m) -> auto& { return m.opt.LIMITING_FACTOR_WORD; })},
        {"KINETICS_INTERVAL", from([](Model& m) -> auto& { return m.run.KINETICS_INTERVAL; })},
        // R117-R133
        {"CONST_SHORT", from([](Model& m) -> auto& { return m.con.CONST_SHORT; })},
        {"CONST_ACTIVE_SWITCH", from([](Model& m) -> auto& { return m.con.CONST_ACTIVE_SWITCH; })},
        {"DERIVED_SHORT", from([](Model& m) -> auto& { return m.con.DERIVED_SHORT; })},
        {"DERIVED_WORD", from([](Model& m) -> auto& { return m.con.DERIVED_WORD; })},
        {"FLUX_WORD_WB", from([](Model& m) -> auto& { return m.con.FLUX_WORD_WB; })},
        {"CONST_INITIAL", from([](Model& m) -> auto& { return m.init.CONST_INITIAL; })},
        {"CONST_OUTPUT_WORD", from([](Model& m) -> auto& { return m.out.CONST_OUTPUT_WORD; })},
        {"INFLOW_CONC_WORD", from([](Model& m) -> auto& { return m.bnd.INFLOW_CONC_WORD; })},
        {"TRIB_CONC_WORD", from([](Model& m) -> auto& { return m.bnd.TRIB_CONC_WORD; })},
        {"DTRIB_CONC_WORD", from([](Model& m) -> auto& { return m.bnd.DTRIB_CONC_WORD; })},
        {"PRECIP_CONC_WORD", from([](Model& m) -> auto& { return m.bnd.PRECIP_CONC_WORD; })},
        // R134-R172
        {"WB_SERIES", from([](Model& m) -> auto& { return m.kin.EXT_WATER; })},
        {"CR134_2", from([](Model& m) -> auto& { return m.kin.EXT_SS; })},
        {"CR134_3", from([](Model& m) -> auto& { return m.kin.EXT_POM; })},
        {"CR134_4", from([](Model& m) -> auto& { return m.kin.SURFACE_ABSORPTION; })},
        {"WB_SERIES_WORD", from([](Model& m) -> auto& { return m.opt.WB_SERIES_WORD; })},
        {"WB_SERIES_INTERPOLATE_WORD", from([](Model& m) -> auto& { return m.opt.WB_SERIES_INTERPOLATE_WORD; })},
        {"CR135_1", from([](Model& m) -> auto& { return m.kin.EXT_ALG; })},
        {"CR136_1", from([](Model& m) -> auto& { return m.kin.GEN_THETA; })},
        {"CR136_2", from([](Model& m) -> auto& { return m.kin.GEN_ZERO_DECAY; })},
        {"CR136_3", from([](Model& m) -> auto& { return m.kin.GEN_DECAY; })},
        {"CR136_4", from([](Model& m) -> auto& { return m.kin.GEN_SETTLING; })},
        {"CR137_1", from([](Model& m) -> auto& { return m.kin.SS_SETTLING; })},
        {"CR138_1", from([](Model& m) -> auto& { return m.kin.ALG_MAX_GROWTH; })},
        {"CR138_2", from([](Model& m) -> auto& { return m.kin.ALG_MAX_RESP; })},
        {"CR138_3", from([](Model& m) -> auto& { return m.kin.ALG_MAX_EXCR; })},
        {"CR138_4", from([](Model& m) -> auto& { return m.kin.ALG_MAX_MORT; })},
        {"CR138_5", from([](Model& m) -> auto& { return m.kin.ALG_SETTLING_VELOCITY; })},
        {"CR138_6", from([](Model& m) -> auto& { return m.kin.ALG_P_HALF_SAT; })},
        {"CR138_7", from([](Model& m) -> auto& { return m.kin.ALG_N_HALF_SAT; })},
        {"CR138_8", from([](Model& m) -> auto& { return m.kin.ALG_SI_HALF_SAT; })},
        {"CR138_9", from([](Model& m) -> auto& { return m.kin.ALG_LIGHT_SAT; })},
        {"CR139_1", from([](Model& m) -> auto& { return m.kin.ALG_T1; })},
        {"CR139_2", from([](Model& m) -> auto& { return m.kin.ALG_T2; })},
        {"CR139_3", from([](Model& m) -> auto& { return m.kin.ALG_T3; })},
        {"CR139_4", from([](Model& m) -> auto& { return m.kin.ALG_T4; })},
        {"CR139_5", from([](Model& m) -> auto& { return m.kin.ALG_K1; })},
        {"CR139_6", from([](Model& m) -> auto& { return m.kin.ALG_K2; })},
        {"CR139_7", from([](Model& m) -> auto& { return m.kin.ALG_K3; })},
        {"CR139_8", from([](Model& m) -> auto& { return m.kin.ALG_K4; })},
        {"CR140_1", from([](Model& m) -> auto& { return m.kin.ALG_P_FRACTION; })},
        {"CR140_2", from([](Model& m) -> auto& { return m.kin.ALG_N_FRACTION; })},
        {"CR140_3", from([](Model& m) -> auto& { return m.kin.ALG_C_FRACTION; })},
        {"CR140_4", from([](Model& m) -> auto& { return m.kin.ALG_SI_FRACTION; })},
        {"CR140_5", from([](Model& m) -> auto& { return m.kin.ALG_CHLA_RATIO; })},
        {"CR140_6", from([](Model& m) -> auto& { return m.kin.ALG_POM_FRACTION; })},
        {"CR140_7", from([](Model& m) -> auto& { return m.kin.ALG_NH4_PREF_EQ; })},
        {"CR140_8", from([](Model& m) -> auto& { return m.kin.ALG_NH4_PREF_HALF_SAT; })},
        {"EPIPHYTON_WORD", from([](Model& m) -> auto& { return m.opt.EPIPHYTON_WORD; })},
        {"EPIPHYTON_OUTPUT_WORD", from([](Model& m) -> auto& { return m.opt.EPIPHYTON_OUTPUT_WORD; })},
        {"EPI_INITIAL", from([](Model& m) -> auto& { return m.init.EPI_INITIAL; })},
        {"CR147_1", from([](Model& m) -> auto& { return m.kin.EPI_MAX_GROWTH; })},
        {"CR147_2", from([](Model& m) -> auto& { return m.kin.EPI_MAX_RESP; })},
        {"CR147_3", from([](Model& m) -> auto& { return m.kin.EPI_MAX_EXCR; })},
        {"CR147_4", from([](Model& m) -> auto& { return m.kin.EPI_MAX_MORT; })},
        {"CR147_5", from([](Model& m) -> auto& { return m.kin.EPI_BURIAL; })},
        {"CR147_6", from([](Model& m) -> auto& { return m.kin.EPI_P_HALF_SAT; })},
        {"CR147_7", from([](Model& m) -> auto& { return m.kin.EPI_N_HALF_SAT; })},
        {"CR147_8", from([](Model& m) -> auto& { return m.kin.EPI_SI_HALF_SAT; })},
        {"CR148_1", from([](Model& m) -> auto& { return m.kin.EPI_LIGHT_SAT; })},
        {"CR148_2", from([](Model& m) -> auto& { return m.kin.EPI_AREA_HALF_SAT; })},
        {"CR148_3", from([](Model& m) -> auto& { return m.kin.EPI_NH4_PREF_EQ; })},
        {"CR148_4", from([](Model& m) -> auto& { return m.kin.EPI_NH4_PREF_HALF_SAT; })},
        {"CR149_1", from([](Model& m) -> auto& { return m.kin.EPI_T1; })},
        {"CR149_2", from([](Model& m) -> auto& { return m.kin.EPI_T2; })},
        {"CR149_3", from([](Model& m) -> auto& { return m.kin.EPI_T3; })},
        {"CR149_4", from([](Model& m) -> auto& { return m.kin.EPI_T4; })},
        {"CR149_5", from([](Model& m) -> auto& { return m.kin.EPI_K1; })},
        {"CR149_6", from([](Model& m) -> auto& { return m.kin.EPI_K2; })},
        {"CR149_7", from([](Model& m) -> auto& { return m.kin.EPI_K3; })},
        {"CR149_8", from([](Model& m) -> auto& { return m.kin.EPI_K4; })},
        {"CR150_1", from([](Model& m) -> auto& { return m.kin.EPI_P_FRACTION; })},
        {"CR150_2", from([](Model& m) -> auto& { return m.kin.EPI_N_FRACTION; })},
        {"CR150_3", from([](Model& m) -> auto& { return m.kin.EPI_C_FRACTION; })},
        {"CR150_4", from([](Model& m) -> auto& { return m.kin.EPI_SI_FRACTION; })},
        {"CR150_5", from([](Model& m) -> auto& { return m.kin.CR150_5; })},
        {"CR150_6", from([](Model& m) -> auto& { return m.kin.EPI_POM_FRACTION; })},
        {"CR151_1", from([](Model& m) -> auto& { return m.kin.LDOM_DECAY; })},
        {"CR151_2", from([](Model& m) -> auto& { return m.kin.RDOM_DECAY; })},
        {"CR151_3", from([](Model& m) -> auto& { return m.kin.LDOM_TO_RDOM; })},
        {"CR152_1", from([](Model& m) -> auto& { return m.kin.LPOM_DECAY; })},
        {"CR152_2", from([](Model& m) -> auto& { return m.kin.RPOM_DECAY; })},
        {"CR152_3", from([](Model& m) -> auto& { return m.kin.LPOM_TO_RPOM; })},
        {"CR152_4", from([](Model& m) -> auto& { return m.kin.POM_SETTLING; })},
        {"CR153_1", from([](Model& m) -> auto& { return m.kin.OM_P_FRACTION; })},
        {"CR153_2", from([](Model& m) -> auto& { return m.kin.OM_N_FRACTION; })},
        {"CR153_3", from([](Model& m) -> auto& { return m.kin.OM_C_FRACTION; })},
        {"CR153_4", from([](Model& m) -> auto& { return m.kin.OM_SI_FRACTION; })},
        {"CR154_1", from([](Model& m) -> auto& { return m.kin.OM_T1; })},
        {"CR154_2", from([](Model& m) -> auto& { return m.kin.OM_T2; })},
        {"CR154_3", from([](Model& m) -> auto& { return m.kin.OM_K1; })},
        {"CR154_4", from([](Model& m) -> auto& { return m.kin.OM_K2; })},
        {"CR155_1", from([](Model& m) -> auto& { return m.kin.CBOD_DECAY; })},
        {"CR155_2", from([](Model& m) -> auto& { return m.kin.CBOD_THETA; })},
        {"CR155_3", from([](Model& m) -> auto& { return m.kin.CBOD_O2_RATIO; })},
        {"CR156_1", from([](Model& m) -> auto& { return m.kin.CBOD_P_RATIO; })},
        {"CR156_2", from([](Model& m) -> auto& { return m.kin.CBOD_N_RATIO; })},
        {"CR156_3", from([](Model& m) -> auto& { return m.kin.CBOD_C_RATIO; })},
        {"CR157_1", from([](Model& m) -> auto& { return m.kin.PO4_SED_RELEASE; })},
        {"CR157_2", from([](Model& m) -> auto& { return m.kin.PO4_PARTITION; })},
        {"CR158_1", from([](Model& m) -> auto& { return m.kin.NH4_SED_RELEASE; })},
        {"CR158_2", from([](Model& m) -> auto& { return m.kin.NH4_DECAY; })},
        {"CR159_1", from([](Model& m) -> auto& { return m.kin.NH4_T1; })},
        {"CR159_2", from([](Model& m) -> auto& { return m.kin.NH4_T2; })},
        {"CR159_3", from([](Model& m) -> auto& { return m.kin.NH4_K1; })},
        {"CR159_4", from([](Model& m) -> auto& { return m.kin.NH4_K2; })},
        {"CR160_1", from([](Model& m) -> auto& { return m.kin.NO3_DECAY; })},
        {"CR160_2", from([](Model& m) -> auto& { return m.kin.NO3_SED_UPTAKE; })},
        {"CR161_1", from([](Model& m) -> auto& { return m.kin.NO3_T1; })},
        {"CR161_2", from([](Model& m) -> auto& { return m.kin.NO3_T2; })},
        {"CR161_3", from([](Model& m) -> auto& { return m.kin.NO3_K1; })},
        {"CR161_4", from([](Model& m) -> auto& { return m.kin.NO3_K2; })},
        {"CR162_1", from([](Model& m) -> auto& { return m.kin.DSI_SED_RELEASE; })},
        {"CR162_2", from([](Model& m) -> auto& { return m.kin.PBSI_SETTLING; })},
        {"CR162_3", from([](Model& m) -> auto& { return m.kin.PBSI_DECAY; })},
        {"CR162_4", from([](Model& m) -> auto& { return m.kin.DSI_PARTITION; })},
        {"CR163_1", from([](Model& m) -> auto& { return m.kin.FE_SED_RELEASE; })},
        {"CR163_2", from([](Model& m) -> auto& { return m.kin.FE_SETTLING; })},
        {"CR164_1", from([](Model& m) -> auto& { return m.kin.SOD_C_RATIO; })},
        {"CR165_1", from([](Model& m) -> auto& { return m.kin.O2_NH4_RATIO; })},
        {"CR165_2", from([](Model& m) -> auto& { return m.kin.O2_OM_RATIO; })},
        {"CR166_1", from([](Model& m) -> auto& { return m.kin.ALG_O2_RESP; })},
        {"CR166_2", from([](Model& m) -> auto& { return m.kin.ALG_O2_GROWTH; })},
        {"CR167_1", from([](Model& m) -> auto& { return m.kin.EPI_O2_RESP; })},
        {"CR167_2", from([](Model& m) -> auto& { return m.kin.EPI_O2_GROWTH; })},
        {"CR168_1", from([](Model& m) -> auto& { return m.kin.DO_LIMIT; })},
        {"SEDIMENT_WORD", from([](Model& m) -> auto& { return m.opt.SEDIMENT_WORD; })},
        {"SEDIMENT_OUTPUT_WORD", from([](Model& m) -> auto& { return m.opt.SEDIMENT_OUTPUT_WORD; })},
        {"SED_INITIAL", from([](Model& m) -> auto& { return m.init.SED_INITIAL; })},
        {"CR169_4", from([](Model& m) -> auto& { return m.kin.SED_DECAY; })},
        {"CR169_5", from([](Model& m) -> auto& { return m.kin.CR169_5; })},
        {"CR169_6", from([](Model& m) -> auto& { return m.kin.CR169_6; })},
        {"CR170_1", from([](Model& m) -> auto& { return m.kin.SED_T1; })},
        {"CR170_2", from([](Model& m) -> auto& { return m.kin.SED_T2; })},
        {"CR170_3", from([](Model& m) -> auto& { return m.kin.SED_K1; })},
        {"CR170_4", from([](Model& m) -> auto& { return m.kin.SED_K2; })},
        {"CR171_1", from([](Model& m) -> auto& { return m.kin.SOD; })},
        {"CR172_1", from([](Model& m) -> auto& { return m.kin.REAER_TYPE; })},
        {"CR172_2", from([](Model& m) -> auto& { return m.kin.REAER_EQUATION; })},
        {"CR172_3", from([](Model& m) -> auto& { return m.kin.REAER_COEF_A; })},
        {"CR172_4", from([](Model& m) -> auto& { return m.kin.REAER_COEF_B; })},
        {"CR172_5", from([](Model& m) -> auto& { return m.kin.REAER_COEF_C; })},
        {"CR172_6", from([](Model& m) -> auto& { return m.kin.REAER_COEF_D; })},
        // R173-R209
        {"RESTART_FILE_NAME", from([](Model& m) -> auto& { return m.run.RESTART_FILE_NAME; })},
        {"QWD_FILE", from([](Model& m) -> auto& { return m.bnd.QWD_FILE; })},
        {"GATE_FILE", from([](Model& m) -> auto& { return m.bnd.GATE_FILE; })},
        {"WIND_SHELTER_FILE", from([](Model& m) -> auto& { return m.bnd.WIND_SHELTER_FILE; })},
        {"SHADE_FILE", from([](Model& m) -> auto& { return m.bnd.SHADE_FILE; })},
        {"BATHYMETRY_FILE", from([](Model& m) -> auto& { return m.bnd.BATHYMETRY_FILE; })},
        {"METEOROLOGY_FILE", from([](Model& m) -> auto& { return m.bnd.METEOROLOGY_FILE; })},
        {"WB_SERIES_FILE", from([](Model& m) -> auto& { return m.bnd.WB_SERIES_FILE; })},
        {"VERTICAL_PROFILE_FILE", from([](Model& m) -> auto& { return m.bnd.VERTICAL_PROFILE_FILE; })},
        {"LONGITUDINAL_PROFILE_FILE", from([](Model& m) -> auto& { return m.bnd.LONGITUDINAL_PROFILE_FILE; })},
        {"QIN_FILE", from([](Model& m) -> auto& { return m.bnd.QIN_FILE; })},
        {"TIN_FILE", from([](Model& m) -> auto& { return m.bnd.TIN_FILE; })},
        {"CIN_FILE", from([](Model& m) -> auto& { return m.bnd.CIN_FILE; })},
        {"QSTR_FILE", from([](Model& m) -> auto& { return m.bnd.QSTR_FILE; })},
        {"QTR_FILE", from([](Model& m) -> auto& { return m.bnd.QTR_FILE; })},
        {"TTR_FILE", from([](Model& m) -> auto& { return m.bnd.TTR_FILE; })},
        {"CTR_FILE", from([](Model& m) -> auto& { return m.bnd.CTR_FILE; })},
        {"QDTR_FILE", from([](Model& m) -> auto& { return m.bnd.QDTR_FILE; })},
        {"TDTR_FILE", from([](Model& m) -> auto& { return m.bnd.TDTR_FILE; })},
        {"CDT_FILE", from([](Model& m) -> auto& { return m.bnd.CDT_FILE; })},
        {"PR_FILE", from([](Model& m) -> auto& { return m.bnd.PR_FILE; })},
        {"PR_T_FILE", from([](Model& m) -> auto& { return m.bnd.PR_T_FILE; })},
        {"PR_C_FILE", from([](Model& m) -> auto& { return m.bnd.PR_C_FILE; })},
        {"ELUH_FILE", from([](Model& m) -> auto& { return m.bnd.ELUH_FILE; })},
        {"UP_HEAD_T_FILE", from([](Model& m) -> auto& { return m.bnd.UP_HEAD_T_FILE; })},
        {"UP_HEAD_C_FILE", from([](Model& m) -> auto& { return m.bnd.UP_HEAD_C_FILE; })},
        {"ELDH_FILE", from([](Model& m) -> auto& { return m.bnd.ELDH_FILE; })},
        {"DOWN_HEAD_T_FILE", from([](Model& m) -> auto& { return m.bnd.DOWN_HEAD_T_FILE; })},
        {"DOWN_HEAD_C_FILE", from([](Model& m) -> auto& { return m.bnd.DOWN_HEAD_C_FILE; })},
        {"SNAPSHOT_FILE", from([](Model& m) -> auto& { return m.out.SNAPSHOT_FILE; })},
        {"PROFILE_FILE", from([](Model& m) -> auto& { return m.out.PROFILE_FILE; })},
        {"VECTOR_FILE", from([](Model& m) -> auto& { return m.out.VECTOR_FILE; })},
        {"CONTOUR_FILE", from([](Model& m) -> auto& { return m.out.CONTOUR_FILE; })},
        {"SPREADSHEET_FILE", from([](Model& m) -> auto& { return m.out.SPREADSHEET_FILE; })},
        {"FLUX_FILE", from([](Model& m) -> auto& { return m.out.FLUX_FILE; })},
        {"TIME_SERIES_BASE_NAME", from([](Model& m) -> auto& { return m.out.TIME_SERIES_BASE_NAME; })},
        {"R209_NAME", from([](Model& m) -> auto& { return m.run.R209_NAME; })},
    };
    return table;
}

// Picks out the fields that this file reads by itself in read_title_and_dimensions. They are no
// result of the reader under test, and the table has no entry for them, so without this test they
// would be looked up in vain.
bool read_before_the_reader(const DeckField& f) {
    // With a start position of 0, rfind can match only at the beginning, so this asks whether the
    // record id starts with DIM, whatever follows it.
    return f.record == "TITLE" || f.record.rfind("DIM", 0) == 0;
}

// Every field of the deck that the reader stores, compared with the model:
// the mismatches, at most `limit` of them described.
std::vector<std::string> mismatches(const Deck& deck, Model& m, std::size_t limit = 12) {
    // The result holds text for people to read, and an empty result means that the fields compared
    // agree. The number of mismatches is counted apart from it in n, because the list stops
    // growing at the limit.
    std::vector<std::string> out;
    std::size_t n = 0;
    const auto note = [&](const DeckField& f, const std::string& what) {
        // Counts first and then decides whether to describe, so n goes on past the limit and the
        // closing line can tell how many were left out. One misplaced record can shift a great
        // many fields, and the first few are enough to find it.
        if (++n > limit) return;
        // Builds a label such as "R007 BR_SLOPE(2): read ...". A field with two indexes shows both
        // with a comma between them, and a scalar keeps an empty pair of parentheses, as in "R002
        // STEP_DATE_COUNT(): ...".
        std::string s = f.record + " " + f.name + "(";
        for (std::size_t i = 0; i < f.index.size(); ++i) {
            if (i) s += ',';
            s += std::to_string(f.index[i]);
        }
        s += "): " + what;
        out.push_back(s);
    };
    for (const DeckField& f : deck.fields()) {
        // Two kinds of field are passed over: those the deck marks as having no destination in the
        // model, and those that were read before the reader started.
        if (!f.destination || read_before_the_reader(f)) continue;
        const auto it = model_fields().find(f.name);
        // A field that is missing from the table counts as a mismatch instead of being skipped.
        // Otherwise a new deck field could go unchecked while the test still passed.
        if (it == model_fields().end()) {
            note(f, "no model array known for this field");
            continue;
        }
        // Fetches the value from the model by the index the deck wrote it under. If the number of
        // indexes does not fit the array, this throws and ends the test instead of adding a line
        // to the list.
        const Got g = it->second(m, f.index);
        // The deck decides which kind is expected. If the model member is of another kind, say an
        // integer field stored in a real array, std::get throws bad_variant_access and the test
        // fails even where the two numbers would be equal.
        switch (f.kind) {
            case FieldKind::Integer:
                if (std::get<std::int32_t>(g) != f.integer)
                    note(f, std::string("read ") + std::to_string(std::get<std::int32_t>(g)) + ", written " +
                                std::to_string(f.integer));
                break;
            case FieldKind::Real:
                // An exact comparison with no tolerance: the reader must arrive at the same double
                // that the deck holds for the field. The message shows the cell as it was written,
                // next to the value read, which to_string prints with six decimals.
                if (std::get<double>(g) != f.real)
                    note(f, std::string("read ") + std::to_string(std::get<double>(g)) + ", written " + f.cell);
                break;
            case FieldKind::Text: {
                const std::string& s = std::get<std::string>(g);
                // The expected text is made for the length that came back from the model, so one
                // rule serves words and file names, whatever width their arrays have. Spaces count
                // in the comparison, since the two strings must be equal as a whole.
                const std::string want = stored_text(f, s.size());
                if (s != want) note(f, std::string("read \"") + s + "\", written \"" + want + "\"");
                break;
            }
        }
    }
    // With the default limit of 12 and 15 mismatches the result has 13 lines: twelve descriptions
    // and then "... 3 more". The result is therefore never empty when something differed, even
    // with a limit of 0.
    if (n > limit) out.push_back(std::string("... ") + std::to_string(n - limit) + " more");
    return out;
}

// ---------------------------------------------------------------------------
// Sentinel decks over a table of count combinations.

// Segment fields must lie in the grid (the reader refuses others), so they
// get distinct segments instead of their sentinels.
const std::set<std::string> kSegmentFields = {
    "BR_FIRST_SEG", "BR_LAST_SEG", "BR_UP_HEAD_SEG", "BR_DOWN_HEAD_SEG", "CR031_1",
    "CR031_2",      "CR034_1",     "CR034_2",        "CR038_1",          "CR038_2",
    "CR043_1",      "CR043_2",     "IWD",            "ITR",              "TS_SEGS",
    "WITHDRAWAL_OUT_SEGS", "SNAPSHOT_SEGS", "PROFILE_SEGS", "SPREADSHEET_SEGS"};

// A prime number of segments, so that steps of 37 visit each segment once before one comes back.
// It also leaves room for 401 segment fields with distinct values; a deck with more of them would
// start to repeat.
constexpr int kSentinelSegments = 401;

// Builds the deck in two passes, because the indexes of the segment fields follow from the counts
// and are known only after a first build. The plan is taken by value, so the changes made here do
// not reach the caller's plan.
Deck sentinel_deck(DeckPlan s) {
    // Asks the deck writer for distinct values in place of its ordinary ones. With those, a value
    // that lands in the wrong array or at the wrong index shows up as a difference, where equal
    // values would hide the mistake.
    s.sentinel = true;
    s.NSEGMENT = kSentinelSegments;
    // This first deck is never written to a file. It serves as the list of names and indexes from
    // which the segment overrides are made.
    const Deck first = build_control_deck(s);
    // Counts the segment fields met so far, across all their names and indexes, so two different
    // fields do not share a segment either. The segment is 1 plus the remainder: k = 0 gives 1, k
    // = 1 gives 38, k = 10 gives 371, and k = 11 gives 1 + 407 % 401 = 7. The result stays within
    // 1 to 401, the range the reader accepts.
    int k = 0;
    // The counter goes up only when a field is in the set, so the other fields leave no gaps in
    // the sequence. WEIR_SEG is not in the set and keeps its ordinary sentinel; the reader takes a
    // weir outside the grid as it stands, as a case further down shows.
    for (const DeckField& f : first.fields())
        if (kSegmentFields.count(f.name)) s.set(f.name, f.index, 1 + (k++ * 37) % kSentinelSegments);
    // The second build is the one that counts: it holds the same plan with the segments put in,
    // and its field list is what the model is later compared with.
    return build_control_deck(s);
}

// One row of counts for the sentinel test. The rows are filled by position, so the order of the
// members is part of the table below: a new count put in the middle would shift the numbers of
// each row without an error as long as the row still compiles.
struct Combination {
    // The description identifies a row in the test output and has no effect on the deck.
    const char* what;
    int nwb, nbr;
    // One number per branch, so the list has as many entries as nbr. {2, 0, 3, 1} gives four
    // branches with two, no, three and one structures; a zero in the middle checks that a branch
    // without structures does not shift the ones after it.
    std::vector<int> structures;  // per branch
    // The order is tributaries, withdrawals, gates, spillways, pipes, pumps, weirs. The last row,
    // starting 11, 1, 1, 0, 1, 0, 0, therefore has eleven tributaries, one withdrawal, one gate
    // and one pipe.
    int ntr, nwd, ngate, nspill, npipe, npump, nweir;
    // The groups follow as epiphyton, generic, solids, algae and CBOD, which is not the order of
    // the dimension record: there epiphyton comes after algae.
    int nepi, ngeneric, nsolids, nalgae, ncbod;
};

// GoogleTest prints the parameter of a failing case through this operator. Without it the output
// would be a dump of the bytes of the struct. It has to stay in the namespace of the type to be
// found.
std::ostream& operator<<(std::ostream& o, const Combination& c) { return o << c.what; }

// An empty fixture: it only ties the parameter type to the test, and no state is shared between
// cases.
class ControlFileSentinel : public ::testing::TestWithParam<Combination> {};

// Writes a deck with distinct values for one row of counts, reads it back through the whole chain,
// and compares field by field. What is expected comes from the deck itself, so new rows need no
// expected values of their own.
TEST_P(ControlFileSentinel, EveryFieldIsStoredInItsArray) {
    const Combination& c = GetParam();
    DeckPlan s;
    // From here on the row is copied name by name into the plan. This is the one place that ties
    // the short member names to the counts of the deck, so a slip here would give a deck that does
    // not match its description.
    s.NWBODY = c.nwb;
    s.NBRANCH = c.nbr;
    s.structures = c.structures;
    s.NTRIBUTARY = c.ntr;
    s.NWITHDRAWAL = c.nwd;
    s.NFAMG = c.ngate;
    s.NFAMS = c.nspill;
    s.NFAMP = c.npipe;
    s.NFAMU = c.npump;
    s.NINTWEIR = c.nweir;
    s.NEPIPHYTON = c.nepi;
    s.NGENERIC = c.ngeneric;
    s.NSOLIDS = c.nsolids;
    s.NALGAE = c.nalgae;
    s.NCBOD = c.ncbod;
    const Deck deck = sentinel_deck(s);
    // Declared before the model and so destroyed after it: the directory is still there while the
    // model, which owns the units, is taken down.
    TempDir dir;
    std::unique_ptr<Model> m;
    // The deck is meant to be readable, so a fatal end is a failure. Catching it puts the reader's
    // own message, with its record and line, into the test output.
    try {
        m = read_deck(deck, dir);
    } catch (const FatalError& e) {
        // FAIL also returns from the test body, so the null model is not used further down.
        FAIL() << e.what();
    }
    const std::vector<std::string> bad = mismatches(deck, *m);
    // The lines are gathered into one report so that a single failed expectation shows the whole
    // list at once.
    std::string report;
    for (const std::string& b : bad) report += "\n  " + b;
    EXPECT_TRUE(bad.empty()) << report;
    // The reader must close the control file itself once it has taken the last record. The model
    // is still alive at this point, so an open unit could not be put down to, or hidden by, its
    // destruction.
    EXPECT_FALSE(m->units.is_open(CONTROL_UNIT)) << "unit 10 stays open after R209";
}

// The rows cover both ends for the counts: none at all, where records without elements still hold
// a blank data line, and several, where a wrong stride shows. Two rows have more branches than
// waterbodies, so that branch and waterbody indexes cannot be mixed up unnoticed; ten and more
// entries make lists run over the end of a line.
INSTANTIATE_TEST_SUITE_P(
    ControlCounts, ControlFileSentinel,
    ::testing::Values(
        Combination{"one waterbody and branch, no elements or groups", 1, 1, {0}, 0, 0, 0, 0, 0, 0, 0,
                    0, 0, 0, 0, 0},
        Combination{"three waterbodies, four branches, several of everything", 3, 4, {2, 0, 3, 1}, 3, 2,
                    2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
        Combination{"three waterbodies, four branches, no elements or groups", 3, 4, {0, 0, 0, 0}, 0, 0,
                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        Combination{"one waterbody, four branches, twelve structures on one, ten tributaries", 1, 4,
                    {0, 12, 0, 1}, 10, 10, 1, 1, 1, 1, 10, 0, 2, 0, 2, 0},
        Combination{"one waterbody and branch, several of everything", 1, 1, {3}, 2, 2, 2, 2, 2, 2, 2,
                    2, 2, 2, 2, 2},
        Combination{"three waterbodies over four branches, groups but no epiphyton", 3, 4,
                    {1, 1, 1, 1}, 2, 0, 0, 2, 0, 2, 0, 0, 2, 0, 2, 2},
        Combination{"twelve waterbodies: word lists go on to a second line", 12, 12,
                    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 11, 1, 1, 0, 1, 0, 0, 2, 0, 2, 0, 0}));

// ---------------------------------------------------------------------------
// A file that ends inside a record, or right after one.

struct Truncation {
    // Names the case in the output; it plays no part in where the deck is cut.
    const char* what;
    // Changes the default plan before the deck is built, for cases that need several branches,
    // waterbodies, tributaries or groups. It runs before the cut, so the file that ends too early
    // is otherwise a complete and consistent deck.
    std::function<void(DeckPlan&)> setup;
    // The id under which the record is looked up in the full deck; it must occur there.
    const char* record;      // the record cut
    int lines_kept;          // lines of it kept; 0: the deck ends right after the previous record
    // In each case of the table below this is the same id as the record that was cut, also where
    // none of its lines are left. The reader has to name the record it was looking for and not the
    // last one it read in full.
    const char* named;       // the record the message must name
};

// Lets GoogleTest show the description of the cut in place of raw bytes.
std::ostream& operator<<(std::ostream& o, const Truncation& t) { return o << t.what; }

class ControlFileTruncated : public ::testing::TestWithParam<Truncation> {};

// Builds a full deck, cuts it at a known line and checks the message. The line expected is worked
// out from the full deck, so the cases do not carry line numbers that would go stale when the
// layout changes.
TEST_P(ControlFileTruncated, StopsNamingTheRecordAndTheLine) {
    const Truncation& t = GetParam();
    DeckPlan s;
    t.setup(s);
    // The full deck is kept beside the cut one, since the place of the record and of the one
    // before it are taken from here.
    const Deck whole = build_control_deck(s);
    const DeckRecord& r = whole.record(t.record);
    Deck cut;
    // Two ways of cutting: inside the record when some of its lines stay, and after the record
    // before it when none do.
    if (t.lines_kept > 0) {
        cut = whole.truncated_inside(t.record, t.lines_kept);
    } else {
        // Records are stored in file order, so the one before the wanted record is its neighbour
        // in this list.
        const auto& recs = whole.records();
        std::size_t k = 0;
        while (recs[k].id != t.record) ++k;
        // Needed because k is unsigned: for the very first record k - 1 would wrap round to a huge
        // index. Such a case is refused instead, as no record comes before it to cut after.
        ASSERT_GT(k, 0u);
        cut = whole.truncated_after(recs[k - 1].id);
    }
    const int last_line = r.first_line + t.lines_kept - 1;
    // Checks the cutting itself before the reader is judged. If the deck had another length than
    // intended, the line number looked for below would mean nothing.
    ASSERT_EQ(static_cast<int>(cut.lines().size()), last_line);
    // From here on only the message counts. The cut deck goes through the same steps as a full
    // one, and the end of the file is met by the reader under test, since the cuts listed leave
    // the title and dimension records whole.
    const std::string msg = failure_of(cut);
    ASSERT_FALSE(msg.empty()) << "the cut deck was read without an error";
    EXPECT_NE(msg.find(t.named), std::string::npos) << msg;
    // The message must give the last line present in the file, not the number of the missing line
    // after it.
    EXPECT_NE(msg.find(std::string("line ") + std::to_string(last_line)), std::string::npos) << msg;
    // The unit and the file name are asked for too, so that a user with several input files can
    // tell which of them ended early.
    EXPECT_NE(msg.find("unit 10"), std::string::npos) << msg;
    EXPECT_NE(msg.find("zv_con.npt"), std::string::npos) << msg;
}

// For cases that need nothing beyond the default deck. It leaves the plan as it is, and gives the
// setup member something to call, since an empty std::function would throw.
const auto plain = [](DeckPlan&) {};

// The number of lines before the data differs between records, so lines_kept has to be counted for
// each one. R007 keeps 5, two heading lines and three of its four branches, while R062 keeps 7 for
// seven of eight quantities. The cases for R031, R049 and R189 without elements show that an empty
// table still needs its blank line: leaving it out is an error and not an empty list.
INSTANTIATE_TEST_SUITE_P(
    ControlCases, ControlFileTruncated,
    ::testing::Values(
        Truncation{"R001: after its heading", plain, "R001", 2, "R001"},
        Truncation{"R003: ten step dates, the second line missing",
                   [](DeckPlan& s) { s.set("STEP_DATE_COUNT", 10); }, "R003", 3, "R003"},
        Truncation{"R007: four branches, the last missing", [](DeckPlan& s) { s.NBRANCH = 4; }, "R007",
                   5, "R007"},
        Truncation{"R020: the line of the second branch missing",
                   [](DeckPlan& s) { s.NBRANCH = 2; s.structures = {1, 1}; }, "R020", 1, "R020"},
        Truncation{"R031: no pipes, the blank data line missing", plain, "R031", 2, "R031"},
        Truncation{"R049: no withdrawals, the blank data line missing", plain, "R049", 2, "R049"},
        Truncation{"R062: the eighth quantity missing", plain, "R062", 7, "R062"},
        Truncation{"R119: twelve waterbodies, the continuation line missing",
                   [](DeckPlan& s) { s.NWBODY = 12; s.NBRANCH = 12; }, "R119", 1, "R119"},
        Truncation{"R142: the file ends before the second epiphyton group",
                   [](DeckPlan& s) { s.NEPIPHYTON = 2; }, "R142", 0, "R142"},
        Truncation{"R189: two tributaries, the second name missing",
                   [](DeckPlan& s) { s.NTRIBUTARY = 2; }, "R189", 3, "R189"},
        Truncation{"R189: no tributaries, the empty line missing", plain, "R189", 2, "R189"},
        Truncation{"R209: the file ends before the last record", plain, "R209", 0, "R209"},
        Truncation{"R209: only its heading lines", plain, "R209", 2, "R209"}));

// ---------------------------------------------------------------------------
// Reals without a decimal point take the implied decimals of their field.

TEST(ControlFileImpliedDecimals, DigitsWithoutAPointReadWithTheDecimalsOfTheLayout) {
    // Two branches are needed because the slope is given once as a positive and once as a negative
    // number, and both have to be scaled alike.
    DeckPlan s;
    s.NBRANCH = 2;
    // These fields are to be written as bare digits. The set covers layouts with three, two and no
    // implied decimals, so a reader using one fixed scale for all reals would fail.
    s.raw_reals = {"BR_SLOPE", "CR172_3", "CR172_6", "STEP_MIN", "TRANSPORT_THETA"};
    // The values set are the real ones, and the deck writer turns them into digits for the layout:
    // 0.005 with three decimals is 5, and the reader must divide by 1000 to get it back.
    s.set("BR_SLOPE", {1}, 0.005);  // F8.3: "5" reads 0.005
    s.set("BR_SLOPE", {2}, -1.25);  // "-1250" reads -1.25
    s.set("CR172_3", {1}, 1.25);    // F8.2: "125" reads 1.25
    s.set("CR172_6", {1}, 40.0);    // "4000" reads 40.0
    s.set("STEP_MIN", 15.0);        // F8.0: "15" reads 15.0
    s.set("TRANSPORT_THETA", {1}, 1.0);
    const Deck deck = build_control_deck(s);
    // Makes sure the test tests what it says. If the writer had put a point into one of these
    // cells, the reader would take the value as written and the implied decimals would go unused.
    // All fields of each name are looked at, for each branch and waterbody.
    for (const char* name : {"BR_SLOPE", "CR172_3", "CR172_6", "STEP_MIN", "TRANSPORT_THETA"})
        for (const DeckField& f : deck.fields())
            if (f.name == name) {
                EXPECT_EQ(f.cell.find('.'), std::string::npos) << name << " written as \"" << f.cell << "\"";
            }
    TempDir dir;
    const auto m = read_deck(deck, dir);
    // The comparisons allow for the last few bits, since scaling digits by a power of ten may
    // round differently from the literal. They use the model members and not the deck names:
    // CR172_3 is REAER_COEF_A and CR172_6 is REAER_COEF_D.
    EXPECT_DOUBLE_EQ(m->grid.BR_SLOPE(1), 0.005);
    EXPECT_DOUBLE_EQ(m->grid.BR_SLOPE(2), -1.25);
    EXPECT_DOUBLE_EQ(m->kin.REAER_COEF_A(1), 1.25);
    EXPECT_DOUBLE_EQ(m->kin.REAER_COEF_D(1), 40.0);
    // With no implied decimals the digits are the value, so 15 must come back as 15 and not as
    // some fraction of it.
    EXPECT_DOUBLE_EQ(m->run.STEP_MIN, 15.0);
    EXPECT_DOUBLE_EQ(m->opt.TRANSPORT_THETA(1), 1.0);
}

// The counterpart of the test above. The layout is the same, but the cells carry a point, and then
// the point alone fixes the value: "5.0" under F8.3 is 5, where scaling would give 0.005.
TEST(ControlFileImpliedDecimals, AWrittenPointOverridesTheImpliedDecimals) {
    DeckPlan s;
    s.set("BR_SLOPE", {1}, 5.0);  // written "5.0" under F8.3
    s.set("CR172_3", {1}, 125.0);
    const Deck deck = build_control_deck(s);
    // Checks that the cell does hold a point, since otherwise the test would repeat the one
    // before. It asserts and does not merely expect, as the comparisons below would be without
    // meaning.
    ASSERT_NE(deck.field("BR_SLOPE", {1}).cell.find('.'), std::string::npos);
    TempDir dir;
    const auto m = read_deck(deck, dir);
    EXPECT_DOUBLE_EQ(m->grid.BR_SLOPE(1), 5.0);
    // The same field gave 1.25 above from the digits 125 without a point; with the point it must
    // be a hundred times as large.
    EXPECT_DOUBLE_EQ(m->kin.REAER_COEF_A(1), 125.0);
}

// ---------------------------------------------------------------------------
// Values that would size an out-of-range write end the run with the record,
// the field and the allowed range; the others, and the edges of the ranges,
// are taken as they stand.
//
// The default deck: one waterbody, one branch of four active segments, so
// NSEGMENT = 6 and NLAYER = 10.

struct Mend {
    // Describes the case in the test output only. Several cases describe values that are accepted,
    // so the description alone does not say that the run must end.
    const char* what;
    // Most cases use set(), which puts a value into one field, to make it disagree with the rest
    // of the plan. The plain count members change the deck as a whole, and are used to give the
    // case the branches, elements or bounds it needs.
    std::function<void(DeckPlan&)> setup;
    std::vector<const char*> named;  // texts the message must hold; empty: the deck reads
};

// Shown by GoogleTest with a failing case, as for the other two parameter types.
std::ostream& operator<<(std::ostream& o, const Mend& c) { return o << c.what; }

class ControlFileMends : public ::testing::TestWithParam<Mend> {};

// Serves refused and accepted values alike, depending on whether the case lists texts to look for.
// The accepted ones matter as much: they hold the reader to the exact edge of each range, so a
// check that is one too strict fails here.
TEST_P(ControlFileMends, OutOfRangeValuesEndTheRunNamingRecordFieldAndRange) {
    const Mend& c = GetParam();
    DeckPlan s;
    c.setup(s);
    const std::string msg = failure_of(build_control_deck(s));
    // Compared with an empty string instead of just tested for emptiness, so that an unexpected
    // refusal is printed in full. Only the absence of a fatal end is checked here, not what was
    // stored.
    if (c.named.empty()) {
        EXPECT_EQ(msg, "");
        return;
    }
    // Stops the case when nothing was refused; otherwise each text in the list would fail on its
    // own against an empty message.
    ASSERT_FALSE(msg.empty()) << "the deck was read without an error";
    // The texts are searched one by one, in no order and with anything in between, so the wording
    // around them is free to change. Each missing text is reported together with the whole
    // message.
    for (const char* text : c.named) EXPECT_NE(msg.find(text), std::string::npos) << "\"" << text << "\" in: " << msg;
}

// The bounds come from the dimensions. With NSEGMENT = 6 and NLAYER = 10, a station count of 61
// passes the limit 6 x 10 = 60 by one, and 7 profile segments pass 6. The step intervals must
// number at least 1, while the date counts of the outputs have only an upper bound: -1 is read as
// an empty list. Cases in pairs, such as 2 and 3 structures against NSTRUCTURE = 2, fix both sides
// of the edge.
INSTANTIATE_TEST_SUITE_P(
    ControlCounts, ControlFileMends,
    ::testing::Values(
        Mend{"more structures on a branch than NSTRUCTURE",
             [](DeckPlan& s) { s.NBRANCH = 2; s.structures = {1, 3}; s.NSTRUCTURE = 2; },
             {"R018", "branch 2", "CR018_1 = 3", "up to NSTRUCTURE = 2"}},
        Mend{"as many structures as NSTRUCTURE",
             [](DeckPlan& s) { s.NBRANCH = 2; s.structures = {1, 2}; s.NSTRUCTURE = 2; }, {}},
        Mend{"NDATEMAX of 0", [](DeckPlan& s) { s.set("NDATEMAX", 0); },
             {"dimension record 4", "NDATEMAX = 0", "1 and more"}},
        Mend{"no step interval", [](DeckPlan& s) { s.set("STEP_DATE_COUNT", 0); },
             {"R002", "STEP_DATE_COUNT = 0", "1 .. NDATEMAX = 1"}},
        Mend{"more step intervals than NDATEMAX",
             [](DeckPlan& s) { s.NDATEMAX = 2; s.set("STEP_DATE_COUNT", 3); },
             {"R002", "STEP_DATE_COUNT = 3", "1 .. NDATEMAX = 2"}},
        Mend{"as many step intervals as NDATEMAX",
             [](DeckPlan& s) { s.NDATEMAX = 3; s.set("STEP_DATE_COUNT", 3); }, {}},
        Mend{"snapshot dates beyond NDATEMAX",
             [](DeckPlan& s) { s.NDATEMAX = 2; s.set("SNAPSHOT_DATE_COUNT", {1}, 3); },
             {"R063", "waterbody 1", "SNAPSHOT_DATE_COUNT = 3", "up to NDATEMAX = 2"}},
        Mend{"flux dates of the second waterbody beyond NDATEMAX",
             [](DeckPlan& s) { s.NWBODY = 2; s.NBRANCH = 2; s.NDATEMAX = 2; s.set("FLUX_DATE_COUNT", {2}, 5); },
             {"R099", "waterbody 2", "FLUX_DATE_COUNT = 5", "up to NDATEMAX = 2"}},
        Mend{"a negative date count is an empty list", [](DeckPlan& s) { s.set("VECTOR_DATE_COUNT", {1}, -1); },
             {}},
        Mend{"more profile segments than NSEGMENT", [](DeckPlan& s) { s.set("PROFILE_SEG_COUNT", {1}, 7); },
             {"R075", "PROFILE_SEG_COUNT = 7", "up to NSEGMENT = 6"}},
        Mend{"as many spreadsheet segments as NSEGMENT",
             [](DeckPlan& s) { s.set("SPREADSHEET_SEG_COUNT", {1}, 6); }, {}},
        Mend{"time-series dates beyond NDATEMAX", [](DeckPlan& s) { s.NDATEMAX = 1; s.set("TS_DATE_COUNT", 2); },
             {"R104", "TS_DATE_COUNT = 2", "up to NDATEMAX = 1"}},
        Mend{"more stations than NSEGMENT x NLAYER", [](DeckPlan& s) { s.set("NTIMESERIES", 61); },
             {"R104", "NTIMESERIES = 61", "up to NSEGMENT x NLAYER = 60"}},
        Mend{"withdrawal-output dates beyond NDATEMAX",
             [](DeckPlan& s) { s.NDATEMAX = 1; s.set("WITHDRAWAL_OUT_DATE_COUNT", 2); },
             {"R109", "WITHDRAWAL_OUT_DATE_COUNT = 2", "up to NDATEMAX = 1"}},
        Mend{"more withdrawal-output segments than NSEGMENT x NLAYER",
             [](DeckPlan& s) { s.set("NWITHDRAWAL_OUT", 61); },
             {"R109", "NWITHDRAWAL_OUT = 61", "up to NSEGMENT x NLAYER = 60"}},
        Mend{"restart dates beyond NDATEMAX",
             [](DeckPlan& s) { s.NDATEMAX = 1; s.set("RESTART_DATE_COUNT", 2); },
             {"R113", "RESTART_DATE_COUNT = 2", "up to NDATEMAX = 1"}},
        Mend{"a kinetics interval of 0", [](DeckPlan& s) { s.set("KINETICS_INTERVAL", 0); },
             {"R116", "KINETICS_INTERVAL = 0", "1 and more"}}));

// Three ranges appear. Segments that an element starts from run from 1 to NSEGMENT. The second end
// of a pipe, spillway, gate or pump may also be 0, for none. Branch heads are bounded only above
// here, as negative upstream values such as -1 and -5 carry a meaning of their own. The case with
// two branches sets one active segment each, which keeps NSEGMENT at 6, since 2 x (1 + 2) equals 1
// x (4 + 2).
INSTANTIATE_TEST_SUITE_P(
    ControlSegments, ControlFileMends,
    ::testing::Values(
        Mend{"a branch starting at segment 0", [](DeckPlan& s) { s.set("BR_FIRST_SEG", {1}, 0); },
             {"R007", "branch 1", "BR_FIRST_SEG = 0", "1 .. NSEGMENT = 6"}},
        Mend{"a branch ending past the grid",
             [](DeckPlan& s) { s.NBRANCH = 2; s.segments_per_branch = 1; s.set("BR_LAST_SEG", {2}, 7); },
             {"R007", "branch 2", "BR_LAST_SEG = 7", "1 .. NSEGMENT = 6"}},
        Mend{"a branch ending at the last segment", [](DeckPlan& s) { s.set("BR_LAST_SEG", {1}, 6); }, {}},
        Mend{"a downstream head beyond the grid", [](DeckPlan& s) { s.set("BR_DOWN_HEAD_SEG", {1}, 7); },
             {"R007", "BR_DOWN_HEAD_SEG = 7", "up to NSEGMENT = 6"}},
        Mend{"an external upstream head (-1)", [](DeckPlan& s) { s.set("BR_UP_HEAD_SEG", {1}, -1); }, {}},
        Mend{"a structure-fed upstream end (minus a segment)",
             [](DeckPlan& s) { s.set("BR_UP_HEAD_SEG", {1}, -5); }, {}},
        Mend{"a pipe from segment 0", [](DeckPlan& s) { s.NFAMP = 1; s.set("CR031_1", {1}, 0); },
             {"R031", "pipe 1", "CR031_1 = 0", "1 .. NSEGMENT = 6"}},
        Mend{"a pipe without a second end", [](DeckPlan& s) { s.NFAMP = 1; s.set("CR031_2", {1}, 0); }, {}},
        Mend{"a spillway into a segment past the grid",
             [](DeckPlan& s) { s.NFAMS = 1; s.set("CR034_2", {1}, 7); },
             {"R034", "spillway 1", "CR034_2 = 7", "0 .. NSEGMENT = 6"}},
        Mend{"a gate from a negative segment", [](DeckPlan& s) { s.NFAMG = 2; s.set("CR038_1", {2}, -1); },
             {"R038", "gate 2", "CR038_1 = -1", "1 .. NSEGMENT = 6"}},
        Mend{"a gate into a negative segment", [](DeckPlan& s) { s.NFAMG = 1; s.set("CR038_2", {1}, -3); },
             {"R038", "gate 1", "CR038_2 = -3", "0 .. NSEGMENT = 6"}},
        Mend{"a pump drawing past the grid", [](DeckPlan& s) { s.NFAMU = 1; s.set("CR043_1", {1}, 7); },
             {"R043", "pump 1", "CR043_1 = 7", "1 .. NSEGMENT = 6"}},
        Mend{"a pump with no receiving segment", [](DeckPlan& s) { s.NFAMU = 1; s.set("CR043_2", {1}, 0); },
             {}},
        Mend{"a withdrawal from segment 0", [](DeckPlan& s) { s.NWITHDRAWAL = 2; s.set("IWD", {2}, 0); },
             {"R049", "withdrawal 2", "IWD = 0", "1 .. NSEGMENT = 6"}},
        Mend{"a tributary past the grid", [](DeckPlan& s) { s.NTRIBUTARY = 1; s.set("ITR", {1}, 7); },
             {"R055", "tributary 1", "ITR = 7", "1 .. NSEGMENT = 6"}},
        Mend{"a weir outside the grid blocks no cell and is taken as it stands",
             [](DeckPlan& s) { s.NINTWEIR = 1; s.set("WEIR_SEG", {1}, 0); }, {}},
        Mend{"a snapshot segment past the grid", [](DeckPlan& s) { s.set("SNAPSHOT_SEGS", {2, 1}, 7); },
             {"R069", "waterbody 1, entry 2", "SNAPSHOT_SEGS = 7", "1 .. NSEGMENT = 6"}},
        Mend{"a spreadsheet segment 0", [](DeckPlan& s) { s.set("SPREADSHEET_SEGS", {1, 1}, 0); },
             {"R088", "SPREADSHEET_SEGS = 0", "1 .. NSEGMENT = 6"}},
        Mend{"a time-series station at segment 0", [](DeckPlan& s) { s.set("TS_SEGS", {1}, 0); },
             {"R107", "station 1", "TS_SEGS = 0", "1 .. NSEGMENT = 6"}},
        Mend{"a withdrawal-output segment past the grid",
             [](DeckPlan& s) { s.set("NWITHDRAWAL_OUT", 1); s.set("WITHDRAWAL_OUT_SEGS", {1}, 7); },
             {"R112", "WITHDRAWAL_OUT_SEGS = 7", "1 .. NSEGMENT = 6"}}));

}  // namespace
}  // namespace zv::test
