/*
 * Keeps the answer's date as text inside the record and converts it through UserData in both
 * directions, so writing and reading share one text form.
 */
#include "framework/rating/RateData.h"

#include <stdexcept>

#include "framework/user/UserData.h"

namespace zk {

RateData::RateData() : changedStateDateTime(UserData::DateText(UserData::MinDate)) {}

engine::LocalDate RateData::ChangedStateDateTime() const {
    auto d = UserData::ParseDate(changedStateDateTime);
    if (!d) throw std::runtime_error("RateData: \"" + changedStateDateTime + "\" is not a date");
    return *d;
}

void RateData::SetChangedStateDateTime(const engine::LocalDate& d) {
    changedStateDateTime = UserData::DateText(d);
}

}  // namespace zk
