#include "Velmora/controls/QuestionKeyboard.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace velmora {

namespace {

// The window a window-modal question blocks: the one it was opened over.
const QWidget* ownerOf(const QWidget* question) {
  const QWidget* parent = question->parentWidget();
  return parent ? parent->window() : nullptr;
}

// Whether `question`, an open modal window, blocks `window`: an
// application-modal one blocks every other window, a window-modal one the
// window it is over and that window's own owners.
bool blocks(const QWidget* question, const QWidget* window) {
  if (question == window || !question->isVisible() || !question->isWindow()) return false;
  switch (question->windowModality()) {
  case Qt::ApplicationModal: return true;
  case Qt::WindowModal:
    for (const QWidget* owner = ownerOf(question); owner; owner = ownerOf(owner))
      if (owner == window) return true;
    return false;
  case Qt::NonModal: return false;
  }
  return false;
}

class QuestionKeyboard final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ActivationChange || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !window->isActiveWindow() || !questionOver(window)) return false;
    // On the next turn, once Qt has finished activating the window; the
    // question is looked for again then (it may have been answered).
    QMetaObject::invokeMethod(
        this,
        [window = QPointer<QWidget>(window)] {
          if (!window || !window->isActiveWindow()) return;
          if (QWidget* question = questionOver(window)) {
            question->raise();
            question->activateWindow();
          }
        },
        Qt::QueuedConnection);
    return false;
  }
};

} // namespace

QWidget* questionOver(const QWidget* window) {
  if (!window) return nullptr;
  QWidget* innermost = nullptr;
  // A question over a question: the one no other open question blocks.
  for (int depth = 0; depth < 16; ++depth) {
    QWidget* found = nullptr;
    const QWidget* blocked = innermost ? innermost : window;
    for (QWidget* candidate : QApplication::topLevelWidgets())
      if (blocks(candidate, blocked) && (!innermost || !blocks(innermost, candidate))) {
        found = candidate;
        // The question shown last, when several block the same window.
        if (candidate == QApplication::activeModalWidget()) break;
      }
    if (!found) break;
    innermost = found;
  }
  return innermost;
}

void keepKeyboardWithQuestions(QApplication& application) {
  static const char* const kInstalled = "velmora.questionKeyboard";
  if (application.property(kInstalled).toBool()) return;
  application.setProperty(kInstalled, true);
  application.installEventFilter(new QuestionKeyboard(&application));
}

} // namespace velmora
