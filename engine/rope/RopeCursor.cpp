/*
 * Passes length changes to the Rope on the same object, at a stored normalised position.
 */
#include "engine/rope/RopeCursor.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/rope/Rope.h"
#include "engine/scene/GameObject.h"

namespace engine {

// NaN or infinity keeps the old position; 1.7 becomes 1.
void RopeCursor::SetPosition(float p) { position_ = std::isfinite(p) ? Clamp01(p) : position_; }

Rope* RopeCursor::rope() const { return GetComponent<Rope>(); }

float RopeCursor::ChangeLength(float newLength) {
    // Looked up on each call, so no rope pointer can go stale here.
    Rope* r = rope();
    if (!r) {
        Log::ErrorF("RopeCursor on \"{0}\" has no rope on its object", gameObject().name());
        return 0;
    }
    return r->ChangeLengthAt(position_, newLength);
}

}  // namespace engine
