// velmora-pdf-page FILE WIDTH HEIGHT: the first page of a PDF file fitted
// into WIDTH × HEIGHT, as PNG on standard output, after every page's size
// was read (what a page view lays out first). Exit status 1 when the file
// can't be read. The program runs it as a process of its own, once per file,
// and kills it past its deadline: a damaged file can keep Qt's PDF library
// busy for ever, and only a process can be stopped from outside.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPdfDocument>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 4) return 2;
  const QSize bound(arguments[2].toInt(), arguments[3].toInt());
  if (bound.isEmpty()) return 2;
  QPdfDocument document;
  if (document.load(arguments[1]) != QPdfDocument::Error::None || document.pageCount() < 1) return 1;
  for (int page = 1; page < document.pageCount(); ++page) (void)document.pagePointSize(page);
  const QSizeF first = document.pagePointSize(0);
  if (first.width() < 1 || first.height() < 1) return 1;
  const QSize fitted = first.scaled(QSizeF(bound), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
  const QImage image = document.render(0, fitted);
  if (image.isNull()) return 1;
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  if (!image.save(&png, "PNG")) return 1;
  QFile out;
  if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
  return out.write(png.data()) == png.data().size() && out.flush() ? 0 : 1;
}
