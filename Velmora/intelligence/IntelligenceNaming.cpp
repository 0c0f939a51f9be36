// Suggested titles: the naming pass of the intelligence object. The pass
// finds its next thought or workspace on a worker (rendering the writing is
// the costly part) and comes back to the GUI thread only to send, to check
// the answer against the library as it is now, and to write the title.

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/QueuedWork.h"

#include "Velmora/intelligence/NamingRules.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/Pending.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QDir>

namespace velmora {

// State of one naming pass, shared by the callbacks of its asynchronous steps. The key is copied
// in at the start, so the whole pass runs with one key. Comparing the pointer with namingRun_
// tells the current pass from one that has been replaced.
struct Intelligence::NamingRun {
  CancelToken token;
  QString key;
  // Both orders stay empty until the worker's first round works them out. Later rounds reuse them,
  // so the pass walks one fixed list even while the library changes.
  std::optional<std::vector<QString>> thoughts;
  std::optional<std::vector<QString>> workspaces;
  std::size_t next = 0;
};

NamingContextFile& Intelligence::namingFile() {
  // The folder is asked for when the file object is created, so an existing object keeps its path
  // if the host's folder changes later.
  if (!namingFile_)
    namingFile_ = std::make_unique<NamingContextFile>(
        QDir(host_->libraryFolder()).filePath(QStringLiteral("naming-context.json")));
  return *namingFile_;
}

void Intelligence::saveNamingContext() {
  // Until the records have loaded there is nothing to write, and the file on disk stays as it is.
  if (naming_) namingFile().save(*naming_);
}

void Intelligence::cancelNaming() {
  // Stops a pass at whichever stage it is: the delayed start is dropped, the token stops callbacks
  // already under way, and the run is ended now instead of when its reply comes in. A late
  // callback that ends the same run again finds namingRun_ changed and does nothing.
  namingCall_.reset();
  namingToken_.cancel();
  if (namingRun_) endNaming(namingRun_);
}

void Intelligence::scheduleNaming(std::chrono::nanoseconds delay) {
  // Comes before the checks, so scheduling without a key or on a read-only library still stops the
  // earlier pass.
  cancelNaming();
  if (!configured_ || host_->readOnly()) return;
  const CancelToken token;
  namingToken_ = token;
  // Rounding up keeps the pass from starting early: a delay of 1,200,000 ns becomes 2 ms, not 1
  // ms. The callback holds its own copy of the token, because namingToken_ may belong to a later
  // pass by then.
  namingCall_ = delays_.after(std::chrono::ceil<std::chrono::milliseconds>(delay), [this, token] {
    if (!token.isCancelled()) startNaming(token);
  });
}

void Intelligence::loadNamingRecords() {
  namingFile().load().then(this, [this](const NamingRecords& records) {
    naming_ = records;
    // A pass that came before the records waited for them.
    if (namingRun_) nextThoughtName(namingRun_);
  });
}

void Intelligence::startNaming(CancelToken token) {
  if (!key_ || host_->readOnly()) return;
  auto run = std::make_shared<NamingRun>();
  run->token = std::move(token);
  run->key = *key_;
  namingRun_ = run;
  // Without records the run just stays in namingRun_, where loadNamingRecords finds it.
  if (naming_) nextThoughtName(run);
}

void Intelligence::endNaming(const std::shared_ptr<NamingRun>& run) {
  // A run that was replaced or has already ended is ignored, so one pass is counted once.
  if (namingRun_ != run) return;
  namingRun_.reset();
  ++namingPasses_;
}

// One round of the thought loop: the worker finds a candidate, the GUI thread sends it, and
// takeThoughtDecision calls back here for the next. A pass therefore has one request open at a
// time. Needs loaded records, since naming_ is dereferenced below.
void Intelligence::nextThoughtName(std::shared_ptr<NamingRun> run) {
  if (run->token.isCancelled()) return endNaming(run);
  if (host_->readOnly()) return nextWorkspaceTitle(run);
  if (!namingWorker_) {
    namingWorker_ = std::make_unique<TaskQueue>();
    namingTexts_ = std::make_shared<naming::NamingTextCache>();
  }
  // Library, order, position and records are copied into the task, so the GUI thread can change
  // its own while the worker reads.
  runQueued<std::pair<std::vector<QString>, std::optional<naming::ThoughtCandidate>>>(
      *namingWorker_,
      [library = host_->library(), order = run->thoughts, from = run->next, records = *naming_,
       texts = namingTexts_]() {
        // Only the worker touches the kept writing.
        texts->update(library);
        std::vector<QString> thoughts = order ? *order : naming::thoughtOrder(library);
        std::optional<naming::ThoughtCandidate> candidate =
            naming::nextThought(library, thoughts, from, records, texts.get());
        return std::pair{std::move(thoughts), std::move(candidate)};
      })
      .then(this, [this, run](const std::pair<std::vector<QString>, std::optional<naming::ThoughtCandidate>>& found) {
        // The pass may have been cancelled while the worker was searching.
        if (run->token.isCancelled()) return endNaming(run);
        if (!run->thoughts) run->thoughts = found.first;
        if (!found.second) {
          // The position now counts through the workspace order, which starts at its own
          // beginning.
          run->next = 0;
          return nextWorkspaceTitle(run);
        }
        const naming::ThoughtCandidate candidate = *found.second;
        // Moved on before the request is sent, so an answer that is dropped as stale does not
        // bring the same thought back in this pass. A candidate at position 4 makes the next
        // search start at 5.
        run->next = candidate.position + 1;
        std::optional<QString> previous;
        // Shortening applies to what is sent; the candidate keeps its full text for the comparison
        // in takeThoughtDecision.
        if (candidate.previousWriting) previous = naming::shortenedWriting(*candidate.previousWriting);
        const QByteArray input =
            naming::thoughtNamingInput(candidate.title, previous, naming::shortenedWriting(candidate.text));
        client_
            .jsonResponse(reasoningModel(), naming::thoughtNamingInstructions(), QString::fromUtf8(input),
                          naming::thoughtNamingSchema(), run->key, run->token)
            .then(this, [this, run, candidate](const ModelResult<QJsonObject>& reply) {
              takeThoughtDecision(run, candidate, reply);
            });
      });
}

void Intelligence::takeThoughtDecision(const std::shared_ptr<NamingRun>& run, const naming::ThoughtCandidate& candidate,
                                       const ModelResult<QJsonObject>& reply) {
  // A failed request or an answer that cannot be used ends the pass; the
  // thought has no new record, so the next pass asks about it first.
  if (run->token.isCancelled() || !reply) return endNaming(run);
  const ModelResult<naming::ThoughtNamingDecision> decision = naming::thoughtNamingDecision(*reply);
  if (!decision) return endNaming(run);

  // The answer counts only for the thought exactly as it was sent.
  Collection library = host_->library();
  const ContentRef ref = ContentRef::thought(candidate.thoughtID);
  const Thought* thought = library.thoughts.find(candidate.thoughtID);
  // The thought may have been edited, retitled, removed or made unavailable during the request.
  // The answer is then dropped without a record and the pass goes on. A missing titleIsUserChosen
  // counts as not chosen by the user.
  if (host_->readOnly() || !thought || !isAvailable(library, ref) || text(library, ref) != candidate.text ||
      thought->title != candidate.title || thought->titleIsUserChosen.value_or(false))
    return nextThoughtName(run);

  // A wait decision leaves this empty, and the empty title is then compared, written and recorded
  // like any other.
  QString title;
  switch (decision->kind) {
  case naming::ThoughtNamingDecision::Kind::wait: break;
  case naming::ThoughtNamingDecision::Kind::keep:
    // Nothing to keep: the model could not assess this writing.
    if (candidate.title.isEmpty()) return endNaming(run);
    title = candidate.title;
    break;
  case naming::ThoughtNamingDecision::Kind::name: title = decision->title; break;
  }
  if (title != thought->title) {
    // Changed as a copy, because the pointer leads into the library that set() is about to change.
    Thought titled = *thought;
    titled.title = title;
    library.thoughts.set(titled.id, titled);
    host_->assignLibrary(std::move(library));
    schedulePreparation(false);
  }
  // Recorded even when the title did not change, with the full text that was judged. The "t:" and
  // "w:" prefixes keep thought and workspace ids apart in the same records. Saving after each
  // thought keeps finished answers if a later request fails.
  naming_->insert(QStringLiteral("t:") + candidate.thoughtID, NamingRecord{candidate.text, title, namingPolicyVersion});
  saveNamingContext();
  nextThoughtName(run);
}

void Intelligence::nextWorkspaceTitle(std::shared_ptr<NamingRun> run) {
  if (run->token.isCancelled()) return endNaming(run);
  // The worker may not exist yet: on a read-only library nextThoughtName comes here before
  // creating it.
  if (!namingWorker_) namingWorker_ = std::make_unique<TaskQueue>();
  runQueued<std::pair<std::vector<QString>, std::optional<naming::WorkspaceCandidate>>>(
      *namingWorker_,
      [library = host_->library(), order = run->workspaces, from = run->next, records = *naming_]() {
        std::vector<QString> workspaces = order ? *order : naming::workspaceOrder(library);
        std::optional<naming::WorkspaceCandidate> candidate = naming::nextWorkspace(library, workspaces, from, records);
        return std::pair{std::move(workspaces), std::move(candidate)};
      })
      .then(this, [this, run](const std::pair<std::vector<QString>, std::optional<naming::WorkspaceCandidate>>& found) {
        if (run->token.isCancelled()) return endNaming(run);
        if (!run->workspaces) run->workspaces = found.first;
        if (!found.second) {
          // Workspace records added during this pass are written here, once no candidate is left.
          saveNamingContext();
          return endNaming(run);
        }
        const naming::WorkspaceCandidate candidate = *found.second;
        run->next = candidate.position + 1;
        client_
            .jsonResponse(reasoningModel(), naming::workspaceTitleInstructions(),
                          naming::workspaceTitleInput(candidate.title, candidate.namingText),
                          naming::workspaceTitleSchema(), run->key, run->token)
            .then(this, [this, run, candidate](const ModelResult<QJsonObject>& reply) {
              takeWorkspaceTitle(run, candidate, reply);
            });
      });
}

void Intelligence::takeWorkspaceTitle(const std::shared_ptr<NamingRun>& run,
                                      const naming::WorkspaceCandidate& candidate,
                                      const ModelResult<QJsonObject>& reply) {
  // A failed request ends the pass before the records are saved.
  if (run->token.isCancelled() || !reply) return endNaming(run);
  Collection library = host_->library();
  const Workspace* workspace = library.workspaces.find(candidate.workspaceID);
  // The naming text is built again from the current library, so a reply about writing that has
  // since changed is dropped, as is one for a workspace trashed or titled by hand meanwhile.
  if (host_->readOnly() || !workspace || workspace->trashed || workspace->manualTitle ||
      naming::workspaceNamingText(library, *workspace) != candidate.namingText)
    return nextWorkspaceTitle(run);
  // A reply without a title is asked again on the next pass.
  const std::optional<QString> title = naming::workspaceReplyTitle(*reply);
  if (!title) return nextWorkspaceTitle(run);
  Workspace titled = *workspace;
  // Cut at a grapheme boundary, so that a character made of several code units is not split.
  titled.title = title->left(graphemePrefixLength(*title, naming::longestWorkspaceTitle));
  library.workspaces.set(titled.id, titled);
  host_->assignLibrary(std::move(library));
  schedulePreparation(false);
  naming_->insert(QStringLiteral("w:") + candidate.workspaceID,
                  NamingRecord{candidate.namingText, *title, std::nullopt});
  nextWorkspaceTitle(run);
}

} // namespace velmora
