/*
 * Prepares one question to the model about related passages and turns its answer into suggestions.
 * prepare() narrows the found references to candidates, writes them into the payload with their
 * passages, and keeps the same inputs by id in the Request. accept() must be given that same
 * Request, since it looks each answered id up there and hands the kept input to the check of
 * reason and quote. It also looks into the library it is given, so a candidate whose thought is no
 * longer found there is passed over.
 */
#include "Velmora/intelligence/RelatedWriting.h"

#include "Velmora/canvas/CanvasSuggestionPolicy.h"
#include "Velmora/intelligence/CanvasReadingPolicy.h"
#include "Velmora/intelligence/SuggestionExplanationCall.h"

#include "core/foundation/Graphemes.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace velmora::RelatedWriting {

namespace {

QString firstCharacters(const QString& text, int limit) {
  return text.left(graphemePrefixLength(text, limit));
}

QJsonObject stringProperty() {
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}};
}

// An answer's members as strings, or nothing when any value is not one.
std::optional<std::vector<QJsonObject>> answerObjects(const QJsonObject& reply) {
  const QJsonValue list = reply.value(QStringLiteral("suggestions"));
  if (!list.isArray()) return std::nullopt;
  std::vector<QJsonObject> answers;
  for (const QJsonValue& entry : list.toArray()) {
    if (!entry.isObject()) return std::nullopt;
    const QJsonObject answer = entry.toObject();
    // Unexpected members are held to this too, and one bad value discards the whole reply. A
    // member that is absent passes here and reads as an empty string in accept().
    for (auto it = answer.begin(); it != answer.end(); ++it)
      if (!it.value().isString()) return std::nullopt;
    answers.push_back(answer);
  }
  return answers;
}

} // namespace

QString instructions() {
  return QStringLiteral(
             "Select up to five useful related passages from the candidate IDs only. "
             "Choose self-contained ideas, questions or useful details, not introductory filler or isolated fragments. "
             "Same semantic meaning, a common topic, or an extension of the workspace purpose is enough. "
             "Respect the user's manual purpose and infer from declined examples what is distracting here. "
             "Omit candidates whose relevance cannot be supported. ") +
         SuggestionExplanationCall::instructions();
}

QJsonObject schema() {
  // The explanation's own properties are extended with id, so a property added there also has to
  // join the required list below if the model must supply it.
  QJsonObject properties = SuggestionExplanationDecision::properties();
  properties.insert(QStringLiteral("id"), stringProperty());
  const QJsonObject answer{{QStringLiteral("type"), QStringLiteral("object")},
                           {QStringLiteral("properties"), properties},
                           {QStringLiteral("required"), QJsonArray{QStringLiteral("id"), QStringLiteral("reason"),
                                                                   QStringLiteral("blockID"), QStringLiteral("quote")}},
                           {QStringLiteral("additionalProperties"), false}};
  return QJsonObject{
      {QStringLiteral("type"), QStringLiteral("object")},
      {QStringLiteral("properties"),
       QJsonObject{{QStringLiteral("suggestions"), QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                                                               {QStringLiteral("items"), answer}}}}},
      {QStringLiteral("required"), QJsonArray{QStringLiteral("suggestions")}},
      {QStringLiteral("additionalProperties"), false}};
}

QString searchQuery(const Workspace& workspace, const SuggestionWorkspaceContext& context) {
  QString query;
  if (workspace.manualTitle) query = QStringLiteral("User purpose: ") + workspace.title + QLatin1Char('\n');
  // The limit covers the search text only; the purpose line comes on top, so a long search text
  // cannot push it out.
  return query + firstCharacters(context.searchText, kQueryLimit);
}

std::optional<Request> prepare(const std::vector<ContentRef>& found, const Workspace& workspace,
                               const Collection& library, const SuggestionWorkspaceContext& context,
                               const CancelToken& token) {
  Request request;
  request.candidates = CanvasSuggestionPolicy::candidates(found, workspace, library, [&](const ContentRef& ref) {
    return CanvasReadingPolicy::needsOverview(ref, library);
  });
  // Cut after the filtering, so references left out do not use up any of the 48 places.
  if (request.candidates.size() > std::size_t(kCandidateLimit)) request.candidates.resize(kCandidateLimit);

  QJsonArray candidates;
  for (const ContentRef& ref : request.candidates) {
    // Checked for each candidate so a cancel stops the work partway; the half-built request is
    // dropped, not returned.
    if (token.isCancelled()) return std::nullopt;
    SuggestionExplanationInput input(ref, workspace, library, context);
    QJsonArray passages;
    for (const SuggestionExplanationPassage& passage : input.passages)
      passages.append(QJsonObject{{QStringLiteral("id"), passage.id}, {QStringLiteral("text"), passage.text}});
    const Thought* holder = source(library, ref);
    candidates.append(QJsonObject{
        {QStringLiteral("id"), ref.id()},
        {QStringLiteral("source"), holder ? displayName(library, ContentRef::thought(holder->id)) : QString()},
        {QStringLiteral("passages"), passages}});
    // Moved only after its passages were copied into the JSON. The key is the id sent to the
    // model, which is how accept() finds the input again.
    request.inputs.insert_or_assign(ref.id(), std::move(input));
  }

  QJsonArray declined;
  // Each becomes "name: text", the examples from which the instructions tell the model to infer
  // what is distracting.
  for (const ContentRef& ref : workspace.declined)
    declined.append(displayName(library, ref) + QStringLiteral(": ") +
                    firstCharacters(text(library, ref), kDeclinedTextLimit));
  const QJsonObject payload{
      {QStringLiteral("manualPurpose"), context.purpose},
      {QStringLiteral("context"), firstCharacters(context.searchText, SuggestionExplanationInput::kContextLimit)},
      {QStringLiteral("declinedInThisContext"), declined},
      {QStringLiteral("candidates"), candidates}};
  request.payload = QJsonDocument(payload).toJson(QJsonDocument::Compact);
  return request;
}

std::vector<Suggestion> accept(const QJsonObject& reply, const Request& request, const Collection& library) {
  std::vector<Suggestion> accepted;
  const std::optional<std::vector<QJsonObject>> answers = answerObjects(reply);
  if (!answers) return accepted;
  QSet<QString> thoughts;
  for (const QJsonObject& answer : *answers) {
    const QString id = answer.value(QStringLiteral("id")).toString();
    const auto input = request.inputs.find(id);
    // An id that was not sent is skipped without spoiling the other answers, unlike a reply of the
    // wrong shape.
    if (input == request.inputs.end()) continue;
    const auto candidate = std::ranges::find(request.candidates, id, &ContentRef::id);
    if (candidate == request.candidates.end()) continue;
    const Thought* holder = source(library, *candidate);
    if (!holder || thoughts.contains(holder->id)) continue;
    const SuggestionExplanationDecision decision{answer.value(QStringLiteral("reason")).toString(),
                                                 answer.value(QStringLiteral("blockID")).toString(),
                                                 answer.value(QStringLiteral("quote")).toString()};
    if (std::optional<Suggestion> suggestion = decision.suggestion(*candidate, input->second, library)) {
      // Recorded only on success, so a failed answer does not use up its thought: if two blocks of
      // one thought are answered and the first one's quote fails, the second can still be
      // accepted. After a success, later answers for that thought are skipped.
      thoughts.insert(holder->id);
      accepted.push_back(std::move(*suggestion));
    }
  }
  return accepted;
}

} // namespace velmora::RelatedWriting
