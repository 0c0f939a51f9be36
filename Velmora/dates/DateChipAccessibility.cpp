/*
 * Gives the date chips of an editor buttons that assistive technology can read and press. One
 * DateChipAccessibility per editor holds the list; an edit, a scroll or assistive technology
 * switching off drops it and marks it stale, and the next call of elements() builds it afresh.
 * While assistive technology is active, that call is queued for a later turn. Each button
 * remembers the range, mention and content it was made for and compares them again before it opens
 * the picker.
 */
#include "Velmora/dates/DateChipAccessibility.h"

#include "Velmora/dates/DatePickerSlot.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/NextTurn.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTimeZone>

namespace velmora {

DateChipElement::DateChipElement(BlockTextView& editor, TextRange range, const DateMention& mention, Timestamp now,
                                 QWidget* parent)
    : QAbstractButton(parent), editor_(&editor), range_(range), mentionID_(mention.id) {
  if (BlockEditorCoordinator* owner = editor.owner()) source_ = owner->ref();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  const DateEnvironment environment{nullptr, QString::fromUtf8(QTimeZone::systemTimeZoneId()), QLocale()};
  const int position = editor.editorText().documentPosition(range.location);
  const bool completed = objectCompleted(editor.document(), position);
  const DateMention::Emphasis emphasis = mention.emphasis(now, completed, environment);
  QString name = (mention.reminder ? QStringLiteral("Reminder: ") : QStringLiteral("Date: ")) +
                 mention.displayLabel(now, environment);
  if (emphasis == DateMention::Emphasis::completed) name += QStringLiteral(", completed");
  if (emphasis == DateMention::Emphasis::elapsed) name += QStringLiteral(", reminder time has passed");
  setText(name);
  setAccessibleName(name);
  help_ = mention.label(environment) + QStringLiteral(" · ") + mention.timeZoneID;
  // Comes after source_, mentionID_ and help_ are set, because help() reads them through
  // editable(). The description stays as told here, while a later help() asks again.
  setAccessibleDescription(help());
  connect(this, &QAbstractButton::clicked, this, &DateChipElement::open);
}

bool DateChipElement::editable() const {
  if (!editor_) return false;
  BlockEditorCoordinator* owner = editor_->owner();
  // With a coordinator its ref must equal the recorded one; without one nothing may have been
  // recorded. An element made under a coordinator therefore stops being editable once the editor
  // has none.
  if (owner ? !(source_ && owner->ref() == *source_) : source_.has_value()) return false;
  const std::optional<DateMention> chip = EditorDates::mention(*editor_, range_.location);
  if (!chip || chip->id != mentionID_) return false;
  return EditorDates::canShowDatePicker(*editor_, range_);
}

QString DateChipElement::help() const {
  return editable() ? help_ + QStringLiteral(". Edit date and reminder") : help_;
}

void DateChipElement::open() {
  if (editable()) DatePickerSlot::of(*editor_).open(range_);
}

DateChipAccessibility& DateChipAccessibility::of(BlockTextView& editor) {
  if (auto* found = editor.findChild<DateChipAccessibility*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
  return *new DateChipAccessibility(editor);
}

DateChipAccessibility::DateChipAccessibility(BlockTextView& editor) : QObject(&editor), editor_(editor) {
  QAccessible::installActivationObserver(this);
  // Every edit of the text drops the elements.
  connect(editor.document(), &QTextDocument::contentsChange, this, [this] {
    drop();
    if (QAccessible::isActive()) scheduleRebuild();
  });
  // Elements keep the geometry they were given, so a scroll would leave them beside their chips.
  connect(editor.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    drop();
    if (QAccessible::isActive()) scheduleRebuild();
  });
  if (QAccessible::isActive()) scheduleRebuild();
}

DateChipAccessibility::~DateChipAccessibility() {
  QAccessible::removeActivationObserver(this);
}

void DateChipAccessibility::accessibilityActiveChanged(bool active) {
  if (active)
    scheduleRebuild();
  else
    drop();
}

void DateChipAccessibility::drop() {
  // Deletion is deferred, so an element whose own click led here is not destroyed while its
  // handler still runs.
  for (const QPointer<DateChipElement>& element : elements_)
    if (element) element->deleteLater();
  elements_.clear();
  stale_ = true;
}

void DateChipAccessibility::scheduleRebuild() {
  // Several edits in one turn share a single rebuild.
  if (scheduled_) return;
  scheduled_ = true;
  onNextTurn(this, [this] {
    // Cleared before building, so a change during elements() can queue another rebuild.
    scheduled_ = false;
    elements();
  });
}

const std::vector<QPointer<DateChipElement>>& DateChipAccessibility::elements() {
  if (!stale_) return elements_;
  stale_ = false;
  const EditorObjectPainter* painter = EditorObjectPainter::of(editor_.document());
  // One reading of the clock serves the whole list, so two chips cannot disagree about which day
  // is today.
  const Timestamp now = editor_.owner() ? editor_.owner()->store().clock().now()
                        : painter       ? painter->dateNow()
                                        : SystemClock().now();
  // Chip frames are in viewport coordinates but the elements are children of the editor, so each
  // frame is shifted by the viewport's position.
  const QPoint offset = editor_.viewport()->pos();
  for (const EditorDates::Chip& chip : EditorDates::chips(editor_)) {
    auto* element = new DateChipElement(editor_, chip.range, chip.mention, now, &editor_);
    if (const std::optional<QRectF> frame = EditorDates::frame(editor_, chip.range.location))
      element->setGeometry(frame->toRect().translated(offset));
    element->show();
    elements_.emplace_back(element);
  }
  return elements_;
}

} // namespace velmora
