/*
 * Finds the block of a thought that best answers a query. Query and blocks are folded the same
 * way, then the blocks' folds are joined into one buffer whose offsets lead a byte hit back to its
 * block. Text with surrogates is compared block by block as UTF-16 instead.
 */
#include "Velmora/library/SearchPassages.h"

#include "Velmora/library/SearchExcerpts.h"
#include "Velmora/pickers/MentionFolding.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

bool hasSurrogates(QStringView text) {
  return std::ranges::any_of(text, [](QChar unit) { return unit.isSurrogate(); });
}

} // namespace

bool isAscii(QStringView text) {
  return std::ranges::all_of(text, [](QChar unit) { return unit.unicode() < 0x80; });
}

FoldedQuery FoldedQuery::of(QStringView query) {
  FoldedQuery folded{foldedForMention(query.trimmed()), {}};
  qsizetype start = -1;
  const QString& text = folded.text;
  // Runs one step past the end so that a last word is closed too; the size test comes first, so
  // text[i] is not read there. "red fox" gives the words at 0 and 4.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool space = i == text.size() || text[i].isSpace();
    if (space && start >= 0) {
      folded.words.push_back(text.mid(start, i - start));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  return folded;
}

// text8 and wide read folded, which must therefore stay declared before them. words8 keeps the
// order of folded.words, as passageFor indexes both with one number.
PassageNeedles::PassageNeedles(QStringView query)
    : folded(FoldedQuery::of(query)), text8(folded.text.toStdString()), wide(hasSurrogates(folded.text)) {
  for (const QString& word : folded.words) words8.push_back(word.toStdString());
}

ThoughtPassages ThoughtPassages::of(const Collection& library, const Thought& thought) {
  ThoughtPassages passages;
  passages.shown.reserve(thought.blocks.size());
  for (const QString& id : thought.blocks) {
    if (!isAvailable(library, ContentRef::block(id))) continue;
    const Block* block = library.blocks.find(id);
    if (!block) continue;
    PassageText passage;
    passage.id = id;
    const QString foldedText = foldedForMention(plainText(*block));
    // Offsets count UTF-8 bytes and leave out the closing NUL: folds "ab" and "cd" take 0 to 2 and
    // 3 to 5.
    passage.begin = passages.folded.size();
    passages.folded += foldedText.toStdString();
    passage.end = passages.folded.size();
    passages.folded.push_back('\0');
    if (hasSurrogates(foldedText)) {
      passage.foldedWide = foldedText;
      passages.wide = true;
    }
    passage.common = SearchExcerpts::commonBlock(*block);
    if (passage.common) {
      passage.readable = block->text;
      passage.ascii = isAscii(block->text);
    }
    passages.shown.push_back(std::move(passage));
  }
  return passages;
}

// The whole query wins even in a later block. Otherwise the earliest block among the words' hits
// is taken; none is the largest value, so a missing word never lowers the minimum.
std::size_t ThoughtPassages::passageFor(const PassageNeedles& needles) const {
  std::size_t place = firstHolding(needles.text8, needles.folded.text, needles.wide);
  if (place == none)
    for (std::size_t w = 0; w < needles.words8.size(); ++w)
      place = std::min(place, firstHolding(needles.words8[w], needles.folded.words[w], needles.wide));
  return place;
}

std::size_t ThoughtPassages::firstHolding(const std::string& needle, const QString& wideNeedle, bool wideQuery) const {
  if (wide || wideQuery) {
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (holdsWide(shown[i], needle, wideNeedle, wideQuery)) return i;
    return none;
  }
  std::size_t from = 0;
  std::size_t block = 0;
  // Hits only move forward, so block never steps back. In the buffer above, "cd" is found at 3,
  // past the first end of 2, and fits within the second end of 5.
  while (from < folded.size() && block < shown.size()) {
    const void* found = memmem(folded.data() + from, folded.size() - from, needle.data(), needle.size());
    if (!found) return none;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - folded.data());
    while (shown[block].end < at) ++block;
    if (at + needle.size() <= shown[block].end) return block;
    from = at + 1; // across the block's end: look on
  }
  return none;
}

bool ThoughtPassages::holdsWide(const PassageText& passage, const std::string& needle, const QString& wideNeedle,
                                bool wideQuery) const {
  // foldedWide is set only for folds with surrogates, so null means the UTF-8 fold can be used,
  // decoded first if the query is wide.
  if (!passage.foldedWide.isNull()) return passage.foldedWide.contains(wideNeedle);
  const std::string_view fold = foldOf(passage);
  if (wideQuery) return QString::fromUtf8(fold.data(), static_cast<qsizetype>(fold.size())).contains(wideNeedle);
  return needle.size() <= fold.size() && memmem(fold.data(), fold.size(), needle.data(), needle.size());
}

} // namespace velmora
