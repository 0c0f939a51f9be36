/*
 * Connects the planner's controls to a TaskPlannerState in a loop. build() makes the widgets once;
 * a user's action calls the state, and the state's changed callback runs sync(), which copies the
 * state back into the controls. applying_ is set during that copy so that signals raised by it are
 * not taken for the user's. sync() ends in relayout(), which fits the form under its height cap
 * and reports a new height through heightChanged. Applying goes through the state and closes the
 * form only on success.
 */
#include "Velmora/task-planner/TaskPlannerForm.h"

#include "core/tasks/TaskCalendar.h"

#include <QKeyEvent>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// relayout() adds these up by hand to find the form's height, so the layouts in build() must keep
// using the same two values.
constexpr int kPadding = 18;
constexpr int kGap = 14;

QFont sized(const QWidget* widget, int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

QLabel* secondaryLabel(const QString& text, int pixels, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(sized(label, pixels));
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

// A checkable button flips itself on a click; sync() sets the check again from the state whenever
// the state reports a change.
QPushButton* chipButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setCheckable(true);
  button->setFont(sized(button, 12));
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

QDate qdate(const TaskDay& day) { return QDate(day.year, day.month, day.day); }

// Compares with isHidden(), the widget's own flag, because isVisible() is also false while the
// form itself is not yet on screen, as in the first sync() from the constructor.
void setShown(QWidget* widget, bool shown) {
  if (widget->isHidden() == shown) widget->setVisible(shown);
}

} // namespace

TaskPlannerForm::TaskPlannerForm(AppStore& store, std::vector<QString> ids, DateEnvironment dates,
                                 Appearance appearance, double maximumHeight, QWidget* parent)
    : FloatingContentView(appearance, parent),
      state_(std::make_unique<TaskPlannerState>(store, std::move(ids), std::move(dates))),
      maximumHeight_(maximumHeight) {
  // The order below matters: sync() touches nearly every widget, so build() comes first, and the
  // callback is set only once there are widgets to update.
  setObjectName(QStringLiteral("task-planner"));
  setFixedWidth(kWidth);
  build();
  state_->changed = [this] { sync(); };
  sync();
}

TaskPlannerForm::~TaskPlannerForm() = default;

void TaskPlannerForm::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(kGap);
  // relayout() sets the form's height itself, so the layout must not impose a size of its own.
  column->setSizeConstraint(QLayout::SetNoConstraint);

  title_ = new QLabel(this);
  title_->setFont(sized(title_, 16, QFont::Medium));
  column->addWidget(title_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("task-planner-fields"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content takes the viewport's width, which suits the horizontal bar being off: long text
  // wraps instead of running out of reach.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  fieldsContent_ = new QWidget(scroll_);
  fieldsContent_->setAutoFillBackground(false);
  auto* fields = new QVBoxLayout(fieldsContent_);
  fields->setContentsMargins(0, 0, 4, 0);
  fields->setSpacing(kGap);
  scroll_->setWidget(fieldsContent_);
  column->addWidget(scroll_);

  // The date's purpose, for one task.
  purpose_ = new QWidget(fieldsContent_);
  purpose_->setAccessibleName(QStringLiteral("Date purpose"));
  auto* segments = new QHBoxLayout(purpose_);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  plannedSegment_ = chipButton(QStringLiteral("Planned day"), purpose_);
  dueSegment_ = chipButton(QStringLiteral("Due date"), purpose_);
  segments->addWidget(plannedSegment_);
  segments->addWidget(dueSegment_);
  fields->addWidget(purpose_);
  connect(plannedSegment_, &QPushButton::clicked, this, [this] {
    if (!applying_) state_->setField(TaskPlannerState::Field::planned);
  });
  connect(dueSegment_, &QPushButton::clicked, this, [this] {
    if (!applying_) state_->setField(TaskPlannerState::Field::due);
  });

  reminderHeader_ = new QWidget(fieldsContent_);
  auto* header = new QHBoxLayout(reminderHeader_);
  header->setContentsMargins(0, 0, 0, 0);
  auto* headerTitle = new QLabel(QStringLiteral("Reminder day"), reminderHeader_);
  headerTitle->setFont(sized(headerTitle, 13, QFont::Medium));
  // Borrows the chips' look, but it is an action with no state to show, so it is made uncheckable.
  auto* back = chipButton(QStringLiteral("Back to plan"), reminderHeader_);
  back->setCheckable(false);
  header->addWidget(headerTitle);
  header->addStretch();
  header->addWidget(back);
  fields->addWidget(reminderHeader_);
  connect(back, &QPushButton::clicked, this, [this] { state_->backToPlan(); });

  chosen_ = secondaryLabel(QString(), 13, fieldsContent_);
  fields->addWidget(chosen_);

  // The typed date. A plain field until the shared date field exists.
  auto* dateRow = new QWidget(fieldsContent_);
  auto* dateLayout = new QHBoxLayout(dateRow);
  dateLayout->setContentsMargins(0, 0, 0, 0);
  date_ = new QLineEdit(dateRow);
  date_->setObjectName(QStringLiteral("task-planner-date"));
  date_->setPlaceholderText(QStringLiteral("Type a date…"));
  date_->setAccessibleName(QStringLiteral("Task date"));
  date_->setFixedHeight(32);
  clear_ = new QToolButton(dateRow);
  clear_->setText(QStringLiteral("×"));
  clear_->setAccessibleName(QStringLiteral("Clear date"));
  dateLayout->addWidget(date_);
  dateLayout->addWidget(clear_);
  fields->addWidget(dateRow);
  // textEdited fires for the user's typing and not for setText(), so sync() can fill the field
  // without the applying_ guard.
  connect(date_, &QLineEdit::textEdited, this, [this](const QString& text) { state_->typeDate(text); });
  connect(date_, &QLineEdit::returnPressed, this, &TaskPlannerForm::applyNow);
  connect(clear_, &QToolButton::clicked, this, [this] { state_->select(std::nullopt); });

  auto* quick = new QWidget(fieldsContent_);
  auto* quickLayout = new QHBoxLayout(quick);
  quickLayout->setContentsMargins(0, 0, 0, 0);
  quickLayout->setSpacing(6);
  today_ = chipButton(QStringLiteral("Today"), quick);
  tomorrow_ = chipButton(QStringLiteral("Tomorrow"), quick);
  nextWeek_ = chipButton(QStringLiteral("Next week"), quick);
  // Each button carries its distance from today in days. Today is worked out at the click, not
  // when the form is built, so the choice does not depend on how long the form has been open.
  for (auto [button, days] : {std::pair{today_, 0}, std::pair{tomorrow_, 1}, std::pair{nextWeek_, 7}}) {
    quickLayout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, days] {
      state_->select(addingDays(today(state_->dates()), days));
    });
  }
  quickLayout->addStretch();
  fields->addWidget(quick);

  calendar_ = new QCalendarWidget(fieldsContent_);
  calendar_->setObjectName(QStringLiteral("task-planner-calendar"));
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setGridVisible(false);
  fields->addWidget(calendar_);
  connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate day) {
    if (!applying_) state_->select(TaskDay{day.year(), day.month(), day.day()});
  });

  // The reminder, for one task.
  reminder_ = new QWidget(fieldsContent_);
  auto* reminder = new QVBoxLayout(reminder_);
  reminder->setContentsMargins(0, 0, 0, 0);
  reminder->setSpacing(kGap);
  auto* divider = new QFrame(reminder_);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 0.5);"));
  reminder->addWidget(divider);
  remind_ = new QCheckBox(QStringLiteral("Remind me"), reminder_);
  remind_->setObjectName(QStringLiteral("task-planner-reminder"));
  remind_->setFont(sized(remind_, 13));
  remind_->setMinimumHeight(28);
  reminder->addWidget(remind_);
  // toggled also fires when sync() calls setChecked(), so here the guard is what keeps the state's
  // own value from coming back as a user's choice. The follow box below needs it for the same
  // reason.
  connect(remind_, &QCheckBox::toggled, this, [this](bool on) {
    if (!applying_) state_->setReminderEnabled(on);
  });

  reminderDetails_ = new QWidget(reminder_);
  auto* details = new QVBoxLayout(reminderDetails_);
  details->setContentsMargins(0, 0, 0, 0);
  details->setSpacing(kGap);
  auto* timeRow = new QHBoxLayout();
  reminderDay_ = chipButton(QString(), reminderDetails_);
  reminderDay_->setToolTip(QStringLiteral("Choose reminder day"));
  time_ = new QLineEdit(reminderDetails_);
  time_->setObjectName(QStringLiteral("task-planner-time"));
  time_->setPlaceholderText(QStringLiteral("9:00"));
  time_->setAccessibleName(QStringLiteral("Task reminder time"));
  time_->setFixedSize(86, 32);
  zone_ = secondaryLabel(QString(), 12, reminderDetails_);
  // Undoes the wrapping that secondaryLabel() turns on, so the zone stays on one line beside the
  // time.
  zone_->setWordWrap(false);
  timeRow->addWidget(reminderDay_);
  timeRow->addWidget(time_);
  timeRow->addWidget(zone_);
  timeRow->addStretch();
  details->addLayout(timeRow);
  connect(reminderDay_, &QPushButton::clicked, this, [this] { state_->chooseReminderDay(); });
  connect(time_, &QLineEdit::textEdited, this, [this](const QString& text) { state_->typeTime(text); });
  connect(time_, &QLineEdit::returnPressed, this, &TaskPlannerForm::applyNow);

  follow_ = new QCheckBox(QStringLiteral("Follow the planned day"), reminderDetails_);
  follow_->setFont(sized(follow_, 12));
  details->addWidget(follow_);
  connect(follow_, &QCheckBox::toggled, this, [this](bool on) {
    if (!applying_) state_->setFollowsPlan(on);
  });
  chipLine_ = secondaryLabel(QStringLiteral("Updates the existing reminder in this task."), 12, reminderDetails_);
  details->addWidget(chipLine_);
  chipPicker_ = new QComboBox(reminderDetails_);
  chipPicker_->setAccessibleName(QStringLiteral("Reminder"));
  details->addWidget(chipPicker_);
  connect(chipPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Clearing or refilling the list in sync() also changes the index, and an emptied list reports
    // -1, which has no reminder behind it.
    if (applying_ || index < 0) return;
    state_->pickReminder(chipPicker_->itemData(index).toString());
  });
  reminder->addWidget(reminderDetails_);
  fields->addWidget(reminder_);

  removedNotice_ = secondaryLabel(kPlannerClearedReminderNotice, 12, fieldsContent_);
  orderNotice_ = secondaryLabel(kPlannerOrderNotice, 12, fieldsContent_);
  fields->addWidget(removedNotice_);
  fields->addWidget(orderNotice_);
  fields->addStretch();

  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("task-planner-error"));
  error_->setFont(sized(error_, 12));
  error_->setWordWrap(true);
  QPalette orange = error_->palette();
  orange.setColor(QPalette::WindowText, QColor(0xE0, 0x7B, 0x00));
  error_->setPalette(orange);
  column->addWidget(error_);

  auto* buttons = new QHBoxLayout();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("task-planner-cancel"));
  apply_ = new QPushButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("task-planner-apply"));
  apply_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(apply_);
  column->addLayout(buttons);
  // dismiss is a public member that can be assigned after construction. The lambda looks it up at
  // each click, whereas connecting the member directly would keep a copy of the empty default.
  connect(cancel_, &QPushButton::clicked, this, [this] { dismiss(); });
  connect(apply_, &QPushButton::clicked, this, &TaskPlannerForm::applyNow);

}

void TaskPlannerForm::keyPressEvent(QKeyEvent* event) {
  // The fields leave Escape to the form.
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  FloatingContentView::keyPressEvent(event);
}

// Return in a text field arrives here even while the Apply button is disabled, so the result of
// apply(), not the button, decides whether the form closes. When it returns false the form stays
// open.
void TaskPlannerForm::applyNow() {
  if (state_->apply()) dismiss();
}

// Copies the state into the controls, hidden ones included, so a part that is shown later already
// holds current values. Nothing here may return early, because applying_ would stay set and the
// guarded controls would then ignore the user.
void TaskPlannerForm::sync() {
  const TaskPlannerState& state = *state_;
  applying_ = true;
  const bool one = !state.severalTasks();
  const auto field = state.field();
  const std::optional<TaskDay> chosen = state.chosen();

  title_->setText(state.title());
  setShown(purpose_, one);
  plannedSegment_->setChecked(field == TaskPlannerState::Field::planned);
  dueSegment_->setChecked(field == TaskPlannerState::Field::due);
  setShown(reminderHeader_, one && field == TaskPlannerState::Field::reminder);
  setShown(chosen_, one && field != TaskPlannerState::Field::reminder);
  if (chosen)
    chosen_->setText(state.dayLabel(*chosen));
  else
    chosen_->setText(field == TaskPlannerState::Field::due ? QStringLiteral("No deadline") : QStringLiteral("Not planned"));

  // Setting the text moves the cursor to the end and drops the selection, so it is done only when
  // the text differs; otherwise typing in the middle of a date would be disturbed. The time field
  // is treated the same way.
  if (date_->text() != state.query()) date_->setText(state.query());
  date_->setProperty("invalid", state.invalidDate());
  setShown(clear_, chosen.has_value() && field != TaskPlannerState::Field::reminder);

  const TaskDay current = today(state.dates());
  // An empty choice equals no day, so it leaves all three unchecked. With today at 10 May, a
  // choice of 17 May checks only Next week and 12 May checks none.
  today_->setChecked(chosen == current);
  tomorrow_->setChecked(chosen == addingDays(current, 1));
  nextWeek_->setChecked(chosen == addingDays(current, 7));

  // The month is held as a moment in time, so it is moved to the calendar's zone before the date
  // is taken. Midnight on 1 June at UTC+2 is still 22:00 on 31 May in UTC, which would turn the
  // calendar to May.
  const QDate month = state.month().toDateTime().toTimeZone(timeZone(state.dates().currentCalendar())).date();
  if (calendar_->yearShown() != month.year() || calendar_->monthShown() != month.month())
    calendar_->setCurrentPage(month.year(), month.month());
  if (chosen) calendar_->setSelectedDate(qdate(*chosen));

  setShown(reminder_, one);
  remind_->setChecked(state.reminderEnabled());
  setShown(reminderDetails_, one && state.reminderEnabled());
  reminderDay_->setText(state.dayLabel(state.reminderDay()));
  reminderDay_->setChecked(field == TaskPlannerState::Field::reminder);
  if (time_->text() != state.time()) time_->setText(state.time());
  time_->setProperty("invalid", state.invalidTime());
  zone_->setText(state.zoneLabel());
  // Following the plan needs a planned day, so the choice is offered only while there is one.
  setShown(follow_, state.planning().planned.has_value());
  follow_->setChecked(state.planning().reminderFollowsPlan);
  setShown(chipLine_, state.inlineID().has_value());
  const auto& chips = state.inlineReminders();
  // With a single reminder there is nothing to pick, so the list appears only from two upwards.
  setShown(chipPicker_, state.inlineID().has_value() && chips.size() > 1);
  if (chipPicker_->count() != static_cast<int>(chips.size())) {
    chipPicker_->clear();
    // Each entry carries its reminder's id as data; the picker's handler reads it back, and
    // findData() below uses it to select the current one.
    for (const DateMention& chip : chips)
      chipPicker_->addItem(chip.displayLabel(state.dates().now(), state.dates()), chip.id);
  }
  if (state.inlineID()) chipPicker_->setCurrentIndex(chipPicker_->findData(*state.inlineID()));

  setShown(removedNotice_, state.removedFollowingReminder());
  setShown(orderNotice_, state.plannedAfterDue());
  setShown(error_, state.error().has_value());
  error_->setText(state.error().value_or(QString()));
  apply_->setEnabled(state.canApply());
  // Cleared before relayout(), which changes sizes and no control's value. relayout() comes last
  // because the texts and the hidden parts set above decide the height.
  applying_ = false;
  relayout();
}

void TaskPlannerForm::setMaximumPlannerHeight(double height) {
  maximumHeight_ = height;
  relayout();
}

// Shares the capped height between the fields and the rest. Say the rest needs 114 and the cap is
// 500: fields of 300 are shown whole and the form is 414 high, while fields of 600 are cut to 386
// and the form is 500. With a cap of 100 the fields get 0 and the form keeps 114, going over the
// cap rather than cutting the title or buttons.
void TaskPlannerForm::relayout() {
  // Everything but the fields keeps its height; the fields give way.
  fieldsContent_->layout()->activate();
  const int fieldsHeight = fieldsContent_->layout()->sizeHint().height();
  // The two gaps lie above and below the fields. A shown error line adds a third, plus its height
  // when wrapped at 300, the form's 336 less the padding on both sides.
  int others = 2 * kPadding + title_->sizeHint().height() + kGap + kGap + apply_->sizeHint().height();
  if (!error_->isHidden()) others += error_->heightForWidth(kWidth - 2 * kPadding) + kGap;
  const int cap = static_cast<int>(maximumHeight_);
  const int fieldsShown = std::max(0, std::min(fieldsHeight, cap - others));
  scroll_->setFixedHeight(fieldsShown);
  const int ideal = std::min(others + fieldsHeight, std::max(cap, others));
  setFixedHeight(ideal);
  // Reports only a real change, and stores it first so that idealHeight() is already right inside
  // the callback. The first one happens in the constructor, while heightChanged is still the empty
  // default, so the starting height has to be read from idealHeight().
  if (ideal != ideal_) {
    ideal_ = ideal;
    heightChanged();
  }
}

} // namespace velmora
