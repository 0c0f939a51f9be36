// "Why suggested" on the real canvas, offscreen, with a model service on
// 127.0.0.1: the popover checks the original writing, shows the verified
// reason and quote, opens the writing at the quoted block, closes on Escape,
// tells a failure with "Try again", and asks nothing in a read-only library.
//
// VELMORA_EXPLANATION_SCREENSHOT names a PNG file to keep the canvas in, with
// the explanation shown (run on a real display to see it drawn as it is).
#include "tests/Velmora/shell/ShellStoreFixture.h"
#include "tests/support/HeldLeaveQuestion.h"

#include "Velmora/canvas/scene/CanvasCardOpening.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/NetworkModelTransport.h"
#include "Velmora/intelligence/SuggestionDetails.h"
#include "Velmora/intelligence/views/SuggestionPopover.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"

#include "tests/Velmora/shell/ServerIntelligenceNeighbours.h"
#include "tests/support/ModelTestServer.h"
#include "tests/support/SymbolInk.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

namespace velmora::testing {
namespace {

// The explanation travels as JSON written out as text inside the service's reply, so it is turned
// into a compact string before it is wrapped.
ModelTestServer::Reply explanationReply(const QString& reason, const QString& blockID, const QString& quote) {
  const QJsonObject answer{{"reason", reason}, {"blockID", blockID}, {"quote", quote}};
  return ModelTestServer::responsesReply({QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))});
}

const QString kReason = QStringLiteral("Labelled boxes answer the plan's question of where things go.");
// Copied letter for letter from the start of the second "Boxes" block that open() writes. Changing
// either one alone makes the quote fail its check.
const QString kQuote = QStringLiteral("Label every box by room");

// Runs a real store and canvas against a local model server. A test calls open(), queues the
// server's replies, and then clicks; a held reply keeps the popover in its checking state until
// the test releases it.
class SuggestionPopoverEndToEnd : public ShellStoreFixture {
protected:
  void SetUp() override {
    ShellStoreFixture::SetUp();
    server = std::make_unique<ModelTestServer>();
    auto made = std::make_unique<ServerIntelligenceNeighbours>(*server, delays);
    // The plain pointer is taken before ownership moves to the fixture's neighbours, because
    // open() needs the intelligence they make along with the store.
    modelNeighbours = made.get();
    neighbours = std::move(made);
  }
  void TearDown() override {
    // The canvas was given the store and the intelligence, so it goes before the base class takes
    // those down.
    canvas.reset();
    ShellStoreFixture::TearDown();
  }

  // "Plan" kept and "Boxes" suggested on workspace "Moving", shown; "Boxes"
  // `boxesBelow` points below "Plan".
  void open(bool readOnly = false, double boxesBelow = 0) {
    LibraryOpening opening = libraryOf({"Plan"});
    Collection& library = opening.archive.collection;
    Block tape = newEmptyParagraph();
    tape.text = QStringLiteral("Tape is cheap.");
    Block labels = newEmptyParagraph();
    labels.text = QStringLiteral("Label every box by room before the van comes.");
    // Block ids are made as the test runs, so this one is kept for the replies to name and the
    // checks to compare.
    labelBlock = labels.id;
    const ContentRef boxes = addThought(library, QStringLiteral("Boxes"), {tape, labels}, clock.now());
    // "Plan" is found through the session's focus, which is replaced a few lines below, so it has
    // to be read before that.
    const ContentRef plan = *opening.archive.session.focused;
    // The order matters: "Boxes" is the second card, and the tests read it as cards[1].
    Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Moving"), std::nullopt,
                                          {Card{plan, 0, 0, true}, Card{boxes, 360, boxesBelow, false, true}}, clock);
    workspace.manualTitle = true;
    workspace.saved = true;
    library.workspaces.set(workspace.id, workspace);
    opening.archive.session = AppSession{std::nullopt, QStringLiteral("W"), true};
    // An opening that carries an error gives a read-only store, which is how the read-only test
    // gets one.
    if (readOnly) opening.error = QStringLiteral("The library could not be saved.");
    makeStore(std::move(opening));
    intelligence = modelNeighbours->intelligence;
    ASSERT_NE(intelligence, nullptr);
    // The intelligence isn't configured at once, so the canvas waits until it is.
    ASSERT_TRUE(spinUntil([&] { return intelligence->configured(); }));
    canvas = std::make_unique<WorkspaceCanvas>(*store, QStringLiteral("W"), Appearance::light,
                                               CanvasSessions{intelligence, nullptr, nullptr});
    CanvasActions actions;
    // The passage is handed on with the card, so that the editor can reveal the quoted block and
    // not just open the writing.
    actions.openCard = [this](const ContentRef& ref, std::optional<QString> passageID) {
      openWorkspaceThought(*store, context, ref, passageID);
    };
    canvas->setActions(std::move(actions));
    canvas->resize(1200, 700);
    canvas->show();
    // Keyboard focus needs an active window; the Escape check looks up the widget that holds it.
    canvas->activateWindow();
    // The cards show once the workspace's readings are prepared.
    ASSERT_TRUE(spinUntil([&] { return canvas->readingsPrepared(); }));
    settle();
  }

  ContentRef boxes() const { return ContentRef::thought(thoughtTitled(QStringLiteral("Boxes"))); }
  // Counts the explanation endpoint alone, so other requests to the server don't disturb the
  // totals.
  int explanationRequests() const { return server->count("/v1/responses"); }
  // Null while no explanation is open. A closed popover is gone, so the tests ask again here and
  // don't keep the pointer across a close.
  SuggestionPopover* popover() const { return canvas->explanationPopover(); }
  void clickWhy() {
    // The button is drawn by the canvas and is no widget of its own, so the click goes to the
    // canvas at the centre of the button's rectangle.
    const std::optional<QRectF> why = canvas->cardButtonViewRect(boxes(), CardButton::why);
    ASSERT_TRUE(why);
    QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, why->center().toPoint());
    settle();
    ASSERT_NE(popover(), nullptr);
  }
  // False without a popover, so it can be polled while one is opening or closing.
  bool shows(SuggestionPopover::Shown shown) const { return popover() && popover()->shown() == shown; }

  std::unique_ptr<ModelTestServer> server;
  ServerIntelligenceNeighbours* modelNeighbours = nullptr;
  Intelligence* intelligence = nullptr;
  std::unique_ptr<WorkspaceCanvas> canvas;
  QString labelBlock;
  NavigationHistory navigation;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  // Must stay below the navigation and the question, which it uses as it is built. The store
  // doesn't exist yet at that point, so it is fetched by a function when the question needs it.
  OpeningContext context{navigation, question.check([this] { return store.get(); })};
};

TEST_F(SuggestionPopoverEndToEnd, ChecksTheWritingThenShowsTheReasonAndOpensTheQuotedBlock) {
  open();
  // Held back so that the progress line can be checked before any answer arrives.
  server->queue(ModelTestServer::Reply::held(explanationReply(kReason, labelBlock, kQuote)));
  const Archive::Histories undoBefore = store->archive().history;
  clickWhy();
  EXPECT_TRUE(shows(SuggestionPopover::Shown::progress));
  EXPECT_TRUE(popover()->progressLabel()->isVisible());
  EXPECT_EQ(popover()->progressLabel()->text(), QStringLiteral("Checking the original writing…"));
  EXPECT_EQ(popover()->closeButton()->accessibleName(), QStringLiteral("Close explanation"));

  // The request must have reached the server before the release, or there would be no held reply
  // to let go.
  ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));
  server->releaseHeld();
  ASSERT_TRUE(spinUntil([&] { return shows(SuggestionPopover::Shown::explanation); }));
  EXPECT_EQ(popover()->reasonLabel()->text(), kReason);
  // The reason is written by the model; as plain text, any markup in it is shown as typed and not
  // interpreted.
  EXPECT_EQ(popover()->reasonLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(popover()->quoteLabel()->text(), kQuote);
  EXPECT_TRUE(popover()->showOriginalButton()->isVisible());
  // "Show in original" leads with the document symbol, before its text.
  ControlButton* original = popover()->showOriginalButton();
  // The icon is square and centred in the height: in a button 28 high with a 16 icon it would
  // start 6 from the top.
  const int side = original->style().iconSize;
  EXPECT_LT(symbolMismatch(*original,
                           QRectF(original->style().textPadding, (original->height() - side) / 2, side, side),
                           QStringLiteral("doc.text"), primaryLabelColor(Appearance::light)),
            0.2);
  if (const QString shot = qEnvironmentVariable("VELMORA_EXPLANATION_SCREENSHOT"); !shot.isEmpty()) {
    settle();
    EXPECT_TRUE(canvas->grab().save(shot));
  }
  // The explanation is kept on the card itself, together with the block it quotes. That is why the
  // second opening below shows it with the request count still at 1.
  const Card card = store->workspace()->cards[1];
  EXPECT_EQ(card.reason, kReason);
  ASSERT_TRUE(card.evidence);
  EXPECT_EQ(card.evidence->blockID, labelBlock);
  // Written as it is: no undo step.
  EXPECT_TRUE(store->archive().history == undoBefore);

  // Escape, where the keyboard is, closes; opened again, the explanation
  // holds and nothing is asked.
  QWidget* keyboard = QApplication::focusWidget();
  ASSERT_NE(keyboard, nullptr);
  // Focus may sit on the popover or on something inside it, so Escape is sent to whichever widget
  // really has it.
  EXPECT_TRUE(keyboard == popover() || popover()->isAncestorOf(keyboard));
  QTest::keyClick(keyboard, Qt::Key_Escape);
  settle();
  EXPECT_EQ(popover(), nullptr);
  clickWhy();
  EXPECT_TRUE(shows(SuggestionPopover::Shown::explanation));
  EXPECT_EQ(explanationRequests(), 1);

  QTest::mouseClick(popover()->showOriginalButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(popover(), nullptr);
  EXPECT_EQ(store->archive().session.focused, boxes());
  ASSERT_TRUE(store->interface().editorReveal);
  EXPECT_EQ(store->interface().editorReveal->blockID, labelBlock);
}

TEST_F(SuggestionPopoverEndToEnd, AnEditWhileOpenAsksAgainAboutTheNewWriting) {
  open();
  server->queue(explanationReply(kReason, labelBlock, kQuote));
  clickWhy();
  ASSERT_TRUE(spinUntil([&] { return shows(SuggestionPopover::Shown::explanation); }));

  // The suggested writing changes: the explanation no longer holds, and the
  // popover asks about the writing as it is now.
  server->queue(ModelTestServer::Reply::held(explanationReply(kReason, labelBlock, kQuote)));
  Archive edited = store->archive();
  const Thought& thought = *edited.collection.thoughts.find(boxes().rawID);
  // The edited block is the first one, not the one quoted. The quote still stands word for word,
  // yet the explanation is dropped, since it was made from the writing as a whole.
  Block tape = *edited.collection.blocks.find(thought.blocks.front());
  tape.text = QStringLiteral("Tape is dear.");
  edited.collection.blocks.set(tape.id, tape);
  store->setArchive(edited);
  settle();
  EXPECT_TRUE(shows(SuggestionPopover::Shown::progress));
  ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));
  // The request body is JSON whose "input" is itself JSON in a string, so it is parsed a second
  // time.
  const QJsonObject input =
      QJsonDocument::fromJson(server->requests().back().json().value("input").toString().toUtf8()).object();
  EXPECT_EQ(input.value("passages").toArray().first().toObject().value("text").toString(),
            QStringLiteral("Tape is dear."));
  server->releaseHeld();
  ASSERT_TRUE(spinUntil([&] { return shows(SuggestionPopover::Shown::explanation); }));
  EXPECT_EQ(explanationRequests(), 2);
}

TEST_F(SuggestionPopoverEndToEnd, AFailureIsToldAndTryAgainAsksAgain) {
  open();
  // Differs from the writing in its first letter alone, a small "l" for a capital one, and that is
  // enough for the quote to be refused.
  server->queue(explanationReply(kReason, labelBlock, QStringLiteral("label every box by room")));
  clickWhy();
  ASSERT_TRUE(spinUntil([&] { return shows(SuggestionPopover::Shown::notice); }));
  EXPECT_EQ(popover()->noticeLabel()->text(),
            QStringLiteral("No explanation could be verified against the original writing."));
  EXPECT_TRUE(popover()->tryAgainButton()->isEnabled());
  // An explanation that fails its check leaves nothing on the card.
  EXPECT_FALSE(store->workspace()->cards[1].reason);

  server->queue(ModelTestServer::Reply::held(explanationReply(kReason, labelBlock, kQuote)));
  QTest::mouseClick(popover()->tryAgainButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(shows(SuggestionPopover::Shown::progress));
  // The request of "Try again" is not the popover's: closing leaves it running.
  QTest::keyClick(popover(), Qt::Key_Escape);
  settle();
  // The popover is already closed when the request is seen waiting at the server, so closing did
  // not cancel it.
  ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));
  server->releaseHeld();
  // With no popover open, the card is the one place left where the answer can be seen to arrive.
  ASSERT_TRUE(spinUntil([&] { return store->workspace()->cards[1].reason == kReason; }));
  EXPECT_EQ(explanationRequests(), 2);
}

// Opened from a card low on the canvas, the popover grows from its progress
// line to the failure and "Try again" and still stays inside the window,
// above the card's button once there is no room below it.
TEST_F(SuggestionPopoverEndToEnd, NearTheBottomOfTheCanvasItStaysInsideTheWindow) {
  open(false, 260);
  const std::optional<QRectF> why = canvas->cardButtonViewRect(boxes(), CardButton::why);
  ASSERT_TRUE(why);
  // Checks the test's own premise: on a canvas 700 high the button must end below 540, or the
  // popover could fit beneath it and nothing would be proved.
  ASSERT_GT(why->bottom(), canvas->height() - 160) << "the button is low in the window";
  server->queue(ModelTestServer::Reply::held(explanationReply(kReason, labelBlock, QStringLiteral("not quoted"))));
  clickWhy();
  ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));
  EXPECT_TRUE(shows(SuggestionPopover::Shown::progress));
  server->releaseHeld();
  ASSERT_TRUE(spinUntil([&] { return shows(SuggestionPopover::Shown::notice); }));
  settle();
  // Leaves a margin of 8 on each side: a canvas of 1200 by 700 gives x from 8 to 1191 and y from 8
  // to 691.
  const QRect inside = canvas->rect().adjusted(8, 8, -8, -8);
  EXPECT_TRUE(inside.contains(popover()->geometry()))
      << "popover at " << popover()->geometry().y() << "+" << popover()->height() << " in " << canvas->height();
  EXPECT_LE(popover()->geometry().bottom(), why->top()) << "above the button";
  // The button's own position is relative to its parent, so it is mapped to the canvas before the
  // two are compared.
  const QRect button(popover()->tryAgainButton()->mapTo(canvas.get(), QPoint(0, 0)),
                     popover()->tryAgainButton()->size());
  EXPECT_TRUE(inside.contains(button));
  server->queue(explanationReply(kReason, labelBlock, kQuote));
  QTest::mouseClick(popover()->tryAgainButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return store->workspace()->cards[1].reason == kReason; }));
  ASSERT_TRUE(spinUntil([&] { return shows(SuggestionPopover::Shown::explanation); }));
  settle();
  // The popover changes its content once more, from the notice to a reason and a quote, and has to
  // be placed inside the margin again.
  EXPECT_TRUE(inside.contains(popover()->geometry())) << "the explanation too";
}

TEST_F(SuggestionPopoverEndToEnd, ClosingWhileCheckingAbandonsTheRequest) {
  open();
  server->queue(ModelTestServer::Reply::held(explanationReply(kReason, labelBlock, kQuote)));
  clickWhy();
  // Closing earlier could stop the request before it was sent, which would be a different case
  // from giving up one under way.
  ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));
  QTest::mouseClick(popover()->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(popover(), nullptr);
  // The answer let go here is a good one, so if it were still used the reason would appear on the
  // card.
  server->releaseHeld();
  const QString key = SuggestionDetails::key(QStringLiteral("W"), boxes());
  // Waits until the request is no longer listed as loading. Checking the card sooner would pass
  // simply because the answer had not been handled.
  ASSERT_TRUE(spinUntil([&] { return !intelligence->suggestionDetails().loading().contains(key); }));
  settle();
  EXPECT_FALSE(store->workspace()->cards[1].reason);
  // Giving up is not a failure: none is recorded for this card.
  EXPECT_TRUE(intelligence->suggestionDetails().failures().isEmpty());
}

TEST_F(SuggestionPopoverEndToEnd, ReadOnlyAsksNothing) {
  open(true);
  ASSERT_TRUE(store->readOnly());
  clickWhy();
  // The notice is there straight after the click, with no wait for a server.
  EXPECT_TRUE(shows(SuggestionPopover::Shown::notice));
  EXPECT_EQ(popover()->noticeLabel()->text(), QStringLiteral("An explanation is not available in read-only mode."));
  EXPECT_FALSE(popover()->tryAgainButton()->isEnabled());
  // Gives a request that was merely queued the chance to go out before the count is read.
  settle();
  EXPECT_EQ(explanationRequests(), 0);
}

} // namespace
} // namespace velmora::testing
