#include "Velmora/shell/ThoughtRenameDialog.h"

#include "Velmora/controls/NameField.h"
#include "Velmora/controls/WindowQuestion.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ThoughtRenaming.h"

#include "core/model/ContentSize.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace velmora {

ThoughtRenameDialog::ThoughtRenameDialog(const QString& storedTitle, QWidget* parent)
    : QuestionBox(QStringLiteral("Rename thought"),
                  QStringLiteral("This name stays the same as you edit your writing."), parent) {
  setWindowTitle(QStringLiteral("Rename thought"));
  // A name is one line of at most a paragraph's length, pasted or typed; a
  // longer paste says what it left out.
  auto* field = new NameField(storedTitle, contentSize::kLongestParagraph, this);
  field_ = field;
  field_->setPlaceholderText(QStringLiteral("Thought name"));
  field_->setAccessibleName(QStringLiteral("Thought name"));
  field_->setFixedSize(340, 26);
  rename_ = addButton(QStringLiteral("Rename"), QMessageBox::AcceptRole);
  QPushButton* cancel = addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  setDefaultButton(rename_);
  setEscapeButton(cancel);
  addNameField(field);
  connect(field_, &QLineEdit::textChanged, this, [this] { validate(); });
  field_->setFocus();
  validate();
}

bool ThoughtRenameDialog::renameChosen() const {
  return clickedButton() == rename_;
}

void ThoughtRenameDialog::validate() {
  rename_->setEnabled(acceptableThoughtName(field_->text()));
}

void requestRenameThought(AppStore& store, QWidget* window, const QString& thoughtID) {
  if (store.readOnly()) return;
  const Thought* thought = store.archive().collection.thoughts.find(thoughtID);
  if (!thought || thought->trashed) return;
  // The editors and the library agree before the dialog takes over.
  store.commitOpenEditors();
  QPointer<QWidget> focus = QApplication::focusWidget();
  // Over the window and answered by its closing, never a loop of its own:
  // the menu, row or button that asked may go meanwhile (a rebuilt
  // sidebar, a new look), and nothing of theirs is still running when it
  // answers. The store outlives the window, and so the dialog.
  auto* dialog = new ThoughtRenameDialog(thought->title, window);
  openOverWindow(dialog, &store, [&store, dialog, thoughtID, focus](int) {
    if (dialog->renameChosen()) renameThought(store, thoughtID, dialog->field()->text());
    if (focus) focus->setFocus();
  });
}

} // namespace velmora
