#pragma once
// The one date picker an editor may have open. Opening closes the one
// before (without returning focus); the picker forgets itself here when it
// closes, so the slot never points at a closed picker.

#ifndef Q_MOC_RUN
#include "Velmora/editor/document/EditorText.h"
#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMention.h"
#endif

#include <QObject>
#include <QPointer>

#include <optional>

namespace velmora {

class BlockTextView;
class DateMentionController;

class DatePickerSlot final : public QObject {
  Q_OBJECT
public:
  // The slot of `editor`, made on first use (a child of the editor).
  static DatePickerSlot& of(BlockTextView& editor);

  // Opens the picker on a chip's character or on "@…" text (with a
  // suggested date), when the editor allows it. The environment's clock is
  // the editor's store's.
  DateMentionController* open(TextRange range, const std::optional<DateMention>& initial = std::nullopt);
  void close();
  // The editor's pop-ups are dismissed (the editor lost the keyboard, or
  // another pop-up opens): the picker closes unless the keyboard went into
  // it.
  void dismiss();
  DateMentionController* current() const;

private:
  explicit DatePickerSlot(BlockTextView& editor);
  DateEnvironment environment() const;

  BlockTextView& editor_;
  QPointer<DateMentionController> current_;
};

} // namespace velmora
