// Writers of the bathymetry files and of the name-and-unit file "graph.npt"
// for tests, and a scoped change of the working directory for the readers
// that open their files by a fixed name.
//
// Every value goes into an 8-column cell written through the record layout
// component: with CellStyle::Filled the cell uses as many decimals as fit,
// so that it fills all eight columns and touches its neighbours; with
// CellStyle::Short it holds the shortest fixed form, right-justified. Either
// way the cell reads back to exactly the value given (a value that no
// fixed form of 8 columns can carry is refused with std::invalid_argument).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zv::test {

class Deck;

enum class CellStyle { Filled, Short };

// The 8-column text of a real.
std::string real_cell(double value, CellStyle style = CellStyle::Filled);

// One bathymetry file: per segment of the file's range (first to last, the
// boundary segments included) the four segment values and the widths of the
// layers (layer 1 first); the layer thicknesses of the waterbody.
struct BathymetryFile {
    std::string title = "Bathymetry";
    std::vector<double> seg_length;
    std::vector<double> elws;
    std::vector<double> orientation;
    std::vector<double> friction;
    std::vector<double> layer_thickness;
    std::vector<std::vector<double>> widths;  // [segment][layer]
    CellStyle style = CellStyle::Filled;
};

// A simple bathymetry for `segments` segments and `layers` layers: lengths,
// elevations, orientations and friction that differ by segment, thicknesses
// by layer, widths by layer and segment.
BathymetryFile simple_bathymetry(int segments, int layers, double elws = 100.0);

// The lines of the file: the title, then per section two label lines and
// the values, ten to a line from column 1.
std::vector<std::string> bathymetry_lines(const BathymetryFile& file);
void write_bathymetry_file(const std::string& path, const BathymetryFile& file);

// One line of "graph.npt". `code` is the 9-character field of a
// hydrodynamic quantity (written as given, blank-padded); constituent and
// derived lines have three reals (multiplier, value_2, value_3), hydrodynamic
// lines two (value_2, value_3).
struct GraphEntry {
    std::string name;  // cut or padded to 43 characters
    std::string code;
    double multiplier = 1.0;
    double value_2 = 0.0;
    double value_3 = 0.0;
    std::string word;  // 8 characters
};

struct GraphFile {
    std::vector<GraphEntry> constituents;
    std::vector<GraphEntry> hydro;            // 15 entries
    std::vector<GraphEntry> derived;          // 23 entries
    std::vector<std::string> trailing_lines;  // written after the last part
};

// A complete file for `nconstituent` constituents, with distinct names,
// multipliers and codes.
GraphFile simple_graph_file(int nconstituent);

std::vector<std::string> graph_lines(const GraphFile& file);
void write_graph_file(const std::string& path, const GraphFile& file);

// The initial water-surface elevation of waterbody w in the bathymetry that
// write_start_files_for_deck writes: three quarters of the way up from the
// bottom of the grid to the top of layer 2.
double deck_initial_surface(const Deck& deck, int w);

// The input files that a control file written by the deck writer needs
// before the initial-condition switches: for every waterbody a simple
// bathymetry over its segment range, under the name the deck gives it, and
// "graph.npt" for the deck's constituents. Written into `dir`.
void write_start_files_for_deck(const Deck& deck, const std::filesystem::path& dir);

// Makes `dir` the working directory until the end of the scope.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::filesystem::path& dir)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCurrentDir() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    std::filesystem::path saved_;
};

}  // namespace zv::test
