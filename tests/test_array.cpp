/*
 * Checks the arrays, views and fixed-length texts of zv, first at compile time and then by running
 * them. The static_asserts settle which element types come out through const and which conversions
 * are refused. The run-time tests cover memory order, the fill on allocation, index checks,
 * aliasing and whole-array copies. An Array gets its elements from allocate(), while a View only
 * refers to them, so a write through either shows in the other. Tests that expect an index error
 * depend on zv::kBoundsChecked.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "driver/core/array.h"
#include "driver/core/fatal.h"
#include "driver/core/text.h"
#include "fatal_message.h"

using zv::Array;
using zv::View;

namespace {

// What an expression gives, written as the type of a declval expression.
template <class A>
using element_of = decltype(std::declval<A>()(1, 1));
// slice takes one index and fixes the last dimension, so the result has one dimension less. A
// carries const and the reference, which selects the overload being asked about.
template <class A>
using slice_of = decltype(std::declval<A>().slice(1));
template <class A>
using data_of = decltype(std::declval<A>().data());

// Deep constness: through const the elements are read-only, whichever way
// they are reached; without it they are writable.
static_assert(std::is_same_v<element_of<View<double, 2>&>, double&>);
// Here const is on the view, not on its element type, and the elements still become read-only.
static_assert(std::is_same_v<element_of<const View<double, 2>&>, const double&>);
static_assert(std::is_same_v<element_of<Array<double, 2>&>, double&>);
static_assert(std::is_same_v<element_of<const Array<double, 2>&>, const double&>);
// The reverse case: the view itself may change, but its element type is const.
static_assert(std::is_same_v<element_of<View<const double, 2>&>, const double&>);
static_assert(std::is_same_v<data_of<const View<double, 2>&>, const double*>);
static_assert(std::is_same_v<data_of<const Array<double, 2>&>, const double*>);
static_assert(std::is_same_v<decltype(std::declval<const View<double, 2>&>().begin()), const double*>);
static_assert(std::is_same_v<decltype(std::declval<const View<double, 2>&>().end()), const double*>);
static_assert(std::is_same_v<slice_of<View<double, 3>&>, View<double, 2>>);
// The returned slice is a new, non-const object, so the read-only property has to move into its
// element type or it would be lost.
static_assert(std::is_same_v<slice_of<const View<double, 3>&>, View<const double, 2>>);
static_assert(std::is_same_v<slice_of<const Array<double, 3>&>, View<const double, 2>>);
static_assert(std::is_same_v<slice_of<View<const double, 3>&>, View<const double, 2>>);
static_assert(std::is_same_v<decltype(std::declval<const View<double, 1>&>().section(1, 2)),
                             View<const double, 1>>);
static_assert(std::is_same_v<decltype(std::declval<const Array<double, 2>&>().view()),
                             View<const double, 2>>);

// Writable converts to read-only, never back; a writable view is copied
// only from a writable one, so const cannot be shed by a copy.
static_assert(std::is_convertible_v<View<double, 2>&, View<const double, 2>>);
static_assert(std::is_convertible_v<const View<double, 2>&, View<const double, 2>>);
static_assert(std::is_convertible_v<Array<double, 2>&, View<double, 2>>);
static_assert(std::is_convertible_v<const Array<double, 2>&, View<const double, 2>>);
static_assert(!std::is_convertible_v<View<const double, 2>, View<double, 2>>);
// Such a copy would be a writable handle on the same elements; the assignment below is closed for
// the same reason.
static_assert(!std::is_constructible_v<View<double, 2>, const View<double, 2>&>);
static_assert(!std::is_constructible_v<View<double, 2>, const Array<double, 2>&>);
static_assert(!std::is_assignable_v<View<double, 2>&, const View<double, 2>&>);
// Copying a read-only view gains no write access, so it stays allowed.
static_assert(std::is_constructible_v<View<const double, 2>, const View<const double, 2>&>);

// A view stays two words that are copied as they are.
static_assert(std::is_trivially_copyable_v<View<double, 2>>);
static_assert(std::is_trivially_copyable_v<View<const double, 3>>);

}  // namespace

TEST(ModelArray, ColumnMajorWithLowerBoundOne) {
    Array<double, 3> a;
    a.allocate(2, 3, 4);
    ASSERT_EQ(a.size(), 24u);
    // Each value spells its own indices: 112 is i = 2, j = 1, k = 1.
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i) a(i, j, k) = 100 * k + 10 * j + i;
    // First index fastest: element (2,1,1) follows (1,1,1); (1,1,2) follows (2,3,1).
    EXPECT_EQ(a.data()[1], 112.0);
    // One layer holds 2 x 3 = 6 elements, so k = 2 starts at offset 6.
    EXPECT_EQ(a.data()[6], 211.0);
    // Offset of the last element: 1 + 2 x 2 + 6 x 3 = 23.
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
    // The negative count becomes 0 and the other extent stays 5. The array still counts as
    // allocated, with 0 x 5 elements.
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
    // In column-major order (3,1) has the same offset as (1,2), inside the storage, so each index
    // must be checked against its own extent.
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
    // s stands for a(:,:,4), so s(2,3) and a(2,3,4) are one element.
    View<double, 2> s = a.slice(4);
    s(2, 3) = 7.5;
    EXPECT_EQ(a(2, 3, 4), 7.5);
    a(1, 1, 4) = -1.0;
    EXPECT_EQ(s(1, 1), -1.0);
    View<double, 1> col = s.slice(2);
    col(3) = 9.0;
    EXPECT_EQ(a(3, 2, 4), 9.0);
    // Both ends are included and numbering restarts at 1, so sec(2) is col(3), that is a(3,2,4).
    View<double, 1> sec = col.section(2, 3);
    EXPECT_EQ(sec.size(), 2u);
    EXPECT_EQ(sec(2), 9.0);
}

TEST(ModelArray, ViewOfConstElementsReadsWhatTheArrayHolds) {
    Array<double, 3> a;
    a.allocate(2, 3, 4);
    const View<const double, 3> r = a;
    EXPECT_EQ(r.extents(), a.extents());
    EXPECT_EQ(r.data(), a.data());
    a(2, 3, 4) = 5.0;
    EXPECT_EQ(r(2, 3, 4), 5.0);
    const View<const double, 2> s = r.slice(3);
    EXPECT_EQ(s.extent(1), 2);
    EXPECT_EQ(s.extent(2), 3);
    a(1, 2, 3) = -2.0;
    EXPECT_EQ(s(1, 2), -2.0);
    // Equal addresses show that the slice refers to the array's elements and holds no copy.
    EXPECT_EQ(&s(1, 1), &a(1, 1, 3));
    const View<const double, 1> col = s.slice(2);
    const View<const double, 1> sec = col.section(2, 2);
    EXPECT_EQ(sec.size(), 1u);
    EXPECT_EQ(&sec(1), &a(2, 2, 3));
    // A section whose end is one below its start is empty, not an error.
    EXPECT_TRUE(col.section(2, 1).empty());
    // The writable view of the same elements converts, and both alias.
    View<double, 2> w = a.slice(4);
    const View<const double, 2> from_view = w;
    w(1, 1) = 8.0;
    EXPECT_EQ(from_view(1, 1), 8.0);
    if (zv::kBoundsChecked) {
        EXPECT_THROW(r(3, 1, 1), zv::FatalError);
        EXPECT_THROW(r.slice(5), zv::FatalError);
        EXPECT_THROW(col.section(1, 3), zv::FatalError);
    }
}

TEST(ModelArray, WholeArrayCopyTakesEveryElement) {
    Array<double, 2> from;
    from.allocate(3, 2);
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) from(i, j) = 10 * j + i;
    Array<double, 2> to;
    to.allocate(3, 2);
    // as_const makes view() return a read-only view, so the source needs no write access.
    zv::copy_whole_array(to.view(), std::as_const(from).view());
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(to(i, j), 10 * j + i) << i << "," << j;
    // Into a slice, from the slice of another array.
    Array<std::int32_t, 2> si;
    si.allocate(4, 2);
    Array<std::int32_t, 1> so;
    so.allocate(4);
    for (int i = 1; i <= 4; ++i) so(i) = -i;
    // The target is a temporary view of column 2; column 1 must keep its zero fill.
    zv::copy_whole_array(si.slice(2), so);
    EXPECT_EQ(si(1, 1), 0);
    EXPECT_EQ(si(4, 2), -4);
}

TEST(ModelArray, WholeArrayCopyRefusesAnotherShape) {
    using zv::test::fatal_message;
    Array<double, 2> a;
    a.allocate(3, 4);
    // Both shapes hold 12 elements, so comparing sizes alone would let this copy through and
    // scramble the indices.
    Array<double, 2> same_size;  // as many elements, laid out otherwise
    same_size.allocate(4, 3);
    Array<double, 2> smaller;
    smaller.allocate(3, 3);
    // Ones against the zero fill of the targets make even a partial copy visible.
    for (double& x : a) x = 1.0;
    EXPECT_EQ(fatal_message([&] { zv::copy_whole_array(same_size.view(), a); }),
              "internal error: whole-array copy from shape (3,4) into shape (4,3)");
    EXPECT_EQ(fatal_message([&] { zv::copy_whole_array(smaller.view(), a); }),
              "internal error: whole-array copy from shape (3,4) into shape (3,3)");
    EXPECT_EQ(fatal_message([&] { zv::copy_whole_array(a.view(), smaller); }),
              "internal error: whole-array copy from shape (3,3) into shape (3,4)");
    // Nothing is copied before the refusal.
    for (double x : same_size) EXPECT_EQ(x, 0.0);
    for (double x : smaller) EXPECT_EQ(x, 0.0);
    for (double x : a) EXPECT_EQ(x, 1.0);
    Array<double, 1> none;
    none.allocate(0);
    Array<double, 1> one;
    one.allocate(1);
    EXPECT_EQ(fatal_message([&] { zv::copy_whole_array(one.view(), none); }),
              "internal error: whole-array copy from shape (0) into shape (1)");
    // Copying an empty array is accepted when the shapes agree; "<no error>" is what fatal_message
    // gives when nothing is thrown.
    EXPECT_EQ(fatal_message([&] { zv::copy_whole_array(none.view(), none); }), "<no error>");
}

TEST(FixedText, ComparedInAllCharacters) {
    zv::Text<8> w("     OFF");
    EXPECT_TRUE(w == "     OFF");
    // The shorter text is padded on the right, so its OFF stands at the start and not after five
    // blanks.
    EXPECT_FALSE(w == "OFF");
    zv::Text<8> l("OFF");
    EXPECT_TRUE(l == "OFF     ");
    EXPECT_EQ(l.trimmed(), "OFF");
}
