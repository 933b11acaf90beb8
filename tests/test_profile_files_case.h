// The model state shared by the tests of the profile, spreadsheet,
// vector-plot, contour and flux files, set directly.
//
// Per waterbody w (segments offset by 9 (w - 1), branches 2w - 1 and 2w):
// layers 1 m then 2 m, surface layer 2; branch 2w - 1 holds segments 2-4
// (current upstream segment 2, slope factor 0.5), branch 2w segments 6-8
// (current upstream segment 7); bottom layers 5 5 7 6 6 4 5 6 6 for
// segments 1 to 9. Profile segments 3 and 7, spreadsheet segments 2 and 3,
// snapshot segments 2 3 4 6 7 8. Active constituents TDS, PO4 (not printed)
// and DO (multiplier 1000); derived constituent 16 selected; one epiphyton
// group; fluxes 3 and 7 selected. Every schedule is due first at 100.5 and
// then every 0.5 days; the run goes from day 100 to 104.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/outputs/profile_files.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"
#include "golden_files.h"
#include "temp_dir.h"

namespace zv::test {

// The index of the first line from `from` on that starts with `head`, or
// the number of lines.
inline std::size_t find_line(const std::vector<std::string>& lines, const std::string& head,
                             std::size_t from = 0) {
    // Only the start of a line is compared. A line shorter than the head compares unequal, so it
    // is passed over without a length check.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].compare(0, head.size(), head) == 0) return i;
    // A caller can test for absence by comparing the result with the line count, but must rule
    // that value out before using the result as an index.
    return lines.size();
}

// The constructor leaves a complete state behind, and a test changes single fields through `m`
// before `open()`, which writes the headers from that state. Then comes one `pass()` for each
// output time. The tests call `close()`, or flush the units, before they read a file back.
struct OutputCase {
    std::unique_ptr<Model> m = std::make_unique<Model>();
    std::int32_t waterbodies;

    // `segments`: NSEGMENT of a one-waterbody case whose second branch runs
    // on to segment NSEGMENT - 1 (0: the standard 9 per waterbody).
    explicit OutputCase(const TempDir& dir, int tributaries = 1, int waterbodies_ = 1,
                        int segments = 0)
        : waterbodies(waterbodies_) {
        Model& md = *m;
        // The dimensions are set before `prepare_storage`, and the arrays filled below are indexed
        // within them. A test that needs another size must therefore pass it to the constructor;
        // changing `dim` afterwards comes too late.
        Dimensions& d = md.dim;
        d.NWBODY = waterbodies;
        d.NBRANCH = 2 * waterbodies;
        d.NSEGMENT = segments > 0 ? segments : 9 * waterbodies;
        d.NLAYER = 8;
        d.NTRIBUTARY = tributaries;
        d.NEPIPHYTON = 1;
        d.NDATEMAX = 2;
        prepare_storage(md);
        md.run.TITLE_LINES.allocate(11);
        md.run.TITLE_LINES(1) = Text<72>("Golden output files");
        md.run.TITLE_LINES(2) = Text<72>("One waterbody, two branches");
        md.run.TITLE_LINES(11) = Text<72>("Model run at 14:05:09 on 03/03/26");
        // The degree sign is the single byte 248, which the golden headers hold as \xF8. The cast
        // is needed because plain char may be signed.
        md.out.TEMP_UNIT[0] = static_cast<char>(248);
        md.out.TEMP_UNIT[1] = 'C';
        md.run.START_DAY = 100.0;
        md.run.END_DAY = 104.0;
        md.cal.MONTH_NAME = Text<9>("    April");
        md.cal.GDAY = 10;
        md.cal.CALENDAR_YEAR = 2024;
        md.run.GDAY_TEXT = Text<3>(" 10");
        md.opt.CONSTITUENTS_ON = true;
        md.out.FLUX_PAGE_NEW = true;  // as the defaults of the start-up leave it

        constituents();
        const int bottom[] = {5, 5, 7, 6, 6, 4, 5, 6, 6};
        Grid& g = md.grid;
        Hydrodynamics& h = md.hyd;
        for (int i = 1; i <= d.NSEGMENT; ++i) {
            // The nine bottoms repeat for each waterbody: segment 12 takes entry (12 - 1) % 9 = 2,
            // which is layer 7, like segment 3. Segments beyond the ninth of a lengthened
            // one-waterbody case all get layer 6.
            g.BOTTOM_LAYER(i) = i <= 9 * waterbodies ? bottom[(i - 1) % 9] : 6;
            g.SEG_LENGTH(i) = 1000.0 + 100.0 * (i - 1);
            // Values differ by segment so that a wrong index shows in the output. Segment 4, the
            // last of the first branch, gets 0.19 + 0.04 = 0.23, the Z of the dated profile
            // records.
            h.Z(i) = 0.19 + 0.01 * ((i - 1) % 9 + 1);
            // Together with the mid-depths below, this gives the spreadsheet elevations: segment 2
            // has 98.65, less 0.86 for layer 2, which prints as 97.790.
            h.ELWS(i) = 98.67 - 0.01 * i;
            g.BHRKT1(i) = 5.0 + i;
            h.QC(i) = 0.5 * i;
            for (int k = 1; k <= 8; ++k) {
                g.LAYER_ELEVATION(k, i) = 100.0 - 2.0 * (k - 1);
                g.LAYER_MID_DEPTH(k, i) = k == 1 ? 0.5 : 0.86 + 2.0 * (k - 2);
                // Layer and segment can be read back from the value: layer 3 of segment 2 gives
                // 32, layer 5 gives 52.
                g.BHR(k, i) = 10.0 * k + i;
                h.U(k, i) = 0.01 * i;
                h.W(k, i) = 1.0e-4 * k;
                h.T_HEAT(k, i) = 20.0 - 0.5 * k + 0.1 * i;
            }
        }
        for (int w = 1; w <= waterbodies; ++w) waterbody(dir, w, segments);
        if (tributaries > 0) {
            Boundaries& b = md.bnd;
            b.QTR(1) = 2.25;
            b.TTR(1) = 14.0;
            // Two constituents are listed for the tributary, but PO4 is not printed, so the
            // contour record shows only the 200.0 of TDS.
            b.CTR_COUNT(1) = 2;
            b.CTR_LIST(1, 1) = 1;
            b.CTR_LIST(2, 1) = md.idx.IDX_PO4;
            b.CTR(1, 1) = 200.0;
            b.CTR(md.idx.IDX_PO4, 1) = 0.1;
        }
    }

    void open() { open_waterbody_files(*m); }

    // The output pass at `jday`, after 12 hours of flux sums of 43200 in
    // every cell (1.0e6 in the fourth-listed snapshot segment, which lies
    // upstream of its branch's current upstream segment).
    void pass(double jday) {
        m->run.JDAY = jday;
        // The sums are filled anew on each call because an output clears those it converts. The
        // fill must come before the 1.0e6 cells are set, or it would overwrite them.
        m->con.KFLUX.fill(43200.0);
        for (int w = 1; w <= waterbodies; ++w) {
            m->run.WB_ELAPSED_SEC(w) = 43200.0;
            for (int k = 1; k <= 8; ++k)
                for (int f = 1; f <= 73; ++f) m->con.KFLUX(k, 9 * (w - 1) + 6, f) = 1.0e6;
        }
        for (int w = 1; w <= waterbodies; ++w) {
            // `waterbody_file_outputs` is given no waterbody number, so the current one has to be
            // set in the model before each call.
            m->run.CUR_WB = w;
            waterbody_file_outputs(*m);
        }
    }

    void close() {
        // Columns 2 to 6 are the five units assigned in `waterbody()`. The loop also runs over the
        // units of files that a test has switched off.
        for (int w = 1; w <= waterbodies; ++w)
            for (int col = 2; col <= 6; ++col) m->units.close(m->out.WB_OUTPUT_UNITS(w, col));
    }

private:
    void constituents() {
        Model& md = *m;
        Constituents& c = md.con;
        const ConstituentIndex& x = md.idx;
        // The names and short names are indexed by constituent number, so both lists need one
        // entry for each of the NCONSTITUENT constituents, in the same order. The leading blanks
        // of NH4 exercise the left-justifying of names in the profile header.
        const char* names[] = {"TDS, mg/l",  "PO4, mg/l",       "   NH4, mg/l",
                               "NO3, mg/l",  "DSi, mg/l",       "PBSi, mg/l",
                               "Fe, mg/l",   "LDOM, mg/l",      "RDOM, mg/l",
                               "LPOM, mg/l", "RPOM, mg/l",      "Dissolved oxygen, mg/l",
                               "TIC, mg/l",  "Alkalinity, mg/l"};
        const char* shorts[] = {"TDS",  "PO4",  "NH4",  "NO3",  "DSi", "PBSi", "Fe",
                                "LDOM", "RDOM", "LPOM", "RPOM", "DO",  "TIC",  "ALK"};
        for (int jc = 1; jc <= md.dim.NCONSTITUENT; ++jc) {
            c.CONST_NAME(jc) = Text<43>(names[jc - 1]);
            const std::string s = shorts[jc - 1];
            // Right-justified in 8 characters: "TDS" gets five blanks in front. A short name
            // longer than 8 would make the unsigned blank count wrap around.
            c.CONST_SHORT(jc) = Text<8>(std::string(8 - s.size(), ' ') + s);
            c.CONST_SHORT_NAME(jc) = Text<19>(jc == x.IDX_DO ? "Dissolved oxygen" : s);
            // With this multiplier the stored DO of 8.002 in layer 2 prints as 8002.00, so an
            // output that leaves the multiplier out is noticed.
            c.CONST_MULTIPLIER(jc) = jc == x.IDX_DO ? 1000.0 : 1.0;
        }
        c.N_ACTIVE = 3;
        c.ACTIVE_INDEX(1) = 1;
        c.ACTIVE_INDEX(2) = x.IDX_PO4;
        c.ACTIVE_INDEX(3) = x.IDX_DO;
        for (int jd = 1; jd <= NDERIVED; ++jd) {
            std::string name = "Derived ";
            name += std::to_string(jd);
            name += ", mg/l";
            c.DERIVED_NAME(jd) = Text<43>(jd == 1 ? std::string("DOC, mg/l") : name);
            std::string short_name = "     D";
            // Adding 10 keeps the number at two digits, 11 to 33, so every short name fills
            // exactly 8 characters.
            short_name += std::to_string(jd + 10);
            c.DERIVED_SHORT(jd) = Text<8>(short_name);
            c.DERIVED_MULTIPLIER(jd) = 1.0;
        }
        // Set after the loop, which would otherwise overwrite it. The name is longer than its 43
        // characters and is cut to end in "with m"; the 38-character labels end in "percent w".
        c.DERIVED_NAME(16) = Text<43>("Dissolved oxygen saturation, percent with more");
        c.DERIVED_SHORT(16) = Text<8>("   DOSAT");
        c.KFLUX_NAME(3) = Text<45>("Flux three, kg/day");
        c.KFLUX_NAME(7) = Text<45>("Flux seven, kg/day");
        const int nseg = md.dim.NSEGMENT;
        for (int i = 1; i <= nseg; ++i)
            for (int k = 1; k <= 8; ++k) {
                // Layer and segment show in the value: layer 2 of segment 3 holds 102.03.
                c.CONC(k, i, 1) = 100.0 + k + 0.01 * i;
                c.CONC(k, i, x.IDX_PO4) = 0.5;
                c.CONC(k, i, x.IDX_DO) = 8.0 + 0.002 * (k - 1);
                c.DERIVED(k, i, 16) = 100.0;
                c.EPI_AREA(k, i, 1) = 3.5;
            }
    }

    void waterbody(const TempDir& dir, int w, int segments) {
        Model& md = *m;
        Grid& g = md.grid;
        Outputs& o = md.out;
        Options& op = md.opt;
        Constituents& c = md.con;
        const int off = 9 * (w - 1), b1 = 2 * w - 1, b2 = 2 * w;
        g.WB_FIRST_BRANCH(w) = b1;
        g.WB_LAST_BRANCH(w) = b2;
        g.KTWB(w) = 2;
        g.BR_FIRST_SEG(b1) = off + 2;
        g.BR_LAST_SEG(b1) = off + 4;
        g.BR_FIRST_SEG(b2) = off + 6;
        // In the lengthened case with 2006 segments this branch runs from 6 to 2005, which is 2000
        // segments.
        g.BR_LAST_SEG(b2) = segments > 0 ? segments - 1 : off + 8;
        g.CUS(b1) = off + 2;
        // One past the branch's first segment, which leaves segment `off + 6` inactive. The flux
        // tests rely on this to see that its sum is not converted.
        g.CUS(b2) = off + 7;
        g.BR_SLOPE_FACTOR(b1) = 0.5;
        g.BR_SLOPE_FACTOR(b2) = 1.0;
        md.bnd.QIN(b1) = 1.5;
        md.bnd.QOUT_TOTAL(b2) = 1.5;
        for (int k = 1; k <= 8; ++k) g.LAYER_THICKNESS(k, w) = k == 1 ? 1.0 : 2.0;

        const std::string tag = w == 1 ? "" : std::to_string(w);
        // The order of names and file arrays must follow the unit columns 2 to 6, since both are
        // indexed by `col - 2`. Waterbody 1 gets units 42 to 46 and waterbody 2 gets 52 to 56; the
        // tag gives the second one names such as kfl2.opt.
        const char* base[] = {"prf", "vpl", "cpl", "spr", "kfl"};
        Array<Text<72>, 1>* files[] = {&o.PROFILE_FILE, &o.VECTOR_FILE, &o.CONTOUR_FILE,
                                       &o.SPREADSHEET_FILE, &o.FLUX_FILE};
        for (int col = 2; col <= 6; ++col) {
            o.WB_OUTPUT_UNITS(w, col) = 40 + 10 * (w - 1) + col;
            (*files[col - 2])(w) = Text<72>(dir.file(base[col - 2] + tag + ".opt"));
        }
        op.PROFILE_ON(w) = op.SPREADSHEET_ON(w) = op.VECTOR_ON(w) = op.CONTOUR_ON(w) = true;
        op.FLUX_ON(w) = op.FLUX_ASCII(w) = true;
        for (auto* dates : {&o.PROFILE_DATES, &o.SPREADSHEET_DATES, &o.VECTOR_DATES,
                            &o.CONTOUR_DATES, &o.FLUX_DATES}) {
            (*dates)(1, w) = 100.5;
            (*dates)(2, w) = 105.0;
        }
        for (auto* freq :
             {&o.PROFILE_FREQ, &o.SPREADSHEET_FREQ, &o.VECTOR_FREQ, &o.CONTOUR_FREQ, &o.FLUX_FREQ})
            (*freq)(1, w) = 0.5;
        for (auto* next :
             {&o.PROFILE_NEXT, &o.SPREADSHEET_NEXT, &o.VECTOR_NEXT, &o.CONTOUR_NEXT, &o.FLUX_NEXT})
            (*next)(w) = 100.5;
        for (auto* idx : {&o.PROFILE_INDEX, &o.SPREADSHEET_INDEX, &o.VECTOR_INDEX, &o.CONTOUR_INDEX,
                          &o.FLUX_INDEX})
            (*idx)(w) = 1;

        o.PROFILE_SEG_COUNT(w) = 2;
        o.PROFILE_SEGS(1, w) = off + 3;
        o.PROFILE_SEGS(2, w) = off + 7;
        o.SPREADSHEET_SEG_COUNT(w) = 2;
        o.SPREADSHEET_SEGS(1, w) = off + 2;
        o.SPREADSHEET_SEGS(2, w) = off + 3;
        // `n` runs on through both branches, so the list has no gap between them: 3 + 3 = 6
        // entries in the standard case, 3 + 2000 = 2003 with 2006 segments.
        int n = 0;
        for (int s : {2, 3, 4}) o.SNAPSHOT_SEGS(++n, w) = off + s;
        for (int s = off + 6; s <= g.BR_LAST_SEG(b2); ++s) o.SNAPSHOT_SEGS(++n, w) = s;
        o.SNAPSHOT_SEG_COUNT(w) = n;
        // The deepest bottom among the snapshot segments, that of segment `off + 3`. It must be
        // kept in step with the bottom table in the constructor.
        o.SNAPSHOT_MAX_BOTTOM(w) = 7;

        for (int jc = 1; jc <= md.dim.NCONSTITUENT; ++jc) {
            const bool on = jc == 1 || jc == md.idx.IDX_DO;
            // The header prints the word, while the print flag is a separate field; both are set
            // from `on` so that they agree.
            o.CONST_OUTPUT_WORD(jc, w) = Text<8>(on ? "      ON" : "     OFF");
            o.CONST_PRINT(jc, w) = on;
        }
        for (int jd = 1; jd <= NDERIVED; ++jd)
            c.DERIVED_WORD(jd, w) = Text<8>(jd == 16 ? "      ON" : "     OFF");
        o.DERIVED_COUNT(w) = 1;
        o.DERIVED_LIST(1, w) = 16;
        o.DERIVED_PRINT(16, w) = true;
        // Here the waterbody is the first index, unlike the print flags above, where it is the
        // second.
        o.EPI_PRINT(w, 1) = true;
        c.FLUX_SELECTED_COUNT(w) = 2;
        c.FLUX_SELECTED(1, w) = 3;
        c.FLUX_SELECTED(2, w) = 7;
    }
};

}  // namespace zv::test
