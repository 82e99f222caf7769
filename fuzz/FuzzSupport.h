#pragma once
// What every fuzz target shares: one temporary data folder for the process, and a cheap
// reset of every static between inputs (the same resets the test fixture runs), so one
// input cannot change how the next one behaves.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Reset.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "engine/host/ProcessState.h"

namespace fuzz {

inline void ResetProcessState() { engine::ResetProcessState(); }

// The process's data folder, made once and emptied (not remade) for each input. It sits in
// memory (/dev/shm) where there is one, since the stores flush every save to disk.
inline const std::filesystem::path& DataDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/zk-fuzz-XXXXXX";
        char* d = mkdtemp(tmpl.data());
        if (!d) abort();
        static std::string made = d;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(made, e);
        });
        return std::filesystem::path(d);
    }();
    return dir;
}

inline void ClearDataDir() {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(DataDir(), ec))
        std::filesystem::remove_all(e.path(), ec);
}

// Resets statics, empties the data folder and points the application at it, with the
// fake wall clock the tests use.
inline void FreshInput() {
    ResetProcessState();
    ClearDataDir();
    engine::Application::SetPersistentDataPath(DataDir().string());
    engine::Clock::SetFake(engine::Clock::FromLocal({2026, 1, 15, 12, 0, 0}));
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
