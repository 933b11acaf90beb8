/*
 * Prepares the constituent kinetics at start-up in two independent steps: one copies the fixed
 * flux labels into the model, the other converts the rates given per day to per second. The
 * conversion overwrites the control-file values in place, so code that needs the per-day numbers
 * has to run before it. Most rates take the same constant factor over their whole array; the
 * sediment oxygen demand also takes a factor of its waterbody, which is why that part walks the
 * branch and segment ranges of the grid.
 */
#include "driver/startup/kinetic_flux_names.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/fatal.h"
#include "driver/core/message_text.h"
#include "driver/startup/branch_connections.h"
#include "driver/state/model.h"

namespace zv {

namespace {

// Flux labels in flux order; the inner spacing is part of each text.
constexpr std::array<std::string_view, NKFLUX> kFluxLabels = {
    "TISS settling in - source, kg/day",
    "TISS settling out - sink, kg/day",
    "PO4 algal respiration - source, kg/day",
    "PO4 algal growth - sink, kg/day",
    "PO4 algal net- source/sink, kg/day",
    "PO4 epiphyton respiration - source, kg/day",
    "PO4 epiphyton growth - sink, kg/day",
    "PO4 epiphyton net- source/sink, kg/day",
    "PO4 POM decay - source, kg/day",
    "PO4 DOM decay - source, kg/day",
    "PO4 OM decay - source, kg/day",
    "PO4 sediment decay - source, kg/day",
    "PO4 SOD release - source, kg/day",
    "PO4 net settling  - source/sink, kg/day",
    "NH4 nitrification - sink, kg/day",
    "NH4 algal respiration - source, kg/day",
    "NH4 algal growth - sink, kg/day",
    "NH4 algal net - source/sink, kg/day",
    "NH4 epiphyton respiration - source, kg/day",
    "NH4 epiphyton growth - sink, kg/day",
    "NH4 epiphyton net - source/sink, kg/day",
    "NH4 POM decay - source, kg/day",
    "NH4 DOM decay  - source, kg/day",
    "NH4 OM decay - source, kg/day",
    "NH4 sediment decay - source, kg/day",
    "NH4 SOD release - source, kg/day",
    "NO3 denitrification - sink, kg/day",
    "NO3 algal growth - sink, kg/day",
    "NO3 epiphyton growth - sink, kg/day",
    "NO3 sediment uptake - sink, kg/day",
    "DSi algal growth - sink, kg/day",
    "DSi epiphyton growth - sink, kg/day",
    "DSi PBSi decay - source, kg/day",
    "DSi sediment decay - source, kg/day",
    "DSi SOD release  - source, kg/day",
    "DSi net settling - source/sink, kg/day",
    "PBSi algal mortality  - source, kg/day",
    "PBSi net settling - source/sink, kg/day",
    "PBSi decay - sink, kg/day",
    "Fe net settling - source/sink, kg/day",
    "Fe sediment release - source, kg/day",
    "LDOM decay - sink, kg/day",
    "LDOM decay to RDOM - sink, kg/day",
    "RDOM decay - sink, kg/day",
    "LDOM algal mortality - source, kg/day",
    "LDOM epiphyton mortality - source, kg/day",
    "LPOM decay - sink, kg/day",
    "LPOM decay to RPOM - sink, kg/day",
    "RPOM decay - sink, kg/day",
    "LPOM algal production - source, kg/day",
    "LPOM epiphyton production - source, kg/day",
    "LPOM net settling - source/sink, kg/day",
    "RPOM net settling - source/sink, kg/day",
    "CBOD decay - sink, kg/day",
    "DO algal production  - source, kg/day",
    "DO epiphyton production  - source, kg/day",
    "DO algal respiration - sink, kg/day",
    "DO epiphyton respiration - sink, kg/day",
    "DO POM decay - sink, kg/day",
    "DO DOM decay - sink, kg/day",
    "DO OM decay - sink, kg/day",
    "DO nitrification - sink, kg/day",
    "DO CBOD uptake - sink, kg/day",
    "DO rearation - source, kg/day",
    "DO sediment uptake - sink, kg/day",
    "DO SOD uptake - sink, kg/day",
    "TIC algal uptake - sink, kg/day",
    "TIC epiphyton uptake - sink, kg/day",
    "Sediment decay - sink, kg/day",
    "Sediment algal settling - sink, kg/day",
    "Sediment LPOM settling - source,kg/day",
    "Sediment net settling - source/sink, kg/day",
    "SOD decay - sink, kg/day",
};


// Multiplies every element in place, including those of groups that are switched off. Nothing
// records that an array has been converted, so a second call would apply the factor again.
void scale(Array<double, 1>& a) {
    for (double& x : a) x *= PER_DAY_TO_PER_SECOND;
}

}  // namespace

// The model's flux numbers start at 1 and the table at 0: flux 1 takes element 0, "TISS settling
// in". A label's place in the table is therefore its flux number, and a new label must go where
// its flux stands. A surplus label fails to compile, but one too few leaves the last name empty.
void kinetic_flux_names(Model& m) {
    for (std::int32_t j = 1; j <= NKFLUX; ++j)
        m.con.KFLUX_NAME(j).assign(kFluxLabels[static_cast<std::size_t>(j - 1)]);
}

void per_second_rates(Model& m) {
    // The switch is set by form_initial_condition_switches, which must have run before. With
    // constituents off, all rates keep their per-day values.
    if (!m.opt.CONSTITUENTS_ON) return;
    KineticCoefficients& k = m.kin;

    // Algal groups (R138)
    scale(k.ALG_MAX_EXCR);
    scale(k.ALG_MAX_MORT);
    scale(k.ALG_MAX_RESP);
    scale(k.ALG_MAX_GROWTH);
    scale(k.ALG_SETTLING_VELOCITY);
    // Epiphyton groups (R147)
    scale(k.EPI_MAX_EXCR);
    scale(k.EPI_MAX_MORT);
    scale(k.EPI_MAX_RESP);
    scale(k.EPI_MAX_GROWTH);
    scale(k.EPI_BURIAL);
    // Generic constituents (R136) and suspended solids (R137)
    scale(k.GEN_SETTLING);
    scale(k.GEN_ZERO_DECAY);
    scale(k.GEN_DECAY);
    scale(k.SS_SETTLING);
    // Per waterbody (R151, R152, R158, R160, R162, R163, R169)
    scale(k.FE_SETTLING);
    scale(k.PBSI_SETTLING);
    scale(k.POM_SETTLING);
    // Sediment and organic matter decay rates take the same factor, so the ratios between them
    // stay as given; leaving one out would shift them.
    scale(k.SED_DECAY);
    scale(k.NH4_DECAY);
    scale(k.NO3_DECAY);
    scale(k.NO3_SED_UPTAKE);
    scale(k.PBSI_DECAY);
    scale(k.LDOM_TO_RDOM);
    scale(k.LPOM_TO_RPOM);
    scale(k.LDOM_DECAY);
    scale(k.LPOM_DECAY);
    scale(k.RDOM_DECAY);
    scale(k.RPOM_DECAY);
    // CBOD groups (R155)
    scale(k.CBOD_DECAY);

    // SOD per segment (R171), by the factor of its waterbody (R169).
    check_waterbody_ranges(m);
    const Grid& g = m.grid;
    for (std::int32_t w = 1; w <= m.dim.NWBODY; ++w) {
        const std::int32_t jb_first = g.WB_FIRST_BRANCH(w), jb_last = g.WB_LAST_BRANCH(w);
        // A first branch above the last marks a waterbody without branches. It has no segments to
        // scale, and its branch numbers must not be used as indices below.
        if (jb_first > jb_last) continue;
        // The range is widened by one segment at each end: branches covering segments 2 to 30 give
        // 1 to 31.
        const std::int32_t i_first = g.BR_FIRST_SEG(jb_first) - 1;
        const std::int32_t i_last = g.BR_LAST_SEG(jb_last) + 1;
        // Checked after the widening, because these are the indices used on SOD: a first segment
        // of 1 would give 0 and is refused here, before any element of this waterbody is changed.
        if (i_first < 1 || i_last > m.dim.NSEGMENT) {
            fatal(cat("control file zv_con.npt, R007 and R008, waterbody ", w,
                      ": its segments run from ", i_first, " to ", i_last,
                      "; expected segments between 1 and NSEGMENT = ", m.dim.NSEGMENT));
        }
        // The product is stored back into SOD, so the widened ranges of two waterbodies must not
        // share a segment, or it would be scaled twice. Segments outside every range keep the
        // value they were read with.
        for (std::int32_t i = i_first; i <= i_last; ++i)
            k.SOD(i) = k.SOD(i) * k.CR169_5(w) * PER_DAY_TO_PER_SECOND;
    }
}

}  // namespace zv
