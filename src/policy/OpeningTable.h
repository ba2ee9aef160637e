// One policy's expectations at the openings of the sessions in flight, from
// each opening to the end of the horizon: [place][d][state], the place of a
// session in the ring of sessions in flight, d the vials unopened, and the
// states of the opening (OpeningStates.h) along memory. Session t reads
// session t-1 and writes its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DenseTable.h"
#include "model/ModelParameters.h"
#include "policy/Expectations.h"
#include "policy/OpeningStates.h"
#include "policy/VialStock.h"

namespace vialpolicy {

struct OpeningTable {
    Table3<double> value;   // expected vaccinations
    Table3<double> opened;  // expected vials opened

    PolicyExpectations at(std::size_t place, std::int64_t d, OpeningColumn state) const {
        const std::size_t i = static_cast<std::size_t>(d);
        return {value.at(place, i, state.at()), opened.at(place, i, state.at())};
    }
};

// `places` sessions in flight, each with d = 0..D and every state.
template <typename Shape>
void describeOpeningTable(const ModelParameters& params, std::uint64_t places, Shape& shape) {
    const std::uint64_t vials = static_cast<std::uint64_t>(vialStockOf(params).vialsLast) + 1;
    const std::uint64_t states = static_cast<std::uint64_t>(openingStatesOf(params).width());
    shape(&OpeningTable::value, places, vials, states);
    shape(&OpeningTable::opened, places, vials, states);
}

}  // namespace vialpolicy
