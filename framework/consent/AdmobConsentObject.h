#pragma once
// Talks to the maker's consent plugin: sends its three calls and receives its answers, as
// messages "<call>:<status word>" to the scene object named "AdmobConsentObject". Each
// answer reaches the callback of its call once; a repeated or late answer finds none.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/SingletonComponent.h"

namespace zk {

class AdmobConsentObject final : public SingletonComponent<AdmobConsentObject> {
public:
    enum class Status : int32_t { Unknown = 0, Personalized = 1, NonPersonalized = 2, Insensitive = 3, Failed = 4 };
    using Callback = std::function<void(Status)>;

    static constexpr const char* ObjectName = "AdmobConsentObject";
    static constexpr const char* CheckConsentMethod = "CheckConsent";
    static constexpr const char* SetConsentMethod = "SetConsent";
    static constexpr const char* GetConsentMethod = "GetConsent";
    // The AdMob publisher id of the app's account (a build setting).
    static constexpr const char* PublisherId = "pub-3940256099942544";

    void CheckConsent(Callback onChecked);
    void SetConsent(bool consented);
    void SetConsent(Callback onSet, bool consented);
    void GetConsent(Callback onGot);
    // The entry the plugin answers to.
    void OnRecievePluginCallback(const std::string& message);
    static Status ParseStatus(const std::string& word);

    void Update() override;
    void OnDestroy() override;

protected:
    void AwakeValidly() override;

private:
    void Listen();
    Callback onChecked, onSet, onGot;
};

}  // namespace zk
