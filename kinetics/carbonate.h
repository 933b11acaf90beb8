// The carbonate system of a cell: pH from inorganic carbon, alkalinity and
// temperature, and the carbon dioxide, bicarbonate and carbonate that go
// with it; the carbon dioxide exchange through the water surface.
#pragma once

namespace zv {

struct Model;

// Apparent (activity-corrected) equilibrium constants of water and of the
// two dissociation steps of carbonic acid, for one temperature and ionic
// strength.
struct CarbonateConstants {
    double kw = 0.0;  // KW / g1
    double k1 = 0.0;  // K1 g0 / g1
    double k2 = 0.0;  // K2 g1 / g2
    double g1 = 1.0;  // activity coefficient of a monovalent ion
};

CarbonateConstants carbonate_constants(double t, double ionic_strength);

// Ionic strength of fresh water from its dissolved solids (g/m^3) and of salt
// water from its salinity.
double fresh_water_ionic_strength(double tds);
double salt_water_ionic_strength(double salinity);

// Charge balance at hydrogen-ion activity h, for carbon tm (mol/l) and
// alkalinity ae (eq/l): carbonate alkalinity + hydroxide - alkalinity -
// hydrogen. It falls as h rises; the pH is where it changes sign.
double charge_balance(double h, double tm, double ae, const CarbonateConstants& c);

struct PhSearch {
    double ph = 0.0;
    int evaluations = 0;  // charge-balance evaluations the search took
};

// pH of the charge balance, to 0.01: the lowest hydrogen-ion activity scanned
// (on a grid of 0.01 in log10) at which the balance is still positive. The
// scan starts 2.1 pH units above previous_ph (at pH 14 when previous_ph is
// not positive, or when the balance is already not positive at the start
// point) and takes at most 37 evaluations. The sign at each point is that of
// charge_balance(pow(10, x)); pow is called only where the sign is not
// already certain from an estimate of 10^x.
PhSearch solve_ph(double tm, double ae, const CarbonateConstants& c, double previous_ph);

struct CarbonateSpecies {
    double co2 = 0.0;   // in the units of the inorganic carbon given
    double hco3 = 0.0;
    double co3 = 0.0;
};

CarbonateSpecies carbonate_species(double tic, double h, const CarbonateConstants& c);

// PH, CO2, HCO3 and CO3 of the cells KT .. BOTTOM_LAYER(I) of the segments
// SEG_UP .. SEG_DOWN of the current branch of waterbody CUR_WB, from TIC,
// ALK, T2 and TDS, with I as the segment counter. In a waterbody that is
// neither fresh nor salt IONIC_STRENGTH is 0 in every cell.
void PH_CARBONATE_SPECIES(Model& m);

// Kinetic rate (g/m^3/s) of inorganic carbon gained by the surface cell
// from the atmosphere: the carbon dioxide deficit against saturation at the
// temperature t (scaled by the pressure factor inside the exponent) times
// the oxygen reaeration coefficient scaled to carbon dioxide.
double surface_co2_exchange_rate(double t, double pressure_factor, double co2, double reaeration,
                                 double width, double surface_area);

}  // namespace zv
