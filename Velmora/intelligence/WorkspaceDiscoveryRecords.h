#pragma once
// What workspace discovery keeps: a suggestion in its JSON form, and the
// answer kept for one workspace (a batch) with the two fingerprints it was
// made for. The cache is one batch per workspace id.
//
// JSON: a suggestion is {"ref", "reason", "evidence"?} ("evidence" left out
// when absent, read as absent when null; other members ignored); a batch is
// {"fingerprint", "contextFingerprint", "results"}, all three always written
// and required.

#include "Velmora/store/CanvasSuggestions.h"

#include "core/foundation/JsonCodingFwd.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora {

struct WorkspaceDiscoveryBatch {
  // The discovery input's fingerprint the model was asked for.
  QString fingerprint;
  // That input's workspace context fingerprint.
  QString contextFingerprint;
  // At most five, in the model's order; emptied once revealed.
  std::vector<Suggestion> results;

  friend bool operator==(const WorkspaceDiscoveryBatch&, const WorkspaceDiscoveryBatch&) = default;
};

// By workspace id.
using WorkspaceDiscoveryBatches = std::map<QString, WorkspaceDiscoveryBatch>;

template <>
struct JsonCoding<Suggestion> {
  static Suggestion read(const JsonValue& v);
  static void write(JsonWriter& w, const Suggestion& suggestion);
};

template <>
struct JsonCoding<WorkspaceDiscoveryBatch> {
  static WorkspaceDiscoveryBatch read(const JsonValue& v);
  static void write(JsonWriter& w, const WorkspaceDiscoveryBatch& batch);
};

namespace WorkspaceDiscoveryFile {

// "workspace-suggestions.json" in the library's folder.
QString path(const QString& libraryFolder);
// The whole cache or nothing: any batch that does not decode empties it.
WorkspaceDiscoveryBatches read(QByteArrayView bytes);
// Compact; nothing when encoding fails.
std::optional<QByteArray> write(const WorkspaceDiscoveryBatches& batches);

} // namespace WorkspaceDiscoveryFile

} // namespace velmora
