// The content picker and the connections popover offscreen, driven by keys
// and scrolling as a user would: choosing a result adds its card and closes
// once, leaving the workspace disables the rows with its sentence, rows grow
// 80 at a time, and the popover's heights, messages and Return.
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/support/QuietNeighbours.h"
#include "tests/support/SymbolInk.h"

#include "Velmora/canvas/views/CanvasPopovers.h"
#include "Velmora/canvas/views/ConnectionRowButton.h"
#include "Velmora/canvas/views/ConnectionsPopover.h"
#include "Velmora/canvas/views/ContentPicker.h"
#include "Velmora/canvas/views/ContentPickerRow.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/PaletteInput.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/SymbolView.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/StoreNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Answers yes inside the confirm call itself, so code that waits for the answer goes on at once
// and a test has no dialog to drive.
class AnsweringRemoval final : public RemovalAlertPresenter {
public:
  void confirm(const RemovalAlert&, std::function<void(bool)> answered) override { answered(true); }
};

// Types text as key presses, one character at a time.
void typeText(QWidget* widget, const QString& text) {
  // The key code is 0 and the letter travels as the event's text. sendEvent delivers each press
  // before it returns, so the whole text is in the field when the loop ends, though the search it
  // starts may still be running.
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
  }
}

// Sends the key code without text and without a release. Delivery is synchronous, so whatever the
// handler does directly can be checked on the next line.
void pressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// 200 thoughts "Note 0" … "Note 199" (the later, the more recently opened),
// plus "Plan" and "Other"; workspace "W" shows Plan's card on the canvas,
// "V" is another saved workspace.
class PickerTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    Archive stored;
    Collection& c = stored.collection;
    // Opened stamps run from 1000 to 1199 while Plan has 10 and Other 5, so every note is more
    // recent than both and "Note 199" leads.
    for (int i = 0; i < 200; ++i) thought(c, QStringLiteral("Note %1").arg(i), 1000 + i);
    plan = thought(c, QStringLiteral("Plan"), 10);
    other = thought(c, QStringLiteral("Other"), 5);
    Card card{plan};
    card.kept = true;
    // Both workspaces hold the same kept card for Plan, so moving the session from W to V changes
    // which workspace is current and not what it contains.
    for (const char* id : {"W", "V"}) {
      Workspace workspace = Workspace::make(id, "Workspace", plan, {card}, time.clock);
      workspace.saved = true;
      c.workspaces.set(workspace.id, workspace);
    }
    stored.session = AppSession{plan, QStringLiteral("W"), true};
    {
      // The writer has a block of its own so that it is destroyed before the store opens the same
      // folder through the separate disk member.
      LibraryDisk writer;
      ASSERT_TRUE(writer.write(stored, folder.filePath("collection.sqlite")).has_value());
    }
    // The store starts from what is read back from the folder, not from the archive in memory. Its
    // clock and delays are the test's manual ones.
    store = AppStore::create(StoreEnvironment{disk, preferences, time.clock, time.delays, neighbours},
                             LibraryOpening::read(folder.path(), disk, time.clock));
  }

  // Both views were handed the store by reference, so they must go before it.
  void TearDown() override {
    picker.reset();
    popover.reset();
    store.reset();
  }

  // The thought gets one block whose text is its title, so the same words find it both as a
  // thought and as a passage. The opened value also serves as the stamp it is added with.
  ContentRef thought(Collection& c, const QString& title, double opened) {
    Block block = newEmptyParagraph();
    block.text = title;
    const ContentRef ref = addThought(c, title, {block}, Timestamp{opened});
    // The record is copied, changed and set back under its ID. The lookup needs no check because
    // addThought has just added it.
    Thought record = *c.thoughts.find(ref.rawID);
    record.titleIsUserChosen = true;
    record.opened = Timestamp{opened};
    c.thoughts.set(record.id, record);
    return ref;
  }

  // Without an argument the picker adds cards to the workspace; with one it connects writing to
  // that thought. It gets no callback for going back. The returned reference lasts until the next
  // makePicker call or TearDown.
  ContentPicker& makePicker(std::optional<ContentRef> connecting = std::nullopt) {
    picker = std::make_unique<ContentPicker>(
        *store, catalog, prompts, connecting, [this] { ++dismissed; }, nullptr, Appearance::light);
    // The size is fixed because titles wrap to the width and the scroll range depends on the
    // height.
    picker->resize(340, 520);
    picker->show();
    return *picker;
  }

  // Needs a picker already made. Results arrive asynchronously, so tests hand this to spinUntil
  // before they read the rows.
  bool loaded() const { return !picker->loading(); }

  // Reads the store's current workspace and returns a copy of the card, or nothing when the
  // reference has none there. A workspace must be open.
  std::optional<Card> cardOf(const ContentRef& ref) const {
    const std::optional<Workspace> workspace = store->workspace();
    for (const Card& card : workspace->cards)
      if (card.ref == ref) return card;
    return std::nullopt;
  }

  // Members are built in this order, and several initialisers use earlier ones: preferences needs
  // folder, opening needs navigation, and prompts needs alerts and opening. Keep that order when
  // adding or moving a member.
  testing::ManualTime time;
  QTemporaryDir folder;
  Preferences preferences{folder.filePath("preferences.ini")};
  LibraryDisk disk;
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<AppStore> store;
  ContentCatalogIndex catalog;
  AnsweringRemoval alerts;
  NavigationHistory navigation;
  OpeningContext opening{navigation, {}};
  ConnectionPrompts prompts{alerts, opening};
  std::unique_ptr<ContentPicker> picker;
  std::unique_ptr<ConnectionsPopover> popover;
  // Counts the close callbacks of the picker and the popover alike. The callback leaves the view
  // alive, so a test can go on sending it keys after it has closed.
  int dismissed = 0;
  ContentRef plan, other;
};

TEST_F(PickerTest, TypingDownAndReturnAddsTheCardAndClosesOnce) {
  ContentPicker& shown = makePicker();
  ASSERT_TRUE(testing::spinUntil([&] { return loaded(); }));
  // Of the 202 titles only "Other" contains these letters, so a single row is expected once the
  // search ends.
  typeText(shown.searchField(), QStringLiteral("oth"));
  // The rows of the empty query never show for the new one: until its own
  // results arrive the list is empty and says it is finding.
  if (shown.rows().empty()) {
    EXPECT_EQ(shown.emptyLabel()->text(), QStringLiteral("Finding your writing…"));
  }
  // Holds at either moment: the results are still empty, or they already belong to the new query.
  // A note here would be left over from the empty query.
  for (const ContentCandidate& entry : shown.results()) EXPECT_EQ(entry.ref, other);
  ASSERT_TRUE(testing::spinUntil([&] { return loaded(); }));
  ASSERT_EQ(shown.rows().size(), 1u);
  EXPECT_EQ(shown.rows()[0]->action(), QStringLiteral("Add"));

  // The arrow goes to the search field, which moves the selection in the list while the typing
  // stays where it is.
  pressKey(shown.searchField(), Qt::Key_Down);
  EXPECT_EQ(shown.selection().id, other.id());
  pressKey(shown.searchField(), Qt::Key_Return);
  // No events are run between Return and this check, so the card must be in the store by the time
  // the key press has been handled.
  ASSERT_TRUE(cardOf(other));
  EXPECT_TRUE(cardOf(other)->kept);
  EXPECT_EQ(store->interface().selectedCard, other);
  EXPECT_EQ(dismissed, 1);
  // The picker still exists after asking to be closed, and these two keys would each be a reason
  // to ask again. The count has to stay at 1.
  pressKey(shown.searchField(), Qt::Key_Escape);
  pressKey(shown.searchField(), Qt::Key_Return);
  EXPECT_EQ(dismissed, 1);
}

// Each row shows its symbol, its title on up to two lines, "In " and the
// source for a passage, and its action; it is as high as that, is named
// after its result, and a click chooses it.
TEST_F(PickerTest, RowsShowWhatTheyChooseAndAreAsHighAsTheirText) {
  Archive next = store->archive();
  const ContentRef wordy = thought(next.collection,
                                   QStringLiteral("A title long enough to need a second line in the picker, and then "
                                                  "so many more words that even two lines cannot hold all of them"),
                                   5000);
  // The store is changed by taking a copy of its archive, editing the copy and setting it back
  // whole.
  store->setArchive(next);
  ContentPicker& shown = makePicker();
  // The row of `ref` once `query` has been looked for.
  const auto rowOf = [&](const QString& query, const ContentRef& ref) -> ContentPickerRow* {
    // setText replaces the whole query in one change, so a call does not depend on what the call
    // before it left in the field.
    shown.searchField()->setText(query);
    // A lambda that returns a pointer cannot use the ASSERT macros, so a search that does not
    // finish gives null, as a missing row does, and the caller asserts on that.
    if (!testing::spinUntil([&] { return loaded(); })) return nullptr;
    testing::deliverQueued();
    for (ContentPickerRow* row : shown.rows())
      if (row->candidate().ref == ref) return row;
    return nullptr;
  };
  ContentPickerRow* planRow = rowOf(QStringLiteral("plan"), plan);
  ASSERT_TRUE(planRow);
  // Plan's card is already in W, so its row says where it is in place of offering to add it.
  EXPECT_EQ(planRow->action(), QStringLiteral("In workspace"));
  ContentPickerRow* longRow = rowOf(QStringLiteral("title long"), wordy);
  ASSERT_TRUE(longRow);
  // Kept as a number, because the next query changes the list and this row is not used after it.
  const int longHeight = longRow->height();
  ASSERT_EQ(longRow->titleLines().size(), 2);
  // U+2026 is the ellipsis: the title needs more than two lines, so the second one is cut and
  // marked.
  EXPECT_TRUE(longRow->titleLines().back().endsWith(QChar(0x2026)));
  ContentPickerRow* otherRow = rowOf(QStringLiteral("other"), other);
  ASSERT_TRUE(otherRow);
  // The name is a fixed prefix, "t:" for a thought and the thought's ID; a passage has "b:" in the
  // same place.
  EXPECT_EQ(otherRow->objectName(), QStringLiteral("content-picker-result-t:") + other.rawID);
  EXPECT_EQ(otherRow->action(), QStringLiteral("Add"));
  EXPECT_EQ(otherRow->titleLines(), QStringList{QStringLiteral("Other")});
  EXPECT_TRUE(otherRow->sourceLine().isEmpty());
  EXPECT_GT(longHeight, otherRow->height());
  // The list must give a row exactly the height it asks for at its width, with nothing cut off and
  // no spare room.
  EXPECT_EQ(otherRow->height(), otherRow->heightForWidth(otherRow->width()));
  EXPECT_EQ(otherRow->accessibleName(), QStringLiteral("Other, Add"));

  const int otherHeight = otherRow->height();

  // Passages name the thought they are in.
  shown.kindSegments()->setSelection(1);
  // The query is still "other", which is also the text of that thought's one block, so the switch
  // to passages has something to find.
  ASSERT_TRUE(testing::spinUntil([&] { return loaded() && !shown.rows().empty(); }));
  testing::deliverQueued();
  ContentPickerRow* passage = shown.rows().front();
  EXPECT_TRUE(passage->candidate().ref.isBlock());
  EXPECT_TRUE(passage->objectName().startsWith(QStringLiteral("content-picker-result-b:")));
  EXPECT_TRUE(passage->sourceLine().startsWith(QStringLiteral("In ")));
  // The heights are compared only when both rows have a single title line. The difference can then
  // come from nothing but the source line.
  if (passage->titleLines().size() == 1) {
    EXPECT_GT(passage->height(), otherHeight);
  }
  EXPECT_TRUE(passage->accessibleName().contains(QStringLiteral(", In ")));

  // Back to thoughts: a click on a row adds its card and closes.
  shown.kindSegments()->setSelection(0);
  // The row is looked up again, since the list has shown passages in the meantime.
  ContentPickerRow* again = rowOf(QStringLiteral("other"), other);
  ASSERT_TRUE(again);
  // click() runs the button's handlers before it returns, so the card and the close are checked
  // without waiting.
  again->click();
  ASSERT_TRUE(cardOf(other));
  EXPECT_EQ(dismissed, 1);
}

TEST_F(PickerTest, LeavingTheWorkspaceShowsWhyAndDisablesTheRows) {
  ContentPicker& shown = makePicker();
  ASSERT_TRUE(testing::spinUntil([&] { return loaded(); }));
  EXPECT_TRUE(shown.issueLabel()->isHidden());

  Archive next = store->archive();
  // Only the session's workspace changes. V shows the same card as W, so the rows can be disabled
  // for no other reason than that the picker was opened in W.
  next.session.workspaceID = QStringLiteral("V");
  store->setArchive(next);
  testing::deliverQueued();
  // The change may set off a new search, so the rows are read once nothing is loading.
  ASSERT_TRUE(testing::spinUntil([&] { return loaded(); }));
  EXPECT_FALSE(shown.issueLabel()->isHidden());
  EXPECT_EQ(shown.issueLabel()->text(),
            QStringLiteral("You’ve left this workspace. Close this picker and open it where you want to work."));
  for (ContentPickerRow* row : shown.rows()) EXPECT_FALSE(row->isEnabled());
  // Return is held back along with the rows: in W it chooses the selected result and closes, here
  // the close count stays at 0.
  pressKey(shown.searchField(), Qt::Key_Return);
  EXPECT_EQ(dismissed, 0);

  // Taken afresh from the store, so that anything it changed since the last copy is kept.
  next = store->archive();
  next.session.workspaceID = QStringLiteral("W");
  store->setArchive(next);
  testing::deliverQueued();
  ASSERT_TRUE(testing::spinUntil([&] { return loaded(); }));
  EXPECT_TRUE(shown.issueLabel()->isHidden());
  // The loop below would pass on an empty list, so rows are required first.
  ASSERT_FALSE(shown.rows().empty());
  for (ContentPickerRow* row : shown.rows()) EXPECT_TRUE(row->isEnabled());
}

TEST_F(PickerTest, TwoHundredResultsShowEightyThenOneSixtyThenAll) {
  ContentPicker& shown = makePicker();
  typeText(shown.searchField(), QStringLiteral("note"));
  ASSERT_TRUE(testing::spinUntil([&] { return loaded(); }));
  // All 200 matches are held as results from the start; only the number of row widgets grows with
  // scrolling.
  ASSERT_EQ(shown.results().size(), 200u);
  EXPECT_EQ(shown.rows().size(), 80u);
  QScrollBar* bar = shown.resultsView()->verticalScrollBar();
  const auto scrollToEnd = [&] {
    // Queued events run first so that the bar's maximum covers the rows added last. With the old
    // maximum the bar could already stand at its end, and setting the same value would signal
    // nothing.
    testing::deliverQueued();
    bar->setValue(bar->maximum());
  };
  scrollToEnd();
  // 80 and 80 make 160. One more step would make 240, but there are 200 results, so the next count
  // stops there.
  EXPECT_EQ(shown.rows().size(), 160u);
  scrollToEnd();
  EXPECT_EQ(shown.rows().size(), 200u);
  // Newest first: "Note 199" heads the list.
  EXPECT_EQ(shown.rows()[0]->candidate().title, QStringLiteral("Note 199"));
}

TEST_F(PickerTest, ConnectModeLeavesOutTheSourceAndWhatIsConnected) {
  Archive next = store->archive();
  // The link is made before the picker opens, so Other is already connected when the first search
  // runs.
  connect(next.collection, plan, other);
  store->setArchive(next);
  ContentPicker& shown = makePicker(plan);
  // "o" is in "Other" and in every "Note", so the query alone would let Other through. Its absence
  // comes from the connection.
  typeText(shown.searchField(), QStringLiteral("o"));
  ASSERT_TRUE(testing::spinUntil([&] { return loaded(); }));
  for (const ContentCandidate& entry : shown.results()) {
    EXPECT_NE(entry.ref, plan);
    EXPECT_NE(entry.ref, other);
  }
  EXPECT_EQ(shown.rows()[0]->action(), QStringLiteral("Connect"));
}

// Opened low in the window, the connections stand above their control,
// inside the window; "+ Connect" turns them into the taller "Connect
// writing" page, which is measured and placed again and shows whole.
TEST_F(PickerTest, ConnectingFromLowInTheWindowShowsThePickerWhole) {
  QWidget window;
  window.resize(900, 600);
  // The control spans 540 to 570 in a window 600 high, which leaves 30 below it, too little for
  // the panel. It has to open upwards.
  auto* anchor = new QWidget(&window);
  anchor->setGeometry(300, 540, 120, 30);
  window.show();
  testing::deliverQueued();
  // Declared after the window and so destroyed before it, while the control it was opened from
  // still exists.
  CanvasPopovers popovers(*store, opening, std::make_unique<AnsweringRemoval>());
  popovers.showConnections(anchor, Appearance::light);
  QWidget* panel = popovers.shown();
  ASSERT_TRUE(panel);
  // The window less a margin of 8 on each side. The panel's geometry is compared with it directly,
  // in the window's own coordinates.
  const QRect area = window.rect().adjusted(8, 8, -8, -8);
  EXPECT_TRUE(area.contains(panel->geometry()));
  EXPECT_LT(panel->geometry().bottom(), anchor->geometry().top()) << "above its control";

  ControlButton* connecting = nullptr;
  // The button is found by its tooltip among the panel's children.
  for (ControlButton* button : panel->findChildren<ControlButton*>())
    if (button->toolTip() == QStringLiteral("Connect another thought or block")) connecting = button;
  ASSERT_TRUE(connecting);
  connecting->click();
  testing::deliverQueued();
  // The picker is looked for in the same panel: the click changes its page and does not open a
  // second popover.
  auto* connectWriting = panel->findChild<ContentPicker*>();
  ASSERT_TRUE(connectWriting);
  ASSERT_TRUE(connectWriting->isVisible());
  EXPECT_TRUE(area.contains(panel->geometry()));
  // Lying inside the window would not be enough, since a panel that cuts its page short would pass
  // that check too.
  EXPECT_GE(panel->height(), connectWriting->sizeHint().height()) << "the picker is not cut off";
}

TEST_F(PickerTest, PopoverHeightsMessagesAndReturnOpensTheFirstRow) {
  // The values with rows fit 60 a row, held between 96 and 240: one row gives 60, raised to 96;
  // two give 120; four give 240; nine give 540, lowered to 240. An empty list has its own height
  // of 100, room for its message.
  EXPECT_EQ(connectionListHeight(0), 100);
  EXPECT_EQ(connectionListHeight(1), 96);
  EXPECT_EQ(connectionListHeight(2), 120);
  EXPECT_EQ(connectionListHeight(4), 240);
  EXPECT_EQ(connectionListHeight(9), 240);

  popover = std::make_unique<ConnectionsPopover>(
      *store, catalog, prompts, plan, [this] { ++dismissed; }, Appearance::light);
  popover->show();
  EXPECT_EQ(popover->list()->height(), 100);
  EXPECT_TRUE(popover->filterField()->isHidden());
  EXPECT_EQ(popover->message()->text(),
            QStringLiteral("No connections yet. Connect writing to start building a relationship."));

  // The popover is already open and is not built again; it has to follow the store's change by
  // itself.
  Archive next = store->archive();
  connect(next.collection, plan, other);
  store->setArchive(next);
  testing::deliverQueued();
  EXPECT_EQ(popover->list()->height(), 96);
  ASSERT_EQ(popover->shownRows().size(), 1u);
  // The only row is selected without any key press, which is what lets Return open it further
  // down.
  EXPECT_EQ(popover->selection().id, other.id());

  typeText(popover->filterField()->field(), QStringLiteral("zzz"));
  EXPECT_EQ(popover->message()->text(), QStringLiteral("No matching connections."));
  // The height follows the number of connections and not the number of matches. By matches it
  // would be the empty list's 100, and the popover would jump while the user types.
  EXPECT_EQ(popover->list()->height(), 96);
  EXPECT_FALSE(popover->selection().id);
  // With text in the filter, Escape clears it and brings the row back. It does not close the
  // popover: the count below is 1 only after Return.
  pressKey(popover->filterField()->field(), Qt::Key_Escape);
  EXPECT_EQ(popover->selection().id, other.id());

  // Return on the selected row closes the popover and focuses Other, while the session stays in W.
  pressKey(popover->filterField()->field(), Qt::Key_Return);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(store->archive().session.focused, other);
  EXPECT_EQ(store->archive().session.workspaceID, QStringLiteral("W"));
}

// The search row: the glass, then the field, 9 inside a faintly tinted box
// with rounded corners.
TEST_F(PickerTest, TheSearchRowIsAGlassAndTheFieldOnATintedRoundedBox) {
  ContentPicker& shown = makePicker();
  QWidget* row = shown.searchField()->parentWidget();
  ASSERT_NE(row, &shown) << "the field sits in its own row";
  // The field's 22 with the padding of 9 above and below make a row 40 high.
  EXPECT_EQ(row->height(), 22 + 2 * 9);
  EXPECT_EQ(shown.searchField()->geometry().top(), 9);
  // QRect::right() is the last pixel inside the rectangle, one less than left plus width, hence
  // the extra 1.
  EXPECT_EQ(row->width() - shown.searchField()->geometry().right() - 1, 9);

  QImage drawn(row->size(), QImage::Format_ARGB32_Premultiplied);
  // The picture starts clear and is rendered without the window background, so the alpha read
  // below comes from what the row and its children paint.
  drawn.fill(Qt::transparent);
  row->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  // Inside the box, the field's empty end too, a faint tint of the text
  // colour; its corners are round.
  for (const int x : {row->width() - 4, shown.searchField()->geometry().right() - 4})
    EXPECT_NEAR(drawn.pixelColor(x, row->height() / 2).alphaF(), 0.035, 0.01) << x;
  // The first pixel lies outside the rounded corner and keeps the clear fill; a square box would
  // tint it.
  EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
  // The glass: ink left of the field, between the padding and the gap.
  int glassInk = 0;
  // The tint is about 9 of 255 in alpha, far below the 60 asked for here, so the box itself adds
  // nothing to the count.
  for (int x = 9; x < shown.searchField()->geometry().left() - 4; ++x)
    for (int y = 9; y < row->height() - 9; ++y) glassInk += drawn.pixelColor(x, y).alpha() > 60 ? 1 : 0;
  EXPECT_GT(glassInk, 12);
}

// A thought's row draws the document symbol, a passage's the quote, as the
// editor's pickers draw them.
TEST_F(PickerTest, RowsDrawTheDocumentAndQuoteSymbols) {
  // The share of inked pixels two pictures do not have in common.
  const auto difference = [](const QImage& a, const QImage& b) {
    // Gives 0 for the same shape and 1 for shapes with no pixel in common. If 100 pixels are inked
    // in either picture and 15 in just one, the result is 0.15. Two blank pictures count as 1, so
    // a symbol that is not drawn at all fails.
    int either = 0, one = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const bool inA = a.pixelColor(x, y).alpha() > 8, inB = b.pixelColor(x, y).alpha() > 8;
        either += inA || inB ? 1 : 0;
        one += inA != inB ? 1 : 0;
      }
    return either == 0 ? 1.0 : double(one) / either;
  };
  for (const auto& [ref, symbol] : {std::pair{ContentRef::thought(QStringLiteral("T")), "doc.text"},
                                    std::pair{ContentRef::block(QStringLiteral("B")), "text.quote"}}) {
    ContentPickerRow row(ContentCandidate{ref, QStringLiteral("Plan"), std::nullopt, QString()}, QStringLiteral("Add"),
                         Appearance::light);
    // No layout holds this row, so it is given the height it asks for at a width of 300.
    row.resize(300, row.heightForWidth(300));
    const QRect inner = row.rect().adjusted(9, 9, -9, -9);
    // The symbol's place: inside the padding of 9, a square of 18 at the leading edge, centred on
    // the row's height.
    const QRect frame(inner.left(), inner.center().y() - 9, 18, 18);
    QImage drawn(row.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    row.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage expected(row.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    // The expected symbol is 16 wide, set 1 inside the 18 square. Its colour matters little, since
    // the comparison looks only at which pixels carry ink.
    paintSymbol(painter, QString::fromLatin1(symbol), QRectF(inner.left() + 1, inner.center().y() - 8, 16, 16),
                QColor(0, 0, 0, 77));
    painter.end();
    // Both pictures are cut to the symbol's square, which keeps the title out of the comparison.
    EXPECT_LT(difference(drawn.copy(frame), expected.copy(frame)), 0.2) << symbol;
  }
}

TEST_F(PickerTest, HeaderButtonsShowTheirSymbolsNotTypedMarks) {
  int wentBack = 0;
  // Built here and not by makePicker, which passes no callback for going back.
  picker = std::make_unique<ContentPicker>(
      *store, catalog, prompts, plan, [this] { ++dismissed; }, [&] { ++wentBack; }, Appearance::light);
  popover = std::make_unique<ConnectionsPopover>(
      *store, catalog, prompts, plan, [this] { ++dismissed; }, Appearance::light);
  // The buttons have no text to be found by, so their accessible names are used.
  const auto buttonNamed = [](QWidget& within, const QString& name) -> ControlButton* {
    for (ControlButton* button : within.findChildren<ControlButton*>())
      if (button->accessibleName() == name) return button;
    return nullptr;
  };
  const std::vector<std::tuple<QWidget*, QString, QSize>> expected = {
      {picker.get(), QStringLiteral("Back to connections"), QSize(28, 28)},
      {picker.get(), QStringLiteral("Close picker"), QSize(28, 28)},
      {popover.get(), QStringLiteral("Close connections"), QSize(32, 32)},
  };
  for (const auto& [within, name, size] : expected) {
    ControlButton* button = buttonNamed(*within, name);
    ASSERT_TRUE(button) << name.toStdString();
    EXPECT_TRUE(button->text().isEmpty()) << name.toStdString();
    EXPECT_FALSE(button->icon().isNull()) << name.toStdString();
    EXPECT_EQ(button->toolTip(), name);
    EXPECT_EQ(button->size(), size) << name.toStdString();
  }
  // The order matters: going back makes the picker inactive, and the close button is pressed only
  // after that.
  buttonNamed(*picker, QStringLiteral("Back to connections"))->click();
  buttonNamed(*picker, QStringLiteral("Close picker"))->click();
  EXPECT_EQ(wentBack, 1);
  EXPECT_EQ(dismissed, 0) << "an inactive picker closes nothing after going back";
}

// A row fits the 340-point panel whatever its title: the symbol of what it
// opens, the title on at most two lines from the leading edge with "In …"
// and "Linked in writing" under it in smaller secondary type, and the
// scissors or the magnifier at the trailing edge, in view; the list scrolls
// only up and down. Every button carries the catalogue's symbol, none a
// typed mark.
TEST_F(PickerTest, ConnectionRowsFitThePanelWithTheirSymbolsAtTheEdges) {
  Archive next = store->archive();
  Collection& c = next.collection;
  const QString longTitle = QStringLiteral(
      "A very long title about morning maps, paper notes and the slow mornings that make them, kept whole");
  const ContentRef long_ = thought(c, longTitle, 20);
  connect(c, plan, long_);
  // Thoughts made by the fixture have a single block, so the first one is the whole body of Other.
  const QString passageID = c.thoughts.find(other.rawID)->blocks.front();
  const ContentRef passage = ContentRef::block(passageID);
  // Built by hand and not with connect, because this link comes from the writing itself. That
  // gives its row the "Linked in writing" line and the magnifier where an ordinary connection has
  // the scissors.
  Connection written{plan, passage, false, std::vector<QString>{QStringLiteral("R1")}};
  c.connections.set(written.id(), written);
  store->setArchive(next);
  popover = std::make_unique<ConnectionsPopover>(
      *store, catalog, prompts, plan, [this] { ++dismissed; }, Appearance::light);
  popover->show();
  // Laying out can post further events, so several turns are run before any geometry is read.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_EQ(popover->shownRows().size(), 2u);

  QScrollArea* list = popover->list();
  EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << "two rows fit the list: no scroll bar";
  const int viewport = list->viewport()->width();
  EXPECT_LE(list->widget()->width(), viewport);

  ControlButton* connectButton = popover->connectButton();
  EXPECT_EQ(connectButton->text(), QStringLiteral("Connect"));
  EXPECT_EQ(connectButton->icon().name(), QStringLiteral("plus"));
  EXPECT_EQ(connectButton->height(), 32);

  struct Expected {
    ContentRef ref;
    QString icon;
    QString action;
    QStringList details;
  };
  const Expected expected[] = {
      {long_, QStringLiteral("doc.text"), QStringLiteral("scissors"), {}},
      {passage,
       QStringLiteral("text.quote"),
       QStringLiteral("text.magnifyingglass"),
       {QStringLiteral("In Other"), QStringLiteral("Linked in writing")}},
  };
  for (const Expected& each : expected) {
    SCOPED_TRACE(each.icon.toStdString());
    const auto found =
        std::ranges::find_if(popover->shownRows(), [&](const ContentCandidate& row) { return row.ref == each.ref; });
    ASSERT_NE(found, popover->shownRows().end());
    // The order of the rows is not assumed. The index found here serves for the open buttons and
    // the action buttons too, as the three lists run in parallel.
    const size_t at = static_cast<size_t>(found - popover->shownRows().begin());
    ConnectionRowButton* open = popover->openButtons()[at];
    ControlButton* action = popover->connectionButtons()[at];
    QWidget* row = open->parentWidget();
    EXPECT_LE(row->width(), viewport);

    auto* icon = row->findChild<SymbolView*>();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name(), each.icon);
    // With its left at 4 and a width of 18 the symbol's last pixel is 21, so the title must begin
    // at 21 + 1 + 10 = 32.
    EXPECT_EQ(icon->geometry().left(), 4);
    EXPECT_EQ(icon->width(), 18);
    const double side = icon->side();
    EXPECT_LT(testing::symbolMismatch(
                  *icon, QRectF(icon->width() / 2.0 - side / 2, icon->height() / 2.0 - side / 2, side, side), each.icon,
                  secondaryLabelColor(Appearance::light)),
              0.2);

    // The title from the leading edge, right after the symbol.
    EXPECT_EQ(open->geometry().left(), icon->geometry().right() + 1 + 10);
    EXPECT_EQ(open->titleFont().pixelSize(), 12);
    EXPECT_EQ(open->detailFont().pixelSize(), 11);
    EXPECT_LE(open->titleLines().size(), 2);
    EXPECT_EQ(open->detailLines(), each.details);

    // The action at the trailing edge, whole and in view.
    EXPECT_TRUE(action->text().isEmpty());
    EXPECT_EQ(action->icon().name(), each.action);
    EXPECT_EQ(action->size(), QSize(32, 32));
    // The row's last pixel is its width less 1, so the button ends exactly at the edge and nothing
    // of it is clipped.
    EXPECT_EQ(action->geometry().right(), row->width() - 1);
    EXPECT_GT(action->geometry().left(), open->geometry().right());
  }
  const auto longRow = std::ranges::find_if(popover->shownRows(), [&](const auto& row) { return row.ref == long_; });
  const QStringList lines = popover->openButtons()[size_t(longRow - popover->shownRows().begin())]->titleLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.back().endsWith(QStringLiteral("…")));
  // Only the last line is shortened; the first must still be the beginning of the title, word for
  // word.
  EXPECT_TRUE(longTitle.startsWith(lines.front()));

  // Takes in every button of the popover, those of the rows and those around the list.
  for (QAbstractButton* button : popover->findChildren<QAbstractButton*>())
    for (const QString& mark : {QStringLiteral("✂"), QStringLiteral("🔍"), QStringLiteral("+ ")})
      EXPECT_FALSE(button->text().contains(mark)) << button->text().toStdString();
}

// The list's message starts 28 below the list's top, whole, in a new
// popover and after the list held rows and was filtered to none.
TEST_F(PickerTest, TheListsMessageStandsItsInsetBelowTheListsTop) {
  popover = std::make_unique<ConnectionsPopover>(
      *store, catalog, prompts, plan, [this] { ++dismissed; }, Appearance::light);
  popover->show();
  testing::deliverQueued();
  // Measures from the top of the label's contents to the top of the viewport, the part of the list
  // in view, so any scrolling or shift of the message would show.
  const auto textTop = [&] {
    QLabel* message = popover->message();
    return message->mapTo(popover->list()->viewport(), message->contentsRect().topLeft()).y();
  };
  // A wrapped label needs a height that depends on its width; anything less would cut off its last
  // line.
  const auto whole = [&] {
    QLabel* message = popover->message();
    return message->contentsRect().height() >= message->heightForWidth(message->width());
  };
  ASSERT_TRUE(popover->message()->isVisible());
  EXPECT_EQ(textTop(), 28);
  EXPECT_TRUE(whole());

  Archive next = store->archive();
  connect(next.collection, plan, other);
  store->setArchive(next);
  testing::deliverQueued();
  EXPECT_FALSE(popover->message()->isVisible());
  // None of the queries matches Other. The first replaces a row with the message, the others
  // change the filter while the message is already there, and its place must not drift in either
  // case.
  for (const char* query : {"zzz", "zz", "zzz"}) {
    popover->filterField()->field()->setText(QString::fromLatin1(query));
    testing::deliverQueued();
    // Carries out any layout still pending, so that the positions read below are final.
    popover->layout()->activate();
    ASSERT_TRUE(popover->message()->isVisible()) << query;
    EXPECT_EQ(popover->message()->text(), QStringLiteral("No matching connections."));
    EXPECT_EQ(textTop(), 28) << query;
    EXPECT_TRUE(whole()) << query;
  }
}

} // namespace
} // namespace velmora
