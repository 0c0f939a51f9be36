#pragma once
// How the editor's text is to look: dark or light, whether increased
// contrast is asked for, and whether motion is to be reduced (cues and
// fades then show at once). The caller fills it from the shell's appearance
// service; the editor does not ask the desktop itself.

namespace velmora {

struct EditorAppearance {
  bool dark = false;
  bool increasedContrast = false;
  bool reduceMotion = false;

  friend bool operator==(const EditorAppearance&, const EditorAppearance&) = default;
};

} // namespace velmora
