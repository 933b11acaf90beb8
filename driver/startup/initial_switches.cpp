#include "driver/startup/initial_switches.h"

#include "driver/startup/option_switches.h"
#include "driver/state/model.h"

namespace zv {

InitialFieldSwitches initial_field_switches(double value) {
    InitialFieldSwitches s;
    s.uniform = value >= 0.0;
    s.vertical = value == -1.0;
    s.longitudinal = value < -1.0;
    return s;
}

InitialFieldSwitches initial_field_switches(const Text<8>& word, double value) {
    InitialFieldSwitches s = initial_field_switches(value);
    const bool on = word_is(word, WORD_ON);
    s.vertical = s.vertical && on;
    s.longitudinal = s.longitudinal && on;
    return s;
}

namespace {

// Stores one quantity's switches and marks the profile files they need.
void store(const InitialFieldSwitches& s, bool& uniform, bool& vertical, bool& longitudinal,
           bool& vertical_file, bool& longitudinal_file) {
    uniform = s.uniform;
    vertical = s.vertical;
    longitudinal = s.longitudinal;
    if (s.vertical) vertical_file = true;
    if (s.longitudinal) longitudinal_file = true;
}

}  // namespace

void form_initial_condition_switches(Model& m) {
    InitialConditions& in = m.init;
    const Options& o = m.opt;

    in.WB_VERTICAL_FILE_NEEDED.fill(false);
    in.WB_LONGITUDINAL_FILE_NEEDED.fill(false);

    m.run.RESTART_IN = word_is(o.RESTART_IN_WORD, WORD_ON);
    m.opt.CONSTITUENTS_ON = word_is(o.CONSTITUENTS_WORD, WORD_ON);

    for (int w = 1; w <= m.dim.NWBODY; ++w) {
        bool& vertical_file = in.WB_VERTICAL_FILE_NEEDED(w);
        bool& longitudinal_file = in.WB_LONGITUDINAL_FILE_NEEDED(w);

        store(initial_field_switches(in.WB_INITIAL_TEMPERATURE(w)), in.WB_UNIFORM_TEMPERATURE(w),
              in.WB_VERTICAL_TEMPERATURE(w), in.WB_LONGITUDINAL_TEMPERATURE(w), vertical_file,
              longitudinal_file);

        store(initial_field_switches(o.SEDIMENT_WORD(w), in.SED_INITIAL(w)), in.SED_UNIFORM(w),
              in.SED_VERTICAL(w), in.SED_LONGITUDINAL(w), vertical_file, longitudinal_file);

        // Every column of the epiphyton tables, also the single one that
        // stands when there are no epiphyton groups.
        for (int j = 1; j <= m.dim.NEPDIM; ++j)
            store(initial_field_switches(o.EPIPHYTON_WORD(w, j), in.EPI_INITIAL(w, j)),
                  in.EPI_UNIFORM(w, j), in.EPI_VERTICAL(w, j), in.EPI_LONGITUDINAL(w, j),
                  vertical_file, longitudinal_file);

        // Every constituent, active or not.
        for (int c = 1; c <= m.dim.NCONSTITUENT; ++c) {
            m.run.CUR_CON = c;
            store(initial_field_switches(m.con.CONST_ACTIVE_SWITCH(c), in.CONST_INITIAL(c, w)),
                  in.CONST_UNIFORM(c, w), in.CONST_VERTICAL(c, w), in.CONST_LONGITUDINAL(c, w),
                  vertical_file, longitudinal_file);
        }
    }

    // A continued run takes its state from the restart file and opens no
    // profile file, whatever the initial values ask for.
    if (m.run.RESTART_IN) {
        in.WB_VERTICAL_FILE_NEEDED.fill(false);
        in.WB_LONGITUDINAL_FILE_NEEDED.fill(false);
    }
}

void INITIAL_CONDITION_SWITCHES(Model& m) { form_initial_condition_switches(m); }

}  // namespace zv
