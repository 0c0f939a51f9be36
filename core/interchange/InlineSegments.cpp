/*
 * Splits a text at the ends of its marks and merges the marks over each piece into one style. The
 * steps build on each other: unusable marks are dropped first, which guarantees that the cuts lie
 * within the text and that slicing between neighbours is valid. Joining the pieces' texts gives
 * the plain reading with chips replaced.
 */
#include "core/interchange/InlineSegments.h"

#include <algorithm>

namespace velmora {

namespace {

const QChar kChip(0xFFFC);

} // namespace

std::vector<TextMark> usableMarks(const QString& text, const std::vector<TextMark>& marks) {
  std::vector<TextMark> usable;
  for (const TextMark& mark : marks) {
    // Subtracting the start from the size, after checking that it is not negative, avoids the
    // overflow that adding start and length could cause.
    if (mark.start >= 0 && mark.length >= 1 && mark.length <= text.size() - mark.start) usable.push_back(mark);
  }
  return usable;
}

std::vector<qsizetype> cutPoints(const QString& text, const std::vector<TextMark>& usable) {
  // Marks over 1 to 3 and 2 to 5 in a text of six units give the cuts 0, 1, 2, 3, 5 and 6, so five
  // segments.
  std::vector<qsizetype> cuts{0, text.size()};
  for (const TextMark& mark : usable) {
    cuts.push_back(mark.start);
    cuts.push_back(mark.start + mark.length);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

std::vector<InlineSegment> inlineSegments(const QString& text, const std::vector<TextMark>& marks,
                                          const InterchangeOptions& options) {
  std::vector<InlineSegment> segments;
  if (text.isEmpty()) return segments;
  const std::vector<TextMark> usable = usableMarks(text, marks);
  const std::vector<qsizetype> cuts = cutPoints(text, usable);

  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    InlineSegment segment;
    segment.start = cuts[i];
    segment.end = cuts[i + 1];
    segment.text = text.sliced(segment.start, segment.end - segment.start);

    const TextMark* linkChip = nullptr;
    const TextMark* dateChip = nullptr;
    for (const TextMark& mark : usable) {
      // Since each mark's ends are cuts, a mark either covers a segment whole or does not touch
      // it.
      if (mark.start > segment.start || mark.start + mark.length < segment.end) continue;
      if (mark.linkMention && !linkChip) linkChip = &mark;
      if (mark.dateMention && !dateChip) dateChip = &mark;
      if (mark.link && !segment.link) segment.link = mark.link;
      segment.code = segment.code || mark.code;
      segment.italic = segment.italic || mark.italic;
      segment.bold = segment.bold || mark.bold;
      segment.underline = segment.underline || mark.underline.value_or(false);
      segment.strike = segment.strike || mark.strikethrough.value_or(false);
      if (!segment.color) segment.color = mark.color;
      if (!segment.highlight) segment.highlight = mark.highlight;
    }

    // Only the segment's text and link change; start and end still refer to the original text. The
    // chip's address replaces a link found among the marks.
    if (linkChip && segment.text == kChip) {
      const LinkMention& mention = *linkChip->linkMention;
      // An empty stored title would leave the link without words to click.
      segment.text = mention.title && !mention.title->isEmpty() ? *mention.title : mention.fallbackTitle();
      segment.link = mention.url;
    }
    // Comes second so that a link chip, whose text has just been replaced, takes precedence over a
    // date chip on the same character.
    if (dateChip && segment.text == kChip) segment.text = dateChip->dateMention->label(options.locale);
    segments.push_back(std::move(segment));
  }
  return segments;
}

QString labelledText(const QString& text, const std::vector<TextMark>& marks, const InterchangeOptions& options) {
  QString labelled;
  for (const InlineSegment& segment : inlineSegments(text, marks, options)) labelled += segment.text;
  return labelled;
}

} // namespace velmora
