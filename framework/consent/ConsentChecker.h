#pragma once
// A network's own view of consent: whether the player's consent is needed (sensitivity)
// and given, translated into Status and remembered in the plain local preferences. The
// ad service names the checker of its mediation type when the consent flow asks (ConsentEvents).
#include <chrono>
#include <cstdint>
#include <functional>

#include "framework/core/Ternary.h"

namespace zk {

class ConsentChecker {
public:
    enum class Status : int32_t { Insensitive = 0, Consented = 1, Denied = 2, Unknown = 3, Failed = 4 };
    using Inited = std::function<void(Status)>;

    virtual ~ConsentChecker() = default;
    // Reports the network's status to inited (at once here).
    virtual void Init(std::chrono::milliseconds timeout, Inited inited);
    virtual void SetConsentedAll() {}
    // The player refused: the networks are told so (no personalised ads) and the refusal is
    // stored, which counts as an answer.
    virtual void SetDeniedAll() {}
    virtual void Reset() {}
    virtual Ternary GetSensitivity() const { return Ternary::False; }
    virtual Status GetConsent() const { return Status::Insensitive; }

    // Still waiting for the network: its sensitivity is not known, or consent is needed and
    // no answer is stored. A stored refusal is an answer.
    bool ShouldShowIndicator() const;
    bool IsDecided() const { return !ShouldShowIndicator(); }
};

// Reads and writes one network's preference keys.
class StoredConsent {
public:
    static Ternary Sensitivity(const char* key);
    static ConsentChecker::Status Consent(const char* key);
    static void StoreSensitivity(const char* key, bool sensitive);
    static void StoreConsent(const char* key, ConsentChecker::Status status);
};

class AdmobConsentChecker final : public ConsentChecker {
public:
    static constexpr const char* KeyForSensitivity = "AdmobSensitivity";
    static constexpr const char* KeyForConsent = "AdmobConsent";
    static AdmobConsentChecker& Instance();

    void Init(std::chrono::milliseconds timeout, Inited inited) override;
    void SetConsentedAll() override { SetConsentForAdmob(); }
    void SetDeniedAll() override { SetConsentForAdmob(false); }
    // Tells the plugin whether the player consented and stores it.
    void SetConsentForAdmob(bool consented = true);
    void Reset() override;
    Ternary GetSensitivity() const override { return StoredConsent::Sensitivity(KeyForSensitivity); }
    Status GetConsent() const override { return StoredConsent::Consent(KeyForConsent); }
};

class ApplovinConsentChecker final : public ConsentChecker {
public:
    static constexpr const char* KeyForSensitivity = "ApplovinSensitivity";
    static constexpr const char* KeyForConsent = "ApplovinConsent";
    static ApplovinConsentChecker& Instance();

    // Starts the ad mediation so the SDK reports its consent-dialog state.
    void Init(std::chrono::milliseconds timeout, Inited inited) override;
    void SetConsentedAll() override;
    void SetDeniedAll() override;
    void Reset() override;
    Ternary GetSensitivity() const override { return StoredConsent::Sensitivity(KeyForSensitivity); }
    Status GetConsent() const override { return StoredConsent::Consent(KeyForConsent); }
};

class IronsourceConsentChecker final : public ConsentChecker {
public:
    static constexpr const char* KeyForConsent = "IronsourceConsent";
    static IronsourceConsentChecker& Instance();

    // Reports the stored consent, so the flow goes on.
    void Init(std::chrono::milliseconds timeout, Inited inited) override;
    void SetConsentedAll() override;
    void SetDeniedAll() override;
    void Reset() override;
    Ternary GetSensitivity() const override { return Ternary::False; }
    Status GetConsent() const override { return StoredConsent::Consent(KeyForConsent); }
};

class MopubConsentChecker final : public ConsentChecker {
public:
    static MopubConsentChecker& Instance();
};

}  // namespace zk
