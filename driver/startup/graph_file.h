// The name-and-unit file "graph.npt": the long names of the constituents,
// the hydrodynamic quantities and the derived constituents, with their
// output multipliers, and the short name and unit texts derived from each
// constituent name.
//
// Layout: three skipped lines and one line per constituent
// "(A43,2X,3F8.0,A8)"; two skipped lines and one line per hydrodynamic
// quantity "(A43,1X,A9,2F8.0,A8)"; two skipped lines and one line per
// derived constituent "(A43,2X,3F8.0,A8)". Lines after the last derived
// constituent are never read.
#pragma once

#include <string_view>

#include "driver/core/text.h"

namespace zv {

struct Model;

inline constexpr std::string_view GRAPH_FILE_NAME = "graph.npt";

// The texts derived from a 43-character constituent name made of a short
// name, a comma, a blank and the unit text (for example
// "Dissolved oxygen, mg/l").
struct ConstituentNameTexts {
    Text<19> short_name;  // up to the character before the first comma
    Text<6> unit_text;  // from the second character after that comma up to the first pair of blanks
    Text<6> unit;       // printed unit: "g/m^3" for a unit text "mg...", else its first character
    Text<4> mass_tag;   // "g" for a unit text "mg..." or "g/...", else blank
};

// A name with no comma has a blank short name and a unit text taken from its
// second character on; a comma in column 42 or 43 leaves no unit text.
ConstituentNameTexts constituent_name_texts(const Text<43>& name);

// Opens "graph.npt" on GRAPH_UNIT (the file must exist), reads its three
// parts, closes it, left-justifies the hydrodynamic codes and derives the
// per-constituent texts.
void READ_GRAPH_FILE(Model& m);

}  // namespace zv
