// The snapshot file of every waterbody whose snapshot switch is on: a
// printable report of the model state at chosen days. Each dated snapshot
// is a series of labelled blocks (time and step statistics, meteorology,
// inflows, outflows, withdrawals, inflow concentrations, surface terms,
// head boundaries, the three balances, geometry) followed by the paged
// listings of output_pages/snapshot_pages.h, between printer control
// records when the printer option asks for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/core/array.h"
#include "driver/core/record_layout.h"

namespace zv {

struct Model;

// Start-up, with the other output files: checks the snapshot segment lists
// and the cell layouts of the quantities the snapshots print, then opens
// the file of every waterbody with SNAPSHOT_ON. A fresh run creates the
// file (an earlier one is written over) and writes the opening printer
// record; a continued run appends to the file, creating it if it is
// missing, and writes nothing.
void open_snapshot_files(FileUnits& units, const Model& m);

// The snapshot's step of the per-waterbody output pass, first in the pass,
// after the time advance of every accepted step, with CUR_WB set: CUR_BR
// becomes the waterbody's first branch, the snapshot lists are formed
// (they hold for the rest of the pass), and when the snapshot is switched
// on and due the dated snapshot is written.
void snapshot_output_step(Model& m);

// The dated snapshot of waterbody CUR_WB, every record in order, the pages
// included. The per-step output pass calls it when the snapshot is due.
void write_dated_snapshot(Model& m);

// The printer control texts, with '^' standing for the escape character.
namespace printer {
inline constexpr std::string_view kOpenII = "^E^(s16.66H^(10U^&a8L^&l7E";
inline constexpr std::string_view kOpenIII = "^E^&l6.0C^(s0p16.67h8.5v0s0b0T^(10U^&a8L^&l7E";
inline constexpr std::string_view kOpenIV = "^E^&l6.0c7E^(s0p16.67h8.5v0s0b0T^(10U^&a8L";
inline constexpr std::string_view kPagesII = "^&l1o4.8C^&a8L";
inline constexpr std::string_view kPagesIIIandIV = "^&l1o4e4.8C^&a8L";
inline constexpr std::string_view kAfterIIIFirst = "^E^&l6.0C^(s0p16.67h8.5v0";
inline constexpr std::string_view kAfterIIISecond = "s0b0T^(10U^&a8L^&l7E";
static_assert(kOpenII.size() == 26 && kOpenIII.size() == 45 && kOpenIV.size() == 42);
static_assert(kPagesII.size() == 14 && kPagesIIIandIV.size() == 16);
static_assert(kAfterIIIFirst.size() == 25 && kAfterIIISecond.size() == 20);

// A printer text with its escape characters in place; no allocation.
class ControlText {
public:
    ControlText(std::string_view pattern, char esc);
    std::string_view view() const { return {c_, n_}; }

private:
    char c_[48];
    std::size_t n_ = 0;
};
}  // namespace printer

namespace snapshot {

// A list of items built into SNAPSHOT_ITEMS, the model's work list. Every
// list starts at the head of that array, so one list is filled and written
// before the next is made.
class ItemList {
public:
    explicit ItemList(Model& m);
    void add(const io::Item& it);
    io::Items items() const { return {buf_.data(), n_}; }

private:
    View<io::Item, 1> buf_;
    std::size_t n_ = 0;
};

}  // namespace snapshot

}  // namespace zv
