#pragma once
// The composer's multi-line field. Return submits, Shift+Return starts a new
// line inside the task (U+2028, so the task stays one block), Escape
// cancels, Tab and Shift+Tab move the focus on; Return with Ctrl, Alt or
// Meta is no line break and is left to the window. While an input method
// composes, Return, Escape and the arrows belong to it, and a text set from
// outside waits.
//
// The field keeps its own undo history, emptied whenever the text is set
// from outside (after an add), so undo in the field never brings an added
// task back and never reaches the library's history. Its height follows the
// text between 32 and 128 px and is reported one event later, only when it
// moved by more than half a pixel; taller text scrolls. Its lines stand 5 px
// apart beyond the font's own spacing. The text never grows
// past the paragraph limit: a paste keeps what fits, and typing stops there.

#include <QTextEdit>

#include <functional>

namespace velmora {

class TaskCaptureField final : public QTextEdit {
  Q_OBJECT
public:
  static constexpr double kMinimumHeight = 32;
  static constexpr double kMaximumHeight = 128;
  static constexpr double kVerticalInset = 6;
  // Space between the lines of the text, over the font's own.
  static constexpr double kLineSpacing = 5;

  explicit TaskCaptureField(QWidget* parent = nullptr);

  std::function<void()> submit;
  std::function<void()> cancel;
  std::function<void(double)> heightChanged;

  // The text as typed: paragraph breaks as line feeds, line separators and
  // no-break spaces kept.
  QString draft() const;
  // The text from outside: ignored while composing or when equal; the caret
  // goes to the end and the field's undo history is emptied.
  void setDraft(const QString& text);

  bool composing() const { return composing_; }
  double measuredHeight() const { return measuredHeight_; }
  // The field height for a text height: the insets added, then bounded.
  static double fieldHeight(double textHeight);
  // Measures the text and reports a changed height one event later.
  void measure();
  // Takes the keyboard one event later, when still in a window.
  void takeFocus();

Q_SIGNALS:
  // The user changed the text (not setDraft).
  void draftEdited(const QString& draft);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  // A task's wording is one paragraph: a paste or drop keeps what fits.
  void insertFromMimeData(const QMimeData* source) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  // Gives every paragraph the line spacing (the text set anew has none).
  void spaceLines();
  // The characters the field may still take over its selection.
  qsizetype room() const;

  bool composing_ = false;
  bool applying_ = false;
  double measuredHeight_ = 0;
};

} // namespace velmora
