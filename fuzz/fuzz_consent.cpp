// The consent plugin's answers: "<call>:<status word>" messages delivered to the consent
// object, for calls made and not made. Nothing may crash; every callback runs at most once
// per call, with a known status.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/host/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "framework/consent/AdmobConsentObject.h"
#include "fuzz/FuzzSupport.h"
#include "platform/consent/ConsentPlugin.h"

namespace {
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_consent: %s\n", what);
    std::abort();
}
// A plugin that answers nothing itself: the fuzzer's messages are the answers.
class Silent final : public platform::IConsentPlugin {
public:
    void CallStatic(const std::string&, const std::string&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshInput();
    std::string text = fuzz::Text(data, size);
    platform::ConsentSdks::SetPlugin(std::make_shared<Silent>());
    {
        engine::HeadlessHost host;
        auto& o = *zk::AdmobConsentObject::Instance();
        int checked = 0, got = 0, set = 0;
        auto known = [](zk::AdmobConsentObject::Status s) {
            int v = static_cast<int>(s);
            if (v < 0 || v > 4) Fail("an unknown status");
        };
        o.CheckConsent([&](zk::AdmobConsentObject::Status s) { known(s); ++checked; });
        o.GetConsent([&](zk::AdmobConsentObject::Status s) { known(s); ++got; });
        o.SetConsent([&](zk::AdmobConsentObject::Status s) { known(s); ++set; }, true);
        // One message per line, through the same path the plugin uses.
        size_t at = 0;
        while (at <= text.size()) {
            size_t nl = text.find('\n', at);
            std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
            platform::PluginMessages::Send(zk::AdmobConsentObject::ObjectName, "OnRecievePluginCallback", line);
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
        platform::PluginMessages::Deliver();
        host.RunFrames(2);
        if (checked > 1 || got > 1 || set > 1) Fail("a callback ran more than once");
    }
    platform::PluginMessages::Reset();
    fuzz::ResetProcessState();
    return 0;
}
