/*
 * Runs the key operations, the embedding of passages and the searches by meaning as chains of
 * futures continued on this object. A restore or a test of a key takes a number from
 * credentialRevision_ before it waits and compares it afterwards, so a newer key operation makes
 * the older one drop its result. Library changes raise indexRevision_ and restart a delayed
 * preparation, which asks the index for pending passages and embeds and saves them batch by batch.
 * That same revision tells a ranking that its matches are out of date. Calls with the saved key
 * get it through requireKey(), while configure() carries a typed key along until it has passed its
 * tests.
 */
#include "Velmora/intelligence/Intelligence.h"

#include "Velmora/intelligence/CanvasReadingCall.h"
#include "Velmora/intelligence/CanvasReadings.h"
#include "Velmora/intelligence/CanvasReadingsFile.h"
#include "Velmora/intelligence/EmbeddingsCall.h"
#include "Velmora/intelligence/IntelligenceReadingsHost.h"
#include "Velmora/intelligence/ModelConnection.h"
#include "Velmora/intelligence/SemanticIndex.h"
#include "Velmora/intelligence/SuggestionDetails.h"
#include "Velmora/intelligence/SuggestionExplanationCall.h"
#include "Velmora/store/SearchMatch.h"
#include "core/foundation/Pending.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Callers name T when they pass std::unexpected, since deduction from both the promise and that
// argument would conflict. Taking the value by copy also lets a continuation fulfil and return in
// one statement.
template <class T>
void fulfil(Promise<T>& promise, T value) {
  promise.fulfil(std::move(value));
}

// The key goes into a header as it is: no inner white space or control
// character may reach it.
bool isWellFormedKey(const QString& key) {
  // An empty key passes this test, so configure() checks for emptiness itself. Format characters
  // count too: a zero-width space pasted inside a key is not white space to isSpace(), yet it is
  // refused here.
  return std::none_of(key.begin(), key.end(), [](QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
  });
}

// One required string and nothing else is the smallest structured answer to ask for. configure()
// looks at whether the call succeeded, not at the title that comes back.
QJsonObject connectionTestSchema() {
  return QJsonObject{
      {QStringLiteral("type"), QStringLiteral("object")},
      {QStringLiteral("properties"),
       QJsonObject{{QStringLiteral("title"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}}},
      {QStringLiteral("required"), QJsonArray{QStringLiteral("title")}},
      {QStringLiteral("additionalProperties"), false}};
}

// 1 gives "1 thought"; 0 and 2 give "0 thoughts" and "2 thoughts".
QString readyText(int thoughts) {
  return QStringLiteral("Ready \u00B7 %1 %2")
      .arg(thoughts)
      .arg(thoughts == 1 ? QStringLiteral("thought") : QStringLiteral("thoughts"));
}

} // namespace

// The state of one preparation, shared by its continuations and so alive until the last of them is
// done. Revision, id, key and token are fixed when the run begins; `start` is the index of the
// first pending passage not yet saved, and moves forward a batch at a time.
struct Intelligence::PreparationRun {
  std::int64_t revision = 0;
  QUuid id;
  QString key;
  CancelToken token;
  std::vector<IndexPassage> pending;
  size_t start = 0;
  Promise<ModelResult<void>> promise;
};

Intelligence::Intelligence(IntelligenceEnvironment environment, CredentialLoader loader)
    : host_(std::move(environment.host)),
      client_(environment.transport, std::move(environment.endpoint)),
      credentials_(environment.credentials),
      delays_(environment.delays),
      timing_(environment.timing),
      loader_(std::move(loader)) {
  // The readings keep to this host by reference, so it is made first; it is also declared before
  // them and therefore destroyed after them.
  canvasReadingsHost_ = makeCanvasReadingsHost(*this, *host_);
  canvasReadings_ =
      std::make_unique<CanvasReadings>(*canvasReadingsHost_, CanvasReadingsFile::path(host_->libraryFolder()),
                                       [this](const CanvasReadingInput& input, const CancelToken& token) {
                                         return CanvasReadingCall::read(*this, input, token);
                                       });
  suggestionDetails_ = std::make_unique<SuggestionDetails>(
      *host_, [this](const SuggestionExplanationInput& input, const CancelToken& token) {
        return SuggestionExplanationCall::explain(*this, input, token);
      });
  loadNamingRecords();
  // Construction touches neither the secret store nor the network.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Zero means that no key operation began between construction and the event loop. A
        // configure() in that gap has already raised the revision to 1, and reading the old key
        // now would supersede it.
        if (credentialRevision_ == 0) restoreCredential();
      },
      Qt::QueuedConnection);
}

Intelligence::~Intelligence() {
  // Cancelling aborts a request in flight; what it answers is dropped with
  // this object, and it tells nobody.
  blockSignals(true);
  // Continuations of both kinds of run look at their token first, so cancelling comes before the
  // members they use are taken apart.
  preparationToken_.cancel();
  namingToken_.cancel();
  // The connection refers to this object; it goes first.
  connection_.reset();
  // The readings were given a callback into this object, so they go while the client and the key
  // are still there.
  canvasReadings_.reset();
}

void Intelligence::forgetWorkspace(const QString& workspaceID) {
  canvasReadings_->forgetWorkspace(workspaceID);
}

std::optional<QString> Intelligence::credentialIssue() const {
  ModelConnectionState state;
  state.credential = credential_.state;
  state.keyringFailure = credential_.failure;
  // The qualified name reaches the free function; a plain credentialIssue would find this member,
  // which takes no argument.
  return velmora::credentialIssue(state);
}

QString Intelligence::cacheFile() const {
  return QDir(host_->libraryFolder()).filePath(QStringLiteral("semantic-index.json"));
}

SemanticIndex& Intelligence::index() {
  if (!index_) {
    const QString legacy = cacheFile();
    const QFileInfo info(legacy);
    // The database lies beside the older JSON file under the same base name: semantic-index.json
    // gives semantic-index.sqlite. Both paths are handed over.
    index_ = std::make_unique<SemanticIndex>(info.dir().filePath(info.completeBaseName() + QStringLiteral(".sqlite")),
                                             legacy);
  }
  return *index_;
}

ModelConnection& Intelligence::connection() {
  if (!connection_) connection_ = std::make_unique<ModelConnection>(*this);
  return *connection_;
}

// ---- published fields ----

void Intelligence::setConfigured(bool configured) {
  const bool different = configured_ != configured;
  configured_ = configured;
  // The host hears of each assignment, even of an equal value, while changed() is kept for a real
  // flip. Replacing one working key by another therefore reaches the host although configured_
  // stays true.
  host_->configuredAssigned();
  if (different) Q_EMIT changed();
}

void Intelligence::setStatus(const QString& status) {
  // An equal value is not announced, so callers may set the same status repeatedly. The key
  // operations write status_ directly where their own changed() follows.
  if (status_ == status) return;
  status_ = status;
  Q_EMIT changed();
}

void Intelligence::setError(std::optional<QString> error) {
  if (error_ == error) return;
  error_ = std::move(error);
  Q_EMIT changed();
}

void Intelligence::setPreparing(bool preparing) {
  if (preparing_ == preparing) return;
  preparing_ = preparing;
  Q_EMIT changed();
}

// ---- the key ----

Pending<CredentialLoad> Intelligence::loadCredential() {
  // A loader answers at once and knows two outcomes, a key or none; the locked and failed states
  // come from the credential store alone.
  if (loader_) {
    const std::optional<QString> key = loader_();
    return fulfilled(key ? CredentialLoad::saved(*key) : CredentialLoad::missing());
  }
  return credentials_.load();
}

Pending<bool> Intelligence::restoreCredential() {
  // Raising the revision makes an earlier restore or a running configure() stale before this read
  // begins.
  const std::int64_t revision = ++credentialRevision_;
  credential_ = {CredentialState::restoring, {}};
  waitingForKeychain_ = false;
  Q_EMIT changed();
  hintCall_ = delays_.after(timing_.keychainHint, [this, revision] {
    // The hint is for a read that still waits after the delay (3 s by default). If the read has
    // answered or another operation has begun, showing it would be wrong.
    if (revision != credentialRevision_ || credential_.state != CredentialState::restoring) return;
    waitingForKeychain_ = true;
    Q_EMIT changed();
  });

  auto promise = std::make_shared<Promise<bool>>();
  Pending<bool> future = promise->pending();
  loadCredential().then(this, [this, revision, promise](const CredentialLoad& load) {
    // A newer key operation owns the state: this read is dropped.
    if (revision != credentialRevision_) return fulfil(*promise, false);
    hintCall_.reset();
    waitingForKeychain_ = false;
    bool taken = false;
    switch (load.kind) {
    case CredentialLoad::Kind::saved:
      // The key and its state are set before setConfigured(), which may emit changed() at once; a
      // listener that then calls requireKey() gets the key.
      key_ = load.key;
      credential_ = {CredentialState::ready, {}};
      setConfigured(true);
      status_ = QStringLiteral("Ready");
      error_.reset();
      taken = true;
      break;
    case CredentialLoad::Kind::failed:
      credential_ = {CredentialState::failed, load.failure};
      status_ = QStringLiteral("Keyring unavailable");
      break;
    case CredentialLoad::Kind::locked:
      credential_ = {CredentialState::locked, {}};
      status_ = QStringLiteral("Keyring access needed");
      break;
    case CredentialLoad::Kind::missing:
      credential_ = {CredentialState::missing, {}};
      status_ = QStringLiteral("Not configured");
      break;
    }
    Q_EMIT changed();
    // This needs configured_ to be true already, or schedulePreparation() would return before
    // setting its delay.
    if (taken) schedulePreparation(true);
    fulfil(*promise, taken);
  });
  return future;
}

// A failed test does not touch the key in use: with one, the status goes back to "Ready",
// otherwise to "Not connected". The error itself travels in the future that configure() returned,
// not in error_.
void Intelligence::applyTestFailure(std::int64_t revision) {
  if (revision != credentialRevision_) return;
  setStatus(configured_ ? QStringLiteral("Ready") : QStringLiteral("Not connected"));
}

Pending<ModelResult<void>> Intelligence::configure(const QString& typed) {
  // White space at the ends is forgiven, inside it is not: " abc" is tested as "abc", "a bc" is
  // refused.
  const QString key = typed.trimmed();
  // A key with a break or other white space inside would write headers of
  // its own; it is refused like an empty one, and nothing is sent.
  if (key.isEmpty() || !isWellFormedKey(key))
    return fulfilled<ModelResult<void>>(std::unexpected(ModelError::message(modelTexts::enterKey())));
  // The revision is taken after the check of form, so a refused entry does not disturb a restore
  // or test under way.
  const std::int64_t revision = ++credentialRevision_;
  setStatus(QStringLiteral("Checking models…"));

  auto promise = std::make_shared<Promise<ModelResult<void>>>();
  Pending<ModelResult<void>> future = promise->pending();
  // A failure changes the status only while this test is the latest key
  // operation; otherwise it reads as the cancellation it is.
  auto fail = [this, revision, promise](ModelError error) {
    // Say one test holds revision 1 and a second raises it to 2: whatever the first one met, its
    // caller gets a cancellation and the status stays with the second.
    if (revision != credentialRevision_)
      error = ModelError::cancelled();
    else
      applyTestFailure(revision);
    fulfil<ModelResult<void>>(*promise, std::unexpected(std::move(error)));
  };

  // The key is passed explicitly through both tests because key_ still holds the previous one, if
  // any. The steps run in sequence, embedding, reasoning, saving, so a key that fails either model
  // is never stored.
  embeddings::fetch(client_, {QStringLiteral("A thought about a new beginning.")}, key, embeddingModel())
      .then(this, [this, key, revision, promise, fail](const ModelResult<std::vector<EmbeddingVector>>& vectors) {
        if (!vectors) return fail(vectors.error());
        if (revision != credentialRevision_) return fail(ModelError::cancelled());
        client_
            .jsonResponse(reasoningModel(), QStringLiteral("Return a short title for a connection test."),
                          QStringLiteral("Connection test"), connectionTestSchema(), key)
            .then(this, [this, key, revision, promise, fail](const ModelResult<QJsonObject>& answer) {
              if (!answer) return fail(answer.error());
              if (revision != credentialRevision_) return fail(ModelError::cancelled());
              credentials_.save(key).then(this, [this, key, revision, promise, fail](const ModelResult<void>& saved) {
                // A newer operation won: the key stays saved but is not taken.
                if (revision != credentialRevision_) return fail(ModelError::cancelled());
                // A key that passed both tests but could not be saved is not taken into use
                // either.
                if (!saved) return fail(saved.error());
                key_ = key;
                credential_ = {CredentialState::ready, {}};
                setConfigured(true);
                error_.reset();
                status_ = QStringLiteral("Connected");
                // Needed even after setConfigured(), which stays silent when a key was in use
                // before.
                Q_EMIT changed();
                schedulePreparation(true);
                fulfil<ModelResult<void>>(*promise, {});
              });
            });
      });
  return future;
}

Pending<ModelResult<void>> Intelligence::disconnect() {
  // Raised before the removal is awaited, so that a restore or test still out cannot bring a key
  // back into use afterwards.
  ++credentialRevision_;
  auto promise = std::make_shared<Promise<ModelResult<void>>>();
  Pending<ModelResult<void>> future = promise->pending();
  credentials_.remove().then(this, [this, promise](const ModelResult<void>& removed) {
    // When the removal fails the key stays in use and its work goes on; the caller gets the error.
    if (!removed) return fulfil(*promise, removed);
    // Nothing more of the user's writing leaves with the removed key: the
    // naming pass holds its own copy of it, so it stops here as well.
    cancelPreparation();
    cancelNaming();
    key_.reset();
    credential_ = {CredentialState::missing, {}};
    setConfigured(false);
    status_ = QStringLiteral("Not configured");
    error_.reset();
    Q_EMIT changed();
    fulfil<ModelResult<void>>(*promise, {});
  });
  return future;
}

ModelResult<QString> Intelligence::requireKey() const {
  // A key in use wins even while a restore is running. After that the reasons go from passing to
  // lasting: still restoring, saved but unreadable, and finally not set up.
  if (key_) return *key_;
  if (credential_.state == CredentialState::restoring)
    return std::unexpected(ModelError::message(modelTexts::restoring()));
  if (auto issue = credentialIssue()) return std::unexpected(ModelError::message(*issue));
  return std::unexpected(ModelError::setup());
}

// ---- search by meaning ----

struct Intelligence::SearchRun {
  QString query;
  // Filled once by the embedding request and kept, so that a repeated ranking costs no further
  // request.
  EmbeddingVector vector;
  CancelToken token;
  std::int64_t revision = 0;
  Promise<ModelResult<std::vector<SearchMatch>>> promise;
};

Pending<ModelResult<std::vector<SearchMatch>>> Intelligence::search(const QString& query, CancelToken token) {
  const ModelResult<QString> key = requireKey();
  if (!key) return fulfilled<ModelResult<std::vector<SearchMatch>>>(std::unexpected(key.error()));
  auto run = std::make_shared<SearchRun>();
  run->query = query;
  run->token = token;
  Pending<ModelResult<std::vector<SearchMatch>>> future = run->promise.pending();
  embeddings::fetch(client_, QStringList{query}, *key, embeddingModel(), token)
      .then(this, [this, run](const ModelResult<std::vector<EmbeddingVector>>& vectors) {
        // Cancellation is looked at before the result, so a cancelled search reports that and not
        // whatever error the aborted request left.
        if (run->token.isCancelled())
          return fulfil<ModelResult<std::vector<SearchMatch>>>(run->promise, std::unexpected(ModelError::cancelled()));
        if (!vectors)
          return fulfil<ModelResult<std::vector<SearchMatch>>>(run->promise, std::unexpected(vectors.error()));
        // One text was sent, so the first vector is the query's.
        run->vector = vectors->front();
        rankAgain(run);
      });
  return future;
}

void Intelligence::rankAgain(std::shared_ptr<SearchRun> run) {
  // Noted anew for each ranking, before the library is read. If it starts at 7 and an edit makes
  // it 8, the matches are dropped and the next ranking runs at 8.
  run->revision = indexRevision_;
  index()
      .search(run->query, run->vector, host_->library(), run->revision, embeddingModel(), run->token)
      .then(this, [this, run](const ModelResult<std::vector<SearchMatch>>& matches) {
        using Result = ModelResult<std::vector<SearchMatch>>;
        if (run->token.isCancelled()) return fulfil<Result>(run->promise, std::unexpected(ModelError::cancelled()));
        if (!matches) return fulfil<Result>(run->promise, std::unexpected(matches.error()));
        // Matches of a library that moved meanwhile describe no library the
        // user has: ranked again, as often as it takes, with the same vector.
        if (indexRevision_ != run->revision) {
          ++searchRepeats_;
          return rankAgain(run);
        }
        setError(std::nullopt);
        fulfil<Result>(run->promise, *matches);
      });
}

Pending<ModelResult<std::vector<SearchMatch>>>
Intelligence::searchThoughtMentions(const QString& query, std::optional<QString> excluding, CancelToken token) {
  using Result = ModelResult<std::vector<SearchMatch>>;
  // Unlike search(), this ranks once, even if the library moves meanwhile, and it leaves error_
  // alone.
  const ModelResult<QString> key = requireKey();
  if (!key) return fulfilled<Result>(std::unexpected(key.error()));
  auto promise = std::make_shared<Promise<Result>>();
  Pending<Result> future = promise->pending();
  embeddings::fetch(client_, QStringList{query}, *key, embeddingModel(), token)
      .then(this, [this, promise, query, excluding = std::move(excluding),
                   token](const ModelResult<std::vector<EmbeddingVector>>& vectors) {
        if (token.isCancelled()) return fulfil<Result>(*promise, std::unexpected(ModelError::cancelled()));
        if (!vectors) return fulfil<Result>(*promise, std::unexpected(vectors.error()));
        // Library and revision are read here, when the vector arrives, so edits made during the
        // request are already covered.
        index()
            .thoughtMatches(query, vectors->front(), host_->library(), indexRevision_, embeddingModel(), excluding,
                            token)
            .then(this, [promise](const Result& matches) { fulfil<Result>(*promise, matches); });
      });
  return future;
}

// ---- scheduling ----

void Intelligence::cancelPreparation() {
  // Both are needed: the run may still be waiting for its delay, or already be under way with the
  // token in hand.
  preparationCall_.reset();
  preparationToken_.cancel();
}

void Intelligence::schedulePreparation(bool scheduleNames) {
  // Raised even without a key, since rankings and runs compare against it to notice that the
  // library changed.
  ++indexRevision_;
  if (scheduleNames) scheduleNaming(timing_.naming);
  if (!configured_) return;
  // The old token must be cancelled before a new one replaces it, or the earlier run could no
  // longer be stopped. Each call thus restarts the delay: with 1.4 s, changes at 0 s and 1 s lead
  // to one preparation at 2.4 s.
  cancelPreparation();
  const CancelToken token;
  preparationToken_ = token;
  preparationCall_ = delays_.after(timing_.preparation, [this, token] {
    if (token.isCancelled()) return;
    prepare().then(this, [this, token](const ModelResult<void>& result) {
      // A run that was cancelled or replaced says nothing; a failure is shown while its token is
      // still the current one.
      if (result || result.error().isCancellation() || token.isCancelled()) return;
      setError(result.error().description());
      setStatus(QStringLiteral("Models unavailable"));
    });
  });
}

void Intelligence::resetIndex() {
  host_->indexReset();
  Q_EMIT indexStartedOver();
  // Raised before the reset is asked for, so runs and rankings begun on the old index see
  // themselves as stale.
  ++indexRevision_;
  cancelPreparation();
  // A reset that has begun always finishes, and then preparation starts over.
  index().reset().then(this, [this](const ModelResult<void>& reset) {
    if (reset)
      schedulePreparation(true);
    else
      setError(reset.error().description());
  });
}

// ---- preparation ----

Pending<ModelResult<void>> Intelligence::prepare() {
  const ModelResult<QString> key = requireKey();
  if (!key) return fulfilled<ModelResult<void>>(std::unexpected(key.error()));
  auto run = std::make_shared<PreparationRun>();
  run->revision = indexRevision_;
  // Marks which run owns preparing_; endRun() compares it.
  run->id = QUuid::createUuid();
  run->key = *key;
  // The run shares the token that schedulePreparation() set last, so cancelPreparation() reaches
  // it.
  run->token = preparationToken_;
  Pending<ModelResult<void>> future = run->promise.pending();
  preparationID_ = run->id;
  setPreparing(true);

  index()
      .pending(host_->library(), run->revision, embeddingModel(), run->token)
      .then(this, [this, run](const ModelResult<std::vector<IndexPassage>>& pending) {
        if (run->token.isCancelled()) return endRun(run, std::unexpected(ModelError::cancelled()));
        // A stale run ends as a success, and this is checked before the error: trouble with an
        // outdated library is not worth showing when a newer run follows.
        if (indexRevision_ != run->revision) return endRun(run, {});
        if (!pending) return endRun(run, std::unexpected(pending.error()));
        run->pending = *pending;
        nextBatch(run);
      });
  return future;
}

void Intelligence::nextBatch(std::shared_ptr<PreparationRun> run) {
  if (run->token.isCancelled()) return endRun(run, std::unexpected(ModelError::cancelled()));
  // The library changed: a newer run will embed what is still missing.
  if (indexRevision_ != run->revision) return endRun(run, {});
  const size_t total = run->pending.size();
  // Nothing pending ends here too, 0 of 0, so an index already complete goes to "Ready" without a
  // request.
  if (run->start >= total) {
    setError(std::nullopt);
    setStatus(readyText(host_->liveThoughtCount()));
    return endRun(run, {});
  }
  // The last batch may be shorter: 30 passages end at 12, 24 and 30, and the status counts the
  // batch being asked for, beginning with "Preparing 12 of 30 passages…".
  const size_t end = std::min(run->start + batchSize, total);
  setStatus(QStringLiteral("Preparing %1 of %2 passages…").arg(end).arg(total));
  std::vector<IndexPassage> batch(run->pending.begin() + std::ptrdiff_t(run->start),
                                  run->pending.begin() + std::ptrdiff_t(end));
  QStringList texts;
  for (const IndexPassage& passage : batch) texts << passage.text;
  // The texts go out in batch order, and the batch moves into the continuation so that save() gets
  // passages and vectors together.
  embeddings::fetch(client_, texts, run->key, embeddingModel(), run->token)
      .then(this, [this, run, batch = std::move(batch), end](const ModelResult<std::vector<EmbeddingVector>>& vectors) {
        if (run->token.isCancelled()) return endRun(run, std::unexpected(ModelError::cancelled()));
        if (indexRevision_ != run->revision) return endRun(run, {});
        if (!vectors) return endRun(run, std::unexpected(vectors.error()));
        index().save(batch, *vectors).then(this, [this, run, end](const ModelResult<void>& saved) {
          if (!saved) return endRun(run, saved);
          // Moved on after a successful save, so a run that stops early loses no more than the
          // batch in hand. Cancellation and revision are checked again at the top of nextBatch().
          run->start = end;
          nextBatch(run);
        });
      });
}

void Intelligence::endRun(const std::shared_ptr<PreparationRun>& run, ModelResult<void> result) {
  // A newer run owns the flag; an older one never clears it.
  if (preparationID_ == run->id) setPreparing(false);
  fulfil(run->promise, std::move(result));
}

} // namespace velmora
