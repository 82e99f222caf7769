#pragma once
// Environment variables a test changes, put back as they were when it ends (also when an
// assertion ends it early).
//
//   engine::testing::ScopedEnv env({"LANG", "LC_ALL"});
//   env.Set("LANG", "C.UTF-8");
//   env.Unset("LC_ALL");
#include <stdlib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::testing {

class ScopedEnv {
public:
    explicit ScopedEnv(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* old = getenv(n);
            saved_.emplace_back(n, old ? std::optional<std::string>(old) : std::nullopt);
        }
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // nullptr unsets.
    static void Set(const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); }
    static void Unset(const char* name) { unsetenv(name); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace engine::testing
