/*
 * Checks when the rating prompt may show, what a score opens, posts and stores, and what happens
 * to a stored record that cannot be used. Tests that depend on stored data write or create an
 * answer and call Restart, so that the manager reads it back from the encrypted preferences as a
 * new process would; the fake clock then supplies the waiting time. Results are read from the list
 * of opened addresses and from the captured log, which also carries the analytics events. Restart
 * clears that capture, so the events seen in a looped case belong to that case alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "framework/storage/IOUtility.h"
#include "framework/user/UserData.h"
#include "tests/framework/rating/RateTestSupport.h"

namespace zk::testing {
namespace {

using std::chrono::hours;

const char* kStorePage = "market://details?id=com.zentrik.rope";
// The identity from SetUp, Rope 1.0, gives the subject "Rope(1.0) Feedback". Parentheses, spaces,
// the apostrophe and the colon are all percent-encoded, and the body ends with an encoded space.
const char* kMail =
    "mailto:feedback+com.zentrik.rope@zentrik.games?subject=Rope%281.0%29%20Feedback"
    "&body=Please%20tell%20us%20what%20you%20didn%27t%20like%3A%20";

// Percent-decoding written apart from the encoder, to read an address back.
std::string Decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape needs two characters after the percent sign, so one too close to the end is
        // copied as it is. For "%28" the digits are read as hexadecimal 28, which is 40, the
        // opening parenthesis.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

TEST_F(RateTest, FirstCallAfterInstallShowsTheDialog) {
    EXPECT_TRUE(Rate().ShowRateDialog());
    ASSERT_NE(Rate().Dialog(), nullptr);
    EXPECT_TRUE(Rate().Dialog()->gameObject().activeInHierarchy());
    EXPECT_EQ(Rate().Dialog()->titleLabel->text, "Like our game?");
    EXPECT_EQ(Rate().Dialog()->RateScore(), 1);
    EXPECT_TRUE(Rate().IsValid());
}

TEST_F(RateTest, WaitAfterAnAnswer) {
    struct Case {
        const char* name;
        RateState state;
        hours later;
        bool shown;
    } cases[] = {
        {"postponed, 11 hours", RateState::Unrated, hours(11), false},
        {"postponed, 12 hours", RateState::Unrated, hours(12), true},
        {"refused, 364 days", RateState::Refusal, hours(364 * 24), false},
        {"refused, 365 days", RateState::Refusal, hours(365 * 24), true},
        {"rated, a year", RateState::Rated, hours(366 * 24), false},
        {"unknown state, at once", static_cast<RateState>(7), hours(0), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        engine::Clock::SetFake(engine::Clock::FromLocal({2026, 3, 1, 9, 30, 0}));
        RateData d;
        d.State = c.state;
        d.CountToShow = 1;
        d.SetChangedStateDateTime(engine::Clock::ToLocal(engine::Clock::Now()));
        EncryptedPrefs::SaveEncryptedObject(RateManager::RateDataKey, d);
        // The record was written straight to storage; starting over makes the manager load it as
        // it would at the next launch.
        Restart();
        engine::Clock::Advance(c.later);
        // The waits include their end: at exactly 12 hours or 365 days the prompt shows, one hour
        // or one day earlier it does not. A state outside the known ones imposes no wait.
        EXPECT_EQ(Rate().ShowRateDialog(), c.shown);
        if (Rate().Dialog()) engine::DestroyImmediate(&Rate().Dialog()->gameObject());
    }
}

TEST_F(RateTest, PostponingWaitsTwelveHours) {
    ASSERT_TRUE(Rate().ShowRateDialog());
    Seconds(0.6);
    Rate().Dialog()->PostponeToRate();
    host->RunFrame();
    EXPECT_EQ(Rate().Dialog(), nullptr);  // destroyed on hide
    EXPECT_EQ(Rate().Data().State, RateState::Unrated);
    // The dialog had one star chosen from the start, but postponing must not store it as a score.
    EXPECT_EQ(Rate().RateScore(), 0);
    EXPECT_EQ(Rate().CountToShow(), 1);
    EXPECT_TRUE(Events().empty()) << "a postponement posts no score";
    engine::Clock::Advance(hours(11));
    EXPECT_FALSE(Rate().ShowRateDialog());
    // 11 + 1 hours reach the limit exactly, measured from the postponement and not from the
    // refused attempt in between.
    engine::Clock::Advance(hours(1));
    Restart();  // the answer was stored
    EXPECT_TRUE(Rate().ShowRateDialog());
    // The count grows with an answer, not with a showing, so it is still 1 while the second dialog
    // is open.
    EXPECT_EQ(Rate().CountToShow(), 1);
}

TEST_F(RateTest, ScoresOpenTheStorePageOrTheFeedbackMail) {
    struct Case {
        int score;
        const char* address;
    } cases[] = {{1, kMail}, {2, kMail}, {3, kMail}, {4, kStorePage}, {5, kStorePage}};
    // The border lies between 3 and 4: up to three stars lead to the mail, four and five to the
    // store page.
    for (auto& c : cases) {
        SCOPED_TRACE(c.score);
        Restart();
        size_t before = Opened().size();
        // From the second case on, the stored state is already Rated. Rate still accepts the new
        // score, opens its address and overwrites the old one; only showing the dialog depends on
        // the state.
        Rate().Rate(c.score);
        ASSERT_EQ(Opened().size(), before + 1);
        EXPECT_EQ(Opened().back(), c.address);
        EXPECT_EQ(Rate().Data().State, RateState::Rated);
        EXPECT_EQ(Rate().RateScore(), c.score);
        EXPECT_EQ(Events(), std::vector<std::string>{"post_rate_score, score=" + std::to_string(c.score)});
        Restart();
        EXPECT_EQ(Rate().Data().State, RateState::Rated);
        // 400 days are longer than the 365-day wait after a refusal, so an answer that was
        // mistaken for a refusal would show the dialog here.
        engine::Clock::Advance(hours(24 * 400));
        EXPECT_FALSE(Rate().ShowRateDialog());
    }
}

TEST_F(RateTest, AnyProductNameGivesAValidMailAddress) {
    struct Case {
        const char* name;
        const char* version;
    } cases[] = {
        {"Rope Hero", "1.0.0"},
        {"Rope & Pin", "2.0?beta"},
        {"Rope #1", "1.0#rc"},
        {"Ropé Héros: 縄", "1.0 (build 7)"},
        {"100% Rope", "1.0&body=evil"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        engine::Application::SetIdentity("com.zentrik.rope", c.name, c.version);
        size_t before = Opened().size();
        Rate().Rate(2);
        ASSERT_EQ(Opened().size(), before + 1);
        const std::string url = Opened().back();
        // One query with exactly two members, nothing that ends it early, ASCII only.
        EXPECT_EQ(std::count(url.begin(), url.end(), '?'), 1);
        EXPECT_EQ(std::count(url.begin(), url.end(), '&'), 1);
        EXPECT_EQ(url.find_first_of("# "), std::string::npos);
        // Where char is signed, a byte above 127 is negative and would pass the comparison without
        // the cast.
        EXPECT_TRUE(std::all_of(url.begin(), url.end(), [](char ch) { return static_cast<unsigned char>(ch) < 128; }));
        auto q = url.find('?'), a = url.find('&');
        EXPECT_EQ(url.substr(0, q), "mailto:feedback+com.zentrik.rope@zentrik.games");
        // Reading the subject back must give the name and version unchanged. The version
        // "1.0&body=evil" is the hard case: its ampersand has to be encoded, or it would end the
        // subject and a second body would follow.
        EXPECT_EQ(Decode(url.substr(q + 1, a - q - 1)),
                  std::string("subject=") + c.name + "(" + c.version + ") Feedback");
        EXPECT_EQ(Decode(url.substr(a + 1)), "body=Please tell us what you didn't like: ");
    }
}

TEST_F(RateTest, WithoutATemplateTheFailureIsReported) {
    Rate().rateDialogTemplate = nullptr;
    EXPECT_FALSE(Rate().ShowRateDialog());
    // The refusal leaves two traces, this event for analytics and an error in the log; the
    // comparison with a whole list also rules out a score event.
    EXPECT_EQ(Events(), std::vector<std::string>{"fail_to_show_rate_dialog"});
    EXPECT_FALSE(Rate().IsValid());
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "RateManager: RateDialogTemplate must not be NULL."));
}

TEST_F(RateTest, TemplateWithoutADialogIsRefusedAndLeavesNothingOnScreen) {
    Rate().rateDialogTemplate = engine::Resources::Load<engine::Template>("Templates/Pin");
    // The template must really load, or the test would only repeat the case of a null template.
    ASSERT_NE(Rate().rateDialogTemplate, nullptr);
    EXPECT_FALSE(Rate().IsValid());
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error,
                                      "RateManager: RateDialogTemplate must have a RateDialog component."));
    EXPECT_FALSE(Rate().ShowRateDialog());
    EXPECT_EQ(Events(), std::vector<std::string>{"fail_to_show_rate_dialog"});
    // Whatever was created from the template while looking for its dialog must be gone again after
    // the refusal.
    EXPECT_EQ(engine::GameObject::Find("Pin"), nullptr);
}

TEST_F(RateTest, IPhoneNeedsAStoreIdUnlessDemo) {
    engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
    EXPECT_FALSE(Rate().IsValid());
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "RateManager: You must set a vaild App ID in AppStore."));
    Rate().appStoreId = 123456789;
    EXPECT_TRUE(Rate().IsValid());
    // An id of 0 counts as not set. Going back to it shows that the demo identity lifts the
    // requirement, not the id set a moment ago.
    Rate().appStoreId = 0;
    engine::Application::SetIdentity("com.zentrik.demo", "Demo", "1.0");
    EXPECT_TRUE(Rate().IsValid());
}

TEST_F(RateTest, AStoredAnswerWithAnUnreadableDateIsSetAside) {
    RateData d;
    d.State = RateState::Unrated;
    // The text field is set directly because SetChangedStateDateTime takes a date and could not
    // produce this value.
    d.changedStateDateTime = "yesterday-ish";
    EncryptedPrefs::SaveEncryptedObject(RateManager::RateDataKey, d);
    Restart();
    EXPECT_TRUE(Rate().ShowRateDialog());
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "RateData"));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "Recovered"));
}

// Answers no prompt can have given, and values that are no answer at all: logged, copied
// to Recovered once, and the prompt starts afresh.
TEST_F(RateTest, HostileStoredAnswersAreSetAside) {
    const char* stored[] = {
        R"({"State":7,"RateScore":5,"CountToShow":1,"changedStateDateTime":"01/10/2026 10:00:00"})",
        R"({"State":-1,"RateScore":5,"CountToShow":1,"changedStateDateTime":"01/10/2026 10:00:00"})",
        R"({"State":1,"RateScore":99,"CountToShow":1,"changedStateDateTime":"01/10/2026 10:00:00"})",
        R"({"State":1,"RateScore":5,"CountToShow":-1,"changedStateDateTime":"01/10/2026 10:00:00"})",
        R"({"State":1,"RateScore":5,"CountToShow":1,"changedStateDateTime":"13/45/2026 99:00:00"})",
        R"({"State":"Rated","RateScore":5})",
        R"({"State":1e999})",
        "[1,2,3]",
        "{}",
        R"({"TotalGames":3,"TotalLoginDays":1})",
    };
    for (const char* s : stored) {
        SCOPED_TRACE(s);
        // Starts each record with an empty folder, so that its first copy gets the number 1.
        std::filesystem::remove_all(dataDir / "Recovered");
        EncryptedPrefs::SaveEncryptedString(RateManager::RateDataKey, s);
        // Showing the dialog stores no answer, so the second start meets the same bad record. It
        // must be logged again but not copied again, hence RateData-1.txt without a
        // RateData-2.txt.
        for (int start = 0; start < 2; ++start) {
            Restart();
            engine::Log::ClearCapture();
            EXPECT_TRUE(Rate().ShowRateDialog());
            // Nothing is taken over from a rejected record, not even a count of 1 that would be
            // valid by itself.
            EXPECT_EQ(Rate().CountToShow(), 0);
            EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Unreadable record \"RateData\""));
            if (Rate().Dialog()) engine::DestroyImmediate(&Rate().Dialog()->gameObject());
        }
        EXPECT_TRUE(std::filesystem::exists(dataDir / "Recovered" / "RateData-1.txt"));
        EXPECT_FALSE(std::filesystem::exists(dataDir / "Recovered" / "RateData-2.txt"));
    }
    // Written under the stored key without passing through the encryption, so the value itself is
    // unreadable, whereas the records above decrypt well and fail on their content.
    engine::PlayerPrefs::SetString(EncryptedPrefs::StoredKeyOf(RateManager::RateDataKey), "AAAA");
    Restart();
    engine::Log::ClearCapture();
    EXPECT_TRUE(Rate().ShowRateDialog());
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Unreadable record \"RateData\""));
}

// An answer a newer version stored keeps what that version added when this one answers.
TEST_F(RateTest, AnAnswerFromANewerVersionKeepsWhatItAdded) {
    EncryptedPrefs::SaveEncryptedString(
        RateManager::RateDataKey,
        R"({"State":0,"RateScore":0,"CountToShow":1,"changedStateDateTime":"01/01/2026 10:00:00","FutureField":[1,{"a":"b"}]})");
    Restart();
    Rate().Rate(5);
    Restart();
    // Read as raw text, since a RateData object would not show a field it does not know.
    std::string s = EncryptedPrefs::LoadEncryptedString(RateManager::RateDataKey, "");
    EXPECT_NE(s.find(R"("FutureField":[1,{"a":"b"}])"), std::string::npos) << s;
    EXPECT_NE(s.find(R"("RateScore":5)"), std::string::npos) << s;
    // 1 from the stored record plus 1 for this answer. A result of 1 would mean that the record
    // had been set aside because of its extra field.
    EXPECT_EQ(Rate().CountToShow(), 2);
}

TEST_F(RateTest, ResetDataForgetsTheAnswer) {
    Rate().Rate(5);
    Rate().ResetData();
    EXPECT_FALSE(EncryptedPrefs::HasEncryptedKey(RateManager::RateDataKey));
    EXPECT_EQ(Rate().CountToShow(), 0);
    // A stored Rated state would keep the dialog away for good, so showing it proves that the
    // state is gone from memory too.
    EXPECT_TRUE(Rate().ShowRateDialog());
}

}  // namespace
}  // namespace zk::testing
