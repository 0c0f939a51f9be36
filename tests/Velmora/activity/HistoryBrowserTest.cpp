// The history page on a real store, offscreen, driven as a user drives it:
// clicks, typing and keys on its widgets.
#include "ActivityTestSupport.h"
#include "tests/support/SymbolInk.h"

#include "Velmora/activity/HistoryBrowser.h"
#include "Velmora/activity/HistoryButton.h"
#include "Velmora/activity/HistoryDatePicker.h"
#include "Velmora/activity/HistoryDayColumn.h"
#include "Velmora/activity/HistoryEntryRow.h"
#include "Velmora/activity/HistoryFullDay.h"
#include "Velmora/activity/HistoryOverviewHeader.h"
#include "Velmora/activity/HistoryRail.h"
#include "Velmora/activity/HistoryRailLayout.h"
#include "Velmora/activity/HistoryStoreOperations.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/store/ActivityRecording.h"

#include "core/activity/DayCalendar.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

bool settleUntil(const std::function<bool()>& done) {
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  return done();
}

void settleBriefly() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class HistoryBrowserTest : public ::testing::Test {
protected:
  void open(int edits = 0) {
    AppStore& store = library.open(sampleArchive(library.clock.now()));
    recordActivity(store, ActivityTarget::thought("T1"), ActivityKind::opened);
    for (int i = 0; i < edits; ++i) {
      library.clock.advance(1);
      recordActivity(store, ActivityTarget::thought("T1"), ActivityKind::edited);
    }
    recordActivity(store, ActivityTarget::thought("T2"), ActivityKind::opened);
    store.neighbours().browsing().browseHistory(store);
    page = std::make_unique<HistoryBrowser>(store, session(), Appearance::light);
    page->resize(1100, 700);
    page->show();
    QApplication::setActiveWindow(page.get());
  }
  void waitForRail() {
    ASSERT_TRUE(settleUntil([&] { return page->body()->currentWidget() == page->rail(); }));
    ASSERT_TRUE(settleUntil([&] { return !session().loader().busy(); }));
  }
  ActivitySession& session() { return library.neighbours.history(); }
  AppStore& store() { return library.store(); }
  Timestamp today() { return session().today(); }
  HistoryEntryRow* entryFor(const QString& target) {
    for (HistoryEntryRow* row : page->findChildren<HistoryEntryRow*>())
      if (row->groupID().endsWith(target)) return row;
    return nullptr;
  }
  QString lineOf(QWidget* row, const char* name) {
    auto* label = row->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
  }

  ActivityStore library;
  std::unique_ptr<HistoryBrowser> page;
};

TEST_F(HistoryBrowserTest, AFirstVisitShowsLoadingThenTheRailWithTodaysEntries) {
  open();
  EXPECT_EQ(page->body()->currentWidget(), page->loadingPage());
  EXPECT_EQ(page->loadingPage()->accessibleName(), "Loading history");
  waitForRail();
  HistoryEntryRow* notes = entryFor("thought:T1");
  ASSERT_TRUE(notes);
  EXPECT_EQ(lineOf(notes, "entry-title"), "Notes");
  EXPECT_TRUE(notes->isEnabled());
  EXPECT_EQ(notes->objectName(), "history-entry-" + notes->groupID());
  // The rail makes only the columns near the viewport.
  EXPECT_LE(page->rail()->shownSlots().size(), 7u);
  EXPECT_FALSE(page->laterButton()->isEnabled()) << "the rail opens at its newest end";
}

TEST_F(HistoryBrowserTest, ANarrowWindowPutsTheDateControlsUnderTheSearch) {
  open();
  waitForRail();
  HistoryOverviewHeader* header = page->overviewHeader();
  QWidget* dates = page->findChild<QWidget*>("history-date-controls");
  ASSERT_TRUE(header && dates);
  const auto top = [](QWidget* widget) { return widget->mapTo(widget->window(), QPoint()).y(); };
  for (const int width : {1100, 620, header->oneRowWidth(), header->oneRowWidth() - 1, 1100}) {
    SCOPED_TRACE(width);
    page->resize(width, 700);
    settleBriefly();
    const bool narrow = width < header->oneRowWidth();
    EXPECT_EQ(header->twoRows(), narrow);
    if (narrow) {
      EXPECT_GE(top(dates), top(page->searchField()) + page->searchField()->height());
      EXPECT_GT(page->searchField()->width(), 360) << "the search field takes the row";
    } else {
      EXPECT_EQ(top(dates), top(page->searchField()));
      EXPECT_LE(page->searchField()->width(), 360);
      EXPECT_GE(page->searchField()->width(), 180);
    }
    // Every control stays whole inside the page.
    EXPECT_LE(dates->mapTo(page.get(), QPoint(dates->width(), 0)).x(), page->width());
  }
}

// The activity filter reads as its scope with the menu's chevron after the
// words, on the words' line, nothing under them; its menu chooses the scope.
TEST_F(HistoryBrowserTest, TheActivityFiltersChevronStandsAfterItsWords) {
  open();
  waitForRail();
  ControlButton* scope = page->scopeButton();
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->text(), "All activity");
  const QImage drawn = scope->grab().toImage();
  const auto inkedIn = [&](QRect box) {
    box &= drawn.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if (drawn.pixelColor(x, y).lightness() < 160) return true;
    return false;
  };
  const int wordsRight = scope->style().textPadding + scope->fontMetrics().horizontalAdvance(scope->text());
  const int lineBottom = drawn.height() / 2 + scope->fontMetrics().height() / 2;
  EXPECT_TRUE(inkedIn(QRect(QPoint(wordsRight + 2, 0), QPoint(drawn.width() - 1, lineBottom)))) << "the chevron";
  EXPECT_FALSE(inkedIn(QRect(QPoint(0, lineBottom + 1), QPoint(drawn.width() - 1, drawn.height() - 1))))
      << "nothing under the words";

  QAction* changes = nullptr;
  for (QAction* action : page->scopeMenu()->actions())
    if (action->text() == "Changes") changes = action;
  ASSERT_TRUE(changes);
  changes->trigger();
  ASSERT_TRUE(settleUntil([&] { return scope->text() == "Changes"; }));
  EXPECT_TRUE(changes->isChecked());
  EXPECT_EQ(scope->accessibleName(), "Activity filter");
}

// In a window too short for it below "Jump to date", the picker stays inside
// the window all the same.
TEST_F(HistoryBrowserTest, JumpToDateStaysInsideAShortWindow) {
  open();
  waitForRail();
  // A tall window, then one just taller than the picker: no room below the
  // button there.
  int height = 700;
  for (int round = 0; round < 2; ++round) {
    page->resize(900, height);
    QCoreApplication::processEvents();
    QTest::mouseClick(page->jumpButton(), Qt::LeftButton);
    ASSERT_TRUE(page->datePicker());
    EXPECT_FALSE(page->datePicker()->isWindow()) << "drawn in the window";
    const QRect window(QPoint(0, 0), page->window()->size());
    EXPECT_TRUE(window.adjusted(8, 8, -8, -8).contains(page->datePicker()->geometry()))
        << height << ": " << page->datePicker()->geometry().y() << "+" << page->datePicker()->height();
    height = page->datePicker()->height() + 24;
    QTest::keyClick(page->datePicker()->input()->field(), Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !page->datePicker(); }));
  }
}

// As a pop-over in the window: "Jump to date" closes it again, a press
// elsewhere closes it, and Escape closes it, the keyboard going back to
// where it was.
TEST_F(HistoryBrowserTest, JumpToDateClosesLikeAPopOver) {
  open();
  waitForRail();
  page->resize(900, 700);
  QCoreApplication::processEvents();
  QTest::mouseClick(page->jumpButton(), Qt::LeftButton);
  ASSERT_TRUE(page->datePicker());
  EXPECT_TRUE(page->datePicker()->input()->field()->hasFocus());
  QTest::mouseClick(page->jumpButton(), Qt::LeftButton);
  ASSERT_TRUE(settleUntil([&] { return !page->datePicker(); })) << "its button toggles it";

  QTest::mouseClick(page->jumpButton(), Qt::LeftButton);
  ASSERT_TRUE(page->datePicker());
  QTest::mouseClick(page->rail()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(settleUntil([&] { return !page->datePicker(); })) << "a press elsewhere";

  QTest::mouseClick(page->jumpButton(), Qt::LeftButton);
  ASSERT_TRUE(page->datePicker());
  QPointer<QWidget> field = page->datePicker()->input()->field();
  QTest::keyClick(field, Qt::Key_Escape);
  ASSERT_TRUE(settleUntil([&] { return !page->datePicker(); })) << "Escape";
  EXPECT_TRUE(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()))
      << "the keyboard stays on the page";
}

TEST_F(HistoryBrowserTest, TypingYesterdayIntoJumpToDateAndReturnScrollsThere) {
  open();
  waitForRail();
  QTest::mouseClick(page->jumpButton(), Qt::LeftButton);
  ASSERT_TRUE(page->datePicker());
  QLineEdit* field = page->datePicker()->input()->field();
  QTest::keyClicks(field, "yesterday");
  ASSERT_TRUE(page->datePicker()->goButton()->isVisible());
  QTest::keyClick(field, Qt::Key_Return);
  const Timestamp yesterday = *historyDayStep(session().calendar(), today(), -1);
  EXPECT_EQ(session().state().anchor, yesterday);
  EXPECT_EQ(session().state().scrollID, yesterday);
  ASSERT_TRUE(settleUntil([&] { return !page->datePicker(); }));
  const double expected = page->rail()->railLayout().offsetFor(yesterday, page->rail()->viewport()->width());
  EXPECT_EQ(page->rail()->horizontalScrollBar()->value(), int(expected));
}

// The date controls draw the catalogue's symbols: the calendar before
// "Jump to date" and before nothing else, the chevrons alone on the arrow
// buttons (no typed "‹" or "›", which a font may lack).
TEST_F(HistoryBrowserTest, TheDateControlsDrawTheirSymbols) {
  open();
  waitForRail();
  const int side = symbolSide(12);
  struct Case {
    HistoryButton* button;
    QString symbol;
    QString title;
  };
  const Case cases[] = {{page->jumpButton(), QStringLiteral("calendar"), QStringLiteral("Jump to date")},
                        {page->earlierButton(), QStringLiteral("chevron.left"), QString()},
                        {page->laterButton(), QStringLiteral("chevron.right"), QString()}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.symbol.toStdString() + " " + each.title.toStdString());
    HistoryButton& button = *each.button;
    button.resize(button.sizeHint().expandedTo(QSize(32, 32)));
    EXPECT_EQ(button.symbol(), each.symbol);
    EXPECT_EQ(button.text(), each.title);
    const double middle = button.height() / 2.0;
    const QRectF box = each.title.isEmpty() ? QRectF(button.width() / 2.0 - side / 2.0, middle - side / 2.0, side, side)
                                            : QRectF(11, middle - side / 2.0, side, side);
    const QColor ink = button.isEnabled() ? historyPrimaryText(Appearance::light) : QColor(0, 0, 0, 89);
    EXPECT_LT(testing::symbolMismatch(button, box, each.symbol, ink), 0.2);
    if (!each.title.isEmpty()) {
      EXPECT_GE(button.sizeHint().width(), button.fontMetrics().horizontalAdvance(each.title) + side + 6 + 20);
    }
  }

  // The day page's way back, drawn as "Jump to date" is.
  EXPECT_EQ(page->backToDaysButton()->symbol(), QStringLiteral("chevron.left"));
  EXPECT_EQ(page->backToDaysButton()->text(), QStringLiteral("Back to days"));

  // The go-to button of the date picker ends in the return key's symbol,
  // drawn, not typed.
  QTest::mouseClick(page->jumpButton(), Qt::LeftButton);
  ASSERT_TRUE(page->datePicker());
  QTest::keyClicks(page->datePicker()->input()->field(), "yesterday");
  HistoryButton& go = *page->datePicker()->goButton();
  ASSERT_TRUE(go.isVisible());
  EXPECT_FALSE(go.text().contains(QStringLiteral("⏎")));
  EXPECT_EQ(go.trailingSymbol(), QStringLiteral("return"));
  const int key = symbolSide(11);
  const QRectF box(go.width() - 11 - key, go.height() / 2.0 - key / 2.0, key, key);
  EXPECT_LT(testing::symbolMismatch(go, box, QStringLiteral("return"), historySecondaryText(Appearance::light)), 0.2);
}

// A day's footer ends in the drawn arrow at its trailing edge, in the
// title's colour, not a typed "→".
TEST_F(HistoryBrowserTest, ADaysFooterEndsInTheArrow) {
  open();
  waitForRail();
  HistoryButton* footer = nullptr;
  for (HistoryButton* button : page->findChildren<HistoryButton*>())
    if (button->objectName().startsWith(QStringLiteral("day-")) && button->isVisible()) footer = button;
  ASSERT_TRUE(footer);
  EXPECT_FALSE(footer->text().contains(QStringLiteral("→")));
  EXPECT_EQ(footer->trailingSymbol(), QStringLiteral("arrow.right"));
  const int side = symbolSide(12);
  const QRectF box(footer->width() - 11 - side, footer->height() / 2.0 - side / 2.0, side, side);
  EXPECT_LT(testing::symbolMismatch(*footer, box, QStringLiteral("arrow.right"), historyPrimaryText(Appearance::light)),
            0.2);
}

TEST_F(HistoryBrowserTest, AnInvalidTypedDateIsMarkedAndMovesNothing) {
  open();
  waitForRail();
  QTest::mouseClick(page->jumpButton(), Qt::LeftButton);
  ASSERT_TRUE(page->datePicker());
  QLineEdit* field = page->datePicker()->input()->field();
  QTest::keyClicks(field, "tomorrow");
  EXPECT_EQ(page->datePicker()->message()->text(), "Choose today or an earlier day.");
  const Timestamp anchor = session().state().anchor;
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(page->datePicker()->input()->invalid());
  EXPECT_EQ(session().state().anchor, anchor);
  QTest::keyClicks(field, "x");
  EXPECT_FALSE(page->datePicker()->input()->invalid());
}

TEST_F(HistoryBrowserTest, ATrashedEntrySaysSoAndOpensTheTrash) {
  open();
  waitForRail();
  Archive next = store().archive();
  Thought ideas = *next.collection.thoughts.find("T2");
  ideas.trashed = library.clock.now();
  next.collection.thoughts.set("T2", ideas);
  store().setArchive(next);
  settleBriefly();
  HistoryEntryRow* row = entryFor("thought:T2");
  ASSERT_TRUE(row);
  EXPECT_EQ(lineOf(row, "entry-status"), "In Trash · Open Trash to restore");
  const QString id = row->groupID();
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_TRUE(store().interface().showTrash);
  EXPECT_EQ(session().state().selection, id);
}

TEST_F(HistoryBrowserTest, WritingDeletedWhileShownBecomesADisabledPlaceholderWithoutAReload) {
  open();
  waitForRail();
  Archive next = store().archive();
  next.collection.thoughts.remove("T2");
  next.collection.blocks.remove("P2");
  store().setArchive(next);
  session().redactPresentation(store());
  EXPECT_TRUE(session().state().loaded) << "no reload";
  HistoryEntryRow* row = entryFor("thought:T2");
  ASSERT_TRUE(row);
  EXPECT_EQ(lineOf(row, "entry-title"), "Unavailable item");
  EXPECT_FALSE(row->isEnabled());
  EXPECT_EQ(row->toolTip(), "This item was permanently deleted");
  // The ledger the rows were read from still named the deleted writing: it
  // is let go, and the page counts as behind the library until read again.
  EXPECT_FALSE(session().source());
  EXPECT_TRUE(historyPending(store(), session()));
}

TEST_F(HistoryBrowserTest, AGroupOf120EventsPagesItsDetailsBy50AndBackReturnsToTheRail) {
  open(119);
  waitForRail();
  page->rail()->horizontalScrollBar()->setValue(page->rail()->horizontalScrollBar()->value() - 30);
  settleBriefly();
  const ActivitySnapshot before = session().snapshot();

  HistoryEntryRow* notes = entryFor("thought:T1");
  ASSERT_TRUE(notes);
  const QString id = notes->groupID();
  auto* footer = page->findChild<HistoryButton*>("day-" + HistoryDayColumn::dayNumber(today()));
  ASSERT_TRUE(footer);
  QTest::mouseClick(footer, Qt::LeftButton);
  ASSERT_EQ(page->body()->currentWidget(), page->fullDay());
  auto* toggle = page->fullDay()->findChild<QToolButton*>("details-" + id);
  ASSERT_TRUE(toggle);
  toggle->click();
  EXPECT_EQ(page->fullDay()->detailRowCount(id), 50);
  for (int expected : {100, 120}) {
    auto* more = page->fullDay()->findChild<HistoryButton*>("actions-" + id);
    ASSERT_TRUE(more) << expected;
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(page->fullDay()->detailRowCount(id), expected);
  }
  EXPECT_FALSE(page->fullDay()->findChild<HistoryButton*>("actions-" + id));

  QTest::mouseClick(page->backToDaysButton(), Qt::LeftButton);
  EXPECT_FALSE(session().state().day);
  EXPECT_EQ(page->body()->currentWidget(), page->rail());
  EXPECT_EQ(session().state().railOffset, before.railOffset);
  EXPECT_EQ(session().state().scrollID, before.scrollID);
  EXPECT_EQ(page->rail()->horizontalScrollBar()->value(), int(*before.railOffset));
}

TEST_F(HistoryBrowserTest, FindWithADayOpenReturnsToTheOverviewWithTheSearchFocusedAndBackReturnsToTheDay) {
  open();
  waitForRail();
  showHistoryDay(store(), session(), today());
  ASSERT_EQ(page->body()->currentWidget(), page->fullDay());
  store().neighbours().browsing().searchHistory(store());
  EXPECT_FALSE(session().state().day);
  EXPECT_TRUE(page->searchField()->field()->hasFocus());
  waitForRail();
  historyGoBack(store(), session());
  EXPECT_EQ(session().state().day, today());
}

// The search is the pages' shared filter field, as the window shows it (the
// magnifying glass at its left), and has the keyboard when the page comes
// with nothing selected: the keys sent to the window land in it, Down
// selects the newest entry, Return opens it; Escape clears a search.
TEST_F(HistoryBrowserTest, TheSearchIsThePagesFilterFieldAndHasTheKeysWithNothingSelected) {
  open();
  waitForRail();
  PageFilterField* search = page->searchField();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->height(), 32);
  EXPECT_EQ(search->field()->placeholderText(), QStringLiteral("Search history…"));
  EXPECT_EQ(search->field()->accessibleName(), QStringLiteral("Search history"));
  const int middle = search->height() / 2;
  QColor glass = primaryLabelColor(Appearance::light);
  glass.setAlphaF(0.5F);
  EXPECT_LT(symbolMismatch(*search, QRectF(10, middle - 7, 14, 14), QStringLiteral("magnifyingglass"), glass), 0.2);
  ASSERT_TRUE(settleUntil([&] { return search->field()->hasFocus(); })) << "no row selected: the search has the keys";

  QWindow* window = page->windowHandle();
  ASSERT_NE(window, nullptr);
  for (const char letter : std::string_view("zz")) QTest::keyClick(window, letter);
  EXPECT_EQ(session().state().query, QStringLiteral("zz"));
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_EQ(session().state().query, QString()) << "Escape clears the search";
  EXPECT_TRUE(search->field()->hasFocus());
  waitForRail();

  // The day's entries in order: Down from none selects the first, Up and
  // Down step, Return opens what is selected.
  const std::vector<const ActivityGroup*> entries = session().entries(today());
  ASSERT_EQ(entries.size(), 2u);
  const auto selected = [&] { return session().state().selection.value_or(QString()); };
  QTest::keyClick(window, Qt::Key_Down);
  EXPECT_EQ(selected(), entries[0]->id);
  QTest::keyClick(window, Qt::Key_Down);
  EXPECT_EQ(selected(), entries[1]->id);
  QTest::keyClick(window, Qt::Key_Up);
  EXPECT_EQ(selected(), entries[0]->id);
  QTest::keyClick(window, Qt::Key_Down);
  ASSERT_TRUE(selected().endsWith(QStringLiteral("thought:T2")));
  ASSERT_NE(store().archive().session.focused, ContentRef::thought("T2"));
  QTest::keyClick(window, Qt::Key_Return);
  settleBriefly();
  EXPECT_EQ(store().archive().session.focused, ContentRef::thought("T2")) << "Return opened the selected entry";
}

TEST_F(HistoryBrowserTest, ReturnOnTheRailOpensTheSelectionUnlessAButtonHasFocus) {
  open();
  waitForRail();
  page->rail()->setFocus();
  QTest::keyClick(page->rail(), Qt::Key_Down);
  ASSERT_TRUE(session().state().selection);
  auto* footer = page->findChild<HistoryButton*>("day-" + HistoryDayColumn::dayNumber(today()));
  ASSERT_TRUE(footer);
  footer->setFocus();
  QTest::keyClick(footer, Qt::Key_Return);
  EXPECT_EQ(session().state().day, today()) << "the focused footer took Return";
  EXPECT_EQ(store().archive().session.focused, ContentRef::thought("T1")) << "nothing else was opened";
}

// A new layout while a slot has the keyboard: hiding that slot moves the
// focus to the next one, past the view's right edge, and the rail scrolls
// there and fills itself again while the old slots are going. (It once went
// on through slots its refill had already let go.) Every slot it shows
// after is alive, its own and shown.
TEST(HistoryRailFocusTest, ANewLayoutWhileASlotHasTheKeyboard) {
  widgetApplication();
  QWidget window;
  window.resize(700, 300);
  auto* rail = new HistoryRail(&window);
  rail->setGeometry(0, 0, 700, 300);
  rail->makeSlot = [](const HistoryRailSlot&, double, QWidget* parent) {
    auto* slot = new QWidget(parent);
    auto* day = new QToolButton(slot);
    day->setFocusPolicy(Qt::StrongFocus);
    return slot;
  };
  const DayCalendar calendar{QTimeZone::utc()};
  std::vector<HistoryRailSlot> days;
  for (int d = 0; d < 12; ++d) days.push_back({calendar.startOf(QDate(2026, 6, 1).addDays(d)), std::nullopt});
  rail->setLayout(HistoryRailLayout(days));
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_GE(rail->shownSlots().size(), 2u);
  // The last slot in the view: the next one takes the keyboard, out of view.
  auto lastInView = std::prev(rail->shownSlots().end(), 2);
  lastInView->second->findChild<QToolButton*>()->setFocus();
  ASSERT_TRUE(lastInView->second->findChild<QToolButton*>()->hasFocus());

  rail->setLayout(HistoryRailLayout(days));
  for (const auto& [start, slot] : rail->shownSlots()) {
    EXPECT_EQ(slot->parentWidget(), rail->widget());
    EXPECT_TRUE(slot->isVisible());
  }
}

} // namespace
} // namespace velmora::testing
