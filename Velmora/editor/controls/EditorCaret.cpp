/*
 * Draws a substitute caret as a thin child widget of the viewport, for blocks that show a
 * placeholder. Each update first decides which caret applies and sets the text view's cursor
 * width, then places the line, and last checks focus before it starts the blink. A timer toggles
 * the line's visibility; hiding stops that timer, which is also how a later update knows to start
 * it again.
 */
#include "Velmora/editor/controls/EditorCaret.h"

#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/OverlayGeometry.h"
#include "Velmora/editor/controls/PagePainter.h"
#include "Velmora/editor/find/PageReading.h"

#include <QApplication>
#include <QPainter>
#include <QScopeGuard>

#include <cmath>

namespace velmora {

namespace {

// The 1-point line, painted in the text's colour; pointer events pass.
class CaretLine final : public QWidget {
public:
  CaretLine(QColor ink, QWidget* parent) : QWidget(parent), ink_(ink) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), ink_);
  }

private:
  QColor ink_;
};

} // namespace

EditorCaret::EditorCaret(EditorControls& controls) : controls_(controls) {
  blink_.setTimerType(Qt::PreciseTimer);
  // The timer itself is the connection's context, so the lambda goes with it and cannot run on a
  // destroyed caret.
  QObject::connect(&blink_, &QTimer::timeout, &blink_, [this] { blink(); });
}

EditorCaret::~EditorCaret() = default;

bool EditorCaret::usesBlockInsertionPoint() const {
  const BlockTextView* view = controls_.view();
  const BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor) return false;
  const Block* block = editor->currentBlock();
  return block && !isEmbedded(block->kind) && PagePainter::placeholder(*view, *block).has_value();
}

bool EditorCaret::shown() const {
  return indicator_ && !indicator_->isHidden();
}

// Leaves frame_ alone, so the last place is still reported while the line is hidden.
void EditorCaret::hide() {
  blink_.stop();
  visible_ = false;
  if (indicator_) indicator_->hide();
}

void EditorCaret::blink() {
  if (!indicator_) return;
  visible_ = !visible_;
  indicator_->setVisible(visible_);
}

void EditorCaret::update(bool restart) {
  // A call made while an update runs returns at once; the scope guard clears the flag on each way
  // out, early returns included.
  if (updating_) return;
  updating_ = true;
  const auto done = qScopeGuard([this] { updating_ = false; });
  BlockTextView* view = controls_.view();
  if (!view) return;
  const BlockEditorCoordinator* editor = view->owner();
  // A render in progress changes nothing; its end places the caret.
  if (editor && editor->rendering()) return;
  // While blocks are selected as blocks the text view's cursor width is left as it is, and only
  // the line is hidden.
  const bool blocksSelected = view->structuralSelectionIDs().has_value();
  const bool uses = !blocksSelected && usesBlockInsertionPoint();
  // The text view's own caret: hidden for this one, and inside embedded
  // blocks, where no caret shows.
  if (!blocksSelected) {
    const Block* block = editor ? editor->currentBlock() : nullptr;
    const int width = uses || (block && isEmbedded(block->kind)) ? 0 : 1;
    if (view->cursorWidth() != width) view->setCursorWidth(width);
  }
  if (!uses || !view->window() || !editor) {
    hide();
    return;
  }
  const Block* block = editor->currentBlock();
  const std::optional<QRectF> line = block ? view->lineRect(block->id) : std::nullopt;
  const double height = view->cursorRect().height();
  // Without a laid-out line or a usable height there is nowhere to stand.
  if (!line || !std::isfinite(height) || height <= 0) {
    hide();
    return;
  }
  const QPointF origin = PagePainter::placeholderOrigin(*view, *block, *line);
  // Half a point to the left centres the 1-point line on the origin: 100 gives 99.5 to 100.5.
  const QRectF target(origin.x() - 0.5, origin.y(), 1, height);
  // Made on first need and owned by the viewport; the QPointer turns null when the viewport
  // deletes it.
  if (!indicator_) {
    const QColor ink = primaryLabelColor(controls_.appearance());
    indicator_ = new CaretLine(ink, view->viewport());
    indicator_->hide();
  }
  const OverlayGeometry geometry(*view);
  if (restart || frame_ != target) {
    frame_ = target;
    const QRectF shown = geometry.toViewport(target);
    // Rounds to a whole pixel column, halves upwards: a viewport x of 99.5 gives 100.
    indicator_->setGeometry(QRect(static_cast<int>(std::floor(shown.x() + 0.5)),
                                  static_cast<int>(std::round(shown.y())), 1,
                                  static_cast<int>(std::round(shown.height()))));
  }
  // The page, not the text, has the keyboard while the thought is read.
  const bool eligible = view->hasFocus() && view->window()->isActiveWindow() && !PageReading::pageHasKeyboard(*view);
  if (!eligible) {
    hide();
    return;
  }
  // A caret already blinking keeps its rhythm unless a restart is asked for; otherwise it begins
  // lit.
  if (restart || !blink_.isActive()) {
    visible_ = true;
    indicator_->show();
    // The flash time covers a full cycle, so 1000 ms toggles the line every 500. Zero or less
    // means no blinking, and the line stays lit.
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
      blink_.start(flash / 2);
    else
      blink_.stop();
  }
}

} // namespace velmora
