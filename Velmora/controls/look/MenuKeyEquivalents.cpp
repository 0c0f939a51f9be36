/*
 * Filters a menu's key presses: one that matches a shortcut of an enabled, visible item closes the
 * menu and triggers that item, and other keys go on to QMenu.
 */
#include "Velmora/controls/look/MenuKeyEquivalents.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace velmora {

namespace {

class ShortcutChooser final : public QObject {
public:
  explicit ShortcutChooser(QMenu& menu) : QObject(&menu), menu_(menu) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &menu_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : menu_.actions()) {
      if (!action->isEnabled() || !action->isVisible() || action->isSeparator()) continue;
      const bool matches = std::ranges::any_of(action->shortcuts(), [&](const QKeySequence& shortcut) {
        return shortcut.matches(pressed) == QKeySequence::ExactMatch || sameKeyOnTheKeypad(shortcut, *key);
      });
      if (!matches) continue;
      // Hidden first, so the action runs with the menu already closed.
      menu_.hide();
      action->trigger();
      return true;
    }
    return false;
  }

private:
  // Enter on the keypad stands for Return.
  static bool sameKeyOnTheKeypad(const QKeySequence& shortcut, const QKeyEvent& key) {
    if (key.key() != Qt::Key_Enter || shortcut.count() != 1) return false;
    // Keypad keys carry KeypadModifier, which a shortcut for Return lacks: Ctrl with keypad Enter
    // becomes Ctrl+Return once it is dropped.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return shortcut[0] == QKeyCombination(modifiers, Qt::Key_Return);
  }

  QMenu& menu_;
};

} // namespace

// The filter is a child of the menu and is deleted with it.
void chooseItemsByTheirShortcuts(QMenu& menu) {
  menu.installEventFilter(new ShortcutChooser(menu));
}

} // namespace velmora
