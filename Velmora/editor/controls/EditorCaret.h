#pragma once
// The editor's own caret, for the empty block that shows a placeholder:
// the text view's caret is hidden there and a 1-point line stands exactly
// where the placeholder text begins, as tall as the caret's line, blinking
// at the desktop's cursor flash time. Elsewhere the text view's caret is
// used, except inside embedded blocks (images, files, equations, …), where
// no caret shows at all. The line hides while blocks are selected as
// blocks, when the window is not the active one, when the keyboard is
// elsewhere, and while the page has it (the thought is read); renders never move it while they run, and the update that
// ends a render places it again.
//
// It never takes a click: pointer events pass through to the text. GUI
// thread only.

#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <optional>

class QWidget;

namespace velmora {

class BlockTextView;
class EditorControls;

class EditorCaret {
public:
  explicit EditorCaret(EditorControls& controls);
  ~EditorCaret();

  // The caret's block shows its placeholder: this caret replaces the text
  // view's.
  bool usesBlockInsertionPoint() const;
  // Shows, moves or hides the line; `restart` places it and starts its
  // blink afresh even when nothing moved.
  void update(bool restart);

  // The line as it stands (document coordinates); none before it first
  // showed.
  std::optional<QRectF> frame() const { return frame_; }
  bool shown() const;
  QWidget* indicator() const { return indicator_; }

private:
  void hide();
  void blink();

  EditorControls& controls_;
  QPointer<QWidget> indicator_;
  QTimer blink_;
  std::optional<QRectF> frame_;
  bool updating_ = false;
  bool visible_ = false;
};

} // namespace velmora
