#include "Velmora/shell/ThoughtRenameDialog.h"

#include "Velmora/controls/WindowQuestion.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ThoughtRenaming.h"

#include "core/model/ContentSize.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

ThoughtRenameDialog::ThoughtRenameDialog(const QString& storedTitle, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Rename thought"));
  auto* column = new QVBoxLayout(this);
  auto* message = new QLabel(QStringLiteral("Rename thought"), this);
  QFont bold = message->font();
  bold.setWeight(QFont::DemiBold);
  message->setFont(bold);
  column->addWidget(message);
  column->addWidget(new QLabel(QStringLiteral("This name stays the same as you edit your writing."), this));
  field_ = new QLineEdit(storedTitle, this);
  field_->setPlaceholderText(QStringLiteral("Thought name"));
  field_->setAccessibleName(QStringLiteral("Thought name"));
  field_->setFixedSize(340, 26);
  // A name is one line of at most a paragraph's length, pasted or typed.
  field_->setMaxLength(int(contentSize::kLongestParagraph));
  column->addWidget(field_);
  auto* buttons = new QDialogButtonBox(this);
  rename_ = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
  rename_->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(field_, &QLineEdit::textChanged, this, [this] { validate(); });
  field_->setFocus();
  validate();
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
  openOverWindow(dialog, &store, [&store, dialog, thoughtID, focus](int result) {
    if (result == QDialog::Accepted) renameThought(store, thoughtID, dialog->field()->text());
    if (focus) focus->setFocus();
  });
}

} // namespace velmora
