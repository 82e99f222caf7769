#pragma once
// Filters decide which events an adapter's service receives.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/analytics/EventKey.h"

namespace zk {

class EventKeyFilter {
public:
    virtual ~EventKeyFilter() = default;
    virtual bool IsTargetEventKey(const IEventKey& key) const = 0;
};
using FilterPtr = std::shared_ptr<const EventKeyFilter>;

class AllFilter final : public EventKeyFilter {
public:
    bool IsTargetEventKey(const IEventKey&) const override { return true; }
};

class ZeroArgFilter final : public EventKeyFilter {
public:
    bool IsTargetEventKey(const IEventKey& key) const override { return key.ParameterCount() == 0; }
};

class OneArgFilter final : public EventKeyFilter {
public:
    bool IsTargetEventKey(const IEventKey& key) const override { return key.ParameterCount() == 1; }
};

class EventNameFilter final : public EventKeyFilter {
public:
    explicit EventNameFilter(std::set<std::string> names) : eventNames(std::move(names)) {}
    explicit EventNameFilter(const std::vector<std::string>& names)
        : eventNames(names.begin(), names.end()) {}
    bool IsTargetEventKey(const IEventKey& key) const override {
        return eventNames.count(key.EventName()) != 0;
    }

private:
    std::set<std::string> eventNames;
};

// Accepts the listed keys themselves (by identity), not other keys of the same name.
class EventKeyListFilter final : public EventKeyFilter {
public:
    explicit EventKeyListFilter(std::set<const IEventKey*> keys) : eventNames(std::move(keys)) {}
    explicit EventKeyListFilter(const std::vector<const IEventKey*>& keys)
        : eventNames(keys.begin(), keys.end()) {}
    bool IsTargetEventKey(const IEventKey& key) const override {
        return eventNames.count(&key) != 0;
    }

private:
    std::set<const IEventKey*> eventNames;
};

class NotFilter final : public EventKeyFilter {
public:
    explicit NotFilter(FilterPtr inner) : inner(std::move(inner)) {}
    bool IsTargetEventKey(const IEventKey& key) const override {
        return !inner->IsTargetEventKey(key);
    }
    const FilterPtr& Inner() const { return inner; }

private:
    FilterPtr inner;
};

// Every member filter must accept (an empty AndFilter accepts everything); nested
// AndFilters are flattened as they are added.
class AndFilter final : public EventKeyFilter {
public:
    AndFilter& AddFilter(const FilterPtr& filter);
    bool IsTargetEventKey(const IEventKey& key) const override;
    const std::vector<FilterPtr>& Filters() const { return filters; }

private:
    std::vector<FilterPtr> filters;
};

struct EventKeyFilterExtensions {
    static std::shared_ptr<AndFilter> And(const FilterPtr& f1, const FilterPtr& f2);
    // The inner filter itself when f is a NotFilter.
    static FilterPtr Not(const FilterPtr& f);
};

}  // namespace zk
