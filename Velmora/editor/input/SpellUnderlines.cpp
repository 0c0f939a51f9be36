/*
 * Underlines the misspelt words of one editor view after a pause. The timer leads to checkNow,
 * which finds the blocks in sight, walks their paragraphs, gets each one's words from the cache or
 * the checker, and hands them to underline as positions in the editor text. The cache is a pair of
 * tables, one filled by the running check and one left by the check before, swapped at the end.
 * Changing the checker must empty the cache, as its keys do not say which checker answered.
 */
#include "Velmora/editor/input/SpellUnderlines.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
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

// Letting go of the shared dictionary matters here, since currentChecker prefers it to the factory
// for as long as it is set.
void SpellUnderlines::setCheckerFactory(CheckerFactory factory) {
  factory_ = std::move(factory);
  shared_.clear();
  checker_.reset();
  checked_.clear();
}

void SpellUnderlines::share(SharedSpelling& spelling) {
  // Held by a QPointer, so if the shared object is destroyed, currentChecker falls back to the
  // factory.
  shared_ = &spelling;
  checker_.reset();
  checked_.clear();
  // The first check of any editor starts the load; each editor checks again
  // once it is done.
  connect(&spelling, &SharedSpelling::ready, this, &SpellUnderlines::schedule, Qt::UniqueConnection);
}

const SpellChecker* SpellUnderlines::currentChecker() {
  if (shared_) {
    shared_->load();
    return shared_->checker();
  }
  // The optional records that the factory was asked, the pointer inside it whether there was a
  // dictionary. A null result therefore counts as made, and the factory is not called again at
  // each check.
  if (!checker_) checker_ = factory_ ? factory_() : nullptr;
  return checker_->get();
}

void SpellUnderlines::schedule() {
  // Starting a running timer restarts it, so the pause counts from the latest call.
  pause_.start();
}

void SpellUnderlines::checkNow() {
  // A direct call also takes the place of the check still waiting, which would otherwise follow
  // it.
  pause_.stop();
  ++checks_;
  // Only writing that can be edited is checked, as the platforms do.
  if (view_.isReadOnly() || !view_.isVisible()) {
    checked_.clear();
    underline({});
    Q_EMIT checked();
    return;
  }
  const SpellChecker* checker = currentChecker();
  std::vector<TextRange> words;
  if (checker) {
    const DocumentEditorText& text = view_.editorText();
    const TextRange sight = paragraphsInSight();
    for (qsizetype at = sight.location; at < sight.end();) {
      const TextRange paragraph = text.paragraphRange(at);
      // A paragraph that does not reach past the current position would keep the loop here
      // forever.
      if (paragraph.end() <= at) break;
      for (const TextRange word : misspeltIn(paragraph, *checker))
        words.push_back({paragraph.location + word.location, word.length});
      at = paragraph.end();
    }
  }
  // Words kept from the earlier check survive only if misspeltIn copied them over in this one, so
  // paragraphs out of sight drop out. Without a checker nothing was copied and the cache ends up
  // empty.
  checked_.swap(checking_);
  checking_.clear();
  underline(words);
  Q_EMIT checked();
}

TextRange SpellUnderlines::paragraphsInSight() const {
  const DocumentEditorText& text = view_.editorText();
  const BlockEditorCoordinator* owner = view_.owner();
  if (!owner) return {0, text.length()};
  const std::vector<Block>& shown = owner->projectedBlocks();
  const QPointF offset = view_.scrollOffset();
  const QRect sight = view_.viewport()->rect();
  const auto [first, last] = view_.blocksAcross(shown, sight.top() + offset.y(), sight.bottom() + offset.y());
  std::optional<TextRange> from;
  std::optional<TextRange> to;
  // Blocks without a range in the text are passed over from both ends, so the result runs from the
  // first to the last block that has one. If none has, the range is empty.
  for (std::size_t index = first; index < last && !from; ++index) from = owner->range(shown[index].id);
  for (std::size_t index = last; index > first && !to; --index) to = owner->range(shown[index - 1].id);
  if (!from || !to) return {0, 0};
  // Both ends are held within the text: blocks reaching from 40 to 120 in a text of 100 give
  // location 40 and length 60.
  const qsizetype start = std::min(from->location, text.length());
  const qsizetype end = std::min(std::max(to->end(), start), text.length());
  return {start, end - start};
}

// The reference points into checking_, and a later insertion can move it, so the caller must
// finish with the words before asking for the next paragraph.
const SpellUnderlines::Words& SpellUnderlines::misspeltIn(TextRange paragraph, const SpellChecker& checker) {
  const DocumentEditorText& text = view_.editorText();
  const std::vector<TextRange> runs = checkedRuns(text, paragraph);
  // Its text and where code leaves it unchecked name what the dictionary
  // would be asked.
  QString key = text.text(paragraph);
  key.reserve(key.size() + 1 + 4 * qsizetype(runs.size()));
  key += QChar(0);
  // Each number takes two 16-bit units, high half first: 70000 becomes 1 and 4464. Run positions
  // count from the paragraph's start, so a paragraph pushed down by typing above it keeps its key.
  const auto number = [&key](qsizetype value) {
    key += QChar(char16_t(value >> 16)), key += QChar(char16_t(value & 0xFFFF));
  };
  for (const TextRange run : runs) number(run.location - paragraph.location), number(run.length);
  // The running check is looked up first, so two equal paragraphs in sight share one answer.
  if (const auto known = checking_.constFind(key); known != checking_.constEnd()) return *known;
  if (const auto known = checked_.constFind(key); known != checked_.constEnd()) return *checking_.insert(key, *known);
  Words words;
  for (const TextRange word : misspeltWords(text, paragraph, checker))
    words.push_back({word.location - paragraph.location, word.length});
  return *checking_.insert(key, std::move(words));
}

void SpellUnderlines::underline(const std::vector<TextRange>& words) {
  const DocumentEditorText& text = view_.editorText();
  std::vector<std::pair<int, int>> wanted;
  wanted.reserve(words.size());
  for (const TextRange word : words)
    wanted.emplace_back(int(text.documentPosition(word.location)), int(text.documentPosition(word.end())));
  // The underlines shown move with the writing: unchanged, they stay (and
  // nothing is painted again). Other parts' selections are kept.
  std::vector<std::pair<int, int>> shown;
  QList<QTextEdit::ExtraSelection> others;
  for (const QTextEdit::ExtraSelection& extra : view_.extraSelections()) {
    // The underline style is the sole sign of whose selection this is; a spell-check underline set
    // by other code would be replaced here too.
    if (extra.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
      shown.emplace_back(extra.cursor.selectionStart(), extra.cursor.selectionEnd());
    else
      others.append(extra);
  }
  if (shown == wanted) return;
  QTextCharFormat wavy;
  wavy.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  wavy.setUnderlineColor(QColor(220, 50, 47));
  QList<QTextEdit::ExtraSelection> underlines;
  underlines.reserve(qsizetype(wanted.size()));
  for (const auto& [start, end] : wanted) {
    QTextCursor cursor(view_.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    underlines.append({cursor, wavy});
  }
  // The call replaces the view's whole list, so the selections of others have to be handed back
  // with the new ones.
  view_.setExtraSelections(underlines + others);
}

} // namespace velmora
