/*
 * Draws the palette's panel and turns its input into calls on the std::function members, leaving
 * every decision to whoever sets them. Data comes in through render(), which takes a full State,
 * remakes or updates the rows and lays the panel out again. Input leaves through row clicks, the
 * search field's textChanged signal and eventFilter(), which takes the navigation keys before the
 * field sees them. Rows report an index into the results last rendered, so render() has to follow
 * each change of the results. The callbacks may be unset, and are tested before each call.
 */
#include "Velmora/pickers/views/EditorActionView.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/pickers/views/PickerLabels.h"
#include "Velmora/pickers/views/PickerRow.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace velmora {

namespace {

// Must equal the controller's kPaletteRowHeight: that one sizes the panel, this one lays out the
// rows in it.
constexpr int kActionRowHeight = 38;

} // namespace

EditorActionView::EditorActionView(QWidget* parent) : PickerSurface(parent) {
  setObjectName(QStringLiteral("editor-commands"));
  setAccessibleName(QStringLiteral("Block commands"));
  resize(296, 144);
  heading_ = pickerLabel(QString(), 11, QFont::DemiBold, this);
  back_ = new EditorControlButton(this);
  back_->setToolTip(QStringLiteral("Back"));
  back_->setAccessibleName(QStringLiteral("Back"));
  // A click on the button leaves the keyboard in the search field, where eventFilter() handles the
  // keys.
  back_->setFocusPolicy(Qt::NoFocus);
  connect(back_, &EditorControlButton::clicked, this, [this] {
    if (back) back();
  });
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("editor-commands-search"));
  search_->setAccessibleName(QStringLiteral("Filter block commands"));
  search_->setFrame(false);
  search_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QFont font = search_->font();
  font.setPixelSize(13);
  search_->setFont(font);
  search_->installEventFilter(this);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (queryChanged) queryChanged(text);
  });
  list_ = new QWidget;
  scroll_ = pickerList(list_, this);
  empty_ = pickerLabel(QStringLiteral("No matches"), 12, QFont::Normal, list_);
  footer_ = pickerLabel(QString(), 10, QFont::Normal, this);
  scope_ = pickerLabel(QString(), 10, QFont::Normal, this);
  // Comes last because setLook() goes through the child pointers, which hold nothing usable until
  // the lines above have set them.
  setLook(look());
}

void EditorActionView::setLook(const PickerLook& look) {
  PickerSurface::setLook(look);
  for (QLabel* label : {heading_, empty_, footer_, scope_}) setPickerInk(*label, look, PickerInk::secondary);
  QPalette palette = search_->palette();
  QColor field = look.label();
  field.setAlphaF(0.06f);
  palette.setColor(QPalette::Base, field);
  palette.setColor(QPalette::Text, look.label());
  palette.setColor(QPalette::PlaceholderText, look.tertiaryLabel());
  search_->setPalette(palette);
  search_->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 8px; padding: 0 8px; background: %1; color: %2; }")
                             .arg(field.name(QColor::HexArgb), look.label().name(QColor::HexArgb)));
  back_->setIcon(symbolIcon(QStringLiteral("chevron.left"), look.secondaryLabel()));
}

void EditorActionView::render(const State& state) {
  heading_->setText(state.title);
  setAccessibleName(state.accessibleName);
  scope_->setText(state.scope);
  back_->setVisible(state.backShown);
  search_->setPlaceholderText(state.placeholder);
  empty_->setText(state.emptyText);
  const std::vector<PaletteItem>& results = *state.results;
  std::vector<PaletteCommand> commands;
  commands.reserve(results.size());
  for (const PaletteItem& entry : results) commands.push_back(entry.command);
  // Only the commands are compared, so a new title, symbol or accessory is written into the
  // existing rows below. Equal commands also mean equal counts, which keeps results[i] in range
  // for each row.
  if (commands != commands_) {
    // A rebuild can start inside a row's own clicked signal (a choice that opens another page), so
    // the row must outlive this call.
    for (PickerRow* row : rows_) row->deleteLater();
    rows_.clear();
    commands_ = std::move(commands);
    for (std::size_t i = 0; i < results.size(); ++i) {
      auto* row = new PickerRow(results[i].title, results[i].symbol, list_);
      row->setLook(look());
      const int index = static_cast<int>(i);
      connect(row, &PickerRow::clicked, this, [this, index] {
        if (chooseRow) chooseRow(index);
      });
      // A child added to a parent that is already visible stays hidden until it is shown.
      row->show();
      rows_.push_back(row);
    }
    scroll_->verticalScrollBar()->setValue(0);
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    PickerRow* row = rows_[i];
    row->setText(results[i].title);
    row->setAccessibleName(results[i].title);
    row->setToolTip(results[i].title);
    row->setSymbol(results[i].symbol);
    row->setAccessory(results[i].accessory);
    row->setChosen(static_cast<int>(i) == state.selectedIndex);
  }
  empty_->setVisible(rows_.empty());
  const QString word = state.backShown ? QStringLiteral("Back") : QStringLiteral("Dismiss");
  footer_->setText(rows_.empty() ? QStringLiteral("esc  ") + word
                                 : QStringLiteral("\u2191\u2193  Navigate     \u21B5  Choose     esc  ") + word);
  layOut();
}

void EditorActionView::revealChosen() {
  for (PickerRow* row : rows_)
    if (row->chosen()) {
      scroll_->ensureWidgetVisible(row, 0, 0);
      return;
    }
}

void EditorActionView::clearSearch() {
  // Keeps textChanged from reaching queryChanged, so the caller has to refresh the results itself,
  // as navigate() does.
  const QSignalBlocker quiet(search_);
  search_->clear();
}

bool EditorActionView::composing() const {
  return composing_;
}

void EditorActionView::resizeEvent(QResizeEvent* event) {
  PickerSurface::resizeEvent(event);
  layOut();
}

void EditorActionView::layOut() {
  const int w = width();
  const int h = height();
  back_->setGeometry(12, 8, 22, 22);
  // isHidden() tells what render() asked for even before the panel is on screen, when isVisible()
  // would still be false.
  heading_->setGeometry(back_->isHidden() ? 18 : 38, 12, std::max(w - 56, 0), 16);
  search_->setGeometry(14, 37, std::max(w - 28, 0), 26);
  // The list gets what 72 above and 54 below leave. A panel 278 high gives 152, exactly four rows
  // of 38; the controller's kPaletteChrome is the same 126.
  scroll_->setGeometry(8, 72, std::max(w - 16, 0), std::max(h - 126, 0));
  const int listWidth = scroll_->viewport()->width();
  const int count = static_cast<int>(rows_.size());
  // At least one row high, so the "No matches" label has room when there are no rows.
  list_->setGeometry(list_->x(), list_->y(), listWidth, std::max(count * kActionRowHeight, kActionRowHeight));
  for (int i = 0; i < count; ++i)
    rows_[static_cast<std::size_t>(i)]->setGeometry(0, i * kActionRowHeight, listWidth, kActionRowHeight);
  empty_->setGeometry(10, 10, std::max(listWidth - 20, 0), 20);
  scope_->setGeometry(18, h - 44, std::max(w - 30, 0), 16);
  footer_->setGeometry(18, h - 24, std::max(w - 36, 0), 16);
}

bool EditorActionView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != search_) return PickerSurface::eventFilter(watched, event);
  if (event->type() == QEvent::InputMethod) {
    const auto* input = static_cast<QInputMethodEvent*>(event);
    // The event that commits or cancels the text carries an empty preedit string, which ends the
    // composing state.
    composing_ = !input->preeditString().isEmpty();
    return false;
  }
  if (event->type() != QEvent::KeyPress || composing_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
  case Qt::Key_Down:
    if (move) move(1);
    return true;
  case Qt::Key_Up:
    if (move) move(-1);
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (chooseSelected) chooseSelected();
    return true;
  case Qt::Key_Escape:
    if (back) back();
    return true;
  default: return false;
  }
}

} // namespace velmora
