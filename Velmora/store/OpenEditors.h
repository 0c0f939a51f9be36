#pragma once
// The editors open in the window, as the store reaches them: an editor
// registers while it exists and unregisters before it goes. Each call goes
// to every editor registered when it started (an editor may register or
// unregister another meanwhile).

#include "Velmora/store/StoreSeams.h"

#include <vector>

namespace velmora {

class OpenEditors {
public:
  void add(OpenEditorSeam* editor);
  void remove(OpenEditorSeam* editor);
  const std::vector<OpenEditorSeam*>& all() const { return editors_; }

  // Ends input-method compositions, keeping the marked text.
  void commitMarkedText() const;
  // Each holds back, or goes on, showing what is stored already.
  void holdShowing(bool held) const;
  // Whether any editor is composing text with an input method.
  bool composing() const;
  // Each hands its reading position to the store when it changed.
  void captureReadingPositions() const;
  // Each applies the position the presentation holds at its next layout.
  void restorePositionsFromPresentation() const;
  // Each closes its find bar, putting back what the bar saved.
  void closeFindBars() const;
  // Each showing the focused content keeps its place across a relayout.
  void keepPlacesAcrossRelayout() const;

private:
  std::vector<OpenEditorSeam*> editors_;
};

} // namespace velmora
