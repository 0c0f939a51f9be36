/*
 * Finds misspelt words in two passes: the range is cut into runs free of code, then each run is
 * split at its word boundaries and its words are put to the checker. Both passes give positions in
 * the whole text and keep nothing between calls.
 */
#include "Velmora/editor/input/SpellChecking.h"

#include "Velmora/editor/document/EditorValueReading.h"

#include <QTextBoundaryFinder>

namespace velmora {

namespace read = EditorValueReading;

std::vector<TextRange> checkedRuns(const EditorText& text, TextRange range) {
  std::vector<TextRange> runs;
  if (range.location < 0 || range.length < 0 || range.end() > text.length()) return runs;
  // Returning true from the callback goes on to the next run, so code is skipped without ending
  // the walk.
  text.forEachRun(range, [&](const EditorAttributes& attributes, TextRange run) {
    const bool code =
        read::string(attributes, EditorKey::blockKind) == u"code" || read::isTrue(attributes, EditorKey::inlineCode);
    if (code) return true;
    // Neighbouring runs that differ in other attributes are one run here,
    // so a word spanning a bold part is checked whole.
    if (!runs.empty() && runs.back().end() == run.location)
      runs.back().length += run.length;
    else
      runs.push_back(run);
    return true;
  });
  return runs;
}

std::vector<TextRange> misspeltWords(const EditorText& text, TextRange range, const SpellChecker& checker) {
  std::vector<TextRange> misspelt;
  for (const TextRange run : checkedRuns(text, range)) {
    const QString part = text.text(run);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, part);
    // The boundary at the very start is not stepped onto.
    qsizetype start = words.boundaryReasons() & QTextBoundaryFinder::StartOfItem ? 0 : -1;
    for (qsizetype at = words.toNextBoundary(); at >= 0; at = words.toNextBoundary()) {
      const QTextBoundaryFinder::BoundaryReasons reasons = words.boundaryReasons();
      if (reasons & QTextBoundaryFinder::StartOfItem) start = at;
      // Not every boundary ends a word. A start of -1 means no word is open, so the gap between
      // two words is never taken for one.
      if (!(reasons & QTextBoundaryFinder::EndOfItem) || start < 0) continue;
      const QStringView word = QStringView(part).mid(start, at - start);
      // One boundary can end a word and start the next.
      start = reasons & QTextBoundaryFinder::StartOfItem ? at : -1;
      const bool letters = std::ranges::any_of(word, [](QChar c) { return c.isLetter(); });
      const bool digits = std::ranges::any_of(word, [](QChar c) { return c.isDigit(); });
      // The view points into part, so the pointer difference is the word's offset in its run:
      // offset 4 in a run at 10 gives 14.
      if (letters && !digits && !checker.knows(word))
        misspelt.push_back({run.location + (word.data() - part.constData()), word.size()});
    }
  }
  return misspelt;
}

} // namespace velmora
