#pragma once
// The user's preferences, kept in memory and written in the background. The
// file (the desktop's settings format, the one QSettings reads) is read once
// when this object is made; afterwards every read is served from memory and
// every change lands in memory at once, so the GUI thread never waits on the
// disk.
//
// Writing: a change schedules a write for the next turn of the event loop, so
// the changes of one turn make one write. A write carries only the keys this
// object set or removed since its last successful write, applied over the file
// as it is on disk then: another instance sharing the file keeps the keys it
// wrote meanwhile, and a value this one never touched is never put back to
// what it read at the start. Writes run in order on a worker thread of this
// object's own. A failed write is logged and kept as `lastWriteError()`; its
// changes stay pending and the next change, flush or the destructor writes
// them again.
//
// The destructor writes what is still unwritten and waits for the worker: a
// change made just before the process ends is on disk when it exits.
//
// What another instance writes is not read back: this object's values are the
// file as it was read, plus its own changes.
//
// Lives on the GUI thread; not thread-safe.

#include "core/foundation/Pending.h"
#include "core/storage/StorageError.h"

#include "Velmora/store/PreferenceChanges.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class TaskQueue;

class Preferences final : public QObject {
  Q_OBJECT
public:
  // Applies the changes, in order, to the file; runs on the worker thread.
  using Writer = std::function<StorageResult<void>(const PreferenceChanges& changes)>;

  // Reads `fileName` and writes back to it.
  explicit Preferences(QString fileName, QObject* parent = nullptr);
  // Reads `fileName`; writes go to `writer` instead (tests).
  Preferences(QString fileName, Writer writer, QObject* parent = nullptr);
  ~Preferences() override;

  QVariant value(QAnyStringView key, const QVariant& fallback = {}) const;
  bool contains(QAnyStringView key) const;
  // In key order.
  QStringList allKeys() const { return values_.keys(); }
  void setValue(QAnyStringView key, const QVariant& value);
  // Removes `key` and the keys under it (`key/...`).
  void remove(QAnyStringView key);

  const QString& fileName() const { return fileName_; }

  // Starts writing what is unwritten now (a write that failed counts as
  // unwritten); fulfilled once every write started so far has finished.
  Pending<void> flush();
  // flush(), then blocks until the worker has finished: tests that read the
  // file, and the end of the process.
  void flushAndWait();

  // The error of the latest finished write, if it failed.
  std::optional<StorageError> lastWriteError() const;

  // The writer that applies the changes to `fileName` through QSettings,
  // which merges them over the file under its lock.
  static Writer fileWriter(QString fileName);

private:
  struct WriteState;

  void changed();
  void writeIfUnwritten();
  // Hands the changes not yet handed over to the worker, which writes them
  // with any that failed before.
  void postWrite();

  QString fileName_;
  QVariantMap values_;
  Writer writer_;
  std::shared_ptr<WriteState> state_;
  // Changes not yet handed to the worker.
  PreferenceChanges unposted_;
  bool scheduled_ = false;
  std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora
