/*
 * Carries out the editor's text operations on a single AttributedText value. Text coming in
 * through replace or setContent goes through paragraphSafe first, but only replace tells the
 * observer. Editing groups are just counted and hold nothing back.
 */
#include "Velmora/editor/document/MemoryEditorText.h"

#include <algorithm>

namespace velmora {

// The range is cut to the text: with length 5, {3, 10} gives the last two characters.
QString MemoryEditorText::text(TextRange range) const {
  const qsizetype from = std::clamp<qsizetype>(range.location, 0, length());
  const qsizetype to = std::clamp<qsizetype>(range.end(), from, length());
  return content_.string().mid(from, to - from);
}

EditorAttributes MemoryEditorText::attributes(qsizetype at, TextRange* run) const {
  return content_.attributesAt(at, run);
}

void MemoryEditorText::forEachRun(TextRange range, const RunVisitor& visit) const {
  content_.forEachRun(range, visit);
}

TextRange MemoryEditorText::paragraphRange(qsizetype at) const {
  const QString& string = content_.string();
  at = std::clamp<qsizetype>(at, 0, string.size());
  // The test for 0 is needed because lastIndexOf takes -1 as the last character. In "ab\ncd",
  // position 2 gives {0, 3} and position 3 gives {3, 2}.
  const qsizetype start = at == 0 ? 0 : string.lastIndexOf(u'\n', at - 1) + 1;
  const qsizetype lineFeed = string.indexOf(u'\n', at);
  const qsizetype end = lineFeed < 0 ? string.size() : lineFeed + 1;
  return {start, end - start};
}

void MemoryEditorText::replace(TextRange range, const AttributedText& replacement) {
  const AttributedText safe = paragraphSafe(replacement);
  // Told before the change, so the range still fits the text as it stands.
  notifyReplacement(range, safe.string());
  content_.replace(range, safe);
}

void MemoryEditorText::setAttributes(TextRange range, const EditorAttributes& attributes) {
  content_.setAttributes(range, attributes);
}

void MemoryEditorText::addAttributes(TextRange range, const EditorAttributes& attributes) {
  content_.addAttributes(range, attributes);
}

void MemoryEditorText::removeAttribute(TextRange range, EditorKey key) {
  content_.removeAttribute(range, key);
}

void MemoryEditorText::setContent(const AttributedText& content) {
  content_ = paragraphSafe(content);
}

void MemoryEditorText::beginEditing() {
  ++depth_;
  ++groups_;
}

void MemoryEditorText::endEditing() {
  // An end without a beginning is ignored.
  if (depth_ > 0) --depth_;
}

} // namespace velmora
