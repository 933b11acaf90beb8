// Small numerical routines of the culvert (pipe) flow computation: a dense LU
// factorisation with forward and back substitution, the geometry of a
// circular barrel flowing part full (with a narrow slot at the crown once it
// runs full), the critical-flow residual and the bracketing root finder that
// finds the critical depth. None keeps state between calls or reports errors.
#pragma once

#include <cmath>
#include <cstdint>

#include "driver/core/array.h"

namespace zv {

// Crout factorisation with partial pivoting on implicitly scaled rows of the
// leading n x n block of a (first index the row). On return a holds the L and
// U factors of the row-permuted matrix, indx(j) the row chosen as pivot at
// column j and d the parity (+1 or -1) of the interchanges. A zero pivot left
// after pivoting becomes 1e-20, so the factorisation always completes.
// `scale` (n entries) is work storage for the row scale factors.
void LU_DECOMPOSE(View<double, 2> a, std::int32_t n, View<std::int32_t, 1> indx, double& d, View<double, 1> scale);

// Solves (LU) x = b with the factors of LU_DECOMPOSE; b holds the right-hand
// side on entry and the solution on return. Leading zero entries of the
// (permuted) right-hand side are skipped in the forward pass.
void LU_BACK_SUBSTITUTE(const View<const double, 2>& a, std::int32_t n, const View<const std::int32_t, 1>& indx,
                        View<double, 1> b);

// Flow area, top width and wetted perimeter of a circular barrel of diameter
// d at depth y. From y = d up the barrel is full: full area and perimeter,
// and a slot of 0.005 d at the crown for the width.
double CIRCLE_FLOW_AREA(double y, double d);
double CIRCLE_TOP_WIDTH(double y, double d);
double CIRCLE_WETTED_PERIMETER(double y, double d);

// Q^2 T / (g A^3) - 1 at depth y in a barrel of diameter d: positive below
// critical depth, zero where the Froude number is 1, negative above.
double CRITICAL_FLOW_RESIDUAL(double y, double q, double d);

// Root of the critical-flow residual for the flow q in a barrel of diameter
// d, searched on [1e-7 d, d] with tolerance 0.001. Without a sign change
// (q = 0, or a flow the full section cannot carry critically) the result is
// the last iterate of the search, which may lie far above the crown.
double CULVERT_CRITICAL_DEPTH(double q, double d);

// Brent iteration constants of the root finder.
inline constexpr double kRootMachineEps = 3e-8;
inline constexpr std::int32_t kRootShrinks = 40;
inline constexpr std::int32_t kRootWidenings = 50;
inline constexpr std::int32_t kRootIterations = 100;

// Root of f on [x1, x2] to the tolerance tol. First the lower end shrinks by
// tenths (at most 40 times) until f(x1) > 0; then the end with the smaller
// |f| moves outward by a tenth of the interval (at most 50 rounds) until the
// ends bracket a sign change; then Brent's method (inverse quadratic
// interpolation with bisection as the fallback, at most 100 iterations) runs
// on the interval reached, bracketed or not. x1 and x2 leave with the values
// of the bracketing stage. Always returns a number: the converged root or the
// last iterate.
template <class F>
double BRACKET_AND_FIND_ROOT(F&& f, double& x1, double& x2, double tol) {
    double f1 = f(x1);
    double f2 = f(x2);
    for (std::int32_t j = 0; j < kRootShrinks && !(f1 > 0.0); ++j) {
        x1 *= 0.1;
        f1 = f(x1);
    }
    for (std::int32_t j = 0; j < kRootWidenings; ++j) {
        if (f1 * f2 < 0.0) break;
        if (std::fabs(f1) < std::fabs(f2)) {
            x1 += 0.1 * (x1 - x2);
            f1 = f(x1);
        } else {
            x2 += 0.1 * (x2 - x1);
            f2 = f(x2);
        }
    }

    double a = x1, b = x2, c = x2;
    double fa = f(a), fb = f(b), fc = fb;
    double d = 0.0, e = 0.0;
    for (std::int32_t iter = 0; iter < kRootIterations; ++iter) {
        if (fb * fc > 0.0) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = 2.0 * kRootMachineEps * std::fabs(b) + 0.5 * tol;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0) return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            if (2.0 * p < std::fmin(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol1 ? d : (xm >= 0.0 ? tol1 : -tol1);
        fb = f(b);
    }
    return b;
}

}  // namespace zv
