#include "Velmora/shell/MainMenu.h"

#include "Velmora/controls/MenuTrace.h"
#include "Velmora/shell/MenuCommands.h"
#include "Velmora/shell/MenuValidation.h"
#include "Velmora/shell/updates/AppUpdates.h"
#include "Velmora/shell/updates/ApplicationInfo.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/EditorCommandTarget.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace velmora {

namespace {

using C = MenuCommand;

std::optional<EditorCommand> editorCommandFor(MenuCommand command) {
  switch (command) {
  case C::cut: return EditorCommand::cut;
  case C::copy: return EditorCommand::copy;
  case C::copyAsMarkdown: return EditorCommand::copyAsMarkdown;
  case C::paste: return EditorCommand::paste;
  case C::pasteAsPlainText: return EditorCommand::pasteAsPlainText;
  case C::selectAll: return EditorCommand::selectAll;
  case C::selectBlocks: return EditorCommand::selectBlocks;
  case C::duplicateBlocks: return EditorCommand::duplicateBlocks;
  case C::editorCommands: return EditorCommand::showEditorCommands;
  case C::bold: return EditorCommand::bold;
  case C::italic: return EditorCommand::italic;
  case C::inlineCode: return EditorCommand::inlineCode;
  case C::underline: return EditorCommand::underline;
  case C::strikethrough: return EditorCommand::strikethrough;
  case C::textColor: return EditorCommand::textColor;
  case C::highlight: return EditorCommand::highlight;
  case C::clearFormatting: return EditorCommand::clearFormatting;
  case C::editLink: return EditorCommand::editLink;
  case C::showLinkTitles: return EditorCommand::showLinkTitles;
  case C::turnInto: return EditorCommand::turnInto;
  default: return std::nullopt;
  }
}

// The standard editing commands a plain text widget answers itself.
template <class Field>
bool fieldAnswers(const Field* field, MenuCommand command, bool hasSelection) {
  const bool writable = !field->isReadOnly();
  switch (command) {
  case C::cut: return writable && hasSelection;
  case C::copy: return hasSelection;
  case C::paste: return writable;
  case C::selectAll: return true;
  default: return false;
  }
}

const char* fieldSlot(MenuCommand command) {
  switch (command) {
  case C::cut: return "cut";
  case C::copy: return "copy";
  case C::paste: return "paste";
  case C::selectAll: return "selectAll";
  default: return nullptr;
  }
}

} // namespace

bool focusAnswers(MenuCommand command) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return false;
  if (auto* editor = dynamic_cast<EditorCommandTarget*>(focus)) {
    const std::optional<EditorCommand> editing = editorCommandFor(command);
    return editing && editor->canPerform(*editing);
  }
  if (auto* line = qobject_cast<QLineEdit*>(focus)) return fieldAnswers(line, command, line->hasSelectedText());
  if (auto* text = qobject_cast<QTextEdit*>(focus))
    return fieldAnswers(text, command, text->textCursor().hasSelection());
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
    return fieldAnswers(plain, command, plain->textCursor().hasSelection());
  return false;
}

bool performFocusCommand(MenuCommand command) {
  if (!focusAnswers(command)) return false;
  QWidget* focus = QApplication::focusWidget();
  if (auto* editor = dynamic_cast<EditorCommandTarget*>(focus)) {
    editor->perform(*editorCommandFor(command));
    return true;
  }
  // A field pastes as its paste key does: never waiting on another program
  // that holds the clipboard (FieldPastes.h).
  if (command == C::paste && qobject_cast<QLineEdit*>(focus)) {
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(focus, &paste);
    return true;
  }
  const char* slot = fieldSlot(command);
  return slot && QMetaObject::invokeMethod(focus, slot);
}

MainMenu::MainMenu(MenuHost& host, QObject* parent) : QObject(parent), host_(host) {
  connect(qApp, &QApplication::focusChanged, this, &MainMenu::validate);
  libraryValidation_.setSingleShot(true);
  libraryValidation_.setInterval(kLibraryValidationMs);
  connect(&libraryValidation_, &QTimer::timeout, this, &MainMenu::validate);
  qApp->installEventFilter(this);
}

MainMenu::~MainMenu() {
  if (qApp) qApp->removeEventFilter(this);
}

namespace {

// Makes `wanted` the widget's actions, in order, moving, adding and taking
// out only what differs: an open menu keeps its place and its active item.
// Nothing taken out is destroyed.
void arrange(QWidget& widget, const std::vector<QAction*>& wanted) {
  for (QAction* action : widget.actions())
    if (std::ranges::find(wanted, action) == wanted.end()) widget.removeAction(action);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const QList<QAction*> now = widget.actions();
    if (qsizetype(i) < now.size() && now[qsizetype(i)] == wanted[i]) continue;
    widget.insertAction(qsizetype(i) < now.size() ? now[qsizetype(i)] : nullptr, wanted[i]);
  }
}

} // namespace

void MainMenu::rebuild() {
  QMainWindow* window = host_.window();
  if (!window) return;
  // One bar for the window's life: a new bar has no height until it is laid
  // out, and the page under it would jump.
  QMenuBar* bar = bar_;
  if (!bar || window->menuWidget() != bar) {
    bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("main-menu"));
    traceActiveMenuBarItems(*bar);
    // The window deletes a bar it replaces, and with it what was made for it.
    window->setMenuBar(bar);
    menus_.clear();
    items_.clear();
    separators_.clear();
  }
  bar_ = bar;
  actions_.clear();
  std::vector<QAction*> titles;
  for (const MenuSpec& spec : mainMenuTable(host_.updates() != nullptr)) {
    QMenu* menu = madeMenu(*bar, spec.title);
    titles.push_back(menu->menuAction());
    std::vector<QAction*> wanted;
    std::size_t separators = 0;
    std::vector<QAction*>& made = separators_[menu];
    for (const MenuItemSpec& item : spec.items) {
      if (!item.item) {
        if (separators == made.size()) {
          made.push_back(new QAction(menu));
          made.back()->setSeparator(true);
        }
        wanted.push_back(made[separators++]);
        continue;
      }
      QAction* action = madeItem(*menu, item);
      wanted.push_back(action);
      actions_[item.command] = Entry{action, item.target};
    }
    arrange(*menu, wanted);
  }
  arrange(*bar, titles);
  // An item out of the table keeps no shortcut: a key finds only the items
  // shown.
  for (const auto& [command, action] : items_)
    if (!actions_.contains(command)) action->setShortcut(QKeySequence());
  if (AppUpdates* updates = host_.updates())
    connect(updates, &AppUpdates::changed, this, &MainMenu::validate, Qt::UniqueConnection);
  validate();
}

QMenu* MainMenu::madeMenu(QMenuBar& bar, const QString& title) {
  if (auto found = menus_.find(title); found != menus_.end()) return found->second;
  auto* menu = new QMenu(title, &bar);
  connect(menu, &QMenu::aboutToShow, this, &MainMenu::validate);
  traceActiveMenuItems(*menu);
  menus_[title] = menu;
  return menu;
}

QAction* MainMenu::madeItem(QMenu& menu, const MenuItemSpec& item) {
  QAction*& action = items_[item.command];
  if (!action) {
    action = new QAction(item.title, &menu);
    action->setMenuRole(QAction::NoRole);
    connect(action, &QAction::triggered, this, [this, command = item.command] { trigger(command); });
  }
  if (action->shortcut() != item.shortcut) action->setShortcut(item.shortcut);
  return action;
}

QMenu* MainMenu::menu(const QString& title) const {
  const auto found = menus_.find(title);
  return found == menus_.end() || !bar_ || !bar_->actions().contains(found->second->menuAction()) ? nullptr
                                                                                                  : found->second;
}

void MainMenu::observe(AppStore& store) {
  if (observed_ == &store) return;
  observed_ = &store;
  // Each change starts the wait again: while keys keep coming nothing is
  // validated, and once they pause the items follow in one pass.
  const auto later = [this] { libraryValidation_.start(); };
  connect(&store, &AppStore::libraryChanged, this, later);
  for (auto signal : {&AppStore::pagesChanged, &AppStore::selectionChanged, &AppStore::readOnlyChanged,
                      &AppStore::editorRequestsChanged, &AppStore::sidebarChanged})
    connect(&store, signal, this, later);
  connect(&store.saving(), &SavePipeline::heldChanged, this, later);
  validate();
}

QAction* MainMenu::action(MenuCommand command) const {
  auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second.action;
}

bool MainMenu::enabledFor(MenuTarget target, MenuCommand command, const MenuState& state) const {
  switch (target) {
  case MenuTarget::delegate: return validateMenuItem(command, state).enabled;
  case MenuTarget::focus: return focusAnswers(command);
  case MenuTarget::window: return host_.window() != nullptr;
  case MenuTarget::application: return true;
  }
  return false;
}

void MainMenu::validate() {
  libraryValidation_.stop();
  if (actions_.empty()) return;
  const MenuState state =
      menuState(MenuSources{host_.store(), host_.navigation(), host_.updates(), QApplication::focusWidget()});
  for (auto& [command, entry] : actions_) {
    if (entry.target == MenuTarget::delegate) {
      const MenuItemState item = validateMenuItem(command, state);
      entry.action->setEnabled(item.enabled);
      if (item.title) entry.action->setText(*item.title);
      continue;
    }
    entry.action->setEnabled(enabledFor(entry.target, command, state));
    if (command == C::toggleFullScreen) {
      const QMainWindow* window = host_.window();
      entry.action->setText(window && window->isFullScreen() ? QStringLiteral("Exit Full Screen")
                                                             : QStringLiteral("Enter Full Screen"));
    }
  }
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
  // Escape in one of the bar's menus closes it and gives the keyboard back
  // to where it was, as a click elsewhere does: the toolkit would keep the
  // bar waiting for arrow keys, drawn as if nothing were open, and the next
  // letter typed would be lost.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    if (auto* menu = qobject_cast<QMenu*>(watched);
        menu && std::ranges::any_of(menus_, [menu](const auto& made) { return made.second == menu; })) {
      menu->hide();
      // A bar reached with Alt leaves its arrow-key mode on Escape, and
      // gives the keyboard back as it does.
      if (bar_ && bar_->hasFocus()) {
        QKeyEvent leave(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(bar_, &leave);
      }
      return true;
    }
  // The key press of a chord whose command waits behind a paste.
  if (event->type() == QEvent::KeyPress && swallowedPress_) {
    const QKeyCombination pressed = static_cast<QKeyEvent*>(event)->keyCombination();
    if (std::exchange(swallowedPress_, std::nullopt) == pressed) return true;
  }
  // Sent to the focus widget before the shortcuts are matched: the items
  // are brought up to date so that the match sees current enabling.
  if (event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
  // An editor still taking in a paste: the item's command waits its turn
  // there, enabled or not now, since it is validated when it runs. Qt then
  // sends the chord's key press, which is dropped.
  if (watched == QApplication::focusWidget())
    if (const std::optional<MenuCommand> command = commandOf(QKeySequence(key->keyCombination()));
        command && waitsBehindPaste(*command)) {
      swallowedPress_ = key->keyCombination();
      key->accept();
      return true;
    }
  if (watched != QApplication::focusWidget()) {
    // A library change's validation still waiting runs now, whoever the
    // key is sent to.
    if (libraryValidation_.isActive()) validate();
    return QObject::eventFilter(watched, event);
  }
  validate();
  // An editor text view would take the standard keys (Ctrl+Z, Ctrl+K, …)
  // for its own text commands; the menu's items answer them instead, the
  // editor's through EditorCommandTarget. A text field keeps its own.
  if (!dynamic_cast<EditorCommandTarget*>(QApplication::focusWidget())) return false;
  const QKeySequence pressed(key->keyCombination());
  for (const auto& [command, entry] : actions_)
    if (entry.action->isEnabled() && entry.action->shortcut() == pressed) return true;
  return false;
}

QMessageBox* MainMenu::aboutPanel() const {
  return about_;
}

void MainMenu::showAbout(QWidget* window) {
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  // Over the window and answered by its closing, never a loop of its own:
  // whatever runs meanwhile (the library's opening, its rebuild of these
  // menus) finds no menu or item still inside a handler.
  about_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Velmora"),
                           QStringLiteral("Velmora %1").arg(programVersion()), QMessageBox::Ok, window);
  about_->setAttribute(Qt::WA_DeleteOnClose);
  const QIcon icon = about_->windowIcon();
  about_->setIconPixmap(icon.pixmap(icon.actualSize(QSize(64, 64))));
  about_->open();
}

std::optional<MenuCommand> MainMenu::commandOf(const QKeySequence& pressed) const {
  for (const auto& [command, entry] : actions_)
    if (entry.action->shortcut() == pressed) return command;
  return std::nullopt;
}

bool MainMenu::waitsBehindPaste(MenuCommand command) {
  // Quitting acts at once: it stores the paste and what came after it.
  if (command == C::quit) return false;
  auto* editor = dynamic_cast<EditorCommandTarget*>(QApplication::focusWidget());
  if (!editor) return false;
  QPointer<MainMenu> self(this);
  return editor->waitBehindPaste([self, command] {
    if (self) self->runInItsTurn(command);
  });
}

void MainMenu::runInItsTurn(MenuCommand command) {
  validate();
  const auto entry = actions_.find(command);
  if (entry != actions_.end() && entry->second.action->isEnabled()) perform(command);
}

void MainMenu::trigger(MenuCommand command) {
  // Chosen with the mouse while the editor takes in a paste: it waits too.
  if (waitsBehindPaste(command)) return;
  perform(command);
}

void MainMenu::perform(MenuCommand command) {
  const auto entry = actions_.find(command);
  if (entry == actions_.end()) return;
  QMainWindow* window = host_.window();
  switch (entry->second.target) {
  case MenuTarget::delegate: performMenuCommand(host_, command); break;
  case MenuTarget::focus: performFocusCommand(command); break;
  case MenuTarget::window:
    if (!window) break;
    switch (command) {
    case C::hide:
    case C::minimize: window->showMinimized(); break;
    case C::closeWindow: window->close(); break;
    case C::toggleFullScreen:
      if (window->isFullScreen())
        window->showNormal();
      else
        window->showFullScreen();
      break;
    case C::zoom:
      if (window->isMaximized())
        window->showNormal();
      else
        window->showMaximized();
      break;
    default: break;
    }
    break;
  case MenuTarget::application:
    if (command == C::quit)
      host_.quit();
    else if (command == C::about)
      showAbout(window);
    break;
  }
  validate();
}

} // namespace velmora
