// Water-quality decks for the tests of the constituent pass, and a runner
// that steps such a deck in the test's own process and measures, around
// each constituent pass, the mass of every constituent and the loads that
// entered and left the branches.
//
// The decks are the prismatic basins of hydro_decks.h with a DeckQuality:
// a still closed basin (write_still_water_deck) or basins with inflows and
// outlets (write_flow_deck). The runner goes through the stages of a time
// step as the time loop does; its measurements come from the concentrations
// and the geometry alone, not from the sources the pass collected:
//   mass(c)  = sum over the active cells of the concentration x volume, with
//              CONC_B and the volumes at the start of the step before the
//              pass and CONC_A and those at its end after it;
//   in(c)    = every inflow (branch inflows, tributaries, distributed
//              tributaries, precipitation) x the inflow concentration given
//              in the deck, times DLT (not the inflow of a branch fed by the
//              one before it across a chain link: that water stays in the
//              waterbody);
//   out(c)   = the outflow of each layer of the branch's last segment QOUT
//              x the concentration of the water that leaves through it, the
//              boundary cell's, each withdrawal from a cell x the cell's
//              concentration, and the flow of each layer through an
//              external downstream head x the concentration of the cell it
//              leaves, times DLT.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "driver/state/model.h"
#include "hydro_decks.h"

namespace zv::test {

// The small basin of the quality decks: 6 segments of 500 m, 20 m wide, 4
// layers of 1 m.
inline BasinShape small_quality_basin() {
    BasinShape s;
    s.segments = 6;
    s.layers = 4;
    s.segment_length = 500.0;
    s.width = 20.0;
    return s;
}

// Constituent indices for the group counts of a quality plan.
ConstituentIndex quality_index(const DeckQuality& q);

// Starts the model on the deck in dir (its working directory for the call).
std::unique_ptr<Model> start_quality_model(const std::filesystem::path& dir);

struct PassMeasure {
    double dlt = 0.0;
    double jday = 0.0;           // at the end of the step
    std::vector<double> before;  // mass of each constituent (index 1 .. NCONSTITUENT at [index])
    std::vector<double> after;
    std::vector<double> in;
    std::vector<double> out;
};

// One time step of the model (the inputs of the step read first), from the
// deck's dir; the measures of its constituent pass. in_concentration[c] is
// the inflow concentration of constituent c the deck gives (0 if none).
PassMeasure quality_step(Model& m, const std::filesystem::path& dir, const std::vector<double>& in_concentration);

// The mass of constituent c in the active cells of every branch: field
// times volume, the surface cell's volume from surface_area x length.
double constituent_mass(const Model& m, const View<const double, 3>& field, std::int32_t c,
                        const View<const double, 1>& surface_area);

}  // namespace zv::test
