/*
 * Decides whether a model's answer may be kept, detects when a workspace no longer matches the
 * request its readings were prepared for, and gives decisions and records their JSON form.
 * validated() checks an answer against the input it was made from and returns either a cleaned
 * copy or an error sentence. CanvasReadingRequest::of() takes a snapshot of the workspace, and
 * fits() later compares that snapshot with the current state field by field.
 */
#include "Velmora/intelligence/CanvasReadingRecords.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonRecord.h"
#include "core/foundation/JsonWriter.h"
#include "core/foundation/TextTrim.h"

#include <QSet>

#include <algorithm>

namespace velmora {

namespace reading_records {

// Sets which passages may support an overview. Headings count here, although mayBeFocus() refuses
// them as a focus.
bool isUsable(const CanvasReadingPassage& passage) {
  return passage.kind != QLatin1String("divider") && !isBlank(passage.text);
}

bool mayBeFocus(const QString& kind) {
  return kind != QLatin1String("heading1") && kind != QLatin1String("heading2") && kind != QLatin1String("heading3") &&
         kind != QLatin1String("divider");
}

} // namespace reading_records

QString canvasReadingKey(const QString& workspaceID, const ContentRef& ref) {
  return workspaceID + QLatin1Char('/') + ref.id();
}

// Cuts at the first slash, so "w1/t:a/b" gives "w1": a slash in the later part does no harm, but a
// workspace id must not contain one. A key without a slash is returned whole.
QString canvasReadingWorkspace(const QString& key) {
  const qsizetype slash = key.indexOf(QLatin1Char('/'));
  return slash < 0 ? key : key.left(slash);
}

namespace canvasReadingTexts {
QString ungrounded() {
  return QStringLiteral("The overview could not be grounded in this writing.");
}
QString passageUnavailable() {
  return QStringLiteral("The selected passage is no longer available.");
}
} // namespace canvasReadingTexts

ModelResult<CanvasReadingDecision> CanvasReadingDecision::validated(const CanvasReadingInput& input) const {
  const QString trimmed = trimmedWhitespace(overview);
  QSet<QString> usable;
  for (const CanvasReadingPassage& passage : input.passages)
    if (reading_records::isUsable(passage)) usable.insert(passage.id);

  // The length is counted in user-perceived characters after trimming, so 420 pass and 421 fail.
  // Repeated supporting IDs count towards the limit of 4, and a single unknown, divider or blank
  // passage among them fails the whole answer.
  const bool grounded = !trimmed.isEmpty() && graphemeCount(trimmed) <= kOverviewLimit &&
                        !trimmed.contains(QLatin1Char('\n')) && !supportingBlockIDs.empty() &&
                        supportingBlockIDs.size() <= static_cast<std::size_t>(kSupportLimit) &&
                        std::ranges::all_of(supportingBlockIDs, [&](const QString& id) { return usable.contains(id); });
  if (!grounded) return std::unexpected(ModelError::message(canvasReadingTexts::ungrounded()));

  // Having no focus is valid and skips this check. An unsuitable focus rejects the entire answer,
  // even when its overview passed. The test against end() must stay ahead of the ones that read
  // the passage.
  if (focusBlockID) {
    const auto& excluded = input.excludedPassageIDs;
    const auto passage = std::ranges::find(input.passages, *focusBlockID, &CanvasReadingPassage::id);
    const bool available = !input.purpose.isEmpty() && std::ranges::find(excluded, *focusBlockID) == excluded.end() &&
                           passage != input.passages.end() && reading_records::mayBeFocus(passage->kind) &&
                           !isBlank(passage->text);
    if (!available) return std::unexpected(ModelError::message(canvasReadingTexts::passageUnavailable()));
  }
  // An existing overview replaces the model's text, but only after the model's own overview has
  // passed the checks above.
  return CanvasReadingDecision{input.existingOverview.value_or(trimmed), supportingBlockIDs, focusBlockID};
}

CanvasReadingRequest CanvasReadingRequest::of(const Workspace& workspace, std::int64_t revision, bool enabled) {
  CanvasReadingRequest request;
  request.workspaceID = workspace.id;
  request.revision = revision;
  request.enabled = enabled;
  // Without a chosen title the purpose stays unset, which fits() treats as different from a chosen
  // title that is empty.
  if (workspace.manualTitle) request.purpose = workspace.title;
  request.center = workspace.center;
  request.refs.reserve(workspace.cards.size());
  for (const Card& card : workspace.cards) request.refs.push_back(card.ref);
  request.excluded = workspace.excluded;
  request.declined = workspace.declined;
  return request;
}

// Has to compare every field that of() fills: one added there but not here would let an outdated
// request still fit. Cards are compared in order, so moving one within the list is enough to make
// the request stop fitting.
bool CanvasReadingRequest::fits(const Workspace& workspace, std::int64_t writingRevision, bool keyInUse) const {
  const std::optional<QString> title = workspace.manualTitle ? std::optional<QString>(workspace.title) : std::nullopt;
  return workspaceID == workspace.id && revision == writingRevision && enabled == keyInUse && purpose == title &&
         center == workspace.center && excluded == workspace.excluded && declined == workspace.declined &&
         std::ranges::equal(refs, workspace.cards, {}, {}, &Card::ref);
}

CanvasReadingDecision JsonCoding<CanvasReadingDecision>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("overview"), r.required<std::vector<QString>>("supportingBlockIDs"),
          r.optional<QString>("focusBlockID")};
}

void JsonCoding<CanvasReadingDecision>::write(JsonWriter& w, const CanvasReadingDecision& decision) {
  w.beginObject();
  w.optionalField("focusBlockID", decision.focusBlockID);
  w.field("overview", decision.overview);
  w.field("supportingBlockIDs", decision.supportingBlockIDs);
  w.endObject();
}

// Filled by position, not in the alphabetical order used by write(). bodyFingerprint and
// fingerprint are neighbouring strings, so swapping them would compile and make stored readings
// match the wrong digest. focusFingerprint is optional, so a record without one can still be read.
CanvasReadingRecord JsonCoding<CanvasReadingRecord>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("sourceID"), r.required<QString>("bodyFingerprint"), r.required<QString>("fingerprint"),
          r.required<CanvasReadingDecision>("decision"), r.optional<QString>("focusFingerprint")};
}

void JsonCoding<CanvasReadingRecord>::write(JsonWriter& w, const CanvasReadingRecord& record) {
  w.beginObject();
  w.field("bodyFingerprint", record.bodyFingerprint);
  w.field("decision", record.decision);
  w.field("fingerprint", record.fingerprint);
  w.optionalField("focusFingerprint", record.focusFingerprint);
  w.field("sourceID", record.sourceID);
  w.endObject();
}

} // namespace velmora
