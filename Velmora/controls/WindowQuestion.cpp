#include "Velmora/controls/WindowQuestion.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace velmora {

void openOverWindow(QDialog* dialog, const QObject* receiver, std::function<void(int result)> closed) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, receiver, std::move(closed));
  dialog->open();
}

void askOverWindow(QMessageBox* box, const QAbstractButton* confirming, std::function<void(bool confirmed)> answered) {
  openOverWindow(box, box, [box, confirming, answered = std::move(answered)](int) {
    answered(box->clickedButton() == confirming);
  });
}

} // namespace velmora
