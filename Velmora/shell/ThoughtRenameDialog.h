#pragma once
// The modal "Rename thought" dialog: a field holding the thought's stored
// name, "Rename" enabled only while the text, trimmed, is not empty and on
// one line, and "Cancel". requestRenameThought() opens it over the window for
// a thought and returns at once; "Rename" renames the thought as one
// undoable step. It does nothing while the library is read-only or for a
// missing or trashed thought. Editors finish their input-method text first,
// and the keyboard goes back where it was after.

#include "Velmora/controls/QuestionBox.h"

class QLineEdit;
class QPushButton;

namespace velmora {

class AppStore;

// Asked as every question is, with the name field under its explanation.
class ThoughtRenameDialog final : public QuestionBox {
  Q_OBJECT
public:
  ThoughtRenameDialog(const QString& storedTitle, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QPushButton* renameButton() const { return rename_; }
  // Enables "Rename" for the field's text.
  void validate();
  // "Rename" answered it (a message box's answers are its buttons).
  bool renameChosen() const;

private:
  QLineEdit* field_ = nullptr;
  QPushButton* rename_ = nullptr;
};

void requestRenameThought(AppStore& store, QWidget* window, const QString& thoughtID);

} // namespace velmora
