// Zeroing and defaults: what every run clears, what only a fresh run clears
// (a continued run keeps what the restart file gave), the defaults, and
// what is left as the readers stored it.
#include <gtest/gtest.h>

#include "driver/startup/defaults.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"

namespace zv {
namespace {

// Each test starts from a Model that SetUp has sized, allocated and filled with wrong values,
// calls zero_and_default_storage on it and reads the fields back. What the call should do depends
// on RESTART_IN: a fresh run must replace the spoiled state, while a continued run must replace
// the work fields and leave the restart state as spoiled. The value 12.5 differs from every
// default the tests expect, so a field that was skipped cannot pass for one that was set, and it
// is exact in binary, so EXPECT_EQ can compare it.
constexpr double kJunk = 12.5;

// GoogleTest builds a new fixture object for each test, so the model changes made by one test
// never reach another.
class Defaults : public ::testing::Test {
protected:
    // The order matters: the dimensions come first because prepare_storage sizes the arrays from
    // them, and spoil comes last because fill can only write to storage that exists.
    void SetUp() override {
        Dimensions& d = m.dim;
        d.NWBODY = 2;
        d.NBRANCH = 3;
        // The tests loop over literal bounds, 15 segments, 4 layers and 2 waterbodies, so a change
        // of these dimensions must be carried into those loops.
        d.NSEGMENT = 15;
        d.NLAYER = 4;
        d.NTRIBUTARY = 2;
        d.NWITHDRAWAL = 1;
        d.NFAMP = 2;
        d.NFAMG = 1;
        d.NFAMS = 1;
        d.NINTWEIR = 1;
        d.NGENERIC = 1;
        d.NSOLIDS = 2;
        d.NALGAE = 3;
        d.NEPIPHYTON = 2;
        d.NCBOD = 1;
        d.NDATEMAX = 2;
        prepare_storage(m);
        spoil();
    }

    // Values that no start of a run leaves: the state as a restart file, a
    // reader or a previous use might have left it.
    void spoil() {
        // Integer arrays get small nonzero values in place of kJunk, here 3, 4, 2 and later 7 and
        // 6, each different from the default its test expects.
        m.grid.BOTTOM_LAYER.fill(3);
        m.bnd.CIN_LIST.fill(4);
        m.bnd.CTR_COUNT.fill(2);
        m.con.N_ACTIVE = 5;
        m.elem.CULVERT_DEPTH.fill(kJunk);
        m.elem.CULVERT_LAST_SUBSTEP.fill(kJunk);
        m.elem.CULVERT_FLOW.fill(kJunk);
        m.bnd.QIN.fill(kJunk);
        m.bnd.CTR.fill(kJunk);
        m.bnd.SRON.fill(kJunk);
        m.grid.LAYER_ELEVATION.fill(kJunk);
        m.con.CONC_SOURCE.fill(kJunk);
        m.con.DERIVED.fill(kJunk);  // slice 18 is TISS
        m.con.SEDIMENT.fill(kJunk);
        m.hyd.SURFACE_RHS.fill(kJunk);
        m.grid.FETCH_FROM_DOWN.fill(kJunk);
        m.out.PROFILE_COUNT.fill(7);
        m.grid.MAX_LAYER_HEIGHT = kJunk;
        m.grid.MAX_SEG_LENGTH = kJunk;
        m.run.KLOC = 9;
        m.run.ILOC = 9;

        // The fields from here to ICE_COVER are the ones AContinuedRunKeepsTheRestartState expects
        // unchanged. CULVERT_DEPTH, DERIVED, SEDIMENT, KLOC and ILOC from the group above are kept
        // as well.
        m.heat.T2.fill(kJunk);
        m.con.CONC.fill(kJunk);
        m.con.KFLUX.fill(kJunk);
        m.hyd.Z.fill(kJunk);
        m.hyd.U_SAVED.fill(kJunk);
        m.bal.ESBR.fill(kJunk);
        m.bal.VOLEV.fill(kJunk);
        m.bal.CMBRT.fill(kJunk);
        m.hyd.UP_HEAD_VOLUME.fill(kJunk);
        m.hyd.HEAD_LCBR_4.fill(kJunk);
        m.bnd.QIN_INPUT.fill(kJunk);
        m.grid.KTWB.fill(6);
        m.run.KLIM = 8;
        m.run.ILIM = 8;
        m.heat.ICE_COVER.fill(true);

        // Where the default is not zero or false, the spoiled value is its opposite: OPEN_WATER
        // goes from 0.0 to 1.0 and WB_FLAT from false to true. Flags that default to false are set
        // to true.
        m.heat.OPEN_WATER.fill(0.0);
        m.grid.LOWEST_SURFACE.fill(kJunk);
        m.out.CELL_TEXT.fill(Text<10>("xxxxxxxxxx"));
        m.opt.FLUX_ON.fill(true);
        m.grid.INTERNAL_WEIR_CELL.fill(true);
        m.grid.WB_FLAT.fill(false);
        m.bnd.GATE_GAS_AT_WD.fill(true);
        m.opt.RATES_DUE = true;
        m.run.RUN_FINISHED = true;

        // What the readers stored.
        m.grid.SEG_LENGTH.fill(1000.0);
        m.init.CONST_INITIAL.fill(-1.0);
        // The word fills all eight characters, right-justified, and is later compared with its
        // leading blanks, so a change of justification would also show.
        m.opt.EVAPORATION_WORD.fill(Text<8>("      ON"));
    }

    Model m;
};

TEST_F(Defaults, AFreshRunStartsFromZero) {
    m.run.RESTART_IN = false;
    zero_and_default_storage(m);

    for (int i = 1; i <= 15; ++i) {
        EXPECT_EQ(m.grid.BOTTOM_LAYER(i), 0);
        EXPECT_EQ(m.hyd.Z(i), 0.0);
        EXPECT_EQ(m.hyd.SURFACE_RHS(i), 0.0);
        EXPECT_FALSE(m.heat.ICE_COVER(i));
        // Spoiled to 0.0, so 1.0 here shows that a default was stored, not just that the array was
        // cleared.
        EXPECT_EQ(m.heat.OPEN_WATER(i), 1.0);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(m.heat.T2(k, i), 0.0);
            EXPECT_EQ(m.grid.LAYER_ELEVATION(k, i), 0.0);
            EXPECT_EQ(m.con.SEDIMENT(k, i), 0.0);
            EXPECT_EQ(m.hyd.U_SAVED(k, i), 0.0);
            for (int d = 1; d <= NDERIVED; ++d) EXPECT_EQ(m.con.DERIVED(k, i, d), 0.0);
            EXPECT_TRUE(m.out.CELL_TEXT(k, i).blank());
            EXPECT_FALSE(m.grid.INTERNAL_WEIR_CELL(k, i));
        }
    }
    // Iterating over the whole array checks every element without repeating its extents.
    for (double v : m.con.CONC) EXPECT_EQ(v, 0.0);
    for (double v : m.con.KFLUX) EXPECT_EQ(v, 0.0);
    for (double v : m.bal.ESBR) EXPECT_EQ(v, 0.0);
    for (double v : m.bal.CMBRT) EXPECT_EQ(v, 0.0);
    for (double v : m.hyd.HEAD_LCBR_4) EXPECT_EQ(v, 0.0);
    for (int v : m.bnd.CIN_LIST) EXPECT_EQ(v, 0);
    EXPECT_EQ(m.con.N_ACTIVE, 0);
    for (int w = 1; w <= 2; ++w) {
        // The default is layer 2, not 0; spoil had left 6.
        EXPECT_EQ(m.grid.KTWB(w), 2);
        EXPECT_EQ(m.grid.LOWEST_SURFACE(w), -1000.0);
        EXPECT_TRUE(m.grid.WB_FLAT(w));
        EXPECT_FALSE(m.opt.FLUX_ON(w));
        EXPECT_EQ(m.out.PROFILE_COUNT(w), 0);
    }
    EXPECT_EQ(m.run.KLIM, 1);
    EXPECT_EQ(m.run.ILIM, 1);
    EXPECT_EQ(m.run.KLOC, 1);
    EXPECT_EQ(m.run.ILOC, 1);
    // A very large minimum and a zero maximum are start values that the first ordinary positive
    // size replaces in a search for the smallest and largest.
    EXPECT_EQ(m.grid.MIN_LAYER_HEIGHT, 1.0e10);
    EXPECT_EQ(m.grid.MIN_SEG_LENGTH, 1.0e10);
    EXPECT_EQ(m.grid.MAX_LAYER_HEIGHT, 0.0);
    EXPECT_EQ(m.grid.MAX_SEG_LENGTH, 0.0);
    EXPECT_TRUE(m.out.FLUX_PAGE_NEW);
    EXPECT_TRUE(m.run.VOLUME_WARNING_PENDING);
    EXPECT_FALSE(m.run.RUN_FINISHED);
    EXPECT_FALSE(m.opt.RATES_DUE);
    for (bool b : m.bnd.GATE_GAS_AT_WD) EXPECT_FALSE(b);
}

// A continued run clears the work fields and sets the defaults, but keeps
// every value that the restart file provides.
TEST_F(Defaults, AContinuedRunKeepsTheRestartState) {
    // This flag is the only difference in set-up from the fresh-run test; the model is spoiled in
    // the same way.
    m.run.RESTART_IN = true;
    zero_and_default_storage(m);

    for (double v : m.heat.T2) EXPECT_EQ(v, kJunk);
    for (double v : m.con.CONC) EXPECT_EQ(v, kJunk);
    for (double v : m.con.KFLUX) EXPECT_EQ(v, kJunk);
    for (double v : m.hyd.Z) EXPECT_EQ(v, kJunk);
    for (double v : m.hyd.U_SAVED) EXPECT_EQ(v, kJunk);
    for (double v : m.bal.ESBR) EXPECT_EQ(v, kJunk);
    for (double v : m.bal.VOLEV) EXPECT_EQ(v, kJunk);
    for (double v : m.bal.CMBRT) EXPECT_EQ(v, kJunk);
    for (double v : m.hyd.UP_HEAD_VOLUME) EXPECT_EQ(v, kJunk);
    for (double v : m.hyd.HEAD_LCBR_4) EXPECT_EQ(v, kJunk);
    for (double v : m.bnd.QIN_INPUT) EXPECT_EQ(v, kJunk);
    // The value 6 comes from spoil; a fresh run would have put 2 here.
    for (int v : m.grid.KTWB) EXPECT_EQ(v, 6);
    for (bool b : m.heat.ICE_COVER) EXPECT_TRUE(b);
    EXPECT_EQ(m.run.KLIM, 8);
    EXPECT_EQ(m.run.ILIM, 8);

    // The derived fields (the suspended-solids total, slice 18, among
    // them), the sediment and the culvert tables come from the restart file
    // too; the work fields are cleared on every run.
    for (int i = 1; i <= 15; ++i)
        for (int k = 1; k <= 4; ++k) {
            // TISS is read by its own name and the slice before it through DERIVED, so clearing
            // either one would fail.
            EXPECT_EQ(m.con.TISS(k, i), kJunk);
            EXPECT_EQ(m.con.DERIVED(k, i, 17), kJunk);
            EXPECT_EQ(m.con.SEDIMENT(k, i), kJunk);
            EXPECT_EQ(m.grid.LAYER_ELEVATION(k, i), 0.0);
        }
    for (int v : m.grid.BOTTOM_LAYER) EXPECT_EQ(v, 0);
    for (double v : m.bnd.QIN) EXPECT_EQ(v, 0.0);
    // The culvert arrays are split: the depth is kept while the flow is cleared, so they cannot be
    // treated as one block.
    for (double v : m.elem.CULVERT_DEPTH) EXPECT_EQ(v, kJunk);
    for (double v : m.elem.CULVERT_FLOW) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(m.run.KLOC, 9);  // from the restart file
    EXPECT_EQ(m.run.ILOC, 9);
    for (double v : m.grid.LOWEST_SURFACE) EXPECT_EQ(v, -1000.0);
    EXPECT_EQ(m.grid.MIN_LAYER_HEIGHT, 1.0e10);
    EXPECT_EQ(m.grid.MAX_SEG_LENGTH, 0.0);
}

TEST_F(Defaults, WhatTheReadersStoredIsLeftAlone) {
    zero_and_default_storage(m);
    for (double v : m.grid.SEG_LENGTH) EXPECT_EQ(v, 1000.0);
    for (double v : m.init.CONST_INITIAL) EXPECT_EQ(v, -1.0);
    for (const Text<8>& w : m.opt.EVAPORATION_WORD) EXPECT_EQ(w, "      ON");
}

// The culvert tables start at zero; the last flow keeps the start value of
// the culvert storage, as the culvert solver expects.
TEST_F(Defaults, CulvertStateStarts) {
    // A second model is needed because spoil has already run on m; this one holds only what
    // prepare_storage and the defaults put there.
    Model fresh;
    fresh.dim = m.dim;
    prepare_storage(fresh);
    zero_and_default_storage(fresh);
    for (double v : fresh.elem.CULVERT_LAST_FLOW) EXPECT_EQ(v, 0.01);
    // RESTART_IN is not set here, so the zeros below rely on a new Model counting as a fresh run;
    // a continued run would keep the 12.5 in CULVERT_DEPTH.
    zero_and_default_storage(m);
    for (double v : m.elem.CULVERT_DEPTH) EXPECT_EQ(v, 0.0);
    for (double v : m.elem.CULVERT_LAST_SUBSTEP) EXPECT_EQ(v, 0.0);
}

TEST_F(Defaults, ShortNamesAreRightJustified) {
    struct Case {
        const char* stored;
        const char* justified;
    };
    // Only the outer blanks move: "  PO4   " has two in front and three behind, which become five
    // in front. The inner blank of "A B" stays, and blank, full-width or already justified names
    // do not change.
    const Case cases[] = {{"AGE     ", "     AGE"}, {"TDS", "     TDS"},
                          {"  PO4   ", "     PO4"}, {"        ", "        "},
                          {"ALGAE001", "ALGAE001"}, {"A B     ", "     A B"},
                          {"     NH4", "     NH4"}};
    const int n = static_cast<int>(std::size(cases));
    // An assertion that ends the test, since the loops below would otherwise write past the
    // constituent names if there were fewer than the seven cases.
    ASSERT_LE(n, m.dim.NCONSTITUENT);
    // The model arrays count from 1 and the case table from 0, hence c - 1.
    for (int c = 1; c <= n; ++c) m.con.CONST_SHORT(c).assign(cases[c - 1].stored);
    for (int d = 1; d <= n; ++d) m.con.DERIVED_SHORT(d).assign(cases[d - 1].stored);
    zero_and_default_storage(m);
    for (int c = 1; c <= n; ++c) {
        EXPECT_EQ(m.con.CONST_SHORT(c).view(), cases[c - 1].justified) << cases[c - 1].stored;
        EXPECT_EQ(m.con.DERIVED_SHORT(c).view(), cases[c - 1].justified) << cases[c - 1].stored;
    }
}

TEST_F(Defaults, GroupCountsFollowTheConstituentSwitch) {
    // A copy, not a reference, because the second call below sets some of these counts to zero.
    const Dimensions before = m.dim;
    m.opt.CONSTITUENTS_ON = true;
    zero_and_default_storage(m);
    EXPECT_EQ(m.dim.NALGAE, before.NALGAE);
    EXPECT_EQ(m.dim.NEPIPHYTON, before.NEPIPHYTON);
    EXPECT_EQ(m.dim.NSOLIDS, before.NSOLIDS);
    EXPECT_EQ(m.dim.NCBOD, before.NCBOD);

    // The switched-off case must come second: it overwrites the group counts in m.dim, and the
    // switched-on checks need them intact.
    m.opt.CONSTITUENTS_ON = false;
    zero_and_default_storage(m);
    EXPECT_EQ(m.dim.NALGAE, 0);
    EXPECT_EQ(m.dim.NEPIPHYTON, 0);
    EXPECT_EQ(m.dim.NSOLIDS, 0);
    EXPECT_EQ(m.dim.NCBOD, 0);
    // The generic constituents, the chain, NEPDIM and the storage stay.
    EXPECT_EQ(m.dim.NGENERIC, before.NGENERIC);
    EXPECT_EQ(m.dim.NEPDIM, before.NEPDIM);
    EXPECT_EQ(m.dim.NCONSTITUENT, before.NCONSTITUENT);
    // The index range still spans the 3 algae of SetUp although NALGAE is now 0, so code that
    // loops to NALGAE does nothing while the storage keeps its layout.
    EXPECT_EQ(m.idx.IDX_ALG_LAST - m.idx.IDX_ALG_FIRST + 1, before.NALGAE);
    EXPECT_EQ(m.con.ALG_LIGHT_LIMIT.extent(3), before.NALGAE);
}

TEST_F(Defaults, TheRunHeaderLineIsBlank) {
    m.run.TITLE_LINES.allocate(NTITLE_LINES);
    m.run.TITLE_LINES(1).assign("Title");
    m.run.TITLE_LINES(NTITLE_LINES).assign("left over");
    zero_and_default_storage(m);
    EXPECT_TRUE(m.run.TITLE_LINES(NTITLE_LINES).blank());
    EXPECT_EQ(m.run.TITLE_LINES(1).trimmed(), "Title");
}

}  // namespace
}  // namespace zv
