#include "Velmora/tasks/planner/TaskPlannerPopover.h"

#include "Velmora/controls/look/FloatingShadow.h"
#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/tasks/TaskPlannerPlacement.h"
#include "Velmora/tasks/planner/TaskPlannerForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.controls.info=true" in QT_LOGGING_RULES):
// where the planner's date field shows, for whoever drives the program from
// outside.
Q_LOGGING_CATEGORY(plannerLog, "velmora.controls", QtWarningMsg)

constexpr int kArrowGap = 6;
// Between the planner shown over an area and that area's edges.
constexpr int kOverMargin = 24;
constexpr int kTallest = 640;

// The anchor's rectangle clipped by every widget it sits in.
QRect clippedToAncestors(const QWidget* anchor, QRect rect) {
  QPoint offset;
  for (const QWidget* widget = anchor; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
    rect &= QRect(-offset, widget->size());
    offset += widget->pos();
  }
  return rect;
}

} // namespace

TaskPlannerPopover* TaskPlannerPopover::show(AppStore& store, std::vector<QString> ids, QWidget* anchor,
                                             std::optional<QRect> rect, DateEnvironment dates, Appearance appearance) {
  if (!anchor || !anchor->window() || anchor->isWindow() || !anchor->isVisible()) return nullptr;
  const QRect target = clippedToAncestors(anchor, rect.value_or(anchor->rect()));
  if (target.isEmpty()) return nullptr;
  auto* form = new TaskPlannerForm(store, std::move(ids), std::move(dates), appearance, 640, anchor->window());
  auto* popover = new TaskPlannerPopover(anchor, rect.value_or(anchor->rect()), form, false);
  liftOffPage(*form);
  popover->reposition();
  form->show();
  form->raise();
  form->setFocusPolicy(Qt::StrongFocus);
  form->setFocus(Qt::PopupFocusReason);
  popover->sayWhere();
  return popover;
}

TaskPlannerPopover* TaskPlannerPopover::showOver(AppStore& store, std::vector<QString> ids, QWidget* area,
                                                 DateEnvironment dates, Appearance appearance) {
  if (!area || !area->window() || area->isWindow() || !area->isVisible()) return nullptr;
  if (clippedToAncestors(area, area->rect()).isEmpty()) return nullptr;
  auto* form = new TaskPlannerForm(store, std::move(ids), std::move(dates), appearance, kTallest, area->window());
  auto* popover = new TaskPlannerPopover(area, area->rect(), form, true);
  liftOffPage(*form);
  popover->reposition();
  form->show();
  form->raise();
  form->setFocusPolicy(Qt::StrongFocus);
  form->setFocus(Qt::PopupFocusReason);
  popover->sayWhere();
  return popover;
}

TaskPlannerPopover::TaskPlannerPopover(QWidget* anchor, QRect anchorRect, TaskPlannerForm* form, bool over)
    : QObject(form), anchor_(anchor), window_(anchor->window()), anchorRect_(anchorRect), form_(form), over_(over) {
  form->dismiss = [this] { close(); };
  form->heightChanged = [this] { reposition(); };
  connect(form->fields()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sayWhere(); });
  window_->installEventFilter(this);
  anchor_->installEventFilter(this);
  qApp->installEventFilter(this);
}

TaskPlannerPopover::~TaskPlannerPopover() {
  if (qApp) qApp->removeEventFilter(this);
}

TaskPlannerForm* TaskPlannerPopover::form() const {
  return form_.data();
}

void TaskPlannerPopover::close() {
  if (closing_) return;
  closing_ = true;
  qApp->removeEventFilter(this);
  QWidget* focus = QApplication::focusWidget();
  const bool focusInside = form_ && focus && (focus == form_ || form_->isAncestorOf(focus));
  if (form_) {
    form_->hide();
    form_->deleteLater();
  }
  Q_EMIT closed(focusInside);
}

void TaskPlannerPopover::setAnchor(QWidget* anchor) {
  if (closing_ || anchor == anchor_) return;
  if (anchor_) anchor_->removeEventFilter(this);
  anchor_ = anchor;
  if (!anchor) return;
  anchorRect_ = anchor->rect();
  anchor->installEventFilter(this);
  reposition();
}

QRect TaskPlannerPopover::visiblePart() const {
  if (!anchor_ || !anchor_->isVisible()) return {};
  return clippedToAncestors(anchor_, anchorRect_);
}

void TaskPlannerPopover::reposition() {
  // Capping the form changes its height, which asks for a placement again.
  if (closing_ || repositioning_ || !form_ || !window_) return;
  const QScopedValueRollback<bool> busy(repositioning_, true);
  const QRect part = visiblePart();
  if (!anchor_ || anchor_->window() != window_ || part.isEmpty()) {
    close();
    return;
  }
  const QRect anchor(anchor_->mapTo(window_, part.topLeft()), part.size());
  const QRect bounds = PopupPlacement::bounds(*window_);
  const int width = TaskPlannerForm::kWidth;
  if (over_) {
    // Centred on the area, inside its margins where they leave room.
    const QRect room = anchor.adjusted(kOverMargin, kOverMargin, -kOverMargin, -kOverMargin);
    form_->setMaximumPlannerHeight(std::clamp(std::min(room.height(), bounds.height()), 0, kTallest));
    const int height = form_->idealHeight();
    const int y = std::max(anchor.top(), anchor.top() + (anchor.height() - height) / 2);
    // Hung from a line at its top, kept inside the window's content area.
    const QRect line(anchor.center().x() - width / 2, y, width, 0);
    form_->setGeometry(PopupPlacement::onSide(line, QSize(width, height), bounds, 0, line.x(), false));
    sayWhere();
    return;
  }
  const QRect content = bounds.adjusted(-PopupPlacement::kMargin, -PopupPlacement::kMargin, PopupPlacement::kMargin,
                                        PopupPlacement::kMargin);
  const TaskPlannerPlacement placement = TaskPlannerPlacement::make(QRectF(anchor), QRectF(content));
  opensAbove_ = placement.opensAbove;
  // As tall as the room on its side allows, its fields scrolling: the task
  // it plans stays in sight.
  form_->setMaximumPlannerHeight(std::min(placement.maximumHeight, double(bounds.height())));
  const int room =
      opensAbove_ ? anchor.top() - kArrowGap - bounds.top() : bounds.bottom() - anchor.bottom() - kArrowGap;
  // A window too short for even that: rather than scroll the month in a
  // sliver beside its task, it grows over the task, as every pop-up here
  // does, up to the content area's height.
  if (form_->idealHeight() > room) form_->setMaximumPlannerHeight(std::min(bounds.height(), kTallest));
  form_->setGeometry(PopupPlacement::onSide(anchor, QSize(width, form_->idealHeight()), bounds, kArrowGap,
                                            anchor.center().x() - width / 2, opensAbove_));
  sayWhere();
}

void TaskPlannerPopover::sayWhere() const {
  if (!plannerLog().isInfoEnabled() || !form_ || !form_->isVisible() || !window_) return;
  // Where it shows now, not where the next layout pass will put it.
  form_->layout()->activate();
  if (QWidget* fields = form_->fields()->widget()) fields->layout()->activate();
  const QLineEdit* field = form_->dateField();
  const QPoint at = field->mapTo(window_, field->rect().center());
  qCInfo(plannerLog, "task planner: date field at %d,%d in the window", at.x(), at.y());
  // The reminder's controls, while they show inside the visible fields.
  const QWidget* viewport = form_->fields()->viewport();
  const auto sayShown = [&](const QWidget* control, QPoint middle, const char* name) {
    if (!control->isVisible() || !viewport->rect().contains(control->mapTo(viewport, middle))) return;
    const QPoint in = control->mapTo(window_, middle);
    qCInfo(plannerLog, "task planner: %s at %d,%d in the window", name, in.x(), in.y());
  };
  // The box's own part that takes a click: its mark and its title.
  const QCheckBox* remind = form_->remindMe();
  QStyleOptionButton box;
  box.initFrom(remind);
  box.text = remind->text();
  sayShown(remind, remind->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &box, remind).center(), "remind me");
  sayShown(form_->timeField(), form_->timeField()->rect().center(), "time field");
}

bool TaskPlannerPopover::eventFilter(QObject* watched, QEvent* event) {
  if (closing_) return false;
  if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    reposition();
  } else if (watched == anchor_) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) reposition();
    if (event->type() == QEvent::Hide) close();
  } else if (event->type() == QEvent::MouseButtonPress) {
    // A press anywhere outside the form closes it, as a transient pop-up.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && form_ && widget != form_ && !form_->isAncestorOf(widget) && widget->window() == window_) {
      pressedOutside_ = widget;
      close();
    }
  }
  return false;
}

} // namespace velmora
