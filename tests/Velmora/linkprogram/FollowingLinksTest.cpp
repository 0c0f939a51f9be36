// The real program on an X display of the test's own, following links the
// way a person does, driven from outside the process: a click on a link chip
// in reading opens the thought it names, Ctrl+[ goes back, a Ctrl+click on a
// text link while editing opens its thought too, and a chip to a thought in
// the Trash says so and opens nothing. A small Notion export imported
// through the import sheet (Settings, Library, Import…, the file dialog)
// brings two pages; the link on one page to the other opens the imported
// thought, not the web page, and Back returns; so does the link's hover
// card's "Open in Velmora". What was saved names the thought open last.
//
// The program runs in a child process: this test binary through the
// program's own entry. The child says which thought its page shows, the
// notice, where every link of the shown writing is on the screen and which
// buttons its windows show; the parent does all the pointing and typing.
//
// Skipped where Xvfb or the X tools are not installed. VELMORA_FOLLOW_SCREENSHOT
// names a PNG file to keep the screen in once the chip's thought is open;
// the screens before the chip is clicked and once the imported page's link
// was followed go beside it with "-start" and "-imported" added.
#include "tests/Velmora/linkprogram/WatchedProgram.h"
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/library/views/SearchLayer.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"

#include "core/import/NotionIdentity.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace velmora {
namespace {

constexpr auto kFollowChild = "VELMORA_LINK_FOLLOW_CHILD";

const QString kHomePage = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1");
const QString kOtherPage = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb2");

QString thoughtLink(const QString& id) {
  return QStringLiteral("velmora://thought/") + id;
}

// The page showing writing on its own, when it shows.
FocusedThought* shownThoughtPage(ShellApplication& shell) {
  if (!shell.window()) return nullptr;
  for (FocusedThought* page : shell.window()->findChildren<FocusedThought*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// The middle of the character at `at` on the screen.
QPoint followCharacterOnScreen(BlockTextView& view, qsizetype at) {
  QTextCursor cursor(view.document());
  cursor.setPosition(view.editorText().documentPosition(at));
  const QRect before = view.cursorRect(cursor);
  cursor.setPosition(cursor.position() + 1);
  const QRect after = view.cursorRect(cursor);
  QPoint point = before.center();
  if (after.top() == before.top()) point = QPoint((before.left() + after.left()) / 2, before.center().y());
  return view.viewport()->mapToGlobal(point);
}

// "address@x,y" for each link of the text, at its first character.
QString linksOnScreen(BlockTextView& view) {
  QStringList links;
  const qsizetype length = view.editorText().length();
  for (qsizetype at = 0; at < length; ++at) {
    const std::optional<TextRange> link = view.input().pointer().linkRange(at);
    if (!link || link->location != at) continue;
    const QPoint point = followCharacterOnScreen(view, at);
    links.push_back(view.input().pointer().linkURL(*link).value_or(QString()) +
                    QStringLiteral("@%1,%2").arg(point.x()).arg(point.y()));
  }
  return links.join(u'|');
}

// "text@x,y" for each button that shows in a window.
QString buttonsOnScreen() {
  QStringList buttons;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (!button->isVisible() || button->text().isEmpty()) continue;
      const QPoint centre = button->mapToGlobal(button->rect().center());
      buttons.push_back(button->text() + QStringLiteral("@%1,%2").arg(centre.x()).arg(centre.y()));
    }
  }
  return buttons.join(u'|');
}

// ---- the child: the program's own entry ----
//
// Says, each time it changes: "open: <t:id>" (or "open: none"), "notice:
// <text>" (or "notice: none"), "links: <address>@x,y|…", "buttons:
// <text>@x,y|…" and "search: none" or "search: shown" (the search palette's
// layer over the window) with the first result's title once there is one.
TEST(LinkFollowChild, Runs) {
  if (qEnvironmentVariable(kFollowChild).isEmpty()) GTEST_SKIP() << "run by the test below";
  QString lastOpen, lastNotice, lastLinks, lastButtons, lastSearch;
  using testing::sayChanged;
  testing::runWatchedProgram(
      [&](ShellApplication& shell) {
        if (!shell.store()) return;
        FocusedThought* page = shownThoughtPage(shell);
        sayChanged(lastOpen, QStringLiteral("open: ") + (page ? page->ref().id() : QStringLiteral("none")));
        sayChanged(lastNotice,
                   QStringLiteral("notice: ") + shell.store()->interface().notice.value_or(QStringLiteral("none")));
        if (page && page->editor() && page->editor()->textView())
          sayChanged(lastLinks, QStringLiteral("links: ") + linksOnScreen(*page->editor()->textView()));
        sayChanged(lastButtons, QStringLiteral("buttons: ") + buttonsOnScreen());
        QString search = QStringLiteral("none");
        for (SearchLayer* layer : shell.window()->findChildren<SearchLayer*>())
          if (layer->isVisible()) search = QStringLiteral("shown");
        for (SearchPalette* palette : shell.window()->findChildren<SearchPalette*>())
          if (palette->isVisible() && !palette->stale() && !palette->results().empty())
            search += u' ' + palette->results().front().title;
        sayChanged(lastSearch, QStringLiteral("search: ") + search);
      },
      false);
}

// ---- the parent ----

TextMark chipTo(qsizetype at, const QString& address) {
  TextMark chip;
  chip.start = at;
  chip.length = 1;
  chip.linkMention = LinkMention{address, std::nullopt};
  return chip;
}

class FollowingLinks : public testing::ProgramChildTest {
protected:
  void SetUp() override { prepareProgramHome(); }

  // "Start" (focused) links to "Garden plans" by a chip and by a text link,
  // and to "Old notes", which is in the Trash, by a chip.
  void writeLibrary() {
    Archive archive;
    Collection& library = archive.collection;
    const Timestamp at{1000.0};
    garden = addThought(library, QStringLiteral("Garden plans"),
                        {Block::make(QStringLiteral("B-garden"), BlockKind::paragraph, QStringLiteral("Roses."))}, at)
                 .rawID;
    binned = addThought(library, QStringLiteral("Old notes"),
                        {Block::make(QStringLiteral("B-binned"), BlockKind::paragraph, QStringLiteral("Gone."))}, at)
                 .rawID;
    Thought trashed = *library.thoughts.find(binned);
    trashed.trashed = at;
    library.thoughts.set(binned, trashed);
    TextMark textLink;
    textLink.start = 8;
    textLink.length = 5;
    textLink.link = thoughtLink(garden);
    start =
        addThought(library, QStringLiteral("Start"),
                   {Block::make(QStringLiteral("B-chip"), BlockKind::paragraph,
                                QStringLiteral("Read ") + LinkMention::character() + QStringLiteral(" first."),
                                {chipTo(5, thoughtLink(garden))}),
                    Block::make(QStringLiteral("B-text"), BlockKind::paragraph, QStringLiteral("See the plans too."),
                                {textLink}),
                    Block::make(QStringLiteral("B-old"), BlockKind::paragraph,
                                QStringLiteral("Old ") + LinkMention::character(), {chipTo(4, thoughtLink(binned))})},
                   at)
            .rawID;
    archive.session.focused = ContentRef::thought(start);
    writeProgramLibrary(archive);
  }

  // Two pages of a Notion export, unzipped: "Home" links to "Other".
  QString writeExport() {
    QDir folder(home.filePath(QStringLiteral("export")));
    folder.mkpath(QStringLiteral("."));
    const auto page = [&](const QString& title, const QString& id, const QString& body) {
      QFile file(folder.filePath(title + u' ' + id + QStringLiteral(".html")));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(
          (QStringLiteral("<html><head><meta charset=\"utf-8\"/><title>") + title +
           QStringLiteral("</title></head><body><article class=\"page sans\"><header><h1 class=\"page-title\">") +
           title + QStringLiteral("</h1></header><div class=\"page-body\">") + body +
           QStringLiteral("</div></article></body></html>"))
              .toUtf8());
    };
    page(QStringLiteral("Home"), kHomePage,
         QStringLiteral("<p>Go to <a href=\"Other%20") + kOtherPage +
             QStringLiteral(".html\">the other page</a>.</p>"));
    page(QStringLiteral("Other"), kOtherPage, QStringLiteral("<p>The other page.</p>"));
    return folder.path();
  }

  void launch() { launchChild(kFollowChild, QStringLiteral("1"), QStringLiteral("LinkFollowChild.Runs")); }

  // The places the child gave in its latest `kind` line ("links" or
  // "buttons") for the entries whose name is `name`, once it names one.
  std::vector<QPoint> newestPlaces(const QString& kind, const QString& name, int ms = 30000) {
    std::vector<QPoint> places;
    program->waitUntil(
        [&] {
          const std::optional<QRegularExpressionMatch> latest =
              program->lastLine(QRegularExpression::escape(kind) + QStringLiteral(": (.*)"));
          if (!latest) return false;
          for (const QString& entry : latest->captured(1).split(u'|')) {
            const qsizetype at = entry.lastIndexOf(u'@');
            if (at < 0 || entry.first(at) != name) continue;
            const QStringList xy = entry.sliced(at + 1).split(u',');
            if (xy.size() == 2) places.emplace_back(xy[0].toInt(), xy[1].toInt());
          }
          return !places.empty();
        },
        testing::slowed(ms));
    return places;
  }

  bool clickAt(QPoint at, const QStringList& modifiers = {}) {
    QStringList arguments{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                          QString::number(at.y())};
    for (const QString& modifier : modifiers) arguments << QStringLiteral("keydown") << modifier;
    arguments << QStringLiteral("click") << QStringLiteral("1");
    for (const QString& modifier : modifiers) arguments << QStringLiteral("keyup") << modifier;
    return xdotool(arguments);
  }

  bool clickButton(const QString& text) {
    const std::vector<QPoint> at = newestPlaces(QStringLiteral("buttons"), text);
    return !at.empty() && clickAt(at.back());
  }

  bool waitForOpen(const QString& id) {
    return waitForLine(QStringLiteral("open: t:") + QRegularExpression::escape(id), 30000).has_value();
  }

  bool key(const QString& name) { return xdotool({QStringLiteral("key"), name}); }
  bool type(const QString& text) {
    return xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), text});
  }

  QString garden, binned, start;
};

TEST_F(FollowingLinks, LinksOpenTheirThoughtsAndBackReturns) {
  writeLibrary();
  const QString exported = writeExport();
  launch();
  ASSERT_TRUE(waitForOpen(start)) << describe();
  ASSERT_TRUE(focusProgramWindow());

  // A click on the chip opens the thought it names.
  std::vector<QPoint> toGarden = newestPlaces(QStringLiteral("links"), thoughtLink(garden));
  ASSERT_EQ(toGarden.size(), 2u) << describe();
  keepScreenshot("VELMORA_FOLLOW_SCREENSHOT", QStringLiteral("-start"));
  ASSERT_TRUE(clickAt(toGarden[0]));
  ASSERT_TRUE(waitForOpen(garden)) << describe();
  keepScreenshot("VELMORA_FOLLOW_SCREENSHOT");
  // Back returns to the writing that held the link.
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(waitForOpen(start)) << describe();

  // While editing, a Ctrl+click on the text link opens its thought.
  toGarden = newestPlaces(QStringLiteral("links"), thoughtLink(garden));
  ASSERT_EQ(toGarden.size(), 2u) << describe();
  ASSERT_TRUE(clickAt(toGarden[1] + QPoint(160, 0)));
  ASSERT_TRUE(clickAt(toGarden[1] + QPoint(6, 0), {QStringLiteral("ctrl")}));
  ASSERT_TRUE(waitForOpen(garden)) << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(waitForOpen(start)) << describe();

  // A chip to a thought in the Trash says so and opens nothing.
  const std::vector<QPoint> toBinned = newestPlaces(QStringLiteral("links"), thoughtLink(binned));
  ASSERT_EQ(toBinned.size(), 1u) << describe();
  ASSERT_TRUE(clickAt(toBinned[0]));
  ASSERT_TRUE(waitForLine(QStringLiteral("notice: This thought is in Trash\\. Restore it to open it\\.")))
      << describe();
  EXPECT_FALSE(waitForLine(QStringLiteral("open: .*"), 1000)) << describe();

  // The export, imported through the sheet.
  ASSERT_TRUE(key(QStringLiteral("ctrl+comma")));
  ASSERT_TRUE(clickButton(QStringLiteral("Library"))) << describe();
  ASSERT_TRUE(clickButton(QStringLiteral("Import…"))) << describe();
  ASSERT_TRUE(clickButton(QStringLiteral("Choose export…"))) << describe();
  ASSERT_FALSE(newestPlaces(QStringLiteral("buttons"), QStringLiteral("Review export")).empty()) << describe();
  ASSERT_TRUE(type(exported));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(clickButton(QStringLiteral("Import 2 pages"))) << describe();
  ASSERT_TRUE(clickButton(QStringLiteral("Done"))) << describe();

  // The imported "Home", found by search; its link to "Other" opens the
  // imported thought.
  const QString homeThought = NotionIdentity::stableID(QStringLiteral("page:") + kHomePage);
  const QString otherThought = NotionIdentity::stableID(QStringLiteral("page:") + kOtherPage);
  ASSERT_TRUE(focusProgramWindow());
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
  ASSERT_TRUE(type(QStringLiteral("Home")));
  ASSERT_TRUE(waitForLine(QStringLiteral("search: shown Home"))) << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForOpen(homeThought)) << describe();
  const std::vector<QPoint> pageLink = newestPlaces(QStringLiteral("links"), NotionIdentity::pageAddress(kOtherPage));
  ASSERT_EQ(pageLink.size(), 1u) << describe();
  // The palette fades out over the page before the page takes clicks.
  ASSERT_TRUE(waitForLine(QStringLiteral("search: none"))) << describe();
  ASSERT_TRUE(clickAt(pageLink[0] + QPoint(6, 0)));
  ASSERT_TRUE(waitForOpen(otherThought)) << describe();
  keepScreenshot("VELMORA_FOLLOW_SCREENSHOT", QStringLiteral("-imported"));
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(waitForOpen(homeThought)) << describe();

  // Resting on the link, its hover card offers "Open in Velmora", which
  // opens the imported thought too.
  const std::vector<QPoint> again = newestPlaces(QStringLiteral("links"), NotionIdentity::pageAddress(kOtherPage));
  ASSERT_EQ(again.size(), 1u) << describe();
  for (const QPoint& to : {again[0] + QPoint(8, 120), again[0] + QPoint(8, 0)})
    ASSERT_TRUE(xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(to.x()), QString::number(to.y())}));
  ASSERT_TRUE(clickButton(QStringLiteral("Open in Velmora"))) << describe();
  ASSERT_TRUE(waitForOpen(otherThought)) << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(waitForOpen(homeThought)) << describe();

  quit();
  LibraryDisk reader;
  const auto stored = reader.read(libraryFile());
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  EXPECT_EQ(stored->session.focused, ContentRef::thought(homeThought));
  EXPECT_TRUE(stored->collection.thoughts.contains(otherThought));
}

} // namespace
} // namespace velmora
