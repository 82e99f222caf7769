#pragma once
// Region tests by the device's two-letter country code (upper case, compared exactly):
// the privacy-sensitive regions, where the framework asks for consent, and the regions
// where Google services may be refused.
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
