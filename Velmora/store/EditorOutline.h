#pragma once
// The outline panel's state as the store publishes it: whether the panel
// shows (`showEditorOutline`, kept in the preferences) and, per editor key,
// the heading whose section the reader is in (`editorCurrentHeadings`).

#include "core/model/ContentRef.h"

#include <QString>

#include <optional>

namespace velmora {

class AppStore;

// Shows the panel when hidden and hides it when shown. The editors of the
// focused writing note their place first and put it back once the text's
// new width is laid out; the panel about to appear asks for the keyboard,
// and on hiding the editor is asked to take it back.
void toggleEditorOutline(AppStore& store);

// Publishes the current heading of the editor showing `ref` (none removes
// the entry).
void publishCurrentHeading(AppStore& store, const ContentRef& ref, const std::optional<QString>& heading);

// The heading published for the editor showing `ref`.
std::optional<QString> currentHeading(const AppStore& store, const ContentRef& ref);

} // namespace velmora
