#include "Velmora/tasks/views/compose/TaskCaptureField.h"

#include "core/foundation/NextTurn.h"
#include "core/model/ContentSize.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace velmora {

Q_LOGGING_CATEGORY(captureLog, "velmora.window", QtWarningMsg)

namespace {

constexpr QChar kTaskLineSeparator(0x2028);
constexpr QChar kParagraphSeparator(0x2029);

bool isCaptureArrow(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

} // namespace

TaskCaptureField::TaskCaptureField(QWidget* parent) : QTextEdit(parent) {
  setObjectName(QStringLiteral("new-task-text"));
  setAccessibleName(QStringLiteral("New task"));
  setPlaceholderText(QStringLiteral("What needs doing?"));
  setFrameShape(QFrame::NoFrame);
  setTabChangesFocus(true);
  setAcceptRichText(false);
  setUndoRedoEnabled(true);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QFont font = this->font();
  font.setPixelSize(16);
  setFont(font);
  document()->setDocumentMargin(0);
  spaceLines();
  // Below the text, the last line's spacing stands for most of the inset.
  // The text view counts a line as shown only with a point to spare below
  // it: without it, a field grown to fit its lines would still scroll by
  // one.
  setViewportMargins(0, int(kVerticalInset), 0, int(kVerticalInset - kLineSpacing) - 1);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setFixedHeight(int(kMinimumHeight));
  connect(this, &QTextEdit::textChanged, this, [this] {
    measure();
    if (!applying_) Q_EMIT draftEdited(draft());
  });
}

QString TaskCaptureField::draft() const {
  QString text = document()->toRawText();
  text.replace(kParagraphSeparator, QLatin1Char('\n'));
  return text;
}

void TaskCaptureField::setDraft(const QString& text) {
  if (composing_ || draft() == text) return;
  applying_ = true;
  setPlainText(text);
  spaceLines();
  applying_ = false;
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::End);
  setTextCursor(cursor);
  document()->clearUndoRedoStacks();
  viewport()->update();
}

double TaskCaptureField::fieldHeight(double textHeight) {
  return std::clamp(std::ceil(textHeight) + 2 * kVerticalInset, kMinimumHeight, kMaximumHeight);
}

void TaskCaptureField::spaceLines() {
  // Every paragraph of the document: a new one typed or pasted takes the
  // format of the one it was split from.
  QTextBlockFormat spaced;
  spaced.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(spaced);
  document()->clearUndoRedoStacks();
}

void TaskCaptureField::measure() {
  // Up to the last line's text: the spacing below it is not the text's.
  const double laidOut = document()->documentLayout()->documentSize().height();
  const double height = fieldHeight(std::max(0.0, laidOut - kLineSpacing));
  if (std::abs(height - measuredHeight_) <= 0.5) return;
  measuredHeight_ = height;
  QPointer<TaskCaptureField> self(this);
  // Reported after the change that caused it, with the height measured now.
  onNextTurn(this, [self, height] {
    if (self && self->heightChanged) self->heightChanged(height);
  });
}

void TaskCaptureField::takeFocus() {
  QPointer<TaskCaptureField> self(this);
  onNextTurn(this, [self] {
    if (!self || !self->window() || !self->isVisible()) return;
    self->setFocus(Qt::OtherFocusReason);
    // What is typed next goes to the field: the journeys wait for this line.
    if (self->hasFocus()) qCInfo(captureLog, "task composer took the keyboard");
  });
}

void TaskCaptureField::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (composing_ && (returnKey || key == Qt::Key_Escape || isCaptureArrow(key))) {
    // The input method's keys while it composes: never a submit or a cancel.
    event->accept();
    return;
  }
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (returnKey) {
    if (held == Qt::ShiftModifier) {
      insertPlainText(QString(kTaskLineSeparator));
    } else if (held == Qt::NoModifier) {
      if (submit) submit();
    } else {
      event->ignore();
      return;
    }
    event->accept();
    return;
  }
  if (key == Qt::Key_Escape && held == Qt::NoModifier) {
    if (cancel) cancel();
    event->accept();
    return;
  }
  if (!event->text().isEmpty() && event->text().front().isPrint() && room() < event->text().size()) {
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

qsizetype TaskCaptureField::room() const {
  const QTextCursor cursor = textCursor();
  const qsizetype staying = document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
  return std::max<qsizetype>(0, contentSize::kLongestParagraph - staying);
}

void TaskCaptureField::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  QString text = source->text();
  contentSize::cutToRoom(text, room());
  if (text.isEmpty()) return;
  QMimeData fitting;
  fitting.setText(text);
  QTextEdit::insertFromMimeData(&fitting);
}

void TaskCaptureField::inputMethodEvent(QInputMethodEvent* event) {
  QTextEdit::inputMethodEvent(event);
  composing_ = !event->preeditString().isEmpty();
}

void TaskCaptureField::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  measure();
}

void TaskCaptureField::showEvent(QShowEvent* event) {
  QTextEdit::showEvent(event);
  measure();
  takeFocus();
}

} // namespace velmora
