// The "History" settings section, offscreen: its texts, its switches over the
// ledger's policy, and the confirmation before clearing.
#include "ActivityTestSupport.h"

#include "Velmora/activity/ActivitySettingsSection.h"
#include "Velmora/activity/ActivitySyncController.h"
#include "Velmora/activity/ActivitySyncNotice.h"
#include "Velmora/activity/SettingsSwitch.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"

#include "tests/Velmora/sync/SyncEngineFixture.h"
#include "tests/support/SyncTestServer.h"

#include <QLabel>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;

// Stands in for the confirmation dialog: it notes each alert, then answers at once with `answer`
// or, while `holding`, keeps the callback for the test to call.
class AnsweringPresenter final : public ClearHistoryPresenter {
public:
  void confirm(const ClearHistoryAlert& alert, std::function<void(bool)> answered) override {
    asked.push_back(alert);
    // Read before answering, since the answer ends the confirming state.
    if (section) confirmingWhileAsked = section->controller().confirmingClear();
    if (holding)
      held = std::move(answered);
    else
      answered(answer);
  }
  // Cancels unless a test says otherwise.
  bool answer = false;
  // The answer waits for the test.
  bool holding = false;
  // Empty until a question is asked while `holding`.
  std::function<void(bool)> held;
  std::vector<ClearHistoryAlert> asked;
  // Not owned. It has to be null before the section it points to is destroyed, as `confirm` reads
  // through it.
  ActivitySettingsSection* section = nullptr;
  bool confirmingWhileAsked = false;
};

// Reads one line of each row, the title or the detail, chosen by the label getter passed in. The
// order is fixed, and the expectations rely on it.
QStringList rowTexts(const ActivitySettingsSection& section, QLabel* (SettingsRow::*line)() const) {
  QStringList texts;
  for (SettingsRow* row : {section.recordRow(), section.openedRow(), section.clearRow()})
    texts << (row->*line)()->text();
  return texts;
}

// A library, its store and the section over it. Each test calls `show` first, because `store` and
// `section` are null until then.
class HistorySettings : public ::testing::Test {
protected:
  void show(bool readOnly = false, bool withLedger = true, bool syncing = false) {
    Archive archive = sampleArchive(library.clock.now());
    // The read-only library gets an empty ledger of its own, with recording on, so the section
    // isn't disabled merely for want of a ledger.
    if (readOnly && withLedger) archive.activity = ActivityLedger{ActivityPolicy::fresh(Timestamp{0}, true), {}, {}};
    store = &library.open(archive, readOnly);
    // Made before the section, which takes a pointer to it. Without `syncing` that pointer is
    // null.
    if (syncing) exchange = std::make_unique<ActivitySyncController>(*store);
    section = std::make_unique<ActivitySettingsSection>(*store, presenter, Appearance::light, exchange.get());
    presenter.section = section.get();
    section->resize(560, 300);
    section->show();
  }

  // Members are destroyed in reverse order, so the section goes before the exchange, the presenter
  // and the library it was given.
  ActivityStore library;
  AnsweringPresenter presenter;
  AppStore* store = nullptr;
  std::unique_ptr<ActivitySyncController> exchange;
  std::unique_ptr<ActivitySettingsSection> section;
};

TEST_F(HistorySettings, ShowsTheSectionWithItsRowsAndControls) {
  show();
  EXPECT_EQ(section->section()->titleLabel()->text(), "History");
  EXPECT_THAT(rowTexts(*section, &SettingsRow::titleLabel),
              ElementsAre("Record history", "Include opened items", "Clear history"));
  EXPECT_THAT(rowTexts(*section, &SettingsRow::detailLabel),
              ElementsAre("Remember what you open and change in Velmora. Activity is kept for one year, then "
                          "automatically removed.",
                          "Record deliberate visits as well as changes. Previews and automatic window restoration "
                          "are excluded.",
                          "Remove recorded titles, task labels, and actions. Your writing, tasks, and workspaces are "
                          "kept."));
  EXPECT_EQ(section->recordSwitch()->accessibleName(), "Record history");
  EXPECT_EQ(section->openedSwitch()->accessibleName(), "Include opened items");
  EXPECT_EQ(section->clearButton()->text(), QStringLiteral("Clear history\u2026"));
  // The rows' look is the settings page's own: the section title at 15 px,
  // the rows' titles at 13 px, their details at 12 px in the secondary colour.
  EXPECT_EQ(section->section()->titleLabel()->font().pixelSize(), 15);
  EXPECT_EQ(section->recordRow()->titleLabel()->font().pixelSize(), 13);
  EXPECT_EQ(section->recordRow()->detailLabel()->font().pixelSize(), 12);
  EXPECT_EQ(section->recordRow()->detailLabel()->palette().color(QPalette::WindowText),
            settingsSecondaryText(Appearance::light));
  EXPECT_EQ(section->clearButton()->height(), 32);
  EXPECT_FALSE(section->syncNotice()) << "no sync controller, no notice";
  EXPECT_TRUE(section->isEnabled());
  EXPECT_TRUE(section->recordSwitch()->isChecked());
  EXPECT_TRUE(section->openedSwitch()->isChecked());
  EXPECT_TRUE(section->openedSwitch()->isEnabled());

  // Saves a picture only when the variable names a folder. Nothing is checked about it, so an
  // ordinary run is unaffected.
  if (const QByteArray folder = qgetenv("VELMORA_SCREENSHOT_DIR"); !folder.isEmpty())
    section->grab().save(QString::fromLocal8Bit(folder) + "/history-settings.png");
}

TEST_F(HistorySettings, SwitchesChangeThePolicyAndFollowIt) {
  show();
  section->recordSwitch()->click();
  EXPECT_FALSE(library.ledger().policy.enabled);
  EXPECT_FALSE(section->recordSwitch()->isChecked());
  EXPECT_FALSE(section->openedSwitch()->isEnabled()) << "disabled while recording is off";
  EXPECT_TRUE(section->openedSwitch()->isChecked()) << "and it keeps its value";

  section->recordSwitch()->click();
  ASSERT_TRUE(section->openedSwitch()->isEnabled());
  section->openedSwitch()->click();
  EXPECT_FALSE(library.ledger().policy.includeOpened);
  // Three clicks have changed the policy by now: recording off, recording on, opened items off.
  // The revision matches one step for each.
  EXPECT_EQ(library.ledger().policy.revision, 3);

  // A change made elsewhere reaches the switches.
  Archive next = store->archive();
  // Changed in a copy of the archive and set on the store, past the section's controller, so the
  // switch can only learn of it from the store.
  next.activity->policy.includeOpened = true;
  store->setArchive(next);
  // Lets updates that wait in the event loop reach the switches before they are read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(section->openedSwitch()->isChecked());
}

TEST_F(HistorySettings, ClearingAsksFirst) {
  show();
  // Gives the ledger something to clear. Without an event, the checks for an emptied ledger would
  // pass on their own.
  typeInto(*store, "P1", "changed");
  // A copy, so the ledger after cancelling can be compared with it as a whole, policy included.
  const ActivityLedger before = library.ledger();
  ASSERT_FALSE(before.events.empty());

  section->clearButton()->click();
  ASSERT_EQ(presenter.asked.size(), 1u);
  // Refers into `asked`, which the next click appends to and may move, so the alert is read only
  // before that click.
  const ClearHistoryAlert& alert = presenter.asked[0];
  EXPECT_EQ(alert.title, "Clear history?");
  EXPECT_EQ(alert.message, "This removes your activity record. It does not delete your writing or change task status. "
                           "Offline computers receive this change when they reconnect. New activity will be recorded "
                           "if recording is enabled.");
  EXPECT_EQ(alert.cancelButton, "Cancel");
  EXPECT_EQ(alert.clearButton, "Clear history");
  EXPECT_TRUE(presenter.confirmingWhileAsked);
  // The presenter answered no within the click, so the question is already closed here.
  EXPECT_FALSE(section->controller().confirmingClear());
  EXPECT_EQ(library.ledger(), before) << "cancelled";

  presenter.answer = true;
  section->clearButton()->click();
  EXPECT_TRUE(library.ledger().events.empty());
  // Clearing also starts a new generation, which tells the cleared ledger from one that merely has
  // no events yet.
  EXPECT_NE(library.ledger().policy.generation, before.policy.generation);
}

// The question is answered after the click has returned: asked once however
// often the button is pressed meanwhile, and the history is cleared even
// when the settings were made again before the answer.
TEST_F(HistorySettings, AClearConfirmedOnceTheSettingsWereMadeAgainStillClears) {
  show();
  typeInto(*store, "P1", "changed");
  ASSERT_FALSE(library.ledger().events.empty());
  presenter.holding = true;
  section->clearButton()->click();
  // The callback is set, so the question was asked, and nothing has answered it yet.
  ASSERT_TRUE(presenter.held);
  EXPECT_TRUE(section->controller().confirmingClear());
  // Asks the controller directly, so it is the controller that has to ignore a second request,
  // whatever state the button is in.
  section->controller().requestClear();
  EXPECT_EQ(presenter.asked.size(), 1u) << "asked again while the question was open";
  EXPECT_FALSE(library.ledger().events.empty()) << "cleared before the answer";

  // Cleared first, so the presenter isn't left with a pointer to the destroyed section.
  presenter.section = nullptr;
  section.reset();
  // The section and its controller are gone by now. The callback must therefore reach the store
  // without going through either of them.
  presenter.held(true);
  EXPECT_TRUE(library.ledger().events.empty());
}

TEST_F(HistorySettings, ReadOnlyLibraryDisablesTheSection) {
  show(true);
  EXPECT_FALSE(section->isEnabled());
  EXPECT_FALSE(section->clearButton()->isEnabled());
  // A disabled button can't be clicked, so the request goes straight to the controller, which has
  // to refuse it by itself and ask nothing.
  section->controller().requestClear();
  EXPECT_TRUE(presenter.asked.empty());
}

TEST(HistorySyncNotice, LeadsTheSectionOfAConnectedLibraryAndOnlyThere) {
  // Qt needs the application object before the first widget is made, and this test has no fixture
  // to see to that.
  widgetApplication();
  SyncTestServer server;
  SyncDevice device{syncedArchive(smallLibrary()), QStringLiteral("peerA")};
  device.store->saving().schedule();
  ASSERT_TRUE(device.save()) << "the first save gives the library its activity replica";
  ActivitySyncController exchange(*device.store);
  // Only needed to construct the section: nothing is cleared here, so it is never asked.
  AnsweringPresenter presenter;
  ActivitySettingsSection section(*device.store, presenter, Appearance::light, &exchange);
  section.resize(560, 400);
  section.show();
  ActivitySyncNotice* notice = section.syncNotice();
  ASSERT_TRUE(notice);
  // `isVisibleTo` tells whether the notice itself is hidden within the section, whether or not the
  // window is really on screen.
  EXPECT_FALSE(notice->isVisibleTo(&section)) << "no exchange has failed";

  // The exchange's path answers 404, which the notice below words as a server that doesn't have
  // history sync yet.
  server.inject("v1/activity/exchange", {SyncTestServer::Fault::status, 404});
  SyncCredential credential = syncEngineCredential(server.url());
  credential.accountID = testBinding().accountID;
  exchange.reconcile(credential);
  // The exchange needs the event loop to finish, so the loop runs until it has. The extra turn
  // after it lets the notice follow the outcome.
  ASSERT_TRUE(runUntil([&] { return !exchange.running(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(notice->isVisibleTo(&section));
  EXPECT_EQ(notice->text(), "History sync isn’t available on this server yet.");
  EXPECT_EQ(notice->font().pixelSize(), 12);
  EXPECT_EQ(notice->palette().color(QPalette::WindowText), settingsSecondaryText(Appearance::light));
  // Both share a parent, so their `y` positions can be compared.
  EXPECT_EQ(notice->parentWidget(), section.recordRow()->parentWidget());
  EXPECT_LT(notice->y(), section.recordRow()->y()) << "at the top of the section";

  // Not connected any more: the message stays with the exchange, the notice
  // has no place.
  Archive signedOut = device.store->archive();
  // Only the replica is taken away. The ledger and the exchange stay as they were.
  signedOut.sync.reset();
  device.store->setArchive(signedOut);
  QCoreApplication::processEvents();
  // The failure is still there, so the notice is hidden because the library is no longer connected
  // and not because the issue went away.
  ASSERT_TRUE(exchange.issue());
  EXPECT_FALSE(notice->isVisibleTo(&section));
}

// Checks the state computed from an archive alone, with no widgets. A ledger with recording off
// differs from no ledger in a single value, the third.
TEST(HistorySettingsState, WithoutALedgerTheSwitchesShowOff) {
  Archive archive;
  EXPECT_EQ(activitySettingsState(archive, false, true), (ActivitySettingsState{true, false, false, false, false}));
  archive.activity = ActivityLedger{ActivityPolicy::fresh(Timestamp{0}, false), {}, {}};
  EXPECT_EQ(activitySettingsState(archive, false, true), (ActivitySettingsState{true, false, true, false, false}));
  archive.sync = SyncReplica::make({"server", "account"}, "p");
  // The notice needs both a replica in the archive and the last argument: the same archive shows
  // none once that argument is false.
  EXPECT_TRUE(activitySettingsState(archive, false, true).showsSyncNotice);
  EXPECT_FALSE(activitySettingsState(archive, false, false).showsSyncNotice);
  // The second argument makes the section unusable, even with a ledger and a replica present.
  EXPECT_FALSE(activitySettingsState(archive, true, true).usable);
}

} // namespace
} // namespace velmora::testing
