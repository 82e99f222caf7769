#pragma once
// What the consent flow asks of and tells the services it gates: the ad service, analytics
// and the remote-config A/B fetch. Each of them subscribes itself (its FollowConsent, which
// the framework's type registration calls), so consent includes none of them. Raised on the
// main thread; the subscriptions end with the process state.
#include <set>
#include <string>

#include "engine/core/Event.h"

namespace zk {

class ConsentChecker;

// The ad service's answer when the flow asks about it. Nobody answers: no ads.
struct ConsentAds {
    bool present = false;               // the game has ad settings
    bool usesDummyAds = false;          // the stand-in service, which asks no network
    ConsentChecker* checker = nullptr;  // the network's own consent checker, if it has one
};

struct ConsentEvents {
    static ConsentEvents& Get();

    // Asked each time the flow needs to know about the ad service.
    engine::Event<ConsentAds&> askAds;
    // A network's checker needs the network's SDK started to read its consent state.
    engine::Event<> adsMediationNeeded;
    // Ads may start: the mediation, then the ad units.
    engine::Event<> adsAllowed;
    // The player is being asked before anything starts: the gated services hold back what
    // they would send until `decided`.
    engine::Event<> asking;
    // Raised once the ads' turn is over (their start may still wait for the network):
    // allowed outside a sensitive region or with consent. Analytics then the A/B fetch.
    // Raised again when the player changes the answer (privacy choices).
    engine::Event<bool> decided;

    // True the first time `follower` asks in this process state, so a service subscribes
    // once however often the types are registered.
    bool FirstFollow(const std::string& follower) { return followers.insert(follower).second; }

private:
    std::set<std::string> followers;
};

}  // namespace zk
