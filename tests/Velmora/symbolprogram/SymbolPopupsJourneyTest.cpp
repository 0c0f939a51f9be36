// A journey through the pop-ups whose buttons carry symbols, in the real
// program on an X display of the test's own. The child says where things
// are and which symbol each button draws; the parent drives it with X keys
// and clicks, as a user does:
//
// - in the writing, the pointer rests on a link: its card offers "Open",
//   "Edit" and "Copy link" with their symbols; Escape closes it for good
//   while the pointer rests; off the link and back, "Copy link" puts the
//   address on the clipboard;
// - History's "Jump to date" (the calendar): "yesterday" typed, the go-to
//   button ends in the return key, Return jumps and closes the picker;
// - Tasks, All, a task on its own and Return: the quick task editor's plan
//   button shows the calendar and opens the planner; Escape twice closes
//   both;
// - a workspace's card selected, its connections: each row fits the panel
//   with the scissors at its trailing edge; the scissors and the alert's
//   "Remove connection" remove the connection.
//
// The program runs throughout. After quitting, the library no longer holds
// the connection. Skipped where Xvfb or the X tools are not installed.
// VELMORA_TEST_SHOTS names a folder to keep screenshots in.
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/Velmora/taskprogram/ReportingChild.h"

#include "Velmora/activity/HistoryBrowser.h"
#include "Velmora/activity/HistoryButton.h"
#include "Velmora/activity/HistoryDatePicker.h"
#include "Velmora/canvas/views/ConnectionRowButton.h"
#include "Velmora/canvas/views/ConnectionsPopover.h"
#include "Velmora/canvas/views/ContentPicker.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/FloatingControlBar.h"
#include "Velmora/dates/DatePickerButton.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/links/views/LinkPopoverView.h"
#include "Velmora/links/views/LinkPopovers.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/tasks/planner/TaskPlannerForm.h"
#include "Velmora/tasks/views/TaskRowButtons.h"
#include "Velmora/tasks/views/TaskTable.h"
#include "Velmora/tasks/views/TaskTableCell.h"
#include "Velmora/tasks/views/TasksScreen.h"
#include "Velmora/tasks/views/compose/QuickTaskEditor.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace velmora {
namespace symbol_popups_journey {

constexpr auto kJourneyChild = "VELMORA_SYMBOL_POPUPS_CHILD";
const QString kAddress = QStringLiteral("https://example.com/guide");
const QString kWriting = QStringLiteral("Read ") + kAddress + QStringLiteral(" today");

QString globalCentre(const QWidget* widget, QRect part = {}) {
  const QPoint at = widget->mapToGlobal((part.isNull() ? widget->rect() : part).center());
  return QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
}

template <typename Widget>
Widget* shown(QWidget* within) {
  for (Widget* widget : within->findChildren<Widget*>())
    if (widget->isVisible()) return widget;
  return nullptr;
}

// ---- the child ----

void describeWriting(MainWindow* window, QStringList& lines) {
  auto* text = shown<BlockTextView>(window);
  if (!text) return;
  // A character inside the address.
  const qsizetype at = kWriting.indexOf(QStringLiteral("example")) + 3;
  QTextCursor cursor(text->document());
  cursor.setPosition(text->editorText().documentPosition(at));
  lines << QStringLiteral("link ") + globalCentre(text->viewport(), text->cursorRect(cursor));
  // Every card that ever showed counts once: a card that came back by itself
  // shows in the count.
  static int cardsShown = 0;
  bool cardShown = false;
  for (LinkPopoverView* card : window->findChildren<LinkPopoverView*>()) {
    if (!card->isVisible() || card->mode() != LinkPopoverMode::hover) continue;
    cardShown = true;
    if (!card->property("counted").toBool()) {
      card->setProperty("counted", true);
      ++cardsShown;
    }
    QStringList buttons;
    QAbstractButton* copy = nullptr;
    for (QAbstractButton* button : card->buttons) {
      auto* dated = qobject_cast<DatePickerButton*>(button);
      buttons << button->text() + QStringLiteral(":") + (dated ? dated->symbol() : QStringLiteral("none"));
      if (button->text() == QStringLiteral("Copy link")) copy = button;
    }
    lines << QStringLiteral("link card ") + buttons.join(u'|');
    if (copy) lines << QStringLiteral("link copy ") + globalCentre(copy);
  }
  auto* controls = text->owner() ? dynamic_cast<EditorControls*>(&text->owner()->neighbours()) : nullptr;
  auto* links = controls ? dynamic_cast<LinkPopovers*>(controls->linkPopups()) : nullptr;
  lines << QStringLiteral("link cards %1, %2, %3")
               .arg(cardsShown)
               .arg(cardShown ? QStringLiteral("one shown") : QStringLiteral("none shown"),
                    links && links->hoverPending() ? QStringLiteral("one waiting") : QStringLiteral("none waiting"));
  const QWidget* keyboard = QApplication::focusWidget();
  lines << QStringLiteral("keyboard at ") +
               (keyboard ? QString::fromLatin1(keyboard->metaObject()->className()) : QStringLiteral("nowhere"));
}

void describeHistory(MainWindow* window, QStringList& lines) {
  auto* history = shown<HistoryBrowser>(window);
  if (!history) return;
  lines << QStringLiteral("jump %1 %2").arg(history->jumpButton()->symbol(), globalCentre(history->jumpButton()));
  HistoryDatePicker* picker = history->datePicker();
  if (!picker || !picker->isVisible()) {
    lines << QStringLiteral("date picker none");
    return;
  }
  HistoryButton* go = picker->goButton();
  lines << QStringLiteral("date picker shown");
  // Its own picture, for a closer look.
  if (const QString folder = qEnvironmentVariable("VELMORA_TEST_SHOTS"); !folder.isEmpty() && go->isVisible())
    picker->grab().save(QDir(folder).filePath(QStringLiteral("date-picker.png")));
  if (go->isVisible()) lines << QStringLiteral("go %1 \"%2\"").arg(go->trailingSymbol(), go->text());
}

void describeTasks(MainWindow* window, QStringList& lines) {
  auto* screen = shown<TasksScreen>(window);
  if (!screen) return;
  if (auto* all = screen->findChild<QWidget*>(QStringLiteral("page-tab-All")))
    lines << QStringLiteral("tab All ") + globalCentre(all);
  if (TaskTable* table = screen->table())
    for (int row = 0; row < table->rowCount(); ++row)
      if (TaskTableCell* cell = table->viewForRow(row); cell && cell->item() && cell->item()->id() == u"S")
        lines << QStringLiteral("task title ") + globalCentre(cell->titleButton());
  if (auto* sheet = shown<QuickTaskEditor>(window)) {
    lines << QStringLiteral("quick plan %1 %2")
                 .arg(sheet->planButton()->icon().name(), globalCentre(sheet->planButton()));
  } else
    lines << QStringLiteral("quick none");
  lines << (shown<TaskPlannerForm>(window) ? QStringLiteral("planner shown") : QStringLiteral("planner none"));
}

void describeCanvas(MainWindow* window, QStringList& lines) {
  auto* canvas = shown<WorkspaceCanvas>(window);
  if (!canvas) return;
  const QRectF card = canvas->cardViewRect(ContentRef::thought(QStringLiteral("E")));
  if (!card.isEmpty()) lines << QStringLiteral("card ") + globalCentre(canvas, card.toRect());
  if (FloatingControlBar* bar = canvas->selectionBar(); bar && bar->isVisible())
    for (ControlButton* button : bar->findChildren<ControlButton*>())
      if (button->isVisible() && button->accessibleName() == u"Manage connections")
        lines << QStringLiteral("connections button ") + globalCentre(button);
  auto* popover = shown<ConnectionsPopover>(window);
  if (!popover) return;
  QScrollArea* list = popover->list();
  const QRect viewport(list->viewport()->mapTo(window, QPoint()), list->viewport()->size());
  lines << QStringLiteral("connections shown, sideways bar %1")
               .arg(list->horizontalScrollBar()->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"));
  for (size_t i = 0; i < popover->shownRows().size(); ++i) {
    ControlButton* action = popover->connectionButtons()[i];
    const QRect frame(action->mapTo(window, QPoint()), action->size());
    lines << QStringLiteral("connection \"%1\" %2 %3 %4")
                 .arg(popover->shownRows()[i].title, action->icon().name(),
                      viewport.contains(frame) ? QStringLiteral("in view") : QStringLiteral("cut"),
                      globalCentre(action));
  }
}

QStringList describe(ShellApplication& shell) {
  QStringList lines;
  MainWindow* window = shell.window();
  if (!window || !shell.store()) return lines;
  for (const char* name : {"sidebar-tasks", "sidebar-history", "workspace-W"})
    if (auto* row = window->findChild<QAbstractButton*>(QString::fromLatin1(name)); row && row->isVisible())
      lines << QStringLiteral("sidebar %1 %2").arg(QString::fromLatin1(name), globalCentre(row));
  describeWriting(window, lines);
  describeHistory(window, lines);
  describeTasks(window, lines);
  describeCanvas(window, lines);
  lines << QStringLiteral("library connections %1").arg(shell.store()->archive().collection.connections.size());
  if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
    for (QAbstractButton* button : alert->buttons())
      if (button->text() == u"Remove connection") lines << QStringLiteral("alert remove ") + globalCentre(button);
  return lines;
}

TEST(SymbolPopupsJourneyChild, Runs) {
  if (qEnvironmentVariable(kJourneyChild).isEmpty()) GTEST_SKIP() << "run by the test below";
  testing::runReportingChild(describe, 100);
}

// ---- the parent ----

class SymbolPopupsJourney : public testing::ProgramChildTest {
protected:
  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    Archive archive;
    Collection& library = archive.collection;
    Block writing = Block::make(QStringLiteral("P"), BlockKind::paragraph, kWriting);
    TextMark link;
    link.start = kWriting.indexOf(kAddress);
    link.length = kAddress.size();
    link.link = kAddress;
    writing.marks.push_back(link);
    // Ids chosen by the test: "E" the errands, "G" the garden.
    Thought errands =
        Thought::make(QStringLiteral("E"), QStringLiteral("Errands"), {QStringLiteral("P")}, ManualClock(Timestamp{1}));
    errands.titleIsUserChosen = true;
    library.blocks.set(writing.id, writing);
    library.thoughts.set(errands.id, errands);
    Block roses = Block::make(QStringLiteral("R"), BlockKind::paragraph, QStringLiteral("Roses"));
    Thought garden =
        Thought::make(QStringLiteral("G"), QStringLiteral("Garden"), {QStringLiteral("R")}, ManualClock(Timestamp{1}));
    garden.titleIsUserChosen = true;
    library.blocks.set(roses.id, roses);
    library.thoughts.set(garden.id, garden);
    velmora::connect(library, ContentRef::thought(QStringLiteral("E")), ContentRef::thought(QStringLiteral("G")));
    Block standalone = Block::make(QStringLiteral("S"), BlockKind::todo, QStringLiteral("Water the plants"));
    standalone.task = TaskPlanning::make(true, Timestamp{1});
    library.blocks.set(standalone.id, standalone);
    Card card{ContentRef::thought(QStringLiteral("E"))};
    card.kept = true;
    Workspace workspace =
        Workspace::make(QStringLiteral("W"), QStringLiteral("Plans"), std::nullopt, {card}, ManualClock(Timestamp{1}));
    workspace.saved = true;
    library.workspaces.set(workspace.id, workspace);
    archive.session.focused = ContentRef::thought(QStringLiteral("E"));
    writeProgramLibrary(archive);
  }

  bool pointer(const QRegularExpressionMatch& match, int first, bool press = true) {
    QStringList args{QStringLiteral("mousemove"), QStringLiteral("--sync"), match.captured(first),
                     match.captured(first + 1)};
    if (press) args << QStringLiteral("click") << QStringLiteral("1");
    return xdotool(args);
  }
  bool keys(const QStringList& names) {
    for (const QString& name : names)
      if (!xdotool({QStringLiteral("key"), name})) return false;
    return true;
  }
  bool type(const QString& text) {
    return xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), text});
  }
  std::optional<QRegularExpressionMatch> sidebar(const char* name) {
    return waitForLine(QStringLiteral("sidebar %1 (\\d+) (\\d+)").arg(QString::fromLatin1(name)));
  }
  void shot(const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_TEST_SHOTS");
    if (!folder.isEmpty()) stillScreen().save(QDir(folder).filePath(name));
  }
  bool running() { return program && program->running(); }
};

TEST_F(SymbolPopupsJourney, TheLinkCardHistorysDatesTheQuickTaskAndTheConnections) {
  launchChild(kJourneyChild, QStringLiteral("1"), QStringLiteral("SymbolPopupsJourneyChild.Runs"),
              [](QProcessEnvironment& environment) {
                if (qEnvironmentVariableIsSet("VELMORA_TEST_SHOTS"))
                  environment.insert(QStringLiteral("VELMORA_TEST_SHOTS"), qEnvironmentVariable("VELMORA_TEST_SHOTS"));
              });
  // The sidebar stays where it is: its rows, once.
  const auto tasks = sidebar("sidebar-tasks");
  const auto history = sidebar("sidebar-history");
  const auto workspace = sidebar("workspace-W");
  ASSERT_TRUE(tasks && history && workspace) << describe();

  // The link's card, and its address copied.
  const auto link = waitForLine(QStringLiteral("link (\\d+) (\\d+)"));
  ASSERT_TRUE(link) << describe();
  ASSERT_TRUE(pointer(*link, 1, false));
  ASSERT_TRUE(waitForLine(QStringLiteral("link card Open:arrow.up.right\\|Edit:pencil\\|Copy link:doc.on.doc")))
      << describe();
  shot(QStringLiteral("link-card.png"));
  // Escape with the pointer resting on the link and the keyboard where the
  // program left it (the page, which is read, not edited): the card goes
  // and stays gone.
  ASSERT_TRUE(keys({QStringLiteral("Escape")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("link cards 1, none shown, none waiting"))) << describe();
  ASSERT_TRUE(running()) << describe();
  // Off the link and back: a card again, the second one shown.
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), link->captured(1),
                       QString::number(link->captured(2).toInt() + 200)}));
  ASSERT_TRUE(pointer(*link, 1, false));
  ASSERT_TRUE(waitForLine(QStringLiteral("link card Open:arrow.up.right\\|Edit:pencil\\|Copy link:doc.on.doc")))
      << describe();
  const auto copy = waitForLine(QStringLiteral("link copy (\\d+) (\\d+)"));
  ASSERT_TRUE(copy) << describe();
  ASSERT_TRUE(waitForLine(QStringLiteral("link cards 2, one shown, none waiting"))) << describe();
  ASSERT_TRUE(pointer(*copy, 1));
  const std::optional<QByteArray> clipboard = display.run(
      QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  ASSERT_TRUE(clipboard) << describe();
  EXPECT_EQ(QString::fromUtf8(*clipboard).trimmed(), kAddress);
  ASSERT_TRUE(running()) << describe();

  // History: the calendar, "yesterday" and the return key.
  ASSERT_TRUE(pointer(*history, 1));
  const auto jump = waitForLine(QStringLiteral("jump calendar (\\d+) (\\d+)"));
  ASSERT_TRUE(jump) << describe();
  ASSERT_TRUE(pointer(*jump, 1));
  ASSERT_TRUE(waitForLine(QStringLiteral("date picker shown"))) << describe();
  ASSERT_TRUE(type(QStringLiteral("yesterday")));
  ASSERT_TRUE(waitForLine(QStringLiteral("go return \"[^\"⏎]+\""))) << describe();
  shot(QStringLiteral("jump-to-date.png"));
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("date picker none"))) << describe();
  ASSERT_TRUE(running()) << describe();

  // The quick task editor's calendar opens the planner.
  ASSERT_TRUE(pointer(*tasks, 1));
  const auto all = waitForLine(QStringLiteral("tab All (\\d+) (\\d+)"));
  ASSERT_TRUE(all) << describe();
  ASSERT_TRUE(pointer(*all, 1));
  const auto title = waitForLine(QStringLiteral("task title (\\d+) (\\d+)"));
  ASSERT_TRUE(title) << describe();
  ASSERT_TRUE(pointer(*title, 1));
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  const auto plan = waitForLine(QStringLiteral("quick plan calendar (\\d+) (\\d+)"));
  ASSERT_TRUE(plan) << describe();
  shot(QStringLiteral("quick-task.png"));
  ASSERT_TRUE(pointer(*plan, 1));
  ASSERT_TRUE(waitForLine(QStringLiteral("planner shown"))) << describe();
  ASSERT_TRUE(keys({QStringLiteral("Escape")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("planner none"))) << describe();
  ASSERT_TRUE(keys({QStringLiteral("Escape")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("quick none"))) << describe();
  ASSERT_TRUE(running()) << describe();

  // The workspace's card, its connections, and the scissors.
  ASSERT_TRUE(pointer(*workspace, 1));
  const auto card = waitForLine(QStringLiteral("card (\\d+) (\\d+)"));
  ASSERT_TRUE(card) << describe();
  ASSERT_TRUE(pointer(*card, 1));
  const auto connections = waitForLine(QStringLiteral("connections button (\\d+) (\\d+)"));
  ASSERT_TRUE(connections) << describe();
  ASSERT_TRUE(pointer(*connections, 1));
  ASSERT_TRUE(waitForLine(QStringLiteral("connections shown, sideways bar no"))) << describe();
  const auto scissors = waitForLine(QStringLiteral("connection \"Garden\" scissors in view (\\d+) (\\d+)"));
  ASSERT_TRUE(scissors) << describe();
  shot(QStringLiteral("connections.png"));
  ASSERT_TRUE(pointer(*scissors, 1));
  const auto remove = waitForLine(QStringLiteral("alert remove (\\d+) (\\d+)"));
  ASSERT_TRUE(remove) << describe();
  ASSERT_TRUE(pointer(*remove, 1));
  ASSERT_TRUE(waitForLine(QStringLiteral("library connections 0"))) << describe();
  ASSERT_TRUE(running()) << describe();

  // The alert had the keyboard; the window takes it back for Ctrl+Q.
  ASSERT_TRUE(focusProgramWindow()) << describe();
  quit();

  LibraryDisk reader;
  const auto stored = reader.read(libraryFile());
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  EXPECT_EQ(stored->collection.connections.find(Connection::idBetween(ContentRef::thought(QStringLiteral("E")),
                                                                      ContentRef::thought(QStringLiteral("G")))),
            nullptr);
}

} // namespace symbol_popups_journey
} // namespace velmora
