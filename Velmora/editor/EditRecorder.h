#pragma once
// Watches an editor's document for the text-change pipeline: every change
// the document reports is told apart as a character edit or an attribute-only
// one by a UTF-16 mirror of the document's characters (the document reports
// both alike), and character edits are kept, at most two, in editor text
// positions, until the pipeline takes them. The mirror keeps a gap at the
// last edit, so a key costs what it changed, not the text after it.
//
// The editor's own work on the document is never the user's: while an
// attribute pass runs (decoding repairs, typing attributes, geometry) the
// document changes no characters and nothing is looked at; while a render
// runs the mirror follows the characters but no edit is kept.

#include "Velmora/editor/GapText.h"
#include "Velmora/editor/WritingCharacterEdit.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <vector>

namespace velmora {

class DocumentEditorText;

class EditRecorder {
public:
  // The text's document must outlive the recorder.
  explicit EditRecorder(DocumentEditorText& text);
  ~EditRecorder();
  EditRecorder(const EditRecorder&) = delete;
  EditRecorder& operator=(const EditRecorder&) = delete;

  // Told on every character change, kept or not (the editor's geometry
  // caches go then).
  void setCharactersChanged(std::function<void()> callback) { charactersChanged_ = std::move(callback); }

  // Renders: characters change, nothing is kept.
  void setRendering(bool rendering) { rendering_ = rendering; }
  // Attribute passes: no characters change, nothing is looked at.
  void beginAttributePass() { ++attributePasses_; }
  void endAttributePass() { --attributePasses_; }

  // The kept edits, oldest first.
  const std::vector<WritingCharacterEdit>& edits() const { return edits_; }
  // A character edit outside renders happened since the last clear()
  // (also when more than two did).
  bool pending() const { return pending_; }
  // Forgets the kept edits (keeping their room) and the pending change.
  void clear();

  // The mirror itself, for tests: the document's characters as it saw them,
  // its final paragraph mark included.
  QString mirror() const { return mirror_.toString(); }

private:
  void documentChanged(int position, int removed, int added);
  void rebuildMirror();

  DocumentEditorText& text_;
  QMetaObject::Connection connection_;
  GapText mirror_;
  qsizetype textLength_ = 0;
  std::vector<WritingCharacterEdit> edits_;
  bool pending_ = false;
  bool rendering_ = false;
  int attributePasses_ = 0;
  std::function<void()> charactersChanged_;
};

// An attribute pass for the scope's duration.
class AttributePass {
public:
  explicit AttributePass(EditRecorder& recorder) : recorder_(recorder) { recorder_.beginAttributePass(); }
  ~AttributePass() { recorder_.endAttributePass(); }
  AttributePass(const AttributePass&) = delete;
  AttributePass& operator=(const AttributePass&) = delete;

private:
  EditRecorder& recorder_;
};

} // namespace velmora
