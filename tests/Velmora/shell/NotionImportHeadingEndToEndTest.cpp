// The import sheet in the real program on an X display: "Import from
// Notion…" from the File menu, the export chosen in the file dialog, the
// pages imported; the sheet's heading must then read "Your writing is here"
// on the screen, not only in its label (the library's change used to hide
// and show the settings screen under the sheet, and the sheet's heading was
// never painted again). The pages reach the library file.
#include "EndToEndFixture.h"

#include "bench/support/NotionExportGenerator.h"

namespace velmora::testing {
namespace {

class NotionImportHeadingEndToEnd : public EndToEnd {
protected:
  // The sheet's own window as the X server shows it (a dialog is a window
  // of its own; the root screenshot would not show it here).
  QImage sheetImage() {
    const std::optional<QByteArray> id =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral("^Import from Notion$")});
    if (!id) return {};
    const std::optional<QByteArray> dump =
        display.run(QStringLiteral("xwd"), {QStringLiteral("-id"), QString::fromUtf8(id->trimmed().split('\n').front()),
                                            QStringLiteral("-silent")});
    return dump ? readXwd(*dump) : QImage();
  }
  // The sheet's place on the screen.
  std::optional<QPoint> sheetOrigin() {
    const std::optional<QByteArray> geometry = display.run(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Import from Notion$"), QStringLiteral("getwindowgeometry")});
    if (!geometry) return std::nullopt;
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(QString::fromUtf8(*geometry));
    if (!found.hasMatch()) return std::nullopt;
    return QPoint(found.captured(1).toInt(), found.captured(2).toInt());
  }
  // The heading's two lines: the sheet's margin is 28 and the subtitle
  // ends above 90.
  static QImage heading(const QImage& sheet) { return sheet.copy(QRect(28, 20, 560, 70)); }

  bool waitForHeadingOtherThan(const QImage& before) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kPatience && program->state() == QProcess::Running) {
      const QImage now = sheetImage();
      if (!now.isNull() && heading(now) != before) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    return false;
  }
};

TEST_F(NotionImportHeadingEndToEnd, TheFinishedImportSaysSoInTheSheetsHeading) {
  QTemporaryDir exports;
  ASSERT_TRUE(exports.isValid());
  testexport::NotionExportShape shape;
  shape.pages = 3;
  shape.attachmentEvery = 0;
  shape.databaseEvery = 0;
  const QString zip = exports.filePath(QStringLiteral("Export.zip"));
  testexport::writeZip(zip, testexport::generateExport(shape));

  launch(QStringLiteral("velmora.import.info=true"));
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin);
  // File, then its fifth item, "Import from Notion…".
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(origin->x() + 84), QString::number(origin->y() + 8),
                       QStringLiteral("click"), QStringLiteral("1")}));
  for (int item = 0; item < 5; ++item) ASSERT_TRUE(key(QStringLiteral("Down")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForWindowNamed(QStringLiteral("^Import from Notion$"))) << describe();

  // "Choose export…", at the footer's trailing end (the sheet is 680 by 650
  // with margins of 28); the file dialog takes the path.
  ASSERT_TRUE(waitForSaying(QStringLiteral("import sheet: Import from Notion · Bring your pages"))) << describe();
  const std::optional<QPoint> sheet = sheetOrigin();
  ASSERT_TRUE(sheet);
  const QPoint primary = *sheet + QPoint(600, 606);
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(primary.x()), QString::number(primary.y()),
                       QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForWindowNamed(QStringLiteral("^Choose a Notion export$"))) << describe();
  // The path goes to the dialog once its name field is ready and its window
  // has the keyboard, however long a busy machine takes to get there.
  ASSERT_TRUE(waitForSaying(QStringLiteral("export dialog shows"))) << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Choose a Notion export$"),
                       QStringLiteral("windowfocus"), QStringLiteral("--sync")}));
  ASSERT_TRUE(type(zip));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSaying(QStringLiteral("import sheet: Import from Notion · Review what will be added.")))
      << describe();
  const QImage review = heading(sheetImage());
  ASSERT_FALSE(review.isNull());

  // "Import 3 pages", in the same place.
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(primary.x()), QString::number(primary.y()),
                       QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForSaying(
      QStringLiteral("import sheet: Your writing is here · Your Notion pages are now thoughts in Velmora.")))
      << describe();
  EXPECT_TRUE(waitForHeadingOtherThan(review)) << "the sheet still shows its review heading";
  if (const QByteArray keep = qgetenv("VELMORA_IMPORT_SCREENSHOT"); !keep.isEmpty())
    sheetImage().save(QString::fromLocal8Bit(keep));
  ASSERT_EQ(program->state(), QProcess::Running) << describe();

  // "Done" closes the finished sheet; then the program quits and the pages
  // are in its library.
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(sheet->x() + 55), QString::number(primary.y()),
                       QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(focusProgramWindow());
  quit();
  LibraryDisk reader;
  const auto stored = reader.read(libraryFolder() + QStringLiteral("/collection.sqlite"));
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  int imported = 0;
  for (const auto& [id, thought] : stored->collection.thoughts) imported += thought.importedSource ? 1 : 0;
  EXPECT_EQ(imported, 3);
}

} // namespace
} // namespace velmora::testing
