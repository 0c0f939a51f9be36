/*
 * Builds the one-line date summary of a to-do by collecting the labels its task data has, in the
 * order planned, due, reminder, and joining them.
 */
#include "core/model/TaskDateSummary.h"

#include <QStringList>
#include <QTimeZone>

namespace velmora {

std::optional<QString> taskDateSummary(const Block& block, const DateEnvironment& environment) {
  if (block.kind != BlockKind::todo || !block.task) return std::nullopt;
  const TaskPlanning& task = *block.task;
  // Taken once, so that all three labels are worked out from the same moment.
  const Timestamp now = environment.now();
  const DateCalendar calendar = environment.currentCalendar();
  // An empty zone ID means the system's zone.
  const QTimeZone zone = calendar.zoneID.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(calendar.zoneID.toUtf8());
  QStringList parts;
  if (task.planned) parts << task.planned->label(now, zone, calendar.locale);
  // The due day sits inside a phrase: "Due tomorrow", not "Due Tomorrow".
  if (task.due) parts << QStringLiteral("Due ") + task.due->contextLabel(now, zone, calendar.locale);
  if (task.reminder) parts << task.reminder->displayLabel(now, environment);
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" · "));
}

} // namespace velmora
