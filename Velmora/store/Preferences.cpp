#include "Velmora/store/Preferences.h"

#include "core/foundation/NextTurn.h"
#include "core/storage/TaskQueue.h"

#include <QDebug>
#include <QDir>
#include <QSettings>

#include <mutex>
#include <utility>

namespace velmora {

// The worker's side of writing.
struct Preferences::WriteState {
  // Handed to the worker and not yet written; the worker's alone.
  PreferenceChanges unwritten;
  // Read from the GUI thread.
  mutable std::mutex mutex;
  std::optional<StorageError> lastError;
};

Preferences::Preferences(QString fileName, QObject* parent) : Preferences(fileName, fileWriter(fileName), parent) {}

Preferences::Preferences(QString fileName, Writer writer, QObject* parent)
    : QObject(parent),
      fileName_(std::move(fileName)),
      writer_(std::move(writer)),
      state_(std::make_shared<WriteState>()),
      worker_(std::make_unique<TaskQueue>()) {
  const QSettings file(fileName_, QSettings::NativeFormat);
  for (const QString& key : file.allKeys()) values_.insert(key, file.value(key));
}

Preferences::~Preferences() {
  writeIfUnwritten();
  worker_.reset(); // runs every write posted, then joins
}

QVariant Preferences::value(QAnyStringView key, const QVariant& fallback) const {
  return values_.value(key.toString(), fallback);
}

bool Preferences::contains(QAnyStringView key) const {
  return values_.contains(key.toString());
}

void Preferences::setValue(QAnyStringView key, const QVariant& value) {
  const QString name = key.toString();
  if (const auto found = values_.constFind(name); found != values_.cend() && *found == value) return;
  values_.insert(name, value);
  unposted_.set(name, value);
  changed();
}

void Preferences::remove(QAnyStringView key) {
  const QString name = key.toString();
  const QString under = name + QLatin1Char('/');
  const auto removed =
      values_.removeIf([&](const auto& entry) { return entry.key() == name || entry.key().startsWith(under); });
  if (removed == 0) return;
  unposted_.remove(name);
  changed();
}

void Preferences::changed() {
  if (scheduled_) return;
  scheduled_ = true;
  onNextTurn(this, [this] {
    scheduled_ = false;
    // A flush may have taken them already.
    if (!unposted_.empty()) postWrite();
  });
}

void Preferences::writeIfUnwritten() {
  // A failed write left its changes with the worker: this tries them again.
  if (!unposted_.empty() || lastWriteError()) postWrite();
}

void Preferences::postWrite() {
  worker_->post([writer = &writer_, changes = std::exchange(unposted_, {}), state = state_] {
    state->unwritten.append(changes);
    // An earlier retry has written everything.
    if (state->unwritten.empty()) return;
    StorageResult<void> written = (*writer)(state->unwritten);
    if (written)
      state->unwritten.clear();
    else
      qWarning().noquote()
          << QStringLiteral("Velmora: the preferences couldn\u2019t be saved: %1").arg(written.error().message);
    const std::lock_guard lock(state->mutex);
    state->lastError = written ? std::nullopt : std::optional<StorageError>(written.error());
  });
}

Pending<void> Preferences::flush() {
  writeIfUnwritten();
  Promise<void> done;
  Pending<void> finished = done.pending();
  // The queue is serial: this runs after every write posted before it.
  worker_->post([done = std::move(done)]() mutable { done.fulfil(); });
  return finished;
}

void Preferences::flushAndWait() {
  writeIfUnwritten();
  worker_->run([] {});
}

std::optional<StorageError> Preferences::lastWriteError() const {
  const std::lock_guard lock(state_->mutex);
  return state_->lastError;
}

Preferences::Writer Preferences::fileWriter(QString fileName) {
  return [fileName = std::move(fileName)](const PreferenceChanges& changes) -> StorageResult<void> {
    // A settings object of the worker's own: made, written and dropped here.
    // Its sync takes the file's lock, reads it again if another process has
    // written it since, and writes back that with these changes applied.
    QSettings file(fileName, QSettings::NativeFormat);
    for (const PreferenceChange& change : changes.inOrder()) {
      if (change.value)
        file.setValue(change.key, *change.value);
      else
        file.remove(change.key);
    }
    file.sync();
    if (file.status() == QSettings::NoError) return {};
    return std::unexpected(StorageError::fileSystem(
        QStringLiteral("The preferences file %1 couldn\u2019t be written.").arg(QDir::toNativeSeparators(fileName))));
  };
}

} // namespace velmora
