// Named views and transport pointers alias the elements of their arrays: a
// write through a view is seen in the array and the other way round.
#include <gtest/gtest.h>

#include <memory>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/views.h"

namespace {

using zv::Model;
using View2 = zv::View<double, 2>;
using View3 = zv::View<double, 3>;

// A small model with every group present: 2 generic, 1 solids, 1 CBOD and 3
// algal groups give the chain of 21 constituents.
std::unique_ptr<Model> small_model() {
    // The counts must be in place before prepare_storage, which sizes the arrays and sets the
    // index chain from them. Algae and epiphyton get different counts, 3 and 2, so a view built
    // with the wrong group's count has the wrong extent. NLAYER 6 and NSEGMENT 9 leave room for
    // the fixed cells the tests use, up to (6, 9).
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = 2;
    d.NBRANCH = 3;
    d.NSEGMENT = 9;
    d.NLAYER = 6;
    d.NTRIBUTARY = 1;
    d.NSTRUCTURE = 2;
    d.NINTWEIR = 1;
    d.NWITHDRAWAL = 1;
    d.NFAMG = d.NFAMS = d.NFAMP = d.NFAMU = 1;
    d.NGENERIC = 2;
    d.NSOLIDS = 1;
    d.NALGAE = 3;
    d.NEPIPHYTON = 2;
    d.NCBOD = 1;
    d.NDATEMAX = 4;
    zv::prepare_storage(*m);
    return m;
}

// Writes through the view at a few cells and reads the array, then the other way.
void expect_alias_2d(View2 v, zv::Array<double, 3>& target, int slice) {
    // A failed ASSERT leaves only this helper, before any cell is touched with extents that do not
    // match. The caller's loop then goes on to its next view.
    ASSERT_EQ(v.extent(1), target.extent(1));
    ASSERT_EQ(v.extent(2), target.extent(2));
    // The first cell checks the start of the slice and the last one its stride and end. The cell
    // (2, 5) is off the diagonal, so exchanged indices would show.
    const int cells[][2] = {{1, 1}, {v.extent(1), v.extent(2)}, {2, 5}};
    // At any one cell the value differs from slice to slice, so what an earlier slice left there
    // cannot pass for this one's.
    double value = 1.5 + slice;
    for (auto [k, i] : cells) {
        v(k, i) = value;
        EXPECT_EQ(target(k, i, slice), value) << "slice " << slice << " cell " << k << "," << i;
        // The sign is changed so that the read through the view can only succeed if it sees this
        // second write.
        target(k, i, slice) = -value;
        EXPECT_EQ(v(k, i), -value);
        value += 10.0;
    }
}

// Member j of a group is slice first + j - 1 of the array. For the algae, first is 16, so member 3
// is slice 18. Both write directions are checked, each at its own cell.
void expect_alias_group(View3 v, zv::Array<double, 3>& target, int first, int count) {
    ASSERT_EQ(v.extent(3), count);
    for (int j = 1; j <= count; ++j) {
        v(2, 3, j) = 100.0 + j;
        EXPECT_EQ(target(2, 3, first + j - 1), 100.0 + j) << "member " << j;
        target(v.extent(1), v.extent(2), first + j - 1) = -j;
        EXPECT_EQ(v(v.extent(1), v.extent(2), j), -j);
    }
}

TEST(StorageViews, SingleConstituentViewsAliasTheirSliceOfConc) {
    auto m = small_model();
    zv::Constituents& c = m->con;
    const zv::ConstituentIndex& x = m->idx;
    const struct {
        View2 zv::Constituents::*view;
        // TDS and ALK are given as the literal slices 1 and 21, which ties the table to both ends
        // of the chain; the others take their slice from the index chain.
        int slice;
    } cases[] = {{&zv::Constituents::TDS, 1},           {&zv::Constituents::PO4, x.IDX_PO4},
                 {&zv::Constituents::NH4, x.IDX_NH4},   {&zv::Constituents::NO3, x.IDX_NO3},
                 {&zv::Constituents::DSI, x.IDX_DSI},   {&zv::Constituents::PBSI, x.IDX_PBSI},
                 {&zv::Constituents::FE, x.IDX_FE},     {&zv::Constituents::LDOM, x.IDX_LDOM},
                 {&zv::Constituents::RDOM, x.IDX_RDOM}, {&zv::Constituents::LPOM, x.IDX_LPOM},
                 {&zv::Constituents::RPOM, x.IDX_RPOM}, {&zv::Constituents::DO, x.IDX_DO},
                 {&zv::Constituents::TIC, x.IDX_TIC},   {&zv::Constituents::ALK, 21}};
    // The helper takes the view by value, so this also requires that a copied view still refers to
    // the cells of the model's array.
    for (const auto& t : cases) expect_alias_2d(c.*t.view, c.CONC, t.slice);
}

TEST(StorageViews, SourceViewsAliasTheirSliceOfConcSource) {
    auto m = small_model();
    zv::Constituents& c = m->con;
    const zv::ConstituentIndex& x = m->idx;
    const struct {
        View2 zv::Constituents::*view;
        int slice;
    } cases[] = {{&zv::Constituents::PO4_SS, x.IDX_PO4},   {&zv::Constituents::NH4_SS, x.IDX_NH4},
                 {&zv::Constituents::NO3_SS, x.IDX_NO3},   {&zv::Constituents::DSI_SS, x.IDX_DSI},
                 {&zv::Constituents::PBSI_SS, x.IDX_PBSI}, {&zv::Constituents::FE_SS, x.IDX_FE},
                 {&zv::Constituents::LDOM_SS, x.IDX_LDOM}, {&zv::Constituents::RDOM_SS, x.IDX_RDOM},
                 {&zv::Constituents::LPOM_SS, x.IDX_LPOM}, {&zv::Constituents::RPOM_SS, x.IDX_RPOM},
                 {&zv::Constituents::DO_SS, x.IDX_DO},     {&zv::Constituents::TIC_SS, x.IDX_TIC}};
    // The source array uses the same slice numbers as CONC, so one index serves a constituent in
    // both.
    for (const auto& t : cases) expect_alias_2d(c.*t.view, c.CONC_SOURCE, t.slice);
}

TEST(StorageViews, GroupViewsAliasTheirRangeOfSlices) {
    auto m = small_model();
    zv::Constituents& c = m->con;
    // The slices are written as numbers so that the ranges do not depend on the index chain:
    // generic 2-3, solids 4, the ten singles 5-14, CBOD 15 and algae 16-18.
    expect_alias_group(c.GENERIC, c.CONC, 2, 2);
    expect_alias_group(c.SS, c.CONC, 4, 1);
    expect_alias_group(c.CBOD, c.CONC, 15, 1);
    expect_alias_group(c.ALG, c.CONC, 16, 3);
    expect_alias_group(c.GENERIC_SS, c.CONC_SOURCE, 2, 2);
    expect_alias_group(c.SS_SS, c.CONC_SOURCE, 4, 1);
    expect_alias_group(c.CBOD_SS, c.CONC_SOURCE, 15, 1);
    expect_alias_group(c.ALG_SS, c.CONC_SOURCE, 16, 3);
    // Member 2 of the algae is constituent 17.
    c.ALG(1, 1, 2) = 7.25;
    EXPECT_EQ(c.CONC(1, 1, 17), 7.25);
}

TEST(StorageViews, HydrodynamicViewsAliasTheirSliceOfTheBlock) {
    auto m = small_model();
    zv::Hydrodynamics& h = m->hyd;
    // The position in this list is the slice number less one, so the order matters: T_HEAT, fourth
    // here, must be slice 4. The loop runs to NHYDROOUT, so the list must grow with that constant
    // or the loop reads past its end.
    View2* views[] = {&h.STEP_COUNTS,          &h.U,
                      &h.W,                    &h.T_HEAT,
                      &h.RHO,                  &h.EDDY_VISCOSITY,
                      &h.SHEAR_SQUARED,        &h.SHEAR_TERM,
                      &h.FRICTION_TERM,        &h.HORIZ_ADVECTION_TERM,
                      &h.HORIZ_DIFFUSION_TERM, &h.PRESSURE_GRADIENT_TERM,
                      &h.VERT_ADVECTION_TERM,  &h.PRESSURE_GRADIENT_NEW,
                      &h.SLOPE_TERM};
    for (int j = 1; j <= zv::NHYDROOUT; ++j) expect_alias_2d(*views[j - 1], h.HYDRO_QUANTITY, j);
}

TEST(StorageViews, DerivedAndFluxViewsAliasTheirSlices) {
    auto m = small_model();
    zv::Constituents& c = m->con;
    // As with the hydrodynamic list, position fixes the slice: DOC is 1, TP is 12 and CO3 is 23.
    // The list must keep as many entries as NDERIVED.
    View2* derived[] = {&c.DOC, &c.POC,  &c.TOC, &c.DON,  &c.PON,           &c.TON,
                        &c.TKN, &c.TN,   &c.DOP, &c.POP,  &c.TOP,           &c.TP,
                        &c.ALG_PRODUCTION, &c.CHLA, &c.ALG_TOTAL, &c.DO_PERCENT_SAT, &c.TSS,
                        &c.TISS, &c.OXYGEN_DEMAND, &c.PH, &c.CO2, &c.HCO3, &c.CO3};
    for (int j = 1; j <= zv::NDERIVED; ++j) expect_alias_2d(*derived[j - 1], c.DERIVED, j);
    // KFLUX_RATE_SLICE is indexed from zero while the slices of KFLUX_RATE count from one.
    for (int j = 1; j <= zv::NKFLUX; ++j) expect_alias_2d(c.KFLUX_RATE_SLICE[j - 1], c.KFLUX_RATE, j);
}

TEST(StorageViews, RateViewsAliasTheirSliceOfTheFourDimensionalArrays) {
    auto m = small_model();
    zv::Constituents& c = m->con;
    View3* alg[] = {&c.ALG_GROWTH, &c.ALG_RESPIRATION, &c.ALG_EXCRETION, &c.ALG_MORTALITY,
                    &c.ALG_SETTLING};
    View3* epi[] = {&c.EPI_GROWTH, &c.EPI_RESPIRATION, &c.EPI_EXCRETION, &c.EPI_MORTALITY,
                    &c.EPI_LOSS};
    // The rate is the fourth index and each view fixes it, leaving layer, segment and group. Algae
    // are written through the view and epiphyton through the array, each in the last group, so a
    // view covering too few groups would show.
    for (int r = 1; r <= zv::NGROUP_RATES; ++r) {
        View3& a = *alg[r - 1];
        ASSERT_EQ(a.extent(3), 3);
        a(2, 4, 3) = r;
        EXPECT_EQ(c.ALG_RATE(2, 4, 3, r), r);
        View3& e = *epi[r - 1];
        ASSERT_EQ(e.extent(3), 2);
        c.EPI_RATE(6, 9, 2, r) = -r;
        EXPECT_EQ(e(6, 9, 2), -r);
    }
}

TEST(StorageViews, OutputUnitViewsAliasTheColumnsOfTheUnitTable) {
    auto m = small_model();
    zv::Outputs& o = m->out;
    zv::View<std::int32_t, 1>* units[] = {&o.SNAPSHOT_UNIT, &o.PROFILE_UNIT,     &o.VECTOR_UNIT,
                                          &o.CONTOUR_UNIT,  &o.SPREADSHEET_UNIT, &o.FLUX_UNIT};
    // Each view is one column of the table, indexed by waterbody. Waterbody 2 is written through
    // the view and waterbody 1 through the table, with different bases so that the two cannot be
    // confused.
    for (int col = 1; col <= 6; ++col) {
        zv::View<std::int32_t, 1>& v = *units[col - 1];
        ASSERT_EQ(v.extent(1), 2);
        v(2) = 500 + col;
        EXPECT_EQ(o.WB_OUTPUT_UNITS(2, col), 500 + col);
        o.WB_OUTPUT_UNITS(1, col) = 600 + col;
        EXPECT_EQ(v(1), 600 + col);
    }
}

TEST(StorageViews, TransportPointersFollowThePassTheyArePointedFor) {
    auto m = small_model();
    Model& md = *m;

    // The loads of the first constituent are not the heat pass's rates: its
    // rate field is a field of zeros of its own.
    md.con.CONC_SOURCE_B.slice(1).fill(5.0);
    zv::point_transport_at_heat(md);
    md.trans.TRANS_Q(3, 4) = 11.0;
    md.trans.TRANS_Q_NEW(3, 4) = 12.0;
    md.trans.TRANS_SOURCE(3, 4) = 14.0;
    EXPECT_EQ(md.hyd.T_HEAT(3, 4), 11.0);
    // T_HEAT is itself slice 4 of the hydrodynamic block, so a write through TRANS_Q has to arrive
    // there as well.
    EXPECT_EQ(md.hyd.HYDRO_QUANTITY(3, 4, 4), 11.0);
    EXPECT_EQ(md.heat.T2(3, 4), 12.0);
    EXPECT_EQ(md.heat.HEAT_SOURCE(3, 4), 14.0);
    // Comparing addresses is needed here because the field holds only zeros, and equal values
    // would not show which array is behind it.
    EXPECT_EQ(md.trans.TRANS_RATE.data(), md.heat.HEAT_RATE.data());
    EXPECT_EQ(md.trans.TRANS_RATE.extents(), md.heat.T2.extents());
    for (double v : md.trans.TRANS_RATE) EXPECT_EQ(v, 0.0);

    const int c = md.idx.IDX_NO3;
    // Pointing again moves all four transport views to slice c. TRANS_RATE now refers to
    // CONC_SOURCE and TRANS_SOURCE to CONC_SOURCE_B, so the names do not match across the pair.
    zv::point_transport_at_constituent(md, c);
    md.trans.TRANS_Q(5, 2) = 21.0;
    md.trans.TRANS_Q_NEW(5, 2) = 22.0;
    md.trans.TRANS_RATE(5, 2) = 23.0;
    md.trans.TRANS_SOURCE(5, 2) = 24.0;
    EXPECT_EQ(md.con.CONC_B(5, 2, c), 21.0);
    EXPECT_EQ(md.con.CONC_A(5, 2, c), 22.0);
    EXPECT_EQ(md.con.CONC_SOURCE(5, 2, c), 23.0);
    EXPECT_EQ(md.con.CONC_SOURCE_B(5, 2, c), 24.0);
    // The heat pass's arrays keep what the first pass wrote.
    EXPECT_EQ(md.heat.T2(5, 2), 0.0);
    // The second pass wrote at (5, 2) and the first at (3, 4). The zero in T2 and the kept 14.0
    // together show that re-pointing redirects later writes without changing what was stored.
    EXPECT_EQ(md.heat.HEAT_SOURCE(3, 4), 14.0);
}

TEST(StorageViews, GroupsOfCountZeroAreEmptyViews) {
    Model m;
    m.dim.NWBODY = 1;
    m.dim.NBRANCH = 1;
    m.dim.NSEGMENT = 4;
    m.dim.NLAYER = 3;
    m.dim.NDATEMAX = 1;
    m.dim.NALGAE = 1;  // one algal group, no CBOD: the algae take the CBOD slot
    zv::prepare_storage(m);
    // TDS, the ten singles, DO, TIC and ALK make 14 entries, and the one algal group makes 15.
    EXPECT_EQ(m.dim.NCONSTITUENT, 15);
    for (const View3* v : {&m.con.GENERIC, &m.con.SS, &m.con.CBOD, &m.con.GENERIC_SS,
                           &m.con.SS_SS, &m.con.CBOD_SS, &m.con.EPI_GROWTH, &m.con.EPI_LOSS})
        EXPECT_EQ(v->extent(3), 0);
    ASSERT_EQ(m.con.ALG.extent(3), 1);
    // With no groups before them the singles end at 11, so the empty CBOD range is 12 to 11 and
    // the algae also start at 12.
    EXPECT_EQ(m.idx.IDX_ALG_FIRST, m.idx.IDX_CBOD_FIRST);
    m.con.ALG(3, 4, 1) = 2.5;
    EXPECT_EQ(m.con.CONC(3, 4, 12), 2.5);
    // The same address for the first cell shows that the view starts at slice 12 itself and holds
    // no copy of it.
    EXPECT_EQ(&m.con.ALG(1, 1, 1), &m.con.CONC(1, 1, 12));
}

}  // namespace
