// Grid topology and geometry: waterbodies, branches, segments, layers, cells.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct Grid {
    // Waterbody tables (R008)
    Array<std::int32_t, 1> WB_FIRST_BRANCH;  // NWBODY: first branch of the waterbody
    Array<std::int32_t, 1> WB_LAST_BRANCH;  // NWBODY: last branch of the waterbody
    // NWBODY: branch where the bottom datum of a sloped waterbody is placed [also WB_DATUM_BRANCH]
    Array<std::int32_t, 1> WB_REFERENCE_BRANCH;
    Array<double, 1> WB_BOTTOM_ELEVATION;  // NWBODY: bottom elevation of the layer grid
    Array<double, 1> LATITUDE;  // NWBODY: latitude, degrees [also CR008_1]
    Array<double, 1> LONGITUDE;  // NWBODY: longitude, degrees [also CR008_2]
    Array<std::int32_t, 1> KTWB;  // NWBODY: surface layer of the waterbody
    Array<std::int32_t, 1> WB_BOTTOM_LAYER;  // NWBODY: deepest bottom layer of the waterbody
    // NWBODY: water surface at the last segment of the waterbody's last branch
    Array<double, 1> ELKT;
    Array<double, 1> LOWEST_SURFACE;  // NWBODY: largest Z over the waterbody's active segments
    // NWBODY: segment where LOWEST_SURFACE was found
    Array<std::int32_t, 1> LOWEST_SURFACE_SEGMENT;
    Array<bool, 1> WB_FLAT;  // NWBODY: no branch of the waterbody is sloped [also WB_ZERO_SLOPE]
    Array<bool, 1> WB_EXTERNAL_HEAD;  // NWBODY: some branch of the waterbody has an external head
    Array<double, 2> LAYER_THICKNESS;  // NLAYER x NWBODY: layer thickness (bathymetry)
    // NLAYER x NWBODY: distance between the centres of layers K and K+1
    Array<double, 2> LAYER_CENTRE_DIST;

    // Branch tables (R007)
    Array<std::int32_t, 1> BR_FIRST_SEG;  // NBRANCH: first segment of the branch
    Array<std::int32_t, 1> BR_LAST_SEG;  // NBRANCH: last segment of the branch
    // NBRANCH: upstream end: 0 flow, -1 external head, else a joined segment
    Array<std::int32_t, 1> BR_UP_HEAD_SEG;
    Array<std::int32_t, 1> BR_DOWN_HEAD_SEG;  // NBRANCH: downstream end, same coding
    Array<std::int32_t, 1> BR_FIELD_5;  // NBRANCH: read and kept
    Array<std::int32_t, 1> BR_FIELD_6;  // NBRANCH: read and kept
    Array<std::int32_t, 1> MIN_LAYERS;  // NBRANCH: least number of layers of an active segment
    Array<double, 1> BR_SLOPE;  // NBRANCH: bed slope
    Array<std::int32_t, 1> CUS;  // NBRANCH: first active segment
    Array<std::int32_t, 1> BR_DOWN_HEAD_SEG_CUR;  // NBRANCH: downstream connection segment in use
    Array<std::int32_t, 1> UP_LINKED_BRANCH;  // NBRANCH: branch holding the upstream head segment
    // NBRANCH: branch holding the downstream head segment
    Array<std::int32_t, 1> DOWN_LINKED_BRANCH;
    // NBRANCH: branch fed by this branch's structures, 0 for none
    Array<std::int32_t, 1> BRANCH_LINK;
    // NBRANCH: 1 once the branch's layer elevations are placed [also BR_ELEVATION_DONE]
    Array<std::int32_t, 1> BR_LEVELS_SET;
    Array<double, 1> BR_SLOPE_ANGLE;  // NBRANCH: arctangent of the bed slope [also HEAT_BR_1]
    Array<double, 1> BR_SLOPE_FACTOR;  // NBRANCH: cosine of the slope angle
    Array<double, 1> BR_SLOPE_DROP;  // NBRANCH: sine of the slope angle
    Array<bool, 1> UP_HEAD_EXTERNAL;  // NBRANCH: the upstream field is -1
    Array<bool, 1> DOWN_HEAD_EXTERNAL;  // NBRANCH: the downstream field is -1
    Array<bool, 1> UP_HEAD_INTERNAL;  // NBRANCH: the upstream head is a segment of another branch
    Array<bool, 1> DOWN_HEAD_INTERNAL;  // NBRANCH: the downstream field is positive
    Array<bool, 1> UP_FLOW_BOUNDARY;  // NBRANCH: the upstream end takes a flow
    Array<bool, 1> DOWN_FLOW_BOUNDARY;  // NBRANCH: the downstream field is 0
    Array<bool, 1> UP_HEAD_BOUNDARY;  // NBRANCH: the upstream end is a head boundary
    Array<bool, 1> DOWN_HEAD_BOUNDARY;  // NBRANCH: the downstream field is not 0
    // NBRANCH: chain link or structure-fed: inflow from the model itself
    Array<bool, 1> UP_INTERNAL_FLOW;
    Array<bool, 1> UP_STRUCTURE_FED;  // NBRANCH: fed by another branch's structure outflow
    Array<bool, 1> UP_CHAIN_LINK;  // NBRANCH: continues the downstream end of another branch

    // Segment tables (bathymetry)
    Array<double, 1> SEG_LENGTH;  // NSEGMENT: segment length
    Array<double, 1> SEG_LENGTH_AVG;  // NSEGMENT: mean length of segments I and I+1
    // NSEGMENT: direction of the segment axis, radians [also HEAT_SEG_1]
    Array<double, 1> SEG_ORIENTATION;
    Array<double, 1> SEG_FRICTION;  // NSEGMENT: Chezy coefficient or Manning's n
    Array<std::int32_t, 1> BOTTOM_LAYER;  // NSEGMENT: bottom active layer
    Array<std::int32_t, 1> BOTTOM_LAYER_MIN;  // NSEGMENT: min(BOTTOM_LAYER(I), BOTTOM_LAYER(I+1))
    Array<std::int32_t, 1> BOTTOM_LAYER_INIT;  // NSEGMENT: bottom layer of the bathymetry
    Array<std::int32_t, 1> SEG_SURFACE_LAYER;  // NSEGMENT: the segment's own surface layer
    Array<bool, 1> ONE_LAYER;  // NSEGMENT: the bottom layer is the surface layer

    // Surface cell of each segment
    Array<double, 1> SURFACE_THICKNESS;  // NSEGMENT: current thickness of the surface cell
    // NSEGMENT: that thickness at the start of the step [also KIN_HEAD_SEG_1]
    Array<double, 1> SURFACE_THICKNESS_OLD;
    // NSEGMENT: from the surface cell's centre to the centre of the layer below
    Array<double, 1> SURFACE_CENTRE_DIST;
    Array<double, 1> SURFACE_WIDTH;  // NSEGMENT: width of the surface cell
    // NSEGMENT: cross-section of the surface cell at the start of the step
    Array<double, 1> SURFACE_AREA;
    Array<double, 1> SURFACE_AREA_NEW;  // NSEGMENT: the same at the end of the step
    // NSEGMENT: mean of SURFACE_AREA over I and I+1 [also WDZONE_HEAD_SEG_1]
    Array<double, 1> SURFACE_AREA_FACE;
    Array<double, 1> BHRKT1;  // NSEGMENT: flow area of the surface cell at the downstream face
    Array<double, 1> SURFACE_VOLUME;  // NSEGMENT: volume of the surface cell
    // NSEGMENT: surface-layer thickness at the downstream face
    Array<double, 1> SURFACE_FACE_THICKNESS;
    Array<double, 1> PRESSURE_GRADIENT_FACTOR;  // NSEGMENT: 0.5 / (1000 x SEG_LENGTH_AVG)
    Array<double, 2> FETCH_FROM_UP;  // NSEGMENT x NBRANCH: length from the branch's upstream end
    Array<double, 2> FETCH_FROM_DOWN;  // NSEGMENT x NBRANCH: length to the branch's downstream end

    // Cells (layer x segment)
    Array<double, 2> CELL_WIDTH;  // NLAYER x NSEGMENT: cell width
    Array<double, 2> LAYER_ELEVATION;  // NLAYER x NSEGMENT: elevation of the top of the layer
    Array<double, 2> CELL_AREA;  // NLAYER x NSEGMENT: width x thickness
    Array<double, 2> INTERFACE_WIDTH;  // NLAYER x NSEGMENT: width of the interface below the cell
    // NLAYER x NSEGMENT: width at the face between I and I+1 [also KIN_LSEG_1]
    Array<double, 2> FACE_WIDTH;
    Array<double, 2> BHR;  // NLAYER x NSEGMENT: flow area of the face between I and I+1
    Array<double, 2> CELL_VOLUME;  // NLAYER x NSEGMENT: cell volume below the surface cell
    // NLAYER x NSEGMENT: layer thicknesses from K down to the bottom layer
    Array<double, 2> HEIGHT_ABOVE_BED;
    // NLAYER x NSEGMENT: depth of the bottom of the layer below the surface
    Array<double, 2> LAYER_BOTTOM_DEPTH;
    Array<double, 2> LAYER_MID_DEPTH;  // NLAYER x NSEGMENT: depth of the middle of the layer
    Array<bool, 2> INTERNAL_WEIR_CELL;  // NLAYER x NSEGMENT: an internal weir blocks the face

    // Grid statistics and layer changes
    double MIN_LAYER_HEIGHT = 0.0;  // smallest layer thickness
    double MAX_LAYER_HEIGHT = 0.0;  // largest layer thickness
    double MAX_LAYER_HEIGHT_SQ = 0.0;  // its square
    double MIN_SEG_LENGTH = 0.0;  // smallest segment length
    double MAX_SEG_LENGTH = 0.0;  // largest segment length
    std::int32_t ACTIVE_CELL_COUNT = 0;  // active cells of the grid
    std::int32_t MIN_ACTIVE_CELLS = 0;  // smallest ACTIVE_CELL_COUNT of the run
    std::int32_t MAX_ACTIVE_CELLS = 0;  // largest ACTIVE_CELL_COUNT of the run
    std::int32_t LOWEST_SURFACE_BRANCH = 0;  // branch of LOWEST_SURFACE_SEGMENT
    std::int32_t DEEPEST_BOTTOM = 0;  // largest bottom layer of the waterbody at hand
    bool ADD_LAYER = false;  // a layer is to be added
    bool SUBTRACT_LAYER = false;  // a layer is to be removed
};

}  // namespace zv
