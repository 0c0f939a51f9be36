// A picture opened from the writing, with a window manager running
// (openbox): its viewer comes up centred on the screen, drawn, with no
// minimise button among the actions the window manager offers, and Escape
// or the close leaves the main window with the keyboard.
#include "JourneyFixture.h"

#include <QImage>

namespace velmora::testing {
namespace {

class MediaViewerJourney : public WindowManagerJourney {
protected:
  // The frame the window manager put around the window titled `title`, on
  // the screen (its decoration included), once it shows.
  std::optional<QRect> frameOf(const QString& title) {
    std::optional<QRect> frame;
    waitUntil([&] {
      const std::optional<QByteArray> found =
          display.run(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
      const QStringList windows = found ? QString::fromUtf8(*found).split(u'\n', Qt::SkipEmptyParts) : QStringList();
      if (windows.isEmpty()) return false;
      window_ = windows.front().trimmed();
      const std::optional<QByteArray> info =
          display.run(QStringLiteral("xwininfo"), {QStringLiteral("-frame"), QStringLiteral("-id"), window_});
      if (!info) return false;
      const QString said = QString::fromUtf8(*info);
      const auto field = [&](const char* name) {
        return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)))
            .match(said)
            .captured(1)
            .toInt();
      };
      frame = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
      return frame->width() > 0;
    });
    return frame;
  }

  // The functions the window asks its window manager for (the Motif hints
  // every X window manager reads): openbox keeps its own minimise button
  // whatever a window asks, so the request is what is checked.
  std::optional<quint32> askedFunctions() {
    const std::optional<QByteArray> said =
        display.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window_, QStringLiteral("_MOTIF_WM_HINTS")});
    const QStringList values = said ? QString::fromUtf8(*said).section(u'=', 1).split(u',') : QStringList();
    bool flagsRead = false, functionsRead = false;
    const quint32 flags = values.value(0).trimmed().toUInt(&flagsRead, 16);
    const quint32 functions = values.value(1).trimmed().toUInt(&functionsRead, 16);
    // Without the functions flag (bit 1) the window asks for them all.
    if (!flagsRead || !functionsRead || !(flags & 1u)) return std::nullopt;
    return functions;
  }

  // What the window itself holds, read from it (openbox on a virtual X
  // display may stand a window of its own over a window a program placed).
  QImage windowContents() {
    const std::optional<QByteArray> dump =
        display.run(QStringLiteral("xwd"), {QStringLiteral("-id"), window_, QStringLiteral("-silent")});
    return dump ? readXwd(*dump) : QImage();
  }

  QString window_;
};

TEST_F(MediaViewerJourney, APictureOpensCentredWithoutMinimiseAndClosesBackToTheWriting) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.controls.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("a red picture pasted as a file")));
  const QString path = home.filePath(QStringLiteral("Red square.png"));
  QImage red(320, 240, QImage::Format_RGB32);
  red.fill(QColor(220, 20, 20));
  ASSERT_TRUE(red.save(path));
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(path).toEncoded() + "\r\n") &&
              key(QStringLiteral("ctrl+v")))
      << where();
  std::optional<QString> picture;
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    for (const Block& block : focusedBlocks(saved))
      if (block.kind == BlockKind::image && block.media) picture = block.id;
    return picture.has_value();
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("its open button clicked")));
  const std::optional<QPoint> button =
      waitForPlace(QStringLiteral("element button of %1 at (\\d+),(\\d+)").arg(*picture));
  ASSERT_TRUE(button) << where() << describe();
  ASSERT_TRUE(click(*button)) << where();
  const std::optional<QRect> frame = frameOf(QStringLiteral("Red square.png"));
  ASSERT_TRUE(frame) << where() << ": no viewer window came up; " << describe();

  ASSERT_TRUE(step(QStringLiteral("the viewer stands centred, drawn, and can't be minimised")));
  const QRect screen(0, 0, 1400, 1000);
  // Centred to within the decoration the window manager adds around it.
  EXPECT_LE(std::abs(frame->center().x() - screen.center().x()), 16)
      << "the viewer's frame: " << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();
  EXPECT_LE(std::abs(frame->center().y() - screen.center().y()), 40)
      << "the viewer's frame: " << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();
  // Motif's functions: resize 2, move 4, minimise 8, maximise 16, close 32.
  const std::optional<quint32> functions = askedFunctions();
  ASSERT_TRUE(functions) << "the viewer asks for every function, minimise too";
  EXPECT_EQ(*functions & 8u, 0u) << "the viewer asks for a minimise button";
  EXPECT_EQ(*functions & 32u, 32u) << "the viewer can't be closed from its title bar";
  // The picture is drawn in the middle of the viewer: red there, not black.
  const bool drawn = waitUntil([&] {
    const QImage contents = windowContents();
    if (contents.isNull()) return false;
    const QColor middle = contents.pixelColor(contents.rect().center());
    return middle.red() > 180 && middle.green() < 80;
  });
  EXPECT_TRUE(drawn) << "the middle of the viewer is not the picture";

  ASSERT_TRUE(step(QStringLiteral("closed with Ctrl+W, the writing has the keyboard again")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+w")));
  const bool closed = waitUntil([&] {
    const std::optional<QByteArray> found =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral("^Red square\\.png$")});
    return !found || found->trimmed().isEmpty();
  });
  ASSERT_TRUE(closed) << where() << ": the viewer stayed open";
  ASSERT_TRUE(type(QStringLiteral("after the picture"))) << where();
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    return std::ranges::any_of(focusedBlocks(saved),
                               [](const Block& block) { return block.text.contains(u"after the picture"); });
  })) << where()
      << describe();
  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
