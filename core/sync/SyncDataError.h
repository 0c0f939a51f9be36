#pragma once
// The errors of the sync data model, each with the sentence shown to the
// user. Every sentence ends by saying the local writing was kept: a failing
// receive, join or rebuild changes nothing.
//
// - invalidRecord: a key outside the namespace, or a value that cannot stand
//   under its key; carries the key.
// - invalidVersion: a version with an empty id, or a clock with no entries,
//   too many, or a counter out of range.
// - inconsistentVersion: one version id with two contents, or two versions
//   with one clock.

#include "core/foundation/RawStrings.h"

#include <QString>

#include <string_view>
#include <utility>

namespace velmora {

enum class SyncDataErrorKind { invalidRecord, invalidVersion, inconsistentVersion };

template <>
struct RawStrings<SyncDataErrorKind> {
  static constexpr const char* typeName = "SyncDataErrorKind";
  static constexpr std::pair<SyncDataErrorKind, std::string_view> entries[] = {
      {SyncDataErrorKind::invalidRecord, "invalidRecord"},
      {SyncDataErrorKind::invalidVersion, "invalidVersion"},
      {SyncDataErrorKind::inconsistentVersion, "inconsistentVersion"}};
};

struct SyncDataError {
  SyncDataErrorKind kind = SyncDataErrorKind::invalidRecord;
  // The key of an invalid record; empty for the other kinds.
  QString key;

  static SyncDataError invalidRecord(QString key) { return {SyncDataErrorKind::invalidRecord, std::move(key)}; }
  static SyncDataError invalidVersion() { return {SyncDataErrorKind::invalidVersion, {}}; }
  static SyncDataError inconsistentVersion() { return {SyncDataErrorKind::inconsistentVersion, {}}; }

  // The sentence callers show.
  QString description() const;

  friend bool operator==(const SyncDataError&, const SyncDataError&) = default;
};

} // namespace velmora
