/*
 * Shows the content connected to one thought or passage and lets the user filter, open, remove or
 * add connections. Store changes and typing both lead to rebuild(), which works out the full and
 * filtered lists, replaces the row widgets and then restores the highlight. The highlight is held
 * as an id, while rows and their buttons are matched by index, so shown_ and openButtons_ must
 * stay in step. Actions that leave the popover run dismiss_ first and then work through the store.
 * A stacked layout swaps the listing for the content picker and back.
 */
#include "Velmora/canvas/views/ConnectionsPopover.h"

#include "Velmora/canvas/views/ConnectionRowButton.h"
#include "Velmora/canvas/views/ContentPicker.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/SymbolView.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ConnectionCatalog.h"
#include "Velmora/store/ContentOpening.h"

#include "core/foundation/NextTurn.h"
#include "core/model/Availability.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

QFont pixelFont(QFont font, int pixels, QFont::Weight weight = QFont::Normal) {
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// Plain text format shows titles and messages as written, without reading any character in them as
// markup.
QLabel* secondaryText(const QString& text, int pixels, Appearance appearance, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(pixelFont(label->font(), pixels));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, secondaryLabelColor(appearance));
  label->setPalette(palette);
  return label;
}

} // namespace

// No connections gives 100, room for the message. Otherwise one connection asks for 60 and is
// raised to 96, three get 180, and five ask for 300 and are held at 240, beyond which the list
// scrolls.
int connectionListHeight(size_t connections) {
  if (connections == 0) return 100;
  return int(std::clamp<size_t>(60 * connections, 96, 240));
}

// Builds both the fixed frame and the first set of rows. The parts that rebuild() writes to, from
// the filter to the rows' layout, have to exist before it is first called near the end.
ConnectionsPopover::ConnectionsPopover(AppStore& store, ContentCatalogIndex& catalog, ConnectionPrompts prompts,
                                       ContentRef ref, std::function<void()> dismiss, Appearance appearance,
                                       QWidget* parent)
    : FloatingContentView(appearance, parent),
      store_(store),
      catalog_(catalog),
      prompts_(prompts),
      ref_(std::move(ref)),
      dismiss_(std::move(dismiss)),
      appearance_(appearance) {
  setObjectName(QStringLiteral("connections-popover"));
  setFixedWidth(340);
  pages_ = new QStackedLayout(this);
  listing_ = new QWidget(this);
  pages_->addWidget(listing_);

  auto* column = new QVBoxLayout(listing_);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Connections"), listing_);
  title->setFont(pixelFont(title->font(), 17, QFont::Medium));
  header->addWidget(title);
  header->addStretch(1);
  ControlButton::Style connectStyle;
  connectStyle.emphasis = ControlEmphasis::secondary;
  connectStyle.iconSize = symbolSide(12);
  connectStyle.textPadding = 8;
  connect_ = new ControlButton(connectStyle, listing_);
  connect_->setFont(pixelFont(connect_->font(), 12, QFont::Medium));
  connect_->setText(QStringLiteral("Connect"));
  connect_->setAccessibleName(QStringLiteral("Connect"));
  connect_->setIcon(symbolIcon(QStringLiteral("plus"), primaryLabelColor(appearance)));
  // The size is frozen from the hint, so font, text and icon must be set before this line.
  connect_->setFixedSize(connect_->sizeHint());
  connect_->setToolTip(QStringLiteral("Connect another thought or block"));
  connect(connect_, &ControlButton::clicked, this, [this] { showPicker(true); });
  header->addWidget(connect_);
  ControlButton* close = ControlButton::quiet(symbolIcon(QStringLiteral("xmark"), primaryLabelColor(appearance)),
                                              QStringLiteral("Close connections"), listing_);
  connect(close, &ControlButton::clicked, this, [this] { dismiss_(); });
  header->addWidget(close);
  column->addLayout(header);

  filter_ = new PageFilterField(QStringLiteral("Filter connections…"), QStringLiteral("Filter existing connections"),
                                appearance, listing_);
  // The arrow keys step through the filtered rows in their shown order. The ids are collected at
  // each press, because shown_ changes with every rebuild.
  filter_->up = [this] {
    std::vector<QString> ids;
    for (const ContentCandidate& row : shown_) ids.push_back(row.id());
    selection_.move(-1, ids);
    refreshHighlight();
  };
  filter_->down = [this] {
    std::vector<QString> ids;
    for (const ContentCandidate& row : shown_) ids.push_back(row.id());
    selection_.move(+1, ids);
    refreshHighlight();
  };
  // Return opens the highlighted row. If no shown row carries the selected id, nothing happens and
  // the popover stays.
  filter_->submit = [this] {
    for (const ContentCandidate& row : shown_)
      if (selection_.id == row.id()) {
        open(row);
        return;
      }
  };
  connect(filter_, &PageFilterField::textChanged, this, [this] { rebuild(); });
  column->addWidget(filter_);

  scroll_ = new QScrollArea(listing_);
  scroll_->setObjectName(QStringLiteral("connections-list"));
  // The rows' container follows the width of the visible area, which is what makes the rows wrap
  // or shorten their text instead of needing a horizontal bar.
  scroll_->setWidgetResizable(true);
  // The scroll bar shows only when the rows are taller than the list.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_ = new QWidget(scroll_);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setSpacing(4);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  scroll_->setWidget(rows_);
  column->addWidget(scroll_);

  // The message stands 28 below the list's top and above its next line; the
  // inset belongs to the layout (a label's own margins are not kept once it
  // shows). The rows go between it and the one stretch that keeps them at
  // the top.
  messageBox_ = new QWidget(rows_);
  auto* messageInset = new QVBoxLayout(messageBox_);
  messageInset->setContentsMargins(0, 28, 0, 28);
  message_ = secondaryText(QString(), 12, appearance, messageBox_);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  messageInset->addWidget(message_);
  rowsLayout_->addWidget(messageBox_);
  rowsLayout_->addStretch(1);

  column->addWidget(
      secondaryText(QStringLiteral("Connections are shared across workspaces."), 11, appearance, listing_));

  connect(&store_, &AppStore::libraryChanged, this, [this] { rebuild(); });
  // Read-only mode affects the Connect button and the remove buttons, so a switch of mode
  // refreshes them as a library change does.
  connect(&store_, &AppStore::readOnlyChanged, this, [this] { rebuild(); });
  rebuild();
  // The keyboard goes to the filter, or, with no connections to filter, to
  // the popover itself, so Escape closes it.
  setFocusPolicy(Qt::ClickFocus);
  // The popover is not on screen during its constructor, so visibility can be checked and focus
  // given only afterwards.
  onNextTurn(this, [this] {
    if (filter_->field()->isVisible())
      filter_->field()->setFocus();
    else if (isVisible())
      setFocus(Qt::PopupFocusReason);
  });
}

// Looks for a stored connection between the two ends. If there is none, it returns a temporary
// value with just those ends, so callers can treat both cases alike and let isManual() tell them
// apart. The temporary value is not added to the store.
Connection ConnectionsPopover::connectionTo(const ContentRef& other) const {
  if (const Connection* stored = store_.archive().collection.connections.find(Connection::idBetween(ref_, other)))
    return *stored;
  return Connection{ref_, other, std::nullopt, std::nullopt};
}

// Called for each change of the filter text, the library or the read-only mode. It replaces the
// rows rather than updating them, so button pointers taken from an earlier call must not be kept.
void ConnectionsPopover::rebuild() {
  const Collection& library = store_.archive().collection;
  all_ = ConnectionCatalog::connected(ref_, library);
  shown_ = ContentCatalog::filter(all_, filter_->text());
  // Decided by all connections, not the matching ones; otherwise a filter without matches would
  // hide the very field needed to change it. The height follows the same count, so the list does
  // not jump while typing.
  filter_->setVisible(!all_.empty());
  scroll_->setFixedHeight(connectionListHeight(all_.size()));
  connect_->setEnabled(!store_.readOnly());

  // An open button's parent is its row, so deleting that takes the icon and both buttons along.
  // Deletion is deferred, while the pointer lists are emptied at once so nothing refers to the
  // outgoing rows.
  for (ConnectionRowButton* button : openButtons_) button->parentWidget()->deleteLater();
  openButtons_.clear();
  connectionButtons_.clear();
  if (shown_.empty())
    message_->setText(all_.empty()
                          ? QStringLiteral("No connections yet. Connect writing to start building a relationship.")
                          : QStringLiteral("No matching connections."));
  messageBox_->setVisible(shown_.empty());
  for (const ContentCandidate& candidate : shown_) {
    // Removable connections get the scissors and no extra detail line. The others get the
    // magnifying glass, and the open button is told that writing makes them.
    const Connection connection = connectionTo(candidate.ref);
    const bool removable = connection.isManual();
    auto* row = new QWidget(rows_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 5, 0, 5);
    line->setSpacing(10);
    auto* icon = new SymbolView(candidate.ref.isBlock() ? QStringLiteral("text.quote") : QStringLiteral("doc.text"),
                                symbolSide(12), secondaryLabelColor(appearance_), row);
    icon->setFixedWidth(18);
    line->addWidget(icon);
    auto* openButton = new ConnectionRowButton(candidate.title, candidate.source, !removable, appearance_, row);
    openButton->setToolTip(QStringLiteral("Open connected writing"));
    openButton->setAccessibleName(QStringLiteral("Open connected writing: ") + candidate.title +
                                  (candidate.source ? QStringLiteral(" · ") + *candidate.source : QString()));
    // The candidate is captured by value, since the next rebuild replaces the list the loop is
    // reading.
    connect(openButton, &ControlButton::clicked, this, [this, candidate] { open(candidate); });
    line->addWidget(openButton, 1);
    ControlButton::Style connectionStyle;
    connectionStyle.iconOnly = true;
    connectionStyle.iconSize = symbolSide(13);
    auto* connectionButton = new ControlButton(connectionStyle, row);
    connectionButton->setIcon(
        symbolIcon(removable ? QStringLiteral("scissors") : QStringLiteral("text.magnifyingglass"),
                   primaryLabelColor(appearance_)));
    connectionButton->setFixedSize(32, 32);
    connectionButton->setToolTip(removable ? QStringLiteral("Remove connection everywhere…")
                                           : QStringLiteral("Show the reference in your writing"));
    connectionButton->setAccessibleName(
        (removable ? QStringLiteral("Remove connection to ") : QStringLiteral("Show written reference to ")) +
        candidate.title);
    // Read-only mode blocks removal alone; showing a written reference changes nothing in the
    // library and stays possible.
    connectionButton->setEnabled(!(removable && store_.readOnly()));
    connect(connectionButton, &ControlButton::clicked, this, [this, connection] {
      // The store pointer and the prompts are taken before dismiss_ closes the popover. The
      // deferred call holds its own copies and is tied to the store, so it does not depend on the
      // popover still being there.
      AppStore* store = &store_;
      ConnectionPrompts prompts = prompts_;
      dismiss_();
      // The store call waits for the next turn, after the popover closed.
      onNextTurn(store,
                 [store, prompts, connection]() mutable { requestRemoveConnection(*store, prompts, connection); });
    });
    line->addWidget(connectionButton);
    // The layout holds the message box first and the stretch last, so inserting at count minus one
    // puts each row just above the stretch. With only those two present, the first row goes to
    // index 1.
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
    openButtons_.push_back(openButton);
    connectionButtons_.push_back(connectionButton);
  }

  std::vector<QString> ids;
  for (const ContentCandidate& row : shown_) ids.push_back(row.id());
  // The selection is matched to the new rows only after their buttons exist, because
  // refreshHighlight() indexes openButtons_ by the position in shown_.
  selection_.reconcile(ids);
  refreshHighlight();
}

// Sets every row, not just the newly selected one, so the previous highlight and its spoken
// description are cleared in the same pass. The selected row is also scrolled into view, which
// keeps arrow-key movement visible.
void ConnectionsPopover::refreshHighlight() {
  for (size_t i = 0; i < shown_.size(); ++i) {
    const bool selected = selection_.id == shown_[i].id();
    openButtons_[i]->setSelected(selected);
    openButtons_[i]->setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    if (selected) scroll_->ensureWidgetVisible(openButtons_[i]);
  }
}

// Content that is no longer available is ignored before anything closes, so the popover stays open
// in that case.
void ConnectionsPopover::open(const ContentCandidate& candidate) {
  if (!isAvailable(store_.archive().collection, candidate.ref)) return;
  // Whether a workspace is open is read before dismissing and decides how a thought opens.
  const bool withinWorkspace = store_.workspace().has_value();
  AppStore& store = store_;
  OpeningContext& opening = prompts_.opening;
  dismiss_();
  // Passages open through their surrounding source, thoughts directly and for reading. The free
  // function needs its namespace here, as the member of the same name would hide it.
  if (candidate.ref.isBlock())
    openSourceContext(store, opening, candidate.ref);
  else
    velmora::open(store, opening, candidate.ref, OpenRequest{withinWorkspace, true, EditorFocusIntent::reading});
}

// Switches between the two pages. Going back leaves the listing's widgets alone, so the filter
// text and highlight are as they were.
void ConnectionsPopover::showPicker(bool adding) {
  if (!adding) {
    // The request to go back comes from the picker's own callback, so the picker is deleted later
    // rather than while it is still running. The guarded pointer becomes null once it is gone.
    if (picker_) picker_->deleteLater();
    pages_->setCurrentWidget(listing_);
    filter_->field()->setFocus();
    return;
  }
  // A new picker is made for each visit, sharing the catalogue and the same dismiss_, so finishing
  // in either page closes the whole popover. It must be added to the stack before it can be made
  // current.
  picker_ = new ContentPicker(
      store_, catalog_, prompts_, ref_, dismiss_, [this] { showPicker(false); }, appearance_, this);
  pages_->addWidget(picker_);
  pages_->setCurrentWidget(picker_);
}

void ConnectionsPopover::keyPressEvent(QKeyEvent* event) {
  // Escape closes the whole popover when the key reaches it; other keys keep the base view's
  // handling.
  if (event->key() == Qt::Key_Escape) {
    dismiss_();
    return;
  }
  FloatingContentView::keyPressEvent(event);
}

} // namespace velmora
