/*
 * Wraps a function that builds an icon in an icon engine, which runs it on the first request for a
 * paint, a pixmap or a size. Such requests go through made(), which builds the icon once and then
 * hands out the stored one. Clones hold the same shared state, so whichever copy is asked first
 * builds the icon for the others too.
 */
#include "Velmora/controls/DeferredIcon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <utility>

namespace velmora {

namespace {

class DeferredIconEngine final : public QIconEngine {
public:
  // Copies of the icon share what is made, so it is made once.
  struct Made {
    std::function<QIcon()> make;
    QIcon icon;
  };

  explicit DeferredIconEngine(std::shared_ptr<Made> made) : made_(std::move(made)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    made().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return made().pixmap(size, 1.0, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return made().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return made().availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new DeferredIconEngine(made_); }
  QString key() const override { return QStringLiteral("velmora-deferred"); }
  // Never asked of `make`: a button asks it when the icon is set.
  bool isNull() override { return !made_->make && made_->icon.isNull(); }
  void virtual_hook(int id, void* data) override {
    if (id == QIconEngine::ScaledPixmapHook) {
      // The size asked for is in device pixels.
      auto& argument = *static_cast<QIconEngine::ScaledPixmapArgument*>(data);
      // QIcon::pixmap() takes a logical size and a ratio, so 32 px asked for at scale 2 becomes 16
      // px at ratio 2. A scale of zero or less counts as 1, which also avoids dividing by zero.
      const qreal scale = argument.scale > 0 ? argument.scale : 1.0;
      argument.pixmap = made().pixmap(argument.size / scale, scale, argument.mode, argument.state);
      return;
    }
    QIconEngine::virtual_hook(id, data);
  }

private:
  const QIcon& made() {
    // The exchange empties `make` before the call, so it runs once, and what it captured is
    // released once the icon is stored.
    if (made_->make) made_->icon = std::exchange(made_->make, nullptr)();
    return made_->icon;
  }

  std::shared_ptr<Made> made_;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make) {
  return QIcon(new DeferredIconEngine(std::make_shared<DeferredIconEngine::Made>(std::move(make), QIcon())));
}

} // namespace velmora
