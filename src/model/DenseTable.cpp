#include "model/DenseTable.h"

#include <sys/mman.h>

#include <cstdlib>

namespace vialpolicy {

namespace {

// Blocks from this size on are mapped on their own, in whole huge pages.
constexpr std::size_t mappedBlockBytes = std::size_t{4} << 20;
constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

std::size_t mappedLength(std::size_t bytes) { return (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes; }

}  // namespace

void* allocateZeroedBlock(std::size_t bytes) {
    if (bytes < mappedBlockBytes) {
        return std::calloc(bytes == 0 ? 1 : bytes, 1);
    }
    void* block = mmap(nullptr, mappedLength(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
#ifdef MADV_HUGEPAGE
    madvise(block, mappedLength(bytes), MADV_HUGEPAGE);  // a hint; ignored where unsupported
#endif
    return block;
}

void releaseZeroedBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    if (bytes < mappedBlockBytes) {
        std::free(block);
    } else {
        munmap(block, mappedLength(bytes));
    }
}

}  // namespace vialpolicy
