/*
 * Presents the canvas to assistive technology as a pane whose children are its displayed cards and
 * then its child widgets. Qt calls the installed factory for a canvas and gets a CanvasAccessible,
 * which makes one CanvasCardAccessible per card when it is first asked for. Cards are not
 * QObjects, so their elements are registered by hand and remembered by card id in cards_. A card
 * element stores only the canvas pointer and the card's ref, and reads its name, place and
 * selection from the canvas at each call.
 */
#include "Velmora/shell/CanvasAccessibility.h"

#include "Velmora/shell/WorkspaceCanvas.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>

namespace velmora {

namespace {

const QString kSelectAction = QStringLiteral("Select");
const QString kOpenAction = QStringLiteral("Open thought");

class CanvasCardAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  CanvasCardAccessible(WorkspaceCanvas* canvas, ContentRef ref) : canvas_(canvas), ref_(std::move(ref)) {}

  // False once the canvas is gone or the scene no longer displays this ref; state() then reports
  // the element as invisible.
  bool isValid() const override { return canvas_ && canvas_->scene().displayedCard(ref_); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(canvas_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    if (!canvas_) return {};
    if (kind == QAccessible::Name) return canvas_->cardLabel(ref_);
    if (kind == QAccessible::Description || kind == QAccessible::Value) return canvas_->cardDescription(ref_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!canvas_) return {};
    // Rounded outwards to whole pixels, so the reported rectangle covers the card fully; its
    // corner is then mapped from canvas to screen coordinates.
    const QRect local = canvas_->cardViewRect(ref_).toAlignedRect();
    return QRect(canvas_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    state.selected = canvas_ && canvas_->cardSelected(ref_);
    state.invisible = !isValid();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return {kSelectAction, kOpenAction}; }
  void doAction(const QString& name) override {
    if (!canvas_) return;
    if (name == kSelectAction) canvas_->selectCardForAccessibility(ref_);
    if (name == kOpenAction) canvas_->openCardForAccessibility(ref_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<WorkspaceCanvas> canvas_;
  ContentRef ref_;
};

// Cards come first, then the canvas's child widgets (its bars and buttons).
class CanvasAccessible final : public QAccessibleWidget {
public:
  explicit CanvasAccessible(WorkspaceCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Pane) {}
  // Qt drops an interface along with its QObject, but card elements have none, so each registered
  // one is deleted here by its id.
  ~CanvasAccessible() override {
    for (const auto& [key, id] : cards_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return cardCount() + QAccessibleWidget::childCount(); }
  // With 3 cards and 2 widgets, indices 0 to 2 are cards and index 3 is widget 0 (3 - 3).
  // indexOfChild() must use the same order, so it gives that widget 0 + 3.
  QAccessibleInterface* child(int index) const override {
    const int cards = cardCount();
    if (index < 0) return nullptr;
    if (index >= cards) return QAccessibleWidget::child(index - cards);
    return cardInterface(canvas()->scene().displayed()[static_cast<std::size_t>(index)].ref);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<Card>& displayed = canvas()->scene().displayed();
    // Looks only at elements already made: a card without an entry in cards_ was never handed out,
    // so `child` cannot be it.
    for (std::size_t i = 0; i < displayed.size(); ++i)
      if (const auto found = cards_.find(displayed[i].id());
          found != cards_.end() && QAccessible::accessibleInterface(found->second) == child)
        return static_cast<int>(i);
    const int widget = QAccessibleWidget::indexOfChild(child);
    return widget < 0 ? -1 : widget + cardCount();
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return QStringLiteral("Workspace canvas");
    return QAccessibleWidget::text(kind);
  }

private:
  WorkspaceCanvas* canvas() const { return static_cast<WorkspaceCanvas*>(widget()); }
  int cardCount() const { return static_cast<int>(canvas()->scene().displayed().size()); }
  // Returns the same element for a card at every call, so a client that compares pointers or ids
  // sees one stable object. Registering hands the new element to Qt's cache, which owns it from
  // then on.
  QAccessibleInterface* cardInterface(const ContentRef& ref) const {
    const QString key = ref.id();
    auto found = cards_.find(key);
    if (found == cards_.end())
      found = cards_.emplace(key, QAccessible::registerAccessibleInterface(new CanvasCardAccessible(canvas(), ref))).first;
    return QAccessible::accessibleInterface(found->second);
  }

  // Mutable because the const child() fills it on demand. Keyed by card id rather than by index,
  // so an element keeps its card when the drawing order changes.
  mutable std::map<QString, QAccessible::Id> cards_;
};

QAccessibleInterface* canvasAccessibleFactory(const QString& className, QObject* object) {
  // The name must be the namespaced one that the meta-object reports; null leaves other classes to
  // Qt's other factories.
  if (className == QLatin1String("velmora::WorkspaceCanvas"))
    if (auto* canvas = qobject_cast<WorkspaceCanvas*>(object)) return new CanvasAccessible(canvas);
  return nullptr;
}

} // namespace

void installCanvasAccessibility() {
  // The static's initialiser runs once, so repeated calls install a single factory.
  static const bool installed = [] {
    QAccessible::installFactory(canvasAccessibleFactory);
    return true;
  }();
  (void)installed;
}

} // namespace velmora
