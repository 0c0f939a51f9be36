#include "Velmora/library/SearchExcerpts.h"

#include "Velmora/pickers/MentionFolding.h"
#include "Velmora/pickers/ThoughtMentionIndex.h"

#include <algorithm>
#include <cstring>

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

bool SearchExcerpts::commonBlock(const Block& block) {
  return block.kind != BlockKind::table && !isMedia(block.kind) && common(block.text);
}

SearchExcerpts::SearchExcerpts(QStringView query) : query_(query.toString()) {
  bytes_.fill(-1);
  const QStringView trimmed = query.trimmed();
  const auto add = [&](QStringView needle) {
    const QString folded = foldedForMention(needle);
    if (!folded.isEmpty()) needles_.push_back(folded.toStdString());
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

int SearchExcerpts::foldedBytes(char16_t unit) const {
  if (unit < 0x80) return 1;
  std::int8_t& bytes = bytes_[unit - 0x80];
  if (bytes < 0) bytes = static_cast<std::int8_t>(foldedForMention(QStringView(&unit, 1)).toUtf8().size());
  return bytes;
}

QString SearchExcerpts::of(QStringView text) const {
  if (!common(text)) return ThoughtMentionIndex::excerpt(text, query_);
  return ofCommon(text, foldedForMention(text).toStdString());
}

QString SearchExcerpts::ofCommon(QStringView text, std::string_view folded, bool ascii) const {
  qsizetype start = 0;
  const auto bytesOf = [this](QChar unit) -> std::size_t {
    return unit.unicode() < 0x80 ? 1 : static_cast<std::size_t>(foldedBytes(unit.unicode()));
  };
  for (const std::string& needle : needles_) {
    const void* found = memmem(folded.data(), folded.size(), needle.data(), needle.size());
    if (!found) continue;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - folded.data());
    if (ascii) {
      // One byte per unit: the hit's place is its character's.
      if (at + needle.size() > static_cast<std::size_t>(text.size())) continue;
      start = std::max<qsizetype>(static_cast<qsizetype>(at) - kLead, 0);
      break;
    }
    // Each character folds on its own: walk to the one whose folded bytes
    // hold the hit, then on to the hit's end, which must lie within the
    // text's own fold (what follows it is not the text). A first hit that
    // does not means no later one does either.
    qsizetype anchor = 0;
    std::size_t bytes = 0;
    while (anchor < text.size() && bytes + bytesOf(text[anchor]) <= at) bytes += bytesOf(text[anchor++]);
    qsizetype end = anchor;
    while (end < text.size() && bytes < at + needle.size()) bytes += bytesOf(text[end++]);
    if (bytes < at + needle.size()) continue;
    start = std::max<qsizetype>(anchor - kLead, 0);
    break;
  }
  const QStringView taken = text.mid(start, kLength);
  QString line(taken.size() + 1, Qt::Uninitialized);
  QChar* out = line.data();
  if (start > 0) *out++ = QChar(0x2026);
  bool gap = false;
  bool words = false;
  for (const QChar unit : taken) {
    if (unit.isSpace()) {
      gap = words;
      continue;
    }
    if (gap) *out++ = u' ';
    gap = false;
    words = true;
    *out++ = unit;
  }
  line.truncate(out - line.constData());
  return line;
}

} // namespace velmora
