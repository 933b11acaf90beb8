// The records R001 to R209 of "zv_con.npt", in file order: id, description,
// record layout, and the model storage each field goes to. Most records
// begin with two skipped lines ("//" or a "(/)" record before a series of
// statements) and ignore columns 1 to 8 of every data line ("8X").
#include "driver/startup/control_file_table.h"

#include <cstdint>
#include <string>
#include <utility>

#include "driver/state/model.h"

namespace zv::control {

namespace {

// --- destinations -----------------------------------------------------------

template <class T>
Field<ScalarRef> value(const char* name, T& v, Range r = {}) {
    // Binds one value of the file to its place in the model. The address of v is kept, so v must
    // outlive the record, and the type of v selects the variant alternative. The name serves
    // messages and not the reading, so it may differ from the member beside it, as CR168_1 does
    // for DO_LIMIT. Without a range the value is stored unchecked.
    return Field<ScalarRef>{name, ScalarRef(&v), std::move(r)};
}

template <class T>
Field<ArrayRef> field(const char* name, Array<T, 1>& a, Range r = {}) {
    // The same for an array with one entry per element, counted from 1. Give a range to integer
    // arrays only: the reader fetches checked values through std::get<Array<I32, 1>*>, which
    // throws for reals and text.
    return Field<ArrayRef>{name, ArrayRef(&a), std::move(r)};
}

template <class T>
Field<TableRef> table(const char* name, Array<T, 2>& a, Range r = {}) {
    // The same for a two-dimensional table. Whether a statement fills a column or a row is decided
    // by the Lines entry that holds the field, not here. A range again needs an I32 table, because
    // the reader looks the values up as Array<I32, 2>.
    return Field<TableRef>{name, TableRef(&a), std::move(r)};
}

// A count already known while the table is built, such as a dimension. The number is copied, so a
// later change of the dimension does not reach the list.
Count fixed(I32 n) { return Count{n, nullptr, nullptr}; }
// A count that the control file itself supplies. The table is complete before R001 is read, so
// only the address is stored here and the value is fetched when the list is reached. The record
// holding the count must therefore stand earlier in the table than the list. Pass a model member,
// not a temporary, or the address would dangle.
Count counted_by(const I32& n) { return Count{0, &n, nullptr}; }
// A separate count for every element: statement k uses entry k. With BR_STR_COUNT = 2, 0, 5 the
// three branches read two, no and five values.
Count counted_by(const Array<I32, 1>& n) { return Count{0, nullptr, &n}; }

// --- ranges of the checked fields -------------------------------------------

class Ranges {
public:
    // Only a reference to the dimensions is held, but each function below works out its limits and
    // text when it is called. The ranges in the table thus carry the dimensions as they stood
    // while the table was built.
    explicit Ranges(const Dimensions& d) : d_(d) {}

    // A segment of the grid.
    Range segment() const {
        // With NSEGMENT = 50 the value 51 is refused and the message ends in "1 .. NSEGMENT = 50".
        // Segments 1 and NSEGMENT pass here even for a branch in R007; the narrower limits that
        // leave room for a boundary segment at both ends are applied later, by
        // BRANCH_LAYER_ELEVATIONS.
        return {1, d_.NSEGMENT, std::string("1 .. NSEGMENT = ") + n(d_.NSEGMENT)};
    }
    // The second end of a hydraulic element: a segment, or 0 for none.
    Range second_end() const {
        // The lower limit is 0 instead of 1 because an element may discharge without a second
        // segment. A value of -1 is still refused.
        return {0, d_.NSEGMENT,
                std::string("0 .. NSEGMENT = ") + n(d_.NSEGMENT) + " (0: no second end)"};
    }
    // A branch end: a segment when positive; 0 and negative values code the
    // other kinds of end.
    Range branch_end() const {
        // Range{}.lo leaves the lower side open. A limit of 0 or 1 would end the run on the
        // negative codes, which branch_connections later turns into switches. Above NSEGMENT the
        // value could only be a segment number outside the grid, so the upper limit stays.
        return {Range{}.lo, d_.NSEGMENT,
                std::string("up to NSEGMENT = ") + n(d_.NSEGMENT) +
                    " (0 and negative values code the other kinds of branch end)"};
    }
    // A list count: no more values than the storage of the list holds.
    static Range up_to(const char* limit, I32 v) {
        // The lower side is open on purpose of the reading rule: a negative count passes and the
        // reader then takes it as no values. With a limit of 10, the counts -1, 0 and 10 pass and
        // 11 ends the run before the list behind it is read.
        return {Range{}.lo, v, std::string("up to ") + limit + " = " + n(v)};
    }
    static Range one_to(const char* limit, I32 v) {
        // For a count that may not be zero. If the limit itself were below 1 no value could pass,
        // which is one reason READ_CONTROL_FILE tests NDATEMAX before it builds the table.
        return {1, v, std::string("1 .. ") + limit + " = " + n(v)};
    }
    // For a number without a natural upper limit; Range{}.hi leaves that side open. Zero and
    // negative values end the run.
    static Range at_least_one() { return {1, Range{}.hi, "1 and more"}; }

    // The extent of the station lists.
    I32 stations() const {
        // The product is formed in 64 bits so that the multiplication itself cannot overflow 32
        // bits, and a negative product gives a limit of 0. A grid of 50 segments and 20 layers
        // allows 1000 stations, one for each cell.
        const std::int64_t s = std::int64_t{d_.NSEGMENT} * std::int64_t{d_.NLAYER};
        return s < 0 ? 0 : static_cast<I32>(s);
    }

private:
    static std::string n(I32 v) { return std::to_string(v); }
    const Dimensions& d_;
};

// --- the table ----------------------------------------------------------------

class Table {
public:
    // Both m_ and r_ refer into the model, so a Table may not outlive it. records_ starts empty
    // and grows through add().
    explicit Table(Model& m) : m_(m), r_(m.dim) {}
    // Meant to be called once for a Table, because it moves the collected records out.
    std::vector<Record> build();

private:
    // The slash ends the first line and the end of the statement finishes the second, so two lines
    // are passed without storing anything. This stands as a record of its own before a Lines
    // series: the layout of such a series is applied afresh for each element, and a "//" inside it
    // would skip two lines before every one of them.
    void skip(const char* id, std::string what) { add(id, std::move(what), "(/)", Skip{}); }
    // One statement for a handful of single values. The fields are matched to the layout by
    // position, so their order and types have to follow the edit descriptors: an I8 needs an
    // integer, an F8.0 a real and an A8 a text.
    void scalars(const char* id, std::string what, const char* layout,
                 std::vector<Field<ScalarRef>> fields) {
        add(id, std::move(what), layout, Scalars{std::move(fields)});
    }
    // One statement for the whole table of elements. The layout describes the line of one element
    // in its inner parentheses, and the format returns to that group for each further element. The
    // number of fields must therefore equal the number of values in the group, or the elements
    // would run into each other's lines.
    void per_element(const char* id, std::string what, const char* layout, const char* noun,
                     I32 count, std::vector<Field<ArrayRef>> fields) {
        add(id, std::move(what), layout, PerElement{noun, count, std::move(fields)});
    }
    // One statement for a list that runs on over as many lines as it needs. With nine values to a
    // line, 12 values take two lines, nine and then three.
    void list(const char* id, std::string what, const char* layout, const char* noun, Count count,
              Field<ArrayRef> f) {
        add(id, std::move(what), layout, List{noun, count, std::move(f)});
    }
    // Unlike list(), this gives a statement per element, so every element begins on a fresh line
    // however many values the one before it had.
    void lines(const char* id, std::string what, const char* layout, Lines l) {
        add(id, std::move(what), layout, std::move(l));
    }
    // Statements k = first..last, each reading `values` of element k into a
    // column or a row of a table.
    static Lines each(const char* noun, I32 first, I32 last, Count values, Run run,
                      Field<TableRef> f) {
        // The lead field is left empty. A caller whose lines begin with a value of their own, as
        // R119 does, sets it on the returned object before passing it to lines().
        return Lines{noun, first, last, values, run, std::move(f), std::nullopt};
    }
    // The single place where records_ grows. Records are appended in call order, and that order is
    // the order in which the reader consumes the file.
    void add(const char* id, std::string what, const char* layout,
             std::variant<Skip, Scalars, PerElement, List, Lines> body) {
        records_.push_back(Record{id, std::move(what), layout, std::move(body)});
    }

    // These functions must be called in the order shown, since each one continues at the line
    // where the one before it stopped. The record ranges beside them join without gaps from R001
    // to R209.
    void times_and_steps();           // R001-R005
    void waterbody_branch_options();  // R006-R017
    void outlet_structures();         // R018-R030
    void hydraulic_elements();        // R031-R044
    void weirs_withdrawals_tributaries();  // R045-R057
    void transfer_printer_hydro();    // R058-R062
    void output_schedules();          // R063-R103
    void station_restart_constituent_records();  // R104-R116
    void constituent_tables();        // R117-R133
    void kinetics();                  // R134-R172
    void file_names();                // R173-R209

    Model& m_;
    Ranges r_;
    std::vector<Record> records_;
};

// Run period, step control and the step interval lists. Everything after R002 in this group
// depends on STEP_DATE_COUNT, which is why that count is checked against the list storage as soon
// as it has been read.
void Table::times_and_steps() {
    RunControl& run = m_.run;
    const I32 ndate = m_.dim.NDATEMAX;
    // After two skipped lines and eight ignored columns, the start day stands in columns 9 to 16,
    // the end day in 17 to 24 and the year in 25 to 32. F8.0 takes a decimal point where one is
    // written and reads a number without one as whole.
    scalars("R001", "run time", "(//8X,2F8.0,I8)",
            {value("START_DAY", run.START_DAY), value("END_DAY", run.END_DAY),
             value("CALENDAR_YEAR", m_.cal.CALENDAR_YEAR)});
    // The line has room for eight reals; only the first is read.
    scalars("R002", "step intervals", "(//8X,I8,8F8.0)",
            {value("STEP_DATE_COUNT", run.STEP_DATE_COUNT, Ranges::one_to("NDATEMAX", ndate)),
             value("STEP_MIN", run.STEP_MIN)});
    // Holds the address of STEP_DATE_COUNT, which R002 fills later. Copying the number at this
    // point would fix the lists at whatever the member held before the file was read.
    const Count steps = counted_by(run.STEP_DATE_COUNT);
    // The colon ends the layout as soon as no value is left to read. R003, R004 and R005 share one
    // count, so entry j of each list belongs to the same interval j.
    list("R003", "step interval start days", "(//(:8X,9F8.0))", "interval", steps,
         field("STEP_DATE", run.STEP_DATE));
    list("R004", "largest steps", "(//(:8X,9F8.0))", "interval", steps,
         field("STEP_MAX", run.STEP_MAX));
    list("R005", "step fractions", "(//(:8X,9F8.0))", "interval", steps,
         field("STEP_FRACTION", run.STEP_FRACTION));
}

// Options and coefficients of each waterbody and branch. The targets are spread over several parts
// of the model, and within a record they may alternate between them; what counts is that the
// fields stand in the order of the columns.
void Table::waterbody_branch_options() {
    const I32 nwb = m_.dim.NWBODY, nbr = m_.dim.NBRANCH;
    Options& o = m_.opt;
    Grid& g = m_.grid;
    InitialConditions& in = m_.init;
    HeatExchange& h = m_.heat;
    // The words are stored as eight-character texts and are not interpreted or checked while
    // reading. That holds for the words of the following records too.
    per_element("R006", "step limit terms", "(//(8X,2A8))", "waterbody", nwb,
                {field("STEP_LIMIT_DIFFUSION_WORD", o.STEP_LIMIT_DIFFUSION_WORD),
                 field("STEP_LIMIT_WAVE_WORD", o.STEP_LIMIT_WAVE_WORD)});
    // Seven integers fill columns 9 to 64 and the slope columns 65 to 72. F8.3 supplies three
    // decimals when the number has no point: digits 5 alone give 0.005, while 0.005 written with
    // its point is taken as it stands. The four segment fields are checked because later loops
    // index arrays with them; the two head segments also admit zero and negative codes.
    per_element("R007", "branches", "(//(8X,7I8,F8.3))", "branch", nbr,
                {field("BR_FIRST_SEG", g.BR_FIRST_SEG, r_.segment()),
                 field("BR_LAST_SEG", g.BR_LAST_SEG, r_.segment()),
                 field("BR_UP_HEAD_SEG", g.BR_UP_HEAD_SEG, r_.branch_end()),
                 field("BR_DOWN_HEAD_SEG", g.BR_DOWN_HEAD_SEG, r_.branch_end()),
                 field("BR_FIELD_5", g.BR_FIELD_5), field("BR_FIELD_6", g.BR_FIELD_6),
                 field("MIN_LAYERS", g.MIN_LAYERS), field("BR_SLOPE", g.BR_SLOPE)});
    // Three reals in columns 9 to 32, then three branch numbers in columns 33 to 56. The branch
    // numbers are stored without a check here. Their order and limits are tested at the start of
    // BRANCH_LAYER_ELEVATIONS, so code that runs before it cannot count on them from this record
    // alone.
    per_element("R008", "waterbodies", "(//(8X,3F8.0,3I8))", "waterbody", nwb,
                {field("CR008_1", g.LATITUDE), field("CR008_2", g.LONGITUDE),
                 field("WB_BOTTOM_ELEVATION", g.WB_BOTTOM_ELEVATION),
                 field("WB_FIRST_BRANCH", g.WB_FIRST_BRANCH),
                 field("WB_LAST_BRANCH", g.WB_LAST_BRANCH),
                 field("WB_REFERENCE_BRANCH", g.WB_REFERENCE_BRANCH)});
    // Two reals and a word from the same line go to different parts of the model, the initial
    // conditions and the options.
    per_element("R009", "initial conditions", "(//(8X,2F8.0,A8))", "waterbody", nwb,
                {field("WB_INITIAL_TEMPERATURE", in.WB_INITIAL_TEMPERATURE),
                 field("WB_INITIAL_ICE", in.WB_INITIAL_ICE),
                 field("WB_WATER_TYPE", o.WB_WATER_TYPE)});
    per_element("R010", "calculations", "(//(8X,6A8))", "waterbody", nwb,
                {field("VOLUME_BALANCE_WORD", o.VOLUME_BALANCE_WORD),
                 field("ENERGY_BALANCE_WORD", o.ENERGY_BALANCE_WORD),
                 field("MASS_BALANCE_WORD", o.MASS_BALANCE_WORD),
                 field("SS_DENSITY_WORD", o.SS_DENSITY_WORD),
                 field("EVAPORATION_WORD", o.EVAPORATION_WORD),
                 field("PRECIPITATION_WORD", o.PRECIPITATION_WORD)});
    per_element("R011", "input series switches", "(//(8X,4A8))", "waterbody", nwb,
                {field("SERIES_OFF_WORD_1", o.SERIES_OFF_WORD_1),
                 field("SERIES_OFF_WORD_2", o.SERIES_OFF_WORD_2),
                 field("SERIES_OFF_WORD_3", o.SERIES_OFF_WORD_3),
                 field("HEAT_OFF_WORD", o.HEAT_OFF_WORD)});
    // The first record after R007 that has a line per branch and not per waterbody. Mixing up the
    // two counts would leave the file position wrong for everything that follows.
    per_element("R012", "branch series interpolation", "(//(8X,3A8))", "branch", nbr,
                {field("BR_INTERPOLATE_WORD_1", m_.bnd.BR_INTERPOLATE_WORD_1),
                 field("BR_INTERPOLATE_WORD_2", m_.bnd.BR_INTERPOLATE_WORD_2),
                 field("BR_INTERPOLATE_WORD_3", m_.bnd.BR_INTERPOLATE_WORD_3)});
    // Five words in columns 9 to 48 come before four reals in columns 49 to 80. The words go to
    // the options and the reals to the heat exchange data, so a field inserted in the middle has
    // to be matched by a change of the layout.
    per_element("R013", "heat exchange", "(//(8X,5A8,4F8.0))", "waterbody", nwb,
                {field("HEAT_EXCHANGE_WORD", o.HEAT_EXCHANGE_WORD),
                 field("RADIATION_WORD", o.RADIATION_WORD),
                 field("WIND_FUNCTION_WORD", o.WIND_FUNCTION_WORD),
                 field("MET_INTERPOLATE_WORD", o.MET_INTERPOLATE_WORD),
                 field("R013_WORD_5", o.R013_WORD_5), field("CR013_6", h.WIND_FN_A),
                 field("CR013_7", h.WIND_FN_B), field("CR013_8", h.WIND_FN_C),
                 field("CR013_9", h.WIND_HEIGHT)});
    // Two words in columns 9 to 24, then six reals in columns 25 to 72, read for every waterbody
    // even if its ice word switches nothing on.
    per_element("R014", "ice", "(//(8X,2A8,6F8.0))", "waterbody", nwb,
                {field("ICE_WORD", o.ICE_WORD), field("ICE_DETAIL_WORD", o.ICE_DETAIL_WORD),
                 field("ICE_PARAM_1", h.ICE_PARAM_1), field("ICE_PARAM_2", h.ICE_PARAM_2),
                 field("ICE_PARAM_3", h.ICE_PARAM_3), field("ICE_PARAM_4", h.ICE_PARAM_4),
                 field("ICE_PARAM_5", h.ICE_PARAM_5), field("ICE_PARAM_6", h.ICE_PARAM_6)});
    per_element("R015", "transport", "(//(8X,A8,F8.0))", "waterbody", nwb,
                {field("TRANSPORT_WORD", o.TRANSPORT_WORD),
                 field("TRANSPORT_THETA", o.TRANSPORT_THETA)});
    // Here option and heat exchange members alternate, because the list follows the columns of the
    // line. Sorting the entries by owner would put values into the wrong arrays without any
    // message, as all six are reals.
    per_element("R016", "hydraulic coefficients", "(//(8X,6F8.0,A8))", "waterbody", nwb,
                {field("HORIZ_EDDY_VISCOSITY", o.HORIZ_EDDY_VISCOSITY),
                 field("HORIZ_DIFFUSIVITY", o.HORIZ_DIFFUSIVITY),
                 field("BOTTOM_HEAT_COEFF", h.BOTTOM_HEAT_COEFF),
                 field("SEDIMENT_TEMPERATURE", h.SEDIMENT_TEMPERATURE),
                 field("LATERAL_SHEAR_FACTOR", o.LATERAL_SHEAR_FACTOR),
                 field("BOTTOM_ABSORPTION", h.BOTTOM_ABSORPTION),
                 field("FRICTION_WORD", o.FRICTION_WORD)});
    per_element("R017", "vertical closure", "(//(8X,2A8,F8.0))", "waterbody", nwb,
                {field("CLOSURE_WORD", o.CLOSURE_WORD), field("IMPLICIT_WORD", o.IMPLICIT_WORD),
                 field("CLOSURE_COEFFICIENT", o.CLOSURE_COEFFICIENT)});
}

// Structure data of each branch. R018 supplies the number of structures per branch, and the six
// lists after it rely on those counts to know how many values a branch has.
void Table::outlet_structures() {
    const I32 nbr = m_.dim.NBRANCH;
    HydraulicElements& e = m_.elem;
    // The check against NSTRUCTURE protects the tables below, whose first dimension holds the
    // structures of one branch. It runs right after R018 and so before any of them is filled.
    per_element("R018", "outlet structures of each branch", "(//(8X,I8))", "branch", nbr,
                {field("CR018_1", e.BR_STR_COUNT,
                       Ranges::up_to("NSTRUCTURE", m_.dim.NSTRUCTURE))});
    // Each list: two skipped lines, then a statement per branch with that
    // branch's structure values, nine to a line, at least one line.
    const Count per_branch = counted_by(e.BR_STR_COUNT);
    // Adds the skip and the list as a pair, so the two skipped lines come once for the whole table
    // and not once per branch. Structure js of branch jb lands in row js, column jb. With counts
    // 2, 0 and 11 the branches take one, one and two lines: the empty one still uses its line.
    const auto structures = [&](const char* skip_id, const char* id, const char* what,
                                const char* layout, Field<TableRef> f) {
        skip(skip_id, what);
        lines(id, what, layout, each("branch", 1, nbr, per_branch, Run::Column, std::move(f)));
    };
    // The six tables differ only in their type and layout: A8 for words, I8 for layer numbers and
    // F8.0 for reals. The letter in the layout must fit the element type of the array.
    structures("R019", "R020", "structure interpolation words", "(:8X,9A8)",
               table("STR_INTERPOLATE_WORD", e.STR_INTERPOLATE_WORD));
    structures("R021", "R022", "structure top layers", "(:8X,9I8)",
               table("STR_TOP_LAYER_LIST", e.STR_TOP_LAYER_LIST));
    structures("R023", "R024", "structure bottom layers", "(:8X,9I8)",
               table("STR_BOTTOM_LAYER_LIST", e.STR_BOTTOM_LAYER_LIST));
    structures("R025", "R026", "structure sink types", "(:8X,9A8)",
               table("STR_SINK_TYPE_LIST", e.STR_SINK_TYPE_LIST));
    structures("R027", "R028", "structure elevations", "(:8X,9F8.0)",
               table("STR_ELEVATION_LIST", e.STR_ELEVATION_LIST));
    structures("R029", "R030", "structure line-sink widths", "(:8X,9F8.0)",
               table("STR_WIDTH_LIST", e.STR_WIDTH_LIST));
}

// Pipes, spillways, gates and pumps. Each kind begins with a record that names its segments,
// followed by records with further values for the same elements, so entry j refers to the same
// element in all records of its kind.
void Table::hydraulic_elements() {
    HydraulicElements& e = m_.elem;
    const Dimensions& d = m_.dim;
    // Shared by seven records, R032, R033, R035, R036, R040, R041 and R044, so an edit here
    // changes how all of them are read. One word, two reals and two integers fill columns 9 to 48.
    const char* end_layout = "(//(:8X,A8,2F8.0,2I8))";
    // Shared by the gas transfer records R037 and R042: a word, an integer and three reals in
    // columns 9 to 48.
    const char* gas_layout = "(//(:8X,A8,I8,3F8.0))";

    // The upstream segment must lie in the grid, while the downstream one may be 0. Both are
    // checked after the whole record has been read, so the message can name the pipe. A bad
    // segment in pipe 3 is reported as "R031 (pipes), pipe 3".
    per_element("R031", "pipes", "(//(:8X,2I8,6F8.0,A8))", "pipe", d.NFAMP,
                {field("CR031_1", e.PIPE_SEG_UP, r_.segment()),
                 field("CR031_2", e.PIPE_SEG_DOWN, r_.second_end()),
                 field("CR031_3", e.PIPE_INVERT_UP), field("CR031_4", e.PIPE_INVERT_DOWN),
                 field("CR031_5", e.PIPE_DIAMETER), field("CR031_6", e.PIPE_LENGTH),
                 field("CR031_7", e.PIPE_MANNING), field("CR031_8", e.PIPE_LOSS),
                 field("PIPE_END_WORD", e.PIPE_END_WORD)});
    per_element("R032", "pipe first ends", end_layout, "pipe", d.NFAMP,
                {field("CR032_1", e.CR032_1), field("CR032_2", e.CR032_2),
                 field("CR032_3", e.CR032_3), field("CR032_4", e.CR032_4),
                 field("CR032_5", e.CR032_5)});
    per_element("R033", "pipe second ends", end_layout, "pipe", d.NFAMP,
                {field("CR033_1", e.CR033_1), field("CR033_2", e.CR033_2),
                 field("CR033_3", e.CR033_3), field("CR033_4", e.CR033_4),
                 field("CR033_5", e.CR033_5)});

    // Two segments, five reals and a word, nine fields before the end records. The segment rules
    // are those of the pipes.
    per_element("R034", "spillways", "(//(:8X,2I8,5F8.0,A8))", "spillway", d.NFAMS,
                {field("CR034_1", e.SPILLWAY_UP_SEG, r_.segment()),
                 field("CR034_2", e.SPILLWAY_DOWN_SEG, r_.second_end()),
                 field("CR034_3", e.SPILLWAY_CREST), field("CR034_4", e.SPILLWAY_FREE_COEF),
                 field("CR034_5", e.SPILLWAY_FREE_EXP), field("CR034_6", e.SPILLWAY_SUB_COEF),
                 field("CR034_7", e.SPILLWAY_SUB_EXP),
                 field("SPILLWAY_END_WORD", e.SPILLWAY_END_WORD)});
    per_element("R035", "spillway first ends", end_layout, "spillway", d.NFAMS,
                {field("CR035_1", e.CR035_1), field("CR035_2", e.CR035_2),
                 field("CR035_3", e.CR035_3), field("CR035_4", e.CR035_4),
                 field("CR035_5", e.CR035_5)});
    per_element("R036", "spillway second ends", end_layout, "spillway", d.NFAMS,
                {field("CR036_1", e.CR036_1), field("CR036_2", e.CR036_2),
                 field("CR036_3", e.CR036_3), field("CR036_4", e.CR036_4),
                 field("CR036_5", e.CR036_5)});
    per_element("R037", "spillway gas transfer", gas_layout, "spillway", d.NFAMS,
                {field("CR037_1", e.CR037_1), field("CR037_2", e.SPILLWAY_GAS_EQ),
                 field("CR037_3", e.SPILLWAY_GAS_A), field("CR037_4", e.SPILLWAY_GAS_B),
                 field("CR037_5", e.SPILLWAY_GAS_C)});

    // Ten fields, which makes this line longer than the others: the seven reals end at column 80
    // and the last word stands in columns 81 to 88.
    per_element("R038", "gates", "(//(:8X,2I8,7F8.0,A8))", "gate", d.NFAMG,
                {field("CR038_1", e.GATE_UP_SEG, r_.segment()),
                 field("CR038_2", e.GATE_DOWN_SEG, r_.second_end()),
                 field("CR038_3", e.GATE_SILL), field("CR038_4", e.GATE_FREE_COEF),
                 field("CR038_5", e.GATE_FREE_HEAD_EXP), field("CR038_6", e.GATE_FREE_OPEN_EXP),
                 field("CR038_7", e.GATE_SUB_COEF), field("CR038_8", e.GATE_SUB_HEAD_EXP),
                 field("CR038_9", e.GATE_SUB_OPEN_EXP), field("GATE_END_WORD", e.GATE_END_WORD)});
    // Four more reals and a word for the same gates. They are kept in a separate record because
    // the line of R038 is already full.
    per_element("R039", "gate weir coefficients", "(//(:8X,4F8.0,A8))", "gate", d.NFAMG,
                {field("CR039_1", e.GATE_WEIR_COEF), field("CR039_2", e.GATE_WEIR_EXP),
                 field("CR039_3", e.GATE_WEIR_SUB_COEF), field("CR039_4", e.GATE_WEIR_SUB_EXP),
                 field("CR039_5", e.GATE_SERIES_MODE)});
    per_element("R040", "gate first ends", end_layout, "gate", d.NFAMG,
                {field("CR040_1", e.CR040_1), field("CR040_2", e.CR040_2),
                 field("CR040_3", e.CR040_3), field("CR040_4", e.CR040_4),
                 field("CR040_5", e.CR040_5)});
    per_element("R041", "gate second ends", end_layout, "gate", d.NFAMG,
                {field("CR041_1", e.CR041_1), field("CR041_2", e.CR041_2),
                 field("CR041_3", e.CR041_3), field("CR041_4", e.CR041_4),
                 field("CR041_5", e.CR041_5)});
    per_element("R042", "gate gas transfer", gas_layout, "gate", d.NFAMG,
                {field("CR042_1", e.CR042_1), field("CR042_2", e.GATE_GAS_EQ),
                 field("CR042_3", e.GATE_GAS_A), field("CR042_4", e.GATE_GAS_B),
                 field("CR042_5", e.GATE_GAS_C)});

    // The last kind of element. The first segment must be in the grid and the second may be 0, as
    // for the other kinds.
    per_element("R043", "pumps", "(//(:8X,2I8,6F8.0,A8))", "pump", d.NFAMU,
                {field("CR043_1", e.CR043_1, r_.segment()),
                 field("CR043_2", e.CR043_2, r_.second_end()), field("CR043_3", e.CR043_3),
                 field("CR043_4", e.CR043_4), field("CR043_5", e.CR043_5),
                 field("CR043_6", e.CR043_6), field("CR043_7", e.CR043_7),
                 field("CR043_8", e.CR043_8), field("PUMP_END_WORD", e.PUMP_END_WORD)});
    // Pumps have a single record of this form, where pipes, spillways and gates have one for each
    // end. The next record in the file is already the weir list.
    per_element("R044", "pump ends", end_layout, "pump", d.NFAMU,
                {field("CR044_1", e.CR044_1), field("CR044_2", e.CR044_2),
                 field("CR044_3", e.CR044_3), field("CR044_4", e.CR044_4),
                 field("CR044_5", e.CR044_5)});
}

// Three groups of lists whose lengths are dimensions, known before this table is built. That is
// why fixed() is enough here and no count has to be looked up during the read.
void Table::weirs_withdrawals_tributaries() {
    HydraulicElements& e = m_.elem;
    Boundaries& b = m_.bnd;
    const Count weirs = fixed(m_.dim.NINTWEIR);
    // The weir segments and layers carry no range. internal_weir_cells leaves out a weir that lies
    // outside its own limits, so a number beyond the grid does not end the run here. The three
    // lists are parallel: entry j describes the segment, top layer and bottom layer of weir j.
    list("R045", "internal weir segments", "(//(:8X,9I8))", "weir", weirs,
         field("WEIR_SEG", e.WEIR_SEG));
    list("R046", "internal weir top layers", "(//(:8X,9I8))", "weir", weirs,
         field("WEIR_TOP_LAYER", e.WEIR_TOP_LAYER));
    list("R047", "internal weir bottom layers", "(//(:8X,9I8))", "weir", weirs,
         field("WEIR_BOTTOM_LAYER", e.WEIR_BOTTOM_LAYER));

    const Count withdrawals = fixed(m_.dim.NWITHDRAWAL);
    list("R048", "withdrawal interpolation", "(//(:8X,9A8))", "withdrawal", withdrawals,
         field("WD_INTERPOLATE_WORD", b.WD_INTERPOLATE_WORD));
    // The segment is checked because it has to name a column of the grid; the layers in R051 and
    // R052 are stored as they are.
    list("R049", "withdrawal segments", "(//(:8X,9I8))", "withdrawal", withdrawals,
         field("IWD", b.IWD, r_.segment()));
    list("R050", "withdrawal elevations", "(//(:8X,9F8.0))", "withdrawal", withdrawals,
         field("WD_ELEVATION", b.WD_ELEVATION));
    list("R051", "withdrawal top layers", "(//(:8X,9I8))", "withdrawal", withdrawals,
         field("WD_TOP_LAYER", b.WD_TOP_LAYER));
    list("R052", "withdrawal bottom layers", "(//(:8X,9I8))", "withdrawal", withdrawals,
         field("WD_BOTTOM_LAYER", b.WD_BOTTOM_LAYER));

    // Five parallel lists, where entry j of each belongs to tributary j. With 20 tributaries each
    // list takes three lines, of nine, nine and two values.
    const Count tributaries = fixed(m_.dim.NTRIBUTARY);
    list("R053", "tributary placement", "(//(:8X,9A8))", "tributary", tributaries,
         field("TRIB_PLACEMENT_WORD", b.TRIB_PLACEMENT_WORD));
    list("R054", "tributary interpolation", "(//(:8X,9A8))", "tributary", tributaries,
         field("TRIB_INTERPOLATE_WORD", b.TRIB_INTERPOLATE_WORD));
    // Only the segment numbers are checked; the words and elevations of the other tributary lists
    // are stored unexamined.
    list("R055", "tributary segments", "(//(:8X,9I8))", "tributary", tributaries,
         field("ITR", b.ITR, r_.segment()));
    list("R056", "tributary top elevations", "(//(:8X,9F8.0))", "tributary", tributaries,
         field("TRIB_TOP_ELEVATION", b.TRIB_TOP_ELEVATION));
    list("R057", "tributary bottom elevations", "(//(:8X,9F8.0))", "tributary", tributaries,
         field("TRIB_BOTTOM_ELEVATION", b.TRIB_BOTTOM_ELEVATION));
}

// A short group with one record of each shape: a line per branch, single values, and a table read
// row by row.
void Table::transfer_printer_hydro() {
    Boundaries& b = m_.bnd;
    per_element("R058", "distributed tributaries", "(//(8X,A8))", "branch", m_.dim.NBRANCH,
                {field("DTRIB_WORD", b.DTRIB_WORD)});
    // Six values in a list layout: one line.
    scalars("R059", "flow transfer", "(//(:8X,9I8))",
            {value("TRANSFER_SOURCE_BRANCH", b.TRANSFER_SOURCE_BRANCH),
             value("REVERSE_TOP_LAYER", b.REVERSE_TOP_LAYER),
             value("REVERSE_BOTTOM_LAYER", b.REVERSE_BOTTOM_LAYER),
             value("TRANSFER_RECEIVING_BRANCH", b.TRANSFER_RECEIVING_BRANCH),
             value("TRANSFER_TOP_LAYER", b.TRANSFER_TOP_LAYER),
             value("TRANSFER_BOTTOM_LAYER", b.TRANSFER_BOTTOM_LAYER)});
    scalars("R060", "printer", "(//8X,A8)", {value("PRINTER_WORD", m_.opt.PRINTER_WORD)});
    skip("R061", "hydrodynamic output words");
    // One statement per output quantity, with a word for every waterbody in it. Run::Row puts the
    // word for quantity q and waterbody jw into entry (q, jw). With 12 waterbodies every quantity
    // takes two lines.
    lines("R062", "hydrodynamic output words", "(:8X,9A8)",
          each("quantity", 1, NHYDROOUT, fixed(m_.dim.NWBODY), Run::Row,
               table("HYDRO_OUTPUT_WORD", m_.out.HYDRO_OUTPUT_WORD)));
}

// Builds R063 to R103 from a description of seven outputs whose records share one pattern. The
// loop at the end turns each description into its head record, its dates, its frequencies and,
// where there is one, its segment list.
void Table::output_schedules() {
    Outputs& out = m_.out;
    Options& o = m_.opt;
    const I32 nwb = m_.dim.NWBODY;
    // Each output: a head record with a line per waterbody; then for dates,
    // frequencies and (snapshot, profile, spreadsheet) segments a skip and a
    // statement per waterbody with that waterbody's count of values.
    struct Group {
        // Enters the description of every record of the group, for example "snapshot output",
        // "snapshot dates" and "snapshot segments".
        const char* what;
        // Outputs without a segment list give five ids, and the last two are then null pointers.
        // They are used only after the test of seg_count, so a new output must keep ids and
        // seg_count in step.
        const char* ids[7];  // head, dates skip and list, frequencies, segments
        const char* layout;  // of the head record
        const char* word_name;
        Array<Text<8>, 1>* word;
        const char* date_count_name;
        Array<I32, 1>* date_count;
        // This name, seg_count, names[2], segs and the last two ids belong together: either all
        // are given or none. The layout has to agree as well, with 2I8 for two counts and I8 for
        // one.
        const char* seg_count_name;  // nullptr: no segment list
        Array<I32, 1>* seg_count;
        const char* names[3];  // dates, frequencies, segments
        Array<double, 2>* dates;
        Array<double, 2>* freq;
        Array<I32, 2>* segs;
    };
    // The order is that of the file, and the ids run on without a gap from one output to the next:
    // seven, five, seven, seven, five, five and five records make the 41 from R063 to R103. The
    // records keep addresses of model arrays and of string literals, so nothing points into this
    // local array once the function returns.
    const Group groups[] = {
        {"snapshot", {"R063", "R064", "R065", "R066", "R067", "R068", "R069"}, "(//(8X,A8,2I8))",
         "SNAPSHOT_WORD", &o.SNAPSHOT_WORD, "SNAPSHOT_DATE_COUNT", &out.SNAPSHOT_DATE_COUNT,
         "SNAPSHOT_SEG_COUNT", &out.SNAPSHOT_SEG_COUNT,
         {"SNAPSHOT_DATES", "SNAPSHOT_FREQ", "SNAPSHOT_SEGS"}, &out.SNAPSHOT_DATES,
         &out.SNAPSHOT_FREQ, &out.SNAPSHOT_SEGS},
        {"console line", {"R070", "R071", "R072", "R073", "R074"}, "(//(8X,A8,I8))",
         "SCREEN_WORD", &o.SCREEN_WORD, "SCREEN_DATE_COUNT", &out.SCREEN_DATE_COUNT, nullptr,
         nullptr, {"SCREEN_DATES", "SCREEN_FREQ"}, &out.SCREEN_DATES, &out.SCREEN_FREQ, nullptr},
        {"profile", {"R075", "R076", "R077", "R078", "R079", "R080", "R081"}, "(//(8X,A8,2I8))",
         "PROFILE_WORD", &o.PROFILE_WORD, "PROFILE_DATE_COUNT", &out.PROFILE_DATE_COUNT,
         "PROFILE_SEG_COUNT", &out.PROFILE_SEG_COUNT,
         {"PROFILE_DATES", "PROFILE_FREQ", "PROFILE_SEGS"}, &out.PROFILE_DATES, &out.PROFILE_FREQ,
         &out.PROFILE_SEGS},
        {"spreadsheet", {"R082", "R083", "R084", "R085", "R086", "R087", "R088"},
         "(//(8X,A8,2I8))", "SPREADSHEET_WORD", &o.SPREADSHEET_WORD, "SPREADSHEET_DATE_COUNT",
         &out.SPREADSHEET_DATE_COUNT, "SPREADSHEET_SEG_COUNT", &out.SPREADSHEET_SEG_COUNT,
         {"SPREADSHEET_DATES", "SPREADSHEET_FREQ", "SPREADSHEET_SEGS"}, &out.SPREADSHEET_DATES,
         &out.SPREADSHEET_FREQ, &out.SPREADSHEET_SEGS},
        {"vector plot", {"R089", "R090", "R091", "R092", "R093"}, "(//(8X,A8,I8))",
         "VECTOR_WORD", &o.VECTOR_WORD, "VECTOR_DATE_COUNT", &out.VECTOR_DATE_COUNT, nullptr,
         nullptr, {"VECTOR_DATES", "VECTOR_FREQ"}, &out.VECTOR_DATES, &out.VECTOR_FREQ, nullptr},
        {"contour", {"R094", "R095", "R096", "R097", "R098"}, "(//(8X,A8,I8))", "CONTOUR_WORD",
         &o.CONTOUR_WORD, "CONTOUR_DATE_COUNT", &out.CONTOUR_DATE_COUNT, nullptr, nullptr,
         {"CONTOUR_DATES", "CONTOUR_FREQ"}, &out.CONTOUR_DATES, &out.CONTOUR_FREQ, nullptr},
        {"kinetic flux", {"R099", "R100", "R101", "R102", "R103"}, "(//(8X,A8,I8))", "FLUX_WORD",
         &o.FLUX_WORD, "FLUX_DATE_COUNT", &out.FLUX_DATE_COUNT, nullptr, nullptr,
         {"FLUX_DATES", "FLUX_FREQ"}, &out.FLUX_DATES, &out.FLUX_FREQ, nullptr},
    };
    // Limits the number of dates by the storage of one column of the date table. The same limit
    // serves the frequencies, which use the same count.
    const Range date_room = Ranges::up_to("NDATEMAX", m_.dim.NDATEMAX);
    // Limits how many segments may be listed, not which ones. The numbers themselves are checked
    // against r_.segment() when the list is read.
    const Range seg_room = Ranges::up_to("NSEGMENT", m_.dim.NSEGMENT);
    for (const Group& g : groups) {
        // The entries stand in column order, word, date count and then segment count. The counts
        // are checked with this record, before the lists that they size.
        std::vector<Field<ArrayRef>> head{field(g.word_name, *g.word),
                                          field(g.date_count_name, *g.date_count, date_room)};
        // Left out for an output without segments, whose layout has a single integer. Pushing it
        // regardless would make the format go to the next line for the missing value.
        if (g.seg_count) head.push_back(field(g.seg_count_name, *g.seg_count, seg_room));
        per_element(g.ids[0], std::string(g.what) + " output", g.layout, "waterbody", nwb,
                    std::move(head));

        // Refers to the count array in the model, so the lists follow whatever the head record
        // puts there for each waterbody.
        const Count dates = counted_by(*g.date_count);
        const std::string what(g.what);
        skip(g.ids[1], what + " dates");
        // One statement per waterbody fills column jw from the top. A waterbody with no dates
        // still uses up a line.
        lines(g.ids[2], what + " dates", "(:8X,9F8.0)",
              each("waterbody", 1, nwb, dates, Run::Column, table(g.names[0], *g.dates)));
        skip(g.ids[3], what + " frequencies");
        // Uses the date count again, so frequency j goes with date j of the same waterbody.
        lines(g.ids[4], what + " frequencies", "(:8X,9F8.0)",
              each("waterbody", 1, nwb, dates, Run::Column, table(g.names[1], *g.freq)));
        // Ends the group before the null ids, names and arrays of an output without segments are
        // touched.
        if (!g.seg_count) continue;
        skip(g.ids[5], what + " segments");
        // Here every listed number must be a segment of the grid. A wrong one is reported with its
        // waterbody and its position in the list, such as "waterbody 2, entry 3".
        lines(g.ids[6], what + " segments", "(:8X,9I8)",
              each("waterbody", 1, nwb, counted_by(*g.seg_count), Run::Column,
                   table(g.names[2], *g.segs, r_.segment())));
    }
}

// Station lists, withdrawal outputs, restart schedule and the constituent switches. The first
// three follow one scheme: a line with words and counts, then the lists that these counts size.
void Table::station_restart_constituent_records() {
    Outputs& out = m_.out;
    Options& o = m_.opt;
    // Not const, unlike in the other functions: R104 and R109 write NTIMESERIES and
    // NWITHDRAWAL_OUT, so these two dimensions come from the control file itself.
    Dimensions& d = m_.dim;
    const Range dates = Ranges::up_to("NDATEMAX", d.NDATEMAX);
    // One limit for the time-series and the withdrawal stations. It is computed from NSEGMENT and
    // NLAYER, which are already known when the table is built.
    const Range stations = Ranges::up_to("NSEGMENT x NLAYER", r_.stations());

    // Both counts are checked before R105 to R108 use them. Since counted_by() keeps addresses,
    // the lists see the values of this record although their entries are created before it is
    // read.
    scalars("R104", "time series", "(//8X,A8,2I8)",
            {value("TIME_SERIES_WORD", o.TIME_SERIES_WORD),
             value("TS_DATE_COUNT", out.TS_DATE_COUNT, dates),
             value("NTIMESERIES", d.NTIMESERIES, stations)});
    list("R105", "time-series dates", "(//(:8X,9F8.0))", "date", counted_by(out.TS_DATE_COUNT),
         field("TS_DATES", out.TS_DATES));
    list("R106", "time-series frequencies", "(//(:8X,9F8.0))", "date",
         counted_by(out.TS_DATE_COUNT), field("TS_FREQ", out.TS_FREQ));
    // Segment j and depth j of the next record describe the same station. Only the segment has a
    // range.
    list("R107", "time-series segments", "(//(:8X,9I8))", "station", counted_by(d.NTIMESERIES),
         field("TS_SEGS", out.TS_SEGS, r_.segment()));
    list("R108", "time-series depths", "(//(:8X,9F8.0))", "station", counted_by(d.NTIMESERIES),
         field("TS_DEPTHS", out.TS_DEPTHS));

    // Same arrangement as the time series: the first integer sizes the date and frequency lists,
    // the second the segment list.
    scalars("R109", "withdrawal outputs", "(//8X,A8,2I8)",
            {value("WITHDRAWAL_OUT_WORD", o.WITHDRAWAL_OUT_WORD),
             value("WITHDRAWAL_OUT_DATE_COUNT", out.WITHDRAWAL_OUT_DATE_COUNT, dates),
             value("NWITHDRAWAL_OUT", d.NWITHDRAWAL_OUT, stations)});
    list("R110", "withdrawal output dates", "(//(:8X,9F8.0))", "date",
         counted_by(out.WITHDRAWAL_OUT_DATE_COUNT),
         field("WITHDRAWAL_OUT_DATES", out.WITHDRAWAL_OUT_DATES));
    list("R111", "withdrawal output frequencies", "(//(:8X,9F8.0))", "date",
         counted_by(out.WITHDRAWAL_OUT_DATE_COUNT),
         field("WITHDRAWAL_OUT_FREQ", out.WITHDRAWAL_OUT_FREQ));
    // No colon: with no segments a line of blanks is still read.
    list("R112", "withdrawal output segments", "(//(8X,9I8))", "withdrawal output",
         counted_by(d.NWITHDRAWAL_OUT),
         field("WITHDRAWAL_OUT_SEGS", out.WITHDRAWAL_OUT_SEGS, r_.segment()));

    // The count stands between the two words, so the field order is word, integer, word. The first
    // word and the count concern writing, the last one starting from a restart.
    scalars("R113", "restart", "(//8X,A8,I8,A8)",
            {value("RESTART_OUT_WORD", o.RESTART_OUT_WORD),
             value("RESTART_DATE_COUNT", out.RESTART_DATE_COUNT, dates),
             value("RESTART_IN_WORD", o.RESTART_IN_WORD)});
    // Dates and frequencies share RESTART_DATE_COUNT, which the line before has limited to
    // NDATEMAX. With a count of 0 both lists store nothing, but the records are still passed.
    list("R114", "restart dates", "(//(:8X,9F8.0))", "date", counted_by(out.RESTART_DATE_COUNT),
         field("RESTART_DATES", out.RESTART_DATES));
    list("R115", "restart frequencies", "(//(:8X,9F8.0))", "date",
         counted_by(out.RESTART_DATE_COUNT), field("RESTART_FREQ", out.RESTART_FREQ));

    // The interval must be at least 1; a zero or negative number ends the run here with a message
    // that names R116 and the field.
    scalars("R116", "constituents", "(//8X,2A8,I8)",
            {value("CONSTITUENTS_WORD", o.CONSTITUENTS_WORD),
             value("LIMITING_FACTOR_WORD", o.LIMITING_FACTOR_WORD),
             value("KINETICS_INTERVAL", m_.run.KINETICS_INTERVAL, Ranges::at_least_one())});
}

// Tables with a row per constituent, derived constituent or flux. Row runs are used throughout, so
// the first index of each table is the quantity and the second the waterbody, branch or tributary.
void Table::constituent_tables() {
    Constituents& c = m_.con;
    Boundaries& b = m_.bnd;
    const Dimensions& d = m_.dim;
    const I32 ncon = d.NCONSTITUENT;
    // The short name stands in columns 1 to 8: no label area.
    per_element("R117", "constituents", "(//(2A8))", "constituent", ncon,
                {field("CONST_SHORT", c.CONST_SHORT),
                 field("CONST_ACTIVE_SWITCH", c.CONST_ACTIVE_SWITCH)});
    // The short name in columns 1 to 8, then the words from column 9; a
    // waterbody list longer than nine goes on from column 1.
    skip("R118", "derived constituents");
    // Kept in a variable because it needs a lead field, which each() does not set. The number of
    // rows is the constant NDERIVED, so the file must have a line for every one of them.
    Lines derived = each("derived constituent", 1, NDERIVED, fixed(d.NWBODY), Run::Row,
                         table("DERIVED_WORD", c.DERIVED_WORD));
    // Adds the short name of row k as the first item of statement k; the A8 at the start of the
    // layout reads it, and the words follow on the same line.
    derived.lead = field("DERIVED_SHORT", c.DERIVED_SHORT);
    lines("R119", "derived constituents", "(A8,(:9A8))", std::move(derived));
    skip("R120", "kinetic fluxes");
    // No lead field here: the 8X passes over the first eight columns, where the previous table has
    // its names.
    lines("R121", "kinetic fluxes", "(:8X,9A8)",
          each("flux", 1, NKFLUX, fixed(d.NWBODY), Run::Row,
               table("FLUX_WORD_WB", c.FLUX_WORD_WB)));

    // One statement per constituent, its values for every waterbody,
    // branch or tributary.
    const auto per_constituent = [&](const char* skip_id, const char* id, const char* what,
                                     const char* layout, I32 n, Field<TableRef> f) {
        // One skip for the whole table, then a statement for each constituent. n is the length of
        // a row, and must not exceed the table's second extent. With 11 branches every constituent
        // takes two lines, nine words and then two.
        skip(skip_id, what);
        lines(id, what, layout, each("constituent", 1, ncon, fixed(n), Run::Row, std::move(f)));
    };
    // The only table of this group that holds reals, hence F8.0 in place of A8.
    per_constituent("R122", "R123", "initial concentrations", "(:8X,9F8.0)", d.NWBODY,
                    table("CONST_INITIAL", m_.init.CONST_INITIAL));
    per_constituent("R124", "R125", "constituent outputs", "(:8X,9A8)", d.NWBODY,
                    table("CONST_OUTPUT_WORD", m_.out.CONST_OUTPUT_WORD));
    per_constituent("R126", "R127", "inflow concentrations", "(:8X,9A8)", d.NBRANCH,
                    table("INFLOW_CONC_WORD", b.INFLOW_CONC_WORD));
    // The row length is the number of tributaries, where its neighbours use waterbodies or
    // branches. With no tributaries each constituent still has its line in the file.
    per_constituent("R128", "R129", "tributary concentrations", "(:8X,9A8)", d.NTRIBUTARY,
                    table("TRIB_CONC_WORD", b.TRIB_CONC_WORD));
    per_constituent("R130", "R131", "distributed-tributary concentrations", "(:8X,9A8)",
                    d.NBRANCH, table("DTRIB_CONC_WORD", b.DTRIB_CONC_WORD));
    // Precipitation is given by branch, so the row length is NBRANCH and not NWBODY.
    per_constituent("R132", "R133", "precipitation concentrations", "(:8X,9A8)", d.NBRANCH,
                    table("PRECIP_CONC_WORD", b.PRECIP_CONC_WORD));
}

// Coefficients of the kinetics. The records change between waterbodies, algal groups, epiphyton
// groups, CBOD groups and others, and the count passed to each record must be that of its own
// kind, since it decides how many lines are consumed.
void Table::kinetics() {
    KineticCoefficients& k = m_.kin;
    Options& o = m_.opt;
    const Dimensions& d = m_.dim;
    const I32 nwb = d.NWBODY, nalg = d.NALGAE, nepd = d.NEPDIM, ncbod = d.NCBOD;

    // Four reals in columns 9 to 40 go to the kinetic coefficients and two words in columns 41 to
    // 56 to the options.
    per_element("R134", "waterbody series", "(//(8X,4F8.0,2A8))", "waterbody", nwb,
                {field("WB_SERIES", k.EXT_WATER), field("CR134_2", k.EXT_SS),
                 field("CR134_3", k.EXT_POM), field("CR134_4", k.SURFACE_ABSORPTION),
                 field("WB_SERIES_WORD", o.WB_SERIES_WORD),
                 field("WB_SERIES_INTERPOLATE_WORD", o.WB_SERIES_INTERPOLATE_WORD)});
    // No colon: with no algal groups a line of blanks is still read.
    list("R135", "algal extinction", "(//(8X,9F8.0))", "algal group", fixed(nalg),
         field("CR135_1", k.EXT_ALG));
    per_element("R136", "generic constituents", "(//(8X,4F8.0))", "generic constituent",
                d.NGENERIC,
                {field("CR136_1", k.GEN_THETA), field("CR136_2", k.GEN_ZERO_DECAY),
                 field("CR136_3", k.GEN_DECAY), field("CR136_4", k.GEN_SETTLING)});
    list("R137", "suspended-solids settling", "(//(8X,9F8.0))", "suspended-solids group",
         fixed(d.NSOLIDS), field("CR137_1", k.SS_SETTLING));
    // Nine reals fill the line up to column 80, so the further values of an algal group come in
    // records of their own, R139 and R140. Group j has line j in each.
    per_element("R138", "algal rates", "(//(8X,9F8.0))", "algal group", nalg,
                {field("CR138_1", k.ALG_MAX_GROWTH), field("CR138_2", k.ALG_MAX_RESP),
                 field("CR138_3", k.ALG_MAX_EXCR), field("CR138_4", k.ALG_MAX_MORT),
                 field("CR138_5", k.ALG_SETTLING_VELOCITY), field("CR138_6", k.ALG_P_HALF_SAT),
                 field("CR138_7", k.ALG_N_HALF_SAT), field("CR138_8", k.ALG_SI_HALF_SAT),
                 field("CR138_9", k.ALG_LIGHT_SAT)});
    per_element("R139", "algal temperature rates", "(//(8X,8F8.0))", "algal group", nalg,
                {field("CR139_1", k.ALG_T1), field("CR139_2", k.ALG_T2),
                 field("CR139_3", k.ALG_T3), field("CR139_4", k.ALG_T4),
                 field("CR139_5", k.ALG_K1), field("CR139_6", k.ALG_K2),
                 field("CR139_7", k.ALG_K3), field("CR139_8", k.ALG_K4)});
    // The seventh value is an integer between reals. Its place in the field list has to match the
    // I8 in the layout.
    per_element("R140", "algal stoichiometry", "(//(8X,6F8.0,I8,F8.0))", "algal group", nalg,
                {field("CR140_1", k.ALG_P_FRACTION), field("CR140_2", k.ALG_N_FRACTION),
                 field("CR140_3", k.ALG_C_FRACTION), field("CR140_4", k.ALG_SI_FRACTION),
                 field("CR140_5", k.ALG_CHLA_RATIO), field("CR140_6", k.ALG_POM_FRACTION),
                 field("CR140_7", k.ALG_NH4_PREF_EQ), field("CR140_8", k.ALG_NH4_PREF_HALF_SAT)});

    // Epiphyton tables: group 1 after two skipped lines, every further group
    // on the next line without a skip; each a line of waterbody values (no
    // colon: a line is read even with no waterbodies).
    const auto epiphyton = [&](const char* id, const char* next_id, const char* what,
                               const char* first_layout, const char* next_layout,
                               Field<TableRef> f) {
        // Group 1 has a record of its own because only its layout skips two lines. f is passed as
        // a copy, since the same field is needed again below; moving it here would spoil the
        // second record.
        lines(id, what, first_layout,
              each("epiphyton group", 1, 1, fixed(nwb), Run::Column, f));
        // Starts at group 2 and adds nothing when NEPDIM is 1. With three groups and 12
        // waterbodies the first record takes two lines after the skip and this one four, two for
        // each group.
        lines(next_id, what, next_layout,
              each("epiphyton group", 2, nepd, fixed(nwb), Run::Column, f));
    };
    epiphyton("R141", "R142", "epiphyton", "(//(8X,9A8))", "(8X,9A8)",
              table("EPIPHYTON_WORD", o.EPIPHYTON_WORD));
    epiphyton("R143", "R144", "epiphyton outputs", "(//(8X,9A8))", "(8X,9A8)",
              table("EPIPHYTON_OUTPUT_WORD", o.EPIPHYTON_OUTPUT_WORD));
    epiphyton("R145", "R146", "initial epiphyton", "(//(8X,9F8.0))", "(8X,9F8.0)",
              table("EPI_INITIAL", m_.init.EPI_INITIAL));

    // The epiphyton coefficient tables have a line for every group of the
    // epiphyton parameter arrays, one line even with no epiphyton.
    per_element("R147", "epiphyton rates", "(//(8X,8F8.0))", "epiphyton group", nepd,
                {field("CR147_1", k.EPI_MAX_GROWTH), field("CR147_2", k.EPI_MAX_RESP),
                 field("CR147_3", k.EPI_MAX_EXCR), field("CR147_4", k.EPI_MAX_MORT),
                 field("CR147_5", k.EPI_BURIAL), field("CR147_6", k.EPI_P_HALF_SAT),
                 field("CR147_7", k.EPI_N_HALF_SAT), field("CR147_8", k.EPI_SI_HALF_SAT)});
    // Reals, an integer and a real, as in the last columns of the algal stoichiometry. The count
    // is NEPDIM again, as for the other epiphyton records.
    per_element("R148", "epiphyton light and ammonium", "(//(8X,2F8.0,I8,F8.0))",
                "epiphyton group", nepd,
                {field("CR148_1", k.EPI_LIGHT_SAT), field("CR148_2", k.EPI_AREA_HALF_SAT),
                 field("CR148_3", k.EPI_NH4_PREF_EQ), field("CR148_4", k.EPI_NH4_PREF_HALF_SAT)});
    per_element("R149", "epiphyton temperature rates", "(//(8X,8F8.0))", "epiphyton group", nepd,
                {field("CR149_1", k.EPI_T1), field("CR149_2", k.EPI_T2),
                 field("CR149_3", k.EPI_T3), field("CR149_4", k.EPI_T4),
                 field("CR149_5", k.EPI_K1), field("CR149_6", k.EPI_K2),
                 field("CR149_7", k.EPI_K3), field("CR149_8", k.EPI_K4)});
    // Six reals, one line per group. The target of the fifth bears the same name as its field,
    // CR150_5.
    per_element("R150", "epiphyton stoichiometry", "(//(8X,6F8.0))", "epiphyton group", nepd,
                {field("CR150_1", k.EPI_P_FRACTION), field("CR150_2", k.EPI_N_FRACTION),
                 field("CR150_3", k.EPI_C_FRACTION), field("CR150_4", k.EPI_SI_FRACTION),
                 field("CR150_5", k.CR150_5), field("CR150_6", k.EPI_POM_FRACTION)});

    per_element("R151", "dissolved organic matter", "(//(8X,3F8.0))", "waterbody", nwb,
                {field("CR151_1", k.LDOM_DECAY), field("CR151_2", k.RDOM_DECAY),
                 field("CR151_3", k.LDOM_TO_RDOM)});
    per_element("R152", "particulate organic matter", "(//(8X,4F8.0))", "waterbody", nwb,
                {field("CR152_1", k.LPOM_DECAY), field("CR152_2", k.RPOM_DECAY),
                 field("CR152_3", k.LPOM_TO_RPOM), field("CR152_4", k.POM_SETTLING)});
    per_element("R153", "organic matter stoichiometry", "(//(8X,4F8.0))", "waterbody", nwb,
                {field("CR153_1", k.OM_P_FRACTION), field("CR153_2", k.OM_N_FRACTION),
                 field("CR153_3", k.OM_C_FRACTION), field("CR153_4", k.OM_SI_FRACTION)});
    per_element("R154", "organic matter temperature rates", "(//(8X,4F8.0))", "waterbody", nwb,
                {field("CR154_1", k.OM_T1), field("CR154_2", k.OM_T2), field("CR154_3", k.OM_K1),
                 field("CR154_4", k.OM_K2)});
    // The count changes here from waterbodies to CBOD groups, for this record and the next, and
    // R157 goes back to waterbodies.
    per_element("R155", "CBOD groups", "(//(8X,3F8.0))", "CBOD group", ncbod,
                {field("CR155_1", k.CBOD_DECAY), field("CR155_2", k.CBOD_THETA),
                 field("CR155_3", k.CBOD_O2_RATIO)});
    per_element("R156", "CBOD stoichiometry", "(//(8X,3F8.0))", "CBOD group", ncbod,
                {field("CR156_1", k.CBOD_P_RATIO), field("CR156_2", k.CBOD_N_RATIO),
                 field("CR156_3", k.CBOD_C_RATIO)});
    per_element("R157", "phosphorus", "(//(8X,2F8.0))", "waterbody", nwb,
                {field("CR157_1", k.PO4_SED_RELEASE), field("CR157_2", k.PO4_PARTITION)});
    per_element("R158", "ammonium", "(//(8X,2F8.0))", "waterbody", nwb,
                {field("CR158_1", k.NH4_SED_RELEASE), field("CR158_2", k.NH4_DECAY)});
    per_element("R159", "ammonium temperature rates", "(//(8X,4F8.0))", "waterbody", nwb,
                {field("CR159_1", k.NH4_T1), field("CR159_2", k.NH4_T2),
                 field("CR159_3", k.NH4_K1), field("CR159_4", k.NH4_K2)});
    per_element("R160", "nitrate", "(//(8X,2F8.0))", "waterbody", nwb,
                {field("CR160_1", k.NO3_DECAY), field("CR160_2", k.NO3_SED_UPTAKE)});
    per_element("R161", "nitrate temperature rates", "(//(8X,4F8.0))", "waterbody", nwb,
                {field("CR161_1", k.NO3_T1), field("CR161_2", k.NO3_T2),
                 field("CR161_3", k.NO3_K1), field("CR161_4", k.NO3_K2)});
    per_element("R162", "silica", "(//(8X,4F8.0))", "waterbody", nwb,
                {field("CR162_1", k.DSI_SED_RELEASE), field("CR162_2", k.PBSI_SETTLING),
                 field("CR162_3", k.PBSI_DECAY), field("CR162_4", k.DSI_PARTITION)});
    per_element("R163", "iron", "(//(8X,2F8.0))", "waterbody", nwb,
                {field("CR163_1", k.FE_SED_RELEASE), field("CR163_2", k.FE_SETTLING)});
    per_element("R164", "inorganic carbon", "(//(8X,F8.0))", "waterbody", nwb,
                {field("CR164_1", k.SOD_C_RATIO)});
    per_element("R165", "oxygen stoichiometry", "(//(8X,2F8.0))", "waterbody", nwb,
                {field("CR165_1", k.O2_NH4_RATIO), field("CR165_2", k.O2_OM_RATIO)});
    per_element("R166", "algal oxygen", "(//(8X,2F8.0))", "algal group", nalg,
                {field("CR166_1", k.ALG_O2_RESP), field("CR166_2", k.ALG_O2_GROWTH)});
    per_element("R167", "epiphyton oxygen", "(//(8X,2F8.0))", "epiphyton group", nepd,
                {field("CR167_1", k.EPI_O2_RESP), field("CR167_2", k.EPI_O2_GROWTH)});
    // A single value for the whole model, so its address is that of a scalar and no element loop
    // is involved.
    scalars("R168", "oxygen limit", "(//(8X,F8.0))", {value("CR168_1", k.DO_LIMIT)});
    // One line feeds three parts of the model: two words to the options, the initial value to the
    // initial conditions and three reals to the coefficients.
    per_element("R169", "sediment", "(//(8X,2A8,4F8.0))", "waterbody", nwb,
                {field("SEDIMENT_WORD", o.SEDIMENT_WORD),
                 field("SEDIMENT_OUTPUT_WORD", o.SEDIMENT_OUTPUT_WORD),
                 field("SED_INITIAL", m_.init.SED_INITIAL), field("CR169_4", k.SED_DECAY),
                 field("CR169_5", k.CR169_5), field("CR169_6", k.CR169_6)});
    per_element("R170", "sediment temperature rates", "(//(8X,4F8.0))", "waterbody", nwb,
                {field("CR170_1", k.SED_T1), field("CR170_2", k.SED_T2),
                 field("CR170_3", k.SED_K1), field("CR170_4", k.SED_K2)});
    // One value for every segment of the grid, boundary segments and those between branches
    // included. With 50 segments that makes six lines, five full ones and a last one with five
    // values.
    list("R171", "sediment oxygen demand", "(//(8X,9F8.0))", "segment", fixed(d.NSEGMENT),
         field("CR171_1", k.SOD));
    // The four coefficients have two implied decimals.
    per_element("R172", "reaeration", "(//(8X,A8,I8,4F8.2))", "waterbody", nwb,
                {field("CR172_1", k.REAER_TYPE), field("CR172_2", k.REAER_EQUATION),
                 field("CR172_3", k.REAER_COEF_A), field("CR172_4", k.REAER_COEF_B),
                 field("CR172_5", k.REAER_COEF_C), field("CR172_6", k.REAER_COEF_D)});
}

// The names at the end of the file, R173 to R209. Nothing is opened here; the texts are only
// stored for the code that uses them later.
void Table::file_names() {
    // Every file name: two skipped lines, then a line per name with the name
    // in columns 9 to 80. Each record is read in full whether or not its
    // files are used; a record of no names still reads one line.
    const char* layout = "(//(8X,A72))";
    Boundaries& b = m_.bnd;
    Outputs& out = m_.out;
    const I32 nwb = m_.dim.NWBODY, nbr = m_.dim.NBRANCH, ntr = m_.dim.NTRIBUTARY;
    // For a record with one name. The target must be a Text<72>, the width of the A72 field.
    const auto one = [&](const char* id, const char* what, const char* name, Text<72>& t) {
        scalars(id, what, layout, {value(name, t)});
    };
    // For a record with a name per element. n has to match the number of lines in the file, since
    // a wrong count would shift the names of all later records.
    const auto names = [&](const char* id, const char* what, const char* noun, I32 n,
                           const char* name, Array<Text<72>, 1>& a) {
        per_element(id, what, layout, noun, n, {field(name, a)});
    };
    one("R173", "restart file", "RESTART_FILE_NAME", m_.run.RESTART_FILE_NAME);
    one("R174", "withdrawal flow file", "QWD_FILE", b.QWD_FILE);
    one("R175", "gate file", "GATE_FILE", b.GATE_FILE);
    one("R176", "wind sheltering file", "WIND_SHELTER_FILE", b.WIND_SHELTER_FILE);
    one("R177", "shading file", "SHADE_FILE", b.SHADE_FILE);
    // Names by waterbody, up to and including R182. The noun is used if a message has to name the
    // element, so it should agree with the count beside it.
    names("R178", "bathymetry files", "waterbody", nwb, "BATHYMETRY_FILE", b.BATHYMETRY_FILE);
    names("R179", "meteorology files", "waterbody", nwb, "METEOROLOGY_FILE", b.METEOROLOGY_FILE);
    names("R180", "waterbody series files", "waterbody", nwb, "WB_SERIES_FILE", b.WB_SERIES_FILE);
    names("R181", "vertical profile files", "waterbody", nwb, "VERTICAL_PROFILE_FILE",
          b.VERTICAL_PROFILE_FILE);
    names("R182", "longitudinal profile files", "waterbody", nwb, "LONGITUDINAL_PROFILE_FILE",
          b.LONGITUDINAL_PROFILE_FILE);
    // From here the names go by branch, except for the three tributary records R187 to R189.
    names("R183", "branch inflow files", "branch", nbr, "QIN_FILE", b.QIN_FILE);
    names("R184", "branch inflow temperature files", "branch", nbr, "TIN_FILE", b.TIN_FILE);
    names("R185", "branch inflow concentration files", "branch", nbr, "CIN_FILE", b.CIN_FILE);
    // One file name per branch and not per structure.
    names("R186", "structure outflow files", "branch", nbr, "QSTR_FILE", b.QSTR_FILE);
    names("R187", "tributary inflow files", "tributary", ntr, "QTR_FILE", b.QTR_FILE);
    names("R188", "tributary temperature files", "tributary", ntr, "TTR_FILE", b.TTR_FILE);
    names("R189", "tributary concentration files", "tributary", ntr, "CTR_FILE", b.CTR_FILE);
    names("R190", "distributed-tributary inflow files", "branch", nbr, "QDTR_FILE", b.QDTR_FILE);
    names("R191", "distributed-tributary temperature files", "branch", nbr, "TDTR_FILE",
          b.TDTR_FILE);
    names("R192", "distributed-tributary concentration files", "branch", nbr, "CDT_FILE",
          b.CDT_FILE);
    names("R193", "precipitation files", "branch", nbr, "PR_FILE", b.PR_FILE);
    names("R194", "precipitation temperature files", "branch", nbr, "PR_T_FILE", b.PR_T_FILE);
    names("R195", "precipitation concentration files", "branch", nbr, "PR_C_FILE", b.PR_C_FILE);
    names("R196", "upstream head elevation files", "branch", nbr, "ELUH_FILE", b.ELUH_FILE);
    names("R197", "upstream head temperature files", "branch", nbr, "UP_HEAD_T_FILE",
          b.UP_HEAD_T_FILE);
    names("R198", "upstream head concentration files", "branch", nbr, "UP_HEAD_C_FILE",
          b.UP_HEAD_C_FILE);
    names("R199", "downstream head elevation files", "branch", nbr, "ELDH_FILE", b.ELDH_FILE);
    names("R200", "downstream head temperature files", "branch", nbr, "DOWN_HEAD_T_FILE",
          b.DOWN_HEAD_T_FILE);
    names("R201", "downstream head concentration files", "branch", nbr, "DOWN_HEAD_C_FILE",
          b.DOWN_HEAD_C_FILE);
    // Output files by waterbody. These go to the output part of the model, while the input names
    // above are held with the boundaries.
    names("R202", "snapshot files", "waterbody", nwb, "SNAPSHOT_FILE", out.SNAPSHOT_FILE);
    names("R203", "profile files", "waterbody", nwb, "PROFILE_FILE", out.PROFILE_FILE);
    names("R204", "vector-plot files", "waterbody", nwb, "VECTOR_FILE", out.VECTOR_FILE);
    names("R205", "contour files", "waterbody", nwb, "CONTOUR_FILE", out.CONTOUR_FILE);
    names("R206", "spreadsheet files", "waterbody", nwb, "SPREADSHEET_FILE", out.SPREADSHEET_FILE);
    names("R207", "kinetic-flux files", "waterbody", nwb, "FLUX_FILE", out.FLUX_FILE);
    one("R208", "time-series base name", "TIME_SERIES_BASE_NAME", out.TIME_SERIES_BASE_NAME);
    // The last record of the table. The reader closes the unit after it, so anything further down
    // in the file is not looked at.
    one("R209", "unused file name", "R209_NAME", m_.run.R209_NAME);
}

// The calls follow the file from R001 to R209. Exchanging two of them would still compile, but
// each record would then be read from the lines of another.
std::vector<Record> Table::build() {
    times_and_steps();
    waterbody_branch_options();
    outlet_structures();
    hydraulic_elements();
    weirs_withdrawals_tributaries();
    transfer_printer_hydro();
    output_schedules();
    station_restart_constituent_records();
    constituent_tables();
    kinetics();
    file_names();
    // records_ is a member, so a plain return would copy the vector; the move hands it over and
    // leaves the Table of no further use.
    return std::move(records_);
}

}  // namespace

// The Table is a temporary and is gone when the records are returned. They stay valid because
// their pointers lead into m and the range texts are held by value, so only the model has to
// outlive them.
std::vector<Record> control_records(Model& m) { return Table(m).build(); }

}  // namespace zv::control
