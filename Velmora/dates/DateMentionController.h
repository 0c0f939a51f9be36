#pragma once
// The date-and-reminder picker of one editor: a panel beside a date chip (or
// beside the "@…" text a new chip will replace) in which the user types a
// day in words or picks it (Today, Tomorrow, Next week, the month
// calendar), turns "Remind me" on with a time of day, and writes the chip
// as one undo step ("Set date"), or removes it ("Remove date"). Opened on
// "@…" text without a suggested chip, the date field starts with what was
// typed after the "@".
//
// The panel is a child of the editor's window, inside its content inset by
// 10; it takes the keyboard, closes on a click outside it (the click still
// lands), Escape, the application going inactive, or the chip scrolling out
// of sight, and chooses once whether it stands above or below the chip.
//
// Before writing it checks that the editor still shows what it showed at
// opening: the same writing, the chip unchanged, or the very "@…" text it
// was opened on in the same block; otherwise it writes nothing. GUI thread
// only.

#ifndef Q_MOC_RUN
#include "Velmora/editor/document/EditorText.h"
#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMentionDraft.h"
#include "core/model/ContentRef.h"
#endif

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QVariantAnimation;

namespace velmora {

class BlockTextView;
class DateMentionPickerView;

namespace DatePickerTexts {
inline const QString kBadDate = QStringLiteral("Try a date like tomorrow or 15 Oct 2026.");
inline const QString kBadTime = QStringLiteral("Enter a time like 9am or 14:30.");
inline const QString kPastReminder = QStringLiteral("Choose a future time for this reminder.");
inline const QString kInsertDate = QStringLiteral("Insert date");
inline const QString kSetReminder = QStringLiteral("Set reminder");
inline const QString kApply = QStringLiteral("Apply");
} // namespace DatePickerTexts

class DateMentionController final : public QObject {
  Q_OBJECT
public:
  DateMentionController(BlockTextView& editor, TextRange range, std::optional<DateMention> mention,
                        std::optional<DateMention> initial, DateEnvironment environment, QObject* parent = nullptr);
  ~DateMentionController() override;

  void show();
  void position();
  void refresh();
  // Tears the panel down; with `restoreFocus` the keyboard returns to the
  // editor.
  void close(bool restoreFocus);
  bool canCommit() const;
  void confirm();
  void remove();
  void cancel();
  void unavailable();
  void selectToday();
  void selectTomorrow();
  void selectNextWeek();
  void toggleReminder();

  // Told when the picker closed (the holder forgets it).
  std::function<void()> closed;
  // The alert for a confirm that cannot write.
  std::function<void()> alert;

  DateMentionPickerView* view() const { return view_; }
  const DateMentionDraft& draft() const { return draft_; }
  const TextRange& range() const { return range_; }
  bool isOpen() const { return view_ != nullptr; }
  std::optional<bool> opensAbove() const { return opensAbove_; }
  // Where the panel is going (the end of a running resize).
  QRect targetGeometry() const { return target_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  DateCalendar calendar() const;
  void updateQuery();
  void updateTime();
  void updateKeyOrder();
  void dateTextChanged();
  void timeTextChanged();
  void editingEnded(bool timeField);
  void stepTime(int minutes);
  void selectDay(Timestamp day);
  bool stillShown() const;
  bool keyInField(QLineEdit* field, QKeyEvent& event);

  QPointer<BlockTextView> editor_;
  TextRange range_;
  std::optional<DateMention> original_;
  std::optional<DateMention> initial_;
  DateEnvironment environment_;
  DateMentionDraft draft_;
  Timestamp displayedMonth_;
  QPointer<DateMentionPickerView> view_;
  // What the editor showed at opening: its writing, the block of the range
  // and the range's exact text.
  std::optional<ContentRef> shownRef_;
  QString shownBlockID_;
  QString shownText_;
  bool invalidQuery_ = false;
  bool invalidTime_ = false;
  bool revealQueryError_ = false;
  bool revealTimeError_ = false;
  bool typingDateOrTime_ = false;
  bool composing_ = false;
  std::optional<bool> opensAbove_;
  bool animateResize_ = false;
  bool watching_ = false;
  QRect target_;
  QPointer<QVariantAnimation> animation_;
};

} // namespace velmora
