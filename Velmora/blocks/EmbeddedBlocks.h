#pragma once
// What code blocks and simple tables bring to one open editor: its tables'
// column widths (the coordinator's typography: measured or stored widths,
// wider tables overflowing the writing column), once the editor's controls
// are given the code headers with the language picker and the table
// controls with their menus and column drags, and, once a highlighter is
// given, its code blocks coloured by language; its embedded blocks drawn as
// media cells (with thumbnails once a preview cache is given, asked again
// when an attachment arrives), and files pasted or dropped into it added as
// media blocks. Made by the page right after
// its editor, and gone after it (the page deletes the editor first).
// GUI thread only.

#include "Velmora/blocks/TableWidths.h"

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/ViewportFilter.h"

#ifndef Q_MOC_RUN
#include "core/storage/WritingAssetStore.h"
#endif

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace velmora {

class AppStore;
class BlockEditor;
class BlockTextView;
class CodeSyntaxHighlighter;
class CodeSyntaxPresentation;
class CodeBlockControls;
class DelayedCalls;
class EditorControls;
class ElementControls;
class TableControls;
class WritingElementEditor;
class WritingEquationRenderer;
class WritingMediaCells;
class WritingPreviewCache;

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

  // Thumbnails of the editor's media from `previews` instead of the
  // store's cache; `previews` must outlive this object.
  void showMedia(WritingPreviewCache& previews);

  // The editor's equations typeset by `equations` (in the editor's look),
  // and checked by it before the element editor writes one; it must
  // outlive this object.
  void typesetEquations(WritingEquationRenderer& equations);

  TableWidths& tableWidths() { return widths_; }
  WritingMediaCells* mediaCells() const;
  CodeBlockControls* codeControls() const { return code_.get(); }
  TableControls* tableControls() const { return tables_.get(); }
  CodeSyntaxPresentation* codeSyntax() const { return presentation_.get(); }
  ElementControls* elementControls() const { return elements_.get(); }
  // A click on an embedded element: its media opens, or its editor when it
  // has none and the editor may change its blocks.
  void activateElement(const QString& blockID);
  // The element editor of an embedded block, below its line (closing the
  // one open); none when the editor may not change its blocks now.
  WritingElementEditor* presentElement(const QString& blockID, Appearance appearance);
  WritingElementEditor* elementEditor() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::optional<WritingAssetStore> attachmentStore() const;

  QPointer<BlockTextView> view_;
  AppStore& store_;
  QPointer<WritingMediaCells> cells_;
  QPointer<WritingElementEditor> elementEditor_;
  WritingEquationRenderer* equations_ = nullptr;
  TableWidths widths_;
  std::unique_ptr<CodeSyntaxPresentation> presentation_;
  std::unique_ptr<CodeBlockControls> code_;
  std::unique_ptr<TableControls> tables_;
  std::unique_ptr<ElementControls> elements_;
  ViewportFilter viewFilter_; // last, so it goes first
};

// The view draws the presentation's code colours over its text; both must
// outlive the drawing (EmbeddedBlocks takes it back when it goes first).
void drawCodeInk(BlockTextView& view, const CodeSyntaxPresentation& presentation);

} // namespace velmora
