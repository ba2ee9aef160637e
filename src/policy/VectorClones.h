// The induction's hot loops run over independent sums side by side. On
// x86-64 they are compiled three times, for the baseline vector unit, for
// AVX2 and for AVX-512, and the machine's best is chosen when the program
// loads; all three give the same bytes (see BackwardInduction.h).
#pragma once

// ThreadSanitizer's runtime is not ready when the system resolves the
// versions at load time, so a build for it keeps the baseline one.
#if defined(__x86_64__) && (defined(__clang__) ? __clang_major__ >= 14 : defined(__GNUC__)) && \
    !defined(__SANITIZE_THREAD__)
#define VIALPOLICY_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VIALPOLICY_VECTOR_CLONES
#endif
