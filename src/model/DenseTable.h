// Dense tables of two and three indexes, one contiguous block each, with the
// last index running along memory so that inner loops read neighbours.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace vialpolicy {

// Large tables are mapped straight from the system, which hands out zeroed
// pages, and are asked to be backed by huge pages where the system allows:
// the induction then fills them without a fault every few kilobytes.
void* allocateZeroedBlock(std::size_t bytes);
void releaseZeroedBlock(void* block, std::size_t bytes) noexcept;

// Storage that comes zero-filled from the system: a new table costs no
// writes, and its pages are touched only when the induction fills them.
template <typename Element>
struct ZeroedAllocator {
    using value_type = Element;

    ZeroedAllocator() = default;
    template <typename Other>
    ZeroedAllocator(const ZeroedAllocator<Other>&) noexcept {}

    Element* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(Element)) {
            throw std::bad_alloc();
        }
        void* block = allocateZeroedBlock(count * sizeof(Element));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<Element*>(block);
    }
    void deallocate(Element* block, std::size_t count) noexcept { releaseZeroedBlock(block, count * sizeof(Element)); }

    // A value-initialised element is the zero that calloc already wrote.
    template <typename Other>
    void construct(Other*) noexcept {}
    template <typename Other, typename... Arguments>
    void construct(Other* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) Other(std::forward<Arguments>(arguments)...);
    }

    template <typename Other>
    bool operator==(const ZeroedAllocator<Other>&) const noexcept {
        return true;
    }
};

template <typename Element>
using ZeroedVector = std::vector<Element, ZeroedAllocator<Element>>;

template <typename Element>
struct Table2 {
    ZeroedVector<Element> values;
    std::size_t columns = 0;

    Element& at(std::size_t i, std::size_t k) { return values[i * columns + k]; }
    const Element& at(std::size_t i, std::size_t k) const { return values[i * columns + k]; }
    Element* row(std::size_t i) { return values.data() + i * columns; }
    const Element* row(std::size_t i) const { return values.data() + i * columns; }
};

template <typename Element>
struct Table3 {
    ZeroedVector<Element> values;
    std::size_t middle = 0;
    std::size_t last = 0;

    Element& at(std::size_t i, std::size_t j, std::size_t k) { return values[(i * middle + j) * last + k]; }
    const Element& at(std::size_t i, std::size_t j, std::size_t k) const {
        return values[(i * middle + j) * last + k];
    }
    Element* row(std::size_t i, std::size_t j) { return values.data() + (i * middle + j) * last; }
    const Element* row(std::size_t i, std::size_t j) const { return values.data() + (i * middle + j) * last; }
};

// Sizes are counts of entries along each index; every entry starts at zero.
template <typename Element>
void allocateTable(Table2<Element>& table, std::size_t rows, std::size_t columns) {
    table.columns = columns;
    table.values = ZeroedVector<Element>();
    table.values.resize(rows * columns);
}

template <typename Element>
void allocateTable(Table3<Element>& table, std::size_t first, std::size_t middle, std::size_t last) {
    table.middle = middle;
    table.last = last;
    table.values = ZeroedVector<Element>();
    table.values.resize(first * middle * last);
}

}  // namespace vialpolicy
