/*
 * Logs where the keyboard is whenever that place changes. Focus changes arrive by signal and
 * window activation through an application-wide event filter; both lead to say(), which describes
 * the current place. The tracer is installed only if the log category lets info through at the
 * time of the call, so the logging rules must be in force before traceKeyboard() runs.
 */
#include "Velmora/controls/KeyboardTrace.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(keyboardLog, "velmora.window", QtWarningMsg)

class KeyboardTracer final : public QObject {
public:
  explicit KeyboardTracer(QApplication& application) : QObject(&application) {
    connect(&application, &QApplication::focusChanged, this, [this] { say(); });
    application.installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ActivationChange && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
      say();
    // The filter only watches: false lets the event go on to its receiver.
    return false;
  }

private:
  void say() {
    QString where = QStringLiteral("nowhere");
    if (const QWidget* focus = QApplication::focusWidget()) {
      where = QStringLiteral("%1 \"%2\" in %3")
                  .arg(QString::fromLatin1(focus->metaObject()->className()), focus->objectName(),
                       focus->window()->windowTitle().isEmpty() ? QStringLiteral("an untitled window")
                                                                : focus->window()->windowTitle());
    } else if (!QApplication::activeWindow()) {
      where = QStringLiteral("outside the program");
    }
    // A switch of windows can raise both triggers for the same place, so a repeat of the last line
    // is dropped.
    if (where == said_) return;
    said_ = where;
    qCInfo(keyboardLog, "keyboard at %s", qUtf8Printable(where));
  }

  QString said_;
};

} // namespace

void traceKeyboard(QApplication& application) {
  static const char* const kInstalled = "velmora.keyboardTrace";
  if (!keyboardLog().isInfoEnabled() || application.property(kInstalled).toBool()) return;
  application.setProperty(kInstalled, true);
  new KeyboardTracer(application);
}

} // namespace velmora
