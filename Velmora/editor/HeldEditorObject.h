#pragma once
// Reading the editor object a text fragment holds, without copying it out of
// the fragment's format.
#include "Velmora/editor/EditorValues.h"

#include <QTextFragment>
#include <QVariant>

namespace velmora {

// The object value `piece` holds when it is an editor object of `kind` (a null
// value for any other fragment); the object is read from it while it is held.
QVariant heldEditorObject(const QTextFragment& piece, EditorObject::Kind kind);

inline const EditorObject& objectIn(const QVariant& held) { return *static_cast<const EditorObject*>(held.constData()); }

} // namespace velmora
