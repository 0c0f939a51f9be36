/*
 * Turns attribute keys into text names and hands out the fixed subset that describes a paragraph's
 * structure. Both functions work from constant data, keep no state and can be called in any order.
 * They follow the enumeration by hand: a new key needs its own case to get a name, and joins the
 * structural list only when it is added there.
 */
#include "Velmora/editor/input/EditorKeys.h"

#include <array>

namespace velmora {

QString editorKeyName(EditorKey key) {
  switch (key) {
  case EditorKey::blockID: return QStringLiteral("VelmoraBlockID");
  case EditorKey::blockKind: return QStringLiteral("VelmoraBlockKind");
  case EditorKey::blockChecked: return QStringLiteral("VelmoraBlockChecked");
  case EditorKey::blockIndent: return QStringLiteral("VelmoraBlockIndent");
  case EditorKey::taskPlanning: return QStringLiteral("VelmoraTaskPlanning");
  case EditorKey::writingMetadata: return QStringLiteral("VelmoraWritingMetadata");
  case EditorKey::tableRow: return QStringLiteral("VelmoraTableRow");
  case EditorKey::tableColumn: return QStringLiteral("VelmoraTableColumn");
  case EditorKey::tablePresentation: return QStringLiteral("VelmoraTablePresentation");
  case EditorKey::paragraphStyle: return QStringLiteral("paragraphStyle");
  case EditorKey::font: return QStringLiteral("font");
  case EditorKey::foregroundColor: return QStringLiteral("foregroundColor");
  case EditorKey::backgroundColor: return QStringLiteral("backgroundColor");
  case EditorKey::strikethroughStyle: return QStringLiteral("strikethroughStyle");
  case EditorKey::underlineStyle: return QStringLiteral("underlineStyle");
  case EditorKey::underlineColor: return QStringLiteral("underlineColor");
  case EditorKey::link: return QStringLiteral("link");
  case EditorKey::attachment: return QStringLiteral("attachment");
  case EditorKey::toolTip: return QStringLiteral("toolTip");
  case EditorKey::inlineCode: return QStringLiteral("VelmoraInlineCode");
  case EditorKey::inlineBold: return QStringLiteral("VelmoraInlineBold");
  case EditorKey::inlineUnderline: return QStringLiteral("VelmoraInlineUnderline");
  case EditorKey::inlineStrike: return QStringLiteral("VelmoraInlineStrike");
  case EditorKey::writingColor: return QStringLiteral("VelmoraWritingColor");
  case EditorKey::writingHighlight: return QStringLiteral("VelmoraWritingHighlight");
  case EditorKey::codePlaceholder: return QStringLiteral("VelmoraCodePlaceholder");
  case EditorKey::dateMention: return QStringLiteral("VelmoraDateMention");
  case EditorKey::linkMention: return QStringLiteral("VelmoraLinkMention");
  case EditorKey::linkDisabled: return QStringLiteral("VelmoraLinkDisabled");
  case EditorKey::automaticLink: return QStringLiteral("VelmoraAutomaticLink");
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators can point at a
  // key without a name. A value outside the enumeration, possible through a cast, comes back as
  // its decimal number: kEditorPropertyBase itself gives "1048576".
  return QString::number(static_cast<int>(key));
}

std::span<const EditorKey> structuralKeys() {
  // Static storage keeps the array alive after the return, since the span only points at it. The
  // table keys stay out although isParagraphKey() accepts them. The size must grow with the list:
  // an eighth entry alone does not compile.
  static constexpr std::array<EditorKey, 7> keys = {
      EditorKey::blockID,      EditorKey::blockKind,       EditorKey::blockChecked,  EditorKey::blockIndent,
      EditorKey::taskPlanning, EditorKey::writingMetadata, EditorKey::paragraphStyle};
  return keys;
}

} // namespace velmora
