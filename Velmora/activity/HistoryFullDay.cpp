/*
 * Shows one day's entries in a scroll area that is rebuilt from scratch by each present() call.
 * Clicks, folding, paging and keys change nothing here: they go out through the actions callbacks,
 * and a changed list appears when the owner calls present() again with a new model. items_ pairs
 * each group id with its widget in display order, which lets scrollToRow turn an id into a
 * position and scrollContentsBy turn a position back into an id. The restoring_ flag keeps the
 * scrolling caused by a rebuild from being reported as the user's.
 */
#include "Velmora/activity/HistoryFullDay.h"

#include "Velmora/activity/HistoryButton.h"
#include "Velmora/activity/HistoryEntryRow.h"
#include "Velmora/activity/HistoryEntryText.h"

#include "core/model/Collection.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel* dayText(const QString& text, int pixels, const QColor& colour, QWidget* parent) {
  return historyLabel(text, pixels, QFont::Normal, colour, parent, true);
}

} // namespace

HistoryFullDay::HistoryFullDay(Appearance appearance, QWidget* parent) : QScrollArea(parent), appearance_(appearance) {
  setObjectName(QStringLiteral("history-day-list"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(false);
}

int HistoryFullDay::detailRowCount(const QString& groupID) const {
  return detailRows_.value(groupID, 0);
}

void HistoryFullDay::present(const HistoryFullDayModel& model, const Collection& library) {
  // Read before the old list is taken out, since replacing the content can change the bar's value.
  const int keptScroll = verticalScrollBar()->value();
  // Swapping the widget and setting the bar both end in scrollContentsBy, which would otherwise
  // report a top row in the middle of the rebuild.
  restoring_ = true;
  // These pointers belong to the list about to be discarded, so they go before new ones are added.
  items_.clear();
  detailRows_.clear();
  auto* outer = new QWidget;
  outer->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(outer);
  // The top margin has to stay 0: item->y() is measured within list_ but used as a scroll offset
  // in outer, and the two agree only while list_ starts at the top.
  centre->setContentsMargins(24, 0, 24, 24);
  list_ = new QWidget(outer);
  list_->setMaximumWidth(880);
  centre->addWidget(list_, 1);
  auto* stack = new QVBoxLayout(list_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);

  if (model.groups.empty()) {
    QLabel* empty = dayText(model.emptyLabel, 14, historySecondaryText(appearance_), list_);
    empty->setObjectName(QStringLiteral("empty-label"));
    empty->setContentsMargins(0, 32, 0, 32);
    stack->addWidget(empty);
  }
  for (const ActivityGroup* group : model.groups) {
    auto* item = new QWidget(list_);
    item->setObjectName(QStringLiteral("history-item-") + group->id);
    auto* itemStack = new QVBoxLayout(item);
    itemStack->setContentsMargins(0, 0, 0, 16);
    itemStack->setSpacing(4);
    auto* row =
        new HistoryEntryRow(*group, library, false, model.selection == group->id, model.loaded, appearance_, item);
    // The id is copied into the handler, so a later click does not depend on the group the model
    // points to.
    connect(row, &QAbstractButton::clicked, this, [this, id = group->id] {
      if (actions.open) actions.open(id, std::nullopt);
    });
    itemStack->addWidget(row);
    if (group->target.exists(library)) {
      const bool open = model.expanded.contains(group->id);
      auto* toggle = new QToolButton(item);
      toggle->setObjectName(QStringLiteral("details-") + group->id);
      toggle->setText(QStringLiteral("Activity details"));
      toggle->setCheckable(true);
      toggle->setChecked(open);
      toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
      toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      toggle->setAutoRaise(true);
      // Connected after setChecked, so building an open section does not call setExpanded.
      // Toggling only reports the wish; the detail rows are made by a present() whose expanded set
      // holds this id.
      connect(toggle, &QToolButton::toggled, this, [this, id = group->id](bool on) {
        if (actions.setExpanded) actions.setExpanded(id, on);
      });
      auto* inset = new QVBoxLayout;
      inset->setContentsMargins(16, 0, 16, 0);
      inset->addWidget(toggle, 0, Qt::AlignLeft);
      if (open) {
        // A group without a limit of its own starts with 50 rows per list.
        const int limit = model.detailLimits.value(group->id, 50);
        inset->addWidget(details(*group, library, limit, item));
      }
      itemStack->addLayout(inset);
    }
    stack->addWidget(item);
    items_.emplace_back(group->id, item);
  }
  stack->addStretch(1);
  // The old list may hold the button whose click is being handled: it leaves
  // at once and goes when control is back in the event loop.
  if (QWidget* old = takeWidget()) {
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  setWidget(outer);
  outer->adjustSize();
  // The position is set once the new list is installed and sized, because the bar clamps values to
  // its current range. A requested row wins over the old offset.
  if (model.rowID)
    scrollToRow(model.rowID);
  else
    verticalScrollBar()->setValue(keptScroll);
  restoring_ = false;
}

// Builds the open section of one group: action lines first, then thought buttons. The limit
// applies to each list separately, so with a limit of 50 up to 100 rows can appear.
QWidget* HistoryFullDay::details(const ActivityGroup& group, const Collection& library, int limit, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("details-box-") + group.id);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 8, 0, 12);
  column->setSpacing(10);
  const QLocale locale;
  int rows = 0;

  const std::vector<const ActivityEvent*> kept = historyKeptEvents(group, library);
  const int shown = std::min<int>(limit, int(kept.size()));
  for (int i = 0; i < shown; ++i) {
    // Kept events run oldest first, so they are read from the back: with 120 kept and a limit of
    // 50, i = 0 takes index 119 and i = 49 takes index 70.
    const ActivityEvent& event = *kept[kept.size() - 1 - std::size_t(i)];
    auto* line = new QWidget(box);
    line->setObjectName(QStringLiteral("action-") + event.id);
    auto* parts = new QHBoxLayout(line);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(12);
    QLabel* time = dayText(locale.toString(event.time.toDateTime().toLocalTime().time(), QLocale::ShortFormat), 11,
                           historySecondaryText(appearance_), line);
    // A fixed width lines up the words of all actions, however long the time text is.
    time->setFixedWidth(60);
    parts->addWidget(time, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addWidget(dayText(historyActionLine(event, locale), 13, historyPrimaryText(appearance_), line));
    if (event.previousTitle)
      words->addWidget(dayText(QStringLiteral("Previously “%1”").arg(*event.previousTitle), 12,
                               historySecondaryText(appearance_), line));
    parts->addLayout(words, 1);
    if (event.taskID) {
      auto* task =
          new HistoryButton(QStringLiteral("Open task"), QStringLiteral("task-") + event.id, appearance_, line);
      // Unlike a click on the entry itself, which passes no task, this names the task to open
      // within the group.
      connect(task, &QAbstractButton::clicked, this, [this, id = group.id, taskID = *event.taskID] {
        if (actions.open) actions.open(id, taskID);
      });
      parts->addWidget(task, 0, Qt::AlignTop);
    }
    column->addWidget(line);
    ++rows;
  }
  // Both paging buttons send just the group id through showMore, so the receiver is not told which
  // list was asked for.
  const auto more = [&](const QString& title, const QString& focusID) {
    auto* button = new HistoryButton(title, focusID, appearance_, box);
    connect(button, &QAbstractButton::clicked, this, [this, id = group.id] {
      if (actions.showMore) actions.showMore(id);
    });
    column->addWidget(button, 0, Qt::AlignLeft);
  };
  if (limit < int(kept.size())) more(QStringLiteral("Show 50 more actions"), QStringLiteral("actions-") + group.id);

  const std::vector<QString> members = historyMemberIDs(group);
  if (!members.empty()) {
    int made = 0;
    for (const QString& id : members) {
      if (made >= limit) break;
      // Thoughts gone from the library are skipped without using up the limit: if 3 of the first
      // 50 ids are gone, the loop reads on past them.
      if (!library.thoughts.contains(id)) continue;
      auto* thought =
          new HistoryButton(historyThoughtTitle(library, id), QStringLiteral("member-") + id, appearance_, box);
      connect(thought, &QAbstractButton::clicked, this, [this, id] {
        if (actions.openThought) actions.openThought(id);
      });
      column->addWidget(thought, 0, Qt::AlignLeft);
      ++made;
      ++rows;
    }
    if (limit < int(members.size()))
      more(QStringLiteral("Show 50 more thoughts"), QStringLiteral("thoughts-") + group.id);
  }
  // Counts actions and thoughts together, without the paging buttons: 3 actions and 2 thoughts
  // give 5. Groups that are folded have no entry and read as 0.
  detailRows_.insert(group.id, rows);
  return box;
}

// An id that matches no item leaves the bar where it is.
void HistoryFullDay::scrollToRow(const std::optional<QString>& rowID) {
  for (const auto& [id, item] : items_)
    if (id == rowID) {
      verticalScrollBar()->setValue(item->y());
      return;
    }
}

// Reports the first entry whose bottom edge lies below the top of the view, so a partly visible
// one counts. With items at 0 to 100 and 104 to 204, an offset of 99 gives the first and 100 the
// second. When no item qualifies, as in an empty day, an unset id is reported.
void HistoryFullDay::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  if (restoring_ || !actions.topRowChanged) return;
  const int top = verticalScrollBar()->value();
  std::optional<QString> row;
  for (const auto& [id, item] : items_) {
    if (item->y() + item->height() > top) {
      row = id;
      break;
    }
  }
  actions.topRowChanged(row);
}

// The handled keys are accepted even when no callback is set. Up and Down would otherwise scroll
// the area in the base class instead of moving the selection.
void HistoryFullDay::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Up:
    if (actions.selectRow) actions.selectRow(-1);
    return event->accept();
  case Qt::Key_Down:
    if (actions.selectRow) actions.selectRow(1);
    return event->accept();
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (actions.openSelected) actions.openSelected();
    return event->accept();
  default: QScrollArea::keyPressEvent(event);
  }
}

} // namespace velmora
