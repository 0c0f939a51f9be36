#include "Velmora/blocks/WritingEquationRenderer.h"

#include "Velmora/blocks/WritingEquations.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace velmora {

WritingEquationRenderer::WritingEquationRenderer(EquationTypesetting& typesetter, QObject* parent)
    : QObject(parent), typesetter_(typesetter) {}

WritingEquationRenderer::~WritingEquationRenderer() = default;

std::optional<WritingEquationRenderer::Rendering> WritingEquationRenderer::known(const QString& source,
                                                                                 const QString& key) {
  if (WritingEquations::isBlank(source)) return Rendering{};
  if (const std::optional<QString> refused = WritingEquations::limitError(source)) return Rendering{{}, refused};
  if (const auto error = errors_.constFind(key); error != errors_.constEnd()) return Rendering{{}, *error};
  if (const auto held = images_.find(key); held != images_.end()) {
    held->used = ++uses_;
    return Rendering{held->image, std::nullopt};
  }
  return std::nullopt;
}

WritingEquationRenderer::Rendering WritingEquationRenderer::render(const QString& source, bool dark) {
  const QString key = WritingEquations::cacheKey(source, dark);
  if (std::optional<Rendering> answer = known(source, key)) return *answer;
  if (!waiting_.contains(key)) {
    waiting_.insert(key, {});
    // The answer comes on the engine's thread; it is taken on this one, by
    // way of the application (this renderer may be gone by then).
    typesetter_.typeset(source, dark, [self = QPointer<WritingEquationRenderer>(this), key](EquationOutcome outcome) {
      QCoreApplication* application = QCoreApplication::instance();
      if (!application) return;
      QMetaObject::invokeMethod(
          application,
          [self, key, outcome = std::move(outcome)] {
            if (self) self->arrived(key, outcome);
          },
          Qt::QueuedConnection);
    });
  }
  return Rendering{{}, std::nullopt, true};
}

void WritingEquationRenderer::check(const QString& source, std::function<void(const Rendering&)> done) {
  const Rendering now = render(source, false);
  if (!now.pending) {
    done(now);
    return;
  }
  waiting_[WritingEquations::cacheKey(source, false)].push_back(std::move(done));
}

void WritingEquationRenderer::arrived(const QString& key, const EquationOutcome& outcome) {
  std::vector<std::function<void(const Rendering&)>> checks = waiting_.take(key);
  Rendering answer;
  if (!outcome.image.isNull()) {
    store(key, outcome.image);
    answer.image = outcome.image;
  } else if (!outcome.unavailable) {
    const QString error = outcome.error.value_or(kSyntaxError);
    record(key, error);
    answer.error = error;
  }
  for (const auto& done : checks) done(answer);
  // Without a typesetter nothing changed for the key's cells, and saying it
  // did would lay them out again, which asks again at once: a missing script
  // kept the GUI thread busy for good. The next paint or layout asks again.
  if (!outcome.unavailable) Q_EMIT rendered(key);
}

void WritingEquationRenderer::store(const QString& key, const QImage& image) {
  const QSizeF points = image.deviceIndependentSize();
  const qint64 cost = static_cast<qint64>(points.width() * points.height() * 4);
  if (const auto replaced = images_.constFind(key); replaced != images_.constEnd()) {
    cost_ -= replaced->cost;
    images_.erase(replaced);
  }
  images_.insert(key, {image, cost, ++uses_});
  cost_ += cost;
  // Over a limit: the least recently used go, never the image just kept.
  while (images_.size() > kImageCount || (cost_ > kImageCost && images_.size() > 1)) {
    auto oldest = images_.end();
    for (auto it = images_.begin(); it != images_.end(); ++it)
      if (it.key() != key && (oldest == images_.end() || it->used < oldest->used)) oldest = it;
    if (oldest == images_.end()) break;
    cost_ -= oldest->cost;
    images_.erase(oldest);
  }
}

void WritingEquationRenderer::record(const QString& key, const QString& error) {
  if (errors_.size() >= kErrorLimit) errors_.clear();
  errors_.insert(key, error);
}

} // namespace velmora
