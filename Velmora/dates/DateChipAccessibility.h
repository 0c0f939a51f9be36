#pragma once
// Date chips for assistive technology: one accessible button per chip among
// the editor's accessible children, named "Date: Tomorrow" or "Reminder:
// Tomorrow, 9:00 AM" (with ", completed" or ", reminder time has passed"),
// its help the chip's full date and zone, "Edit date and reminder" added
// while the chip can be edited; pressing it opens the chip's picker.
//
// The buttons are invisible children of the editor placed over their chips
// (the pointer passes through them). They are made only while assistive
// technology is active, and made again after every edit of the text.

#include "Velmora/editor/document/EditorText.h"
#ifndef Q_MOC_RUN
#include "core/dates/DateMention.h"
#include "core/model/ContentRef.h"
#endif

#include <QAbstractButton>
#include <QAccessible>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class BlockTextView;

class DateChipElement final : public QAbstractButton {
  Q_OBJECT
public:
  DateChipElement(BlockTextView& editor, TextRange range, const DateMention& mention, Timestamp now, QWidget* parent);
  TextRange range() const { return range_; }
  // Whether the chip can still be edited from here.
  bool editable() const;
  // The help as told now.
  QString help() const;
  void open();

protected:
  void paintEvent(QPaintEvent*) override {}

private:
  QPointer<BlockTextView> editor_;
  TextRange range_;
  QString mentionID_;
  std::optional<ContentRef> source_;
  QString help_;
};

class DateChipAccessibility final : public QObject, public QAccessible::ActivationObserver {
  Q_OBJECT
public:
  // The editor's chip elements, made on first use (a child of the editor).
  static DateChipAccessibility& of(BlockTextView& editor);
  ~DateChipAccessibility() override;

  // The elements of the text's chips in order, made now when stale.
  const std::vector<QPointer<DateChipElement>>& elements();

  void accessibilityActiveChanged(bool active) override;

private:
  explicit DateChipAccessibility(BlockTextView& editor);
  void drop();
  void scheduleRebuild();

  BlockTextView& editor_;
  std::vector<QPointer<DateChipElement>> elements_;
  bool stale_ = true;
  bool scheduled_ = false;
};

} // namespace velmora
