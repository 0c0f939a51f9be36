#pragma once
// A key pressed with Ctrl, Alt or Meta: a command for the editor or the
// window, never text.

#include <QKeyEvent>

namespace velmora {

inline bool isCommandChord(const QKeyEvent& key) {
  return key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace velmora
