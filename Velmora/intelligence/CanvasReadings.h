#pragma once
// The readings of the cards of workspace canvases: a model-written overview
// of each long thought and, for a workspace with a narrower purpose, one
// focus passage. Lives on the GUI thread beside the intelligence object.
//
// - records: the stored readings by reading key, kept in
//   "canvas-readings.json" beside the library: read once at creation on the
//   writer queue, written whole (pruned of readings whose thought or
//   workspace is gone) from a copy on that queue after each stored reading
//   and each forgotten workspace, never at quit.
// - prepared batches (at most 6, least recently used evicted): what the
//   cards draw from, built on the worker queue on copies of the library and
//   the records, with a cancel token; a result is kept only while the
//   preparation, the records revision and the workspace's request are still
//   the ones it was started for. Cards whose writing is unchanged reuse the
//   sources of the workspace's previous batch, or of the one used last.
// - refresh: reads the workspace's cards in order, one model request at a
//   time, and stores an answer only while the card's reading is still its
//   own (`requests`) and its writing, purpose and exclusions are unchanged.
//   Failures are kept per card as their sentence; cancelling stops before
//   the next card and records nothing.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/CanvasPreparedBatch.h"
#include "Velmora/intelligence/CanvasReadingsSeam.h"
#include "Velmora/intelligence/ModelError.h"
#include "core/foundation/Pending.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class TaskQueue;

// What the readings need of the application: the library, the canvas
// writing revision, whether the library may change and whether a key is in
// use.
class CanvasReadingsHost {
public:
  virtual ~CanvasReadingsHost() = default;
  virtual Collection library() const = 0;
  virtual std::int64_t canvasWritingRevision() const = 0;
  virtual bool readOnly() const = 0;
  virtual bool configured() const = 0;
};

// Asks for the reading of one input (the model, or a test's script).
using CanvasReader =
    std::function<Pending<ModelResult<CanvasReadingDecision>>(const CanvasReadingInput&, const CancelToken&)>;

class CanvasReadings final : public QObject, public CanvasReadingsSeam {
  Q_OBJECT

public:
  static constexpr int kPreparedLimit = 6;

  // Starts reading `file`; `reader` is what refresh asks when given none.
  CanvasReadings(CanvasReadingsHost& host, QString file, CanvasReader reader);
  ~CanvasReadings() override;

  // ---- published state ----
  const CanvasReadingRecords& records() const { return records_; }
  const QHash<QString, QString>& failures() const { return failures_; }
  const QSet<QString>& loading() const { return loading_; }
  std::int64_t recordsRevision() const { return recordsRevision_; }
  int preparationCount() const { return preparationCount_; }
  int sourceBuildCount() const { return sourceBuildCount_; }
  const std::vector<QString>& preparedOrder() const { return preparedOrder_; }
  const QString& file() const { return file_; }
  // Finishes once the file was read at creation.
  Pending<void> loaded() const { return loaded_; }

  // ---- batches ----
  bool isPrepared(const Workspace& workspace) const;
  // Builds the workspace's batch unless it is current, joining a
  // preparation of the same state; `done` runs on this object's thread once
  // it ended, whether or not a batch was kept. A cancelled `token` keeps
  // nothing.
  void prepare(const QString& workspaceID, const CancelToken& token, std::function<void()> done);
  // The prepared card of `ref` when the batch fits both the given workspace
  // value and the library's copy, and the current writing.
  const CanvasPreparedCard* card(const ContentRef& ref, const Workspace& workspace) const;
  std::optional<QString> title(const ContentRef& ref, const Workspace& workspace) const;

  // ---- reading ----
  // Reads what the workspace's cards miss, one card at a time; `done` runs
  // at the end (cancelled or not).
  void refresh(const QString& workspaceID, const CancelToken& token, CanvasReader reader = {},
               std::function<void()> done = {});

  // A workspace deleted for good: its readings, failures, requests and
  // batch go, and the file is written again.
  void forgetWorkspace(const QString& workspaceID);
  // Blocks until every write asked for so far is on disk: for tests.
  void flushWrites();
  // How many writes reached the disk (tests).
  int writes() const;

  // CanvasReadingsSeam
  CanvasCardReading reading(const ContentRef& ref, const Workspace& workspace) const override;
  std::vector<CanvasCardReading> readings(const Workspace& workspace) const override;
  void retry(const QString& workspaceID) override;

Q_SIGNALS:
  void changed();

private:
  struct Preparation;
  struct Run;
  struct Writer;

  std::optional<Workspace> liveWorkspace(const QString& id) const;
  // The workspace's batch when it fits both the given workspace value and
  // the library's copy, and the current writing.
  const CanvasPreparedBatch* fittingBatch(const Workspace& workspace) const;
  static const CanvasPreparedCard* preparedCard(const CanvasPreparedBatch* batch, const ContentRef& ref);
  CanvasCardReading readingFrom(const CanvasPreparedBatch* batch, const ContentRef& ref,
                                const Workspace& workspace) const;
  CanvasReadingRequest currentRequest(const Workspace& workspace) const;
  void touchPrepared(const QString& workspaceID);
  void settle(const std::shared_ptr<Preparation>& preparation);
  void persist();
  void nextCard(const std::shared_ptr<Run>& run);
  void readCard(const std::shared_ptr<Run>& run);
  void answered(const std::shared_ptr<Run>& run, ModelResult<CanvasReadingDecision> answer);
  void store(const std::shared_ptr<Run>& run, CanvasReadingDecision decision);
  void fail(const std::shared_ptr<Run>& run, const ModelError& error);
  void endTurn(const std::shared_ptr<Run>& run);

  CanvasReadingsHost& host_;
  QString file_;
  CanvasReader reader_;
  CanvasReadingRecords records_;
  QHash<QString, QString> failures_;
  QSet<QString> loading_;
  QHash<QString, QUuid> requests_;
  std::map<QString, CanvasPreparedBatch> prepared_;
  std::vector<QString> preparedOrder_;
  std::shared_ptr<Preparation> preparation_;
  std::int64_t recordsRevision_ = 0;
  int preparationCount_ = 0;
  int sourceBuildCount_ = 0;
  bool recordsTouched_ = false;
  Pending<void> loaded_;
  std::shared_ptr<Writer> writer_;
  // Declared after what their tasks use, so they drain and stop first.
  std::unique_ptr<TaskQueue> writes_;
  std::unique_ptr<TaskQueue> workers_;
};

} // namespace velmora
