#pragma once
// Region tests by the device's two-letter country code (compared without regard to case):
// the privacy-sensitive regions, where the framework asks for consent, and the regions
// where Google services may be refused. A device whose region cannot be determined (no
// territory in its locale, or not a two-letter code) counts as privacy-sensitive, so the
// player is asked rather than assumed to agree; that is logged.
#include <set>
#include <string>

namespace zk {

class SensitiveResion {
public:
    static const std::set<std::string>& PrivacySensitiveRegions();
    static const std::set<std::string>& GoogleSensitiveRegions();
    static bool IsInPrivacySensitiveRegion();
    static bool IsInGoogleSensitiveRegion();
    // The same for a given code.
    static bool IsPrivacySensitive(const std::string& code);
    static bool IsGoogleSensitive(const std::string& code);
};

}  // namespace zk
