#pragma once
// The editor's block actions: duplicating blocks (in place or at a drop
// position), moving them within the writing, moving them into another
// thought and moving them to the Trash.
//
// Every action first checks that the editor may change blocks (editable, no
// input-method text, a writable store, the view showing what the library
// stores; duplicating, moving into another thought and trashing also refuse
// in a task row's editor) and refuses silently otherwise. It then expands the
// ids to whole subtrees (a block brings the blocks nested under it), makes
// one undo step with its fixed label, and files the selection before and
// after with that step and no other. Actions inside the writing render the
// new list and persist it through the coordinator; actions that touch
// another thought or the Trash change the library and the editor shows the
// result, in one transaction.
//
// GUI thread only.

#include "Velmora/store/RemovalRules.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

class BlockEditorCoordinator;

namespace BlockActions {

inline const QString kDuplicateLabel = QStringLiteral("Duplicate blocks");
inline const QString kMoveLabel = QStringLiteral("Move blocks");
inline const QString kTrashLabel = QStringLiteral("Move blocks to Trash");

// The copies (new ids, fresh date chips, tasks created now) go after the
// last chosen block, or at `at` (an index into the editor's blocks), where
// the shallowest copy takes the indent of the block it lands before. The
// copies become the selected blocks.
void duplicateBlocks(BlockEditorCoordinator& editor, const std::vector<QString>& ids,
                     std::optional<qsizetype> at = std::nullopt);
void duplicateSelectedBlocks(BlockEditorCoordinator& editor);

// Moves the chosen subtrees, as one run, before the block at `to` (the end
// when `to` is the count); the shallowest lands at `indent`, or at the
// indent of the block it lands before. A move that changes nothing records
// nothing. Allowed in a task row's editor.
void moveBlocks(BlockEditorCoordinator& editor, const std::vector<QString>& ids, qsizetype to,
                std::optional<std::int64_t> indent = std::nullopt);

// The index that swaps the chosen subtrees (which must follow each other)
// with their previous (up) or next (down) sibling; none when there is none.
std::optional<qsizetype> batchMoveBoundary(const BlockEditorCoordinator& editor, const std::vector<QString>& ids,
                                           bool down);

// To the end of another thought (not the one holding them, not one in the
// Trash).
void moveBlocksToThought(BlockEditorCoordinator& editor, const std::vector<QString>& ids, const QString& thoughtID);

// To the Trash, all with one date; asked first when `confirming`.
void trashBlocks(BlockEditorCoordinator& editor, const std::vector<QString>& ids, bool confirming);

// "Move 3 blocks to Trash?" with its buttons "Move to Trash" and "Cancel".
RemovalAlert trashBlocksAlert(std::size_t count);

} // namespace BlockActions

} // namespace velmora
