#pragma once
// ZK_ROPE_LOOP marks a solver array loop that gets AVX-512 and AVX2 copies, one chosen when
// the library is loaded. Floating-point contraction is off (see CMakeLists.txt), so every
// copy rounds alike and gives the same bits.
//
// The choice is made by an ifunc resolver that runs while the program is being relocated,
// before ThreadSanitizer's runtime has started; its instrumented code crashes there. The
// thread-sanitised build therefore keeps the portable copy alone (same results, and these
// loops run on one thread).
#if defined(__SANITIZE_THREAD__)
#define ZK_ROPE_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZK_ROPE_NO_CLONES 1
#endif
#endif

#if defined(ZK_ROPE_NO_CLONES)
#define ZK_ROPE_LOOP
#else
#define ZK_ROPE_LOOP __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
