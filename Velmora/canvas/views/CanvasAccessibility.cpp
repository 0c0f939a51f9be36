/*
 * Builds a tree of accessible elements over a canvas whose cards, buttons and texts are painted
 * and have no widgets. The pane lists the displayed cards before its child widgets, and each card
 * lists its buttons before its texts. Elements are made when first asked for, registered with Qt
 * and remembered by id, and a parent deletes those it made when it is destroyed. They hold little
 * state: names, places and validity are read from the canvas at each call. Focus notices find
 * their element by position, so they depend on the same child order.
 */
#include "Velmora/canvas/views/CanvasAccessibility.h"

#include "Velmora/canvas/views/WorkspaceCanvas.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace velmora {

namespace {

// These names are both what a card offers and what its doAction() compares with, so a changed text
// has to serve both.
const QString kSelectAction = QStringLiteral("Select");
const QString kOpenAction = QStringLiteral("Open thought");

// A part of a card with no parts of its own (a painted button, a text):
// its place on screen is the canvas's view rectangle of it.
class CanvasCardPartAccessible : public QAccessibleInterface {
public:
  CanvasCardPartAccessible(WorkspaceCanvas* canvas, QAccessibleInterface* card, ContentRef ref)
      : canvas_(canvas), card_(card), ref_(std::move(ref)) {}

  QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return card_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
  // Only the corner is mapped to the screen; the size carries over. toAlignedRect() rounds
  // outwards, so a part from x 10.4 to 20.6 reports 10 to 21. The canvas is checked before
  // viewRect() is called, which is why the overrides use it without a check of their own.
  QRect rect() const override {
    const std::optional<QRectF> local = canvas_ ? viewRect() : std::nullopt;
    if (!local) return {};
    const QRect aligned = local->toAlignedRect();
    return QRect(canvas_->mapToGlobal(aligned.topLeft()), aligned.size());
  }

protected:
  // In the canvas's coordinates; none while the part is not shown.
  virtual std::optional<QRectF> viewRect() const = 0;

  // Becomes null when the canvas is destroyed, so an element that assistive technology still holds
  // can answer with empty values.
  QPointer<WorkspaceCanvas> canvas_;
  // Not owned. The card deletes its parts in its destructor, so this pointer lasts as long as the
  // part does.
  QAccessibleInterface* card_;
  ContentRef ref_;
};

// A button painted on a card: named by its title, described by its help,
// pressed as a click would.
class CanvasCardButtonAccessible final : public CanvasCardPartAccessible, public QAccessibleActionInterface {
public:
  CanvasCardButtonAccessible(WorkspaceCanvas* canvas, QAccessibleInterface* card, ContentRef ref, CardButton button)
      : CanvasCardPartAccessible(canvas, card, std::move(ref)), button_(button) {
    // The open button is identified as "canvas-open-" and the card's id.
    if (button_ == CardButton::open) {
      element_ = std::make_unique<QObject>();
      element_->setObjectName(QStringLiteral("canvas-open-") + ref_.id());
    }
  }

  // The element outlives the painted button: once made it stays registered with its card, and it
  // turns invalid whenever the canvas no longer lists this button for the card.
  bool isValid() const override {
    if (!canvas_) return false;
    const std::vector<CardButton> shown = canvas_->cardButtons(ref_);
    return std::ranges::find(shown, button_) != shown.end();
  }
  // Null for buttons other than the open one, which has an object solely to carry its name.
  QObject* object() const override { return element_.get(); }
  QString text(QAccessible::Text kind) const override {
    const CanvasCardFace* face = canvas_ ? canvas_->cardFace(ref_) : nullptr;
    if (!face) return {};
    if (kind == QAccessible::Name) return CanvasCardPicture::buttonTitle(button_, *face);
    if (kind == QAccessible::Description || kind == QAccessible::Help)
      return CanvasCardPicture::buttonHelp(button_, *face);
    return {};
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    // Three things must hold together: the canvas has the keyboard, this card is the selected one,
    // and the canvas's focused button is this one. The card's own state requires that no button is
    // focused, so the two do not both claim the focus.
    state.focused =
        canvas_ && canvas_->hasFocus() && canvas_->cardSelected(ref_) && canvas_->focusedButton() == button_;
    state.disabled = disabled();
    state.invisible = !isValid();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override {
    return disabled() ? QStringList() : QStringList{QAccessibleActionInterface::pressAction()};
  }
  // The disabled state is checked again here, since the canvas may have become read-only after the
  // action names were read.
  void doAction(const QString& name) override {
    if (canvas_ && !disabled() && name == QAccessibleActionInterface::pressAction())
      canvas_->pressCardButtonForAccessibility(ref_, button_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  std::optional<QRectF> viewRect() const override { return canvas_->cardButtonViewRect(ref_, button_); }
  // Asks the keyboard's own rule about this single button: an empty answer means it cannot be
  // reached under the canvas's current read-only setting.
  bool disabled() const { return canvas_ && CanvasCardFocus::reachableButtons({button_}, canvas_->readOnly()).empty(); }

  CardButton button_;
  std::unique_ptr<QObject> element_;
};

// A text of a card that reads on its own: the preview (a group read block by
// block), the overview, the footer's status, "Not added"; each with its help.
class CanvasCardTextAccessible final : public CanvasCardPartAccessible {
public:
  CanvasCardTextAccessible(WorkspaceCanvas* canvas, QAccessibleInterface* card, ContentRef ref,
                           CanvasCardText::Kind kind)
      : CanvasCardPartAccessible(canvas, card, std::move(ref)), kind_(kind) {}

  // Valid while the canvas still lists a text of this kind for the card; a status that disappears
  // makes its element invalid without deleting it.
  bool isValid() const override { return shown().has_value(); }
  QObject* object() const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    const std::optional<CanvasCardText> text = shown();
    if (!text) return {};
    if (kind == QAccessible::Name) return text->name;
    if (kind == QAccessible::Description || kind == QAccessible::Help) return text->help;
    return {};
  }
  QAccessible::Role role() const override {
    return kind_ == CanvasCardText::Kind::preview ? QAccessible::Grouping : QAccessible::StaticText;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    state.invisible = !isValid();
    return state;
  }

private:
  std::optional<QRectF> viewRect() const override { return canvas_->cardTextViewRect(ref_, kind_); }
  // Looks the text up afresh on each call, so a changed preview or status is read as it is now. A
  // card has one element per kind, so the first text of the kind is the one used.
  std::optional<CanvasCardText> shown() const {
    if (!canvas_) return std::nullopt;
    for (const CanvasCardText& text : canvas_->cardTexts(ref_))
      if (text.kind == kind_) return text;
    return std::nullopt;
  }

  CanvasCardText::Kind kind_;
};

// One displayed card. It has no QObject of its own, so it is known to Qt through its registered
// id, and its parts are kept by button or kind rather than by index, which lets them survive
// changes in what the card shows.
class CanvasCardAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  CanvasCardAccessible(WorkspaceCanvas* canvas, ContentRef ref) : canvas_(canvas), ref_(std::move(ref)) {}
  // Registered interfaces belong to Qt's cache, so they are deleted through their ids. They point
  // back to this card and must go with it.
  ~CanvasCardAccessible() override {
    for (const auto& [button, id] : buttons_) QAccessible::deleteAccessibleInterface(id);
    for (const auto& [kind, id] : texts_) QAccessible::deleteAccessibleInterface(id);
  }

  bool isValid() const override { return canvas_ && canvas_->scene().displayedCard(ref_); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(canvas_.data()); }
  // The card's painted buttons, in the order the keyboard reaches them,
  // then its texts in reading order.
  QAccessibleInterface* child(int index) const override {
    // One index runs over both lists. With 2 buttons and 3 texts, index 1 is the second button,
    // index 3 becomes 3 - 2 = 1, the second text, and index 5 is past the end and gives null.
    const std::vector<CardButton> shown = buttons();
    const std::vector<CanvasCardText> read = texts();
    if (index < 0) return nullptr;
    if (index < static_cast<int>(shown.size())) return buttonInterface(shown[static_cast<std::size_t>(index)]);
    index -= static_cast<int>(shown.size());
    if (index >= static_cast<int>(read.size())) return nullptr;
    return textInterface(read[static_cast<std::size_t>(index)].kind);
  }
  // Takes screen coordinates, as rect() returns them. The first match in child order wins, so a
  // button is found before a text that overlaps it.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* part = child(i); part->rect().contains(x, y)) return part;
    return nullptr;
  }
  int childCount() const override { return static_cast<int>(buttons().size() + texts().size()); }
  // Searches the ids already handed out and makes nothing: a part that was never made cannot be
  // the child asked about. The result has to agree with child(), so texts are counted after all
  // the shown buttons.
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<CardButton> shown = buttons();
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (const auto found = buttons_.find(shown[i]);
          found != buttons_.end() && QAccessible::accessibleInterface(found->second) == child)
        return static_cast<int>(i);
    const std::vector<CanvasCardText> read = texts();
    for (std::size_t i = 0; i < read.size(); ++i)
      if (const auto found = texts_.find(read[i].kind);
          found != texts_.end() && QAccessible::accessibleInterface(found->second) == child)
        return static_cast<int>(shown.size() + i);
    return -1;
  }
  // Makes the element on the first request and returns the same one afterwards, so assistive
  // technology keeps a stable identity for it. The maps are mutable because Qt asks for children
  // through const methods.
  QAccessibleInterface* textInterface(CanvasCardText::Kind kind) const {
    auto found = texts_.find(kind);
    if (found == texts_.end()) {
      auto* made = new CanvasCardTextAccessible(canvas_.data(), const_cast<CanvasCardAccessible*>(this), ref_, kind);
      found = texts_.emplace(kind, QAccessible::registerAccessibleInterface(made)).first;
    }
    return QAccessible::accessibleInterface(found->second);
  }
  QAccessibleInterface* buttonInterface(CardButton button) const {
    auto found = buttons_.find(button);
    if (found == buttons_.end()) {
      auto* made =
          new CanvasCardButtonAccessible(canvas_.data(), const_cast<CanvasCardAccessible*>(this), ref_, button);
      found = buttons_.emplace(button, QAccessible::registerAccessibleInterface(made)).first;
    }
    return QAccessible::accessibleInterface(found->second);
  }
  QString text(QAccessible::Text kind) const override {
    if (!canvas_) return {};
    if (kind == QAccessible::Name) return canvas_->cardLabel(ref_);
    if (kind == QAccessible::Description || kind == QAccessible::Value) return canvas_->cardDescription(ref_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!canvas_) return {};
    const QRect local = canvas_->cardViewRect(ref_).toAlignedRect();
    return QRect(canvas_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    state.selected = canvas_ && canvas_->cardSelected(ref_);
    // A selected card has the focus only while the keyboard is on the card itself; once it moves
    // to a painted button, that button reports the focus instead.
    state.focused = canvas_ && canvas_->hasFocus() && state.selected && !canvas_->focusedButton();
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
  // Passes false for read-only, so buttons that a read-only canvas disables still appear as
  // children and report themselves disabled. notifyCanvasFocus() builds its order with the same
  // call; changing one without the other would send the focus to the wrong child.
  std::vector<CardButton> buttons() const {
    return canvas_ ? CanvasCardFocus::reachableButtons(canvas_->cardButtons(ref_), false) : std::vector<CardButton>();
  }
  std::vector<CanvasCardText> texts() const {
    return canvas_ ? canvas_->cardTexts(ref_) : std::vector<CanvasCardText>();
  }

  QPointer<WorkspaceCanvas> canvas_;
  ContentRef ref_;
  mutable std::map<CardButton, QAccessible::Id> buttons_;
  mutable std::map<CanvasCardText::Kind, QAccessible::Id> texts_;
};

// Cards come first, then the canvas's child widgets (its bars and buttons).
class CanvasAccessible final : public QAccessibleWidget {
public:
  explicit CanvasAccessible(WorkspaceCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Pane) {}
  // Deleting a card's interface also deletes the button and text interfaces it made, so this
  // clears the whole tree below the pane.
  ~CanvasAccessible() override {
    for (const auto& [key, id] : cards_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return cardCount() + QAccessibleWidget::childCount(); }
  // With 5 cards, index 4 is the last card and index 6 is the widget child at 6 - 5 = 1.
  QAccessibleInterface* child(int index) const override {
    const int cards = cardCount();
    if (index < 0) return nullptr;
    if (index >= cards) return QAccessibleWidget::child(index - cards);
    return cardInterface(canvas()->scene().displayed()[static_cast<std::size_t>(index)].ref);
  }
  // Cards are matched by their registered ids without making new elements; anything else is left
  // to the widget's own children, shifted past the cards. The -1 for an unknown child must not be
  // shifted, or it would look like a card's index.
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<Card>& displayed = canvas()->scene().displayed();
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
  // The cast holds because the constructor takes nothing but a WorkspaceCanvas.
  WorkspaceCanvas* canvas() const { return static_cast<WorkspaceCanvas*>(widget()); }
  int cardCount() const { return static_cast<int>(canvas()->scene().displayed().size()); }
  // Kept by the reference's id, not by position, so a card keeps its element when the drawing
  // order changes. The element of a card that leaves the canvas stays here and reports itself
  // invalid until the card is displayed again or the pane is destroyed.
  QAccessibleInterface* cardInterface(const ContentRef& ref) const {
    const QString key = ref.id();
    auto found = cards_.find(key);
    if (found == cards_.end())
      found =
          cards_.emplace(key, QAccessible::registerAccessibleInterface(new CanvasCardAccessible(canvas(), ref))).first;
    return QAccessible::accessibleInterface(found->second);
  }

  mutable std::map<QString, QAccessible::Id> cards_;
};

// Qt offers class names to the installed factories; null for any other name lets it carry on
// looking. The text has to match the class's full name with its namespace, so renaming or moving
// the class breaks this without a compile error.
QAccessibleInterface* canvasAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("velmora::WorkspaceCanvas"))
    if (auto* canvas = qobject_cast<WorkspaceCanvas*>(object)) return new CanvasAccessible(canvas);
  return nullptr;
}

} // namespace

void notifyCanvasFocus(WorkspaceCanvas* canvas, const ContentRef& card, std::optional<CardButton> button) {
  // Without this check each focus change would build accessible elements that nothing is listening
  // to.
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(canvas);
  if (!pane) return;
  const std::vector<Card>& displayed = canvas->scene().displayed();
  for (std::size_t i = 0; i < displayed.size(); ++i) {
    if (displayed[i].ref != card) continue;
    // The pane puts cards first and in displayed order, so the position in this loop is also the
    // child index.
    QAccessibleInterface* focused = pane->child(static_cast<int>(i));
    if (focused && button) {
      // The card's children are its buttons in the order the keyboard walks.
      const std::vector<CardButton> order = CanvasCardFocus::reachableButtons(canvas->cardButtons(card), false);
      const auto at = std::ranges::find(order, *button);
      // The card's buttons are its first children, so the position in the order is the child
      // index: the second reachable button is child 1. A button that is not in the list leaves the
      // focus notice on the card.
      focused = at == order.end() ? focused : focused->child(static_cast<int>(at - order.begin()));
    }
    if (!focused) return;
    // The event is made from the interface rather than an object, because cards and most of their
    // parts have no QObject.
    QAccessibleEvent event(focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
    return;
  }
}

void installCanvasAccessibility() {
  // A local static is initialised once, so repeated calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(canvasAccessibleFactory);
    return true;
  }();
  (void)installed;
}

} // namespace velmora
