// The remote-configuration document as a server's answer or the developer's overrides file
// brings it. A document that is accepted holds only texts, and reading it again gives the
// same values; one past the size limit is refused.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/remoteconfig/RemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::Text(data, size);
    std::string why;
    auto values = platform::ParseRemoteConfigDocument(text, 1 << 16, &why);
    if (!values) {
        if (why.empty()) {
            std::fprintf(stderr, "fuzz_remoteconfig: refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    if (text.size() > (1u << 16)) {
        std::fprintf(stderr, "fuzz_remoteconfig: accepted a document past the limit\n");
        std::abort();
    }
    // Written back as a JSON object of texts, the values read again unchanged.
    engine::Json j = engine::Json::object();
    for (auto& [k, v] : *values) j[k] = v;
    auto again = platform::ParseRemoteConfigDocument(engine::DumpJson(j), 1 << 20, &why);
    if (!again || *again != *values) {
        std::fprintf(stderr, "fuzz_remoteconfig: values changed when read again\n");
        std::abort();
    }
    return 0;
}
