/*
 * Answers index operations on a thread of its own, each posted to a worker object and run to its
 * end before the next begins. One state holds the database, the corpus and what was derived from
 * them: stored fingerprints, the quantised copy, and the flattened layout with its row slots. The
 * fingerprints and the copy are read when first needed, follow successful writes and are dropped
 * after a failed save. A search prepares the corpus, refreshes what is out of date, estimates from
 * the copy and lets the ranking rescore from the stored rows.
 */
#include "Velmora/intelligence/SemanticIndex.h"

#include "Velmora/intelligence/EmbeddingDatabase.h"
#include "Velmora/intelligence/IndexCorpus.h"
#include "Velmora/intelligence/MeaningRanking.h"
#include "Velmora/intelligence/SearchCopy.h"
#include "core/foundation/Pending.h"

#include <QObject>
#include <QSet>
#include <QThread>

#include <optional>

namespace velmora {

struct SemanticIndex::State {
  State(QString file, QString legacyFile) : database(std::move(file), std::move(legacyFile)) {}
  EmbeddingDatabase database;
  IndexCorpus corpus;
  // The stored id → fingerprint pairs as last read, kept up to date by every
  // write of this actor (no one else writes the file), so a pending check
  // after an edit reads no rows. Absent until read, and after a failure.
  std::optional<QHash<QString, QString>> stored;
  // The quantised vectors, loaded by the first search and then kept current
  // by every write; absent until then and after a failed write.
  std::optional<SearchCopy> copy;
  // The flattened corpus and each passage's row in the copy, for the corpus
  // and copy they were made from.
  std::optional<meaning::CorpusLayout> layout;
  std::optional<std::int64_t> layoutRevision;
  QString layoutModel;
  std::vector<std::int32_t> slots;
  std::uint64_t slotsGeneration = ~std::uint64_t(0);

  // Fills a local copy and keeps it only when the whole read succeeded, so a failure leaves none
  // behind and the next search reads again. The callers open the database first.
  bool loadCopy() {
    if (copy) return true;
    SearchCopy loaded;
    const qsizetype rows = database.rowCount();
    bool reserved = false;
    const bool read =
        database.forEachRow([&](const QString& id, const QString& fingerprint, std::span<const double> vector) {
          if (!reserved) {
            // Room is reserved from the first row's length: 1,000 rows of 3,072 values ask for
            // 3,072,000 bytes at once instead of growing step by step.
            loaded.reserve(std::size_t(rows), std::size_t(rows) * vector.size());
            reserved = true;
          }
          loaded.put(id, fingerprint, vector);
        });
    if (!read) return false;
    copy = std::move(loaded);
    return true;
  }

  void forgetLayout() {
    layout.reset();
    layoutRevision.reset();
    slotsGeneration = ~std::uint64_t(0);
  }
};

// file_ is declared before state_ and so copies the path before it is moved on; with the members
// swapped it would copy a moved-from string. The worker has no parent, since an object with one
// cannot be moved to another thread.
SemanticIndex::SemanticIndex(QString file, QString legacyFile)
    : file_(file),
      state_(std::make_unique<State>(std::move(file), std::move(legacyFile))),
      thread_(std::make_unique<QThread>()),
      worker_(new QObject) {
  thread_->setObjectName(QStringLiteral("SemanticIndex"));
  worker_->moveToThread(thread_.get());
  thread_->start();
}

SemanticIndex::~SemanticIndex() {
  // Operations already asked for run first (a batch being saved is kept);
  // then the worker goes and the thread ends.
  QObject* worker = worker_;
  // Posted like the other operations, so it comes after them in the queue. The wait below blocks
  // until the thread has ended, which means the destructor must run on some other thread.
  QMetaObject::invokeMethod(
      worker_,
      [worker] {
        delete worker;
        QThread::currentThread()->quit();
      },
      Qt::QueuedConnection);
  thread_->wait();
  // The store closes here, after its thread has ended, so no operation runs.
  state_.reset();
}

// Posts the work to the index thread and returns at once with the future. The raw state pointer
// holds because the destructor waits for the thread before it lets the state go.
template <class T, class F>
Pending<T> SemanticIndex::run(F work) {
  auto promise = std::make_shared<Promise<T>>();
  Pending<T> future = promise->pending();
  State* state = state_.get();
  QMetaObject::invokeMethod(
      worker_, [promise, state, work = std::move(work)]() mutable { promise->fulfil(work(*state)); },
      Qt::QueuedConnection);
  return future;
}

Pending<ModelResult<std::vector<IndexPassage>>> SemanticIndex::pending(Collection library, std::int64_t revision,
                                                                       QString model, CancelToken token) {
  return run<ModelResult<std::vector<IndexPassage>>>(
      [library = std::move(library), revision, model = std::move(model),
       token = std::move(token)](State& state) -> ModelResult<std::vector<IndexPassage>> {
        if (auto opened = state.database.open(); !opened) return std::unexpected(opened.error());
        // Leaving here matters for the deletion below: with a half-built corpus, rows still wanted
        // would look like leftovers.
        if (!state.corpus.prepare(library, revision, model, token)) return std::unexpected(ModelError::cancelled());
        if (!state.stored) state.stored = state.database.fingerprints();
        const QHash<QString, QString>& stored = *state.stored;
        // Passages without a vector of their fingerprint, in index order;
        // every stored row some passage still wants is counted.
        std::vector<IndexPassage> missing;
        // Ten stored rows of which eight were met mean two leftovers. The count relies on no two
        // passages sharing an id.
        qsizetype wantedRows = 0;
        for (const auto& unit : state.corpus.units())
          for (const auto& passages : unit->passages)
            for (const IndexPassage& passage : passages) {
              const auto row = stored.constFind(passage.id);
              if (row == stored.constEnd()) {
                missing.push_back(passage);
                continue;
              }
              ++wantedRows;
              // A passage with a changed fingerprint still counts as wanted, so its row is not
              // deleted as a leftover while the new vector is awaited.
              if (*row != passage.fingerprint) missing.push_back(passage);
            }
        // Rows no passage wants any more (content that left the index).
        if (wantedRows < stored.size()) {
          QSet<QString> wantedIDs;
          for (const auto& unit : state.corpus.units())
            for (const auto& passages : unit->passages)
              for (const IndexPassage& passage : passages) wantedIDs.insert(passage.id);
          // Collected first, because removing from the hash during the walk would disturb it. The
          // file is changed before the maps, so after a failure nothing in memory claims a
          // deletion that did not happen.
          std::vector<QString> unwanted;
          for (auto row = stored.begin(); row != stored.end(); ++row)
            if (!wantedIDs.contains(row.key())) unwanted.push_back(row.key());
          if (auto removed = state.database.remove(unwanted); !removed) {
            state.stored.reset();
            return std::unexpected(removed.error());
          }
          for (const QString& id : unwanted) {
            state.stored->remove(id);
            if (state.copy) state.copy->remove(id);
          }
        }
        return missing;
      });
}

Pending<ModelResult<void>> SemanticIndex::save(std::vector<IndexPassage> passages,
                                               std::vector<EmbeddingVector> vectors) {
  return run<ModelResult<void>>([passages = std::move(passages), vectors = std::move(vectors)](State& state) {
    // After a failed save neither cache is kept; both are read again from the file when next
    // needed. A cache not loaded yet stays absent, as its first read will take in these rows.
    // Vector i goes with passage i, so there must be one for each passage.
    ModelResult<void> saved = state.database.save(passages, vectors);
    if (!saved) {
      state.stored.reset();
      state.copy.reset();
      return saved;
    }
    if (state.stored)
      for (const IndexPassage& passage : passages) state.stored->insert(passage.id, passage.fingerprint);
    if (state.copy)
      for (size_t i = 0; i < passages.size(); ++i) state.copy->put(passages[i].id, passages[i].fingerprint, vectors[i]);
    return saved;
  });
}

Pending<ModelResult<void>> SemanticIndex::reset() {
  return run<ModelResult<void>>([](State& state) -> ModelResult<void> {
    // Dropped before the file is cleared, so that a failed clearing also leaves the caches to be
    // read anew.
    state.stored.reset();
    state.copy.reset();
    state.forgetLayout();
    if (auto cleared = state.database.clear(); !cleared) return cleared;
    state.corpus.clear();
    return {};
  });
}

Pending<ModelResult<std::vector<SearchMatch>>> SemanticIndex::search(QString query, EmbeddingVector vector,
                                                                     Collection library, std::int64_t revision,
                                                                     QString model, CancelToken token) {
  return rank(Ranking::search, std::move(query), std::move(vector), std::move(library), revision, std::move(model),
              std::nullopt, std::move(token));
}

Pending<ModelResult<std::vector<SearchMatch>>>
SemanticIndex::thoughtMatches(QString query, EmbeddingVector vector, Collection library, std::int64_t revision,
                              QString model, std::optional<QString> excluded, CancelToken token) {
  return rank(Ranking::mentions, std::move(query), std::move(vector), std::move(library), revision, std::move(model),
              std::move(excluded), std::move(token));
}

Pending<ModelResult<std::vector<SearchMatch>>> SemanticIndex::rank(Ranking ranking, QString query,
                                                                   EmbeddingVector vector, Collection library,
                                                                   std::int64_t revision, QString model,
                                                                   std::optional<QString> excluded, CancelToken token) {
  using Result = ModelResult<std::vector<SearchMatch>>;
  return run<Result>([=, query = std::move(query), vector = std::move(vector), library = std::move(library),
                      model = std::move(model), excluded = std::move(excluded),
                      token = std::move(token)](State& state) -> Result {
    // The request may have waited behind other operations, so a token cancelled meanwhile ends it
    // before anything is opened.
    if (token.isCancelled()) return std::unexpected(ModelError::cancelled());
    if (auto opened = state.database.open(); !opened) return std::unexpected(opened.error());
    if (!state.corpus.prepare(library, revision, model, token)) return std::unexpected(ModelError::cancelled());
    if (!state.loadCopy())
      return std::unexpected(
          ModelError::message(modelTexts::indexStore(QStringLiteral("the stored vectors could not be read"))));
    // The layout belongs to one corpus revision and model. The slots follow its passages, so a new
    // layout also forces them to be looked up again.
    if (!state.layout || state.layoutRevision != state.corpus.revision() || state.layoutModel != model) {
      state.layout = meaning::layoutOf(state.corpus);
      state.layoutRevision = state.corpus.revision();
      state.layoutModel = model;
      state.slotsGeneration = ~std::uint64_t(0);
    }
    // Writes can move rows inside the copy, for example when it compacts, so the slots are looked
    // up again once the generation differs.
    if (state.slotsGeneration != state.copy->generation()) {
      state.slots = meaning::slotsOf(*state.layout, *state.copy);
      state.slotsGeneration = state.copy->generation();
    }
    if (token.isCancelled()) return std::unexpected(ModelError::cancelled());
    const meaning::PassageEstimates estimates = meaning::estimate(*state.layout, state.slots, *state.copy, vector);
    // Rescoring reads the passage's row as stored, over one statement.
    std::unique_ptr<EmbeddingDatabase::Lookup> lookup = state.database.lookup();
    // Gives no score when the row is gone, carries another fingerprint or has another length. The
    // length test also matters for exactDot, which gets only a pointer for the row and could
    // otherwise read past its end.
    const meaning::ExactScore exact = [&](const IndexPassage& passage) -> std::optional<double> {
      if (!lookup) return std::nullopt;
      const std::optional<EmbeddingRecord> row = lookup->find(passage.id);
      if (!row || row->fingerprint != passage.fingerprint || row->vector.size() != vector.size()) return std::nullopt;
      return meaning::exactDot(row->vector.data(), vector);
    };
    if (ranking == Ranking::search) return meaning::rankSearch(*state.layout, estimates, exact, library, query);
    return meaning::rankMentions(*state.layout, estimates, exact, library, query, excluded);
  });
}

// Queued like the rest, so it reports the copy as the operations asked for before it left it.
Pending<std::size_t> SemanticIndex::searchCopyBytes() {
  return run<std::size_t>([](State& state) { return state.copy ? state.copy->memoryBytes() : std::size_t(0); });
}

Pending<int> SemanticIndex::rebuiltThoughts() {
  return run<int>([](State& state) { return state.corpus.rebuiltThoughts(); });
}

} // namespace velmora
