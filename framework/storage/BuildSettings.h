#pragma once
// The build's secrets and identities in one place: the settings asset
// "Settings/BuildSettings" (content/Resources/Settings/BuildSettings.json), read once at
// run time. Nothing here is ever logged.
#include <string>

namespace zk {

struct BuildSettings {
    std::string prefsPassword;          // 24 letters and digits
    std::string prefsSalt;              // 24 letters and digits
    std::string objectStoragePassword;  // 20 printable ASCII characters
    std::string tenjinApiKey;           // 32 upper-case letters and digits
    std::string demoBundleId;           // the maker's demo app, reverse-domain form
    std::string demoFacebookAppId;      // the demo app's 16-digit Facebook app id

    // Loaded on first use; a missing asset gives empty values (and an error log), which
    // makes every cipher refuse to start rather than run with a made-up key.
    static const BuildSettings& Instance();
    // Instance() for a cipher's keys: throws std::runtime_error naming the asset when it is
    // missing, so the failure says what to add instead of which key came out short.
    static const BuildSettings& ForKeys(const char* user);

    bool found = false;  // whether the asset was there (never read from it)

    template <class Table>
    static void Reflect(Table& t) {
        t.Field("prefsPassword", &BuildSettings::prefsPassword);
        t.Field("prefsSalt", &BuildSettings::prefsSalt);
        t.Field("objectStoragePassword", &BuildSettings::objectStoragePassword);
        t.Field("tenjinApiKey", &BuildSettings::tenjinApiKey);
        t.Field("demoBundleId", &BuildSettings::demoBundleId);
        t.Field("demoFacebookAppId", &BuildSettings::demoFacebookAppId);
    }
};

}  // namespace zk
