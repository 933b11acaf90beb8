// Bathymetry files, one per waterbody (R178). Each gives, for the contiguous
// segment range of the waterbody (its branches, the boundary segments
// between them and one boundary segment at each end), the segment lengths,
// initial water-surface elevations, orientations and friction coefficients,
// then the layer thicknesses of the waterbody and the width of every cell.
//
// File layout: a title line (ignored whole), then six kinds of section, each
// two skipped lines followed by values in 8-column fields, ten to a line
// from column 1 (fields are cut by column, so values may touch):
//   segment lengths, water-surface elevations, orientations, friction,
//   layer thicknesses (NLAYER values), and for every segment of the range
//   its NLAYER cell widths, layer 1 (top) first.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// The segments that waterbody w's bathymetry file covers: from the segment
// before the first segment of its first branch to the segment after the
// last segment of its last branch. Empty (last < first) when the branch
// numbers leave nothing between them.
struct BathymetryRange {
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::int32_t count() const { return last < first ? 0 : last - first + 1; }
};

// The range of waterbody w. A branch number outside 1..NBRANCH, or a range
// that reaches below segment 1 or beyond NSEGMENT, ends the run with a
// message naming the control-file fields.
BathymetryRange bathymetry_range(const Model& m, std::int32_t w);

// For every waterbody in order: opens its bathymetry file on its input unit
// (the file must exist), reads it and closes it. Fills SEG_LENGTH, ELWS,
// SEG_ORIENTATION, SEG_FRICTION, LAYER_THICKNESS and CELL_WIDTH; segments
// outside every waterbody's range keep their values.
void READ_BATHYMETRY(Model& m);

}  // namespace zv
