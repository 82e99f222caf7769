// The game's command line: the input is the arguments, separated by NUL bytes. Parsing
// must not crash; it either takes the options (what it takes leaves the arguments it does
// not know) or says why not.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/app/GameApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::Text(data, size);
    std::vector<std::string> args;
    size_t at = 0;
    while (at <= text.size()) {
        size_t z = text.find('\0', at);
        args.push_back(text.substr(at, z == std::string::npos ? std::string::npos : z - at));
        if (z == std::string::npos) break;
        at = z + 1;
    }
    const size_t before = args.size();
    game::GameOptions o;
    std::string error;
    bool ok = game::ParseGameOptions(args, o, &error);
    if (!ok && error.empty()) {
        std::fprintf(stderr, "fuzz_cmdline: refused without a reason\n");
        std::abort();
    }
    if (args.size() > before || o.level < 0) {
        std::fprintf(stderr, "fuzz_cmdline: arguments grew or a negative level\n");
        std::abort();
    }
    return 0;
}
