#pragma once
// The small records that carry library state without a record of its own:
//
// - SyncPlacement ("placement:<block id>"): the thought that lists the block
//   and the block's ordering position there. {"position":{"digits":[4]},"thoughtID":"T1"}
// - SyncTask ("task:<block id>"): a to-do block's checked flag and planning.
//   {"checked":true,"id":"B3"}; "planning" written only when present.
// - SyncCard ("card:<workspace id>:<reference id>"): one card of a workspace.
// - SyncMembership ("excluded:..." / "declined:..."): one reference a
//   workspace excludes or has declined; the key says which.
//   {"ref":{"block":{"_0":"B3"}},"workspaceID":"W1"}
//
// Reading is strict about shape only: every key is required except
// "planning" (missing or null: no planning); wrong JSON types fail; unknown
// keys are ignored and never written back. Whether the content is acceptable
// (an empty thought id, a position too long) is the value check's question.

#include "core/foundation/JsonCoding.h"
#include "core/model/Card.h"
#include "core/model/ContentRef.h"
#include "core/sync/SyncPosition.h"
#include "core/tasks/TaskPlanning.h"

#include <QString>

#include <optional>

namespace velmora {

struct SyncPlacement {
  QString thoughtID;
  SyncPosition position;

  friend bool operator==(const SyncPlacement&, const SyncPlacement&) = default;
};

struct SyncTask {
  QString id;
  bool checked = false;
  std::optional<TaskPlanning> planning;
};

struct SyncCard {
  QString workspaceID;
  Card card;
};

struct SyncMembership {
  QString workspaceID;
  ContentRef ref;
};

template <>
struct JsonCoding<SyncPlacement> {
  static SyncPlacement read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncPlacement& placement);
};

template <>
struct JsonCoding<SyncTask> {
  static SyncTask read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncTask& task);
};

template <>
struct JsonCoding<SyncCard> {
  static SyncCard read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncCard& card);
};

template <>
struct JsonCoding<SyncMembership> {
  static SyncMembership read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncMembership& membership);
};

} // namespace velmora
