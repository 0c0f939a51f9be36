#pragma once
// What the model is given to read one long thought on a canvas: the
// thought's blocks as passages, the canvas's purpose, an overview already
// made for exactly this writing (if any) and the passages the person
// rejected on this canvas. Its three fingerprints name a reading: while the
// fingerprint a stored reading was made for still matches, the reading is
// shown again without asking.
//
// - body fingerprint: the passages alone (ticking a to-do changes it);
// - fingerprint: a version line, the body, the purpose and the exclusions;
// - focus fingerprint: the passages with every tick cleared, the purpose
//   and the exclusions (a tick keeps the chosen passage valid).
//
// Fingerprints are compared across runs, so the JSON they hash is written by
// our sorted-key compact writer, which stays the same from run to run.

#include "core/foundation/JsonCodingFwd.h"
#include "core/model/Block.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct CanvasReadingPassage {
  QString id;
  QString kind;
  QString text;
  bool checked = false;

  static CanvasReadingPassage of(const Block& block);

  friend bool operator==(const CanvasReadingPassage&, const CanvasReadingPassage&) = default;
};

struct CanvasReadingInput {
  std::vector<CanvasReadingPassage> passages;
  QString purpose;
  std::optional<QString> existingOverview;
  // Ascending; the batch builder sorts them so one set always hashes alike.
  std::vector<QString> excludedPassageIDs;

  QString bodyFingerprint() const;
  QString fingerprint() const;
  QString focusFingerprint() const;

  // SHA-256 as 64 lower-case hexadecimal digits.
  static QString digest(QByteArrayView bytes);
  // The passages as compact JSON with sorted keys: what the body and focus
  // fingerprints hash.
  static QByteArray passagesJson(const std::vector<CanvasReadingPassage>& passages);
  // The structured-output schema of the answer.
  static QJsonObject schema();

  friend bool operator==(const CanvasReadingInput&, const CanvasReadingInput&) = default;
};

// The fingerprints of one input, computed together.
struct CanvasReadingFingerprints {
  QString body;
  QString full;
  QString focus;

  static CanvasReadingFingerprints of(const CanvasReadingInput& input);
};

template <>
struct JsonCoding<CanvasReadingPassage> {
  static CanvasReadingPassage read(const JsonValue& v);
  static void write(JsonWriter& w, const CanvasReadingPassage& passage);
};

template <>
struct JsonCoding<CanvasReadingInput> {
  static CanvasReadingInput read(const JsonValue& v);
  static void write(JsonWriter& w, const CanvasReadingInput& input);
};

} // namespace velmora
