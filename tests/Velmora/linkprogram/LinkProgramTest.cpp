// The real program on an X display of the test's own, its link previews
// fetched from pages the test serves on 127.0.0.1 (nothing leaves the
// machine). The thought on screen holds a link chip without a title of its
// own: it shows the page's fetched title. The pointer, moved onto the chip
// by X events from outside the process, rests there and the hover card
// opens with that title; moved far away, the card closes. Three addresses
// pasted from the X clipboard ask "Paste 3 links as"; Down and Return turn
// them into chips in one step, which show their pages' titles once fetched,
// and one Ctrl+Z brings the addresses back. Typed after a space, "@" opens
// the picker of days and thoughts; typed after a letter, it opens nothing.
//
// The program runs in a child process: this test binary through the
// program's own entry. The child says what its chips show, where the first
// one and the end of the text are on the screen and what the link pop-up
// shows; the parent does all the pointing, pasting and typing.
//
// Skipped where Xvfb or the X tools are not installed. VELMORA_LINK_SCREENSHOT
// names a PNG file to keep the screen in while the hover card is open; the
// screens while the paste choice is open, once the pasted links are chips and
// while the "@" picker is open go beside it with "-paste", "-chips" and
// "-mentions" added.
#include "tests/Velmora/linkprogram/WatchedProgram.h"
#include "tests/Velmora/links/PageTestServer.h"
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/links/views/LinkPopoverView.h"
#include "Velmora/pickers/views/PickerRow.h"
#include "Velmora/pickers/views/PickerSurface.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/ShellApplication.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velmora {
namespace {

constexpr auto kLinkChild = "VELMORA_LINK_PROGRAM_CHILD";

// The shown writing of the focused thought.
BlockTextView* linkChildEditor(ShellApplication& shell) {
  if (!shell.window()) return nullptr;
  for (BlockTextView* view : shell.window()->findChildren<BlockTextView*>())
    if (view->isVisible() && view->width() >= 100) return view;
  return nullptr;
}

QPoint linkChildScreenPoint(BlockTextView& view, qsizetype at, bool centre) {
  QTextCursor cursor(view.document());
  cursor.setPosition(view.editorText().documentPosition(at));
  const QRect before = view.cursorRect(cursor);
  QPoint point = before.center();
  if (centre) {
    cursor.setPosition(cursor.position() + 1);
    const QRect after = view.cursorRect(cursor);
    if (after.top() == before.top()) point = QPoint((before.left() + after.left()) / 2, before.center().y());
  }
  return view.viewport()->mapToGlobal(point);
}

// ---- the child: the program's own entry, previews fetched ----
//
// Says, each time it changes: "chips: <label>|<label>…" (what every chip
// shows, in text order), "chip X Y" (the first chip's centre on the screen),
// "end X Y" (the end of the text) and "popover: <heading>" ("popover: none"
// when no link pop-up shows).
TEST(LinkProgramChild, Runs) {
  if (qEnvironmentVariable(kLinkChild).isEmpty()) GTEST_SKIP() << "run by the test below";
  QString lastChips, lastChip, lastEnd, lastPopover, lastPicker;
  using testing::sayChanged;
  testing::runWatchedProgram(
      [&](ShellApplication& shell) {
        BlockTextView* view = linkChildEditor(shell);
        if (!view) return;
        const EditorObjectPainter* painter = EditorObjectPainter::of(view->document());
        const EditorText& text = view->editorText();
        QStringList labels;
        std::optional<qsizetype> first;
        for (qsizetype at = 0; at < text.length(); ++at) {
          const std::optional<LinkMention> chip = EditorLinks::mention(text, at);
          if (!chip) continue;
          if (!first) first = at;
          labels.push_back(painter ? painter->linkCell(*chip, false).label : QString());
        }
        sayChanged(lastChips, QStringLiteral("chips: ") + labels.join(u'|'));
        if (first) {
          const QPoint at = linkChildScreenPoint(*view, *first, true);
          sayChanged(lastChip, QStringLiteral("chip %1 %2").arg(at.x()).arg(at.y()));
        }
        const QPoint end = linkChildScreenPoint(*view, text.length(), false);
        sayChanged(lastEnd, QStringLiteral("end %1 %2").arg(end.x()).arg(end.y()));
        QString popover = QStringLiteral("none");
        for (LinkPopoverView* shown : shell.window()->findChildren<LinkPopoverView*>())
          if (shown->isVisible()) popover = shown->heading()->fullText();
        sayChanged(lastPopover, QStringLiteral("popover: ") + popover);
        // The "@" picker: its rows, then the texts under them.
        QString picker = QStringLiteral("none");
        for (PickerSurface* surface : shell.window()->findChildren<PickerSurface*>()) {
          if (!surface->isVisible()) continue;
          QStringList rows, lines;
          for (PickerRow* row : surface->findChildren<PickerRow*>())
            if (row->isVisible()) rows.push_back(row->text());
          for (QLabel* label : surface->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) lines.push_back(label->text());
          picker = rows.join(u'|') + QStringLiteral(" / ") + lines.join(u'|');
        }
        sayChanged(lastPicker, QStringLiteral("picker: ") + picker);
      },
      true);
}

// ---- the parent ----

class LinkProgram : public testing::ProgramChildTest {
protected:
  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    pages = std::make_unique<testing::PageTestServer>();
  }

  // One thought, focused: a line with an untitled chip to the article, and
  // an empty line to paste into.
  void writeLibrary() {
    const LinkMention article{pages->url("/article"), std::nullopt};
    TextMark chip;
    chip.start = 5;
    chip.length = 1;
    chip.linkMention = article;
    Archive archive;
    const ContentRef thought = addThought(
        archive.collection, QStringLiteral("Reading list"),
        {Block::make(QStringLiteral("6B1E2C3D-4A5F-4B6C-8D7E-9F0A1B2C3D4E"), BlockKind::paragraph,
                     QStringLiteral("Read ") + LinkMention::character() + QStringLiteral(" today."), {chip}),
         Block::make(QStringLiteral("7C2F3D4E-5B6A-4C7D-9E8F-0A1B2C3D4E5F"), BlockKind::paragraph, QString())},
        Timestamp{1000.0});
    archive.session.focused = thought;
    writeProgramLibrary(archive);
  }

  void launch() {
    launchChild(
        kLinkChild, QStringLiteral("1"), QStringLiteral("LinkProgramChild.Runs"), [](QProcessEnvironment& environment) {
          // No proxy stands between the program and the test's pages.
          for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        });
  }

  // The newest place the child gave for `what` ("chip" or "end"), once the
  // screen stopped changing (the child reports a change within a tick).
  std::optional<QPoint> newestPlace(const QString& what) {
    stillScreen();
    const QString pattern = what + QStringLiteral(" (\\d+) (\\d+)");
    std::optional<QRegularExpressionMatch> match;
    program->waitUntil([&] { return (match = program->lastLine(pattern)).has_value(); }, testing::slowed(30000));
    if (!match) return std::nullopt;
    return QPoint(match->captured(1).toInt(), match->captured(2).toInt());
  }

  bool pointAt(QPoint at) {
    return xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())});
  }

  // Made once the application object exists.
  std::unique_ptr<testing::PageTestServer> pages;
};

TEST_F(LinkProgram, AChipShowsItsFetchedTitleItsHoverCardAndPastedLinksBecomeChips) {
  using Page = testing::PageTestServer;
  pages->route("/article", Page::html("<html><head><title>Garden article</title></head><body>roses</body></html>"));
  pages->route("/a", Page::html("<head><meta property=\"og:title\" content=\"Page A\"></head>"));
  pages->route("/b", Page::html("<head><title>Page B</title></head>"));
  pages->route("/c", Page::html("<head><title> Page\n  C </title></head>"));
  writeLibrary();
  launch();

  // The chip asks for its page and shows the fetched title.
  ASSERT_TRUE(waitForLine(QStringLiteral("chips: Garden article"))) << describe();
  EXPECT_EQ(pages->requests("/article"), 1);
  ASSERT_TRUE(focusProgramWindow()) << "the window did not show";

  // The pointer rests on the chip: the hover card, headed by the title.
  const std::optional<QPoint> chip = newestPlace(QStringLiteral("chip"));
  ASSERT_TRUE(chip) << describe();
  ASSERT_TRUE(pointAt(*chip - QPoint(4, 0)));
  ASSERT_TRUE(pointAt(*chip));
  ASSERT_TRUE(waitForLine(QStringLiteral("popover: Garden article"), 10000)) << describe();
  keepScreenshot("VELMORA_LINK_SCREENSHOT");
  // Far from the link and the card, it closes.
  ASSERT_TRUE(pointAt({1380, 980}));
  ASSERT_TRUE(waitForLine(QStringLiteral("popover: none"), 10000)) << describe();

  // Three addresses pasted on the empty line.
  const std::optional<QPoint> end = newestPlace(QStringLiteral("end"));
  ASSERT_TRUE(end) << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(end->x()),
                       QString::number(end->y()), QStringLiteral("click"), QStringLiteral("1")}));
  QFile addresses(home.filePath(QStringLiteral("addresses.txt")));
  ASSERT_TRUE(addresses.open(QIODevice::WriteOnly));
  addresses.write((pages->url("/a") + u'\n' + pages->url("/b") + u'\n' + pages->url("/c")).toUtf8());
  addresses.close();
  ASSERT_TRUE(display.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                    QStringLiteral("-i"), addresses.fileName()}));
  // xclip serves the clipboard from a process of its own, which may not own
  // it yet when the first one returns.
  const QByteArray pasted = (pages->url("/a") + u'\n' + pages->url("/b") + u'\n' + pages->url("/c")).toUtf8();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return display
                   .run(QStringLiteral("xclip"),
                        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")})
                   .value_or(QByteArray()) == pasted;
      },
      60000))
      << "the clipboard never held the addresses";
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("popover: Paste 3 links as"), 10000)) << describe();
  keepScreenshot("VELMORA_LINK_SCREENSHOT", QStringLiteral("-paste"));
  // The choice closes and the chips take their titles, in either order.
  const qsizetype chosen = program->mark();
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("chips: Garden article\\|Page A\\|Page B\\|Page C"))) << describe();
  const qsizetype titled = program->mark();
  program->listenFrom(chosen);
  ASSERT_TRUE(waitForLine(QStringLiteral("popover: none"), 10000)) << describe();
  program->listenFrom(std::max(program->mark(), titled));
  // Away from the chips, so that no hover card opens over what follows.
  ASSERT_TRUE(pointAt({1380, 980}));
  keepScreenshot("VELMORA_LINK_SCREENSHOT", QStringLiteral("-chips"));

  // One step: one undo brings the addresses back as text.
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("chips: Garden article"), 10000)) << describe();

  // "@" after a space offers days and the way to more.
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")}));
  ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral(" @")}));
  const auto picker = waitForLine(QStringLiteral("picker: Today\\|Tomorrow\\|Pick a date…(.*) / (.*)"), 10000);
  ASSERT_TRUE(picker) << describe();
  EXPECT_TRUE(picker->captured(2).contains(QStringLiteral("Type a thought or date"))) << describe();
  keepScreenshot("VELMORA_LINK_SCREENSHOT", QStringLiteral("-mentions"));
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("picker: none"), 10000)) << describe();
  // Right after a letter, "@" is only a character.
  ASSERT_TRUE(
      xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral(" x@")}));
  EXPECT_FALSE(waitForLine(QStringLiteral("picker: .*Today.*"), 1500)) << describe();

  quit();
}

} // namespace
} // namespace velmora
