#pragma once
// Shared by the tests of the editor's block actions: a presenter that
// answers the actions' questions as the test scripts it, and short ways to
// make blocks and read the editor's ids.

#include "LiveEditorTestSupport.h"

#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/store/RemovalRules.h"

#include <functional>
#include <vector>

namespace velmora::testing {

class ScriptedConfirmations final : public RemovalAlertPresenter {
public:
  void confirm(const RemovalAlert& alert, std::function<void(bool)> answered) override {
    asked.push_back(alert);
    if (meanwhile) meanwhile();
    answered(answer);
  }
  std::vector<RemovalAlert> asked;
  bool answer = true;
  // Runs while the question is open (another change of the writing).
  std::function<void()> meanwhile;
};

inline Block nested(const QString& id, const QString& text, std::int64_t indent) {
  return Block::make(id, BlockKind::paragraph, text, {}, false, indent);
}

inline std::vector<QString> idsOf(const std::vector<Block>& blocks) {
  std::vector<QString> ids;
  for (const Block& block : blocks) ids.push_back(block.id);
  return ids;
}

inline std::vector<QString> shownIDs(const LiveEditor& live) {
  return idsOf(live.coordinator().lastBlocks());
}

inline std::vector<QString> structural(const LiveEditor& live) {
  return live.view()->structuralSelectionIDs().value_or(std::vector<QString>{});
}

} // namespace velmora::testing
