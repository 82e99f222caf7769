#pragma once
// The five-star rating prompt. ShowRateDialog shows the dialog (made from its template)
// unless the player has rated already or answered too recently; a star answer of 4 or 5
// opens the store page, 1 to 3 a feedback mail; the background postpones. Every answer is
// stored encrypted under "RateData" at once.
//
//   if (zk::RateManager::Instance().ShowRateDialog()) { /* the dialog is up */ }
//
// Addresses open through engine::Application::OpenURL.
#include <cstdint>
#include <string>

#include "engine/content/Template.h"
#include "framework/core/SerializableTimeSpan.h"
#include "framework/core/SettingsObject.h"
#include "framework/rating/RateData.h"
#include "framework/rating/RateDialog.h"

namespace zk {

class RateManager : public SettingsObject<RateManager> {
public:
    static constexpr const char* RateDataKey = "RateData";
    static constexpr int32_t DefaultAppStoreId = 0;
    // {0}: the application identifier.
    static constexpr const char* DefaultEmailAdress = "feedback+{0}@zentrik.games";
    static constexpr const char* ReviewPageFormat = "market://details?id={0}";
    static constexpr const char* MailerFormat = "mailto:{0}?subject={1}&body={2}";
    static constexpr const char* FeedbackSubjectFormat = "{0}({1}) Feedback";
    static constexpr const char* FeedbackBody = "Please tell us what you didn't like: ";

    engine::Template* rateDialogTemplate = nullptr;  // must carry a RateDialog on its root
    std::string titleLabelText = "Like our game?";
    SerializableTimeSpan intervalOnPostponed{TimeUnit::Hours, 12};
    SerializableTimeSpan intervalOnRefused{TimeUnit::Days, 365};
    int32_t appStoreId = DefaultAppStoreId;  // iOS
    // Caption settings; the dialog's captions belong to its template.
    std::string rateLabelText = "Rate now";
    std::string refuseLabelText = "No, thanks";
    std::string postponeLabelText = "Remind me later";
    // The feedback address format ({0}: the application identifier); filled in at Init.
    std::string emailAdress = DefaultEmailAdress;

    static void Reflect(engine::TypeTable<RateManager>& t) {
        t.Field("rateDialogTemplate", &RateManager::rateDialogTemplate);
        t.Field("titleLabelText", &RateManager::titleLabelText);
        t.Field("intervalOnPostponed", &RateManager::intervalOnPostponed);
        t.Field("intervalOnRefused", &RateManager::intervalOnRefused);
        t.Field("appStoreId", &RateManager::appStoreId);
        t.Field("rateLabelText", &RateManager::rateLabelText);
        t.Field("refuseLabelText", &RateManager::refuseLabelText);
        t.Field("postponeLabelText", &RateManager::postponeLabelText);
        t.Field("emailAdress", &RateManager::emailAdress);
    }

    void Init() override;
    // True when the dialog was shown. Throws std::runtime_error when the stored answer's
    // date does not read as a date.
    bool ShowRateDialog();
    void Rate(int score);
    void Postpone();
    void OpenReviewPage();
    // Subject and body are percent-encoded, so any product name leaves a valid address.
    void OpenMailer(const std::string& subject, const std::string& body);
    bool IsValid() const;

    int CountToShow() const { return data.CountToShow; }
    int RateScore() const { return data.RateScore; }
    const RateData& Data() const { return data; }
    // The dialog on screen, if any.
    RateDialog* Dialog() const { return dialog.Get(); }
    // Development command "Reset UserData": deletes the stored answer and starts a new
    // record, without saving.
    void ResetData();

private:
    friend class SettingsObject<RateManager>;
    RateManager() = default;
    void SetState(RateState state, int score);

    engine::WeakRef<RateDialog> dialog;
    RateData data;
};

}  // namespace zk
