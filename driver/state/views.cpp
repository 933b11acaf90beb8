/*
 * Binds the model's named fields to slices of the large block arrays, so that a name and its slice
 * share the same elements. set_named_views must run after the arrays are allocated and the
 * constituent indexes are final, because views keep addresses into that storage; allocating a
 * block again calls for binding again. The two transport functions then aim one common set of
 * views at temperature or at a single constituent. The temperature one reads T_HEAT, itself bound
 * by set_named_views, so it has to come later.
 */
#include "driver/state/views.h"

#include <algorithm>
#include <cstddef>

#include "driver/state/model.h"

namespace zv {

namespace {

// The members first..last (last < first: none) of the third dimension of a
// layer x segment x member block, as a block of their own.
template <class T>
View<T, 3> group_of(Array<T, 3>& a, std::int32_t first, std::int32_t last) {
    // For first 5 and last 7 this gives 3 members, and with 10 x 20 slices the group starts 800
    // elements in. For first 5 and last 4 it gives 0.
    const int members = std::max(0, last - first + 1);
    const std::size_t block =
        static_cast<std::size_t>(a.extent(1)) * static_cast<std::size_t>(a.extent(2));
    // Slices of a group lie next to each other: the group starts at the first
    // element of slice `first` (with no member it is empty and never read).
    const std::size_t skip = first > 1 ? block * static_cast<std::size_t>(first - 1) : 0;
    // An empty group may have a `first` beyond the last slice; the minimum keeps its pointer no
    // further than the end of the array.
    return View<T, 3>(a.data() + std::min(skip, a.size()), {a.extent(1), a.extent(2), members});
}

}  // namespace

void set_named_views(Model& m) {
    const ConstituentIndex& x = m.idx;

    Hydrodynamics& h = m.hyd;
    Array<double, 3>& hq = h.HYDRO_QUANTITY;
    // The slice numbers are the layout of HYDRO_QUANTITY: code that indexes the block directly
    // must use the same ones.
    h.STEP_COUNTS = hq.slice(1);
    h.U = hq.slice(2);
    h.W = hq.slice(3);
    h.T_HEAT = hq.slice(4);
    h.RHO = hq.slice(5);
    h.EDDY_VISCOSITY = hq.slice(6);
    h.SHEAR_SQUARED = hq.slice(7);
    h.SHEAR_TERM = hq.slice(8);
    h.FRICTION_TERM = hq.slice(9);
    h.HORIZ_ADVECTION_TERM = hq.slice(10);
    h.HORIZ_DIFFUSION_TERM = hq.slice(11);
    h.PRESSURE_GRADIENT_TERM = hq.slice(12);
    h.VERT_ADVECTION_TERM = hq.slice(13);
    h.PRESSURE_GRADIENT_NEW = hq.slice(14);
    h.SLOPE_TERM = hq.slice(15);

    Constituents& c = m.con;
    Array<double, 3>& cc = c.CONC;
    c.TDS = cc.slice(ConstituentIndex::IDX_TDS);
    // The generic group begins right after TDS; when IDX_GEN_LAST equals IDX_TDS it has no
    // members.
    c.GENERIC = group_of(cc, ConstituentIndex::IDX_TDS + 1, x.IDX_GEN_LAST);
    c.SS = group_of(cc, x.IDX_SS_FIRST, x.IDX_SS_LAST);
    c.PO4 = cc.slice(x.IDX_PO4);
    c.NH4 = cc.slice(x.IDX_NH4);
    c.NO3 = cc.slice(x.IDX_NO3);
    c.DSI = cc.slice(x.IDX_DSI);
    c.PBSI = cc.slice(x.IDX_PBSI);
    c.FE = cc.slice(x.IDX_FE);
    c.LDOM = cc.slice(x.IDX_LDOM);
    c.RDOM = cc.slice(x.IDX_RDOM);
    c.LPOM = cc.slice(x.IDX_LPOM);
    c.RPOM = cc.slice(x.IDX_RPOM);
    c.CBOD = group_of(cc, x.IDX_CBOD_FIRST, x.IDX_CBOD_LAST);
    c.ALG = group_of(cc, x.IDX_ALG_FIRST, x.IDX_ALG_LAST);
    c.DO = cc.slice(x.IDX_DO);
    c.TIC = cc.slice(x.IDX_TIC);
    c.ALK = cc.slice(x.IDX_ALK);

    // The source terms use the same indexes as the concentrations, so member j of ALG_SS belongs
    // to member j of ALG.
    Array<double, 3>& cs = c.CONC_SOURCE;
    c.GENERIC_SS = group_of(cs, ConstituentIndex::IDX_TDS + 1, x.IDX_GEN_LAST);
    c.SS_SS = group_of(cs, x.IDX_SS_FIRST, x.IDX_SS_LAST);
    c.PO4_SS = cs.slice(x.IDX_PO4);
    c.NH4_SS = cs.slice(x.IDX_NH4);
    c.NO3_SS = cs.slice(x.IDX_NO3);
    c.DSI_SS = cs.slice(x.IDX_DSI);
    c.PBSI_SS = cs.slice(x.IDX_PBSI);
    c.FE_SS = cs.slice(x.IDX_FE);
    c.LDOM_SS = cs.slice(x.IDX_LDOM);
    c.RDOM_SS = cs.slice(x.IDX_RDOM);
    c.LPOM_SS = cs.slice(x.IDX_LPOM);
    c.RPOM_SS = cs.slice(x.IDX_RPOM);
    c.CBOD_SS = group_of(cs, x.IDX_CBOD_FIRST, x.IDX_CBOD_LAST);
    c.ALG_SS = group_of(cs, x.IDX_ALG_FIRST, x.IDX_ALG_LAST);
    c.DO_SS = cs.slice(x.IDX_DO);
    c.TIC_SS = cs.slice(x.IDX_TIC);

    Array<double, 3>& d = c.DERIVED;
    // The position in this table decides the slice: DOC is slice 1, TOC slice 3 and CO3 slice 23.
    // Reordering entries would silently relabel the derived quantities, and an NDERIVED larger
    // than the list would leave null pointers for the loop to follow.
    View<double, 2>* derived[NDERIVED] = {
        &c.DOC,  &c.POC, &c.TOC,   &c.DON,         &c.PON,  &c.TON,           &c.TKN,   &c.TN,
        &c.DOP,  &c.POP, &c.TOP,   &c.TP,          &c.ALG_PRODUCTION, &c.CHLA, &c.ALG_TOTAL,
        &c.DO_PERCENT_SAT, &c.TSS, &c.TISS, &c.OXYGEN_DEMAND, &c.PH, &c.CO2, &c.HCO3, &c.CO3};
    for (int j = 1; j <= NDERIVED; ++j) *derived[j - 1] = d.slice(j);

    // Slices count from 1, the plain array of views from 0.
    for (int j = 1; j <= NKFLUX; ++j) c.KFLUX_RATE_SLICE[j - 1] = c.KFLUX_RATE.slice(j);

    // ALG_RATE and EPI_RATE keep their processes in matching order, with slice 5 holding settling
    // for the one and loss for the other.
    c.ALG_GROWTH = c.ALG_RATE.slice(1);
    c.ALG_RESPIRATION = c.ALG_RATE.slice(2);
    c.ALG_EXCRETION = c.ALG_RATE.slice(3);
    c.ALG_MORTALITY = c.ALG_RATE.slice(4);
    c.ALG_SETTLING = c.ALG_RATE.slice(5);
    c.EPI_GROWTH = c.EPI_RATE.slice(1);
    c.EPI_RESPIRATION = c.EPI_RATE.slice(2);
    c.EPI_EXCRETION = c.EPI_RATE.slice(3);
    c.EPI_MORTALITY = c.EPI_RATE.slice(4);
    c.EPI_LOSS = c.EPI_RATE.slice(5);

    Outputs& o = m.out;
    // Each view is one column of WB_OUTPUT_UNITS, indexed by waterbody: PROFILE_UNIT(2) is
    // WB_OUTPUT_UNITS(2, 2).
    o.SNAPSHOT_UNIT = o.WB_OUTPUT_UNITS.slice(1);
    o.PROFILE_UNIT = o.WB_OUTPUT_UNITS.slice(2);
    o.VECTOR_UNIT = o.WB_OUTPUT_UNITS.slice(3);
    o.CONTOUR_UNIT = o.WB_OUTPUT_UNITS.slice(4);
    o.SPREADSHEET_UNIT = o.WB_OUTPUT_UNITS.slice(5);
    o.FLUX_UNIT = o.WB_OUTPUT_UNITS.slice(6);
}

// Replaces whatever the four transport views pointed at before, so it must be called again after a
// constituent has been handled.
void point_transport_at_heat(Model& m) {
    m.trans.TRANS_Q = m.hyd.T_HEAT;
    m.trans.TRANS_Q_NEW = m.heat.T2;
    m.trans.TRANS_RATE = m.heat.HEAT_RATE;
    m.trans.TRANS_SOURCE = m.heat.HEAT_SOURCE;
}

// `c` is the one-based slice number in the constituent blocks, the same numbering as
// ConstituentIndex. The values come from CONC_B and CONC_A, not from CONC, which the named
// constituent views use.
void point_transport_at_constituent(Model& m, std::int32_t c) {
    m.trans.TRANS_Q = m.con.CONC_B.slice(c);
    m.trans.TRANS_Q_NEW = m.con.CONC_A.slice(c);
    m.trans.TRANS_RATE = m.con.CONC_SOURCE.slice(c);
    m.trans.TRANS_SOURCE = m.con.CONC_SOURCE_B.slice(c);
}

}  // namespace zv
