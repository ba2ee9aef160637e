// The tables of a record are listed once, by a function that names each
// table (a member of the record) with its extents. The same list is walked
// twice: by ShapeBytes, which adds up the bytes the record will hold from
// the parameters alone, before anything exists; and by ShapeCreation, which
// creates the tables of a record, zero-filled. The memory check and the
// allocation read one list, so they cannot disagree about what a run needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "model/DenseTable.h"
#include "model/SaturatingSize.h"

namespace vialpolicy {

// The bytes of a table of the given extents, saturating.
template <typename Element>
std::uint64_t tableBytes(std::uint64_t rows, std::uint64_t columns) {
    return saturatingMultiply(saturatingMultiply(rows, columns), sizeof(Element));
}

template <typename Element>
std::uint64_t tableBytes(std::uint64_t first, std::uint64_t middle, std::uint64_t last) {
    return saturatingMultiply(saturatingMultiply(saturatingMultiply(first, middle), last), sizeof(Element));
}

template <typename Element>
std::uint64_t vectorBytes(std::uint64_t count) {
    return saturatingMultiply(count, sizeof(Element));
}

namespace shapes {

// Entries beyond what the address space can hold cannot be created.
inline std::size_t entriesOrThrow(std::uint64_t entries, std::size_t elementBytes) {
    if (entries > static_cast<std::uint64_t>(static_cast<std::size_t>(-1)) / elementBytes) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(entries);
}

}  // namespace shapes

// Creates a zero-filled table; throws std::bad_alloc when it cannot be had.
// With populate false, its pages are made present later (populateZeroedRange).
template <typename Element>
void createTable(Table2<Element>& table, std::uint64_t rows, std::uint64_t columns, bool populate = true) {
    shapes::entriesOrThrow(saturatingMultiply(rows, columns), sizeof(Element));
    allocateTable(table, static_cast<std::size_t>(rows), static_cast<std::size_t>(columns), nullptr, populate);
}

template <typename Element>
void createTable(Table3<Element>& table, std::uint64_t first, std::uint64_t middle, std::uint64_t last) {
    shapes::entriesOrThrow(saturatingMultiply(saturatingMultiply(first, middle), last), sizeof(Element));
    allocateTable(table, static_cast<std::size_t>(first), static_cast<std::size_t>(middle),
                  static_cast<std::size_t>(last));
}

// A zero-filled vector of count entries.
template <typename Element, typename Allocator>
void createVector(std::vector<Element, Allocator>& values, std::uint64_t count) {
    values.assign(shapes::entriesOrThrow(count, sizeof(Element)), Element{});
}

// The address space a zero-filled table of these bytes takes (zeroedBlockFootprint).
inline std::uint64_t zeroedFootprint(std::uint64_t bytes) {
    if (bytes > static_cast<std::uint64_t>(static_cast<std::size_t>(-1))) {
        return bytes;
    }
    return static_cast<std::uint64_t>(zeroedBlockFootprint(static_cast<std::size_t>(bytes)));
}

// Adds up the bytes of the tables a list names, each zero-filled table as
// the whole pages it is mapped in, so that what the memory check counts is
// what the address space will hold.
struct ShapeBytes {
    std::uint64_t bytes = 0;

    template <typename Record, typename Element>
    void operator()(Table2<Element> Record::*, std::uint64_t rows, std::uint64_t columns) {
        bytes = saturatingAdd(bytes, zeroedFootprint(tableBytes<Element>(rows, columns)));
    }
    template <typename Record, typename Element>
    void operator()(Table3<Element> Record::*, std::uint64_t first, std::uint64_t middle, std::uint64_t last) {
        bytes = saturatingAdd(bytes, zeroedFootprint(tableBytes<Element>(first, middle, last)));
    }
    template <typename Record, typename Element, typename Allocator>
    void operator()(std::vector<Element, Allocator> Record::*, std::uint64_t count) {
        const std::uint64_t counted = vectorBytes<Element>(count);
        if constexpr (std::is_same_v<Allocator, ZeroedAllocator<Element>>) {
            bytes = saturatingAdd(bytes, zeroedFootprint(counted));
        } else {
            bytes = saturatingAdd(bytes, counted);
        }
    }
};

// Creates, in the order of the list, the tables it names in one record.
// Without populate, the pages of its two-index tables are left to be made
// present later, and `unpopulated` lists them (TablePages).
struct TablePages {
    void* start = nullptr;
    std::size_t bytes = 0;
};

template <typename Record>
struct ShapeCreation {
    Record& record;
    bool populate = true;
    std::vector<TablePages>* unpopulated = nullptr;

    template <typename Element>
    void operator()(Table2<Element> Record::*table, std::uint64_t rows, std::uint64_t columns) {
        createTable(record.*table, rows, columns, populate);
        if (!populate && unpopulated != nullptr) {
            Table2<Element>& created = record.*table;
            unpopulated->push_back({created.values.data(), created.values.size() * sizeof(Element)});
        }
    }
    template <typename Element>
    void operator()(Table3<Element> Record::*table, std::uint64_t first, std::uint64_t middle, std::uint64_t last) {
        createTable(record.*table, first, middle, last);
    }
    template <typename Element, typename Allocator>
    void operator()(std::vector<Element, Allocator> Record::*values, std::uint64_t count) {
        createVector(record.*values, count);
    }
};

// The bytes of the record whose list describe(shape) walks.
template <typename Describe>
std::uint64_t describedBytes(Describe describe) {
    ShapeBytes shape;
    describe(shape);
    return shape.bytes;
}

// Creates the tables of the record whose list describe(shape) walks.
template <typename Record, typename Describe>
void createDescribed(Record& record, Describe describe) {
    ShapeCreation<Record> shape{record};
    describe(shape);
}

// The same, the pages of its two-index tables left to be made present
// later and listed in `unpopulated`.
template <typename Record, typename Describe>
void createDescribedUnpopulated(Record& record, std::vector<TablePages>& unpopulated, Describe describe) {
    ShapeCreation<Record> shape{record, false, &unpopulated};
    describe(shape);
}

}  // namespace vialpolicy
