/*
 * Fills the name, multiplier and code tables of the model from one sequential pass over a text
 * file, then derives short names and units from what was read. For each of the three tables,
 * READ_GRAPH_FILE lists references to the table's elements and hands them to read_part, which
 * fills them all in a single formatted read. The parts must be read in file order, since each read
 * starts where the last one stopped. The text clean-up and the derivation work on the stored
 * names, so they follow the reads.
 */
#include "driver/startup/graph_file.h"

#include <cstddef>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"

namespace zv {

namespace {

constexpr std::size_t kNameLength = 43;

// Text of the 1-based columns first..last of the name, blank where they lie
// outside it.
std::string_view columns(const Text<43>& name, std::size_t first, std::size_t last) {
    // Tested before the subtraction below, because first is unsigned and first - 1 would wrap
    // round for 0.
    if (first < 1 || first > kNameLength || last < first) return {};
    if (last > kNameLength) last = kNameLength;
    return name.view().substr(first - 1, last - first + 1);
}

void read_part(FileUnits& units, const Model& m, const char* part, std::string_view layout,
               const std::vector<io::Item>& items) {
    try {
        io::read(units, m.out.GRAPH_UNIT, layout, io::Items(items.data(), items.size()));
    } catch (const FatalError& e) {
        // Rethrown with the part and file name in front of the original message; the status is
        // kept.
        throw FatalError("reading the " + std::string(part) + " of \"" +
                             std::string(GRAPH_FILE_NAME) + "\": " + e.what(),
                         e.status());
    }
}

template <std::size_t N>
void left_justify(Text<N>& t) {
    std::size_t lead = 0;
    while (lead < N && t[lead] == ' ') ++lead;
    if (lead == 0 || lead == N) return;
    // The tail is copied to a string first, because the view refers to the text being overwritten.
    t.assign(std::string(t.view().substr(lead)));
}

}  // namespace

ConstituentNameTexts constituent_name_texts(const Text<43>& name) {
    ConstituentNameTexts t;
    const std::string_view v = name.view();
    const std::size_t comma = v.find(',');
    const std::size_t p = comma == std::string_view::npos ? 0 : comma + 1;  // 1-based, 0: none

    // The unit text begins two columns after the comma (after the comma and
    // its blank) and ends with the first pair of blanks after that. A comma
    // in column 42 or 43 leaves nothing of the name for it.
    const std::size_t s = p + 2;
    if (s <= kNameLength) {
        const std::string_view rest = columns(name, s, kNameLength);
        const std::size_t pair = rest.find("  ");
        const std::size_t q = pair == std::string_view::npos ? 0 : pair + 1;
        // For "Dissolved oxygen, mg/l" the comma is in column 17, so s is 19; the blanks start at
        // offset 4 of rest, q is 5, and columns 19 to 24 give "mg/l" with both blanks. With no
        // pair q is 0 and column s alone is taken.
        t.unit_text.assign(columns(name, s, s + q));
    }

    if (p > 1) t.short_name.assign(columns(name, 1, p - 1));

    const std::string_view u = t.unit_text.view();
    t.unit.assign(u.substr(0, 1));
    t.mass_tag.assign(u.substr(0, 1));
    // "mg/l" gives the unit "g/m^3" and the tag "g". "g/..." keeps the "g" already set in both,
    // and other texts keep their first character as unit but lose the tag.
    if (u.substr(0, 2) == "mg") {
        t.unit.assign("g/m^3");
        t.mass_tag.assign("g");
    } else if (u.substr(0, 2) != "g/") {
        t.mass_tag.assign("");
    }
    return t;
}

void READ_GRAPH_FILE(Model& m) {
    Constituents& c = m.con;
    Outputs& o = m.out;
    const int unit = o.GRAPH_UNIT;
    m.units.open(unit, std::string(GRAPH_FILE_NAME), OpenStatus::Old);

    // One statement per part; its lines take the items of one entry each.
    std::vector<io::Item> items;
    // Five items per constituent, in the order of the edit descriptors. The inner parentheses of
    // the layout repeat for each entry, while the leading slashes skip lines only once.
    for (int k = 1; k <= c.CONST_NAME.extent(1); ++k) {
        items.push_back(io::ref(c.CONST_NAME(k)));
        items.push_back(io::ref(c.CONST_MULTIPLIER(k)));
        items.push_back(io::ref(c.CONST_GRAPH_VALUE_2(k)));
        items.push_back(io::ref(c.CONST_GRAPH_VALUE_3(k)));
        items.push_back(io::ref(c.CONST_GRAPH_WORD(k)));
    }
    read_part(m.units, m, "constituent names", "(///(A43,2X,3F8.0,A8))", items);

    items.clear();
    for (int k = 1; k <= o.HYDRO_NAME.extent(1); ++k) {
        items.push_back(io::ref(o.HYDRO_NAME(k)));
        items.push_back(io::ref(o.HYDRO_CODE(k)));
        items.push_back(io::ref(o.HYDRO_GRAPH_VALUE_1(k)));
        items.push_back(io::ref(o.HYDRO_GRAPH_VALUE_2(k)));
        items.push_back(io::ref(o.HYDRO_GRAPH_WORD(k)));
    }
    read_part(m.units, m, "hydrodynamic quantity names", "(//(A43,1X,A9,2F8.0,A8))", items);

    items.clear();
    for (int k = 1; k <= c.DERIVED_NAME.extent(1); ++k) {
        items.push_back(io::ref(c.DERIVED_NAME(k)));
        items.push_back(io::ref(c.DERIVED_MULTIPLIER(k)));
        items.push_back(io::ref(c.DERIVED_GRAPH_VALUE_2(k)));
        items.push_back(io::ref(c.DERIVED_GRAPH_VALUE_3(k)));
        items.push_back(io::ref(c.DERIVED_GRAPH_WORD(k)));
    }
    read_part(m.units, m, "derived constituent names", "(//(A43,2X,3F8.0,A8))", items);

    m.units.close(unit);

    for (int k = 1; k <= o.HYDRO_CODE.extent(1); ++k) left_justify(o.HYDRO_CODE(k));

    for (int k = 1; k <= c.CONST_NAME.extent(1); ++k) {
        const ConstituentNameTexts t = constituent_name_texts(c.CONST_NAME(k));
        c.CONST_SHORT_NAME(k) = t.short_name;
        c.CONST_UNIT_TEXT(k) = t.unit_text;
        c.CONST_UNIT(k) = t.unit;
        c.CONST_MASS_TAG(k) = t.mass_tag;
    }
}

}  // namespace zv
