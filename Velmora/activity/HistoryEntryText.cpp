/*
 * Turns activity groups and events into the wording the history shows, reading the library but
 * changing nothing. historyEntryText decides what a row says, while the other functions supply the
 * parts of its details: which events to list, which thoughts they name, and the text of each line.
 * The results reflect the library passed in, so they must be computed again after it changes.
 */
#include "Velmora/activity/HistoryEntryText.h"

#include "core/dates/DateFormats.h"
#include "core/model/Availability.h"
#include "core/model/Collection.h"
#include "core/model/ReadableText.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace velmora {

HistoryEntryText historyEntryText(const ActivityGroup& group, const Collection& library) {
  HistoryEntryText text;
  text.exists = group.target.exists(library);
  // A deleted target returns early: status and context stay unset and inTrash stays false, so the
  // Trash check below runs only for content that exists.
  if (!text.exists) {
    text.title = QStringLiteral("Unavailable item");
    text.tooltip = QStringLiteral("This item was permanently deleted");
    return text;
  }
  text.title = group.target.title(library);
  text.tooltip = text.title + QStringLiteral(" · ") + group.summary;
  const std::optional<ContentRef> ref = group.target.ref();
  // A target without a content reference never counts as being in the Trash.
  text.inTrash = ref && !isAvailable(library, *ref);
  // The order matters: an entry in the Trash that also matches the current writing shows the Trash
  // line.
  if (text.inTrash)
    text.status = QStringLiteral("In Trash · Open Trash to restore");
  else if (group.currentWritingMatch)
    text.status = QStringLiteral("Matches current writing");
  else
    text.status = group.summary;
  // Only the last event is asked for its workspace. If that workspace is gone the context line is
  // dropped; an event that names no workspace keeps it.
  const bool goneWorkspace = !group.events.empty() && group.events.back().workspaceID &&
                             !library.workspaces.contains(*group.events.back().workspaceID);
  if (!group.context.isEmpty() && !goneWorkspace) text.context = group.context;
  return text;
}

// The pointers refer into group.events, so the group must outlive the result and stay unchanged
// meanwhile. Events without a task are kept whatever the library holds.
std::vector<const ActivityEvent*> historyKeptEvents(const ActivityGroup& group, const Collection& library) {
  std::vector<const ActivityEvent*> kept;
  kept.reserve(group.events.size());
  for (const ActivityEvent& event : group.events)
    if (!event.taskID || library.blocks.contains(*event.taskID)) kept.push_back(&event);
  return kept;
}

std::vector<QString> historyMemberIDs(const ActivityGroup& group) {
  std::vector<QString> ids;
  for (const ActivityEvent& event : group.events)
    if (event.members) ids.insert(ids.end(), event.members->begin(), event.members->end());
  // std::unique drops only neighbouring duplicates, hence the sort first: b, a, b becomes a, b, b
  // and then a, b.
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

QString historyActionLine(const ActivityEvent& event, const QLocale& locale) {
  QString line = displayTitle(event.kind);
  if (event.scheduledDay) {
    // The day in words ("Dec 20, 2026"): a row of figures reads as a code.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    line +=
        QStringLiteral(" to ") + mediumDateText(event.scheduledDay->date(zone), locale, QString::fromUtf8(zone.id()));
  }
  if (event.taskTitle) line += QStringLiteral(" · ") + *event.taskTitle;
  return line;
}

QString historyThoughtTitle(const Collection& library, const QString& thoughtID) {
  const ContentRef ref = ContentRef::thought(thoughtID);
  if (std::optional<QString> title = generatedTitle(library, ref)) return *title;
  const QString text = preview(library, ref, 72);
  return text.isEmpty() ? QStringLiteral("Untitled thought") : text;
}

} // namespace velmora
