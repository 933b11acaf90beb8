/*
 * Builds the fixed-column text of bathymetry files and of a name-and-unit file, then writes it
 * line by line through a file unit. The builders fill plain structs with values computed from
 * their indices, the line functions turn a struct into strings, and one writer puts the strings on
 * disk. Each real passes through one cell function that accepts a text only if it reads back to
 * the same number. For a deck, names, segment ranges and bottom elevations come from the deck, and
 * the surface elevation replaces the builder's default before writing.
 */
#include "input_file_writers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "deck_writer.h"
#include "driver/core/file_units.h"
#include "driver/core/record_layout.h"

namespace zv::test {

namespace {

constexpr int kCellWidth = 8;
constexpr std::size_t kValuesPerLine = 10;
constexpr std::size_t kNameWidth = 43;
constexpr int kWriteUnit = 1;

// Text longer than the field is cut at the right, so it cannot push the following columns out of
// place.
std::string padded(std::string_view s, std::size_t width) {
    std::string r(s.substr(0, std::min(s.size(), width)));
    r.resize(width, ' ');
    return r;
}

// The comparison is exact, with no tolerance. The sign bit is checked separately because -0.0 ==
// 0.0 holds, and a NaN is refused because it equals nothing.
bool reads_back(const std::string& cell, double value) {
    double back = 0.0;
    io::read_internal(cell, "(F8.0)", {io::ref(back)});
    return back == value && std::signbit(back) == std::signbit(value);
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
    FileUnits units;
    units.open(kWriteUnit, path, OpenStatus::Unknown);
    for (const std::string& line : lines) io::write(units, kWriteUnit, "(A)", {io::val(line)});
    units.close(kWriteUnit);
}

// Writes no count, so empty values leave just the label and its underline. 24 values give lines of
// 10, 10 and 4 cells.
void add_section(std::vector<std::string>& lines, const std::string& label,
                 const std::vector<double>& values, CellStyle style) {
    lines.push_back(label);
    lines.push_back(std::string(label.size(), '-'));
    std::string line;
    for (std::size_t k = 0; k < values.size(); ++k) {
        line += real_cell(values[k], style);
        // The second test flushes a short last line. With exactly 20 values both tests hold at the
        // last one, yet the line is pushed once and no empty line follows.
        if ((k + 1) % kValuesPerLine == 0 || k + 1 == values.size()) {
            lines.push_back(line);
            line.clear();
        }
    }
}

// The name takes columns 1 to 43, the three reals 46 to 69 and the word 70 to 77.
std::string graph_value_line(const GraphEntry& e) {
    return io::format(
        "(A43,2X,3A8,A8)",
        {io::val(padded(e.name, kNameWidth)), io::val(real_cell(e.multiplier, CellStyle::Short)),
         io::val(real_cell(e.value_2, CellStyle::Short)),
         io::val(real_cell(e.value_3, CellStyle::Short)), io::val(padded(e.word, 8))});
}

// The code takes columns 45 to 53, in place of the multiplier, which is not written. The two reals
// and the word thus stand in the same columns as on a value line.
std::string graph_hydro_line(const GraphEntry& e) {
    return io::format(
        "(A43,1X,A9,2A8,A8)",
        {io::val(padded(e.name, kNameWidth)), io::val(padded(e.code, 9)),
         io::val(real_cell(e.value_2, CellStyle::Short)),
         io::val(real_cell(e.value_3, CellStyle::Short)), io::val(padded(e.word, 8))});
}

}  // namespace

// Tries the decimal counts in the order the style asks for and returns the first cell that fits
// and reads back. For 1010.0, Filled fails with 7 to 4 decimals and stops at "1010.000", while
// Short already succeeds with none, as "1010." behind three blanks.
std::string real_cell(double value, CellStyle style) {
    for (int k = 0; k <= 7; ++k) {
        const int d = style == CellStyle::Filled ? 7 - k : k;
        const std::string layout = "(F8." + std::to_string(d) + ")";
        const std::string cell = io::format(layout, {io::val(value)});
        // A number too wide for its field is printed as asterisks, so that decimal count is passed
        // over.
        if (cell.size() != kCellWidth || cell.find('*') != std::string::npos) continue;
        if (reads_back(cell, value)) return cell;
    }
    throw std::invalid_argument("no 8-column fixed form reads back to " + std::to_string(value));
}

BathymetryFile simple_bathymetry(int segments, int layers, double elws) {
    BathymetryFile f;
    for (int i = 1; i <= segments; ++i) {
        f.seg_length.push_back(1000.0 + 10.0 * i);
        f.elws.push_back(elws);
        f.orientation.push_back(0.25 * i);
        f.friction.push_back(70.0);
        std::vector<double> w;
        for (int k = 1; k <= layers; ++k) w.push_back(k == 1 ? 0.0 : 100.0 + i - 2.0 * k);
        f.widths.push_back(w);
    }
    // Thicknesses repeat as 1.5, 2.0, 1.0 from layer 1 on and do not depend on the segment, which
    // deck_initial_surface relies on.
    for (int k = 1; k <= layers; ++k) f.layer_thickness.push_back(1.0 + 0.5 * (k % 3));
    return f;
}

// The section order is part of the format: with no counts in the file, a reader has to know the
// numbers of segments and layers to find the next label.
std::vector<std::string> bathymetry_lines(const BathymetryFile& file) {
    std::vector<std::string> lines{file.title};
    add_section(lines, "Segment lengths", file.seg_length, file.style);
    add_section(lines, "Water surface elevations", file.elws, file.style);
    add_section(lines, "Segment orientations", file.orientation, file.style);
    add_section(lines, "Friction", file.friction, file.style);
    add_section(lines, "Layer thicknesses", file.layer_thickness, file.style);
    for (std::size_t i = 0; i < file.widths.size(); ++i)
        add_section(lines, "Widths of segment " + std::to_string(i + 1), file.widths[i],
                    file.style);
    return lines;
}

void write_bathymetry_file(const std::string& path, const BathymetryFile& file) {
    write_lines(path, bathymetry_lines(file));
}

GraphFile simple_graph_file(int nconstituent) {
    static const char* const units[] = {"mg/l", "g/m^3", "C", "mg/l"};
    GraphFile g;
    for (int c = 1; c <= nconstituent; ++c) {
        GraphEntry e;
        e.name = "Constituent " + std::to_string(c) + ", " + units[c % 4];
        e.multiplier = 0.5 * c;
        e.value_2 = c;
        e.value_3 = -c;
        e.word = "      ON";
        g.constituents.push_back(e);
    }
    for (int q = 1; q <= kDeckHydroQuantities; ++q) {
        GraphEntry e;
        e.name = "Hydrodynamic quantity " + std::to_string(q);
        // Zero to two leading blanks vary where the code starts in its field. For q = 14 the two
        // blanks and "(F14.2)" fill the 9 columns exactly.
        e.code =
            std::string(static_cast<std::size_t>(q % 3), ' ') + "(F" + std::to_string(q) + ".2)";
        e.value_2 = q;
        e.value_3 = 2.0 * q;
        e.word = "     OFF";
        g.hydro.push_back(e);
    }
    for (int d = 1; d <= kDeckDerived; ++d) {
        GraphEntry e;
        e.name = "Derived constituent " + std::to_string(d) + ", mg/l";
        e.multiplier = 0.25 * d;
        e.value_2 = d;
        e.value_3 = 3.0 * d;
        e.word = "      ON";
        g.derived.push_back(e);
    }
    return g;
}

std::vector<std::string> graph_lines(const GraphFile& file) {
    std::vector<std::string> lines{"Name-and-unit file", "Constituents", std::string(43, '-')};
    for (const GraphEntry& e : file.constituents) lines.push_back(graph_value_line(e));
    lines.push_back("Hydrodynamic quantities");
    lines.push_back(std::string(43, '-'));
    for (const GraphEntry& e : file.hydro) lines.push_back(graph_hydro_line(e));
    lines.push_back("Derived constituents");
    lines.push_back(std::string(43, '-'));
    for (const GraphEntry& e : file.derived) lines.push_back(graph_value_line(e));
    lines.insert(lines.end(), file.trailing_lines.begin(), file.trailing_lines.end());
    return lines;
}

void write_graph_file(const std::string& path, const GraphFile& file) {
    write_lines(path, graph_lines(file));
}

double deck_initial_surface(const Deck& deck, int w) {
    const int nlayer = deck.integer("NLAYER");
    const BathymetryFile file = simple_bathymetry(1, nlayer);
    double depth = 0.0;
    // Layers 1 and nlayer are left out. With nlayer = 8, layers 2 to 7 add up to 2 + 1 + 1.5 + 2 +
    // 1 + 1.5 = 9 m, so the surface stands 6.75 m above the bottom elevation.
    for (int k = 2; k < nlayer; ++k) depth += file.layer_thickness[static_cast<std::size_t>(k - 1)];
    return deck.real("WB_BOTTOM_ELEVATION", {w}) + 0.75 * depth;
}

void write_start_files_for_deck(const Deck& deck, const std::filesystem::path& dir) {
    const int nwb = deck.integer("NWBODY");
    const int nlayer = deck.integer("NLAYER");
    for (int w = 1; w <= nwb; ++w) {
        // The range is widened by one boundary segment at each end: branches covering segments 2
        // to 25 give 1 to 26, hence 26 entries per section.
        const int first = deck.integer("BR_FIRST_SEG", {deck.integer("WB_FIRST_BRANCH", {w})}) - 1;
        const int last = deck.integer("BR_LAST_SEG", {deck.integer("WB_LAST_BRANCH", {w})}) + 1;
        std::string name = deck.text("BATHYMETRY_FILE", {w});
        // Drops the blank padding of the deck field. For an all-blank name npos + 1 wraps to 0 and
        // the whole string is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        // The surface stands three quarters of the way up from the bottom of
        // the grid to the top of layer 2, so every column holds water.
        BathymetryFile file = simple_bathymetry(std::max(0, last - first + 1), nlayer);
        const double elws = deck_initial_surface(deck, w);
        for (double& e : file.elws) e = elws;
        write_bathymetry_file((dir / name).string(), file);
    }
    write_graph_file((dir / "graph.npt").string(), simple_graph_file(deck.constituent_count()));
}

}  // namespace zv::test
