/*
 * Turns a card's passages, purpose and exclusions into the texts whose SHA-256 digests identify a
 * reading, and defines the JSON forms of the input and the schema of its answer. The passages are
 * first written as JSON and hashed; that digest is then combined with the purpose and the
 * exclusions and hashed again for the full and focus fingerprints. Any change to the key names,
 * the separators or the order of these parts changes the digests, so stored readings stop
 * matching.
 */
#include "Velmora/intelligence/CanvasReadingInput.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonRecord.h"
#include "core/foundation/JsonWriter.h"
#include "core/foundation/RawStrings.h"
#include "core/import/Sha256.h"
#include "core/model/ReadableText.h"

#include <QJsonArray>

namespace velmora {

namespace reading_input {

// Stored readings made under another version line no longer match.
constexpr QLatin1StringView kVersionLine("canvas-reading-v4\n");

// Keeps the order it is given: "a", "b" gives "a,b" and "b", "a" gives "b,a", which hash
// differently. That is why the exclusions must arrive sorted. An empty list gives an empty string.
QString joinedExclusions(const std::vector<QString>& ids) {
  QString joined;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) joined += QLatin1Char(',');
    joined += ids[i];
  }
  return joined;
}

// The body digest is a parameter so that a caller who already has it need not hash the passages
// again. With the purpose "Move" and the exclusions a and b, the lines after the version line are
// the body digest, "Move" and "a,b". existingOverview is left out, so gaining an overview does not
// change the fingerprint.
QString fullText(const QString& body, const CanvasReadingInput& input) {
  return QString(kVersionLine) + body + QLatin1Char('\n') + input.purpose + QLatin1Char('\n') +
         joinedExclusions(input.excludedPassageIDs);
}

// Clears the ticks on a copy, so the input keeps its own. Ticking a to-do therefore changes the
// body and full fingerprints but not this one. The version line is not part of this text, so a new
// version alone leaves focus fingerprints matching.
QString focusText(const CanvasReadingInput& input) {
  std::vector<CanvasReadingPassage> unticked = input.passages;
  for (CanvasReadingPassage& passage : unticked) passage.checked = false;
  const QString inner = CanvasReadingInput::digest(CanvasReadingInput::passagesJson(unticked));
  return inner + QLatin1Char('\n') + input.purpose + QLatin1Char('\n') + joinedExclusions(input.excludedPassageIDs);
}

} // namespace reading_input

CanvasReadingPassage CanvasReadingPassage::of(const Block& block) {
  return {block.id, QString::fromUtf8(rawString(block.kind)), plainText(block), block.checked};
}

QString CanvasReadingInput::digest(QByteArrayView bytes) {
  return Sha256::hexOf(bytes);
}

QByteArray CanvasReadingInput::passagesJson(const std::vector<CanvasReadingPassage>& passages) {
  // An encoding failure (never expected for strings and flags) hashes as no
  // bytes at all.
  auto encoded = encodeJson(passages);
  return encoded ? *encoded : QByteArray();
}

QString CanvasReadingInput::bodyFingerprint() const {
  return digest(passagesJson(passages));
}

QString CanvasReadingInput::fingerprint() const {
  return digest(reading_input::fullText(bodyFingerprint(), *this).toUtf8());
}

QString CanvasReadingInput::focusFingerprint() const {
  return digest(reading_input::focusText(*this).toUtf8());
}

// Gives the same values as the three separate methods, but hashes the passages once for both body
// and full. The focus fingerprint still needs its own pass, because it hashes them with the ticks
// cleared.
CanvasReadingFingerprints CanvasReadingFingerprints::of(const CanvasReadingInput& input) {
  CanvasReadingFingerprints prints;
  prints.body = input.bodyFingerprint();
  prints.full = CanvasReadingInput::digest(reading_input::fullText(prints.body, input).toUtf8());
  prints.focus = input.focusFingerprint();
  return prints;
}

// focusBlockID is listed as required yet may be null, so the model has to state that there is no
// focus instead of leaving the field out. The limits on length and number of passages are not
// expressed here; validated() enforces them.
QJsonObject CanvasReadingInput::schema() {
  const QJsonObject properties{
      {QStringLiteral("overview"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}},
      {QStringLiteral("supportingBlockIDs"),
       QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                   {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}}},
      {QStringLiteral("focusBlockID"),
       QJsonObject{{QStringLiteral("type"), QJsonArray{QStringLiteral("string"), QStringLiteral("null")}}}},
  };
  return QJsonObject{
      {QStringLiteral("type"), QStringLiteral("object")},
      {QStringLiteral("properties"), properties},
      {QStringLiteral("required"),
       QJsonArray{QStringLiteral("overview"), QStringLiteral("supportingBlockIDs"), QStringLiteral("focusBlockID")}},
      {QStringLiteral("additionalProperties"), false},
  };
}

// The values fill the struct by position, and three of them are strings: swapping two would still
// compile and put text in the wrong member.
CanvasReadingPassage JsonCoding<CanvasReadingPassage>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("id"), r.required<QString>("kind"), r.required<QString>("text"),
          r.required<bool>("checked")};
}

void JsonCoding<CanvasReadingPassage>::write(JsonWriter& w, const CanvasReadingPassage& passage) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("checked", passage.checked);
  w.field("id", passage.id);
  w.field("kind", passage.kind);
  w.field("text", passage.text);
  w.endObject();
}

CanvasReadingInput JsonCoding<CanvasReadingInput>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<std::vector<CanvasReadingPassage>>("passages"), r.required<QString>("purpose"),
          r.optional<QString>("existingOverview"), r.required<std::vector<QString>>("excludedPassageIDs")};
}

// This JSON is what the model receives. The fingerprints don't hash it; they use only the
// passages' JSON, with purpose and exclusions added as plain text.
void JsonCoding<CanvasReadingInput>::write(JsonWriter& w, const CanvasReadingInput& input) {
  w.beginObject();
  w.field("excludedPassageIDs", input.excludedPassageIDs);
  w.optionalField("existingOverview", input.existingOverview);
  w.field("passages", input.passages);
  w.field("purpose", input.purpose);
  w.endObject();
}

} // namespace velmora
