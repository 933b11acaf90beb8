// Initial fields: start values of the stepping, uniform, vertical-profile and
// longitudinal-profile fields, epiphyton and sediment conversions, accounts,
// ice, eddy viscosity, density and diffusivity, and the first restore copies.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/startup/initial_fields.h"
#include "driver/startup/initial_switches.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "hydraulics/water_density.h"
#include "hydraulics/water_density_model.h"
#include "series_file_writers.h"
#include "temp_dir.h"

namespace {

using zv::Model;
using zv::test::TempDir;

// Waterbodies of one branch each; every branch has two active segments
// (bottom layers kb[0] and kb[1]) between its two boundary segments. Layers
// 1 m thick, widths 20 - K m, surface cells 0.5 m thick at layer KT,
// segments 100 m long.
struct Basin {
    // Declared before the model, so it is destroyed after it: members go in reverse order, and the
    // directory outlives the model that was given paths into it.
    TempDir dir;
    std::unique_ptr<Model> m = std::make_unique<Model>();
    int kt;

    // Builds the smallest grid on which the start values can be worked out by hand. The two bottom
    // layers in kb serve all waterbodies alike, and the generic and epiphyton counts stay 0 unless
    // a test needs them.
    Basin(int nw, int nlayer, int kt_, std::array<int, 2> kb, int ngeneric = 0,
          int nepiphyton = 0)
        : kt(kt_) {
        zv::Dimensions& d = m->dim;
        d.NWBODY = d.NBRANCH = nw;
        d.NSEGMENT = 4 * nw;
        d.NLAYER = nlayer;
        d.NGENERIC = ngeneric;
        d.NEPIPHYTON = nepiphyton;
        d.NDATEMAX = 2;
        // Comes after the counts, from which the arrays are laid out, and before the first write
        // into an array.
        zv::prepare_storage(*m);
        zv::Grid& g = m->grid;
        for (int j = 1; j <= nw; ++j) {
            g.WB_FIRST_BRANCH(j) = g.WB_LAST_BRANCH(j) = j;
            // Four segments a waterbody: 1 to 4 with 2 and 3 active, then 5 to 8 with 6 and 7
            // active, and so on.
            g.BR_FIRST_SEG(j) = g.CUS(j) = 4 * (j - 1) + 2;
            g.BR_LAST_SEG(j) = g.BR_FIRST_SEG(j) + 1;
            g.KTWB(j) = kt;
            g.WB_BOTTOM_LAYER(j) = std::max(kb[0], kb[1]);
            for (int k = 1; k <= nlayer; ++k) g.LAYER_THICKNESS(k, j) = 1.0;
            // The boundary segments take the bottom layers of their neighbours.
            g.BOTTOM_LAYER(g.BR_FIRST_SEG(j) - 1) = g.BOTTOM_LAYER(g.BR_FIRST_SEG(j)) = kb[0];
            // The right boundary segment copies kb[1], so the bottom does not step at the edge of
            // a waterbody and the minimum taken below equals kb[1] there.
            g.BOTTOM_LAYER(g.BR_LAST_SEG(j) + 1) = g.BOTTOM_LAYER(g.BR_LAST_SEG(j)) = kb[1];
        }
        for (int i = 1; i <= d.NSEGMENT; ++i) {
            g.SEG_LENGTH(i) = 100.0;
            g.SEG_SURFACE_LAYER(i) = kt;
            g.SURFACE_THICKNESS_OLD(i) = 0.5;
            for (int k = 1; k <= nlayer; ++k) {
                // Widths shrink by 1 m a layer, so each layer leaves a 1 m ledge above the next;
                // the epiphyton perimeters depend on that step.
                g.CELL_WIDTH(k, i) = 20.0 - k;
                // The area equals the width because a full layer is 1 m thick. The surface cell's
                // true area is kept apart in SURFACE_AREA: with kt = 2 it is 0.5 x 18 = 9.
                g.CELL_AREA(k, i) = g.CELL_WIDTH(k, i);
            }
            g.SURFACE_AREA(i) = 0.5 * g.CELL_WIDTH(kt, i);
            // Reads the bottom layers set in the loop above. With kt = 2 and kb = {4, 2}, segment
            // 3 and its boundary neighbour 4 are one-layer segments.
            g.ONE_LAYER(i) = g.BOTTOM_LAYER(i) == kt;
        }
        // Stops one segment short because it reads i + 1. With kb = {12, 5}, segment 1 gets 12 and
        // segments 2 and 3 get 5. The last segment's minimum is not set here.
        for (int i = 1; i < d.NSEGMENT; ++i)
            g.BOTTOM_LAYER_MIN(i) = std::min(g.BOTTOM_LAYER(i), g.BOTTOM_LAYER(i + 1));
    }

    // Gives the model the path and writes the blocks there. INITIAL_PROFILES reads the file, so a
    // test calls this first; a test that wants no file just leaves the call out.
    void vertical_file(int jw, const std::vector<std::vector<double>>& blocks) {
        const std::string name = "vpr" + std::to_string(jw) + ".npt";
        m->bnd.VERTICAL_PROFILE_FILE(jw).assign(dir.file(name));
        zv::test::write_vertical_profile_file(dir.file(name), blocks);
    }
    // The same for the longitudinal profile, whose blocks go segment by segment within each
    // quantity.
    void longitudinal_file(int jw, const std::vector<std::vector<double>>& blocks) {
        const std::string name = "lpr" + std::to_string(jw) + ".npt";
        m->bnd.LONGITUDINAL_PROFILE_FILE(jw).assign(dir.file(name));
        zv::test::write_longitudinal_profile_file(dir.file(name), blocks);
    }
    int first(int jw) const { return m->grid.BR_FIRST_SEG(jw); }
    int last(int jw) const { return m->grid.BR_LAST_SEG(jw); }
};

// Values of layers `from`..`to` (tag x 100 + layer).
std::vector<double> block(int tag, int from, int to) {
    std::vector<double> v;
    // block(7, 3, 12) gives 703 to 712, so a wrong value shows both the block and the layer it
    // came from. With `from` above `to` the result is empty.
    for (int k = from; k <= to; ++k) v.push_back(100.0 * tag + k);
    return v;
}

// Gives each of four waterbodies a different start code in one run, so a switch or a file applied
// to the wrong waterbody shows up as a wrong temperature.
TEST(InitialFields, TemperatureIsUniformFromTheVerticalOrTheLongitudinalProfileOrNone) {
    // Surface layer 3 and bottom layer 12: ten values a vertical block, nine
    // on its first line and one on the next.
    Basin b(4, 13, 3, {12, 5});
    Model& m = *b.m;
    // In order: a uniform 12.5, the vertical profile, the longitudinal profile, and a value
    // between -1 and 0 that selects none of them and leaves the temperatures at 0.
    const double code[] = {12.5, -1.0, -2.0, -0.5};
    for (int jw = 1; jw <= 4; ++jw) m.init.WB_INITIAL_TEMPERATURE(jw) = code[jw - 1];
    // Has to run before INITIAL_PROFILES, which goes by the switches formed here from the codes.
    zv::form_initial_condition_switches(m);
    // One block serves both active segments. Segment 6 uses it down to layer 12, while segment 7
    // ends at layer 5 and takes just 703 to 705.
    b.vertical_file(2, {block(7, 3, 12)});
    // Segment i's temperatures 50 i + k, distinct and below the 1000 C
    // that the reader takes at most.
    const auto segment_block = [](int i, int from, int to) {
        // block() would not do here: waterbody 3 starts at segment 10, and a tag of 10 gives 1003
        // in layer 3. With 50 i the largest value is 555, in segment 11 at layer 5.
        std::vector<double> v;
        for (int k = from; k <= to; ++k) v.push_back(50.0 * i + k);
        return v;
    };
    // One block for each active segment, as long as that segment is deep: ten values down to layer
    // 12, then three down to layer 5.
    b.longitudinal_file(3, {segment_block(b.first(3), 3, 12), segment_block(b.last(3), 3, 5)});
    zv::INITIAL_PROFILES(m);

    const zv::DensityTerms pure;
    for (int jw = 1; jw <= 4; ++jw) {
        SCOPED_TRACE(jw);
        // Includes the boundary segments on both sides, which must keep their zeros.
        for (int i = b.first(jw) - 1; i <= b.last(jw) + 1; ++i)
            for (int k = 1; k <= 13; ++k) {
                const bool active = i >= b.first(jw) && i <= b.last(jw) && k >= 3 &&
                                    k <= m.grid.BOTTOM_LAYER(i);
                // Stays 0 for the cells outside the active water and for the active cells of
                // waterbody 4, whose code selects no source.
                double want = 0.0;
                if (active && jw == 1) want = 12.5;
                if (active && jw == 2) want = 700.0 + k;
                if (active && jw == 3) want = 50.0 * i + k;
                EXPECT_EQ(m.heat.T2(k, i), want) << k << "," << i;
                EXPECT_EQ(m.hyd.T_HEAT(k, i), want) << k << "," << i;
                // Tells the two kinds of zero apart: an active cell of waterbody 4 has the density
                // of water at 0 C, while an inactive cell has density 0.
                EXPECT_EQ(m.hyd.RHO(k, i), active ? zv::water_density(want, 0.0, 0.0, pure) : 0.0)
                    << k << "," << i;
            }
    }
    // The profile files are closed again.
    EXPECT_FALSE(m.units.is_open(m.out.VERTICAL_PROFILE_UNITS(2)));
    EXPECT_FALSE(m.units.is_open(m.out.LONGITUDINAL_PROFILE_UNITS(3)));
}

// Follows two active constituents from two kinds of file into the concentrations, their copies,
// the density and the mass accounts.
TEST(InitialFields, ConstituentsTakeTheirBlocksInFileOrderAndFillTheMassAccounts) {
    Basin b(1, 6, 2, {4, 3});
    Model& m = *b.m;
    m.opt.CONSTITUENTS_WORD.assign("      ON");
    for (int jc : {1, 4}) m.con.CONST_ACTIVE_SWITCH(jc).assign("      ON");
    m.con.N_ACTIVE = 2;
    // The active list is packed: its second place holds constituent 4, so a place in the list and
    // a constituent number are not the same thing.
    m.con.ACTIVE_INDEX(1) = 1;
    m.con.ACTIVE_INDEX(2) = 4;
    m.init.WB_INITIAL_TEMPERATURE(1) = 4.0;
    m.init.CONST_INITIAL(1, 1) = -1.0;  // vertical
    m.init.CONST_INITIAL(2, 1) = -1.0;  // inactive: no block
    m.init.CONST_INITIAL(4, 1) = -3.0;  // longitudinal
    m.init.CONST_INITIAL(5, 1) = -0.25;  // none
    zv::form_initial_condition_switches(m);
    m.opt.FRESH_WATER(1) = true;
    // Holds a single block, for constituent 1. If constituent 2 were read too, in spite of its
    // word, the file would end too early and the run would stop.
    b.vertical_file(1, {block(9, 2, 4)});
    // The tags are the segment numbers, hence the expected 100 i + k below: 203 in layer 3 of
    // segment 2, 303 in the same layer of segment 3.
    b.longitudinal_file(1, {block(b.first(1), 2, 4), block(b.last(1), 2, 3)});
    zv::INITIAL_PROFILES(m);

    const zv::Constituents& c = m.con;
    double mass1 = 0.0, mass4 = 0.0;
    for (int i = b.first(1); i <= b.last(1); ++i)
        for (int k = 2; k <= m.grid.BOTTOM_LAYER(i); ++k) {
            EXPECT_EQ(c.CONC(k, i, 1), 900.0 + k);
            EXPECT_EQ(c.CONC(k, i, 4), 100.0 * i + k);
            // The two further copies of the concentration start equal to it; one is checked on the
            // longitudinal and the other on the vertical constituent.
            EXPECT_EQ(c.CONC_A(k, i, 4), c.CONC(k, i, 4));
            EXPECT_EQ(c.CONC_B(k, i, 1), c.CONC(k, i, 1));
            EXPECT_EQ(c.CONC(k, i, 5), 0.0);
            // Segment length times cell area. The surface cell holds 100 x 9 = 900 m3, and layer 3
            // holds 100 x 17 = 1700 m3.
            const double volume = 100.0 * (k == 2 ? 0.5 * 18.0 : 20.0 - k);
            mass1 += (900.0 + k) * volume;
            mass4 += (100.0 * i + k) * volume;
            // Fresh water: the dissolved-solids term with constituent 1.
            zv::DensityTerms fresh;
            fresh.fresh_water = true;
            EXPECT_EQ(m.hyd.RHO(k, i), zv::water_density(4.0, 900.0 + k, 0.0, fresh));
        }
    // The account is indexed by constituent, then waterbody. It is a sum of rounded products, so
    // it is compared to within a few units in the last place.
    EXPECT_DOUBLE_EQ(m.bal.CMBRT(1, 1), mass1);
    EXPECT_DOUBLE_EQ(m.bal.CMBRT(4, 1), mass4);
    EXPECT_EQ(m.bal.CMBRT(5, 1), 0.0);
}

// The start value is per area of colonised surface, and the model carries it per volume, so it is
// multiplied by wetted perimeter over cross-section. The three sources supply the same 2.0 and
// must give the same result.
TEST(InitialFields, EpiphytonPerVolumeFollowsTheColonisedPerimeterOfEachCell) {
    // Segment 2: layers 2..4; segment 3: one layer. Widths 18, 17, 16 m.
    const struct {
        const char* how;
        double code;
    } cases[] = {{"uniform", 2.0}, {"vertical", -1.0}, {"longitudinal", -2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // A new model for each source, so no value left by the case before can satisfy the checks.
        // kb = {4, 2} with kt = 2 makes segment 3 a one-layer segment.
        Basin fresh(1, 6, 2, {4, 2}, 0, 1);
        Model& md = *fresh.m;
        md.opt.CONSTITUENTS_WORD.assign("      ON");
        // The word lets the two profile switches through; the flag on the next line is set by hand
        // beside it.
        md.opt.EPIPHYTON_WORD(1, 1).assign("      ON");
        md.opt.EPIPHYTON_ON(1, 1) = true;
        md.init.EPI_INITIAL(1, 1) = c.code;
        zv::form_initial_condition_switches(md);
        fresh.vertical_file(1, {{2.0, 2.0, 2.0}});
        // Written in all three cases, though the code asks for at most one of the files. Segment 3
        // has a single layer, so its block has a single value.
        fresh.longitudinal_file(1, {{2.0, 2.0, 2.0}, {2.0}});
        zv::INITIAL_PROFILES(md);
        // Perimeter over cross-section, by hand:
        //   surface cell over a deeper column: (2 x 0.5 + 18 - 17) / (0.5 x 18)
        //   middle cell: (2 x 1 + 17 - 16) / 17;  bottom cell: (2 x 1 + 16) / 16
        //   one-layer segment: (2 x 0.5 + 18) / (0.5 x 18)
        const zv::Constituents& k = md.con;
        // The perimeter is two sides of 0.5 m plus the 1 m ledge over layer 3, 2 m in all, over an
        // area of 9 m2; times the start value 2.0.
        EXPECT_DOUBLE_EQ(k.EPIPHYTON(2, 2, 1), 2.0 * 2.0 / 9.0);
        EXPECT_DOUBLE_EQ(k.EPIPHYTON(3, 2, 1), 2.0 * 3.0 / 17.0);
        EXPECT_DOUBLE_EQ(k.EPIPHYTON(4, 2, 1), 2.0 * 18.0 / 16.0);
        // With no layer beneath, the whole 18 m width is bed: 1 + 18 = 19 m over 9 m2, far more
        // than the 2 m of segment 2's surface cell.
        EXPECT_DOUBLE_EQ(k.EPIPHYTON(2, 3, 1), 2.0 * 19.0 / 9.0);
        // The value per area is kept as it was given, without the conversion.
        EXPECT_EQ(k.EPI_AREA(3, 2, 1), 2.0);
        EXPECT_EQ(k.EPIPHYTON(5, 2, 1), 0.0);
    }
}

// Runs with a factor of one half and with 0, where the result must be exactly nothing, not the
// unscaled value.
TEST(InitialFields, SedimentIsDividedByTheCellThicknessAndScaledByItsFactor) {
    for (double factor : {0.5, 0.0}) {
        SCOPED_TRACE(factor);
        Basin b(1, 6, 2, {4, 3});
        Model& m = *b.m;
        m.opt.CONSTITUENTS_WORD.assign("      ON");
        m.opt.SEDIMENT_WORD(1).assign("      ON");
        m.opt.SEDIMENT_ON(1) = true;
        m.init.SED_INITIAL(1) = 10.0;
        // This is the factor that multiplies the sediment after the division by the thickness.
        m.kin.CR169_6(1) = factor;
        zv::form_initial_condition_switches(m);
        zv::INITIAL_PROFILES(m);
        // 10 in the surface cell 0.5 m thick is 20 before the factor.
        EXPECT_DOUBLE_EQ(m.con.SEDIMENT(2, 2), 20.0 * factor);
        // A full layer is 1 m thick, so the division changes nothing here and just the factor
        // remains.
        EXPECT_DOUBLE_EQ(m.con.SEDIMENT(4, 2), 10.0 * factor);
        EXPECT_DOUBLE_EQ(m.con.SEDIMENT(3, 3), 10.0 * factor);
        // Layer 4 lies below segment 3's bottom layer 3 and stays empty.
        EXPECT_EQ(m.con.SEDIMENT(4, 3), 0.0);
    }
}

// Checks which cells get a start value when an internal weir blocks a cell, with and without head
// boundaries at both ends.
TEST(InitialFields, EddyViscosityIceAndDiffusivityCoverTheirColumns) {
    for (bool heads : {false, true}) {
        SCOPED_TRACE(heads);
        Basin b(1, 6, 2, {4, 4});
        Model& m = *b.m;
        zv::Grid& g = m.grid;
        m.init.WB_INITIAL_TEMPERATURE(1) = 10.0;
        m.init.WB_INITIAL_ICE(1) = 0.25;
        m.opt.ICE_ON(1) = true;
        m.opt.HORIZ_DIFFUSIVITY(1) = 1.5;
        g.UP_HEAD_BOUNDARY(1) = g.DOWN_HEAD_BOUNDARY(1) = heads;
        // Blocks layer 3 at the face between segments 2 and 3. Both the eddy viscosity and the
        // diffusivity must leave this cell at 0.
        g.INTERNAL_WEIR_CELL(3, 2) = true;
        zv::form_initial_condition_switches(m);
        zv::INITIAL_PROFILES(m);
        // Interface columns: 2 (the weir column), and 1 and 3 with heads.
        for (int i = 1; i <= 4; ++i)
            for (int k = 1; k <= 6; ++k) {
                const bool column = i == 2 || (heads && (i == 1 || i == 3));
                const int kbmin = g.BOTTOM_LAYER_MIN(i);
                // The viscosity belongs to interfaces between layers, so it ends one layer above
                // the shallower bottom. With a bottom of 4 that leaves layers 2 and 3, and in
                // column 2 the weir takes layer 3 away.
                double want = column && k >= 2 && k <= kbmin - 1 ? 1.4e-6 : 0.0;
                if (i == 2 && k == 3) want = 0.0;
                EXPECT_EQ(m.hyd.EDDY_VISCOSITY(k, i), want) << k << "," << i;
            }
        // Diffusivity of the faces between the active segments only.
        for (int k = 1; k <= 6; ++k) {
            // The diffusivity belongs to the cells themselves and so reaches the bottom layer 4.
            // Layers 2 and 4 get 1.5, and layer 3 is the weir.
            const double want = k >= 2 && k <= 4 && k != 3 ? 1.5 : 0.0;
            EXPECT_EQ(m.hyd.HORIZ_DIFFUSIVITY_FACE(k, 2), want) << k;
            // The face towards the downstream boundary segment stays 0 even when that boundary is
            // a head.
            EXPECT_EQ(m.hyd.HORIZ_DIFFUSIVITY_FACE(k, 3), 0.0) << k;
        }
        for (int i = 2; i <= 3; ++i) {
            EXPECT_EQ(m.heat.ICETH(i), 0.25);
            EXPECT_TRUE(m.heat.ICE_COVER(i));
        }
        EXPECT_EQ(m.heat.ICETH(1), 0.0);
    }
}

// Guards the position in the file: a block without values must still be read past, or the blocks
// after it are taken from the wrong lines.
TEST(InitialFields, AnEmptyBlockStillTakesItsThreeLines) {
    // Segment 3's bottom layer lies above the surface layer: its block has
    // no value, and the temperature of segment 2 after it is still found.
    Basin b(1, 6, 3, {5, 2});
    Model& m = *b.m;
    m.opt.CONSTITUENTS_WORD.assign("      ON");
    m.con.CONST_ACTIVE_SWITCH(1).assign("      ON");
    m.con.N_ACTIVE = 1;
    m.con.ACTIVE_INDEX(1) = 1;
    m.init.WB_INITIAL_TEMPERATURE(1) = -2.0;
    m.init.CONST_INITIAL(1, 1) = -2.0;
    zv::form_initial_condition_switches(m);
    // The temperature blocks of segments 2 and 3 come first, then those of constituent 1 for the
    // same segments. Segment 3 is empty both times, as its layers would run from 3 to 2.
    b.longitudinal_file(1, {block(1, 3, 5), {}, block(2, 3, 5), {}});
    zv::INITIAL_PROFILES(m);
    EXPECT_EQ(m.heat.T2(5, 2), 105.0);
    // Comes from the third block, 100 x 2 + 3, which is reached just when the empty second block
    // was passed over correctly.
    EXPECT_EQ(m.con.CONC(3, 2, 1), 203.0);
}

// The profile code is set but no file is written, so an attempt to open one would fail.
TEST(InitialFields, AContinuedRunOpensNoProfileFileAndKeepsItsFields) {
    Basin b(1, 6, 2, {4, 3});
    Model& m = *b.m;
    m.init.WB_INITIAL_TEMPERATURE(1) = -1.0;  // the file does not exist
    m.opt.RESTART_IN_WORD.assign("      ON");
    zv::form_initial_condition_switches(m);
    // Ends the test at once if the run does not count as continued, since the checks below would
    // then mean nothing.
    ASSERT_TRUE(m.run.RESTART_IN);
    // Three values that do not follow from each other: a copy of T2 into T_HEAT would turn the 8
    // into 7, and a new density would replace 999.5.
    m.heat.T2(3, 2) = 7.0;
    m.hyd.T_HEAT(3, 2) = 8.0;
    m.hyd.RHO(3, 2) = 999.5;  // the density of the step before the restart
    zv::INITIAL_PROFILES(m);
    EXPECT_EQ(m.heat.T2(3, 2), 7.0);
    EXPECT_EQ(m.hyd.T_HEAT(3, 2), 8.0);
    EXPECT_EQ(m.hyd.RHO(3, 2), 999.5);
}

// A fresh run takes the density of its initial temperatures.
TEST(InitialFields, AFreshRunTakesTheDensityOfItsInitialTemperatures) {
    Basin b(1, 6, 2, {4, 3});
    Model& m = *b.m;
    m.init.WB_INITIAL_TEMPERATURE(1) = 8.0;
    zv::form_initial_condition_switches(m);
    ASSERT_FALSE(m.run.RESTART_IN);
    // A stale density, to show that a fresh run overwrites it where a continued run keeps it.
    m.hyd.RHO(3, 2) = 999.5;
    zv::INITIAL_PROFILES(m);
    EXPECT_EQ(m.hyd.T_HEAT(3, 2), 8.0);
    EXPECT_EQ(m.hyd.RHO(3, 2), zv::water_density(8.0, 0.0, 0.0, {}));
}

TEST(InitialFields, AProfileFileEndingInsideABlockStopsTheRunNamingIt) {
    Basin b(1, 6, 2, {4, 3});
    Model& m = *b.m;
    m.init.WB_INITIAL_TEMPERATURE(1) = -1.0;
    zv::form_initial_condition_switches(m);
    // A file with no blocks, so the read fails at the first one, the temperature.
    b.vertical_file(1, {});
    // Stays empty if nothing is thrown, and then both searches below fail; a run that does not
    // stop cannot pass.
    std::string msg;
    try {
        zv::INITIAL_PROFILES(m);
    } catch (const zv::FatalError& e) {
        msg = e.what();
    }
    EXPECT_NE(msg.find("vertical-profile file of waterbody 1, temperature block"),
              std::string::npos)
        << msg;
    EXPECT_NE(msg.find(b.dir.file("vpr1.npt")), std::string::npos) << msg;
}

// A temperature of a profile file that no water can have (colder than
// absolute zero, hotter than 1000 C) stops the run naming the file, the
// block, the line and the columns; until then it ran into the
// unstable-surface report.
TEST(InitialFields, AProfileTemperatureNoWaterCanHaveStopsTheRun) {
    for (const bool vertical : {true, false}) {
        // One value below -273.15 and one above 1000, so both ends of the range are tried.
        for (const double t : {-300.0, 1200.0}) {
            SCOPED_TRACE(std::string(vertical ? "vertical " : "longitudinal ") + std::to_string(t));
            Basin b(1, 6, 2, {4, 3});
            Model& m = *b.m;
            m.init.WB_INITIAL_TEMPERATURE(1) = vertical ? -1.0 : -2.0;
            zv::form_initial_condition_switches(m);
            // The bad value is the second of three, with good ones around it, so the reported
            // columns have to point at it and not just at the line.
            const std::vector<double> values = {10.0, t, 12.0};
            // The longitudinal file has the bad value in both blocks. Segment 2 is read first and
            // stops the run, so it is the one the message names.
            if (vertical)
                b.vertical_file(1, {values});
            else
                b.longitudinal_file(1, {values, values});
            std::string msg;
            try {
                zv::INITIAL_PROFILES(m);
            } catch (const zv::FatalError& e) {
                msg = e.what();
            }
            const std::string file = b.dir.file(vertical ? "vpr1.npt" : "lpr1.npt");
            EXPECT_NE(msg.find(vertical ? "vertical-profile file of waterbody 1, temperature block"
                                        : "longitudinal-profile file of waterbody 1, temperature block of segment 2"),
                      std::string::npos)
                << msg;
            EXPECT_NE(msg.find("file \"" + file + "\", line 4, columns 17-24: expected a temperature above "
                               "-273.15 and at most 1000 C"),
                      std::string::npos)
                << msg;
        }
    }
}

// The next input is due at once, at the current day itself, and the next whole day is the day
// count plus one: 12 + 1 = 13.
TEST(InitialFields, StartValuesOfTheStepping) {
    Basin b(1, 4, 2, {3, 3});
    Model& m = *b.m;
    m.run.JDAY = 12.75;
    m.cal.DAY_COUNT = 12;
    m.run.DLT_DATE_INDEX = 2;
    m.run.STEP_MAX(2) = 3600.0;
    m.run.STEP_FRACTION(2) = 0.9;
    zv::set_stepping_start_values(m);
    EXPECT_EQ(m.run.NEXT_INPUT_DAY, 12.75);
    EXPECT_EQ(m.run.NEXT_WHOLE_DAY, 13);
    // The largest step divided by the fraction: 3600 / 0.9 = 4000 s. The entry is the one the date
    // index points at, here the second and last.
    EXPECT_DOUBLE_EQ(m.run.STEP_LIMIT, 4000.0);

    // Index 0 means no date has been reached. The date tables start at 1, so this must stop the
    // run.
    m.run.DLT_DATE_INDEX = 0;
    EXPECT_THROW(zv::set_stepping_start_values(m), zv::FatalError);
}

TEST(InitialFields, SavingTheStateCopiesTheRestoreArraysDatesTheStartAndOpensTheInputs) {
    Basin b(1, 4, 2, {3, 3});
    Model& m = *b.m;
    const int ns = m.dim.NSEGMENT;
    // Each array gets its own formula over all segments, boundaries included, so a copy taken from
    // the wrong array or stopping early is seen.
    for (int i = 1; i <= ns; ++i) {
        m.hyd.Z(i) = 0.1 * i;
        m.grid.SEG_SURFACE_LAYER(i) = i;
        m.grid.SURFACE_WIDTH(i) = 2.0 * i;
        m.grid.SURFACE_CENTRE_DIST(i) = 3.0 * i;
        m.grid.SURFACE_FACE_THICKNESS(i) = 4.0 * i;
        for (int k = 1; k <= 4; ++k) {
            m.hyd.U(k, i) = k + 10.0 * i;
            m.hyd.W(k, i) = k - 10.0 * i;
            m.hyd.EDDY_VISCOSITY(k, i) = k * 1e-6 * i;
        }
    }
    m.cal.DAY_COUNT = 366;
    m.cal.CALENDAR_YEAR = 2001;
    m.cal.LEAP_YEAR = false;
    // The three input files take units from here in turn: wind 70, shading 71, meteorology 72.
    m.out.NEXT_UNIT = 70;
    m.bnd.WIND_SHELTER_FILE.assign(b.dir.file("wsc.npt"));
    m.bnd.SHADE_FILE.assign(b.dir.file("shade.npt"));
    m.bnd.METEOROLOGY_FILE(1).assign(b.dir.file("met.npt"));
    // One value for each segment in each record. The two records differ, 0.9 and 0.8, so the check
    // below shows that the first is in force.
    const std::vector<zv::test::SeriesRecord> wind{{1, std::vector<double>(ns, 0.9)},
                                                   {2, std::vector<double>(ns, 0.8)}};
    zv::test::write_wind_shelter_file(b.dir.file("wsc.npt"), wind);
    zv::test::write_shade_file(b.dir.file("shade.npt"),
                               std::vector<zv::test::ShadeRow>(ns, zv::test::shade_row(1.0)));
    zv::test::write_meteorology_file(b.dir.file("met.npt"),
                                     {{1, {10, 5, 2, 1, 0.5}}, {2, {11, 6, 3, 1, 0.5}}});
    zv::SAVE_STATE_AND_OPEN_INPUTS(m);

    for (int i = 1; i <= ns; ++i) {
        EXPECT_EQ(m.hyd.Z_SAVED(i), 0.1 * i);
        EXPECT_EQ(m.hyd.SEG_SURFACE_LAYER_SAVED(i), i);
        EXPECT_EQ(m.hyd.SURFACE_WIDTH_SAVED(i), 2.0 * i);
        EXPECT_EQ(m.hyd.SURFACE_CENTRE_DIST_SAVED(i), 3.0 * i);
        EXPECT_EQ(m.hyd.SURFACE_FACE_THICKNESS_SAVED(i), 4.0 * i);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(m.hyd.U_SAVED(k, i), k + 10.0 * i);
            EXPECT_EQ(m.hyd.W_SAVED(k, i), k - 10.0 * i);
            EXPECT_EQ(m.hyd.EDDY_VISCOSITY_SAVED(k, i), k * 1e-6 * i);
        }
    }
    // Day 366 of a common year is the first of January of the next.
    EXPECT_EQ(m.cal.CALENDAR_YEAR, 2002);
    EXPECT_EQ(m.cal.DAY_COUNT, 1);
    // The name is compared with its leading blanks, right-justified in nine characters.
    EXPECT_EQ(m.cal.MONTH_NAME, "  January");
    EXPECT_EQ(m.bnd.TAIR(1), 10.0);
    EXPECT_EQ(m.bnd.WIND_SHELTER(3), 0.9);
    EXPECT_TRUE(m.units.is_open(72));  // the meteorology after the wind and shading
}

// The same temperature and solids go in twice, and just the current waterbody changes between the
// calls.
TEST(InitialFields, WaterDensityTakesTheTermsOfTheCurrentWaterbody) {
    Basin b(2, 4, 2, {3, 3});
    Model& m = *b.m;
    m.opt.FRESH_WATER(1) = true;
    m.opt.SALT_WATER(2) = true;
    m.opt.SS_IN_DENSITY = true;
    zv::DensityTerms fresh, salt;
    // Turns the suspended solids on in both sets, as SS_IN_DENSITY is one option for the whole
    // run, while fresh or salt is set for each waterbody.
    fresh.fresh_water = salt.suspended_solids = fresh.suspended_solids = true;
    salt.salt_water = true;
    m.run.CUR_WB = 1;
    EXPECT_EQ(zv::WATER_DENSITY(m, 15.0, 35.0, 20.0), zv::water_density(15.0, 35.0, 20.0, fresh));
    m.run.CUR_WB = 2;
    EXPECT_EQ(zv::WATER_DENSITY(m, 15.0, 35.0, 20.0), zv::water_density(15.0, 35.0, 20.0, salt));
    // Makes sure the two checks above mean something: if both formulas agreed for these inputs,
    // taking the wrong waterbody would go unnoticed.
    EXPECT_NE(zv::water_density(15.0, 35.0, 20.0, fresh), zv::water_density(15.0, 35.0, 20.0, salt));
}

}  // namespace
