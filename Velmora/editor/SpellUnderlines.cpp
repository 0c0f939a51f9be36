/*
 * Marks misspelt words in the paragraphs in sight by handing the view a list of extra selections.
 * Each call to schedule restarts a single-shot timer, so a burst of calls ends in one checkNow.
 * Each check replaces the whole list, so outdated underlines vanish without being tracked.
 */
#include "Velmora/editor/SpellUnderlines.h"

#include "Velmora/editor/BlockTextView.h"

#include <QScrollBar>
#include <QTextCursor>

namespace velmora {

SpellUnderlines::SpellUnderlines(BlockTextView& view, CheckerFactory factory)
    : view_(view), factory_(std::move(factory)) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, &SpellUnderlines::checkNow);
}

void SpellUnderlines::setCheckerFactory(CheckerFactory factory) {
  factory_ = std::move(factory);
  // Back to "not asked yet", so the next check calls the new factory.
  checker_.reset();
}

void SpellUnderlines::schedule() { pause_.start(); }

void SpellUnderlines::checkNow() {
  pause_.stop();
  ++checks_;
  // Only writing that can be edited is checked, as the platforms do.
  if (view_.isReadOnly() || !view_.isVisible()) {
    if (!view_.extraSelections().isEmpty()) view_.setExtraSelections({});
    Q_EMIT checked();
    return;
  }
  // An unset optional means the factory was not asked; a null pointer inside means it had no
  // checker, and it is not asked again.
  if (!checker_) checker_ = factory_ ? factory_() : nullptr;
  QList<QTextEdit::ExtraSelection> underlines;
  if (*checker_) {
    const DocumentEditorText& text = view_.editorText();
    const QRect sight = view_.viewport()->rect();
    const qsizetype top = text.textPosition(view_.cursorForPosition(sight.topLeft()).position());
    const qsizetype bottom = text.textPosition(view_.cursorForPosition(sight.bottomRight()).position());
    // Widened to whole paragraphs, so a word cut by the edge of the viewport is checked complete.
    const qsizetype from = text.paragraphRange(std::min(top, text.length())).location;
    const qsizetype to = std::min(text.paragraphRange(std::min(bottom, text.length())).end(), text.length());
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wavy.setUnderlineColor(QColor(220, 50, 47));
    for (const TextRange word : misspeltWords(text, {from, std::max<qsizetype>(0, to - from)}, **checker_)) {
      QTextCursor cursor(view_.document());
      cursor.setPosition(text.documentPosition(word.location));
      cursor.setPosition(text.documentPosition(word.end()), QTextCursor::KeepAnchor);
      underlines.append({cursor, wavy});
    }
  }
  view_.setExtraSelections(underlines);
  Q_EMIT checked();
}

} // namespace velmora
