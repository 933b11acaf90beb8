#include <gtest/gtest.h>

#include "driver/core/array.h"
#include "driver/core/fatal.h"
#include "driver/core/text.h"

using zv::Array;
using zv::View;

TEST(ModelArray, ColumnMajorWithLowerBoundOne) {
    Array<double, 3> a;
    a.allocate(2, 3, 4);
    ASSERT_EQ(a.size(), 24u);
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i) a(i, j, k) = 100 * k + 10 * j + i;
    // First index fastest: element (2,1,1) follows (1,1,1); (1,1,2) follows (2,3,1).
    EXPECT_EQ(a.data()[1], 112.0);
    EXPECT_EQ(a.data()[6], 211.0);
    EXPECT_EQ(&a(2, 3, 4), a.data() + 23);
}

TEST(ModelArray, ZeroFilledAndBlankFilledOnAllocation) {
    Array<int, 2> i;
    i.allocate(3, 2);
    for (int v : i) EXPECT_EQ(v, 0);
    Array<bool, 1> b;
    b.allocate(4);
    for (bool v : b) EXPECT_FALSE(v);
    Array<zv::Text<8>, 1> t;
    t.allocate(2);
    EXPECT_EQ(t(2).view(), "        ");
}

TEST(ModelArray, NegativeAndZeroCountsGiveEmptyArrays) {
    Array<double, 2> a;
    a.allocate(-3, 5);
    EXPECT_TRUE(a.allocated());
    EXPECT_EQ(a.extent(1), 0);
    EXPECT_EQ(a.extent(2), 5);
    EXPECT_EQ(a.size(), 0u);
    int visited = 0;
    for ([[maybe_unused]] double v : a) ++visited;
    EXPECT_EQ(visited, 0);
}

TEST(ModelArray, IndexOutsideBoundsIsCaughtInCheckedBuilds) {
    if (!zv::kBoundsChecked) GTEST_SKIP() << "release build: no index checks";
    Array<double, 2> a;
    a.allocate(2, 3);
    EXPECT_THROW(a(0, 1), zv::FatalError);
    EXPECT_THROW(a(3, 1), zv::FatalError);
    EXPECT_THROW(a(1, 4), zv::FatalError);
    EXPECT_NO_THROW(a(2, 3));
}

TEST(ModelArray, StorageOverThirtyTwoBitsIsRefused) {
    Array<double, 3> a;
    EXPECT_THROW(a.allocate(100000, 100000, 1), zv::FatalError);
    // 2^29 doubles are exactly 2^32 bytes: one byte too many.
    Array<double, 1> b;
    EXPECT_THROW(b.allocate(1 << 29), zv::FatalError);
}

TEST(ModelArray, SliceAliasesTheElementsOfItsArray) {
    Array<double, 3> a;
    a.allocate(3, 4, 5);
    View<double, 2> s = a.slice(4);
    s(2, 3) = 7.5;
    EXPECT_EQ(a(2, 3, 4), 7.5);
    a(1, 1, 4) = -1.0;
    EXPECT_EQ(s(1, 1), -1.0);
    View<double, 1> col = s.slice(2);
    col(3) = 9.0;
    EXPECT_EQ(a(3, 2, 4), 9.0);
    View<double, 1> sec = col.section(2, 3);
    EXPECT_EQ(sec.size(), 2u);
    EXPECT_EQ(sec(2), 9.0);
}

TEST(FixedText, ComparedInAllCharacters) {
    zv::Text<8> w("     OFF");
    EXPECT_TRUE(w == "     OFF");
    EXPECT_FALSE(w == "OFF");
    zv::Text<8> l("OFF");
    EXPECT_TRUE(l == "OFF     ");
    EXPECT_EQ(l.trimmed(), "OFF");
}
