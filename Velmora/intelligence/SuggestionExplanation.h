#pragma once
// Explaining one suggested card: what the model is sent about it, what it
// answers, and the check that turns an answer into a suggestion.
//
// The input carries the canvas's purpose, the start of its kept writing
// (14,000 characters), up to 48 quotable passages of the suggested writing
// (5,000 characters each; blank blocks and dividers are not quotable) and
// two fingerprints: of the whole suggested writing and of the canvas context.
// Its own fingerprint (SHA-256 of its sorted-key JSON) changes whenever
// anything it carries does; an open explanation starts again on that.
//
// An answer counts only when its quote is found, letter for letter, both in
// the passage that was sent and in that block as it reads now. Answers are
// dropped, never repaired. Characters are user-perceived characters.

#include "Velmora/intelligence/SuggestionWorkspaceContext.h"
#include "Velmora/store/CanvasSuggestions.h"

#include "core/foundation/JsonCodingFwd.h"
#include "core/model/ContentRef.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct Collection;
struct Workspace;

struct SuggestionExplanationPassage {
  QString id;
  QString text;

  friend bool operator==(const SuggestionExplanationPassage&, const SuggestionExplanationPassage&) = default;
};

struct SuggestionExplanationInput {
  static constexpr int kContextLimit = 14000;
  static constexpr int kPassageLimit = 48;
  static constexpr int kPassageTextLimit = 5000;

  QString purpose;
  QString context;
  std::vector<SuggestionExplanationPassage> passages;
  QString contextFingerprint;
  QString sourceFingerprint;

  SuggestionExplanationInput() = default;
  // With no context given, the workspace's is built from the library.
  SuggestionExplanationInput(const ContentRef& ref, const Workspace& workspace, const Collection& library,
                             const std::optional<SuggestionWorkspaceContext>& context = std::nullopt);

  // SHA-256 of the input's sorted-key compact JSON.
  QString fingerprint() const;
  // SHA-256 of a reference's readable text: what sourceFingerprint holds.
  static QString sourceFingerprintOf(const Collection& library, const ContentRef& ref);

  friend bool operator==(const SuggestionExplanationInput&, const SuggestionExplanationInput&) = default;
};

struct SuggestionExplanationDecision {
  static constexpr int kReasonLimit = 280;
  static constexpr int kQuoteMinimum = 8;
  static constexpr int kQuoteLimit = 420;

  QString reason;
  QString blockID;
  QString quote;

  // The verified suggestion, or nothing: reason and quote trimmed, the reason
  // one line of at most 280 characters, the quote 8 to 420 characters and
  // found in the sent passage of that block and in the block's current text.
  // Its evidence carries the fingerprints of `input`, as sent.
  std::optional<Suggestion> suggestion(const ContentRef& ref, const SuggestionExplanationInput& input,
                                       const Collection& library) const;

  // "reason", "blockID" and "quote", each a string.
  static QJsonObject properties();
  // The structured-output schema of an answer.
  static QJsonObject schema();

  friend bool operator==(const SuggestionExplanationDecision&, const SuggestionExplanationDecision&) = default;
};

template <>
struct JsonCoding<SuggestionExplanationPassage> {
  static SuggestionExplanationPassage read(const JsonValue& v);
  static void write(JsonWriter& w, const SuggestionExplanationPassage& passage);
};

template <>
struct JsonCoding<SuggestionExplanationInput> {
  static SuggestionExplanationInput read(const JsonValue& v);
  static void write(JsonWriter& w, const SuggestionExplanationInput& input);
};

template <>
struct JsonCoding<SuggestionExplanationDecision> {
  static SuggestionExplanationDecision read(const JsonValue& v);
  static void write(JsonWriter& w, const SuggestionExplanationDecision& decision);
};

} // namespace velmora
