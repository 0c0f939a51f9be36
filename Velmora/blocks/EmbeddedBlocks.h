#pragma once
// What code blocks and simple tables bring to one open editor: its tables'
// column widths (the coordinator's typography: measured or stored widths,
// wider tables overflowing the writing column), once the editor's controls
// are given the code headers with the language picker and the table
// controls with their menus and column drags, and, once a highlighter is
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
class CodeBlockControls;
class DelayedCalls;
class EditorControls;
class TableControls;

class EmbeddedBlocks final : public QObject {
  Q_OBJECT
public:
  explicit EmbeddedBlocks(BlockEditor& editor);
  ~EmbeddedBlocks() override;

  // Colours the editor's code with `highlighter`, after `delays`' pause;
  // both must outlive this object. Once only.
  void highlightCode(CodeSyntaxHighlighter& highlighter, DelayedCalls& delays);

  // The controls laid over code blocks and tables, in `controls`' refresh
  // pass; `delays` times the copy button's look. Both must outlive this
  // object. Once only.
  void attachControls(EditorControls& controls, DelayedCalls& delays);

  TableWidths& tableWidths() { return widths_; }
  CodeBlockControls* codeControls() const { return code_.get(); }
  TableControls* tableControls() const { return tables_.get(); }
  CodeSyntaxPresentation* codeSyntax() const { return presentation_.get(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<BlockTextView> view_;
  TableWidths widths_;
  std::unique_ptr<CodeSyntaxPresentation> presentation_;
  std::unique_ptr<CodeBlockControls> code_;
  std::unique_ptr<TableControls> tables_;
};

// The view draws the presentation's code colours over its text; both must
// outlive the drawing (EmbeddedBlocks takes it back when it goes first).
void drawCodeInk(BlockTextView& view, const CodeSyntaxPresentation& presentation);

} // namespace velmora
