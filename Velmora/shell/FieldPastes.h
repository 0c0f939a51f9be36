#pragma once
// Pastes into the window's one-line fields (the search field, names, the
// settings' fields) while another program holds the clipboard: Qt's own
// paste would ask that program and wait for it on the window's thread, so
// a frozen program would freeze the window at Ctrl+V in a field. Here the
// paste key and a middle click are taken before the field sees them, the
// clipboard read on a worker through the program's own reader
// (OtherProgramsClipboard.h), and the text inserted when it comes back, if
// the field is still there and editable; a holder that doesn't answer in
// time pastes nothing. Fields read what this program holds as before.

#include "core/storage/TaskQueue.h"

#include <QClipboard>
#include <QObject>
#include <QPointer>

class QLineEdit;

namespace velmora {

class FieldPastes final : public QObject {
  Q_OBJECT
public:
  // Watches every field of the application while it lives.
  explicit FieldPastes(QObject* parent = nullptr);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void read(QLineEdit& field, QClipboard::Mode mode);

  TaskQueue reader_{1};
};

} // namespace velmora
