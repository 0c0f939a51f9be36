#include "Velmora/library/SearchExcerpts.h"

#include "Velmora/pickers/MentionFolding.h"
#include "Velmora/pickers/ThoughtMentionIndex.h"

#include <algorithm>

namespace velmora {

namespace {

// The excerpt's window: this many characters before the hit, this many in all.
constexpr qsizetype kLead = 45;
constexpr qsizetype kLength = 180;

} // namespace

// Below U+0300 there are no combining marks, surrogates or other extending
// characters, so every unit is a character of its own, except CR LF.
bool SearchExcerpts::common(QStringView text) {
  return std::ranges::all_of(text, [](QChar unit) { return unit.unicode() < 0x300 && unit != u'\r'; });
}

SearchExcerpts::SearchExcerpts(QStringView query) : query_(query.toString()) {
  lengths_.fill(-1);
  const QStringView trimmed = query.trimmed();
  const auto add = [&](QStringView needle) {
    QString folded = foldedForMention(needle);
    if (!folded.isEmpty()) needles_.push_back(std::move(folded));
  };
  if (trimmed.isEmpty()) return;
  add(trimmed);
  qsizetype start = -1;
  for (qsizetype i = 0; i <= trimmed.size(); ++i) {
    const bool space = i == trimmed.size() || trimmed[i].isSpace();
    if (space && start >= 0) {
      add(trimmed.mid(start, i - start));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
}

int SearchExcerpts::foldedLength(char16_t unit) const {
  if (unit < 0x80) return 1;
  std::int8_t& length = lengths_[unit - 0x80];
  if (length < 0) length = static_cast<std::int8_t>(foldedForMention(QStringView(&unit, 1)).size());
  return length;
}

QString SearchExcerpts::of(QStringView text) const {
  if (!common(text)) return ThoughtMentionIndex::excerpt(text, query_);
  return ofCommon(text, foldedForMention(text));
}

QString SearchExcerpts::ofCommon(QStringView text, QStringView folded) const {
  qsizetype start = 0;
  for (const QString& needle : needles_) {
    const qsizetype at = folded.indexOf(needle);
    if (at < 0) continue;
    // Each character folds on its own: walk to the one whose folded units
    // hold the hit.
    qsizetype anchor = 0;
    for (qsizetype units = 0; anchor < text.size(); ++anchor) {
      units += foldedLength(text[anchor].unicode());
      if (units > at) break;
    }
    start = std::max<qsizetype>(anchor - kLead, 0);
    break;
  }
  const QStringView taken = text.mid(start, kLength);
  QString line;
  line.reserve(taken.size() + 1);
  if (start > 0) line += QChar(0x2026);
  bool gap = false;
  bool words = false;
  for (const QChar unit : taken) {
    if (unit.isSpace()) {
      gap = words;
      continue;
    }
    if (gap) line += u' ';
    gap = false;
    words = true;
    line += unit;
  }
  return line;
}

} // namespace velmora
