#include "Velmora/store/views/StoreDialogs.h"

#include "core/foundation/NextTurn.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.dialogs.info=true" in QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(dialogLog, "velmora.dialogs", QtWarningMsg)

// QMessageBox has no accessory view: the field goes into its grid just above
// the buttons.
void addAccessory(QMessageBox& box, QWidget* accessory) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  auto* buttons = box.findChild<QDialogButtonBox*>();
  if (!grid || !buttons) return;
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
  grid->removeWidget(buttons);
  grid->addWidget(accessory, row, 1, 1, std::max(1, grid->columnCount() - 1), Qt::AlignLeft);
  grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
}

} // namespace

std::optional<QString> DialogRestorePresenter::chooseFile() {
  QFileDialog dialog;
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("JSON (*.json)"));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose backup"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

bool DialogRestorePresenter::confirm(const QString& filename, bool synced, bool recovery) {
  QMessageBox alert;
  alert.setText(QStringLiteral("Replace this library?"));
  alert.setInformativeText(restoreConfirmationDetail(filename, synced, recovery));
  QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* restore = alert.addButton(QStringLiteral("Restore backup"), QMessageBox::DestructiveRole);
  // Return keeps the library: replacing it takes a deliberate click.
  alert.setDefaultButton(cancel);
  alert.setEscapeButton(cancel);
  alert.exec();
  return alert.clickedButton() == restore;
}

KeepWorkspaceAnswer DialogKeepWorkspacePresenter::ask(const QString& title) {
  QMessageBox box;
  box.setText(QStringLiteral("Keep this workspace?"));
  box.setInformativeText(QStringLiteral("Save the thoughts you gathered and their arrangement. Your writing and "
                                        "connections are already saved."));
  QPushButton* save = box.addButton(QStringLiteral("Save workspace"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("Don’t save"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);

  auto* field = new QLineEdit(title, &box);
  field->setFixedSize(330, 26);
  addAccessory(box, field);
  field->setFocus();
  // Once shown, where its buttons are (tests of the real program click them).
  onNextTurn(&box, [field, save, discard, cancel] {
    const auto centre = [](const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); };
    const QPoint at[] = {centre(field), centre(save), centre(discard), centre(cancel)};
    qCInfo(dialogLog, "keep-workspace question: name at %d,%d, save at %d,%d, don't save at %d,%d, cancel at %d,%d",
           at[0].x(), at[0].y(), at[1].x(), at[1].y(), at[2].x(), at[2].y(), at[3].x(), at[3].y());
  });
  box.exec();

  KeepWorkspaceAnswer answer;
  answer.title = field->text();
  if (box.clickedButton() == save)
    answer.choice = KeepWorkspaceAnswer::Choice::save;
  else if (box.clickedButton() == discard)
    answer.choice = KeepWorkspaceAnswer::Choice::discard;
  return answer;
}

bool DialogRemovalAlertPresenter::confirm(const RemovalAlert& alert) {
  QMessageBox box;
  box.setText(alert.message);
  box.setInformativeText(alert.informative);
  QPushButton* buttons[2];
  for (int i = 0; i < 2; ++i)
    buttons[i] = box.addButton(alert.buttons[i],
                               i == alert.destructiveButton ? QMessageBox::DestructiveRole : QMessageBox::RejectRole);
  box.setDefaultButton(buttons[0]);
  onNextTurn(&box, [] { qCInfo(dialogLog, "removal question shows"); });
  box.exec();
  return box.clickedButton() == buttons[alert.destructiveButton];
}

bool DialogClearHistoryPresenter::confirm(const ClearHistoryAlert& alert) {
  QMessageBox box;
  box.setText(alert.title);
  box.setInformativeText(alert.message);
  QPushButton* cancel = box.addButton(alert.cancelButton, QMessageBox::RejectRole);
  QPushButton* clear = box.addButton(alert.clearButton, QMessageBox::DestructiveRole);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == clear;
}

} // namespace velmora
