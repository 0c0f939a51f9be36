#include "Velmora/controls/QuestionBox.h"

#include "Velmora/controls/NameField.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace velmora {

namespace {

QFont boldened(QFont font) {
  font.setWeight(QFont::DemiBold);
  return font;
}

} // namespace

QuestionBox::QuestionBox(const QString& question, const QString& explanation, QWidget* parent) : QMessageBox(parent) {
  setObjectName(QStringLiteral("question"));
  // The question and its explanation are shown as written: a title holding
  // "<" is never read as markup.
  setTextFormat(Qt::PlainText);
  setText(question);
  setInformativeText(explanation);
  if (QLabel* informative = explanationLabel()) informative->setTextFormat(Qt::PlainText);
  // The program's icon, as the desktop's own questions show theirs; a
  // program without one (a test's) leaves the column out.
  if (const QIcon icon = QApplication::windowIcon(); !icon.isNull()) {
    const qreal ratio = parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
    QPixmap picture = icon.pixmap(QSize(kIconSide, kIconSide), ratio);
    if (!picture.isNull()) setIconPixmap(picture);
  }
}

QLabel* QuestionBox::questionLabel() const {
  return findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

QLabel* QuestionBox::explanationLabel() const {
  return findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
}

QLabel* QuestionBox::iconLabel() const {
  return findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
}

// The box has no place for a field: it goes into the box's grid just above
// the answers, under the texts.
void QuestionBox::addAccessory(QWidget* accessory) {
  auto* grid = qobject_cast<QGridLayout*>(layout());
  auto* buttons = findChild<QDialogButtonBox*>();
  QLabel* title = questionLabel();
  if (!grid || !buttons || !title) return;
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(grid->indexOf(title), &row, &column, &rowSpan, &columnSpan);
  const int textColumn = column;
  grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
  grid->removeWidget(buttons);
  grid->addWidget(accessory, row, textColumn, 1, std::max(1, grid->columnCount() - textColumn), Qt::AlignLeft);
  grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
}

void QuestionBox::addNameField(NameField* field) {
  addAccessory(field);
  auto* cut = new QLabel(this);
  cut->setObjectName(QStringLiteral("name-field-cut"));
  cut->setTextFormat(Qt::PlainText);
  cut->setWordWrap(true);
  cut->setFixedWidth(field->width());
  cut->hide();
  addAccessory(cut);
  connect(field, &NameField::pastedTextCut, cut, [cut, field] {
    cut->setText(NameField::cutNotice(field->maxLength()));
    cut->show();
  });
}

void QuestionBox::showEvent(QShowEvent* event) {
  // The question reads as the box's title; the box keeps a column wide
  // enough for its explanation however short the question (the message
  // box sizes itself to its texts' least width when shown).
  if (QLabel* title = questionLabel()) {
    title->setFont(boldened(font()));
    layout()->activate();
    const int missing = kMinimumWidth - layout()->totalMinimumSize().width();
    if (missing > 0) title->setMinimumWidth(title->minimumSizeHint().width() + missing);
  }
  QMessageBox::showEvent(event);
  // The message box may still settle narrower (it sizes its explanation to
  // the title's width): the title's column takes what is missing, and the
  // box sizes itself again before it is first drawn.
  if (QLabel* title = questionLabel(); title && width() < kMinimumWidth) {
    title->setMinimumWidth(title->width() + kMinimumWidth - width());
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
  }
}

void QuestionBox::paintEvent(QPaintEvent* event) {
  QMessageBox::paintEvent(event);
  QPainter painter(this);
  QColor line = palette().color(QPalette::WindowText);
  line.setAlphaF(0.25F);
  painter.setPen(QPen(line, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace velmora
