// zv_fuzz_decks DIR: writes the small decks that the fuzzing command
// mutates beside the bundled example, one folder each under DIR:
//   elements  two basins joined by a pump, a pipe, a spillway and a gate
//   series    two waterbodies in series joined by an internal head,
//             carrying a tracer with its mass balance
#include <filesystem>
#include <iostream>

#include "element_decks.h"
#include "head_decks.h"
#include "quality_decks.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::cerr << "usage: zv_fuzz_decks DIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    using namespace zv::test;

    const fs::path elements = dir / "elements";
    fs::create_directories(elements);
    ElementPlan e;
    e.run.days = 0.3;
    e.pumps = {DeckPump{.on_level = kBasinSurface - 0.01, .off_level = kBasinSurface - 0.03, .flow = 0.1}};
    e.pipe = DeckPipe{};
    e.spillway = DeckSpillway{.crest = kBasinSurface - 0.3};
    e.gate = DeckGate{.sill = kBasinSurface - 0.5};
    write_element_deck(elements, e);

    const fs::path series = dir / "series";
    fs::create_directories(series);
    SeriesPlan s;
    s.shape.segments = 4;
    s.shape.segment_length = 250.0;
    s.run.days = 0.3;
    DeckQuality& q = s.quality;
    q.on = true;
    q.generic = 1;
    q.active = {{quality_index(q).IDX_GEN_LAST, 0.0, true, 5.0}};
    q.set("MASS_BALANCE_WORD", {1}, std::string("      ON"));
    q.set("MASS_BALANCE_WORD", {2}, std::string("      ON"));
    write_series_deck(series, s);
    return 0;
}
