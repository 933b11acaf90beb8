/*
 * Stops the run at the first waterbody whose wind height gives no positive wind profile logarithm,
 * checking only those that use the wind.
 */
#include "driver/startup/heat_checks.h"

#include <cstdint>

#include "driver/core/message_text.h"
#include "driver/state/model.h"
#include "heat_transport/surface_heat_terms.h"

namespace zv {

void refuse_unusable_heat_coefficients(const Model& m) {
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w) {
        // Evaporation needs the wind even where heat exchange is off.
        const bool wind_read = !m.opt.HEAT_EXCHANGE_OFF(w) || m.opt.EVAPORATION_ON(w);
        const double height = m.heat.WIND_HEIGHT(w);
        // The negated comparison refuses NaN as well as zero and negative values.
        if (wind_read && !(wind_profile_log(height) > 0.0))
            (control_item("R013", "waterbody", w)
             << "the wind height CR013_9 must exceed the roughness height of 0.003 m, found " << height)
                .stop();
    }
}

}  // namespace zv
