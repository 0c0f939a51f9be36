/*
 * Builds the two kinds of slot in the rail: a column for one day, and a block standing for a span
 * of days. Both lay out their widgets once, in the constructor, from the values they are given. A
 * column stacks a heading, then either entry rows or an explanation of why there are none, then a
 * footer that opens the day. Clicks are passed to the caller's callbacks, which are copied into
 * the connections and may be empty.
 */
#include "Velmora/activity/HistoryDayColumn.h"

#include "Velmora/activity/HistoryButton.h"
#include "Velmora/activity/HistoryEntryRow.h"

#include "core/activity/TimelineGroupTexts.h"
#include "core/dates/DateFormats.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel* columnText(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent) {
  return historyLabel(text, pixels, weight, colour, parent, true);
}

// Uses the computer's local time zone, so the weekday, the footer's spoken date and the gap's span
// follow that zone.
QDate localDate(Timestamp day) {
  return day.toDateTime().toLocalTime().date();
}

} // namespace

// Drops the last character of the day's key part. The result ends the object names of columns,
// gaps and their buttons; a HistoryButton's object name is its focus id, so a change of form here
// changes those ids too.
QString HistoryDayColumn::dayNumber(Timestamp day) {
  QString part = timeline::dayKeyPart(day);
  part.chop(1);
  return part;
}

HistoryDayColumn::HistoryDayColumn(const HistoryColumnModel& model, const Collection& library,
                                   const HistoryColumnActions& actions, Appearance appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
  setObjectName(QStringLiteral("history-day-") + dayNumber(model.day));
  const QLocale locale;
  const QDate date = localDate(model.day);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* heading = new QWidget(this);
  auto* headingLines = new QVBoxLayout(heading);
  headingLines->setContentsMargins(16, 18, 16, 14);
  headingLines->setSpacing(5);
  headingLines->addWidget(columnText(model.today ? QStringLiteral("Today") : locale.dayName(date.dayOfWeek()), 15,
                                     QFont::DemiBold, historyPrimaryText(appearance), heading));
  headingLines->addWidget(
      columnText(mediumDateText(model.day, locale, {}), 12, QFont::Normal, historySecondaryText(appearance), heading));
  stack->addWidget(heading);

  const int count = int(model.groups.size());
  if (count > 0) {
    // limit caps the rows, while count keeps the full number for the footer.
    for (int i = 0; i < std::min(model.limit, count); ++i) {
      const ActivityGroup& group = *model.groups[std::size_t(i)];
      auto* row =
          new HistoryEntryRow(group, library, true, model.selection == group.id, model.loaded, appearance, this);
      row->setFixedHeight(80);
      // The callback and the id are captured by value, because the model and the actions are only
      // references that may be gone by the time of a click.
      connect(row, &QAbstractButton::clicked, this, [open = actions.open, id = group.id] {
        if (open) open(id);
      });
      // The inset is created without a parent; addLayout hands it to the column's layout, which
      // then owns it.
      auto* inset = new QHBoxLayout;
      inset->setContentsMargins(4, 0, 4, 0);
      inset->addWidget(row);
      stack->addLayout(inset);
    }
  } else {
    QLabel* empty = columnText(model.emptyLabel, 13, QFont::Normal, historySecondaryText(appearance), this);
    empty->setObjectName(QStringLiteral("empty-label"));
    empty->setContentsMargins(16, 12, 16, 0);
    stack->addWidget(empty);
    // The filter is tested before the first run: when a filter is on, the column offers the way
    // out of it rather than the introduction.
    if (model.filtered) {
      auto* all = new HistoryButton(QStringLiteral("Show all activity"), QStringLiteral("all-") + dayNumber(model.day),
                                    appearance, this);
      connect(all, &QAbstractButton::clicked, this, [showAll = actions.showAll] {
        if (showAll) showAll();
      });
      auto* inset = new QHBoxLayout;
      inset->setContentsMargins(6, 8, 6, 0);
      inset->addWidget(all);
      stack->addLayout(inset);
    } else if (model.firstRun) {
      QLabel* hint = columnText(QStringLiteral("Your opens and changes will appear here. History keeps the last year; "
                                               "recording controls are in Settings → Library."),
                                12, QFont::Normal, historySecondaryText(appearance), this);
      hint->setContentsMargins(16, 8, 16, 0);
      stack->addWidget(hint);
    }
  }
  // The stretch takes up the spare height, which keeps the footer at the bottom of the column
  // however few rows there are.
  stack->addStretch(1);

  // With a limit of 5 and 12 entries the column shows five rows and the footer reads "View all 12
  // entries", or "View all 12 matching entries" under a filter. With exactly 5 entries nothing is
  // held back and it reads "View day".
  const bool more = model.limit < count;
  // The space at the end belongs to the word, so the sentences below have correct spacing with it
  // or without it.
  const QString matching = model.filtered ? QStringLiteral("matching ") : QString();
  const QString footerText =
      more ? QStringLiteral("View all %1 %2entries").arg(count).arg(matching) : QStringLiteral("View day");
  auto* footer = new HistoryButton(footerText, QStringLiteral("day-") + dayNumber(model.day), appearance, this);
  footer->setTrailingSymbol(QStringLiteral("arrow.right"), 12, false);
  // The spoken name gives the date and the full count in both cases, since "View day" alone would
  // sound the same in each column.
  footer->setAccessibleName(QStringLiteral("%1: %2 %3entries. View day")
                                .arg(locale.toString(date, QLocale::LongFormat))
                                .arg(count)
                                .arg(matching));
  connect(footer, &QAbstractButton::clicked, this, [viewDay = actions.viewDay, day = model.day] {
    if (viewDay) viewDay(day);
  });
  auto* inset = new QHBoxLayout;
  inset->setContentsMargins(10, 10, 10, 10);
  inset->addWidget(footer);
  stack->addLayout(inset);
}

void HistoryDayColumn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 14, 14);
  // Only the rounded shape is filled, so the parent shows through at the corners; the child
  // widgets are drawn on top.
  painter.fillPath(path, paletteColor(PaletteColor::inset, appearance_));
}

HistoryGapView::HistoryGapView(Timestamp start, Timestamp end, const QString& emptyLabel, std::function<void()> choose,
                               Appearance appearance, QWidget* parent)
    : QWidget(parent) {
  // A gap is named by its first day alone, so a gap that keeps its start keeps its name when its
  // end moves.
  setObjectName(QStringLiteral("history-gap-") + HistoryDayColumn::dayNumber(start));
  const QLocale locale;
  // The year is written once, after the end date: 3 to 9 March 2026 gives "Mar 3 – Mar 9, 2026" in
  // English.
  const QString span = locale.toString(localDate(start), QStringLiteral("MMM d")) + QStringLiteral(" – ") +
                       locale.toString(localDate(end), QStringLiteral("MMM d, yyyy"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(16, 16, 16, 16);
  stack->setSpacing(12);
  stack->addWidget(columnText(span, 13, QFont::Medium, historyPrimaryText(appearance), this));
  stack->addWidget(columnText(emptyLabel, 12, QFont::Normal, historySecondaryText(appearance), this));
  auto* button = new HistoryButton(QStringLiteral("Choose a day"),
                                   QStringLiteral("gap-") + HistoryDayColumn::dayNumber(start), appearance, this);
  connect(button, &QAbstractButton::clicked, this, [choose = std::move(choose)] {
    if (choose) choose();
  });
  // Left alignment keeps the button at its hinted width instead of stretching it across the block.
  stack->addWidget(button, 0, Qt::AlignLeft);
  stack->addStretch(1);
}

} // namespace velmora
