#pragma once
// Asking the model which writing of the library belongs beside a workspace's
// kept writing: the search query that finds candidates by meaning, the
// request built from them (at most 48 candidates, each with the passages it
// may be quoted from), the instructions and schema sent with it, and the
// reading of the answer: an answer counts only when it names a candidate
// that was sent, is the first for its thought, and its reason and quote pass
// the same check an explanation does. Nothing is repaired; a reply of the
// wrong shape yields nothing at all.
//
// Pure functions of the values passed in; the request is built on a worker.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/SuggestionExplanation.h"
#include "Velmora/intelligence/SuggestionWorkspaceContext.h"
#include "Velmora/store/CanvasSuggestions.h"

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora::RelatedWriting {

inline constexpr int kCandidateLimit = 48;
inline constexpr int kQueryLimit = 1400;
inline constexpr int kDeclinedTextLimit = 500;

struct Request {
  std::vector<ContentRef> candidates;
  // By candidate id ("t:…" / "b:…").
  std::map<QString, SuggestionExplanationInput> inputs;
  // The model's input: compact JSON.
  QByteArray payload;
};

// Fifteen sentences joined by single spaces; the last ten are the
// explanation's own.
QString instructions();
// {"suggestions": [answer]}, each answer the explanation's three strings
// and "id".
QJsonObject schema();

// "User purpose: <title>\n" for a title chosen by hand, then the first 1,400
// characters of the context's search text.
QString searchQuery(const Workspace& workspace, const SuggestionWorkspaceContext& context);

// The found references made into candidates for the workspace (long thoughts
// as their blocks, repeats and ineligible writing left out, the first 48).
// Nothing when cancelled.
std::optional<Request> prepare(const std::vector<ContentRef>& found, const Workspace& workspace,
                               const Collection& library, const SuggestionWorkspaceContext& context,
                               const CancelToken& token = {});

// The accepted suggestions in the reply's order.
std::vector<Suggestion> accept(const QJsonObject& reply, const Request& request, const Collection& library);

} // namespace velmora::RelatedWriting
