/*
 * Builds what the model is told about a suggested card and decides whether its answer may be used.
 * The input's constructor cuts the canvas writing and the card's blocks to size, but takes its two
 * fingerprints from the uncut text. suggestion() then tests a decoded answer against that same
 * input and against the current library, and copies the input's fingerprints into the evidence,
 * where later staleness checks compare them. The JSON coders at the end serve both the request
 * text and the input's own fingerprint, so a change to the fields written alters both.
 */
#include "Velmora/intelligence/SuggestionExplanation.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonRecord.h"
#include "core/foundation/JsonWriter.h"
#include "core/foundation/TextTrim.h"
#include "core/import/Sha256.h"
#include "core/model/Availability.h"
#include "core/model/Collection.h"
#include "core/model/ReadableText.h"

#include <QJsonArray>

#include <algorithm>

namespace velmora {

namespace explanation_detail {

// The limit counts graphemes while left() counts UTF-16 units, hence the conversion. Passing the
// limit straight to left() could cut an emoji or a combined letter in half.
QString firstCharacters(const QString& text, int limit) {
  return text.left(graphemePrefixLength(text, limit));
}

// Passages keep the content's order, and skipped blocks do not use up the limit: 50 blocks of
// which 3 are dividers and none blank give 47 passages, while 60 written blocks give the first 48.
std::vector<SuggestionExplanationPassage> quotablePassages(const Collection& library, const ContentRef& ref) {
  std::vector<SuggestionExplanationPassage> passages;
  for (const Block& block : content(library, ref)) {
    if (passages.size() == static_cast<std::size_t>(SuggestionExplanationInput::kPassageLimit)) break;
    if (block.kind == BlockKind::divider) continue;
    const QString text = plainText(block);
    if (isBlank(text)) continue;
    passages.push_back({block.id, firstCharacters(text, SuggestionExplanationInput::kPassageTextLimit)});
  }
  return passages;
}

} // namespace explanation_detail

SuggestionExplanationInput::SuggestionExplanationInput(const ContentRef& ref, const Workspace& workspace,
                                                       const Collection& library,
                                                       const std::optional<SuggestionWorkspaceContext>& given) {
  // Built only when no context was given; otherwise this stays an empty placeholder. Both
  // candidates outlive the reference bound below.
  const SuggestionWorkspaceContext built =
      given ? SuggestionWorkspaceContext() : SuggestionWorkspaceContext::withoutSearchText(workspace, library);
  const SuggestionWorkspaceContext& about = given ? *given : built;
  purpose = about.purpose;
  context = explanation_detail::firstCharacters(about.writing, kContextLimit);
  passages = explanation_detail::quotablePassages(library, ref);
  // Covers the whole kept writing, not just the part in context: an edit after the 14,000th
  // character leaves context the same but still changes this value, and so makes the inputs
  // unequal.
  contextFingerprint = about.fingerprint;
  // Likewise covers text beyond the 48 passages and beyond the first 5,000 characters of a block.
  sourceFingerprint = sourceFingerprintOf(library, ref);
}

QString SuggestionExplanationInput::sourceFingerprintOf(const Collection& library, const ContentRef& ref) {
  return Sha256::hexOf(text(library, ref).toUtf8());
}

// Hashes the two inner fingerprints along with the visible text, so edits beyond the cuts count
// here too.
QString SuggestionExplanationInput::fingerprint() const {
  // An encoding failure (never expected for strings) hashes as no bytes.
  auto encoded = encodeJson(*this);
  return Sha256::hexOf(encoded ? QByteArrayView(*encoded) : QByteArrayView());
}

std::optional<Suggestion> SuggestionExplanationDecision::suggestion(const ContentRef& ref,
                                                                    const SuggestionExplanationInput& input,
                                                                    const Collection& library) const {
  // Trimmed before measuring, and the trimmed forms are what gets stored, so surrounding spaces
  // neither fail the limits nor end up on the card.
  const QString trimmedReason = trimmedWhitespace(reason);
  const QString trimmedQuote = trimmedWhitespace(quote);
  if (trimmedReason.isEmpty() || graphemeCount(trimmedReason) > kReasonLimit ||
      trimmedReason.contains(QLatin1Char('\n')))
    return std::nullopt;
  // Measured after trimming: "  yes, it  " counts as 7 characters and is refused, being under the
  // minimum of 8.
  const qsizetype quoteLength = graphemeCount(trimmedQuote);
  if (quoteLength < kQuoteMinimum || quoteLength > kQuoteLimit) return std::nullopt;
  // Block and quote must match in the same passage. Words from one passage named with another's
  // blockID fail, as does text past the 5,000-character cut, which the model was not sent.
  const bool sent = std::ranges::any_of(input.passages, [&](const SuggestionExplanationPassage& passage) {
    return passage.id == blockID && passage.text.contains(trimmedQuote, Qt::CaseSensitive);
  });
  if (!sent) return std::nullopt;
  // The second test reads the block as it is now, so a quote that was sent but has since been
  // edited away, or whose block has left the content, is refused.
  const std::vector<Block> blocks = content(library, ref);
  const auto block = std::ranges::find(blocks, blockID, &Block::id);
  if (block == blocks.end() || !plainText(*block).contains(trimmedQuote, Qt::CaseSensitive)) return std::nullopt;
  return Suggestion{ref, trimmedReason,
                    SuggestionEvidence{blockID, trimmedQuote, input.sourceFingerprint, input.contextFingerprint}};
}

QJsonObject SuggestionExplanationDecision::properties() {
  const QJsonObject string{{QStringLiteral("type"), QStringLiteral("string")}};
  return {{QStringLiteral("reason"), string}, {QStringLiteral("blockID"), string}, {QStringLiteral("quote"), string}};
}

// All three fields are required and no others allowed, so a model with nothing to say has to
// return empty strings; suggestion() then turns those down.
QJsonObject SuggestionExplanationDecision::schema() {
  return {
      {QStringLiteral("type"), QStringLiteral("object")},
      {QStringLiteral("properties"), properties()},
      {QStringLiteral("required"),
       QJsonArray{QStringLiteral("reason"), QStringLiteral("blockID"), QStringLiteral("quote")}},
      {QStringLiteral("additionalProperties"), false},
  };
}

SuggestionExplanationPassage JsonCoding<SuggestionExplanationPassage>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("id"), r.required<QString>("text")};
}

void JsonCoding<SuggestionExplanationPassage>::write(JsonWriter& w, const SuggestionExplanationPassage& passage) {
  w.beginObject();
  w.field("id", passage.id);
  w.field("text", passage.text);
  w.endObject();
}

// Both fingerprints are read as stored and not recomputed, so an input read back equals the one
// that was written.
SuggestionExplanationInput JsonCoding<SuggestionExplanationInput>::read(const JsonValue& v) {
  const JsonRecord r(v);
  SuggestionExplanationInput input;
  input.purpose = r.required<QString>("purpose");
  input.context = r.required<QString>("context");
  input.passages = r.required<std::vector<SuggestionExplanationPassage>>("passages");
  input.contextFingerprint = r.required<QString>("contextFingerprint");
  input.sourceFingerprint = r.required<QString>("sourceFingerprint");
  return input;
}

void JsonCoding<SuggestionExplanationInput>::write(JsonWriter& w, const SuggestionExplanationInput& input) {
  // In key order, so the writer has nothing to reorder and the fingerprint
  // hashes the same bytes from run to run.
  w.beginObject();
  w.field("context", input.context);
  w.field("contextFingerprint", input.contextFingerprint);
  w.field("passages", input.passages);
  w.field("purpose", input.purpose);
  w.field("sourceFingerprint", input.sourceFingerprint);
  w.endObject();
}

// The values fill the struct by position. All three are strings, so a different order here or in
// the declaration would still compile and mix them up.
SuggestionExplanationDecision JsonCoding<SuggestionExplanationDecision>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("reason"), r.required<QString>("blockID"), r.required<QString>("quote")};
}

// Keys are written in sorted order, as for the input above.
void JsonCoding<SuggestionExplanationDecision>::write(JsonWriter& w, const SuggestionExplanationDecision& decision) {
  w.beginObject();
  w.field("blockID", decision.blockID);
  w.field("quote", decision.quote);
  w.field("reason", decision.reason);
  w.endObject();
}

} // namespace velmora
