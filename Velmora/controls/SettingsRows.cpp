/*
 * Builds the sections, rows and buttons of a settings page from labels and box layouts, with fonts
 * and colours set directly on each widget. The constructors turn the appearance into palette
 * colours once, and the section and row classes do not keep it, so their setters change text only.
 * Layouts then make room for longer or wrapped text. The action button is the exception: its size
 * is fixed, so each new title has to go through setSettingsButtonTitle() to be measured again.
 */
#include "Velmora/controls/SettingsRows.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The family comes from the label's own font; the pixel size keeps the text from following the
// point size set on the desktop. Plain text matters because a QLabel otherwise guesses the format,
// and a title such as "<b>" would vanish as markup.
QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Only the WindowText role changes, the one a QLabel draws its text with. It is set for every
// colour group, so a disabled label keeps the same colour.
void colour(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

} // namespace

// The alpha lets the background show through: 140 of 255 is about 55% white, 128 about 50% black.
QColor settingsSecondaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

SettingsSection::SettingsSection(const QString& title, Appearance appearance, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  title_ = textLabel(title, 15, QFont::Medium, this);
  colour(title_, primaryLabelColor(appearance));
  column->addWidget(title_);
  // The rows have a layout of their own below the title, so addRow() can append without touching
  // the title.
  rows_ = new QVBoxLayout;
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(16);
  column->addLayout(rows_);
}

// The section becomes the row's owner, and rows stand in the order of the calls.
void SettingsSection::addRow(QWidget* row) {
  row->setParent(this);
  rows_->addWidget(row);
}

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& detail, QWidget* action,
                         Appearance appearance, QWidget* parent)
    : QWidget(parent), action_(action) {
  setMinimumHeight(32);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(5);
  title_ = textLabel(title, 13, QFont::Normal, this);
  // Made even when there is no detail, so setDetail() can bring one in later without rebuilding
  // the row.
  detail_ = textLabel(QString(), 12, QFont::Normal, this);
  detail_->setWordWrap(true);
  colour(detail_, settingsSecondaryText(appearance));
  texts->addWidget(title_);
  texts->addWidget(detail_);
  setDetail(detail);
  // The stretch gives the texts all the spare width, which pushes the action to the trailing edge.
  row->addLayout(texts, 1);
  // A null action is allowed: the texts then fill the row alone.
  if (action_) {
    // The action keeps its width; the texts wrap instead.
    action_->setParent(this);
    action_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(action_, 0, Qt::AlignVCenter);
  }
}

void SettingsRow::setTitle(const QString& title) {
  title_->setText(title);
}

// No value hides the label, so the layout gives it no space and the title stands alone. An empty
// string is still a value and keeps the label shown.
void SettingsRow::setDetail(const std::optional<QString>& detail) {
  detail_->setText(detail.value_or(QString()));
  detail_->setVisible(detail.has_value());
}

SettingsDetailRow::SettingsDetailRow(const QString& title, const QString& value, Appearance appearance, QWidget* parent)
    : QWidget(parent) {
  setMinimumHeight(24);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  QLabel* name = textLabel(title, 13, QFont::Normal, this);
  value_ = textLabel(value, 12, QFont::Normal, this);
  value_->setWordWrap(true);
  // Top alignment on both labels keeps the name level with the first line of a value that wraps.
  value_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  colour(value_, settingsSecondaryText(appearance));
  row->addWidget(name, 0, Qt::AlignTop);
  row->addSpacing(8);
  row->addWidget(value_, 1, Qt::AlignTop);
}

ControlButton* makeSettingsActionButton(const QString& title, ControlEmphasis emphasis, bool selected,
                                        Appearance appearance, QWidget* parent) {
  ControlButton::Style style;
  style.emphasis = emphasis;
  style.selected = selected;
  style.cornerRadius = 10;
  style.textPadding = 11;
  auto* button = new ControlButton(style, parent);
  QFont font = button->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  button->setFont(font);
  button->setAppearance(appearance);
  // Comes after the font, because the title's width is measured here and then fixed.
  setSettingsButtonTitle(button, title);
  return button;
}

void setSettingsButtonTitle(ControlButton* button, const QString& title) {
  const QString old = button->text();
  // An unchanged title needs no new size. An empty one goes on even if unchanged, so a new button
  // made without a title still gets its fixed size.
  if (old == title && !title.isEmpty()) return;
  button->setText(title);
  // A name of the caller's own stays; one that was the title follows it.
  if (button->accessibleName().isEmpty() || button->accessibleName() == old) button->setAccessibleName(title);
  QSize size = button->sizeHint();
  // 32 is a floor, not a set height: a hint of 26 becomes 32, one of 38 stays 38.
  size.setHeight(std::max(size.height(), 32));
  button->setFixedSize(size);
}

SettingsIssueText::SettingsIssueText(const QString& message, Appearance appearance, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* icon = new QLabel(this);
  icon->setPixmap(
      symbolIcon(QStringLiteral("exclamationmark.circle"), settingsSecondaryText(appearance)).pixmap(14, 14));
  message_ = textLabel(message, 12, QFont::Normal, this);
  message_->setWordWrap(true);
  colour(message_, primaryLabelColor(appearance));
  // Keeps the mark beside the first line when the message wraps.
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(message_, 1);
}

void SettingsIssueText::setMessage(const QString& message) {
  message_->setText(message);
}

} // namespace velmora
