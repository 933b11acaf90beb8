// The organic sediment pool of each cell (g/m^3 of cell volume): fed by the
// settling of algae and particulate organic matter onto the bed the cell
// exposes and by the particulate part of dead epiphyton, drained by decay,
// and carried down through the bottom face of each cell into the cell
// below, where it comes to rest in the bottom cell of the segment. One
// explicit step over dlt, held at zero or above:
//   S'(k) = max(0, S(k) + dlt (f51 + f70 + f71 + f72 - f69)),
// all terms from the pool before its update. The settling between cells,
// f72, moves mass without making or losing any: what leaves cell k - 1,
// FOUT(k-1) A(k-1) L, is what arrives in cell k, FIN(k) A(k) L, so
// FIN(k) = FOUT(k-1) A(k-1) / A(k) (the sections of two cells differ below
// the surface cell).
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "kinetics/kinetic_column.h"

namespace zv {

struct Model;

// What one cell brings to its pool, per unit of its volume and second
// before the bed factors: ALGW, the sum over the algal groups of settling
// velocity x algae (g/m^2/s); OMW, the organic matter settling weighted by
// the decay rates, W / SED_DECAY (RPOM_DECAY RPOM + LPOM_DECAY LPOM)
// (g/m^2/s); epiphyton, the particulate part of dead epiphyton (g/m^3/s).
struct SedimentInputs {
    double algae = 0.0;
    double organic = 0.0;
    double epiphyton = 0.0;
};

// The flux rates of the pool written per cell (g/m^3/s).
struct SedimentFluxes {
    View<double, 1> epiphyton;      // 51
    View<double, 1> algae;          // 70
    View<double, 1> organic;        // 71
    View<double, 1> net_settling;   // 72
};

// One column of the pool at settling velocity w: inputs(k) gives the
// SedimentInputs of cell k, decay the rate f69 of each cell.
template <class Inputs>
void sediment_column(const KineticColumn& col, double w, double dlt, Inputs&& inputs,
                     const View<const double, 1>& decay, View<double, 1> pool, SedimentFluxes& f) {
    const std::int32_t kt = col.kt, kb = col.kb;
    if (kb < kt) return;
    const bool one_layer = col.one_layer || kb == kt;
    const auto update = [&](std::int32_t k) {
        const double x = pool(k) + dlt * (f.epiphyton(k) + f.algae(k) + f.organic(k) + f.net_settling(k) - decay(k));
        pool(k) = x > 0.0 ? x : 0.0;
    };

    SedimentInputs in = inputs(kt);
    double fout = 0.0;
    if (one_layer) {
        f.algae(kt) += in.algae * col.top_width / col.surface_area;
        f.organic(kt) = in.organic * col.top_width / col.surface_area;
        f.net_settling(kt) = 0.0;
    } else {
        const double bx = col.top_width - col.width(kt + 1);
        f.algae(kt) += in.algae * bx / col.surface_area;
        f.organic(kt) = in.organic * bx / col.surface_area;
        fout = w * pool(kt) * col.width(kt + 1) / col.surface_area;
        f.net_settling(kt) = -fout;
    }
    f.epiphyton(kt) = in.epiphyton;
    update(kt);
    if (one_layer) return;

    for (std::int32_t k = kt + 1; k <= kb; ++k) {
        in = inputs(k);
        const double fin = fout * col.area(k - 1) / col.area(k);
        if (k < kb) {
            const double bx = col.width(k) - col.width(k + 1);
            f.algae(k) += in.algae * bx / col.cell_area(k);
            f.organic(k) = in.organic * bx / col.cell_area(k);
            fout = w * pool(k) * col.width(k + 1) / col.cell_area(k);
            f.net_settling(k) = fin - fout;
        } else {
            f.algae(k) += in.algae / col.thickness(k);
            f.organic(k) = in.organic / col.thickness(k);
            f.net_settling(k) = fin;
        }
        f.epiphyton(k) = in.epiphyton;
        update(k);
    }
}

// The pool of the cells KT .. BOTTOM_LAYER(I), I = SEG_UP .. SEG_DOWN, of
// the current branch of waterbody CUR_WB; I is left at SEG_DOWN + 1.
void SEDIMENT_KINETICS(Model& m);

}  // namespace zv
