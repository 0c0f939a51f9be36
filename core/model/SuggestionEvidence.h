#pragma once
// The passage that backs a suggested card: the block inside the suggested
// content that holds it, the quote, and two digests (64 lower-case hex digits
// of SHA-256) of the content's readable text and of the workspace context at
// the time. The record only carries them; the suggestion features compute and
// check them.
//
// JSON: the four keys, all strings, always written and required; empty
// strings are accepted.

#include "core/foundation/JsonCodingFwd.h"

#include <QString>

namespace velmora {

struct SuggestionEvidence {
  QString blockID;
  QString quote;
  QString sourceFingerprint;
  QString contextFingerprint;

  friend bool operator==(const SuggestionEvidence&, const SuggestionEvidence&) = default;
};

template <>
struct JsonCoding<SuggestionEvidence> {
  static SuggestionEvidence read(const JsonValue& v);
  static void write(JsonWriter& w, const SuggestionEvidence& evidence);
};

} // namespace velmora
