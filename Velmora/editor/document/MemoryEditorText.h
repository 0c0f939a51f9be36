#pragma once
// The editor text as a plain value: an AttributedText with editing groups.
// For tests and for work on text that no view shows. Attributes are kept per
// character, paragraph keys included.

#include "Velmora/editor/document/EditorText.h"

namespace velmora {

class MemoryEditorText final : public EditorText {
public:
  MemoryEditorText() = default;
  explicit MemoryEditorText(const AttributedText& content) { setContent(content); }

  const AttributedText& content() const { return content_; }
  // Editing groups opened so far (nested ones included), for tests.
  int editingGroups() const { return groups_; }
  bool isEditing() const { return depth_ > 0; }

  qsizetype length() const override { return content_.length(); }
  QString text(TextRange range) const override;
  EditorAttributes attributes(qsizetype at, TextRange* run = nullptr) const override;
  void forEachRun(TextRange range, const RunVisitor& visit) const override;
  using EditorText::forEachRun;
  TextRange paragraphRange(qsizetype at) const override;
  EditorAttributes trailingAttributes() const override { return content_.trailing(); }
  void setTrailingAttributes(const EditorAttributes& attributes) override { content_.setTrailing(attributes); }
  void replace(TextRange range, const AttributedText& replacement) override;
  void setAttributes(TextRange range, const EditorAttributes& attributes) override;
  void addAttributes(TextRange range, const EditorAttributes& attributes) override;
  void removeAttribute(TextRange range, EditorKey key) override;
  void setContent(const AttributedText& content) override;
  void beginEditing() override;
  void endEditing() override;

private:
  AttributedText content_;
  int depth_ = 0;
  int groups_ = 0;
};

} // namespace velmora
