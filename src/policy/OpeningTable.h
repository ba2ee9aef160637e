// One policy's expectations at the openings of the sessions in flight, from
// each opening to the end of the horizon: a row for each (place, d), the
// place of a session in the ring of sessions in flight and d the vials
// unopened, with the states of the opening (OpeningStates.h) along the row.
// Session t reads session t-1 and writes its own.
//
// The rows lie in blocks of consecutive vial counts (OpeningRows): a
// session takes a block when it reaches the block's first vial count, and
// the block is given back once the session after it has read the last of
// its rows. Step (t, d) reads the rows d-1 and d of session t-1 only, so the
// sessions in flight hold together about one session's rows, not one each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/DenseTable.h"
#include "model/ModelParameters.h"
#include "policy/Expectations.h"
#include "policy/OpeningStates.h"
#include "policy/VialStock.h"

namespace vialpolicy {

// Where the rows of each place lie: rows d of a place are in block
// blockOf[place * blocksPerPlace + (d >> blockShift)], at d's place inside it.
struct OpeningRows {
    std::size_t blockShift = 0;  // a block holds 2^blockShift vial counts
    std::size_t blocksPerPlace = 1;
    std::vector<std::uint32_t> blockOf;

    std::size_t rowOf(std::size_t place, std::size_t d) const {
        const std::size_t block = blockOf[place * blocksPerPlace + (d >> blockShift)];
        return (block << blockShift) | (d & ((std::size_t{1} << blockShift) - 1));
    }
};

struct OpeningTable {
    Table2<double> value;   // [row][state]: expected vaccinations
    Table2<double> opened;  // expected vials opened
    const OpeningRows* rows = nullptr;

    double* valueRow(std::size_t place, std::size_t d) { return value.row(rows->rowOf(place, d)); }
    double* openedRow(std::size_t place, std::size_t d) { return opened.row(rows->rowOf(place, d)); }
    const double* valueRow(std::size_t place, std::size_t d) const { return value.row(rows->rowOf(place, d)); }
    const double* openedRow(std::size_t place, std::size_t d) const { return opened.row(rows->rowOf(place, d)); }

    PolicyExpectations at(std::size_t place, std::int64_t d, OpeningColumn state) const {
        const std::size_t row = rows->rowOf(place, static_cast<std::size_t>(d));
        return {value.at(row, state.at()), opened.at(row, state.at())};
    }
};

// The vial counts d = 0..D (the most the stock can hold) in blocks of 2^shift.
inline std::uint64_t openingBlocksPerPlace(const ModelParameters& params, std::size_t blockShift) {
    return (static_cast<std::uint64_t>(vialStockOf(params).vialsLast) >> blockShift) + 1;
}

// A table of `blocks` blocks of rows.
template <typename Shape>
void describeOpeningTable(const ModelParameters& params, std::uint64_t blocks, std::size_t blockShift, Shape& shape) {
    const std::uint64_t rows = blocks << blockShift;
    const std::uint64_t states = static_cast<std::uint64_t>(openingStatesOf(params).width());
    shape(&OpeningTable::value, rows, states);
    shape(&OpeningTable::opened, rows, states);
}

template <typename Shape>
void describeOpeningRows(const ModelParameters& params, std::uint64_t places, std::size_t blockShift, Shape& shape) {
    shape(&OpeningRows::blockOf, places * openingBlocksPerPlace(params, blockShift));
}

// Every place its own blocks, in order: the rows of place p are those of a
// dense table [p][d]. For an evaluation on one worker.
inline void mapOpeningRowsInOrder(OpeningRows& rows) {
    for (std::size_t i = 0; i < rows.blockOf.size(); ++i) {
        rows.blockOf[i] = static_cast<std::uint32_t>(i);
    }
}

}  // namespace vialpolicy
