// Model arrays: lower bound 1 in every dimension, column-major (first index
// fastest), extent max(0, count). Array owns its storage, zero-filled on
// allocation; View aliases the elements of an array (or of a slice of one)
// and never copies. Index checks are on in debug and test builds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

public:
    View() { ext_.fill(0); }
    View(T* first, const std::array<int, R>& extents) : p_(first), ext_(extents) {}

    int extent(int dim) const { return ext_[dim - 1]; }  // dim counts from 1
    const std::array<int, R>& extents() const { return ext_; }
    std::size_t size() const {
        std::size_t n = 1;
        for (int e : ext_) n *= static_cast<std::size_t>(e);
        return n;
    }
    bool empty() const { return size() == 0; }
    T* data() const { return p_; }
    T* begin() const { return p_; }
    T* end() const { return p_ + size(); }

    template <class... I>
    T& operator()(I... idx) const {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return p_[offset({static_cast<long>(idx)...})];
    }

    // The slice with the last index fixed: a view of one fewer dimension.
    View<T, R - 1> slice(long last) const
        requires(R > 1)
    {
        check(R, last);
        std::array<int, R - 1> e{};
        std::size_t block = 1;
        for (int d = 0; d < R - 1; ++d) {
            e[d] = ext_[d];
            block *= static_cast<std::size_t>(ext_[d]);
        }
        return View<T, R - 1>(p_ + block * static_cast<std::size_t>(last - 1), e);
    }

    // Elements first..last (1-based, inclusive) of a one-dimensional view.
    View<T, 1> section(long first, long last) const
        requires(R == 1)
    {
        if (last < first) return View<T, 1>(p_, {0});
        check(1, first);
        check(1, last);
        return View<T, 1>(p_ + (first - 1), {static_cast<int>(last - first + 1)});
    }

    void fill(const T& v) const {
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
};

// Checks the 32-bit size rule and returns the element count; throws on overflow.
std::size_t checked_element_count(const int* counts, int rank, std::size_t element_size,
                                  const char* name);

template <class T, int R>
class Array : public View<T, R> {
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
    View<T, R> view() const { return *this; }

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

}  // namespace zv
