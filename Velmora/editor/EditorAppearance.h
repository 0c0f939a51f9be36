#pragma once
// How the editor's text is to look: dark or light, and whether increased
// contrast is asked for. The caller fills it from the shell's appearance
// service; the editor does not ask the desktop itself.

namespace velmora {

struct EditorAppearance {
  bool dark = false;
  bool increasedContrast = false;

  friend bool operator==(const EditorAppearance&, const EditorAppearance&) = default;
};

} // namespace velmora
