#pragma once
// The one object that owns the model features of an open library: the key
// and its state, the model client, the embedding index and the scheduling of
// its preparation. It lives on the GUI thread; every wait (the secret store,
// the network, the index thread) is a future continued on this object, so
// the GUI thread never blocks, and results of superseded work are dropped by
// comparing revisions (credentialRevision for key operations, indexRevision
// for the index).
//
// Published state (configured, status, preparing, error, credential state,
// waiting for the secret store) is announced by changed().
//
// Preparation: every library change calls schedulePreparation(); with a key
// in use, preparation runs once the library has been quiet for the
// preparation delay (1.4 s), embedding what `pending` returns twelve
// passages per request, each batch saved before the next is asked for, with
// "Preparing N of T passages…" as the status and "Ready · N thoughts" at the
// end.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/CredentialStatus.h"
#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/ModelClient.h"
#include "Velmora/intelligence/ModelConnection.h"
#include "Velmora/intelligence/ModelCredentialStore.h"
#include "Velmora/intelligence/ModelEndpoint.h"
#include "Velmora/intelligence/ModelError.h"
#include "Velmora/intelligence/ModelTransport.h"
#include "Velmora/intelligence/NamingCandidates.h"
#include "Velmora/intelligence/NamingRecords.h"
#include "Velmora/store/SearchMatch.h"
#include "core/foundation/Pending.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <vector>

#ifndef Q_MOC_RUN
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/StoreSeams.h"
#endif

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class CanvasReadings;
class CanvasReadingsHost;
class SemanticIndex;
class SuggestionDetails;

struct IntelligenceTiming {
  std::chrono::milliseconds preparation{1400};
  // After this long a restore still waiting shows that the desktop's prompt
  // is up.
  std::chrono::milliseconds keychainHint{3000};
  // Suggested titles are asked for this long after the last change.
  std::chrono::milliseconds naming{4000};
};

struct IntelligenceEnvironment {
  std::unique_ptr<IntelligenceHost> host;
  ModelTransport& transport;
  ModelEndpoint endpoint;
  ModelCredentialStore& credentials;
  DelayedCalls& delays;
  IntelligenceTiming timing;
};

class Intelligence final : public QObject, public IntelligenceSeam {
  Q_OBJECT

public:
  static constexpr int batchSize = 12;
  static QString embeddingModel() { return QStringLiteral("text-embedding-3-large"); }
  static QString reasoningModel() { return QStringLiteral("gpt-5.4-mini-2026-03-17"); }

  // Starts the restore of the saved key once the event loop runs (unless a
  // key operation started first). `loader`, when given, replaces reading the
  // secret store (tests).
  explicit Intelligence(IntelligenceEnvironment environment, CredentialLoader loader = {});
  ~Intelligence() override;

  // ---- published state ----
  bool configured() const { return configured_; }
  const QString& status() const { return status_; }
  bool preparing() const { return preparing_; }
  const std::optional<QString>& error() const { return error_; }
  CredentialStatus credentialStatus() const { return credential_; }
  bool waitingForKeychain() const { return waitingForKeychain_; }
  // The sentence about a saved key that cannot be read (locked or failed).
  std::optional<QString> credentialIssue() const;

  std::int64_t indexRevision() const { return indexRevision_; }
  std::int64_t credentialRevision() const { return credentialRevision_; }
  const ModelClient& client() const { return client_; }
  // Made on first use; its files sit beside the library.
  SemanticIndex& index();
  QString cacheFile() const;

  // ---- the key ----
  // Reads the saved key again; true when a key is now in use.
  Pending<bool> restoreCredential();
  // Tests a new key against both models, then saves it and takes it into use.
  Pending<ModelResult<void>> configure(const QString& key);
  // Removes the saved key, then takes it out of use.
  Pending<ModelResult<void>> disconnect();
  // The key in use, or why there is none.
  ModelResult<QString> requireKey() const;

  // ---- the index ----
  // One preparation run (normally started by the scheduled task).
  Pending<ModelResult<void>> prepare();

  // ---- search by meaning ----
  // Matches for a query: the query embedded, then ranked on the index
  // thread against the library as it is; when the library changed meanwhile
  // the ranking runs again with the same vector until one run starts and
  // ends at the same revision (or is cancelled). Success clears `error`;
  // failure leaves it.
  Pending<ModelResult<std::vector<SearchMatch>>> search(const QString& query, CancelToken token = {});
  // Whole thoughts related to a mention's query, never `excluding`.
  Pending<ModelResult<std::vector<SearchMatch>>>
  searchThoughtMentions(const QString& query, std::optional<QString> excluding, CancelToken token = {});
  // How many times a search ran again because the library moved (tests).
  int searchRepeats() const { return searchRepeats_; }

  // ---- suggested titles ----
  // The records of what naming last judged (empty until the file, read when
  // this object is made, is in).
  const NamingRecords& namingRecords() const { return naming_ ? *naming_ : emptyRecords_; }
  // Passes that ran to their end, or stopped (tests).
  int namingPasses() const { return namingPasses_; }
  bool namingRunning() const { return namingRun_ != nullptr; }

  // IntelligenceSeam
  // Replaces the waiting or running naming pass by one that starts after
  // `delay`: each live thought without a chosen title whose writing changed
  // is asked about (its decision taken only while the thought is as it was
  // sent), then each curated workspace without a chosen title. Titles are
  // written straight into the library: no undo step, no activity event.
  void scheduleNaming(std::chrono::nanoseconds delay) override;
  void schedulePreparation(bool scheduleNames) override;
  void resetIndex() override;
  // The AI settings page's model, made on first use.
  ModelConnection& connection() override;
  // A workspace deleted for good: its canvas readings go.
  void forgetWorkspace(const QString& workspaceID) override;

  // The readings of canvas cards, made with this object; its file sits
  // beside the library.
  CanvasReadings& canvasReadings() { return *canvasReadings_; }
  // The explanations of suggested cards ("Why suggested").
  SuggestionDetails& suggestionDetails() { return *suggestionDetails_; }

Q_SIGNALS:
  void changed();
  // The index starts over because the library was replaced (a restored
  // backup): what was found for the old library goes as well.
  void indexStartedOver();

private:
  struct PreparationRun;
  Pending<CredentialLoad> loadCredential();
  void setConfigured(bool configured);
  void setStatus(const QString& status);
  void setError(std::optional<QString> error);
  void setPreparing(bool preparing);
  void applyTestFailure(std::int64_t revision);
  void cancelPreparation();
  // Stops the waiting or running naming pass; a reply still out is dropped.
  void cancelNaming();
  void nextBatch(std::shared_ptr<PreparationRun> run);
  void endRun(const std::shared_ptr<PreparationRun>& run, ModelResult<void> result);
  struct SearchRun;
  void rankAgain(std::shared_ptr<SearchRun> run);
  struct NamingRun;
  void startNaming(CancelToken token);
  void nextThoughtName(std::shared_ptr<NamingRun> run);
  void takeThoughtDecision(const std::shared_ptr<NamingRun>& run, const naming::ThoughtCandidate& candidate,
                           const ModelResult<QJsonObject>& reply);
  void nextWorkspaceTitle(std::shared_ptr<NamingRun> run);
  void takeWorkspaceTitle(const std::shared_ptr<NamingRun>& run, const naming::WorkspaceCandidate& candidate,
                          const ModelResult<QJsonObject>& reply);
  void endNaming(const std::shared_ptr<NamingRun>& run);
  void saveNamingContext();
  // Reads "naming-context.json" when this object is made, off this thread.
  void loadNamingRecords();
  NamingContextFile& namingFile();

  std::unique_ptr<IntelligenceHost> host_;
  ModelClient client_;
  ModelCredentialStore& credentials_;
  DelayedCalls& delays_;
  IntelligenceTiming timing_;
  CredentialLoader loader_;

  bool configured_ = false;
  QString status_ = QStringLiteral("Not configured");
  bool preparing_ = false;
  std::optional<QString> error_;
  CredentialStatus credential_;
  bool waitingForKeychain_ = false;
  std::optional<QString> key_;

  std::int64_t indexRevision_ = 0;
  std::int64_t credentialRevision_ = 0;
  QUuid preparationID_ = QUuid::createUuid();
  std::unique_ptr<DelayedCall> preparationCall_;
  CancelToken preparationToken_;
  std::unique_ptr<DelayedCall> hintCall_;

  int searchRepeats_ = 0;
  std::unique_ptr<DelayedCall> namingCall_;
  CancelToken namingToken_;
  std::optional<NamingRecords> naming_;
  NamingRecords emptyRecords_;
  std::shared_ptr<NamingRun> namingRun_;
  int namingPasses_ = 0;
  std::unique_ptr<NamingContextFile> namingFile_;
  std::unique_ptr<TaskQueue> namingWorker_;
  // The writing the worker rendered for the last pass, reused by the next.
  std::shared_ptr<naming::NamingTextCache> namingTexts_;
  std::unique_ptr<SemanticIndex> index_;
  std::unique_ptr<ModelConnection> connection_;
  std::unique_ptr<CanvasReadingsHost> canvasReadingsHost_;
  std::unique_ptr<CanvasReadings> canvasReadings_;
  std::unique_ptr<SuggestionDetails> suggestionDetails_;
};

} // namespace velmora
