#pragma once
// What code blocks and simple tables bring to one open editor: its tables'
// column widths (the coordinator's typography: measured or stored widths,
// wider tables overflowing the writing column) and, once a highlighter is
// given, its code blocks coloured by language. Made by the page right after
// its editor, and gone after it (the page deletes the editor first).
// GUI thread only.

#include "Velmora/blocks/TableWidths.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velmora {

class BlockEditor;
class BlockTextView;
class CodeSyntaxHighlighter;
class CodeSyntaxPresentation;
class DelayedCalls;

class EmbeddedBlocks final : public QObject {
  Q_OBJECT
public:
  explicit EmbeddedBlocks(BlockEditor& editor);
  ~EmbeddedBlocks() override;

  // Colours the editor's code with `highlighter`, after `delays`' pause;
  // both must outlive this object. Once only.
  void highlightCode(CodeSyntaxHighlighter& highlighter, DelayedCalls& delays);

  TableWidths& tableWidths() { return widths_; }
  CodeSyntaxPresentation* codeSyntax() const { return presentation_.get(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<BlockTextView> view_;
  TableWidths widths_;
  std::unique_ptr<CodeSyntaxPresentation> presentation_;
};

} // namespace velmora
