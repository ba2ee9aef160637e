#include "model/DenseTable.h"

#include <sys/mman.h>

#include <cstdlib>

namespace vialpolicy {

namespace {

// Blocks from this size on are mapped on their own; from twice a huge page
// on, in whole huge pages.
constexpr std::size_t mappedBlockBytes = std::size_t{64} << 10;
constexpr std::size_t hugePageBytes = std::size_t{2} << 20;
constexpr std::size_t smallPageBytes = std::size_t{4} << 10;

// Asks the system to map a range's pages for writing at once (Linux 5.14 on).
#ifdef MADV_POPULATE_WRITE
constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
constexpr int populateWrite = 23;
#endif

#if defined(__EMSCRIPTEN__)
// WebAssembly has no pages to map: every block comes zeroed from calloc.
constexpr bool mapLargeBlocks = false;
#else
constexpr bool mapLargeBlocks = true;
#endif

std::size_t mappedLength(std::size_t bytes) {
    const std::size_t unit = bytes >= 2 * hugePageBytes ? hugePageBytes : smallPageBytes;
    return (bytes + unit - 1) / unit * unit;
}

}  // namespace

void* allocateZeroedBlock(std::size_t bytes, bool populate) {
    if (!mapLargeBlocks || bytes < mappedBlockBytes) {
        return std::calloc(bytes == 0 ? 1 : bytes, 1);
    }
    void* block = mmap(nullptr, mappedLength(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    // Both are hints, ignored where the system lacks them. Every entry of a
    // table is filled or read during the run, so its pages are made present
    // in one request rather than one fault at a time.
#ifdef MADV_HUGEPAGE
    if (bytes >= 2 * hugePageBytes) {
        madvise(block, mappedLength(bytes), MADV_HUGEPAGE);
    }
#endif
    if (populate) {
        madvise(block, mappedLength(bytes), populateWrite);
    }
    return block;
}

std::unique_ptr<TableArena> createTableArena(std::size_t bytes) {
    auto arena = std::make_unique<TableArena>();
    arena->block = allocateZeroedBlock(bytes);
    if (arena->block == nullptr) {
        return nullptr;
    }
    arena->bytes = bytes;
    return arena;
}

void* takeFromArena(TableArena& arena, std::size_t bytes) noexcept {
    const std::size_t part = arenaPartBytes(bytes);
    if (part < bytes || part > arena.bytes - arena.used) {
        return nullptr;
    }
    void* start = static_cast<char*>(arena.block) + arena.used;
    arena.used += part;
    return start;
}

std::size_t zeroedBlockFootprint(std::size_t bytes) noexcept {
    if (!mapLargeBlocks || bytes < mappedBlockBytes) {
        return bytes;
    }
    const std::size_t mapped = mappedLength(bytes);
    return mapped < bytes ? bytes : mapped;  // a length the address space cannot hold stays as it is
}

void populateZeroedRange(void* start, std::size_t bytes) noexcept {
    if (!mapLargeBlocks || bytes == 0) {
        return;
    }
    madvise(start, (bytes + smallPageBytes - 1) / smallPageBytes * smallPageBytes, populateWrite);
}

void releaseZeroedBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    if (!mapLargeBlocks || bytes < mappedBlockBytes) {
        std::free(block);
    } else {
        munmap(block, mappedLength(bytes));
    }
}

}  // namespace vialpolicy
