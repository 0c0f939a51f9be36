/*
 * Builds the date and reminder form out of child controls and places them by fixed coordinates
 * instead of a Qt layout. Three things move those coordinates: the calendar's number of week rows,
 * whether the time row shows and whether there is a message. idealHeight() turns them into a
 * height and layoutNow() hangs the lower controls on it, so the two must change together. The view
 * never resizes itself after construction; whoever changes one of these inputs has to bring the
 * height in line.
 */
#include "Velmora/dates/DateMentionPickerView.h"

#include "Velmora/dates/DateCalendarView.h"
#include "Velmora/dates/DateControlLook.h"
#include "Velmora/dates/DatePickerButton.h"
#include "Velmora/dates/DatePickerInput.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace velmora {

namespace look = DateControlLook;

namespace {

QLabel* smallLabel(int pixels, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  // With the default format, text that looks like markup would be rendered as rich text; plain
  // text shows a message exactly as written.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixels);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

} // namespace

DateMentionPickerView::DateMentionPickerView(std::function<Timestamp()> now, Appearance appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
  setAccessibleName(QStringLiteral("Date and reminder"));
  setAttribute(Qt::WA_StyledBackground, false);
  dateInput_ = new DatePickerInput(QStringLiteral("Type a date\u2026"), QStringLiteral("calendar"), this);
  dateInput_->field()->setAccessibleName(QStringLiteral("Date"));
  dateInput_->field()->setAccessibleDescription(QStringLiteral("Type today, tomorrow, a weekday, or a date."));
  calendar_ = new DateCalendarView(std::move(now), this);
  today_ = new DatePickerButton(QStringLiteral("Today"), QString(), DatePickerButton::Style::shortcut, this);
  tomorrow_ = new DatePickerButton(QStringLiteral("Tomorrow"), QString(), DatePickerButton::Style::shortcut, this);
  nextWeek_ = new DatePickerButton(QStringLiteral("Next week"), QString(), DatePickerButton::Style::shortcut, this);
  reminder_ = new DatePickerCheckbox(QStringLiteral("Remind me"), this);
  timeLabel_ = smallLabel(12, look::secondaryLabel(appearance), this);
  timeLabel_->setText(QStringLiteral("Time"));
  zone_ = smallLabel(11, look::secondaryLabel(appearance), this);
  timeInput_ = new DatePickerInput(QStringLiteral("9:00"), QString(), this);
  QFont digits = timeInput_->field()->font();
  digits.setPixelSize(13);
  digits.setStyleHint(QFont::Monospace);
  timeInput_->field()->setFont(digits);
  timeInput_->field()->setAlignment(Qt::AlignCenter);
  timeInput_->field()->setAccessibleName(QStringLiteral("Reminder time"));
  timeInput_->field()->setAccessibleDescription(
      QStringLiteral("Type a time, such as 9am or 14:30. Up and Down adjust by 15 minutes."));
  info_ = smallLabel(11, look::orange(appearance), this);
  info_->setWordWrap(true);
  submit_ = new DatePickerButton(QStringLiteral("Insert date"), QString(), DatePickerButton::Style::primary, this);
  remove_ = new DatePickerButton(QStringLiteral("Remove date"), QString(), DatePickerButton::Style::plain, this);
  cancel_ = new DatePickerButton(QStringLiteral("Cancel"), QString(), DatePickerButton::Style::plain, this);
  divider_ = new QFrame(this);
  divider_->setFrameShape(QFrame::NoFrame);
  // Without a frame, only this background fill makes the one-pixel line visible, in the palette's
  // Window colour.
  divider_->setAutoFillBackground(true);
  QPalette line = divider_->palette();
  line.setColor(QPalette::Window, look::separator(appearance));
  divider_->setPalette(line);

  // The controls start in the light appearance, so each has to be told the one in use.
  for (DatePickerButton* button : {today_, tomorrow_, nextWeek_, submit_, remove_, cancel_})
    button->setAppearance(appearance);
  dateInput_->setAppearance(appearance);
  timeInput_->setAppearance(appearance);
  calendar_->setAppearance(appearance);
  QPalette text = reminder_->palette();
  text.setColor(QPalette::WindowText, look::label(appearance));
  reminder_->setPalette(text);
  // 396 is idealHeight() for five week rows with no time row or message: 32 * 5 + 236. A hidden
  // widget gets its resize event only when shown, hence the direct layout call after it.
  resize(kWidth, 396);
  layoutNow();
}

void DateMentionPickerView::setShowsTime(bool shows) {
  if (showsTime_ == shows) return;
  showsTime_ = shows;
  layoutNow();
}

void DateMentionPickerView::setInfo(const QString& text) {
  if (info_->text() == text) return;
  info_->setText(text);
  layoutNow();
}

int DateMentionPickerView::idealHeight() const {
  return 32 * calendar_->weekCount() + 136 + 100 + (showsTime_ ? 40 : 0) + (info_->text().isEmpty() ? 0 : 34);
}

// Uses idealHeight(), not the current height(), so positions are right even before the panel has
// been resized. With five weeks the calendar ends at 296, the divider is at 304 and the time row
// at 352. Changing the calendar's week count or hiding the remove button needs a new call, as
// neither is watched here.
void DateMentionPickerView::layoutNow() {
  const int w = calendar_->weekCount();
  const int h = idealHeight();
  dateInput_->setGeometry(16, 12, 288, 32);
  today_->setGeometry(16, 52, 80, 28);
  tomorrow_->setGeometry(102, 52, 98, 28);
  nextWeek_->setGeometry(206, 52, 98, 28);
  calendar_->setGeometry(16, 84, 288, 32 * w + 52);
  divider_->setGeometry(16, 32 * w + 144, 288, 1);
  reminder_->setGeometry(20, 32 * w + 154, 284, 28);
  timeLabel_->setGeometry(24, 32 * w + 199, 45, 20);
  zone_->setGeometry(73, 32 * w + 200, 119, 18);
  timeInput_->setGeometry(202, 32 * w + 192, 102, 32);
  timeLabel_->setVisible(showsTime_);
  zone_->setVisible(showsTime_);
  timeInput_->setVisible(showsTime_);
  info_->setGeometry(20, h - 77, 280, 30);
  info_->setVisible(!info_->text().isEmpty());
  // isHidden() reports only an explicit hide; isVisible() would also be false while the panel
  // itself is not yet shown.
  const bool removable = !remove_->isHidden();
  remove_->setGeometry(16, h - 44, 92, 32);
  cancel_->setGeometry(removable ? 114 : 16, h - 44, 76, 32);
  // The right edge stays at 304 either way: 198 + 106 beside a remove button, 166 + 138 without
  // one.
  submit_->setGeometry(removable ? 198 : 166, h - 44, removable ? 106 : 138, 32);
}

void DateMentionPickerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutNow();
}

void DateMentionPickerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A one-pixel pen is centred on its path, so the half-pixel inset makes the border cover whole
  // pixels within the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(look::separator(appearance_), 1));
  painter.setBrush(paletteColor(PaletteColor::floating, appearance_));
  painter.drawRoundedRect(box, 12, 12);
}

void DateMentionPickerView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape counts as handled even when no callback is set, so it does not travel on to the
    // parent.
    if (cancel) cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

} // namespace velmora
