#pragma once
// Reports gains and uses of in-game items (skins, virtual coins, anything else) to
// analytics as "<type>_get" / "<type>_consume" with the item id and the quantity. A use
// is a negative gain and is sent with its negative quantity.
#include <cstdint>
#include <set>
#include <string>

namespace zk {

struct InGameItemTypes {
    static constexpr const char* Skin = "skin";
    static constexpr const char* VirtualCoin = "virtualcoin";
};

class InGameItemLogger {
public:
    static constexpr const char* DefaultCoinType = "default";

    // Made on first use; lives until the process state is reset.
    static InGameItemLogger& Instance();

    // Item types whose gains, respectively uses, are not reported (the game fills them).
    std::set<std::string>& LogOmmitTypeForGet() { return logOmmitTypeForGet; }
    std::set<std::string>& LogOmmitTypeForConsume() { return logOmmitTypeForConsume; }

    void GetItem(const std::string& itemType, const std::string& itemId, int count);
    void ConsumeItem(const std::string& itemType, const std::string& itemId, int count);
    void GetSkin(const std::string& skinId);
    void GetVirtualCoin(int coin);
    void GetVirtualCoin(const std::string& coinType, int coin);
    void ConsumeVirtualCoin(int coin);
    void ConsumeVirtualCoin(const std::string& coinType, int coin);

private:
    InGameItemLogger() = default;
    std::set<std::string> logOmmitTypeForGet;
    std::set<std::string> logOmmitTypeForConsume;
};

}  // namespace zk
