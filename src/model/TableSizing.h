// Every table of a run is described once, by the function that creates it.
// Called with a sizing that only counts, the same function tells how many
// bytes the run will hold before anything is created; called with one that
// creates, it makes the tables, zero-filled. The memory check and the
// allocation therefore cannot disagree about what a run needs.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "model/DenseTable.h"
#include "model/SaturatingSize.h"

namespace vialpolicy {

struct TableSizing {
    bool create = false;      // false: count the bytes only
    std::uint64_t bytes = 0;  // bytes of every table described so far, saturating
};

inline TableSizing countingSizing() { return TableSizing{false, 0}; }
inline TableSizing creatingSizing() { return TableSizing{true, 0}; }

namespace sizing {

// Entries beyond what the address space can hold cannot be created.
inline std::size_t entriesOrThrow(std::uint64_t entries, std::size_t elementBytes) {
    if (entries > static_cast<std::uint64_t>(static_cast<std::size_t>(-1)) / elementBytes) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(entries);
}

}  // namespace sizing

template <typename Element>
void sizeTable(Table2<Element>& table, std::uint64_t rows, std::uint64_t columns, TableSizing& sizing) {
    const std::uint64_t entries = saturatingMultiply(rows, columns);
    sizing.bytes = saturatingAdd(sizing.bytes, saturatingMultiply(entries, sizeof(Element)));
    if (sizing.create) {
        sizing::entriesOrThrow(entries, sizeof(Element));
        allocateTable(table, static_cast<std::size_t>(rows), static_cast<std::size_t>(columns));
    }
}

template <typename Element>
void sizeTable(Table3<Element>& table, std::uint64_t first, std::uint64_t middle, std::uint64_t last,
               TableSizing& sizing) {
    const std::uint64_t entries = saturatingMultiply(saturatingMultiply(first, middle), last);
    sizing.bytes = saturatingAdd(sizing.bytes, saturatingMultiply(entries, sizeof(Element)));
    if (sizing.create) {
        sizing::entriesOrThrow(entries, sizeof(Element));
        allocateTable(table, static_cast<std::size_t>(first), static_cast<std::size_t>(middle),
                      static_cast<std::size_t>(last));
    }
}

// A zero-filled vector of count entries.
template <typename Element, typename Allocator>
void sizeVector(std::vector<Element, Allocator>& values, std::uint64_t count, TableSizing& sizing) {
    sizing.bytes = saturatingAdd(sizing.bytes, saturatingMultiply(count, sizeof(Element)));
    if (sizing.create) {
        values.assign(sizing::entriesOrThrow(count, sizeof(Element)), Element{});
    }
}

}  // namespace vialpolicy
