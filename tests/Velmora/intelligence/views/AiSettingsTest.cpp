// The AI page: the status line by its rules, the key entry (never an empty
// key, Return as the button), the restoring and saved-key states, and the
// disconnect confirmation.
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/support/ShownAlert.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/intelligence/views/AiSettingsPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Each case starts from a default state and fills in fields that later rules look at too, so the
// row passes when the earlier rule wins. The number before each name is the place of its rule in
// that order.
TEST(AiStatus, TheFirstMatchingRuleGivesTheText) {
  struct Case {
    const char* name;
    std::function<void(ModelConnectionState&)> change;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"1 restoring at the keyring prompt",
       [](ModelConnectionState& s) {
         // All four fields are set at once: working and the connection error have texts of their
         // own in cases 4 and 5, yet the keyring prompt comes before both.
         s.credential = CredentialState::restoring;
         s.waitingForKeychain = true;
         s.working = true;
         s.connectionError = QStringLiteral("x");
       },
       "Waiting for keyring access"},
      {"2 restoring",
       [](ModelConnectionState& s) {
         s.credential = CredentialState::restoring;
         s.configured = true;
       },
       "Restoring connection…"},
      {"3 working with a key",
       [](ModelConnectionState& s) {
         // Working says only that something is under way; whether a key is configured picks the
         // direction. With one the text is "Disconnecting…", without one, as in case 4,
         // "Connecting…". The client error set here must wait until the work is over.
         s.working = true;
         s.configured = true;
         s.clientError = QStringLiteral("x");
       },
       "Disconnecting…"},
      {"4 working", [](ModelConnectionState& s) { s.working = true; }, "Connecting…"},
      {"5 a connection error",
       [](ModelConnectionState& s) {
         s.connectionError = QStringLiteral("Bad key");
         s.configured = true;
       },
       "Needs attention"},
      {"6 a client error",
       [](ModelConnectionState& s) {
         // The status "Ready" is what case 8 shows for a configured key, so this row proves that a
         // client error hides the client's own status.
         s.clientError = QStringLiteral("Rate limited");
         s.configured = true;
         s.status = QStringLiteral("Ready");
       },
       "Needs attention"},
      {"7 a locked saved key", [](ModelConnectionState& s) { s.credential = CredentialState::locked; },
       "Saved key needs access"},
      {"7 the keyring failed to read the saved key",
       [](ModelConnectionState& s) {
         // A failed credential alone doesn't settle the text: the kind of keyring failure does. An
         // error reads like a locked key, while an unavailable keyring gets a text of its own.
         s.credential = CredentialState::failed;
         s.keyringFailure = {KeyringFailure::Kind::error, QStringLiteral("The collection is gone")};
       },
       "Saved key needs access"},
      {"7 no keyring to read the saved key from",
       [](ModelConnectionState& s) {
         s.credential = CredentialState::failed;
         s.keyringFailure = {KeyringFailure::Kind::unavailable, {}};
       },
       "Keyring unavailable"},
      {"8 connected",
       [](ModelConnectionState& s) {
         // This text is not fixed: it is the status the client reports, here "Ready" in place of
         // the marker set in the loop.
         s.configured = true;
         s.credential = CredentialState::ready;
         s.status = QStringLiteral("Ready");
       },
       "Ready"},
      {"9 otherwise", [](ModelConnectionState&) {}, "Not connected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelConnectionState state;
    // The marker is there before each change, so a rule that lets the client's status through by
    // mistake fails with a text that is easy to recognise. Case 9 keeps the marker and must still
    // read "Not connected".
    state.status = QStringLiteral("(client status)");
    c.change(state);
    // The expected texts hold characters outside ASCII, such as the ellipsis, so they are read as
    // UTF-8.
    EXPECT_EQ(aiStatusText(state), QString::fromUtf8(c.text));
  }
}

// Each reason the saved key can't be read, in this desktop's words: never a
// status number, never "Keychain"; a saved key that is locked or that the
// keyring failed to read offers to be asked for again in place.
TEST(AiPageTexts, EachKeyringStateSaysWhatHappenedInThisDesktopsWords) {
  struct Case {
    const char* name;
    CredentialState state;
    KeyringFailure failure;
    const char* issue;
    // Whether the page should offer to ask the keyring again. That can help with a locked key or a
    // read error; with no keyring running, or a saved value that is not a key, asking again would
    // change nothing.
    bool unlock;
  };
  const Case cases[] = {
      {"locked",
       CredentialState::locked,
       {},
       "Your API key is saved in your keyring. Allow Velmora to access it to reconnect.",
       true},
      {"no keyring",
       CredentialState::failed,
       {KeyringFailure::Kind::unavailable, {}},
       "No keyring is running on this computer, so Velmora can’t read or keep your API key. Start your desktop’s "
       "keyring, such as GNOME Keyring or KWallet, then open Velmora again.",
       false},
      {"not a key",
       CredentialState::failed,
       {KeyringFailure::Kind::unreadable, {}},
       "Your saved API key couldn’t be read from your keyring. Connect your key again to replace it.",
       false},
      {"an error in the keyring's words",
       CredentialState::failed,
       {KeyringFailure::Kind::error, QStringLiteral("The collection is gone")},
       "Velmora couldn’t read your keyring (The collection is gone). Retry access; your key hasn’t been removed.",
       true},
      {"an error without words",
       CredentialState::failed,
       {KeyringFailure::Kind::error, {}},
       "Velmora couldn’t read your keyring. Retry access; your key hasn’t been removed.",
       true},
  };
  for (const Case& c : cases) {
    ModelConnectionState state;
    state.credential = c.state;
    state.keyringFailure = c.failure;
    EXPECT_EQ(credentialIssue(state), QString::fromUtf8(c.issue)) << c.name;
    EXPECT_EQ(aiNeedsUnlock(state), c.unlock) << c.name;
    // Locked and failed are both ends of a reading, not steps in one, so none of the five cases
    // may count as busy.
    EXPECT_FALSE(aiBusy(state));
  }
}

// A connection whose state the test sets; it counts what the page asks.
class ScriptedConnection final : public ModelConnectionSeam {
public:
  // Hands out a copy, so the page sees a later change only by asking again after changed().
  ModelConnectionState state() const override { return current; }
  // Text typed in the page's key field arrives here, which lets a test read it back from
  // current.key. The signal follows, as it does for a change made with set().
  void setKey(const QString& key) override {
    current.key = key;
    Q_EMIT changed();
  }
  // The three requests are counted and leave the state as it was. A test plays the connection's
  // part afterwards with set(), for example by turning working on after a connect.
  void connectKey() override { ++connects; }
  void disconnectKey() override { ++disconnects; }
  void unlockSavedKey() override { ++unlocks; }
  // The whole change is made before the one signal, so a page reading state() in answer to it
  // can't meet half of it, such as working ended but the error not yet there.
  void set(const std::function<void(ModelConnectionState&)>& change) {
    change(current);
    Q_EMIT changed();
  }

  // Writing here directly sends no signal, which suits the state a page is to find when it is
  // made; with a page already open, use set().
  ModelConnectionState current;
  int connects = 0;
  int disconnects = 0;
  int unlocks = 0;
};

class AiPage : public ::testing::Test {
protected:
  // Qt needs its application object before the first widget is made.
  void SetUp() override { testing::widgetApplication(); }

  AiSettingsPage& make() {
    page = std::make_unique<AiSettingsPage>(connection, Appearance::light,
                                            [this](QWidget*, std::function<void(bool)> answered) {
                                              ++confirmations;
                                              answered(confirmAnswer);
                                            });
    page->resize(700, 600);
    page->show();
    return *page;
  }
  // Asks whether the widget would be visible if the page were, so the answer depends on what the
  // page hides and not on the state of the window.
  bool shown(QWidget* widget) const { return widget->isVisibleTo(page.get()); }

  ScriptedConnection connection;
  // Declared after the connection so that it is destroyed first: the page is built on that
  // connection and must not outlive it.
  std::unique_ptr<AiSettingsPage> page;
  int confirmations = 0;
  // Read at the moment of the click, so a test can turn it from "Cancel" to "Disconnect" on the
  // same page.
  bool confirmAnswer = false;
};

TEST_F(AiPage, ReturnInTheDisconnectQuestionKeepsTheKey) {
  connection.current.configured = true;
  connection.current.credential = CredentialState::ready;
  page = std::make_unique<AiSettingsPage>(connection, Appearance::light, askToDisconnect);
  page->show();
  // The reply is set up before the click that opens the question. Return presses the default
  // button, so the key stays because "Cancel" is that default.
  testing::AlertAnswer reply(Qt::Key_Return);
  page->disconnectButton()->click();
  // Open over the page, and the click is over.
  QPointer<QMessageBox> box = page->findChild<QMessageBox*>();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  // Two things are awaited: that the question was seen on screen, and that it has been deleted,
  // which clears the guarded pointer.
  ASSERT_TRUE(testing::spinUntil([&] { return reply.alert().shown && box.isNull(); }));
  EXPECT_EQ(reply.alert().text, QStringLiteral("Disconnect AI?"));
  EXPECT_EQ(reply.alert().buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Disconnect")}));
  EXPECT_EQ(reply.alert().defaultButton, QStringLiteral("Cancel"));
  EXPECT_EQ(connection.disconnects, 0);
}

// The settings may be made again while the question is open: the question
// goes with the page, and the key stays.
TEST_F(AiPage, ThePageGoingWhileTheDisconnectQuestionIsOpenKeepsTheKey) {
  connection.current.configured = true;
  connection.current.credential = CredentialState::ready;
  page = std::make_unique<AiSettingsPage>(connection, Appearance::light, askToDisconnect);
  page->show();
  page->disconnectButton()->click();
  QPointer<QMessageBox> box = page->findChild<QMessageBox*>();
  ASSERT_TRUE(box);
  // The question is a child of the page, so it is deleted within this call and the pointer is
  // clear on the next line, with no event loop run.
  page.reset();
  EXPECT_TRUE(box.isNull());
  // An answer still waiting in the event queue would come out here; it must not reach the
  // connection.
  testing::deliverQueued();
  EXPECT_EQ(connection.disconnects, 0);
}

// Follows one attempt from a blank key through a real one and the connecting state to a refusal,
// on a single page, so the connect count carries on from step to step.
TEST_F(AiPage, AKeyOfOnlySpacesNeverConnectsAndReturnIsTheButton) {
  AiSettingsPage& p = make();
  EXPECT_EQ(p.statusRow()->detailLabel()->text(), QStringLiteral("Not connected"));
  EXPECT_TRUE(shown(p.connectBlock()));
  EXPECT_EQ(p.keyField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(p.keyField()->placeholderText(), QStringLiteral("OpenAI API key"));
  EXPECT_FALSE(p.connectButton()->isEnabled());

  p.keyField()->setFocus();
  QTest::keyClicks(p.keyField(), QStringLiteral("   "));
  // A line break and a tab are added through the connection rather than typed. The key is then
  // three spaces, a line break and a tab: not empty, yet still nothing to connect with.
  connection.setKey(connection.current.key + QStringLiteral("\n\t"));
  EXPECT_FALSE(p.connectButton()->isEnabled());
  // Return must obey the same rule as the disabled button, or it would be a way around it.
  QTest::keyClick(p.keyField(), Qt::Key_Return);
  EXPECT_EQ(connection.connects, 0);

  p.keyField()->clear();
  QTest::keyClicks(p.keyField(), QStringLiteral("sk-test"));
  EXPECT_EQ(connection.current.key, QStringLiteral("sk-test")) << "the field is the connection's key";
  EXPECT_TRUE(p.connectButton()->isEnabled());
  QTest::keyClick(p.keyField(), Qt::Key_Return);
  EXPECT_EQ(connection.connects, 1);
  // Connecting has only been counted so far and the state has not moved, so the button is still
  // enabled and a second request goes through.
  p.connectButton()->click();
  EXPECT_EQ(connection.connects, 2);

  // While it connects: the indicator, nothing to press or type.
  connection.set([](ModelConnectionState& s) { s.working = true; });
  EXPECT_EQ(p.statusRow()->detailLabel()->text(), QStringLiteral("Connecting…"));
  EXPECT_TRUE(shown(p.busyIndicator()));
  EXPECT_FALSE(p.keyField()->isEnabled());
  EXPECT_FALSE(p.connectButton()->isEnabled());
  QTest::keyClick(p.keyField(), Qt::Key_Return);
  EXPECT_EQ(connection.connects, 2);

  // A failed attempt keeps the key and tells why, twice.
  connection.set([](ModelConnectionState& s) {
    s.working = false;
    s.connectionError = QStringLiteral("The key was refused.");
  });
  EXPECT_EQ(p.statusRow()->detailLabel()->text(), QStringLiteral("Needs attention"));
  ASSERT_TRUE(shown(p.errorText()));
  EXPECT_EQ(p.errorText()->messageLabel()->text(), QStringLiteral("The key was refused."));
  // The refused key stays in the field, so a typing mistake can be put right without entering it
  // all again.
  EXPECT_EQ(p.keyField()->text(), QStringLiteral("sk-test"));
}

TEST_F(AiPage, WhileTheSavedKeyIsReadThereIsNoKeyField) {
  // Set before the page is made, so this checks the first layout and not a change to an open page.
  connection.current.credential = CredentialState::restoring;
  AiSettingsPage& p = make();
  EXPECT_FALSE(shown(p.connectBlock()));
  EXPECT_TRUE(shown(p.busyIndicator()));
  EXPECT_EQ(p.restoringText()->text(), QStringLiteral("Restoring your saved connection…"));
  // One flag changes two texts: the status line names the wait, and the text below tells the
  // person to look for the desktop's prompt.
  connection.set([](ModelConnectionState& s) { s.waitingForKeychain = true; });
  EXPECT_EQ(p.statusRow()->detailLabel()->text(), QStringLiteral("Waiting for keyring access"));
  EXPECT_EQ(p.restoringText()->text(),
            QStringLiteral("Allow Velmora to use your saved API key in your desktop’s prompt."));

  // The keyring held it back: the issue and the unlock button.
  connection.set([](ModelConnectionState& s) {
    s.credential = CredentialState::locked;
    s.waitingForKeychain = false;
  });
  EXPECT_TRUE(shown(p.connectBlock()));
  EXPECT_FALSE(shown(p.restoringText()));
  ASSERT_TRUE(shown(p.credentialIssueText()));
  EXPECT_EQ(p.credentialIssueText()->messageLabel()->text(),
            QStringLiteral("Your API key is saved in your keyring. Allow Velmora to access it to reconnect."));
  ASSERT_TRUE(shown(p.unlockButton()));
  p.unlockButton()->click();
  EXPECT_EQ(connection.unlocks, 1);

  // No keyring runs: the page says so, and offers nothing to unlock.
  connection.set([](ModelConnectionState& s) {
    s.credential = CredentialState::failed;
    s.keyringFailure = {KeyringFailure::Kind::unavailable, {}};
  });
  // The start is enough to tell the message apart here; its full wording is checked with the other
  // keyring texts above.
  EXPECT_TRUE(p.credentialIssueText()->messageLabel()->text().startsWith(QStringLiteral("No keyring is running")));
  EXPECT_FALSE(shown(p.unlockButton()));
  EXPECT_TRUE(shown(p.keyField()));
}

TEST_F(AiPage, DisconnectingAsksFirstAndAClientErrorShows) {
  connection.current.configured = true;
  connection.current.credential = CredentialState::ready;
  connection.current.status = QStringLiteral("Connected");
  AiSettingsPage& p = make();
  EXPECT_EQ(p.statusRow()->detailLabel()->text(), QStringLiteral("Connected"));
  EXPECT_FALSE(shown(p.connectBlock()));
  ASSERT_TRUE(shown(p.disconnectButton()));
  EXPECT_EQ(p.disconnectButton()->text(), QStringLiteral("Disconnect…"));
  // The visible text doesn't say what is disconnected, so a screen reader is given the fuller
  // name.
  EXPECT_EQ(p.disconnectButton()->accessibleName(), QStringLiteral("Disconnect AI"));

  p.disconnectButton()->click(); // "Cancel"
  EXPECT_EQ(confirmations, 1);
  EXPECT_EQ(connection.disconnects, 0);
  confirmAnswer = true;
  p.disconnectButton()->click(); // "Disconnect"
  EXPECT_EQ(connection.disconnects, 1);
  // The key is still configured at this point, which is what makes working read as
  // "Disconnecting…" and not "Connecting…".
  connection.set([](ModelConnectionState& s) { s.working = true; });
  EXPECT_EQ(p.statusRow()->detailLabel()->text(), QStringLiteral("Disconnecting…"));
  EXPECT_FALSE(shown(p.disconnectButton()));
  connection.set([](ModelConnectionState& s) {
    // The end of a disconnect as a single change: work over, no key configured, nothing saved. The
    // key field comes back with it.
    s.working = false;
    s.configured = false;
    s.credential = CredentialState::missing;
  });
  EXPECT_EQ(p.statusRow()->detailLabel()->text(), QStringLiteral("Not connected"));
  EXPECT_TRUE(shown(p.keyField()));

  connection.set([](ModelConnectionState& s) {
    s.configured = true;
    s.clientError = QStringLiteral("The service is unavailable.");
  });
  EXPECT_EQ(p.statusRow()->detailLabel()->text(), QStringLiteral("Needs attention"));
  // The same text widget that showed the refused key's connection error serves errors of the
  // client too.
  EXPECT_EQ(p.errorText()->messageLabel()->text(), QStringLiteral("The service is unavailable."));
}

TEST_F(AiPage, ModelsAndDataStartFoldedEachTime) {
  AiSettingsPage& p = make();
  EXPECT_FALSE(shown(p.modelsDetails()));
  p.modelsToggle()->click();
  EXPECT_TRUE(shown(p.modelsDetails()));
  QStringList values;
  // Collects the label texts without regard to layout; each model name must be the whole text of
  // some label.
  for (QLabel* label : p.modelsDetails()->findChildren<QLabel*>()) values << label->text();
  EXPECT_TRUE(values.contains(QStringLiteral("text-embedding-3-large")));
  EXPECT_TRUE(values.contains(QStringLiteral("GPT-5.4 mini")));
  page.reset();
  // make() runs before page.get() is read, since the object of a call is evaluated before its
  // arguments. The pointer, empty after the reset, therefore names the new page here.
  EXPECT_FALSE(make().modelsDetails()->isVisibleTo(page.get()));
}

} // namespace
} // namespace velmora
