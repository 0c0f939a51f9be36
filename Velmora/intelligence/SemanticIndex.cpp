#include "Velmora/intelligence/SemanticIndex.h"

#include "Velmora/intelligence/EmbeddingDatabase.h"
#include "Velmora/intelligence/IndexCorpus.h"

#include <QObject>
#include <QPromise>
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
};

SemanticIndex::SemanticIndex(QString file, QString legacyFile)
    : file_(file), state_(std::make_unique<State>(std::move(file), std::move(legacyFile))),
      thread_(std::make_unique<QThread>()), worker_(new QObject) {
  thread_->setObjectName(QStringLiteral("SemanticIndex"));
  worker_->moveToThread(thread_.get());
  thread_->start();
}

SemanticIndex::~SemanticIndex() {
  // Operations already asked for run first (a batch being saved is kept);
  // then the worker goes and the thread ends.
  QObject* worker = worker_;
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

template <class T, class F>
QFuture<T> SemanticIndex::run(F work) {
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  State* state = state_.get();
  QMetaObject::invokeMethod(
      worker_,
      [promise, state, work = std::move(work)]() mutable {
        promise->addResult(work(*state));
        promise->finish();
      },
      Qt::QueuedConnection);
  return future;
}

QFuture<ModelResult<std::vector<IndexPassage>>> SemanticIndex::pending(Collection library, std::int64_t revision,
                                                                       QString model, CancelToken token) {
  return run<ModelResult<std::vector<IndexPassage>>>(
      [library = std::move(library), revision, model = std::move(model),
       token = std::move(token)](State& state) -> ModelResult<std::vector<IndexPassage>> {
        if (auto opened = state.database.open(); !opened) return std::unexpected(opened.error());
        if (!state.corpus.prepare(library, revision, model, token)) return std::unexpected(ModelError::cancelled());
        if (!state.stored) state.stored = state.database.fingerprints();
        const QHash<QString, QString>& stored = *state.stored;
        // Passages without a vector of their fingerprint, in index order;
        // every stored row some passage still wants is counted.
        std::vector<IndexPassage> missing;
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
              if (*row != passage.fingerprint) missing.push_back(passage);
            }
        // Rows no passage wants any more (content that left the index).
        if (wantedRows < stored.size()) {
          QSet<QString> wantedIDs;
          for (const auto& unit : state.corpus.units())
            for (const auto& passages : unit->passages)
              for (const IndexPassage& passage : passages) wantedIDs.insert(passage.id);
          std::vector<QString> unwanted;
          for (auto row = stored.begin(); row != stored.end(); ++row)
            if (!wantedIDs.contains(row.key())) unwanted.push_back(row.key());
          if (auto removed = state.database.remove(unwanted); !removed) {
            state.stored.reset();
            return std::unexpected(removed.error());
          }
          for (const QString& id : unwanted) state.stored->remove(id);
        }
        return missing;
      });
}

QFuture<ModelResult<void>> SemanticIndex::save(std::vector<IndexPassage> passages, std::vector<EmbeddingVector> vectors) {
  return run<ModelResult<void>>([passages = std::move(passages), vectors = std::move(vectors)](State& state) {
    ModelResult<void> saved = state.database.save(passages, vectors);
    if (!saved) state.stored.reset();
    else if (state.stored)
      for (const IndexPassage& passage : passages) state.stored->insert(passage.id, passage.fingerprint);
    return saved;
  });
}

QFuture<ModelResult<void>> SemanticIndex::reset() {
  return run<ModelResult<void>>([](State& state) -> ModelResult<void> {
    state.stored.reset();
    if (auto cleared = state.database.clear(); !cleared) return cleared;
    state.corpus.clear();
    return {};
  });
}

QFuture<int> SemanticIndex::rebuiltThoughts() {
  return run<int>([](State& state) { return state.corpus.rebuiltThoughts(); });
}

} // namespace velmora
