#pragma once
// The player's last answer to the rating prompt, stored encrypted under "RateData" as
// compact JSON with the members in the declared order below.
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Reflection.h"

namespace zk {

enum class RateState : int32_t { Unrated = 0, Rated = 1, Refusal = 2 };

struct RateData {
    RateState State = RateState::Unrated;
    int RateScore = 0;    // the stars given; 0 when postponed
    int CountToShow = 0;  // answers recorded so far
    // Local date-time of the last answer, in the user record's date text form; a new
    // record holds the minimum date, so the first wait test always passes.
    std::string changedStateDateTime;

    RateData();
    // Throws std::runtime_error when the stored text does not read as a date.
    engine::LocalDate ChangedStateDateTime() const;
    void SetChangedStateDateTime(const engine::LocalDate& d);

    static void Reflect(engine::TypeTable<RateData>& t) {
        t.Field("State", &RateData::State);
        t.Field("RateScore", &RateData::RateScore);
        t.Field("CountToShow", &RateData::CountToShow);
        t.Field("changedStateDateTime", &RateData::changedStateDateTime);
    }
};

}  // namespace zk
