/*
 * Answers region questions by looking up a normalised two-letter code in one of two fixed sets.
 * The device tests read the platform's code and hand it to the tests that take a code, so both
 * paths share the same matching. An undeterminable device region counts as privacy-sensitive but
 * not as Google-sensitive.
 */
#include "framework/consent/SensitiveResion.h"

#include "engine/core/Log.h"
#include "platform/consent/ConsentPlugin.h"

namespace zk {

const std::set<std::string>& SensitiveResion::PrivacySensitiveRegions() {
    // Built once, on the first call. Entries must be upper case, because lookups use the
    // normalised code.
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

namespace {
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A two-letter code in upper case; empty when the text is not two letters.
std::string Normalized(const std::string& code) {
    if (code.size() != 2 || !IsLetter(code[0]) || !IsLetter(code[1])) return {};
    std::string up = code;
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return up;
}
// The device's code, upper case; empty, with the reason logged, when it cannot be told.
std::string DeviceCode() {
    const std::string code = platform::DeviceRegion::Code();
    std::string up = Normalized(code);
    if (up.empty())
        engine::Log::Warning("SensitiveResion: the device's region cannot be determined (code \"" + code +
                             "\" is not a two-letter country code); it counts as privacy-sensitive");
    return up;
}
}  // namespace

bool SensitiveResion::IsPrivacySensitive(const std::string& code) {
    // "gb" becomes "GB" and is found; "GBR" becomes empty, which is in neither set, so the answer
    // is false.
    return PrivacySensitiveRegions().count(Normalized(code)) > 0;
}
bool SensitiveResion::IsGoogleSensitive(const std::string& code) {
    return GoogleSensitiveRegions().count(Normalized(code)) > 0;
}

bool SensitiveResion::IsInPrivacySensitiveRegion() {
    const std::string code = DeviceCode();
    // The empty test must come first: the set lookup alone would answer false for an unknown
    // region.
    return code.empty() || IsPrivacySensitive(code);
}
bool SensitiveResion::IsInGoogleSensitiveRegion() {
    // Skips DeviceCode, so an unreadable region logs nothing here and gives false.
    std::string up = Normalized(platform::DeviceRegion::Code());
    return IsGoogleSensitive(up);
}

}  // namespace zk
