/*
 * Walks a list of ids from a given position and returns the first thought or workspace that needs
 * a name, together with the text it was judged by. The lists hold ids rather than pointers, so
 * each item is looked up again and one that has gone is passed over. The position in a candidate
 * tells the caller where the walk stopped.
 */
#include "Velmora/intelligence/NamingCandidates.h"

#include "Velmora/intelligence/IndexItems.h"
#include "Velmora/intelligence/NamingRules.h"

#include "core/foundation/Graphemes.h"
#include "core/model/ReadableText.h"

namespace velmora::naming {

std::vector<QString> thoughtOrder(const Collection& library) {
  std::vector<QString> order;
  for (const Thought* thought : indexItems::orderedThoughts(library)) order.push_back(thought->id);
  return order;
}

std::vector<QString> workspaceOrder(const Collection& library) {
  std::vector<QString> order;
  for (const auto& [id, workspace] : library.workspaces) order.push_back(id);
  return order;
}

std::optional<ThoughtCandidate> nextThought(const Collection& library, const std::vector<QString>& order,
                                            std::size_t from, const NamingRecords& records, NamingTextCache* texts) {
  for (std::size_t position = from; position < order.size(); ++position) {
    const Thought* thought = library.thoughts.find(order[position]);
    // A thought with no value for titleIsUserChosen counts as not titled by the user.
    if (!thought || thought->trashed || thought->importedSource || thought->titleIsUserChosen.value_or(false)) continue;
    const QString writing = texts ? texts->writing(library, *thought) : text(library, ContentRef::thought(thought->id));
    // Thoughts and workspaces are told apart in the records by the prefixes "t:" and "w:".
    const auto record = records.constFind(QStringLiteral("t:") + thought->id);
    // False as well when there is no record at all; the writing then needs only to be non-empty
    // for the thought to be returned.
    const bool current =
        record != records.constEnd() && record->policyVersion == namingPolicyVersion && record->title == thought->title;
    // Unchanged writing is the usual case: settled without normalising.
    if (current && record->text == writing) continue;
    const QString normalised = normalisedWriting(writing);
    // Tested before the second comparison, so a thought without writing is skipped even when its
    // record is out of date.
    if (normalised.isEmpty()) continue;
    if (current && normalisedWriting(record->text) == normalised) continue;
    ThoughtCandidate candidate;
    candidate.position = position;
    candidate.thoughtID = thought->id;
    candidate.text = writing;
    candidate.title = thought->title;
    if (record != records.constEnd()) candidate.previousWriting = record->text;
    return candidate;
  }
  return std::nullopt;
}

std::optional<WorkspaceCandidate> nextWorkspace(const Collection& library, const std::vector<QString>& order,
                                                std::size_t from, const NamingRecords& records) {
  for (std::size_t position = from; position < order.size(); ++position) {
    const Workspace* workspace = library.workspaces.find(order[position]);
    if (!workspace || workspace->trashed || !workspace->curated || workspace->manualTitle) continue;
    const QString namingText = workspaceNamingText(library, *workspace);
    // The limit itself is excluded: at 25, a text of 25 graphemes is passed over and one of 26
    // goes on.
    if (graphemeCount(namingText) <= shortestWorkspaceWriting) continue;
    const auto record = records.constFind(QStringLiteral("w:") + workspace->id);
    // Unlike for a thought, neither the title nor the policy version of the record is compared.
    if (record != records.constEnd() && !meaningfullyChanged(record->text, namingText)) continue;
    return WorkspaceCandidate{position, workspace->id, namingText, workspace->title};
  }
  return std::nullopt;
}

} // namespace velmora::naming
