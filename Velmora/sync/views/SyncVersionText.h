#pragma once
// A saved version's writing as the editor shows it (the editor's fonts,
// marks and table layout) but read-only: selectable and copyable, never
// editable, with links removed and date and link chips turned into their
// words, so nothing in it can be followed or opened. Its height is the
// height of its text for the width it is given (a table wider than that
// scrolls sideways; nothing scrolls vertically), and a second measure at
// the same width neither renders nor lays out again.

#include "Velmora/editor/document/AttributedText.h"

#include "core/model/Block.h"

#include <QTextEdit>

#include <optional>

namespace velmora {

class SyncVersionText final : public QTextEdit {
  Q_OBJECT
public:
  static constexpr int kUnproposedWidth = 520;
  static constexpr int kMinimumWidth = 80;

  explicit SyncVersionText(QWidget* parent = nullptr);

  // Shows a block; an equal block keeps the text, the selection and the
  // measurement.
  void configure(const Block& block);
  const std::optional<Block>& block() const { return block_; }

  // The height the text needs at `width` (at least the minimum width).
  int measure(int width);
  // How many times the text was rendered (for tests of the cache).
  int renderCount() const { return renders_; }

  // The displayed text of a block for a width.
  static AttributedText render(const Block& block, double width);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::optional<Block> block_;
  int measuredWidth_ = 0;
  int measuredHeight_ = 0;
  int renders_ = 0;
};

} // namespace velmora
