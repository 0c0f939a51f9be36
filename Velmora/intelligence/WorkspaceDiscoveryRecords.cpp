/*
 * Converts the discovery cache between its map in memory and JSON, with one coding for a batch and
 * one for the suggestions nested in it. The member names appear in both read and write and must
 * change together: a required name that no longer matches makes decoding fail, and the whole cache
 * is then lost.
 */
#include "Velmora/intelligence/WorkspaceDiscoveryRecords.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"

#include <QDir>

namespace velmora {

Suggestion JsonCoding<Suggestion>::read(const JsonValue& v) {
  Suggestion suggestion{v.required<ContentRef>("ref"), v.required<QString>("reason"), std::nullopt};
  // Covers both a member that is missing and one that is present but null.
  if (const std::optional<JsonValue> evidence = v.member("evidence"); evidence && !evidence->isNull())
    suggestion.evidence = JsonCoding<SuggestionEvidence>::read(*evidence);
  return suggestion;
}

void JsonCoding<Suggestion>::write(JsonWriter& w, const Suggestion& suggestion) {
  w.beginObject();
  w.field("ref", suggestion.ref);
  w.field("reason", suggestion.reason);
  w.optionalField("evidence", suggestion.evidence);
  w.endObject();
}

WorkspaceDiscoveryBatch JsonCoding<WorkspaceDiscoveryBatch>::read(const JsonValue& v) {
  return {v.required<QString>("fingerprint"), v.required<QString>("contextFingerprint"),
          v.required<std::vector<Suggestion>>("results")};
}

void JsonCoding<WorkspaceDiscoveryBatch>::write(JsonWriter& w, const WorkspaceDiscoveryBatch& batch) {
  w.beginObject();
  w.field("fingerprint", batch.fingerprint);
  w.field("contextFingerprint", batch.contextFingerprint);
  w.field("results", batch.results);
  w.endObject();
}

namespace WorkspaceDiscoveryFile {

QString path(const QString& libraryFolder) {
  return QDir(libraryFolder).filePath(QStringLiteral("workspace-suggestions.json"));
}

WorkspaceDiscoveryBatches read(QByteArrayView bytes) {
  auto batches = decodeJson<WorkspaceDiscoveryBatches>(bytes);
  // A damaged file looks the same to the caller as an empty cache, and the next successful write
  // replaces it.
  return batches ? std::move(*batches) : WorkspaceDiscoveryBatches();
}

std::optional<QByteArray> write(const WorkspaceDiscoveryBatches& batches) {
  auto encoded = encodeJson(batches);
  // Returning nothing lets writeNow() stop before it touches the existing file.
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

} // namespace WorkspaceDiscoveryFile

} // namespace velmora
