/*
 * Remembers the results of component casts and forwards a component's state changes to its object
 * and the world. ComponentCast asks KnownCast first and, on a miss, does the real cast and hands
 * the offset to RememberCast. Both use the calling thread's own CastMemo, so no lock is needed.
 */
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldInternal.h"

namespace engine {

namespace detail {
namespace {
// Open addressing over pairs of type records, grown to stay at most half full.
struct CastMemo {
    struct Entry {
        const std::type_info* type = nullptr;
        const std::type_info* target = nullptr;
        std::ptrdiff_t offset = 0;
    };
    std::vector<Entry> slots = std::vector<Entry>(64);
    size_t used = 0;

    size_t Start(const std::type_info* type, const std::type_info* target) const {
        auto a = reinterpret_cast<std::uintptr_t>(type), b = reinterpret_cast<std::uintptr_t>(target);
        std::uintptr_t h = (a >> 4) * 0x9E3779B97F4A7C15ull ^ (b >> 4) * 0xC2B2AE3D27D4EB4Full;
        // The mask works only while the slot count is a power of two: 64 at first, then doubled.
        return static_cast<size_t>(h >> 20) & (slots.size() - 1);
    }
    Entry* Find(const std::type_info* type, const std::type_info* target) {
        // Probing moves to the next slot and wraps at the end. It terminates because Add keeps at
        // least half the slots empty, so a missing pair ends at an empty one.
        for (size_t i = Start(type, target);; i = (i + 1) & (slots.size() - 1)) {
            Entry& e = slots[i];
            if (!e.type || (e.type == type && e.target == target)) return &e;
        }
    }
    void Add(const std::type_info* type, const std::type_info* target, std::ptrdiff_t offset) {
        // With 64 slots the 32nd entry still fits (64 > 64 is false); the 33rd gives 66 and
        // doubles the table. Old entries are placed again because the new mask changes where they
        // start.
        if ((used + 1) * 2 > slots.size()) {
            std::vector<Entry> old = std::exchange(slots, std::vector<Entry>(slots.size() * 2));
            for (const Entry& e : old)
                if (e.type) *Find(e.type, e.target) = e;
        }
        Entry* e = Find(type, target);
        if (!e->type) ++used;
        *e = {type, target, offset};
    }
};
CastMemo* NewMemo() {
    thread_local std::unique_ptr<CastMemo> owned;  // released when the thread ends
    owned = std::make_unique<CastMemo>();
    return owned.get();
}
// A plain pointer needs no first-use check on every lookup, as a thread_local object would.
CastMemo& Memo() {
    thread_local CastMemo* memo = nullptr;
    if (!memo) memo = NewMemo();
    return *memo;
}
}  // namespace

bool KnownCast(const std::type_info& type, const std::type_info& target, std::ptrdiff_t& offset) {
    const CastMemo::Entry* e = Memo().Find(&type, &target);
    // An empty slot means the pair was not tried yet; a cast known to fail returns true with NotA
    // as its offset.
    if (!e->type) return false;
    offset = e->offset;
    return true;
}

void RememberCast(const std::type_info& type, const std::type_info& target, std::ptrdiff_t offset) {
    Memo().Add(&type, &target, offset);
}
}  // namespace detail

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // A component being destroyed still records the flag, but the world is not told.
    if (!destroying_) WorldInternal::EnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return WorldInternal::StartRoutine(*this, std::move(routine));
}

void Component::StopAllRoutines() { WorldInternal::StopRoutines(*this); }

}  // namespace engine
