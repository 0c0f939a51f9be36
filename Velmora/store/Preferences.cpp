#include "Velmora/store/Preferences.h"

#include "core/foundation/NextTurn.h"
#include "core/storage/TaskQueue.h"

#include <QDebug>
#include <QDir>
#include <QSettings>

#include <mutex>

namespace velmora {

// What the worker reports back; read from the GUI thread.
struct Preferences::WriteState {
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
  changed();
}

void Preferences::remove(QAnyStringView key) {
  if (values_.remove(key.toString()) > 0) changed();
}

void Preferences::changed() {
  ++revision_;
  if (scheduled_) return;
  scheduled_ = true;
  onNextTurn(this, [this] {
    scheduled_ = false;
    writeIfUnwritten();
  });
}

void Preferences::writeIfUnwritten() {
  if (revision_ == postedRevision_ && !lastWriteError()) return;
  postedRevision_ = revision_;
  worker_->post([writer = &writer_, values = values_, state = state_] {
    StorageResult<void> written = (*writer)(values);
    if (!written)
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
  return [fileName = std::move(fileName)](const QVariantMap& values) -> StorageResult<void> {
    // A settings object of the worker's own: made, written and dropped here.
    QSettings file(fileName, QSettings::NativeFormat);
    file.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it) file.setValue(it.key(), it.value());
    file.sync();
    if (file.status() == QSettings::NoError) return {};
    return std::unexpected(StorageError::fileSystem(
        QStringLiteral("The preferences file %1 couldn\u2019t be written.").arg(QDir::toNativeSeparators(fileName))));
  };
}

} // namespace velmora
