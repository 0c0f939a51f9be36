/*
 * Derives the titles shown for kinds and scopes, and decides which kinds a scope lets through.
 */
#include "core/activity/ActivityKind.h"

namespace velmora {

QString displayTitle(ActivityKind kind) {
  const std::string_view raw = rawString(kind);
  QString title = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
  // Needs a non-empty raw string, which each entry of the kind table has.
  title[0] = title[0].toUpper();
  return title;
}

QString displayTitle(ActivityScope scope) {
  switch (scope) {
  case ActivityScope::all: return QStringLiteral("All activity");
  case ActivityScope::changes: return QStringLiteral("Changes");
  case ActivityScope::opened: return QStringLiteral("Opened");
  }
  return {};
}

bool includes(ActivityScope scope, ActivityKind kind) {
  switch (scope) {
  case ActivityScope::all: return true;
  case ActivityScope::changes: return kind != ActivityKind::opened;
  case ActivityScope::opened: return kind == ActivityKind::opened;
  }
  // Reached only by a value outside the enumeration, which passes nothing.
  return false;
}

} // namespace velmora
