// Grid geometry of the whole grid, derived once at start-up from the
// bathymetry, the waterbody and branch records and the branch connections.
#pragma once

namespace zv {

struct Model;

// Runs once, after the run header and before the transport weights and the
// initial fields. In order:
//  - layer elevations of every segment (BRANCH_LAYER_ELEVATIONS);
//  - the extremes of the layer heights;
//  - per waterbody the surface layer KTWB, SEG_SURFACE_LAYER and Z (from
//    ELWS on a fresh run; a continued run keeps those of the restart file),
//    LOWEST_SURFACE, the bottom layers BOTTOM_LAYER (and BOTTOM_LAYER_INIT,
//    WB_BOTTOM_LAYER), ELKT, and the cap of TRANSFER_BOTTOM_LAYER;
//  - per branch the first active segment CUS, ONE_LAYER, the branches of the
//    tributaries, withdrawals and head segments, the bottom layers of the
//    boundary segments, SEG_LENGTH_AVG, BOTTOM_LAYER_MIN and the extremes of
//    the segment lengths;
//  - the widths below the bottom and of the boundary cells, cell and
//    surface-cell areas, face widths and areas, volumes and depths;
//  - BR_DOWN_HEAD_SEG_CUR moved to the first active segment of the branch it
//    joins, the active-cell count (ACTIVE_CELL_COUNT, MIN_ACTIVE_CELLS and
//    MAX_ACTIVE_CELLS), the fetch lengths, HEIGHT_ABOVE_BED,
//    SNAPSHOT_MAX_BOTTOM and PRESSURE_GRADIENT_FACTOR.
// Reads the start values of the zeroing and defaults (KTWB 2, LOWEST_SURFACE
// -1000, MIN_LAYER_HEIGHT and MIN_SEG_LENGTH 1e10, the others 0). Ends the
// run, with a message naming the item and what was expected, on a grid that
// the geometry cannot be built on: too few layers, a branch or boundary
// segment outside the grid, a water surface below the grid bottom or in its
// lowest layer, a segment length or layer thickness that is not positive, a
// head segment, tributary, withdrawal or snapshot segment that lies in no
// branch or outside the grid.
void grid_geometry(Model& m);

}  // namespace zv
