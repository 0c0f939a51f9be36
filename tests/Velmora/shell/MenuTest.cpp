// The main menu: its table (titles, shortcuts, targets), the validation of
// the application's own commands from the state they read, and the menu bar
// at work in a window: shortcuts reach the store, a text field keeps its own
// undo, and nothing of the application's own works before the library opens.
#include "ShellStoreFixture.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/MainMenu.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/MenuCommands.h"
#include "Velmora/shell/MenuValidation.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/shell/updates/AppUpdates.h"
#include "Velmora/shell/updates/ApplicationInfo.h"
#include "Velmora/store/EditorCommandTarget.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/tasks/TaskListSession.h"

#include "core/history/EntryComputation.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace velmora {
namespace {

using C = MenuCommand;

// ---- the table ----

struct Row {
  // Plain C strings, so the expected table can be written as literals. The actual side points into
  // strings that the test itself must keep alive.
  const char* menu;
  const char* title;
  const char* shortcut; // portable text; "" for none
  // Decides who answers the item. The tests below expect delegate items to be off without a store,
  // and focus items to act on the widget that has the keyboard.
  MenuTarget target;
};

// Flattens the table built with an updater into rows and compares them in order with the expected
// ones, so a moved item fails just as a renamed one does. A second pass over the table without an
// updater checks that shortcuts are unique.
TEST(MenuTable, TitlesShortcutsAndTargetsAsTheTablesSay) {
  using T = MenuTarget;
  // The order matters: rows are compared index by index. There are 48 of them, and a new menu item
  // needs its row here at the same place as in its menu.
  const std::vector<Row> expected = {
      {"Velmora", "About Velmora", "", T::application},
      {"Velmora", "Check for Updates…", "", T::delegate},
      {"Velmora", "Settings…", "Ctrl+,", T::delegate},
      {"Velmora", "Hide Velmora", "Ctrl+H", T::window},
      {"Velmora", "Quit Velmora", "Ctrl+Q", T::application},
      {"File", "New Thought", "Ctrl+N", T::delegate},
      {"File", "Search Thoughts and Workspaces", "Ctrl+K", T::delegate},
      {"File", "Save Workspace", "Ctrl+S", T::delegate},
      {"File", "Rename Thought…", "", T::delegate},
      {"File", "Import from Notion…", "", T::delegate},
      {"File", "Move Writing to Trash…", "", T::delegate},
      {"File", "Close Window", "Ctrl+W", T::window},
      {"Edit", "Undo", "Ctrl+Z", T::delegate},
      {"Edit", "Redo", "Ctrl+Shift+Z", T::delegate},
      {"Edit", "Cut", "Ctrl+X", T::focus},
      {"Edit", "Copy", "Ctrl+C", T::focus},
      {"Edit", "Copy as Markdown", "Ctrl+Shift+C", T::focus},
      {"Edit", "Paste", "Ctrl+V", T::focus},
      {"Edit", "Paste as Plain Text", "Ctrl+Alt+Shift+V", T::focus},
      {"Edit", "Select All", "Ctrl+A", T::focus},
      {"Edit", "Select Blocks", "Ctrl+Shift+A", T::focus},
      {"Edit", "Duplicate Blocks", "Ctrl+D", T::focus},
      {"Edit", "Editor Commands…", "Ctrl+Shift+P", T::focus},
      {"Edit", "Find in Document…", "Ctrl+F", T::delegate},
      {"Edit", "Find Next", "Ctrl+G", T::delegate},
      {"Edit", "Find Previous", "Ctrl+Shift+G", T::delegate},
      {"Format", "Bold", "Ctrl+B", T::focus},
      {"Format", "Italic", "Ctrl+I", T::focus},
      {"Format", "Inline Code", "Ctrl+E", T::focus},
      {"Format", "Underline", "Ctrl+U", T::focus},
      {"Format", "Strikethrough", "Ctrl+Shift+S", T::focus},
      {"Format", "Text Color…", "", T::focus},
      {"Format", "Highlight…", "", T::focus},
      {"Format", "Clear Formatting", "", T::focus},
      {"Format", "Add or Edit Link…", "", T::focus},
      {"Format", "Show Link Titles", "", T::focus},
      {"Format", "Turn Into…", "Ctrl+/", T::focus},
      {"View", "Toggle Sidebar", "Ctrl+Alt+B", T::delegate},
      {"View", "Show Tasks", "", T::delegate},
      {"View", "Show Library", "Ctrl+Shift+L", T::delegate},
      {"View", "Show History", "", T::delegate},
      {"View", "Back", "Ctrl+[", T::delegate},
      {"View", "Forward", "Ctrl+]", T::delegate},
      {"View", "Show Outline", "Ctrl+Shift+O", T::delegate},
      {"View", "Explore Connections", "Ctrl+Shift+E", T::delegate},
      {"View", "Enter Full Screen", "F11", T::window},
      {"Window", "Minimize", "Ctrl+M", T::window},
      {"Window", "Zoom", "", T::window},
  };
  std::vector<Row> actual;
  std::vector<std::string> titles; // keeps the strings alive
  QStringList menus;
  // The rows hold c_str() pointers into these strings, and a reallocation would move the strings
  // and leave the pointers dangling. 48 items with three strings each make 144, which fits in 200;
  // a table of more than 66 items would need a larger reserve.
  titles.reserve(200);
  // Separators are only counted, over all menus together; their positions are not part of the row
  // comparison.
  int separators = 0;
  for (const MenuSpec& menu : mainMenuTable(true)) {
    menus << menu.title;
    for (const MenuItemSpec& item : menu.items) {
      // An entry that is not an item is a separator. It has no row in the expected table, so it
      // must be skipped before the strings are taken.
      if (!item.item) {
        ++separators;
        continue;
      }
      titles.push_back(menu.title.toStdString());
      // Taken right after the push, while back() is still the menu's title; the next push makes
      // back() the item's title.
      const char* menuTitle = titles.back().c_str();
      titles.push_back(item.title.toStdString());
      const char* itemTitle = titles.back().c_str();
      // Portable text reads "Ctrl+N" on every platform, where the native form can differ. An item
      // without a shortcut gives an empty string, matching the "" in the expected row.
      titles.push_back(item.shortcut.toString(QKeySequence::PortableText).toStdString());
      actual.push_back({menuTitle, itemTitle, titles.back().c_str(), item.target});
    }
  }
  EXPECT_EQ(menus, (QStringList{"Velmora", "File", "Edit", "Format", "View", "Window"}));
  EXPECT_EQ(separators, 2 + 3 + 2 + 1 + 1);
  // This has to stop the test on a mismatch, since the loop below indexes both vectors by the
  // expected size.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    // The string comparison looks at the characters; a plain equality check on const char* would
    // compare addresses and fail for equal texts.
    EXPECT_STREQ(actual[i].menu, expected[i].menu);
    EXPECT_STREQ(actual[i].title, expected[i].title);
    EXPECT_STREQ(actual[i].shortcut, expected[i].shortcut);
    EXPECT_EQ(actual[i].target, expected[i].target);
  }

  // Without an updater there is no "Check for Updates…", and no two items
  // share a shortcut (a shared one would trigger neither).
  QSet<QString> seen;
  // The set is shared by all menus, so a clash between two menus, say File and Format, is found as
  // well as one inside a single menu.
  for (const MenuSpec& menu : mainMenuTable(false))
    for (const MenuItemSpec& item : menu.items) {
      EXPECT_NE(item.command, C::checkForUpdates);
      if (item.shortcut.isEmpty()) continue;
      EXPECT_FALSE(seen.contains(item.shortcut.toString())) << item.shortcut.toString().toStdString();
      seen.insert(item.shortcut.toString());
    }
}

// ---- validation from a state ----

// A writable store showing a focused thought that has headings, the content
// page in front; each case changes what it needs.
MenuState baseState() {
  MenuState s;
  // Without a store the application's own items are all off, which would hide the rule that a case
  // wants to test.
  s.hasStore = true;
  s.hasFocused = true;
  s.focusedAvailable = true;
  s.focusedThoughtFound = true;
  // On by default so that Show Outline is enabled; the cases about missing headings switch it off.
  s.focusedHasOutline = true;
  // Only the undo label is set. That makes Undo read "Undo Edit text" in the cases below, while
  // Redo stays "Redo" and disabled.
  s.undoLabel = QStringLiteral("Edit text");
  return s;
}

// One rule to check: a change to the base state, the command asked about, and the answer expected.
// The change gets a fresh state each time, so cases don't depend on their order.
struct MenuCase {
  const char* name;
  // Sets only the flags that differ from the base state; an empty body tests the base state
  // itself.
  std::function<void(MenuState&)> change;
  MenuCommand command;
  bool enabled;
  const char* title; // nullptr: none set
};

// Runs the validation as a pure function of the state, with no window, store or menu. For each
// case it checks the enabled flag and the title, including that no title is given where none is
// expected.
TEST(MenuValidation, EveryRuleOfTheTable) {
  const std::vector<MenuCase> cases = {
      {"search hides the library", [](MenuState& s) { s.showSearch = true; }, C::showLibrary, false, nullptr},
      {"library", [](MenuState&) {}, C::showLibrary, true, nullptr},
      {"back follows the history", [](MenuState& s) { s.canGoBack = true; }, C::back, true, nullptr},
      {"forward follows the history", [](MenuState&) {}, C::forward, false, nullptr},
      {"rename a focused thought", [](MenuState&) {}, C::renameThought, true, nullptr},
      {"rename a trashed thought", [](MenuState& s) { s.focusedThoughtTrashed = true; }, C::renameThought, false,
       nullptr},
      {"rename on the canvas", [](MenuState& s) { s.onCanvas = true; }, C::renameThought, false, nullptr},
      {"rename under settings", [](MenuState& s) { s.showSettings = true; }, C::renameThought, false, nullptr},
      {"rename under search", [](MenuState& s) { s.showSearch = true; }, C::renameThought, false, nullptr},
      {"rename under the Trash", [](MenuState& s) { s.showTrash = true; }, C::renameThought, false, nullptr},
      {"rename under tasks", [](MenuState& s) { s.browsingTasks = true; }, C::renameThought, false, nullptr},
      {"rename under a browser page", [](MenuState& s) { s.browserShown = true; }, C::renameThought, false, nullptr},
      {"rename read-only", [](MenuState& s) { s.readOnly = true; }, C::renameThought, false, nullptr},
      {"outline shown",
       [](MenuState& s) {
         // The outline is showing though the thought has no headings left. The item must stay
         // enabled, or the outline could not be hidden again; the next case has no headings and no
         // outline, and is disabled.
         s.showEditorOutline = true;
         s.focusedHasOutline = false;
       },
       C::showOutline, true, "Hide Outline"},
      {"no headings", [](MenuState& s) { s.focusedHasOutline = false; }, C::showOutline, false, "Show Outline"},
      {"headings", [](MenuState&) {}, C::showOutline, true, "Show Outline"},
      {"updates that can check",
       [](MenuState& s) {
         // Both flags are needed. The case after this one sets hasUpdates alone, an updater that
         // can't check now, and expects the item to be off.
         s.hasUpdates = true;
         s.updatesCanCheck = true;
       },
       C::checkForUpdates, true, nullptr},
      {"updates that can't", [](MenuState& s) { s.hasUpdates = true; }, C::checkForUpdates, false, nullptr},
      {"Ctrl+K with a selection", [](MenuState& s) { s.editorSelectionForLink = true; }, C::searchOrLink, true,
       "Add or Edit Link…"},
      {"Ctrl+K without", [](MenuState&) {}, C::searchOrLink, true, "Search Thoughts and Workspaces"},
      {"new thought read-only", [](MenuState& s) { s.readOnly = true; }, C::newThought, false, "New Thought"},
      {"trash a thought", [](MenuState&) {}, C::trashCurrentItem, true, "Move Thought to Trash…"},
      {"trash a block", [](MenuState& s) { s.focusedIsBlock = true; }, C::trashCurrentItem, true,
       "Move Block to Trash…"},
      {"trash an unsaved workspace",
       [](MenuState& s) {
         // On the canvas the item is about the workspace, although the base state still has a
         // focused thought. An unsaved workspace can't be trashed, yet the title already names it.
         s.onCanvas = true;
         s.workspaceExists = true;
       },
       C::trashCurrentItem, false, "Move Workspace to Trash…"},
      {"trash a saved workspace",
       [](MenuState& s) {
         // Differs from the case before only in workspaceSaved, which alone turns the item on.
         s.onCanvas = true;
         s.workspaceExists = true;
         s.workspaceSaved = true;
       },
       C::trashCurrentItem, true, "Move Workspace to Trash…"},
      {"trash under the Trash", [](MenuState& s) { s.showTrash = true; }, C::trashCurrentItem, false,
       "Move Thought to Trash…"},
      {"find without an editor", [](MenuState&) {}, C::findInDocument, false, nullptr},
      {"find in the history", [](MenuState& s) { s.historyVisible = true; }, C::findInDocument, true, nullptr},
      {"find next without matches",
       [](MenuState& s) {
         // The find bar is there but has no matches, so there is nothing to step through.
         s.writingEditor = true;
         s.writingEditorHasFind = true;
       },
       C::findNext, false, nullptr},
      {"find next with matches",
       [](MenuState& s) {
         // Asks about Find Previous where the case before asks about Find Next, so the pair
         // touches both commands: without matches off, with matches on.
         s.writingEditor = true;
         s.writingEditorHasFind = true;
         s.writingEditorHasMatches = true;
       },
       C::findPrevious, true, nullptr},
      {"save an unsaved workspace",
       [](MenuState& s) {
         // The title tells the two kinds of saving apart: "Save Workspace" while the workspace is
         // unsaved, plain "Save" once it is saved or when writing is being saved.
         s.onCanvas = true;
         s.workspaceExists = true;
       },
       C::saveWorkspace, true, "Save Workspace"},
      {"save a saved workspace",
       [](MenuState& s) {
         // A saved workspace can still be saved again; only the title changes.
         s.onCanvas = true;
         s.workspaceExists = true;
         s.workspaceSaved = true;
       },
       C::saveWorkspace, true, "Save"},
      {"save writing", [](MenuState& s) { s.writingEditor = true; }, C::saveWorkspace, true, "Save"},
      {"save with nothing to save", [](MenuState&) {}, C::saveWorkspace, false, "Save"},
      {"save read-only",
       [](MenuState& s) {
         // The writing editor alone would enable Save, as the case "save writing" shows. Read-only
         // wins over it.
         s.readOnly = true;
         s.writingEditor = true;
       },
       C::saveWorkspace, false, "Save"},
      {"explore", [](MenuState&) {}, C::exploreConnections, true, nullptr},
      {"explore on the canvas", [](MenuState& s) { s.onCanvas = true; }, C::exploreConnections, false, nullptr},
      {"undo with the store's label", [](MenuState&) {}, C::undo, true, "Undo Edit text"},
      {"redo with nothing to redo", [](MenuState&) {}, C::redo, false, "Redo"},
      {"undo read-only", [](MenuState& s) { s.readOnly = true; }, C::undo, false, "Undo Edit text"},
      {"undo in a field", [](MenuState& s) { s.fieldResponder = true; }, C::undo, false, "Undo"},
      {"undo in a field that can",
       [](MenuState& s) {
         // A text field takes over Undo entirely. The base state still has the store's label "Edit
         // text", yet the title must be the bare "Undo", since the store's step is not what would
         // be undone.
         s.fieldResponder = true;
         s.fieldCanUndo = true;
       },
       C::undo, true, "Undo"},
      {"settings", [](MenuState& s) { s.readOnly = true; }, C::settings, true, nullptr},
      {"history page", [](MenuState& s) { s.showSearch = true; }, C::showHistory, true, nullptr},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for every case; reusing one would carry flags such as readOnly into the cases
    // that follow.
    MenuState state = baseState();
    c.change(state);
    const MenuItemState item = validateMenuItem(c.command, state);
    EXPECT_EQ(item.enabled, c.enabled);
    // A null title means that the validation must leave the title unset, which is not the same as
    // an empty one: an unset title lets the item keep the text it has.
    if (c.title)
      EXPECT_EQ(item.title, QString::fromUtf8(c.title));
    else
      EXPECT_EQ(item.title, std::nullopt);
  }
}

// A default state has no store. Only delegate items are checked, because items for the
// application, the window or the focus don't depend on the library being open.
TEST(MenuValidation, BeforeTheStoreEveryOwnItemIsDisabled) {
  const MenuState none;
  for (const MenuSpec& menu : mainMenuTable(true))
    for (const MenuItemSpec& item : menu.items)
      if (item.item && item.target == MenuTarget::delegate) {
        SCOPED_TRACE(item.title.toStdString());
        EXPECT_FALSE(validateMenuItem(item.command, none).enabled);
      }
}

// ---- the state as read from a store and the focus ----

// An editor text view as the menu sees it; registered with the store's open
// editors like the real one.
class FakeEditor final : public QTextEdit, public EditorCommandTarget, public testing::QuietEditor {
public:
  // Adds itself to the store's open editors, which is how the menu can find an editor for the
  // content in front. The store is kept by reference and must outlive the editor.
  FakeEditor(AppStore& store, ContentRef shown, QWidget* parent) : QTextEdit(parent), store_(store), shown_(shown) {
    store_.editors().add(this);
  }
  // Uses the store, so the window that owns the editor has to be destroyed before the store.
  // TearDown of the fixture below keeps that order.
  ~FakeEditor() override { store_.editors().remove(this); }

  // Cut needs a selection; every other command is possible at any time. Bold can therefore be
  // triggered in a test without selecting anything first.
  bool canPerform(EditorCommand command) const override {
    return command != EditorCommand::cut || textCursor().hasSelection();
  }
  // Only records the command and leaves the text alone, so a test reads from the list what reached
  // the editor and in which order.
  void perform(EditorCommand command) override { performed.push_back(command); }
  // Names the content this editor shows. The tests pass the store's focused content, so that the
  // editor counts as the one in front.
  std::optional<ContentRef> commandContent() const override { return shown_; }
  bool shownInMainWindow() const override { return true; }
  bool editable() const override { return !isReadOnly(); }
  // Decides what Ctrl+K means: with a selection it edits a link, without one it searches.
  bool hasTextSelection() const override { return textCursor().hasSelection(); }
  void clearContextLinkRange() override { ++linkRangesCleared; }
  // False until showDocumentFind has been called, so Find Next can't be enabled before the find
  // bar is open.
  bool hasDocumentFind() const override { return findOpen; }
  int documentFindMatches() const override { return matches; }
  void showDocumentFind() override { findOpen = true; }
  // Adds up signed steps, so that one step forward and one back cancel out.
  void moveDocumentFind(int by) override { moved += by; }
  // The view is its own command target, so the focused widget and the object that gets the
  // commands are the same.
  EditorCommandTarget* commandTarget() override { return this; }

  std::vector<EditorCommand> performed;
  int linkRangesCleared = 0;
  bool findOpen = false;
  // Set directly by a test in place of a real search; the menu sees the new number at its next
  // validation.
  int matches = 0;
  int moved = 0;

private:
  AppStore& store_;
  ContentRef shown_;
};

// The menu's host over a plain window and the fixture's store.
class FakeHost final : public MenuHost {
public:
  // Null until a test sets it, which is the state before the library has opened.
  AppStore* store() const override { return store_; }
  QMainWindow* window() const override { return window_; }
  // Starts without any entries, and no test here adds one, so Back and Forward have nowhere to go.
  const NavigationHistory* navigation() const override { return &history; }
  AppUpdates* updates() const override { return updates_; }
  void bringForward() override { ++broughtForward; }
  // Keeps the page asked for. An empty optional records that the settings were opened without
  // naming a page.
  void openSettings(std::optional<SettingsPage> page) override { settings.push_back(page); }
  // Counts the call and also sets the flag in the store, so that the next validation sees the
  // search page in front. A test that goes on with the editor has to clear the flag itself.
  void showSearch() override {
    ++searches;
    if (store_) store_->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  }
  void newThought() override { ++newThoughts; }
  // Records the direction: true for forward, false for back.
  void traverse(bool forward) override { traversed.push_back(forward); }
  void explore(const ContentRef& ref) override { explored.push_back(ref); }
  void requestTrashWorkspace(const QString& id) override { trashedWorkspaces.push_back(id); }
  void requestTrashWriting(const ContentRef& ref) override { trashedWriting.push_back(ref); }
  void quit() override { ++quits; }

  // These three pointers own nothing. Whoever sets one keeps the object alive for as long as the
  // menu may ask for it, or sets the pointer back to null.
  AppStore* store_ = nullptr;
  QMainWindow* window_ = nullptr;
  AppUpdates* updates_ = nullptr;
  NavigationHistory history;
  int broughtForward = 0;
  std::vector<std::optional<SettingsPage>> settings;
  int searches = 0;
  int newThoughts = 0;
  std::vector<bool> traversed;
  std::vector<ContentRef> explored;
  std::vector<QString> trashedWorkspaces;
  std::vector<ContentRef> trashedWriting;
  int quits = 0;
};

// A menu over a plain window. A test first makes its store and hands it to the host, then adds its
// widgets, shows the window if it sends real keys, and calls buildMenu last, so that the first
// validation already sees the store and the focus.
class MenuAtWork : public testing::ShellStoreFixture {
protected:
  void SetUp() override {
    ShellStoreFixture::SetUp();
    windowHolder = std::make_unique<QMainWindow>();
    windowHolder->resize(900, 600);
    central = new QWidget(windowHolder.get());
    // Lets the empty page take the keyboard. Tests focus it when a shortcut should be pressed with
    // no text field or editor in the way.
    central->setFocusPolicy(Qt::StrongFocus);
    windowHolder->setCentralWidget(central);
    host.window_ = windowHolder.get();
  }
  void TearDown() override {
    // The order matters. The menu goes first, as it refers to the window and observes the store;
    // then the window, whose child editors sign off from the store in their destructors; the base
    // fixture comes last.
    menu.reset();
    windowHolder.reset();
    ShellStoreFixture::TearDown();
  }

  void showWindow() {
    window().show();
    window().activateWindow();
    // Window shortcuts only fire in the active window, so a key sent before the activation arrives
    // would do nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  }

  MainMenu& buildMenu() {
    // A second call in one test replaces the menu. The reference returned is valid until then, or
    // until TearDown.
    menu = std::make_unique<MainMenu>(host);
    menu->rebuild();
    // Tests of the state before the library opens have no store, and then there is nothing to
    // observe.
    if (store) menu->observe(*store);
    settle(); // the new bar shows, and with it its shortcuts
    return *menu;
  }

  // Settles, and lets the menu follow the library's last change (it does
  // at most every few tenths of a second).
  void settleMenu() {
    settle();
    // A change in the store only marks the validation as pending. Without this wait a test could
    // still read the titles and enabled flags from before the change.
    ASSERT_TRUE(testing::spinUntil([&] { return !menu->validationPending(); }));
  }

  // Changes a block's text as one "Edit text" step in the current scope.
  void typeInto(const QString& blockID, const QString& text) {
    // Works on a copy, so the store's own archive still holds the old text. The block must exist,
    // since the result of find is dereferenced at once.
    Archive next = store->archive();
    Block block = *next.collection.blocks.find(blockID);
    block.text = text;
    next.collection.blocks.set(blockID, block);
    store->transactions().commit(std::move(next),
                                 historyEntryBetween(store->archive().collection, next.collection,
                                                     QStringLiteral("Edit text"), std::nullopt, clock.now()));
  }

  QString firstBlock(const QString& title) {
    // Needs a thought with this title and at least one block in it; the fixture's library gives
    // both for the titles the tests pass.
    return store->archive().collection.thoughts.find(thoughtTitled(title))->blocks.front();
  }

  std::unique_ptr<QMainWindow> windowHolder;
  QMainWindow& window() { return *windowHolder; }
  // Owned by the window, so it is not to be used once the window is gone.
  QWidget* central = nullptr;
  FakeHost host;
  std::unique_ptr<MainMenu> menu;
};

// The host has no store here, and the fixture made none, so buildMenu observes nothing. Delegate
// items must exist but be disabled, while items for the application and the window work.
TEST_F(MenuAtWork, BeforeTheLibraryOpensOnlyQuittingHidingAndClosingWork) {
  MainMenu& m = buildMenu();
  ASSERT_NE(m.bar(), nullptr);
  EXPECT_EQ(window().menuBar(), m.bar());
  for (const MenuSpec& spec : mainMenuTable(false))
    for (const MenuItemSpec& item : spec.items)
      if (item.item && item.target == MenuTarget::delegate) {
        SCOPED_TRACE(item.title.toStdString());
        // Checked before the dereference on the next line; an item missing from the bar then ends
        // the test with its title in the message instead of a crash.
        ASSERT_NE(m.action(item.command), nullptr);
        EXPECT_FALSE(m.action(item.command)->isEnabled());
      }
  EXPECT_TRUE(m.action(C::quit)->isEnabled());
  EXPECT_TRUE(m.action(C::hide)->isEnabled());
  EXPECT_TRUE(m.action(C::closeWindow)->isEnabled());
  // Quitting goes through the host, which only counts it, so the test program keeps running.
  m.action(C::quit)->trigger();
  EXPECT_EQ(host.quits, 1);
  m.action(C::settings)->trigger(); // disabled: nothing happens
  EXPECT_TRUE(host.settings.empty());
}

// Rebuilds twice, once with an updater added and once with it taken away, and checks that the
// objects stay the same while the list of items follows the table.
TEST_F(MenuAtWork, RebuildingKeepsTheBarAndAnUpdaterAddsItsItem) {
  MainMenu& m = buildMenu();
  QPointer<QMenuBar> first = m.bar();
  // Takes the first menu found among the bar's children. The check by title further down confirms
  // that it is the Velmora menu.
  QPointer<QMenu> firstMenu = first->findChild<QMenu*>();
  ASSERT_TRUE(firstMenu);
  // The host has no updater yet, so the table leaves the item out and there is no action for it.
  EXPECT_EQ(m.action(C::checkForUpdates), nullptr);

  AppUpdatesEnvironment environment;
  environment.checker.info = {{QString::fromLatin1(kFeedKey), QStringLiteral("https://updates.example/feed.json")},
                              {QString::fromLatin1(kPublicKeyKey), QString::fromLatin1(QByteArray(32, 'k').toBase64())},
                              {QString::fromLatin1(kVersionKey), QStringLiteral("1.0")}};
  environment.checker.cacheFolder = folder.filePath(QStringLiteral("cache"));
  std::unique_ptr<AppUpdates> updates = AppUpdates::make(environment);
  ASSERT_NE(updates, nullptr);
  // The menu asks the host for the updater when it rebuilds; setting the pointer alone changes
  // nothing in the bar.
  host.updates_ = updates.get();
  // These pointers turn null when the action is deleted, so the comparisons after the rebuild
  // would notice an action that was destroyed and made again.
  QPointer<QAction> about = m.action(C::about);
  QPointer<QAction> settings = m.action(C::settings);
  m.rebuild();
  // The window keeps its bar (a new one would take its height away for a
  // moment, and the page would jump), and the bar its menus and items: a
  // rebuild can come while one of them is open.
  EXPECT_EQ(m.bar(), first.data());
  EXPECT_EQ(window().menuBar(), first.data());
  // Runs the deletions asked for with deleteLater now. Without this an object already given up
  // would still look alive to the checks that follow.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(firstMenu);
  EXPECT_EQ(m.menu(QStringLiteral("Velmora")), firstMenu.data());
  EXPECT_EQ(m.action(C::about), about.data());
  EXPECT_EQ(m.action(C::settings), settings.data());
  ASSERT_NE(m.action(C::checkForUpdates), nullptr);
  EXPECT_EQ(m.action(C::checkForUpdates)->text(), QStringLiteral("Check for Updates…"));
  // Lists a menu as shown, with "-" for each separator, so one comparison covers the items, their
  // order and the separators between them.
  const auto titles = [](const QMenu& shown) {
    QStringList items;
    for (const QAction* action : shown.actions())
      items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
  };
  EXPECT_EQ(titles(*firstMenu), (QStringList{"About Velmora", "Check for Updates…", "-", "Settings…", "-",
                                             "Hide Velmora", "Quit Velmora"}));
  // Not started: it can't check, before and after a store exists.
  EXPECT_FALSE(m.action(C::checkForUpdates)->isEnabled());
  // Cleared before the updater is destroyed at the end of this test. The menu lives on until
  // TearDown and must not find a dangling pointer in the host.
  host.updates_ = nullptr;
  QPointer<QAction> check = m.action(C::checkForUpdates);
  m.rebuild();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(m.action(C::checkForUpdates), nullptr);
  EXPECT_TRUE(check) << "an item taken out is kept";
  // Taking the item out leaves the separator after it in place: "About Velmora" is followed by "-"
  // at once, with no second separator and no gap.
  EXPECT_EQ(titles(*firstMenu), (QStringList{"About Velmora", "-", "Settings…", "-", "Hide Velmora", "Quit Velmora"}));
  QStringList menus;
  for (const QAction* action : first->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"Velmora", "File", "Edit", "Format", "View", "Window"}));
}

// A menu of the bar closed with Escape gives the keyboard back to where the
// person was typing, whether the menu was opened with the pointer or reached
// with Alt and Down: the next letter lands in the field, not in a bar left
// waiting for arrow keys.
TEST_F(MenuAtWork, EscapeClosesABarMenuAndTheNextLetterLandsInTheField) {
  host.store_ = &makeStore(libraryOf({QStringLiteral("First")}));
  auto* field = new QLineEdit(central);
  showWindow();
  field->setFocus();
  MainMenu& m = buildMenu();
  // Looked up by title, because the click below needs the action itself to find where "Edit" is
  // drawn in the bar.
  QAction* edit = nullptr;
  for (QAction* title : m.bar()->actions())
    if (title->text() == QStringLiteral("Edit")) edit = title;
  ASSERT_NE(edit, nullptr);
  // Both ways run against the same window and field, so the second pass also shows that the first
  // one left the bar in a usable state.
  for (const bool pointer : {true, false}) {
    const char* way = pointer ? "with the pointer" : "with Alt and Down";
    if (pointer) {
      QTest::mouseClick(m.bar(), Qt::LeftButton, Qt::NoModifier, m.bar()->actionGeometry(edit).center());
    } else {
      // Alt on its own puts the bar in its arrow-key mode; Down opens its
      // first menu.
      QTest::keyClick(field, Qt::Key_Alt);
      ASSERT_TRUE(testing::spinUntil([&] { return m.bar()->hasFocus(); })) << way;
      QTest::keyClick(m.bar(), Qt::Key_Down);
    }
    // The menu may be hidden or deleted when it closes; the guarded pointer lets the wait below
    // accept either.
    QPointer<QMenu> opened;
    ASSERT_TRUE(testing::spinUntil([&] {
      opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return opened != nullptr;
    })) << way;
    QTest::keyClick(opened, Qt::Key_Escape);
    ASSERT_TRUE(testing::spinUntil([&] { return !opened || !opened->isVisible(); })) << way;
    settle();
    // This is the focus the window remembers, which can be checked even while the window is not
    // active. The typed letter below then checks the real keyboard focus.
    EXPECT_EQ(window().focusWidget(), field) << way;
    // The window keeps its activation on a desktop; here it is given back.
    QApplication::setActiveWindow(&window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window())) << way;
    // The first pass leaves an "a" behind; without clearing it the second pass would read "aa".
    field->clear();
    // Sent to whatever has the keyboard, not to the field directly. A menu bar that kept the focus
    // would swallow the letter, and the field would stay empty.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a")) << way;
  }
}

// Follows one step through the store with the shortcuts. The undo label goes from "Edit text" to
// empty, back to "Edit text" with the redo, and to empty again with the last Ctrl+Z.
TEST_F(MenuAtWork, UndoCarriesTheStoresLabelAndCtrlZReachesTheStore) {
  host.store_ = &makeStore(libraryOf({QStringLiteral("First")}));
  showWindow();
  MainMenu& m = buildMenu();
  // Nothing has been changed yet, so the title has no label after it and the item is off.
  EXPECT_EQ(m.action(C::undo)->text(), QStringLiteral("Undo"));
  EXPECT_FALSE(m.action(C::undo)->isEnabled());

  typeInto(firstBlock(QStringLiteral("First")), QStringLiteral("First, edited"));
  settleMenu();
  EXPECT_EQ(m.action(C::undo)->text(), QStringLiteral("Undo Edit text"));
  EXPECT_TRUE(m.action(C::undo)->isEnabled());

  // The empty page is no text field, so Ctrl+Z belongs to the store.
  central->setFocus();
  QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier);
  settleMenu();
  // An empty label means that there is no step left to undo.
  EXPECT_EQ(store->transactions().undoLabel(), QString());
  EXPECT_EQ(m.action(C::redo)->text(), QStringLiteral("Redo Edit text"));
  QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  // Settles without waiting for the menu on purpose: the menu's own follow-up may still be
  // pending, with Undo disabled from the state before the redo.
  settle();
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("Edit text"));
  // At once after the redo, before the menu follows the change on its own:
  // the shortcut finds Undo enabled all the same.
  QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier);
  settle();
  EXPECT_EQ(store->transactions().undoLabel(), QString());
}

// The store has a step of its own that could be undone throughout, so each check shows that the
// focused field is asked instead of the store.
TEST_F(MenuAtWork, ATextFieldKeepsItsOwnUndo) {
  host.store_ = &makeStore(libraryOf({QStringLiteral("First")}));
  // Made before the field takes the focus, to have "Edit text" ready in the store. If the field
  // were ignored, the title would read "Undo Edit text".
  typeInto(firstBlock(QStringLiteral("First")), QStringLiteral("First, edited"));
  auto* field = new QLineEdit(central);
  showWindow();
  field->setFocus();
  settle();
  MainMenu& m = buildMenu();
  // Validates directly, so that the check doesn't depend on when the menu would next follow the
  // focus.
  m.validate();
  EXPECT_EQ(m.action(C::undo)->text(), QStringLiteral("Undo"));
  EXPECT_FALSE(m.action(C::undo)->isEnabled()) << "nothing typed in the field yet";

  QTest::keyClicks(field, QStringLiteral("abc"));
  m.validate();
  EXPECT_EQ(m.action(C::undo)->text(), QStringLiteral("Undo"));
  EXPECT_TRUE(m.action(C::undo)->isEnabled());
  // One undo takes back all three letters, as the line edit joins letters typed in a row into one
  // step.
  m.action(C::undo)->trigger();
  EXPECT_EQ(field->text(), QString());
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("Edit text")) << "the store's step stays";

  // Cut, Copy and Paste go to the field; the editor's own commands don't.
  field->setText(QStringLiteral("word"));
  // Cut and Copy need a selection in the field.
  field->selectAll();
  m.validate();
  EXPECT_TRUE(m.action(C::copy)->isEnabled());
  EXPECT_TRUE(m.action(C::cut)->isEnabled());
  // A plain line edit is no editor command target, so it has nothing to answer these two with.
  EXPECT_FALSE(m.action(C::copyAsMarkdown)->isEnabled());
  EXPECT_FALSE(m.action(C::bold)->isEnabled());
  m.action(C::cut)->trigger();
  EXPECT_EQ(field->text(), QString());
}

// One shortcut with two meanings, decided at the moment the key is pressed by whether the editor
// has a selection. The rest checks how the find items follow the editor.
TEST_F(MenuAtWork, CtrlKLinksASelectionInTheEditorAndSearchesOtherwise) {
  host.store_ = &makeStore(libraryOf({QStringLiteral("First")}));
  // Dereferenced without a check: the fixture's library opens with a thought in focus.
  const ContentRef focused = *store->archive().session.focused;
  auto* editor = new FakeEditor(*store, focused, central);
  editor->setPlainText(QStringLiteral("a link here"));
  showWindow();
  editor->setFocus();
  settle();
  MainMenu& m = buildMenu();
  m.validate();
  EXPECT_EQ(m.action(C::searchOrLink)->text(), QStringLiteral("Search Thoughts and Workspaces"));

  QTextCursor cursor = editor->textCursor();
  // Positions 2 to 6 of "a link here" cover the word "link".
  cursor.setPosition(2);
  cursor.setPosition(6, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  // The title follows when the menu opens or a shortcut is pressed.
  QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(m.action(C::searchOrLink)->text(), QStringLiteral("Add or Edit Link…"));
  EXPECT_EQ(editor->performed, std::vector<EditorCommand>{EditorCommand::editLink});
  // Carrying out Edit Link from the menu also drops the link range left from a context menu, so
  // the command works on the selection.
  EXPECT_EQ(editor->linkRangesCleared, 1);
  EXPECT_EQ(host.searches, 0);

  // Leaves the cursor where it is, without a selection, so the same key now means search.
  cursor.clearSelection();
  editor->setTextCursor(cursor);
  QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(host.searches, 1);
  EXPECT_EQ(host.broughtForward, 1);
  EXPECT_TRUE(store->interface().showSearch);

  // The editor of the content in front answers Find; its matches enable Find Next.
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  m.validate();
  EXPECT_TRUE(m.action(C::findInDocument)->isEnabled());
  // The find bar has not been opened and there are no matches, so there is nothing to step to.
  EXPECT_FALSE(m.action(C::findNext)->isEnabled());
  m.action(C::findInDocument)->trigger();
  // Set after the find bar was opened by the command above; both the open bar and a match are
  // needed before Find Next is enabled.
  editor->matches = 3;
  m.validate();
  ASSERT_TRUE(m.action(C::findNext)->isEnabled());
  m.action(C::findNext)->trigger();
  m.action(C::findPrevious)->trigger();
  m.action(C::findNext)->trigger();
  // Next, previous, next add up to 1 - 1 + 1 = 1. If Find Previous moved forward too, the sum
  // would be 3.
  EXPECT_EQ(editor->moved, 1);

  // Untargeted items go to the editor text view.
  m.action(C::bold)->trigger();
  EXPECT_EQ(editor->performed.back(), EditorCommand::bold);
}

// Gives the text view and the store a step to undo each, then presses Ctrl+Z once and checks which
// of the two was used.
TEST_F(MenuAtWork, CtrlZInAnEditorTextViewIsTheStoresUndoNotTheTextViews) {
  host.store_ = &makeStore(libraryOf({QStringLiteral("First")}));
  auto* editor = new FakeEditor(*store, *store->archive().session.focused, central);
  showWindow();
  editor->setFocus();
  // Goes into the text view only, as the stand-alone editor doesn't pass its text on to the store.
  QTest::keyClicks(editor, QStringLiteral("typed"));
  ASSERT_TRUE(editor->document()->isUndoAvailable());
  typeInto(firstBlock(QStringLiteral("First")), QStringLiteral("First, edited"));
  buildMenu();
  // A text edit by itself claims Ctrl+Z for its own undo, so the menu has to get the key before
  // the view does.
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  settle();
  EXPECT_EQ(store->transactions().undoLabel(), QString());
  EXPECT_EQ(store->transactions().redoLabel(), QStringLiteral("Edit text"));
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("typed")) << "the text view's own undo stays unused";
}

// Walks one menu through a focused thought, a trashed one, a block, and a workspace before and
// after saving. The window is never shown, as the actions are triggered directly and not by keys.
TEST_F(MenuAtWork, RenameIsOffForATrashedThoughtAndOnTheCanvas) {
  host.store_ = &makeStore(libraryOf({QStringLiteral("First"), QStringLiteral("Second")}));
  MainMenu& m = buildMenu();
  EXPECT_TRUE(m.action(C::renameThought)->isEnabled());
  EXPECT_EQ(m.action(C::trashCurrentItem)->text(), QStringLiteral("Move Thought to Trash…"));
  m.action(C::trashCurrentItem)->trigger();
  // The host only records the request, so the first thought is still in the library for the steps
  // below.
  EXPECT_EQ(host.trashedWriting, std::vector<ContentRef>{ContentRef::thought(thoughtTitled(QStringLiteral("First")))});

  Archive archive = store->archive();
  Thought second = *archive.collection.thoughts.find(thoughtTitled(QStringLiteral("Second")));
  // A set date is what marks a thought as trashed; it stays in the collection and can still be
  // focused.
  second.trashed = clock.now();
  archive.collection.thoughts.set(second.id, second);
  archive.session.focused = ContentRef::thought(second.id);
  store->setArchive(archive);
  settleMenu();
  EXPECT_FALSE(m.action(C::renameThought)->isEnabled());
  EXPECT_FALSE(m.action(C::trashCurrentItem)->isEnabled());

  // A block of the first thought, on an unsaved workspace's canvas.
  archive = store->archive();
  // Read from the archive copied just before, which has the same blocks as the store.
  const QString block = archive.collection.thoughts.find(thoughtTitled(QStringLiteral("First")))->blocks.front();
  archive.session.focused = ContentRef::block(block);
  settle();
  store->setArchive(archive);
  settleMenu();
  EXPECT_EQ(m.action(C::trashCurrentItem)->text(), QStringLiteral("Move Block to Trash…"));
  // Starts out unsaved, which the title "Save Workspace" and the disabled trash item below rely
  // on.
  Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Plans"), std::nullopt, {}, clock);
  archive.collection.workspaces.set(workspace.id, workspace);
  archive.session.workspaceID = workspace.id;
  // The block stays focused, but on the canvas the workspace takes its place in the titles.
  archive.session.onCanvas = true;
  store->setArchive(archive);
  settleMenu();
  EXPECT_FALSE(m.action(C::renameThought)->isEnabled());
  EXPECT_EQ(m.action(C::saveWorkspace)->text(), QStringLiteral("Save Workspace"));
  EXPECT_EQ(m.action(C::trashCurrentItem)->text(), QStringLiteral("Move Workspace to Trash…"));
  EXPECT_FALSE(m.action(C::trashCurrentItem)->isEnabled());
  m.action(C::saveWorkspace)->trigger();
  settleMenu();
  // The command has marked the workspace as saved in the store itself, and this one flag changes
  // both the save title and whether the workspace can be trashed.
  EXPECT_TRUE(store->archive().collection.workspaces.find(QStringLiteral("W"))->saved);
  EXPECT_EQ(m.action(C::saveWorkspace)->text(), QStringLiteral("Save"));
  ASSERT_TRUE(m.action(C::trashCurrentItem)->isEnabled());
  m.action(C::trashCurrentItem)->trigger();
  EXPECT_EQ(host.trashedWorkspaces, std::vector<QString>{QStringLiteral("W")});
}

TEST_F(MenuAtWork, SettingsAndTheNotionCommandOpenTheSettings) {
  host.store_ = &makeStore(libraryOf({QStringLiteral("First")}));
  showWindow();
  MainMenu& m = buildMenu();
  central->setFocus();
  QTest::keyClick(&window(), Qt::Key_Comma, Qt::ControlModifier);
  ASSERT_EQ(host.settings.size(), 1u);
  // Plain Settings names no page, unlike the Notion command below, which asks for the library
  // page.
  EXPECT_EQ(host.settings[0], std::nullopt);
  m.action(C::importNotion)->trigger();
  ASSERT_EQ(host.settings.size(), 2u);
  EXPECT_EQ(host.settings[1], SettingsPage::library);
  // The page alone isn't enough: this flag in the store asks for the import to be shown on it.
  EXPECT_TRUE(store->interface().showNotionImport);
  // Two commands, two calls: the window has to come forward for each.
  EXPECT_EQ(host.broughtForward, 2);
}

// The real program over an empty library in a folder of its own, its
// preferences there too.
class MenuInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    // The name and the path below must be set before the program makes its first settings object,
    // since a new path doesn't affect objects that already exist. Otherwise the test would read
    // and write the person's own preferences.
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraMenuTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  }

  // Removed together with its contents when the fixture is destroyed, which is after the program
  // in the test body has ended.
  QTemporaryDir home;
  testing::ManualTime time;
};

// The real program: the menu bar is the window's, and Ctrl+, shows the
// settings screen.
TEST_F(MenuInTheProgram, CtrlCommaShowsTheSettingsScreen) {
  ShellApplication shell(time.environment(), home.filePath(QStringLiteral("library")));
  shell.start();
  ASSERT_NE(shell.menu(), nullptr);
  // start() returns before the library is open, so the menu can be seen in its early state without
  // any waiting.
  EXPECT_FALSE(shell.menu()->action(C::settings)->isEnabled()) << "before the library opens";
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  QMenuBar* bar = shell.window()->menuBar();
  ASSERT_EQ(bar, shell.menu()->bar());
  QStringList titles;
  for (QAction* action : bar->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"Velmora", "File", "Edit", "Format", "View", "Window"}));
  // Items for updates appear only with an updater, and this program has none.
  EXPECT_EQ(shell.menu()->action(C::checkForUpdates), nullptr) << "a build without a feed";

  shell.window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window()));
  // The bar made once the library opened carries the shortcuts once it shows.
  ASSERT_TRUE(testing::spinUntil([&] { return bar->isVisible(); }));
  // Lets the events from showing the bar run, so its shortcuts are in place before the key is
  // sent.
  QCoreApplication::processEvents();
  QTest::keyClick(shell.window(), Qt::Key_Comma, Qt::ControlModifier);
  ASSERT_TRUE(testing::spinUntil([&] { return shell.rootView()->settingsView() != nullptr; }));
  EXPECT_EQ(shell.rootView()->currentPage(), RootPage::settings);
  shell.store()->updateInterface([](InterfaceState& ui) { ui.showSettings = false; });
  // Checked without waiting: clearing the flag has to take the settings screen away within the
  // call.
  EXPECT_EQ(shell.rootView()->settingsView(), nullptr);
}

// The real editor: typing is the store's "Edit text" step, which the Edit
// menu names, and Ctrl+Z in the editor's text view undoes it in the store.
TEST_F(MenuInTheProgram, CtrlZInTheEditorReachesTheStoresUndo) {
  ShellApplication shell(time.environment(), home.filePath(QStringLiteral("library")));
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  ASSERT_TRUE(testing::spinUntil(
      [&] { return shell.rootView()->focusedThought() && shell.rootView()->focusedThought()->editor(); }));
  // Safe to reach through only after the wait above, which tests for the focused thought before
  // asking it for its editor.
  BlockTextView* view = shell.rootView()->focusedThought()->editor()->textView();
  shell.window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window()));
  ASSERT_TRUE(testing::spinUntil([&] { return shell.window()->menuBar()->isVisible(); }));
  view->setFocus();
  QTest::keyClicks(view, QStringLiteral("Hello"));
  ASSERT_TRUE(
      testing::spinUntil([&] { return shell.store()->transactions().undoLabel() == QStringLiteral("Edit text"); }));
  // The menu follows the store with a delay, so it is brought up to date by hand before its title
  // is read.
  shell.menu()->validate();
  EXPECT_EQ(shell.menu()->action(C::undo)->text(), QStringLiteral("Undo Edit text"));
  EXPECT_TRUE(shell.menu()->action(C::undo)->isEnabled());

  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(
      testing::spinUntil([&] { return shell.store()->transactions().redoLabel() == QStringLiteral("Edit text"); }));
  EXPECT_EQ(shell.store()->transactions().undoLabel(), QString());
  // The store is already back at the old text; the view follows it a little later, so this is
  // waited for.
  EXPECT_TRUE(testing::spinUntil([&] { return !view->toPlainText().contains(QStringLiteral("Hello")); }));
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(
      testing::spinUntil([&] { return shell.store()->transactions().undoLabel() == QStringLiteral("Edit text"); }));

  // The editor's text view answers Copy, Select All and the formatting
  // commands.
  ASSERT_TRUE(testing::spinUntil([&] { return view->toPlainText().contains(QStringLiteral("Hello")); }));
  // The wait before this matters: until the redone text is back in the view, Select All would find
  // nothing to select.
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(view->textCursor().hasSelection());
  shell.menu()->validate();
  EXPECT_TRUE(shell.menu()->action(C::copy)->isEnabled());
  EXPECT_TRUE(shell.menu()->action(C::bold)->isEnabled());
}

// The tasks screen's "New task" in the toolbar opens its composer; on
// Completed it first shows All, where the new task will be listed.
TEST_F(MenuInTheProgram, NewTaskOnTheTasksScreenOpensTheComposer) {
  ShellApplication shell(time.environment(), home.filePath(QStringLiteral("library")));
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr && shell.menu() != nullptr; }));
  shell.menu()->validate();
  shell.menu()->action(C::showTasks)->trigger();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store()->interface().browsingTasks; }));
  // The button exists from the start but only shows on the tasks screen, hence the wait for it to
  // be visible.
  ControlButton* newTask = shell.rootView()->toolbar()->newTaskButton();
  ASSERT_TRUE(testing::spinUntil([&] { return newTask->isVisible(); }));
  // The store hands out its task session by its base type. The pointer form of the cast gives null
  // for another kind of session, which the next line reports.
  auto* list = dynamic_cast<TaskListSession*>(&shell.store()->taskSession());
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->composing());
  list->setPage(TaskListPage::completed);
  // Read before the click, as the check at the end is only that the value has changed.
  const std::uint64_t token = list->captureToken();
  newTask->click();
  EXPECT_TRUE(list->composing());
  EXPECT_EQ(list->state().page, TaskListPage::all);
  EXPECT_NE(list->captureToken(), token);
}

// The library's opening finishes while "About Velmora", chosen from the
// Velmora menu with the keyboard, is open: the key handler that chose it has
// long returned, the menu and its items are the same objects, and once About
// closes Ctrl+N and Ctrl+Q work.
TEST_F(MenuInTheProgram, TheLibraryOpensWhileAboutIsOpen) {
  ShellApplication shell(time.environment(), home.filePath(QStringLiteral("library")));
  // The opening comes from the event loop: until it runs, the window shows
  // "Opening your library…".
  shell.start();
  // Shows that the opening has not run yet; if start() opened the library at once, the rest of the
  // test would prove nothing.
  ASSERT_EQ(shell.store(), nullptr);
  // Guarded pointers, so that a menu or action destroyed by the opening shows up as null below and
  // isn't touched after its deletion.
  QPointer<QMenu> application = shell.menu()->menu(QStringLiteral("Velmora"));
  QPointer<QAction> about = shell.menu()->action(C::about);
  ASSERT_TRUE(application && about);
  // Returns at once, unlike exec(), so the test stays in control and can send the key itself.
  application->popup(QPoint(10, 10));
  application->setActiveAction(about);

  // A panel running a loop of its own would let the opening finish inside
  // the menu's key handler; this closes it then, so the test ends to say so.
  bool closedInsideTheKeyHandler = false;
  // Set only by the watchdog, and only if the library is open and the panel is up while the key is
  // still being handled.
  QObject watch;
  QTimer watchdog;
  watchdog.setInterval(20);
  // Does nothing until the store exists, so a panel with its own loop is left open long enough for
  // the opening to finish inside it, which is the case to be caught.
  QObject::connect(&watchdog, &QTimer::timeout, &watch, [&] {
    if (!shell.store()) return;
    if (auto* panel = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      closedInsideTheKeyHandler = true;
      panel->done(0);
    }
  });
  // A timer only fires from a running event loop, and the test runs none itself between this start
  // and the stop below, so a timeout can only come from a loop inside the key handler.
  watchdog.start();
  QTest::keyClick(application.data(), Qt::Key_Return);
  watchdog.stop();
  ASSERT_FALSE(closedInsideTheKeyHandler) << "About ran a loop of its own inside the menu's key handler";
  // Guarded, because the panel deletes itself when it is closed, and the end of the test waits for
  // that.
  QPointer<QMessageBox> panel = shell.menu()->aboutPanel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("About Velmora"));
  // The version the program was built as, the project's own.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Velmora \d+\.\d+\.\d+$)")).match(panel->text()).hasMatch())
      << panel->text().toStdString();
  // The pattern above checks the form, three numbers as in "Velmora 1.2.3"; this checks that the
  // number is the program's own.
  EXPECT_EQ(panel->text(), QStringLiteral("Velmora ") + programVersion());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);

  // Opening a real library takes longer than the other waits, so this one gets up to a minute.
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }, 60000)) << "the library never opened";
  // Runs what the opening has left in the event queue, so a late deletion would have happened
  // before the checks below.
  testing::deliverQueued();
  ASSERT_TRUE(application) << "the opening destroyed the open menu";
  ASSERT_TRUE(about) << "the opening destroyed the item that ran";
  EXPECT_EQ(shell.menu()->menu(QStringLiteral("Velmora")), application.data());
  EXPECT_EQ(shell.menu()->action(C::about), about.data());
  EXPECT_TRUE(panel && panel->isVisible()) << "About stays open over the opened library";

  // Return answers its one button, and the window is the person's again.
  QTest::keyClick(panel.data(), Qt::Key_Return);
  // Waits for the panel to be deleted, not just hidden, since until then it could still hold back
  // keys meant for the window.
  ASSERT_TRUE(testing::spinUntil([&] { return panel.isNull(); }));
  shell.window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window()));
  ASSERT_TRUE(testing::spinUntil([&] { return shell.window()->menuBar()->isVisible(); }));
  QCoreApplication::processEvents();
  // Counted beforehand, because the newly opened library may already have thoughts; the check is
  // for exactly one more.
  const auto thoughts = shell.store()->archive().collection.thoughts.size();
  QTest::keyClick(shell.window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(testing::spinUntil([&] { return shell.store()->archive().collection.thoughts.size() == thoughts + 1; }))
      << "Ctrl+N made no thought";
  // Ends the program through the menu's own Quit item. The wait is long because ending is not
  // finished when the key returns.
  QTest::keyClick(shell.window(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(testing::spinUntil([&] { return shell.ended(); }, 60000)) << "Ctrl+Q did not end the program";
}

} // namespace
} // namespace velmora
