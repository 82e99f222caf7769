/*
 * Runs the consent flow end to end against simulated network SDKs and checks what it asks, what it
 * stores and when ads and analytics may start. A test sets the region, the ad settings and the
 * simulated answer, then touches ConsentManager::Instance(), which runs the flow, and then runs
 * frames so that the SDK's or plugin's answer arrives. That setup has to come before the first
 * Instance() call. Results are read from the encrypted consent record, the PlayerPrefs entries of
 * each network, the captured log and the calls the simulated SDKs recorded.
 */
#include "engine/core/Screen.h"
#include "engine/ui/Selectable.h"
#include "framework/consent/AdmobConsentObject.h"
#include "framework/consent/ConsentDialog.h"
#include "framework/consent/ConsentEvents.h"
#include "framework/consent/SensitiveResion.h"
#include "tests/framework/ads/AdsTestBase.h"
#include "tests/support/ScopedEnv.h"

namespace zk::testing {
namespace {

using engine::Log;
using engine::LogLevel;
using engine::PlayerPrefs;
using S = ConsentChecker::Status;
using D = platform::MaxConsentDialogState;

class ConsentTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        // US is in neither region set, so a test that wants the region itself to raise the
        // question relaunches somewhere else, such as DE.
        platform::DeviceRegion::SetOverride("US");
    }
    // The SDK's consent-dialog state for this start.
    void MaxReports(D state) {
        // The script is read, changed in one field and set back, so whatever else it holds stays
        // as it was.
        auto s = max->GetScript();
        s.consentDialogState = state;
        max->SetScript(s);
    }
    // Reads the record from the encrypted store and not from the manager, so it shows what a new
    // launch would find. The tests use -> on the result without a check, so call it only once the
    // flow has saved a record.
    static std::optional<ConsentData> Stored() {
        return IOUtility::EncryptedPrefs::LoadEncryptedObject<ConsentData>(ConsentManager::ConsentKey);
    }
    // A new launch: process state cleared, the data folder kept.
    void Relaunch(const std::string& region) {
        // The SDK reports from its own thread, so it is drained before the reset clears the state
        // its reports are meant for and before the SDK itself is replaced.
        max->Drain();
        engine::ResetRegistry::ResetAll();
        RegisterTypes();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetDevelopmentBuild(false);
        // The new SDK objects start with no recorded calls and a default script. Anything set by
        // MaxReports went with the old object, so call MaxReports after Relaunch and not before
        // it.
        max = std::make_shared<platform::SimulatedMaxSdk>();
        platform::AdsSdks::SetMax(max);
        plugin = std::make_shared<platform::SimulatedConsentPlugin>();
        platform::ConsentSdks::SetPlugin(plugin);
        platform::DeviceRegion::SetOverride(region);
        // This brings back the default ad settings. A test that runs with its own mediationType
        // has to call Settings again after a Relaunch.
        Settings(kAdSettings);
    }
    // Presses accept on the open dialog. A failed ASSERT leaves only this helper, so the null
    // pointer is not used here, but the calling test carries on with its next line.
    void Accept() {
        ConsentDialog* d = ConsentManager::Instance().Dialog();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->dialog->gameObject().activeInHierarchy());
        d->AcceptButton()->Press();
    }
    bool AdsStarted() { return AdManager::Instance().IsInitedAdUnits(); }
};

// Walks through a first start in order: dialog up and clock stopped, accept, analytics at once,
// ads only after the network's answer. The second launch finds the stored answers, shows no dialog
// and still starts ads.
TEST_F(ConsentTest, FirstStartInASensitiveRegionAsksBeforeAnythingStartsAndTheSecondDoesNot) {
    Relaunch("DE");
    MaxReports(D::Applies);
    ConsentManager& consent = ConsentManager::Instance();  // runs the flow
    // Time passes with the dialog unanswered, which shows that the flow waits for the player and
    // not just for the next frame.
    Pump(1);
    EXPECT_NE(consent.Dialog(), nullptr);
    EXPECT_FALSE(AdsStarted());
    EXPECT_FALSE(AdManager::Instance().IsInitedAdMediation());
    EXPECT_FALSE(Log::Contains("Initizalize AnalyticsServices."));
    EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "the game waits for the answer";
    Accept();
    // No frame runs between the press and these checks, so the time scale, the stored record and
    // the analytics start all change within the button press.
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(Stored()->IsSensitiveRegionForQuarvelin, Ternary::True);
    EXPECT_EQ(Stored()->ConsentToQuarvelin, Ternary::True);
    EXPECT_TRUE(Log::Contains("Initizalize AnalyticsServices."));
    EXPECT_TRUE(consent.Dialog()->IsIndicatorRotating()) << "the indicator turns while the network answers";
    Pump();  // the SDK reports "applies" from its thread; the stored consent is still unknown
    Pump();
    EXPECT_TRUE(AdsStarted());
    const auto calls = max->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetHasUserConsent(true)"), 1);
    // The 3 passed to GetInt is the fallback for a missing entry, so reading 1 proves that a
    // consent was stored. The AdMob entry is written as well, although the answer came through the
    // MAX SDK, because accepting consents for all networks.
    EXPECT_EQ(PlayerPrefs::GetInt("ApplovinConsent", 3), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("AdmobConsent", 3), 1);
    EXPECT_TRUE(consent.IsInitialized());
    EXPECT_TRUE(consent.IsDecided());
    host->RunFrame();
    EXPECT_TRUE(engine::GameObject::FindObjectsOfType<ConsentDialog>(true).empty()) << "the dialog is removed";

    Relaunch("DE");
    MaxReports(D::Applies);
    ConsentManager::Instance();
    EXPECT_EQ(ConsentManager::Instance().Dialog(), nullptr) << "no second question";
    Pump();
    Pump();
    EXPECT_TRUE(AdsStarted());
    EXPECT_TRUE(ConsentManager::Instance().IsDecided());
}

TEST_F(ConsentTest, OutsideSensitiveRegionsNothingIsAskedAndTheRecordSaysSo) {
    MaxReports(D::DoesNotApply);
    ConsentManager& consent = ConsentManager::Instance();
    // Either no dialog object or an inactive one will do; what counts is that the player sees no
    // question.
    EXPECT_EQ(consent.Dialog() == nullptr || !consent.Dialog()->dialog->gameObject().activeInHierarchy(), true);
    EXPECT_EQ(Stored()->IsSensitiveRegionForQuarvelin, Ternary::False);
    // Nobody was asked, so the consent stays Undefined. That keeps an unasked player apart from
    // one who refused, whose record says False.
    EXPECT_EQ(Stored()->ConsentToQuarvelin, Ternary::Undefined);
    EXPECT_FALSE(consent.IsDecided()) << "the network has not answered yet";
    Pump();
    Pump();
    EXPECT_TRUE(consent.IsDecided());
    EXPECT_TRUE(AdsStarted());
    // -1 is the stored code for an insensitive network answer, and 0 is only the fallback for a
    // missing entry.
    EXPECT_EQ(PlayerPrefs::GetInt("ApplovinSensitivity", 0), -1);
}

// The services the flow gates hear its decision once, however often the types were registered.
TEST_F(ConsentTest, RegisteringTheTypesAgainDoesNotStartTheGatedServicesTwice) {
    RegisterTypes();
    RegisterTypes();
    MaxReports(D::DoesNotApply);
    ConsentManager::Instance();
    Pump();
    Pump();
    EXPECT_TRUE(AdsStarted());
    int analyticsStarts = 0;
    // Counts whole-text matches, since Log::Contains would pass just as well if the services had
    // started twice.
    for (const auto& e : Log::Captured()) analyticsStarts += e.text == "Initizalize AnalyticsServices." ? 1 : 0;
    EXPECT_EQ(analyticsStarts, 1);
    EXPECT_EQ(CallCount("InitializeSdk"), 1);
}

TEST_F(ConsentTest, AnUnknownDialogStateCountsAsInsensitiveAndIsStoredSoAdsCanRun) {
    MaxReports(D::Unknown);
    ConsentManager::Instance();
    Pump();
    Pump();
    EXPECT_EQ(PlayerPrefs::GetInt("ApplovinSensitivity", 0), -1);
    EXPECT_TRUE(ConsentManager::Instance().IsDecided());
    Pump(0.5);
    // The callback is the only thing that changes code, so None at the end means that no error had
    // been reported by the time of the check.
    AdManager::Error code = AdManager::Error::None;
    AdManager::Instance().ShowInterstitial(nullptr, [&](AdManager::Error e) { code = e; });
    EXPECT_EQ(code, AdManager::Error::None) << "the interstitial is accepted";
}

TEST_F(ConsentTest, ADebugBuildDecidesTheRegionFromItsSettingAndStoresIt) {
    // The build flag and the settings override both have to be in place before the first
    // Instance() call, because the region is decided and stored there.
    engine::Application::SetDevelopmentBuild(true);
    engine::Resources::SetOverride("Settings/ConsentManager",
                                   R"({"isSensitiveRegionForDebug": true, "consentDialogTemplate": "Templates/ConsentDialog"})");
    ConsentManager& consent = ConsentManager::Instance();  // the locale says US
    ASSERT_NE(consent.Dialog(), nullptr);
    EXPECT_EQ(Stored()->IsSensitiveRegionForQuarvelin, Ternary::True);
    // The region is known but the dialog is still open, and a sensitive region without an answer
    // is undecided.
    EXPECT_FALSE(consent.IsDecided());
}

TEST_F(ConsentTest, TheRegionIsUndecidedUntilDeterminedEvenWithADecidedChecker) {
    // This entry alone makes the checker decided. The consent record below is judged by its own
    // two fields and does not look at it.
    PlayerPrefs::SetInt("ApplovinSensitivity", -1);
    EXPECT_TRUE(ApplovinConsentChecker::Instance().IsDecided());
    // Goes through the record one field at a time. An undetermined region is undecided, a region
    // of True is still undecided because it calls for an answer, and True together with an answer
    // is decided.
    ConsentData undecided;
    EXPECT_FALSE(undecided.IsDecided());
    undecided.IsSensitiveRegionForQuarvelin = Ternary::True;
    EXPECT_FALSE(undecided.IsDecided());
    undecided.ConsentToQuarvelin = Ternary::True;
    EXPECT_TRUE(undecided.IsDecided());
}

TEST_F(ConsentTest, ANetworkThatDoesNotKnowBringsUpTheDialogAndAcceptingConsentsAllNetworks) {
    auto s = *engine::ParseJson(kAdSettings);
    s["mediationType"] = 30;  // AdMob: its plugin answers
    Settings(engine::DumpJson(s));
    // The region is still US, so the region raises no question here. It is the network's UNKNOWN
    // that brings up the dialog.
    plugin->word = "UNKNOWN";
    ConsentManager& consent = ConsentManager::Instance();
    host->RunFrame();  // the plugin's answer is delivered as a message
    ASSERT_NE(consent.Dialog(), nullptr);
    EXPECT_FALSE(AdsStarted());
    Accept();
    EXPECT_EQ(Stored()->ConsentToQuarvelin, Ternary::True);
    EXPECT_EQ(PlayerPrefs::GetInt("AdmobConsent", 3), 1);
    const auto calls = plugin->Calls();
    EXPECT_EQ(calls.front(), "CheckConsent(pub-3940256099942544)");
    EXPECT_EQ(calls.back(), "SetConsent(true)");
    // No frame is run after accepting, unlike with the MAX SDK in the first test. The network had
    // answered before the dialog came up, so nothing is left to wait for and ads start within the
    // press.
    EXPECT_TRUE(AdsStarted());
    host->RunFrame();
    // The plugin answers "SetConsent" too; nobody asked for that answer, and nothing breaks.
    EXPECT_TRUE(consent.IsInitialized());
    EXPECT_FALSE(Log::Contains(LogLevel::Error, "Invalid callback"));
}

// One word from the plugin, the status the checker should report for it and the PlayerPrefs
// entries it should leave. Sensitivity is stored as 1 for sensitive and -1 for insensitive,
// consent as 1 for given and 2 for refused. The values for none are the fallbacks the test passes
// to GetInt.
struct AdmobCase {
    const char* word;
    S reported;
    int sensitivity;   // stored, 0: none
    int consent;       // stored, 3: none
    bool decided;
};

TEST_F(ConsentTest, TheAdmobCheckerStoresWhatEachAnswerMeans) {
    // INSENSITIVE is decided without any consent, because none is needed. UNKNOWN stores the
    // sensitivity but no consent, so it stays undecided. A word the checker does not know, or no
    // word at all, is reported as Failed and stores nothing.
    const AdmobCase cases[] = {
        {"PERSONALIZED", S::Consented, 1, 1, true},
        {"NON_PERSONALIZED", S::Denied, 1, 2, true},
        {"INSENSITIVE", S::Insensitive, -1, 3, true},
        {"UNKNOWN", S::Unknown, 1, 3, false},
        {"MAYBE", S::Failed, 0, 3, false},
        {"", S::Failed, 0, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Entries of the previous case could show through otherwise: INSENSITIVE stores no consent
        // and might still read the 2 left by NON_PERSONALIZED.
        PlayerPrefs::DeleteAll();
        plugin->word = c.word;
        std::optional<S> reported;
        AdmobConsentChecker::Instance().Init(std::chrono::seconds(10), [&](S st) { reported = st; });
        EXPECT_FALSE(reported) << "the answer comes as a message";
        host->RunFrame();
        // Has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(reported);
        EXPECT_EQ(*reported, c.reported);
        EXPECT_EQ(PlayerPrefs::GetInt("AdmobSensitivity", 0), c.sensitivity);
        EXPECT_EQ(PlayerPrefs::GetInt("AdmobConsent", 3), c.consent);
        EXPECT_EQ(AdmobConsentChecker::Instance().IsDecided(), c.decided);
    }
}

TEST_F(ConsentTest, PluginAnswersReachTheirCallbackOnceAndBadAnswersAreLogged) {
    AdmobConsentObject* o = AdmobConsentObject::Instance();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->gameObject().name(), "AdmobConsentObject");
    int checked = 0;
    AdmobConsentObject::Status last = AdmobConsentObject::Status::Unknown;
    // With Late timing the plugin holds its answer until Answer() is called, so the test can first
    // deliver answers by hand.
    plugin->timing = platform::SimulatedConsentPlugin::Timing::Late;
    o->CheckConsent([&](AdmobConsentObject::Status s) {
        ++checked;
        last = s;
    });
    // The first answer uses up the waiting callback. The repeated one and the late one find nobody
    // waiting, so checked stays at 1 and last keeps NonPersonalized.
    o->OnRecievePluginCallback("CheckConsent:NON_PERSONALIZED");
    o->OnRecievePluginCallback("CheckConsent:PERSONALIZED");  // repeated: nobody waits for it
    plugin->Answer();                                          // late: nobody waits for it
    host->RunFrame();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(last, AdmobConsentObject::Status::NonPersonalized);
    o->OnRecievePluginCallback("Reboot:NOW");
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "OnRecievePluginCallback: Error: Invalid callback"));
    o->OnRecievePluginCallback("");
    o->OnRecievePluginCallback(":::");
    // The three errors are the unknown request Reboot, the empty text and the bare colons. The
    // repeated and the late answer above add none.
    EXPECT_EQ(Log::Count(LogLevel::Error), 3u);
    int got = 0;
    o->GetConsent([&](AdmobConsentObject::Status s) {
        ++got;
        EXPECT_EQ(s, AdmobConsentObject::Status::Failed);
    });
    // This names a request but carries no result. The waiting callback is still called, with
    // Failed, so its owner is not left waiting.
    o->OnRecievePluginCallback("GetConsent");
    EXPECT_EQ(got, 1);
}

TEST_F(ConsentTest, TheApplovinCheckerAsksAgainUntilTheDialogIsAccepted) {
    MaxReports(D::Applies);
    std::optional<S> reported;
    ApplovinConsentChecker::Instance().Init(std::chrono::seconds(10), [&](S s) { reported = s; });
    Pump();
    Pump();
    ASSERT_TRUE(reported);
    // The network says that consent applies but none is stored yet, so the checker reports
    // Unknown, which is what makes the flow ask.
    EXPECT_EQ(*reported, S::Unknown);
    // Stores the consent for the other networks too. The entries outlive the relaunch, so the same
    // Applies answer is reported as Consented the second time.
    ApplovinConsentChecker::Instance().SetConsentedAll();
    EXPECT_EQ(PlayerPrefs::GetInt("AdmobConsent", 3), 1);
    Relaunch("US");
    MaxReports(D::Applies);
    // Cleared so that the value from the first launch cannot satisfy the ASSERT below.
    reported.reset();
    ApplovinConsentChecker::Instance().Init(std::chrono::seconds(10), [&](S s) { reported = s; });
    Pump();
    Pump();
    ASSERT_TRUE(reported);
    EXPECT_EQ(*reported, S::Consented);
}

TEST_F(ConsentTest, TheIronsourceCheckerReportsItsStoredConsentSoTheFlowFinishes) {
    auto s = *engine::ParseJson(kAdSettings);
    s["mediationType"] = 20;
    s["ironsourceAdIdsForAndroid"] = {{"Type", 20}, {"Platform", 2}, {"IronsourceAppKey", "1a2b3c4d"}};
    Settings(engine::DumpJson(s));
    // Stored before the flow starts. The checker answers from this entry, so the flow has finished
    // by the time Instance() returns and no frame has to run.
    PlayerPrefs::SetInt("IronsourceConsent", 1);
    ConsentManager& consent = ConsentManager::Instance();
    EXPECT_FALSE(consent.IsInitializing());
    EXPECT_TRUE(consent.IsInitialized());
    EXPECT_TRUE(AdsStarted());
    IronsourceConsentChecker::Instance().Reset();
    EXPECT_EQ(IronsourceConsentChecker::Instance().GetConsent(), S::Unknown);
}

// Silence and failure end differently. A plugin that gives no answer leaves the flow initializing,
// while a reported failure lets the flow finish; ads stay off in both.
TEST_F(ConsentTest, AFailedOrSilentNetworkNeverStartsAdsAndNeverCrashes) {
    auto s = *engine::ParseJson(kAdSettings);
    s["mediationType"] = 30;
    Settings(engine::DumpJson(s));
    plugin->timing = platform::SimulatedConsentPlugin::Timing::Never;
    ConsentManager& consent = ConsentManager::Instance();
    host->RunFrames(5);
    EXPECT_TRUE(consent.IsInitializing()) << "a plugin that never answers leaves the flow waiting";
    EXPECT_FALSE(AdsStarted());

    Relaunch("US");
    // Relaunch has put back the default settings and a simulated plugin, so both are replaced
    // again before Instance() starts the flow.
    Settings(engine::DumpJson(s));
    platform::ConsentSdks::SetPlugin(std::make_shared<platform::DesktopConsentPlugin>());
    ConsentManager::Instance();
    host->RunFrame();
    EXPECT_TRUE(ConsentManager::Instance().IsInitialized()) << "failed: the flow ends without ads";
    EXPECT_FALSE(AdsStarted());
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "is not available on the desktop"));
}

TEST_F(ConsentTest, ThePrivacyPolicyButtonOpensTheAddressAndAPortraitScreenUsesItsResolution) {
    Relaunch("DE");
    // DE is a sensitive region, so the dialog exists as soon as the flow starts, with no network
    // answer needed.
    ConsentManager& consent = ConsentManager::Instance();
    ConsentDialog* d = consent.Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->scaler->referenceResolution, (engine::Vec2{800, 450}));
    // Neither a square nor a wide screen is fitted to a fixed ratio: 900 by 900 and 1600 by 900
    // come back as they are.
    EXPECT_EQ(d->ReferenceResolutionFor(900, 900), (engine::Vec2{900, 900}));
    EXPECT_EQ(d->ReferenceResolutionFor(1600, 900), (engine::Vec2{1600, 900}));
    d->PlivacyPolicyButton()->Press();
    ASSERT_FALSE(engine::Application::openedUrls().empty());
    EXPECT_EQ(engine::Application::openedUrls().back(), consent.PrivacyPolicyUrl());
    // Pressing accept twice answers once.
    d->AcceptButton()->Press();
    d->AcceptButton()->Press();
    EXPECT_EQ(Stored()->ConsentToQuarvelin, Ternary::True);
}

// Refusing is an answer: the flow runs on without consent, the networks hear the refusal,
// and "Privacy choices" later changes it without a restart.
TEST_F(ConsentTest, DeclineRunsTheFlowWithoutConsentAndPrivacyChoicesAcceptsLater) {
    Relaunch("DE");
    MaxReports(D::Applies);
    std::vector<bool> analytics;  // what analytics was activated with, in order
    // Connected after Relaunch, whose reset clears the process state, and before Instance() runs
    // the flow, so that the first decision is heard.
    auto heard = ConsentEvents::Get().decided.Connect([&](bool allowed) { analytics.push_back(allowed); });
    ConsentManager& consent = ConsentManager::Instance();
    Pump(1);
    ConsentDialog* d = consent.Dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->DeclineButton(), nullptr);
    EXPECT_FALSE(consent.CanShowPrivacyChoices()) << "not while the flow runs";
    EXPECT_TRUE(analytics.empty());
    d->DeclineButton()->Press();
    d->AcceptButton()->Press();  // one answer per dialog
    // The record holds the first press. The accept that followed it on the same dialog changed
    // nothing.
    EXPECT_EQ(Stored()->ConsentToQuarvelin, Ternary::False);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    Pump();
    Pump();
    // One entry, sent with false: a refusal still activates analytics, and the network's later
    // answer does not send the decision a second time.
    EXPECT_EQ(analytics, (std::vector<bool>{false}));
    EXPECT_TRUE(AdsStarted()) << "ads without personalisation";
    auto calls = max->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetHasUserConsent(true)"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetHasUserConsent(false)"), 1);
    // 2 is a stored refusal, not the 3 of a missing entry, which is why the flow counts as decided
    // without a consent.
    EXPECT_EQ(PlayerPrefs::GetInt("ApplovinConsent", 3), 2);
    EXPECT_TRUE(consent.IsInitialized());
    EXPECT_TRUE(consent.IsDecided()) << "a stored refusal is decided";
    host->RunFrame();

    // Privacy choices: the same dialog again; accepting applies at once.
    ASSERT_TRUE(consent.CanShowPrivacyChoices());
    consent.ShowPrivacyChoices();
    // d still points to the first dialog, which is removed after its answer, so the pointer has to
    // be fetched again.
    d = consent.Dialog();
    ASSERT_NE(d, nullptr);
    host->RunFrame();
    ASSERT_TRUE(d->dialog->gameObject().activeInHierarchy());
    d->AcceptButton()->Press();
    EXPECT_EQ(Stored()->ConsentToQuarvelin, Ternary::True);
    EXPECT_EQ(analytics, (std::vector<bool>{false, true})) << "activated once with true";
    // Calls() was copied before the second dialog, so it is fetched anew. The count of
    // SetHasUserConsent(true) goes from 0 to 1 without any frame after the press, since the flow
    // does not run again.
    calls = max->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetHasUserConsent(true)"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("ApplovinConsent", 3), 1);
    EXPECT_TRUE(consent.IsInitialized());
    host->RunFrame();
    EXPECT_TRUE(engine::GameObject::FindObjectsOfType<ConsentDialog>(true).empty());

    // Asking again with the same answer changes nothing.
    consent.ShowPrivacyChoices();
    consent.Dialog()->AcceptButton()->Press();
    // Still the two entries false and true, because an unchanged answer is not sent on.
    EXPECT_EQ(analytics.size(), 2u);

    // The answer holds at the next start: no question.
    Relaunch("DE");
    MaxReports(D::Applies);
    ConsentManager::Instance();
    EXPECT_EQ(ConsentManager::Instance().Dialog(), nullptr);
}

// Outside sensitive regions there is nothing to choose.
TEST_F(ConsentTest, PrivacyChoicesAreOfferedOnlyInASensitiveRegion) {
    MaxReports(D::DoesNotApply);
    ConsentManager& consent = ConsentManager::Instance();
    Pump();
    Pump();
    // Privacy choices are also refused while the flow runs, so the flow has to be finished for the
    // next check to be about the region.
    ASSERT_TRUE(consent.IsInitialized());
    EXPECT_FALSE(consent.CanShowPrivacyChoices());
    // Calling it anyway opens nothing, so callers do not depend on having asked
    // CanShowPrivacyChoices() first.
    consent.ShowPrivacyChoices();
    EXPECT_EQ(consent.Dialog(), nullptr);
}

// The expected membership of one region code in each of the two sets. The sets are independent: DE
// is only in the first and CN only in the second.
struct RegionCase {
    const char* code;
    bool privacy;
    bool google;
};

TEST_F(ConsentTest, RegionSets) {
    // Pins the size of the set, so adding or removing a code means changing this number as well.
    EXPECT_EQ(SensitiveResion::PrivacySensitiveRegions().size(), 68u);
    // Codes compare without regard to case; a code that tells no region asks, to be safe.
    const RegionCase cases[] = {
        {"DE", true, false}, {"GB", true, false}, {"CH", true, false}, {"JP", false, false},
        {"US", false, false}, {"CN", false, true}, {"de", true, false}, {"cn", false, true},
        {"Ch", true, false}, {"us", false, false}, {"", true, false},  {"D", true, false},
        {"DEU", true, false}, {"1E", true, false},
    };
    for (const auto& c : cases) {
        platform::DeviceRegion::SetOverride(c.code);
        EXPECT_EQ(SensitiveResion::IsInPrivacySensitiveRegion(), c.privacy) << c.code;
        EXPECT_EQ(SensitiveResion::IsInGoogleSensitiveRegion(), c.google) << c.code;
    }
    platform::DeviceRegion::SetOverride("de");
    // The loop above has used unreadable codes, whose warnings would spoil the check for "de".
    Log::ClearCapture();
    SensitiveResion::IsInPrivacySensitiveRegion();
    EXPECT_FALSE(Log::Contains(LogLevel::Warning, "cannot be determined"));
    platform::DeviceRegion::SetOverride("");
    SensitiveResion::IsInPrivacySensitiveRegion();
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "region cannot be determined"));
}

// A release build on a desktop whose locale names no territory, or a lower-case --region of
// a sensitive country: the player is asked before analytics start.
TEST_F(ConsentTest, ARegionInLowerCaseOrNoneAtAllAsksBeforeAnalyticsStart) {
    engine::testing::ScopedEnv env({"LC_ALL", "LC_MESSAGES", "LANG"});
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both have to be gone for the LANG of
    // each case to decide.
    env.Unset("LC_ALL");
    env.Unset("LC_MESSAGES");
    struct Case {
        const char* region;  // the --region override; empty: the locale decides
        const char* lang;
    };
    for (const Case c : {Case{"de", "en_US.UTF-8"}, Case{"", "C.UTF-8"}, Case{"", "C"}, Case{"", "en"}}) {
        SCOPED_TRACE(std::string(c.region) + " / " + c.lang);
        env.Set("LANG", c.lang);
        Log::ClearCapture();
        Relaunch(c.region);
        // Relaunch keeps the data folder, so the record saved by the previous case is deleted
        // before the flow can find it.
        IOUtility::EncryptedPrefs::DeleteEncryptedKey(ConsentManager::ConsentKey);
        MaxReports(D::Applies);
        ConsentManager& consent = ConsentManager::Instance();
        Pump(1);
        EXPECT_NE(consent.Dialog(), nullptr);
        EXPECT_FALSE(Log::Contains("Initizalize AnalyticsServices."));
        EXPECT_EQ(Stored()->IsSensitiveRegionForQuarvelin, Ternary::True);
        // "de" is a readable region and logs no warning. The other three cases fall back on a
        // locale without a territory, and each of them has to log it.
        EXPECT_EQ(Log::Contains(LogLevel::Warning, "counts as privacy-sensitive"), c.region[0] == 0);
    }
}

}  // namespace
}  // namespace zk::testing
