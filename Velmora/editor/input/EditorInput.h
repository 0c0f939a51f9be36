#pragma once
// The input side of the writing surface: what keys, typed text, input-method
// compositions and pointer presses do in one editor's text view. Every rule
// that changes blocks goes through the editor's coordinator and becomes one
// undo step with its own label; rules that change the text in several steps
// set the coordinator's `batching` flag and persist once at the end (a rule
// started inside another's batch only runs its steps).
//
// Qt's own key handling never edits the text here: typed text, Return, Tab,
// Backtab and every deletion come to these actions, and Qt keeps only
// caret movement and selection. EditorInput routes a key (KeyRouting.cpp:
// focus, the shortcut table, the order a key is offered in) and holds the
// steps every rule shares; each topic is a class of its own, made once with
// the editor and reached through its accessor: TypedTextInput (typing and
// the Markdown shortcuts), CompositionInput (input methods), SelectionInput
// (Select All, Shift+Up/Down from an empty block), BlockBreaks (Return and
// Shift+Return), Indentation (Tab), DeletionKeys, TableAndCodeKeys,
// InlineFormatting and PointerInput.
//
// GUI thread only. Without a coordinator every block rule steps aside.

#include "Velmora/editor/document/EditorText.h"
#include "Velmora/editor/input/BlockBreaks.h"
#include "Velmora/editor/input/CompositionInput.h"
#include "Velmora/editor/input/DeletionKeys.h"
#include "Velmora/editor/input/EditorShortcuts.h"
#include "Velmora/editor/input/Indentation.h"
#include "Velmora/editor/input/InlineFormatting.h"
#include "Velmora/editor/input/PointerInput.h"
#include "Velmora/editor/input/SelectionInput.h"
#include "Velmora/editor/input/TableAndCodeKeys.h"
#include "Velmora/editor/input/TableSpanSelection.h"
#include "Velmora/editor/input/TypedTextInput.h"

#include "core/model/Block.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QUrl;

namespace velmora {

class BlockTextView;
class BlockEditorCoordinator;

namespace InputLabels {
inline const QString kInsertBlock = QStringLiteral("Insert block");
inline const QString kInsertLineBreak = QStringLiteral("Insert line break");
inline const QString kChangeBlock = QStringLiteral("Change block");
inline const QString kAddToToggle = QStringLiteral("Add to toggle");
inline const QString kIndentBlocks = QStringLiteral("Indent blocks");
inline const QString kOutdentBlocks = QStringLiteral("Outdent blocks");
inline const QString kIndentCode = QStringLiteral("Indent code");
inline const QString kOutdentCode = QStringLiteral("Outdent code");
inline const QString kRemoveDate = QStringLiteral("Remove date");
inline const QString kReplaceDate = QStringLiteral("Replace date");
inline const QString kClearTableCells = QStringLiteral("Clear table cells");
inline const QString kReplaceTableCells = QStringLiteral("Replace table cells");
inline const QString kEditText = QStringLiteral("Edit text");
inline const QString kFormatMarkdown = QStringLiteral("Format Markdown");
inline const QString kContinueAfterTable = QStringLiteral("Continue after table");
inline const QString kContinueAfterCode = QStringLiteral("Continue after code");
inline const QString kChangeCodeLanguage = QStringLiteral("Change code language");
inline const QString kBold = QStringLiteral("Bold");
inline const QString kItalic = QStringLiteral("Italic");
inline const QString kInlineCode = QStringLiteral("Inline code");
inline const QString kUnderline = QStringLiteral("Underline");
inline const QString kStrikethrough = QStringLiteral("Strikethrough");
} // namespace InputLabels

class EditorInput {
public:
  explicit EditorInput(BlockTextView& view);

  // ---- key routing (KeyRouting.cpp) ----
  // A shortcut override: true when a row of the shortcut table takes it.
  bool takesShortcut(const QKeyEvent& event) const;
  // Whether letters typed ahead may come as one key holding them all: no
  // picker, pop-up or mention reads them one by one, nothing is composed.
  bool takesJoinedLetters() const;
  // One key press; true when the editor handled it (else it propagates).
  enum class KeyResult { handled, platform, ignored };
  KeyResult keyPress(QKeyEvent& event);
  bool runShortcut(EditorShortcut shortcut);
  void focusLost();
  // Each key press: typing substitutions follow the caret (off in code).
  bool substitutionsEnabled() const { return substitutions_; }

  // ---- the view's other events, each to its topic ----
  // True when the press, drag or release was the editor's (the platform
  // sees none of it).
  bool mousePress(QMouseEvent& event) { return pointer_.mousePress(event); }
  bool mouseMove(QMouseEvent& event) { return pointer_.mouseMove(event); }
  bool mouseRelease(QMouseEvent& event) { return pointer_.mouseRelease(event); }
  // Runs after the platform's own press handling.
  void afterMousePress() { pointer_.afterMousePress(); }
  void inputMethod(QInputMethodEvent& event) { composition_.inputMethod(event); }
  // Every text that enters the writing; `replacement` none is the selection.
  void insertText(const QString& text, std::optional<TextRange> replacement = std::nullopt) {
    typing_.insertText(text, replacement);
  }

  // ---- the topics ----
  TableAndCodeKeys& tablesAndCode() { return tablesAndCode_; }
  const TableAndCodeKeys& tablesAndCode() const { return tablesAndCode_; }
  InlineFormatting& formatting() { return formatting_; }
  const InlineFormatting& formatting() const { return formatting_; }
  SelectionInput& selections() { return selections_; }
  const SelectionInput& selections() const { return selections_; }
  TableSpanSelection& tableSpans() { return tableSpans_; }
  const TableSpanSelection& tableSpans() const { return tableSpans_; }
  PointerInput& pointer() { return pointer_; }
  const PointerInput& pointer() const { return pointer_; }
  CompositionInput& composition() { return composition_; }
  const CompositionInput& composition() const { return composition_; }
  DeletionKeys& deletion() { return deletion_; }
  const DeletionKeys& deletion() const { return deletion_; }
  Indentation& indentation() { return indentation_; }
  const Indentation& indentation() const { return indentation_; }
  BlockBreaks& breaks() { return breaks_; }
  const BlockBreaks& breaks() const { return breaks_; }
  TypedTextInput& typing() { return typing_; }
  const TypedTextInput& typing() const { return typing_; }

  // ---- shared ----
  BlockEditorCoordinator* owner() const;
  bool editable() const;
  bool hasMarkedText() const;
  // The block at the caret among the editor's blocks.
  const Block* currentBlock() const;
  TextRange selection() const;
  // Gives the list back its folded content and task data, renders it and,
  // when that worked, persists it under `label`. False when nothing showed.
  bool commitList(std::vector<Block> blocks, const QString& label);
  // A list as commitList() shows it: folded content kept, task data kept.
  std::vector<Block> committable(std::vector<Block> blocks) const;
  // Runs `step` as one undo step `label` (or inside a running batch).
  // `label` is read once `step` has run, so the step may rename itself.
  void labelledBatch(const QString& label, const std::function<void()>& step);
  // The caret at `at`, typing attributes from its block, scrolled to.
  void placeCaret(qsizetype at);
  // The platform's insertion of `text` over `range` with the typing
  // attributes, as Qt's own typing does it.
  void standardInsert(const QString& text, TextRange range);
  void standardNewline();

private:
  BlockTextView& view_;
  TableAndCodeKeys tablesAndCode_;
  InlineFormatting formatting_;
  SelectionInput selections_;
  TableSpanSelection tableSpans_;
  PointerInput pointer_;
  CompositionInput composition_;
  DeletionKeys deletion_;
  Indentation indentation_;
  BlockBreaks breaks_;
  TypedTextInput typing_;
  bool substitutions_ = true;
};

} // namespace velmora
