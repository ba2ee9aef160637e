// Preloaded into a program (LD_PRELOAD) to make one allocation fail, the way
// a machine short of memory would: the k-th request of at least 4 KiB, with
// k from VIALPOLICY_FAIL_ALLOCATION, returns nothing (errno ENOMEM). Smaller
// requests always succeed, as they come from memory the allocator already
// holds. With VIALPOLICY_COUNT_ALLOCATIONS naming a file, the number of such
// requests the process made is written there when it exits, so that a test
// can try every k.
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

enum { largeRequest = 4096 };

static long requests;     /* requests of at least largeRequest so far */
static long failAt = -1;  /* 0: read VIALPOLICY_FAIL_ALLOCATION first; -1: never */
static int configured;

static int shouldFail(size_t size) {
    if (size < largeRequest) {
        return 0;
    }
    if (!__atomic_load_n(&configured, __ATOMIC_ACQUIRE)) {
        const char* text = getenv("VIALPOLICY_FAIL_ALLOCATION");
        __atomic_store_n(&failAt, text ? atol(text) : -1, __ATOMIC_RELAXED);
        __atomic_store_n(&configured, 1, __ATOMIC_RELEASE);
    }
    const long request = __atomic_add_fetch(&requests, 1, __ATOMIC_RELAXED);
    if (request == __atomic_load_n(&failAt, __ATOMIC_RELAXED)) {
        errno = ENOMEM;
        return 1;
    }
    return 0;
}

void* malloc(size_t size) noexcept { return shouldFail(size) ? nullptr : __libc_malloc(size); }

void* calloc(size_t count, size_t size) noexcept {
    const size_t bytes = count != 0 && size > static_cast<size_t>(-1) / count ? static_cast<size_t>(-1) : count * size;
    return shouldFail(bytes) ? NULL : __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept { return shouldFail(size) ? nullptr : __libc_realloc(pointer, size); }

void* memalign(size_t alignment, size_t size) noexcept {
    return shouldFail(size) ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    if (shouldFail(size)) {
        return ENOMEM;
    }
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) {
        return ENOMEM;
    }
    *result = pointer;
    return 0;
}

__attribute__((destructor)) static void writeCount() {
    const char* path = getenv("VIALPOLICY_COUNT_ALLOCATIONS");
    if (path == nullptr) {
        return;
    }
    FILE* file = fopen(path, "w");
    if (file != nullptr) {
        fprintf(file, "%ld\n", __atomic_load_n(&requests, __ATOMIC_RELAXED));
        fclose(file);
    }
}

}  // extern "C"
