// Every screen and pop-up the journeys reach, opened in the real program
// (its shell, in this process, offscreen) on a generated library and on a new
// one, at the window's default size and at the smallest it allows: no text
// is cut without an ellipsis and no pop-up leaves the window (LayoutCheck).
// Screens are opened as a person opens them: the menu's commands, the
// sidebar's and the toolbars' buttons, keys typed into the writing, a row's
// menu. A failure names the size, the screen or pop-up, the widget and the
// text.
//
// VELMORA_LAYOUT_SHOTS names a folder to keep a picture of each screen in.
#include "LayoutCheck.h"
#include "tests/support/HeldLeaveQuestion.h"

#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/activity/HistoryBrowser.h"
#include "Velmora/activity/HistoryButton.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PaletteInput.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/library/ThoughtStructure.h"
#include "Velmora/library/views/SearchLayer.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/MainMenu.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/WorkspaceOpening.h"
#include "Velmora/tasks/views/TaskRowButtons.h"
#include "Velmora/tasks/views/TaskTable.h"
#include "Velmora/tasks/views/TaskTableCell.h"
#include "Velmora/tasks/views/TasksScreen.h"
#include "Velmora/tasks/views/compose/TaskCaptureField.h"
#include "Velmora/tasks/views/compose/TaskComposer.h"
#include "Velmora/tasks/views/compose/TaskMovePicker.h"
#include "Velmora/trash/TrashListModel.h"
#include "Velmora/trash/views/TrashPage.h"
#include "Velmora/trash/views/TrashRowDelegate.h"

#include "bench/support/LibraryGenerator.h"
#include "core/model/Availability.h"
#include "core/storage/LibraryDisk.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

class ScreensLayout : public ::testing::Test {
protected:
  void SetUp() override {
    widgetApplication();
    ASSERT_TRUE(home.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraScreensLayoutTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  }
  void TearDown() override {
    shell.reset();
    if (!faults.isEmpty()) ADD_FAILURE() << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
  }

  QString folder() const { return home.filePath(QStringLiteral("library")); }

  // A generated library, its first thought focused.
  void writeGeneratedLibrary() {
    LibraryShape shape;
    shape.thoughts = 80;
    shape.blocks = 1200;
    shape.workspaces = 4;
    shape.cardsPerWorkspace = 8;
    shape.firstThoughtBlocks = 60;
    Archive archive;
    archive.collection = generateLibrary(shape);
    archive.session.focused = ContentRef::thought(generatedThoughtID(0));
    QDir().mkpath(folder());
    LibraryDisk disk;
    ASSERT_TRUE(disk.write(archive, folder() + QStringLiteral("/collection.sqlite")).has_value());
  }

  void startShell() {
    shell = std::make_unique<ShellApplication>(ShellEnvironment{clock, delays, {}, {}, false, false, [] {}}, folder());
    shell->start();
    ASSERT_TRUE(spinUntil([&] { return shell->store() && shell->rootView() && shell->window()->isVisible(); }, 60000));
    window().activateWindow();
    settle();
  }

  MainWindow& window() const { return *shell->window(); }
  AppStore& store() const { return *shell->store(); }
  RootView& root() const { return *shell->rootView(); }
  const Collection& library() const { return store().archive().collection; }

  void trigger(MenuCommand command) {
    QAction* action = shell->menu()->action(command);
    ASSERT_NE(action, nullptr);
    action->trigger();
    settle();
  }
  // A click on `widget`; false, with `what` named missing, when it does not
  // show.
  bool click(QWidget* widget, const QString& what) {
    if (!widget || !widget->isVisible()) {
      missing(what);
      return false;
    }
    QTest::mouseClick(widget, Qt::LeftButton);
    settle();
    return true;
  }
  template <typename T = QWidget>
  T* named(const QString& name) const {
    for (T* widget : window().findChildren<T*>(name))
      if (widget->isVisible()) return widget;
    return nullptr;
  }
  // A visible button that reads or is announced as `name`.
  QAbstractButton* buttonCalled(const QString& name) const {
    for (QAbstractButton* button : window().findChildren<QAbstractButton*>())
      if (button->isVisible() && (button->text() == name || button->accessibleName() == name)) return button;
    return nullptr;
  }
  void open(const ContentRef& ref) {
    OpeningContext context{*shell->navigation(), question.check([this] { return shell->store(); })};
    velmora::open(store(), context, ref, OpenRequest{});
    settle();
  }
  void openWorkspaceNamed(const QString& id) {
    OpeningContext context{*shell->navigation(), question.check([this] { return shell->store(); })};
    openWorkspace(store(), context, id);
    settle();
  }

  // What is queued runs, five rounds over, each also handling what other
  // threads sent back meanwhile; it never waits for them (waitFor does).
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      deliverQueued();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
  bool waitFor(const std::function<bool()>& done) { return spinUntil(done, 60000); }
  bool popupShown() { return !popupsShown(window()).isEmpty(); }
  QWidget* visibleOfClass(const char* className) const {
    for (QWidget* widget : window().findChildren<QWidget*>())
      if (widget->isVisible() && qstrcmp(widget->metaObject()->className(), className) == 0) return widget;
    return nullptr;
  }
  // Escape until no pop-up shows.
  void closePopups() {
    for (int i = 0; i < 4 && popupShown(); ++i) {
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus ? focus : &window(), Qt::Key_Escape);
      settle();
    }
    for (QWidget* left : popupsShown(window())) left->hide();
    settle();
  }

  // The faults of what the window shows now, named after `screen`.
  void check(const QString& screen) {
    settle();
    const QString at = QStringLiteral("%1×%2").arg(window().width()).arg(window().height());
    for (const QString& fault : layoutFaults(window())) faults << QStringLiteral("%1, %2: %3").arg(at, screen, fault);
    const QString shots = qEnvironmentVariable("VELMORA_LAYOUT_SHOTS");
    if (!shots.isEmpty()) {
      QDir().mkpath(shots);
      QString name = QStringLiteral("%1 %2").arg(at, screen);
      name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9×]+")), QStringLiteral("-"));
      QPixmap picture = window().grab();
      // Pop-up windows of their own, drawn where they stand.
      {
        QPainter painter(&picture);
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top != &window() && top->isVisible() && top->windowType() == Qt::Popup)
            painter.drawPixmap(top->geometry().topLeft() - window().geometry().topLeft(), top->grab());
      }
      picture.save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }
  }
  // Nothing shown is named as missing: a screen or pop-up that did not open
  // is a fault too.
  void missing(const QString& what) {
    faults << QStringLiteral("%1×%2, %3 did not show").arg(window().width()).arg(window().height()).arg(what);
  }

  // Each size the window takes: its default and the smallest it allows.
  std::vector<QSize> sizes() const { return {QSize(1120, 800), window().minimumSize()}; }
  void resizeTo(QSize size) {
    window().resize(size);
    settle();
    ASSERT_EQ(window().size(), size);
  }

  // The writing's text view, the caret at the end of its last line.
  BlockTextView* writingAtEnd() {
    store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    settle();
    FocusedThought* page = root().focusedThought();
    if (!page || !page->isVisible()) return nullptr;
    BlockTextView* view = page->editor()->textView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    settle();
    return view;
  }
  // Whether a pop-up named `name` (any when empty) shows.
  bool popupShown(const QString& name) {
    for (QWidget* shown : popupsShown(window()))
      if (name.isEmpty() || shown->objectName() == name) return true;
    return false;
  }
  // Keys typed into the writing on a new line; the pop-up they open (the one
  // of that object name, when given) checked.
  void typedPopup(const QString& name, const QString& keys, const std::vector<Qt::Key>& then = {},
                  const QString& objectName = {}) {
    BlockTextView* view = writingAtEnd();
    if (!view) return missing(QStringLiteral("the writing for ") + name);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, keys);
    settle();
    for (Qt::Key key : then) {
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus ? focus : view, key);
      settle();
    }
    if (!waitFor([&] { return popupShown(objectName); })) return missing(name);
    check(name);
    closePopups();
  }

  // ---- the screens and pop-ups ----

  void writing() {
    open(ContentRef::thought(generatedThoughtID(0)));
    check(QStringLiteral("the thought"));
    // Typed into a thought of its own, on lines of plain writing.
    trigger(MenuCommand::newThought);
    if (BlockTextView* view = writingAtEnd()) QTest::keyClicks(view, QStringLiteral("Harbour notes"));
    typedPopup(QStringLiteral("the slash picker"), QStringLiteral("/"));
    typedPopup(QStringLiteral("the @ picker"), QStringLiteral("a @"));
    typedPopup(QStringLiteral("the date panel"), QStringLiteral("a @"), {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    typedPopup(QStringLiteral("the equation editor"), QStringLiteral("/equation"), {Qt::Key_Return},
               QStringLiteral("writing-element-editor"));
    // A code block by three backticks; its language picker from its header.
    if (BlockTextView* view = writingAtEnd()) {
      QTest::keyClick(view, Qt::Key_Return);
      QTest::keyClicks(view, QStringLiteral("```"));
      settle();
      QWidget* language = nullptr;
      waitFor([&] { return (language = visibleOfClass("velmora::CodeLanguageButton")) != nullptr; });
      if (click(language, QStringLiteral("a code block's language button"))) {
        if (waitFor([&] { return popupShown(QStringLiteral("code-language-picker")); }))
          check(QStringLiteral("the code language picker"));
        else
          missing(QStringLiteral("the code language picker"));
        closePopups();
      }
      // Out of the code block for what follows.
      QTest::keyClick(writingAtEnd(), Qt::Key_Return, Qt::ControlModifier);
      settle();
    }
    // A task low in the writing, the move picker from it by its key.
    if (BlockTextView* view = writingAtEnd()) {
      for (int i = 0; i < 14; ++i) QTest::keyClick(view, Qt::Key_Return);
      QTest::keyClicks(view, QStringLiteral("[] Buy bulbs"));
      settle();
      QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
      auto* picker = window().findChild<TaskMovePicker*>();
      if (waitFor([&] { return (picker = window().findChild<TaskMovePicker*>()) && !picker->shownKey().isEmpty(); }))
        check(QStringLiteral("the move picker from a task low in the writing"));
      else
        missing(QStringLiteral("the move picker from the writing"));
      closePopups();
    }
    // A word selected, then Ctrl+K's command: a link for the selection.
    if (BlockTextView* view = writingAtEnd()) {
      QTest::keyClick(view, Qt::Key_Return);
      QTest::keyClicks(view, QStringLiteral("harbour"));
      QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
      trigger(MenuCommand::searchOrLink);
      if (waitFor([&] { return popupShown(); }))
        check(QStringLiteral("the link pop-up"));
      else
        missing(QStringLiteral("the link pop-up"));
      closePopups();
    }
  }

  void outlineAndReferences() {
    ThoughtStructureCache structure;
    std::optional<ContentRef> headings;
    std::optional<ContentRef> referenced;
    for (const auto& [id, thought] : library().thoughts) {
      const ContentRef ref = ContentRef::thought(id);
      if (!isAvailable(library(), ref)) continue;
      if (!headings && !structure.outline(library(), ref).empty()) headings = ref;
      if (!referenced && structure.references(library(), ref).size() > 1) referenced = ref;
      if (headings && referenced) break;
    }
    if (headings) {
      open(*headings);
      trigger(MenuCommand::showOutline);
      check(QStringLiteral("the outline"));
      trigger(MenuCommand::showOutline);
    } else {
      missing(QStringLiteral("a thought with headings"));
    }
    if (!referenced) return missing(QStringLiteral("a thought with references"));
    open(*referenced);
    if (!click(named(QStringLiteral("thought-references-button")), QStringLiteral("\"Referenced by\""))) return;
    if (!waitFor([&] { return popupShown(); })) return missing(QStringLiteral("the \"Referenced by\" pop-up"));
    check(QStringLiteral("the \"Referenced by\" pop-up"));
    closePopups();
  }

  void blockOnItsOwn() {
    // A block of the thought with the longest title: its source link.
    QString longest;
    QString block;
    for (const auto& [id, thought] : library().thoughts) {
      const ContentRef ref = ContentRef::thought(id);
      if (!isAvailable(library(), ref) || thought.blocks.empty()) continue;
      if (thought.title.size() > longest.size()) {
        longest = thought.title;
        block = thought.blocks.front();
      }
    }
    if (block.isEmpty()) return missing(QStringLiteral("a block on its own"));
    open(ContentRef::block(block));
    check(QStringLiteral("a block on its own"));
  }

  void libraryPage() {
    trigger(MenuCommand::showLibrary);
    check(QStringLiteral("the Library page"));
    if (!click(named(QStringLiteral("page-tab-Workspaces")), QStringLiteral("the Library page's Workspaces"))) return;
    check(QStringLiteral("the Library page's workspaces"));
    click(named(QStringLiteral("page-tab-Thoughts")), QStringLiteral("the Library page's Thoughts"));
  }

  void trash() {
    if (!click(buttonCalled(QStringLiteral("Trash")), QStringLiteral("the sidebar's Trash"))) return;
    if (root().currentPage() != RootPage::trash) return missing(QStringLiteral("the Trash"));
    check(QStringLiteral("the Trash"));
    // The first row's "More actions" menu, opened by a click on its "…".
    bool trashed = !library().trashBlocks.empty();
    for (const auto& [id, thought] : library().thoughts) trashed = trashed || thought.trashed.has_value();
    if (!trashed) return;
    TrashPage* page = root().trashPage();
    if (!page || !waitFor([&] { return page->model()->rowCount() > 0; }))
      return missing(QStringLiteral("the Trash's rows"));
    const QModelIndex first = page->model()->index(0);
    const QRect more = page->rowDelegate()->parts(page->list()->visualRect(first), first).more;
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier, more.center());
    settle();
    if (qobject_cast<QMenu*>(QApplication::activePopupWidget()))
      check(QStringLiteral("the Trash row's menu"));
    else
      missing(QStringLiteral("the Trash row's menu"));
    closePopups();
  }

  void tasks() {
    trigger(MenuCommand::showTasks);
    check(QStringLiteral("the tasks screen"));
    auto* screen = named<TasksScreen>(QStringLiteral("tasks-screen"));
    if (!screen) return missing(QStringLiteral("the tasks screen"));
    // A quick task composed, as Ctrl+Shift+N and typing make one.
    QTest::keyClick(screen, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    auto* composer = named<TaskComposer>(QString());
    if (waitFor([&] { return (composer = screen->findChild<TaskComposer*>()) && composer->isVisible(); })) {
      check(QStringLiteral("the task composer"));
      QTest::keyClicks(composer->field(), QStringLiteral("Mend the harbour rope"));
      QTest::keyClick(composer->field(), Qt::Key_Return);
      settle();
      QTest::keyClick(composer->field(), Qt::Key_Escape);
      settle();
    } else {
      missing(QStringLiteral("the task composer"));
    }
    if (!click(named(QStringLiteral("page-tab-All")), QStringLiteral("the tasks screen's All"))) return;
    if (!screen || !waitFor([&] { return screen->table() && screen->table()->rowCount() > 3; }))
      return missing(QStringLiteral("the tasks screen's rows"));
    check(QStringLiteral("the tasks screen's All"));
    // The lowest row in view that offers it: the planner from its plan
    // button, the move picker and the quick task editor from its menu.
    const auto lowest = [&](const std::function<bool(TaskTableCell&)>& offers) -> TaskTableCell* {
      TaskTableCell* found = nullptr;
      for (TaskTableCell* cell : screen->table()->viewport()->findChildren<TaskTableCell*>())
        if (cell->isVisible() && cell->item() && !cell->item()->isContext &&
            cell->geometry().bottom() < screen->table()->viewport()->height() && offers(*cell) &&
            (!found || cell->geometry().top() > found->geometry().top()))
          found = cell;
      return found;
    };
    const auto menuItem = [](TaskTableCell& cell, const QString& item) -> QAction* {
      QMenu* menu = cell.makeMenu(&cell);
      for (QAction* action : menu->actions())
        if (action->text() == item) return action;
      delete menu;
      return nullptr;
    };
    if (TaskTableCell* cell = lowest([](TaskTableCell& row) { return row.calendar()->isVisible(); })) {
      if (click(cell->calendar(), QStringLiteral("a row's plan button"))) {
        if (waitFor([&] { return popupShown(); }))
          check(QStringLiteral("the planner of a low row"));
        else
          missing(QStringLiteral("the planner"));
        closePopups();
      }
    } else {
      missing(QStringLiteral("a row to plan"));
    }
    const std::pair<QString, QString> items[] = {
        {QStringLiteral("Move to thought…"), QStringLiteral("the move picker from a low row")},
        {QStringLiteral("Edit quick task…"), QStringLiteral("the quick task editor")}};
    for (const auto& [item, name] : items) {
      // The quick task composed above comes with a later page of rows, and
      // may come above the rows in view, which stay where they are.
      TaskTableCell* cell = nullptr;
      waitFor([&] {
        cell = lowest([&](TaskTableCell& row) {
          QAction* action = menuItem(row, item);
          if (action) delete action->parent();
          return action != nullptr;
        });
        if (!cell)
          for (const TaskRecord& record : screen->table()->items())
            if (!record.sourceID) screen->table()->scrollToRow(record.id());
        return cell != nullptr;
      });
      if (!cell) {
        missing(QStringLiteral("a row offering ") + item);
        continue;
      }
      QAction* action = menuItem(*cell, item);
      action->trigger();
      delete action->parent();
      settle();
      if (!waitFor([&] { return popupShown(); })) {
        missing(name);
        continue;
      }
      if (auto* picker = window().findChild<TaskMovePicker*>())
        if (!waitFor([&] { return !picker->shownKey().isEmpty(); }))
          missing(QStringLiteral("the move picker's results"));
      check(name);
      closePopups();
    }
  }

  void history() {
    trigger(MenuCommand::showHistory);
    check(QStringLiteral("the history screen"));
    HistoryBrowser* browser = root().historyBrowser();
    if (!browser) return missing(QStringLiteral("the history screen"));
    if (!click(browser->jumpButton(), QStringLiteral("\"Jump to date\""))) return;
    if (waitFor([&] { return popupShown(); }))
      check(QStringLiteral("\"Jump to date\""));
    else
      missing(QStringLiteral("\"Jump to date\""));
    closePopups();
  }

  void settings() {
    for (SettingsPage page :
         {SettingsPage::general, SettingsPage::account, SettingsPage::intelligence, SettingsPage::library}) {
      shell->openSettings(page);
      settle();
      check(QStringLiteral("the settings: ") + QString::fromUtf8(rawString(page).data()));
    }
    trigger(MenuCommand::back);
  }

  void palette() {
    trigger(MenuCommand::searchOrLink);
    auto* search = root().findChild<SearchPalette*>();
    if (!search || !search->isVisible()) return missing(QStringLiteral("the search palette"));
    waitFor([&] { return !search->searchingShown(); });
    check(QStringLiteral("the search palette"));
    QTest::keyClicks(search->field(), QStringLiteral("harbor"));
    waitFor([&] { return !search->searchingShown(); });
    check(QStringLiteral("the search palette, a word typed"));
    for (int tab : {1, 2}) {
      click(search->scopeTab(tab), QStringLiteral("the palette's tab %1").arg(tab));
      waitFor([&] { return !search->searchingShown(); });
      check(QStringLiteral("the search palette's tab %1").arg(tab));
    }
    QTest::keyClick(search->field(), Qt::Key_Escape);
    if (!waitFor([&] { return !root().searchLayer()->isVisible(); })) missing(QStringLiteral("the palette closing"));
    settle();
  }

  void canvas() {
    QString id;
    for (const auto& [key, workspace] : library().workspaces)
      if (workspace.saved && !workspace.cards.empty() && !workspace.trashed) {
        id = key;
        break;
      }
    if (id.isEmpty()) return missing(QStringLiteral("a workspace"));
    openWorkspaceNamed(id);
    WorkspaceCanvas* canvas = root().workspaceCanvas();
    if (!canvas || !waitFor([&] { return canvas->isVisible() && canvas->readingsPrepared(); }))
      return missing(QStringLiteral("the workspace's canvas"));
    check(QStringLiteral("a workspace's canvas"));
    click(named(QStringLiteral("window-workspace-add")), QStringLiteral("\"Add to workspace\" in the toolbar"));
    if (waitFor([&] { return popupShown(); }))
      check(QStringLiteral("\"Add to workspace\""));
    else
      missing(QStringLiteral("\"Add to workspace\""));
    closePopups();
    // The card with the most connections selected: its connections listed.
    const Workspace* workspace = library().workspaces.find(id);
    ContentRef chosen = workspace->cards.front().ref;
    std::size_t most = 0;
    for (const Card& card : workspace->cards) {
      // Only a card in view shows its actions.
      if (!QRectF(canvas->rect()).adjusted(40, 40, -40, -40).contains(canvas->cardViewRect(card.ref))) continue;
      std::size_t count = 0;
      for (const auto& [key, connection] : library().connections) count += connection.other(card.ref).has_value();
      if (count > most) {
        most = count;
        chosen = card.ref;
      }
    }
    if (most == 0) missing(QStringLiteral("a card with connections"));
    store().updateInterface([&](InterfaceState& ui) { ui.selectedCard = chosen; });
    settle();
    QAbstractButton* connections = nullptr;
    for (QAbstractButton* button : canvas->findChildren<QAbstractButton*>())
      if (button->isVisible() && button->accessibleName() == u"Manage connections") connections = button;
    if (!connections) return missing(QStringLiteral("the card's connections button"));
    click(connections, QStringLiteral("the card's connections button"));
    if (waitFor([&] { return popupShown(); }))
      check(QStringLiteral("the connections pop-up"));
    else
      missing(QStringLiteral("the connections pop-up"));
    closePopups();
  }

  // A click at the middle of `widget`, through its window as the pointer
  // lands: on whatever is drawn there.
  void clickThroughTheWindow(QWidget& widget) {
    const QPoint middle = widget.mapTo(&window(), widget.rect().center());
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, Qt::NoModifier, middle);
    settle();
  }

  QTemporaryDir home;
  SystemClock clock;
  QtDelayedCalls delays;
  std::unique_ptr<ShellApplication> shell;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  QStringList faults;
};

TEST_F(ScreensLayout, AGeneratedLibrary) {
  writeGeneratedLibrary();
  startShell();
  for (const QSize size : sizes()) {
    resizeTo(size);
    writing();
    outlineAndReferences();
    blockOnItsOwn();
    libraryPage();
    trash();
    tasks();
    history();
    settings();
    palette();
    canvas();
  }
}

// An empty workspace's "Add to workspace…" stands in the middle of the
// canvas, with room for its picker neither above nor below at the window's
// sizes: the picker shortens to the room there is, and a second click at
// the button's middle lands on the button and closes it.
TEST_F(ScreensLayout, AnEmptyWorkspacesAddButtonOpensAndClosesItsPicker) {
  Archive archive;
  archive.collection.workspaces.set(
      QStringLiteral("empty"),
      Workspace::make(QStringLiteral("empty"), QStringLiteral("Empty"), std::nullopt, {}, clock));
  QDir().mkpath(folder());
  {
    // The disk lets the library go as it goes.
    LibraryDisk disk;
    ASSERT_TRUE(disk.write(archive, folder() + QStringLiteral("/collection.sqlite")).has_value());
  }
  startShell();
  ASSERT_FALSE(store().readOnly());
  for (const QSize size : sizes()) {
    resizeTo(size);
    openWorkspaceNamed(QStringLiteral("empty"));
    WorkspaceCanvas* canvas = root().workspaceCanvas();
    ASSERT_TRUE(canvas && waitFor([&] { return canvas->isVisible() && canvas->emptyAddButton()->isVisible(); }))
        << size.width() << "×" << size.height();
    ControlButton& add = *canvas->emptyAddButton();
    const QRect button(add.mapTo(&window(), QPoint()), add.size());
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(QStringLiteral("%1×%2, round %3").arg(size.width()).arg(size.height()).arg(round).toStdString());
      clickThroughTheWindow(add);
      ASSERT_TRUE(waitFor([&] { return popupShown(QStringLiteral("content-picker")); }));
      QWidget* picker = named(QStringLiteral("content-picker"));
      ASSERT_TRUE(picker);
      const QRect covers(picker->mapTo(&window(), QPoint()), picker->size());
      EXPECT_FALSE(covers.intersects(button)) << "the picker at " << covers.y() << "–" << covers.bottom()
                                              << " covers its button at " << button.y() << "–" << button.bottom();
      check(QStringLiteral("\"Add to workspace…\" on an empty canvas"));
      clickThroughTheWindow(add);
      EXPECT_TRUE(waitFor([&] { return !popupShown(QStringLiteral("content-picker")); }))
          << "a second click at the button's middle closes its picker";
    }
  }
}

TEST_F(ScreensLayout, ANewLibrary) {
  startShell();
  for (const QSize size : sizes()) {
    resizeTo(size);
    check(QStringLiteral("a new library"));
    libraryPage();
    trash();
    trigger(MenuCommand::showTasks);
    check(QStringLiteral("the tasks screen, empty"));
    trigger(MenuCommand::showHistory);
    check(QStringLiteral("the history screen, empty"));
    palette();
  }
}

} // namespace
} // namespace velmora::testing
