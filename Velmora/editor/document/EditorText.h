#pragma once
// The editor's attributed text as every algorithm of the editor sees it,
// whatever holds it: UTF-16 positions; paragraphs separated by "\n" (U+000A),
// the last one without; attribute runs; character replacement; setting,
// adding and removing attributes over a range; editing groups. The last
// paragraph's own attributes (all that an empty last line has) are its
// trailing attributes.
//
// Two implementations: DocumentEditorText over the editor's QTextDocument
// and MemoryEditorText, a plain value for tests. They agree on every text
// the renderer makes and on every change the editor's algorithms make.
// One difference is the document's: paragraph keys (EditorKey's first group)
// are stored once per paragraph there, so setting one over part of a
// paragraph sets it on the whole paragraph; MemoryEditorText keeps them per
// character, as the decoder's repairs expect of text from elsewhere.
//
// A paragraph cannot hold a carriage return, U+2029 or the document's frame
// marks (U+FDD0, U+FDD1): inserted text has them turned into U+2028 (one for
// one, so offsets hold) by both implementations.

#include "Velmora/editor/document/AttributedText.h"
#include "Velmora/editor/document/EditorAttributes.h"

#include <QString>

#include <functional>
#include <vector>

namespace velmora {

class EditorText {
public:
  using RunVisitor = AttributedText::RunVisitor;
  // A value (invalid when absent) and its range; returning false stops.
  using ValueVisitor = std::function<bool(const QVariant& value, TextRange range)>;
  // Told every character replacement: the range replaced and the new text.
  using ReplacementObserver = std::function<void(TextRange range, const QString& replacement)>;

  virtual ~EditorText() = default;

  virtual qsizetype length() const = 0;
  virtual QString text(TextRange range) const = 0;
  QString string() const { return text({0, length()}); }

  // The attributes at `at` (0 <= at < length) and the range of a run of them.
  virtual EditorAttributes attributes(qsizetype at, TextRange* run = nullptr) const = 0;
  // The longest runs of equal attributes within `range`, in order.
  virtual void forEachRun(TextRange range, const RunVisitor& visit) const = 0;
  // The longest runs of one key's value within `range`, in order.
  virtual void forEachRun(EditorKey key, TextRange range, const ValueVisitor& visit) const;
  // The value of `key` at `at`, with its longest effective range within `limit`.
  QVariant attribute(EditorKey key, qsizetype at, TextRange* longest, TextRange limit) const;

  // The paragraph holding `at` (0 <= at <= length), its "\n" included.
  virtual TextRange paragraphRange(qsizetype at) const = 0;

  virtual EditorAttributes trailingAttributes() const = 0;
  virtual void setTrailingAttributes(const EditorAttributes& attributes) = 0;

  virtual void replace(TextRange range, const AttributedText& replacement) = 0;
  // `replace`, after which the last line's own attributes are `trailing`.
  virtual void replaceEndingWith(TextRange range, const AttributedText& replacement, const EditorAttributes& trailing);
  virtual void setAttributes(TextRange range, const EditorAttributes& attributes) = 0;
  virtual void addAttributes(TextRange range, const EditorAttributes& attributes) = 0;
  virtual void removeAttribute(TextRange range, EditorKey key) = 0;
  // setAttributes for each of several ranges, none overlapping, given as the
  // text stands before any of them; a text may carry them out together.
  struct AttributeSetting {
    TextRange range;
    const EditorAttributes* attributes;
  };
  virtual void setAttributesOfEach(const std::vector<AttributeSetting>& settings);
  // Everything replaced by `content`, trailing attributes included.
  virtual void setContent(const AttributedText& content) = 0;

  virtual void beginEditing() = 0;
  virtual void endEditing() = 0;

  // Code highlighting's temporary colours over the range; none are kept yet.
  virtual void removeTemporaryColors(TextRange) {}

  // The characters of `range` with their attributes; the trailing attributes
  // are those of the line the range ends in.
  AttributedText attributedText(TextRange range) const;

  void setReplacementObserver(ReplacementObserver observer) { observer_ = std::move(observer); }

  // The text with the characters no paragraph can hold made line separators.
  static AttributedText paragraphSafe(const AttributedText& text);

protected:
  void notifyReplacement(TextRange range, const QString& replacement) const {
    if (observer_) observer_(range, replacement);
  }

private:
  ReplacementObserver observer_;
};

// beginEditing() now, endEditing() when the scope ends.
class EditingGroup {
public:
  explicit EditingGroup(EditorText& text) : text_(text) { text_.beginEditing(); }
  ~EditingGroup() { text_.endEditing(); }
  EditingGroup(const EditingGroup&) = delete;
  EditingGroup& operator=(const EditingGroup&) = delete;

private:
  EditorText& text_;
};

} // namespace velmora
