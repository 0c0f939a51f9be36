/*
 * Recognises reminder chips among a block's marks and words the title and body of their
 * notifications. Block-wide questions run over the marks of the text or of the table cells, while
 * the wording comes from the library's readable text with fixed fallbacks. Nothing is kept between
 * calls.
 */
#include "core/dates/ReminderReading.h"

#include "core/dates/ScheduledReminder.h"
#include "core/model/ReadableText.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace velmora::ReminderReading {

namespace {

// The first `limit` user-perceived characters.
QString firstGraphemes(const QString& text, int limit) {
  // A grapheme takes at least one UTF-16 unit, so a text this short cannot exceed the limit.
  if (text.size() <= limit) return text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (count < limit && finder.toNextBoundary() != -1) ++count;
  // Running out of boundaries first means the whole text fits; otherwise the finder stands just
  // after the last character kept.
  return count < limit ? text : text.left(finder.position());
}

bool namesThoughtByLiveTitle(const std::vector<TextMark>& marks) {
  return std::ranges::any_of(marks, [](const TextMark& mark) {
    return mark.linkMention && mark.linkMention->url.startsWith(ReadableTexts::thoughtLinkPrefix) &&
           (!mark.linkMention->title || mark.linkMention->title->isEmpty());
  });
}

} // namespace

const DateMention* chipOf(const TextMark& mark, const QString& text) {
  // The range is checked before the character is read. The returned pointer leads into the mark,
  // so it must not outlive it.
  if (!mark.dateMention || mark.start < 0 || mark.length != 1 || mark.start >= text.size()) return nullptr;
  if (text.at(static_cast<qsizetype>(mark.start)) != QChar(0xFFFC)) return nullptr;
  return &*mark.dateMention;
}

bool holdsReminderMarks(const Block& block) {
  bool holds = false;
  forEachUnit(block, [&](const QString&, const std::vector<TextMark>& marks) {
    // forEachUnit cannot be stopped early, so once a mark is found the later units skip their
    // search.
    holds = holds || std::ranges::any_of(
                         marks, [](const TextMark& mark) { return mark.dateMention && mark.dateMention->reminder; });
  });
  return holds;
}

bool readsLinkedThoughts(const Block& block) {
  if (namesThoughtByLiveTitle(block.marks)) return true;
  if (!block.cellMarks) return false;
  for (const auto& row : *block.cellMarks)
    for (const auto& cell : row)
      if (namesThoughtByLiveTitle(cell)) return true;
  return false;
}

QString body(const Collection& library, const Block& block) {
  return firstGraphemes(plainText(library, block), ScheduledReminder::kBodyLimit);
}

QString thoughtTitle(const Collection& library, const Thought& thought) {
  return generatedTitle(library, ContentRef::thought(thought.id)).value_or(QStringLiteral("Reminder"));
}

QString taskTitle(const Collection& library, const Thought* owner) {
  if (!owner) return QStringLiteral("Task reminder");
  if (auto title = generatedTitle(library, ContentRef::thought(owner->id))) return *title;
  // Reached when the owner has no generated title: a short preview stands in, and fixed words if
  // that is empty.
  const QString text = preview(library, ContentRef::thought(owner->id), 72, QSet<QString>{owner->id});
  return text.isEmpty() ? QStringLiteral("Untitled thought") : text;
}

} // namespace velmora::ReminderReading
