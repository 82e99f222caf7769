#pragma once
// How many threads the process has, from /proc/self/task. A thread that has just been
// joined can still be listed for a moment while the kernel finishes its exit, so a test
// that expects threads to be gone waits for the count to settle rather than reading it
// once, and compares with "at most" the count taken before (which may hold such a thread).
// The thread sanitizer's runtime starts a thread of its own when the process makes its first
// one; a thread is made and joined before the first count, so the runtime's is in every count.
#include <dirent.h>

#include <chrono>
#include <thread>

namespace engine::testing {

inline int ThreadCount() {
    static const bool runtimeStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)runtimeStarted;
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return -1;
    int n = 0;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

// The thread count once it is at most `expected`, or what it still is after a generous
// while (a thread left running never leaves the list).
inline int ThreadCountSettledTo(int expected) {
    int n = ThreadCount();
    for (int i = 0; i < 5000 && n > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = ThreadCount();
    }
    return n;
}

}  // namespace engine::testing
