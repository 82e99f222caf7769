// The remote-configuration cache file in the data folder, and the date text form it holds.
// The first byte picks:
//   0 the cache file: the service reads it at start; an unusable one is set aside byte for
//     byte, a usable one stays in place
//   1 Clock::ParseText alone: a date read writes as a text that reads back as the same date
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Files.h"
#include "fuzz/FuzzSupport.h"
#include "platform/remoteconfig/DesktopRemoteConfig.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_rccache: %s\n", what);
    std::abort();
}

void CacheCase(const std::string& text) {
    auto path = platform::DesktopRemoteConfig::CachePath();
    std::ofstream(path, std::ios::binary) << text;
    { platform::DesktopRemoteConfig rc; }
    auto aside = path;
    aside += ".corrupt-1";
    auto kept = engine::ReadFile(std::filesystem::exists(aside) ? aside : path);
    if (!kept || *kept != text) Fail("the cache changed without being kept aside");
}

void DateCase(const std::string& text) {
    auto t = engine::Clock::ParseText(text);
    if (!t) return;
    if (*t < engine::Clock::Earliest() || *t > engine::Clock::Latest() + std::chrono::seconds(1))
        Fail("a date read outside the clamped range");
    auto back = engine::Clock::ParseText(engine::Clock::ToText(*t));
    if (!back || *back != *t) Fail("a date does not read back as itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::FreshInput();
    std::string rest = fuzz::Text(data + 1, size - 1);
    if (data[0] % 2 == 0)
        CacheCase(rest);
    else
        DateCase(rest);
    fuzz::ResetProcessState();
    return 0;
}
