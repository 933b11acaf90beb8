// Geometric interpolation weights of the third-order upwind (QUICKEST)
// transport scheme on the non-uniform grid, computed once at start-up after
// the grid geometry, and the curvature weights of the ULTIMATE limiter.
#pragma once

namespace zv {

struct Model;

// The fixed part of one face's interpolation, from the sizes along the flow
// of its far-upstream, upstream and downstream cells (F, Uz, D).
struct FaceGeometry {
    double centre_dist = 0.0;  // d = (Uz + D) / 2
    double up_sq = 0.0;        // Uz^2
    double lin_up = 0.0;       // D / (Uz + D)
    double lin_down = 0.0;     // Uz / (Uz + D)
    double den_far = 0.0;      // P_F
    double den_up = 0.0;       // P_U
    double den_down = 0.0;     // P_D
    double num_far = 0.0;      // N_F
    double num_up = 0.0;       // N_U
    double num_down = 0.0;     // N_D
    double grad_far = 0.0;     // G_F
    double grad_up = 0.0;      // G_U
    double grad_down = 0.0;    // G_D
};

// Weights of a face with role sizes far, up and down. A face without extent
// (up + down or far + up not above zero) has no interpolation: every value is
// 0.
FaceGeometry face_geometry(double far, double up, double down);

// Curvature of a cell for the limiter: CURV = next Phi(+1) + self Phi + prev
// Phi(-1) is the second difference times size^2, with spacing_prev and
// spacing_next the distances to the centres of the neighbours.
struct CurvatureWeights {
    double ratio = 1.0;  // spacing_prev / spacing_next
    double next = 1.0;
    double self = -2.0;
    double prev = 1.0;
};

// A spacing not above zero gives the neutral curvature (ratio 1; 1, -2, 1).
CurvatureWeights curvature_weights(double spacing_prev, double spacing_next, double size);

// Fills every geometric weight array of m.transport from the segment lengths,
// layer thicknesses, bottom layers, internal weirs and the ULTIMATE switches.
// The transport arrays must be allocated and the grid geometry complete.
void ADVECTION_INTERPOLATION_WEIGHTS(Model& m);

}  // namespace zv
