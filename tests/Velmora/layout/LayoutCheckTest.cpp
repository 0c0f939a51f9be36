// The layout check itself, on small windows that show each fault it finds
// and each look it must let pass.
#include "LayoutCheck.h"

#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/controls/look/FloatingContentView.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Too wide for any label or list here that holds it unelided, and with spaces to wrap at. The
// expected faults repeat it letter for letter, so its curly apostrophe must come through the check
// unchanged.
const QString kWords = QStringLiteral("Explore a thought’s connections, then save the canvas as a workspace.");

// The application is declared before the widget because members are built in that order, and no
// QWidget may be made before a QApplication exists.
struct Window {
  Window() {
    window.setObjectName(QStringLiteral("window"));
    window.resize(400, 300);
  }
  // Geometry and scroll ranges settle only once the window is shown and its queued events have
  // run, so both come before the check. Calling it again after a change is fine: showing a visible
  // window does nothing, and the new events are delivered.
  QStringList faults() {
    window.show();
    deliverQueued();
    return layoutFaults(window);
  }
  QApplication& application = widgetApplication();
  QWidget window;
};

TEST(LayoutCheck, ATextCutByItsOwnBoxOrItsParentIsNamed) {
  struct Case {
    const char* name;
    std::function<void(QWidget&)> build;
    QString fault; // empty: none
  };
  const Case cases[] = {
      {"a label narrower than its words",
       [](QWidget& window) {
         auto* label = new QLabel(kWords, &window);
         label->setObjectName(QStringLiteral("message"));
         // The window has no layout, so this frame stays as set: 120 pixels is far less than the
         // words need on one line.
         label->setGeometry(10, 10, 120, 30);
       },
       QStringLiteral("cut: window > message “") + kWords + QStringLiteral("”")},
      {"the same words elided",
       [](QWidget& window) { (new ElidedLabel(kWords, &window))->setGeometry(10, 10, 120, 30); }, QString()},
      {"a wrapped label one line high",
       [](QWidget& window) {
         auto* label = new QLabel(kWords, &window);
         label->setObjectName(QStringLiteral("message"));
         label->setWordWrap(true);
         // At 140 pixels the words wrap to several lines while the height holds one, so this cut
         // is up and down, not sideways. The expected fault stops at the opening quote and leaves
         // open which text is quoted.
         label->setGeometry(10, 10, 140, label->fontMetrics().height());
       },
       QStringLiteral("cut: window > message “")},
      {"a wrapped label with room for its lines",
       [](QWidget& window) {
         auto* label = new QLabel(kWords, &window);
         label->setWordWrap(true);
         // The height is asked for the same 140 pixels the label gets; another width would wrap
         // differently and the height might not fit.
         label->setGeometry(10, 10, 140, label->heightForWidth(140));
       },
       QString()},
      {"a label past its parent's edge",
       [](QWidget& window) {
         auto* box = new QWidget(&window);
         box->setObjectName(QStringLiteral("box"));
         box->setGeometry(10, 10, 100, 40);
         auto* label = new QLabel(QStringLiteral("Tide tables"), box);
         label->setObjectName(QStringLiteral("title"));
         // The label starts at 60 in a box 100 wide, so 40 pixels of it show. Its own size is its
         // full size hint, which leaves the box's edge as the only thing that cuts.
         label->setGeometry(60, 5, label->sizeHint().width(), label->sizeHint().height());
       },
       QStringLiteral("cut: window > box > title “Tide tables” (by the edge of window > box)")},
  };
  for (const Case& c : cases) {
    Window window;
    // Built before the window is shown, since a child added to a window already visible stays
    // hidden until shown itself.
    c.build(window.window);
    const QStringList faults = window.faults();
    if (c.fault.isEmpty()) {
      EXPECT_TRUE(faults.isEmpty()) << c.name << ": " << faults.join(u'\n').toStdString();
    } else {
      // Without this, an empty list would pass the loop below with nothing compared. The loop then
      // holds every fault to the expected start, so an extra fault of another kind fails too.
      ASSERT_FALSE(faults.isEmpty()) << c.name;
      for (const QString& fault : faults)
        EXPECT_TRUE(fault.startsWith(c.fault)) << c.name << ": " << fault.toStdString();
    }
  }
}

TEST(LayoutCheck, RowsScrolledPartlyOutOfViewPassButRowsTooNarrowDoNot) {
  Window window;
  auto* scroll = new QScrollArea(&window.window);
  scroll->setGeometry(0, 0, 300, 100);
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  for (int i = 0; i < 20; ++i) column->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
  // The layout is filled first because the scroll area takes the widget's size from its size hint
  // here. It also takes ownership of the widget, which was made without a parent.
  scroll->setWidget(rows);
  auto* list = new QListWidget(&window.window);
  list->setObjectName(QStringLiteral("list"));
  list->setGeometry(0, 120, 300, 90);
  for (int i = 0; i < 20; ++i) list->addItem(QStringLiteral("Item %1").arg(i));
  window.window.show();
  deliverQueued();
  // Scroll values are clamped to the bar's range, which is known only after the layout above has
  // run; set earlier, both would stay at 0.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2 + 7);
  // A list scrolls by whole items by default, so 3 puts "Item 3" on top and leaves "Item 5",
  // lengthened below, as the third row in view.
  list->verticalScrollBar()->setValue(3);
  EXPECT_TRUE(window.faults().isEmpty()) << window.faults().join(u'\n').toStdString();
  // A row wider than a list that cannot scroll sideways is cut at its side
  // unless it is elided.
  list->item(5)->setText(QStringLiteral("Item 5 ") + kWords);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(window.faults().isEmpty()) << window.faults().join(u'\n').toStdString();
  // Only the elide mode changes between the passing check above and the failing one below, so the
  // missing ellipsis alone makes the fault.
  list->setTextElideMode(Qt::ElideNone);
  const QStringList faults = window.faults();
  ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
  EXPECT_TRUE(faults.front().startsWith(QStringLiteral("cut: window > list “Item 5 "))) << faults.front().toStdString();
}

// A page may scroll sideways (a timeline does); a pop-up's list never
// should: its rows are read without scrolling them.
TEST(LayoutCheck, AListScrollingSidewaysInAPopUpIsNamed) {
  widgetApplication();
  QMainWindow main;
  main.setObjectName(QStringLiteral("main"));
  main.setCentralWidget(new QWidget);
  main.resize(500, 400);
  auto* panel = new FloatingContentView(Appearance::light, &main);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setGeometry(20, 20, 200, 200);
  auto* list = new QListWidget(panel);
  list->setObjectName(QStringLiteral("rows"));
  list->setGeometry(10, 10, 180, 180);
  list->addItem(QStringLiteral("Item ") + kWords);
  main.show();
  deliverQueued();
  // Proves that the row really overflows the list; otherwise the check below would not be testing
  // sideways scrolling.
  ASSERT_GT(list->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(popupsOutside(main),
            QStringList{QStringLiteral("sideways: main > panel > rows scrolls sideways in a pop-up")});
  list->item(0)->setText(QStringLiteral("Item"));
  deliverQueued();
  EXPECT_TRUE(popupsOutside(main).isEmpty());
}

TEST(LayoutCheck, APopUpPastTheWindowOrOverTheMenuBarIsNamed) {
  widgetApplication();
  QMainWindow main;
  main.setObjectName(QStringLiteral("main"));
  main.menuBar()->addMenu(QStringLiteral("File"));
  main.setCentralWidget(new QWidget);
  main.resize(500, 400);
  main.show();
  deliverQueued();
  // Read after the window is shown, because the menu bar's height, and with it the top of the
  // content, is settled by the layout.
  const QRect content = main.centralWidget()->geometry();
  auto* panel = new FloatingContentView(Appearance::light, &main);
  panel->setObjectName(QStringLiteral("panel"));
  struct Case {
    const char* name;
    QRect frame;
    bool outside;
  };
  // Each outside frame crosses one edge only. A frame starting 100 above the content's last row
  // and 200 high ends 99 below it; one starting 50 left of the last column and 200 wide ends 149
  // past it.
  const Case cases[] = {
      {"inside", QRect(content.left() + 20, content.top() + 20, 200, 200), false},
      {"past the bottom", QRect(content.left() + 20, content.bottom() - 100, 200, 200), true},
      {"over the menu bar", QRect(content.left() + 20, content.top() - 10, 200, 100), true},
      {"past the right edge", QRect(content.right() - 50, content.top() + 20, 200, 100), true},
  };
  for (const Case& c : cases) {
    panel->setGeometry(c.frame);
    // The panel was made after its window was shown, so it stays hidden until this call.
    panel->show();
    deliverQueued();
    const QStringList faults = popupsOutside(main);
    if (!c.outside) {
      EXPECT_TRUE(faults.isEmpty()) << c.name << ": " << faults.join(u'\n').toStdString();
      continue;
    }
    ASSERT_EQ(faults.size(), 1) << c.name;
    // The position after "at" is left open, since it depends on the menu bar's height.
    EXPECT_TRUE(faults.front().startsWith(QStringLiteral("outside: main > panel at "))) << faults.front().toStdString();
  }
}

// A pop-up's list showing a scroll bar with all its rows in view looks
// unfinished: named, and no longer once it hides its bar.
TEST(LayoutCheck, AScrollBarInAPopUpWithEverythingInViewIsNamed) {
  widgetApplication();
  QMainWindow main;
  main.setObjectName(QStringLiteral("main"));
  main.setCentralWidget(new QWidget);
  main.resize(500, 400);
  auto* panel = new FloatingContentView(Appearance::light, &main);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setGeometry(20, 20, 200, 200);
  auto* list = new QListWidget(panel);
  list->setObjectName(QStringLiteral("rows"));
  list->setGeometry(10, 10, 180, 180);
  list->addItems({QStringLiteral("One"), QStringLiteral("Two")});
  // Forces the bar although two short rows fit easily in 180 pixels.
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  main.show();
  deliverQueued();
  EXPECT_EQ(popupsOutside(main),
            QStringList{
                QStringLiteral("needless scroll bar: main > panel > rows shows a scroll bar with all of it in view")});
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  deliverQueued();
  EXPECT_TRUE(popupsOutside(main).isEmpty());
}

// A menu the program opens from a control is a pop-up like any other: past
// the window's edge it is named. The menu bar's menus are the desktop's.
TEST(LayoutCheck, AProgramsMenuPastTheWindowIsNamedButNotTheMenuBars) {
  widgetApplication();
  QMainWindow main;
  main.setObjectName(QStringLiteral("main"));
  QMenu* file = main.menuBar()->addMenu(QStringLiteral("File"));
  file->addAction(QStringLiteral("Close"));
  main.setCentralWidget(new QWidget);
  main.resize(500, 400);
  main.move(100, 100);
  main.show();
  deliverQueued();
  // In screen coordinates, as popup() takes them. Only 20 pixels of the window remain to the
  // right, less than the menu's text needs. A menu shifts itself to stay on the screen, not in the
  // window, so it can pass this edge.
  const QPoint corner = main.mapToGlobal(QPoint(main.width() - 20, main.height() / 2));
  // A menu is a window of its own even with a parent, so its fault begins at "row-menu" and not at
  // "main". Declared after the main window, it is destroyed first and is not deleted twice.
  QMenu rowMenu(&main);
  rowMenu.setObjectName(QStringLiteral("row-menu"));
  rowMenu.addAction(QStringLiteral("Delete permanently…"));
  rowMenu.popup(corner);
  deliverQueued();
  const QStringList faults = popupsOutside(main);
  ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
  EXPECT_TRUE(faults.front().startsWith(QStringLiteral("outside: row-menu at "))) << faults.front().toStdString();
  rowMenu.popup(main.mapToGlobal(QPoint(40, 60)));
  deliverQueued();
  EXPECT_TRUE(popupsOutside(main).isEmpty());
  // Closed so that only the menu bar's menu is open for the last check.
  rowMenu.close();
  // The menu bar's menu, opened where the desktop puts it, is not counted.
  file->popup(corner);
  deliverQueued();
  // The same corner gave the row's menu a fault, so the menu bar's menu passes for whose it is,
  // not for where it stands.
  EXPECT_TRUE(popupsOutside(main).isEmpty());
  file->close();
}

} // namespace
} // namespace velmora::testing
