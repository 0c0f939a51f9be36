#pragma once
// What kind of thing an activity event records, and the history screen's
// filter over kinds. Both are enumerations without payload, coded as their
// raw strings (an unknown string fails).
//
// Display titles: a kind's title is its raw value with the first letter
// upper-cased ("rescheduled" -> "Rescheduled"); scopes have fixed titles.
// The scope `all` passes every kind, `changes` every kind but `opened`, and
// `opened` only `opened`.

#include "core/foundation/RawStrings.h"

#include <QString>

#include <string_view>
#include <utility>

namespace velmora {

enum class ActivityKind {
  opened,
  created,
  edited,
  renamed,
  completed,
  reopened,
  planned,
  rescheduled,
  trashed,
  restored,
  imported,
  undone,
  redone,
};

template <>
struct RawStrings<ActivityKind> {
  static constexpr const char* typeName = "ActivityKind";
  static constexpr std::pair<ActivityKind, std::string_view> entries[] = {
      {ActivityKind::opened, "opened"},       {ActivityKind::created, "created"},
      {ActivityKind::edited, "edited"},       {ActivityKind::renamed, "renamed"},
      {ActivityKind::completed, "completed"}, {ActivityKind::reopened, "reopened"},
      {ActivityKind::planned, "planned"},     {ActivityKind::rescheduled, "rescheduled"},
      {ActivityKind::trashed, "trashed"},     {ActivityKind::restored, "restored"},
      {ActivityKind::imported, "imported"},   {ActivityKind::undone, "undone"},
      {ActivityKind::redone, "redone"},
  };
};

enum class ActivityScope { all, changes, opened };

template <>
struct RawStrings<ActivityScope> {
  static constexpr const char* typeName = "ActivityScope";
  static constexpr std::pair<ActivityScope, std::string_view> entries[] = {
      {ActivityScope::all, "all"}, {ActivityScope::changes, "changes"}, {ActivityScope::opened, "opened"}};
};

QString displayTitle(ActivityKind kind);
QString displayTitle(ActivityScope scope);
bool includes(ActivityScope scope, ActivityKind kind);

} // namespace velmora
