#pragma once
// The embedding index as an actor: the embedding store and the corpus live
// on a thread of their own, and every operation is a queued call there that
// answers with a future (finished on that thread; attach continuations with
// a context object to come back to the GUI thread). Operations run one at a
// time in the order they were asked, so preparation, searches and a reset
// never interleave, and the SQLite connection is only ever used there.
//
// Nothing is opened at construction; the first operation opens the store.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/EmbeddingsCall.h"
#include "Velmora/intelligence/IndexItems.h"
#include "Velmora/intelligence/ModelError.h"

#include "Velmora/store/SearchMatch.h"
#include "core/foundation/Pending.h"
#include "core/model/Collection.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class QObject;

namespace velmora {

class SemanticIndex {
public:
  SemanticIndex(QString file, QString legacyFile);
  // Waits for the operations already asked for, then closes the store.
  ~SemanticIndex();
  SemanticIndex(const SemanticIndex&) = delete;
  SemanticIndex& operator=(const SemanticIndex&) = delete;

  // Brings the corpus up to date for this library, revision and model,
  // deletes stored rows no passage wants any more, and answers the passages
  // without a stored vector of their fingerprint, in index order. A
  // cancelled token stops a rebuild between thoughts (ModelError::cancelled).
  Pending<ModelResult<std::vector<IndexPassage>>> pending(Collection library, std::int64_t revision, QString model,
                                                          CancelToken token = {});
  // Stores vector i under passage i, all or nothing.
  Pending<ModelResult<void>> save(std::vector<IndexPassage> passages, std::vector<EmbeddingVector> vectors);
  // Deletes every stored vector and forgets the corpus.
  Pending<ModelResult<void>> reset();

  // Matches by meaning for a query vector: thoughts, blocks and workspaces,
  // at most 16, two per thought (see MeaningRanking.h). The first search
  // loads the quantised copy of the stored vectors in one read.
  Pending<ModelResult<std::vector<SearchMatch>>> search(QString query, EmbeddingVector vector, Collection library,
                                                        std::int64_t revision, QString model, CancelToken token = {});
  // Whole thoughts by meaning for the mention picker, at most 8, leaving out
  // the thought `excluded`.
  Pending<ModelResult<std::vector<SearchMatch>>> thoughtMatches(QString query, EmbeddingVector vector,
                                                                Collection library, std::int64_t revision,
                                                                QString model, std::optional<QString> excluded,
                                                                CancelToken token = {});
  // Bytes held by the quantised copy (0 before the first search).
  Pending<std::size_t> searchCopyBytes();

  // How many thoughts the last corpus rebuild built afresh (for tests and
  // benchmarks; answered on the index thread).
  Pending<int> rebuiltThoughts();

  const QString& file() const { return file_; }

private:
  struct State;
  template <class T, class F>
  Pending<T> run(F work);
  enum class Ranking { search, mentions };
  Pending<ModelResult<std::vector<SearchMatch>>> rank(Ranking ranking, QString query, EmbeddingVector vector,
                                                      Collection library, std::int64_t revision, QString model,
                                                      std::optional<QString> excluded, CancelToken token);

  QString file_;
  std::unique_ptr<State> state_; // touched only on the index thread
  std::unique_ptr<QThread> thread_;
  QObject* worker_; // lives on the thread; queued calls are posted to it
};

} // namespace velmora
