#pragma once
// Every text that enters the writing (a typed character, a committed
// composition, clipboard text) passes here: typing over selected blocks,
// the empty code block's placeholder, the Markdown block shortcuts, typing
// across table cells, on an embedded block or a divider, over date chips,
// the "@" of a mention, the code fence and typed inline Markdown; and the
// quote and dash substitution of a typed character. GUI thread only.

#include "Velmora/editor/document/EditorText.h"

#include "core/model/Block.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

class BlockTextView;
class EditorInput;

class TypedTextInput {
public:
  TypedTextInput(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  // Every text that enters the writing; `replacement` none is the selection.
  void insertText(const QString& text, std::optional<TextRange> replacement = std::nullopt);
  // The typing path itself: pasted and composed text fire no typing rule.
  void typeText(const QString& text, std::optional<TextRange> replacement, bool pasted, bool composed);
  bool applyMarkdownShortcut();
  void applyTypedCodeFence();
  void applyInlineMarkdown();
  // A new block of `kind` after the block `after`, the caret in it.
  void insertBlock(BlockKind kind, const QString& after);
  // Set around clipboard text given to insertText(): no typing rule fires.
  bool insertingClipboardContent = false;
  // The typing path's quote and dash substitution of one typed character,
  // given the paragraph's text before it: the text that replaces the
  // `replacing` units before the caret and the character itself.
  struct Substitution {
    qsizetype replacing = 0;
    QString text;
  };
  static Substitution substitution(QStringView before, QChar typed);

private:
  bool typeOnDivider(const QString& text, const Block& divider, bool mention);
  void beginMentions(qsizetype location);

  EditorInput& input_;
  BlockTextView& view_;
};

} // namespace velmora
