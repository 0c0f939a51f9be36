#pragma once
// The attribute keys of the editor text, one enumeration for the block's
// identity and structure, inline marks and presentation. Every key is a user
// property number of the text document's formats (counted from
// QTextFormat::UserProperty), so a document stores each value under its key
// unchanged and reads it back exactly.
//
// Paragraph keys describe a whole paragraph (a document keeps them in the
// block format); every other key may change from character to character
// (the character format).

#include <QString>

#include <span>

namespace velmora {

// QTextFormat::UserProperty; checked against Qt where documents are built.
inline constexpr int kEditorPropertyBase = 0x100000;

enum class EditorKey : int {
  // Paragraph keys.
  blockID = kEditorPropertyBase + 1,
  blockKind,
  blockChecked,
  blockIndent,
  taskPlanning,
  writingMetadata,
  tableRow,
  tableColumn,
  tablePresentation,
  paragraphStyle,
  // Character keys: presentation.
  font,
  foregroundColor,
  backgroundColor,
  strikethroughStyle,
  underlineStyle,
  underlineColor,
  link,
  attachment,
  toolTip,
  // Character keys: markers read back into marks.
  inlineCode,
  inlineBold,
  inlineUnderline,
  inlineStrike,
  writingColor,
  writingHighlight,
  codePlaceholder,
  dateMention,
  linkMention,
  linkDisabled,
  automaticLink,
};

inline constexpr EditorKey kFirstEditorKey = EditorKey::blockID;
inline constexpr EditorKey kLastEditorKey = EditorKey::automaticLink;

constexpr bool isEditorKey(int property) {
  return property >= static_cast<int>(kFirstEditorKey) && property <= static_cast<int>(kLastEditorKey);
}

constexpr bool isParagraphKey(EditorKey key) {
  return static_cast<int>(key) <= static_cast<int>(EditorKey::paragraphStyle);
}

// The key's name: "VelmoraBlockID", … for the keys other programs may see,
// a plain name ("font", "paragraphStyle", …) for presentation keys.
QString editorKeyName(EditorKey key);

// The seven keys that describe a paragraph's structure, in the order the
// decoder compares them.
std::span<const EditorKey> structuralKeys();

} // namespace velmora
