/*
 * Shows the store's questions as dialogs and hands each answer to a callback. The presenters share
 * one path: build a dialog over questions_.window(), then give it to OpenQuestions::open() with a
 * function that reads the dialog once it has closed and passes the result on. The message boxes
 * are judged by the button that was clicked, not by the result code. Destroying a presenter
 * destroys its OpenQuestions, which closes what is still open without running those functions.
 */
#include "Velmora/store/views/StoreDialogs.h"

#include "Velmora/controls/NameField.h"
#include "Velmora/controls/QuestionBox.h"
#include "Velmora/controls/WindowQuestion.h"

#include "core/foundation/NextTurn.h"
#include "core/model/ContentSize.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.dialogs.info=true" in QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(dialogLog, "velmora.dialogs", QtWarningMsg)

} // namespace

OpenQuestions::OpenQuestions(QWidget* over) : over_(over) {}

OpenQuestions::~OpenQuestions() {
  // Whatever asked is going: its questions close unanswered.
  for (const QPointer<QDialog>& dialog : open_) {
    // The pointer is null when the dialog was already deleted, for instance along with its parent
    // window.
    if (!dialog) continue;
    // The connections to answers_ are cut before hiding, so nothing that hiding sets off can reach
    // a callback whose owner is being destroyed.
    QObject::disconnect(dialog, nullptr, &answers_, nullptr);
    dialog->hide();
    dialog->deleteLater();
  }
}

// Tries the window of the given widget, then the active window, then the first visible main
// window. A popup is passed over because it goes away by itself, and a dialog made over it would
// lose its parent. With none of these the result is null and the dialog has no parent.
QWidget* OpenQuestions::window() const {
  if (over_) return over_->window();
  if (QWidget* active = QApplication::activeWindow(); active && !active->windowFlags().testFlag(Qt::Popup))
    return active;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<QMainWindow*>(top)) return top;
  return nullptr;
}

void OpenQuestions::open(QDialog* dialog, std::function<void(int result)> closed) {
  // Entries of deleted dialogs are dropped here, so the list doesn't grow with every question
  // asked.
  std::erase_if(open_, [](const QPointer<QDialog>& shown) { return shown.isNull(); });
  open_.emplace_back(dialog);
  openOverWindow(dialog, &answers_, std::move(closed));
}

void DialogRestorePresenter::chooseFile(std::function<void(std::optional<QString>)> chosen) {
  auto* dialog = new QFileDialog(questions_.window());
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
  dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose backup"));
  questions_.open(dialog, [dialog, chosen = std::move(chosen)](int result) {
    const QStringList files = dialog->selectedFiles();
    // Both an accepted result and a selected file are needed; cancelling gives nullopt even if a
    // file was highlighted at the time.
    chosen(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.front()) : std::nullopt);
  });
}

void DialogRestorePresenter::confirm(const QString& filename, bool synced, bool recovery,
                                     std::function<void(bool)> answered) {
  auto* alert = new QuestionBox(QStringLiteral("Replace this library?"),
                                restoreConfirmationDetail(filename, synced, recovery), questions_.window());
  QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* restore = alert->addButton(QStringLiteral("Restore backup"), QMessageBox::DestructiveRole);
  // Return keeps the library: replacing it takes a deliberate click.
  alert->setDefaultButton(cancel);
  alert->setEscapeButton(cancel);
  // The result code is ignored. Closing by Cancel or Escape leaves a clicked button other than
  // restore, so the answer is false.
  questions_.open(
      alert, [alert, restore, answered = std::move(answered)](int) { answered(alert->clickedButton() == restore); });
}

void DialogKeepWorkspacePresenter::ask(const QString& title, std::function<void(KeepWorkspaceAnswer)> answered) {
  auto* box = new QuestionBox(QStringLiteral("Keep this workspace?"),
                              QStringLiteral("Save the thoughts you gathered and their arrangement. Your writing and "
                                             "connections are already saved."),
                              questions_.window());
  QPushButton* save = box->addButton(QStringLiteral("Save workspace"), QMessageBox::AcceptRole);
  QPushButton* discard = box->addButton(QStringLiteral("Don’t save"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  // Return saves and Escape cancels, so discarding the workspace takes a choice of its own button.
  box->setDefaultButton(save);
  box->setEscapeButton(cancel);

  // A name is one line of at most a paragraph's length, pasted or typed, as
  // everywhere a name is given.
  auto* field = new NameField(title, contentSize::kLongestParagraph, box);
  field->setFixedSize(330, 26);
  box->addNameField(field);
  field->setFocus();
  // Once shown, where its buttons are (tests of the real program click them).
  onNextTurn(box, [field, save, discard, cancel] {
    const auto centre = [](const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); };
    const QPoint at[] = {centre(field), centre(save), centre(discard), centre(cancel)};
    qCInfo(dialogLog, "keep-workspace question: name at %d,%d, save at %d,%d, don't save at %d,%d, cancel at %d,%d",
           at[0].x(), at[0].y(), at[1].x(), at[1].y(), at[2].x(), at[2].y(), at[3].x(), at[3].y());
  });
  // The title is read from the field at closing, so edits are included, and it is sent with every
  // choice. When neither save nor discard was clicked, choice keeps the default of
  // KeepWorkspaceAnswer.
  questions_.open(box, [box, field, save, discard, answered = std::move(answered)](int) {
    KeepWorkspaceAnswer answer;
    answer.title = field->text();
    if (box->clickedButton() == save)
      answer.choice = KeepWorkspaceAnswer::Choice::save;
    else if (box->clickedButton() == discard)
      answer.choice = KeepWorkspaceAnswer::Choice::discard;
    answered(std::move(answer));
  });
}

void DialogRemovalAlertPresenter::confirm(const RemovalAlert& alert, std::function<void(bool)> answered) {
  auto* box = new QuestionBox(alert.message, alert.informative, questions_.window());
  QPushButton* buttons[2];
  // The order of the buttons comes from the alert, and destructiveButton says which of them
  // confirms. With destructiveButton = 1, button 0 gets the reject role and button 1 the
  // destructive one. The value must be 0 or 1, as it also indexes the array below.
  for (int i = 0; i < 2; ++i)
    buttons[i] = box->addButton(alert.buttons[i],
                                i == alert.destructiveButton ? QMessageBox::DestructiveRole : QMessageBox::RejectRole);
  // The first button is the default whatever its role, so the order in the alert decides what
  // Return does.
  box->setDefaultButton(buttons[0]);
  onNextTurn(box, [] { qCInfo(dialogLog, "removal question shows"); });
  questions_.open(box, [box, confirming = buttons[alert.destructiveButton], answered = std::move(answered)](int) {
    answered(box->clickedButton() == confirming);
  });
}

void DialogClearHistoryPresenter::confirm(const ClearHistoryAlert& alert, std::function<void(bool)> answered) {
  auto* box = new QuestionBox(alert.title, alert.message, questions_.window());
  QPushButton* cancel = box->addButton(alert.cancelButton, QMessageBox::RejectRole);
  QPushButton* clear = box->addButton(alert.clearButton, QMessageBox::DestructiveRole);
  // Return and Escape both end at Cancel, so the history is kept unless the clear button itself is
  // chosen.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  questions_.open(box, [box, clear, answered = std::move(answered)](int) { answered(box->clickedButton() == clear); });
}

} // namespace velmora
