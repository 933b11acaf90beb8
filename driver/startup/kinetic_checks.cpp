/*
 * Tests each group of coefficients in turn and ends the start-up at the first one that would give
 * the rate formulas a division by zero or a non-finite result. Single values are compared
 * directly; temperature coefficients go through check_limb, which has non_finite_at evaluate the
 * real limb functions at sample temperatures. The model is only read, and its option switches must
 * be formed beforehand, because they decide which checks apply.
 */
#include "driver/startup/kinetic_checks.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "driver/core/message_text.h"
#include "driver/state/model.h"
#include "kinetics/rate_multipliers.h"

namespace zv {

namespace {

// The coefficients of one limb pair, in record order T1 .. T4, K1 .. K4
// (the waterbody groups have T1, T2, K1, K2 only).
struct LimbCoefficients {
    // The calls of check_limb fill these members by position, so a change of their order would
    // swap coefficients without a compile error.
    double t1 = 0.0, t2 = 0.0, t3 = 0.0, t4 = 0.0;
    double k1 = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0;
    // When false, T3, T4, K3 and K4 are placeholder zeros: the falling limb is neither evaluated
    // nor printed.
    bool falling = false;
};

// Temperatures at which a limb is tried besides its own: the range of
// water, and far beyond it.
constexpr std::array<double, 9> kProbeTemperatures = {-1000.0, -40.0, 0.0, 10.0, 20.0, 30.0, 40.0, 100.0, 1000.0};

// The first probe temperature at which a limb is not finite; NaN when it is
// finite at every one.
double non_finite_at(const LimbCoefficients& c) {
    const auto bad = [&](double t) {
        if (!std::isfinite(rising_limb(t, c.t1, c.t2, c.k1, c.k2))) return true;
        return c.falling && !std::isfinite(falling_limb(t, c.t3, c.t4, c.k3, c.k4));
    };
    // The order of the trials decides only which temperature is returned; check_limb looks at
    // nothing but whether it is NaN.
    for (double t : {c.t1, c.t2, c.t3, c.t4})
        if (bad(t)) return t;
    for (double t : kProbeTemperatures)
        if (bad(t)) return t;
    return std::nan("");
}

void check_limb(const LimbCoefficients& c, std::string_view record, std::string_view what, std::int32_t n) {
    const double t = non_finite_at(c);
    // A NaN from non_finite_at has two meanings: no bad temperature was found, or the bad one was
    // itself NaN, as when T1 is not a number. The sum separates them, since one NaN term makes it
    // NaN.
    if (std::isnan(t) && !std::isnan(c.t1 + c.t2 + c.t3 + c.t4 + c.k1 + c.k2 + c.k3 + c.k4)) return;
    Message msg = control_item(record, what, n);
    msg << "the temperature rate multiplier is not a finite number (T1 " << c.t1 << ", T2 " << c.t2;
    if (c.falling) msg << ", T3 " << c.t3 << ", T4 " << c.t4;
    msg << ", K1 " << c.k1 << ", K2 " << c.k2;
    if (c.falling) msg << ", K3 " << c.k3 << ", K4 " << c.k4;
    msg << ")";
    msg.stop();
}

}  // namespace

void refuse_unusable_kinetic_coefficients(const Model& m) {
    if (!m.opt.CONSTITUENTS_ON) return;
    const KineticCoefficients& c = m.kin;
    const Dimensions& d = m.dim;

    for (std::int32_t j = 1; j <= d.NALGAE; ++j) {
        if (c.ALG_LIGHT_SAT(j) == 0.0)
            (control_item("R138", "algal group", j) << "the saturating light is 0").stop();
        if (m.opt.DERIVED_ON && c.ALG_CHLA_RATIO(j) == 0.0)
            (control_item("R140", "algal group", j) << "the algae to chlorophyll a ratio is 0").stop();
        check_limb({c.ALG_T1(j), c.ALG_T2(j), c.ALG_T3(j), c.ALG_T4(j), c.ALG_K1(j), c.ALG_K2(j), c.ALG_K3(j),
                    c.ALG_K4(j), true},
                   "R139", "algal group", j);
    }
    for (std::int32_t e = 1; e <= d.NEPIPHYTON; ++e) {
        // A saturating light of 0 is accepted for a group that is off in every waterbody, but its
        // temperature coefficients are checked all the same.
        bool runs = false;
        for (std::int32_t w = 1; w <= d.NWBODY; ++w) runs = runs || m.opt.EPIPHYTON_ON(w, e);
        if (runs && c.EPI_LIGHT_SAT(e) == 0.0)
            (control_item("R148", "epiphyton group", e) << "the saturating light is 0").stop();
        check_limb({c.EPI_T1(e), c.EPI_T2(e), c.EPI_T3(e), c.EPI_T4(e), c.EPI_K1(e), c.EPI_K2(e), c.EPI_K3(e),
                    c.EPI_K4(e), true},
                   "R149", "epiphyton group", e);
    }
    // The negated comparison also refuses NaN, for which >= is false; a plain test for < 0 would
    // let it pass.
    for (std::int32_t j = 1; j <= d.NGENERIC; ++j)
        if (!(c.GEN_THETA(j) >= 0.0))
            (control_item("R136", "generic constituent", j)
             << "the temperature coefficient CR136_1 is " << c.GEN_THETA(j)
             << "; expected 0 (no temperature factor) or more, the base of theta^(T - 20)")
                .stop();
    // Unlike above, 0 is refused: at T = 10 the factor would be 0^(-10), which is infinite.
    for (std::int32_t j = 1; j <= d.NCBOD; ++j)
        if (!(c.CBOD_THETA(j) > 0.0))
            (control_item("R155", "CBOD group", j) << "the temperature coefficient CR155_2 is " << c.CBOD_THETA(j)
                                                  << "; expected above 0, the base of theta^(T - 20)")
                .stop();
    for (std::int32_t w = 1; w <= d.NWBODY; ++w) {
        check_limb({c.OM_T1(w), c.OM_T2(w), 0.0, 0.0, c.OM_K1(w), c.OM_K2(w), 0.0, 0.0, false}, "R154", "waterbody", w);
        check_limb({c.NH4_T1(w), c.NH4_T2(w), 0.0, 0.0, c.NH4_K1(w), c.NH4_K2(w), 0.0, 0.0, false}, "R159", "waterbody",
                   w);
        check_limb({c.NO3_T1(w), c.NO3_T2(w), 0.0, 0.0, c.NO3_K1(w), c.NO3_K2(w), 0.0, 0.0, false}, "R161", "waterbody",
                   w);
        check_limb({c.SED_T1(w), c.SED_T2(w), 0.0, 0.0, c.SED_K1(w), c.SED_K2(w), 0.0, 0.0, false}, "R170", "waterbody",
                   w);
        // The limbs above are checked in every waterbody, the decay rate only where the sediment
        // compartment is on.
        if (m.opt.SEDIMENT_ON(w) && c.SED_DECAY(w) == 0.0)
            (control_item("R169", "waterbody", w) << "the sediment decay rate is 0 with the sediment compartment on")
                .stop();
    }
}

}  // namespace zv
