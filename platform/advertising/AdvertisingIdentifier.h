#pragma once
// The device's advertising identifier, asked for asynchronously as the phone platforms do.
// The answer may arrive on any thread and late; a caller hands it to the main thread itself.
//
// Implemented here:
//   DesktopAdvertisingIdentifier    answers at once: no identifier, tracking off (a desktop
//                                   has none); says so in the log once
//   SimulatedAdvertisingIdentifier  tests: keeps each request until the test answers it,
//                                   on the calling thread or on a thread of its own
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct AdvertisingIdAnswer {
    std::string identifier;
    bool trackingEnabled = false;
    std::string error;
};

class IAdvertisingIdentifier {
public:
    using Callback = std::function<void(const AdvertisingIdAnswer&)>;
    virtual ~IAdvertisingIdentifier() = default;
    // Calls back once with the answer.
    virtual void Request(Callback done) = 0;
};

class DesktopAdvertisingIdentifier : public IAdvertisingIdentifier {
public:
    void Request(Callback done) override;
};

class SimulatedAdvertisingIdentifier : public IAdvertisingIdentifier {
public:
    void Request(Callback done) override;
    size_t pending() const;
    // Answers every waiting request, here or from a new thread (joined before returning).
    void Answer(const AdvertisingIdAnswer& answer, bool fromOwnThread = false);

private:
    mutable std::mutex mutex_;
    std::vector<Callback> waiting_;
};

// Where the framework finds the identifier service: the desktop one unless a test installs
// another. Reset with the process state.
class AdvertisingSdks {
public:
    static IAdvertisingIdentifier& Get();
    static void Set(std::shared_ptr<IAdvertisingIdentifier> service);
};

}  // namespace platform
