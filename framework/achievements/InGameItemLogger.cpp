/*
 * Funnels gains and uses of items, skins and coins into GetItem, which picks the analytics event
 * by the sign of the count; the shorthand methods only fill in the type, the id or the sign.
 */
#include "framework/achievements/InGameItemLogger.h"

#include <memory>

#include "engine/core/ProcessInstance.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"

namespace zk {

InGameItemLogger& InGameItemLogger::Instance() {
    // make_unique can't reach the private constructor, hence the plain new.
    return engine::ProcessInstance<InGameItemLogger>::Get(
        [] { return std::unique_ptr<InGameItemLogger>(new InGameItemLogger()); });
}

void InGameItemLogger::GetItem(const std::string& itemType, const std::string& itemId, int count) {
    // Zero is neither a gain nor a use, so nothing is sent.
    if (count == 0) return;
    if (count >= 1) {
        if (logOmmitTypeForGet.count(itemType)) return;
        AnalyticsManager::Instance().SendEvent(*DefaultEventKeys::CreateGetAnyItemEventKey(itemType),
                                               itemId, count);
    } else {
        if (logOmmitTypeForConsume.count(itemType)) return;
        AnalyticsManager::Instance().SendEvent(
            *DefaultEventKeys::CreateConsumeAnyItemEventKey(itemType), itemId, count);
    }
}

// A use of 3 goes on as -3 and lands in the consume branch; a negative count here would come out
// as a gain.
void InGameItemLogger::ConsumeItem(const std::string& itemType, const std::string& itemId, int count) {
    GetItem(itemType, itemId, -count);
}
void InGameItemLogger::GetSkin(const std::string& skinId) { GetItem(InGameItemTypes::Skin, skinId, 1); }
void InGameItemLogger::GetVirtualCoin(int coin) { GetVirtualCoin(DefaultCoinType, coin); }
void InGameItemLogger::GetVirtualCoin(const std::string& coinType, int coin) {
    GetItem(InGameItemTypes::VirtualCoin, coinType, coin);
}
void InGameItemLogger::ConsumeVirtualCoin(int coin) { ConsumeVirtualCoin(DefaultCoinType, coin); }
void InGameItemLogger::ConsumeVirtualCoin(const std::string& coinType, int coin) {
    GetVirtualCoin(coinType, -coin);
}

}  // namespace zk
