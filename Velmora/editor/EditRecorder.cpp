/*
 * Turns the document's change reports into character edits: the characters now at the reported
 * place are compared with the mirror, and a report that altered none is dropped. Any other brings
 * the mirror and the known length up to date and calls the callback, and outside renders it is
 * kept until clear().
 */
#include "Velmora/editor/EditRecorder.h"

#include "Velmora/editor/document/DocumentEditorText.h"

#include <QTextDocument>

#include <algorithm>

namespace velmora {

namespace {
// Larger changes are read back from the whole document at once.
constexpr int kCharacterReadLimit = 256;
} // namespace

EditRecorder::EditRecorder(DocumentEditorText& text) : text_(text) {
  edits_.reserve(2);
  rebuildMirror();
  textLength_ = text_.length();
  connection_ =
      QObject::connect(text_.document(), &QTextDocument::contentsChange, text_.document(),
                       [this](int position, int removed, int added) { documentChanged(position, removed, added); });
}

// The connection's context is the document, which outlives the recorder, so it would otherwise go
// on calling into a destroyed object.
EditRecorder::~EditRecorder() {
  QObject::disconnect(connection_);
}

void EditRecorder::clear() {
  edits_.clear();
  pending_ = false;
}

// The document's characters with its final paragraph mark, which its
// changes may count in.
void EditRecorder::rebuildMirror() {
  mirror_.assign(text_.document()->toRawText() + QChar(QChar::ParagraphSeparator));
}

void EditRecorder::documentChanged(int position, int removed, int added) {
  if (attributePasses_ > 0) return;
  QTextDocument* document = text_.document();
  const int count = document->characterCount();
  // The document may count its final paragraph mark into a change.
  const int end = std::min(position + added, count);
  // With "ab" the mirror holds 3 characters; typing one more gives 3 - 0 + 1 = 4, the document's
  // count. A report that does not add up this way rebuilds the mirror and counts as a character
  // change.
  const bool fits = position >= 0 && position <= mirror_.size() && position + removed <= mirror_.size() &&
                    mirror_.size() - removed + (end - position) == count;
  if (!fits || end - position > kCharacterReadLimit) {
    // The old characters must be taken before the rebuild overwrites them.
    const QString before = fits ? mirror_.mid(position, removed) : QString();
    rebuildMirror();
    if (fits && removed == end - position && mirror_.reads(position, removed, before)) return;
  } else {
    QString now;
    now.reserve(end - position);
    for (int at = position; at < end; ++at) now += document->characterAt(at);
    if (removed == end - position && mirror_.reads(position, removed, now)) return;
    mirror_.replace(position, removed, now);
  }

  const qsizetype length = text_.length();
  // The length is updated during renders too, so the next kept edit's delta does not include what
  // a render added.
  const qsizetype delta = length - std::exchange(textLength_, length);
  if (charactersChanged_) charactersChanged_();
  if (rendering_) return;
  pending_ = true;
  if (edits_.size() >= 2) return;
  const qsizetype from = std::clamp<qsizetype>(text_.textPosition(position), 0, length);
  const qsizetype to = std::clamp<qsizetype>(text_.textPosition(end), from, length);
  edits_.push_back({{from, to - from}, delta});
}

} // namespace velmora
