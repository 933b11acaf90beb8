// The constituent index chain for tables of group counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/state/constituent_index.h"

namespace {

struct ChainCase {
    int generic, solids, cbod, algae;
    // Expected: last generic, suspended-solids range, PO4, CBOD range, algal range, DO, TIC, ALK.
    int gen_last, ss_first, ss_last, po4, cbod_first, cbod_last, alg_first, alg_last, do_, tic, alk;
};

class ConstituentChain : public ::testing::TestWithParam<ChainCase> {};

zv::Dimensions counts(const ChainCase& c) {
    zv::Dimensions d;
    d.NGENERIC = c.generic;
    d.NSOLIDS = c.solids;
    d.NCBOD = c.cbod;
    d.NALGAE = c.algae;
    return d;
}

TEST_P(ConstituentChain, GivesTheIndicesOfEveryEntry) {
    const ChainCase& c = GetParam();
    const zv::ConstituentIndex x = zv::constituent_index(counts(c));
    EXPECT_EQ(x.IDX_GEN_LAST, c.gen_last);
    EXPECT_EQ(x.IDX_SS_FIRST, c.ss_first);
    EXPECT_EQ(x.IDX_SS_LAST, c.ss_last);
    EXPECT_EQ(x.IDX_PO4, c.po4);
    EXPECT_EQ(x.IDX_CBOD_FIRST, c.cbod_first);
    EXPECT_EQ(x.IDX_CBOD_LAST, c.cbod_last);
    EXPECT_EQ(x.IDX_ALG_FIRST, c.alg_first);
    EXPECT_EQ(x.IDX_ALG_LAST, c.alg_last);
    EXPECT_EQ(x.IDX_DO, c.do_);
    EXPECT_EQ(x.IDX_TIC, c.tic);
    EXPECT_EQ(x.IDX_ALK, c.alk);
    EXPECT_EQ(zv::constituent_count(counts(c)), c.alk);
}

// Every index from 1 to the last belongs to exactly one entry of the chain,
// the ten single constituents after the suspended solids in their fixed order.
TEST_P(ConstituentChain, CoversEveryIndexOnce) {
    const ChainCase& c = GetParam();
    const zv::ConstituentIndex x = zv::constituent_index(counts(c));
    const std::vector<int> singles = {x.IDX_PO4,  x.IDX_NH4,  x.IDX_NO3,  x.IDX_DSI,  x.IDX_PBSI,
                                      x.IDX_FE,   x.IDX_LDOM, x.IDX_RDOM, x.IDX_LPOM, x.IDX_RPOM};
    for (std::size_t k = 0; k < singles.size(); ++k) EXPECT_EQ(singles[k], x.IDX_PO4 + int(k));

    std::vector<int> all = {zv::ConstituentIndex::IDX_TDS};
    auto range = [&all](int first, int last) {
        for (int i = first; i <= last; ++i) all.push_back(i);
    };
    range(2, x.IDX_GEN_LAST);
    range(x.IDX_SS_FIRST, x.IDX_SS_LAST);
    all.insert(all.end(), singles.begin(), singles.end());
    range(x.IDX_CBOD_FIRST, x.IDX_CBOD_LAST);
    range(x.IDX_ALG_FIRST, x.IDX_ALG_LAST);
    all.insert(all.end(), {x.IDX_DO, x.IDX_TIC, x.IDX_ALK});
    std::sort(all.begin(), all.end());
    ASSERT_EQ(int(all.size()), x.IDX_ALK);
    for (int i = 0; i < x.IDX_ALK; ++i) EXPECT_EQ(all[i], i + 1);
}

INSTANTIATE_TEST_SUITE_P(
    GroupCounts, ConstituentChain,
    ::testing::Values(
        // No groups: every group is an empty range and the chain has 14 entries.
        ChainCase{0, 0, 0, 0, 1, 2, 1, 2, 12, 11, 12, 11, 12, 13, 14},
        // Two generic constituents, one solids group, one CBOD group, three algal groups.
        ChainCase{2, 1, 1, 3, 3, 4, 4, 5, 15, 15, 16, 18, 19, 20, 21},
        // One algal group and no CBOD group: the algae start where CBOD would.
        ChainCase{0, 0, 0, 1, 1, 2, 1, 2, 12, 11, 12, 12, 13, 14, 15},
        ChainCase{3, 2, 4, 0, 4, 5, 6, 7, 17, 20, 21, 20, 21, 22, 23},
        ChainCase{1, 0, 2, 2, 2, 3, 2, 3, 13, 14, 15, 16, 17, 18, 19}),
    [](const ::testing::TestParamInfo<ChainCase>& info) {
        const ChainCase& c = info.param;
        return "generic" + std::to_string(c.generic) + "_solids" + std::to_string(c.solids) +
               "_cbod" + std::to_string(c.cbod) + "_algae" + std::to_string(c.algae);
    });

}  // namespace
