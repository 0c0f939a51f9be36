#pragma once
// Looks, in the background, for writing elsewhere in the library that
// relates to the workspace canvas on screen, and offers what it finds as
// pending suggestions; nothing reaches the canvas until the user reveals
// them (the toolbar's count), and a failed search shows a sentence with
// Retry and Dismiss, the canvas unchanged.
//
// Each evaluation runs `delay` after the last change (at once for Retry):
// it builds the discovery input (the workspace context and the fingerprint
// of all writing) on a worker from copies, then
// - offers the cached answer again, checked against the library, while the
//   context is the one it was made for, and stops there when the whole
//   input is unchanged (no model call);
// - offers nothing for a canvas about nothing (no purpose, no kept text);
// - otherwise asks the finder once per input: a request in flight or one
//   that failed for the same input is not repeated unless forced.
// Answers are checked again on a worker against the newest library, and
// kept only when the input they were asked for still holds; they and the
// cache ("workspace-suggestions.json", one batch per workspace, written by
// its own queue) outlive the canvas. Superseded work is dropped by request
// id and the host's collection revision. GUI thread only.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/ModelError.h"
#include "Velmora/intelligence/SuggestionWorkspaceContext.h"
#include "Velmora/intelligence/WorkspaceDiscoveryDisk.h"
#include "Velmora/intelligence/WorkspaceDiscoveryRecords.h"

#include <QObject>
#include <QString>
#include <QUuid>

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreSeams.h"
#include "core/foundation/Pending.h"
#include "core/model/Collection.h"
#include "core/model/Workspace.h"
#endif

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class DelayedCall;
class DelayedCalls;
class TaskQueue;

// What discovery reads of the application, and where it places suggestions.
class WorkspaceDiscoveryHost {
public:
  virtual ~WorkspaceDiscoveryHost() = default;
  // The workspace the session shows (not trashed), if any.
  virtual std::optional<Workspace> workspace() const = 0;
  virtual bool onCanvas() const = 0;
  // Moves whenever the library value changes.
  virtual std::int64_t collectionRevision() const = 0;
  virtual Collection library() const = 0;
  // A browser page or the task list covers the canvas.
  virtual bool browsing() const = 0;
  virtual bool readOnly() const = 0;
  // A model key is in use.
  virtual bool configured() const = 0;
  // Places the suggestions as suggested cards and reveals the first.
  virtual void present(const std::vector<Suggestion>& suggestions) = 0;
};

// Asks for related writing for a workspace in the given context.
using RelatedWritingFinder = std::function<Pending<ModelResult<std::vector<Suggestion>>>(
    const Workspace&, const SuggestionWorkspaceContext&, const CancelToken&)>;

class WorkspaceDiscovery final : public QObject, public WorkspaceDiscoverySeam {
  Q_OBJECT

public:
  static constexpr int kShownLimit = 5;
  static QString failureText() {
    return QStringLiteral(
        "Couldn’t prepare suggestions. Your canvas is unchanged. Try again when your model connection is available.");
  }

  WorkspaceDiscovery(std::unique_ptr<WorkspaceDiscoveryHost> host, RelatedWritingFinder finder, QString cacheFile,
                     DelayedCalls& delays, std::chrono::milliseconds delay);
  ~WorkspaceDiscovery() override;

  // ---- published state ----
  const std::vector<Suggestion>& pending() const { return pending_; }
  const std::optional<QString>& failure() const { return failure_; }

  bool enabled() const;

  // WorkspaceDiscoverySeam
  void schedule() override;
  void cancel() override;
  // A restored backup: the cache is emptied and written as "{}".
  void clearCache();

  // The status's Retry: an evaluation now that asks even for the same input.
  void retry();
  // The status's Dismiss: the sentence goes; the same input is still not
  // asked for again.
  void dismissFailure();
  // The toolbar's count: the pending suggestions, checked again, go to the
  // canvas, and the cached answer is emptied.
  void reveal();
  // Drops batches of workspaces gone or in the Trash and writes the cache.
  void persist();

  // The suggestions that may stand on the workspace, in order, at most five:
  // eligible there, not overlapping one accepted before, and with evidence
  // whose writing is unchanged and whose quote its block still holds.
  static std::vector<Suggestion> valid(const std::vector<Suggestion>& suggestions, Workspace workspace,
                                       const Collection& library);

  // Read by tests.
  const WorkspaceDiscoveryBatches& batches() const { return batches_; }
  bool loaded() const { return loaded_; }
  bool requesting() const { return requestID_.has_value(); }
  bool waiting() const { return evaluationCall_ != nullptr; }
  // Evaluations whose input came back from the worker.
  int evaluations() const { return evaluations_; }
  WorkspaceDiscoveryDisk& disk() { return *disk_; }

Q_SIGNALS:
  // `pending` or `failure` changed.
  void changed();

private:
  struct Input {
    SuggestionWorkspaceContext context;
    QString fingerprint;
  };
  struct Checked {
    Input input;
    std::vector<Suggestion> suggestions;
  };

  void setPending(std::vector<Suggestion> pending);
  void setFailure(std::optional<QString> failure);
  void startEvaluation(bool force);
  void evaluate(bool force, CancelToken token);
  void evaluateWithCache(bool force, CancelToken token, Workspace workspace);
  void decide(bool force, const Workspace& workspace, const Input& input, const Collection& library);
  void request(const Workspace& workspace, const Input& input);
  void checkAnswer(QUuid id, Workspace workspace, Input input, std::vector<Suggestion> answer);
  void requestFailed(QUuid id, const Workspace& workspace, const Input& input);
  void endRequest(QUuid id);
  void stopRequest();
  bool stillShowing(const QString& workspaceID) const;

  std::unique_ptr<WorkspaceDiscoveryHost> host_;
  RelatedWritingFinder finder_;
  DelayedCalls& delays_;
  std::chrono::milliseconds delay_;

  std::vector<Suggestion> pending_;
  std::optional<QString> failure_;
  std::optional<QString> activeWorkspaceID_;
  std::unique_ptr<DelayedCall> evaluationCall_;
  CancelToken evaluationToken_;
  std::optional<QUuid> requestID_;
  CancelToken requestToken_;
  std::optional<QString> requestedFingerprint_;
  std::optional<QString> failedFingerprint_;
  WorkspaceDiscoveryBatches batches_;
  bool loaded_ = false;
  std::int64_t diskRevision_ = 0;
  std::unique_ptr<WorkspaceDiscoveryDisk> disk_;
  std::unique_ptr<TaskQueue> worker_;
  int evaluations_ = 0;
};

} // namespace velmora
