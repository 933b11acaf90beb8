// The kinetic fluxes as masses.
#pragma once

namespace zv {

struct Model;

// For each flux selected by waterbody CUR_WB and each cell KT .. BOTTOM_LAYER(I)
// of the segments from the first segment of its first branch to the last of
// its last: KFLUX += KFLUX_RATE x cell volume (SURFACE_VOLUME at the
// surface, CELL_VOLUME below) x DLT. Sets KT to the waterbody's surface
// layer; I is left past the last segment.
void ACCUMULATE_KINETIC_FLUXES(Model& m);

}  // namespace zv
