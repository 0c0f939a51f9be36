/*
 * Builds the richer text operations out of a few basic ones: walking attribute runs, replacing a
 * range, and setting attributes. The per-key run walk merges the plain runs, and the
 * single-attribute lookup is in turn built on it. The rest copies a range out with its attributes
 * and prepares incoming text so that it splits into no unexpected paragraphs.
 */
#include "Velmora/editor/document/EditorText.h"

namespace velmora {

void EditorText::setAttributesOfEach(const std::vector<AttributeSetting>& settings) {
  for (const AttributeSetting& setting : settings) setAttributes(setting.range, *setting.attributes);
}

// Joins neighbouring runs that agree on `key`, however else they differ: runs 0 to 4, 4 to 8 and 8
// to 12 with the same block id, the middle one bold, give one visit of {0, 12}. One run is held
// back until the next differs, so the last is visited after the walk, unless the visitor has
// returned false.
void EditorText::forEachRun(EditorKey key, TextRange range, const ValueVisitor& visit) const {
  QVariant pending;
  TextRange pendingRange{range.location, 0};
  bool stopped = false;
  forEachRun(range, [&](const EditorAttributes& attributes, TextRange run) {
    const QVariant* found = attributes.find(key);
    const QVariant value = found ? *found : QVariant();
    // Validity is compared as well, so a stretch without the attribute is not merged with one
    // whose value merely compares equal to an empty variant.
    if (pendingRange.length > 0 && value == pending && value.isValid() == pending.isValid()) {
      pendingRange.length += run.length;
      return true;
    }
    if (pendingRange.length > 0 && !visit(pending, pendingRange)) {
      stopped = true;
      return false;
    }
    pending = value;
    pendingRange = run;
    return true;
  });
  if (!stopped && pendingRange.length > 0) visit(pending, pendingRange);
}

QVariant EditorText::attribute(EditorKey key, qsizetype at, TextRange* longest, TextRange limit) const {
  QVariant result;
  TextRange found{at, 0};
  forEachRun(key, limit, [&](const QVariant& value, TextRange run) {
    // Runs that end at or before `at` are passed over; one that starts after it ends the search.
    // When no run within `limit` holds `at`, the result is invalid and `longest` is {at, 0}.
    if (!run.contains(at)) return run.end() <= at;
    result = value;
    found = run;
    return false;
  });
  if (longest) *longest = found;
  return result;
}

void EditorText::replaceEndingWith(TextRange range, const AttributedText& replacement,
                                   const EditorAttributes& trailing) {
  // The trailing attributes are compared after the replacement, which may itself have changed
  // them.
  replace(range, replacement);
  if (!(trailingAttributes() == trailing)) setTrailingAttributes(trailing);
}

AttributedText EditorText::attributedText(TextRange range) const {
  AttributedText part;
  const QString characters = text(range);
  forEachRun(range, [&](const EditorAttributes& attributes, TextRange run) {
    part.append(QStringView(characters).mid(run.location - range.location, run.length), attributes);
    return true;
  });
  // The line the range ends in: its "\n", or the last paragraph's own.
  const TextRange line = paragraphRange(range.end());
  const bool hasLineFeed = line.length > 0 && line.end() <= length() && text({line.end() - 1, 1}) == u"\n";
  part.setTrailing(hasLineFeed ? attributes(line.end() - 1) : trailingAttributes());
  return part;
}

// Each unsafe character is exchanged for one line separator, so lengths and run boundaries stay as
// they were. "\n" is kept as the paragraph break, and a text with nothing to exchange is returned
// as it is.
AttributedText EditorText::paragraphSafe(const AttributedText& text) {
  const QString& string = text.string();
  qsizetype i = 0;
  auto unsafe = [](QChar c) { return c == u'\r' || c == QChar(0x2029) || c == QChar(0xFDD0) || c == QChar(0xFDD1); };
  while (i < string.size() && !unsafe(string[i])) ++i;
  if (i == string.size()) return text;
  AttributedText safe;
  for (const AttributedText::Run& run : text.runs()) {
    QString part = string.mid(run.start, run.length);
    for (QChar& c : part)
      if (unsafe(c)) c = QChar(0x2028);
    safe.append(part, run.attributes);
  }
  safe.setTrailing(text.trailing());
  return safe;
}

} // namespace velmora
