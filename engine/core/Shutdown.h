#pragma once
// The way out of the process: every owner of a thread registers how to stop it, and the
// process runs the stops in one fixed order before main returns, so no thread is left
// running while static objects are destroyed (a worker inside a library whose globals are
// being torn down crashes, and LeakSanitizer cannot stop a world whose threads are ending).
//
//   struct Workers {
//       ...
//       // Last member: destroyed first, before what the stop uses.
//       engine::Shutdown::Hook hook{engine::ShutdownStage::Requests, "HTTP requests",
//                                   [this] { CancelAndJoin(); }};
//   };
//
//   int main() {
//       engine::Shutdown::AtExit shutdown;  // first: every return passes through it
//       ...
//   }
//
// A hook is registered while it lives. Run() calls each live hook's stop once, stage by
// stage; within a stage the hook registered last stops first. A stop must leave its owner
// usable (later calls do nothing or fail cleanly) and must not call Run(). Destroying a
// hook whose stop runs on another thread waits for that stop to end.
//
// After Run() the process is closed (Closed()): owners that start threads on demand refuse
// to start new ones. A process-state reset (ResetRegistry::ResetAll) opens it again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// In the order they stop.
enum class ShutdownStage {
    Requests,  // network transfers: cancelled and joined first, their answers may reach services and saves
    Services,  // SDK simulations, notification and vibration services, started programs
    Media,     // video decoders
    Saves,     // the save writer: drained last, after everything that may still save
};
const char* ToString(ShutdownStage stage);

class Shutdown {
public:
    class Hook {
    public:
        Hook(ShutdownStage stage, std::string name, std::function<void()> stop);
        ~Hook();
        Hook(const Hook&) = delete;
        Hook& operator=(const Hook&) = delete;

        struct Entry;  // the registry's record of it

    private:
        std::shared_ptr<Entry> entry_;
    };

    // Stops every live hook not stopped yet, in order, including hooks registered while it
    // runs; then the process is closed. Calls from several threads run one after another.
    static void Run();
    static bool Closed();
    // The names of the live hooks not stopped yet, in the order Run would stop them.
    static std::vector<std::string> Pending();

    // Runs the sequence when it goes out of scope: the first object in main.
    struct AtExit {
        AtExit() = default;
        ~AtExit() { Run(); }
        AtExit(const AtExit&) = delete;
        AtExit& operator=(const AtExit&) = delete;
    };
};

}  // namespace engine
