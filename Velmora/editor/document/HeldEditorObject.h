#pragma once
// Reading the editor object a text fragment holds, without copying it out of
// the fragment's format.
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/input/EditorKeys.h"

#include <QTextFormat>
#include <QTextFragment>
#include <QVariant>

namespace velmora {

// The object value `piece` holds when it is an editor object of `kind` (a null
// value for any other fragment); the object is read from it while it is held.
QVariant heldEditorObject(const QTextFragment& piece, EditorObject::Kind kind);

inline const EditorObject& objectIn(const QVariant& held) {
  return *static_cast<const EditorObject*>(held.constData());
}

// The editor object `format` holds, read in place: the format's value is
// shared, not copied (a table of contents holds every heading it lists, and
// objects are sized on every layout and overlay pass). A format holding none
// reads as an empty object.
class FormatObject {
public:
  explicit FormatObject(const QTextFormat& format) : held_(format.property(static_cast<int>(EditorKey::attachment))) {
    if (held_.metaType() != QMetaType::fromType<EditorObject>()) held_ = QVariant::fromValue(EditorObject{});
  }
  const EditorObject& operator*() const { return objectIn(held_); }
  const EditorObject* operator->() const { return &objectIn(held_); }

private:
  QVariant held_;
};

} // namespace velmora
