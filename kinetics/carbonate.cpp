#include "kinetics/carbonate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "driver/state/model.h"

namespace zv {

namespace {

constexpr double kKelvin = 273.15;
constexpr double kMolPerGramCarbon = 8.333333333333333e-05;  // g/m^3 as C to mol/l
constexpr double kEqPerGramCaCO3 = 2e-05;                     // g/m^3 as CaCO3 to eq/l
constexpr double kStartLogH = -14.0;                          // pH 14
constexpr double kStartBelowPrevious = 2.1;                   // pH units
constexpr std::array<double, 3> kSteps{1.0, 0.1, 0.01};
constexpr int kStepsPerPass = 12;

}  // namespace

double fresh_water_ionic_strength(double tds) { return tds * 2.5e-05; }

double salt_water_ionic_strength(double salinity) {
    return 0.00147 + 0.019885 * salinity + 0.00038 * salinity * salinity;
}

CarbonateConstants carbonate_constants(double t, double ionic_strength) {
    // A negative dissolved-solids value (a transport undershoot) would give a
    // negative ionic strength and the square root of it: held at 0.
    const double is = std::max(ionic_strength, 0.0);
    const double s = std::sqrt(is);
    const double log_g1 = -0.5085 * s / (1.0 + 1.3124 * s) + 0.004745694 + 0.04160762 * is -
                          0.009284843 * is * is;
    const double log_g2 = -2.034 * s / (1.0 + 1.4765 * s) + 0.01205665 + 0.09715745 * is -
                          0.02067746 * is * is;
    const double log_g0 = 0.0755 * is;
    const double g1 = std::pow(10.0, log_g1);
    const double g2 = std::pow(10.0, log_g2);
    const double g0 = std::pow(10.0, log_g0);

    const double tk = t + kKelvin;
    const double kw = std::pow(10.0, 35.3944 - 5242.39 / tk - 0.00835 * tk - 11.8261 * std::log10(tk));
    const double k1 = std::pow(10.0, 14.8435 - 3404.71 / tk - 0.032786 * tk);
    const double k2 = std::pow(10.0, 6.498 - 2902.39 / tk - 0.02379 * tk);

    CarbonateConstants c;
    c.kw = kw / g1;
    c.k1 = k1 * g0 / g1;
    c.k2 = k2 * g1 / g2;
    c.g1 = g1;
    return c;
}

double charge_balance(double h, double tm, double ae, const CarbonateConstants& c) {
    return tm * c.k1 * (h + 2.0 * c.k2) / (h * h + c.k1 * h + c.k1 * c.k2) + c.kw / h - ae - h / c.g1;
}

namespace {

// The sign of the charge balance at x = log10 of the hydrogen-ion activity,
// as charge_balance(10^x) > 0 gives it, from an estimate h of 10^x that
// the scan carries along by multiplying with 10^step.
//
// The estimate's balance is formed times h D (D = h^2 + K1 h + K1 K2 > 0),
// which keeps its sign and needs no division:
//   B h D = tm K1 (h + 2 K2) h + Kw D - ae h D - h^2 D / g1.
// Why it gives the sign of the balance at pow(10, x): each of the four
// terms changes by at most four times the relative change of h (their
// logarithmic derivatives in h lie in [1, 2], [0, 2], [1, 3] and [2, 4]),
// and each is rounded to within a dozen units in the last place of the sum
// S of their magnitudes (so is the balance at pow(10, x), whose terms times
// h D are these). The estimate starts from pow at the start point and takes 40
// rounded steps at most, over which it differs from pow(10, x) by below 1e-12
// relatively (the scan's own rounding of x included: |x| < 44 wherever h
// can reach [1e-30, 1e10]), so where h lies in that range the two balances
// differ by less than 5e-12 S. Where the estimate's balance exceeds
// kSureMargin S in magnitude, they have the same sign; anywhere else (near
// the root, out of that range, non-finite values) the balance is evaluated
// at pow(10, x) itself. The pH found is therefore the one the scan with
// pow(10, x) at every point finds, bit for bit.
constexpr double kSureMargin = 1e-9;
constexpr double kSureLowest = 1e-30;
constexpr double kSureHighest = 1e10;

struct BalanceTerms {
    double tm_k1 = 0.0, two_k2 = 0.0, k1_k2 = 0.0, inverse_g1 = 0.0;
    BalanceTerms(double tm, const CarbonateConstants& c)
        : tm_k1(tm * c.k1), two_k2(2.0 * c.k2), k1_k2(c.k1 * c.k2), inverse_g1(1.0 / c.g1) {}
};

bool balance_positive(double x, double h, double tm, double ae, const CarbonateConstants& c,
                      const BalanceTerms& t) {
    if (h >= kSureLowest && h <= kSureHighest) {
        const double d = h * h + c.k1 * h + t.k1_k2;
        const double hd = h * d;
        const double carbonate = t.tm_k1 * (h + t.two_k2) * h;
        const double hydroxide = c.kw * d;
        const double alkalinity = ae * hd;
        const double hydrogen = hd * h * t.inverse_g1;
        const double balance = carbonate + hydroxide - alkalinity - hydrogen;
        const double size = std::abs(carbonate) + hydroxide + std::abs(alkalinity) + hydrogen;
        if (std::abs(balance) > kSureMargin * size && std::isfinite(size)) return balance > 0.0;
    }
    return charge_balance(std::pow(10.0, x), tm, ae, c) > 0.0;
}

// pow(10, x) remembered for the values of x last asked for, in a table
// indexed by a hash of the bits of x: the scan's start points and the pH
// values found repeat from cell to cell and from step to step (the pH moves
// on a grid of 0.01), and a value found in the table is the one pow gave
// for the same x, bit for bit.
class PowerOfTen {
public:
    double operator()(double x) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
        Entry& e = entries_[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits))];
        if (e.bits != bits) e = {bits, std::pow(10.0, x)};
        return e.value;
    }

private:
    static constexpr int kBits = 9;
    struct Entry {
        std::uint64_t bits = 0;  // +0.0, whose power is 1
        double value = 1.0;
    };
    std::array<Entry, std::size_t{1} << kBits> entries_{};
};

double power_of_ten(double x) {
    thread_local PowerOfTen table;
    return table(x);
}

// 10^step for the steps of the scan.
constexpr std::array<double, 3> kStepRatios{10.0, 1.2589254117941673, 1.0232929922807541};

}  // namespace

PhSearch solve_ph(double tm, double ae, const CarbonateConstants& c, double previous_ph) {
    PhSearch result;
    double x = kStartLogH;
    double h = 0.0;  // estimate of 10^x
    const BalanceTerms terms(tm, c);
    const auto positive_at = [&](double at, double h_at) {
        ++result.evaluations;
        return balance_positive(at, h_at, tm, ae, c, terms);
    };

    if (previous_ph > 0.0) {
        x = -previous_ph - kStartBelowPrevious;
        h = power_of_ten(x);
        // The scan only moves towards lower pH: a root above the start
        // point would be missed, so the scan then starts at pH 14.
        if (!positive_at(x, h)) x = kStartLogH;
    }
    if (x == kStartLogH) h = power_of_ten(x);
    for (std::size_t n = 0; n < kSteps.size(); ++n) {
        const double step = kSteps[n], ratio = kStepRatios[n];
        for (int j = 0; j < kStepsPerPass; ++j) {
            x += step;
            h *= ratio;
            if (!positive_at(x, h)) break;
        }
        x -= step;
        h /= ratio;
    }
    result.ph = -x;
    return result;
}

CarbonateSpecies carbonate_species(double tic, double h, const CarbonateConstants& c) {
    CarbonateSpecies sp;
    sp.co2 = tic / (1.0 + c.k1 / h + c.k1 * c.k2 / (h * h));
    sp.hco3 = tic / (1.0 + h / c.k1 + c.k2 / h);
    sp.co3 = tic / (1.0 + h / c.k2 + h * h / (c.k1 * c.k2));
    return sp;
}

void PH_CARBONATE_SPECIES(Model& m) {
    RunControl& r = m.run;
    Constituents& con = m.con;
    const std::int32_t wb = r.CUR_WB;
    const bool fresh = m.opt.FRESH_WATER(wb);
    const bool salt = m.opt.SALT_WATER(wb);
    double& ionic_strength = m.kinetics.IONIC_STRENGTH;
    // Water that is neither fresh nor salt (dissolved solids not carried)
    // has no measure of its ions: it is taken as without them, ionic
    // strength 0, in every cell, whatever another waterbody left.
    if (!fresh && !salt) ionic_strength = 0.0;

    for (r.I = r.SEG_UP; r.I <= r.SEG_DOWN; ++r.I) {
        const std::int32_t i = r.I;
        for (std::int32_t k = r.KT; k <= m.grid.BOTTOM_LAYER(i); ++k) {
            const double tic = con.TIC(k, i);
            const double tm = tic * kMolPerGramCarbon;
            const double ae = con.ALK(k, i) * kEqPerGramCaCO3;
            if (fresh) ionic_strength = fresh_water_ionic_strength(con.TDS(k, i));
            if (salt) ionic_strength = salt_water_ionic_strength(con.TDS(k, i));
            const CarbonateConstants c = carbonate_constants(m.heat.T2(k, i), ionic_strength);

            const double ph = solve_ph(tm, ae, c, con.PH(k, i)).ph;
            const double h = power_of_ten(-ph);
            const CarbonateSpecies sp = carbonate_species(tic, h, c);
            con.PH(k, i) = ph;
            con.CO2(k, i) = sp.co2;
            con.HCO3(k, i) = sp.hco3;
            con.CO3(k, i) = sp.co3;
        }
    }
}

double surface_co2_exchange_rate(double t, double pressure_factor, double co2, double reaeration,
                                 double width, double surface_area) {
    return (0.286 * std::exp(-0.0314 * pressure_factor * t) - co2) * reaeration * width * 0.923 /
           surface_area;
}

}  // namespace zv
