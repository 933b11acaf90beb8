// Withdrawal zones: an outflow drawn from a stratified column takes water
// only from a zone around its elevation whose height grows with the flow
// and shrinks with the density gradient. The zone's layers share the flow
// with weights that fall off with their density difference from the outlet
// layer. No state of its own: everything lives in the model.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// Outlet structure js of branch CUR_BR at the downstream face of segment
// SEG_DOWN (surface layer KT): spreads QSTR(js, CUR_BR) > 0 over its zone,
// leaves the layer flows in STR_LAYER_FLOW (0 elsewhere) and adds them to
// QOUT(k, CUR_BR). For the last structure column (js = NSTRUCTURE) the
// velocity of every layer of SEG_DOWN without outflow is set to 0.
void OUTLET_WITHDRAWAL_PROFILE(Model& m, std::int32_t js);

// Outflow point n at the centre of segment I (surface layer KT): spreads
// QWD(n) over its zone as a point sink, writing the whole column QSW(k, n)
// and the zone WD_ZONE_TOP(n) .. WD_ZONE_BOTTOM(n).
void LATERAL_WITHDRAWAL_PROFILE(Model& m, std::int32_t n);

}  // namespace zv
