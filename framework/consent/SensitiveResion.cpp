/*
 * Looks up the device's region code in two fixed sets of country codes. The device tests first
 * pass the code through DeviceCode, which logs a malformed one, while the tests that take a code
 * go straight to the lookup.
 */
#include "framework/consent/SensitiveResion.h"

#include "engine/core/Log.h"
#include "platform/consent/ConsentPlugin.h"

namespace zk {

const std::set<std::string>& SensitiveResion::PrivacySensitiveRegions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::set<std::string> codes{
        "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT", "LV", "LT",
        "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB", "GF", "GP", "MQ", "ME", "YT", "RE",
        "MF", "GI", "AX", "PM", "GL", "BL", "SX", "AW", "CW", "WF", "PF", "NC", "TF", "AI", "BM", "IO", "VG",
        "KY", "FK", "MS", "PN", "SH", "GS", "TC", "AD", "LI", "MC", "SM", "VA", "JE", "GG", "NO", "IS", "CH"};
    return codes;
}

const std::set<std::string>& SensitiveResion::GoogleSensitiveRegions() {
    static const std::set<std::string> codes{"CN"};
    return codes;
}

bool SensitiveResion::IsPrivacySensitive(const std::string& code) { return PrivacySensitiveRegions().count(code) > 0; }
bool SensitiveResion::IsGoogleSensitive(const std::string& code) { return GoogleSensitiveRegions().count(code) > 0; }
namespace {
// Codes are compared exactly; one that is not two upper-case letters matches no set, and
// the log says why.
std::string DeviceCode() {
    std::string code = platform::DeviceRegion::Code();
    // "DE" passes; "de" and "DEU" fail.
    const bool wellFormed = code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
    if (!wellFormed)
        engine::Log::Warning("SensitiveResion: region code \"" + code +
                             "\" is not an upper-case two-letter country code; it is in no region set");
    // A malformed code is returned unchanged, so both device tests answer false for it and no
    // consent region is assumed.
    return code;
}
}  // namespace

bool SensitiveResion::IsInPrivacySensitiveRegion() { return IsPrivacySensitive(DeviceCode()); }
bool SensitiveResion::IsInGoogleSensitiveRegion() { return IsGoogleSensitive(DeviceCode()); }

}  // namespace zk
