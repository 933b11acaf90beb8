// Model arrays: lower bound 1 in every dimension, column-major (first index
// fastest), extent max(0, count). Array owns its storage, zero-filled on
// allocation; View aliases the elements of an array (or of a slice of one)
// and never copies. Index checks are on in debug and test builds.
//
// Constness is deep: through a const View or a const Array the elements are
// read-only (operator(), data(), begin(), end() give const access and
// slice() and section() give views of const elements). A View<T, R> converts
// to the read-only View<const T, R>, and an Array<T, R> to both. A read-only
// view cannot be turned back into a writable one: a View of writable
// elements is copied only from a view that is itself writable, so
//     View<double, 2> u = const_model.hyd.U;
// does not compile, while View<const double, 2> u = const_model.hyd.U does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "driver/core/fatal.h"

namespace zv {

#ifdef ZV_BOUNDS_CHECKS
inline constexpr bool kBoundsChecked = true;
#else
inline constexpr bool kBoundsChecked = false;
#endif

[[noreturn]] void index_out_of_range(int dim, long index, long extent);

template <class T, int R>
class View {
    static_assert(R >= 1 && R <= 4, "arrays have 1 to 4 dimensions");
    static constexpr bool kReadOnly = std::is_const_v<T>;

public:
    using element_type = T;
    using value_type = std::remove_const_t<T>;

    View() { ext_.fill(0); }
    View(T* first, const std::array<int, R>& extents) : p_(first), ext_(extents) {}

    // Copies. A writable view is copied only from a writable view (see the
    // head of the file); a read-only view from any view of its element type.
    View(View&) = default;
    View(View&&) = default;
    View(const View&) requires kReadOnly = default;
    View(const View&) requires(!kReadOnly) = delete;
    View& operator=(View&) = default;
    View& operator=(View&&) = default;
    View& operator=(const View&) requires kReadOnly = default;
    View& operator=(const View&) requires(!kReadOnly) = delete;

    // The read-only view of the elements of a writable one (or of an Array).
    template <class U>
        requires(kReadOnly && std::is_same_v<U, value_type>)
    View(const View<U, R>& v) : p_(v.data()), ext_(v.extents()) {}

    int extent(int dim) const { return ext_[dim - 1]; }  // dim counts from 1
    const std::array<int, R>& extents() const { return ext_; }
    std::size_t size() const {
        std::size_t n = 1;
        for (int e : ext_) n *= static_cast<std::size_t>(e);
        return n;
    }
    bool empty() const { return size() == 0; }

    T* data() { return p_; }
    const T* data() const { return p_; }
    T* begin() { return p_; }
    const T* begin() const { return p_; }
    T* end() { return p_ + size(); }
    const T* end() const { return p_ + size(); }

    template <class... I>
    T& operator()(I... idx) {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return p_[offset({static_cast<long>(idx)...})];
    }
    template <class... I>
    const T& operator()(I... idx) const {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return p_[offset({static_cast<long>(idx)...})];
    }

    // The slice with the last index fixed: a view of one fewer dimension.
    View<T, R - 1> slice(long last)
        requires(R > 1)
    {
        return slice_of<T>(last);
    }
    View<const T, R - 1> slice(long last) const
        requires(R > 1)
    {
        return slice_of<const T>(last);
    }

    // Elements first..last (1-based, inclusive) of a one-dimensional view.
    View<T, 1> section(long first, long last)
        requires(R == 1)
    {
        return section_of<T>(first, last);
    }
    View<const T, 1> section(long first, long last) const
        requires(R == 1)
    {
        return section_of<const T>(first, last);
    }

    void fill(const value_type& v)
        requires(!kReadOnly)
    {
        for (T* q = begin(); q != end(); ++q) *q = v;
    }

protected:
    T* p_ = nullptr;
    std::array<int, R> ext_;

    void check(int dim, long i) const {
        if constexpr (kBoundsChecked) {
            if (i < 1 || i > ext_[dim - 1]) index_out_of_range(dim, i, ext_[dim - 1]);
        }
    }
    std::size_t offset(const std::array<long, R>& idx) const {
        std::size_t off = 0;
        std::size_t mult = 1;
        for (int d = 0; d < R; ++d) {
            check(d + 1, idx[d]);
            off += static_cast<std::size_t>(idx[d] - 1) * mult;
            mult *= static_cast<std::size_t>(ext_[d]);
        }
        return off;
    }

private:
    template <class E>
    View<E, R - 1> slice_of(long last) const {
        check(R, last);
        std::array<int, R - 1> e{};
        std::size_t block = 1;
        for (int d = 0; d < R - 1; ++d) {
            e[d] = ext_[d];
            block *= static_cast<std::size_t>(ext_[d]);
        }
        return View<E, R - 1>(p_ + block * static_cast<std::size_t>(last - 1), e);
    }
    template <class E>
    View<E, 1> section_of(long first, long last) const {
        if (last < first) return View<E, 1>(p_, {0});
        check(1, first);
        check(1, last);
        return View<E, 1>(p_ + (first - 1), {static_cast<int>(last - first + 1)});
    }
};

// Checks the 32-bit size rule and returns the element count; throws on overflow.
std::size_t checked_element_count(const int* counts, int rank, std::size_t element_size,
                                  const char* name);

template <class T, int R>
class Array : public View<T, R> {
    static_assert(!std::is_const_v<T>, "an array owns writable elements");

public:
    Array() = default;
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    Array(Array&&) noexcept = default;
    Array& operator=(Array&&) noexcept = default;

    // Allocates with extents max(0, n) and fills with T{} (zero, false or blanks).
    template <class... N>
    void allocate(N... counts) {
        static_assert(sizeof...(N) == R, "wrong number of extents");
        std::array<int, R> e{static_cast<int>(counts)...};
        for (int& x : e) x = x < 0 ? 0 : x;
        const std::size_t n = checked_element_count(e.data(), R, sizeof(T), nullptr);
        // An empty array still exists: keep one element so data() is valid.
        store_ = std::make_unique<T[]>(n == 0 ? 1 : n);
        this->p_ = store_.get();
        this->ext_ = e;
    }
    void release() {
        store_.reset();
        this->p_ = nullptr;
        this->ext_.fill(0);
    }
    bool allocated() const { return store_ != nullptr; }
    View<T, R> view() { return *this; }
    View<const T, R> view() const { return *this; }

private:
    std::unique_ptr<T[]> store_;
};

template <class T> using Array1 = Array<T, 1>;
template <class T> using Array2 = Array<T, 2>;
template <class T> using Array3 = Array<T, 3>;
template <class T> using Array4 = Array<T, 4>;
template <class T> using View1 = View<T, 1>;
template <class T> using View2 = View<T, 2>;
template <class T> using View3 = View<T, 3>;

// Ends the run: a whole-array copy between arrays of different shapes.
[[noreturn]] void copy_shape_mismatch(const int* to, const int* from, int rank);

// Copies a whole array into another of the same shape; arrays of different
// shapes are an internal error.
template <class T, int R>
void copy_whole_array(View<T, R> to, std::type_identity_t<View<const T, R>> from) {
    if (to.extents() != from.extents())
        copy_shape_mismatch(to.extents().data(), from.extents().data(), R);
    std::copy(from.begin(), from.end(), to.begin());
}

}  // namespace zv
