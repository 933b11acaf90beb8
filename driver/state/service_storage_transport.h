// Private storage of the transport module (heat_transport/): the geometric
// interpolation weights of the third-order upwind scheme and the work arrays
// of the face values, the explicit update and the implicit vertical solve.
// Horizontal weight arrays carry the flow direction as their third index,
// vertical ones as their second (1: towards the higher index, 2: towards the
// lower). The model holds it as Model::transport; the transport allocates it
// (ALLOCATE_TRANSPORT_ARRAYS, heat_transport/transport_storage.h).
#pragma once

#include "driver/core/array.h"

namespace zv {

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
};

}  // namespace zv
