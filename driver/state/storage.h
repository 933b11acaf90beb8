// Allocation of the model storage: every array once, with the extents of the
// dimension counts (max(0, count), lower bound 1), zero- or blank-filled.
// A size past the 32-bit rule ends the run with a message that names the
// array and the counts, with the records they come from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "driver/core/array.h"
#include "driver/state/model_counts.h"

namespace zv {

struct Model;

// One extent of an array: the count, its name and where the count comes
// from (for the message when the storage would be too large).
struct Extent {
    std::int64_t n = 0;
    const char* name = nullptr;    // nullptr for a fixed number
    const char* origin = nullptr;  // "dimension record 1", ...

    static constexpr Extent fixed(std::int64_t n) { return Extent{n, nullptr, nullptr}; }
    std::int64_t extent() const { return n < 0 ? 0 : n; }
};

// The extents of the model arrays, one per count, as the allocation uses
// them. NSL is the product NSEGMENT x NLAYER of the station lists.
struct StorageExtents {
    explicit StorageExtents(const Dimensions& d);

    Extent NW, NB, NS, NL;
    Extent NTR, NST, NIW, NWD, NG, NSP, NP, NU;
    Extent NGEN, NSS, NAL, NEP, NCB;
    Extent NDM;
    Extent NC, NIP, NOP, NEPD;
    Extent NH, NDR, NKF, NCT;
    Extent NSL;
    Extent NTS, NWO;
};

// The elements of one model array as raw storage, for code that compares
// two models (a run continued from its restart file against the run that
// wrote it).
struct ArrayStorage {
    const char* name = nullptr;
    const unsigned char* data = nullptr;
    std::size_t element_size = 0;  // bytes of one element
    std::size_t count = 0;         // elements
    bool real = false;             // the elements are doubles
};
using ArrayVisitor = std::function<void(const ArrayStorage&)>;

// Allocates arrays, or with Mode::Check only checks their sizes, so that a
// whole set of arrays can be checked before any of them takes memory; with
// Mode::Visit it allocates nothing and hands each array to a visitor.
class StorageAllocator {
public:
    enum class Mode { Allocate, Check, Visit };
    explicit StorageAllocator(Mode mode = Mode::Allocate) : mode_(mode) {}
    explicit StorageAllocator(const ArrayVisitor* visitor) : mode_(Mode::Visit), visitor_(visitor) {}

    template <class T, int R, class... E>
    void operator()(Array<T, R>& a, const char* name, const E&... extents) {
        static_assert(sizeof...(E) == R, "one extent per dimension");
        if (mode_ == Mode::Visit) {
            (*visitor_)(ArrayStorage{name, reinterpret_cast<const unsigned char*>(a.data()), sizeof(T),
                                     a.allocated() ? a.size() : 0, std::is_same_v<T, double>});
            return;
        }
        const Extent ext[] = {extents...};
        check(name, ext, R, element_bytes<T>());
        std::uint64_t bytes = element_bytes<T>();
        for (int d = 0; d < R; ++d) bytes *= static_cast<std::uint64_t>(ext[d].extent());
        total_bytes_ += bytes;  // each array below 4 GiB: no overflow
        if (mode_ == Mode::Allocate) a.allocate(static_cast<int>(extents.extent())...);
    }

    // Bytes of every array checked or allocated so far.
    std::uint64_t total_bytes() const { return total_bytes_; }

    // Bytes of one element as the size rule counts them: a logical is 32 bits.
    template <class T>
    static constexpr std::size_t element_bytes() {
        return std::is_same_v<T, bool> ? 4 : sizeof(T);
    }

private:
    static void check(const char* name, const Extent* ext, int rank, std::size_t element_size);
    Mode mode_;
    std::uint64_t total_bytes_ = 0;
    const ArrayVisitor* visitor_ = nullptr;
};

// Step 8 of the start-up: every model array (the title lines, the unit
// tables of the output files and the enlarged structure arrays apart), then
// the named views. The counts must be final.
void allocate_model_storage(Model& m);

// The size checks of allocate_model_storage without allocating: every array
// within the size limit of one array, and all of them together within
// `memory` bytes (0: no limit). Ends the run naming the counts.
void check_model_storage(Model& m, std::uint64_t memory);

// The structure x branch arrays of the time step, sized by the enlarged
// NSTRUCTURE, and the layer flows of the outlet distribution; called by the
// hydraulic-element links once NSTRUCTURE has its final value.
void allocate_structure_arrays(Model& m);

// Every array that allocate_model_storage and allocate_structure_arrays
// make, in their order, handed to the visitor.
void visit_model_arrays(Model& m, const ArrayVisitor& visit);

// Sets the inflow-point arrays and the date lists of every schedule to zero
// over their whole extent.
void zero_inflow_points_and_date_lists(Model& m);

}  // namespace zv
