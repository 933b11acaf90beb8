// Links of the hydraulic elements and the enlarged structure arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "driver/core/fatal.h"
#include "driver/startup/element_links.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"

namespace {

using zv::HydraulicElements;
using zv::Model;
using Ints = zv::Array<std::int32_t, 1> HydraulicElements::*;

// Branch 1 is segments 2..15, branch 2 18..35, branch 3 38..45; waterbody 1
// holds branch 1, waterbody 2 branches 2 and 3. per_family elements of each
// family, their switches on when there are any.
std::unique_ptr<Model> grid_with_elements(int per_family = 1, int nstructure = 2) {
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = 2;
    d.NBRANCH = 3;
    d.NSEGMENT = 47;
    d.NLAYER = 6;
    d.NSTRUCTURE = nstructure;
    d.NFAMS = d.NFAMP = d.NFAMG = d.NFAMU = per_family;
    zv::prepare_storage(*m);
    zv::Grid& g = m->grid;
    const int first[] = {2, 18, 38}, last[] = {15, 35, 45};
    for (int jb = 1; jb <= 3; ++jb) {
        g.BR_FIRST_SEG(jb) = first[jb - 1];
        g.BR_LAST_SEG(jb) = last[jb - 1];
    }
    g.WB_FIRST_BRANCH(1) = g.WB_LAST_BRANCH(1) = 1;
    g.WB_FIRST_BRANCH(2) = 2;
    g.WB_LAST_BRANCH(2) = 3;
    m->opt.SPILLWAYS_ON = m->opt.PIPES_ON = m->opt.GATE_SERIES_ON = m->opt.PUMPS_ON = per_family > 0;
    return m;
}

// One family as the control file and the element arrays name it.
struct FamilyArrays {
    const char* name;
    zv::Array<bool, 1> HydraulicElements::*lateral;
    Ints seg1, seg2;
    // Branch and waterbody of the first end, then of the second end, under
    // their numbered names.
    const char* br1_name;
    Ints br1;
    const char* wb1_name;
    Ints wb1;
    const char* br2_name;
    Ints br2;
    const char* wb2_name;
    Ints wb2;
};

const FamilyArrays kFamilies[] = {
    {"spillway", &HydraulicElements::SPILLWAY_LATERAL, &HydraulicElements::SPILLWAY_UP_SEG,
     &HydraulicElements::SPILLWAY_DOWN_SEG, "SPILL_SP_3", &HydraulicElements::SPILLWAY_UP_BRANCH,
     "SPILL_SP_5", &HydraulicElements::SPILLWAY_UP_WB, "SPILL_SP_2",
     &HydraulicElements::SPILLWAY_DOWN_BRANCH, "SPILL_SP_4", &HydraulicElements::SPILLWAY_DOWN_WB},
    {"pipe", &HydraulicElements::PIPE_CENTRE_LEVEL, &HydraulicElements::PIPE_SEG_UP,
     &HydraulicElements::PIPE_SEG_DOWN, "PIPE_PI_2", &HydraulicElements::PIPE_BR_UP, "PIPE_PI_5",
     &HydraulicElements::PIPE_WB_UP, "PIPE_PI_3", &HydraulicElements::PIPE_BR_DOWN, "PIPE_PI_4",
     &HydraulicElements::PIPE_WB_DOWN},
    {"gate", &HydraulicElements::GATE_LATERAL, &HydraulicElements::GATE_UP_SEG,
     &HydraulicElements::GATE_DOWN_SEG, "GATE_GT_3", &HydraulicElements::GATE_UP_BRANCH,
     "GATE_GT_5", &HydraulicElements::GATE_UP_WB, "GATE_GT_2", &HydraulicElements::GATE_DOWN_BRANCH,
     "GATE_GT_4", &HydraulicElements::GATE_DOWN_WB},
    {"pump", &HydraulicElements::PUMP_PU_1, &HydraulicElements::CR043_1,
     &HydraulicElements::CR043_2, "PUMP_PU_3", &HydraulicElements::PUMP_PU_3, "PUMP_PU_5",
     &HydraulicElements::PUMP_PU_5, "PUMP_PU_2", &HydraulicElements::PUMP_PU_2, "PUMP_PU_4",
     &HydraulicElements::PUMP_PU_4},
};

// Puts element 1 of every family at the given segments.
void place_all(Model& m, std::int32_t s1, std::int32_t s2, bool lateral) {
    for (const FamilyArrays& f : kFamilies) {
        (m.elem.*f.seg1)(1) = s1;
        (m.elem.*f.seg2)(1) = s2;
        (m.elem.*f.lateral)(1) = lateral;
    }
}

TEST(DeviceLinks, EachFamilyLinksBothEnds) {
    for (const FamilyArrays& f : kFamilies) {
        SCOPED_TRACE(f.name);
        // Only this family has an element.
        auto m = grid_with_elements();
        m->opt.SPILLWAYS_ON = m->opt.PIPES_ON = m->opt.GATE_SERIES_ON = m->opt.PUMPS_ON = false;
        for (const FamilyArrays& other : kFamilies) (m->elem.*other.seg1)(1) = 12;
        if (f.seg1 == &HydraulicElements::SPILLWAY_UP_SEG) m->opt.SPILLWAYS_ON = true;
        if (f.seg1 == &HydraulicElements::PIPE_SEG_UP) m->opt.PIPES_ON = true;
        if (f.seg1 == &HydraulicElements::GATE_UP_SEG) m->opt.GATE_SERIES_ON = true;
        if (f.seg1 == &HydraulicElements::CR043_1) m->opt.PUMPS_ON = true;
        (m->elem.*f.seg2)(1) = 30;
        (m->elem.*f.lateral)(1) = true;
        zv::DEVICE_LINKS(*m);
        EXPECT_EQ((m->elem.*f.br1)(1), 1) << f.br1_name;
        EXPECT_EQ((m->elem.*f.wb1)(1), 1) << f.wb1_name;
        EXPECT_EQ((m->elem.*f.br2)(1), 2) << f.br2_name;
        EXPECT_EQ((m->elem.*f.wb2)(1), 2) << f.wb2_name;
        EXPECT_TRUE(m->opt.WITHDRAWALS_ON);
        EXPECT_TRUE(m->opt.TRIBUTARIES_ON);
        EXPECT_EQ(m->dim.NSTRUCTURE, 2);
        // The families that are off are not linked.
        for (const FamilyArrays& other : kFamilies)
            if (other.br1 != f.br1) {
                EXPECT_EQ((m->elem.*other.br1)(1), 0) << other.name;
            }
    }
}

TEST(DeviceLinks, PipeKeepsItsFirstEndInItsSecondArray) {
    // A pipe from segment 12 of branch 1 to segment 30 of branch 2.
    auto m = grid_with_elements();
    place_all(*m, 12, 30, true);
    zv::DEVICE_LINKS(*m);
    const HydraulicElements& h = m->elem;
    EXPECT_EQ(h.PIPE_BR_UP(1), 1);    // PIPE_PI_2
    EXPECT_EQ(h.PIPE_BR_DOWN(1), 2);  // PIPE_PI_3
    EXPECT_EQ(h.PIPE_WB_DOWN(1), 2);  // PIPE_PI_4
    EXPECT_EQ(h.PIPE_WB_UP(1), 1);    // PIPE_PI_5
    // The spillway numbers its ends the other way round.
    EXPECT_EQ(h.SPILLWAY_DOWN_BRANCH(1), 2);  // SPILL_SP_2
    EXPECT_EQ(h.SPILLWAY_UP_BRANCH(1), 1);    // SPILL_SP_3
}

TEST(DeviceLinks, NoSecondEndLeavesItsLinksAlone) {
    auto m = grid_with_elements();
    place_all(*m, 40, 0, true);
    m->elem.PUMP_PU_2(1) = -7;
    m->elem.PUMP_PU_4(1) = -7;
    zv::DEVICE_LINKS(*m);
    EXPECT_EQ(m->elem.PUMP_PU_3(1), 3);
    EXPECT_EQ(m->elem.PUMP_PU_5(1), 2);
    EXPECT_EQ(m->elem.PUMP_PU_2(1), -7);
    EXPECT_EQ(m->elem.PUMP_PU_4(1), -7);
    EXPECT_TRUE(m->opt.WITHDRAWALS_ON);
}

TEST(DeviceLinks, AnyElementSwitchesOnWithdrawalsAndTributaries) {
    // A "    DOWN" element inside a branch is placed as a lateral withdrawal
    // in the step, and a reversed flow always is; its water has to arrive.
    const struct {
        const char* what;
        std::int32_t s1, s2;
        bool lateral;
    } cases[] = {
        {"lateral with a second end", 12, 30, true},
        {"lateral without a second end", 12, 0, true},
        {"DOWN inside a branch", 12, 30, false},
        {"DOWN at the last segment", 15, 18, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = grid_with_elements();
        place_all(*m, c.s1, c.s2, c.lateral);
        zv::DEVICE_LINKS(*m);
        EXPECT_TRUE(m->opt.WITHDRAWALS_ON);
        EXPECT_TRUE(m->opt.TRIBUTARIES_ON);
    }
    auto none = grid_with_elements(0);
    zv::DEVICE_LINKS(*none);
    EXPECT_FALSE(none->opt.WITHDRAWALS_ON);
    EXPECT_FALSE(none->opt.TRIBUTARIES_ON);
}

TEST(DeviceLinks, DownElementsAtABranchEndAddStructureSlots) {
    // Two spillways under "    DOWN" at the last segment of branch 1, a gate
    // under "    DOWN" at the last segment of branch 3, a second gate under
    // "    DOWN" inside branch 3, and a lateral pipe and pump at a last segment.
    auto m = grid_with_elements(2);
    HydraulicElements& h = m->elem;
    for (int e = 1; e <= 2; ++e) {
        h.SPILLWAY_UP_SEG(e) = 15;
        h.SPILLWAY_LATERAL(e) = false;
        h.PIPE_SEG_UP(e) = 15;
        h.PIPE_CENTRE_LEVEL(e) = true;
        h.CR043_1(e) = 45;
        h.PUMP_PU_1(e) = true;
    }
    h.GATE_UP_SEG(1) = 45;
    h.GATE_LATERAL(1) = false;
    h.GATE_UP_SEG(2) = 44;
    h.GATE_LATERAL(2) = false;
    zv::DEVICE_LINKS(*m);
    EXPECT_EQ(m->dim.NSTRUCTURE, 2 + 3);
}

TEST(DeviceLinks, OverlappingBranchesLinkToTheLowerNumber) {
    auto m = grid_with_elements();
    m->grid.BR_LAST_SEG(1) = 20;  // segments 18..20 in branches 1 and 2
    place_all(*m, 19, 20, true);
    zv::DEVICE_LINKS(*m);
    EXPECT_EQ(m->elem.GATE_UP_BRANCH(1), 1);
    EXPECT_EQ(m->elem.GATE_DOWN_BRANCH(1), 1);
}

TEST(DeviceLinks, AnEndOutsideTheGridEndsTheRun) {
    const struct {
        const char* what;
        std::int32_t s1, s2;
        bool branch_outside_waterbodies;
        const char* expect;
    } cases[] = {
        {"first end on a boundary segment", 16, 30, false, "spillway 1: the segment of its first end is 16"},
        {"second end past the grid", 12, 99, false, "spillway 1: the segment of its second end is 99"},
        {"first end 0", 0, 30, false, "R034"},
        {"negative second end", 12, -4, false, "second end is -4"},
        {"branch in no waterbody", 40, 30, true, "branch 3 lies in no waterbody"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = grid_with_elements();
        place_all(*m, c.s1, c.s2, true);
        if (c.branch_outside_waterbodies) m->grid.WB_LAST_BRANCH(2) = 2;
        try {
            zv::DEVICE_LINKS(*m);
            ADD_FAILURE() << "no fatal error";
        } catch (const zv::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

TEST(DeviceLinks, WaterbodyOfTheTransferBranch) {
    const struct {
        std::int32_t branch, wb;
    } cases[] = {{3, 2}, {1, 1}, {0, 0}, {4, 0}, {-2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch);
        auto m = grid_with_elements(0);
        m->bnd.TRANSFER_RECEIVING_BRANCH = c.branch;
        zv::DEVICE_LINKS(*m);
        EXPECT_EQ(m->bnd.TRANSFER_RECEIVING_WB, c.wb);
    }
}

TEST(StructureArrays, CopiedIntoTheEnlargedSlots) {
    auto m = grid_with_elements(0);
    HydraulicElements& h = m->elem;
    h.BR_STR_COUNT(1) = 2;
    h.BR_STR_COUNT(2) = 1;
    h.BR_STR_COUNT(3) = 0;
    for (int jb = 1; jb <= 3; ++jb)
        for (int js = 1; js <= 2; ++js) {
            h.STR_ELEVATION_LIST(js, jb) = 100.0 * jb + js;
            h.STR_WIDTH_LIST(js, jb) = 10.0 * jb + js;
            h.STR_TOP_LAYER_LIST(js, jb) = jb + js;
            h.STR_BOTTOM_LAYER_LIST(js, jb) = 2 * (jb + js);
            h.STR_SINK_TYPE_LIST(js, jb).assign("   POINT");
        }
    h.STR_SINK_TYPE_LIST(2, 1).assign("   point");
    h.STR_SINK_TYPE_LIST(1, 2).assign("POINT");
    m->dim.NSTRUCTURE = 3;  // one element slot
    zv::STRUCTURE_ARRAYS(*m);

    for (auto extent : {h.QSTR.extent(1), h.STR_ELEVATION.extent(1), h.STR_WIDTH.extent(1),
                        h.STR_TOP_LAYER.extent(1), h.STR_BOTTOM_LAYER.extent(1),
                        h.STR_SINK_TYPE.extent(1), h.SINK_IS_POINT.extent(1)})
        EXPECT_EQ(extent, 3);
    EXPECT_EQ(h.QSTR.extent(2), 3);
    EXPECT_EQ(h.STR_LAYER_FLOW.extent(1), 6);
    // Slots with a structure of the control file.
    EXPECT_EQ(h.STR_ELEVATION(2, 1), 102.0);
    EXPECT_EQ(h.STR_WIDTH(2, 1), 12.0);
    EXPECT_EQ(h.STR_TOP_LAYER(2, 1), 3);
    EXPECT_EQ(h.STR_BOTTOM_LAYER(2, 1), 6);
    EXPECT_EQ(h.STR_SINK_TYPE(1, 1), "   POINT");
    EXPECT_TRUE(h.SINK_IS_POINT(1, 1));
    // A word that differs in case or in the place of its blanks is a line sink.
    EXPECT_EQ(h.STR_SINK_TYPE(2, 1), "   point");
    EXPECT_FALSE(h.SINK_IS_POINT(2, 1));
    EXPECT_EQ(h.STR_SINK_TYPE(1, 2), "POINT");
    EXPECT_FALSE(h.SINK_IS_POINT(1, 2));
    // Slots past each branch's count are left for the elements.
    EXPECT_EQ(h.STR_ELEVATION(2, 2), 0.0);
    EXPECT_EQ(h.STR_ELEVATION(1, 3), 0.0);
    EXPECT_TRUE(h.STR_SINK_TYPE(3, 1).blank());
    EXPECT_FALSE(h.SINK_IS_POINT(3, 1));
    for (double q : h.QSTR) EXPECT_EQ(q, 0.0);
    // The control-file lists are gone.
    EXPECT_FALSE(h.STR_ELEVATION_LIST.allocated());
    EXPECT_FALSE(h.STR_WIDTH_LIST.allocated());
    EXPECT_FALSE(h.STR_TOP_LAYER_LIST.allocated());
    EXPECT_FALSE(h.STR_BOTTOM_LAYER_LIST.allocated());
    EXPECT_FALSE(h.STR_SINK_TYPE_LIST.allocated());
    // The other structure arrays keep the extent of the dimension records.
    EXPECT_EQ(h.STR_INTERPOLATE_WORD.extent(1), 2);
}

TEST(StructureArrays, NoControlFileStructuresButOneElementSlot) {
    auto m = grid_with_elements(1, 0);
    m->opt.SPILLWAYS_ON = true;
    m->opt.PIPES_ON = m->opt.GATE_SERIES_ON = m->opt.PUMPS_ON = false;
    m->elem.SPILLWAY_UP_SEG(1) = 35;
    m->elem.SPILLWAY_LATERAL(1) = false;
    zv::DEVICE_LINKS(*m);
    zv::STRUCTURE_ARRAYS(*m);
    EXPECT_EQ(m->dim.NSTRUCTURE, 1);
    EXPECT_EQ(m->elem.QSTR.extent(1), 1);
    EXPECT_EQ(m->elem.QSTR.extent(2), 3);
    EXPECT_FALSE(m->elem.SINK_IS_POINT(1, 2));
}

TEST(StructureArrays, MoreStructuresThanTheListsHoldEndsTheRun) {
    auto m = grid_with_elements(0);
    m->elem.BR_STR_COUNT(2) = 3;
    try {
        zv::STRUCTURE_ARRAYS(*m);
        ADD_FAILURE() << "no fatal error";
    } catch (const zv::FatalError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("R018, branch 2"), std::string::npos) << msg;
        EXPECT_NE(msg.find("at most NSTRUCTURE = 2"), std::string::npos) << msg;
    }
}

}  // namespace
