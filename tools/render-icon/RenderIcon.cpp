// Renders the program's SVG icon to the PNG sizes of the desktop's icon
// theme, at build time: render-icon <icon.svg> <output folder> <size>...
// writes <output folder>/<size>x<size>/velmora.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
  // No display is needed to draw into an image.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 4) {
    std::fprintf(stderr, "usage: render-icon <icon.svg> <output folder> <size>...\n");
    return 2;
  }
  QSvgRenderer icon(arguments[1]);
  if (!icon.isValid()) {
    std::fprintf(stderr, "render-icon: %s is not a readable SVG\n", qPrintable(arguments[1]));
    return 1;
  }
  for (const QString& sizeText : arguments.mid(3)) {
    bool ok = false;
    const int size = sizeText.toInt(&ok);
    if (!ok || size <= 0 || size > 4096) {
      std::fprintf(stderr, "render-icon: %s is not a size\n", qPrintable(sizeText));
      return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    icon.render(&painter);
    painter.end();
    const QString folder = QDir(arguments[2]).filePath(QStringLiteral("%1x%1").arg(size));
    if (!QDir().mkpath(folder) || !image.save(QDir(folder).filePath(QStringLiteral("velmora.png")))) {
      std::fprintf(stderr, "render-icon: couldn't write the %d-pixel icon in %s\n", size, qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
