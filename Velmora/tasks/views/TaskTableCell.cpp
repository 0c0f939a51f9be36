/*
 * Builds and drives one reusable row of the task table. The constructor makes the child controls
 * once; configure() then stores a record, its layout and its state, and pushes texts, tips,
 * enabled states and geometry into those controls. Before the first configure() there is no record
 * or layout, so placing, painting and the actions return early. Button clicks, presses on the row
 * and menu entries end in the same action methods, which check the stored state and pass the
 * task's ID to the owning table. The cell itself changes no task.
 */
#include "Velmora/tasks/views/TaskTableCell.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/tasks/views/TaskRowButtons.h"
#include "Velmora/tasks/views/TaskTable.h"

#include "core/model/ReadableText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace velmora {

namespace {

QColor secondaryLabel(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor warningOrange() {
  return QColor(255, 149, 0);
}

} // namespace

QString taskContextPrefix(const TaskRecord& item) {
  if (!item.parent) return {};
  // One ancestor ID gives "Level 2", since the task counts itself. The parent's text goes in last,
  // so a percent sign and digit inside it is not taken for a place marker.
  return QStringLiteral("Level %1, inside %2. ").arg(item.ancestorIDs.size() + 1).arg(*item.parent);
}

TaskTableCell::TaskTableCell(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {
  setObjectName(QStringLiteral("task-cell"));
  setMouseTracking(true);

  check_ = new EditorControlButton(this);
  check_->setCheckable(true);
  check_->setDrawsChecklist(true);
  check_->setChecklistSize(17);
  check_->setFocusPolicy(Qt::NoFocus);
  check_->setAppearance(appearance);
  // A checkable button has already flipped itself when clicked is emitted. The box is put back to
  // the record's value first, so it still agrees with the record when toggle() returns without
  // doing anything.
  connect(check_, &QAbstractButton::clicked, this, [this] {
    // The box shows the task's state, which only the library changes.
    if (item_) check_->setChecked(item_->block.checked);
    toggle();
  });

  title_ = new TaskTitleButton(this);
  title_->setAppearance(appearance);
  // The clicked signal carries no modifiers, so Ctrl and Shift are read from the application here.
  connect(title_, &QAbstractButton::clicked, this, [this] { selectTask(QApplication::keyboardModifiers()); });

  calendar_ = new TaskRowActionButton(this);
  calendar_->setSymbol(TaskRowSymbol::calendar);
  calendar_->setAccessibleName(QStringLiteral("Plan task"));
  connect(calendar_, &QAbstractButton::clicked, this, &TaskTableCell::plan);

  open_ = new TaskRowActionButton(this);
  connect(open_, &QAbstractButton::clicked, this, &TaskTableCell::open);

  heading_ = plainTextLabel(QString(), 13, QFont::Medium, secondaryLabel(appearance), this);
  heading_->hide();
}

void TaskTableCell::configure(const TaskRecord& item, const TaskCellLayout& layout, const TaskCellState& state,
                              TaskTable* owner) {
  // Compares what the built row depends on, leaving out the selection, which has its own short
  // path below. A new TaskCellState field that changes the row's look must be added here, or a
  // cell keeps its former look when only that field changes.
  const bool sameRow =
      item_ && metrics_ && *item_ == item && metrics_->width == layout.width && metrics_->height == layout.height &&
      metrics_->text == layout.text && metrics_->heading == layout.heading && metrics_->date == layout.date &&
      state_.page == state.page && state_.readOnly == state.readOnly && state_.overdue == state.overdue &&
      state_.editsQuickTasks == state.editsQuickTasks && state_.moves == state.moves;
  // Set before the short path, so an unchanged row also sends its actions to the table given in
  // this call.
  owner_ = owner;
  if (sameRow) {
    if (state_.selected != state.selected) {
      state_.selected = state.selected;
      // The selection is shown twice, as the painted tint and as this property on the title, so
      // both paths through configure() must set it.
      title_->setProperty("accessibleValue", state.selected ? QStringLiteral("Selected") : QString());
      update();
    }
    return;
  }
  ++rebuilds_;
  item_ = item;
  metrics_ = layout;
  state_ = state;
  const QString id = item.id();
  const QString& plain = item.text;
  const QString prefix = taskContextPrefix(item);

  check_->setChecked(item.block.checked);
  // Parents shown only for context cannot be ticked; toggle() tests the same two conditions.
  check_->setEnabled(!state.readOnly && !item.isContext);
  check_->setObjectName(QStringLiteral("task-check-") + id);
  check_->setAccessibleName(plain);
  const QString checkTip = item.isContext       ? QStringLiteral("Parent task · shown for context")
                           : item.block.checked ? QStringLiteral("Mark incomplete · Ctrl+Return")
                                                : QStringLiteral("Mark complete · Ctrl+Return");
  check_->setToolTip(checkTip);
  check_->setAccessibleDescription(prefix + checkTip);

  title_->setMetrics(layout);
  title_->setObjectName(QStringLiteral("task-select-") + id);
  title_->setAccessibleName(layout.text);
  title_->setEnabled(!item.isContext);
  title_->setAccessibleDescription(
      prefix + (item.isContext ? QStringLiteral("Parent task, shown for context. Use Open in thought to view it.")
                               : QStringLiteral("Select task. Return opens it.")));
  title_->setProperty("accessibleValue", state.selected ? QStringLiteral("Selected") : QString());

  calendar_->setText(layout.date.value_or(QString()));
  calendar_->setEnabled(!item.isContext && !state.readOnly);
  calendar_->setVisible(!item.isContext);
  calendar_->setTint(state.overdue ? warningOrange() : secondaryLabel(appearance_));
  calendar_->setObjectName(QStringLiteral("task-plan-") + id);
  calendar_->setToolTip(
      plainToolTip(layout.date ? QStringLiteral("Plan task · ") + *layout.date : QStringLiteral("Plan task")));

  // Three labels are possible: a source with a name gives "Open in thought: " and the name, a
  // source without one gives the bare phrase, and a task without a source gives "Edit quick task".
  const bool inThought = item.sourceID.has_value();
  open_->setSymbol(inThought ? TaskRowSymbol::openInThought : TaskRowSymbol::pencil);
  open_->setTint(secondaryLabel(appearance_));
  const QString openLabel = inThought && item.sourceName ? QStringLiteral("Open in thought: ") + *item.sourceName
                            : inThought                  ? QStringLiteral("Open in thought")
                                                         : QStringLiteral("Edit quick task");
  open_->setAccessibleName(openLabel);
  open_->setToolTip(plainToolTip(openLabel + QStringLiteral(" · Return")));
  open_->setObjectName(QStringLiteral("task-context-") + id);
  open_->setVisible(inThought || state.editsQuickTasks);

  heading_->setText(layout.heading.value_or(QString()));
  heading_->setVisible(layout.heading.has_value());
  // A reused cell can keep its size while its layout changes, so no resize event can be counted on
  // to place the controls. The hover is worked out again because another row may now lie under a
  // pointer that has not moved.
  place();
  updateHover(std::nullopt);
  update();
}

// The row without its heading and without the 2 pixels kept free at the bottom. A cell 900 wide
// and 80 high, with a layout width of 860 and a heading of 30, gives x 20, y 30, width 860 and
// height 48.
QRectF TaskTableCell::rowRect() const {
  if (!metrics_) return {};
  const double x0 = (width() - metrics_->width) / 2.0;
  return {x0, static_cast<double>(metrics_->headingHeight), static_cast<double>(metrics_->width),
          static_cast<double>(height() - metrics_->headingHeight - 2)};
}

void TaskTableCell::place() {
  if (!metrics_) return;
  const TaskCellLayout& m = *metrics_;
  const int x0 = (width() - m.width) / 2;
  const QFontMetricsF body(TaskCellLayout::bodyFont());
  const int y0 = m.headingHeight + 10;
  // Centres the 28-high controls on the capitals of the title's first line: baseline, less half
  // the capital height, less 14. With no heading, an ascent of 13 and capitals of 9, that is 10 +
  // 13 - 4.5 - 14 = 4.5, cut to 4.
  const int cy = static_cast<int>(y0 + body.ascent() - 0.5 * body.capHeight() - 14);
  heading_->setGeometry(x0 + 42, m.headingHeight - 24, std::max(m.width - 52, 0), 18);
  check_->setGeometry(x0 + m.indentation + 10, cy, 24, 28);
  // The box starts at 10 and is 24 wide, so a title at 42 leaves 8 between them. Both move by the
  // indentation, while the heading does not.
  title_->setGeometry(x0 + 42 + m.indentation, y0, m.textWidth, std::max(m.height - m.headingHeight - 20, 0));
  open_->setGeometry(x0 + m.width - 38, cy, 28, 28);
  // Measured from the open button, which must be placed first. The room is kept even when that
  // button is hidden, so the plan buttons of different rows end at the same edge.
  calendar_->setGeometry(open_->x() - 8 - m.planWidth, cy, m.planWidth, 28);
  for (EditorControlButton* control :
       {check_, static_cast<EditorControlButton*>(calendar_), static_cast<EditorControlButton*>(open_)})
    control->refreshHover();
}

void TaskTableCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void TaskTableCell::paintEvent(QPaintEvent*) {
  if (!metrics_) return;
  // Selection wins over hover, and a context row gets no hover tint. With neither, nothing is
  // painted.
  double opacity = 0;
  if (state_.selected)
    opacity = 0.065;
  else if (hovered_ && item_ && !item_->isContext)
    opacity = 0.025;
  if (opacity == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = appearance_ == Appearance::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  fill.setAlphaF(static_cast<float>(opacity));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(rowRect(), 10, 10);
}

// Without a point the cursor's present position is used. Only the part of the row that is really
// visible counts, so a row half scrolled away does not light up beyond the edge, and an inactive
// window shows no hover.
void TaskTableCell::updateHover(std::optional<QPointF> point) {
  if (!point) {
    const QPoint global = QCursor::pos();
    point = QPointF(mapFromGlobal(global));
  }
  const bool now = metrics_ && window() && window()->isActiveWindow() && isVisible() &&
                   rowRect().intersected(QRectF(visibleRegion().boundingRect())).contains(*point);
  if (now != hovered_) {
    hovered_ = now;
    update();
  }
}

void TaskTableCell::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  updateHover(event->position());
}

void TaskTableCell::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  updateHover(event->position());
}

void TaskTableCell::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  update();
}

void TaskTableCell::mousePressEvent(QMouseEvent* event) {
  // Accepted even when nothing is selected, so a press on the heading or with another button does
  // not travel on to the parent widget.
  event->accept();
  if (!metrics_ || event->button() != Qt::LeftButton) return;
  if (event->position().y() >= metrics_->headingHeight) selectTask(event->modifiers());
}

void TaskTableCell::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeMenu(this);
  // popup() returns at once, so the menu has to delete itself when it closes.
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

QMenu* TaskTableCell::makeMenu(QWidget* parent) {
  if (!item_) return nullptr;
  auto* menu = new QMenu(parent);
  auto add = [&](const QString& title, void (TaskTableCell::*action)(), bool enabled) {
    QAction* item = menu->addAction(title);
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, this, action);
  };
  if (item_->isContext) {
    add(QStringLiteral("Open in thought"), &TaskTableCell::open, true);
    return menu;
  }
  // Read-only greys entries out, while a feature the screen does not offer leaves its entry out
  // altogether.
  const bool writable = !state_.readOnly;
  add(item_->block.checked ? QStringLiteral("Mark incomplete") : QStringLiteral("Mark complete"),
      &TaskTableCell::toggle, writable);
  add(QStringLiteral("Plan task…"), &TaskTableCell::plan, writable);
  if (item_->sourceID)
    add(QStringLiteral("Open in thought"), &TaskTableCell::open, true);
  else if (state_.editsQuickTasks)
    add(QStringLiteral("Edit quick task…"), &TaskTableCell::open, true);
  if (state_.moves) add(QStringLiteral("Move to thought…"), &TaskTableCell::moveTask, writable);
  menu->addSeparator();
  add(QStringLiteral("Move task to Trash…"), &TaskTableCell::trashTask, writable);
  return menu;
}

void TaskTableCell::selectTask(Qt::KeyboardModifiers modifiers) {
  // owner_ is a QPointer and turns null when the table is destroyed, so this test covers a table
  // that has gone as well as a cell never configured.
  if (!item_ || !owner_) return;
  owner_->selectTask(item_->id(), modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier));
}

void TaskTableCell::toggle() {
  // The actions are public, so they repeat the conditions that disable the controls instead of
  // relying on them.
  if (!item_ || !owner_ || state_.readOnly || item_->isContext) return;
  owner_->toggleTask(item_->id());
}

void TaskTableCell::open() {
  if (!item_ || !owner_) return;
  owner_->openTask(item_->id());
}

void TaskTableCell::plan() {
  if (!item_ || !owner_ || state_.readOnly) return;
  owner_->planTask(item_->id(), calendar_);
}

void TaskTableCell::moveTask() {
  if (!item_ || !owner_ || state_.readOnly) return;
  owner_->moveTask(item_->id(), this);
}

void TaskTableCell::trashTask() {
  if (!item_ || !owner_ || state_.readOnly) return;
  owner_->trashTask(item_->id());
}

} // namespace velmora
