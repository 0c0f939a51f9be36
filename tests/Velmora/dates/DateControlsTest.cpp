// The month calendar and the date controls as widgets: rows and heights,
// the locale's first weekday, choosing across months, the allowed range,
// the keyboard on day cells, autofocus once, and the disabled primary
// button drawn without its fill.
#include "tests/support/SymbolInk.h"

#include "Velmora/dates/DateCalendarView.h"
#include "Velmora/dates/DateControlLook.h"
#include "Velmora/dates/DatePickerButton.h"
#include "Velmora/dates/DatePickerField.h"
#include "Velmora/dates/DatePickerInput.h"
#include "core/dates/WallTime.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Fixed locale and zone, so no expectation depends on the machine's settings: weeks begin on
// Sunday and month names are English.
const QLocale kUSLocale(QLocale::English, QLocale::UnitedStates);
const DateCalendar kCalendarUtc{QStringLiteral("UTC"), kUSLocale};

// The result of make is dereferenced unchecked, so pass only dates and hours that exist. The
// default is noon; the allowed-range test passes hour 0 to get a day's start.
Timestamp utcDay(int year, int month, int day, int hour = 12) {
  return *WallTime::make(year, month, day, hour, 0, kCalendarUtc);
}

// Delivers the press straight to the widget and returns once it is handled, so the widget needs
// neither focus nor an active window. No release follows: whatever a test expects must happen on
// the press.
void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
}

// A calendar view with a fixed clock that records what it reports. The view's clock and both
// callbacks hold this fixture's address, so it must stay where it was built; a copy would still
// read and write the first one. `now` stands before `view` so that it is set before the view can
// ask for the time.
struct CalendarFixture {
  Timestamp now = utcDay(2026, 3, 12);
  DateCalendarView view{[this] { return now; }};
  std::vector<Timestamp> chosen;
  std::vector<Timestamp> browsed;
  CalendarFixture() {
    view.resize(288, 244);
    view.onSelect = [this](Timestamp d) { chosen.push_back(d); };
    view.onBrowse = [this](Timestamp d) { browsed.push_back(d); };
  }
  // Finds the button showing a day in the month now on view, or null when the grid does not hold
  // that day. The grid's cell index is also the button's index. The lookup uses kCalendarUtc, so
  // the view must be configured with the same calendar, and a button found before the month
  // changes must be looked up again afterwards.
  DatePickerButton* cell(Timestamp day) {
    const std::optional<int> index = view.grid().cellOf(day, kCalendarUtc);
    return index ? view.dayButtons()[static_cast<std::size_t>(*index)] : nullptr;
  }
};

TEST(DateCalendarViewTest, RowsFollowTheMonthAndHeadsTheLocale) {
  struct Case {
    const char* name;
    Timestamp month;
    QLocale locale;
    int rows;
    int height;
    const char* firstHead;
  };
  // February 2026 begins on a Sunday and has 28 days, which fill exactly 4 rows. August begins on
  // a Saturday: 6 leading cells and 31 days make 37, so 6 rows. March begins on a Sunday, which is
  // the last column when Monday comes first, so again 6 + 31 = 37. The heights are 52 plus 32 a
  // row: 180 for 4 rows, 244 for 6.
  const Case cases[] = {
      {"February 2026 from a Sunday", utcDay(2026, 2, 10), kUSLocale, 4, 180, "Su"},
      {"August 2026 from a Saturday", utcDay(2026, 8, 10), kUSLocale, 6, 244, "Su"},
      {"March 2026, Monday first", utcDay(2026, 3, 10), QLocale(QLocale::English, QLocale::UnitedKingdom), 6, 244,
       "Mo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalendarFixture f;
    f.view.configure({QStringLiteral("UTC"), c.locale}, c.month, std::nullopt, true);
    EXPECT_EQ(f.view.weekCount(), c.rows);
    EXPECT_EQ(f.view.sizeHint().height(), c.height);
    EXPECT_EQ(f.view.weekdayLabels().front()->text(), c.firstHead);
    int shown = 0;
    // isHidden is asked rather than isVisible because the view itself is not shown, so isVisible
    // would be false for every button. Buttons beyond the month's rows must be hidden explicitly:
    // 28 remain for February, 42 for August.
    for (DatePickerButton* day : f.view.dayButtons()) shown += day->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 7 * c.rows);
  }
}

TEST(DateCalendarViewTest, ChoosingADayOfTheNextMonthShowsThatMonth) {
  CalendarFixture f;
  f.view.configure(kCalendarUtc, utcDay(2026, 3, 12), utcDay(2026, 3, 12), true);
  EXPECT_EQ(f.view.monthLabel()->text(), "March 2026");
  // March's grid runs from 1 March to 4 April, so 2 April is in its last row, at index 32, and can
  // be clicked without turning the month.
  DatePickerButton* april = f.cell(utcDay(2026, 4, 2));
  ASSERT_NE(april, nullptr);
  EXPECT_TRUE(april->outsideMonth());
  april->click();
  ASSERT_EQ(f.chosen.size(), 1u);
  EXPECT_TRUE(WallTime::sameDay(f.chosen.front(), utcDay(2026, 4, 2), kCalendarUtc));
  EXPECT_EQ(f.view.monthLabel()->text(), "April 2026");
  // Looked up afresh: April's grid begins on 29 March, which puts 2 April at index 4.
  EXPECT_TRUE(f.cell(utcDay(2026, 4, 2))->chosen());
}

TEST(DateCalendarViewTest, ArrowsMoveTheKeyboardDayAndReturnChooses) {
  CalendarFixture f;
  f.view.configure(kCalendarUtc, utcDay(2026, 3, 12), utcDay(2026, 3, 12), true);
  struct Step {
    int key;
    Timestamp expected;
  };
  // Each step starts where the one before it ended, so the order matters. Left and Right move one
  // day, Up and Down seven. The last Down goes from 26 March to 2 April and is the only step that
  // leaves the month.
  const Step steps[] = {{Qt::Key_Right, utcDay(2026, 3, 13)}, {Qt::Key_Down, utcDay(2026, 3, 20)},
                        {Qt::Key_Left, utcDay(2026, 3, 19)},  {Qt::Key_Up, utcDay(2026, 3, 12)},
                        {Qt::Key_Down, utcDay(2026, 3, 19)},  {Qt::Key_Down, utcDay(2026, 3, 26)},
                        {Qt::Key_Down, utcDay(2026, 4, 2)}};
  for (const Step& s : steps) {
    // Asked for again at each step, because the keyboard entry moves to another button with the
    // focused day.
    DatePickerButton* entry = f.view.keyboardDay();
    ASSERT_NE(entry, nullptr);
    sendKey(entry, s.key);
    ASSERT_TRUE(f.view.focused().has_value());
    EXPECT_TRUE(WallTime::sameDay(*f.view.focused(), s.expected, kCalendarUtc));
  }
  EXPECT_EQ(f.view.monthLabel()->text(), "April 2026") << "moving past the month shows the next";
  // Only the step that turned the month is reported as browsing. Moves within March are not, and
  // the single choice counted after Return shows that no move chooses a day.
  EXPECT_EQ(f.browsed.size(), 1u);
  sendKey(f.view.keyboardDay(), Qt::Key_Return);
  ASSERT_EQ(f.chosen.size(), 1u);
  EXPECT_TRUE(WallTime::sameDay(f.chosen.front(), utcDay(2026, 4, 2), kCalendarUtc));
}

TEST(DateCalendarViewTest, ARangeEndingTodayStopsTheFuture) {
  CalendarFixture f;
  // Both ends are midnights, and the last day still counts whole: 12 March stays enabled although
  // the clock says noon, and 13 March is the first day refused.
  f.view.setAllowedDates(AllowedDates{utcDay(2025, 3, 12, 0), utcDay(2026, 3, 12, 0)});
  f.view.configure(kCalendarUtc, f.now, std::nullopt, true);
  // All of April lies past the range, so there is no month to go on to; the range reaches back a
  // year, so the previous month stays open.
  EXPECT_FALSE(f.view.nextButton()->isEnabled());
  EXPECT_TRUE(f.view.previousButton()->isEnabled());
  EXPECT_TRUE(f.cell(utcDay(2026, 3, 12))->isEnabled());
  EXPECT_FALSE(f.cell(utcDay(2026, 3, 13))->isEnabled());
  // With no day chosen, the keyboard enters at today.
  DatePickerButton* today = f.view.keyboardDay();
  ASSERT_EQ(today, f.cell(utcDay(2026, 3, 12)));
  EXPECT_TRUE(today->today());
  sendKey(today, Qt::Key_Right);
  EXPECT_TRUE(WallTime::sameDay(*f.view.focused(), f.now, kCalendarUtc)) << "Right on today does nothing";
  // Called directly, past the disabled button, to show that the view itself refuses a month
  // outside the range.
  f.view.nextMonth();
  EXPECT_EQ(f.view.monthLabel()->text(), "March 2026");
  // click() does nothing on a disabled button, so the day's disabled state is what keeps the
  // choice from being reported.
  f.cell(utcDay(2026, 3, 20))->click();
  EXPECT_TRUE(f.chosen.empty());
}

TEST(DateCalendarViewTest, ADisabledCalendarIgnoresEverything) {
  CalendarFixture f;
  f.view.configure(kCalendarUtc, f.now, std::nullopt, false);
  for (DatePickerButton* day : f.view.dayButtons()) EXPECT_FALSE(day->isEnabled());
  EXPECT_FALSE(f.view.nextButton()->isEnabled());
  // These calls go round the disabled buttons, so choose and shiftMonth must each check for
  // themselves that the calendar is enabled.
  f.view.choose(10);
  f.view.shiftMonth(1);
  EXPECT_TRUE(f.chosen.empty());
  EXPECT_TRUE(f.browsed.empty());
}

TEST(DatePickerButtonTest, DayKeysMoveModifiersPassReturnClicks) {
  DatePickerButton day(QStringLiteral("5"), QString(), DatePickerButton::Style::day);
  std::vector<int> moves;
  // The button only reports a signed number of days; moving the focused day is left to whoever
  // sets this callback.
  day.move = [&](int days) { moves.push_back(days); };
  int clicks = 0;
  QObject::connect(&day, &QAbstractButton::clicked, &day, [&] { ++clicks; });
  for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up}) sendKey(&day, key);
  EXPECT_EQ(moves, (std::vector<int>{-1, 1, 7, -7}));
  // With a modifier the arrow is not a day move, so the count stays at the four plain arrows.
  sendKey(&day, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(moves.size(), 4u);
  sendKey(&day, Qt::Key_Return);
  sendKey(&day, Qt::Key_Enter);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(day.focusPolicy(), Qt::NoFocus) << "only the keyboard entry is a Tab stop";
  // One day at a time is the entry, so Tab passes through the calendar in one stop instead of one
  // for each day.
  day.setKeyboardEntry(true);
  EXPECT_EQ(day.focusPolicy(), Qt::StrongFocus);
}

TEST(DatePickerButtonTest, ADisabledPrimaryButtonHasNoFill) {
  DatePickerButton button(QStringLiteral("Apply"), QString(), DatePickerButton::Style::primary);
  button.resize(106, 32);
  // Left of the title: the fill over the light background, or the
  // background itself.
  const auto grey = [&] { return qGray(button.grab().toImage().pixel(8, 16)); };
  EXPECT_TRUE(button.filled());
  // grab() paints the button without showing it. The limits of 170 and 210 on the 0 to 255 grey
  // scale lie well apart, so a faint fill would fail the second check.
  const int enabled = grey();
  button.setEnabled(false);
  EXPECT_FALSE(button.filled());
  const int disabled = grey();
  EXPECT_LT(enabled, 170) << "the enabled primary button is filled dark";
  EXPECT_GT(disabled, 210) << "the disabled one is not";
}

// Any symbol of the catalogue: alone and centred on an untitled button,
// just before the title on a titled one (the pair centred); a button
// without one draws nothing where a symbol would stand.
TEST(DatePickerButtonTest, ItDrawsTheSymbolItIsGivenWhereItsStyleSays) {
  using Style = DatePickerButton::Style;
  // The symbol's side for 13-point text, which is 16.
  const int side = symbolSide(13);
  // The expected box is a function because it depends on the button's final size and font, known
  // only once the button is made and resized.
  struct Case {
    QString title;
    QString symbol;
    Style style;
    // Where the drawn symbol is expected, from the button and its title.
    std::function<QRectF(const DatePickerButton&)> box;
    QString drawn;
  };
  // For a button of 120 by 30 the box is 16 square at (52, 7). Dividing by 2.0 keeps half pixels
  // when a size is odd.
  const auto centred = [side](const DatePickerButton& b) {
    return QRectF(b.width() / 2.0 - side / 2.0, b.height() / 2.0 - side / 2.0, side, side);
  };
  // The symbol, a gap of 6 and the title are centred as one. With a title 30 wide on a button of
  // 120, the content is 52 wide, so the symbol starts at 34 and the title at 56.
  const auto leading = [side](const DatePickerButton& b) {
    const double content = side + 6 + b.fontMetrics().horizontalAdvance(b.text());
    return QRectF((b.width() - content) / 2, b.height() / 2.0 - side / 2.0, side, side);
  };
  const Case cases[] = {
      {QString(), QStringLiteral("chevron.left"), Style::plain, centred, QStringLiteral("chevron.left")},
      {QString(), QStringLiteral("chevron.right"), Style::plain, centred, QStringLiteral("chevron.right")},
      {QStringLiteral("Edit"), QStringLiteral("pencil"), Style::plain, leading, QStringLiteral("pencil")},
      {QStringLiteral("Copy link"), QStringLiteral("doc.on.doc"), Style::plain, leading, QStringLiteral("doc.on.doc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn.toStdString() + " " + c.title.toStdString());
    DatePickerButton button(c.title, c.symbol, c.style);
    button.resize(std::max(120, button.sizeHint().width()), 30);
    EXPECT_LT(testing::symbolMismatch(button, c.box(button), c.drawn, DateControlLook::label(Appearance::light)), 0.25);
    // The hint must leave 24 beyond the title, and also the symbol's side and the gap when the
    // button has both a symbol and a title.
    EXPECT_GE(button.sizeHint().width(), button.fontMetrics().horizontalAdvance(c.title) + 24 +
                                             (c.symbol.isEmpty() || c.title.isEmpty() ? 0 : side + 6));
  }
  // Without a symbol, nothing stands before the title.
  DatePickerButton plain(QStringLiteral("Edit"), QString(), Style::plain);
  plain.resize(120, 30);
  const double width = plain.fontMetrics().horizontalAdvance(plain.text());
  // Without a symbol the title is centred alone, so this box is measured back from the title's own
  // start: for a title 30 wide on 120, the title starts at 45 and the box at 23.
  const QRectF before((plain.width() - width) / 2 - 6 - side, plain.height() / 2.0 - side / 2.0, side, side);
  // The near-total mismatch also shows that the comparison can tell a blank area from a drawn
  // symbol, which gives the low limits above their meaning.
  EXPECT_GT(testing::symbolMismatch(plain, before, QStringLiteral("pencil"), DateControlLook::label(Appearance::light)),
            0.9);
}

// The typed date's field shows the calendar at its start and its text after
// it (the link pop-up's destination the link); a field without a symbol
// starts its text near its edge.
TEST(DatePickerInputTest, TheSymbolStandsBeforeTheText) {
  for (const QString& symbol : {QStringLiteral("calendar"), QStringLiteral("link"), QString()}) {
    SCOPED_TRACE(symbol.toStdString());
    DatePickerInput input(QStringLiteral("Type a date\u2026"), symbol);
    input.resize(200, 34);
    input.show();
    QApplication::processEvents();
    EXPECT_EQ(input.symbol(), symbol);
    // The symbol starts at 10 and is 16 wide, and a gap of 8 puts the text at 34. Without a symbol
    // the text takes the symbol's place at 10.
    EXPECT_EQ(input.field()->geometry().left(), symbol.isEmpty() ? 10 : 34);
    if (symbol.isEmpty()) continue;
    const QRectF box(10, input.height() / 2.0 - 8, 16, 16);
    EXPECT_LT(testing::symbolMismatch(input, box, symbol, DateControlLook::secondaryLabel(Appearance::light)), 0.2);
  }
}

TEST(DatePickerInputTest, AutofocusHappensOnce) {
  QWidget window;
  window.resize(300, 100);
  auto* other = new QLineEdit(&window);
  other->setGeometry(0, 50, 100, 30);
  auto* input = new DatePickerInput(QStringLiteral("Type a date\u2026"), QStringLiteral("calendar"), &window);
  input->setGeometry(0, 0, 200, 32);
  input->setAutofocus(true);
  window.show();
  // hasFocus is true only in the active window, so the window is activated and the events handled
  // before the focus is checked.
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  EXPECT_TRUE(input->focusedOnAppearance());
  EXPECT_TRUE(input->field()->hasFocus());
  // The other field takes the focus before the input is hidden, so hiding moves no focus and only
  // the second show could take it away.
  other->setFocus();
  input->hide();
  input->show();
  QApplication::processEvents();
  EXPECT_TRUE(other->hasFocus()) << "a second appearance does not take the keyboard";
}

TEST(DatePickerFieldTest, ItFollowsItsDescriptionButNeverOverTextBeingComposed) {
  QWidget window;
  window.resize(300, 100);
  int cleared = 0;
  int submitted = 0;
  std::vector<bool> focus;
  QString written;
  DatePickerField::Description description;
  description.text = QStringLiteral("tomorrow");
  description.placeholder = QStringLiteral("Type a date\u2026");
  description.label = QStringLiteral("Task date");
  description.symbol = QStringLiteral("calendar");
  description.clear = [&] { ++cleared; };
  description.submit = [&] { ++submitted; };
  description.focusChanged = [&](bool on) { focus.push_back(on); };
  auto* field = new DatePickerField(description, &window);
  field->setGeometry(0, 0, 200, 32);
  // Set on the field rather than in the description, unlike the other callbacks.
  field->edited = [&](const QString& text) { written = text; };
  window.show();
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();

  EXPECT_EQ(field->field()->text(), QStringLiteral("tomorrow"));
  EXPECT_EQ(field->field()->accessibleName(), QStringLiteral("Task date"));
  // A clear action without showsClear: hidden, yet its room is kept.
  EXPECT_FALSE(field->input()->clearButton()->isVisibleTo(field));
  // QRect::right() is one less than the true edge, hence the + 1. The text ends at 168 of 200,
  // leaving 32 for the clear button even while it is hidden, so the text does not shift when it
  // appears.
  EXPECT_EQ(field->field()->geometry().right() + 1, 200 - 32);
  description.showsClear = true;
  field->configure(description);
  EXPECT_TRUE(field->input()->clearButton()->isVisibleTo(field));
  field->input()->clearButton()->click();
  EXPECT_EQ(cleared, 1);

  field->field()->setFocus();
  QApplication::processEvents();
  // Exactly one report: building and showing the field must not have announced any focus change
  // before this one.
  EXPECT_EQ(focus, std::vector<bool>{true});
  // While an input method composes, a new description leaves the text and
  // Return submits nothing.
  QInputMethodEvent composing(QStringLiteral("\u3042"), {});
  // The composed character is preedit text, which QLineEdit draws but leaves out of text().
  // Replacing the text now would disturb the composition.
  QApplication::sendEvent(field->field(), &composing);
  description.text = QStringLiteral("next week");
  field->configure(description);
  EXPECT_NE(field->field()->text(), QStringLiteral("next week"));
  sendKey(field->field(), Qt::Key_Return);
  EXPECT_EQ(submitted, 0);
  // An empty preedit with a commit string ends the composition and inserts the character, after
  // which the same Return submits.
  QInputMethodEvent committed(QString(), {});
  committed.setCommitString(QStringLiteral("\u3042"));
  QApplication::sendEvent(field->field(), &committed);
  sendKey(field->field(), Qt::Key_Return);
  EXPECT_EQ(submitted, 1);
  // Only the end is compared, which leaves open what text stands before the committed character.
  EXPECT_TRUE(written.endsWith(QStringLiteral("\u3042")));

  // Disabled: the clear button does nothing.
  description.enabled = false;
  field->configure(description);
  // Calls the action directly, past the button, so the field itself has to refuse; the count stays
  // at the one earlier click.
  field->input()->clearDate();
  EXPECT_EQ(cleared, 1);
}

} // namespace
} // namespace velmora
