#pragma once
// The values canvas readings are made of: the model's answer for one card
// (CanvasReadingDecision), a stored reading (CanvasReadingRecord), and what a
// workspace's readings depend on apart from the writing
// (CanvasReadingRequest). Per-card state is keyed by the reading key,
// "<workspace id>/<t:|b:><id>".
//
// An answer is checked against the input it answers before it is stored or
// shown again (validated()); one that fails is dropped, never repaired.

#include "Velmora/intelligence/CanvasReadingInput.h"
#include "Velmora/intelligence/ModelError.h"
#include "core/foundation/JsonCodingFwd.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace velmora {

QString canvasReadingKey(const QString& workspaceID, const ContentRef& ref);
// The workspace id a reading key names (the text before its first "/").
QString canvasReadingWorkspace(const QString& key);

struct CanvasReadingDecision {
  static constexpr int kOverviewLimit = 420;
  static constexpr int kSupportLimit = 4;

  QString overview;
  std::vector<QString> supportingBlockIDs;
  std::optional<QString> focusBlockID;

  // The answer to keep for `input`, or the sentence saying why it can't be
  // shown: an overview that is empty, too long, on several lines or not
  // supported by 1 to 4 usable passages; a focus with no purpose, on an
  // excluded, missing, heading, divider or blank passage. With an existing
  // overview in the input, that text is kept as it was.
  ModelResult<CanvasReadingDecision> validated(const CanvasReadingInput& input) const;

  friend bool operator==(const CanvasReadingDecision&, const CanvasReadingDecision&) = default;
};

namespace canvasReadingTexts {
QString ungrounded();
QString passageUnavailable();
} // namespace canvasReadingTexts

struct CanvasReadingRecord {
  QString sourceID;
  QString bodyFingerprint;
  QString fingerprint;
  CanvasReadingDecision decision;
  std::optional<QString> focusFingerprint;

  friend bool operator==(const CanvasReadingRecord&, const CanvasReadingRecord&) = default;
};

struct CanvasReadingRequest {
  QString workspaceID;
  std::int64_t revision = 0;
  bool enabled = false;
  // The title the person chose, if any.
  std::optional<QString> purpose;
  std::optional<ContentRef> center;
  std::vector<ContentRef> refs;
  std::set<ContentRef> excluded;
  std::set<ContentRef> declined;

  static CanvasReadingRequest of(const Workspace& workspace, std::int64_t revision, bool enabled);
  // Whether of() would give this request, without building one: each card
  // asks it while the canvas draws.
  bool fits(const Workspace& workspace, std::int64_t writingRevision, bool keyInUse) const;

  friend bool operator==(const CanvasReadingRequest&, const CanvasReadingRequest&) = default;
};

template <>
struct JsonCoding<CanvasReadingDecision> {
  static CanvasReadingDecision read(const JsonValue& v);
  static void write(JsonWriter& w, const CanvasReadingDecision& decision);
};

template <>
struct JsonCoding<CanvasReadingRecord> {
  static CanvasReadingRecord read(const JsonValue& v);
  static void write(JsonWriter& w, const CanvasReadingRecord& record);
};

} // namespace velmora
