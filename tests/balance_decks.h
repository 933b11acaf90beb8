// Decks of the balance tests, a run of the model in this process (so that a
// test can read the accounts with every digit at the end), and a reader of
// the balance blocks of the snapshot file.
//
// The decks are the hydrodynamic decks of hydro_decks.h with the energy
// balance switched on (the volume balance is on in every deck). Constituents
// stay off in all of them: they are not transported yet, so the snapshot has
// no mass block (the mass balance switch needs constituents).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hydro_decks.h"
#include "temp_dir.h"

namespace zv {
struct Model;
}

namespace zv::test {

// A flow-through basin: 20 segments of 1 km x 50 m, 10 layers of 1 m, the
// surface 0.18 m below the top of layer 2, water at 10 C. A branch inflow of
// `inflow` at 10 C upstream, one outlet structure drawing `outflow` from the
// whole column at the downstream end, and, when `tributary` is above 0, a
// tributary of that flow at `tributary_temperature` into segment 5 with a
// lateral withdrawal of `withdrawal` from segment 15. Snapshots every
// `run.snapshot_interval` days (a quarter of a day).
struct FlowThroughPlan {
    double inflow = 1.0;    // m3/s
    double outflow = 0.8;   // m3/s
    double tributary = 0.0; // m3/s
    double tributary_temperature = 20.0;
    double withdrawal = 0.0;  // m3/s
    RunSpan run{.days = 1.0, .step_max = 60.0, .vector_interval = 0.0, .snapshot_interval = 0.25,
                .energy_balance = true};
};
HydroDeck write_flow_through_deck(const std::filesystem::path& dir, const FlowThroughPlan& plan);

// A closed basin, 20 x 10 cells as above unless `shape` says otherwise, no
// inflow and no outlet, its water at
// `temperature`, with surface heat exchange on under the calm weather of
// the deck (air at 10 C, dew point 5 C, no short-wave).
struct ClosedBasinPlan {
    BasinShape shape;
    double temperature = 10.0;
    bool heat_exchange = true;
    RunSpan run{.days = 1.0, .step_max = 60.0, .vector_interval = 0.0, .snapshot_interval = 0.25,
                .energy_balance = true};
};
HydroDeck write_closed_basin_deck(const std::filesystem::path& dir, const ClosedBasinPlan& plan);

// Start-up, time loop and run end on the deck in dir, in this process and
// with dir as the working directory. Returns the model as the run left it;
// a fatal condition throws (its message says why).
std::unique_ptr<Model> run_in_process(const TempDir& dir);

// The four values of a volume or energy record: spatial and temporal
// change (or energy), error and percent error, as printed.
struct BalanceLines {
    double spatial = 0.0, temporal = 0.0, error = 0.0, percent = 0.0;
    std::vector<std::string> text;  // the four lines
};

// The balance blocks of one dated snapshot.
struct SnapshotBalances {
    std::string julian_date;  // the "[JDAY]" line
    std::string timestep;     // the "[DLT]" line
    bool has_volume = false, has_energy = false, has_mass = false;
    BalanceLines volume;                   // the waterbody
    std::vector<BalanceLines> branch_volume;
    BalanceLines energy;                   // the waterbody
    std::vector<BalanceLines> branch_energy;
    std::vector<std::string> mass;         // the lines of the mass block after its title
};

// Every dated snapshot of a snapshot file, in order.
std::vector<SnapshotBalances> read_snapshot_balances(const std::filesystem::path& file);

}  // namespace zv::test
