#include "ShellTestSupport.h"

#include "Velmora/shell/QuitSequence.h"

#include "core/foundation/Pending.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Each step of the sequence comes on a later turn of the event loop: enough
// turns for the longest sequence here.
void drain() {
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
}

// Steps that log each call and answer each save from a script; a save the
// script leaves open stays pending until the test settles it.
class FakeSteps final : public QuitSteps {
public:
  void commitForLeaving(std::function<void(bool)> answered) override {
    log.push_back("commit");
    if (holdCommit)
      heldCommit = std::move(answered);
    else
      answered(commits);
  }
  void stopBackgroundWork() override { log.push_back("stop work"); }
  void resumeBackgroundWork() override { log.push_back("resume work"); }
  Pending<void> suspendSync() override {
    log.push_back("suspend");
    return fulfilled();
  }
  Pending<void> sendBeforeTermination(std::chrono::milliseconds budget) override {
    log.push_back("send " + std::to_string(budget.count()));
    return fulfilled();
  }
  void resumePolling() override { log.push_back("resume"); }
  Pending<bool> finishPendingSave() override {
    log.push_back("save");
    auto promise = std::make_shared<Promise<bool>>();
    if (!saves.empty()) {
      const bool result = saves.front();
      saves.pop_front();
      needs = needsAfterSave.empty() ? false : needsAfterSave.front();
      if (!needsAfterSave.empty()) needsAfterSave.pop_front();
      promise->fulfil(result);
    } else {
      open.push_back(promise);
    }
    return promise->pending();
  }
  Pending<void> awaitReminderSynchronization() override {
    log.push_back("reminders");
    return fulfilled();
  }
  void captureReadingPositions() override { log.push_back("positions"); }
  bool needsSave() const override { return needs; }
  Pending<void> finishPreferences() override {
    log.push_back("preferences");
    return preferencesWritten.pending();
  }
  void restoreAfterCancel() override { log.push_back("restore"); }

  bool commits = true;
  // The leave question stays open until the test answers it.
  bool holdCommit = false;
  std::function<void(bool)> heldCommit;
  bool needs = false;
  std::deque<bool> saves;
  std::deque<bool> needsAfterSave; // needsSave() after each scripted save
  std::vector<std::shared_ptr<Promise<bool>>> open;
  std::vector<std::string> log;
  Promise<void> preferencesWritten = [] {
    Promise<void> written;
    written.fulfil();
    return written;
  }();
};

struct Harness {
  Harness() { testing::widgetApplication(); }
  FakeSteps steps;
  std::vector<bool> replies;
  QuitSequence quit{steps, [this](bool terminate) { replies.push_back(terminate); }};
};

using Log = std::vector<std::string>;

TEST(QuitSequence, SavesDeliversAndSavesUntilNothingIsLeft) {
  Harness h;
  // Recording the reading positions after the second save leaves one more
  // save to do.
  h.steps.saves = {true, true, true};
  h.steps.needsAfterSave = {false, true, false};
  EXPECT_EQ(h.quit.request(true), QuitSequence::Answer::later);
  drain();
  // Background work stops before anything is waited for.
  EXPECT_EQ(h.steps.log, (Log{"commit", "stop work", "suspend", "save", "send 400", "save", "reminders", "positions",
                              "save", "reminders", "positions", "preferences"}));
  EXPECT_EQ(h.replies, std::vector<bool>{true});
  EXPECT_FALSE(h.quit.running());
}

TEST(QuitSequence, AFailingSaveCancelsTheQuitAndResumesPolling) {
  for (int failing = 0; failing < 3; ++failing) {
    Harness h;
    for (int i = 0; i < failing; ++i) h.steps.saves.push_back(true);
    h.steps.saves.push_back(false);
    h.steps.needsAfterSave = {false, true, true, true};
    h.quit.request(true);
    drain();
    EXPECT_EQ(h.replies, std::vector<bool>{false}) << "failing save " << failing;
    ASSERT_GE(h.steps.log.size(), 3U);
    EXPECT_EQ(h.steps.log[1], "stop work");
    // The program stays: polling and the stopped background work resume.
    EXPECT_EQ(Log(h.steps.log.end() - 3, h.steps.log.end()), (Log{"resume", "resume work", "restore"}));
    // The process stays up and a later quit starts afresh.
    EXPECT_FALSE(h.quit.running());
  }
}

TEST(QuitSequence, ARefusedCommitCancelsWithoutTouchingSync) {
  Harness h;
  h.steps.commits = false;
  h.quit.request(true);
  drain();
  EXPECT_EQ(h.steps.log, (Log{"commit", "restore"}));
  EXPECT_EQ(h.replies, std::vector<bool>{false});
}

// The workspace question is answered after the request has returned: the
// sequence waits for it, takes no second request meanwhile, and goes on, or
// cancels, from the answer.
TEST(QuitSequence, TheSequenceGoesOnOnceTheLeaveQuestionIsAnswered) {
  const std::pair<bool, Log> cases[] = {
      {true, {"commit", "stop work", "suspend", "save", "send 400", "save", "reminders", "positions", "preferences"}},
      {false, {"commit", "restore"}},
  };
  for (const auto& [leave, expected] : cases) {
    SCOPED_TRACE(leave ? "leave" : "stay");
    Harness h;
    h.steps.holdCommit = true;
    h.steps.saves = {true, true};
    EXPECT_EQ(h.quit.request(true), QuitSequence::Answer::later);
    drain();
    EXPECT_EQ(h.steps.log, Log{"commit"});
    EXPECT_TRUE(h.quit.running());
    EXPECT_EQ(h.quit.request(true), QuitSequence::Answer::later);
    ASSERT_TRUE(h.steps.heldCommit);
    h.steps.heldCommit(leave);
    drain();
    EXPECT_EQ(h.steps.log, expected);
    EXPECT_EQ(h.replies, std::vector<bool>{leave});
    EXPECT_FALSE(h.quit.running());
  }
}

// The sequence may go before the question is answered: the answer is dropped.
TEST(QuitSequence, AnAnswerAfterTheSequenceWentIsDropped) {
  testing::widgetApplication();
  FakeSteps steps;
  steps.holdCommit = true;
  int replies = 0;
  auto quit = std::make_unique<QuitSequence>(steps, [&](bool) { ++replies; });
  quit->request(true);
  ASSERT_TRUE(steps.heldCommit);
  quit.reset();
  steps.heldCommit(true);
  drain();
  EXPECT_EQ(steps.log, Log{"commit"});
  EXPECT_EQ(replies, 0);
}

TEST(QuitSequence, ASecondRequestWhileRunningStartsNothing) {
  Harness h;
  EXPECT_EQ(h.quit.request(true), QuitSequence::Answer::later);
  drain();
  ASSERT_EQ(h.steps.open.size(), 1U) << "the first save is pending";
  EXPECT_EQ(h.quit.request(true), QuitSequence::Answer::later);
  drain();
  EXPECT_EQ(h.steps.log, (Log{"commit", "stop work", "suspend", "save"}));

  // The pending save finishing lets the one sequence go on, and it replies once.
  h.steps.saves = {true};
  h.steps.open.front()->fulfil(true);
  drain();
  EXPECT_EQ(h.replies, std::vector<bool>{true});
}

// The process ends only once the preferences' last write is on disk.
TEST(QuitSequence, TheReplyWaitsForThePreferencesWrite) {
  Harness h;
  h.steps.preferencesWritten = Promise<void>();
  h.steps.saves = {true, true};
  h.quit.request(true);
  drain();
  EXPECT_EQ(h.steps.log.back(), "preferences");
  EXPECT_TRUE(h.replies.empty()) << "replied before the preferences were written";
  EXPECT_TRUE(h.quit.running());

  h.steps.preferencesWritten.fulfil();
  drain();
  EXPECT_EQ(h.replies, std::vector<bool>{true});
}

TEST(QuitSequence, ACancelledSaveCountsAsFailed) {
  Harness h;
  h.quit.request(true);
  drain();
  ASSERT_EQ(h.steps.open.size(), 1U);
  h.steps.open.front().reset();
  drain();
  EXPECT_EQ(h.replies, std::vector<bool>{false});
}

TEST(QuitSequence, WithoutAWritableStoreTheAnswerIsNow) {
  Harness h;
  EXPECT_EQ(h.quit.request(false), QuitSequence::Answer::now);
  drain();
  EXPECT_TRUE(h.steps.log.empty());
  EXPECT_TRUE(h.replies.empty());
}

} // namespace
} // namespace velmora
