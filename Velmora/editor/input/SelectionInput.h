#pragma once
// The selection state kept over the platform's character selection: the
// widening of repeated Select All (cell, block, the whole writing) and the
// block range Shift+Up and Shift+Down build from an empty block, line by
// visual line. Any other change of the selection, a press and a key other
// than Shift+Up/Down end them (the router and the pointer call forget…()).
// GUI thread only.

#include "Velmora/editor/document/EditorText.h"
#include "Velmora/editor/input/TableAndCodeKeys.h"

#include <QString>

#include <optional>

namespace velmora {

class BlockTextView;
class EditorInput;

// What the last Select All step selected.
struct SelectAllExpansion {
  enum class Scope { cell, block, writing };
  Scope scope = Scope::writing;
  std::optional<TableCellPosition> cell;
  QString blockID;
  TextRange range;
  bool sameScope(const SelectAllExpansion& other) const {
    return scope == other.scope && cell == other.cell && blockID == other.blockID;
  }
};

// Shift+Up/Down from an empty block: where it began and its moving end.
struct BlockKeyboardSelection {
  qsizetype anchor = 0;
  qsizetype head = 0;
  TextRange range;
};

class SelectionInput {
public:
  SelectionInput(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  // The view's selection moved: a change this class did not make ends both
  // (and the selections that meet long tables follow, TableSpanSelection.h).
  void selectionChanged();
  void selectAll();
  void selectNearestWritingScope();
  void selectWholeWriting();
  // Shift+Down (1) or Shift+Up (-1): false leaves the key to the platform.
  bool extendBlockSelection(int direction);
  const std::optional<SelectAllExpansion>& selectAllExpansion() const { return selectAll_; }
  const std::optional<BlockKeyboardSelection>& blockKeyboardSelection() const { return keyboardSelection_; }
  void forgetSelectAll() { selectAll_.reset(); }
  void forgetKeyboardSelection() { keyboardSelection_.reset(); }

private:
  EditorInput& input_;
  BlockTextView& view_;
  std::optional<SelectAllExpansion> selectAll_;
  bool applyingSelectAll_ = false;
  std::optional<BlockKeyboardSelection> keyboardSelection_;
  bool applyingKeyboardSelection_ = false;
};

} // namespace velmora
