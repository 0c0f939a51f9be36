#pragma once
// The editor text over a QTextDocument: one paragraph per text block, tables
// as text tables, editor objects as U+FFFC with the editor's object type.
//
// Positions are the editor text's: a block's terminator (a paragraph
// separator or a table's frame mark) counts as the paragraph's "\n", and the
// empty blocks a document needs before a table (or after one at the very
// end) where the text has no paragraph are skipped, so positions on both
// sides of a table equal MemoryEditorText's. Paragraph keys live in the block
// format, the others in character formats; a block's own character format
// holds its "\n"'s, which is also what an empty last line types with.
//
// Text tables are laid out from their cells' paragraph styles. A change that
// adds, removes or regroups cells rewrites the paragraphs from the one before
// the table to the one after it; other changes edit the blocks in place.
//
// The document's undo is switched off: the library keeps the history.

#include "Velmora/editor/document/EditorAppearance.h"
#include "Velmora/editor/document/EditorText.h"

#include <memory>

class QTextCharFormat;
class QTextDocument;

namespace velmora {

class DocumentEditorText final : public EditorText {
public:
  // `document` must outlive this object.
  explicit DocumentEditorText(QTextDocument* document, const EditorAppearance& appearance = {});
  ~DocumentEditorText() override;

  QTextDocument* document() const;
  // What decoding takes as typing attributes: the last line's own attributes
  // with the caret's character format (an editor's current one) over them.
  EditorAttributes typingAttributes(const QTextCharFormat& caret) const;
  // The character format that shows the character keys of `attributes`:
  // what the caret types with.
  QTextCharFormat characterFormat(const EditorAttributes& attributes) const;
  // The editor text position of a document position, and back: the empty
  // blocks a table needs are skipped.
  qsizetype textPosition(int documentPosition) const;
  int documentPosition(qsizetype textPosition) const;
  // Shows the text for another appearance: every colour is resolved anew;
  // the attributes stay as they are.
  void setAppearance(const EditorAppearance& appearance);

  qsizetype length() const override;
  QString text(TextRange range) const override;
  EditorAttributes attributes(qsizetype at, TextRange* run = nullptr) const override;
  void forEachRun(TextRange range, const RunVisitor& visit) const override;
  void forEachRun(EditorKey key, TextRange range, const ValueVisitor& visit) const override;
  TextRange paragraphRange(qsizetype at) const override;
  EditorAttributes trailingAttributes() const override;
  void setTrailingAttributes(const EditorAttributes& attributes) override;
  void replace(TextRange range, const AttributedText& replacement) override;
  void replaceEndingWith(TextRange range, const AttributedText& replacement, const EditorAttributes& trailing) override;
  void setAttributes(TextRange range, const EditorAttributes& attributes) override;
  void addAttributes(TextRange range, const EditorAttributes& attributes) override;
  void removeAttribute(TextRange range, EditorKey key) override;
  // A part of a long table whose every paragraph only moves by the same
  // number of rows (rows inserted or deleted above it) moves whole, its
  // formats kept: set cell by cell, Qt would lay every later part out again.
  void setAttributesOfEach(const std::vector<AttributeSetting>& settings) override;
  void setContent(const AttributedText& content) override;
  void beginEditing() override;
  void endEditing() override;
  // The layout formats code highlighting paints (never those of a running
  // input-method composition).
  void removeTemporaryColors(TextRange range) override;

  struct Impl;

private:
  // `trailing`, when given, becomes the last line's if the rewrite reaches it.
  void replaceSettingLastLine(TextRange range, const AttributedText& replacement, const EditorAttributes* trailing);

  std::unique_ptr<Impl> d_;
};

} // namespace velmora
