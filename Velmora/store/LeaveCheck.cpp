// The leave check and its alert.
#include "Velmora/store/LeaveCheck.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/WorkspaceSaving.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace velmora {

namespace {

// Each removal is its own assignment, as every later observer expects.
void discardWorkspace(AppStore& store, const QString& workspaceID) {
  {
    Archive next = store.archive();
    next.collection.workspaces.remove(workspaceID);
    store.setArchive(std::move(next));
  }
  {
    Archive next = store.archive();
    next.history.remove(workspaceID);
    store.setArchive(std::move(next));
  }
  {
    Archive next = store.archive();
    next.session.workspaceID.reset();
    store.setArchive(std::move(next));
  }
  store.scheduleSave();
}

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
  box.exec();

  KeepWorkspaceAnswer answer;
  answer.title = field->text();
  if (box.clickedButton() == save)
    answer.choice = KeepWorkspaceAnswer::Choice::save;
  else if (box.clickedButton() == discard)
    answer.choice = KeepWorkspaceAnswer::Choice::discard;
  return answer;
}

bool ensureCanLeave(AppStore& store, KeepWorkspacePresenter& presenter) {
  if (store.readOnly()) return true;
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace || workspace->saved || !workspace->curated) return true;

  const KeepWorkspaceAnswer answer = presenter.ask(workspace->title);
  if (answer.choice == KeepWorkspaceAnswer::Choice::cancel) return false;
  if (store.readOnly()) return true;
  if (answer.choice == KeepWorkspaceAnswer::Choice::save)
    saveWorkspace(store, answer.title);
  else
    discardWorkspace(store, workspace->id);
  return true;
}

} // namespace velmora
