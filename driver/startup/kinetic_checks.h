// Kinetic coefficients that the kinetics cannot work with, refused at
// start-up (when constituents are on) with a message naming the control
// record and the waterbody or group:
//   - a saturating light of 0 of an algal group (R138) or of an epiphyton
//     group that runs in some waterbody (R148): the light is measured in
//     units of it;
//   - an algae to chlorophyll a ratio of 0 (R140) while the derived
//     constituents are computed: chlorophyll a divides each group by it;
//   - temperature coefficients (R139, R149, R154, R159, R161, R170) whose
//     rate multiplier is not a finite number at some temperature, which with
//     the limbs' own treatment of degenerate coefficients leaves only
//     coefficients that are not numbers;
//   - a sediment decay rate of 0 in a waterbody whose sediment compartment
//     is on (R169): the organic matter settling onto the bed is weighted by
//     the decay rates relative to it;
//   - a temperature coefficient theta of a generic constituent below 0
//     (R136; 0 means none) or of a CBOD group of 0 or below (R155): the
//     rates carry theta^(T - 20), not a number for a negative theta.
#pragma once

namespace zv {

struct Model;

void refuse_unusable_kinetic_coefficients(const Model& m);

}  // namespace zv
