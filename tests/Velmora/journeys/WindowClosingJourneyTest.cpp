// Closing the window in the real program: Ctrl+W hides it at the first
// press when nothing waits to be saved, again after a second launch brought
// it back; a workspace gathered afterwards is still asked about ("Keep this
// workspace?"): Escape keeps the window, Return saves the workspace and the
// window hides. The program keeps running with its window hidden, and
// SIGTERM ends it with status 0.
#include "JourneyFixture.h"

namespace velmora::testing {
namespace {

class WindowClosing : public Journey {
protected:
  // The program's visible windows (the main window, and a question of its
  // own while one shows: both are titled "Velmora").
  QStringList visibleWindows() {
    const std::optional<QByteArray> found =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral("^Velmora$")});
    return found ? QString::fromLatin1(found->trimmed()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
  }

  bool waitForWindows(qsizetype count) {
    return waitUntil([&] { return visibleWindows().size() == count; });
  }

  // The program started again: it hands over to the running one, which
  // brings its window forward, and ends.
  bool launchAgain() {
    QProcess second;
    second.setProcessEnvironment(program->processEnvironment());
    second.start(program->program(), program->arguments());
    return second.waitForFinished(journeyPatience()) && second.exitStatus() == QProcess::NormalExit &&
           second.exitCode() == 0;
  }

  // Whether a question of the program's shows beside its window: a visible
  // window of its own that is not the main window (tooltips and drag images
  // don't count).
  bool questionShows() {
    const std::optional<QByteArray> found =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(program->processId())});
    if (!found) return false; // xdotool fails when it finds none
    const QStringList main = visibleWindows();
    for (const QByteArray& id : found->split('\n')) {
      const QString window = QString::fromLatin1(id.trimmed());
      if (window.isEmpty() || main.contains(window)) continue;
      const std::optional<QByteArray> type =
          display.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
      if (type && !type->contains("_TOOLTIP") && !type->contains("_DND")) return true;
    }
    return false;
  }

  bool waitForQuestion(bool shows) {
    return waitUntil([&] { return questionShows() == shows; });
  }

  // Ctrl+W, and "Keep this workspace?" shows beside the window; its name
  // field clicked, it has the keyboard (no window manager gives it).
  bool askedToKeep() {
    listenFromNow();
    if (!key(QStringLiteral("ctrl+w"))) return false;
    const std::optional<QRegularExpressionMatch> asked =
        waitForLog(QStringLiteral("keep-workspace question: name at (-?\\d+),(-?\\d+), .*"));
    return asked && waitForQuestion(true) && click(QPoint(asked->captured(1).toInt(), asked->captured(2).toInt()));
  }

  // Drags the card under `at` to the right: the workspace is gathered.
  bool dragCard(QPoint at) {
    QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--sync"),    QString::number(at.x()),
                     QString::number(at.y()),     QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= 6; ++step)
      drag << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(at.x() + 20 * step)
           << QString::number(at.y());
    drag << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(drag);
  }
};

TEST_F(WindowClosing, CtrlWHidesAtTheFirstPressAndStillAsksAboutAGatheredWorkspace) {
  writeCanvasLibrary(QStringLiteral("W"), false);
  ASSERT_TRUE(step(QStringLiteral("the program opens on the workspace \"Coast\"")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas W \"Coast\""))) << where() << describe();

  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(step(QStringLiteral("Ctrl+W hides the window at the first press (%1)").arg(round)));
    ASSERT_TRUE(key(QStringLiteral("ctrl+w")));
    ASSERT_TRUE(waitForWindows(0)) << where() << describe();
    ASSERT_TRUE(step(QStringLiteral("a second launch brings the window back")));
    ASSERT_TRUE(launchAgain()) << where() << describe();
    ASSERT_TRUE(waitForWindows(1)) << where() << describe();
  }

  ASSERT_TRUE(step(QStringLiteral("a card dragged gathers the workspace; Ctrl+W asks to keep it")));
  const std::optional<QPoint> card = waitForSight(widestCard);
  ASSERT_TRUE(card) << where() << describe();
  ASSERT_TRUE(dragCard(*card));
  ASSERT_TRUE(askedToKeep()) << where() << describe();
  ASSERT_TRUE(step(QStringLiteral("Escape keeps the window open")));
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  // The question goes; the window stays, and takes the keyboard back.
  ASSERT_TRUE(waitForQuestion(false)) << where() << describe();
  ASSERT_TRUE(waitForWindows(1)) << where() << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), visibleWindows().value(0)}));

  ASSERT_TRUE(step(QStringLiteral("Ctrl+W asks again; Return saves the workspace and the window hides")));
  ASSERT_TRUE(askedToKeep()) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForWindows(0)) << where() << describe();
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    const Workspace* workspace = saved.collection.workspaces.find(QStringLiteral("W"));
    return workspace && workspace->saved;
  })) << where()
      << describe();
  quitWithSigterm();
}

} // namespace
} // namespace velmora::testing
