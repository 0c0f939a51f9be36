#include "Velmora/controls/WindowQuestion.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace velmora {

void askOverWindow(QMessageBox* box, const QAbstractButton* confirming, std::function<void(bool confirmed)> answered) {
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QDialog::finished, box, [box, confirming, answered = std::move(answered)](int) {
    answered(box->clickedButton() == confirming);
  });
  box->open();
}

} // namespace velmora
