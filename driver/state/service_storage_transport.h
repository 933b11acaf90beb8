// Private storage of the transport module (heat_transport/): the geometric
// interpolation weights of the third-order upwind scheme and the work arrays
// of the face values, the explicit update and the implicit vertical solve.
// Horizontal weight arrays carry the flow direction as their third index,
// vertical ones as their second (1: towards the higher index, 2: towards the
// lower). The model holds it as Model::transport; the transport allocates it
// (ALLOCATE_TRANSPORT_ARRAYS, heat_transport/transport_storage.h).
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

// What the ULTIMATE limiter of one face takes from the flow and the grid:
// the sign s of the flow along the index, the curvature of the upstream cell
// (its ratio r, 1/r - r, and the weights of its higher-index, own and
// lower-index values) and |C|.
struct LimiterTerms {
    double sign = 1.0;
    double ratio = 1.0;
    double centre = 0.0;
    double next = 1.0;
    double self = -2.0;
    double prev = 1.0;
    double abs_courant = 0.0;
};

// What the flow and the grid give one face for the transport of several
// fields at once: the cells of its stencil far, up and down (offsets from
// the first cell of a field's layer x segment plane for a horizontal face,
// from the first cell of the column for an interface; the upwind scheme
// reads only up), the weights of its face value and of its
// gradient, its flow (U of a face, -W of an interface), its diffusion
// multiplier (s D; D / d with upwind) and the limiter's terms.
struct FaceTerms {
    std::int32_t far = 1;
    std::int32_t up = 1;
    std::int32_t down = 1;
    bool toward_higher = true;
    double flow = 0.0;
    double diffusion = 0.0;
    double grad_far = 0.0, grad_up = 0.0, grad_down = 0.0;
    double w_far = 0.0, w_up = 0.0, w_down = 0.0;
    LimiterTerms limiter;
};

struct TransportStorage {
    // Horizontal weights, layer x segment x direction
    Array<double, 3> QH_UP_SQ;      // Uz squared
    Array<double, 3> QH_LIN_UP;     // linear weight D/S
    Array<double, 3> QH_LIN_DOWN;   // linear weight Uz/S
    Array<double, 3> QH_DEN_FAR;    // denominator P_F
    Array<double, 3> QH_DEN_UP;     // denominator P_U
    Array<double, 3> QH_DEN_DOWN;   // denominator P_D
    Array<double, 3> QH_NUM_FAR;    // Courant numerator N_F
    Array<double, 3> QH_NUM_UP;     // Courant numerator N_U
    Array<double, 3> QH_NUM_DOWN;   // Courant numerator N_D
    Array<double, 3> QH_GRAD_FAR;   // gradient weight G_F
    Array<double, 3> QH_GRAD_UP;    // gradient weight G_U
    Array<double, 3> QH_GRAD_DOWN;  // gradient weight G_D
    Array<double, 2> QH_CENTRE_DIST;  // layer x segment: distance between the centres of I and I+1
    // Limiter curvature of each segment
    Array<double, 1> QH_CURV_RATIO;
    Array<double, 1> QH_CURV_NEXT;
    Array<double, 1> QH_CURV_SELF;
    Array<double, 1> QH_CURV_PREV;
    // Vertical weights, layer x direction x waterbody
    Array<double, 3> QV_UP_SQ;
    Array<double, 3> QV_LIN_UP;
    Array<double, 3> QV_LIN_DOWN;
    Array<double, 3> QV_DEN_FAR;
    Array<double, 3> QV_DEN_UP;
    Array<double, 3> QV_DEN_DOWN;
    Array<double, 3> QV_NUM_FAR;
    Array<double, 3> QV_NUM_UP;
    Array<double, 3> QV_NUM_DOWN;
    // Layer x waterbody
    Array<double, 2> QV_CENTRE_DIST;  // distance between the centres of layers K and K+1
    Array<double, 2> QV_CURV_RATIO;
    Array<double, 2> QV_CURV_NEXT;
    Array<double, 2> QV_CURV_SELF;
    Array<double, 2> QV_CURV_PREV;
    // Work of the current face, layer x segment
    Array<double, 2> QH_FACE_W_FAR;
    Array<double, 2> QH_FACE_W_UP;
    Array<double, 2> QH_FACE_W_DOWN;
    Array<double, 2> QH_DIFF_W_FAR;
    Array<double, 2> QH_DIFF_W_UP;
    Array<double, 2> QH_DIFF_W_DOWN;
    Array<double, 2> QV_FACE_W_FAR;
    Array<double, 2> QV_FACE_W_UP;
    Array<double, 2> QV_FACE_W_DOWN;
    Array<double, 2> VERT_FLUX;  // vertical advective flux at the interface below the cell
    // Implicit vertical system, layer x segment
    Array<double, 2> TRI_LOWER;
    Array<double, 2> TRI_DIAG;
    Array<double, 2> TRI_UPPER;
    Array<double, 2> TRI_RHS;
    Array<double, 2> TRI_PIVOT;
    Array<double, 1> TRI_GAMMA;  // per layer
    // The two parts of each interface's exchange, layer x segment at the
    // interface below the cell: E b (diffusion) and a b (advection), from
    // which the solve forms the fluxes of the explicit field.
    Array<double, 2> TRI_EXCHANGE;
    Array<double, 2> TRI_CARRY;
    // The multipliers lower(K) / pivot(K-1) of the elimination, formed with
    // the pivots when the coefficients are, layer x segment.
    Array<double, 2> TRI_FACTOR;
    // Work of the transport of several fields at once (by layer): the terms
    // of the face toward I+1 and of the interfaces of the column at hand,
    // DLT over the cross-section of each cell at the end of the step, and
    // per field (layer x field) the horizontal fluxes of the faces on both
    // sides of the column; the change of the implicit step and its forward
    // sweep per field (field x layer, the fields of a layer side by side).
    Array<FaceTerms, 1> FACE_TERMS_H;
    Array<FaceTerms, 1> FACE_TERMS_V;
    Array<double, 1> COLUMN_FACTOR;
    Array<double, 2> FIELD_FLUX_BEFORE;
    Array<double, 2> FIELD_FLUX_AFTER;
    Array<double, 2> FIELD_CHANGE;
    Array<double, 2> FIELD_SWEEP;
};

}  // namespace zv
