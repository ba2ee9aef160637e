// Dense tables of two and three indexes, one contiguous block each, with the
// last index running along memory so that inner loops read neighbours.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vialpolicy {

template <typename Element>
struct Table2 {
    std::vector<Element> values;
    std::size_t columns = 0;

    Element& at(std::size_t i, std::size_t k) { return values[i * columns + k]; }
    const Element& at(std::size_t i, std::size_t k) const { return values[i * columns + k]; }
    Element* row(std::size_t i) { return values.data() + i * columns; }
    const Element* row(std::size_t i) const { return values.data() + i * columns; }
};

template <typename Element>
struct Table3 {
    std::vector<Element> values;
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
    table.values.assign(rows * columns, Element{});
}

template <typename Element>
void allocateTable(Table3<Element>& table, std::size_t first, std::size_t middle, std::size_t last) {
    table.middle = middle;
    table.last = last;
    table.values.assign(first * middle * last, Element{});
}

template <typename Table>
void zeroTable(Table& table) {
    std::fill(table.values.begin(), table.values.end(), typename decltype(table.values)::value_type{});
}

}  // namespace vialpolicy
