#pragma once
// A string with attributes: the value the renderer builds and the projection
// pastes. The text is UTF-16; runs cover it without gaps, each the longest
// stretch with one attribute set. Paragraphs are separated by "\n", and the
// text's last paragraph (the one after its last "\n", possibly empty) has
// attributes of its own, `trailing`: an empty last line has no character to
// carry them.

#include "Velmora/editor/document/EditorAttributes.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace velmora {

class AttributedText {
public:
  struct Run {
    qsizetype start = 0;
    qsizetype length = 0;
    EditorAttributes attributes;

    TextRange range() const { return {start, length}; }
    friend bool operator==(const Run&, const Run&) = default;
  };
  // Called with each run's attributes and its range clipped to the asked
  // range; returning false stops the walk.
  using RunVisitor = std::function<bool(const EditorAttributes&, TextRange)>;

  AttributedText() = default;
  AttributedText(QStringView text, const EditorAttributes& attributes) { append(text, attributes); }

  const QString& string() const { return text_; }
  qsizetype length() const { return text_.size(); }
  bool isEmpty() const { return text_.isEmpty(); }
  const std::vector<Run>& runs() const { return runs_; }

  const EditorAttributes& trailing() const { return trailing_; }
  void setTrailing(EditorAttributes attributes) { trailing_ = std::move(attributes); }

  void append(QStringView text, const EditorAttributes& attributes);
  // Appends the other text; its trailing attributes become ours.
  void append(const AttributedText& other);

  // The attributes at `at` (0 <= at < length), with the run's range.
  const EditorAttributes& attributesAt(qsizetype at, TextRange* run = nullptr) const;
  void forEachRun(TextRange range, const RunVisitor& visit) const;

  void setAttributes(TextRange range, const EditorAttributes& attributes);
  void addAttribute(TextRange range, EditorKey key, const QVariant& value);
  void addAttributes(TextRange range, const EditorAttributes& attributes);
  void removeAttribute(TextRange range, EditorKey key);

  // Replaces the characters of `range` by `replacement`, whose characters
  // keep their own attributes. The trailing attributes stay ours.
  void replace(TextRange range, const AttributedText& replacement);
  // The characters of `range` with their attributes; the trailing attributes
  // are those of the line the range ends in (the first "\n" at or after its
  // end, or our own trailing ones when there is none).
  AttributedText mid(TextRange range) const;

  friend bool operator==(const AttributedText&, const AttributedText&) = default;

private:
  qsizetype runIndexAt(qsizetype at) const;
  // Makes a run start at `at` and returns its index (runs_.size() at the end).
  qsizetype splitAt(qsizetype at);
  // Joins equal neighbours among runs [from, to] (indices, clamped).
  void mergeRuns(qsizetype from, qsizetype to);
  template <class Change>
  void changeRuns(TextRange range, Change&& change);

  QString text_;
  std::vector<Run> runs_;
  EditorAttributes trailing_;
};

} // namespace velmora
