#pragma once

#include <cstdint>
#include <string>

namespace vialpolicy {

// The machine's physical memory in bytes.
std::uint64_t physicalMemoryBytes();

bool fitsInMemory(std::uint64_t bytes);

// One line saying how much the run needed and how much the machine has.
std::string memoryShortage(std::uint64_t bytes);

}  // namespace vialpolicy
