// Dense tables of two and three indexes, one contiguous block each, with the
// last index running along memory so that inner loops read neighbours.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vialpolicy {

// Large tables are mapped straight from the system, which hands out zeroed
// pages, and are asked to be backed by huge pages where the system allows:
// the induction then fills them without a fault every few kilobytes.
// With populate false, the pages are left to be made present later
// (populateZeroedRange), by several threads at once where there are.
void* allocateZeroedBlock(std::size_t bytes, bool populate = true);
void releaseZeroedBlock(void* block, std::size_t bytes) noexcept;

// The bytes a block of these bytes takes of the address space once
// allocateZeroedBlock has made it: a large one is mapped in whole pages (huge
// pages from 4 MB on), so its last page counts whole.
std::size_t zeroedBlockFootprint(std::size_t bytes) noexcept;

// Makes the pages of bytes at start (a part of a block allocateZeroedBlock
// mapped, starting on a page) present for writing; a hint, as above.
void populateZeroedRange(void* start, std::size_t bytes) noexcept;

// The size of the parts a block's pages are made present in by
// populateZeroedRange when several threads share the work: a huge page.
inline constexpr std::size_t populatedPartBytes = std::size_t{2} << 20;

// One zeroed block shared by several tables that live and die together:
// many small tables then cost a few huge pages instead of thousands of small
// ones. Its parts are handed out in order and released all at once.
struct TableArena {
    void* block = nullptr;
    std::size_t bytes = 0;
    std::size_t used = 0;

    TableArena() = default;
    TableArena(const TableArena&) = delete;
    TableArena& operator=(const TableArena&) = delete;
    ~TableArena() { releaseZeroedBlock(block, bytes); }
};

// Parts of an arena start on a cache line.
inline constexpr std::size_t arenaAlignment = 64;

inline std::size_t arenaPartBytes(std::size_t bytes) {
    return (bytes + arenaAlignment - 1) / arenaAlignment * arenaAlignment;
}

// An arena of the given size, or nullptr when the memory cannot be had.
std::unique_ptr<TableArena> createTableArena(std::size_t bytes);

// A zeroed part of the arena, or nullptr when the arena is too small.
void* takeFromArena(TableArena& arena, std::size_t bytes) noexcept;

// Storage that comes zero-filled from the system: a new table costs no
// writes, and its pages are touched only when the induction fills them.
// With an arena, the storage is a part of the arena's block.
template <typename Element>
struct ZeroedAllocator {
    using value_type = Element;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    TableArena* arena = nullptr;
    bool populate = true;  // false: its pages are made present later (populateZeroedRange)

    ZeroedAllocator() = default;
    explicit ZeroedAllocator(TableArena* from, bool populated = true) noexcept : arena(from), populate(populated) {}
    template <typename Other>
    ZeroedAllocator(const ZeroedAllocator<Other>& other) noexcept : arena(other.arena), populate(other.populate) {}

    Element* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(Element)) {
            throw std::bad_alloc();
        }
        void* block = arena != nullptr ? takeFromArena(*arena, count * sizeof(Element))
                                       : allocateZeroedBlock(count * sizeof(Element), populate);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<Element*>(block);
    }
    void deallocate(Element* block, std::size_t count) noexcept {
        if (arena == nullptr) {
            releaseZeroedBlock(block, count * sizeof(Element));
        }
    }

    // A value-initialised element is the zero that calloc already wrote.
    template <typename Other>
    void construct(Other*) noexcept {}
    template <typename Other, typename... Arguments>
    void construct(Other* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) Other(std::forward<Arguments>(arguments)...);
    }

    template <typename Other>
    bool operator==(const ZeroedAllocator<Other>& other) const noexcept {
        return arena == other.arena;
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
// The storage is taken from the arena when one is given.
template <typename Element>
void allocateTable(Table2<Element>& table, std::size_t rows, std::size_t columns, TableArena* arena = nullptr,
                   bool populate = true) {
    table.columns = columns;
    table.values = ZeroedVector<Element>(ZeroedAllocator<Element>(arena, populate));
    table.values.resize(rows * columns);
}

template <typename Element>
void allocateTable(Table3<Element>& table, std::size_t first, std::size_t middle, std::size_t last,
                   TableArena* arena = nullptr) {
    table.middle = middle;
    table.last = last;
    table.values = ZeroedVector<Element>(ZeroedAllocator<Element>(arena));
    table.values.resize(first * middle * last);
}

}  // namespace vialpolicy
