// The derived constituents: what the pools of a cell add up to.
//
// In each active cell of every waterbody, with DOM = LDOM + RDOM and
// POM = LPOM + RPOM, sums over the algal groups j and the CBOD groups g:
//   DOC = DOM oc + sum CBOD cr(g)        POC = POM oc + sum ALG ac(j)
//   DON = DOM on + sum CBOD nr(g)        PON = POM on + sum ALG an(j)
//   DOP = DOM op + sum CBOD pr(g)        POP = POM op + sum ALG ap(j)
//   TOC, TON, TOP   dissolved + particulate,
//   TKN = TON + NH4,   TN = TON + NH4 + NO3,   TP = TOP + PO4,
//   ALG_TOTAL = sum ALG,   CHLA = sum ALG / ALG_CHLA_RATIO(j),
//   ALG_PRODUCTION = sum (growth - respiration) ALG H x 86400 (g/m^2/day,
//              H the thickness of the cell, SURFACE_THICKNESS_OLD at the top),
//   DO_PERCENT_SAT = 100 DO / saturation at the cell's own temperature and
//              salinity,
//   TSS = ALG_TOTAL + TISS + POM,
//   OXYGEN_DEMAND = O2_OM_RATIO (DOM + POM + ALG_TOTAL) + sum CBOD.
// PO4 holds the whole inorganic phosphate, the part sorbed onto solids and
// iron included (the kinetics take the unsorbed part of it), so TP adds
// no further term for the phosphate on suspended solids: that would count
// the sorbed part twice. TISS, PH, CO2, HCO3 and CO3 are written by the
// rate terms and the carbonate species and only kept here.
#pragma once

namespace zv {

struct Model;

// The derived constituents of every waterbody. ALG_PRODUCTION, ALG_TOTAL,
// TSS and CHLA are cleared in every cell first; cells outside the active
// columns keep the other values. Leaves CUR_WB, CUR_BR, KT and I at the
// values of its last loop pass.
void DERIVED_CONSTITUENTS(Model& m);

}  // namespace zv
