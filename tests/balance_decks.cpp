/*
 * Turns small test plans into input decks, runs the model on a deck inside the test process, and
 * parses the balance blocks of a snapshot file. The deck functions fill a FlowPlan and leave the
 * writing to write_flow_deck. The reader goes through the file once with a line cursor: a banner
 * line opens a new snapshot, and the titles after it fill that latest entry. A block that ends
 * early or has an unexpected line throws, so a changed layout shows up as an error.
 */
#include "balance_decks.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "driver/run.h"
#include "driver/state/model.h"
#include "input_file_writers.h"

namespace zv::test {

namespace {

namespace fs = std::filesystem;

constexpr int kTributarySegment = 5;
constexpr int kWithdrawalSegment = 15;

// A line shorter than head compares unequal, so short and empty lines need no check of their own.
bool starts_with(const std::string& line, const std::string& head) { return line.compare(0, head.size(), head) == 0; }

// The number after the last '=' of a balance line.
double value_of(const std::string& line) {
    // The last '=' counts, so one inside the label does no harm. strtod skips the blanks after it
    // and stops at any text behind the number.
    const std::size_t eq = line.rfind('=');
    if (eq == std::string::npos) throw std::runtime_error("snapshot: no value in \"" + line + "\"");
    const char* first = line.c_str() + eq + 1;
    char* end = nullptr;
    const double v = std::strtod(first, &end);
    // strtod leaves end at first when it converts nothing. Without this test a field of asterisks
    // would read as 0.
    if (end == first) throw std::runtime_error("snapshot: no number in \"" + line + "\"");
    return v;
}

class Lines {
public:
    explicit Lines(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + file.string());
        for (std::string l; std::getline(in, l);) lines_.push_back(l);
    }
    bool done() const { return next_ >= lines_.size(); }
    // The references that peek and take return stay valid as long as the reader lives, because
    // lines_ does not change after the constructor.
    const std::string& peek() const {
        if (done()) throw std::runtime_error("snapshot file ends inside a balance block");
        return lines_[next_];
    }
    const std::string& take() {
        const std::string& l = peek();
        ++next_;
        return l;
    }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

BalanceLines four_values(Lines& in) {
    BalanceLines b;
    // The four lines are told apart by their order alone, so this order must match the printed
    // one.
    for (int n = 0; n < 4; ++n) b.text.push_back(in.take());
    b.spatial = value_of(b.text[0]);
    b.temporal = value_of(b.text[1]);
    b.error = value_of(b.text[2]);
    b.percent = value_of(b.text[3]);
    return b;
}

// The next line starts with head (is empty, for an empty head).
void expect(Lines& in, const std::string& head) {
    const std::string& l = in.take();
    if (head.empty() ? !l.empty() : !starts_with(l, head))
        throw std::runtime_error("snapshot: expected a line \"" + head + "\", found \"" + l + "\"");
}

}  // namespace

HydroDeck write_flow_through_deck(const fs::path& dir, const FlowThroughPlan& plan) {
    FlowPlan p;
    p.surface_depth = 0.18;
    p.run = plan.run;
    p.inflow = {FlowSeries::constant(plan.inflow)};
    OutletStructure outlet;
    outlet.flow = FlowSeries::constant(plan.outflow);
    p.outlets = {{outlet}};
    if (plan.tributary > 0.0) {
        DeckTributary t;
        t.segment = kTributarySegment;
        t.placement = " DENSITY";
        t.flow = plan.tributary;
        t.temperature = plan.tributary_temperature;
        p.sources.tributaries.push_back(t);
    }
    if (plan.withdrawal > 0.0) {
        DeckWithdrawal w;
        w.segment = kWithdrawalSegment;
        // Half the height of the grid above its bottom: 10 layers of 1 m put the withdrawal 5 m
        // up.
        w.elevation = p.shape.bottom_elevation + 0.5 * p.shape.layers * p.shape.layer_thickness;
        w.flow = plan.withdrawal;
        p.sources.withdrawals.push_back(w);
    }
    return write_flow_deck(dir, p);
}

HydroDeck write_closed_basin_deck(const fs::path& dir, const ClosedBasinPlan& plan) {
    FlowPlan p;
    p.shape = plan.shape;
    p.surface_depth = 0.18;
    p.run = plan.run;
    p.temperature = {plan.temperature};
    p.heat_exchange = plan.heat_exchange;
    return write_flow_deck(dir, p);
}

std::unique_ptr<Model> run_in_process(const TempDir& dir) {
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<Model>();
    run(*m);
    return m;
}

std::vector<SnapshotBalances> read_snapshot_balances(const fs::path& file) {
    Lines in(file);
    std::vector<SnapshotBalances> out;
    while (!in.done()) {
        const std::string line = in.take();
        if (starts_with(line, "ORVALEQ-ZV")) {
            out.emplace_back();
        } else if (out.empty()) {
            // Text before the first banner belongs to no snapshot, and out.back() needs an entry
            // to exist.
            continue;
        } else if (starts_with(line, "   Julian date         [JDAY]")) {
            out.back().julian_date = line;
        } else if (starts_with(line, "   Timestep             [DLT]")) {
            out.back().timestep = line;
        } else if (line == "Water Balance") {
            SnapshotBalances& s = out.back();
            s.has_volume = true;
            expect(in, "   Waterbody ");
            s.volume = four_values(in);
            // Peeking leaves the first line that is not a branch in place for the outer loop,
            // which may need it as the next title.
            while (!in.done() && starts_with(in.peek(), "   Branch ")) {
                in.take();
                s.branch_volume.push_back(four_values(in));
            }
        } else if (line == " Energy Balance") {
            SnapshotBalances& s = out.back();
            s.has_energy = true;
            // The energy title has an empty line below it, while the water title is followed
            // directly by its waterbody line.
            expect(in, "");
            expect(in, "   Waterbody ");
            s.energy = four_values(in);
            while (!in.done() && starts_with(in.peek(), "   Branch ")) {
                in.take();
                s.branch_energy.push_back(four_values(in));
            }
        } else if (line == " Mass Balance") {
            SnapshotBalances& s = out.back();
            s.has_mass = true;
            // The mass block is kept as plain text and ends at the next empty line or at the end
            // of the file.
            expect(in, "");
            while (!in.done() && !in.peek().empty()) s.mass.push_back(in.take());
        }
    }
    return out;
}

}  // namespace zv::test
