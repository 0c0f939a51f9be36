#pragma once
// Whether the controls over an editor may change its blocks: the editor is
// editable, holds no input-method text, has its coordinator, the library is
// writable and the editor shows exactly what the library stores. The last
// test compares every shown block with the library's, so it is kept until
// the library's revision or the editor's block list moves: a refresh of
// every control asks once, not once per control.
//
// Clicks and drags still ask the coordinator itself before they act. GUI
// thread only.

#include <cstdint>
#include <optional>

namespace velmora {

class BlockTextView;
class BlockEditorCoordinator;

class ControlGuards {
public:
  explicit ControlGuards(const BlockTextView& view) : view_(view) {}

  bool hasCurrentStoredContent();
  bool canEditBlockControls();

private:
  struct Key {
    const BlockEditorCoordinator* editor = nullptr;
    std::int64_t revision = 0;
    std::uint64_t generation = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };

  const BlockTextView& view_;
  std::optional<Key> key_;
  bool current_ = false;
};

} // namespace velmora
