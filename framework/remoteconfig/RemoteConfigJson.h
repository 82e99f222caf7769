#pragma once
// Base of records stored on the server as one JSON text value, read with
// RemoteConfigManager::GetJson<T>. A subclass lists its own fields in its reflection table
// (JSON keys are the field names) and calls t.Base<RemoteConfigJson>() first:
//
//   class ReengagementRemoteConfig : public zk::RemoteConfigJson {
//   public:
//       std::vector<ReengagementNotification> notifications;
//       static void Reflect(engine::TypeTable<ReengagementRemoteConfig>& t) {
//           t.Base<RemoteConfigJson>();
//           t.Field("notifications", &ReengagementRemoteConfig::notifications);
//       }
//   };
#include <string>

#include "engine/core/Reflection.h"

namespace zk {

class RemoteConfigJson {
public:
    virtual ~RemoteConfigJson() = default;
    // The text that was parsed and the key it was read from; set only by GetJson.
    const std::string& Json() const { return json; }
    const std::string& ConfigKey() const { return configKey; }

    // No fields of its own: the text and key are not part of the record.
    static void Reflect(engine::TypeTable<RemoteConfigJson>&) {}

protected:
    // For records also read from elsewhere (an authored default text): what they were read from.
    void SetSource(std::string text, std::string key) {
        json = std::move(text);
        configKey = std::move(key);
    }

    RemoteConfigJson() = default;
    RemoteConfigJson(const RemoteConfigJson&) = default;
    RemoteConfigJson& operator=(const RemoteConfigJson&) = default;

private:
    friend class RemoteConfigManager;
    std::string json;
    std::string configKey;
};

}  // namespace zk
