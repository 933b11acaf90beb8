// Allocation of the model storage and of the services' private storage.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/core/fatal.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"

namespace {

using zv::Model;

// Checks how the model's arrays are sized from the dimension counts, what they hold at first, and
// that counts too large are refused before memory is taken. Most tests get their model from
// model_with, which sets the counts and then runs prepare_storage; a count changed afterwards has
// no effect on arrays already allocated until an allocation step runs again. The tests of the
// limits call the checks directly and also look at whether anything was allocated. Extents are
// compared as text such as 7x11x14, first index first.
std::unique_ptr<Model> model_with(int nw, int nb, int ns, int nl, int ntr, int nwd, int elements,
                                  int nepiphyton) {
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = nw;
    d.NBRANCH = nb;
    d.NSEGMENT = ns;
    d.NLAYER = nl;
    d.NTRIBUTARY = ntr;
    d.NWITHDRAWAL = nwd;
    d.NFAMG = d.NFAMS = d.NFAMP = d.NFAMU = elements;
    d.NEPIPHYTON = nepiphyton;
    d.NDATEMAX = 3;
    zv::prepare_storage(*m);
    return m;
}

// Works for an array of any element type and rank R, with dimensions counted from 1. A zero extent
// is written out, as in 7x11x0, so an empty array still shows its shape.
template <class T, int R>
std::string extents(const zv::View<T, R>& v) {
    std::string s;
    for (int d = 1; d <= R; ++d) {
        if (d > 1) s += 'x';
        s += std::to_string(v.extent(d));
    }
    return s;
}

TEST(StorageAllocation, ArraysTakeTheExtentsOfTheirCounts) {
    // Two waterbodies, three branches, 11 segments and 7 layers differ from one another, so
    // exchanged dimensions change the text. One element of each of the four kinds adds four
    // points: 2 tributaries + 4 = 6 inflow points, 1 withdrawal + 4 = 5 outflow points.
    auto m = model_with(2, 3, 11, 7, 2, 1, 1, 0);
    Model& md = *m;
    EXPECT_EQ(md.dim.NINFLOWPOINTS, 6);
    EXPECT_EQ(md.dim.NOUTFLOWPOINTS, 5);
    // NEPDIM stays at 1 when there is no epiphyton; arrays sized by it keep one group, while those
    // sized by NEPIPHYTON become empty.
    EXPECT_EQ(md.dim.NEPDIM, 1);
    EXPECT_EQ(md.dim.NCONSTITUENT, 14);
    const struct {
        std::string got, want;
    } cases[] = {
        {extents(md.grid.CELL_WIDTH.view()), "7x11"},
        {extents(md.grid.LAYER_THICKNESS.view()), "7x2"},
        {extents(md.grid.FETCH_FROM_UP.view()), "11x3"},
        {extents(md.con.CONC.view()), "7x11x14"},
        {extents(md.hyd.HYDRO_QUANTITY.view()), "7x11x15"},
        {extents(md.con.DERIVED.view()), "7x11x23"},
        {extents(md.con.KFLUX.view()), "7x11x73"},
        {extents(md.bnd.QTR.view()), "6"},
        {extents(md.bnd.CTR.view()), "14x6"},
        {extents(md.bnd.TRIB_FRACTION.view()), "7x6"},
        {extents(md.bnd.TRIB_CONC_WORD.view()), "14x2"},
        {extents(md.bnd.QSW.view()), "7x5"},
        {extents(md.bnd.GATE_GAS_AT_WD.view()), "5x1"},
        {extents(md.bnd.CUH.view()), "7x14x3"},
        // No epiphyton: the parameter tables keep one group, the per-cell rates none.
        {extents(md.kin.EPI_MAX_GROWTH.view()), "1"},
        {extents(md.opt.EPIPHYTON_WORD.view()), "2x1"},
        {extents(md.con.EPIPHYTON.view()), "7x11x1"},
        {extents(md.con.EPI_RATE.view()), "7x11x0x5"},
        {extents(md.init.EPI_VERTICAL_PROFILE.view()), "7x2x0"},
        {extents(md.con.EPI_LIGHT_LIMIT.view()), "7x11x0"},
        {extents(md.out.TS_SEGS.view()), "77"},
        {extents(md.out.SNAPSHOT_DATES.view()), "3x2"},
        {extents(md.out.WB_OUTPUT_UNITS.view()), "2x7"},
        {extents(md.heat.TOPO_ANGLE.view()), "11x18"},
        {extents(md.elem.CULVERT_DEPTH.view()), "19x1"},
        {extents(md.run.TITLE_LINES.view()), "0"},  // allocated by the title step, not here
        {extents(md.transport.QH_UP_SQ.view()), "7x11x2"},
        {extents(md.transport.QV_NUM_DOWN.view()), "7x2x2"},
        {extents(md.transport.QH_CURV_RATIO.view()), "11"},
        {extents(md.transport.TRI_GAMMA.view()), "7"},
        {extents(md.kinetics.EPI_TMULT.view()), "7x11x0"},
        {extents(md.head_interface.HEAD_CONC_SUM.view()), "14"},
        {extents(md.head_interface.UP_HEAD_LINKED_FLOW.view()), "7x11"},
        {extents(md.culvert_solver.MATRIX.view()), "19x19"},
        {extents(md.culvert_solver.SPARE.view()), "19x2"},
        {extents(md.culvert.CULVERT_MAX_SPEED.view()), "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StorageAllocation, NoTributariesNoWithdrawalsAndNoElementsGiveEmptyPointArrays) {
    auto m = model_with(1, 1, 6, 5, 0, 0, 0, 0);
    EXPECT_EQ(m->bnd.ITR.size(), 0u);
    EXPECT_EQ(m->bnd.CTR.size(), 0u);
    EXPECT_EQ(m->bnd.QWD.size(), 0u);
    EXPECT_EQ(m->bnd.QSW.size(), 0u);
    // An array of size 0 still counts as allocated, which sets it apart from one that no step has
    // reached.
    EXPECT_TRUE(m->bnd.QSW.allocated());
}

TEST(StorageAllocation, StorageStartsZeroFalseOrBlank) {
    // All counts are at least 1 here, since a loop over an empty array would pass without checking
    // anything.
    auto m = model_with(2, 2, 8, 6, 1, 1, 1, 1);
    for (double v : m->con.CONC) EXPECT_EQ(v, 0.0);
    for (bool v : m->grid.INTERNAL_WEIR_CELL) EXPECT_FALSE(v);
    for (const auto& t : m->con.CONST_SHORT) EXPECT_TRUE(t.blank());
    for (const auto& t : m->bnd.QIN_FILE) EXPECT_TRUE(t.blank());
    for (double v : m->head_interface.DOWN_HEAD_LINKED_FLOW) EXPECT_EQ(v, 0.0);
    for (double v : m->hyd.HORIZ_FLUX) EXPECT_EQ(v, 0.0);
}

// These arrays are an exception to storage starting at zero or false: each culvert starts dry and
// marked as first, with 0.01 as its speed and last flow. The size is asserted before the loop
// because the loop indexes all three entries.
TEST(StorageAllocation, CulvertArraysStartAsTheCulvertDriverNeeds) {
    auto m = model_with(1, 1, 6, 5, 0, 0, 3, 0);
    ASSERT_EQ(m->culvert.CULVERT_DRY.size(), 3u);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_TRUE(m->culvert.CULVERT_DRY(p));
        EXPECT_TRUE(m->culvert.CULVERT_FIRST(p));
        EXPECT_EQ(m->culvert.CULVERT_MAX_SPEED(p), 0.01);
        EXPECT_EQ(m->elem.CULVERT_LAST_FLOW(p), 0.01);
    }
}

TEST(StorageAllocation, ZeroingClearsInflowPointsAndEveryDateList) {
    auto m = model_with(2, 1, 6, 5, 1, 1, 1, 0);
    // Fresh storage is already zero, so the arrays are filled with other values first; otherwise
    // the test would pass even if the call did nothing.
    m->bnd.ITR.fill(4);
    m->bnd.TRIB_FRACTION.fill(0.5);
    m->bnd.TRIB_TOP_ELEVATION.fill(100.0);
    m->out.SNAPSHOT_DATES.fill(3.0);
    m->out.FLUX_DATES.fill(3.0);
    m->out.RESTART_DATES.fill(3.0);
    m->out.SNAPSHOT_FREQ.fill(1.0);
    zv::zero_inflow_points_and_date_lists(*m);
    for (int v : m->bnd.ITR) EXPECT_EQ(v, 0);
    for (double v : m->bnd.TRIB_FRACTION) EXPECT_EQ(v, 0.0);
    for (double v : m->bnd.TRIB_TOP_ELEVATION) EXPECT_EQ(v, 0.0);
    for (double v : m->out.SNAPSHOT_DATES) EXPECT_EQ(v, 0.0);
    for (double v : m->out.FLUX_DATES) EXPECT_EQ(v, 0.0);
    for (double v : m->out.RESTART_DATES) EXPECT_EQ(v, 0.0);
    for (double v : m->out.SNAPSHOT_FREQ) EXPECT_EQ(v, 1.0);  // frequencies are not date lists
}

// 70000 * 70000 is 4,900,000,000 cells, above 4,294,967,295 even before the bytes per cell are
// counted. In 32-bit arithmetic the product would wrap to 605,032,704 and look acceptable. The
// message has to name both counts, the record they come from and the limit.
TEST(StorageAllocation, CountsTooLargeEndTheRunBeforeAnyArrayIsAllocated) {
    // Built by hand because model_with calls prepare_storage itself; here the call must be inside
    // the try, and the model must remain at hand for the checks after it.
    Model m;
    m.dim.NWBODY = 1;
    m.dim.NBRANCH = 1;
    m.dim.NSEGMENT = 70000;
    m.dim.NLAYER = 70000;
    m.dim.NDATEMAX = 1;
    try {
        zv::prepare_storage(m);
        FAIL() << "no error for 70000 x 70000 cells";
    } catch (const zv::FatalError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("NLAYER = 70000 (dimension record 1)"), std::string::npos) << msg;
        EXPECT_NE(msg.find("NSEGMENT = 70000 (dimension record 1)"), std::string::npos) << msg;
        EXPECT_NE(msg.find("4294967295"), std::string::npos) << msg;
    }
    // This array is indexed by waterbody and would be tiny here. That it is unallocated shows that
    // the sizes are checked before the first allocation, not array by array along the way.
    EXPECT_FALSE(m.grid.WB_FIRST_BRANCH.allocated());
    EXPECT_FALSE(m.run.WB_ELAPSED_SEC.allocated());
}

// Arrays each within the limit of one array but together beyond the
// machine's memory end the run before any is allocated, naming the counts;
// allocated, they were killed once filled. The storage that exactly fits
// is taken.
TEST(StorageAllocation, StorageBeyondTheMemoryEndsTheRun) {
    auto m = model_with(2, 3, 20, 12, 1, 1, 1, 1);
    // Stays empty if nothing is thrown, and the assertion on the start of the message then fails.
    std::string msg;
    try {
        zv::check_model_storage(*m, 1000);
    } catch (const zv::FatalError& e) {
        msg = e.what();
    }
    const std::string ask = "control file zv_con.npt: the dimension records ask for ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(msg.rfind(ask, 0), 0u) << msg;
    EXPECT_NE(msg.find("bytes of model storage, more than the 1000 bytes of memory of this machine (NWBODY 2, "
                       "NBRANCH 3, NSEGMENT 20, NLAYER 12, NCONSTITUENT "),
              std::string::npos)
        << msg;
    // The number follows the prefix directly and stoull stops at the blank after it. Reading the
    // size from the message avoids a fixed byte count here that would change with every array
    // added to the model.
    const std::uint64_t asked = std::stoull(msg.substr(ask.size()));
    // At least the 20 x 12 reals of one cell array.
    EXPECT_GT(asked, 20u * 12u * 8u);
    // The limit itself is allowed: a memory equal to the size passes and one byte less ends the
    // run.
    EXPECT_NO_THROW(zv::check_model_storage(*m, asked));
    EXPECT_THROW(zv::check_model_storage(*m, asked - 1), zv::FatalError);
    EXPECT_NO_THROW(zv::check_model_storage(*m, 0));  // the memory unknown: no limit
}

TEST(StorageAllocation, TheLastByteThatFitsIsAllowed) {
    // 2^29 - 1 reals of 8 bytes fit in 32 bits; 2^29 do not.
    zv::Array<double, 1> a;
    // In Check mode the allocator compares the size with the limit and leaves the array
    // unallocated, so half a billion reals can be tried at no cost.
    zv::StorageAllocator check(zv::StorageAllocator::Mode::Check);
    // (2^29 - 1) * 8 = 4,294,967,288 bytes, within the limit of 4,294,967,295; one more real makes
    // 4,294,967,296.
    EXPECT_NO_THROW(check(a, "A", zv::Extent{(1 << 29) - 1, "N", "test"}));
    EXPECT_THROW(check(a, "A", zv::Extent{1 << 29, "N", "test"}), zv::FatalError);
    EXPECT_FALSE(a.allocated());
    // A logical counts 32 bits however it is held.
    zv::Array<bool, 1> b;
    // At 4 bytes each, 2^30 logicals make 2^32 bytes, one over the limit, and one logical fewer
    // fits. Counting the size of a C++ bool instead would let both through.
    EXPECT_THROW(check(b, "B", zv::Extent{1 << 30, "N", "test"}), zv::FatalError);
    EXPECT_NO_THROW(check(b, "B", zv::Extent{(1 << 30) - 1, "N", "test"}));
}

TEST(StorageAllocation, StructureArraysTakeTheEnlargedStructureCount) {
    auto m = model_with(1, 3, 10, 5, 0, 0, 1, 0);
    // The structure count is raised after the storage has been prepared, so the structure arrays
    // must be allocated anew: 4 structures by 3 branches, and 5 layers for the layer flows.
    m->dim.NSTRUCTURE = 4;
    zv::allocate_structure_arrays(*m);
    EXPECT_EQ(extents(m->elem.QSTR.view()), "4x3");
    EXPECT_EQ(extents(m->elem.SINK_IS_POINT.view()), "4x3");
    EXPECT_EQ(extents(m->elem.STR_SINK_TYPE.view()), "4x3");
    EXPECT_EQ(extents(m->elem.STR_LAYER_FLOW.view()), "5");
    // This list is not among the arrays that the call resizes; it keeps the extent it got from
    // prepare_storage.
    EXPECT_EQ(extents(m->elem.STR_TOP_LAYER_LIST.view()), "0x3");  // the lists as read
}

}  // namespace
