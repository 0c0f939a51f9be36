// The Account page and its sign-in pages driven like a user against the test
// service: the e-mail code flow step by step (the code field's filter, the
// resend countdown, the back buttons, Return and Escape on the
// confirmation), the signed-in page with its devices and sign-out
// questions, a signed-in account whose e-mail is not known, and the
// sidebar's sync row.
#include "SyncViewsFixture.h"
#include "tests/support/DrawnText.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ShownAlert.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/sync/views/GoogleSignInButton.h"
#include "Velmora/sync/views/SyncSettingsView.h"
#include "Velmora/sync/views/SyncSidebarStatus.h"
#include "Velmora/sync/views/SyncSignInPages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace velmora::testing {
namespace {

using Step = AccountSignIn::Step;

// Tests get a controller from open(), build the page over it and work its widgets with QTest, then
// let the event loop run until the service's answer shows. Questions don't open a dialog here: the
// page is given a function that notes each one in `asked` and replies with `answer`. That function
// refers to the fixture, so a page must go before the fixture does.
class SyncAccountPageTest : public SyncViewsFixture {
public:
  struct Asked {
    QString title;
    QString message;
  };
  std::unique_ptr<SyncSettingsView> pageOver(SyncController& controller) {
    auto page = std::make_unique<SyncSettingsView>(
        controller, *signIn, Appearance::light, nullptr,
        [this](QWidget*, const QString& title, const QString& message, std::function<void(bool)> answered) {
          asked.push_back({title, message});
          // Replies before the question function returns, so a test can check the effect of Cancel
          // right after the click.
          answered(answer);
        });
    page->resize(700, 600);
    // Shown at once, because isVisible() is false for a child of a window that isn't shown, and
    // the tests ask it often.
    page->show();
    return page;
  }
  template <class Condition>
  bool eventually(Condition condition) {
    return runUntil([&] { return condition(); });
  }
  std::vector<Asked> asked;
  // False stands for Cancel. It is read when a question comes, so a test can change it between two
  // clicks.
  bool answer = false;
};

TEST_F(SyncAccountPageTest, TheEmailCodeFlowStepByStep) {
  // Google off, e-mail on, as the two buttons checked below show.
  server.setOptions(false, true);
  // The countdowns below move the clock well past a short attempt.
  server.setAttemptLifetime(3600);
  server.setSignInAccount(kViewsAccount, kViewsThisDevice, QStringLiteral("writer@example.com"));
  SyncController& controller = open(false);
  auto page = pageOver(controller);
  ASSERT_EQ(page->form(), SyncSettingsView::Form::signIn);
  SyncSignInPages* pages = page->signInPages();
  EXPECT_EQ(pages->introLabel()->text(),
            QStringLiteral("Sign in with the same account to reconnect this library. Your writing is still here."));
  ASSERT_TRUE(eventually([&] { return signIn->options().has_value(); })) << "the page asked for the options";
  EXPECT_FALSE(pages->googleButton()->isEnabled()) << "Google is not offered";
  ASSERT_TRUE(pages->useEmailButton()->isVisible());

  QTest::mouseClick(pages->useEmailButton(), Qt::LeftButton);
  ASSERT_EQ(pages->shownStep(), Step::email);
  QLineEdit* email = pages->emailField();
  EXPECT_FALSE(pages->sendButton()->isEnabled());
  QTest::keyClicks(email, QStringLiteral("writer@example.com"));
  EXPECT_TRUE(pages->sendButton()->isEnabled());
  // Return in the address field does what the send button does.
  QTest::keyClick(email, Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return pages->shownStep() == Step::code; }));

  // Resend counts down whole seconds, any fraction counting as one.
  EXPECT_EQ(pages->resendButton()->text(), QStringLiteral("Resend code in 60s"));
  EXPECT_FALSE(pages->resendButton()->isEnabled());
  // 60 - 59.5 leaves half a second, which is shown as 1s. refreshTimeline() redraws the countdown
  // now instead of at the page's next timer tick.
  device->clock.advance(59.5);
  pages->refreshTimeline();
  EXPECT_EQ(pages->resendButton()->text(), QStringLiteral("Resend code in 1s"));
  // 60.5 s in all, past the end of the cooldown.
  device->clock.advance(1);
  // The page's own once-a-second timer enables it.
  EXPECT_TRUE(eventually([&] { return pages->resendButton()->isEnabled(); }));
  EXPECT_EQ(pages->resendButton()->text(), QStringLiteral("Resend code"));

  // Back keeps the address and clears the code.
  QTest::keyClicks(pages->codeField(), QStringLiteral("12"));
  QTest::mouseClick(pages->backButton(), Qt::LeftButton);
  ASSERT_EQ(pages->shownStep(), Step::email);
  EXPECT_EQ(pages->emailField()->text(), QStringLiteral("writer@example.com"));
  EXPECT_TRUE(signIn->code().isEmpty());
  pages->refreshTimeline();
  ASSERT_TRUE(pages->sendButton()->isEnabled()) << "the cooldown is over";
  QTest::mouseClick(pages->sendButton(), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return pages->shownStep() == Step::code; }));

  // The code field keeps the first six ASCII digits.
  QLineEdit* code = pages->codeField();
  // Kept in turn: 1, 2, 3, 4, 5, 6. The letter, the space, the dash and the Arabic-Indic four are
  // dropped, and 7 and 8 come after the sixth digit.
  code->setText(QStringLiteral("1a2 3٤4-5678"));
  EXPECT_EQ(code->text(), QStringLiteral("123456"));
  // The filtered text must reach the sign-in itself, not just the field.
  EXPECT_EQ(signIn->code(), QStringLiteral("123456"));
  QTest::mouseClick(pages->continueButton(), Qt::LeftButton);
  // connectButton() can be null, so the wait asks for the button as well as for the step.
  ASSERT_TRUE(eventually([&] { return pages->shownStep() == Step::confirm && pages->connectButton(); }));
  EXPECT_EQ(pages->connectButton()->text(), QStringLiteral("Connect account"));

  // Escape goes back to the choices; a new code and Return connect.
  QTest::keyClick(pages, Qt::Key_Escape);
  ASSERT_EQ(signIn->step(), Step::choices);
  QTest::mouseClick(page->signInPages()->useEmailButton(), Qt::LeftButton);
  // Asking for the second code started a new 60 s cooldown; until it is over the send button would
  // ignore the click. No address is typed here: the one from before is still in use.
  device->clock.advance(61);
  page->signInPages()->refreshTimeline();
  QTest::mouseClick(page->signInPages()->sendButton(), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return page->signInPages()->shownStep() == Step::code; }));
  // Takes the code the service issued for this attempt.
  page->signInPages()->codeField()->setText(server.emailCode());
  QTest::keyClick(page->signInPages()->codeField(), Qt::Key_Return);
  ASSERT_TRUE(eventually(
      [&] { return page->signInPages()->connectButton() && page->signInPages()->connectButton()->isEnabled(); }));
  // Counted before the key, so that the rise by one belongs to this Return.
  const int completions = server.count("v1/auth/complete");
  QTest::keyClick(page->signInPages(), Qt::Key_Return);
  // Return asked the service to complete the sign-in, and the page turns to
  // the signed-in account once the controller has connected.
  EXPECT_TRUE(eventually([&] { return server.count("v1/auth/complete") == completions + 1; }));
  ASSERT_TRUE(eventually([&] { return page->form() == SyncSettingsView::Form::signedIn; }));
  ASSERT_TRUE(controller.credential());
  EXPECT_EQ(controller.credential()->accountID, kViewsAccount);
  EXPECT_EQ(page->emailLabel()->text(), QStringLiteral("writer@example.com"));
}

// In the window the focus stays on the sidebar the Account page was chosen
// from: Return and Escape on the confirmation are the window's keys, and
// reach it from there as Qt delivers them.
TEST_F(SyncAccountPageTest, ReturnAndEscapeAnswerTheConfirmationWhileTheSidebarHasTheFocus) {
  server.setOptions(false, true);
  server.setAttemptLifetime(3600);
  server.setSignInAccount(kViewsAccount, kViewsThisDevice, QStringLiteral("writer@example.com"));
  SyncController& controller = open(false);
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* sidebar = new QListWidget(&window);
  sidebar->addItems({QStringLiteral("Writing"), QStringLiteral("Settings")});
  // The second row is the current one, so a key that reached the list could be noticed by the row
  // changing.
  sidebar->setCurrentRow(1);
  row->addWidget(sidebar);
  // The window owns the page and the sidebar. A question, should one come, is answered with
  // Cancel.
  auto* page = new SyncSettingsView(
      controller, *signIn, Appearance::light, &window,
      [](QWidget*, const QString&, const QString&, std::function<void(bool)> answered) { answered(false); });
  row->addWidget(page, 1);
  window.resize(900, 600);
  window.show();
  // Qt gives the keyboard focus to widgets of the active window, so the focus checks below need
  // the window active first.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(eventually([&] { return signIn->options().has_value(); }));
  // The e-mail and its code, up to the confirmation; the sidebar then takes
  // the focus back.
  const auto confirmation = [&] {
    SyncSignInPages* pages = page->signInPages();
    QTest::mouseClick(pages->useEmailButton(), Qt::LeftButton);
    // The lambda runs twice and the address is kept from the first time; selecting it lets the
    // typing replace it and not add to it.
    pages->emailField()->selectAll();
    QTest::keyClicks(pages->emailField(), QStringLiteral("writer@example.com"));
    // On the second run the cooldown of the first code is still going; 61 s end it.
    device->clock.advance(61);
    pages->refreshTimeline();
    QTest::mouseClick(pages->sendButton(), Qt::LeftButton);
    if (!eventually([&] { return pages->shownStep() == Step::code; })) {
      // Notes where the flow stuck and returns false, so that the caller's ASSERT_TRUE ends the
      // test.
      ADD_FAILURE() << "no code page; step " << int(signIn->step());
      return false;
    }
    pages->codeField()->setText(server.emailCode());
    QTest::mouseClick(pages->continueButton(), Qt::LeftButton);
    // The button may exist before it can be used; Return would do nothing on a disabled one.
    if (!eventually([&] { return pages->connectButton() && pages->connectButton()->isEnabled(); })) {
      ADD_FAILURE() << "no confirmation; step " << int(signIn->step());
      return false;
    }
    // Setting the code and clicking Continue worked on the page; this puts the focus where it
    // would be for someone who chose the page from the sidebar.
    sidebar->setFocus(Qt::MouseFocusReason);
    return eventually([&] { return QApplication::focusWidget() == sidebar; });
  };
  ASSERT_TRUE(confirmation());
  // Sent to the window and not to a widget, so Qt finds the receiver itself, shortcuts included. A
  // key sent straight to the page would pass even if the sidebar swallowed it in use.
  QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  ASSERT_EQ(signIn->step(), Step::choices) << "Escape cancels";

  ASSERT_TRUE(confirmation());
  const int completions = server.count("v1/auth/complete");
  QTest::keyClick(window.windowHandle(), Qt::Key_Return);
  EXPECT_TRUE(eventually([&] { return server.count("v1/auth/complete") == completions + 1; })) << "Return connects";
  ASSERT_TRUE(eventually([&] { return page->form() == SyncSettingsView::Form::signedIn; }));
  EXPECT_EQ(sidebar->currentRow(), 1) << "the sidebar never saw the keys";
}

// Every step's page is built once and kept; only the shown one takes room,
// so a short step is not as tall as the tallest.
TEST_F(SyncAccountPageTest, ThePagesAreAsTallAsTheShownStep) {
  server.setOptions(false, true);
  SyncController& controller = open(false);
  auto page = pageOver(controller);
  SyncSignInPages* pages = page->signInPages();
  ASSERT_TRUE(eventually([&] { return signIn->options().has_value(); }));
  // Looks for the one direct child that isn't hidden. Two shown pages, or none, give null, and the
  // check below then fails.
  const auto shownPage = [&]() -> QWidget* {
    std::vector<QWidget*> shown;
    for (QWidget* child : pages->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!child->isHidden()) shown.push_back(child);
    return shown.size() == 1 ? shown.front() : nullptr;
  };
  // A layout may ask for any of these three heights, so all must come from the shown page. One
  // still taken from a taller, hidden step would leave the page too tall.
  const auto takesTheShownPagesRoom = [&] {
    QWidget* shown = shownPage();
    const int width = pages->width();
    return shown && pages->sizeHint().height() == shown->sizeHint().height() &&
           pages->minimumSizeHint().height() == shown->minimumSizeHint().height() &&
           pages->heightForWidth(width) == shown->heightForWidth(width);
  };
  // Each once the layouts have heard of the change.
  EXPECT_TRUE(eventually(takesTheShownPagesRoom)) << "the choices";
  // Kept so that the check after going back can tell the same widget from a new one that looks
  // alike.
  QWidget* choices = shownPage();
  QTest::mouseClick(pages->useEmailButton(), Qt::LeftButton);
  ASSERT_EQ(pages->shownStep(), Step::email);
  EXPECT_TRUE(eventually(takesTheShownPagesRoom)) << "the e-mail step";
  QTest::mouseClick(pages->backButton(), Qt::LeftButton);
  ASSERT_EQ(pages->shownStep(), Step::choices);
  EXPECT_TRUE(eventually(takesTheShownPagesRoom)) << "the choices again";
  EXPECT_EQ(shownPage(), choices) << "the same page shows again";
  EXPECT_TRUE(pages->useEmailButton()->isVisible());
}

// The code field's filter on its own, without a widget: ASCII digits up to the sixth. The last row
// matters because Arabic-Indic digits count as digits in Unicode, yet just the 4 is kept. In the
// row without digits the empty result equals QString(), as Qt compares null and empty strings as
// equal.
TEST(SyncSignInPages, CodeDigits) {
  struct Case {
    QString typed;
    QString kept;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("123456"), QStringLiteral("123456")},
      {QStringLiteral("12 34 56 78"), QStringLiteral("123456")},
      {QStringLiteral("abc"), QString()},
      {QStringLiteral("١٢٣4"), QStringLiteral("4")},
  };
  for (const Case& c : cases) EXPECT_EQ(SyncSignInPages::codeDigits(c.typed), c.kept) << c.typed.toStdString();
}

TEST_F(SyncAccountPageTest, UnlockingTheSavedConnectionOnlyWithASavedReplica) {
  SyncController& controller = open(false);
  auto page = pageOver(controller);
  EXPECT_EQ(page->signInPages()->unlockButton()->isVisible(), controller.canUnlockSavedConnection());
  // Makes the comparison above mean something: the button is visible, and not merely hidden in
  // agreement with the controller.
  EXPECT_TRUE(controller.canUnlockSavedConnection()) << "the library holds a replica";
}

TEST_F(SyncAccountPageTest, DevicesWithThisComputerAndARemoval) {
  SyncController& controller = open(true);
  auto page = pageOver(controller);
  // The list comes from the service, so the rows can't be looked up before both devices have
  // arrived.
  ASSERT_TRUE(eventually([&] { return controller.devices().size() == 2; }));
  QWidget* desk = page->findChild<QWidget*>(QStringLiteral("account-device-") + kViewsThisDevice);
  QWidget* laptop = page->findChild<QWidget*>(QStringLiteral("account-device-OTHER"));
  ASSERT_TRUE(desk && laptop);
  EXPECT_TRUE(desk->findChild<QLabel*>(QStringLiteral("account-device-this-computer")));
  // This computer's row has no button; signing out here goes through the page's own sign-out
  // button.
  EXPECT_FALSE(desk->findChild<ControlButton*>());
  ControlButton* signOutLaptop = laptop->findChild<ControlButton*>();
  ASSERT_TRUE(signOutLaptop);
  // The accessible name carries the device's name, which tells the buttons of several rows apart.
  EXPECT_EQ(signOutLaptop->accessibleName(), QStringLiteral("Sign out Laptop"));

  QTest::mouseClick(signOutLaptop, Qt::LeftButton);
  // The fixture has already answered with Cancel by the time the click returns.
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].title, QStringLiteral("Sign out this device?"));
  EXPECT_EQ(asked[0].message,
            QStringLiteral("Laptop will need to sign in again. Its local writing remains on that computer."));
  EXPECT_EQ(server.devices().size(), 2U) << "Cancel signs nothing out";

  answer = true;
  // The row is looked up again by its device ID, so the click doesn't depend on the first row
  // having outlived a refresh of the list.
  QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("account-device-OTHER"))->findChild<ControlButton*>(),
                    Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return controller.devices().size() == 1; }));
  EXPECT_EQ(server.devices().size(), 1U);
  // The row may be deleted or just hidden at this point; either counts as gone.
  QWidget* gone = page->findChild<QWidget*>(QStringLiteral("account-device-OTHER"));
  EXPECT_TRUE(!gone || !gone->isVisible());
}

TEST_F(SyncAccountPageTest, SigningOutThisComputerAsksFirst) {
  SyncController& controller = open(true);
  auto page = pageOver(controller);
  ASSERT_EQ(page->signOutButton()->text(), QStringLiteral("Sign out…"));
  // The visible text is short; the accessible name says which computer is meant.
  EXPECT_EQ(page->signOutButton()->accessibleName(), QStringLiteral("Sign out on this computer…"));
  QTest::mouseClick(page->signOutButton(), Qt::LeftButton);
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].title, QStringLiteral("Sign out on this computer?"));
  EXPECT_EQ(asked[0].message, QStringLiteral("Your writing stays on this computer, including any unsynced edits. Sign "
                                             "back in with the same account to reconnect this library. Other "
                                             "computers keep syncing."));
  EXPECT_TRUE(controller.credential()) << "Cancel has no effect";
  EXPECT_EQ(page->form(), SyncSettingsView::Form::signedIn);
}

// The real questions, answered with Return: nobody is signed out.
TEST_F(SyncAccountPageTest, ReturnInTheSignOutQuestionsSignsNothingOut) {
  SyncController& controller = open(true);
  // Made without a question function, unlike pageOver(), so the page opens its own message boxes.
  SyncSettingsView page(controller, *signIn, Appearance::light);
  page.resize(700, 600);
  page.show();
  ASSERT_TRUE(eventually([&] { return controller.devices().size() == 2; }));
  struct Case {
    const char* name;
    // A function, so that each button is looked up when its row runs and not when the table is
    // built.
    std::function<QWidget*()> button;
    QString text;
  };
  const Case cases[] = {
      {"this computer", [&]() -> QWidget* { return page.signOutButton(); },
       QStringLiteral("Sign out on this computer?")},
      {"another device",
       [&]() -> QWidget* {
         QWidget* row = page.findChild<QWidget*>(QStringLiteral("account-device-OTHER"));
         return row ? row->findChild<ControlButton*>() : nullptr;
       },
       QStringLiteral("Sign out this device?")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* button = c.button();
    ASSERT_TRUE(button);
    // Set up before the click, so that it is ready when the box opens; it presses Return from the
    // event loop.
    AlertAnswer reply(Qt::Key_Return);
    QTest::mouseClick(button, Qt::LeftButton);
    // Open over the page, and the click is over.
    auto* box = page.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Turns null once the box is destroyed. Waiting for that keeps the next row's findChild() from
    // finding this box again.
    QPointer<QMessageBox> open = box;
    ASSERT_TRUE(eventually([&] { return reply.alert().shown && open.isNull(); }));
    EXPECT_EQ(reply.alert().text, c.text);
    EXPECT_EQ(reply.alert().buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Sign out")}));
    // The reason Return is harmless: it presses the default button, and that is Cancel.
    EXPECT_EQ(reply.alert().defaultButton, QStringLiteral("Cancel"));
    // A sign-out, once started, shows at once.
    EXPECT_FALSE(controller.signingOut());
    EXPECT_FALSE(controller.revokingDeviceID());
  }
  EXPECT_TRUE(controller.credential());
  EXPECT_EQ(page.form(), SyncSettingsView::Form::signedIn);
  // Checked on the service too, where a sign-out of either device would show.
  EXPECT_EQ(server.devices().size(), 2U);
}

// The page may be made again while its question is open: the question goes
// with it, unanswered, and nobody is signed out.
TEST_F(SyncAccountPageTest, ThePageGoingWhileTheSignOutQuestionIsOpenSignsNothingOut) {
  SyncController& controller = open(true);
  // Held by pointer, so the test decides when the page goes.
  auto page = std::make_unique<SyncSettingsView>(controller, *signIn, Appearance::light);
  page->resize(700, 600);
  page->show();
  QTest::mouseClick(page->signOutButton(), Qt::LeftButton);
  // The box is a child of the page, so destroying the page destroys it; the QPointer shows that
  // without touching freed memory.
  QPointer<QMessageBox> box = page->findChild<QMessageBox*>();
  ASSERT_TRUE(box);
  page.reset();
  EXPECT_TRUE(box.isNull());
  // Lets calls that were already queued run, so that an answer sent by the dying box would show
  // below.
  deliverQueued();
  EXPECT_FALSE(controller.signingOut());
  EXPECT_TRUE(controller.credential());
}

TEST_F(SyncAccountPageTest, ASignedInAccountWithoutAKnownEmailKeepsItsPage) {
  // The account has no e-mail, and this computer is its one device.
  server.setAccount(std::nullopt, {{kViewsThisDevice, QStringLiteral("Desk")}});
  device = nullptr;
  SyncController& controller = open(false);
  // Saved without an e-mail as well, then read back by restore(). The controller was opened signed
  // out, so the sign-in comes from the saved credential.
  ASSERT_TRUE(device->credentials->save(credential(std::nullopt)));
  Pending<void> restored = controller.restore();
  ASSERT_TRUE(runUntil([&] { return restored.isFinished(); }));
  ASSERT_TRUE(controller.credential());
  auto page = pageOver(controller);
  // Waits for the state and not for a number of devices, so the page is judged once the list has
  // really been loaded.
  ASSERT_TRUE(
      eventually([&] { return controller.deviceListState().kind == SyncController::DeviceListState::Kind::loaded; }));
  EXPECT_FALSE(controller.accountEmail());
  EXPECT_EQ(page->form(), SyncSettingsView::Form::signedIn) << "signed in is a replica and a credential";
  // The label is hidden, not left as an empty line above the sign-out button.
  EXPECT_FALSE(page->emailLabel()->isVisible());
  EXPECT_TRUE(page->signOutButton()->isVisible());
  EXPECT_TRUE(page->devicesSection()->isVisible());
  EXPECT_EQ(page->syncRow()->accessibleName(), QStringLiteral("Sync status: ") + controller.status());
}

TEST(SyncSidebarTexts, TitlesAndHelp) {
  using Kind = SyncSidebarNotice::Kind;
  struct Case {
    SyncSidebarNotice notice;
    QString title;
    QString help;
  };
  const QString review = QStringLiteral("Open Account settings to review saved versions of your writing");
  // One edit and twelve, for the singular and the plural. The other two kinds carry a count of 0,
  // and their titles show no number.
  const std::vector<Case> cases = {
      {{Kind::review, 1}, QStringLiteral("Review 1 synced edit"), review},
      {{Kind::review, 12}, QStringLiteral("Review 12 synced edits"), review},
      {{Kind::reconnect, 0},
       QStringLiteral("Reconnect sync"),
       QStringLiteral("Open Account settings to reconnect this computer")},
      {{Kind::attention, 0},
       QStringLiteral("Sync needs attention"),
       QStringLiteral("Open Account settings to see the sync issue")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SyncSidebarTexts::title(c.notice), c.title);
    EXPECT_EQ(SyncSidebarTexts::help(c.notice), c.help);
  }
}

TEST_F(SyncAccountPageTest, TheSidebarRowFollowsTheControllerAndOpensTheAccountPage) {
  // Two versions of the same block, A and B, make one edit to review, not two.
  SyncController& controller = open(true, {paragraphValue(QStringLiteral("A")), paragraphValue(QStringLiteral("B"))});
  int opened = 0;
  QWidget sidebar;
  auto* row = new SyncSidebarStatus(
      controller, [&] { ++opened; }, Appearance::light, &sidebar);
  sidebar.show();
  ASSERT_TRUE(row->isVisible());
  EXPECT_EQ(row->button()->text(), QStringLiteral("Review 1 synced edit"));
  EXPECT_EQ(row->button()->accessibleName(), row->button()->text());
  EXPECT_EQ(row->button()->toolTip(), QStringLiteral("Open Account settings to review saved versions of your writing"));
  // Clicks near the corner, away from the title, so the button must react over its area and not
  // just on the text.
  QTest::mouseClick(row->button(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(opened, 1);

  // Refused access while a credential is held.
  transport->reported.requiresSignIn = true;
  transport->reported.connected = false;
  // The transport's new state reaches the controller on a tick; until then the row has nothing to
  // follow.
  ASSERT_TRUE(device->tick());
  EXPECT_EQ(row->button()->text(), QStringLiteral("Review 1 synced edit")) << "review comes first";
  // Settles the conflict by hand: the block's register is replaced by one holding just its first
  // version, so nothing is left to review.
  Archive settled = device->store->archive();
  settled.sync->records.set(QStringLiteral("block:B1"),
                            SyncRegister{{settled.sync->records.find(QStringLiteral("block:B1"))->versions.front()}});
  device->store->setArchive(settled);
  controller.refreshReview();
  // With the review gone, the refused access shows through. A credential is still held, so the
  // title is not the one that asks to reconnect.
  EXPECT_EQ(row->button()->text(), QStringLiteral("Sync needs attention"));
}

// The row's title starts 10 px after the symbol's 17 px box, itself 11 px
// from the row's leading edge.
TEST_F(SyncAccountPageTest, TheSidebarRowsTitleStandsTenPixelsAfterItsSymbolsBox) {
  SyncController& controller = open(true, {paragraphValue(QStringLiteral("A")), paragraphValue(QStringLiteral("B"))});
  QWidget sidebar;
  auto* row = new SyncSidebarStatus(controller, {}, Appearance::light, &sidebar);
  // Wide enough for the whole title, which the last check needs: a shortened text would fail
  // cut().
  row->resize(240, 36);
  sidebar.show();
  ASSERT_TRUE(row->isVisible());
  // Collects the texts the button draws with the place of their ink, so the test measures the
  // drawing and not the layout's numbers.
  const std::vector<DrawnText> drawn = drawnTexts(*row->button());
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, QStringLiteral("Review 1 synced edit"));
  // The first letter's ink begins at its side bearing, a pixel or two in.
  EXPECT_GE(drawn[0].ink.left(), 11 + 17 + 10);
  // 11 + 17 + 10 is 38, so the ink must begin between 38 and 41.
  EXPECT_LE(drawn[0].ink.left(), 11 + 17 + 10 + 3);
  EXPECT_FALSE(drawn[0].cut());
}

TEST_F(SyncAccountPageTest, NoRowForALibraryThatWasNeverConnected) {
  // An archive that holds the library and no sync part, in place of the connected one the other
  // tests open.
  device = std::make_unique<SyncDevice>(Archive{smallLibrary()});
  SyncController& controller = device->makeController(
      [this](const QString&, const QUrl&, const QString&, const QString&) { return transport; }, server.url());
  QWidget sidebar;
  auto* row = new SyncSidebarStatus(controller, {}, Appearance::light, &sidebar);
  sidebar.show();
  // The sidebar itself is shown, so the row is hidden by its own choice.
  EXPECT_FALSE(row->isVisible());
}

// The Google button's look, sampled inside the capsule and on its ring.
TEST(GoogleSignInButton, FiveStates) {
  QWidget window;
  auto* button = new GoogleSignInButton(&window);
  button->move(10, 10);
  window.resize(button->width() + 20, button->height() + 20);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Twelve pixels in from the right end at mid height, where the fill shows; `ring` lies one pixel
  // above the top of the capsule.
  const QPoint fill(button->capsule().right() - 12, button->capsule().center().y());
  const QPoint ring(button->capsule().center().x(), button->capsule().top() - 1);
  // Draws the button anew for each sample, so a change of state shows without waiting for a
  // repaint. The mask drops alpha and leaves 0xRRGGBB.
  auto sample = [&](QPoint at) { return button->grab().toImage().pixelColor(at).rgb() & 0xFFFFFF; };
  // Activating the window may have given the button the focus, and its ring would spoil the first
  // samples.
  button->clearFocus();
  // The corner lies outside the capsule's round end and its ring.
  const QRgb background = sample(QPoint(0, 0));

  EXPECT_EQ(sample(fill), 0xFFFFFFu) << "normal";
  EXPECT_EQ(sample(ring), background) << "no ring without focus";

  QTest::mouseMove(button, fill);
  // The event carries one point three times, in the button's, the window's and the screen's
  // coordinates, and is sent directly, so the hover doesn't hang on where the real pointer is.
  QEnterEvent enter(QPointF(fill), QPointF(button->mapTo(&window, fill)), QPointF(button->mapToGlobal(fill)));
  QCoreApplication::sendEvent(button, &enter);
  ASSERT_TRUE(button->hovering());
  EXPECT_EQ(sample(fill), QColor::fromRgbF(0.96, 0.96, 0.96).rgb() & 0xFFFFFF) << "hovered";

  // The pointer is still over the button, so both states hold at once: 0.96 of white would be
  // about 245, 0.90 about 230.
  button->setDown(true);
  EXPECT_EQ(sample(fill), QColor::fromRgbF(0.90, 0.90, 0.90).rgb() & 0xFFFFFF) << "pressed wins over hovered";
  button->setDown(false);

  button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(button->hasFocus());
  // The active group, because the window is active; the inactive highlight may be another colour.
  const QColor accent = button->palette().color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(sample(ring), accent.rgb() & 0xFFFFFF) << "focused: the ring lies just outside the capsule";

  // Done while the button is hovered and has the focus, so one step must drop both the shade and
  // the ring.
  button->setEnabled(false);
  EXPECT_FALSE(button->hovering()) << "disabling drops the hover";
  // White at 45 % over the window.
  EXPECT_NEAR(qRed(sample(fill)), 0.45 * 255 + 0.55 * qRed(background), 2) << "disabled: faded white";
  EXPECT_EQ(sample(ring), background) << "and no ring";
  button->setEnabled(true);
  EXPECT_FALSE(button->hovering()) << "the shade returns only when the pointer enters again";
}

// The pointer as the window delivers it: over the ring's margin first (no
// shade: the margin is not the button), then onto the capsule.
TEST(GoogleSignInButton, ThePointerComingInThroughTheRingsMarginShadesIt) {
  QWidget window;
  auto* button = new GoogleSignInButton(&window);
  // Leaves 20 px above the button, so the pointer can start 10 px over it and still be inside the
  // window.
  button->move(20, 20);
  window.resize(button->width() + 40, button->height() + 40);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QWindow* handle = window.windowHandle();
  const QPoint centre = button->capsule().center();
  // The button's top row of pixels, inside the widget but outside the capsule. The assertion below
  // guards this, as the test would prove nothing if the capsule reached that far.
  const QPoint margin(centre.x(), 0);
  ASSERT_FALSE(button->capsule().contains(margin));
  // The moves go to the window, so Qt itself works out when the pointer enters the button.
  // Starting outside makes the next move enter through the margin.
  QTest::mouseMove(handle, button->mapTo(&window, QPoint(centre.x(), -10)));
  QTest::mouseMove(handle, button->mapTo(&window, margin));
  QCoreApplication::processEvents();
  EXPECT_FALSE(button->hovering()) << "the ring's margin is not the button";
  QTest::mouseMove(handle, button->mapTo(&window, centre));
  QCoreApplication::processEvents();
  EXPECT_TRUE(button->hovering()) << "on the capsule";
  // The pointer stays inside the widget here, so no leave event comes; the button must tell from
  // the move that the capsule is behind it.
  QTest::mouseMove(handle, button->mapTo(&window, margin));
  QCoreApplication::processEvents();
  EXPECT_FALSE(button->hovering()) << "back on the margin";

  // Disabled under a resting pointer and enabled again: no shade until the
  // pointer leaves the capsule and comes back.
  QTest::mouseMove(handle, button->mapTo(&window, centre));
  QCoreApplication::processEvents();
  ASSERT_TRUE(button->hovering());
  // Off and on again without moving the pointer: the hover is dropped and must not come back by
  // itself.
  button->setEnabled(false);
  button->setEnabled(true);
  // Three pixels aside, still on the capsule.
  QTest::mouseMove(handle, button->mapTo(&window, centre + QPoint(3, 0)));
  QCoreApplication::processEvents();
  EXPECT_FALSE(button->hovering()) << "a move inside is no entering";
  // Going out to the margin is enough to count as leaving, so the return to the centre is a fresh
  // entry and shades the button again.
  QTest::mouseMove(handle, button->mapTo(&window, margin));
  QTest::mouseMove(handle, button->mapTo(&window, centre));
  QCoreApplication::processEvents();
  EXPECT_TRUE(button->hovering());
}

} // namespace
} // namespace velmora::testing
