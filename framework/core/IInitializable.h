#pragma once

namespace zk {

// A service brought up on first use. Init() must return at once when the service is
// already initialised or is being initialised, so calling it again is harmless.
class IInitializable {
public:
    virtual ~IInitializable() = default;
    virtual void Init() = 0;
    virtual bool IsInitialized() const = 0;
};

}  // namespace zk
