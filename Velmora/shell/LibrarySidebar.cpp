/*
 * Builds the column of rows and passes their clicks to the callbacks given through setActions(). A
 * click changes no row by itself: highlights and enabling come back from the store, whose signals
 * run follow().
 */
#include "Velmora/shell/LibrarySidebar.h"

#include "Velmora/shell/ControlButton.h"
#include "Velmora/control-look/ControlSurface.h"
#include "Velmora/shell/ShellSymbols.h"
#include "Velmora/store/AppStore.h"

#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kRowHeight = 32;

QColor secondaryText(Appearance appearance) {
  QColor color = primaryLabelColor(appearance);
  color.setAlphaF(0.55F);
  return color;
}

} // namespace

LibrarySidebar::LibrarySidebar(AppStore& store, Appearance appearance, QWidget* parent)
    : QWidget(parent), store_(store) {
  setObjectName(QStringLiteral("sidebar"));
  // A child widget fills itself with its Window colour only when this is on; the palette set below
  // would otherwise not show.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, paletteColor(PaletteColor::sidebar, appearance));
  setPalette(colours);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 52, 12, 12);
  column->setSpacing(2);
  newThought_ = makeRow(static_cast<int>(ShellSymbol::compose), QStringLiteral("New thought"), appearance);
  column->addWidget(newThought_);
  // The stretch takes up all spare height, which keeps the rows after it at the bottom.
  column->addStretch(1);
  column->addSpacing(10);
  trash_ = makeRow(static_cast<int>(ShellSymbol::trash), QStringLiteral("Trash"), appearance);
  settings_ = makeRow(static_cast<int>(ShellSymbol::settings), QStringLiteral("Settings"), appearance);
  newThought_->setToolTip(QStringLiteral("New thought · Ctrl+N"));
  settings_->setToolTip(QStringLiteral("Settings · Ctrl+,"));
  column->addWidget(trash_);
  column->addWidget(settings_);

  connect(newThought_, &QAbstractButton::clicked, this, [this] {
    // The callback is looked up at each click, so actions may be set or replaced after the rows
    // are made; an unset one does nothing.
    if (actions_.newThought) actions_.newThought();
  });
  connect(trash_, &QAbstractButton::clicked, this, [this] {
    if (actions_.openTrash) actions_.openTrash();
  });
  connect(settings_, &QAbstractButton::clicked, this, [this] {
    if (actions_.openSettings) actions_.openSettings();
  });
  // Pages switch the highlights; a save held by a restore turns read-only.
  connect(&store_, &AppStore::pagesChanged, this, [this] { follow(); });
  connect(&store_, &AppStore::libraryChanged, this, [this] { follow(); });
  // The signals report only later changes, so the first state is read here.
  follow();
}

void LibrarySidebar::addStatusRow(QWidget* row) {
  // The cast relies on the constructor having installed a QVBoxLayout. Each row goes in at Trash's
  // current index, so a second status row lands below the first.
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->insertWidget(column->indexOf(trash_), row);
}

// `symbol` is a ShellSymbol passed as an int, which lets the header do without the enum; it is
// cast back for the icon.
ControlButton* LibrarySidebar::makeRow(int symbol, const QString& title, Appearance appearance) {
  ControlButton::Style style;
  style.emphasis = ControlEmphasis::quiet;
  style.cornerRadius = 8;
  style.raisedSelection = true;
  style.textPadding = 10;
  style.iconSize = 16;
  auto* row = new ControlButton(style, this);
  row->setAppearance(appearance);
  row->setIcon(shellSymbol(static_cast<ShellSymbol>(symbol), secondaryText(appearance)));
  row->setText(title);
  row->setAccessibleName(title);
  row->setFixedHeight(kRowHeight);
  row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return row;
}

void LibrarySidebar::follow() {
  const InterfaceState& ui = store_.interface();
  newThought_->setEnabled(!store_.readOnly());
  // Settings wins when both flags are set, so the two rows are not highlighted together.
  trash_->setSelected(ui.showTrash && !ui.showSettings);
  settings_->setSelected(ui.showSettings);
}

} // namespace velmora
