/*
 * Combines event filters: And joins two into a flat list that must accept unanimously, and Not
 * inverts one.
 */
#include "framework/analytics/EventKeyFilter.h"

namespace zk {

AndFilter& AndFilter::AddFilter(const FilterPtr& filter) {
    if (!filter) return *this;
    // Copies the nested members as they are now; filters added to the nested one later have no
    // effect here. A null filter is ignored.
    if (auto nested = dynamic_cast<const AndFilter*>(filter.get())) {
        for (auto& f : nested->filters) filters.push_back(f);
    } else {
        filters.push_back(filter);
    }
    return *this;
}

bool AndFilter::IsTargetEventKey(const IEventKey& key) const {
    for (auto& f : filters)
        if (!f->IsTargetEventKey(key)) return false;
    return true;
}

std::shared_ptr<AndFilter> EventKeyFilterExtensions::And(const FilterPtr& f1, const FilterPtr& f2) {
    auto a = std::make_shared<AndFilter>();
    a->AddFilter(f1).AddFilter(f2);
    return a;
}

FilterPtr EventKeyFilterExtensions::Not(const FilterPtr& f) {
    if (auto n = dynamic_cast<const NotFilter*>(f.get())) return n->Inner();
    return std::make_shared<NotFilter>(f);
}

}  // namespace zk
