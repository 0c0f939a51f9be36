#pragma once
// An X display of a test's own for end-to-end tests of the real program: an
// Xvfb server on a free display number (Xvfb picks it and says which), the
// X tools run against it (xdotool for keys and clicks from outside the
// program, xwd for screenshots, xclip for the clipboard, xkbcomp for the
// keyboard map), and the screenshot read into an image. A test may start a
// window manager on it (openbox, as a desktop has one), which gives the
// keyboard back to a window when one over it closes.

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>
#include <QtEndian>

#include <memory>
#include <optional>

namespace velmora::testing {

// An image from X's window dump format (xwd), for the true-colour ZPixmap
// dumps a 24-bit Xvfb screen gives; a null image for anything else.
inline QImage readXwd(const QByteArray& dump) {
  if (dump.size() < 100) return {};
  const auto field = [&](int index) { return qFromBigEndian<quint32>(dump.constData() + 4 * index); };
  const quint32 headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const quint32 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
  const quint32 redMask = field(14), greenMask = field(15), blueMask = field(16);
  if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || redMask != 0xff0000 || greenMask != 0xff00 ||
      blueMask != 0xff)
    return {};
  const qint64 start = qint64(headerSize) + qint64(colours) * 12;
  if (dump.size() < start + qint64(bytesPerLine) * height) return {};
  const auto* pixels = reinterpret_cast<const uchar*>(dump.constData() + start);
  const quint32 step = bitsPerPixel / 8;
  QImage image(int(width), int(height), QImage::Format_RGB32);
  for (quint32 y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    for (quint32 x = 0; x < width; ++x) {
      const uchar* p = pixels + qint64(y) * bytesPerLine + x * step;
      const quint32 value =
          byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[step - 3] << 16 | p[step - 2] << 8 | p[step - 1]);
      line[x] = 0xff000000u | value;
    }
  }
  return image;
}

class XDisplay {
public:
  // Whether everything the tests need is installed.
  static std::optional<QString> missingTool() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xclip", "xkbcomp", "xprop", "xwininfo"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return QString::fromLatin1(tool);
    return std::nullopt;
  }

  // Starts the server; false when it did not come up (or its keyboard map
  // could not be set).
  bool start() {
    server_.setProgram(QStringLiteral("Xvfb"));
    // The server keeps its state, the keyboard map bound below included,
    // when its last client leaves (a program quit before it is relaunched);
    // it would reset otherwise. It never repeats a key ("-r"): xdotool
    // presses and releases each key itself, and on a busy machine it can
    // stall between the two past the repeat delay, which typed the letter
    // again and again.
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                          QStringLiteral("-r"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    server_.start();
    if (!server_.waitForStarted(5000)) return false;
    // The display number is written once the server accepts connections.
    QByteArray said;
    while (!said.contains('\n') && server_.state() == QProcess::Running && server_.waitForReadyRead(10000))
      said += server_.readAllStandardOutput();
    bool ok = false;
    const int number = said.trimmed().toInt(&ok);
    if (!ok) return false;
    name_ = QStringLiteral(":%1").arg(number);
    return bindKeys({QStringLiteral("eacute, Eacute"), QStringLiteral("ssharp")});
  }

  // Whether the window manager can be started here.
  static bool hasWindowManager() { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }

  // Starts openbox on the display and waits until it manages it (it names
  // itself on the root window); false when it did not come up. It ends
  // with the display.
  bool startWindowManager() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    windowManager_.setProcessEnvironment(environment);
    // Its own messages (a missing menu file) are not the test's.
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(5000)) return false;
    for (int tries = 0; tries < 200 && windowManager_.state() == QProcess::Running; ++tries) {
      const std::optional<QByteArray> said =
          run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
      if (said && said->contains("window id")) return true;
      QThread::msleep(50);
    }
    return false;
  }

  ~XDisplay() {
    if (windowManager_.state() != QProcess::NotRunning) {
      windowManager_.terminate();
      if (!windowManager_.waitForFinished(5000)) windowManager_.kill();
      windowManager_.waitForFinished(5000);
    }
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
  }

  const QString& name() const { return name_; }

  // The server goes away at once, as a display does when its session dies:
  // every client loses its connection.
  void kill() {
    server_.kill();
    server_.waitForFinished(5000);
  }

  // Runs an X tool against this display; its output, or none when it failed.
  std::optional<QByteArray> run(const QString& tool, const QStringList& arguments, int ms = 20000) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      process.kill();
      process.waitForFinished(1000);
      return std::nullopt;
    }
    return process.readAllStandardOutput();
  }

  QImage screenshot() const {
    const std::optional<QByteArray> dump =
        run(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
    return dump ? readXwd(*dump) : QImage();
  }

private:
  // Gives the letters the tests type beyond US English (each entry a key's
  // keysyms, as the keyboard description writes them) keys of their own,
  // before any program connects. xdotool would otherwise bind each such
  // letter to a spare key just before pressing it and unbind it just after:
  // a program still busy reads the press after the unbinding and loses the
  // letter, and every change sends every program after the keyboard map.
  // A person's keyboard doesn't change under their fingers.
  bool bindKeys(const QStringList& keysyms) const {
    const std::optional<QByteArray> described = run(QStringLiteral("xkbcomp"), {name_, QStringLiteral("-")});
    if (!described) return false;
    QString keymap = QString::fromUtf8(*described);
    const qsizetype types = keymap.indexOf(QStringLiteral("xkb_types"));
    const qsizetype symbols = keymap.indexOf(QStringLiteral("xkb_symbols"));
    const qsizetype symbolsEnd = keymap.indexOf(QStringLiteral("\n};"), symbols);
    if (types < 0 || symbols < 0 || symbolsEnd < 0) return false;
    // Keys the description names whose symbols it leaves out are free.
    QSet<QString> bound;
    static const QRegularExpression boundKey(QStringLiteral("key <(\\w+)>"));
    for (auto it = boundKey.globalMatch(keymap.mid(symbols, symbolsEnd - symbols)); it.hasNext();)
      bound.insert(it.next().captured(1));
    QStringList free;
    static const QRegularExpression namedKey(QStringLiteral("^\\s*<(\\w+)> = \\d+;"),
                                             QRegularExpression::MultilineOption);
    for (auto it = namedKey.globalMatch(keymap.left(types)); it.hasNext();)
      if (const QString key = it.next().captured(1); !bound.contains(key)) free.prepend(key);
    if (free.size() < keysyms.size()) return false;
    QString added;
    for (qsizetype i = 0; i < keysyms.size(); ++i)
      added += QStringLiteral("\n    key <%1> { [ %2 ] };").arg(free[i], keysyms[i]);
    keymap.insert(symbolsEnd, added);
    QTemporaryFile file;
    if (!file.open() || file.write(keymap.toUtf8()) < 0 || !file.flush()) return false;
    return run(QStringLiteral("xkbcomp"), {file.fileName(), name_}).has_value();
  }

  QProcess server_;
  QProcess windowManager_;
  QString name_;
};

} // namespace velmora::testing
