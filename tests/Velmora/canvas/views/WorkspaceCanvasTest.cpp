// The workspace canvas offscreen, driven like a user: the empty state, the
// first visit's fit, dragging a card as one "Move card" step that undo
// restores, panning and zooming, clicking a line, the Escape chain and
// opening a card; the card's border by state.
#include "tests/Velmora/shell/ShellStoreFixture.h"
#include "tests/support/NestedLoopWatch.h"
#include "tests/support/SymbolInk.h"

#include "Velmora/canvas/scene/CanvasCamera.h"
#include "Velmora/canvas/views/CanvasCardShelf.h"
#include "Velmora/canvas/views/CanvasPopovers.h"
#include "Velmora/canvas/views/ConnectionsPopover.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/canvas/views/WorkspaceTitle.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/FloatingControlBar.h"
#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/controls/look/SymbolView.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/WritingTrash.h"
#include "core/model/ContentSize.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QRegion>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace velmora::testing {
namespace {

class WorkspaceCanvasTest : public ShellStoreFixture {
protected:
  // The frames compared pixel by pixel make every card's picture in their
  // paint, however slow the build.
  static constexpr std::chrono::hours kEveryPicture{1};

  // Thoughts A to E; workspace "W" holds the cards given (thought titles and
  // centres), shown on the canvas.
  void open(const std::vector<std::pair<QString, QPointF>>& cards, bool connectFirstTwo = false,
            bool readOnly = false) {
    LibraryOpening opening = libraryOf({"A", "B", "C", "D", "E"});
    Collection& library = opening.archive.collection;
    std::vector<Card> placed;
    for (const auto& [title, point] : cards) {
      Card card;
      for (const auto& [id, thought] : library.thoughts)
        if (thought.title == title) card.ref = ContentRef::thought(id);
      card.x = point.x();
      card.y = point.y();
      card.kept = true;
      card.manuallyPlaced = true;
      placed.push_back(card);
    }
    Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Plan"), std::nullopt, placed, clock);
    workspace.saved = true;
    library.workspaces.set(workspace.id, workspace);
    if (connectFirstTwo) connect(library, placed[0].ref, placed[1].ref);
    opening.archive.session = AppSession{std::nullopt, QStringLiteral("W"), true};
    if (readOnly) opening.error = QStringLiteral("The library could not be read.");
    makeStore(std::move(opening));
    canvas = std::make_unique<WorkspaceCanvas>(*store, QStringLiteral("W"), Appearance::light);
    canvas->setPictureSlice(kEveryPicture);
    CanvasActions actions;
    actions.openCard = [this](const ContentRef& ref, std::optional<QString>) { opened.push_back(ref); };
    actions.removeConnection = [this](const Connection& connection) { removals.push_back(connection); };
    canvas->setActions(actions);
    canvas->resize(800, 600);
    canvas->show();
    settle();
  }

  // The workspace's card at `index` becomes a preview (not kept), shown.
  void makePreview(std::size_t index) {
    Archive previewing = store->archive();
    Workspace workspace = *previewing.collection.workspaces.find(QStringLiteral("W"));
    workspace.cards[index].kept = false;
    previewing.collection.workspaces.set(workspace.id, workspace);
    store->setArchive(previewing);
    settle();
  }

  ContentRef ref(const QString& title) const { return ContentRef::thought(thoughtTitled(title)); }
  QPoint centreOf(const QString& title) const { return canvas->cardViewRect(ref(title)).center().toPoint(); }
  const Card& stored(const QString& title) const {
    for (const Card& card : store->archive().collection.workspaces.find(QStringLiteral("W"))->cards)
      if (card.ref == ref(title)) return card;
    throw std::logic_error("no card");
  }
  size_t undoSteps() const {
    const History* history = store->archive().history.find(QStringLiteral("W"));
    return history ? history->undo.size() : 0;
  }
  void dragBy(QPoint from, QPoint offset, int steps) {
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(canvas.get(), from + offset * i / steps);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, from + offset);
  }
  void wheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas.get(), &event);
  }

  static QImage drawn(WorkspaceCanvas& shown) {
    QImage image(shown.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    shown.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
  }

  // Where `frame` differs from what a canvas made afresh for "W" draws
  // (empty where nowhere). A selected card's border follows the window's
  // activity: the fresh one is drawn while its own window is active.
  QRect differenceFromFresh(const QImage& frame) {
    WorkspaceCanvas fresh(*store, QStringLiteral("W"), Appearance::light);
    fresh.setPictureSlice(kEveryPicture);
    fresh.resize(canvas->size());
    fresh.show();
    settle();
    EXPECT_EQ(fresh.viewport(), canvas->viewport());
    EXPECT_TRUE(fresh.isActiveWindow());
    const QImage whole = drawn(fresh);
    QRect differs;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x)
        if (frame.pixel(x, y) != whole.pixel(x, y)) differs |= QRect(x, y, 1, 1);
    return differs;
  }

  std::unique_ptr<WorkspaceCanvas> canvas;
  std::vector<ContentRef> opened;
  std::vector<Connection> removals;
};

TEST_F(WorkspaceCanvasTest, AWorkspaceWithoutAvailableCardsShowsTheEmptyState) {
  open({});
  EXPECT_TRUE(canvas->emptyState()->isVisible());
  EXPECT_TRUE(canvas->scene().edges().empty());

  open({{"A", QPointF(0, 0)}});
  EXPECT_FALSE(canvas->emptyState()->isVisible());
  trashWriting(*store, ref("A"));
  settle();
  EXPECT_TRUE(canvas->emptyState()->isVisible());
}

TEST_F(WorkspaceCanvasTest, AFirstVisitWithThreeCardsIsFittedOnceAndWithTwoIsNot) {
  open({{"A", QPointF(0, 0)}, {"B", QPointF(2000, 0)}, {"C", QPointF(0, 1500)}});
  const CanvasViewport fitted = CanvasCamera::fitting(canvas->scene().bounds(), canvas->size());
  EXPECT_LT(fitted.zoom, 1);
  EXPECT_EQ(canvas->viewport(), fitted);
  EXPECT_TRUE(store->viewports().presentation().visitedCanvases.contains(QStringLiteral("W")));
  // Shown again (a new canvas for the same workspace): not fitted again.
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{});
  canvas = std::make_unique<WorkspaceCanvas>(*store, QStringLiteral("W"), Appearance::light);
  canvas->resize(800, 600);
  canvas->show();
  settle();
  EXPECT_EQ(canvas->viewport(), CanvasViewport{});

  open({{"A", QPointF(0, 0)}, {"B", QPointF(2000, 0)}});
  EXPECT_EQ(canvas->viewport(), CanvasViewport{});
  EXPECT_TRUE(store->viewports().presentation().visitedCanvases.contains(QStringLiteral("W")));
}

TEST_F(WorkspaceCanvasTest, ADragIsOneMoveCardStepThatUndoRestores) {
  open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}});
  const size_t before = undoSteps();
  // Five events, and a first one below the threshold.
  dragBy(centreOf("A"), QPoint(100, 40), 5);
  EXPECT_EQ(undoSteps(), before + 1);
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("Move card"));
  EXPECT_EQ(QPointF(stored("A").x, stored("A").y), QPointF(100, 40));
  EXPECT_FALSE(canvas->drag().movement());
  EXPECT_EQ(store->interface().selectedCard, ref("A"));

  store->transactions().undo();
  settle();
  EXPECT_EQ(QPointF(stored("A").x, stored("A").y), QPointF(0, 0));

  // A wiggle under 5 points is a click: it selects and moves nothing.
  dragBy(centreOf("B"), QPoint(3, 2), 3);
  EXPECT_EQ(store->interface().selectedCard, ref("B"));
  EXPECT_EQ(QPointF(stored("B").x, stored("B").y), QPointF(600, 0));
}

TEST_F(WorkspaceCanvasTest, ADragEndedAfterTheWorkspaceLeftOrCancelledCommitsNothing) {
  open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}});
  const size_t before = undoSteps();
  const QPoint from = centreOf("A");
  QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(canvas.get(), from + QPoint(50, 0));
  QTest::mouseMove(canvas.get(), from + QPoint(80, 0));
  ASSERT_TRUE(canvas->drag().movement());
  AppSession session = store->archive().session;
  session.onCanvas = false;
  Archive left = store->archive();
  left.session = session;
  store->setArchive(left);
  QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(80, 0));
  EXPECT_EQ(undoSteps(), before);
  EXPECT_EQ(stored("A").x, 0);

  // Escape during a drag puts the card back; the release commits nothing.
  open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}});
  QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, centreOf("A"));
  QTest::mouseMove(canvas.get(), centreOf("A") + QPoint(60, 0));
  QTest::mouseMove(canvas.get(), centreOf("A") + QPoint(10, 0));
  QTest::keyClick(canvas.get(), Qt::Key_Escape);
  EXPECT_FALSE(canvas->drag().movement());
  QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 500));
  EXPECT_EQ(stored("A").x, 0);
  EXPECT_EQ(undoSteps(), before);
}

TEST_F(WorkspaceCanvasTest, AReadOnlyLibrarySelectsButMovesNoCard) {
  open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}}, false, true);
  ASSERT_TRUE(store->readOnly());
  dragBy(centreOf("A"), QPoint(100, 0), 5);
  EXPECT_EQ(stored("A").x, 0);
  EXPECT_FALSE(canvas->drag().movement());
  EXPECT_EQ(store->interface().selectedCard, ref("A"));
}

TEST_F(WorkspaceCanvasTest, WheelPansAndCtrlWheelZoomsAboutThePointer) {
  open({{"A", QPointF(0, 0)}});
  wheel(QPoint(700, 500), QPoint(0, -120));
  EXPECT_EQ(canvas->viewport(), (CanvasViewport{1, 0, -18}));
  wheel(QPoint(500, 300), QPoint(0, 120), Qt::ControlModifier);
  const CanvasViewport zoomed = canvas->viewport();
  EXPECT_NEAR(zoomed.zoom, std::exp(0.18), 1e-9);
  // The canvas point under the pointer stayed there.
  EXPECT_NEAR(CanvasCamera::canvasPoint(zoomed, canvas->size(), QPointF(500, 300)).x(), 100, 1e-9);
  // A pinch zooms by its magnification plus one about where it happens.
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{});
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(400, 300),
                            QPointF(400, 300), canvas->mapToGlobal(QPointF(400, 300)), 0.5, QPointF());
  QApplication::sendEvent(canvas.get(), &pinch);
  EXPECT_EQ(canvas->viewport(), (CanvasViewport{1.5, 0, 0}));
  store->moveCanvasCamera(QStringLiteral("W"), zoomed);
  // A left drag on empty canvas pans by the pointer's movement.
  dragBy(QPoint(300, 520), QPoint(-40, 0), 4);
  EXPECT_NEAR(canvas->viewport().x, zoomed.x - 40, 1e-9);
  // The zoom bar: out from 100 % reads 83 %.
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{});
  canvas->zoomBar()->findChildren<ControlButton*>().front()->click();
  EXPECT_EQ(canvas->zoomLabel()->text(), QStringLiteral("83%"));
}

TEST_F(WorkspaceCanvasTest, ClickingALineSelectsItAndEscapeClearsLineThenCard) {
  open({{"A", QPointF(-300, 0)}, {"B", QPointF(300, 0)}}, true);
  ASSERT_EQ(canvas->scene().edges().size(), 1u);
  store->selectCard(ref("A"));
  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 302));
  ASSERT_TRUE(store->interface().selectedConnection);
  EXPECT_FALSE(store->interface().selectedCard);
  EXPECT_TRUE(canvas->connectionButton()->isVisibleTo(canvas.get()));
  QTest::keyClick(canvas.get(), Qt::Key_Delete);
  ASSERT_EQ(removals.size(), 1u);

  QTest::keyClick(canvas.get(), Qt::Key_Escape);
  EXPECT_FALSE(store->interface().selectedConnection);
  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centreOf("B"));
  EXPECT_EQ(store->interface().selectedCard, ref("B"));
  EXPECT_TRUE(canvas->selectionBar()->isVisibleTo(canvas.get()));
  QTest::keyClick(canvas.get(), Qt::Key_Escape);
  EXPECT_FALSE(store->interface().selectedCard);
  // A click on empty canvas far from the line selects nothing.
  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 550));
  EXPECT_FALSE(store->interface().selectedConnection);
}

TEST_F(WorkspaceCanvasTest, TheZoomBarStaysOverTheToolbarOfACardAtTheBottomEdge) {
  open({{"A", QPointF(-250, -100)}, {"B", QPointF(240, 316)}});
  store->selectCard(ref("B"));
  settle();
  FloatingControlBar* toolbar = canvas->selectionBar();
  FloatingControlBar* zoom = canvas->zoomBar();
  ASSERT_TRUE(toolbar->isVisibleTo(canvas.get()));
  ASSERT_TRUE(zoom->isVisibleTo(canvas.get()));
  // Kept inside the canvas, the toolbar reaches down to the zoom bar.
  const QRect overlap = toolbar->geometry() & zoom->geometry();
  ASSERT_FALSE(overlap.isEmpty()) << "the card must sit low enough";
  QWidget* hit = canvas->childAt(overlap.center());
  EXPECT_TRUE(hit == zoom || zoom->isAncestorOf(hit)) << "the zoom bar stays on top";
  // Moved, the canvas keeps that order.
  canvas->resize(820, 600);
  settle();
  hit = canvas->childAt((toolbar->geometry() & zoom->geometry()).center());
  EXPECT_TRUE(hit == zoom || zoom->isAncestorOf(hit));
}

TEST_F(WorkspaceCanvasTest, DoubleClickAndReturnOpenTheCard) {
  open({{"A", QPointF(0, 0)}});
  QTest::mouseDClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centreOf("A") + QPoint(0, -30));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.back(), ref("A"));
  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centreOf("A"));
  QTest::keyClick(canvas.get(), Qt::Key_Return);
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(WorkspaceCanvasTest, AFocusRequestGivesTheSelectedCardTheKeyboardOnlyWhenNothingCoversIt) {
  open({{"A", QPointF(0, 0)}});
  auto* elsewhere = new QLineEdit(canvas.get());
  elsewhere->show();
  QApplication::setActiveWindow(canvas.get());
  auto request = [&] {
    elsewhere->setFocus();
    store->renewEditorFocusToken();
    settle();
  };
  request(); // nothing selected
  EXPECT_FALSE(canvas->hasFocus());
  store->selectCard(ref("A"));
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  request();
  EXPECT_FALSE(canvas->hasFocus());
  QTest::keyClick(canvas.get(), Qt::Key_Return); // covered: Return opens nothing
  EXPECT_TRUE(opened.empty());
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  request();
  EXPECT_TRUE(canvas->hasFocus());
}

TEST_F(WorkspaceCanvasTest, EachCardIsAnAccessibleElementThatSelectsAndOpens) {
  open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}});
  QAccessibleInterface* surface = QAccessible::queryAccessibleInterface(canvas.get());
  ASSERT_TRUE(surface);
  ASSERT_GE(surface->childCount(), 2);
  QAccessibleInterface* second = surface->child(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("B"));
  EXPECT_EQ(surface->indexOfChild(second), 1);
  QAccessibleActionInterface* actions = second->actionInterface();
  ASSERT_TRUE(actions);
  EXPECT_EQ(actions->actionNames(), (QStringList{QStringLiteral("Select"), QStringLiteral("Open thought")}));
  actions->doAction(QStringLiteral("Select"));
  EXPECT_EQ(store->interface().selectedCard, ref("B"));
  EXPECT_EQ(second->text(QAccessible::Value), QStringLiteral("Selected, In workspace"));
  actions->doAction(QStringLiteral("Open thought"));
  EXPECT_EQ(opened, std::vector<ContentRef>{ref("B")});
}

TEST_F(WorkspaceCanvasTest, TabWalksTheCardsAndTheirButtonsWhichSpaceAndReturnPress) {
  open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}});
  // B is a preview: its action row adds "Add to workspace" and "Dismiss preview".
  makePreview(1);
  QApplication::setActiveWindow(canvas.get());
  canvas->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(canvas->hasFocus());

  struct Stop {
    QString card;
    std::optional<CardButton> button;
  };
  auto at = [&](const Stop& stop) {
    return store->interface().selectedCard == ref(stop.card) && canvas->focusedButton() == stop.button;
  };
  // Tabbing in lands on the first card; each Tab selects the card it reaches.
  const std::vector<Stop> walk = {{"A", std::nullopt},     {"A", CardButton::open}, {"B", std::nullopt},
                                  {"B", CardButton::open}, {"B", CardButton::add},  {"B", CardButton::dismiss}};
  for (std::size_t i = 0; i < walk.size(); ++i) {
    EXPECT_TRUE(at(walk[i])) << "stop " << i;
    if (i + 1 < walk.size()) QTest::keyClick(canvas.get(), Qt::Key_Tab);
  }
  QTest::keyClick(canvas.get(), Qt::Key_Backtab);
  EXPECT_TRUE(at({"B", CardButton::add}));

  // Space presses the button: B joins the workspace, and with its action row
  // gone the keyboard is back on the card.
  QTest::keyClick(canvas.get(), Qt::Key_Space);
  EXPECT_TRUE(stored("B").kept);
  settle();
  EXPECT_TRUE(at({"B", std::nullopt}));
  EXPECT_TRUE(opened.empty());

  // Return on a focused "Open thought" opens; a click leaves the buttons.
  QTest::keyClick(canvas.get(), Qt::Key_Tab);
  ASSERT_TRUE(at({"B", CardButton::open}));
  QTest::keyClick(canvas.get(), Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<ContentRef>{ref("B")});
  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centreOf("A"));
  EXPECT_TRUE(at({"A", std::nullopt}));

  // Past the last stop the keyboard leaves the canvas.
  canvas->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 4 && canvas->hasFocus(); ++i) QTest::keyClick(canvas.get(), Qt::Key_Tab);
  EXPECT_FALSE(canvas->hasFocus());
}

TEST_F(WorkspaceCanvasTest, EachPaintedButtonIsAnAccessibleElementThatPresses) {
  open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}});
  makePreview(1);
  QAccessibleInterface* surface = QAccessible::queryAccessibleInterface(canvas.get());
  ASSERT_TRUE(surface);
  auto names = [](QAccessibleInterface* card) {
    QStringList found;
    for (int i = 0; i < card->childCount(); ++i) found << card->child(i)->text(QAccessible::Name);
    return found;
  };
  QAccessibleInterface* kept = surface->child(0);
  QAccessibleInterface* preview = surface->child(1);
  // The buttons, in the order the keyboard reaches them, then the texts.
  EXPECT_EQ(names(kept), (QStringList{QStringLiteral("Open thought"), QStringLiteral("A")}));
  EXPECT_EQ(names(preview),
            (QStringList{QStringLiteral("Open thought"), QStringLiteral("Add to workspace"),
                         QStringLiteral("Dismiss preview"), QStringLiteral("B"), QStringLiteral("Not added")}));
  QAccessibleInterface* open = kept->child(0);
  EXPECT_EQ(open->role(), QAccessible::Button);
  EXPECT_EQ(open->parent(), kept);
  EXPECT_EQ(kept->indexOfChild(open), 0);
  EXPECT_EQ(open->text(QAccessible::Description), QStringLiteral("Open the full thought"));
  EXPECT_EQ(open->rect(), QRect(canvas->mapToGlobal(
                                    canvas->cardButtonViewRect(ref("A"), CardButton::open)->toAlignedRect().topLeft()),
                                canvas->cardButtonViewRect(ref("A"), CardButton::open)->toAlignedRect().size()));
  open->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened, std::vector<ContentRef>{ref("A")});

  QAccessibleInterface* dismiss = preview->child(2);
  dismiss->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  EXPECT_EQ(canvas->scene().displayedCard(ref("B")), nullptr);
}

// A card's preview reads as a group, block by block, "Not added" with its
// help; the pointer over either shows that help; the open button is
// identified by the card's id.
TEST_F(WorkspaceCanvasTest, CardTextsReadWithTheirHelpAndTheOpenButtonIsIdentified) {
  open({{"A", QPointF(-200, 0)}, {"B", QPointF(200, 0)}});
  makePreview(1);
  Archive tasks = store->archive();
  Block done = newEmptyParagraph();
  done.kind = BlockKind::todo;
  done.text = QStringLiteral("Pack books");
  done.checked = true;
  ASSERT_TRUE(replaceContent(tasks.collection, ref("A"), {done}, clock.now()));
  store->setArchive(tasks);
  settle();

  QAccessibleInterface* surface = QAccessible::queryAccessibleInterface(canvas.get());
  QAccessibleInterface* kept = surface->child(0);
  QAccessibleInterface* open = kept->child(0);
  ASSERT_NE(open->object(), nullptr);
  EXPECT_EQ(open->object()->objectName(), QStringLiteral("canvas-open-t:") + ref("A").rawID);
  EXPECT_EQ(surface->child(1)->child(0)->object()->objectName(), QStringLiteral("canvas-open-t:") + ref("B").rawID);

  QAccessibleInterface* preview = kept->child(1);
  EXPECT_EQ(preview->role(), QAccessible::Grouping);
  EXPECT_EQ(preview->text(QAccessible::Name), QStringLiteral("Completed task: Pack books"));
  EXPECT_EQ(preview->text(QAccessible::Help),
            QStringLiteral("Click to select · Double-click to open thought · Drag to move"));
  EXPECT_EQ(kept->indexOfChild(preview), 1);

  QAccessibleInterface* notAdded = surface->child(1)->child(4);
  EXPECT_EQ(notAdded->role(), QAccessible::StaticText);
  EXPECT_EQ(notAdded->text(QAccessible::Name), QStringLiteral("Not added"));
  const QString notAddedHelp =
      QStringLiteral("Not yet in this workspace. Your original writing is saved in your library.");
  EXPECT_EQ(notAdded->text(QAccessible::Help), notAddedHelp);

  const std::optional<QRectF> label = canvas->cardTextViewRect(ref("B"), CanvasCardText::Kind::notAdded);
  ASSERT_TRUE(label);
  EXPECT_EQ(notAdded->rect().topLeft(), canvas->mapToGlobal(label->toAlignedRect().topLeft()));
  QApplication::setActiveWindow(canvas.get());
  QTest::mouseMove(canvas.get(), label->center().toPoint());
  EXPECT_EQ(canvas->toolTip(), notAddedHelp);
  QTest::mouseMove(canvas.get(), canvas->cardTextViewRect(ref("A"), CanvasCardText::Kind::preview)->center().toPoint());
  EXPECT_EQ(canvas->toolTip(), QStringLiteral("Click to select · Double-click to open thought · Drag to move"));
}

// The canvas's own menus show each item's symbol: a new thought on empty
// canvas, removing a line made by hand.
TEST_F(WorkspaceCanvasTest, TheCanvasMenusShowTheirSymbols) {
  open({{"A", QPointF(-300, 0)}, {"B", QPointF(300, 0)}}, true);
  const auto menuAt = [&](QPoint at) {
    std::vector<std::pair<QString, bool>> items;
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas.get(), &event);
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) items.emplace_back(action->text(), !action->icon().isNull());
      menu->close();
    }
    return items;
  };
  using Items = std::vector<std::pair<QString, bool>>;
  EXPECT_EQ(menuAt(QPoint(400, 550)), (Items{{QStringLiteral("New thought here"), true}}));
  EXPECT_EQ(menuAt(QPoint(400, 302)), (Items{{QStringLiteral("Remove connection…"), true}}));
}

// The canvas's menus open and the event is over: no loop of its own runs
// inside the canvas's handler. Chosen, an item acts through the canvas; the
// canvas made again while a menu is open takes the menu with it.
TEST_F(WorkspaceCanvasTest, ItsMenusOpenWithoutALoopOfTheirOwnAndGoWithTheCanvas) {
  open({{"A", QPointF(-300, 0)}, {"B", QPointF(300, 0)}}, true);
  const auto openMenuAt = [&](QPoint at) -> QPointer<QMenu> {
    NestedLoopWatch watch;
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas.get(), &event);
    EXPECT_FALSE(watch.closedInside()) << "the menu ran a loop of its own inside the canvas's handler";
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };
  const auto choose = [](QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
      if (action->text() == title) menu.setActiveAction(action);
    ASSERT_TRUE(menu.activeAction()) << title.toStdString();
    QTest::keyClick(&menu, Qt::Key_Return);
  };

  QPointer<QMenu> menu = openMenuAt(centreOf("A"));
  ASSERT_TRUE(menu) << "no card menu";
  choose(*menu, QStringLiteral("Open thought"));
  EXPECT_EQ(opened, std::vector<ContentRef>{ref("A")});
  EXPECT_TRUE(testing::spinUntil([&] { return menu.isNull(); })) << "the closed menu stays";

  menu = openMenuAt(QPoint(400, 302));
  ASSERT_TRUE(menu) << "no connection menu";
  choose(*menu, QStringLiteral("Remove connection…"));
  EXPECT_EQ(removals.size(), 1u);
  EXPECT_TRUE(testing::spinUntil([&] { return menu.isNull(); })) << "the closed menu stays";

  menu = openMenuAt(QPoint(400, 550));
  ASSERT_TRUE(menu) << "no canvas menu";
  canvas.reset();
  EXPECT_TRUE(menu.isNull()) << "the menu outlives its canvas";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The title's menu is marked by the drawn chevron after the title, not a
// typed "▾"; a long title ends in "…" before it.
TEST_F(WorkspaceCanvasTest, TheWorkspaceTitleEndsInTheMenuChevron) {
  open({{"A", QPointF(0, 0)}});
  WindowToolbar toolbar(*store, nullptr);
  toolbar.resize(1000, WindowToolbar::kHeight);
  toolbar.refresh();
  toolbar.show();
  ControlButton* button = toolbar.workspaceTitle()->button();
  EXPECT_TRUE(button->style().menuChevron);
  EXPECT_EQ(button->text(), QStringLiteral("Plan"));
  EXPECT_EQ(button->height(), 32);
  const QRectF chevron(button->width() - 6 - 9, (button->height() - 9) / 2, 9, 9);
  EXPECT_LT(testing::symbolMismatch(*button, chevron, QStringLiteral("chevron.down"), button->currentLook().label),
            0.3);
  EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 6 + 6 + 9 + 6)
      << "the title's width leaves room for the chevron";
}

TEST_F(WorkspaceCanvasTest, TheWorkspaceToolbarRenamesInPlaceAndSummarisesTheCards) {
  open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}});
  WindowToolbar toolbar(*store, nullptr);
  toolbar.resize(1000, WindowToolbar::kHeight);
  toolbar.refresh();
  toolbar.show();
  WorkspaceTitle* title = toolbar.workspaceTitle();
  ASSERT_TRUE(title->isVisibleTo(&toolbar));
  EXPECT_EQ(toolbar.workspaceSummary()->text(), QStringLiteral("2 in workspace"));
  // A toolbar narrower than the summary shows it ending in "…".
  toolbar.resize(toolbar.width() - toolbar.workspaceSummary()->width() + 30, WindowToolbar::kHeight);
  drainEvents();
  EXPECT_EQ(toolbar.workspaceSummary()->fullText(), QStringLiteral("2 in workspace"));
  EXPECT_TRUE(toolbar.workspaceSummary()->text().endsWith(QChar(0x2026)))
      << toolbar.workspaceSummary()->text().toStdString();
  EXPECT_LE(toolbar.workspaceSummary()->fontMetrics().horizontalAdvance(toolbar.workspaceSummary()->text()),
            toolbar.workspaceSummary()->width());
  toolbar.resize(1000, WindowToolbar::kHeight);
  drainEvents();
  EXPECT_EQ(toolbar.workspaceSummary()->text(), QStringLiteral("2 in workspace"));
  EXPECT_FALSE(toolbar.saveWorkspaceButton()->isVisibleTo(&toolbar));
  EXPECT_EQ(WorkspaceTitle::titleWidth(QString(500, QLatin1Char('W'))), WorkspaceTitle::kMaximumWidth);
  EXPECT_GT(WorkspaceTitle::titleWidth(QStringLiteral("i")), 32);
  EXPECT_LT(WorkspaceTitle::titleWidth(QStringLiteral("i")), 60);
  EXPECT_EQ(title->field()->maxLength(), contentSize::kLongestParagraph) << "a pasted title keeps the limit";

  auto renameTo = [&](const QString& typed, int endKey) {
    title->beginRename();
    ASSERT_TRUE(title->renaming());
    EXPECT_GE(title->field()->width(), 160);
    title->field()->setText(typed);
    QTest::keyClick(title->field(), static_cast<Qt::Key>(endKey));
    toolbar.refresh();
  };
  const size_t before = undoSteps();
  renameTo(QStringLiteral("  Plan  "), Qt::Key_Return); // unchanged once trimmed: no step
  EXPECT_EQ(undoSteps(), before);
  renameTo(QStringLiteral("Coast"), Qt::Key_Escape);
  EXPECT_FALSE(title->renaming());
  EXPECT_EQ(store->workspace()->title, QStringLiteral("Plan"));
  renameTo(QStringLiteral("Harbour"), Qt::Key_Return);
  EXPECT_EQ(store->workspace()->title, QStringLiteral("Harbour"));
  renameTo(QStringLiteral("   "), Qt::Key_Return);
  EXPECT_EQ(store->workspace()->title, QStringLiteral("Untitled workspace"));

  // The menu of a saved workspace without a centre.
  std::unique_ptr<QMenu> menu(title->makeMenu(nullptr));
  QStringList items;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) items << action->text();
  EXPECT_EQ(items, (QStringList{QStringLiteral("View tasks"), QStringLiteral("Rename workspace…"),
                                QStringLiteral("Pin workspace"), QStringLiteral("Move workspace to Trash…")}));

  // A saved workspace has the pin instead of "Save as workspace"; the pin
  // and the menu follow the sidebar's pins.
  ControlButton* pin = toolbar.pinWorkspaceButton();
  ASSERT_TRUE(pin->isVisibleTo(&toolbar));
  EXPECT_EQ(pin->accessibleName(), QStringLiteral("Pin workspace"));
  EXPECT_EQ(pin->toolTip(), QStringLiteral("Pin to this computer’s sidebar"));
  EXPECT_TRUE(pin->isEnabled());
  pin->click();
  toolbar.refresh();
  EXPECT_EQ(store->interface().pinnedWorkspaceIDs, std::vector<QString>{QStringLiteral("W")});
  EXPECT_EQ(pin->accessibleName(), QStringLiteral("Unpin workspace"));
  EXPECT_EQ(pin->accessibleDescription(), QStringLiteral("Pinned"));
  EXPECT_EQ(pin->toolTip(), QStringLiteral("Unpin from this computer’s sidebar"));
  std::unique_ptr<QMenu> pinnedMenu(title->makeMenu(nullptr));
  QAction* unpin = nullptr;
  for (QAction* action : pinnedMenu->actions())
    if (action->text() == QStringLiteral("Unpin workspace")) unpin = action;
  ASSERT_TRUE(unpin);
  unpin->trigger();
  EXPECT_TRUE(store->interface().pinnedWorkspaceIDs.empty());

  // An exploring workspace can be saved.
  Archive exploring = store->archive();
  Workspace workspace = *exploring.collection.workspaces.find(QStringLiteral("W"));
  workspace.saved = false;
  exploring.collection.workspaces.set(workspace.id, workspace);
  store->setArchive(exploring);
  toolbar.refresh();
  EXPECT_TRUE(toolbar.saveWorkspaceButton()->isVisibleTo(&toolbar));
  EXPECT_EQ(toolbar.saveWorkspaceButton()->toolTip(), QStringLiteral("Save as workspace · Ctrl+S"));
  EXPECT_FALSE(pin->isVisibleTo(&toolbar));
}

TEST_F(WorkspaceCanvasTest, TheWorkspaceToolbarOffersANewThoughtAndAddingWritingUnlessReadOnly) {
  for (const bool readOnly : {false, true}) {
    open({{"A", QPointF(0, 0)}}, false, readOnly);
    WindowToolbar toolbar(*store, nullptr);
    int newThoughts = 0;
    int adds = 0;
    ToolbarActions actions;
    actions.newThought = [&] { ++newThoughts; };
    actions.addContent = [&](QWidget*, Appearance) { ++adds; };
    toolbar.setActions(actions);
    toolbar.resize(1000, WindowToolbar::kHeight);
    toolbar.refresh();
    toolbar.show();
    ControlButton* newThought = toolbar.newThoughtButton();
    ControlButton* add = toolbar.addContentButton();
    ASSERT_TRUE(newThought->isVisibleTo(&toolbar));
    ASSERT_TRUE(add->isVisibleTo(&toolbar));
    EXPECT_EQ(newThought->accessibleName(), QStringLiteral("New thought in workspace"));
    EXPECT_EQ(newThought->toolTip(), QStringLiteral("Create a thought in this workspace and open it in the editor"));
    EXPECT_EQ(add->accessibleName(), QStringLiteral("Add to workspace"));
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add existing thoughts or passages to this workspace"));
    // New thought comes before Add to workspace, both icons only.
    EXPECT_LT(newThought->x(), add->x());
    EXPECT_FALSE(newThought->icon().isNull());
    EXPECT_TRUE(newThought->text().isEmpty());
    EXPECT_EQ(newThought->isEnabled(), !readOnly);
    EXPECT_EQ(add->isEnabled(), !readOnly);
    newThought->click();
    add->click();
    EXPECT_EQ(newThoughts, readOnly ? 0 : 1) << readOnly;
    EXPECT_EQ(adds, readOnly ? 0 : 1) << readOnly;
  }
}

// The canvas keeps its last frame and draws again only what a pan uncovered
// or what changed; after any run of changes it must show what a canvas
// drawn afresh shows.
TEST_F(WorkspaceCanvasTest, AFrameDrawnInPiecesLooksLikeOneDrawnWhole) {
  open({{"A", QPointF(-300, 0)}, {"B", QPointF(300, 0)}, {"C", QPointF(0, 260)}}, true);
  canvas->setReduceMotion(true);
  // Active throughout, as it is again when compared at the end.
  canvas->activateWindow();
  settle();
  ASSERT_TRUE(canvas->isActiveWindow());
  const auto step = [&](const std::function<void()>& change) {
    change();
    settle();
    drawn(*canvas);
  };
  drawn(*canvas);
  step([&] { store->moveCanvasCamera(QStringLiteral("W"), CanvasCamera::panned(canvas->viewport(), QPointF(7, -3))); });
  step([&] { store->moveCanvasCamera(QStringLiteral("W"), CanvasCamera::panned(canvas->viewport(), QPointF(-2, 5))); });
  step([&] { store->selectCard(ref("B")); });
  step([&] { QTest::mouseMove(canvas.get(), centreOf("C")); });
  step([&] { QTest::mouseMove(canvas.get(), QPoint(5, 5)); });
  const QPoint from = centreOf("A");
  step([&] { QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, from); });
  for (int i = 1; i <= 4; ++i) step([&] { QTest::mouseMove(canvas.get(), from + QPoint(12, 9) * i); });
  step([&] { QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(48, 36)); });
  step([&] {
    Archive changed = store->archive();
    connect(changed.collection, ref("B"), ref("C"));
    store->setArchive(std::move(changed));
  });
  ASSERT_EQ(canvas->scene().edges().size(), 2u);

  // Drawn before another window takes the activity, which would redraw
  // the whole frame.
  const QRect differs = differenceFromFresh(drawn(*canvas));
  EXPECT_TRUE(differs.isEmpty()) << "pixels differ in " << differs.x() << "," << differs.y() << " " << differs.width()
                                 << "x" << differs.height();
}

// While a zoom settles at a level never drawn, the frames show the cards'
// pictures at the zoom before, scaled, as its pictures are made between
// them; once they are, the frame must show what a canvas drawn afresh
// shows, cards at rest (whose pictures hold their border) and a selected
// one alike.
TEST_F(WorkspaceCanvasTest, AZoomSettledAtANewLevelLooksLikeAFreshDraw) {
  open({{"A", QPointF(-300, 0)}, {"B", QPointF(300, 0)}, {"C", QPointF(0, 260)}}, true);
  canvas->setReduceMotion(true);
  canvas->activateWindow();
  store->selectCard(ref("B"));
  settle();
  ASSERT_TRUE(canvas->isActiveWindow());
  drawn(*canvas);
  // In past the pictures drawn, then out past them.
  for (const double factor : {1.55, 0.45}) {
    store->moveCanvasCamera(QStringLiteral("W"), CanvasCamera::magnified(canvas->viewport(), factor, QPointF(60, -40)));
    drawn(*canvas);
    EXPECT_FALSE(canvas->zoomSettled()) << factor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->zoomSettled(); }, 5000)) << factor;
    const QRect differs = differenceFromFresh(drawn(*canvas));
    EXPECT_TRUE(differs.isEmpty()) << factor << ": pixels differ in " << differs.x() << "," << differs.y() << " "
                                   << differs.width() << "x" << differs.height();
    canvas->activateWindow();
    settle();
  }
}

// A zoom out that brings back cards drawn at an earlier zoom shows them from
// those pictures, scaled, while it moves: a frame per wheel notch draws no
// card's writing. Once it settles, their pictures at it are made and the
// frame looks like a fresh draw.
TEST_F(WorkspaceCanvasTest, CardsBroughtBackByAMovingZoomStandInWithTheirKeptPictures) {
  open({{"A", QPointF(-300, 0)}, {"B", QPointF(300, 0)}, {"C", QPointF(0, 260)}}, true);
  canvas->setReduceMotion(true);
  canvas->activateWindow();
  settle();
  drawn(*canvas);
  // Above A's centre, so that C, below it, leaves the view too.
  const QPointF aboutA = QPointF(centreOf("A")) - QPointF(canvas->width(), canvas->height()) / 2 - QPointF(0, 60);
  const auto zoomBy = [&](double factor) {
    store->moveCanvasCamera(QStringLiteral("W"), CanvasCamera::magnified(canvas->viewport(), factor, aboutA));
  };
  // In until only A shows, settled there: B and C keep only their pictures
  // at the zoom before.
  zoomBy(3);
  drawn(*canvas);
  ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->zoomSettled(); }, 5000));
  drawn(*canvas);
  const QRectF view(QPointF(), QSizeF(canvas->size()));
  ASSERT_FALSE(canvas->cardViewRect(ref("B")).intersects(view));
  ASSERT_FALSE(canvas->cardViewRect(ref("C")).intersects(view));

  const std::uint64_t before = canvas->picturesMade();
  const std::uint64_t linesBefore = canvas->lineItemsWorkedOut();
  for (const double notch : {0.8, 0.6}) {
    zoomBy(notch);
    drawn(*canvas);
    EXPECT_FALSE(canvas->zoomSettled());
  }
  EXPECT_TRUE(canvas->cardViewRect(ref("B")).intersects(view));
  EXPECT_TRUE(canvas->cardViewRect(ref("C")).intersects(view));
  EXPECT_EQ(canvas->picturesMade(), before);

  ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->zoomSettled(); }, 5000));
  EXPECT_EQ(canvas->picturesMade(), before + 3);
  // Nor did any of those frames work out the line's pieces again: only the
  // camera moved.
  EXPECT_EQ(canvas->lineItemsWorkedOut(), linesBefore);
  const QRect differs = differenceFromFresh(drawn(*canvas));
  EXPECT_TRUE(differs.isEmpty()) << "pixels differ in " << differs.x() << "," << differs.y() << " " << differs.width()
                                 << "x" << differs.height();
}

// A paint with no time left for pictures draws the cards without one blank
// (the shadow and paper their pictures are drawn over: only the cards
// differ from the whole frame) and leaves their pictures to the turns after
// it. Those turns make the
// pictures of the faces the cards have then: B's writing changes while the
// canvas is put away, and only its new face is drawn. Once all are made the
// frame is the one a canvas drawing them at once shows.
TEST_F(WorkspaceCanvasTest, CardsAPaintHasNoTimeForShowBlankUntilLaterTurnsMakeTheirCurrentPictures) {
  open({{"A", QPointF(-300, 0)}, {"B", QPointF(300, 0)}, {"C", QPointF(0, 260)}}, true);
  WorkspaceCanvas late(*store, QStringLiteral("W"), Appearance::light);
  late.setPictureSlice(std::chrono::nanoseconds(0));
  late.resize(canvas->size());
  const QImage whole = drawn(*canvas);

  const QImage blank = drawn(late);
  EXPECT_EQ(late.picturesMade(), 0u);
  EXPECT_EQ(late.blankCardsDrawn(), 3u);
  EXPECT_TRUE(late.picturesPending());
  // Each card with its shadow: with no backdrop kept yet, a blank card is
  // drawn as shapes, its shadow's edges smoothed apart from the picture's.
  QRegion cards;
  const double shadow = late.viewport().zoom * (CanvasCardPicture::kShadowMargin + 2) + 2;
  for (const QString& title : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
    cards += late.cardViewRect(ref(title)).adjusted(-shadow, -shadow, shadow, shadow).toAlignedRect();
  QRect differs;
  for (int y = 0; y < blank.height(); ++y)
    for (int x = 0; x < blank.width(); ++x)
      if (blank.pixel(x, y) != whole.pixel(x, y)) {
        differs |= QRect(x, y, 1, 1);
        EXPECT_TRUE(cards.contains(QPoint(x, y))) << "only the cards' writing is left out: " << x << "," << y;
        if (!cards.contains(QPoint(x, y))) return;
      }
  EXPECT_FALSE(differs.isEmpty()) << "the writing is left for later";
  // The blank cards' paper is the paper of a drawn card.
  const QPoint paper = late.cardViewRect(ref("A")).topLeft().toPoint() + QPoint(12, 12);
  EXPECT_EQ(blank.pixel(paper), whole.pixel(paper));

  // Not shown, the canvas makes no pictures; B's writing changes meanwhile.
  settle();
  EXPECT_EQ(late.picturesMade(), 0u);
  rewriteFirstBlock(QStringLiteral("B"), QStringLiteral("B changed its mind."));
  settle();
  late.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return late.picturesMade() == 3 && !late.picturesPending(); }, 5000));
  settle();
  EXPECT_EQ(late.picturesMade(), 3u) << "no picture of B's face before the change";
  EXPECT_TRUE(drawn(late) == drawn(*canvas)) << "each card drawn again as its picture was made";
}

// What reaches the screen, read back from the window's backing store (a
// render of the widget paints it afresh, so it cannot see this): cards the
// kept frame holds blank come whole by themselves once their pictures can
// be made, however they get them and with no input. The canvas is drawn in
// an active window with no time for pictures while it is put away, so its
// turn finds it hidden; A's writing changes, so the first paint once it
// shows draws A's rectangle only, with time to spare. B beside A is not in
// it; B under A's shadow gets its picture there but only its part inside
// A's rectangle drawn.
TEST_F(WorkspaceCanvasTest, CardsTheFrameHoldsBlankReachTheScreenWholeByThemselves) {
  const std::pair<const char*, QPointF> cases[] = {{"B beside A", QPointF(300, 0)},
                                                   {"B under A's shadow", QPointF(-200, 120)}};
  for (const auto& [name, b] : cases) {
    SCOPED_TRACE(name);
    open({{"A", QPointF(-300, 0)}, {"B", b}});
    QWidget window;
    window.resize(canvas->size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* late = new WorkspaceCanvas(*store, QStringLiteral("W"), Appearance::light, {}, &window);
    late->setPictureSlice(std::chrono::nanoseconds(0));
    late->resize(window.size());
    drawn(*late);
    settle();
    ASSERT_FALSE(late->isVisible());
    ASSERT_EQ(late->picturesMade(), 0u);
    ASSERT_EQ(late->blankCardsDrawn(), 2u);
    late->setPictureSlice(kEveryPicture);
    rewriteFirstBlock(QStringLiteral("A"), QStringLiteral("A changed its mind."));
    settle();
    const QImage whole = drawn(*canvas);
    late->show();
    // The canvas's own pixels: its rounded corners and floating controls
    // are left out of the frame a render without children draws.
    QRegion own = late->mask();
    for (const QWidget* control : late->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (control->isVisible()) own -= control->geometry();
    QRect differs;
    const bool shown = QTest::qWaitFor(
        [&] {
          const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
          differs = screen.size() == whole.size() ? QRect() : screen.rect();
          for (int y = 0; y < screen.height() && differs != screen.rect(); ++y)
            for (int x = 0; x < screen.width(); ++x)
              if (screen.pixel(x, y) != whole.pixel(x, y) && own.contains(QPoint(x, y))) differs |= QRect(x, y, 1, 1);
          return differs.isEmpty();
        },
        5000);
    const QRect cardB = late->cardViewRect(ref("B")).toAlignedRect();
    EXPECT_TRUE(shown) << "the screen differs from the whole frame in " << differs.x() << "," << differs.y() << " "
                       << differs.width() << "x" << differs.height() << "; B is at " << cardB.x() << "," << cardB.y()
                       << " " << cardB.width() << "x" << cardB.height();
    EXPECT_EQ(late->picturesMade(), 2u);
  }
}

TEST_F(WorkspaceCanvasTest, ACanvasShownAgainTakesBackItsCardsAsMeasuredSaveOneWhoseWritingChanged) {
  open({{"A", QPointF(-300, 0)}, {"B", QPointF(300, 0)}, {"C", QPointF(0, 260)}}, true);
  const auto shownAgain = [&] {
    auto made = std::make_unique<WorkspaceCanvas>(*store, QStringLiteral("W"), Appearance::light);
    made->setPictureSlice(kEveryPicture);
    made->resize(800, 600);
    made->show();
    settle();
    return made;
  };
  drawn(*canvas);
  canvas.reset();
  CanvasCardShelf& shelf = CanvasCardShelf::of(*store);
  ASSERT_EQ(shelf.size(), 3u);

  // B's writing changes while no canvas shows it.
  rewriteFirstBlock(QStringLiteral("B"), QStringLiteral("B changed its mind."));
  settle();

  canvas = shownAgain();
  EXPECT_EQ(shelf.size(), 1u) << "A and C are taken back; B's old card is not";
  ASSERT_TRUE(canvas->cardFace(ref("B")));
  EXPECT_EQ(canvas->cardFace(ref("B"))->preview.blocks.front().text, QStringLiteral("B changed its mind."));
  const QImage again = drawn(*canvas);

  // The same canvas with every card measured afresh.
  canvas.reset();
  shelf.clear();
  canvas = shownAgain();
  const QImage fresh = drawn(*canvas);
  EXPECT_TRUE(again == fresh) << "a card taken back draws as one measured afresh";
}

TEST_F(WorkspaceCanvasTest, AHoveredBorderFadesUnlessMotionIsReducedAndContrastReachesTheBars) {
  for (const bool reduceMotion : {false, true}) {
    open({{"A", QPointF(0, 0)}, {"B", QPointF(600, 0)}});
    canvas->setReduceMotion(reduceMotion);
    QApplication::setActiveWindow(canvas.get());
    QTest::mouseMove(canvas.get(), centreOf("A"));
    EXPECT_EQ(canvas->hoverFading(), !reduceMotion) << reduceMotion;
    QTest::mouseMove(canvas.get(), QPoint(5, 5)); // off every card: A fades back
    EXPECT_EQ(canvas->hoverFading(), !reduceMotion) << reduceMotion;
  }
  EXPECT_EQ(canvas->zoomBar()->look(), floatingBarLook(Appearance::light, false));
  canvas->setIncreasedContrast(true);
  EXPECT_EQ(canvas->zoomBar()->look(), floatingBarLook(Appearance::light, true));
}

TEST(CanvasCardBorder, AHoverFadesBetweenTheTwoOpacitiesOfTheCardsState) {
  struct Case {
    bool selected, hovered;
    double blend;
    double opacity;
  };
  const Case cases[] = {
      {false, true, 0, 0.055},     {false, true, 0.5, 0.1025}, {false, true, 1, 0.15}, {false, false, 0, 0.15},
      {false, false, 0.5, 0.1025}, {false, false, 1, 0.055},   {true, true, 0, 0.34}, // a selected card's border does
                                                                                      // not follow the pointer
  };
  for (const Case& c : cases) {
    CanvasCardLook look;
    look.selected = c.selected;
    look.hovered = c.hovered;
    look.hoverBlend = c.blend;
    EXPECT_NEAR(CanvasCardPicture::borderOpacity(look), c.opacity, 1e-12) << c.selected << c.hovered << c.blend;
  }
}

// Removals confirmed without asking (nothing here removes anything).
class CanvasToolbarRemovals final : public RemovalAlertPresenter {
public:
  void confirm(const RemovalAlert&, std::function<void(bool)> answered) override { answered(true); }
};

TEST_F(WorkspaceCanvasTest, AddToWorkspaceTogglesItsPickerAndLooksSelectedWhileItShows) {
  open({{"A", QPointF(0, 0)}});
  QWidget window;
  window.resize(1000, 700);
  auto* toolbar = new WindowToolbar(*store, nullptr, &window);
  NavigationHistory navigation;
  CanvasPopovers popovers(*store, OpeningContext{navigation, {}}, std::make_unique<CanvasToolbarRemovals>());
  ToolbarActions actions;
  actions.addContent = [&](QWidget* anchor, Appearance appearance) {
    popovers.toggleContentPicker(anchor, appearance);
  };
  actions.addContentShown = [&] { return popovers.showsContentPicker(); };
  toolbar->setActions(actions);
  QObject::connect(&popovers, &CanvasPopovers::shownChanged, toolbar, &WindowToolbar::refresh);
  toolbar->resize(1000, WindowToolbar::kHeight);
  window.show();
  toolbar->refresh();
  ControlButton* add = toolbar->addContentButton();
  ASSERT_TRUE(add->isVisibleTo(&window));
  EXPECT_FALSE(add->style().selected);
  add->click();
  EXPECT_TRUE(popovers.showsContentPicker());
  EXPECT_TRUE(add->style().selected);
  // A second press closes the picker and leaves it closed.
  add->click();
  EXPECT_FALSE(popovers.showsContentPicker());
  EXPECT_FALSE(add->style().selected);
  add->click();
  EXPECT_TRUE(popovers.showsContentPicker());
  popovers.dismiss(); // the picker's own dismissal
  EXPECT_FALSE(add->style().selected);
}

// The canvas's popovers as the window wires them: each control toggles its
// own, and is drawn selected while it shows.
void wirePopovers(WorkspaceCanvas& canvas, CanvasPopovers& popovers) {
  CanvasActions actions;
  actions.addContent = [&](QWidget* anchor) { popovers.toggleContentPicker(anchor, Appearance::light); };
  actions.manageConnections = [&](const ContentRef&, QWidget* anchor) {
    popovers.toggleConnections(anchor, Appearance::light);
  };
  actions.popoverAnchor = [&]() -> const QWidget* { return popovers.shownAnchor(); };
  canvas.setActions(actions);
  QObject::connect(&popovers, &CanvasPopovers::shownChanged, &canvas, [&] { canvas.popoversChanged(); });
}

// A button drawn selected differs from itself drawn plain.
bool drawnSelected(ControlButton& button) {
  const QImage now = widgetPicture(button);
  button.setSelected(!button.style().selected);
  const QImage other = widgetPicture(button);
  button.setSelected(!button.style().selected);
  return now != other && button.style().selected;
}

TEST_F(WorkspaceCanvasTest, TheEmptyCanvasDrawsItsSymbolsAndAddToWorkspaceTogglesItsPicker) {
  open({});
  ASSERT_TRUE(canvas->emptyState()->isVisible());
  auto* symbol = canvas->emptyState()->findChild<SymbolView*>();
  ASSERT_NE(symbol, nullptr);
  const double side = symbol->side();
  EXPECT_EQ(side, symbolSide(28));
  EXPECT_LT(symbolMismatch(*symbol,
                           QRectF(symbol->width() / 2.0 - side / 2, symbol->height() / 2.0 - side / 2, side, side),
                           QStringLiteral("square.on.square"), symbol->color()),
            0.2);
  ControlButton* newThought = canvas->emptyNewThoughtButton();
  const int iconSide = newThought->style().iconSize;
  EXPECT_LT(
      symbolMismatch(*newThought,
                     QRectF(newThought->style().textPadding, (newThought->height() - iconSide) / 2, iconSide, iconSide),
                     QStringLiteral("square.and.pencil"), newThought->currentLook().label),
      0.2);
  EXPECT_GE(newThought->width(), newThought->fontMetrics().horizontalAdvance(newThought->text()) + iconSide)
      << "the button widens for its symbol";

  NavigationHistory navigation;
  CanvasPopovers popovers(*store, OpeningContext{navigation, {}}, std::make_unique<CanvasToolbarRemovals>());
  wirePopovers(*canvas, popovers);
  ControlButton* add = canvas->emptyAddButton();
  EXPECT_FALSE(add->style().selected);
  for (int round = 0; round < 2; ++round) {
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    ASSERT_TRUE(popovers.showsContentPicker()) << round;
    EXPECT_TRUE(popovers.shown()->isVisible());
    EXPECT_TRUE(drawnSelected(*add)) << "drawn selected while its picker shows";
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    EXPECT_FALSE(popovers.shownAnchor()) << "a second click closes the picker and leaves it closed";
    EXPECT_FALSE(add->style().selected);
  }
  QTest::mouseClick(add, Qt::LeftButton);
  popovers.dismiss(); // the picker's own dismissal
  EXPECT_FALSE(add->style().selected);
}

TEST_F(WorkspaceCanvasTest, ManageConnectionsTogglesItsPopoverAndLooksSelectedWhileItShows) {
  open({{"A", QPointF(-200, 0)}, {"B", QPointF(200, 0)}}, true);
  NavigationHistory navigation;
  CanvasPopovers popovers(*store, OpeningContext{navigation, {}}, std::make_unique<CanvasToolbarRemovals>());
  wirePopovers(*canvas, popovers);
  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centreOf("A"));
  settle();
  ControlButton* manage = canvas->manageConnectionsButton();
  ASSERT_TRUE(manage->isVisibleTo(canvas.get()));
  for (int round = 0; round < 2; ++round) {
    QTest::mouseClick(manage, Qt::LeftButton);
    settle();
    ASSERT_TRUE(popovers.showsConnections()) << round;
    EXPECT_TRUE(drawnSelected(*manage)) << "drawn selected while its popover shows";
    QTest::mouseClick(manage, Qt::LeftButton);
    settle();
    EXPECT_FALSE(popovers.shownAnchor()) << "a second click closes the popover and leaves it closed";
    EXPECT_FALSE(manage->style().selected);
  }
  // Open for A, then B selected: the press shows B's connections rather
  // than closing A's.
  QTest::mouseClick(manage, Qt::LeftButton);
  settle();
  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centreOf("B"));
  settle();
  ASSERT_TRUE(manage->isVisibleTo(canvas.get()));
  QTest::mouseClick(manage, Qt::LeftButton);
  settle();
  ASSERT_TRUE(popovers.showsConnections());
  EXPECT_EQ(static_cast<ConnectionsPopover*>(popovers.shown())->subject(), ref("B"));
  EXPECT_TRUE(manage->style().selected);
}

// Escape in either of the canvas's pop-ups closes it and gives the keyboard
// back to the canvas it was opened over, where the arrows and Tab go on
// moving among the cards. The connections of a card that has none show no
// filter field: the pop-up takes the keyboard itself.
TEST_F(WorkspaceCanvasTest, EscapeInItsPopUpsGivesTheKeyboardBackToTheCanvas) {
  enum class PopUp { addToWorkspace, connections, noConnections };
  for (const PopUp popUp : {PopUp::addToWorkspace, PopUp::connections, PopUp::noConnections}) {
    const bool empty = popUp == PopUp::addToWorkspace;
    const char* name = empty                         ? "Add to workspace…"
                       : popUp == PopUp::connections ? "Manage connections"
                                                     : "Manage connections of a card without any";
    if (empty)
      open({});
    else
      open({{"A", QPointF(-200, 0)}, {"B", QPointF(200, 0)}}, popUp == PopUp::connections);
    // In a window with more to take the keyboard, as the program's is.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QPushButton(QStringLiteral("Elsewhere"), &window));
    column->addWidget(canvas.get());
    const auto release = qScopeGuard([&] { canvas->setParent(nullptr); });
    window.resize(800, 660);
    window.show();
    NavigationHistory navigation;
    CanvasPopovers popovers(*store, OpeningContext{navigation, {}}, std::make_unique<CanvasToolbarRemovals>());
    wirePopovers(*canvas, popovers);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << name;
    settle();
    QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, empty ? QPoint(20, 20) : centreOf("A"));
    settle();
    ASSERT_EQ(QApplication::focusWidget(), canvas.get()) << name;
    QTest::mouseClick(empty ? canvas->emptyAddButton() : canvas->manageConnectionsButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(popovers.shown(), nullptr) << name;
    QWidget* inside = QApplication::focusWidget();
    ASSERT_TRUE(inside && popovers.shown()->isAncestorOf(inside)) << name << ": the pop-up takes the keyboard";
    QTest::keyClick(inside, Qt::Key_Escape);
    settle();
    EXPECT_EQ(popovers.shown(), nullptr) << name;
    EXPECT_EQ(QApplication::focusWidget(), canvas.get()) << name << ": the keyboard is back on the canvas";
  }
}

// A pop-up goes with the control it was opened from: when the canvas is
// left (hidden under another page) or the card is no longer selected, its
// connections close instead of standing over whatever shows next.
TEST_F(WorkspaceCanvasTest, ThePopUpClosesWhenItsControlGoes) {
  for (const bool leaving : {true, false}) {
    open({{"A", QPointF(-200, 0)}, {"B", QPointF(200, 0)}});
    NavigationHistory navigation;
    CanvasPopovers popovers(*store, OpeningContext{navigation, {}}, std::make_unique<CanvasToolbarRemovals>());
    wirePopovers(*canvas, popovers);
    QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centreOf("A"));
    settle();
    QTest::mouseClick(canvas->manageConnectionsButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(popovers.showsConnections()) << leaving;
    QPointer<QWidget> shown = popovers.shown();
    if (leaving)
      canvas->hide();
    else
      canvas->manageConnectionsButton()->hide();
    settle();
    EXPECT_EQ(popovers.shown(), nullptr) << leaving;
    EXPECT_TRUE(!shown || !shown->isVisible()) << leaving;
  }
}

TEST(CanvasCardPreviewMarks, ListsAndCheckBoxesAreMarkedBesideTheirFirstLines) {
  widgetApplication();
  CanvasCardFace face;
  face.ref = ContentRef::thought(QStringLiteral("T"));
  face.kept = true;
  Block done = Block::make(QStringLiteral("d"), BlockKind::todo, QStringLiteral("Pack the books"));
  done.checked = true;
  face.preview.blocks = {Block::make(QStringLiteral("n1"), BlockKind::numbered, QStringLiteral("First")),
                         Block::make(QStringLiteral("n2"), BlockKind::numbered, QStringLiteral("Second")),
                         Block::make(QStringLiteral("p"), BlockKind::bullet, QStringLiteral("A point")), done,
                         Block::make(QStringLiteral("e"), BlockKind::todo, QString())};
  const CanvasCardPicture picture(face, Appearance::light);
  const std::vector<CanvasPreviewMark>& marks = picture.previewMarks();
  ASSERT_EQ(marks.size(), 5u);
  QStringList texts;
  for (const CanvasPreviewMark& mark : marks) texts << mark.text;
  EXPECT_EQ(texts, (QStringList{"1.", "2.", "•", "", ""}));
  EXPECT_EQ(marks[3].kind, CanvasPreviewMarkers::Kind::checkbox);
  EXPECT_TRUE(marks[3].checked);
  EXPECT_FALSE(marks[4].checked); // an empty to-do still has its line and box, and its hint
  EXPECT_EQ(marks[4].hint, QStringLiteral("To-do"));
  EXPECT_TRUE(marks[3].hint.isEmpty());
  EXPECT_EQ(marks[3].rect.size(), QSizeF(15, 15));
  // Each mark sits lower than the one before, on its own block's line.
  for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_GT(marks[i].rect.top(), marks[i - 1].rect.top()) << i;
  // A check box's line lies in the preview's text: the box starts left of
  // the writing, within the indent the editor leaves for it.
  EXPECT_LT(marks[3].rect.right(), 30);
}

// A card's picture at rest, made from its backdrop, looks as the card
// drawn whole (shadow, paper, writing, then its border) at that scale, for a
// kept card and for a suggestion's action row, in both contrasts.
TEST(CanvasCardBorder, APictureAtRestLooksLikeTheCardDrawnWhole) {
  widgetApplication();
  for (const bool kept : {true, false})
    for (const bool contrast : {false, true}) {
      CanvasCardFace face;
      face.ref = ContentRef::thought(QStringLiteral("T"));
      face.kept = kept;
      face.title = QStringLiteral("Packing list");
      face.status = QStringLiteral("From \u201CTrips\u201D");
      face.preview.blocks = {Block::make(QStringLiteral("p"), BlockKind::paragraph, QStringLiteral("Books first.")),
                             Block::make(QStringLiteral("b"), BlockKind::bullet, QStringLiteral("Then the lamps"))};
      CanvasCardPicture card(face, Appearance::light);
      card.setIncreasedContrast(contrast);
      constexpr double scale = 1.37;
      CanvasCardBackdrops backdrops;
      const QImage picture = card.picture(scale, 1, false, backdrops, true).toImage();
      QImage whole(picture.size(), picture.format());
      whole.fill(Qt::transparent);
      {
        QPainter painter(&whole);
        painter.scale(scale, scale);
        painter.translate(CanvasCardPicture::kShadowMargin, CanvasCardPicture::kShadowMargin);
        CanvasCardLook rest;
        rest.increasedContrast = contrast;
        card.paint(painter, rest);
      }
      int differing = 0;
      for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) differing += picture.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
      EXPECT_EQ(differing, 0) << "kept " << kept << ", contrast " << contrast;
    }
}

TEST(CanvasCardBorder, FollowsSelectionHoverWindowAndContrast) {
  struct Case {
    bool selected, hovered, active, contrast;
    double opacity;
  };
  const Case cases[] = {
      {true, false, true, false, 0.34},   {true, false, true, true, 0.75},    {true, false, false, false, 0.2},
      {true, false, false, true, 0.55},   {false, true, true, false, 0.15},   {false, true, true, true, 0.55},
      {false, true, false, false, 0.055}, {false, false, true, false, 0.055}, {false, false, true, true, 0.4},
  };
  for (const Case& c : cases) {
    CanvasCardLook look;
    look.selected = c.selected;
    look.hovered = c.hovered;
    look.windowActive = c.active;
    look.increasedContrast = c.contrast;
    EXPECT_EQ(CanvasCardPicture::borderOpacity(look), c.opacity) << c.selected << c.hovered << c.active << c.contrast;
  }
}

} // namespace
} // namespace velmora::testing
