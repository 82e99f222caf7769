// The player's stored records as the services read them at start-up: the first byte picks
//   0 the "UserData" preferences entry (the rest, encrypted as the store writes it)
//   1 the stage-score stores "Normal.Til0" and "Normal.MetaData" (the rest as their JSON)
// and the service then loads, counts a launch or a stage and saves. Nothing may crash, and
// what the services report must stay sane.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/stage/StageScoreManager.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/Enc.h"
#include "framework/storage/IOUtility.h"
#include "framework/storage/ObjectStorage.h"
#include "framework/user/UserDataManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

const zk::Enc& StorageCipher() {
    static const zk::Enc e(zk::BuildSettings::Instance().objectStoragePassword,
                           zk::ObjectStorage::DefaultDirName);
    return e;
}

void UserDataCase(const std::string& json) {
    zk::EncryptedPrefs::SaveEncryptedString(zk::UserDataManager::UserDataKey, json);
    engine::PlayerPrefs::Reset();
    auto& m = zk::UserDataManager::Instance();
    (void)m.Login();
    (void)m.IncrementGamePlayCount(1);
    m.IncrementContinueCount(1);
    (void)m.GetTimeSpanFromInstall();
    (void)m.ScoreGroupName(m.GetBestScore());
    for (auto& [k, v] : m.AllExtensionValues()) (void)m.GetBestValue(k);
    zk::VirtualCoin coin = m.GetVirtualCoin("Gold");
    m.EarnVirtualCoin(coin, 5);
    (void)m.SpendVirtualCoin(coin, 3);
    m.SaveData();
}

void StageCase(const std::string& json) {
    std::string cipher = StorageCipher().EncryptString(json);
    auto& storage = zk::ObjectStorage::Default();
    std::ofstream(storage.GetPath("Normal.Til0"), std::ios::binary) << cipher;
    std::ofstream(storage.GetPath("Normal.MetaData"), std::ios::binary) << cipher;
    auto& s = zk::StageScoreManager::Default();
    s.CoorperateWithAnalyticsManager = false;
    (void)s.LastPlayStageID();
    (void)s.MaxClearStageID();
    for (int stage = 0; stage < 3; ++stage) {
        if (auto set = s.GetScoreSet(stage)) (void)set->playCount;
        (void)s.GetBestScore(stage, -1);
    }
    s.StartStage(1);
    (void)s.Success(1, 100, 0);
    s.StartStage(2);
    s.Fail(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::FreshInput();
    std::string rest = fuzz::Text(data + 1, size - 1);
    if (data[0] % 2 == 0) UserDataCase(rest);
    else StageCase(rest);
    return 0;
}
