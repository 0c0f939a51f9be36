/*
 * Builds the controls once, then keeps them in step with one TaskPlannerState. A user's action
 * calls into the state, the state's changed hook runs sync(), and sync() rereads the state and
 * writes it to the controls, with applying_ raised so that the guarded handlers ignore the signals
 * those writes cause. Each sync() ends in relayout(), which divides the allowed height between the
 * fields and the rest and tells the owner when the total changes. build() must run before the
 * first sync(), and buildScroll() before the other field builders, which take fieldsContent_ as a
 * parent.
 */
#include "Velmora/tasks/planner/TaskPlannerForm.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/dates/DateCalendarView.h"
#include "Velmora/dates/DatePickerField.h"
#include "Velmora/dates/DatePickerInput.h"

#include "core/tasks/TaskCalendar.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

namespace {

// build() spaces the column with these two and relayout() adds them up again, so space put into
// the column in another way must be added to that sum as well.
constexpr int kPadding = 18;
constexpr int kGap = 14;

// Starts from the widget's own font, so the family and other traits stay and only size and weight
// change.
QFont sized(const QWidget* widget, int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

QLabel* formLabel(const QString& text, int pixels, QFont::Weight weight, QColor ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text, so that a title or message holding something like "<b>" is shown as written and
  // not read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(sized(label, pixels, weight));
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

// The chip look: quiet, compact, selected as the state says.
ControlButton* chip(const QString& text, Appearance appearance, QWidget* parent) {
  ControlButton* button = ControlButton::toolbarAction(text, ControlEmphasis::quiet, true, parent);
  button->setAppearance(appearance);
  // Reached by Tab but not by a click, so pressing a chip leaves the keyboard in the text field
  // that had it.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// Compares with isHidden(), the widget's own flag. isVisible() is also false while a parent is not
// shown, as during the first sync() in the constructor, and would give the wrong answer there.
void setShown(QWidget* widget, bool shown) {
  if (widget->isHidden() == shown) widget->setVisible(shown);
}

} // namespace

TaskPlannerForm::TaskPlannerForm(AppStore& store, std::vector<QString> ids, DateEnvironment dates,
                                 Appearance appearance, double maximumHeight, QWidget* parent)
    : FloatingContentView(appearance, parent),
      state_(std::make_unique<TaskPlannerState>(store, std::move(ids), std::move(dates))),
      appearance_(appearance),
      maximumHeight_(maximumHeight) {
  setObjectName(QStringLiteral("task-planner"));
  setFixedWidth(kWidth);
  build();
  // Hooked up only once the controls exist, because sync() writes to nearly all of them without
  // null checks. The call below fills them for the first time; dismiss and heightChanged are still
  // the empty defaults then, so the owner reads idealHeight() for the starting height.
  state_->changed = [this] { sync(); };
  sync();
}

TaskPlannerForm::~TaskPlannerForm() = default;

QLineEdit* TaskPlannerForm::dateField() const {
  return date_->field();
}
QLineEdit* TaskPlannerForm::timeField() const {
  return time_->field();
}
QCheckBox* TaskPlannerForm::remindMe() const {
  return remind_;
}
// Defined here because turning a ControlButton pointer into its base class needs the full class,
// which the header only declares by name.
QAbstractButton* TaskPlannerForm::applyButton() const {
  return apply_;
}
QAbstractButton* TaskPlannerForm::cancelButton() const {
  return cancel_;
}

void TaskPlannerForm::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(kGap);
  // relayout() alone sets the form's height; the default constraint would also impose a minimum
  // taken from the column's contents.
  column->setSizeConstraint(QLayout::SetNoConstraint);

  title_ = formLabel(QString(), 16, QFont::Medium, primaryLabelColor(appearance_), this);
  // Kept to one line, so the height relayout() reads from its size hint does not depend on the
  // width.
  title_->setWordWrap(false);
  column->addWidget(title_);

  QVBoxLayout* fields = buildScroll();
  column->addWidget(scroll_);
  buildPurpose(fields);
  buildDateEntry(fields);
  fields->addWidget(buildReminder());
  const QColor secondary = secondaryLabelColor(appearance_);
  removedNotice_ = formLabel(kPlannerClearedReminderNotice, 12, QFont::Normal, secondary, fieldsContent_);
  orderNotice_ = formLabel(kPlannerOrderNotice, 12, QFont::Normal, secondary, fieldsContent_);
  fields->addWidget(removedNotice_);
  fields->addWidget(orderNotice_);
  // Takes up spare height when the visible area is taller than the fields, so they stay together
  // at the top.
  fields->addStretch();

  error_ = formLabel(QString(), 12, QFont::Normal, QColor(0xE0, 0x7B, 0x00), this);
  error_->setObjectName(QStringLiteral("task-planner-error"));
  column->addWidget(error_);
  column->addLayout(buildButtons());
}

QVBoxLayout* TaskPlannerForm::buildScroll() {
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("task-planner-fields"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  scrollFilter_.install(*this, *scroll_->viewport());
  fieldsContent_ = new QWidget(scroll_);
  auto* fields = new QVBoxLayout(fieldsContent_);
  fields->setContentsMargins(0, 0, 4, 0);
  fields->setSpacing(kGap);
  // The layout is already in place: a scroll area needs it set before it is given the widget.
  scroll_->setWidget(fieldsContent_);
  // The fields lie on the form's own colour (taking a widget, the scroll
  // area makes it fill its background).
  fieldsContent_->setAutoFillBackground(false);
  return fields;
}

void TaskPlannerForm::buildPurpose(QVBoxLayout* fields) {
  // The date's purpose, for one task.
  purpose_ =
      new PageSegments({QStringLiteral("Planned day"), QStringLiteral("Due date")}, 0, appearance_, fieldsContent_);
  purpose_->setAccessibleName(QStringLiteral("Date purpose"));
  fields->addWidget(purpose_, 0, Qt::AlignLeft);
  connect(purpose_, &PageChoiceRow::selectionChanged, this, [this](int index) {
    // sync() selects -1 while a reminder day is being chosen, as neither purpose applies then.
    // Index 0 is the planned day, 1 the due date.
    if (applying_ || index < 0) return;
    state_->setField(index == 0 ? TaskPlannerState::Field::planned : TaskPlannerState::Field::due);
  });

  reminderHeader_ = new QWidget(fieldsContent_);
  auto* header = new QHBoxLayout(reminderHeader_);
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(
      formLabel(QStringLiteral("Reminder day"), 13, QFont::Medium, primaryLabelColor(appearance_), reminderHeader_));
  header->addStretch();
  ControlButton* back = chip(QStringLiteral("Back to plan"), appearance_, reminderHeader_);
  header->addWidget(back);
  fields->addWidget(reminderHeader_);
  connect(back, &QAbstractButton::clicked, this, [this] { state_->backToPlan(); });

  chosen_ = formLabel(QString(), 13, QFont::Normal, secondaryLabelColor(appearance_), fieldsContent_);
  fields->addWidget(chosen_);
}

void TaskPlannerForm::buildDateEntry(QVBoxLayout* fields) {
  DatePickerField::Description date;
  date.placeholder = QStringLiteral("Type a date…");
  date.label = QStringLiteral("Task date");
  date.symbol = QStringLiteral("calendar");
  date_ = new DatePickerField(date, fieldsContent_);
  date_->setObjectName(QStringLiteral("task-planner-date"));
  date_->field()->setObjectName(QStringLiteral("task-planner-date-field"));
  date_->setFixedHeight(32);
  date_->input()->setAppearance(appearance_);
  // Set once here, while the submit, clear and focus callbacks travel in the description that
  // sync() passes with each change.
  date_->edited = [this](const QString& text) { state_->typeDate(text); };
  fields->addWidget(date_);

  auto* quick = new QWidget(fieldsContent_);
  auto* quickLayout = new QHBoxLayout(quick);
  quickLayout->setContentsMargins(0, 0, 0, 0);
  quickLayout->setSpacing(6);
  const std::array<std::pair<QString, int>, 3> choices{
      {{QStringLiteral("Today"), 0}, {QStringLiteral("Tomorrow"), 1}, {QStringLiteral("Next week"), 7}}};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const auto& [text, days] = choices[i];
    quick_[i] = chip(text, appearance_, quick);
    quickLayout->addWidget(quick_[i]);
    // Only the offset is stored; today is read at the click. In a form left open past midnight
    // from 30 to 31 March, "Next week" gives 7 April, not 6 April.
    connect(quick_[i], &QAbstractButton::clicked, this,
            [this, days] { state_->select(addingDays(today(state_->dates()), days)); });
  }
  quickLayout->addStretch();
  fields->addWidget(quick);

  const DateEnvironment& environment = state_->dates();
  // The lambda holds its own copy of the environment, so the calendar's clock does not depend on a
  // reference into the state.
  calendar_ = new DateCalendarView([environment] { return environment.now(); }, fieldsContent_);
  calendar_->setObjectName(QStringLiteral("task-planner-calendar"));
  calendar_->setAppearance(appearance_);
  // The calendar view deals in moments and the state in days: the picked moment is turned into a
  // day by the calendar current at the click, and sync() goes the other way with noon().
  calendar_->onSelect = [this](Timestamp day) {
    if (!applying_) state_->select(taskDay(day, state_->dates().currentCalendar()));
  };
  calendar_->onBrowse = [this](Timestamp month) {
    if (!applying_) state_->browseMonth(month);
  };
  fields->addWidget(calendar_, 0, Qt::AlignLeft);
}

QWidget* TaskPlannerForm::buildReminder() {
  // The reminder, for one task.
  reminder_ = new QWidget(fieldsContent_);
  auto* reminder = new QVBoxLayout(reminder_);
  reminder->setContentsMargins(0, 0, 0, 0);
  reminder->setSpacing(kGap);
  auto* divider = new QFrame(reminder_);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  QColor rule = secondaryLabelColor(appearance_);
  // A plain line is drawn in the palette's WindowText colour, so that is the one replaced. It
  // takes half the label's opacity: 1.0 becomes 0.5, and 0.6 becomes 0.3.
  rule.setAlphaF(rule.alphaF() * 0.5f);
  QPalette rulePalette = divider->palette();
  rulePalette.setColor(QPalette::WindowText, rule);
  divider->setPalette(rulePalette);
  reminder->addWidget(divider);
  remind_ = new DatePickerCheckbox(QStringLiteral("Remind me"), reminder_);
  remind_->setObjectName(QStringLiteral("task-planner-reminder"));
  remind_->setMinimumHeight(28);
  reminder->addWidget(remind_);
  // toggled is sent for setChecked() from code too, unlike clicked. Without the guard, sync()
  // would write to the state it is in the middle of reading.
  connect(remind_, &QCheckBox::toggled, this, [this](bool on) {
    if (!applying_) state_->setReminderEnabled(on);
  });
  reminder->addWidget(buildReminderDetails());
  return reminder_;
}

QWidget* TaskPlannerForm::buildReminderDetails() {
  const QColor secondary = secondaryLabelColor(appearance_);
  reminderDetails_ = new QWidget(reminder_);
  auto* details = new QVBoxLayout(reminderDetails_);
  details->setContentsMargins(0, 0, 0, 0);
  details->setSpacing(kGap);
  details->addLayout(buildReminderTime());

  follow_ = new DatePickerCheckbox(QStringLiteral("Follow the planned day"), reminderDetails_);
  follow_->setFont(sized(follow_, 12));
  details->addWidget(follow_);
  connect(follow_, &QCheckBox::toggled, this, [this](bool on) {
    if (!applying_) state_->setFollowsPlan(on);
  });
  chipLine_ = formLabel(QStringLiteral("Updates the existing reminder in this task."), 12, QFont::Normal, secondary,
                        reminderDetails_);
  details->addWidget(chipLine_);
  chipPicker_ = new QComboBox(reminderDetails_);
  chipPicker_->setAccessibleName(QStringLiteral("Reminder"));
  details->addWidget(chipPicker_);
  // Clearing the list reports index -1 and the first item added to an empty one reports 0, so
  // refilling it in sync() would look like a choice without this guard. The item's data is the
  // reminder's id, which keeps two reminders with the same label apart.
  connect(chipPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (applying_ || index < 0) return;
    state_->pickReminder(chipPicker_->itemData(index).toString());
  });
  return reminderDetails_;
}

QHBoxLayout* TaskPlannerForm::buildReminderTime() {
  // Has no parent until buildReminderDetails() adds it to its column, which then owns it; the
  // widgets in it belong to reminderDetails_, so that must exist before this is called.
  auto* timeRow = new QHBoxLayout();
  reminderDay_ = chip(QString(), appearance_, reminderDetails_);
  reminderDay_->setToolTip(QStringLiteral("Choose reminder day"));
  DatePickerField::Description time;
  time.placeholder = QStringLiteral("9:00");
  time.label = QStringLiteral("Task reminder time");
  time_ = new DatePickerField(time, reminderDetails_);
  time_->setObjectName(QStringLiteral("task-planner-time"));
  time_->field()->setObjectName(QStringLiteral("task-planner-time-field"));
  time_->setFixedSize(86, 32);
  time_->input()->setAppearance(appearance_);
  time_->edited = [this](const QString& text) { state_->typeTime(text); };
  zone_ = formLabel(QString(), 12, QFont::Normal, secondaryLabelColor(appearance_), reminderDetails_);
  zone_->setWordWrap(false);
  timeRow->addWidget(reminderDay_);
  timeRow->addWidget(time_);
  timeRow->addWidget(zone_);
  timeRow->addStretch();
  connect(reminderDay_, &QAbstractButton::clicked, this, [this] { state_->chooseReminderDay(); });
  return timeRow;
}

QHBoxLayout* TaskPlannerForm::buildButtons() {
  auto* buttons = new QHBoxLayout();
  cancel_ = ControlButton::toolbarAction(QStringLiteral("Cancel"), ControlEmphasis::quiet, false, this);
  cancel_->setObjectName(QStringLiteral("task-planner-cancel"));
  apply_ = ControlButton::toolbarAction(QStringLiteral("Apply"), ControlEmphasis::primary, false, this);
  apply_->setObjectName(QStringLiteral("task-planner-apply"));
  // Both buttons are children of the form and not of the scrolling fields, which keeps them in
  // place while the fields move.
  for (ControlButton* button : {cancel_, apply_}) {
    button->setAppearance(appearance_);
    button->setFocusPolicy(Qt::TabFocus);
  }
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(apply_);
  // Called through a lambda so that dismiss is looked up at the click; connecting the function
  // itself would keep a copy of the empty default that is there during construction.
  connect(cancel_, &QAbstractButton::clicked, this, [this] { dismiss(); });
  connect(apply_, &QAbstractButton::clicked, this, &TaskPlannerForm::applyNow);
  return buttons;
}

void TaskPlannerForm::keyPressEvent(QKeyEvent* event) {
  // The fields leave Escape to the form.
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  FloatingContentView::keyPressEvent(event);
}

bool TaskPlannerForm::eventFilter(QObject* watched, QEvent* event) {
  // The visible fields changed height: the focused field stays in sight,
  // once the scroll range has followed.
  if (scrollFilter_.watches(watched) && event->type() == QEvent::Resize && focusedInput_)
    QMetaObject::invokeMethod(this, &TaskPlannerForm::revealFocused, Qt::QueuedConnection);
  // The resize is only observed; the base class still decides whether the event goes on.
  return FloatingContentView::eventFilter(watched, event);
}

// Return in a text field comes here without passing the button, so the button's disabled state
// does not hold it back: the result of apply() alone decides whether the form closes.
void TaskPlannerForm::applyNow() {
  if (state_->apply()) dismiss();
}

// Copes with the two reports of one move in either order. Going from date to time, if time's gain
// comes first, focusedInput_ is already time when date's loss arrives; the loss does not match and
// is ignored.
void TaskPlannerForm::focusChanged(Input input, bool focused) {
  if (focused) {
    focusedInput_ = input;
    // A click gives the field the keyboard where it stands: moved now, the
    // fields would slide under the pointer, and a double-click's second
    // click would land on whatever came there ("Remind me" above the time).
    const DatePickerField* field = input == Input::date ? date_ : time_;
    if (field->focusReason() != Qt::MouseFocusReason) revealFocused();
  } else if (focusedInput_ == input) {
    focusedInput_.reset();
  }
}

void TaskPlannerForm::revealFocused() {
  // A queued call can arrive after the keyboard has left both fields, or after the reminder's
  // details were hidden, so both are checked again here.
  if (!focusedInput_) return;
  const QWidget* field = *focusedInput_ == Input::date ? static_cast<QWidget*>(date_) : time_;
  if (!field->isVisible()) return;
  const int bottom = field->mapTo(fieldsContent_, QPoint(0, field->height())).y();
  QScrollBar* bar = scroll_->verticalScrollBar();
  // With the field's bottom at 500 and 320 visible, the bar goes to 180, which puts the field on
  // the lower edge. A field ending at 40 would ask for -280 and is held at the bar's minimum.
  bar->setValue(std::clamp(bottom - scroll_->viewport()->height(), bar->minimum(), bar->maximum()));
}

// Rewrites every control from the state, whatever changed. Nothing in here may change the state,
// since later lines rely on the values read at the top.
void TaskPlannerForm::sync() {
  const TaskPlannerState& state = *state_;
  applying_ = true;
  const bool one = !state.severalTasks();
  const auto field = state.field();
  const std::optional<TaskDay> chosen = state.chosen();
  const DateCalendar calendar = state.dates().currentCalendar();

  title_->setText(state.title());
  setShown(purpose_, one);
  purpose_->setSelection(field == TaskPlannerState::Field::planned ? 0
                         : field == TaskPlannerState::Field::due   ? 1
                                                                   : -1);
  setShown(reminderHeader_, one && field == TaskPlannerState::Field::reminder);
  setShown(chosen_, one && field != TaskPlannerState::Field::reminder);
  if (chosen)
    chosen_->setText(state.dayLabel(*chosen));
  else
    chosen_->setText(field == TaskPlannerState::Field::due ? QStringLiteral("No deadline")
                                                           : QStringLiteral("Not planned"));

  DatePickerField::Description date;
  // configure() takes a whole description, so the placeholder, label and symbol given in
  // buildDateEntry() are repeated here; a change to one belongs in both places.
  date.text = state.query();
  date.placeholder = QStringLiteral("Type a date…");
  date.label = QStringLiteral("Task date");
  date.symbol = QStringLiteral("calendar");
  date.invalid = state.invalidDate();
  date.clear = [this] { state_->select(std::nullopt); };
  // A reminder's day has no clear button; the reminder is turned off by its own check box.
  date.showsClear = chosen.has_value() && field != TaskPlannerState::Field::reminder;
  date.submit = [this] { applyNow(); };
  date.focusChanged = [this](bool focused) { focusChanged(Input::date, focused); };
  date_->configure(date);

  const TaskDay current = today(state.dates());
  const std::array<TaskDay, 3> days{current, addingDays(current, 1), addingDays(current, 7)};
  // If today is 10 May, the chips stand for the 10th, 11th and 17th, and choosing the 11th lights
  // "Tomorrow". An empty choice equals none of them, so no chip is lit.
  for (std::size_t i = 0; i < days.size(); ++i) quick_[i]->setSelected(chosen == days[i]);

  // Noon stands for the day because it is far from both midnights, where a clock change could move
  // the moment into a neighbouring day.
  calendar_->configure(calendar, state.month(), chosen ? noon(*chosen, calendar) : std::nullopt, true);

  setShown(reminder_, one);
  remind_->setChecked(state.reminderEnabled());
  setShown(reminderDetails_, one && state.reminderEnabled());
  reminderDay_->setText(state.dayLabel(state.reminderDay()));
  reminderDay_->setAccessibleName(reminderDay_->text());
  // Measured after the text is set, because the width follows the label of the day.
  reminderDay_->setFixedSize(reminderDay_->sizeHint());
  reminderDay_->setSelected(field == TaskPlannerState::Field::reminder);

  DatePickerField::Description time;
  time.text = state.time();
  time.placeholder = QStringLiteral("9:00");
  time.label = QStringLiteral("Task reminder time");
  time.invalid = state.invalidTime();
  time.submit = [this] { applyNow(); };
  time.focusChanged = [this](bool focused) { focusChanged(Input::time, focused); };
  time_->configure(time);

  zone_->setText(state.zoneLabel());
  // Following the plan means something only when there is a planned day.
  setShown(follow_, state.planning().planned.has_value());
  follow_->setChecked(state.planning().reminderFollowsPlan);
  setShown(chipLine_, state.inlineID().has_value());
  const auto& chips = state.inlineReminders();
  // With a single inline reminder the line above is enough; the picker appears from two on, when
  // there is something to choose.
  setShown(chipPicker_, state.inlineID().has_value() && chips.size() > 1);
  if (chipPicker_->count() != static_cast<int>(chips.size())) {
    chipPicker_->clear();
    for (const DateMention& chip : chips)
      chipPicker_->addItem(chip.displayLabel(state.dates().now(), state.dates()), chip.id);
  }
  if (state.inlineID()) chipPicker_->setCurrentIndex(chipPicker_->findData(*state.inlineID()));

  setShown(removedNotice_, state.removedFollowingReminder());
  setShown(orderNotice_, state.plannedAfterDue());
  setShown(error_, state.error().has_value());
  error_->setText(state.error().value_or(QString()));
  apply_->setEnabled(state.canApply());
  // Lowered before relayout(), which can call out to the owner through heightChanged.
  applying_ = false;
  relayout();
}

// May call heightChanged before it returns, if the new limit alters the height.
void TaskPlannerForm::setMaximumPlannerHeight(double height) {
  maximumHeight_ = height;
  relayout();
}

void TaskPlannerForm::relayout() {
  // Everything but the fields keeps its height; the fields give way.
  fieldsContent_->layout()->activate();
  // The layout is activated first so that this hint counts the fields just shown or hidden.
  const int fieldsHeight = fieldsContent_->layout()->sizeHint().height();
  // The padding above and below, and the gaps on either side of the scrolling fields. With a title
  // of 20 and buttons of 30 that is 36 + 20 + 28 + 30 = 114.
  int others = 2 * kPadding + title_->sizeHint().height() + kGap + kGap + apply_->sizeHint().height();
  // The message wraps, so its height is asked for at the width it really has, 336 - 36 = 300. Its
  // gap counts only while it is shown, as the column skips hidden widgets.
  if (!error_->isHidden()) others += error_->heightForWidth(kWidth - 2 * kPadding) + kGap;
  const int cap = static_cast<int>(maximumHeight_);
  const int fieldsShown = std::max(0, std::min(fieldsHeight, cap - others));
  scroll_->setFixedHeight(fieldsShown);
  // With 114 for the others and a cap of 400, fields of 500 get 286 and the form is 400 high;
  // fields of 200 are shown whole and it is 314. A cap of 100 leaves the fields 0, and the form
  // still takes 114, so the title and buttons are not cut.
  const int ideal = std::min(others + fieldsHeight, std::max(cap, others));
  setFixedHeight(ideal);
  if (ideal != ideal_) {
    // Stored before the callback, so an owner that answers with setMaximumPlannerHeight() is
    // called again only if the height really changes once more.
    ideal_ = ideal;
    heightChanged();
  }
}

} // namespace velmora
