#pragma once
// A cursor on the rope's object: a fixed position along the rope (0 at the start, 1 at the
// end) where length is added or removed.
#include "engine/core/Reflection.h"
#include "engine/scene/Component.h"

namespace engine {

class Rope;

class RopeCursor final : public Component {
public:
    float position() const { return position_; }
    void SetPosition(float p);  // clamped to [0, 1]

    // Sets the rope's rest length to newLength by adding or removing rope at this cursor
    // (particles are inserted or removed next to it). The next Rope::restLength() returns
    // exactly the value applied; a value outside the rope's limits is clamped and logged.
    // Returns the rest length now in effect (0 when there is no rope on this object).
    float ChangeLength(float newLength);

    Rope* rope() const;

    static void Reflect(TypeTable<RopeCursor>& t) { t.Field("position", &RopeCursor::position_); }
    unsigned UsedCallbacks() const override { return 0; }

private:
    float position_ = 1.0f;
};

}  // namespace engine
