// The kinetic sources of the four organic-matter pools: labile and
// refractory dissolved (LDOM, RDOM) and particulate (LPOM, RPOM) organic
// matter. KINETIC_RATE_TERMS computes their decay and their labile-to-
// refractory conversion (flux slots 42 to 44 and 47 to 49); these
// operations add what dead and excreting algae and epiphyton give and the
// settling of the particulate pools, and write each pool's CONC_SOURCE
// for the cells KT .. BOTTOM_LAYER(I) of the segments I = SEG_UP ..
// SEG_DOWN of the current branch, leaving I at SEG_DOWN + 1:
//   LDOM  = algal + epiphyton input - decay(42) - conversion(43),
//   RDOM  = conversion(43) - decay(44),
//   LPOM  = settling(52) + algal input(50) - decay(47) - conversion(48),
//   RPOM  = settling(53) + conversion(48) - decay(49).
// A conversion leaves one pool at the rate the other gains it, and the
// algae lost to mortality and excretion arrive in the pools at exactly the
// rate the algae lose them (a share f of the dead to LPOM, the rest and all
// excretion to LDOM), so the organic matter with the plants is conserved
// but for decay and what settles onto the bed. The particulate share of
// dead epiphyton goes to the sediment pool, not to LPOM.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// The dissolved input of a plant group of biomass c: the share (1 - f) of
// its mortality and all of its excretion, ((1 - f) mortality + excretion) c.
double dissolved_plant_input(double pom_fraction, double mortality, double excretion, double c);

// The particulate input of a group: mortality c f.
double particulate_plant_input(double pom_fraction, double mortality, double c);

void LDOM_KINETICS(Model& m);
void RDOM_KINETICS(Model& m);
void LPOM_KINETICS(Model& m);
void RPOM_KINETICS(Model& m);

}  // namespace zv
