// Heat-exchange coefficients that the step cannot work with, refused at
// start-up with a message naming the control record and the waterbody:
//   - a wind height (R013, CR013_9) at or below the roughness height of
//     0.003 m in a waterbody with surface heat exchange or evaporation: the
//     wind at 2 m is scaled by the log of the height over the roughness,
//     which is then 0, negative or not a number.
#pragma once

namespace zv {

struct Model;

void refuse_unusable_heat_coefficients(const Model& m);

}  // namespace zv
