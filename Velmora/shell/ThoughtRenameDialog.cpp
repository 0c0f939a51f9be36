#include "Velmora/shell/ThoughtRenameDialog.h"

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
  ThoughtRenameDialog dialog(thought->title, window);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  const QString name = dialog.field()->text();
  if (accepted) renameThought(store, thoughtID, name);
  if (focus) focus->setFocus();
}

} // namespace velmora
