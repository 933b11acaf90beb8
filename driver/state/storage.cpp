/*
 * Sets the size of the model's arrays from the counts in its Dimensions record, checks those
 * sizes, and gives the arrays their storage. StorageExtents turns the counts into labelled
 * extents, and the group functions hand arrays, names and extents to a StorageAllocator. The
 * allocator's mode decides whether such a pass checks, allocates or visits, so one list serves all
 * three. The counts in m.dim must be set before a pass, because each pass reads them afresh. The
 * structure arrays have their own entry point, since their count is taken at a separate time. A
 * size that is too large ends in fatal, with the counts behind it in the message.
 */
#include "driver/state/storage.h"

#include <algorithm>
#include <limits>
#include <string>

#include "driver/core/fatal.h"
#include "driver/core/platform_memory.h"
#include "driver/state/model.h"
#include "driver/state/views.h"

namespace zv {

// Every extent taken from d carries the count, its name and the input record it comes from, so
// that check can tell the user which number to change. NSL is a product, worked out in 64 bits:
// 100000 segments by 50000 layers gives 5000000000, which 32 bits could not hold and which check
// must see unwrapped to refuse. Negative counts become 0 first, as otherwise -2 segments and -3
// layers would multiply to a plausible 6. The initializers should stay in the order in which the
// header declares the members, because that is the order in which they run.
StorageExtents::StorageExtents(const Dimensions& d)
    : NW{d.NWBODY, "NWBODY", "dimension record 1"},
      NB{d.NBRANCH, "NBRANCH", "dimension record 1"},
      NS{d.NSEGMENT, "NSEGMENT", "dimension record 1"},
      NL{d.NLAYER, "NLAYER", "dimension record 1"},
      NTR{d.NTRIBUTARY, "NTRIBUTARY", "dimension record 2"},
      NST{d.NSTRUCTURE, "NSTRUCTURE", "dimension record 2"},
      NIW{d.NINTWEIR, "NINTWEIR", "dimension record 2"},
      NWD{d.NWITHDRAWAL, "NWITHDRAWAL", "dimension record 2"},
      NG{d.NFAMG, "NFAMG", "dimension record 2"},
      NSP{d.NFAMS, "NFAMS", "dimension record 2"},
      NP{d.NFAMP, "NFAMP", "dimension record 2"},
      NU{d.NFAMU, "NFAMU", "dimension record 2"},
      NGEN{d.NGENERIC, "NGENERIC", "dimension record 3"},
      NSS{d.NSOLIDS, "NSOLIDS", "dimension record 3"},
      NAL{d.NALGAE, "NALGAE", "dimension record 3"},
      NEP{d.NEPIPHYTON, "NEPIPHYTON", "dimension record 3"},
      NCB{d.NCBOD, "NCBOD", "dimension record 3"},
      NDM{d.NDATEMAX, "NDATEMAX", "dimension record 4"},
      NC{d.NCONSTITUENT, "NCONSTITUENT", "derived from dimension record 3"},
      NIP{d.NINFLOWPOINTS, "NINFLOWPOINTS", "derived from dimension record 2"},
      NOP{d.NOUTFLOWPOINTS, "NOUTFLOWPOINTS", "derived from dimension record 2"},
      NEPD{d.NEPDIM, "NEPDIM", "derived from dimension record 3"},
      NH(Extent::fixed(NHYDROOUT)),
      NDR(Extent::fixed(NDERIVED)),
      NKF(Extent::fixed(NKFLUX)),
      NCT(Extent::fixed(NCULVERT_TABLE)),
      NSL{static_cast<std::int64_t>(d.NSEGMENT < 0 ? 0 : d.NSEGMENT) *
              static_cast<std::int64_t>(d.NLAYER < 0 ? 0 : d.NLAYER),
          "NSEGMENT x NLAYER", "dimension record 1"},
      NTS{d.NTIMESERIES, "NTIMESERIES", "control record R104"},
      NWO{d.NWITHDRAWAL_OUT, "NWITHDRAWAL_OUT", "control record R109"} {}

// Multiplies the element size by one extent after another and returns quietly if the product stays
// within the limit; otherwise it builds a message and calls fatal. For example, 8-byte elements
// with extents 50 and 300 go 8, 400, 120000 and pass. With extents 30000 and 20000 the running
// size is 240000 after the first, more than 4294967295 / 20000 = 214748, so the array is refused.
// It only does arithmetic on the extents and takes no storage itself.
void StorageAllocator::check(const char* name, const Extent* ext, int rank,
                             std::size_t element_size) {
    // The limit is 4294967295 bytes and is inclusive: an array of exactly that size passes. It is
    // held in 64 bits so that limit + 1, used below as a marker, does not wrap to zero.
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    // Starting from the element size rather than 1 makes the running product a byte count from the
    // first extent on.
    std::uint64_t bytes = element_size;
    bool too_large = false;
    for (int d = 0; d < rank; ++d) {
        // The cast to an unsigned type means that a negative extent reaching this point would turn
        // into a huge number and fail the test against the limit, instead of making the product
        // look small.
        const auto e = static_cast<std::uint64_t>(ext[d].extent());
        // The test divides the limit instead of multiplying first, so the product cannot overflow
        // before it is judged. Rounding down does no harm: for whole numbers, bytes * e is within
        // the limit exactly when bytes is no more than limit / e. The e != 0 part prevents a
        // division by zero. A zero extent is legal and brings the size to 0 bytes, which is how a
        // model with no pumps or gates gets through.
        if (e > limit || (e != 0 && bytes > limit / e)) too_large = true;
        // Once the flag is set, bytes stays at limit + 1 and is not multiplied again, so further
        // extents can neither overflow it nor bring it back into range. A zero extent that follows
        // an overflow therefore does not hide it.
        bytes = too_large ? limit + 1 : bytes * e;
    }
    // An extent must also fit the 32-bit counts of the array itself.
    for (int d = 0; d < rank; ++d)
        if (ext[d].extent() > std::numeric_limits<std::int32_t>::max()) too_large = true;
    // Both tests are needed because small elements can pass one and fail the other. With one-byte
    // elements an extent of 3000000000 is under the byte limit, but it is above 2147483647, the
    // largest signed 32-bit count, so the loop above has set the flag and the array is refused.
    if (!too_large && bytes <= limit) return;

    // The text is put together only after a failure, so arrays that fit cost no string work. A
    // refused two-dimensional array might read "NLAYER = 40000 (dimension record 1) x NSEGMENT =
    // 20000 (dimension record 1)".
    std::string shape;
    for (int d = 0; d < rank; ++d) {
        if (d > 0) shape += " x ";
        // An extent without a name is printed as a bare number. The test is required, because
        // building a std::string from a null pointer is undefined behaviour. The number printed is
        // the stored count n, whereas the size test above works with extent().
        if (ext[d].name)
            shape += std::string(ext[d].name) + " = " + std::to_string(ext[d].n) + " (" +
                     ext[d].origin + ")";
        else
            shape += std::to_string(ext[d].n);
    }
    // The message gives the array, its shape with the source of each count, and the element size,
    // since the user can only cure the failure by lowering a count in the control file. The limit
    // is printed from the constant, so the text follows if the constant changes.
    fatal("control file zv_con.npt: the counts make array " + std::string(name) + " (" + shape +
          ", " + std::to_string(element_size) + " bytes each) larger than " +
          std::to_string(limit) + " bytes, the size limit of one array");
}

namespace {

// Shows the pattern shared by the group functions: the array, its name as text, then its extents
// in index order. The text is what an error message shows, so it has to be changed along with the
// member. A new array must be listed in one of these functions to be checked, allocated and
// visited at all.
void allocate_run(StorageAllocator& a, const StorageExtents& n, RunControl& g) {
    a(g.WB_ELAPSED_SEC, "WB_ELAPSED_SEC", n.NW);
    // The three STEP arrays share the extent NDATEMAX, so one position can be used in all of them,
    // and that count is the upper bound on their entries.
    a(g.STEP_DATE, "STEP_DATE", n.NDM);
    a(g.STEP_MAX, "STEP_MAX", n.NDM);
    a(g.STEP_FRACTION, "STEP_FRACTION", n.NDM);
    a(g.RESTART_SERIES_DAY, "RESTART_SERIES_DAY", n.NW);
    // The RESTART arrays for segments and branches have the extents of the Grid arrays that carry
    // the same names without the prefix, such as BOTTOM_LAYER and CUS. If the extent of one side
    // changes, the other has to follow for values to be carried over position by position.
    a(g.RESTART_BOTTOM_LAYER, "RESTART_BOTTOM_LAYER", n.NS);
    a(g.RESTART_BOTTOM_LAYER_MIN, "RESTART_BOTTOM_LAYER_MIN", n.NS);
    a(g.RESTART_ONE_LAYER, "RESTART_ONE_LAYER", n.NS);
    a(g.RESTART_CUS, "RESTART_CUS", n.NB);
    a(g.RESTART_DOWN_HEAD_SEG, "RESTART_DOWN_HEAD_SEG", n.NB);
}

// The extents follow what one entry belongs to: a water body (NW), a branch (NB), a segment (NS),
// or a pair of these with a layer. An index of one kind must not be used on an array of another.
// With 2 water bodies, 5 branches and 300 segments, 5 is in the range of a branch array but beyond
// a water body array.
void allocate_grid(StorageAllocator& a, const StorageExtents& n, Grid& g) {
    a(g.WB_FIRST_BRANCH, "WB_FIRST_BRANCH", n.NW);
    a(g.WB_LAST_BRANCH, "WB_LAST_BRANCH", n.NW);
    a(g.WB_REFERENCE_BRANCH, "WB_REFERENCE_BRANCH", n.NW);
    a(g.WB_BOTTOM_ELEVATION, "WB_BOTTOM_ELEVATION", n.NW);
    a(g.LATITUDE, "LATITUDE", n.NW);
    a(g.LONGITUDE, "LONGITUDE", n.NW);
    a(g.KTWB, "KTWB", n.NW);
    a(g.WB_BOTTOM_LAYER, "WB_BOTTOM_LAYER", n.NW);
    a(g.ELKT, "ELKT", n.NW);
    a(g.LOWEST_SURFACE, "LOWEST_SURFACE", n.NW);
    a(g.LOWEST_SURFACE_SEGMENT, "LOWEST_SURFACE_SEGMENT", n.NW);
    a(g.WB_FLAT, "WB_FLAT", n.NW);
    a(g.WB_EXTERNAL_HEAD, "WB_EXTERNAL_HEAD", n.NW);
    // Layer thickness and centre distance depend on the water body and not on the segment: 50
    // layers and 2 water bodies need 100 entries. Code that works by segment must first find the
    // water body of that segment before it can index these two.
    a(g.LAYER_THICKNESS, "LAYER_THICKNESS", n.NL, n.NW);
    a(g.LAYER_CENTRE_DIST, "LAYER_CENTRE_DIST", n.NL, n.NW);
    a(g.BR_FIRST_SEG, "BR_FIRST_SEG", n.NB);
    a(g.BR_LAST_SEG, "BR_LAST_SEG", n.NB);
    a(g.BR_UP_HEAD_SEG, "BR_UP_HEAD_SEG", n.NB);
    a(g.BR_DOWN_HEAD_SEG, "BR_DOWN_HEAD_SEG", n.NB);
    a(g.BR_FIELD_5, "BR_FIELD_5", n.NB);
    a(g.BR_FIELD_6, "BR_FIELD_6", n.NB);
    a(g.MIN_LAYERS, "MIN_LAYERS", n.NB);
    a(g.BR_SLOPE, "BR_SLOPE", n.NB);
    a(g.CUS, "CUS", n.NB);
    a(g.BR_DOWN_HEAD_SEG_CUR, "BR_DOWN_HEAD_SEG_CUR", n.NB);
    a(g.UP_LINKED_BRANCH, "UP_LINKED_BRANCH", n.NB);
    a(g.DOWN_LINKED_BRANCH, "DOWN_LINKED_BRANCH", n.NB);
    a(g.BRANCH_LINK, "BRANCH_LINK", n.NB);
    a(g.BR_LEVELS_SET, "BR_LEVELS_SET", n.NB);
    a(g.BR_SLOPE_ANGLE, "BR_SLOPE_ANGLE", n.NB);
    a(g.BR_SLOPE_FACTOR, "BR_SLOPE_FACTOR", n.NB);
    a(g.BR_SLOPE_DROP, "BR_SLOPE_DROP", n.NB);
    a(g.UP_HEAD_EXTERNAL, "UP_HEAD_EXTERNAL", n.NB);
    a(g.DOWN_HEAD_EXTERNAL, "DOWN_HEAD_EXTERNAL", n.NB);
    a(g.UP_HEAD_INTERNAL, "UP_HEAD_INTERNAL", n.NB);
    a(g.DOWN_HEAD_INTERNAL, "DOWN_HEAD_INTERNAL", n.NB);
    a(g.UP_FLOW_BOUNDARY, "UP_FLOW_BOUNDARY", n.NB);
    a(g.DOWN_FLOW_BOUNDARY, "DOWN_FLOW_BOUNDARY", n.NB);
    a(g.UP_HEAD_BOUNDARY, "UP_HEAD_BOUNDARY", n.NB);
    a(g.DOWN_HEAD_BOUNDARY, "DOWN_HEAD_BOUNDARY", n.NB);
    a(g.UP_INTERNAL_FLOW, "UP_INTERNAL_FLOW", n.NB);
    a(g.UP_STRUCTURE_FED, "UP_STRUCTURE_FED", n.NB);
    a(g.UP_CHAIN_LINK, "UP_CHAIN_LINK", n.NB);
    a(g.SEG_LENGTH, "SEG_LENGTH", n.NS);
    a(g.SEG_LENGTH_AVG, "SEG_LENGTH_AVG", n.NS);
    a(g.SEG_ORIENTATION, "SEG_ORIENTATION", n.NS);
    a(g.SEG_FRICTION, "SEG_FRICTION", n.NS);
    a(g.BOTTOM_LAYER, "BOTTOM_LAYER", n.NS);
    a(g.BOTTOM_LAYER_MIN, "BOTTOM_LAYER_MIN", n.NS);
    a(g.BOTTOM_LAYER_INIT, "BOTTOM_LAYER_INIT", n.NS);
    a(g.SEG_SURFACE_LAYER, "SEG_SURFACE_LAYER", n.NS);
    a(g.ONE_LAYER, "ONE_LAYER", n.NS);
    a(g.SURFACE_THICKNESS, "SURFACE_THICKNESS", n.NS);
    a(g.SURFACE_THICKNESS_OLD, "SURFACE_THICKNESS_OLD", n.NS);
    a(g.SURFACE_CENTRE_DIST, "SURFACE_CENTRE_DIST", n.NS);
    a(g.SURFACE_WIDTH, "SURFACE_WIDTH", n.NS);
    a(g.SURFACE_AREA, "SURFACE_AREA", n.NS);
    a(g.SURFACE_AREA_NEW, "SURFACE_AREA_NEW", n.NS);
    a(g.SURFACE_AREA_FACE, "SURFACE_AREA_FACE", n.NS);
    a(g.BHRKT1, "BHRKT1", n.NS);
    a(g.SURFACE_VOLUME, "SURFACE_VOLUME", n.NS);
    a(g.SURFACE_FACE_THICKNESS, "SURFACE_FACE_THICKNESS", n.NS);
    a(g.PRESSURE_GRADIENT_FACTOR, "PRESSURE_GRADIENT_FACTOR", n.NS);
    // These tables have room for every pair of segment and branch, including pairs where the
    // segment lies outside the branch. With 300 segments and 5 branches each holds 1500 entries.
    // Here the segment is the first index and no layer is involved.
    a(g.FETCH_FROM_UP, "FETCH_FROM_UP", n.NS, n.NB);
    a(g.FETCH_FROM_DOWN, "FETCH_FROM_DOWN", n.NS, n.NB);
    // From here to the end of the function the arrays share one shape, layer first and segment
    // second, so the same pair of indices addresses the same cell in all of them. Swapping the two
    // indices would go out of range or reach another cell.
    a(g.CELL_WIDTH, "CELL_WIDTH", n.NL, n.NS);
    a(g.LAYER_ELEVATION, "LAYER_ELEVATION", n.NL, n.NS);
    a(g.CELL_AREA, "CELL_AREA", n.NL, n.NS);
    a(g.INTERFACE_WIDTH, "INTERFACE_WIDTH", n.NL, n.NS);
    a(g.FACE_WIDTH, "FACE_WIDTH", n.NL, n.NS);
    a(g.BHR, "BHR", n.NL, n.NS);
    a(g.CELL_VOLUME, "CELL_VOLUME", n.NL, n.NS);
    a(g.HEIGHT_ABOVE_BED, "HEIGHT_ABOVE_BED", n.NL, n.NS);
    a(g.LAYER_BOTTOM_DEPTH, "LAYER_BOTTOM_DEPTH", n.NL, n.NS);
    a(g.LAYER_MID_DEPTH, "LAYER_MID_DEPTH", n.NL, n.NS);
    a(g.INTERNAL_WEIR_CELL, "INTERNAL_WEIR_CELL", n.NL, n.NS);
}

// Arrays over cells are indexed layer first, then segment, as in the grid group. The arrays at the
// end belong to branches instead and put the branch last. Several arrays are sized by layer alone
// or by segment alone and serve as one-dimensional columns or rows.
void allocate_hyd(StorageAllocator& a, const StorageExtents& n, Hydrodynamics& g) {
    // One array holds NH quantities for every cell, with the quantity as the last index. The HYDRO
    // arrays in Outputs, such as HYDRO_NAME and HYDRO_PRINT, use the same extent NH as their first
    // index, so their order of quantities has to agree with the order used here.
    a(g.HYDRO_QUANTITY, "HYDRO_QUANTITY", n.NL, n.NS, n.NH);
    a(g.Z, "Z", n.NS);
    a(g.ELWS, "ELWS", n.NS);
    a(g.QC, "QC", n.NS);
    a(g.COLUMN_FLOW, "COLUMN_FLOW", n.NS);
    a(g.COLUMN_SOURCE_FLOW, "COLUMN_SOURCE_FLOW", n.NS);
    a(g.FACE_AREA_OVER_DENSITY, "FACE_AREA_OVER_DENSITY", n.NS);
    a(g.SURFACE_LOWER, "SURFACE_LOWER", n.NS);
    a(g.SURFACE_UPPER, "SURFACE_UPPER", n.NS);
    a(g.SURFACE_DIAGONAL, "SURFACE_DIAGONAL", n.NS);
    a(g.SURFACE_RHS, "SURFACE_RHS", n.NS);
    a(g.FACE_FORCING, "FACE_FORCING", n.NS);
    a(g.SURFACE_PIVOT, "SURFACE_PIVOT", n.NS);
    a(g.SURFACE_RHS_REDUCED, "SURFACE_RHS_REDUCED", n.NS);
    // The SAVED arrays repeat the shape of the values they are named after, so that a whole array
    // can be set aside and put back entry by entry. Some counterparts are in Grid, such as
    // SURFACE_WIDTH and SEG_SURFACE_LAYER. U_SAVED and W_SAVED have the shape of a single quantity
    // of HYDRO_QUANTITY, layer by segment. A change of shape must be made on both sides.
    a(g.Z_SAVED, "Z_SAVED", n.NS);
    a(g.U_SAVED, "U_SAVED", n.NL, n.NS);
    a(g.W_SAVED, "W_SAVED", n.NL, n.NS);
    a(g.EDDY_VISCOSITY_SAVED, "EDDY_VISCOSITY_SAVED", n.NL, n.NS);
    a(g.SEG_SURFACE_LAYER_SAVED, "SEG_SURFACE_LAYER_SAVED", n.NS);
    a(g.SURFACE_WIDTH_SAVED, "SURFACE_WIDTH_SAVED", n.NS);
    a(g.SURFACE_CENTRE_DIST_SAVED, "SURFACE_CENTRE_DIST_SAVED", n.NS);
    a(g.SURFACE_FACE_THICKNESS_SAVED, "SURFACE_FACE_THICKNESS_SAVED", n.NS);
    a(g.WIND_10M, "WIND_10M", n.NS);
    a(g.WIND_DRAG, "WIND_DRAG", n.NS);
    a(g.FETCH, "FETCH", n.NS);
    a(g.WIND_STRESS_ALONG, "WIND_STRESS_ALONG", n.NS);
    a(g.WIND_STRESS_ACROSS, "WIND_STRESS_ACROSS", n.NS);
    a(g.WAVE_DECAY, "WAVE_DECAY", n.NL, n.NS);
    a(g.HYDROSTATIC_PRESSURE, "HYDROSTATIC_PRESSURE", n.NL, n.NS);
    a(g.VERT_DIFFUSIVITY, "VERT_DIFFUSIVITY", n.NL, n.NS);
    a(g.VERT_DIFFUSIVITY_CAPPED, "VERT_DIFFUSIVITY_CAPPED", n.NL, n.NS);
    a(g.HORIZ_FLUX, "HORIZ_FLUX", n.NL, n.NS);
    a(g.HORIZ_DIFFUSIVITY_FACE, "HORIZ_DIFFUSIVITY_FACE", n.NL, n.NS);
    a(g.CELL_SOURCE_FLOW, "CELL_SOURCE_FLOW", n.NL, n.NS);
    a(g.LATERAL_SHEAR, "LATERAL_SHEAR", n.NL, n.NS);
    a(g.JUNCTION_SIDE_FLOW, "JUNCTION_SIDE_FLOW", n.NL, n.NS);
    a(g.JUNCTION_MOMENTUM, "JUNCTION_MOMENTUM", n.NL, n.NS);
    a(g.VISC_UPPER, "VISC_UPPER", n.NL, n.NS);
    a(g.VISC_LOWER, "VISC_LOWER", n.NL, n.NS);
    a(g.VISC_PIVOT, "VISC_PIVOT", n.NL, n.NS);
    // This array and the two after it have only a layer extent, so they have room for one column
    // at a time and cannot keep results for several segments. VISC_UPPER, VISC_LOWER and
    // VISC_PIVOT above do have a segment index. Work that needs the values of an earlier segment
    // cannot take them from here.
    a(g.VISC_DIAGONAL, "VISC_DIAGONAL", n.NL);
    a(g.VISC_RHS, "VISC_RHS", n.NL);
    a(g.VISC_RHS_REDUCED, "VISC_RHS_REDUCED", n.NL);
    a(g.UP_HEAD_FLOW, "UP_HEAD_FLOW", n.NL, n.NB);
    a(g.DOWN_HEAD_FLOW, "DOWN_HEAD_FLOW", n.NL, n.NB);
    a(g.UP_HEAD_VOLUME, "UP_HEAD_VOLUME", n.NL, n.NB);
    a(g.DOWN_HEAD_VOLUME, "DOWN_HEAD_VOLUME", n.NL, n.NB);
    a(g.HEAD_LBR_5, "HEAD_LBR_5", n.NL, n.NB);
    a(g.HEAD_LBR_6, "HEAD_LBR_6", n.NL, n.NB);
    a(g.HEAD_LBR_7, "HEAD_LBR_7", n.NL, n.NB);
    a(g.HEAD_LBR_8, "HEAD_LBR_8", n.NL, n.NB);
    // The constituent is the middle index here, between layer and branch, as it is in CUH and CDH
    // of Boundaries. The cell arrays of Constituents put it last. With 50 layers, 20 constituents
    // and 5 branches each of these arrays has 5000 entries.
    a(g.HEAD_LCBR_1, "HEAD_LCBR_1", n.NL, n.NC, n.NB);
    a(g.HEAD_LCBR_2, "HEAD_LCBR_2", n.NL, n.NC, n.NB);
    a(g.HEAD_LCBR_3, "HEAD_LCBR_3", n.NL, n.NC, n.NB);
    a(g.HEAD_LCBR_4, "HEAD_LCBR_4", n.NL, n.NC, n.NB);
}

// The sizes fall into families: per water body, per branch, per tributary, per inflow point and
// per withdrawal or outflow point. Concentration arrays add the constituent as their first index,
// or as the second where a layer comes first.
void allocate_bnd(StorageAllocator& a, const StorageExtents& n, Boundaries& g) {
    a(g.BATHYMETRY_FILE, "BATHYMETRY_FILE", n.NW);
    a(g.METEOROLOGY_FILE, "METEOROLOGY_FILE", n.NW);
    a(g.WB_SERIES_FILE, "WB_SERIES_FILE", n.NW);
    a(g.VERTICAL_PROFILE_FILE, "VERTICAL_PROFILE_FILE", n.NW);
    a(g.LONGITUDINAL_PROFILE_FILE, "LONGITUDINAL_PROFILE_FILE", n.NW);
    a(g.QIN_FILE, "QIN_FILE", n.NB);
    a(g.TIN_FILE, "TIN_FILE", n.NB);
    a(g.CIN_FILE, "CIN_FILE", n.NB);
    a(g.QSTR_FILE, "QSTR_FILE", n.NB);
    // The three files of a tributary are counted by NTR, while those of distributed tributaries
    // just below are counted by branch, so a distributed tributary is addressed by its branch
    // number and not by a tributary number.
    a(g.QTR_FILE, "QTR_FILE", n.NTR);
    a(g.TTR_FILE, "TTR_FILE", n.NTR);
    a(g.CTR_FILE, "CTR_FILE", n.NTR);
    a(g.QDTR_FILE, "QDTR_FILE", n.NB);
    a(g.TDTR_FILE, "TDTR_FILE", n.NB);
    a(g.CDT_FILE, "CDT_FILE", n.NB);
    a(g.PR_FILE, "PR_FILE", n.NB);
    a(g.PR_T_FILE, "PR_T_FILE", n.NB);
    a(g.PR_C_FILE, "PR_C_FILE", n.NB);
    a(g.ELUH_FILE, "ELUH_FILE", n.NB);
    a(g.UP_HEAD_T_FILE, "UP_HEAD_T_FILE", n.NB);
    a(g.UP_HEAD_C_FILE, "UP_HEAD_C_FILE", n.NB);
    a(g.ELDH_FILE, "ELDH_FILE", n.NB);
    a(g.DOWN_HEAD_T_FILE, "DOWN_HEAD_T_FILE", n.NB);
    a(g.DOWN_HEAD_C_FILE, "DOWN_HEAD_C_FILE", n.NB);
    a(g.TAIR, "TAIR", n.NW);
    a(g.TDEW, "TDEW", n.NW);
    a(g.WIND_SPEED, "WIND_SPEED", n.NW);
    a(g.PHI, "PHI", n.NW);
    a(g.CLOUD, "CLOUD", n.NW);
    a(g.SRON, "SRON", n.NW);
    a(g.WIND_SHELTER, "WIND_SHELTER", n.NS);
    a(g.QIN, "QIN", n.NB);
    a(g.TIN, "TIN", n.NB);
    // The constituent comes first and the branch second, so each branch has its own full set of
    // concentrations. CIN_INPUT repeats the shape, which lets a value as given and a value in use
    // stand at the same indices.
    a(g.CIN, "CIN", n.NC, n.NB);
    a(g.QIN_INPUT, "QIN_INPUT", n.NB);
    a(g.TIN_INPUT, "TIN_INPUT", n.NB);
    a(g.CIN_INPUT, "CIN_INPUT", n.NC, n.NB);
    a(g.KQIN_TOP, "KQIN_TOP", n.NB);
    a(g.KQIN_BOTTOM, "KQIN_BOTTOM", n.NB);
    a(g.QIN_FRACTION, "QIN_FRACTION", n.NL, n.NB);
    a(g.BR_STRUCTURE_INFLOW, "BR_STRUCTURE_INFLOW", n.NB);
    a(g.BR_STRUCTURE_INFLOW_T, "BR_STRUCTURE_INFLOW_T", n.NB);
    a(g.BR_STRUCTURE_INFLOW_C, "BR_STRUCTURE_INFLOW_C", n.NC, n.NB);
    a(g.ELEMENT_CONC_SUM, "ELEMENT_CONC_SUM", n.NC);
    a(g.QOUT, "QOUT", n.NL, n.NB);
    a(g.QOUT_TOTAL, "QOUT_TOTAL", n.NB);
    a(g.BR_OUTFLOW_T, "BR_OUTFLOW_T", n.NB);
    a(g.BR_OUTFLOW_C, "BR_OUTFLOW_C", n.NC, n.NB);
    a(g.DOWN_REVERSE_INFLOW, "DOWN_REVERSE_INFLOW", n.NB);
    a(g.DOWN_REVERSE_T, "DOWN_REVERSE_T", n.NB);
    a(g.DOWN_REVERSE_C, "DOWN_REVERSE_C", n.NC, n.NB);
    a(g.TRANSFER_IN_FORWARD, "TRANSFER_IN_FORWARD", n.NB);
    a(g.TRANSFER_IN_REVERSE, "TRANSFER_IN_REVERSE", n.NB);
    a(g.BR_INTERPOLATE_WORD_1, "BR_INTERPOLATE_WORD_1", n.NB);
    a(g.BR_INTERPOLATE_WORD_2, "BR_INTERPOLATE_WORD_2", n.NB);
    a(g.BR_INTERPOLATE_WORD_3, "BR_INTERPOLATE_WORD_3", n.NB);
    a(g.INFLOW_INTERPOLATION_ON, "INFLOW_INTERPOLATION_ON", n.NB);
    a(g.DIST_TRIB_INTERPOLATION_ON, "DIST_TRIB_INTERPOLATION_ON", n.NB);
    a(g.HEAD_INTERPOLATION_ON, "HEAD_INTERPOLATION_ON", n.NB);
    a(g.DTRIB_WORD, "DTRIB_WORD", n.NB);
    a(g.DIST_TRIB_ON, "DIST_TRIB_ON", n.NB);
    a(g.QDTR, "QDTR", n.NB);
    a(g.TDTR, "TDTR", n.NB);
    a(g.CDT, "CDT", n.NC, n.NB);
    a(g.DIST_TRIB_FLOW, "DIST_TRIB_FLOW", n.NS);
    a(g.QPR, "QPR", n.NB);
    a(g.TPR, "TPR", n.NB);
    a(g.CPR, "CPR", n.NC, n.NB);
    a(g.PR, "PR", n.NS);
    a(g.EV, "EV", n.NS);
    a(g.ELUH, "ELUH", n.NB);
    a(g.ELDH, "ELDH", n.NB);
    a(g.TUH, "TUH", n.NL, n.NB);
    a(g.TDH, "TDH", n.NL, n.NB);
    a(g.CUH, "CUH", n.NL, n.NC, n.NB);
    a(g.CDH, "CDH", n.NL, n.NC, n.NB);
    a(g.INFLOW_CONC_WORD, "INFLOW_CONC_WORD", n.NC, n.NB);
    a(g.DTRIB_CONC_WORD, "DTRIB_CONC_WORD", n.NC, n.NB);
    a(g.PRECIP_CONC_WORD, "PRECIP_CONC_WORD", n.NC, n.NB);
    // The COUNT arrays hold one number per branch, and the LIST arrays below have room for all NC
    // constituents in every branch. A list can therefore never need more room than it has, as long
    // as no constituent is entered twice, but a reader needs a count to know where the used part
    // ends.
    a(g.CIN_COUNT, "CIN_COUNT", n.NB);
    a(g.CDT_COUNT, "CDT_COUNT", n.NB);
    a(g.CPR_COUNT, "CPR_COUNT", n.NB);
    a(g.CIN_LIST, "CIN_LIST", n.NC, n.NB);
    a(g.CDT_LIST, "CDT_LIST", n.NC, n.NB);
    a(g.CPR_LIST, "CPR_LIST", n.NC, n.NB);
    // The arrays from here to CTR run over inflow points (NIP), not over tributaries (NTR). The
    // file names above, and the interpolation switches and constituent lists below, run over NTR.
    // Where the two counts differ, an index that is valid for QTR or TTR need not be valid for
    // QTR_FILE or CTR_LIST, so loops must take their bound from the array they touch.
    a(g.ITR, "ITR", n.NIP);
    a(g.TRIB_BRANCH, "TRIB_BRANCH", n.NIP);
    a(g.TRIB_LAYER_TOP, "TRIB_LAYER_TOP", n.NIP);
    a(g.TRIB_LAYER_LOW, "TRIB_LAYER_LOW", n.NIP);
    a(g.QTR, "QTR", n.NIP);
    a(g.TTR, "TTR", n.NIP);
    a(g.TRIB_TOP_ELEVATION, "TRIB_TOP_ELEVATION", n.NIP);
    a(g.TRIB_BOTTOM_ELEVATION, "TRIB_BOTTOM_ELEVATION", n.NIP);
    a(g.TRIB_BY_DENSITY, "TRIB_BY_DENSITY", n.NIP);
    a(g.TRIB_SPECIFY, "TRIB_SPECIFY", n.NIP);
    a(g.TRIB_PLACEMENT_WORD, "TRIB_PLACEMENT_WORD", n.NIP);
    a(g.TRIB_FRACTION, "TRIB_FRACTION", n.NL, n.NIP);
    a(g.CTR, "CTR", n.NC, n.NIP);
    a(g.TRIB_INTERPOLATE_WORD, "TRIB_INTERPOLATE_WORD", n.NTR);
    a(g.TR_INTERPOLATION_ON, "TR_INTERPOLATION_ON", n.NTR);
    a(g.CTR_COUNT, "CTR_COUNT", n.NTR);
    a(g.TRIB_CONC_WORD, "TRIB_CONC_WORD", n.NC, n.NTR);
    a(g.CTR_LIST, "CTR_LIST", n.NC, n.NTR);
    // These arrays run over outflow points (NOP), which is a derived count. Only
    // WD_INTERPOLATE_WORD and WD_INTERPOLATION_ON at the end of the function use NWD, the count
    // given in the dimension record, so the bounds of the two sets must be kept apart.
    a(g.IWD, "IWD", n.NOP);
    a(g.WD_TOP_LAYER, "WD_TOP_LAYER", n.NOP);
    a(g.WD_BOTTOM_LAYER, "WD_BOTTOM_LAYER", n.NOP);
    a(g.WD_ZONE_TOP, "WD_ZONE_TOP", n.NOP);
    a(g.WD_ZONE_BOTTOM, "WD_ZONE_BOTTOM", n.NOP);
    a(g.WD_BRANCH, "WD_BRANCH", n.NOP);
    a(g.QWD, "QWD", n.NOP);
    a(g.WD_ELEVATION, "WD_ELEVATION", n.NOP);
    a(g.WD_FEEDS_BRANCH, "WD_FEEDS_BRANCH", n.NOP);
    a(g.QSW, "QSW", n.NL, n.NOP);
    // This is a full table of outflow points by gates, and the next one of outflow points by
    // spillways. If the model has no gates, the second extent is 0 and the table is empty, so it
    // may be indexed only inside a loop over gates.
    a(g.GATE_GAS_AT_WD, "GATE_GAS_AT_WD", n.NOP, n.NG);
    a(g.SPILLWAY_GAS_AT_WD, "SPILLWAY_GAS_AT_WD", n.NOP, n.NSP);
    // With a layer extent only, the weights belong to whichever outflow point was handled last.
    // They have to be set again for each point before they are used, unlike QSW, which keeps a
    // column for every point.
    a(g.WD_LAYER_WEIGHT, "WD_LAYER_WEIGHT", n.NL);
    a(g.WD_INTERPOLATE_WORD, "WD_INTERPOLATE_WORD", n.NWD);
    a(g.WD_INTERPOLATION_ON, "WD_INTERPOLATION_ON", n.NWD);
}

// Fluxes and ice state are kept per segment, heat sources and temperatures per cell, and
// coefficients and sun position per water body. Code that computes a segment's heat exchange
// therefore needs both the segment and its water body as indices.
void allocate_heat(StorageAllocator& a, const StorageExtents& n, HeatExchange& g) {
    a(g.T2, "T2", n.NL, n.NS);
    a(g.HEAT_SOURCE, "HEAT_SOURCE", n.NL, n.NS);
    a(g.HEAT_RATE, "HEAT_RATE", n.NL, n.NS);
    a(g.ET, "ET", n.NS);
    a(g.CSHE, "CSHE", n.NS);
    a(g.CONDUCTION_FLUX, "CONDUCTION_FLUX", n.NS);
    a(g.EVAPORATION_FLUX, "EVAPORATION_FLUX", n.NS);
    a(g.BACK_RADIATION, "BACK_RADIATION", n.NS);
    a(g.LONG_WAVE, "LONG_WAVE", n.NW);
    a(g.WIND_FN_A, "WIND_FN_A", n.NW);
    a(g.WIND_FN_B, "WIND_FN_B", n.NW);
    a(g.WIND_FN_C, "WIND_FN_C", n.NW);
    a(g.WIND_HEIGHT, "WIND_HEIGHT", n.NW);
    a(g.BOTTOM_HEAT_COEFF, "BOTTOM_HEAT_COEFF", n.NW);
    a(g.SEDIMENT_TEMPERATURE, "SEDIMENT_TEMPERATURE", n.NW);
    a(g.BOTTOM_ABSORPTION, "BOTTOM_ABSORPTION", n.NW);
    a(g.SUN_HOUR_ANGLE, "SUN_HOUR_ANGLE", n.NW);
    a(g.SUN_DECLINATION, "SUN_DECLINATION", n.NW);
    a(g.SUN_ALTITUDE, "SUN_ALTITUDE", n.NW);
    // The 18 here must equal the second extent of TOPO_ANGLE below, so that each angle of a
    // segment has its entry in this array. The number is written out in both places, and changing
    // one of them alone would leave angles and directions out of step.
    a(g.TOPO_DIRECTION, "TOPO_DIRECTION", Extent::fixed(18));
    a(g.SHADE, "SHADE", n.NS);
    a(g.SHADE_COMPUTED, "SHADE_COMPUTED", n.NS);
    a(g.SHADE_GIVEN, "SHADE_GIVEN", n.NS);
    a(g.TREE_TOP_LEFT, "TREE_TOP_LEFT", n.NS);
    a(g.TREE_TOP_RIGHT, "TREE_TOP_RIGHT", n.NS);
    a(g.TREE_DISTANCE_LEFT, "TREE_DISTANCE_LEFT", n.NS);
    a(g.TREE_DISTANCE_RIGHT, "TREE_DISTANCE_RIGHT", n.NS);
    a(g.DENSITY_LEFT_WINDOW, "DENSITY_LEFT_WINDOW", n.NS);
    a(g.DENSITY_LEFT_OTHER, "DENSITY_LEFT_OTHER", n.NS);
    a(g.DENSITY_RIGHT_WINDOW, "DENSITY_RIGHT_WINDOW", n.NS);
    a(g.DENSITY_RIGHT_OTHER, "DENSITY_RIGHT_OTHER", n.NS);
    a(g.WINDOW_START_DAY, "WINDOW_START_DAY", n.NS);
    a(g.WINDOW_END_DAY, "WINDOW_END_DAY", n.NS);
    // The segment is the first index and the position in TOPO_DIRECTION the second. With 300
    // segments this makes 5400 entries.
    a(g.TOPO_ANGLE, "TOPO_ANGLE", n.NS, Extent::fixed(18));
    a(g.ICE_PARAM_1, "ICE_PARAM_1", n.NW);
    a(g.ICE_PARAM_2, "ICE_PARAM_2", n.NW);
    a(g.ICE_PARAM_3, "ICE_PARAM_3", n.NW);
    a(g.ICE_PARAM_4, "ICE_PARAM_4", n.NW);
    a(g.ICE_PARAM_5, "ICE_PARAM_5", n.NW);
    a(g.ICE_PARAM_6, "ICE_PARAM_6", n.NW);
    a(g.ICETH, "ICETH", n.NS);
    a(g.ICE_COVER, "ICE_COVER", n.NS);
    a(g.OPEN_WATER, "OPEN_WATER", n.NS);
    a(g.ICE_COLUMN_COLD, "ICE_COLUMN_COLD", n.NS);
    a(g.ICE_BRANCH_THICK, "ICE_BRANCH_THICK", n.NB);
    // There is room for one column only, so the values cannot be kept for several segments at once
    // and must be renewed when the work moves to another segment.
    a(g.LIGHT_EXTINCTION, "LIGHT_EXTINCTION", n.NL);
    a(g.EQUILIBRIUM_DONE, "EQUILIBRIUM_DONE", n.NS);
}

// Holds the arrays that grow fastest with the input, because many multiply layers, segments and a
// third count. Names, units and switches are sized by the third count alone, so a constituent
// number found in one of them also selects the last index of CONC.
void allocate_con(StorageAllocator& a, const StorageExtents& n, Constituents& g) {
    // These five arrays have the same shape, with the constituent last. Each is checked on its
    // own: with 8-byte elements, 200 layers, 5000 segments and 600 constituents, the running size
    // is 8000000 before the last factor. That is more than 4294967295 / 600 = 7158278, so the
    // array would be refused.
    a(g.CONC, "CONC", n.NL, n.NS, n.NC);
    a(g.CONC_A, "CONC_A", n.NL, n.NS, n.NC);
    a(g.CONC_B, "CONC_B", n.NL, n.NS, n.NC);
    a(g.CONC_SOURCE, "CONC_SOURCE", n.NL, n.NS, n.NC);
    a(g.CONC_SOURCE_B, "CONC_SOURCE_B", n.NL, n.NS, n.NC);
    a(g.CONST_SHORT, "CONST_SHORT", n.NC);
    a(g.CONST_ACTIVE_SWITCH, "CONST_ACTIVE_SWITCH", n.NC);
    a(g.CONST_NAME, "CONST_NAME", n.NC);
    a(g.CONST_SHORT_NAME, "CONST_SHORT_NAME", n.NC);
    a(g.CONST_UNIT_TEXT, "CONST_UNIT_TEXT", n.NC);
    a(g.CONST_UNIT, "CONST_UNIT", n.NC);
    a(g.CONST_MASS_TAG, "CONST_MASS_TAG", n.NC);
    a(g.CONST_MULTIPLIER, "CONST_MULTIPLIER", n.NC);
    a(g.CONST_GRAPH_VALUE_2, "CONST_GRAPH_VALUE_2", n.NC);
    a(g.CONST_GRAPH_VALUE_3, "CONST_GRAPH_VALUE_3", n.NC);
    a(g.CONST_GRAPH_WORD, "CONST_GRAPH_WORD", n.NC);
    a(g.ACTIVE_INDEX, "ACTIVE_INDEX", n.NC);
    a(g.DERIVED, "DERIVED", n.NL, n.NS, n.NDR);
    a(g.DERIVED_SHORT, "DERIVED_SHORT", n.NDR);
    // The derived quantity is the first index and the water body the second, so that output can be
    // chosen for each water body separately. DERIVED_PRINT and DERIVED_LIST in Outputs have the
    // same order.
    a(g.DERIVED_WORD, "DERIVED_WORD", n.NDR, n.NW);
    a(g.DERIVED_NAME, "DERIVED_NAME", n.NDR);
    a(g.DERIVED_MULTIPLIER, "DERIVED_MULTIPLIER", n.NDR);
    a(g.DERIVED_GRAPH_VALUE_2, "DERIVED_GRAPH_VALUE_2", n.NDR);
    a(g.DERIVED_GRAPH_VALUE_3, "DERIVED_GRAPH_VALUE_3", n.NDR);
    a(g.DERIVED_GRAPH_WORD, "DERIVED_GRAPH_WORD", n.NDR);
    a(g.KFLUX_RATE, "KFLUX_RATE", n.NL, n.NS, n.NKF);
    a(g.KFLUX, "KFLUX", n.NL, n.NS, n.NKF);
    a(g.KFLUX_NAME, "KFLUX_NAME", n.NKF);
    a(g.FLUX_WORD_WB, "FLUX_WORD_WB", n.NKF, n.NW);
    // The table has room for all NKF fluxes in each water body, and FLUX_SELECTED_COUNT has one
    // number per water body. The used part may be shorter than the table and may differ between
    // water bodies.
    a(g.FLUX_SELECTED, "FLUX_SELECTED", n.NKF, n.NW);
    a(g.FLUX_SELECTED_COUNT, "FLUX_SELECTED_COUNT", n.NW);
    // The fourth index has a fixed extent of 5 that does not depend on the input, and EPI_RATE on
    // the next line uses the same number. With no algae groups the third extent is 0, the whole
    // array is empty, and no element may be read.
    a(g.ALG_RATE, "ALG_RATE", n.NL, n.NS, n.NAL, Extent::fixed(5));
    a(g.EPI_RATE, "EPI_RATE", n.NL, n.NS, n.NEP, Extent::fixed(5));
    a(g.ALG_LIGHT_LIMIT, "ALG_LIGHT_LIMIT", n.NL, n.NS, n.NAL);
    a(g.ALG_P_LIMIT, "ALG_P_LIMIT", n.NL, n.NS, n.NAL);
    a(g.ALG_N_LIMIT, "ALG_N_LIMIT", n.NL, n.NS, n.NAL);
    a(g.ALG_SI_LIMIT, "ALG_SI_LIMIT", n.NL, n.NS, n.NAL);
    a(g.EPI_LIGHT_LIMIT, "EPI_LIGHT_LIMIT", n.NL, n.NS, n.NEP);
    a(g.EPI_P_LIMIT, "EPI_P_LIMIT", n.NL, n.NS, n.NEP);
    a(g.EPI_N_LIMIT, "EPI_N_LIMIT", n.NL, n.NS, n.NEP);
    a(g.EPI_SI_LIMIT, "EPI_SI_LIMIT", n.NL, n.NS, n.NEP);
    a(g.CBOD_DECAY_RATE, "CBOD_DECAY_RATE", n.NL, n.NS, n.NCB);
    a(g.OXIC_SWITCH, "OXIC_SWITCH", n.NL, n.NS);
    a(g.ANOXIC_SWITCH, "ANOXIC_SWITCH", n.NL, n.NS);
    a(g.OXYGEN_PRESENT, "OXYGEN_PRESENT", n.NL, n.NS);
    a(g.PO4_SORBED_SS, "PO4_SORBED_SS", n.NL, n.NS);
    a(g.PO4_SORBED_FE, "PO4_SORBED_FE", n.NL, n.NS);
    a(g.KIN_LSEG_2, "KIN_LSEG_2", n.NL, n.NS);
    a(g.REAERATION, "REAERATION", n.NS);
    // EPIPHYTON and EPI_AREA use NEPD, a derived count, whereas the epiphyton rates and limits
    // above use NEP, the count from the dimension record. Where the two differ, a loop over one
    // may not be used to index the other, so the choice of extent matters when an array is added.
    a(g.EPIPHYTON, "EPIPHYTON", n.NL, n.NS, n.NEPD);
    a(g.EPI_AREA, "EPI_AREA", n.NL, n.NS, n.NEPD);
    a(g.SEDIMENT, "SEDIMENT", n.NL, n.NS);
}

// Each coefficient is sized by what it describes: a water body, or one group of algae, epiphyton,
// generic constituents, suspended solids or CBOD. A coefficient array whose count is zero is
// empty, so a loop over groups is the proper way to reach it.
void allocate_kin(StorageAllocator& a, const StorageExtents& n, KineticCoefficients& g) {
    a(g.EXT_WATER, "EXT_WATER", n.NW);
    a(g.EXT_SS, "EXT_SS", n.NW);
    a(g.EXT_POM, "EXT_POM", n.NW);
    a(g.SURFACE_ABSORPTION, "SURFACE_ABSORPTION", n.NW);
    a(g.EXT_ALG, "EXT_ALG", n.NAL);
    a(g.GEN_THETA, "GEN_THETA", n.NGEN);
    a(g.GEN_ZERO_DECAY, "GEN_ZERO_DECAY", n.NGEN);
    a(g.GEN_DECAY, "GEN_DECAY", n.NGEN);
    a(g.GEN_SETTLING, "GEN_SETTLING", n.NGEN);
    a(g.SS_SETTLING, "SS_SETTLING", n.NSS);
    a(g.ALG_MAX_GROWTH, "ALG_MAX_GROWTH", n.NAL);
    a(g.ALG_MAX_RESP, "ALG_MAX_RESP", n.NAL);
    a(g.ALG_MAX_EXCR, "ALG_MAX_EXCR", n.NAL);
    a(g.ALG_MAX_MORT, "ALG_MAX_MORT", n.NAL);
    a(g.ALG_SETTLING_VELOCITY, "ALG_SETTLING_VELOCITY", n.NAL);
    a(g.ALG_P_HALF_SAT, "ALG_P_HALF_SAT", n.NAL);
    a(g.ALG_N_HALF_SAT, "ALG_N_HALF_SAT", n.NAL);
    a(g.ALG_SI_HALF_SAT, "ALG_SI_HALF_SAT", n.NAL);
    a(g.ALG_LIGHT_SAT, "ALG_LIGHT_SAT", n.NAL);
    a(g.ALG_T1, "ALG_T1", n.NAL);
    a(g.ALG_T2, "ALG_T2", n.NAL);
    a(g.ALG_T3, "ALG_T3", n.NAL);
    a(g.ALG_T4, "ALG_T4", n.NAL);
    a(g.ALG_K1, "ALG_K1", n.NAL);
    a(g.ALG_K2, "ALG_K2", n.NAL);
    a(g.ALG_K3, "ALG_K3", n.NAL);
    a(g.ALG_K4, "ALG_K4", n.NAL);
    a(g.ALG_P_FRACTION, "ALG_P_FRACTION", n.NAL);
    a(g.ALG_N_FRACTION, "ALG_N_FRACTION", n.NAL);
    a(g.ALG_C_FRACTION, "ALG_C_FRACTION", n.NAL);
    a(g.ALG_SI_FRACTION, "ALG_SI_FRACTION", n.NAL);
    a(g.ALG_CHLA_RATIO, "ALG_CHLA_RATIO", n.NAL);
    a(g.ALG_POM_FRACTION, "ALG_POM_FRACTION", n.NAL);
    a(g.ALG_NH4_PREF_EQ, "ALG_NH4_PREF_EQ", n.NAL);
    a(g.ALG_NH4_PREF_HALF_SAT, "ALG_NH4_PREF_HALF_SAT", n.NAL);
    a(g.ALG_O2_RESP, "ALG_O2_RESP", n.NAL);
    a(g.ALG_O2_GROWTH, "ALG_O2_GROWTH", n.NAL);
    // The epiphyton coefficients use NEPD like EPIPHYTON itself, not NEP like EPI_RATE. An added
    // coefficient should follow its neighbours here, so that all of them accept the same group
    // index.
    a(g.EPI_MAX_GROWTH, "EPI_MAX_GROWTH", n.NEPD);
    a(g.EPI_MAX_RESP, "EPI_MAX_RESP", n.NEPD);
    a(g.EPI_MAX_EXCR, "EPI_MAX_EXCR", n.NEPD);
    a(g.EPI_MAX_MORT, "EPI_MAX_MORT", n.NEPD);
    a(g.EPI_BURIAL, "EPI_BURIAL", n.NEPD);
    a(g.EPI_P_HALF_SAT, "EPI_P_HALF_SAT", n.NEPD);
    a(g.EPI_N_HALF_SAT, "EPI_N_HALF_SAT", n.NEPD);
    a(g.EPI_SI_HALF_SAT, "EPI_SI_HALF_SAT", n.NEPD);
    a(g.EPI_LIGHT_SAT, "EPI_LIGHT_SAT", n.NEPD);
    a(g.EPI_AREA_HALF_SAT, "EPI_AREA_HALF_SAT", n.NEPD);
    a(g.EPI_NH4_PREF_EQ, "EPI_NH4_PREF_EQ", n.NEPD);
    a(g.EPI_NH4_PREF_HALF_SAT, "EPI_NH4_PREF_HALF_SAT", n.NEPD);
    a(g.EPI_T1, "EPI_T1", n.NEPD);
    a(g.EPI_T2, "EPI_T2", n.NEPD);
    a(g.EPI_T3, "EPI_T3", n.NEPD);
    a(g.EPI_T4, "EPI_T4", n.NEPD);
    a(g.EPI_K1, "EPI_K1", n.NEPD);
    a(g.EPI_K2, "EPI_K2", n.NEPD);
    a(g.EPI_K3, "EPI_K3", n.NEPD);
    a(g.EPI_K4, "EPI_K4", n.NEPD);
    a(g.EPI_P_FRACTION, "EPI_P_FRACTION", n.NEPD);
    a(g.EPI_N_FRACTION, "EPI_N_FRACTION", n.NEPD);
    a(g.EPI_C_FRACTION, "EPI_C_FRACTION", n.NEPD);
    a(g.EPI_SI_FRACTION, "EPI_SI_FRACTION", n.NEPD);
    a(g.CR150_5, "CR150_5", n.NEPD);
    a(g.EPI_POM_FRACTION, "EPI_POM_FRACTION", n.NEPD);
    a(g.EPI_O2_RESP, "EPI_O2_RESP", n.NEPD);
    a(g.EPI_O2_GROWTH, "EPI_O2_GROWTH", n.NEPD);
    a(g.LDOM_DECAY, "LDOM_DECAY", n.NW);
    a(g.RDOM_DECAY, "RDOM_DECAY", n.NW);
    a(g.LDOM_TO_RDOM, "LDOM_TO_RDOM", n.NW);
    a(g.LPOM_DECAY, "LPOM_DECAY", n.NW);
    a(g.RPOM_DECAY, "RPOM_DECAY", n.NW);
    a(g.LPOM_TO_RPOM, "LPOM_TO_RPOM", n.NW);
    a(g.POM_SETTLING, "POM_SETTLING", n.NW);
    a(g.OM_P_FRACTION, "OM_P_FRACTION", n.NW);
    a(g.OM_N_FRACTION, "OM_N_FRACTION", n.NW);
    a(g.OM_C_FRACTION, "OM_C_FRACTION", n.NW);
    a(g.OM_SI_FRACTION, "OM_SI_FRACTION", n.NW);
    a(g.OM_T1, "OM_T1", n.NW);
    a(g.OM_T2, "OM_T2", n.NW);
    a(g.OM_K1, "OM_K1", n.NW);
    a(g.OM_K2, "OM_K2", n.NW);
    a(g.CBOD_DECAY, "CBOD_DECAY", n.NCB);
    a(g.CBOD_THETA, "CBOD_THETA", n.NCB);
    a(g.CBOD_O2_RATIO, "CBOD_O2_RATIO", n.NCB);
    a(g.CBOD_P_RATIO, "CBOD_P_RATIO", n.NCB);
    a(g.CBOD_N_RATIO, "CBOD_N_RATIO", n.NCB);
    a(g.CBOD_C_RATIO, "CBOD_C_RATIO", n.NCB);
    a(g.PO4_SED_RELEASE, "PO4_SED_RELEASE", n.NW);
    a(g.PO4_PARTITION, "PO4_PARTITION", n.NW);
    a(g.NH4_SED_RELEASE, "NH4_SED_RELEASE", n.NW);
    a(g.NH4_DECAY, "NH4_DECAY", n.NW);
    a(g.NH4_T1, "NH4_T1", n.NW);
    a(g.NH4_T2, "NH4_T2", n.NW);
    a(g.NH4_K1, "NH4_K1", n.NW);
    a(g.NH4_K2, "NH4_K2", n.NW);
    a(g.NO3_DECAY, "NO3_DECAY", n.NW);
    a(g.NO3_SED_UPTAKE, "NO3_SED_UPTAKE", n.NW);
    a(g.NO3_T1, "NO3_T1", n.NW);
    a(g.NO3_T2, "NO3_T2", n.NW);
    a(g.NO3_K1, "NO3_K1", n.NW);
    a(g.NO3_K2, "NO3_K2", n.NW);
    a(g.DSI_SED_RELEASE, "DSI_SED_RELEASE", n.NW);
    a(g.PBSI_SETTLING, "PBSI_SETTLING", n.NW);
    a(g.PBSI_DECAY, "PBSI_DECAY", n.NW);
    a(g.DSI_PARTITION, "DSI_PARTITION", n.NW);
    a(g.FE_SED_RELEASE, "FE_SED_RELEASE", n.NW);
    a(g.FE_SETTLING, "FE_SETTLING", n.NW);
    a(g.SOD_C_RATIO, "SOD_C_RATIO", n.NW);
    a(g.O2_NH4_RATIO, "O2_NH4_RATIO", n.NW);
    a(g.O2_OM_RATIO, "O2_OM_RATIO", n.NW);
    a(g.SED_DECAY, "SED_DECAY", n.NW);
    a(g.CR169_5, "CR169_5", n.NW);
    a(g.CR169_6, "CR169_6", n.NW);
    a(g.SED_T1, "SED_T1", n.NW);
    a(g.SED_T2, "SED_T2", n.NW);
    a(g.SED_K1, "SED_K1", n.NW);
    a(g.SED_K2, "SED_K2", n.NW);
    // SOD is given per segment although the arrays around it are per water body, so it takes the
    // segment index directly.
    a(g.SOD, "SOD", n.NS);
    a(g.REAER_TYPE, "REAER_TYPE", n.NW);
    a(g.REAER_EQUATION, "REAER_EQUATION", n.NW);
    a(g.REAER_COEF_A, "REAER_COEF_A", n.NW);
    a(g.REAER_COEF_B, "REAER_COEF_B", n.NW);
    a(g.REAER_COEF_C, "REAER_COEF_C", n.NW);
    a(g.REAER_COEF_D, "REAER_COEF_D", n.NW);
}

// For temperature, sediment, epiphyton and constituents there is an initial value and three flags,
// uniform, vertical and longitudinal, all with matching extents. The profile arrays at the end add
// a layer index in front, which gives one column per water body and not one per segment.
void allocate_init(StorageAllocator& a, const StorageExtents& n, InitialConditions& g) {
    a(g.WB_INITIAL_TEMPERATURE, "WB_INITIAL_TEMPERATURE", n.NW);
    a(g.WB_INITIAL_ICE, "WB_INITIAL_ICE", n.NW);
    a(g.WB_UNIFORM_TEMPERATURE, "WB_UNIFORM_TEMPERATURE", n.NW);
    a(g.WB_VERTICAL_TEMPERATURE, "WB_VERTICAL_TEMPERATURE", n.NW);
    a(g.WB_LONGITUDINAL_TEMPERATURE, "WB_LONGITUDINAL_TEMPERATURE", n.NW);
    a(g.WB_VERTICAL_FILE_NEEDED, "WB_VERTICAL_FILE_NEEDED", n.NW);
    a(g.WB_LONGITUDINAL_FILE_NEEDED, "WB_LONGITUDINAL_FILE_NEEDED", n.NW);
    a(g.SED_INITIAL, "SED_INITIAL", n.NW);
    a(g.SED_UNIFORM, "SED_UNIFORM", n.NW);
    a(g.SED_VERTICAL, "SED_VERTICAL", n.NW);
    a(g.SED_LONGITUDINAL, "SED_LONGITUDINAL", n.NW);
    // The water body comes first and the epiphyton group second, the reverse of the CONST arrays
    // below, where the constituent comes first. With 2 water bodies and 20 constituents, entry
    // (20, 2) lies within CONST_INITIAL, but the same order of indices would be wrong here.
    a(g.EPI_INITIAL, "EPI_INITIAL", n.NW, n.NEPD);
    a(g.EPI_UNIFORM, "EPI_UNIFORM", n.NW, n.NEPD);
    a(g.EPI_VERTICAL, "EPI_VERTICAL", n.NW, n.NEPD);
    a(g.EPI_LONGITUDINAL, "EPI_LONGITUDINAL", n.NW, n.NEPD);
    a(g.CONST_INITIAL, "CONST_INITIAL", n.NC, n.NW);
    a(g.CONST_UNIFORM, "CONST_UNIFORM", n.NC, n.NW);
    a(g.CONST_VERTICAL, "CONST_VERTICAL", n.NC, n.NW);
    a(g.CONST_LONGITUDINAL, "CONST_LONGITUDINAL", n.NC, n.NW);
    a(g.WB_VERTICAL_PROFILE, "WB_VERTICAL_PROFILE", n.NL, n.NW);
    a(g.SED_VERTICAL_PROFILE, "SED_VERTICAL_PROFILE", n.NL, n.NW);
    // The constituent stands between layer and water body, while EPI_VERTICAL_PROFILE on the next
    // line puts the group last, after the water body. That array also uses NEP, where EPI_INITIAL
    // uses NEPD, so neither its index order nor its bound can be carried over from the others.
    a(g.CONST_VERTICAL_PROFILE, "CONST_VERTICAL_PROFILE", n.NL, n.NC, n.NW);
    a(g.EPI_VERTICAL_PROFILE, "EPI_VERTICAL_PROFILE", n.NL, n.NW, n.NEP);
}

// All the arrays are per water body, except the last three, which add the epiphyton group. Many
// options appear twice, as a WORD array and as an ON or similar flag array of the same extent, so
// an index found for one is valid for the other. An option added in both forms needs both lines.
void allocate_opt(StorageAllocator& a, const StorageExtents& n, Options& g) {
    a(g.STEP_LIMIT_DIFFUSION_WORD, "STEP_LIMIT_DIFFUSION_WORD", n.NW);
    a(g.STEP_LIMIT_WAVE_WORD, "STEP_LIMIT_WAVE_WORD", n.NW);
    a(g.WB_WATER_TYPE, "WB_WATER_TYPE", n.NW);
    a(g.VOLUME_BALANCE_WORD, "VOLUME_BALANCE_WORD", n.NW);
    a(g.ENERGY_BALANCE_WORD, "ENERGY_BALANCE_WORD", n.NW);
    a(g.MASS_BALANCE_WORD, "MASS_BALANCE_WORD", n.NW);
    a(g.SS_DENSITY_WORD, "SS_DENSITY_WORD", n.NW);
    a(g.EVAPORATION_WORD, "EVAPORATION_WORD", n.NW);
    a(g.PRECIPITATION_WORD, "PRECIPITATION_WORD", n.NW);
    a(g.SERIES_OFF_WORD_1, "SERIES_OFF_WORD_1", n.NW);
    a(g.SERIES_OFF_WORD_2, "SERIES_OFF_WORD_2", n.NW);
    a(g.SERIES_OFF_WORD_3, "SERIES_OFF_WORD_3", n.NW);
    a(g.HEAT_OFF_WORD, "HEAT_OFF_WORD", n.NW);
    a(g.HEAT_EXCHANGE_WORD, "HEAT_EXCHANGE_WORD", n.NW);
    a(g.RADIATION_WORD, "RADIATION_WORD", n.NW);
    a(g.WIND_FUNCTION_WORD, "WIND_FUNCTION_WORD", n.NW);
    a(g.MET_INTERPOLATE_WORD, "MET_INTERPOLATE_WORD", n.NW);
    a(g.R013_WORD_5, "R013_WORD_5", n.NW);
    a(g.ICE_WORD, "ICE_WORD", n.NW);
    a(g.ICE_DETAIL_WORD, "ICE_DETAIL_WORD", n.NW);
    a(g.TRANSPORT_WORD, "TRANSPORT_WORD", n.NW);
    a(g.FRICTION_WORD, "FRICTION_WORD", n.NW);
    a(g.CLOSURE_WORD, "CLOSURE_WORD", n.NW);
    a(g.IMPLICIT_WORD, "IMPLICIT_WORD", n.NW);
    a(g.SNAPSHOT_WORD, "SNAPSHOT_WORD", n.NW);
    a(g.SCREEN_WORD, "SCREEN_WORD", n.NW);
    a(g.PROFILE_WORD, "PROFILE_WORD", n.NW);
    a(g.SPREADSHEET_WORD, "SPREADSHEET_WORD", n.NW);
    a(g.VECTOR_WORD, "VECTOR_WORD", n.NW);
    a(g.CONTOUR_WORD, "CONTOUR_WORD", n.NW);
    a(g.FLUX_WORD, "FLUX_WORD", n.NW);
    a(g.WB_SERIES_WORD, "WB_SERIES_WORD", n.NW);
    a(g.WB_SERIES_INTERPOLATE_WORD, "WB_SERIES_INTERPOLATE_WORD", n.NW);
    a(g.SEDIMENT_WORD, "SEDIMENT_WORD", n.NW);
    a(g.SEDIMENT_OUTPUT_WORD, "SEDIMENT_OUTPUT_WORD", n.NW);
    a(g.TRANSPORT_THETA, "TRANSPORT_THETA", n.NW);
    a(g.HORIZ_EDDY_VISCOSITY, "HORIZ_EDDY_VISCOSITY", n.NW);
    a(g.HORIZ_DIFFUSIVITY, "HORIZ_DIFFUSIVITY", n.NW);
    a(g.LATERAL_SHEAR_FACTOR, "LATERAL_SHEAR_FACTOR", n.NW);
    a(g.CLOSURE_COEFFICIENT, "CLOSURE_COEFFICIENT", n.NW);
    a(g.STEP_DIFFUSION_TERMS_ON, "STEP_DIFFUSION_TERMS_ON", n.NW);
    a(g.STEP_WAVE_TERM_ON, "STEP_WAVE_TERM_ON", n.NW);
    a(g.VOLUME_BALANCE_ON, "VOLUME_BALANCE_ON", n.NW);
    a(g.ENERGY_BALANCE_ON, "ENERGY_BALANCE_ON", n.NW);
    a(g.MASS_BALANCE_ON, "MASS_BALANCE_ON", n.NW);
    a(g.BRANCH_INFLOW_BY_DENSITY, "BRANCH_INFLOW_BY_DENSITY", n.NW);
    a(g.EVAPORATION_ON, "EVAPORATION_ON", n.NW);
    a(g.PRECIPITATION_ON, "PRECIPITATION_ON", n.NW);
    a(g.WIND_OFF, "WIND_OFF", n.NW);
    a(g.INFLOW_OFF, "INFLOW_OFF", n.NW);
    a(g.OUTFLOW_OFF, "OUTFLOW_OFF", n.NW);
    a(g.HEAT_EXCHANGE_OFF, "HEAT_EXCHANGE_OFF", n.NW);
    a(g.HEAT_TERM_BY_TERM, "HEAT_TERM_BY_TERM", n.NW);
    a(g.SRO_GIVEN, "SRO_GIVEN", n.NW);
    a(g.WIND_FUNCTION_ON, "WIND_FUNCTION_ON", n.NW);
    a(g.MET_INTERPOLATION_ON, "MET_INTERPOLATION_ON", n.NW);
    a(g.WIND_CORRECTION_ON, "WIND_CORRECTION_ON", n.NW);
    a(g.ICE_ON, "ICE_ON", n.NW);
    a(g.ICE_DETAIL, "ICE_DETAIL", n.NW);
    a(g.UPWIND_ON, "UPWIND_ON", n.NW);
    a(g.ULTIMATE_ON, "ULTIMATE_ON", n.NW);
    a(g.MANNING_FRICTION, "MANNING_FRICTION", n.NW);
    a(g.VERTICAL_IMPLICIT, "VERTICAL_IMPLICIT", n.NW);
    a(g.FRESH_WATER, "FRESH_WATER", n.NW);
    a(g.SALT_WATER, "SALT_WATER", n.NW);
    a(g.SEDIMENT_ON, "SEDIMENT_ON", n.NW);
    a(g.PH_CARBONATE_ON, "PH_CARBONATE_ON", n.NW);
    a(g.WB_SERIES_ON, "WB_SERIES_ON", n.NW);
    a(g.WB_SERIES_INTERPOLATION_ON, "WB_SERIES_INTERPOLATION_ON", n.NW);
    a(g.SNAPSHOT_ON, "SNAPSHOT_ON", n.NW);
    a(g.SCREEN_ON, "SCREEN_ON", n.NW);
    a(g.PROFILE_ON, "PROFILE_ON", n.NW);
    a(g.SPREADSHEET_ON, "SPREADSHEET_ON", n.NW);
    a(g.VECTOR_ON, "VECTOR_ON", n.NW);
    a(g.CONTOUR_ON, "CONTOUR_ON", n.NW);
    a(g.FLUX_ON, "FLUX_ON", n.NW);
    a(g.FLUX_ASCII, "FLUX_ASCII", n.NW);
    a(g.FLUX_BINARY, "FLUX_BINARY", n.NW);
    a(g.FLUX_ACCUMULATION_ON, "FLUX_ACCUMULATION_ON", n.NW);
    a(g.STEP_COUNTS_ON, "STEP_COUNTS_ON", n.NW);
    a(g.EPIPHYTON_WORD, "EPIPHYTON_WORD", n.NW, n.NEPD);
    a(g.EPIPHYTON_OUTPUT_WORD, "EPIPHYTON_OUTPUT_WORD", n.NW, n.NEPD);
    a(g.EPIPHYTON_ON, "EPIPHYTON_ON", n.NW, n.NEPD);
}

// Besides dates, selections and names, this group holds work storage sized by a formula. Such
// extents are built in place, with the formula as their name, so that an error message shows where
// the number came from. SNAPSHOT_ITEMS takes the largest of several needs: with 50 layers, 8
// inflow points, 20 constituents and 5 branches these are 50, 16, 61 and 10, so it gets 61
// entries.
void allocate_out(StorageAllocator& a, const StorageExtents& n, Outputs& g) {
    a(g.SNAPSHOT_FILE, "SNAPSHOT_FILE", n.NW);
    a(g.PROFILE_FILE, "PROFILE_FILE", n.NW);
    a(g.VECTOR_FILE, "VECTOR_FILE", n.NW);
    a(g.CONTOUR_FILE, "CONTOUR_FILE", n.NW);
    a(g.SPREADSHEET_FILE, "SPREADSHEET_FILE", n.NW);
    a(g.FLUX_FILE, "FLUX_FILE", n.NW);
    a(g.WB_INPUT_UNITS, "WB_INPUT_UNITS", n.NW);
    a(g.VERTICAL_PROFILE_UNITS, "VERTICAL_PROFILE_UNITS", n.NW);
    a(g.LONGITUDINAL_PROFILE_UNITS, "LONGITUDINAL_PROFILE_UNITS", n.NW);
    // Seven values are kept per water body, with the water body as the first index. The 7 is fixed
    // here and is not read from the input, so code that uses a further position must raise it
    // first.
    a(g.WB_OUTPUT_UNITS, "WB_OUTPUT_UNITS", n.NW, Extent::fixed(7));
    a(g.SNAPSHOT_DATE_COUNT, "SNAPSHOT_DATE_COUNT", n.NW);
    // Date lists are tables of NDATEMAX rows by water body, with a frequency table of the same
    // shape. Each water body can fill its own column to a different length, and
    // SNAPSHOT_DATE_COUNT has one number for each of them. The same arrangement is repeated for
    // the other kinds of output down to FLUX_INDEX.
    a(g.SNAPSHOT_DATES, "SNAPSHOT_DATES", n.NDM, n.NW);
    a(g.SNAPSHOT_FREQ, "SNAPSHOT_FREQ", n.NDM, n.NW);
    a(g.SNAPSHOT_NEXT, "SNAPSHOT_NEXT", n.NW);
    a(g.SNAPSHOT_INDEX, "SNAPSHOT_INDEX", n.NW);
    a(g.SCREEN_DATE_COUNT, "SCREEN_DATE_COUNT", n.NW);
    a(g.SCREEN_DATES, "SCREEN_DATES", n.NDM, n.NW);
    a(g.SCREEN_FREQ, "SCREEN_FREQ", n.NDM, n.NW);
    a(g.SCREEN_NEXT, "SCREEN_NEXT", n.NW);
    a(g.SCREEN_INDEX, "SCREEN_INDEX", n.NW);
    a(g.PROFILE_DATE_COUNT, "PROFILE_DATE_COUNT", n.NW);
    a(g.PROFILE_DATES, "PROFILE_DATES", n.NDM, n.NW);
    a(g.PROFILE_FREQ, "PROFILE_FREQ", n.NDM, n.NW);
    a(g.PROFILE_NEXT, "PROFILE_NEXT", n.NW);
    a(g.PROFILE_INDEX, "PROFILE_INDEX", n.NW);
    a(g.SPREADSHEET_DATE_COUNT, "SPREADSHEET_DATE_COUNT", n.NW);
    a(g.SPREADSHEET_DATES, "SPREADSHEET_DATES", n.NDM, n.NW);
    a(g.SPREADSHEET_FREQ, "SPREADSHEET_FREQ", n.NDM, n.NW);
    a(g.SPREADSHEET_NEXT, "SPREADSHEET_NEXT", n.NW);
    a(g.SPREADSHEET_INDEX, "SPREADSHEET_INDEX", n.NW);
    a(g.VECTOR_DATE_COUNT, "VECTOR_DATE_COUNT", n.NW);
    a(g.VECTOR_DATES, "VECTOR_DATES", n.NDM, n.NW);
    a(g.VECTOR_FREQ, "VECTOR_FREQ", n.NDM, n.NW);
    a(g.VECTOR_NEXT, "VECTOR_NEXT", n.NW);
    a(g.VECTOR_INDEX, "VECTOR_INDEX", n.NW);
    a(g.CONTOUR_DATE_COUNT, "CONTOUR_DATE_COUNT", n.NW);
    a(g.CONTOUR_DATES, "CONTOUR_DATES", n.NDM, n.NW);
    a(g.CONTOUR_FREQ, "CONTOUR_FREQ", n.NDM, n.NW);
    a(g.CONTOUR_NEXT, "CONTOUR_NEXT", n.NW);
    a(g.CONTOUR_INDEX, "CONTOUR_INDEX", n.NW);
    a(g.FLUX_DATE_COUNT, "FLUX_DATE_COUNT", n.NW);
    a(g.FLUX_DATES, "FLUX_DATES", n.NDM, n.NW);
    a(g.FLUX_FREQ, "FLUX_FREQ", n.NDM, n.NW);
    a(g.FLUX_NEXT, "FLUX_NEXT", n.NW);
    a(g.FLUX_INDEX, "FLUX_INDEX", n.NW);
    // Time series, withdrawal output and restart have a single date list for the run, so their
    // arrays have no water body index. This is why zero_inflow_points_and_date_lists has to treat
    // them in a separate loop.
    a(g.TS_DATES, "TS_DATES", n.NDM);
    a(g.TS_FREQ, "TS_FREQ", n.NDM);
    // The list has one place for every combination of segment and layer: 300 segments and 50
    // layers give 15000. TS_DEPTHS has the same length, so a segment and its depth can stand at
    // the same position. If either count is zero or negative, NSL is 0 and the lists are empty.
    a(g.TS_SEGS, "TS_SEGS", n.NSL);
    a(g.TS_DEPTHS, "TS_DEPTHS", n.NSL);
    a(g.WITHDRAWAL_OUT_DATES, "WITHDRAWAL_OUT_DATES", n.NDM);
    a(g.WITHDRAWAL_OUT_FREQ, "WITHDRAWAL_OUT_FREQ", n.NDM);
    a(g.WITHDRAWAL_OUT_SEGS, "WITHDRAWAL_OUT_SEGS", n.NSL);
    a(g.RESTART_DATES, "RESTART_DATES", n.NDM);
    a(g.RESTART_FREQ, "RESTART_FREQ", n.NDM);
    a(g.SNAPSHOT_SEG_COUNT, "SNAPSHOT_SEG_COUNT", n.NW);
    // Each water body may list as many segments as the whole grid has, so the table is large
    // enough whichever segments are chosen, provided none is repeated. The matching SEG_COUNT
    // array has one number per water body for the part in use.
    a(g.SNAPSHOT_SEGS, "SNAPSHOT_SEGS", n.NS, n.NW);
    a(g.SNAPSHOT_FIRST_POS, "SNAPSHOT_FIRST_POS", n.NW);
    a(g.SNAPSHOT_INACTIVE_POS, "SNAPSHOT_INACTIVE_POS", n.NS, n.NW);
    a(g.SNAPSHOT_INACTIVE_COUNT, "SNAPSHOT_INACTIVE_COUNT", n.NW);
    a(g.SNAPSHOT_MAX_BOTTOM, "SNAPSHOT_MAX_BOTTOM", n.NW);
    a(g.PROFILE_SEG_COUNT, "PROFILE_SEG_COUNT", n.NW);
    a(g.PROFILE_SEGS, "PROFILE_SEGS", n.NS, n.NW);
    a(g.SPREADSHEET_SEG_COUNT, "SPREADSHEET_SEG_COUNT", n.NW);
    a(g.SPREADSHEET_SEGS, "SPREADSHEET_SEGS", n.NS, n.NW);
    a(g.CONST_OUTPUT_WORD, "CONST_OUTPUT_WORD", n.NC, n.NW);
    a(g.CONST_PRINT, "CONST_PRINT", n.NC, n.NW);
    a(g.DERIVED_PRINT, "DERIVED_PRINT", n.NDR, n.NW);
    a(g.DERIVED_COUNT, "DERIVED_COUNT", n.NW);
    a(g.DERIVED_LIST, "DERIVED_LIST", n.NDR, n.NW);
    a(g.HYDRO_OUTPUT_WORD, "HYDRO_OUTPUT_WORD", n.NH, n.NW);
    a(g.HYDRO_PRINT, "HYDRO_PRINT", n.NH, n.NW);
    a(g.HYDRO_NAME, "HYDRO_NAME", n.NH);
    a(g.HYDRO_CODE, "HYDRO_CODE", n.NH);
    a(g.HYDRO_GRAPH_VALUE_1, "HYDRO_GRAPH_VALUE_1", n.NH);
    a(g.HYDRO_GRAPH_VALUE_2, "HYDRO_GRAPH_VALUE_2", n.NH);
    a(g.HYDRO_GRAPH_WORD, "HYDRO_GRAPH_WORD", n.NH);
    // The water body comes first here and the epiphyton group second, unlike CONST_PRINT,
    // DERIVED_PRINT and HYDRO_PRINT, where the water body is the second index.
    a(g.EPI_PRINT, "EPI_PRINT", n.NW, n.NEPD);
    a(g.ALG_LIMIT_PRINT, "ALG_LIMIT_PRINT", n.NAL);
    a(g.SEDIMENT_PRINT, "SEDIMENT_PRINT", n.NW);
    a(g.CELL_TEXT, "CELL_TEXT", n.NL, n.NS);
    a(g.LIMIT_TEXT, "LIMIT_TEXT", n.NL, n.NS);
    // Work list of the snapshot records (driver/outputs/snapshot_file.cpp).
    a(g.SNAPSHOT_ITEMS, "SNAPSHOT_ITEMS",
      Extent{std::max({n.NL.extent(), 2 * n.NIP.extent(), 3 * n.NC.extent() + 1,
                       2 * n.NB.extent()}),
             "max(NLAYER, 2 NINFLOWPOINTS, 3 NCONSTITUENT + 1, 2 NBRANCH)",
             "dimension records 1 to 3"});
    // Work list and values of the profile, spreadsheet, vector-plot and contour records
    // (driver/outputs/profile_files.cpp).
    a(g.FILE_ITEMS, "FILE_ITEMS",
      Extent{2 * n.NS.extent() + 3, "2 NSEGMENT + 3", "dimension record 1"});
    // The buffer is as long as the greater of the two counts, so it can take either a column of
    // layers or a row of segments, but not both at once. With 50 layers and 300 segments it has
    // 300 entries, and a column uses only the first 50 places' worth of room.
    a(g.FILE_VALUES, "FILE_VALUES",
      Extent{std::max(n.NL.extent(), n.NS.extent()), "max(NLAYER, NSEGMENT)",
             "dimension record 1"});
    a(g.SPREADSHEET_CELLS, "SPREADSHEET_CELLS", n.NL, n.NS);
    a(g.SPREADSHEET_LABELS, "SPREADSHEET_LABELS", n.NS);
    a(g.PROFILE_COUNT, "PROFILE_COUNT", n.NW);
    a(g.DAILY_MAX_SURFACE_T, "DAILY_MAX_SURFACE_T", n.NS);
    a(g.DAILY_MAX_VOLUME_T, "DAILY_MAX_VOLUME_T", n.NS);
    a(g.DAILY_MAX_FLOW_T, "DAILY_MAX_FLOW_T", n.NS);
    // Work storage of the time-series and withdrawal records
    // (driver/outputs/timeseries_files.cpp, driver/outputs/withdrawal_outputs.cpp).
    a(g.TS_VALUE_TEXT, "TS_VALUE_TEXT",
      Extent{n.NC.extent() + n.NEPD.extent() + n.NDR.extent(), "NCONSTITUENT + NEPDIM + NDERIVED",
             "dimension record 3"});
    // The larger count is enough when constituents and derived values are written one set after
    // the other; the second set then overwrites the first. TS_VALUE_TEXT above is sized by a sum
    // instead, which leaves room for its three sets side by side. Holding both sets here at once
    // would need a sum as well.
    a(g.WO_VALUE_TEXT, "WO_VALUE_TEXT",
      Extent{std::max(n.NC.extent(), n.NDR.extent()), "max(NCONSTITUENT, NDERIVED)",
             "dimension record 3"});
    // The two arrays for constituents and the two for derived values come in pairs of equal
    // length, a sum and the value of one point, so that a point can be added to the sum at the
    // same index. They have no index for the point and hold only one point at a time.
    a(g.WO_CONC_SUM, "WO_CONC_SUM", n.NC);
    a(g.WO_POINT_CONC, "WO_POINT_CONC", n.NC);
    a(g.WO_DERIVED_SUM, "WO_DERIVED_SUM", n.NDR);
    a(g.WO_POINT_DERIVED, "WO_POINT_DERIVED", n.NDR);
}

// The element types each have their own count: structures per branch, internal weirs, pipes,
// spillways, gates and pumps. Counts of zero are normal and leave the arrays of that type empty.
// Pipes, spillways and gates also keep the branch and water body at both ends, in arrays of the
// same extent as the segment numbers.
void allocate_elem(StorageAllocator& a, const StorageExtents& n, HydraulicElements& g) {
    a(g.BR_STR_COUNT, "BR_STR_COUNT", n.NB);
    a(g.NSTR_ACTIVE, "NSTR_ACTIVE", n.NB);
    // Structures are numbered within their branch, so two indices are needed, and every branch has
    // room for NST of them. With 3 structures and 5 branches that is 15 places, even if most
    // branches have none; BR_STR_COUNT and NSTR_ACTIVE have one number per branch.
    a(g.STR_INTERPOLATE_WORD, "STR_INTERPOLATE_WORD", n.NST, n.NB);
    a(g.STR_INTERPOLATION_ON, "STR_INTERPOLATION_ON", n.NST, n.NB);
    a(g.STR_TOP_LAYER_LIST, "STR_TOP_LAYER_LIST", n.NST, n.NB);
    a(g.STR_BOTTOM_LAYER_LIST, "STR_BOTTOM_LAYER_LIST", n.NST, n.NB);
    a(g.STR_SINK_TYPE_LIST, "STR_SINK_TYPE_LIST", n.NST, n.NB);
    a(g.STR_ELEVATION_LIST, "STR_ELEVATION_LIST", n.NST, n.NB);
    a(g.STR_WIDTH_LIST, "STR_WIDTH_LIST", n.NST, n.NB);
    a(g.WEIR_SEG, "WEIR_SEG", n.NIW);
    a(g.WEIR_TOP_LAYER, "WEIR_TOP_LAYER", n.NIW);
    a(g.WEIR_BOTTOM_LAYER, "WEIR_BOTTOM_LAYER", n.NIW);
    a(g.PIPE_SEG_UP, "PIPE_SEG_UP", n.NP);
    a(g.PIPE_SEG_DOWN, "PIPE_SEG_DOWN", n.NP);
    a(g.PIPE_INVERT_UP, "PIPE_INVERT_UP", n.NP);
    a(g.PIPE_INVERT_DOWN, "PIPE_INVERT_DOWN", n.NP);
    a(g.PIPE_DIAMETER, "PIPE_DIAMETER", n.NP);
    a(g.PIPE_LENGTH, "PIPE_LENGTH", n.NP);
    a(g.PIPE_MANNING, "PIPE_MANNING", n.NP);
    a(g.PIPE_LOSS, "PIPE_LOSS", n.NP);
    a(g.PIPE_END_WORD, "PIPE_END_WORD", n.NP);
    a(g.PIPE_CENTRE_LEVEL, "PIPE_CENTRE_LEVEL", n.NP);
    a(g.PIPE_BR_UP, "PIPE_BR_UP", n.NP);
    a(g.PIPE_BR_DOWN, "PIPE_BR_DOWN", n.NP);
    a(g.PIPE_WB_DOWN, "PIPE_WB_DOWN", n.NP);
    a(g.PIPE_WB_UP, "PIPE_WB_UP", n.NP);
    a(g.CULVERT_FLOW, "CULVERT_FLOW", n.NP);
    a(g.CR032_1, "CR032_1", n.NP);
    a(g.CR032_2, "CR032_2", n.NP);
    a(g.CR032_3, "CR032_3", n.NP);
    a(g.CR032_4, "CR032_4", n.NP);
    a(g.CR032_5, "CR032_5", n.NP);
    a(g.CR033_1, "CR033_1", n.NP);
    a(g.CR033_2, "CR033_2", n.NP);
    a(g.CR033_3, "CR033_3", n.NP);
    a(g.CR033_4, "CR033_4", n.NP);
    a(g.CR033_5, "CR033_5", n.NP);
    a(g.CULVERT_LAST_FLOW, "CULVERT_LAST_FLOW", n.NP);
    a(g.CULVERT_LAST_SUBSTEP, "CULVERT_LAST_SUBSTEP", n.NP);
    // The table index comes first and the pipe second, so each pipe has a column of NCT values.
    // NCT is a constant of the program and does not grow with the input, unlike NP.
    a(g.CULVERT_DEPTH, "CULVERT_DEPTH", n.NCT, n.NP);
    a(g.CULVERT_DEPTH_OLD, "CULVERT_DEPTH_OLD", n.NCT, n.NP);
    a(g.CULVERT_VELOCITY, "CULVERT_VELOCITY", n.NCT, n.NP);
    a(g.CULVERT_VELOCITY_OLD, "CULVERT_VELOCITY_OLD", n.NCT, n.NP);
    // The SAVED arrays match the six culvert arrays above in shape, which allows a state to be
    // kept and restored as a whole. An array added to the culvert state needs a partner here if it
    // is to be restored with the rest.
    a(g.CULVERT_LAST_FLOW_SAVED, "CULVERT_LAST_FLOW_SAVED", n.NP);
    a(g.CULVERT_LAST_SUBSTEP_SAVED, "CULVERT_LAST_SUBSTEP_SAVED", n.NP);
    a(g.CULVERT_DEPTH_SAVED, "CULVERT_DEPTH_SAVED", n.NCT, n.NP);
    a(g.CULVERT_DEPTH_OLD_SAVED, "CULVERT_DEPTH_OLD_SAVED", n.NCT, n.NP);
    a(g.CULVERT_VELOCITY_SAVED, "CULVERT_VELOCITY_SAVED", n.NCT, n.NP);
    a(g.CULVERT_VELOCITY_OLD_SAVED, "CULVERT_VELOCITY_OLD_SAVED", n.NCT, n.NP);
    a(g.SPILLWAY_UP_SEG, "SPILLWAY_UP_SEG", n.NSP);
    a(g.SPILLWAY_DOWN_SEG, "SPILLWAY_DOWN_SEG", n.NSP);
    a(g.SPILLWAY_CREST, "SPILLWAY_CREST", n.NSP);
    a(g.SPILLWAY_FREE_COEF, "SPILLWAY_FREE_COEF", n.NSP);
    a(g.SPILLWAY_FREE_EXP, "SPILLWAY_FREE_EXP", n.NSP);
    a(g.SPILLWAY_SUB_COEF, "SPILLWAY_SUB_COEF", n.NSP);
    a(g.SPILLWAY_SUB_EXP, "SPILLWAY_SUB_EXP", n.NSP);
    a(g.SPILLWAY_END_WORD, "SPILLWAY_END_WORD", n.NSP);
    a(g.SPILLWAY_LATERAL, "SPILLWAY_LATERAL", n.NSP);
    a(g.SPILLWAY_DOWN_BRANCH, "SPILLWAY_DOWN_BRANCH", n.NSP);
    a(g.SPILLWAY_UP_BRANCH, "SPILLWAY_UP_BRANCH", n.NSP);
    a(g.SPILLWAY_DOWN_WB, "SPILLWAY_DOWN_WB", n.NSP);
    a(g.SPILLWAY_UP_WB, "SPILLWAY_UP_WB", n.NSP);
    a(g.SPILLWAY_FLOW, "SPILLWAY_FLOW", n.NSP);
    a(g.CR035_1, "CR035_1", n.NSP);
    a(g.CR035_2, "CR035_2", n.NSP);
    a(g.CR035_3, "CR035_3", n.NSP);
    a(g.CR035_4, "CR035_4", n.NSP);
    a(g.CR035_5, "CR035_5", n.NSP);
    a(g.CR036_1, "CR036_1", n.NSP);
    a(g.CR036_2, "CR036_2", n.NSP);
    a(g.CR036_3, "CR036_3", n.NSP);
    a(g.CR036_4, "CR036_4", n.NSP);
    a(g.CR036_5, "CR036_5", n.NSP);
    a(g.CR037_1, "CR037_1", n.NSP);
    a(g.SPILLWAY_GAS_EQ, "SPILLWAY_GAS_EQ", n.NSP);
    a(g.SPILLWAY_GAS_A, "SPILLWAY_GAS_A", n.NSP);
    a(g.SPILLWAY_GAS_B, "SPILLWAY_GAS_B", n.NSP);
    a(g.SPILLWAY_GAS_C, "SPILLWAY_GAS_C", n.NSP);
    a(g.GATE_UP_SEG, "GATE_UP_SEG", n.NG);
    a(g.GATE_DOWN_SEG, "GATE_DOWN_SEG", n.NG);
    a(g.GATE_SILL, "GATE_SILL", n.NG);
    a(g.GATE_FREE_COEF, "GATE_FREE_COEF", n.NG);
    a(g.GATE_FREE_HEAD_EXP, "GATE_FREE_HEAD_EXP", n.NG);
    a(g.GATE_FREE_OPEN_EXP, "GATE_FREE_OPEN_EXP", n.NG);
    a(g.GATE_SUB_COEF, "GATE_SUB_COEF", n.NG);
    a(g.GATE_SUB_HEAD_EXP, "GATE_SUB_HEAD_EXP", n.NG);
    a(g.GATE_SUB_OPEN_EXP, "GATE_SUB_OPEN_EXP", n.NG);
    a(g.GATE_END_WORD, "GATE_END_WORD", n.NG);
    a(g.GATE_WEIR_COEF, "GATE_WEIR_COEF", n.NG);
    a(g.GATE_WEIR_EXP, "GATE_WEIR_EXP", n.NG);
    a(g.GATE_WEIR_SUB_COEF, "GATE_WEIR_SUB_COEF", n.NG);
    a(g.GATE_WEIR_SUB_EXP, "GATE_WEIR_SUB_EXP", n.NG);
    a(g.GATE_SERIES_MODE, "GATE_SERIES_MODE", n.NG);
    a(g.GATE_LATERAL, "GATE_LATERAL", n.NG);
    a(g.GATE_DOWN_BRANCH, "GATE_DOWN_BRANCH", n.NG);
    a(g.GATE_UP_BRANCH, "GATE_UP_BRANCH", n.NG);
    a(g.GATE_DOWN_WB, "GATE_DOWN_WB", n.NG);
    a(g.GATE_UP_WB, "GATE_UP_WB", n.NG);
    a(g.GATE_SERIES, "GATE_SERIES", n.NG);
    a(g.GATE_FLOW, "GATE_FLOW", n.NG);
    a(g.CR040_1, "CR040_1", n.NG);
    a(g.CR040_2, "CR040_2", n.NG);
    a(g.CR040_3, "CR040_3", n.NG);
    a(g.CR040_4, "CR040_4", n.NG);
    a(g.CR040_5, "CR040_5", n.NG);
    a(g.CR041_1, "CR041_1", n.NG);
    a(g.CR041_2, "CR041_2", n.NG);
    a(g.CR041_3, "CR041_3", n.NG);
    a(g.CR041_4, "CR041_4", n.NG);
    a(g.CR041_5, "CR041_5", n.NG);
    a(g.CR042_1, "CR042_1", n.NG);
    a(g.GATE_GAS_EQ, "GATE_GAS_EQ", n.NG);
    a(g.GATE_GAS_A, "GATE_GAS_A", n.NG);
    a(g.GATE_GAS_B, "GATE_GAS_B", n.NG);
    a(g.GATE_GAS_C, "GATE_GAS_C", n.NG);
    a(g.CR043_1, "CR043_1", n.NU);
    a(g.CR043_2, "CR043_2", n.NU);
    a(g.CR043_3, "CR043_3", n.NU);
    a(g.CR043_4, "CR043_4", n.NU);
    a(g.CR043_5, "CR043_5", n.NU);
    a(g.CR043_6, "CR043_6", n.NU);
    a(g.CR043_7, "CR043_7", n.NU);
    a(g.CR043_8, "CR043_8", n.NU);
    a(g.PUMP_END_WORD, "PUMP_END_WORD", n.NU);
    a(g.PUMP_PU_1, "PUMP_PU_1", n.NU);
    a(g.PUMP_PU_2, "PUMP_PU_2", n.NU);
    a(g.PUMP_PU_3, "PUMP_PU_3", n.NU);
    a(g.PUMP_PU_4, "PUMP_PU_4", n.NU);
    a(g.PUMP_PU_5, "PUMP_PU_5", n.NU);
    a(g.CR044_1, "CR044_1", n.NU);
    a(g.CR044_2, "CR044_2", n.NU);
    a(g.CR044_3, "CR044_3", n.NU);
    a(g.CR044_4, "CR044_4", n.NU);
    a(g.CR044_5, "CR044_5", n.NU);
}

// Balance terms are kept per branch, totals per water body, and the constituent mass terms at the
// end per constituent and branch. Summing branches into a water body needs the range of its
// branches, since the two kinds of index are not interchangeable.
void allocate_bal(StorageAllocator& a, const StorageExtents& n, Balances& g) {
    a(g.VOLEV, "VOLEV", n.NB);
    a(g.VB_PRECIPITATION, "VB_PRECIPITATION", n.NB);
    a(g.VB_TRIBUTARY, "VB_TRIBUTARY", n.NB);
    a(g.VB_DISTRIBUTED, "VB_DISTRIBUTED", n.NB);
    a(g.VB_WITHDRAWAL, "VB_WITHDRAWAL", n.NB);
    a(g.VB_INFLOW, "VB_INFLOW", n.NB);
    a(g.VB_OUTFLOW, "VB_OUTFLOW", n.NB);
    a(g.VB_UP_HEAD, "VB_UP_HEAD", n.NB);
    a(g.VB_DOWN_HEAD, "VB_DOWN_HEAD", n.NB);
    a(g.VOLSBR, "VOLSBR", n.NB);
    a(g.VOLTBR, "VOLTBR", n.NB);
    a(g.BR_VOLUME_CHANGE, "BR_VOLUME_CHANGE", n.NB);
    a(g.EB_EVAPORATION, "EB_EVAPORATION", n.NB);
    a(g.EB_PRECIPITATION, "EB_PRECIPITATION", n.NB);
    a(g.EB_TRIBUTARY, "EB_TRIBUTARY", n.NB);
    a(g.EB_DISTRIBUTED, "EB_DISTRIBUTED", n.NB);
    a(g.EB_WITHDRAWAL, "EB_WITHDRAWAL", n.NB);
    a(g.EB_UP_HEAD, "EB_UP_HEAD", n.NB);
    a(g.EB_DOWN_HEAD, "EB_DOWN_HEAD", n.NB);
    a(g.EB_INFLOW, "EB_INFLOW", n.NB);
    a(g.EB_OUTFLOW, "EB_OUTFLOW", n.NB);
    a(g.EB_SURFACE, "EB_SURFACE", n.NB);
    a(g.EB_SEDIMENT, "EB_SEDIMENT", n.NB);
    a(g.EB_ICE, "EB_ICE", n.NB);
    a(g.ESBR, "ESBR", n.NB);
    a(g.ETBR, "ETBR", n.NB);
    a(g.BR_INITIAL_ENERGY, "BR_INITIAL_ENERGY", n.NB);
    a(g.VOLSR, "VOLSR", n.NW);
    a(g.VOLTR, "VOLTR", n.NW);
    a(g.PERCENT_VOLUME_ERROR, "PERCENT_VOLUME_ERROR", n.NW);
    a(g.ESR, "ESR", n.NW);
    a(g.ETR, "ETR", n.NW);
    a(g.CMBRS, "CMBRS", n.NC, n.NB);
    a(g.CMBRT, "CMBRT", n.NC, n.NB);
}
// Runs the group functions in a fixed order over extents built from the present m.dim. Because
// checking, allocating and visiting all pass through here, they cover the same arrays in the same
// order. That order also decides which array is named when several are too large, as the first one
// found ends the run. The arrays of structure_arrays are not included.
void allocate_all(StorageAllocator& a, Model& m) {
    const StorageExtents n(m.dim);
    allocate_run(a, n, m.run);
    allocate_grid(a, n, m.grid);
    allocate_hyd(a, n, m.hyd);
    allocate_bnd(a, n, m.bnd);
    allocate_heat(a, n, m.heat);
    allocate_con(a, n, m.con);
    allocate_kin(a, n, m.kin);
    allocate_init(a, n, m.init);
    allocate_opt(a, n, m.opt);
    allocate_out(a, n, m.out);
    allocate_elem(a, n, m.elem);
    allocate_bal(a, n, m.bal);
}

}  // namespace

// Walks the whole list in check mode, so an array that is too large by itself is reported first,
// then compares the sum with the given memory. The sum matters because arrays that each stay
// within the limit can together exceed the machine: ten arrays of 2000000000 bytes pass one by one
// but need 20000000000. It covers the arrays listed in allocate_all, not the separate structure
// arrays.
void check_model_storage(Model& m, std::uint64_t memory) {
    StorageAllocator check(StorageAllocator::Mode::Check);
    allocate_all(check, m);
    // A memory size of 0 switches off the test of the total, which suits a caller that does not
    // know the size; the tests of the single arrays have been made by then in either case. A total
    // exactly equal to the memory is accepted.
    if (memory > 0 && check.total_bytes() > memory) {
        const Dimensions& d = m.dim;
        // The total cannot be blamed on one array, so the message lists the main counts that the
        // user can compare and reduce.
        fatal("control file zv_con.npt: the dimension records ask for " + std::to_string(check.total_bytes()) +
              " bytes of model storage, more than the " + std::to_string(memory) +
              " bytes of memory of this machine (NWBODY " + std::to_string(d.NWBODY) + ", NBRANCH " +
              std::to_string(d.NBRANCH) + ", NSEGMENT " + std::to_string(d.NSEGMENT) + ", NLAYER " +
              std::to_string(d.NLAYER) + ", NCONSTITUENT " + std::to_string(d.NCONSTITUENT) + ", NDATEMAX " +
              std::to_string(d.NDATEMAX) + ")");
    }
}

// Expects m.dim to be complete, including the derived counts, since sizes are taken from it and
// are not revised here if it changes later.
void allocate_model_storage(Model& m) {
    // Check every size first, so that counts that are too large end the run
    // before any array takes memory. Nor may the arrays together take more
    // than the machine's memory: the allocation would seem to succeed and
    // the run be killed once the arrays are filled.
    check_model_storage(m, physical_memory_bytes());
    // An allocator built without arguments is the one that really allocates. It is a new object,
    // separate from the one used for checking, and goes through the same list, so what was checked
    // is what gets allocated.
    StorageAllocator alloc;
    allocate_all(alloc, m);
    // This has to come after allocate_all, so that the arrays it works on already have their
    // storage and final extents.
    set_named_views(m);
}

namespace {

// Lists the arrays that depend on the number of structures and are allocated by a call of their
// own. The extents are built anew from m.dim, so the value of NSTRUCTURE at the time of this call
// counts. The LIST arrays of allocate_elem were sized by the value at the time of their own
// allocation, so the first extents of the two sets agree only if the count has not changed in
// between.
void structure_arrays(StorageAllocator& a, Model& m) {
    const StorageExtents n(m.dim);
    // This is the same count as n.NST, but with a different origin text, so that an error message
    // sends the user to the hydraulic elements as well as to dimension record 2.
    const Extent ns{m.dim.NSTRUCTURE, "NSTRUCTURE", "dimension record 2 and the hydraulic elements"};
    HydraulicElements& e = m.elem;
    a(e.QSTR, "QSTR", ns, n.NB);
    a(e.STR_ELEVATION, "STR_ELEVATION", ns, n.NB);
    a(e.STR_WIDTH, "STR_WIDTH", ns, n.NB);
    a(e.STR_TOP_LAYER, "STR_TOP_LAYER", ns, n.NB);
    a(e.STR_BOTTOM_LAYER, "STR_BOTTOM_LAYER", ns, n.NB);
    a(e.STR_SINK_TYPE, "STR_SINK_TYPE", ns, n.NB);
    a(e.SINK_IS_POINT, "SINK_IS_POINT", ns, n.NB);
    // Sized by layer only, so it holds the flow of one structure at a time and has to be used
    // before the next structure is worked on.
    a(e.STR_LAYER_FLOW, "STR_LAYER_FLOW", n.NL);
}

}  // namespace

// Makes two passes over the same list, first checking all sizes and then allocating, so no array
// takes storage if a later one is too large. The order of the two allocators in the braces
// matters. The loop variable is a copy because the elements of a braced list are const, while
// structure_arrays needs an allocator it can change. Only single array sizes are checked, as no
// total is compared with the memory here.
void allocate_structure_arrays(Model& m) {
    for (StorageAllocator a : {StorageAllocator(StorageAllocator::Mode::Check), StorageAllocator()})
        structure_arrays(a, m);
}

// Hands the visitor to the allocator and runs both lists, so it reaches the structure arrays as
// well as those of allocate_all, always in the same order. A caller that writes arrays in one
// visit and reads them in another can rely on that order as long as the lists are unchanged. The
// allocator keeps a pointer to the visitor, which is valid here because the allocator ends with
// this call.
void visit_model_arrays(Model& m, const ArrayVisitor& visit) {
    StorageAllocator a(&visit);
    allocate_all(a, m);
    structure_arrays(a, m);
}

// Sets the numeric arrays of the inflow points and the date lists to zero over their full extent,
// including places that no input fills later. It must run after the arrays are allocated and
// before their values are read in, because it wipes whatever they hold. The placement words and
// flags of the inflow points, the output frequencies and the date counts are left alone.
void zero_inflow_points_and_date_lists(Model& m) {
    Boundaries& b = m.bnd;
    b.ITR.fill(0);
    b.TRIB_BRANCH.fill(0);
    b.TRIB_LAYER_TOP.fill(0);
    b.TRIB_LAYER_LOW.fill(0);
    b.QTR.fill(0.0);
    b.TTR.fill(0.0);
    b.CTR.fill(0.0);
    b.TRIB_FRACTION.fill(0.0);
    b.TRIB_BOTTOM_ELEVATION.fill(0.0);
    b.TRIB_TOP_ELEVATION.fill(0.0);
    Outputs& o = m.out;
    // The list holds pointers so that fill works on the model's own arrays; a braced list of the
    // arrays themselves would make copies, and zeroing those would change nothing. A new kind of
    // output with dates per water body has to be added here.
    for (Array<double, 2>* dates : {&o.SNAPSHOT_DATES, &o.SCREEN_DATES, &o.PROFILE_DATES,
                                    &o.SPREADSHEET_DATES, &o.VECTOR_DATES, &o.CONTOUR_DATES,
                                    &o.FLUX_DATES})
        dates->fill(0.0);
    // A second loop is needed because the number of dimensions is part of the array type, so
    // one-dimensional lists cannot stand in the same braced list as the two-dimensional ones.
    for (Array<double, 1>* dates : {&o.TS_DATES, &o.WITHDRAWAL_OUT_DATES, &o.RESTART_DATES})
        dates->fill(0.0);
}

}  // namespace zv
