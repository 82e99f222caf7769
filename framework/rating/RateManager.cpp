/*
 * Decides whether the rating question may be shown, records the answer and sends the player on to
 * the review page or a mail draft. Init must run first: it restores the stored record and
 * completes the mail address. ShowRateDialog then checks the record's state and age, and the
 * dialog calls back into Postpone or Rate. Both go through SetState, which stamps the date and
 * saves, so the next wait is measured from the latest answer.
 */
#include "framework/rating/RateManager.h"


#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Url.h"
#include "engine/scene/GameObject.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/storage/IOUtility.h"
#include "framework/user/UserData.h"

namespace zk {

namespace {
// Time from a stored answer's date to now; the minimum date is longer ago than any wait.
TimeSpan SinceAnswer(const RateData& data) {
    // This throws on unreadable text; Init has already replaced a stored record whose date does
    // not parse.
    engine::LocalDate at = data.ChangedStateDateTime();
    if (at == UserData::MinDate) return TimeSpan::max();
    // In whole seconds: the difference of two far-apart time points does not fit in their
    // own nanoseconds.
    using Seconds = std::chrono::duration<long long>;
    auto now = std::chrono::duration_cast<Seconds>(engine::Clock::Now().time_since_epoch());
    auto then = std::chrono::duration_cast<Seconds>(engine::Clock::FromLocal(at).time_since_epoch());
    // If the clock was set back to before the answer, the span is negative and so falls short of
    // any positive wait.
    return std::chrono::duration_cast<TimeSpan>(now - then);
}

// Looks through the template's authored JSON without creating an instance. Only the root's own
// components count, which matches the GetComponent call on the instantiated root in
// ShowRateDialog.
bool TemplateHasRateDialog(const engine::Template& t) {
    auto comps = t.root.find("components");
    if (comps == t.root.end() || !comps->is_array()) return false;
    for (auto& c : *comps)
        if (c.is_object() && c.value("type", std::string()) == "RateDialog") return true;
    return false;
}
}  // namespace

void RateManager::Init() {
    if (IsInitialized()) return;
    SetIsInitialized(true);
    auto loaded = EncryptedPrefs::LoadEncryptedObjectOrSetAside<RateData>(RateDataKey);
    // An answer whose date cannot be read would stop every later prompt: keep it aside.
    if (loaded && !UserData::ParseDate(loaded->changedStateDateTime)) {
        EncryptedPrefs::SetAsideUnreadable(RateDataKey, "the answer's date does not read as a date");
        loaded.reset();
    }
    // An answer no prompt can have given (an unknown state, stars past five, a negative
    // count) would decide every later prompt: keep it aside too.
    if (loaded) {
        // The stored number may match no enumerator, so it is compared as an integer.
        const int state = static_cast<int>(loaded->State);
        if (state < 0 || state > 2 || loaded->RateScore < 0 || loaded->RateScore > 5 || loaded->CountToShow < 0) {
            EncryptedPrefs::SetAsideUnreadable(RateDataKey, "the answer holds a state, score or count out of range");
            loaded.reset();
        }
    }
    data = loaded ? std::move(*loaded) : RateData();
    // The address is itself a format text that takes the application identifier. The result
    // overwrites the field, and the check at the top of Init keeps it from being formatted twice.
    emailAdress = engine::Format(emailAdress.empty() ? std::string(DefaultEmailAdress) : emailAdress,
                                 engine::Application::identifier());
}

bool RateManager::ShowRateDialog() {
    switch (data.State) {
        case RateState::Unrated:
            // Unrated covers a new record as well as a postponed one. The new one passes through
            // its minimum date, while the postponed one has to wait out intervalOnPostponed.
            if (SinceAnswer(data) < intervalOnPostponed.ToTimeSpan()) return false;
            break;
        case RateState::Rated: return false;
        case RateState::Refusal:
            if (SinceAnswer(data) < intervalOnRefused.ToTimeSpan()) return false;
            break;
        default: break;
    }
    // A dialog that still exists is shown again instead of adding a second one; Show restarts its
    // tap guard.
    RateDialog* d = dialog.Get();
    if (!d && rateDialogTemplate) {
        engine::GameObject* go = engine::Instantiate(*rateDialogTemplate);
        d = go ? go->GetComponent<RateDialog>() : nullptr;
        // An instance that cannot serve as the dialog would stay on screen for nothing.
        if (go && !d) engine::DestroyImmediate(go);
        dialog = d;
    }
    if (d) {
        d->Show(titleLabelText);
        return true;
    }
    // Reached when there is no template or its instance has no RateDialog. The caller gets false
    // just as for a question asked too early, but only this case sends the event.
    AnalyticsManager::Instance().SendEvent(DefaultEventKeys::FailToShowRateDialogKey());
    return false;
}

void RateManager::SetState(RateState state, int score) {
    data.State = state;
    data.RateScore = score;
    // Postponed answers are counted too, since Postpone also comes through here; its score of 0
    // skips the analytics event below.
    data.CountToShow += 1;
    data.SetChangedStateDateTime(engine::Clock::ToLocal(engine::Clock::Now()));
    if (score >= 1) AnalyticsManager::Instance().SendEvent(DefaultEventKeys::PostRateScoreKey(), score);
    EncryptedPrefs::SaveEncryptedObject(RateDataKey, data);
}

void RateManager::Postpone() { SetState(RateState::Unrated, 0); }

void RateManager::Rate(int score) {
    // The answer is saved before the player is sent out of the app, so it is kept even if they do
    // not return.
    SetState(RateState::Rated, score);
    // Scores of 4 and 5 open the review page; 1 to 3 open a mail draft with the product name and
    // version in its subject.
    if (score > 3) {
        OpenReviewPage();
    } else {
        OpenMailer(engine::Format(FeedbackSubjectFormat, engine::Application::productName(),
                                  engine::Application::version()),
                   FeedbackBody);
    }
}

void RateManager::OpenReviewPage() {
    engine::Application::OpenURL(engine::Format(ReviewPageFormat, engine::Application::identifier()));
}

// Subject and body become parts of a URL, where a space or "&" would be misread, so they are
// escaped; the address goes in as it stands.
void RateManager::OpenMailer(const std::string& subject, const std::string& body) {
    engine::Application::OpenURL(engine::Format(MailerFormat, emailAdress, engine::EscapeUrlComponent(subject),
                                                engine::EscapeUrlComponent(body)));
}

// A failed check does not end the method, so one call logs both a template problem and a missing
// store id. The id is required only on iPhone, and not for demo bundle ids.
bool RateManager::IsValid() const {
    bool result = true;
    if (!rateDialogTemplate) {
        engine::Log::Error("RateManager: RateDialogTemplate must not be NULL.");
        result = false;
    } else if (!TemplateHasRateDialog(*rateDialogTemplate)) {
        engine::Log::Error("RateManager: RateDialogTemplate must have a RateDialog component.");
        result = false;
    }
    if (!AnalyticsServices::IsDemoBundleId() &&
        engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer && appStoreId == 0) {
        engine::Log::Error("RateManager: You must set a vaild App ID in AppStore.");
        result = false;
    }
    return result;
}

// The fresh record holds the minimum date, so the next ShowRateDialog passes its wait at once.
void RateManager::ResetData() {
    EncryptedPrefs::DeleteEncryptedKey(RateDataKey);
    data = RateData();
}

}  // namespace zk
