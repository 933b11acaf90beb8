#include "driver/startup/element_links.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/fatal.h"
#include "driver/core/message_text.h"
#include "driver/startup/branch_connections.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"

namespace zv {

namespace {

using Ints = Array<std::int32_t, 1> HydraulicElements::*;

// Where the links of one element family live. Pipes keep the branch of
// their first end in PIPE_PI_2 and of their second end in PIPE_PI_3, the
// other way round from the other families' numbering; the members named
// here are the ends themselves.
struct Family {
    const char* record;  // main record of the family
    const char* element;
    bool Options::*on;
    std::int32_t Dimensions::*count;
    Array<bool, 1> HydraulicElements::*lateral;  // TRUE unless the end word is "    DOWN"
    Ints first_seg, second_seg;
    Ints first_branch, first_wb, second_branch, second_wb;
};

constexpr std::array<Family, 4> kFamilies = {{
    {"R034", "spillway", &Options::SPILLWAYS_ON, &Dimensions::NFAMS,
     &HydraulicElements::SPILLWAY_LATERAL, &HydraulicElements::SPILLWAY_UP_SEG,
     &HydraulicElements::SPILLWAY_DOWN_SEG, &HydraulicElements::SPILLWAY_UP_BRANCH,
     &HydraulicElements::SPILLWAY_UP_WB, &HydraulicElements::SPILLWAY_DOWN_BRANCH,
     &HydraulicElements::SPILLWAY_DOWN_WB},
    {"R031", "pipe", &Options::PIPES_ON, &Dimensions::NFAMP,
     &HydraulicElements::PIPE_CENTRE_LEVEL, &HydraulicElements::PIPE_SEG_UP,
     &HydraulicElements::PIPE_SEG_DOWN, &HydraulicElements::PIPE_BR_UP,
     &HydraulicElements::PIPE_WB_UP, &HydraulicElements::PIPE_BR_DOWN,
     &HydraulicElements::PIPE_WB_DOWN},
    {"R038", "gate", &Options::GATE_SERIES_ON, &Dimensions::NFAMG,
     &HydraulicElements::GATE_LATERAL, &HydraulicElements::GATE_UP_SEG,
     &HydraulicElements::GATE_DOWN_SEG, &HydraulicElements::GATE_UP_BRANCH,
     &HydraulicElements::GATE_UP_WB, &HydraulicElements::GATE_DOWN_BRANCH,
     &HydraulicElements::GATE_DOWN_WB},
    {"R043", "pump", &Options::PUMPS_ON, &Dimensions::NFAMU, &HydraulicElements::PUMP_PU_1,
     &HydraulicElements::CR043_1, &HydraulicElements::CR043_2, &HydraulicElements::PUMP_PU_3,
     &HydraulicElements::PUMP_PU_5, &HydraulicElements::PUMP_PU_2,
     &HydraulicElements::PUMP_PU_4},
}};


[[noreturn]] void bad_end(const Family& f, std::int32_t e, const char* end, std::int32_t seg,
                          const std::string& expected) {
    fatal(cat("control file zv_con.npt, ", f.record, ", ", f.element, " ", e, ": the segment of its ",
              end, " end is ", seg, "; ", expected));
}

// Branch and waterbody of one end of an element.
void link_end(const Model& m, const Family& f, std::int32_t e, const char* end,
              std::int32_t seg, std::int32_t& branch, std::int32_t& wb) {
    const std::int32_t jb = branch_of_segment(m, seg);
    if (jb == 0) bad_end(f, e, end, seg, "expected a segment of one of the branches (R007)");
    const std::int32_t jw = waterbody_of_branch(m, jb);
    if (jw == 0)
        bad_end(f, e, end, seg,
                cat("its branch ", jb, " lies in no waterbody's branch range (R008)"));
    branch = jb;
    wb = jw;
}

}  // namespace

void DEVICE_LINKS(Model& m) {
    HydraulicElements& h = m.elem;
    Options& opt = m.opt;
    Dimensions& d = m.dim;
    const Grid& g = m.grid;

    for (const Family& f : kFamilies) {
        if (!(opt.*f.on)) continue;
        const std::int32_t count = d.*f.count;
        for (std::int32_t e = 1; e <= count; ++e) {
            // The step may place any element's flow as a lateral withdrawal
            // with an extra tributary (a lateral element, a "    DOWN" element
            // that cannot take a structure slot, or a reversed flow), so both
            // are handled whenever an element exists.
            opt.WITHDRAWALS_ON = true;
            opt.TRIBUTARIES_ON = true;

            const std::int32_t s1 = (h.*f.first_seg)(e);
            const std::int32_t s2 = (h.*f.second_seg)(e);
            link_end(m, f, e, "first", s1, (h.*f.first_branch)(e), (h.*f.first_wb)(e));
            if (!(h.*f.lateral)(e) && s1 == g.BR_LAST_SEG((h.*f.first_branch)(e)))
                ++d.NSTRUCTURE;
            if (s2 > 0)
                link_end(m, f, e, "second", s2, (h.*f.second_branch)(e), (h.*f.second_wb)(e));
            else if (s2 < 0)
                bad_end(f, e, "second", s2,
                        "expected 0 for an element without a second end, or a segment of a branch");
        }
    }

    Boundaries& b = m.bnd;
    const std::int32_t rb = b.TRANSFER_RECEIVING_BRANCH;
    if (rb >= 1 && rb <= d.NBRANCH) {
        b.TRANSFER_RECEIVING_WB = waterbody_of_branch(m, rb);
        if (b.TRANSFER_RECEIVING_WB == 0)
            fatal(cat("control file zv_con.npt, R059: TRANSFER_RECEIVING_BRANCH = ", rb,
                      " lies in no waterbody's branch range (R008)"));
    }
}

void STRUCTURE_ARRAYS(Model& m) {
    HydraulicElements& h = m.elem;
    const std::int32_t listed = h.STR_ELEVATION_LIST.extent(1);  // NSTRUCTURE of the dimension records
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb)
        if (h.BR_STR_COUNT(jb) > listed)
            fatal(cat("control file zv_con.npt, R018, branch ", jb, ": BR_STR_COUNT = ",
                      h.BR_STR_COUNT(jb), "; expected at most NSTRUCTURE = ", listed,
                      " of dimension record 2"));

    allocate_structure_arrays(m);  // QSTR starts at 0.0, the words blank
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb)
        for (std::int32_t js = 1; js <= h.BR_STR_COUNT(jb); ++js) {
            h.STR_ELEVATION(js, jb) = h.STR_ELEVATION_LIST(js, jb);
            h.STR_TOP_LAYER(js, jb) = h.STR_TOP_LAYER_LIST(js, jb);
            h.STR_BOTTOM_LAYER(js, jb) = h.STR_BOTTOM_LAYER_LIST(js, jb);
            h.STR_WIDTH(js, jb) = h.STR_WIDTH_LIST(js, jb);
            h.STR_SINK_TYPE(js, jb) = h.STR_SINK_TYPE_LIST(js, jb);
        }
    for (std::int32_t jb = 1; jb <= m.dim.NBRANCH; ++jb)
        for (std::int32_t js = 1; js <= h.STR_SINK_TYPE.extent(1); ++js)
            h.SINK_IS_POINT(js, jb) = h.STR_SINK_TYPE(js, jb) == "   POINT";

    h.STR_ELEVATION_LIST.release();
    h.STR_BOTTOM_LAYER_LIST.release();
    h.STR_TOP_LAYER_LIST.release();
    h.STR_WIDTH_LIST.release();
    h.STR_SINK_TYPE_LIST.release();
}

}  // namespace zv
