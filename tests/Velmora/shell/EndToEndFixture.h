#pragma once
// The real program on an X display of the test's own, driven from outside
// the process as a user drives it (xdotool keys and clicks, the library file
// read back, screenshots): the fixture of the end-to-end tests.
//
// Skipped where Xvfb or the X tools are not installed (the set-up script
// installs them) or the program is not built.
#include "ProgramChild.h"
#include "ShellTestSupport.h"
#include "XDisplay.h"

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/store/LibraryOpening.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace velmora::testing {

// How long a step may take before it counts as never happening: generous,
// because a machine running the whole suite in parallel can starve the
// program for a long while. A passing step returns as soon as it is seen.
inline constexpr int kPatience = 150000;

// The primary button of the empty state ("Start writing"): rows with a wide
// run of solid dark neutral grey, 16 to 48 high from first to last (the rows
// through its label break the runs; text strokes are thin, the screen around
// the window is pure black, and a focus ring is coloured).
inline std::optional<QPoint> primaryButton(const QImage& screen) {
  const auto darkGrey = [](QRgb pixel) {
    const int red = qRed(pixel), green = qGreen(pixel), blue = qBlue(pixel);
    const int grey = qGray(pixel);
    return grey > 12 && grey < 140 && std::max({red, green, blue}) - std::min({red, green, blue}) < 24;
  };
  const auto buttonSized = [](const QRect& band) { return band.height() >= 16 && band.height() <= 48; };
  QRect band;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    QRect row;
    int run = 0;
    for (int x = 0; x < screen.width(); ++x) {
      run = darkGrey(line[x]) ? run + 1 : 0;
      if (run >= 60) row |= QRect(x - 59, y, 60, 1);
    }
    if (row.isEmpty()) continue;
    // A gap taller than a label starts another band.
    if (!band.isEmpty() && y - band.bottom() > 24) {
      if (buttonSized(band)) return band.center();
      band = QRect();
    }
    band |= row;
  }
  if (buttonSized(band)) return band.center();
  return std::nullopt;
}

// The middle of the widest run of the card colour on the screen: a card.
inline std::optional<QPoint> widestCard(const QImage& screen) {
  const QRgb paper = paletteColor(PaletteColor::paper, Appearance::light).rgb();
  QPoint best;
  int bestRun = 0;
  for (int y = 0; y < screen.height(); y += 4) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    int run = 0;
    for (int x = 0; x < screen.width(); ++x) {
      run = (line[x] & 0xFFFFFF) == (paper & 0xFFFFFF) ? run + 1 : 0;
      if (run > bestRun) {
        bestRun = run;
        best = QPoint(x - run / 2, y);
      }
    }
  }
  if (bestRun < 120) return std::nullopt;
  return best;
}

// The real program, started from its own file (not this test executable).
class EndToEnd : public ProgramChildTest {
protected:
  void SetUp() override {
    widgetApplication();
    if (!QFileInfo(programPath()).isExecutable()) GTEST_SKIP() << "velmora is not built";
    prepareProgramHome();
  }

  QString libraryFolder() const { return home.filePath(QStringLiteral("data/Orvane")); }

  // A library as an earlier run left it, with nothing focused: the window
  // opens on its empty state.
  void writeUnfocusedLibrary() {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    opening.archive.session.focused.reset();
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());
  }

  // A library whose first thought holds `blocks` and is focused: the window
  // opens on it.
  void writeFocusedThought(std::vector<Block> blocks) {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    Collection& library = opening.archive.collection;
    ASSERT_FALSE(library.thoughts.empty());
    const QString thought = library.thoughts.begin()->first;
    ASSERT_TRUE(replaceContent(library, ContentRef::thought(thought), std::move(blocks), clock.now()));
    opening.archive.session.focused = ContentRef::thought(thought);
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());
  }

  // Three thoughts ("Harbour notes", "Tide tables", "Lighthouse") on the
  // workspace `id`, the first two connected, added to the library there is;
  // the workspace saved or still exploring (unsaved, not yet gathered), and
  // the window left on its canvas.
  void writeCanvasLibrary(const QString& id = QStringLiteral("W"), bool saved = true) {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    Collection& library = opening.archive.collection;
    std::vector<Card> cards;
    const char* titles[] = {"Harbour notes", "Tide tables", "Lighthouse"};
    for (int i = 0; i < 3; ++i) {
      Block line = newEmptyParagraph();
      line.text = QStringLiteral("Words about ") + QString::fromLatin1(titles[i]);
      Card card;
      card.ref = addThought(library, QString::fromLatin1(titles[i]), {line}, clock.now());
      card.x = -400 + 400 * i;
      card.y = i == 1 ? 260 : 0;
      card.kept = true;
      card.manuallyPlaced = true;
      cards.push_back(card);
    }
    connect(library, cards[0].ref, cards[1].ref);
    Workspace workspace = Workspace::make(id, QStringLiteral("Coast"), std::nullopt, cards, clock);
    workspace.saved = saved;
    library.workspaces.set(workspace.id, workspace);
    opening.archive.session = AppSession{std::nullopt, id, true};
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());
  }

  // The workspace `id` as the library file holds it.
  std::optional<Workspace> storedWorkspace(const QString& id) {
    LibraryDisk reader;
    const auto stored = reader.read(libraryFolder() + QStringLiteral("/collection.sqlite"));
    if (!stored.has_value()) return std::nullopt;
    const Workspace* workspace = stored->collection.workspaces.find(id);
    return workspace ? std::optional<Workspace>(*workspace) : std::nullopt;
  }

  // The window's top-left corner on the screen, as X places it (xwininfo:
  // under a window manager's frame, xdotool's own geometry counts the
  // frame's title bar twice).
  std::optional<QPoint> windowOrigin() {
    const std::optional<QByteArray> found =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral("^Velmora$")});
    const QStringList windows = found ? QString::fromUtf8(*found).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    if (windows.isEmpty()) return std::nullopt;
    const std::optional<QByteArray> info =
        display.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windows.front().trimmed()});
    if (!info) return std::nullopt;
    const QString said = QString::fromUtf8(*info);
    const QRegularExpressionMatch x =
        QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(said);
    const QRegularExpressionMatch y =
        QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(said);
    if (!x.hasMatch() || !y.hasMatch()) return std::nullopt;
    return QPoint(x.captured(1).toInt(), y.captured(1).toInt());
  }

  // `logging` adds rules for the program's own log categories.
  void launch(const QString& logging = {}) {
    // The program's log comes on its error channel.
    program = std::make_unique<ProgramUnderTest>(ProgramUnderTest::Lines::errors);
    QProcessEnvironment environment = programChildEnvironment(display.name(), home);
    for (const auto& [name, value] : programVariables) environment.insert(name, value);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("velmora.editor.info=true") + (logging.isEmpty() ? QString() : u';' + logging));
    // VELMORA_E2E_WRAPPER runs the program under another one, such as
    // valgrind with its options.
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("VELMORA_E2E_WRAPPER"));
    command << programPath();
    const QString file = command.takeFirst();
    ASSERT_TRUE(program->launch(file, command, environment)) << "the program did not start";
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("^Velmora$"))) << "the window did not show";
  }

  // Waits until a visible window's name matches `pattern`. xdotool waits for
  // the window itself, as long as a busy machine needs; a search can fail at
  // once when a window vanishes while it looks (a program killed just before,
  // a menu closing as the window it chose opens), so it is asked again while
  // the patience lasts.
  bool waitForWindowNamed(const QString& pattern) {
    QElapsedTimer patience;
    patience.start();
    while (patience.elapsed() < kPatience && program->state() == QProcess::Running) {
      if (display
              .run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), pattern},
                   int(kPatience - patience.elapsed()))
              .has_value())
        return true;
      program->waitForFinished(200);
    }
    return false;
  }

  // Waits until the program said a line holding `text` on its error channel
  // (`times` times since it started).
  bool waitForSaying(const QString& text, int ms = kPatience, qsizetype times = 1) {
    return program->waitUntil([&] { return said().count(text) >= times; }, slowed(ms));
  }

  // Where the program last said the gutter handle of `block` shows (its
  // controls' log, "velmora.controls.info=true"), on the screen.
  std::optional<QPoint> gutterHandleOf(const QString& block, int ms = kPatience) {
    if (!waitForSaying(QStringLiteral("gutter handle of ") + block, ms)) return std::nullopt;
    return lastPlaceSaid(QStringLiteral("gutter handle of %1 at (\\d+),(\\d+)").arg(block));
  }

  // Where the program last said a control matching `pattern` shows (its two
  // captured numbers, in the window), on the screen.
  std::optional<QPoint> lastPlaceSaid(const QString& pattern) {
    QRegularExpressionMatch last;
    for (auto it = QRegularExpression(pattern).globalMatch(said()); it.hasNext();) last = it.next();
    const std::optional<QPoint> origin = windowOrigin();
    if (!last.hasMatch() || !origin) return std::nullopt;
    return *origin + QPoint(last.captured(1).toInt(), last.captured(2).toInt());
  }

  // Variables the program is started with besides the home's (a service's
  // address).
  std::map<QString, QString> programVariables;

  bool movePointer(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  }

  // Waits until a screenshot shows what `find` looks for.
  std::optional<QPoint> waitForSight(const std::function<std::optional<QPoint>(const QImage&)>& find,
                                     int ms = kPatience) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      if (const std::optional<QPoint> found = find(display.screenshot())) return found;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return std::nullopt;
  }

  // Waits until the X clipboard's owner offers `type`.
  bool waitForClipboardOffering(const QString& type, int ms = kPatience) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      const std::optional<QByteArray> targets = display.run(
          QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                    QStringLiteral("-t"), QStringLiteral("TARGETS")});
      if (targets && QString::fromUtf8(*targets).split(u'\n').contains(type)) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
  }

  bool type(const QString& text) {
    // "--" ends the options: typed text may start with "-".
    return xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("--"), text});
  }
  bool key(const QString& name) { return xdotool({QStringLiteral("key"), name}); }

  // Clicks "Start writing" and waits until the editor has the keyboard.
  void startWriting() {
    const std::optional<QPoint> start = waitForSight(primaryButton);
    if (!start) keepScreenshot("VELMORA_E2E_MISSED_SCREENSHOT", QString::number(QCoreApplication::applicationPid()));
    ASSERT_TRUE(start) << "no \"Start writing\" on the screen";
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(start->x()),
                         QString::number(start->y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard for editing"))) << describe();
  }

  // The focused thought's blocks as the library file holds them.
  void readFocusedBlocks(std::vector<Block>& blocks) {
    // The reader locks the library while it exists, as every disk does.
    LibraryDisk reader;
    const auto stored = reader.read(libraryFolder() + QStringLiteral("/collection.sqlite"));
    ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
    ASSERT_TRUE(stored->session.focused);
    blocks = content(stored->collection, *stored->session.focused);
  }
};

} // namespace velmora::testing
